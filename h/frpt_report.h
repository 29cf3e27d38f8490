#pragma once
// The host's fitter-report services beyond the report database: asking
// the report viewer of an application to show the report again after a
// library added panels to it.
//
// The stand-in has no report viewer: a reload is journaled
// ("frpt_reload_report(APP)") and otherwise does nothing. It keeps one
// message list for every stage, so a split message report is journaled
// ("frpt_create_split_fit_message_report(STAGE)") and changes nothing.
#include <string>
#include "host_api.h"

// Asks the viewer of the named application (fstr_get_app_name) to reload
// the fitter report.
HOST_API void frpt_reload_report(const std::string& app_name);
// Starts the fitter report's message panel of a stage ("plan",
// "finalize"): the messages posted from now on belong to that stage.
HOST_API void frpt_create_split_fit_message_report(const std::string& stage);

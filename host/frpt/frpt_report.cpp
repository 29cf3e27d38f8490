// The fitter-report services the stand-in offers: there is no report
// viewer, so a reload is a recorded no-op.
#include "frpt_report.h"
#include "gen/host_journal.h"

void frpt_reload_report(const std::string& app_name) { HOST::journal("frpt_reload_report", app_name); }

void frpt_create_split_fit_message_report(const std::string& stage)
{
    HOST::journal("frpt_create_split_fit_message_report", stage);
}

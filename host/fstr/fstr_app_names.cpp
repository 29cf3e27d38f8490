// The host's application names. The stand-in has one program, which fits
// designs and keeps their reports.
#include "fstr_app_names.h"
#include "gen/host_journal.h"

const char* fstr_get_app_name(int exe_code)
{
    HOST::journal("fstr_get_app_name", exe_code);
    return exe_code == FSTR_APP_FITTER ? "orvane_fit" : "";
}

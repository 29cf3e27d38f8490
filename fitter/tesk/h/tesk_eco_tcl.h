#pragma once
// The `eco` command of ::orvane::eco_advanced, the one entry of ECO mode.
//
// Its call form is "eco <sub-command> [arg1 .. arg5]". It runs its ECO-mode
// sub-commands itself (load, initialise, commit and unload a design, timing
// updates, checks, scripts, settings, debug dumps, the tap and recompile
// flows) and hands every other word to the sub-command dispatcher, which
// passes the "__legacy_" words on to TESK_ECO_BASIC. After a dispatched
// sub-command the interpreter result is the integer 1 on success and 0 on
// failure.
//
// The handler, tesk_eco_command, is declared with the command tables
// (h/tesk_tcl_args_auto.h). The texts below are the ones the dispatcher and
// the fast recompile flow evaluate and `eco` handles itself; each returns
// TCL_OK while an ECO design is loaded.

// Commits the loaded design and writes the fitter report (and, with
// skip_tbff, leaves the time-borrowing settings alone).
constexpr const char* TESK_ECO_COMMIT_WITH_REPORT = "eco commit_design include_fit_rpt";
constexpr const char* TESK_ECO_COMMIT_WITH_REPORT_SKIP_TBFF = "eco commit_design include_fit_rpt,skip_tbff";
// Leaves ECO mode and has the host delete the fitter netlist.
constexpr const char* TESK_ECO_UNLOAD_AND_DELETE = "eco unload_design; delete_fitter_netlist";
// A full timing update of the loaded design with its pre-check.
constexpr const char* TESK_ECO_FULL_UPDATE_TIMING = "eco full_update_timing";

// Whether the last ECO script ran with its errors suppressed (the settings
// "vell_eco_suppress_errors" or "tesk_eco_suppress_errors"); the user
// commands then let a script run on past a failed edit.
bool tesk_eco_errors_suppressed();

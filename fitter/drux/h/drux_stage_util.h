#pragma once
// Loading and committing the host's fitter stages for the scripted flow.
//
// A script loads the netlist of one stage (create_stage, then
// setup_stage_for_drux), works on it, and commits it and every later stage
// of the flow's stage list up to the one it asks for (commit_to_stage).
// Both report through the Tcl status and the interpreter's result only.
#include <tcl.h>
#include <string>
#include <vector>
#include "fit2_env.h"
#include "ktcl.h"

namespace DRUX {
namespace STAGE_UTIL {

// The stages a commit run visits, in order: plan, place, route, finalize.
extern const std::vector<FIT2_ENV::STAGE> stages;

// Evaluates "create_fitter_netlist -stage <stage>", the name passed as one
// word as the user typed it. TCL_OK leaves an empty result; any other
// status is the host command's, with its error in the result. The parsed
// arguments of the calling command are passed through, not read.
int create_stage(Tcl_Interp* interp, const std::string& stage, KTCL_ARGS& args);

// Prepares the host for the scripted flow after a stage was loaded. A
// missing fitter environment is an internal error; it never answers false.
bool setup_stage_for_drux();

// Commits the current stage, then loads and commits each later stage of
// `stages` up to the requested one. TCL_OK with the integer result 1 after
// a commit (untouched when nothing was committed); 1 with the result
// untouched when no stage is loaded, the name is no stage or the requested
// stage lies before the current one; otherwise the status of the host
// command that failed, with its error in the result.
int commit_to_stage(Tcl_Interp* interp, const std::string& stage, KTCL_ARGS& args);

} // namespace STAGE_UTIL
} // namespace DRUX

#pragma once
// Host-side controls of the stage environment (h/fit2_env.h), which the
// libraries never call: the project that scripts work on, and the three
// stage commands of the host interpreter.
//
// Start reading at host/fit2/fit2_stage_commands.cpp.
//
// The project (orvane_fit --tcl SCRIPT --project P) is either
//   - a design file: a stage starts from the design, or from the snapshot
//     that an earlier stage committed in this run; commits go into the
//     project output folder (--out); or
//   - the output folder of an earlier fit: its design is the one
//     DESIGN.fit.json in it, the snapshots committed into it are there to
//     start stages from, and commits go back into it.
// Every stage is loaded onto the project's part.
//
// The stage commands, bound in every host interpreter:
//
//   create_fitter_netlist -stage STAGE [-snapshot SNAPSHOT] [-eco_internal_flow]
//     Loads a stage of the project into a fresh fitter environment
//     (published as FITCC_ENV::s_env) on the project's device, and makes it
//     the current stage of FIT2_ENV. Without -snapshot the stage starts
//     from the latest snapshot an earlier stage committed (see above),
//     else from the project's design; with it, from that committed
//     snapshot. A stage loaded before is dropped first (uncommitted work
//     of it is lost). Any error (an unknown option, stage or snapshot, no
//     project, a design that does not load, another fitter run's
//     environment) leaves TCL_ERROR with one sentence and the stage loaded
//     before untouched, except for a design or snapshot that fails while
//     it is read after the checks. Fails by name "create_fitter_netlist".
//
//   commit_fitter_netlist -yhd
//     Writes the current stage as its snapshot (SNAPSHOT below) into
//     <output folder>/snapshots/ and as the fitted design
//     (<output folder>/DESIGN.fit.json), which orvane_fit loads again with
//     the same placement and routing. The stage stays loaded. Fails by
//     name "commit_fitter_netlist", and when the design database cannot
//     write the snapshot.
//
//   delete_fitter_netlist
//     Drops the current stage, its fitter environment and its design; the
//     current stage becomes STAGE_NONE. Without a stage it does nothing.
//
//   write_fitter_report
//     Writes the fitter report of the loaded stage's revision as text
//     into <output folder>/DESIGN.fit.rpt. Fails without a loaded stage,
//     when the file cannot be written, and by name "write_fitter_report".
//
// Stage words and the snapshot each one commits: plan planned,
// early_place early_placed, place placed, post_place placed, route routed,
// retime retimed, finalize final, post_finalize final.
//
// Journal: each command journals its name with its words,
// "create_fitter_netlist(-stage, place)".
#include <string>
#include <vector>
#include "dev_enums.h"
#include "fit2_env.h"

namespace HOST {

// Opens a project; an open one is closed first. On failure: false, `error`
// says why, and no project is open.
bool fit2_open_project(const std::string& path, DEV_PART_ENUM part, std::string& error);
// Drops a loaded stage and forgets the project.
void fit2_close_project();
bool fit2_project_is_open();
// The design a stage starts from when no snapshot applies, and the folder
// commits go into ("" without a project).
std::string fit2_project_design();
std::string fit2_project_output_folder();
// The snapshots a stage can start from, in stage order.
std::vector<std::string> fit2_committed_snapshots();
// The snapshot a stage commits ("" for STAGE_NONE and non-stages).
const char* fit2_stage_snapshot(FIT2_ENV::STAGE stage);

// Binds the stage commands (the Tcl layer calls this once), and drops the
// stage environment with its loaded stage when the interpreter goes.
void fit2_add_stage_commands();
void fit2_interpreter_deleted();

} // namespace HOST

#pragma once
// The timing side of the `eco` sub-command language: the slacks with which
// placement searches, location lists and queries rank and report a node;
// the timing corner; the delay budgets (minimum, maximum) that the change
// engine's incremental router meets at the next implement, kept in the
// wrapper's implement arguments; and the placement check of a node.
//
// Budgets of a TLP iterm are one per hop of the pipeline-register chain in
// front of it, the hop leaving the connection's driver first. The text
// "none" and text that does not read as a number mean no bound.
//
// Slacks are the host analysis' signed picoseconds. SLACK_NONE means the
// terminal has no timing node or its node carries no slack; SLACK_NOT_FOUND
// is where get_slack starts, so an entry still holding it found no value.
#include <tcl.h>
#include <cstdint>
#include <string>
#include <vector>
#include "vcm_change_engine_sys.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class KTCL_ARGS;
class TDB_NODE;

namespace TESK_ECO_TIMING {

constexpr int32_t SLACK_NONE = static_cast<int32_t>(0x80000001u);
constexpr int32_t SLACK_NOT_FOUND = 2147483647;

// The term's node in the host timing manager's netlist; null for a null
// term or a term without a node. No timing netlist is an internal error.
const TDB_NODE* get_tdb_node_for_iterm(const CDB_ATOM_ITERM* iterm);
const TDB_NODE* get_tdb_node_for_oterm(const CDB_ATOM_OTERM* oterm);
// The node's smallest setup slack over its clock domains (every corner),
// or SLACK_NONE.
int32_t get_min_node_slack(const TDB_NODE* node);
// The worst hold slack (every corner) at the oterm's node, or SLACK_NONE.
int32_t get_min_hold_slack(const CDB_ATOM_OTERM* oterm);

// The four slacks of a node, in this order: input setup, input hold (the
// worst over its occupied input ports), output setup, output hold (of its
// first occupied output port). An entry without a value stays
// SLACK_NOT_FOUND; without a timing netlist all four do.
enum SLACK_INDEX { IN_SETUP = 0, IN_HOLD = 1, OUT_SETUP = 2, OUT_HOLD = 3 };
std::vector<int32_t> get_slack(CDB_ATOM_NODE* node);

// One side of a budget from its text: "none", or the low 32 bits of an
// unsigned decimal number (a sign and leading blanks accepted); anything
// else is no bound.
int32_t budget_of_text(const std::string& text);
// Budgets from "{ (min, max) (min, max) ... }": pieces cut at ")", the
// first two words of each piece; a piece without two words is skipped.
std::vector<MORWEN::DELAY_BUDGET> budgets_of_text(const std::string& text);
// One line per iterm: "<descriptor> { (min, max) ... }" (no entry: one
// pair without bounds), set as the interpreter's result.
void tcl_return_delay_budgets(Tcl_Interp* interp, const std::vector<CDB_ATOM_ITERM*>& iterms,
                              const VCM_DELAY_BUDGETS& budgets);

// The handlers of the query words; 1 for success, 0 for failure, each
// setting its own result.
int parse_get_corner(Tcl_Interp* interp, bool list_all);
int parse_set_corner(Tcl_Interp* interp, KTCL_ARGS& args);
int parse_set_delay_budget(KTCL_ARGS& args);
int parse_get_delay_budget(Tcl_Interp* interp, KTCL_ARGS& args);
int parse_set_single_db(KTCL_ARGS& args);
int parse_get_single_db(Tcl_Interp* interp, KTCL_ARGS& args);
int parse_check_placement_legality(Tcl_Interp* interp, const std::string& name);

} // namespace TESK_ECO_TIMING

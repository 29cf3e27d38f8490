#pragma once
// The timing side of the `eco` sub-command language: the slacks with which
// placement searches, location lists and queries rank and report a node.
//
// Slacks are the host analysis' signed picoseconds. SLACK_NONE means the
// terminal has no timing node or its node carries no slack; SLACK_NOT_FOUND
// is where get_slack starts, so an entry still holding it found no value.
#include <cstdint>
#include <vector>

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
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

} // namespace TESK_ECO_TIMING

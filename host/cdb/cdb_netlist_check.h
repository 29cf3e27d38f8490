#pragma once
// An independent consistency check of an atom netlist, written apart from
// the mutators it checks: every fanout's source points back, chains are
// doubly linked and counted right, terms sit in their own slots, ids map
// to their atoms, and black boxes and their boundary atoms agree.
#include <string>
#include "cdb_atom_netlist_sys.h"

namespace HOST {

// True when consistent; otherwise appends one line per problem to
// `problems` (when given). `recurse` also checks child netlists.
bool cdb_check_netlist(const CDB_ATOM_NETLIST& netlist, std::string* problems = nullptr, bool recurse = true);

} // namespace HOST

#pragma once
// A canonical text of an atom netlist (every atom, term, connection and
// datum, in walk order) for comparing two netlists line by line, and
// lookups of atoms and terms by hierarchical name.
#include <string>
#include "cdb_atom_netlist_sys.h"

namespace HOST {

// One line per atom and term; ids included when `with_ids`.
std::string cdb_dump_netlist(const CDB_ATOM_NETLIST& netlist, bool with_ids = true);

// The atom whose instance name has the short path `path` ("a|b|c"),
// searched through every level; null when none.
CDB_ATOM_NODE* cdb_find_atom_by_name(CDB_ATOM_NETLIST& netlist, const std::string& path);
// A term of that atom by WYSIWYG port name and index; null when none.
CDB_ATOM_ITERM* cdb_find_iterm_by_name(CDB_ATOM_NETLIST& netlist, const std::string& path, const std::string& port,
                                       uint16_t index = 0);
CDB_ATOM_OTERM* cdb_find_oterm_by_name(CDB_ATOM_NETLIST& netlist, const std::string& path, const std::string& port,
                                       uint16_t index = 0);

} // namespace HOST

#pragma once
// A canonical text of an atom netlist (every atom, term, connection and
// datum, in walk order) for comparing two netlists line by line, and
// lookups of atoms and terms by hierarchical name.
#include <string>
#include <unordered_map>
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

// A lookup table of atom names (and output-term names) for many lookups;
// it reflects the netlist as it was when built. The first atom in walk
// order (FLATTEN_WITH_BOXES) wins a name that several carry.
class CDB_NAME_INDEX {
public:
    explicit CDB_NAME_INDEX(CDB_ATOM_NETLIST& netlist);
    CDB_ATOM_NODE* find_atom(const std::string& path) const;
    CDB_ATOM_OTERM* find_oterm(const std::string& path) const;
    size_t size() const { return m_atoms.size(); }

private:
    std::unordered_map<std::string, CDB_ATOM_NODE*> m_atoms;
    std::unordered_map<std::string, CDB_ATOM_OTERM*> m_oterms;
};

} // namespace HOST

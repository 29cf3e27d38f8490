#pragma once
// Locations of the scripted flow and the placement of atoms by their
// location assignments.
//
// A location is a placement GID with its element kind. Location texts are
// the host die's location names ("<KIND>_X<x>_Y<y>_N<sub-location>" on the
// stand-in); the flow adds no syntax of its own.
#include <cstdint>
#include <optional>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"

namespace DRUX {

struct LOCATION {
    uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    bool operator==(const LOCATION& o) const { return gid == o.gid && element == o.element; }
    bool operator!=(const LOCATION& o) const { return !(*this == o); }
};

namespace LOC_UTIL {

// Places the atom at the location and answers true, overwriting any
// earlier place. A location whose GID names no placement element of its
// kind on the current device's die (the illegal GID included), or any
// location without a current device, is refused: false, the atom
// unchanged. An element kind outside the valid range is an internal error.
bool set_node_location(CDB_ATOM_NODE* atom, const LOCATION& location);

// The atom's location; nothing when either its GID or its element is unset.
std::optional<LOCATION> get_node_location(const CDB_ATOM_NODE* atom);

// The location the atom's location assignment names on the die; nothing
// without an assignment or for a text the die does not know.
std::optional<LOCATION> get_assigned_node_location(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO* die);

// The location a text names on the die, or nothing.
std::optional<LOCATION> get_location_from_string(const std::string& text, const DYGR_DIE_INFO* die);

} // namespace LOC_UTIL

// Places every atom whose location assignment names a location of the die
// (flattening walk, in walk order). An atom whose assigned location is
// held already by another atom (placed there earlier, or placed there by
// this walk) stays where it is; the result is then false, after the
// other atoms are placed. True when every assignment was honoured.
bool place_constrained(CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die);

} // namespace DRUX

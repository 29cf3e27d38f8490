#pragma once
// The host's side of the logic-block legality rule (h/lblk_lab.h holds
// LBLK_LAB itself): location constraints resolved on a die and the
// independent placement checker that tests and the program run after
// placement. check_placement() re-checks everything from the netlist alone.
#include <string>
#include <vector>
#include "lblk_lab.h"

namespace HOST {

// A location constraint of one atom, resolved on a die: either one site,
// or a block (any of its sites that accepts the atom).
struct LOCATION_CONSTRAINT {
    std::string text;
    uint32_t site = DEV_ILLEGAL_GLOBAL_ID;  // an exact site
    uint32_t block = DEV_ILLEGAL_GLOBAL_ID; // or a block's sites
    bool allows(const DYGR_PLACE_INFO& place, uint32_t gid) const;
};

// The location constraint of an atom (assignment "NODE_LOCATION" on its
// hierarchical name, or the location of a placed atom whose netlist may not
// change, which is preserved): false with no constraint. A constraint that names no
// site or block of the die, or none the atom may take, gives `error`.
bool location_constraint_of(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO& die, LOCATION_CONSTRAINT& out,
                            std::string& error);

// The independent placement checker: every atom with a site class sits on
// a site that accepts it, no site holds two atoms, no LAB holds more
// control sets than it has clock pins, IO buffers and registers sit with
// their pads, registers packed into DSP and RAM blocks sit in the block of
// the atom they are packed with, and every location constraint holds. Returns the problems
// found (empty: legal); at most `limit` are kept.
std::vector<std::string> check_placement(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die,
                                         std::size_t limit = 20);

} // namespace HOST

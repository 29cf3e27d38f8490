#pragma once
// The host's own placer: a legal initial placement that honours location
// constraints, then simulated annealing on half-perimeter wire length.
//
// Start here: place_design() (place_design.cpp) reads as the outline;
// place_model.cpp builds the tables it works on, place_initial.cpp and
// place_anneal.cpp are the two algorithms. Legality comes from LBLK_LAB
// (host/lblk); the checker there re-checks the result independently.
//
// Same netlist, part and settings give the same placement. Nothing is
// written to the netlist unless the whole design fits; every location is
// then written through the mutator, so an undo log can take it back.
#include <cstdint>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"

namespace HOST {

struct PLACER_OPTIONS {
    uint64_t seed = 1;
    // Moves per movable atom at each temperature; negative: the setting
    // "host_place_effort" (default 15). 0 skips annealing.
    int effort = -1;
};

struct PLACER_RESULT {
    bool ok = false;
    std::string error;             // why the design does not fit, when !ok
    long long initial_wirelength = 0; // after the initial placement
    long long final_wirelength = 0;   // after annealing
    std::size_t placed = 0;        // atoms given a site
    std::size_t locked = 0;        // atoms held by location constraints
    std::size_t moves = 0, accepted = 0;
    int temperatures = 0;
};

PLACER_RESULT place_design(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const PLACER_OPTIONS& options = {});

// The half-perimeter wire length of the netlist's current placement, on
// the nets the placer counts (clock inputs left out: the clock network
// carries them).
long long placement_wirelength(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die);

} // namespace HOST

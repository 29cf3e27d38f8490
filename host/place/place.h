#pragma once
// The host's own placer: a legal initial placement that honours location
// constraints, a global placement that refines it, then simulated
// annealing on half-perimeter wire length. With the setting
// "use_physical_mac_merge" on, every multiply block keeps its global (else
// legal) position as its prior position (CDB_ATOM_NODE::get_x, get_y).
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
#include <functional>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"

namespace HOST {

// The answer of a step the placer runs for its caller.
struct PLACER_STEP_RESULT {
    bool ok = true;
    bool netlist_changed = false;
    std::string error;   // why, when !ok
};

struct PLACER_OPTIONS {
    uint64_t seed = 1;
    // Moves per movable atom at each temperature; negative: the setting
    // "host_place_effort" (default 15). 0 skips annealing.
    int effort = -1;
    // Runs once between the global placement (the prior positions are
    // written by then) and annealing: the placement stage's place for an
    // operation that works from those positions. A changed netlist is
    // placed again from its tables; a failed step fails the placement
    // with its reason, and nothing is placed.
    std::function<PLACER_STEP_RESULT()> before_anneal;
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

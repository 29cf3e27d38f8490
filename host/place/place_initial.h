#pragma once
// The two placement algorithms on the placer's tables.
#include <cstdint>
#include <string>
#include "place/place_model.h"

namespace HOST {

// A legal placement of every unit; false with a message naming what does
// not fit. Assumes an empty assignment.
bool place_initial(PLACE_MODEL& model, const std::string& part, std::string& error);

// Moves each clock input (a pad unit whose buffer drives a clock port)
// that no constraint holds to a pad that drives a global clock, so that its
// net takes the clock network: on a clock line no other clock source holds
// where there is one, trading places with the pad unit there if any, the
// trade chosen that lengthens the wires least.
void place_clock_inputs(PLACE_MODEL& model);

// Moves each sector gate that no constraint holds to a free gate site of
// the sector holding most of the sinks it clocks.
void place_sector_gates(PLACE_MODEL& model);

struct ANNEAL_SETTINGS {
    uint64_t seed = 1;
    int effort = 15;            // moves per movable unit at each temperature
    int max_temperatures = 200; // a bound on the schedule
};
struct ANNEAL_STATS {
    std::size_t moves = 0, accepted = 0;
    int temperatures = 0;
};

// Simulated annealing on wire length; every accepted move keeps the
// placement legal. Locked units never move.
ANNEAL_STATS place_anneal(PLACE_MODEL& model, const ANNEAL_SETTINGS& settings);

} // namespace HOST

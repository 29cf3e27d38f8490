#pragma once
// The two placement algorithms on the placer's tables.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "place/place_model.h"

namespace HOST {

// From this many movable units on (picorv32 has about 4000), a design is
// large: its region is wider, the global placement spreads it in both axes
// at once, and packing and annealing cap the LABs each part of the region
// uses (PLACE_MODEL::lab_cell_headroom), so that its wires have room.
constexpr std::size_t LARGE_DESIGN_UNITS = 8192;

struct PLACE_TARGET {
    double x = -1, y = -1;   // negative: none
};

// A legal placement of every unit; false with a message naming what does
// not fit. Assumes an empty assignment. Units that no constraint holds
// take LAB sites only in the region restrict_region(region) keeps. With
// `targets` (by atom, of leaders), each unit takes the free site nearest
// its target that keeps the rules (a LAB unit first the LABs already open
// within `pack_reach` tiles of it); otherwise the first free one. With
// targets and `fill_inputs` > 0, LUTs and registers are first packed by
// connectivity into groups that read at most that many input signals (and
// keep the rest of the LAB rule) from members whose targets lie within
// `fill_reach` tiles of the group's mean (a few tiles for members that share
// no net with the group), each group taking one empty LAB near it. A
// group left sparse spreads its members over groups within `spread_reach`
// tiles of them that they share a net with (farther closes more LABs and
// stretches more paths). With `criticality` (by atom, its most critical
// connection at the targets), members far from critical spread and fold
// farther: timing asks only the critical ones to stay near.
bool place_initial(PLACE_MODEL& model, const std::string& part, std::string& error, double region = 0,
                   const std::vector<PLACE_TARGET>* targets = nullptr, int pack_reach = 0, int fill_inputs = 0,
                   int fill_reach = 4, int spread_reach = 6, const std::vector<float>* criticality = nullptr);

// Where each unit of the current legal placement would rather be: a
// quadratic wire-length placement spread over the sites of each class
// (place_global.cpp). By atom; locked units keep their sites. With
// `wire_aware`, a large design's LUTs and registers spread thinner where
// their nets' estimated wires crowd.
std::vector<PLACE_TARGET> place_global(const PLACE_MODEL& model, bool wire_aware = false);

// Moves each clock input (a pad unit whose buffer drives a clock port)
// that no constraint holds to a pad that drives a global clock, so that its
// net takes the clock network: on a clock line no other clock source holds
// where there is one, trading places with the pad unit there if any, the
// trade chosen that lengthens the wires least. One already on such a pad
// moves only when another clock source holds its line, and only to a free
// line.
void place_clock_inputs(PLACE_MODEL& model);

// Moves each sector gate that no constraint holds to a free gate site of
// the sector holding most of the sinks it clocks, then the sinks outside
// that sector into it (gather_sector_sinks).
void place_sector_gates(PLACE_MODEL& model);

// Moves each register a sector gate clocks from outside the gate's sector
// to the free site of the sector nearest it, so the sector clock reaches
// it; a sink held by a constraint, or with no room in the sector, stays.
void gather_sector_sinks(PLACE_MODEL& model);

struct ANNEAL_SETTINGS {
    uint64_t seed = 1;
    int effort = 15;            // moves per movable unit at each temperature
    int max_temperatures = 200; // a bound on the schedule
    int start_range = 0;        // the first range limit in tiles (0: the whole die)
    double start_temperature_factor = 1.0; // applied to the measured starting temperature
    // Tiles of wire an open LAB is worth (0: wire length alone): the
    // annealer then fills LABs before it opens new ones.
    double pack_weight = 0;
    // Whether a LAB atom may move into an empty LAB (false keeps the LABs
    // the legaliser filled: LABs only close).
    bool open_labs = true;
    // Whether the atoms of a LAB also move together, trading places whole
    // with those of another LAB of the same layout (packed LABs then move
    // as units).
    bool lab_swaps = false;
    // With whole-LAB moves: above 0, a move opens a LAB only in a cell of
    // 8x8 tiles using fewer LABs than this many times the region's mean
    // share (or than it used at the start).
    double cell_lab_headroom = 0;
    // The share of moves drawn next to the median of the unit's nets
    // rather than anywhere in the window (0: random moves only).
    double directed_share = 0;
    // Timing: fills one weight per net (at least 1) from the current
    // placement, before annealing and every `reweigh_every` temperatures;
    // a net's wire length counts that many times. None, or no weights
    // filled: wire length alone.
    std::function<void(const PLACE_MODEL&, std::vector<double>&)> net_weights;
    int reweigh_every = 4;
};
struct ANNEAL_STATS {
    std::size_t moves = 0, accepted = 0;
    int temperatures = 0;
};

// Simulated annealing on wire length; every accepted move keeps the
// placement legal. Locked units never move.
ANNEAL_STATS place_anneal(PLACE_MODEL& model, const ANNEAL_SETTINGS& settings);

} // namespace HOST

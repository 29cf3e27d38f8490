#pragma once
// Where a node of the ECO netlist could go, and why the other places fail.
//
// The enumerations try candidate locations one by one through the change
// engine: move, legalise, read the node's four slacks, then restore the
// checkpoint taken on entry, so the netlist is as it was after every try.
// A legal location keeps its slacks (TESK_LOC_SLACK), an illegal grid point
// its find result and clock diagnosis (TESK_LOC_FAILURE). The placing
// sub-commands tally their failed tries in a PLACE_FAILURE_COUNTER, which
// `message` (h/tesk_eco_reports.h) turns into one warning.
//
// Start here: get_legal_locations walks a box x-outer, y-inner.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "h/tesk_clock_failure.h"
#include "vcm_change_engine_sys.h"
#include "ytl_bbox_sys.h"
#include "ytl_hash_lite_sys.h"

class CDB_ATOM_NODE;

using TESK_BOX = YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>;
// A grid point (x, y).
using TESK_GRID_POINT = std::pair<uint32_t, uint32_t>;

// A legal location with the node's slacks there (picoseconds): input setup,
// input hold, output setup, output hold.
struct TESK_LOC_SLACK {
    std::string location;
    std::vector<int32_t> slacks;

    // Anything but four slacks is an internal error.
    TESK_LOC_SLACK(std::string location, std::vector<int32_t> slacks);
};

// An illegal location: the find result that made it so and, when the find
// status is the clock legality failure, the clock diagnosis (otherwise kind
// CLOCK_LEGALITY without regions).
struct TESK_LOC_FAILURE {
    std::string location;
    VCM_FIND_LOC_RESULT result;
    CLOCK_FAILURE clock_failure;

    // Why it failed: the clock diagnosis for the clock legality failure,
    // the implement status's text when the implement step failed, else the
    // find status's text.
    std::string reason() const;
};

// The failed placement tries of one node, by status pair and, for clock
// legality failures, by clock-failure kind (the first failure of a kind
// keeps its regions). Iteration order of the tallies is the order of the
// warning's sub-messages.
struct PLACE_FAILURE_COUNTER {
    YTL_HASH_LITE<VCM_STATUS_PAIR, int32_t> status;
    YTL_HASH_LITE<CLOCK_FAILURE, int32_t> clock;
    const CDB_ATOM_NODE* node;

    explicit PLACE_FAILURE_COUNTER(const CDB_ATOM_NODE* node) : node(node) {}
    // Counts one try of the node in `box` (a point is a box with equal
    // corners); a success is not counted.
    void operator()(const VCM_FIND_LOC_RESULT& result, const TESK_BOX& box);
};

// Whether the find result is a found location.
bool is_success(const VCM_FIND_LOC_RESULT& result);

// Every grid point of the box from `min` to `max` (both included), x in the
// outer loop: the legal points with the node's slacks and the illegal ones
// with their reasons, each in trial order. The engine ends at the entry
// checkpoint with timing-update mode `mode`.
std::pair<std::vector<TESK_LOC_SLACK>, std::vector<TESK_LOC_FAILURE>>
get_legal_locations(CDB_ATOM_NODE* node, TESK_GRID_POINT min, TESK_GRID_POINT max, VCM_IMPLEMENT_STA_MODE mode);

// For a pipeline register: the pipeline-register sites on the unbranched
// routing next to it (towards its fanouts and towards its driver) where it
// legalises, with its slacks there, in trial order.
std::vector<TESK_LOC_SLACK> get_legal_tepi_locations(CDB_ATOM_NODE* node, VCM_IMPLEMENT_STA_MODE mode);

// Why a register's global signals keep it out of `box`: the routed regions
// of its global-signal inputs intersected (see CLOCK_FAILURE for the kinds).
// Changes nothing.
CLOCK_FAILURE get_clock_failure(const CDB_ATOM_NODE* node, const TESK_BOX& box);

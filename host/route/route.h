#pragma once
// The host's own router: negotiated congestion over the route graph, one
// routing tree per driving output port written into the routing forest.
//
// Start here: route_design() (route_design.cpp) reads as the outline;
// route_nets.cpp turns the placed netlist into nets with their candidate
// pins. The independent checker is in routing_check.h; it shares nothing
// with this code.
//
// What a connection needs:
//   - a sink in the driver's own top-level block (a LUT feeding a register
//     of its LAB, a pad feeding its input buffer), or on a dedicated chain
//     port, is carried inside the block: the sink hangs directly under the
//     source and uses no routing element;
//   - every other net leaves through one output pin of the driver's block
//     (any free one) and reaches each sink through an input pin of the
//     sink's block: a block clock pin for a clock port, a data pin for the
//     rest. Sinks of one net in one block may share a pin.
//   - only nets that reach a clock port may use the clock network (global,
//     sector and spine clocks, clock muxes). A clock buffer or gate sits in
//     a clock-control block whose output enters the global clock (a sector
//     gate's, its sector clock); from a global clock a clock runs to the
//     sector clocks, the spine taps of each column and the blocks' clock
//     pins. A clock-capable pad and a PLL output enter the network directly.
//   - no element drives more core-fabric fanouts than the limit the route
//     information gives for its kind (DYGR_ROUTE_INFO::get_fanout_limit).
//
// Each routing element carries at most one net. Same netlist, placement,
// part and settings give the same routing. On failure nothing is written.
#include <cstddef>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_re_routing_sys.h"
#include "dygr_die_info.h"

namespace HOST {

// Negative values take the settings named beside them.
struct ROUTER_OPTIONS {
    int max_iterations = -1;     // "host_route_max_iterations" (default 100)
    int stall_passes = -1;       // "host_route_stall_passes" (default 10): stop when that many passes lowered the overuse by less than 1 % while overused elements number 1 % of the nets; 0: never
    int bbox_margin = -1;        // "host_route_bbox_margin" (default 3): tiles around a net's box searched first
    int present_start = -1;      // "host_route_present_start" (default 50): present-cost factor of the first pass, in percent
    int present_growth = -1;     // "host_route_present_growth" (default 150; 115 for dense designs, 130 for large ones): its growth per pass, in percent (at least 101)
    int history_factor = -1;     // "host_route_history_factor" (default 100; 60 for dense designs, 50 for large ones): history added per pass and overuse, in percent
    int astar_factor = -1;       // "host_route_astar_factor" (default 120): weight of the distance bound, in percent
    int timing_driven = -1;      // "host_timing_driven" (default 1): critical sinks weigh delay against congestion
    int large_design = -1;       // 1: the costs of a large design (one-tile wires dearer unless dense, a stronger distance bound, a lighter history, a faster present factor); -1: by its size
};

struct ROUTER_RESULT {
    bool ok = false;
    int iterations = 0;           // negotiation passes run
    bool stalled = false;         // stopped before the pass limit: the overuse stopped falling
    std::size_t nets = 0;         // nets of the netlist
    std::size_t connections = 0;  // driver-to-sink connections
    std::size_t internal = 0;     // of those, carried inside a block
    std::size_t elements = 0;     // routing elements used (pins and clock network included)
    std::size_t wires = 0;        // of those, fabric wires
    long long wire_length = 0;    // sum of the wires' lengths in tiles
    std::size_t overused = 0;     // elements carrying more than one net when the run ended
    float present_factor = 0;     // the present-congestion factor of the last pass
    float max_history = 0;        // the largest history cost any element gathered
    std::size_t clock_sinks = 0;  // routed clock ports
    std::size_t clock_sinks_on_network = 0;  // of those, reached from the clock network or a clock source's pin
    // Why the run failed: unplaced or pinless atoms, connections with no
    // path, congestion left after the last pass (with the boundaries, if
    // any, that more nets must cross than elements do). At most 20 lines.
    std::vector<std::string> problems;

    // One line: "routed N nets (C connections) in I passes: W wires, length L" or the failure.
    std::string summary() const;
};

// Routes every net of the placed netlist on the die and, on success,
// replaces the routing's contents with the result (the routing is
// attached to the netlist when it is not attached yet). A routing
// attached to another netlist is an internal error.
ROUTER_RESULT route_design(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, CDB_RE_ROUTING& routing,
                           const ROUTER_OPTIONS& options = {});

} // namespace HOST

#pragma once
// The router's working tables: the route graph as flat arrays (fanouts,
// costs, spans, node classes, blacklist) and the nets of a placed netlist
// with the candidate pins of their drivers and sinks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_re_routing_sys.h"
#include "dygr_die_info.h"

namespace HOST {
namespace ROUTE {

enum NODE_CLASS : uint8_t {
    NODE_WIRE = 0,
    NODE_OUTPUT_PIN,
    NODE_DATA_PIN,    // a block's data input
    NODE_CLOCK_PIN,   // a block's clock input
    NODE_CLOCK_NET,   // global, sector and spine clocks and clock muxes
    NODE_OTHER
};

struct BOX {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void grow(const BOX& o);
    // Manhattan distance from the box to a span (0 when they overlap).
    int distance(int sx0, int sy0, int sx1, int sy1) const;
};

struct GRAPH {
    uint32_t size = 0;
    std::vector<uint32_t> fanout_start;   // size + 1 entries
    std::vector<uint32_t> fanouts;
    std::vector<float> base_cost;
    // The tiles an element spans; a clock-network element spans what it
    // reaches (a spine its column of the sector, a global clock the die).
    std::vector<int16_t> x0, y0, x1, y1;
    std::vector<uint8_t> node_class, length, blocked;
    // Fanout limits in the core routing fabric (-1: none), for an element
    // at a net's source and for one further on; `fabric` marks the elements
    // whose edges between each other are core-fabric edges.
    std::vector<int16_t> limit_at_source, limit_inside;
    std::vector<uint8_t> fabric;
    // 1 for a wire driven at its high end (running left or down): where a
    // signal enters an element is the low corner of its span otherwise.
    std::vector<uint8_t> reversed;
    float min_cost_per_tile = 1.0f;

    bool fabric_edge(uint32_t a, uint32_t b) const { return fabric[a] && fabric[b]; }
    // The fewer of element n's two fabric fanout limits (-1: none): what a
    // register carried on wire n may branch into, wherever it sits.
    int carried_fanout_limit(uint32_t n) const
    {
        int limit = -1;
        for (const int l : {static_cast<int>(limit_at_source[n]), static_cast<int>(limit_inside[n])})
            if (l >= 0) limit = limit < 0 ? l : std::min(limit, l);
        return limit;
    }

    void build(const DYGR_DIE_INFO& die);
};

struct SINK {
    CDB_ATOM_ITERM* iterm = nullptr;
    bool internal = false;   // carried inside the driver's block: no routing
    int pins = -1;           // candidate input pins (a pin set), when routed
    BOX box;                 // the sink's block
};

struct NET {
    CDB_ATOM_OTERM* driver = nullptr;
    std::string name;
    int pins = -1;           // candidate output pins of the driver's block
    BOX box;                 // driver and routed sinks
    bool clock = false;      // reaches a clock port
    std::vector<SINK> sinks; // routed sinks sorted by distance from the driver, then internal ones
    std::size_t routed_sinks = 0;
};

// A pipeline register that the routing carries: it waits in no site (or
// sits on the site of a wire), and its net runs through that wire.
struct TEPI_ON_WIRE {
    CDB_ATOM_NODE* atom = nullptr;
    uint32_t wire = 0;        // node id: its data arrives here, its output leaves through the fanouts
    uint32_t clock_mux = 0;   // node id of the clock mux of the wire's site
};

struct NETS {
    std::vector<NET> nets;
    std::vector<std::vector<uint32_t>> pin_sets;   // node ids
    std::vector<TEPI_ON_WIRE> tepis;
    std::vector<uint32_t> terminals;               // wires that end a net: a pipeline register's data arrives there
    std::vector<std::string> problems;
    std::size_t total_nets = 0, connections = 0, internal = 0;
};

// Ports served by dedicated chains between neighbouring sites, not by routing.
bool is_dedicated_port(DB_INPUT_PORT_TYPE t);

// The nets of a placed netlist, in netlist order. Atoms that are not placed,
// or whose block has no usable pin, become problems. A pipeline register
// in no site gets a free pipeline-register site of a wire near its
// driver and sinks (one whose clock mux its clock may take; one whose only
// load is a LUTRAM, the site of an output of the LUTRAM's block, as
// route_output_sites.h says), and one on
// a wire's site keeps that wire: its data net ends on the wire, and its
// own net starts from the wire's fanouts. With `unplaced_sinks_wait` a sink
// that is not placed yet is left out of its net instead (the incremental
// router routes the rest and leaves that connection for later).
NETS collect_nets(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const GRAPH& graph,
                  bool unplaced_sinks_wait = false);
// The same for the nets of some drivers only (each once, in the order
// given): what an incremental pass needs, without the cost of every net.
// Given the routing the pass starts from, a register in no site that it
// carries stays on a wire that fits what its data, clock and output trees
// keep there (the one its data arrives on, when that is still routed).
NETS collect_nets_of(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const GRAPH& graph,
                     const std::vector<CDB_ATOM_OTERM*>& drivers, bool unplaced_sinks_wait = false,
                     const CDB_RE_ROUTING* routing = nullptr);

} // namespace ROUTE
} // namespace HOST

#pragma once
// Timing-driven routing: how critical each sink of each net is, from the
// placement before the first pass and from the routed delays after each
// pass, and each element's delay in the router's cost units, so that a
// search prices an element for a sink at crit x delay + (1 - crit) x base
// cost, with history and present congestion on top.
#include <cstddef>
#include <vector>
#include "route/route_nets.h"
#include "tdb/sta_criticality.h"

namespace HOST {
namespace ROUTE {

class ROUTE_TIMING {
public:
    // Criticalities from the placement's estimated delays.
    void build(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const GRAPH& graph, const NETS& nets);

    float crit(std::size_t net, std::size_t sink) const { return m_crit[net][sink]; }
    // An element's delay in cost units: the cheapest wire delay per tile
    // costs what the cheapest wire costs per tile, so the search's distance
    // bound holds for both terms.
    float delay_cost(uint32_t node) const { return m_delay_cost[node]; }
    // The delay an element adds towards `below` (the next element of the
    // path; none for the last), in picoseconds, as the timing analysis
    // reads a routing.
    float delay_to(uint32_t node, int64_t below) const;

    // New criticalities from each sink's routed delay (by net, then sink;
    // picoseconds). Answers the longest register path.
    int64_t update(const std::vector<std::vector<float>>& sink_delay);

private:
    const DYGR_DIE_INFO* m_die = nullptr;
    STA_CRITICALITY m_graph;
    std::vector<std::vector<int>> m_conn;    // connection of each sink, or -1
    std::vector<std::vector<float>> m_crit;
    std::vector<float> m_delay_cost;
};

} // namespace ROUTE
} // namespace HOST

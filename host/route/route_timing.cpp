// Sink criticality and element delays for the router (route_timing.h).
#include "route/route_timing.h"

#include <algorithm>
#include <cstdlib>

#include "tdb_delay_model.h"

namespace HOST {
namespace ROUTE {

namespace {

// The base cost keeps a share of every sink's cost, so the most critical
// connection still prefers short paths among fast ones.
constexpr float MAX_CRIT = 0.95f;

// Below NEGLIGIBLE a sink counts as not critical and is priced by base cost alone. A criticality
// of 1.0 becomes 0.95, which leaves the base cost a weight of 0.05.
float clipped(float crit) { return crit < STA_CRITICALITY::NEGLIGIBLE ? 0.0f : std::min(MAX_CRIT, crit); }

} // namespace

// Must run before the other methods, which read the die pointer, the connection graph and the
// tables set here.
void ROUTE_TIMING::build(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const GRAPH& g, const NETS& nets)
{
    m_die = &die;
    m_graph.build(netlist);
    const DYGR_ROUTE_INFO& info = *die.get_route_info();
    m_delay_cost.assign(g.size, 0.0f);
    float per_tile = 0;
    for (uint32_t n = 0; n < g.size; ++n) {
        m_delay_cost[n] = std::max(0.0f, info.get_element_delay(dev_routing_gid(n)).max_rise);
        if (g.node_class[n] == NODE_WIRE && g.length[n] > 0 && m_delay_cost[n] > 0) {
            const float d = m_delay_cost[n] / static_cast<float>(g.length[n]);
            // Zero stands for no wire seen yet. Delays of 40 over 4 tiles and 30 over 2 tiles give
            // 10 and 15, and 10 is kept.
            per_tile = per_tile > 0 ? std::min(per_tile, d) : d;
        }
    }
    // With 10 per tile and a cheapest cost of 1 per tile the scale is 0.1, so the 4-tile wire of
    // delay 40 costs 4. If no wire has a delay, every delay cost becomes zero.
    const float scale = per_tile > 0 ? g.min_cost_per_tile / per_tile : 0.0f;
    for (float& d : m_delay_cost) d *= scale;

    // Estimated delays, as the timing analysis reads an unrouted placement.
    const TDB_TIMING_MODEL slow;
    std::vector<float> delay(m_graph.connections().size(), 0.0f);
    int32_t est[4];
    auto xy = [&](const CDB_ATOM_NODE* a, DEV_LOCATION& loc) { return a->is_placed() && die.get_location(a->get_location_index(), loc); };
    for (size_t c = 0; c < delay.size(); ++c) {
        const STA_CRITICALITY::CONNECTION& k = m_graph.connections()[c];
        DEV_LOCATION la, lb;
        // Manhattan distance: (3,5) to (7,2) gives 4 + 3 = 7. An end without a location gives -1
        // instead.
        const int distance = xy(k.driver->get_my_node(), la) && xy(k.sink->get_my_node(), lb)
                                 ? std::abs(la.get_x() - lb.get_x()) + std::abs(la.get_y() - lb.get_y())
                                 : -1;
        tdb_estimate_interconnect_delay(distance, slow, est);
        delay[c] = static_cast<float>(est[0]);
    }
    m_conn.assign(nets.nets.size(), {});
    m_crit.assign(nets.nets.size(), {});
    for (size_t i = 0; i < nets.nets.size(); ++i) {
        m_conn[i].resize(nets.nets[i].sinks.size());
        m_crit[i].assign(nets.nets[i].sinks.size(), 0.0f);
        for (size_t k = 0; k < m_conn[i].size(); ++k) m_conn[i][k] = m_graph.connection_of(nets.nets[i].sinks[k].iterm);
    }
    std::vector<float> crit;
    m_graph.update(delay, STA_CRITICALITY::EXPONENT, crit);
    for (size_t i = 0; i < m_conn.size(); ++i)
        for (size_t k = 0; k < m_conn[i].size(); ++k)
            if (m_conn[i][k] >= 0) m_crit[i][k] = clipped(crit[static_cast<size_t>(m_conn[i][k])]);
}

float ROUTE_TIMING::delay_to(uint32_t node, int64_t below) const
{
    // A negative `below` marks the end of the path and is passed on as the illegal GID.
    const uint32_t to = below < 0 ? DEV_ILLEGAL_GLOBAL_ID : dev_routing_gid(static_cast<uint32_t>(below));
    return m_die->get_route_info()->get_element_delay_to(dev_routing_gid(node), to).max_rise;
}

int64_t ROUTE_TIMING::update(const std::vector<std::vector<float>>& sink_delay)
{
    // Connections that no routed sink maps to keep a delay of zero.
    std::vector<float> delay(m_graph.connections().size(), 0.0f), crit;
    for (size_t i = 0; i < m_conn.size() && i < sink_delay.size(); ++i)
        for (size_t k = 0; k < m_conn[i].size() && k < sink_delay[i].size(); ++k)
            if (m_conn[i][k] >= 0) delay[static_cast<size_t>(m_conn[i][k])] = sink_delay[i][k];
    const int64_t longest = m_graph.update(delay, STA_CRITICALITY::EXPONENT, crit);
    // Every entry is written again, so no criticality of the pass before survives.
    for (size_t i = 0; i < m_conn.size(); ++i)
        for (size_t k = 0; k < m_conn[i].size(); ++k)
            m_crit[i][k] = m_conn[i][k] >= 0 ? clipped(crit[static_cast<size_t>(m_conn[i][k])]) : 0.0f;
    return longest;
}

} // namespace ROUTE
} // namespace HOST

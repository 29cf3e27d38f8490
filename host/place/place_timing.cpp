// Net weights from connection criticality (place_timing.h).
#include "place/place_timing.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "dygr/dygr_impl.h"
#include "tdb_delay_model.h"

namespace HOST {

// Turns a placement into timing pressure on nets and atoms. build prices the device's wires and
// ties each connection of the timing graph to the model's net and atoms; criticality then
// estimates each connection's delay at the current positions and has the graph rate it, and
// net_weights and atom_criticality condense the ratings. build must run first, and the later calls
// need a model with the same atoms and nets in the same order, because they index it with what
// build stored.
PLACE_TIMING::INTERCONNECT PLACE_TIMING::INTERCONNECT::of(const DYGR_DIE_INFO& die)
{
    // A connection between LABs leaves through a LAB output and enters
    // through a LAB input mux. In a packed region routes run mostly on
    // one-tile wires and turn or detour where longer ones are taken: each
    // tile is priced at the slowest wire kind's delay per tile, and the
    // turn or detour at one more wire's driver, so that a placement does
    // not look faster than its routing will be.
    INTERCONNECT r;
    const DYGR_ROUTE_INFO* info = die.get_route_info();
    if (!info) return r;
    float driver = 0;
    int kinds = 0;
    for (const DYGR_WIRE_DEF& w : dygr_wire_defs()) {
        const float d = info->get_element_type_delay(w.element).max_rise;
        if (d <= 0 || w.length <= 0) continue;
        // The dearest tile wins: 200 ps over 4 tiles is 50 per tile, 80 ps over 1 tile is 80, so
        // tile_ps becomes 80.
        r.tile_ps = std::max(r.tile_ps, d / static_cast<float>(w.length));
        driver += std::max(0.0f, info->get_element_type_driver_delay(w.element).max_rise);
        ++kinds;
    }
    // Without a usable wire kind both prices stay 0, which delay_ps takes as a sign to keep the
    // generic estimate; it also avoids dividing by zero below.
    if (kinds == 0) return r;
    r.hop_ps = std::max(0.0f, info->get_element_type_delay(DEV_ELEMENT_LAB_RE).max_rise) +
               std::max(0.0f, info->get_element_type_delay(DEV_ELEMENT_LEIM).max_rise) + driver / static_cast<float>(kinds);
    return r;
}

// The device prices can only raise the generic estimate. With hop_ps 300 and tile_ps 80, five
// tiles cost 700 ps unless the estimate is higher.
float PLACE_TIMING::INTERCONNECT::delay_ps(int distance) const
{
    const TDB_TIMING_MODEL slow;
    int32_t d[4];
    tdb_estimate_interconnect_delay(distance, slow, d);
    const float estimate = static_cast<float>(d[0]);
    if (distance <= 0 || tile_ps <= 0) return estimate;
    return std::max(estimate, hop_ps + tile_ps * static_cast<float>(distance));
}

void PLACE_TIMING::build(const CDB_ATOM_NETLIST& netlist, const PLACE_MODEL& m, double weight, int64_t requirement_ps)
{
    m_weight = weight;
    m_interconnect = m.die ? INTERCONNECT::of(*m.die) : INTERCONNECT{};
    m_graph.build(netlist, requirement_ps);
    // Reverse lookups from the netlist's pointers to model indices; emplace keeps the first index
    // if a pointer occurs twice.
    std::unordered_map<const CDB_ATOM_NODE*, int> atom;
    for (size_t i = 0; i < m.atoms.size(); ++i) atom.emplace(m.atoms[i], static_cast<int>(i));
    std::unordered_map<const CDB_ATOM_OTERM*, int> net;
    for (size_t k = 0; k < m.net_driver.size(); ++k) net.emplace(m.net_driver[k], static_cast<int>(k));
    auto find = [](const auto& map, const auto* key) {
        auto it = map.find(key);
        return it == map.end() ? -1 : it->second;
    };
    const auto& conns = m_graph.connections();
    m_net.resize(conns.size());
    m_from.resize(conns.size());
    m_to.resize(conns.size());
    for (size_t c = 0; c < conns.size(); ++c) {
        m_net[c] = find(net, conns[c].driver);
        m_from[c] = find(atom, conns[c].driver->get_my_node());
        m_to[c] = find(atom, conns[c].sink->get_my_node());
    }
}

void PLACE_TIMING::criticality(const PLACE_MODEL& m, std::vector<float>& crit) const
{
    const size_t n = m_net.size();
    std::vector<float> delay(n);
    for (size_t c = 0; c < n; ++c) {
        // Stays -1 when an end is outside the model or has no position yet (negative x), so
        // delay_ps falls back to the estimate.
        int distance = -1;
        if (m_from[c] >= 0 && m_to[c] >= 0) {
            const PLACE_MODEL::XY a = m.atom_xy[static_cast<size_t>(m_from[c])], b = m.atom_xy[static_cast<size_t>(m_to[c])];
            if (a.x >= 0 && b.x >= 0) distance = std::abs(a.x - b.x) + std::abs(a.y - b.y);
        }
        delay[c] = m_interconnect.delay_ps(distance);
    }
    m_graph.update(delay, STA_CRITICALITY::EXPONENT, crit);
}

// A net takes its worst connection, not a sum: with weight 2 and criticalities 0.3 and 0.8, both
// above the negligible limit, it weighs 1 + 2 * 0.8 = 2.6.
void PLACE_TIMING::net_weights(const PLACE_MODEL& m, std::vector<double>& out) const
{
    const size_t n = m_net.size();
    std::vector<float> crit;
    criticality(m, crit);
    out.assign(m.net_atoms.size(), 1.0);
    bool any = false;
    for (size_t c = 0; c < n; ++c)
        if (m_net[c] >= 0 && crit[c] >= STA_CRITICALITY::NEGLIGIBLE) {
            out[static_cast<size_t>(m_net[c])] = std::max(out[static_cast<size_t>(m_net[c])], 1.0 + m_weight * crit[c]);
            any = true;
        }
    // Callers must check for an empty result before indexing by net.
    if (!any) out.clear();
}

void PLACE_TIMING::atom_criticality(const PLACE_MODEL& m, std::vector<float>& out) const
{
    std::vector<float> crit;
    criticality(m, crit);
    out.assign(m.atoms.size(), 0.0f);
    for (size_t c = 0; c < crit.size(); ++c) {
        if (crit[c] < STA_CRITICALITY::NEGLIGIBLE) continue;
        // Both ends take the rating, so an atom reflects the connections it drives as well as
        // those it receives.
        for (int a : {m_from[c], m_to[c]})
            if (a >= 0) out[static_cast<size_t>(a)] = std::max(out[static_cast<size_t>(a)], crit[c]);
    }
}

} // namespace HOST

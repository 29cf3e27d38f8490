// Net weights from connection criticality (place_timing.h).
#include "place/place_timing.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "tdb_delay_model.h"

namespace HOST {

void PLACE_TIMING::build(const CDB_ATOM_NETLIST& netlist, const PLACE_MODEL& m, double weight, int64_t requirement_ps)
{
    m_weight = weight;
    m_graph.build(netlist, requirement_ps);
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

void PLACE_TIMING::net_weights(const PLACE_MODEL& m, std::vector<double>& out) const
{
    const TDB_TIMING_MODEL slow;
    const size_t n = m_net.size();
    std::vector<float> delay(n), crit;
    int32_t d[4];
    for (size_t c = 0; c < n; ++c) {
        int distance = -1;
        if (m_from[c] >= 0 && m_to[c] >= 0) {
            const PLACE_MODEL::XY a = m.atom_xy[static_cast<size_t>(m_from[c])], b = m.atom_xy[static_cast<size_t>(m_to[c])];
            if (a.x >= 0 && b.x >= 0) distance = std::abs(a.x - b.x) + std::abs(a.y - b.y);
        }
        tdb_estimate_interconnect_delay(distance, slow, d);
        delay[c] = static_cast<float>(d[0]);
    }
    m_graph.update(delay, STA_CRITICALITY::EXPONENT, crit);
    out.assign(m.net_atoms.size(), 1.0);
    bool any = false;
    for (size_t c = 0; c < n; ++c)
        if (m_net[c] >= 0 && crit[c] >= STA_CRITICALITY::NEGLIGIBLE) {
            out[static_cast<size_t>(m_net[c])] = std::max(out[static_cast<size_t>(m_net[c])], 1.0 + m_weight * crit[c]);
            any = true;
        }
    if (!any) out.clear();
}

} // namespace HOST

// Connection criticality from a light timing graph (sta_criticality.h).
#include "tdb/sta_criticality.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "cdb/cdb_design_file.h"
#include "cfg.h"
#include "tdb_delay_model.h"

namespace HOST {

namespace {

// Weighs each data connection by the longest register-to-register path through it. build() numbers
// the terms of the flattened netlist as timing nodes, stores cell arcs and connections as edges
// grouped by source node, and fixes a topological order. update() sweeps that order forward for
// latest arrivals and backward for longest remaining delays, then joins the two at each
// connection. It leaves the graph unchanged, so one build() serves many update() calls with new
// delays, indexed as in connections().
constexpr double UNSET = -1.0e30;

// The clock input of a sequential atom (connected first), or null.
const CDB_ATOM_ITERM* clock_input(const CDB_ATOM_NODE* a)
{
    const CDB_ATOM_ITERM* any = nullptr;
    for (const CDB_ATOM_ITERM* t : a->citerms()) {
        if (!tdb_is_clock_input(t)) continue;
        if (t->has_source()) return t;
        // Kept as a fallback, so an atom whose clock inputs are all unconnected still has an
        // origin for its delay arcs.
        if (!any) any = t;
    }
    return any;
}

} // namespace

int64_t STA_CRITICALITY::requirement()
{
    int64_t tightest = 0;
    if (const DESIGN_DATA* d = current_design())
        for (const DESIGN_CLOCK& c : d->clocks)
            if (c.period_ps > 0 && (tightest == 0 || c.period_ps < tightest)) tightest = c.period_ps;
    // A negative setting is clamped to 0, which leaves the longest path as the only reference in
    // update().
    if (tightest == 0) tightest = std::max(0, cfg_get_int_value("host_default_clock_period_ps", 10000));
    return tightest;
}

void STA_CRITICALITY::build(const CDB_ATOM_NETLIST& netlist, int64_t requirement_ps)
{
    *this = STA_CRITICALITY();
    m_requirement = requirement_ps >= 0 ? requirement_ps : requirement();
    const TDB_TIMING_MODEL slow; // the slow corner: every delay at 100 %
    std::unordered_map<const void*, int32_t> ids;
    // Terms get dense numbers on first use, and the launch and capture arrays grow in the same
    // step, so each number returned is a valid index into both. The mark is -1 because 0 is a
    // valid delay.
    auto id = [&](const void* term) {
        auto ins = ids.emplace(term, static_cast<int32_t>(ids.size()));
        if (ins.second) {
            m_launch.push_back(-1);
            m_capture.push_back(-1);
        }
        return ins.first->second;
    };
    std::vector<std::pair<int32_t, EDGE>> edges;
    int32_t out[4];
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (a->is_hierarchical()) continue;
        // A register splits paths: its outputs get a launch delay and its data inputs a capture
        // delay, but no edge joins them, so feedback through a register forms no loop in the
        // graph.
        if (tdb_is_sequential_atom(a)) {
            const CDB_ATOM_ITERM* ck = clock_input(a);
            if (ck) {
                for (const CDB_ATOM_OTERM* o : a->coterms())
                    if (tdb_get_cell_arc_delay(a, ck, o, TDB_ARC_CLOCK_TO_OUT, slow, out)) m_launch[static_cast<size_t>(id(o))] = static_cast<float>(out[0]);
                for (const CDB_ATOM_ITERM* t : a->citerms())
                    if (t->has_source() && !tdb_is_clock_input(t) && !tdb_is_async_input(t) &&
                        tdb_get_cell_arc_delay(a, ck, nullptr, TDB_ARC_SETUP, slow, out))
                        m_capture[static_cast<size_t>(id(t))] = static_cast<float>(out[0]);
            }
        } else {
            for (const CDB_ATOM_ITERM* t : a->citerms()) {
                if (!t->has_source()) continue;
                for (const CDB_ATOM_OTERM* o : a->coterms())
                    if (tdb_get_cell_arc_delay(a, t, o, TDB_ARC_COMBINATIONAL, slow, out))
                        edges.push_back({id(t), EDGE{id(o), -1, static_cast<float>(out[0])}});
            }
        }
        for (const CDB_ATOM_OTERM* o : a->coterms()) {
            for (const CDB_ATOM_ITERM* t : o->cfanout(CDB_TRAVERSE::FLATTEN)) {
                if (t->get_my_node()->is_hierarchical() || tdb_is_clock_input(t) || tdb_is_async_input(t)) continue;
                // A sink met again keeps its first index, and the three connection arrays stay
                // parallel.
                if (m_conn_of.count(t)) continue;
                const int c = static_cast<int>(m_conns.size());
                m_conns.push_back(CONNECTION{o, t});
                m_conn_of.emplace(t, c);
                m_conn_from.push_back(id(o));
                m_conn_to.push_back(id(t));
                edges.push_back({m_conn_from.back(), EDGE{m_conn_to.back(), c, 0.0f}});
            }
        }
    }
    const size_t n = ids.size();
    // Makes each node's outgoing edges contiguous, as m_start requires; stability keeps their
    // insertion order.
    std::stable_sort(edges.begin(), edges.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    m_start.assign(n + 1, 0);
    m_edges.reserve(edges.size());
    for (const auto& e : edges) {
        // Counts go one slot to the right so that the running sum below yields start offsets:
        // nodes with 2, 0 and 1 edges give 0 2 0 1, then 0 2 2 3, and node 2 owns edge 2 alone.
        ++m_start[static_cast<size_t>(e.first) + 1];
        m_edges.push_back(e.second);
    }
    for (size_t k = 0; k < n; ++k) m_start[k + 1] += m_start[k];
    // Kahn's order; nodes on a loop never reach in-degree 0 and stay out.
    std::vector<uint32_t> indegree(n, 0);
    for (const EDGE& e : m_edges) ++indegree[static_cast<size_t>(e.to)];
    std::deque<int32_t> ready;
    for (size_t k = 0; k < n; ++k)
        if (indegree[k] == 0) ready.push_back(static_cast<int32_t>(k));
    while (!ready.empty()) {
        const int32_t v = ready.front();
        ready.pop_front();
        m_order.push_back(v);
        for (uint32_t k = m_start[static_cast<size_t>(v)]; k < m_start[static_cast<size_t>(v) + 1]; ++k)
            if (--indegree[static_cast<size_t>(m_edges[k].to)] == 0) ready.push_back(m_edges[k].to);
    }
}

int STA_CRITICALITY::connection_of(const CDB_ATOM_ITERM* sink) const
{
    auto it = m_conn_of.find(sink);
    return it == m_conn_of.end() ? -1 : it->second;
}

int64_t STA_CRITICALITY::update(const std::vector<float>& delay_ps, double exponent, std::vector<float>& crit) const
{
    crit.assign(m_conns.size(), 0.0f);
    const size_t n = m_launch.size();
    // A connection past the end of delay_ps counts as 0 delay.
    auto delay = [&](const EDGE& e) -> double {
        return e.conn < 0 ? e.delay : static_cast<size_t>(e.conn) < delay_ps.size() ? delay_ps[static_cast<size_t>(e.conn)] : 0.0;
    };
    std::vector<double> arrival(n, UNSET), remaining(n, UNSET);
    for (int32_t v : m_order) {
        double& a = arrival[static_cast<size_t>(v)];
        if (m_launch[static_cast<size_t>(v)] >= 0) a = std::max(a, static_cast<double>(m_launch[static_cast<size_t>(v)]));
        // A node no launch reaches passes nothing on. The exact compare works because UNSET is
        // assigned but never added to.
        if (a == UNSET) continue;
        for (uint32_t k = m_start[static_cast<size_t>(v)]; k < m_start[static_cast<size_t>(v) + 1]; ++k) {
            double& to = arrival[static_cast<size_t>(m_edges[k].to)];
            to = std::max(to, a + delay(m_edges[k]));
        }
    }
    double longest = 0;
    // In reverse order, a node's successors in m_order are final before it reads them.
    for (auto v = m_order.rbegin(); v != m_order.rend(); ++v) {
        double& r = remaining[static_cast<size_t>(*v)];
        if (m_capture[static_cast<size_t>(*v)] >= 0) {
            r = std::max(r, static_cast<double>(m_capture[static_cast<size_t>(*v)]));
            if (arrival[static_cast<size_t>(*v)] != UNSET) longest = std::max(longest, arrival[static_cast<size_t>(*v)] + r);
        }
        for (uint32_t k = m_start[static_cast<size_t>(*v)]; k < m_start[static_cast<size_t>(*v) + 1]; ++k) {
            const double to = remaining[static_cast<size_t>(m_edges[k].to)];
            if (to != UNSET) r = std::max(r, delay(m_edges[k]) + to);
        }
    }
    // Also keeps the division below from meeting 0 when the requirement is 0.
    if (longest <= 0) return 0;
    // The requirement is a floor: with a longest path of 4000 and a requirement of 10000, the
    // worst ratio is 0.4, which exponent 8 turns into about 0.0007, below NEGLIGIBLE.
    const double critical = std::max(longest, static_cast<double>(m_requirement));
    for (size_t c = 0; c < m_conns.size(); ++c) {
        const double a = arrival[static_cast<size_t>(m_conn_from[c])], r = remaining[static_cast<size_t>(m_conn_to[c])];
        // Without a launch before it or a capture after it, the connection keeps the 0 assigned at
        // the start.
        if (a == UNSET || r == UNSET) continue;
        const double through = a + (c < delay_ps.size() ? delay_ps[c] : 0.0) + r;
        crit[c] = static_cast<float>(std::pow(std::clamp(through / critical, 0.0, 1.0), exponent));
    }
    return static_cast<int64_t>(std::llround(longest));
}

} // namespace HOST

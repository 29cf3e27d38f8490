// The router's outline (route_design):
//   1. flatten the route graph and collect the nets with their candidate
//      pins; unplaced or pinless ends fail the run here;
//   2. negotiate: each pass reroutes every net that touches an overused
//      element (all nets in the first pass; a net with many sinks keeps its
//      branches that are clear of overuse), one sink at a time with A*
//      from the net's partial tree, within the net's box first; an element's cost is its base cost plus
//      its history, scaled by the present congestion; after each pass the
//      history of overused elements grows and so does the present factor;
//      no element of a tree drives more core-fabric fanouts than its
//      kind's limit (a full element is no start for a new branch);
//   3. stop when no element carries two nets, or fail after the last pass
//      naming what is still shared;
//   4. on success replace the routing forest's contents with one tree per
//      net, through the modifier.
#include "route/route.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <unordered_map>

#include "cfg.h"
#include "gen/gen_progress.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "route/route_nets.h"

namespace HOST {

using namespace ROUTE;

namespace {

constexpr std::size_t MAX_PROBLEMS = 20;

struct SETTINGS {
    int max_iterations = 50;
    int bbox_margin = 3;
    float present_start = 0.5f, present_growth = 1.5f, history = 1.0f, astar = 1.2f;
};

int setting(int given, const char* name, int fallback, int lo, int hi)
{
    const int v = given >= 0 ? given : cfg_get_int_value(name, fallback);
    return std::min(hi, std::max(lo, v));
}

SETTINGS settings_of(const ROUTER_OPTIONS& o)
{
    SETTINGS s;
    s.max_iterations = setting(o.max_iterations, "host_route_max_iterations", 50, 1, 100000);
    s.bbox_margin = setting(o.bbox_margin, "host_route_bbox_margin", 3, 0, 10000);
    s.present_start = setting(o.present_start, "host_route_present_start", 50, 0, 100000) / 100.0f;
    // A factor that does not grow would never settle a conflict.
    s.present_growth = setting(o.present_growth, "host_route_present_growth", 150, 101, 100000) / 100.0f;
    s.history = setting(o.history_factor, "host_route_history_factor", 100, 0, 100000) / 100.0f;
    s.astar = setting(o.astar_factor, "host_route_astar_factor", 120, 0, 1000) / 100.0f;
    return s;
}

// One element of a net's tree; parent -1 is the net's source.
struct TREE_EDGE {
    uint32_t node;
    int32_t parent;
};

struct NET_ROUTE {
    std::vector<TREE_EDGE> edges;   // parents before children
    std::vector<int32_t> sink_pin;  // per sink: its input pin, -1 for an internal sink
};

class ROUTER {
public:
    ROUTER(const GRAPH& g, const NETS& nets, const SETTINGS& s)
        : m_g(g), m_nets(nets), m_s(s), m_occ(g.size, 0), m_history(g.size, 0.0f), m_best(g.size, 0.0f),
          m_prev(g.size, -1), m_seen(g.size, 0), m_target(g.size, 0), m_in_tree(g.size, 0), m_tree_parent(g.size, -1),
          m_tree_kids(g.size, 0), m_routes(nets.nets.size()),
          m_margin(nets.nets.size(), s.bbox_margin), m_terminal(g.size, 0)
    {
        for (uint32_t n : nets.terminals) m_terminal[n] = 1;
    }

    // Steps 2 and 3.
    bool negotiate(ROUTER_RESULT& r)
    {
        m_present = m_s.present_start;
        for (int pass = 1; pass <= m_s.max_iterations; ++pass) {
            r.iterations = pass;
            route_pass(pass == 1, r);
            if (!r.problems.empty()) return false;
            const std::size_t over = count_overused();
            report_progress(pass, over);
            if (over == 0) return true;
            grow_history();
            m_present = std::min(MAX_PRESENT, m_present * m_s.present_growth);
        }
        return false;
    }

    const std::vector<NET_ROUTE>& routes() const { return m_routes; }

    // Progress: the share of the first pass's overuse resolved so far.
    void report_progress(int pass, std::size_t over)
    {
        if (!engine_progress_wanted()) return;
        if (pass == 1) m_first_overuse = over;
        const int percent = m_first_overuse == 0 ? 100 : static_cast<int>(100 - 100 * over / m_first_overuse);
        report_engine_progress("routing", percent,
                               "pass " + std::to_string(pass) + ": " + std::to_string(over) + " routing elements overused");
    }

    std::size_t count_overused() const
    {
        std::size_t n = 0;
        for (uint32_t o : m_occ) n += o > 1;
        return n;
    }
    bool overused(uint32_t n) const { return m_occ[n] > 1; }

private:
    void route_pass(bool first, ROUTER_RESULT& r)
    {
        for (std::size_t i = 0; i < m_nets.nets.size(); ++i) {
            if (!first && !uses_overused(i)) continue;
            const int failed = route_net(i);
            if (failed < 0) continue;
            const NET& net = m_nets.nets[i];
            if (r.problems.size() < MAX_PROBLEMS)
                r.problems.push_back("net " + net.name + ": no path from its driver to sink " +
                                     net.sinks[failed].iterm->get_my_node()->get_string_hpath() + " (" +
                                     net.sinks[failed].iterm->get_wysiwyg_port_name() + ")");
        }
    }

    bool uses_overused(std::size_t i) const
    {
        for (const TREE_EDGE& e : m_routes[i].edges)
            if (m_occ[e.node] > 1) return true;
        return false;
    }

    // Takes net i's tree off the elements. A net with many sinks keeps the
    // branches that avoid overused elements (rerouting a clock tree whole
    // each pass would stir up every region it crosses); the others start over.
    void rip_up(std::size_t i)
    {
        const NET& net = m_nets.nets[i];
        NET_ROUTE& route = m_routes[i];
        ++m_tree_id;
        const bool partial = net.routed_sinks > PARTIAL_RIP_UP_SINKS && !route.edges.empty();
        std::size_t kept = 0;
        for (const TREE_EDGE& e : route.edges) {
            const bool keep = partial && m_occ[e.node] <= 1 && (e.parent < 0 || m_in_tree[e.parent] == m_tree_id);
            --m_occ[e.node];
            if (!keep) continue;
            m_in_tree[e.node] = m_tree_id;
            m_tree_parent[e.node] = e.parent;
            route.edges[kept++] = e;
        }
        route.edges.resize(kept);
        count_kids(route);
        route.sink_pin.resize(net.sinks.size(), -1);
        for (int32_t& pin : route.sink_pin)
            if (pin >= 0 && m_in_tree[pin] != m_tree_id) pin = -1;
    }

    // The core-fabric children of each element of the current tree.
    void count_kids(const NET_ROUTE& route)
    {
        for (const TREE_EDGE& e : route.edges) m_tree_kids[e.node] = 0;
        for (const TREE_EDGE& e : route.edges)
            if (e.parent >= 0 && m_g.fabric_edge(static_cast<uint32_t>(e.parent), e.node)) ++m_tree_kids[e.parent];
    }

    // Whether element n of the current tree may take no further core-fabric
    // child: it is at its kind's limit (at the net's source when no
    // core-fabric edge leads to it).
    bool full(uint32_t n) const
    {
        const int32_t p = m_tree_parent[n];
        const bool source = p < 0 || !m_g.fabric_edge(static_cast<uint32_t>(p), n);
        const int limit = source ? m_g.limit_at_source[n] : m_g.limit_inside[n];
        return limit >= 0 && m_tree_kids[n] >= limit;
    }

    // Routes every sink of net i that is not connected; answers the first
    // sink without a path, or -1.
    int route_net(std::size_t i)
    {
        rip_up(i);
        const NET& net = m_nets.nets[i];
        NET_ROUTE& route = m_routes[i];
        // A net rerouted for congestion searches a wider box each time, so
        // a detour around a shared element comes into reach.
        const int margin = m_margin[i];
        m_margin[i] = std::min(1 << 14, margin + std::max(1, m_s.bbox_margin));
        BOX limit = net.box;
        limit.x0 -= margin;
        limit.y0 -= margin;
        limit.x1 += margin;
        limit.y1 += margin;
        int failed = -1;
        for (std::size_t k = 0; k < net.sinks.size(); ++k) {
            if (net.sinks[k].internal || route.sink_pin[k] >= 0) continue;
            // A detour outside the net's box, or from far parts of a big
            // tree, only when the near search finds no path.
            if (!search(net, route, k, &limit, true) && !search(net, route, k, nullptr, false)) {
                failed = static_cast<int>(k);
                break;
            }
        }
        if (failed < 0) prune(route);
        for (const TREE_EDGE& e : route.edges) ++m_occ[e.node];
        return failed;
    }

    // Drops kept branches that no longer lead to a sink.
    void prune(NET_ROUTE& route)
    {
        const uint32_t useful = ++m_tree_id;
        for (int32_t pin : route.sink_pin)
            for (int32_t x = pin; x >= 0 && m_in_tree[x] != useful; x = m_tree_parent[x]) m_in_tree[x] = useful;
        std::size_t kept = 0;
        for (const TREE_EDGE& e : route.edges)
            if (m_in_tree[e.node] == useful) route.edges[kept++] = e;
        route.edges.resize(kept);
        count_kids(route);
    }

    float cost(uint32_t n) const
    {
        return (m_g.base_cost[n] + m_history[n]) * (1.0f + m_present * static_cast<float>(m_occ[n]));
    }

    float bound(uint32_t n, const BOX& target) const
    {
        // A clock network element reaches far in one step: no distance bound.
        if (m_g.node_class[n] == NODE_CLOCK_NET) return 0.0f;
        return m_s.astar * m_g.min_cost_per_tile *
               static_cast<float>(target.distance(m_g.x0[n], m_g.y0[n], m_g.x1[n], m_g.y1[n]));
    }

    static constexpr std::size_t BIG_TREE = 64;
    static constexpr std::size_t PARTIAL_RIP_UP_SINKS = 8;
    // Past this the present cost drowns the history that breaks ties between nets.
    static constexpr float MAX_PRESENT = 1000.0f;
    static constexpr int NEAR_TILES = 4;

    struct ITEM {
        float f, g;
        uint32_t node;
        // A min-heap on f; equal estimates by node id, so runs repeat.
        bool operator<(const ITEM& o) const { return f != o.f ? f > o.f : node > o.node; }
    };

    void push(uint32_t n, float g, int32_t prev, const BOX& target)
    {
        m_seen[n] = m_stamp;
        m_best[n] = g;
        m_prev[n] = prev;
        m_heap.push_back(ITEM{g + bound(n, target), g, n});
        std::push_heap(m_heap.begin(), m_heap.end());
    }

    // One sink by A* from the net's tree (from its driver's output pins for
    // the first sink). `near`: a big tree starts only from its elements
    // close to the sink, which keeps high-fanout nets from seeding the
    // whole tree for every sink.
    bool search(const NET& net, NET_ROUTE& route, std::size_t k, const BOX* limit, bool near)
    {
        const SINK& sink = net.sinks[k];
        ++m_stamp;
        m_heap.clear();
        for (uint32_t t : m_nets.pin_sets[sink.pins]) m_target[t] = m_stamp;
        if (route.edges.empty()) {
            for (uint32_t p : m_nets.pin_sets[net.pins]) push(p, cost(p), -1, sink.box);
        } else {
            const bool big = near && route.edges.size() > BIG_TREE;
            for (const TREE_EDGE& e : route.edges)
                if (m_terminal[e.node]) continue;   // a pipeline register's wire carries nothing on
                else if (!big || sink.box.distance(m_g.x0[e.node], m_g.y0[e.node], m_g.x1[e.node], m_g.y1[e.node]) <= NEAR_TILES)
                    push(e.node, 0.0f, -1, sink.box);
            if (m_heap.empty()) return false;
        }
        while (!m_heap.empty()) {
            std::pop_heap(m_heap.begin(), m_heap.end());
            const ITEM it = m_heap.back();
            m_heap.pop_back();
            if (it.g > m_best[it.node]) continue;
            if (m_target[it.node] == m_stamp) {
                route.sink_pin[k] = static_cast<int32_t>(it.node);
                commit(route, it.node);
                return true;
            }
            // A tree element at its fanout limit branches no further into
            // the fabric; an element on the new path takes one child.
            const bool at_limit = m_in_tree[it.node] == m_tree_id
                                      ? full(it.node)
                                      : m_g.limit_at_source[it.node] == 0 || m_g.limit_inside[it.node] == 0;
            for (uint32_t a = m_g.fanout_start[it.node]; a < m_g.fanout_start[it.node + 1]; ++a) {
                const uint32_t m = m_g.fanouts[a];
                if (m_in_tree[m] == m_tree_id || m_g.blocked[m]) continue;
                if (m_terminal[m] && m_target[m] != m_stamp) continue;
                if (at_limit && m_g.fabric_edge(it.node, m)) continue;
                switch (m_g.node_class[m]) {
                case NODE_OUTPUT_PIN: continue;
                case NODE_DATA_PIN:
                case NODE_CLOCK_PIN:
                    if (m_target[m] != m_stamp) continue;   // a pin leads nowhere but into its block
                    break;
                case NODE_CLOCK_NET:
                    if (!net.clock) continue;
                    break;
                default: break;
                }
                // Clock network elements sit at nominal places: never out of the box.
                if (limit && m_g.node_class[m] != NODE_CLOCK_NET &&
                    limit->distance(m_g.x0[m], m_g.y0[m], m_g.x1[m], m_g.y1[m]) != 0)
                    continue;
                const float g = it.g + cost(m);
                if (m_seen[m] != m_stamp || g < m_best[m]) push(m, g, static_cast<int32_t>(it.node), sink.box);
            }
        }
        return false;
    }

    // Adds the path that ends at `reached` to the tree, from the tree outwards.
    void commit(NET_ROUTE& route, uint32_t reached)
    {
        m_path.clear();
        int32_t x = static_cast<int32_t>(reached);
        while (m_in_tree[x] != m_tree_id) {
            m_path.push_back(static_cast<uint32_t>(x));
            x = m_prev[x];
            if (x < 0) break;
        }
        int32_t parent = x;   // a tree node, or -1 under the source
        for (auto p = m_path.rbegin(); p != m_path.rend(); ++p) {
            route.edges.push_back(TREE_EDGE{*p, parent});
            m_in_tree[*p] = m_tree_id;
            m_tree_parent[*p] = parent;
            m_tree_kids[*p] = 0;
            if (parent >= 0 && m_g.fabric_edge(static_cast<uint32_t>(parent), *p)) ++m_tree_kids[parent];
            parent = static_cast<int32_t>(*p);
        }
    }

    void grow_history()
    {
        for (uint32_t n = 0; n < m_g.size; ++n)
            if (m_occ[n] > 1) m_history[n] += m_s.history * static_cast<float>(m_occ[n] - 1);
    }

    const GRAPH& m_g;
    const NETS& m_nets;
    SETTINGS m_s;
    float m_present = 0;
    std::size_t m_first_overuse = 0; // progress reports only
    std::vector<uint32_t> m_occ;
    std::vector<float> m_history;
    std::vector<float> m_best;
    std::vector<int32_t> m_prev;
    std::vector<uint32_t> m_seen, m_target, m_in_tree;
    std::vector<int32_t> m_tree_parent;   // valid where m_in_tree holds the current tree id
    std::vector<uint16_t> m_tree_kids;    // core-fabric children, valid there too
    uint32_t m_stamp = 0, m_tree_id = 0;
    std::vector<ITEM> m_heap;
    std::vector<uint32_t> m_path;
    std::vector<NET_ROUTE> m_routes;
    std::vector<int> m_margin;   // per net: the box margin of its next search
    std::vector<uint8_t> m_terminal;   // wires where a pipeline register's data ends
};

void report_congestion(const ROUTER& router, const NETS& nets, const DYGR_DIE_INFO& die, ROUTER_RESULT& r)
{
    std::map<uint32_t, std::vector<std::size_t>> users;
    for (std::size_t i = 0; i < router.routes().size(); ++i)
        for (const TREE_EDGE& e : router.routes()[i].edges)
            if (router.overused(e.node)) users[e.node].push_back(i);
    r.problems.push_back(std::to_string(users.size()) + " routing elements are still used by more than one net after " +
                         std::to_string(r.iterations) + " passes (setting \"host_route_max_iterations\")");
    for (const auto& u : users) {
        if (r.problems.size() >= MAX_PROBLEMS) break;
        std::string line = die.get_route_info()->get_gid_name(dev_routing_gid(u.first)) + " is used by";
        for (std::size_t k = 0; k < u.second.size(); ++k) line += (k ? ", " : " ") + nets.nets[u.second[k]].name;
        r.problems.push_back(line);
    }
}

void write_routing(CDB_ATOM_NETLIST& netlist, const NETS& nets, const ROUTER& router, CDB_RE_ROUTING& routing)
{
    if (!routing.get_atom_netlist()) routing.attach_atom_netlist(&netlist);
    if (!routing.empty()) routing.clear();
    CDB_RE_ROUTING_MODIFIER m(routing, "route_design");
    std::unordered_map<uint32_t, int> ids;
    std::unordered_map<const CDB_ATOM_ITERM*, int> sink_ids;
    std::unordered_map<const CDB_ATOM_OTERM*, int> roots;
    for (std::size_t i = 0; i < nets.nets.size(); ++i) {
        const NET& net = nets.nets[i];
        const NET_ROUTE& route = router.routes()[i];
        const int root = m.insert_source(net.driver).first;
        roots[net.driver] = root;
        ids.clear();
        for (const TREE_EDGE& e : route.edges)
            ids[e.node] = m.append_child(e.parent < 0 ? root : ids.at(static_cast<uint32_t>(e.parent)), e.node);
        for (std::size_t k = 0; k < net.sinks.size(); ++k)
            sink_ids[net.sinks[k].iterm] =
                m.insert_sink(net.sinks[k].internal ? root : ids.at(static_cast<uint32_t>(route.sink_pin[k])), net.sinks[k].iterm);
    }
    // A carried pipeline register: its data leaf and its output's root are
    // partners, so the skip view reads the net through it as one.
    for (const TEPI_ON_WIRE& t : nets.tepis) {
        const CDB_ATOM_ITERM* d = t.atom->get_input_term_by_type(DB_IPORT_D, 0);
        const CDB_ATOM_OTERM* q = t.atom->get_single_oterm();
        auto in = d ? sink_ids.find(d) : sink_ids.end();
        auto out = q ? roots.find(q) : roots.end();
        if (in != sink_ids.end() && out != roots.end()) routing.set_tepi_partners(in->second, out->second);
    }
}

void count_usage(const GRAPH& g, const NETS& nets, const ROUTER& router, ROUTER_RESULT& r)
{
    std::vector<uint8_t> from_network(g.size, 0);
    for (std::size_t i = 0; i < nets.nets.size(); ++i) {
        const NET_ROUTE& route = router.routes()[i];
        for (const TREE_EDGE& e : route.edges) {
            ++r.elements;
            if (g.node_class[e.node] == NODE_WIRE) {
                ++r.wires;
                r.wire_length += g.length[e.node];
            }
            // A clock pin entered from the clock network, or straight from a
            // clock source (a clock-capable pad or a PLL feeding a clock
            // control).
            if (e.parent >= 0 && g.node_class[e.node] == NODE_CLOCK_PIN &&
                (g.node_class[e.parent] == NODE_CLOCK_NET || g.node_class[e.parent] == NODE_OUTPUT_PIN))
                from_network[e.node] = 1;
        }
        const NET& net = nets.nets[i];
        for (std::size_t k = 0; k < net.sinks.size(); ++k) {
            if (net.sinks[k].internal || net.sinks[k].iterm->get_port_type() != DB_IPORT_CLK) continue;
            ++r.clock_sinks;
            const int32_t pin = k < route.sink_pin.size() ? route.sink_pin[k] : -1;
            if (pin >= 0 && from_network[pin]) ++r.clock_sinks_on_network;
        }
        for (const TREE_EDGE& e : route.edges) from_network[e.node] = 0;
    }
}

} // namespace

std::string ROUTER_RESULT::summary() const
{
    std::ostringstream os;
    if (ok) {
        os << "routed " << nets << " nets (" << connections << " connections, " << internal << " inside blocks) in "
           << iterations << (iterations == 1 ? " pass" : " passes") << ": " << wires << " wires, length " << wire_length;
    } else {
        os << "routing failed after " << iterations << (iterations == 1 ? " pass" : " passes");
        if (!problems.empty()) os << ": " << problems.front();
    }
    return os.str();
}

ROUTER_RESULT route_design(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, CDB_RE_ROUTING& routing,
                           const ROUTER_OPTIONS& options)
{
    journal("HOST::route_design");
    if (routing.get_atom_netlist() && routing.get_atom_netlist() != &netlist)
        INTERNAL_FAIL("routing is attached to the netlist it routes", "HOST");
    ROUTER_RESULT r;
    const SETTINGS s = settings_of(options);

    GRAPH g;
    g.build(die);
    NETS nets = collect_nets(netlist, die, g);
    r.nets = nets.total_nets;
    r.connections = nets.connections;
    r.internal = nets.internal;
    if (!nets.problems.empty()) {
        const std::size_t all = nets.problems.size();
        r.problems.assign(nets.problems.begin(), nets.problems.begin() + std::min(all, MAX_PROBLEMS - 1));
        if (all > r.problems.size()) r.problems.push_back("... and " + std::to_string(all - r.problems.size()) + " more");
        return r;
    }
    if (!verdict("HOST::route_design", true)) {
        r.problems.push_back("routing was made to fail");
        return r;
    }

    ROUTER router(g, nets, s);
    const bool settled = router.negotiate(r);
    r.overused = router.count_overused();
    count_usage(g, nets, router, r);
    if (!settled) {
        if (r.problems.empty()) report_congestion(router, nets, die, r);
        return r;
    }
    write_routing(netlist, nets, router, routing);
    r.ok = true;
    return r;
}

} // namespace HOST

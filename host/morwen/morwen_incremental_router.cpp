// The incremental router. Outline of a routing pass
// (route_all_new_connections):
//   1. take the current device's flattened route graph with its element
//      delays (built once per die and blacklist, DIE_TABLES below) and
//      collect the requested nets with their candidate pins (the host
//      router's tables, route/route_nets.h), so a connection obeys the
//      same pin rules and a register carried on a wire stays on one that
//      what the routing keeps of its trees meets;
//   2. mark every routing element the routing already holds, per net;
//   3. merge the requests into one node per sink (the larger minimum, the
//      smaller maximum, one node up its path) and group the nodes of each
//      path: a group reaches its sinks through one input pin;
//   4. per group, in request order: keep a routing that meets the bounds;
//      otherwise give up the wires only its sinks used and search, from
//      the rest of the net's routing (or, without any, from a free output
//      pin of the driver's block; a register carried on a wire may also
//      start from any free fanout of its wire) to a usable input pin of the
//      sinks' block, through elements no other net holds (a carried
//      register's wire only as that register's data input: its data net
//      goes no further): the fastest path, and
//      when it is faster than a minimum, a detour over delay windows;
//      claim the path for the net. A start that already drives as many
//      core-fabric children as its kind allows (counted over what the net
//      keeps and what the pass gave it) branches no further into the
//      fabric, nor does a new element whose kind allows no child.
// commit applies the pass's edits in pass order and pairs again the data
// leaf and output root of each register carried on a wire that they remade.
#include "morwen_incremental_router_sys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "msg_base.h"
#include "route/route_nets.h"
#include "route/routing_check.h"
#include "yhd_design_sys.h"

namespace MORWEN {

namespace {

using HOST::ROUTE::BOX;
using HOST::ROUTE::GRAPH;
using HOST::ROUTE::NET;
using HOST::ROUTE::NETS;
using HOST::ROUTE::SINK;

// Element owner in the pass: none, the net (its source) that holds it, or
// the marker of a tree with no known source.
using OWNER_MAP = std::vector<const void*>;
const char k_foreign_tree = 0;

// Bounds of the detour search: it always ends, at the latest when it has
// made this many labels; a detour holds at most this many elements, and a
// node keeps one label per window of the minimum (this many windows below
// the minimum, and one at or above it).
constexpr std::size_t k_max_labels = 400000;
constexpr int k_max_detour_elements = 200;
constexpr int k_windows = 16;

struct DELAY {
    int32_t min_ps = 0, max_ps = 0;
};

DELAY element_delay(const DYGR_ROUTE_INFO& info, uint32_t index)
{
    const DYGR_DELAY d = info.get_element_delay(dev_routing_gid(index));
    DELAY out;
    out.min_ps = static_cast<int32_t>(std::lround(std::min(d.min_rise, d.min_fall)));
    out.max_ps = static_cast<int32_t>(std::lround(std::max(d.max_rise, d.max_fall)));
    return out;
}

const DYGR_DIE_INFO* die_of(const DYGR_ROUTE_GRAPH* graph)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_die_info() == nullptr) return nullptr;
    const DYGR_DIE_INFO* die = device->get_die_info();
    return die->get_route_info()->get_route_graph() == graph ? die : nullptr;
}

// The delays a path from the source may have: fast corner at least lo,
// slow corner at most hi.
struct WINDOW {
    int64_t lo = 0;
    int64_t hi = INT64_MAX;

    void merge(const DELAY_BUDGET& b)
    {
        if (b.has_min()) lo = std::max<int64_t>(lo, b.min_delay);
        if (b.has_max()) hi = std::min<int64_t>(hi, b.max_delay);
    }
    void merge(const WINDOW& w)
    {
        lo = std::max(lo, w.lo);
        hi = std::min(hi, w.hi);
    }
    bool has_min() const { return lo > 0; }
    bool has_max() const { return hi != INT64_MAX; }
    bool bounded() const { return has_min() || has_max(); }
    bool empty() const { return lo > hi; }
    bool meets(const DELAY& d) const { return d.min_ps >= lo && d.max_ps <= hi; }
    std::string text() const
    {
        std::string s;
        if (has_min()) s = "at least " + std::to_string(lo) + " ps";
        if (has_max()) s += (s.empty() ? "" : " and ") + std::string("at most ") + std::to_string(hi) + " ps";
        return s.empty() ? std::string("any delay") : s;
    }
};

std::string delay_text(const DELAY& d)
{
    return std::to_string(d.min_ps) + ".." + std::to_string(d.max_ps) + " ps";
}

// A start of the search: a node of the net's routing tree (or an element
// the pass gave the net already) with the delay from the source to it.
struct START {
    uint32_t element;
    int node;                 // routing node id, -1 for an element of this pass
    DELAY delay;
    bool from_source = false; // hangs right under the source
    bool inside = false;      // a core-fabric edge leads to it: its limit is the one further on
    bool full = false;        // at its fanout limit: no further core-fabric child
};

// A path the search found: its new elements, the delay at its end and the
// start it leaves from (-1: a free output pin, the path's first element).
struct FOUND {
    std::vector<uint32_t> path;
    DELAY delay;
    int start = -1;
};

// One sink of the pass with every request for it merged.
struct SINK_NODE {
    const CDB_ATOM_OTERM* source = nullptr;
    const CDB_ATOM_ITERM* sink = nullptr;
    WINDOW window;
    int parent = -1;                  // the node one up its path
    int requests = 0;                 // arcs that name it
    std::string conflict;             // requests that cannot be merged
    std::vector<std::size_t> connections;
    // Outcome.
    bool routed = false;
    DELAY delay;
};

std::string sink_name(const CDB_ATOM_ITERM* t)
{
    return t->get_my_node()->get_string_hpath();
}

// What a pass needs of a die, built once and kept while the die and its
// blacklist stay the same (a trial loop routes a few connections per pass,
// far less work than flattening the graph): the flattened route graph, the
// delay of each element, and the search's scratch arrays, which stamps
// reset and whose element owners each pass puts back to none.
struct DIE_TABLES {
    const DYGR_DIE_INFO* die = nullptr;
    uint64_t serial = 0, blacklist = 0;
    GRAPH graph;
    std::vector<DELAY> delay;
    int32_t max_element_min = 0;
    int32_t min_max_per_tile = INT32_MAX;
    double max_ratio = 0.0;

    OWNER_MAP owner;
    std::vector<uint32_t> owned;   // elements given an owner in the running pass
    std::vector<double> best;
    std::vector<int32_t> prev;
    std::vector<uint32_t> seen;
    std::vector<int32_t> start_of;
    std::vector<uint32_t> target_stamp;
    std::vector<int32_t> label_head;
    std::vector<uint32_t> label_stamp;
    uint32_t stamp = 0;

    bool describes(const DYGR_DIE_INFO& d) const
    {
        return die == &d && serial == d.get_serial() && blacklist == d.get_blacklisting()->get_change_stamp();
    }

    void build(const DYGR_DIE_INFO& d)
    {
        die = &d;
        serial = d.get_serial();
        blacklist = d.get_blacklisting()->get_change_stamp();
        graph.build(d);
        const DYGR_ROUTE_INFO& info = *d.get_route_info();
        delay.resize(graph.size);
        max_element_min = 0;
        min_max_per_tile = INT32_MAX;
        max_ratio = 0.0;
        for (uint32_t n = 0; n < graph.size; ++n) {
            const DELAY e = element_delay(info, n);
            delay[n] = e;
            max_element_min = std::max(max_element_min, e.min_ps);
            if (e.max_ps > 0) max_ratio = std::max(max_ratio, static_cast<double>(e.min_ps) / e.max_ps);
            if (graph.node_class[n] == HOST::ROUTE::NODE_WIRE && graph.length[n] > 0)
                min_max_per_tile = std::min(min_max_per_tile, e.max_ps / graph.length[n]);
        }
        if (min_max_per_tile == INT32_MAX) min_max_per_tile = 0;
        owner.assign(graph.size, nullptr);
        owned.clear();
        best.assign(graph.size, 0.0);
        prev.assign(graph.size, -1);
        seen.assign(graph.size, 0);
        start_of.assign(graph.size, -1);
        target_stamp.assign(graph.size, 0);
        label_head.assign(graph.size, -1);
        label_stamp.assign(graph.size, 0);
        stamp = 0;
    }

    // A stamp no scratch entry holds yet.
    uint32_t next_stamp()
    {
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0);
            std::fill(target_stamp.begin(), target_stamp.end(), 0);
            std::fill(label_stamp.begin(), label_stamp.end(), 0);
            stamp = 1;
        }
        return stamp;
    }
};

// The tables of a die for one pass. The kept tables serve one pass at a
// time; a pass that starts while they serve another gets tables of its own.
std::shared_ptr<DIE_TABLES> lease_tables(const DYGR_DIE_INFO& die)
{
    static std::mutex s_mutex;
    static std::shared_ptr<DIE_TABLES> s_kept;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_kept && s_kept.use_count() > 1) {
        auto own = std::make_shared<DIE_TABLES>();
        own->build(die);
        return own;
    }
    if (!s_kept) s_kept = std::make_shared<DIE_TABLES>();
    if (!s_kept->describes(die)) s_kept->build(die);
    return s_kept;
}

} // namespace

class IR_PASS {
public:
    IR_PASS(const CDB_RE_ROUTING& routing, const DYGR_DIE_INFO& die, const std::vector<CDB_ATOM_OTERM*>& sources)
        : m_routing(routing), m_info(*die.get_route_info()), m_tables(lease_tables(die)), m_graph(m_tables->graph),
          m_owner(m_tables->owner), m_delay(m_tables->delay), m_max_element_min(m_tables->max_element_min),
          m_min_max_per_tile(m_tables->min_max_per_tile), m_max_ratio(m_tables->max_ratio), m_best(m_tables->best),
          m_prev(m_tables->prev), m_seen(m_tables->seen), m_start_of(m_tables->start_of),
          m_target_stamp(m_tables->target_stamp), m_label_head(m_tables->label_head),
          m_label_stamp(m_tables->label_stamp), m_stamp(m_tables->stamp)
    {
        // A sink not placed yet waits: its connection is routed once it is.
        // A carried register keeps the wire that the routing it keeps meets.
        m_nets = HOST::ROUTE::collect_nets_of(*routing.get_atom_netlist(), die, m_graph, sources, true, &routing);
        for (std::size_t i = 0; i < m_nets.nets.size(); ++i) m_net_of[m_nets.nets[i].driver] = i;
        for (const HOST::ROUTE::TEPI_ON_WIRE& t : m_nets.tepis) m_carried_wire[t.atom] = t.wire;
        for (uint32_t n : m_nets.terminals) m_terminal.insert(n);
        m_removed.assign(static_cast<std::size_t>(std::max(0, routing.get_num_node_slots())), 0);
        mark_existing_routing();
    }
    // The kept tables go back with no element owned.
    ~IR_PASS()
    {
        for (uint32_t n : m_tables->owned) m_owner[n] = nullptr;
        m_tables->owned.clear();
    }
    IR_PASS(const IR_PASS&) = delete;
    IR_PASS& operator=(const IR_PASS&) = delete;

    // Routes one group: the nodes of the paths that share one root.
    void route_group(std::vector<SINK_NODE>& nodes, const std::vector<int>& group, IR_RESULT& result);

private:
    struct MEMBER {
        int node = -1;
        const SINK* sink = nullptr;
        int leaf = -1;            // the sink's node in the routing, -1 when not routed
        DELAY current;
    };

    std::string first_problem() const
    {
        return m_nets.problems.empty() ? std::string("it has no routable sink") : m_nets.problems.front();
    }

    // Every element of the routing belongs to the net of its tree.
    void mark_existing_routing()
    {
        for (int root : m_routing.root_ids()) {
            const CDB_ATOM_OTERM* owner = m_routing.get_oterm(root);
            // A tree without a known source (virtual, or a register output
            // of a pipeline site) holds its elements for nobody new.
            std::vector<int> stack{root};
            while (!stack.empty()) {
                const int id = stack.back();
                stack.pop_back();
                const CDB_RE_ROUTING_PAYLOAD p = m_routing.get_payload(id);
                if (cdb_re_routing_is_routing_element(p)) {
                    const uint32_t n = dev_routing_index(cdb_re_routing_gid(p));
                    if (n < m_graph.size) own(n, owner ? static_cast<const void*>(owner) : &k_foreign_tree);
                }
                for (int ch = m_routing.get_first_child(id); ch != -1; ch = m_routing.get_next_sibling(ch))
                    stack.push_back(ch);
            }
        }
    }

    void own(uint32_t n, const void* owner)
    {
        if (owner != nullptr && m_owner[n] == nullptr) m_tables->owned.push_back(n);
        m_owner[n] = owner;
    }

    bool is_target(uint32_t n) const { return m_target_stamp[n] == m_stamp; }

    bool is_element_node(int id, uint32_t* index = nullptr) const
    {
        const CDB_RE_ROUTING_PAYLOAD p = m_routing.get_payload(id);
        if (!cdb_re_routing_is_routing_element(p)) return false;
        const uint32_t n = dev_routing_index(cdb_re_routing_gid(p));
        if (n >= m_graph.size) return false;
        if (index) *index = n;
        return true;
    }

    // The node at which the source's own tree reaches the sink, or -1; the
    // delay from the source to it.
    int current_leaf(const CDB_ATOM_OTERM* source, const CDB_ATOM_ITERM* sink, DELAY& delay, bool& elsewhere) const
    {
        elsewhere = false;
        const int root = m_routing.get_oterm_mapping(source);
        const auto& leaves = m_routing.get_iterm_mappings(sink);
        if (leaves.empty()) return -1;
        const int limit = m_routing.get_num_node_slots() + 1;
        for (int leaf : leaves) {
            DELAY d;
            int n = leaf, last = leaf, steps = 0;
            bool tepi = false;
            while (n != -1 && steps++ < limit) {
                uint32_t e;
                if (is_element_node(n, &e)) {
                    d.min_ps += m_delay[e].min_ps;
                    d.max_ps += m_delay[e].max_ps;
                }
                if (m_routing.is_tepi_node(n)) tepi = true;
                last = n;
                n = m_routing.get_parent(n);
            }
            if (last == root && !tepi && root != -1) {
                delay = d;
                return leaf;
            }
        }
        elsewhere = true;   // reached through a pipeline-register site or another tree
        return -1;
    }

    // The net's routing tree (without what the pass gives up) with the
    // delay to each element, then what the pass gave it already.
    std::vector<START> starts_of(const CDB_ATOM_OTERM* source) const
    {
        std::vector<START> out;
        const int root = m_routing.get_oterm_mapping(source);
        if (root != -1) {
            auto carried = m_carried_wire.find(source->get_my_node());
            const uint32_t* wire = carried == m_carried_wire.end() ? nullptr : &carried->second;
            std::vector<std::pair<int, DELAY>> stack{{root, DELAY{}}};
            while (!stack.empty()) {
                auto [id, d] = stack.back();
                stack.pop_back();
                if (removed(id)) continue;
                uint32_t n;
                if (is_element_node(id, &n)) {
                    d.min_ps += m_delay[n].min_ps;
                    d.max_ps += m_delay[n].max_ps;
                    out.push_back(START{n, id, d, m_routing.get_parent(id) == root});
                    count_tree_kids(id, root, wire, out.back());
                }
                for (int ch = m_routing.get_first_child(id); ch != -1; ch = m_routing.get_next_sibling(ch))
                    stack.push_back({ch, d});
            }
        }
        auto claimed = m_claimed.find(source);
        if (claimed != m_claimed.end())
            for (const START& s : claimed->second) {
                out.push_back(s);
                out.back().full = at_limit(s.element, s.inside, claimed_kids(s.element));
            }
        return out;
    }

    // Whether element n, holding `kids` core-fabric children, may take no
    // further one.
    bool at_limit(uint32_t n, bool inside, int kids) const
    {
        const int limit = inside ? m_graph.limit_inside[n] : m_graph.limit_at_source[n];
        return limit >= 0 && kids >= limit;
    }

    // A new element of a path: its kind may allow no child at all.
    bool takes_no_child(uint32_t n) const { return m_graph.limit_at_source[n] == 0 || m_graph.limit_inside[n] == 0; }

    int claimed_kids(uint32_t n) const
    {
        auto it = m_claimed_kids.find(n);
        return it == m_claimed_kids.end() ? 0 : it->second;
    }

    // Where a tree element stands and whether it is full: its core-fabric
    // children that the pass keeps, plus those the pass hung on it. Under
    // a carried register's root an element hangs under the register's wire.
    void count_tree_kids(int id, int root, const uint32_t* carried_wire, START& s) const
    {
        uint32_t parent = 0;
        const int p = m_routing.get_parent(id);
        bool has_parent = p != root && is_element_node(p, &parent);
        if (p == root && carried_wire != nullptr) {
            has_parent = true;
            parent = *carried_wire;
        }
        s.inside = has_parent && m_graph.fabric_edge(parent, s.element);
        int kids = claimed_kids(s.element);
        for (int ch = m_routing.get_first_child(id); ch != -1; ch = m_routing.get_next_sibling(ch)) {
            uint32_t c;
            if (!removed(ch) && is_element_node(ch, &c) && m_graph.fabric_edge(s.element, c)) ++kids;
        }
        s.full = at_limit(s.element, s.inside, kids);
    }

    // The wire of a carried register: its data net ends there.
    bool is_terminal(uint32_t n) const { return m_terminal.count(n) != 0; }

    bool removed(int id) const { return id >= 0 && static_cast<std::size_t>(id) < m_removed.size() && m_removed[id]; }

    // A block drives a net through one output pin, so a tree grows from
    // what it holds. A register carried on a wire drives out of the wire
    // itself: any free fanout of the wire may start a branch, while the
    // wire has fabric fanouts to spare.
    std::vector<uint32_t> free_pins(const NET& net, const std::vector<START>& starts) const
    {
        std::vector<uint32_t> out;
        auto carried = m_carried_wire.find(net.driver->get_my_node());
        if (!starts.empty() && carried == m_carried_wire.end()) return out;
        int limit = -1, kids = 0;
        if (carried != m_carried_wire.end()) {
            const uint32_t wire = carried->second;
            limit = m_graph.carried_fanout_limit(wire);
            for (const START& s : starts)
                if (s.from_source && m_graph.fabric_edge(wire, s.element)) ++kids;
        }
        for (uint32_t p : m_nets.pin_sets[net.pins]) {
            if (m_owner[p] != nullptr || m_graph.blocked[p]) continue;
            if (limit >= 0 && kids >= limit && m_graph.fabric_edge(carried->second, p)) continue;
            out.push_back(p);
        }
        return out;
    }

    struct ITEM {
        double g;
        uint32_t node;
        bool operator<(const ITEM& o) const { return g != o.g ? g > o.g : node > o.node; }
    };

    double cost_of(uint32_t n) const { return static_cast<double>(m_delay[n].max_ps) + 1.0; }

    bool usable(const NET& net, uint32_t m) const
    {
        if (m_graph.blocked[m]) return false;
        if (m_owner[m] != nullptr && m_owner[m] != net.driver) return false;
        if (is_terminal(m) && !is_target(m)) return false;
        switch (m_graph.node_class[m]) {
        case HOST::ROUTE::NODE_OUTPUT_PIN: return false;
        case HOST::ROUTE::NODE_DATA_PIN:
        case HOST::ROUTE::NODE_CLOCK_PIN: return is_target(m);   // a pin leads only into its block
        case HOST::ROUTE::NODE_CLOCK_NET: return net.clock;
        default: return true;
        }
    }

    void mark_targets(const NET& net, const std::vector<uint32_t>& targets)
    {
        for (uint32_t t : targets)
            if (m_owner[t] == nullptr || m_owner[t] == net.driver) m_target_stamp[t] = m_stamp;
    }

    // Dijkstra on the element delays from the starts to any target pin.
    // A start costs nothing (the fewest new elements), or, with
    // `from_source`, its delay from the source (the fastest connection).
    bool fastest(const NET& net, const std::vector<START>& starts, const std::vector<uint32_t>& targets,
                 bool from_source, FOUND& out)
    {
        m_tables->next_stamp();
        mark_targets(net, targets);
        std::priority_queue<ITEM> heap;
        auto push = [&](uint32_t n, double g, int32_t prev) {
            if (m_seen[n] == m_stamp && m_best[n] <= g) return;
            m_seen[n] = m_stamp;
            m_best[n] = g;
            m_prev[n] = prev;
            heap.push(ITEM{g, n});
        };
        for (std::size_t k = 0; k < starts.size(); ++k) {
            m_start_of[starts[k].element] = static_cast<int32_t>(k);
            push(starts[k].element, from_source ? static_cast<double>(starts[k].delay.max_ps) : 0.0, -2);
        }
        for (uint32_t p : free_pins(net, starts)) {
            m_start_of[p] = -1;
            push(p, cost_of(p), -1);
        }
        while (!heap.empty()) {
            const ITEM it = heap.top();
            heap.pop();
            if (it.g > m_best[it.node]) continue;
            if (is_target(it.node)) {
                std::vector<uint32_t> path;
                int32_t x = static_cast<int32_t>(it.node);
                while (x >= 0 && m_prev[x] != -2) {
                    path.push_back(static_cast<uint32_t>(x));
                    x = m_prev[x];
                }
                std::reverse(path.begin(), path.end());
                out.start = x >= 0 ? m_start_of[x] : -1;
                finish(starts, path, out);
                return true;
            }
            if (is_terminal(it.node)) continue;
            const bool full = m_prev[it.node] == -2 ? starts[static_cast<std::size_t>(m_start_of[it.node])].full
                                                    : takes_no_child(it.node);
            for (uint32_t a = m_graph.fanout_start[it.node]; a < m_graph.fanout_start[it.node + 1]; ++a) {
                const uint32_t m = m_graph.fanouts[a];
                if (!usable(net, m)) continue;
                if (full && m_graph.fabric_edge(it.node, m)) continue;
                if (m_prev[m] == -2 && m_seen[m] == m_stamp) continue;   // a start: in the tree already
                push(m, it.g + cost_of(m), static_cast<int32_t>(it.node));
            }
        }
        return false;
    }

    void finish(const std::vector<START>& starts, std::vector<uint32_t>& path, FOUND& out) const
    {
        DELAY d;
        if (out.start >= 0) d = starts[static_cast<std::size_t>(out.start)].delay;
        for (uint32_t n : path) {
            d.min_ps += m_delay[n].min_ps;
            d.max_ps += m_delay[n].max_ps;
        }
        out.path = std::move(path);
        out.delay = d;
    }

    enum class DETOUR { FOUND, NONE, LIMIT, TOO_LONG };

    struct LABEL {
        uint32_t node;
        int32_t min_ps, max_ps;
        int32_t pred;        // label one element back, -1 at a start
        int32_t start;       // the start it leaves from, -1 a free output pin
        int32_t next_here;   // the next label of the same node
        uint64_t on_path;    // a one-bit-per-element sketch of the path, to skip most walks
        uint16_t depth;
        uint8_t window;      // its delay window at the node
        bool dead;
    };
    struct QUEUED {
        int64_t f;
        int32_t max_ps;
        int32_t label;
        bool operator<(const QUEUED& o) const
        {
            if (f != o.f) return f > o.f;
            if (max_ps != o.max_ps) return max_ps < o.max_ps;   // deeper first on a tie
            return label > o.label;
        }
    };

    static uint64_t sketch_bit(uint32_t n) { return uint64_t(1) << ((n * 0x9E3779B1u) >> 26); }

    // A path whose delay from the source lies within the window: labels
    // (element, delays so far) taken in order of the slow-corner delay plus
    // a bound of what the rest needs, weighted by 5/4 so the search goes
    // deep instead of wide (every element adds about the same ratio of fast
    // to slow delay, so unweighted nearly every label ties). The bound is
    // the larger of the distance to the sinks' block at the cheapest wire
    // delay per tile and the fast-corner delay still missing at the best
    // ratio of any element; the unweighted bound prunes against the
    // maximum. Each element keeps one label per window of the minimum (the
    // fastest), and none dominated by another (no slower, no less of the
    // minimum); a path never holds an element twice.
    DETOUR detour(const NET& net, const std::vector<START>& starts, const std::vector<uint32_t>& targets,
                  const WINDOW& w, const BOX& box, FOUND& out)
    {
        int32_t best_start_min = 0;
        for (const START& s : starts) best_start_min = std::max(best_start_min, s.delay.min_ps);
        if (w.lo > static_cast<int64_t>(best_start_min) + int64_t(k_max_detour_elements) * m_max_element_min)
            return DETOUR::TOO_LONG;
        m_tables->next_stamp();
        mark_targets(net, targets);
        for (const START& s : starts) m_seen[s.element] = m_stamp;   // marks a start: never entered again
        std::vector<LABEL> labels;
        std::priority_queue<QUEUED> heap;
        const int64_t lo = w.lo;
        auto capped = [&](int32_t min_ps) { return std::min<int64_t>(min_ps, lo); };
        // The delay windows of a node: equal parts of the minimum, then one
        // for a minimum met.
        auto window_of = [&](int64_t c) {
            return c >= lo ? k_windows : static_cast<int>(c * k_windows / std::max<int64_t>(1, lo));
        };
        auto heuristic = [&](uint32_t n, int32_t min_ps) {
            const int64_t dist = box.distance(m_graph.x0[n], m_graph.y0[n], m_graph.x1[n], m_graph.y1[n]);
            int64_t h = std::max<int64_t>(0, dist - 1) * m_min_max_per_tile;
            const int64_t need = lo - min_ps;
            if (need > 0 && m_max_ratio > 0) h = std::max(h, static_cast<int64_t>(std::floor(need / m_max_ratio)));
            return h;
        };
        bool limit = false;
        auto push = [&](uint32_t n, int32_t min_ps, int32_t max_ps, int32_t pred, int32_t start, int depth) {
            if (max_ps > w.hi || depth > k_max_detour_elements) return;
            const int64_t h = heuristic(n, min_ps);
            if (max_ps + h > w.hi) return;
            const int64_t f = max_ps + h + h / 4;
            if (m_label_stamp[n] != m_stamp) {
                m_label_stamp[n] = m_stamp;
                m_label_head[n] = -1;
            }
            const int64_t c = capped(min_ps);
            const int window = window_of(c);
            for (int32_t k = m_label_head[n]; k != -1; k = labels[k].next_here) {
                LABEL& o = labels[k];
                if (o.dead) continue;
                if (o.max_ps <= max_ps && capped(o.min_ps) >= c) return;   // dominated
                if (o.window == window && o.max_ps <= max_ps) return;      // its window holds a faster one
                if (o.window == window || (max_ps <= o.max_ps && c >= capped(o.min_ps))) o.dead = true;
            }
            if (labels.size() >= k_max_labels) {
                limit = true;
                return;
            }
            LABEL l;
            l.node = n;
            l.min_ps = min_ps;
            l.max_ps = max_ps;
            l.pred = pred;
            l.start = start;
            l.next_here = m_label_head[n];
            l.on_path = (pred >= 0 ? labels[pred].on_path : 0) | sketch_bit(n);
            l.depth = static_cast<uint16_t>(depth);
            l.window = static_cast<uint8_t>(window);
            l.dead = false;
            const int32_t id = static_cast<int32_t>(labels.size());
            labels.push_back(l);
            m_label_head[n] = id;
            heap.push(QUEUED{f, max_ps, id});
        };
        auto on_path = [&](int32_t label, uint32_t n) {
            if ((labels[label].on_path & sketch_bit(n)) == 0) return false;
            for (int32_t k = label; k != -1; k = labels[k].pred)
                if (labels[k].node == n) return true;
            return false;
        };
        for (std::size_t k = 0; k < starts.size(); ++k)
            push(starts[k].element, starts[k].delay.min_ps, starts[k].delay.max_ps, -1, static_cast<int32_t>(k), 0);
        for (uint32_t p : free_pins(net, starts)) push(p, m_delay[p].min_ps, m_delay[p].max_ps, -1, -1, 1);
        while (!heap.empty()) {
            const QUEUED q = heap.top();
            heap.pop();
            const LABEL l = labels[q.label];
            if (l.dead) continue;
            if (is_target(l.node)) {
                if (l.min_ps < lo || l.max_ps > w.hi) continue;   // a pin leads only into its block
                std::vector<uint32_t> path;
                int32_t k = q.label;
                for (; labels[k].pred != -1; k = labels[k].pred) path.push_back(labels[k].node);
                if (labels[k].start < 0) path.push_back(labels[k].node);   // a free output pin is new too
                std::reverse(path.begin(), path.end());
                out.start = labels[k].start;
                finish(starts, path, out);
                return DETOUR::FOUND;
            }
            if (is_terminal(l.node)) continue;
            const bool full = l.pred == -1 && l.start >= 0 ? starts[static_cast<std::size_t>(l.start)].full
                                                           : takes_no_child(l.node);
            for (uint32_t a = m_graph.fanout_start[l.node]; a < m_graph.fanout_start[l.node + 1]; ++a) {
                const uint32_t m = m_graph.fanouts[a];
                if (!usable(net, m)) continue;
                if (full && m_graph.fabric_edge(l.node, m)) continue;
                if (m_seen[m] == m_stamp) continue;   // a start: in the tree already
                if (on_path(q.label, m)) continue;
                push(m, l.min_ps + m_delay[m].min_ps, l.max_ps + m_delay[m].max_ps, q.label, l.start, l.depth + 1);
            }
        }
        return limit ? DETOUR::LIMIT : DETOUR::NONE;
    }

    // The path's elements belong to the net from now on.
    void claim(const CDB_ATOM_OTERM* source, const FOUND& f, const std::vector<START>& starts)
    {
        std::vector<START>& mine = m_claimed[source];
        DELAY d = f.delay;
        // Delays along the path, back from the sink's end.
        std::vector<DELAY> at(f.path.size());
        for (std::size_t k = f.path.size(); k-- > 0;) {
            at[k] = d;
            d.min_ps -= m_delay[f.path[k]].min_ps;
            d.max_ps -= m_delay[f.path[k]].max_ps;
        }
        // A free fanout of a carried register's wire hangs under the wire.
        auto carried = m_carried_wire.find(source->get_my_node());
        for (std::size_t k = 0; k < f.path.size(); ++k) {
            own(f.path[k], source);
            START s{f.path[k], -1, at[k], k == 0 && f.start < 0};
            bool has_parent = true;
            uint32_t parent = 0;
            if (k > 0)
                parent = f.path[k - 1];
            else if (f.start >= 0)
                parent = starts[static_cast<std::size_t>(f.start)].element;
            else if (carried != m_carried_wire.end())
                parent = carried->second;
            else
                has_parent = false;
            if (has_parent && m_graph.fabric_edge(parent, s.element)) {
                s.inside = true;
                ++m_claimed_kids[parent];
            }
            mine.push_back(s);
        }
        if (f.start >= 0 && starts[static_cast<std::size_t>(f.start)].node >= 0)
            ++m_extra_children[starts[static_cast<std::size_t>(f.start)].node];
    }

    const CDB_RE_ROUTING& m_routing;
    const DYGR_ROUTE_INFO& m_info;
    std::shared_ptr<DIE_TABLES> m_tables;
    const GRAPH& m_graph;
    NETS m_nets;
    std::unordered_map<const CDB_ATOM_OTERM*, std::size_t> m_net_of;
    OWNER_MAP& m_owner;
    const std::vector<DELAY>& m_delay;
    const int32_t m_max_element_min;
    const int32_t m_min_max_per_tile;
    const double m_max_ratio;
    std::map<const CDB_ATOM_OTERM*, std::vector<START>> m_claimed;
    // Core-fabric children the pass hung on an element (of the net that holds it).
    std::unordered_map<uint32_t, int> m_claimed_kids;
    std::unordered_map<const CDB_ATOM_NODE*, uint32_t> m_carried_wire;   // register carried on a wire -> the wire
    std::unordered_set<uint32_t> m_terminal;                             // their wires
    // Routing nodes the pass gives up, and branches it hangs on old nodes.
    std::vector<uint8_t> m_removed;
    std::unordered_map<int, int> m_extra_children;
    std::vector<double>& m_best;
    std::vector<int32_t>& m_prev;
    std::vector<uint32_t>& m_seen;
    std::vector<int32_t>& m_start_of;
    std::vector<uint32_t>& m_target_stamp;
    std::vector<int32_t>& m_label_head;
    std::vector<uint32_t>& m_label_stamp;
    const uint32_t& m_stamp;
};

void IR_PASS::route_group(std::vector<SINK_NODE>& nodes, const std::vector<int>& group, IR_RESULT& result)
{
    const CDB_ATOM_OTERM* source = nodes[group.front()].source;
    std::vector<MEMBER> members;
    for (int n : group) {
        members.emplace_back();
        members.back().node = n;
    }
    // Members routed before keep their routing; the others stay unrouted.
    auto fail = [&](const std::string& why) {
        for (MEMBER& m : members) {
            SINK_NODE& node = nodes[m.node];
            node.routed = m.leaf >= 0;
            node.delay = m.current;
            for (std::size_t c : node.connections) {
                IR_RESULT::CONNECTION& con = result.m_connections[c];
                con.routed = node.routed;
                con.kept = node.routed;
                con.min_delay = m.current.min_ps;
                con.max_delay = m.current.max_ps;
                con.budget_met = node.routed && node.conflict.empty() && node.window.meets(m.current);
                con.problem = why;
            }
        }
    };

    for (MEMBER& m : members) {
        bool elsewhere = false;
        m.leaf = current_leaf(source, nodes[m.node].sink, m.current, elsewhere);
        if (elsewhere) {
            for (MEMBER& k : members) k.leaf = -1;
            return fail("the routing of " + sink_name(nodes[m.node].sink) +
                        " passes a pipeline-register site or another net's tree; the router leaves it alone");
        }
    }
    auto it = m_net_of.find(source);
    if (it == m_net_of.end()) return fail("the net of " + source->get_string_hpath() + " cannot be routed: " + first_problem());
    const NET& net = m_nets.nets[it->second];
    for (MEMBER& m : members) {
        if (!nodes[m.node].conflict.empty()) return fail(nodes[m.node].conflict);
        for (const SINK& s : net.sinks)
            if (s.iterm == nodes[m.node].sink) m.sink = &s;
        if (m.sink == nullptr) return fail("the sink is not a routable fanout of the net");
    }

    WINDOW w;
    for (const MEMBER& m : members) w.merge(nodes[m.node].window);
    if (w.empty()) {
        const SINK_NODE& head = nodes[members.front().node];
        if (members.size() == 1 && head.requests > 1)
            return fail("the requests for this sink merge into a minimum of " + std::to_string(w.lo) +
                        " ps above a maximum of " + std::to_string(w.hi) + " ps");
        return fail("the pairs of the path leave no delay: a minimum of " + std::to_string(w.lo) +
                    " ps above a maximum of " + std::to_string(w.hi) + " ps");
    }
    if (members.size() == 1 && members.front().leaf >= 0 && !w.bounded()) {
        for (std::size_t c : nodes[members.front().node].connections) {
            result.m_connections[c].problem = "the sink is routed already";
            result.m_connections[c].budget_met = false;
        }
        return;
    }

    // The first connection of the group carries its edit.
    std::size_t carrier = SIZE_MAX;
    for (const MEMBER& m : members)
        for (std::size_t c : nodes[m.node].connections) carrier = std::min(carrier, c);
    struct BRANCH {
        int node = -1;
        bool in_result = false;
        uint32_t element = 0;
    };
    // A path hangs the members' sinks under its last element; without one
    // they hang where the branch is.
    auto succeed = [&](const DELAY& d, const std::vector<uint32_t>* path, const BRANCH& b) {
        for (MEMBER& m : members) {
            SINK_NODE& node = nodes[m.node];
            node.routed = true;
            node.delay = d;
            for (std::size_t c : node.connections) {
                IR_RESULT::CONNECTION& con = result.m_connections[c];
                con.routed = true;
                con.kept = path == nullptr && m.leaf >= 0;
                con.min_delay = d.min_ps;
                con.max_delay = d.max_ps;
                con.budget_met = true;
                con.problem.clear();
                if (con.kept) continue;
                if (c == carrier || path == nullptr || path->empty()) {
                    con.branch_node = b.node;
                    con.branch_in_result = b.in_result;
                    con.branch_element = b.element;
                    if (c == carrier && path != nullptr) con.path = *path;
                } else {
                    con.branch_node = -1;
                    con.branch_in_result = true;
                    con.branch_element = path->back();
                }
            }
        }
    };

    bool all_internal = true, any_internal = false;
    for (const MEMBER& m : members) {
        all_internal = all_internal && m.sink->internal;
        any_internal = any_internal || m.sink->internal;
    }
    if (any_internal) {
        if (!all_internal)
            return fail("a sink of the path is carried inside the driver's block and another needs routing: they cannot "
                        "share an input pin");
        if (!w.meets(DELAY{}))
            return fail("the sink is carried inside the driver's block: its delay is 0 ps, not " + w.text());
        IR_RESULT::EDIT e;
        e.source = source;
        for (const MEMBER& m : members)
            if (m.leaf < 0) e.sinks.push_back(nodes[m.node].sink);
        if (!e.sinks.empty()) result.m_edits.push_back(e);
        return succeed(DELAY{}, nullptr, BRANCH{});
    }
    for (const MEMBER& m : members)
        if (m.sink->pins != members.front().sink->pins)
            return fail("the sinks of one path are not reached through one kind of input pin of one block");
    const std::vector<uint32_t>& targets = m_nets.pin_sets[members.front().sink->pins];

    // Routing that meets the window stays: the routed members share a pin
    // the others can hang under.
    int pin_node = -2;
    DELAY pin_delay;
    for (const MEMBER& m : members) {
        if (m.leaf < 0) continue;
        const int p = m_routing.get_parent(m.leaf);
        if (pin_node == -2) {
            pin_node = p;
            pin_delay = m.current;
        } else if (pin_node != p) {
            pin_node = -1;
        }
    }
    uint32_t pin_element = 0;
    if (pin_node >= 0 && is_element_node(pin_node, &pin_element) && w.meets(pin_delay) &&
        std::find(targets.begin(), targets.end(), pin_element) != targets.end()) {
        IR_RESULT::EDIT e;
        e.source = source;
        e.branch_node = pin_node;
        for (const MEMBER& m : members)
            if (m.leaf < 0) e.sinks.push_back(nodes[m.node].sink);
        if (!e.sinks.empty()) {
            result.m_edits.push_back(e);
            ++m_extra_children[pin_node];
        }
        return succeed(pin_delay, nullptr, BRANCH{pin_node, false, 0});
    }

    // Give up the wires only the routed members use.
    std::vector<int> given_up;
    std::vector<uint32_t> freed;
    for (const MEMBER& m : members)
        if (m.leaf >= 0) {
            m_removed[m.leaf] = 1;
            given_up.push_back(m.leaf);
        }
    std::vector<int> marked;
    for (int leaf : given_up) {
        for (int p = m_routing.get_parent(leaf); p != -1 && m_routing.get_parent(p) != -1;
             p = m_routing.get_parent(p)) {
            if (m_routing.get_payload(p) >= 0 || removed(p) || m_extra_children.count(p)) break;
            bool all_gone = true;
            for (int ch = m_routing.get_first_child(p); ch != -1 && all_gone; ch = m_routing.get_next_sibling(ch))
                all_gone = removed(ch);
            if (!all_gone) break;
            m_removed[p] = 1;
            marked.push_back(p);
            uint32_t e;
            if (is_element_node(p, &e)) {
                m_owner[e] = nullptr;
                freed.push_back(e);
            }
        }
    }
    auto restore = [&]() {
        for (int leaf : given_up) m_removed[leaf] = 0;
        for (int p : marked) m_removed[p] = 0;
        for (uint32_t e : freed) own(e, source);
    };

    const std::vector<START> starts = starts_of(source);
    FOUND found;
    if (!fastest(net, starts, targets, w.bounded(), found)) {
        restore();
        return fail("no path from " + source->get_string_hpath() + " to " + sink_name(nodes[members.front().node].sink) +
                    " through free routing");
    }
    if (found.delay.max_ps > w.hi) {
        restore();
        return fail("the fastest free path takes " + std::to_string(found.delay.max_ps) + " ps, above the budget of " +
                    std::to_string(w.hi) + " ps");
    }
    if (found.delay.min_ps < w.lo) {
        FOUND slow;
        const DETOUR d = detour(net, starts, targets, w, members.front().sink->box, slow);
        if (d != DETOUR::FOUND) {
            restore();
            std::string why = "no detour through free routing has a delay of " + w.text() + " (the fastest takes " +
                              delay_text(found.delay) + ")";
            if (d == DETOUR::LIMIT) why += " within the search bound of " + std::to_string(k_max_labels) + " labels";
            if (d == DETOUR::TOO_LONG)
                why = "a minimum of " + std::to_string(w.lo) + " ps needs a detour of more than " +
                      std::to_string(k_max_detour_elements) + " routing elements";
            return fail(why);
        }
        found = std::move(slow);
    }
    claim(source, found, starts);
    IR_RESULT::EDIT e;
    e.source = source;
    e.erase_leaves = given_up;
    if (found.start >= 0) {
        const START& s = starts[static_cast<std::size_t>(found.start)];
        e.branch_node = s.node;
        e.branch_in_result = s.node < 0;
        e.branch_element = s.element;
    }
    e.path = found.path;
    for (const MEMBER& m : members) e.sinks.push_back(nodes[m.node].sink);
    result.m_edits.push_back(e);
    succeed(found.delay, &found.path, BRANCH{e.branch_node, e.branch_in_result, e.branch_element});
}

std::vector<std::pair<int32_t, int32_t>> IR_RESULT::get_delay_estimate(const CDB_ATOM_OTERM* source,
                                                                      const CDB_ATOM_ITERM* sink) const
{
    HOST::journal("MORWEN::IR_RESULT::get_delay_estimate", source ? source->get_string_hpath() : std::string("null"),
                  sink ? sink->get_my_node()->get_string_hpath() : std::string("null"));
    for (const CONNECTION& c : m_connections)
        if (c.source == source && c.sink == sink && c.routed) return c.node_delays;
    return {};
}

bool IR_RESULT::all_budgets_met() const
{
    for (const CONNECTION& c : m_connections)
        if (!c.routed || !c.budget_met) return false;
    return true;
}

INCREMENTAL_ROUTER::INCREMENTAL_ROUTER() = default;

INCREMENTAL_ROUTER::INCREMENTAL_ROUTER(CDB_RE_ROUTING* routing, const DYGR_ROUTE_GRAPH* graph)
    : m_routing(routing), m_graph(graph)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::INCREMENTAL_ROUTER", routing != nullptr, graph != nullptr);
}

INCREMENTAL_ROUTER::~INCREMENTAL_ROUTER() = default;

int INCREMENTAL_ROUTER::add_connection(const CDB_ATOM_OTERM* source, const std::vector<CONNECTION_ARC>& arcs,
                                       const std::vector<DELAY_BUDGET>& budgets)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::add_connection", source ? source->get_string_hpath() : std::string("null"),
                  arcs.size(), budgets.size());
    bool ok = source != nullptr && !arcs.empty() && budgets.size() <= arcs.size();
    for (std::size_t k = 0; ok && k < arcs.size(); ++k) {
        const CONNECTION_ARC& a = arcs[k];
        if (a.sink == nullptr || (a.sink->get_source(CDB_TRAVERSE::LOCAL) != source &&
                                  a.sink->get_source(CDB_TRAVERSE::FLATTEN) != source))
            ok = false;
        // A path runs from its root down: the node up the path comes first.
        if (a.parent < -1 || a.parent >= static_cast<int32_t>(k) ||
            (a.parent >= 0 && arcs[static_cast<std::size_t>(a.parent)].sink == a.sink))
            ok = false;
    }
    if (!HOST::verdict("MORWEN::INCREMENTAL_ROUTER::add_connection", ok)) return 0;
    m_requests.push_back(REQUEST{source, arcs, budgets});
    return 1;
}

namespace {

// One node per sink, every request for it merged; the connections in
// request order.
std::vector<SINK_NODE> merge_requests(const std::vector<INCREMENTAL_ROUTER::REQUEST>& requests)
{
    std::vector<SINK_NODE> nodes;
    std::unordered_map<const CDB_ATOM_ITERM*, int> node_of;
    std::size_t k = 0;
    for (const INCREMENTAL_ROUTER::REQUEST& r : requests) {
        std::vector<int> of_arc;
        for (std::size_t a = 0; a < r.arcs.size(); ++a, ++k) {
            const CDB_ATOM_ITERM* sink = r.arcs[a].sink;
            auto [it, is_new] = node_of.emplace(sink, static_cast<int>(nodes.size()));
            if (is_new) {
                nodes.emplace_back();
                nodes.back().source = r.source;
                nodes.back().sink = sink;
            }
            SINK_NODE& n = nodes[static_cast<std::size_t>(it->second)];
            of_arc.push_back(it->second);
            ++n.requests;
            n.connections.push_back(k);
            if (a < r.budgets.size()) n.window.merge(r.budgets[a]);
            if (n.source != r.source && n.conflict.empty())
                n.conflict = "the sink is requested from two sources in one pass";
            if (r.arcs[a].parent >= 0) {
                const int p = of_arc[static_cast<std::size_t>(r.arcs[a].parent)];
                if (n.parent == -1)
                    n.parent = p;
                else if (n.parent != p && n.conflict.empty())
                    n.conflict = "the requests put the sink on two different paths";
            }
        }
    }
    // Paths merged from several requests may lead back to themselves.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        int at = static_cast<int>(i);
        std::size_t steps = 0;
        while (at != -1 && steps <= nodes.size()) {
            at = nodes[static_cast<std::size_t>(at)].parent;
            ++steps;
        }
        if (at != -1) {
            nodes[i].conflict = "the requests put the sink on a path that leads back to it";
            nodes[i].parent = -1;
        }
    }
    return nodes;
}

// The nodes of each path tree, groups in the order of their first request.
std::vector<std::vector<int>> group_nodes(const std::vector<SINK_NODE>& nodes)
{
    std::vector<int> root_of(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        int r = static_cast<int>(i);
        while (nodes[static_cast<std::size_t>(r)].parent != -1) r = nodes[static_cast<std::size_t>(r)].parent;
        root_of[i] = r;
    }
    std::vector<std::vector<int>> groups;
    std::unordered_map<int, std::size_t> group_of;
    // Nodes are numbered in the order of their first connection.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto [it, is_new] = group_of.emplace(root_of[i], groups.size());
        if (is_new) groups.emplace_back();
        groups[it->second].push_back(static_cast<int>(i));
    }
    return groups;
}

} // namespace

std::unique_ptr<IR_RESULT> INCREMENTAL_ROUTER::route_all_new_connections(const IR_PARAMS& params)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::route_all_new_connections", params.flag, params.preserved.size(),
                  params.sources.size(), m_requests.size());
    std::unique_ptr<IR_RESULT> result(new IR_RESULT);
    std::vector<REQUEST> requests;
    requests.swap(m_requests);
    for (const REQUEST& r : requests)
        for (const CONNECTION_ARC& a : r.arcs) {
            IR_RESULT::CONNECTION c;
            c.source = r.source;
            c.sink = a.sink;
            result->m_connections.push_back(c);
        }
    const DYGR_DIE_INFO* die = m_graph ? die_of(m_graph) : nullptr;
    std::string setup_problem;
    if (m_routing == nullptr || m_graph == nullptr)
        setup_problem = "the router has no routing or route graph";
    else if (m_routing->get_atom_netlist() == nullptr)
        setup_problem = "the routing is attached to no netlist";
    else if (die == nullptr)
        setup_problem = "the route graph is not the current device's";
    if (!setup_problem.empty()) {
        for (IR_RESULT::CONNECTION& c : result->m_connections) c.problem = setup_problem;
    } else {
        result->m_routing = m_routing;
        result->m_modification_count = m_routing->get_modification_count();
        std::vector<SINK_NODE> nodes = merge_requests(requests);
        // Only the requested nets: the rest of the netlist's routing counts
        // through the elements it holds.
        std::vector<CDB_ATOM_OTERM*> sources;
        for (const REQUEST& r : requests) sources.push_back(const_cast<CDB_ATOM_OTERM*>(r.source));
        IR_PASS pass(*m_routing, *die, sources);
        for (const std::vector<int>& g : group_nodes(nodes)) pass.route_group(nodes, g, *result);
        // The achieved delays of every node on each sink's path.
        for (const SINK_NODE& n : nodes) {
            std::vector<std::pair<int32_t, int32_t>> delays;
            bool complete = true;
            std::size_t steps = 0;
            for (int at = static_cast<int>(&n - nodes.data()); at != -1 && steps++ <= nodes.size();
                 at = nodes[static_cast<std::size_t>(at)].parent) {
                const SINK_NODE& up = nodes[static_cast<std::size_t>(at)];
                complete = complete && up.routed;
                delays.emplace_back(up.delay.min_ps, up.delay.max_ps);
            }
            std::reverse(delays.begin(), delays.end());
            if (!complete) delays.clear();
            for (std::size_t c : n.connections) result->m_connections[c].node_delays = delays;
        }
    }
    bool all = setup_problem.empty();
    for (const IR_RESULT::CONNECTION& c : result->m_connections) {
        if (!c.routed) {
            all = false;
            msg_vdebug_impl(MSG_D_LEVEL_2, "MORWEN: %s -> %s not routed: %s", c.source->get_string_hpath().c_str(),
                            c.sink->get_my_node()->get_string_hpath().c_str(), c.problem.c_str());
        } else if (!c.budget_met) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "MORWEN: %s -> %s keeps its routing, budget not met: %s",
                            c.source->get_string_hpath().c_str(), c.sink->get_my_node()->get_string_hpath().c_str(),
                            c.problem.c_str());
        }
    }
    result->m_succeeded = HOST::verdict("MORWEN::INCREMENTAL_ROUTER::route_all_new_connections", all);
    return result;
}

bool INCREMENTAL_ROUTER::commit(const IR_RESULT* result, CDB_RE_ROUTING* routing)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::commit", result != nullptr, routing != nullptr);
    const bool valid = result != nullptr && routing != nullptr && result->routing_succeeded() &&
                       !result->m_committed && result->m_routing == routing &&
                       result->m_modification_count == routing->get_modification_count();
    if (!HOST::verdict("MORWEN::INCREMENTAL_ROUTER::commit", valid)) return false;
    CDB_RE_ROUTING_MODIFIER m(*routing, "morwen_incremental_router");
    // Nodes made for this pass's elements, per net, for later branches.
    std::map<std::pair<const CDB_ATOM_OTERM*, uint32_t>, int> made;
    // In pass order: a branch hung on an old node keeps it when a later
    // edit gives up the wires around it.
    for (const IR_RESULT::EDIT& e : result->m_edits) {
        for (int leaf : e.erase_leaves) m.erase_leaf(leaf);
        const int root = m.insert_source(const_cast<CDB_ATOM_OTERM*>(e.source)).first;
        int parent = root;
        if (e.branch_in_result)
            parent = made.at({e.source, e.branch_element});
        else if (e.branch_node >= 0)
            parent = e.branch_node;
        for (uint32_t n : e.path) {
            parent = m.append_child(parent, n);
            made[{e.source, n}] = parent;
        }
        for (const CDB_ATOM_ITERM* t : e.sinks) m.insert_sink(parent, const_cast<CDB_ATOM_ITERM*>(t));
    }
    // A register carried on a wire joins its data leaf and its output's
    // root as partners; an edit that made either anew lost the pair.
    const DYGR_ROUTE_INFO* info = routing->get_dygr_route_info();
    auto carried = [](const CDB_ATOM_NODE* a) { return a->is_ff() && a->get_mode() == DEV_PHYS_IMPL_TEPI; };
    std::vector<const CDB_ATOM_NODE*> registers;
    for (const IR_RESULT::EDIT& e : result->m_edits) {
        if (carried(e.source->get_my_node())) registers.push_back(e.source->get_my_node());
        for (const CDB_ATOM_ITERM* t : e.sinks)
            if (t->get_port_type() == DB_IPORT_D && carried(t->get_my_node())) registers.push_back(t->get_my_node());
    }
    for (const CDB_ATOM_NODE* r : registers) {
        const CDB_ATOM_ITERM* d = r->get_input_term_by_type(DB_IPORT_D, 0);
        const CDB_ATOM_OTERM* q = r->get_single_oterm();
        if (!d || !q || !info) continue;
        const auto& leaves = routing->get_iterm_mappings(d);
        const int root = routing->get_oterm_mapping(q);
        if (leaves.size() != 1 || root == -1 || routing->is_tepi_node(leaves[0]) || routing->is_tepi_node(root)) continue;
        const CDB_RE_ROUTING_PAYLOAD above = routing->get_payload(routing->get_parent(leaves[0]));
        if (!cdb_re_routing_is_routing_element(above)) continue;
        const uint32_t wire = cdb_re_routing_gid(above);
        if (info->is_tepi_capable(wire) && info->get_wire_class(wire) >= 0) routing->set_tepi_partners(leaves[0], root);
    }
    result->m_committed = true;
    return true;
}

bool test_morwen_incremental_router()
{
    HOST::journal("MORWEN::test_morwen_incremental_router");
    YHD_DESIGN* design = YHD_ROOT::get() ? YHD_ROOT::get()->get_design("") : nullptr;
    CDB_CHIP_DB_ENTRY* entry = design ? design->get_state().get_chip_db_entry() : nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    bool ok = entry != nullptr && entry->get_atom_netlist() != nullptr && device != nullptr &&
              device->get_die_info() != nullptr && entry->has_routing_information();
    std::string outcome = "no routed design";
    if (ok) {
        const DYGR_DIE_INFO& die = *device->get_die_info();
        CDB_RE_ROUTING copy(*entry->get_routing());
        // The first net whose tree holds routing elements.
        const CDB_ATOM_OTERM* net = nullptr;
        for (int root : copy.root_ids()) {
            const CDB_ATOM_OTERM* o = copy.get_oterm(root);
            if (o == nullptr || copy.is_tepi_node(root)) continue;
            const int first = copy.get_first_child(root);
            for (int ch = first; ch != -1; ch = copy.get_next_sibling(ch))
                if (cdb_re_routing_is_routing_element(copy.get_payload(ch))) net = o;
            if (net) break;
        }
        ok = net != nullptr;
        if (ok) {
            std::vector<const CDB_ATOM_ITERM*> sinks;
            for (const CDB_ATOM_ITERM* t : net->fanout(CDB_TRAVERSE::FLATTEN))
                if (!copy.get_iterm_mappings(t).empty()) sinks.push_back(t);
            {
                CDB_RE_ROUTING_MODIFIER m(copy, "test_morwen_incremental_router");
                m.erase(net);
            }
            INCREMENTAL_ROUTER router(&copy, die.get_route_info()->get_route_graph());
            for (const CDB_ATOM_ITERM* t : sinks) router.add_connection(net, t);
            std::unique_ptr<IR_RESULT> r = router.route_all_new_connections(IR_PARAMS());
            ok = r->routing_succeeded() && router.commit(r, &copy);
            if (ok) ok = HOST::check_routing(*entry->get_atom_netlist(), copy, die, 1).empty();
            outcome = (ok ? "re-routed " : "could not re-route ") + net->get_string_hpath();
        } else {
            outcome = "no net with routing elements";
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "MORWEN: incremental router self-test: %s", outcome.c_str());
    return HOST::verdict("MORWEN::test_morwen_incremental_router", ok);
}

} // namespace MORWEN

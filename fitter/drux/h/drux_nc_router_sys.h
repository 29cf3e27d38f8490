#pragma once
// The scripted flow's negotiated-congestion router: every net is routed by
// a best-first search over the route graph, element costs rise where nets
// meet, and the whole netlist is routed again until no element carries two
// nets or the iteration limit is reached.
//
// The router is a template over a graph: DRUX_ROUTE_GRAPH_TRAITS<GRAPH>
// gives the element count, the fanouts of an element in the graph's order
// and an element's coordinates. The primary traits forward to members of
// the graph (get_num_elements, for_each_fanout, get_x, get_y), so a small
// graph of a test needs no host; the host's route graph has its own traits
// below, reading coordinates from the current device.
//
// Start reading at do_route, then perform_routing_iteration and
// route_segment.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>
#include "cfg.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "dygr_die_info.h"
#include "dygr_route_graph_sys.h"
#include "module_tag.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "ygl_forest_detail_sys.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_hash_set_lite_sys.h"

template <class GRAPH>
struct DRUX_ROUTE_GRAPH_TRAITS {
    static uint32_t element_count(const GRAPH& g) { return g.get_num_elements(); }
    template <class F>
    static void for_each_fanout(const GRAPH& g, int id, F&& f)
    {
        g.for_each_fanout(id, std::forward<F>(f));
    }
    static std::pair<int, int> get_xy(const GRAPH& g, int id) { return {g.get_x(id), g.get_y(id)}; }
};

template <>
struct DRUX_ROUTE_GRAPH_TRAITS<DYGR_ROUTE_GRAPH> {
    static uint32_t element_count(const DYGR_ROUTE_GRAPH& g) { return g.get_num_elements(); }
    template <class F>
    static void for_each_fanout(const DYGR_ROUTE_GRAPH& g, int id, F&& f)
    {
        const uint32_t u = static_cast<uint32_t>(id);
        for (auto it = g.begin_fanout(u), end = g.end_fanout(u); it != end; ++it) f(static_cast<int>((*it).dst));
    }
    // Coordinates come from the route information the graph belongs to
    // (the current die's): asking the host for its current device on every
    // queued element would cost a host call each.
    static std::pair<int, int> get_xy(const DYGR_ROUTE_GRAPH& g, int id)
    {
        const DYGR_ROUTE_INFO* info = g.get_route_info();
        INTERNAL_CHECK(info != nullptr, "route_info", FITTER_MODULE_TAG);
        const DYGR_ROUTE_ELEMENT* e = info->get_dygr_route_element(dev_routing_gid(static_cast<uint32_t>(id)));
        INTERNAL_CHECK(e != nullptr, "element", FITTER_MODULE_TAG);
        return {e->get_x(), e->get_y()};
    }
};

// The congestion record of one element.
template <class GRAPH>
struct COST_NODE {
    double base_cost = 1.0;
    double history_cost = 0.0;
    double present_cost = 1.0;
    double cost() const { return (base_cost + history_cost) * present_cost; }
};

// A routing constraint of a segment: it restricts nothing yet.
template <class GRAPH>
class DRUX_RCF_CONSTRAINT {
public:
    virtual ~DRUX_RCF_CONSTRAINT() = default;
};

template <class GRAPH, class COST>
class DRUX_NC_ROUTER {
public:
    using TRAITS = DRUX_ROUTE_GRAPH_TRAITS<GRAPH>;
    using FOREST = YGL::FOREST<int, int>;

    struct SEGMENT {
        int source = -1;
        int sink = -1;
        DRUX_RCF_CONSTRAINT<GRAPH> constraint;
    };
    using NET = std::vector<SEGMENT>;
    using NETLIST = std::vector<NET>;

    struct PRIORITY_QUEUE_NODE {
        int element;
        double priority;
        bool operator>(const PRIORITY_QUEUE_NODE& o) const { return priority > o.priority; }
    };
    using QUEUE = std::priority_queue<PRIORITY_QUEUE_NODE, std::vector<PRIORITY_QUEUE_NODE>, std::greater<PRIORITY_QUEUE_NODE>>;

    class NO_ROUTE_EXCEPTION : public std::exception {
    public:
        explicit NO_ROUTE_EXCEPTION(const SEGMENT& s) : segment(s) {}
        SEGMENT segment;
    };

    // An unconverged iteration with congestion ignored.
    class NOT_CONVERGED_EXCEPTION : public std::exception {
    public:
        const char* what() const noexcept override
        {
            return "Router did not converge on first iteration in ignore_congestion mode - fail!";
        }
    };

    struct STATE {
        // Everything the router keeps of one element, in one record: a
        // search touches each fanout it looks at once, so one cache line
        // per element instead of one per table. Aligned, so a record never
        // straddles two lines.
        struct alignas(64) ELEMENT {
            double path_cost = 0.0;
            COST cost{};
            int predecessor = -1;
            int tree_node = -1;
            uint32_t reached = 0; // search stamps: valid while equal to the search's
            uint32_t costed = 0;
            uint32_t in_tree = 0;
            int x = UNKNOWN_XY; // coordinates, read on first use
            int y = 0;
            uint32_t fanout_at = NO_FANOUTS_YET; // into `fanouts`: count, then the ids
        };
        static_assert(sizeof(ELEMENT) == 64, "one cache line per element");
        static constexpr int UNKNOWN_XY = INT32_MIN;
        static constexpr uint32_t NO_FANOUTS_YET = UINT32_MAX;

        std::vector<ELEMENT> elements;
        // The fanouts of each element expanded so far, in the graph's order.
        std::vector<int> fanouts;
        FOREST routed_forest;
        std::vector<uint64_t> used_elements;
        double present_factor = 1.0;
        uint32_t element_count = 0;
        uint32_t search = 0;
        uint64_t expanded = 0;
        // The queue's storage, kept between searches.
        std::vector<PRIORITY_QUEUE_NODE> queue_storage;
        // What a search no longer enters (the source, the net's tree, what
        // it reached), one bit per element: the test most fanouts end in,
        // on a table small enough to stay in the cache. Cleared bit by bit
        // from `closed_list` when the next search starts.
        std::vector<uint64_t> closed;
        std::vector<int> closed_list;

        void init(uint32_t n)
        {
            element_count = n;
            elements.assign(n, ELEMENT());
            used_elements.assign((static_cast<std::size_t>(n) + 63) / 64, 0);
            closed.assign((static_cast<std::size_t>(n) + 63) / 64, 0);
            closed_list.clear();
            fanouts.clear();
            search = 0;
        }
        COST& cost_of(int e) { return elements[static_cast<uint32_t>(e)].cost; }
        // What an iteration starts from: nothing routed, no present congestion.
        void begin_iteration()
        {
            routed_forest.clear();
            std::fill(used_elements.begin(), used_elements.end(), 0);
            for (ELEMENT& el : elements) el.cost.present_cost = 1.0;
        }
        bool used(int e) const { return (used_elements[static_cast<uint32_t>(e) >> 6] >> (e & 63)) & 1u; }
        void set_used(int e) { used_elements[static_cast<uint32_t>(e) >> 6] |= uint64_t(1) << (e & 63); }

        bool is_closed(int e) const { return (closed[static_cast<uint32_t>(e) >> 6] >> (e & 63)) & 1u; }
        void close(int e)
        {
            uint64_t& word = closed[static_cast<uint32_t>(e) >> 6];
            const uint64_t bit = uint64_t(1) << (e & 63);
            if (word & bit) return;
            word |= bit;
            closed_list.push_back(e);
        }
        void begin_search()
        {
            for (int e : closed_list) closed[static_cast<uint32_t>(e) >> 6] &= ~(uint64_t(1) << (e & 63));
            closed_list.clear();
            if (++search == 0) { // wrapped: old stamps could match again
                for (ELEMENT& el : elements) el.reached = el.costed = el.in_tree = 0;
                search = 1;
            }
        }
        bool reached(int e) const { return elements[static_cast<uint32_t>(e)].reached == search; }
        bool in_tree(int e) const { return elements[static_cast<uint32_t>(e)].in_tree == search; }
        // An element whose cost this search never wrote counts 0, as a
        // seeded tree element does.
        double cost_of_path(int e) const
        {
            const ELEMENT& el = elements[static_cast<uint32_t>(e)];
            return el.costed == search ? el.path_cost : 0.0;
        }
        void set_path_cost(int e, double c)
        {
            ELEMENT& el = elements[static_cast<uint32_t>(e)];
            el.costed = search;
            el.path_cost = c;
        }
        void set_predecessor(int e, int from)
        {
            ELEMENT& el = elements[static_cast<uint32_t>(e)];
            el.reached = search;
            el.predecessor = from;
            close(e);
        }
        int predecessor(int e) const { return elements[static_cast<uint32_t>(e)].predecessor; }
        void prefetch(int e) const
        {
#if defined(__GNUC__)
            __builtin_prefetch(&elements[static_cast<uint32_t>(e)]);
#else
            (void)e;
#endif
        }
        void add_to_tree(int e, int node)
        {
            ELEMENT& el = elements[static_cast<uint32_t>(e)];
            el.in_tree = search;
            el.tree_node = node;
            close(e);
        }
        int tree_node(int e) const { return elements[static_cast<uint32_t>(e)].tree_node; }
        template <class G>
        std::pair<int, int> coordinates(const G& graph, int e)
        {
            ELEMENT& el = elements[static_cast<uint32_t>(e)];
            if (el.x == UNKNOWN_XY) {
                const std::pair<int, int> xy = DRUX_ROUTE_GRAPH_TRAITS<G>::get_xy(graph, e);
                el.x = xy.first;
                el.y = xy.second;
            }
            return {el.x, el.y};
        }
        // The element's fanouts in the graph's order, read from the graph
        // the first time and kept for the rest of the run.
        template <class G>
        std::pair<const int*, const int*> fanouts_of(const G& graph, int e)
        {
            ELEMENT& el = elements[static_cast<uint32_t>(e)];
            if (el.fanout_at == NO_FANOUTS_YET) {
                const std::size_t at = fanouts.size();
                fanouts.push_back(0);
                DRUX_ROUTE_GRAPH_TRAITS<G>::for_each_fanout(graph, e, [&](int to) { fanouts.push_back(to); });
                fanouts[at] = static_cast<int>(fanouts.size() - at - 1);
                el.fanout_at = static_cast<uint32_t>(at);
            }
            const int* first = fanouts.data() + el.fanout_at + 1;
            return {first, first + fanouts[el.fanout_at]};
        }
    };

    // What a run did, for callers that report it (benchmarks, tests).
    struct ITERATION_STATS {
        uint32_t shared = 0;      // elements carrying more than one net
        uint32_t nets_routed = 0; // nets routed before the iteration ended
        uint64_t expanded = 0;    // elements the searches took from their queues
        double seconds = 0.0;
    };
    struct RUN_STATS {
        uint32_t iterations = 0;
        std::vector<ITERATION_STATS> per_iteration;
    };

    double present_increment = 5.0;
    double history_increment = 5.0;
    double distance_weight = 0.5;
    uint32_t max_iterations = 100;
    bool dump_wavefront = false;
    bool ignore_congestion = false;

    // The routed forest of the first converged iteration; nothing when the
    // iteration limit is reached. NO_ROUTE_EXCEPTION and, with congestion
    // ignored, NOT_CONVERGED_EXCEPTION pass out.
    std::optional<FOREST> do_route(const GRAPH& graph, const NETLIST& netlist, RUN_STATS* stats = nullptr) const
    {
        STATE state;
        state.init(TRAITS::element_count(graph));
        state.present_factor = cfg_is_on("drux_ignore_congestion", false) ? 0.0 : 1.0;
        const bool ignore = cfg_is_on("drux_ignore_congestion", false);
        uint32_t iteration = 0;
        while (iteration < max_iterations) {
            state.begin_iteration();
            msg_vdebug_impl(MSG_D_LEVEL_2, "Starting routing iteration %u", iteration);
            ITERATION_STATS it;
            const uint64_t expanded_before = state.expanded;
            const auto t0 = std::chrono::steady_clock::now();
            const bool converged = perform_routing_iteration(state, graph, netlist, &it);
            it.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            it.expanded = state.expanded - expanded_before;
            // One level below the per-segment lines, so it can be shown alone.
            msg_vdebug_impl(MSG_D_LEVEL_1, "Routing iteration %u: %u nets routed, %u elements shared, %llu expanded, %.3f s",
                            iteration, it.nets_routed, it.shared, static_cast<unsigned long long>(it.expanded), it.seconds);
            if (stats) {
                stats->iterations = iteration + 1;
                stats->per_iteration.push_back(it);
            }
            if (ignore) {
                if (!converged) throw NOT_CONVERGED_EXCEPTION();
                return state.routed_forest;
            }
            state.present_factor += present_increment;
            ++iteration;
            if (converged) return state.routed_forest;
        }
        return std::nullopt;
    }

    bool perform_routing_iteration(STATE& state, const GRAPH& graph, const NETLIST& netlist, ITERATION_STATS* stats = nullptr) const
    {
        YTL_HASH_SET_LITE<int> shared;
        std::vector<int> shared_order;
        auto share = [&](int e) {
            if (shared.insert(e).second) shared_order.push_back(e);
        };
        bool collided = false;
        for (std::size_t k = 0; k < netlist.size() && !collided; ++k) {
            if (dump_wavefront) msg_vdebug_impl(MSG_D_LEVEL_2, "Routing net %d\n", static_cast<int>(k));
            FOREST tree;
            for (const SEGMENT& segment : netlist[k]) {
                check_element(state, segment.source);
                check_element(state, segment.sink);
                if (state.used(segment.source)) {
                    if (dump_wavefront) msg_vdebug_impl(MSG_D_LEVEL_2, "Unable to find a route for net %d\n", static_cast<int>(k + 1));
                    // An earlier net runs through this net's source: make it
                    // dearer, or the next iteration repeats this one exactly.
                    if (!ignore_congestion) {
                        state.cost_of(segment.source).present_cost += state.present_factor;
                        share(segment.source);
                    }
                    collided = true;
                    break;
                }
                const std::vector<int> path = route_segment(state, graph, segment, tree);
                add_path(tree, path);
            }
            if (collided) break;
            YGL::merge_forests(state.routed_forest, tree, std::less<int>());
            if (stats) ++stats->nets_routed;
            if (!ignore_congestion) {
                for (int id = 0; id < tree.get_num_node_slots(); ++id) {
                    if (tree.is_free_slot(id)) continue;
                    const int e = tree.get_payload(id);
                    if (!state.used(e)) continue;
                    state.cost_of(e).present_cost += state.present_factor;
                    share(e);
                }
            }
            for (int id = 0; id < tree.get_num_node_slots(); ++id)
                if (!tree.is_free_slot(id)) state.set_used(tree.get_payload(id));
        }
        for (int e : shared_order) state.cost_of(e).history_cost += history_increment;
        if (stats) stats->shared = static_cast<uint32_t>(shared_order.size());
        return !collided && shared_order.empty();
    }

    // The path [sink, ..., attach element] from the net's tree (or the
    // source when the tree is empty) to the segment's sink.
    std::vector<int> route_segment(STATE& state, const GRAPH& graph, const SEGMENT& segment, const FOREST& tree) const
    {
        state.begin_search();
        for (int id = 0; id < tree.get_num_node_slots(); ++id)
            if (!tree.is_free_slot(id)) state.add_to_tree(tree.get_payload(id), id);
        const double source_cost = state.cost_of(segment.source).cost();
        // The standard heap on storage kept between searches: the same
        // order of pops as a fresh queue.
        std::vector<PRIORITY_QUEUE_NODE>& heap = state.queue_storage;
        heap.clear();
        const std::greater<PRIORITY_QUEUE_NODE> later;
        auto push = [&](const PRIORITY_QUEUE_NODE& n) {
            heap.push_back(n);
            std::push_heap(heap.begin(), heap.end(), later);
        };
        if (tree.empty()) {
            push(PRIORITY_QUEUE_NODE{segment.source, source_cost});
        } else {
            INTERNAL_CHECK(state.in_tree(segment.source), "lookup_it != lookup.end()", FITTER_MODULE_TAG);
            populate_priority_queue(state.tree_node(segment.source), tree, source_cost, push);
        }
        state.set_path_cost(segment.source, source_cost);
        // The source counts as reached, so no edge back into it can close
        // a predecessor cycle.
        state.close(segment.source);
        const std::pair<int, int> sink_xy = state.coordinates(graph, segment.sink);
        while (!heap.empty()) {
            const int from = heap.front().element;
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.pop_back();
            ++state.expanded;
            if (from == segment.sink) break;
            const double from_cost = state.cost_of_path(from);
            const std::pair<const int*, const int*> fan = state.fanouts_of(graph, from);
            // Most fanouts are new to the search and each lies elsewhere in
            // memory: ask for all their records before working on the first.
            for (const int* it = fan.first; it != fan.second; ++it) state.prefetch(*it);
            for (const int* it = fan.first; it != fan.second; ++it) {
                const int to = *it;
                if (state.is_closed(to)) continue;
                const double cost = from_cost + state.cost_of(to).cost();
                state.set_path_cost(to, cost);
                if (dump_wavefront) msg_vdebug_impl(MSG_D_LEVEL_2, "Queuing %s cost: %f", std::to_string(to).c_str(), cost);
                const double penalty = state.used(to) ? state.present_factor + present_increment : 0.0;
                const std::pair<int, int> xy = state.coordinates(graph, to);
                const double distance = static_cast<double>(std::abs(xy.first - sink_xy.first) + std::abs(xy.second - sink_xy.second));
                push(PRIORITY_QUEUE_NODE{to, cost + distance_weight * distance + penalty});
                state.set_predecessor(to, from);
            }
        }
        if (!state.reached(segment.sink)) throw NO_ROUTE_EXCEPTION(segment);
        msg_vdebug_impl(MSG_D_LEVEL_2, "Route cost to %d: %f\n", segment.sink, state.cost_of_path(segment.sink));
        std::vector<int> path{segment.sink};
        while (state.reached(path.back())) path.push_back(state.predecessor(path.back()));
        return path;
    }

    void populate_priority_queue(int node, const FOREST& tree, double priority, QUEUE& queue) const
    {
        populate_priority_queue(node, tree, priority, [&](const PRIORITY_QUEUE_NODE& n) { queue.push(n); });
    }
    // The same walk into any push.
    template <class PUSH>
    void populate_priority_queue(int node, const FOREST& tree, double priority, PUSH&& push) const
    {
        // Pre-order, children in sibling order, without recursion.
        std::vector<int> todo{node};
        while (!todo.empty()) {
            const int n = todo.back();
            todo.pop_back();
            push(PRIORITY_QUEUE_NODE{tree.get_payload(n), priority});
            std::size_t mark = todo.size();
            for (int c = tree.get_first_child(n); c != -1; c = tree.get_next_sibling(c)) todo.push_back(c);
            std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(mark), todo.end());
        }
    }

private:
    static void check_element(const STATE& state, int e)
    {
        INTERNAL_CHECK(e >= 0 && static_cast<uint32_t>(e) < state.element_count, "element id in the route graph", FITTER_MODULE_TAG);
    }

    static void add_path(FOREST& tree, const std::vector<int>& path)
    {
        int at;
        if (tree.empty()) {
            at = tree.add_root(path.back());
        } else {
            at = -1;
            for (int id = 0; id < tree.get_num_node_slots() && at == -1; ++id)
                if (!tree.is_free_slot(id) && tree.get_payload(id) == path.back()) at = id;
            INTERNAL_CHECK(at != -1, "lookup_it != lookup.end()", FITTER_MODULE_TAG);
        }
        for (std::size_t i = path.size() - 1; i-- > 0;) at = tree.append_child(at, path[i]);
    }
};

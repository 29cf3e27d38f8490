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
#include <cmath>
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
        std::vector<COST> cost_nodes; // one per element
        FOREST routed_forest;
        std::vector<uint64_t> used_elements;
        double present_factor = 1.0;
        uint32_t element_count = 0;

        // Per-search tables, reused by every segment: an entry is valid
        // only while its stamp equals the search's, so a new search costs
        // nothing to clear.
        uint32_t search = 0;
        std::vector<uint32_t> reached_stamp; // a predecessor was fixed
        std::vector<uint32_t> cost_stamp;    // a path cost was written
        std::vector<uint32_t> tree_stamp;    // the element is in the net's tree
        std::vector<int> predecessor;
        std::vector<double> path_cost;
        std::vector<int> tree_node;
        std::vector<std::pair<int, int>> xy; // coordinates, filled on first use
        std::vector<uint8_t> xy_known;

        void init(uint32_t elements)
        {
            element_count = elements;
            cost_nodes.assign(elements, COST());
            used_elements.assign((static_cast<std::size_t>(elements) + 63) / 64, 0);
        }
        // What an iteration starts from: nothing routed, no present congestion.
        void begin_iteration()
        {
            routed_forest.clear();
            std::fill(used_elements.begin(), used_elements.end(), 0);
            for (COST& c : cost_nodes) c.present_cost = 1.0;
        }
        bool used(int e) const { return (used_elements[static_cast<uint32_t>(e) >> 6] >> (e & 63)) & 1u; }
        void set_used(int e) { used_elements[static_cast<uint32_t>(e) >> 6] |= uint64_t(1) << (e & 63); }

        void begin_search()
        {
            if (reached_stamp.size() != element_count) {
                reached_stamp.assign(element_count, 0);
                cost_stamp.assign(element_count, 0);
                tree_stamp.assign(element_count, 0);
                predecessor.assign(element_count, -1);
                path_cost.assign(element_count, 0.0);
                tree_node.assign(element_count, -1);
                search = 0;
            }
            if (++search == 0) { // wrapped: old stamps could match again
                std::fill(reached_stamp.begin(), reached_stamp.end(), 0);
                std::fill(cost_stamp.begin(), cost_stamp.end(), 0);
                std::fill(tree_stamp.begin(), tree_stamp.end(), 0);
                search = 1;
            }
        }
        bool reached(int e) const { return reached_stamp[static_cast<uint32_t>(e)] == search; }
        bool in_tree(int e) const { return tree_stamp[static_cast<uint32_t>(e)] == search; }
        // An element whose cost this search never wrote counts 0, as a
        // seeded tree element does.
        double cost_of_path(int e) const
        {
            return cost_stamp[static_cast<uint32_t>(e)] == search ? path_cost[static_cast<uint32_t>(e)] : 0.0;
        }
        void set_path_cost(int e, double c)
        {
            cost_stamp[static_cast<uint32_t>(e)] = search;
            path_cost[static_cast<uint32_t>(e)] = c;
        }
        void set_predecessor(int e, int from)
        {
            reached_stamp[static_cast<uint32_t>(e)] = search;
            predecessor[static_cast<uint32_t>(e)] = from;
        }
        void add_to_tree(int e, int node)
        {
            tree_stamp[static_cast<uint32_t>(e)] = search;
            tree_node[static_cast<uint32_t>(e)] = node;
        }
        template <class G>
        const std::pair<int, int>& coordinates(const G& graph, int e)
        {
            if (xy.size() != element_count) {
                xy.assign(element_count, {0, 0});
                xy_known.assign(element_count, 0);
            }
            const uint32_t u = static_cast<uint32_t>(e);
            if (!xy_known[u]) {
                xy[u] = DRUX_ROUTE_GRAPH_TRAITS<G>::get_xy(graph, e);
                xy_known[u] = 1;
            }
            return xy[u];
        }
    };

    // What a run did, for callers that report it (benchmarks, tests).
    struct RUN_STATS {
        uint32_t iterations = 0;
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
            const bool converged = perform_routing_iteration(state, graph, netlist);
            if (stats) stats->iterations = iteration + 1;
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

    bool perform_routing_iteration(STATE& state, const GRAPH& graph, const NETLIST& netlist) const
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
                        state.cost_nodes[segment.source].present_cost += state.present_factor;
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
            if (!ignore_congestion) {
                for (int id = 0; id < tree.get_num_node_slots(); ++id) {
                    if (tree.is_free_slot(id)) continue;
                    const int e = tree.get_payload(id);
                    if (!state.used(e)) continue;
                    state.cost_nodes[e].present_cost += state.present_factor;
                    share(e);
                }
            }
            for (int id = 0; id < tree.get_num_node_slots(); ++id)
                if (!tree.is_free_slot(id)) state.set_used(tree.get_payload(id));
        }
        for (int e : shared_order) state.cost_nodes[e].history_cost += history_increment;
        return !collided && shared_order.empty();
    }

    // The path [sink, ..., attach element] from the net's tree (or the
    // source when the tree is empty) to the segment's sink.
    std::vector<int> route_segment(STATE& state, const GRAPH& graph, const SEGMENT& segment, const FOREST& tree) const
    {
        state.begin_search();
        for (int id = 0; id < tree.get_num_node_slots(); ++id)
            if (!tree.is_free_slot(id)) state.add_to_tree(tree.get_payload(id), id);
        const double source_cost = state.cost_nodes[static_cast<uint32_t>(segment.source)].cost();
        QUEUE queue;
        if (tree.empty()) {
            queue.push(PRIORITY_QUEUE_NODE{segment.source, source_cost});
        } else {
            INTERNAL_CHECK(state.in_tree(segment.source), "lookup_it != lookup.end()", FITTER_MODULE_TAG);
            populate_priority_queue(state.tree_node[static_cast<uint32_t>(segment.source)], tree, source_cost, queue);
        }
        state.set_path_cost(segment.source, source_cost);
        const std::pair<int, int> sink_xy = state.coordinates(graph, segment.sink);
        while (!queue.empty()) {
            const int from = queue.top().element;
            queue.pop();
            if (from == segment.sink) break;
            const double from_cost = state.cost_of_path(from);
            TRAITS::for_each_fanout(graph, from, [&](int to) {
                // The source counts as reached, so no edge back into it can
                // close a predecessor cycle.
                if (to == segment.source || state.reached(to) || state.in_tree(to)) return;
                const double cost = from_cost + state.cost_nodes[static_cast<uint32_t>(to)].cost();
                state.set_path_cost(to, cost);
                if (dump_wavefront) msg_vdebug_impl(MSG_D_LEVEL_2, "Queuing %s cost: %f", std::to_string(to).c_str(), cost);
                const double penalty = state.used(to) ? state.present_factor + present_increment : 0.0;
                const std::pair<int, int>& xy = state.coordinates(graph, to);
                const double distance = static_cast<double>(std::abs(xy.first - sink_xy.first) + std::abs(xy.second - sink_xy.second));
                queue.push(PRIORITY_QUEUE_NODE{to, cost + distance_weight * distance + penalty});
                state.set_predecessor(to, from);
            });
        }
        if (!state.reached(segment.sink)) throw NO_ROUTE_EXCEPTION(segment);
        msg_vdebug_impl(MSG_D_LEVEL_2, "Route cost to %d: %f\n", segment.sink, state.cost_of_path(segment.sink));
        std::vector<int> path{segment.sink};
        while (state.reached(path.back())) path.push_back(state.predecessor[static_cast<uint32_t>(path.back())]);
        return path;
    }

    void populate_priority_queue(int node, const FOREST& tree, double priority, QUEUE& queue) const
    {
        // Pre-order, children in sibling order, without recursion.
        std::vector<int> todo{node};
        while (!todo.empty()) {
            const int n = todo.back();
            todo.pop_back();
            queue.push(PRIORITY_QUEUE_NODE{tree.get_payload(n), priority});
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

#pragma once
// The host's incremental router (MORWEN): connection requests with their
// delay budgets, routed later in one pass. Requests name a source output
// term and arcs to sink input terms; the budgets bound each arc's delay.
//
// Start here: build the router on a routing and the route graph of the
// current device, add connections, route_all_new_connections, then commit
// the result into the same routing. New routing never uses an element any
// other net's routing holds (a net may branch off its own tree), so the
// routing of every other net stays as it was.
//
// Delay budgets. The arcs of one request may form paths: an arc names the
// arc one node up its path (CONNECTION_ARC::parent), and budgets[k] is the
// (minimum, maximum) pair of arc k. A leaf's list of n + 1 pairs goes in as
// n + 1 arcs from the path's root (parent -1) down to the leaf (parent the
// arc before), with the list as the budgets. A node on the way to another
// shares its input pin with it (the top-level port of their block), so
// every node of a path is reached through one pin and has the pin's
// delay. The minimum bounds the fast-corner delay from the source, the
// maximum the slow-corner delay. Requests naming one sink in one pass
// merge: the larger minimum and the smaller maximum, and one path.
//
// A connection without a bound takes the fastest path. With a bound the
// router first tries the fastest path; a minimum it misses makes a detour
// through free routing elements (a bounded search over delay windows). A
// sink that is routed already is re-routed only when its routing misses a
// bound: the wires only it used are given up for the new path, and when
// no path meets the bounds it keeps its routing and the connection reports
// the miss (budget_met false) without failing the pass. A sink that is
// not routed and whose bounds no path meets is not routed: the pass fails,
// as it does for a request without a bound for a sink routed already. The
// router does not route through pipeline-register sites: a sink reached
// through one is left as it is.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class CDB_RE_ROUTING;
class DYGR_ROUTE_GRAPH;

namespace MORWEN {

// The minimum and maximum delay (ps) a route must meet for one port;
// INT32_MAX in either means no bound.
struct DELAY_BUDGET {
    static constexpr int32_t NO_BOUND = std::numeric_limits<int32_t>::max();
    int32_t min_delay = NO_BOUND;
    int32_t max_delay = NO_BOUND;

    DELAY_BUDGET() = default;
    DELAY_BUDGET(int32_t min_ps, int32_t max_ps) : min_delay(min_ps), max_delay(max_ps) {}
    bool has_min() const { return min_delay != NO_BOUND; }
    bool has_max() const { return max_delay != NO_BOUND; }
    bool operator==(const DELAY_BUDGET& o) const { return min_delay == o.min_delay && max_delay == o.max_delay; }
    bool operator!=(const DELAY_BUDGET& o) const { return !(*this == o); }
};

// One arc of a connection request: the sink, the index (in the request's
// arc list, before this arc) of the arc one node up its path or -1 for a
// path's root, and flags the stand-in passes through unread. The
// convenience request passes -1 and 0.
struct CONNECTION_ARC {
    const CDB_ATOM_ITERM* sink = nullptr;
    int32_t parent = -1;
    uint32_t flags = 0;
};

// Parameters of a routing pass: the flag and the two lists are the host's
// (the flow passes false and empty lists); the stand-in reads none of them.
struct IR_PARAMS {
    bool flag = false;
    std::vector<const CDB_ATOM_ITERM*> preserved;
    std::vector<const CDB_ATOM_OTERM*> sources;
};

// What a routing pass achieved: per connection whether it was routed, the
// path it takes and its delays; owned by the caller of
// route_all_new_connections.
class HOST_API IR_RESULT {
public:
    struct CONNECTION {
        const CDB_ATOM_OTERM* source = nullptr;
        const CDB_ATOM_ITERM* sink = nullptr;
        bool routed = false;            // routed by the pass, or kept as it was
        bool kept = false;              // routed before the pass and left as it was
        bool budget_met = true;         // the delays lie within the (merged) pairs of the sink's path
        std::string problem;            // why it failed or missed its budget ("" otherwise)
        // The new elements (index form) from the branch point to the sink's
        // input pin; empty for a sink carried inside the driver's block, one
        // kept, or one that shares the pin of another connection of its path.
        std::vector<uint32_t> path;
        // Where the path leaves the net: a node of the routing's tree, or
        // -1 for the net's root; or, with `branch_in_result` set, the
        // element of an earlier connection of this pass.
        int branch_node = -1;
        bool branch_in_result = false;
        uint32_t branch_element = 0;
        int32_t min_delay = 0, max_delay = 0;   // ps, source to sink
        // The (min, max) delay from the source of every node on the sink's
        // path, the path's root first and the sink last; empty when a node
        // of the path is not routed.
        std::vector<std::pair<int32_t, int32_t>> node_delays;
    };

    bool routing_succeeded() const { return m_succeeded; }
    // True when every connection's delays lie within its budgets.
    bool all_budgets_met() const;
    const std::vector<CONNECTION>& get_connections() const { return m_connections; }
    // The achieved (min, max) delays of a connection's path, one entry per
    // node from the path's root to the sink (last); empty when the pass
    // left the sink or a node on its way unrouted.
    std::vector<std::pair<int32_t, int32_t>> get_delay_estimate(const CDB_ATOM_OTERM* source,
                                                               const CDB_ATOM_ITERM* sink) const;

private:
    friend class INCREMENTAL_ROUTER;
    friend class IR_PASS;   // the routing pass (host)
    // One edit of the commit, in pass order: the leaves given up (with the
    // wires only they used), then a path from its branch point and the
    // sinks hung under the path's end.
    struct EDIT {
        const CDB_ATOM_OTERM* source = nullptr;
        std::vector<int> erase_leaves;
        int branch_node = -1;
        bool branch_in_result = false;
        uint32_t branch_element = 0;
        std::vector<uint32_t> path;
        std::vector<const CDB_ATOM_ITERM*> sinks;
    };
    bool m_succeeded = false;
    const CDB_RE_ROUTING* m_routing = nullptr;
    int m_modification_count = 0;
    mutable bool m_committed = false;
    std::vector<CONNECTION> m_connections;
    std::vector<EDIT> m_edits;
};

class HOST_API INCREMENTAL_ROUTER {
public:
    struct REQUEST {
        const CDB_ATOM_OTERM* source;
        std::vector<CONNECTION_ARC> arcs;
        std::vector<DELAY_BUDGET> budgets;
    };

    INCREMENTAL_ROUTER();
    // A router on a routing and the route graph of the current device (on
    // the graph of another device every connection fails).
    INCREMENTAL_ROUTER(CDB_RE_ROUTING* routing, const DYGR_ROUTE_GRAPH* graph);
    INCREMENTAL_ROUTER(CDB_RE_ROUTING& routing, const DYGR_ROUTE_GRAPH& graph) : INCREMENTAL_ROUTER(&routing, &graph) {}
    ~INCREMENTAL_ROUTER();
    INCREMENTAL_ROUTER(const INCREMENTAL_ROUTER&) = delete;
    INCREMENTAL_ROUTER& operator=(const INCREMENTAL_ROUTER&) = delete;

    // Queues a request; answers 1 when it was taken, 0 when the source or
    // a sink is missing, a sink is not in the source's fanout, an arc's
    // parent is not an earlier arc of another sink, or there are more
    // budgets than arcs (a missing budget is no bound).
    int add_connection(const CDB_ATOM_OTERM* source, const std::vector<CONNECTION_ARC>& arcs,
                       const std::vector<DELAY_BUDGET>& budgets);
    // One arc to one sink with no budget.
    int add_connection(const CDB_ATOM_OTERM* source, const CDB_ATOM_ITERM* sink)
    {
        std::vector<CONNECTION_ARC> arcs{CONNECTION_ARC{sink, -1, 0}};
        std::vector<DELAY_BUDGET> budgets;
        return add_connection(source, arcs, budgets);
    }

    const std::vector<REQUEST>& get_requests() const { return m_requests; }

    // Routes every queued connection (and empties the queue). The result
    // says per connection what was achieved; routing_succeeded() when all
    // were routed or kept. Nothing is written into the routing yet. A
    // router made without a routing and graph answers a failed result.
    std::unique_ptr<IR_RESULT> route_all_new_connections(const IR_PARAMS& params);
    // Writes a succeeded result into the routing it was routed on. False,
    // and nothing changes, when the result is null, failed, already
    // committed, or the routing is another one or changed since.
    bool commit(const IR_RESULT* result, CDB_RE_ROUTING* routing);
    bool commit(const std::unique_ptr<IR_RESULT>& result, CDB_RE_ROUTING* routing) { return commit(result.get(), routing); }
    bool commit(const IR_RESULT& result, CDB_RE_ROUTING& routing) { return commit(&result, &routing); }

private:
    CDB_RE_ROUTING* m_routing = nullptr;
    const DYGR_ROUTE_GRAPH* m_graph = nullptr;
    std::vector<REQUEST> m_requests;
};

// A self-check of the router on the current design: on a copy of the
// design routing, the routing of one routed net is taken away and routed
// again incrementally, and the copy is checked. The design's routing is
// not touched. True when the net was routed again legally.
HOST_API bool test_morwen_incremental_router();

} // namespace MORWEN

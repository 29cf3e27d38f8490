// Static timing analysis of the manager's timing netlist.
//
// Outline of an update: order the nodes (a topological order over every
// edge an analysis follows, cutting one edge of each combinational loop),
// then per corner: propagate clock arrivals and data arrivals forward,
// apply the setup and hold checks at register inputs, propagate required
// times backward, and derive node and edge slacks. Then compare with the
// previous results to say what changed.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <numeric>
#include <unordered_set>
#include <vector>
#include "gen/host_journal.h"
#include "sta_analysis.h"
#include "dev_device.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"

namespace {

// Each sentinel is the neutral start of its max or min, so the first real value replaces it. Test
// for it before adding a delay, since arithmetic on these extremes can overflow.
constexpr int64_t UNSET_LATE = INT64_MIN;  // a max-arrival or hold-required not set
constexpr int64_t UNSET_EARLY = INT64_MAX; // a min-arrival or setup-required not set

// Narrows a slack to 32 bits while keeping a computed value apart from TDB_SLACK_UNCONSTRAINED:
// anything at or above that value becomes one less. At the low end the two smallest integers are
// never returned.
int32_t clamp_slack(int64_t v)
{
    if (v >= TDB_SLACK_UNCONSTRAINED) return TDB_SLACK_UNCONSTRAINED - 1;
    if (v <= INT32_MIN + 1) return INT32_MIN + 2;
    return static_cast<int32_t>(v);
}

// The tables of one corner. In clk, arr and req, max belongs to the setup side and min to the hold
// side. With 3 clocks, node 5 and clock 1 are at index 16. The clock of arr and req is the launch
// clock of the data.
struct CORNER_RESULT {
    TDB_TIMING_MODEL model;
    int slot = 0;
    // Indexed node * clocks + clock.
    std::vector<int64_t> clk_max, clk_min, arr_max, arr_min, req_max, req_min;
    std::vector<int32_t> node_setup, node_hold, edge_setup, edge_hold;
    // Filled where the checks are applied, so a capture clock without a checked path has no entry.
    std::map<int, int32_t> wns_setup, wns_hold; // by capture clock
};

// The last results together with the settings for the next update. Results count only while
// netlist equals the manager's current pointer, which is not owned here. The chosen corners and
// the remembered settings outlive the results.
struct STATE {
    const TDB_NETLIST* netlist = nullptr;
    uint64_t cookie = 0;
    int32_t node_count = 0, edge_count = 0;
    std::vector<CORNER_RESULT> corners;
    std::vector<int32_t> loop_nodes;
    std::vector<int32_t> endpoints;
    bool corners_chosen = false;
    // chosen and kinds run in parallel by position; kinds may be shorter, see path_kind.
    std::vector<TDB_TIMING_MODEL> chosen;
    std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS> kinds;
    bool remembered = false;
    bool remembered_chosen = false;
    std::vector<TDB_TIMING_MODEL> remembered_models;
    std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS> remembered_kinds;
};

STATE& state()
{
    static STATE s;
    return s;
}

TDB_NETLIST* current_netlist() { return HOST::tdb_manager().get_tdb_netlist(); }

bool followed(const TDB_EDGE* e) { return !e->is_excluded(); }

// A topological order of the nodes over followed edges. A combinational
// loop is broken by cutting one of its edges (the cut edges are left out
// of the analysis); the node after each cut is reported as a loop node.
void order_nodes(const TDB_NETLIST& nl, std::vector<int32_t>& order, std::vector<int32_t>& loops, std::vector<bool>& cut)
{
    const int32_t n = nl.get_node_count();
    // Counts the incoming edges whose source has not been processed yet; a node enters the order
    // when its count reaches 0.
    std::vector<int32_t> indeg(n, 0);
    cut.assign(static_cast<size_t>(nl.get_edge_count()), false);
    loops.clear();
    for (int32_t id = 0; id < nl.get_edge_count(); ++id) {
        const TDB_EDGE* e = nl.get_edge(id);
        if (!e || !followed(e)) continue;
        // A node with an edge to itself would wait for itself forever, so that edge is cut at once
        // and not counted.
        if (e->get_src_node_id() == e->get_dst_node_id()) {
            cut[id] = true;
            loops.push_back(e->get_dst_node_id());
            continue;
        }
        ++indeg[e->get_dst_node_id()];
    }
    order.clear();
    std::vector<bool> done(n, false);
    for (int32_t id = 0; id < n; ++id)
        if (nl.get_node(id) && indeg[id] == 0) order.push_back(id);
    // Kept across rounds: after a cut the queue goes on from where it stopped, without visiting a
    // node twice.
    size_t k = 0;
    // Moves forward only, since a node that is done stays done.
    int32_t scan = 0; // lowest id that may still be waiting
    for (;;) {
        for (; k < order.size(); ++k) {
            const TDB_NODE* v = nl.get_node(order[k]);
            done[order[k]] = true;
            // The outgoing edges form a linked list by id; the walk ends when the lookup gives
            // null.
            for (const TDB_EDGE* e = nl.get_edge(v->get_first_outgoing_edge()); e; e = nl.get_edge(e->get_next_outgoing_edge())) {
                if (!followed(e) || cut[e->get_id()]) continue;
                if (--indeg[e->get_dst_node_id()] == 0) order.push_back(e->get_dst_node_id());
            }
        }
        while (scan < n && (!nl.get_node(scan) || done[scan])) ++scan;
        if (scan >= n) break;
        // Every waiting node has a waiting predecessor: walk back until a
        // node repeats. The edge from the repeated node into the current one
        // closes a loop.
        std::unordered_set<int32_t> walked;
        // For a loop 1->2->1 the walk starts at 1, steps back to 2, and finds 1 again as the
        // predecessor of 2. Edge 1->2 is cut and node 2 reported; 2 is then processed and frees 1.
        int32_t x = scan, via = -1;
        for (;;) {
            walked.insert(x);
            via = -1;
            for (const TDB_EDGE* e = nl.get_edge(nl.get_node(x)->get_first_incoming_edge()); e; e = nl.get_edge(e->get_next_incoming_edge()))
                if (followed(e) && !cut[e->get_id()] && !done[e->get_src_node_id()]) {
                    via = e->get_id();
                    break;
                }
            if (via < 0 || walked.count(nl.get_edge(via)->get_src_node_id())) break;
            x = nl.get_edge(via)->get_src_node_id();
        }
        if (via < 0) break; // no waiting predecessor: cannot happen while nodes wait
        const TDB_EDGE* closing = nl.get_edge(via);
        cut[via] = true;
        loops.push_back(closing->get_dst_node_id());
        // If the node still waits for other edges, the next round looks for a further loop. A node
        // can therefore be reported more than once.
        if (--indeg[closing->get_dst_node_id()] == 0) order.push_back(closing->get_dst_node_id());
    }
}

// Setup and hold relations between a launch and a capture clock, both
// with rising edges at 0 and multiples of their periods. The setup
// relation is the tightest launch-to-next-capture distance over the
// common period; the hold relation comes from that same pair: the next
// launch must not reach its capture edge, nor may its own data reach the
// capture edge before.
void clock_relation(int64_t tl, int64_t tc, int64_t& setup, int64_t& hold)
{
    if (tl == tc) {
        setup = tl;
        hold = 0;
        return;
    }
    // The pattern of edges repeats after tl * tc / g, so tc / g launches cover it.
    const int64_t g = std::gcd(tl, tc);
    int64_t launches = tc / g; // launch edges in the common period
    // Bounds the loop for periods with a tiny common divisor; the result is then the tightest
    // distance among the launches tried.
    if (launches > 100000) launches = 100000;
    setup = INT64_MAX;
    int64_t best_l = 0, best_c = 0;
    for (int64_t k = 0; k < launches; ++k) {
        const int64_t l = k * tl;
        // The edge strictly after the launch: a capture edge at the same instant does not count,
        // so the distance is at least 1.
        const int64_t c = (l / tc + 1) * tc; // first capture edge after the launch
        if (c - l < setup) {
            setup = c - l;
            best_l = l;
            best_c = c;
        }
    }
    // With tl 10000 and tc 4000, the launches at 0 and 10000 are 4000 and 2000 before their
    // capture edges, so setup is 2000 from the pair 10000 and 12000. Hold is the larger of 12000 -
    // 20000 and 12000 - 4000 - 10000, which is -2000.
    hold = std::max(best_c - (best_l + tl), best_c - tc - best_l);
}

// Fills r for the corner whose slot it carries; the caller sets r.model and r.slot first. order
// and cut must come from order_nodes on this same netlist. The passes depend on each other:
// arrivals, then checks, then required times, then slacks.
void analyse_corner(const TDB_NETLIST& nl, const std::vector<int32_t>& order, const std::vector<bool>& cut, CORNER_RESULT& r,
                    std::vector<int32_t>* endpoints)
{
    auto used = [&](const TDB_EDGE* e) { return followed(e) && !cut[e->get_id()]; };
    const std::vector<TDB_CLOCK>& clocks = nl.get_clocks();
    const size_t nc = clocks.size();
    const size_t nn = static_cast<size_t>(nl.get_node_count());
    const TDB_CORNER* corner = nullptr;
    for (const auto& c : nl.get_corner_manager()->get_corners())
        if (c->get_slot() == r.slot) corner = c.get();
    r.clk_max.assign(nn * nc, UNSET_LATE);
    r.clk_min.assign(nn * nc, UNSET_EARLY);
    r.arr_max.assign(nn * nc, UNSET_LATE);
    r.arr_min.assign(nn * nc, UNSET_EARLY);
    // Required times start at the opposite sentinel to arrivals: the setup one shrinks by min, the
    // hold one grows by max.
    r.req_max.assign(nn * nc, UNSET_EARLY);
    r.req_min.assign(nn * nc, UNSET_LATE);
    r.node_setup.assign(nn, TDB_SLACK_UNCONSTRAINED);
    r.node_hold.assign(nn, TDB_SLACK_UNCONSTRAINED);
    r.edge_setup.assign(static_cast<size_t>(nl.get_edge_count()), TDB_SLACK_UNCONSTRAINED);
    r.edge_hold.assign(static_cast<size_t>(nl.get_edge_count()), TDB_SLACK_UNCONSTRAINED);
    r.wns_setup.clear();
    r.wns_hold.clear();
    if (endpoints) endpoints->clear();
    auto at = [nc](int32_t node, size_t c) { return static_cast<size_t>(node) * nc + c; };
    // Setup uses the longest delay of an edge and hold the shortest, both from this corner. For a
    // check arc these two values are its setup and hold times.
    auto dmax = [&](const TDB_EDGE* e) { return static_cast<int64_t>(e->get_delay(&nl, true, TDB_WORST, corner)); };
    auto dmin = [&](const TDB_EDGE* e) { return static_cast<int64_t>(e->get_delay(&nl, false, TDB_WORST, corner)); };

    // Forward: clocks, launches and data.
    for (size_t c = 0; c < nc; ++c)
        if (nl.get_node(clocks[c].source_node)) {
            // Each clock starts at 0 at its source node. A clock whose source is missing gets no
            // arrival, so it reaches no register.
            r.clk_max[at(clocks[c].source_node, c)] = 0;
            r.clk_min[at(clocks[c].source_node, c)] = 0;
        }
    // Input delays launch data at their pins' pad nodes from the ideal
    // clock edge.
    for (const TDB_IO_DELAY& io : nl.get_io_delays()) {
        // Output delays are checks and are handled after the forward pass. A clock index out of
        // range would address another node's entry, so it is skipped.
        if (io.output || io.clock < 0 || static_cast<size_t>(io.clock) >= nc || !nl.get_node(io.node)) continue;
        const size_t sv = at(io.node, static_cast<size_t>(io.clock));
        // Several input delays for one pin and clock merge into the widest window: 2000/500 and
        // 1500/300 give max 2000 and min 300.
        r.arr_max[sv] = std::max(r.arr_max[sv], io.max_ps);
        r.arr_min[sv] = std::min(r.arr_min[sv], io.min_ps);
    }
    // One pass is enough, because the source of each uncut edge comes earlier in the order and its
    // arrivals are final.
    for (int32_t v : order) {
        const TDB_NODE* node = nl.get_node(v);
        for (const TDB_EDGE* e = nl.get_edge(node->get_first_incoming_edge()); e; e = nl.get_edge(e->get_next_incoming_edge())) {
            if (!used(e)) continue;
            const int32_t u = e->get_src_node_id();
            // A register arc into a register output launches data; any other register arc is a
            // setup and hold check and carries no arrival.
            const bool launch = e->is_register_arc() && node->is_register_output();
            if (e->is_register_arc() && !launch) continue; // a check, applied below
            const int64_t hi = dmax(e), lo = dmin(e);
            for (size_t c = 0; c < nc; ++c) {
                const size_t su = at(u, c), sv = at(v, c);
                // Clock edges pass clock arrivals on, launch arcs turn them into data arrivals,
                // and other edges pass data on. A late clock arrival of 1200 and a launch arc of
                // 150 give a data arrival of 1350, still filed under the launching clock.
                if (e->is_clock_network()) {
                    if (r.clk_max[su] != UNSET_LATE) r.clk_max[sv] = std::max(r.clk_max[sv], r.clk_max[su] + hi);
                    if (r.clk_min[su] != UNSET_EARLY) r.clk_min[sv] = std::min(r.clk_min[sv], r.clk_min[su] + lo);
                } else if (launch) {
                    if (r.clk_max[su] != UNSET_LATE) r.arr_max[sv] = std::max(r.arr_max[sv], r.clk_max[su] + hi);
                    if (r.clk_min[su] != UNSET_EARLY) r.arr_min[sv] = std::min(r.arr_min[sv], r.clk_min[su] + lo);
                } else {
                    if (r.arr_max[su] != UNSET_LATE) r.arr_max[sv] = std::max(r.arr_max[sv], r.arr_max[su] + hi);
                    if (r.arr_min[su] != UNSET_EARLY) r.arr_min[sv] = std::min(r.arr_min[sv], r.arr_min[su] + lo);
                }
            }
        }
    }

    // Checks at register inputs.
    for (int32_t v : order) {
        const TDB_NODE* node = nl.get_node(v);
        if (!node->is_register_input()) continue;
        bool checked = false;
        for (TDB_EDGE_ITER it = nl.begin_clock_edges(node); !it.at_end(); ++it) {
            const TDB_EDGE* e = *it;
            if (!e->is_register_arc()) continue;
            const int32_t u = e->get_src_node_id();
            const int64_t setup = dmax(e), hold = dmin(e);
            for (size_t cc = 0; cc < nc; ++cc) {
                const int64_t cap_late = r.clk_max[at(u, cc)], cap_early = r.clk_min[at(u, cc)];
                // This clock does not reach the register. The early arrival needs no test of its
                // own, since both are set together along the same edges.
                if (cap_late == UNSET_LATE) continue;
                // Set before data is looked at, so a clocked register input is an endpoint even
                // when no data arrives.
                checked = true;
                for (size_t cl = 0; cl < nc; ++cl) {
                    const size_t sv = at(v, cl);
                    if (r.arr_max[sv] == UNSET_LATE) continue;
                    int64_t srel, hrel;
                    clock_relation(clocks[cl].period_ps, clocks[cc].period_ps, srel, hrel);
                    // Period 5000, late clock 1200, setup 80 and uncertainty 50 require the data
                    // by 6070; arriving at 4000 leaves a slack of 2070.
                    const int64_t req_s = srel + cap_late - setup - clocks[cc].uncertainty_ps;
                    // With the same period on both sides, early clock 1100, hold 60 and
                    // uncertainty 50 require the data to stay until 1210; an earliest arrival of
                    // 1500 leaves a slack of 290.
                    const int64_t req_h = hrel + cap_early + hold + clocks[cc].uncertainty_ps;
                    // Keeps the strictest requirement over the capture clocks, so a node has one
                    // required time per launch clock.
                    r.req_max[sv] = std::min(r.req_max[sv], req_s);
                    r.req_min[sv] = std::max(r.req_min[sv], req_h);
                    const int32_t ss = clamp_slack(req_s - r.arr_max[sv]);
                    const int32_t hs = clamp_slack(r.arr_min[sv] - req_h);
                    // emplace inserts ss if the capture clock is new and otherwise returns the
                    // existing entry; the min below suits both cases.
                    auto ws = r.wns_setup.emplace(static_cast<int>(cc), ss).first;
                    ws->second = std::min(ws->second, ss);
                    auto wh = r.wns_hold.emplace(static_cast<int>(cc), hs).first;
                    wh->second = std::min(wh->second, hs);
                }
            }
        }
        if (checked && endpoints) endpoints->push_back(v);
    }
    // Checks at output pins with an output delay, against the ideal capture
    // edge of its clock.
    for (const TDB_IO_DELAY& io : nl.get_io_delays()) {
        if (!io.output || io.clock < 0 || static_cast<size_t>(io.clock) >= nc || !nl.get_node(io.node)) continue;
        const size_t cc = static_cast<size_t>(io.clock);
        bool checked = false;
        for (size_t cl = 0; cl < nc; ++cl) {
            const size_t sv = at(io.node, cl);
            // Unlike a register input, an output pin becomes an endpoint only when some data
            // arrives there.
            if (r.arr_max[sv] == UNSET_LATE) continue;
            checked = true;
            int64_t srel, hrel;
            clock_relation(clocks[cl].period_ps, clocks[cc].period_ps, srel, hrel);
            // The time needed outside the device is taken off the period: period 5000, output
            // delay 1500 and uncertainty 50 require the data by 3450.
            const int64_t req_s = srel - io.max_ps - clocks[cc].uncertainty_ps;
            // The outside minimum delay helps hold: with relation 0, minimum 200 and uncertainty
            // 50 the requirement is -150.
            const int64_t req_h = hrel - io.min_ps + clocks[cc].uncertainty_ps;
            r.req_max[sv] = std::min(r.req_max[sv], req_s);
            r.req_min[sv] = std::max(r.req_min[sv], req_h);
            const int32_t ss = clamp_slack(req_s - r.arr_max[sv]);
            const int32_t hs = clamp_slack(r.arr_min[sv] - req_h);
            auto ws = r.wns_setup.emplace(static_cast<int>(cc), ss).first;
            ws->second = std::min(ws->second, ss);
            auto wh = r.wns_hold.emplace(static_cast<int>(cc), hs).first;
            wh->second = std::min(wh->second, hs);
        }
        // A pin may have several output delays, and its node must appear once among the endpoints.
        if (checked && endpoints &&
            std::find(endpoints->begin(), endpoints->end(), io.node) == endpoints->end())
            endpoints->push_back(io.node);
    }
    if (endpoints) std::sort(endpoints->begin(), endpoints->end());

    // Backward: required times through data edges.
    for (auto k = order.rbegin(); k != order.rend(); ++k) {
        const int32_t v = *k;
        const TDB_NODE* node = nl.get_node(v);
        for (const TDB_EDGE* e = nl.get_edge(node->get_first_outgoing_edge()); e; e = nl.get_edge(e->get_next_outgoing_edge())) {
            // Required times stay within the data paths: they do not cross a register arc or enter
            // the clock network.
            if (!used(e) || e->is_clock_network() || e->is_register_arc()) continue;
            const int32_t w = e->get_dst_node_id();
            const int64_t hi = dmax(e), lo = dmin(e);
            for (size_t c = 0; c < nc; ++c) {
                const size_t sw = at(w, c), sv = at(v, c);
                // A successor required at 6070 over an edge of 700 requires this node at 5370. The
                // earliest of the successors' demands wins for setup, the latest for hold.
                if (r.req_max[sw] != UNSET_EARLY) r.req_max[sv] = std::min(r.req_max[sv], r.req_max[sw] - hi);
                if (r.req_min[sw] != UNSET_LATE) r.req_min[sv] = std::max(r.req_min[sv], r.req_min[sw] - lo);
            }
        }
    }

    // Slacks.
    for (int32_t v : order) {
        // The node's slack is the worst over its launch clocks. INT64_MAX here means no clock had
        // both an arrival and a required time, and the node stays unconstrained.
        int64_t s = INT64_MAX, h = INT64_MAX;
        for (size_t c = 0; c < nc; ++c) {
            const size_t sv = at(v, c);
            if (r.arr_max[sv] != UNSET_LATE && r.req_max[sv] != UNSET_EARLY) s = std::min(s, r.req_max[sv] - r.arr_max[sv]);
            if (r.arr_min[sv] != UNSET_EARLY && r.req_min[sv] != UNSET_LATE) h = std::min(h, r.arr_min[sv] - r.req_min[sv]);
        }
        if (s != INT64_MAX) r.node_setup[v] = clamp_slack(s);
        if (h != INT64_MAX) r.node_hold[v] = clamp_slack(h);
    }
    for (int32_t id = 0; id < nl.get_edge_count(); ++id) {
        const TDB_EDGE* e = nl.get_edge(id);
        // Cut, excluded and clock network edges keep the unconstrained value set at the start.
        if (!e || !used(e) || e->is_clock_network()) continue;
        const TDB_NODE* dst = e->get_dst_node(&nl);
        // A check arc has no data path of its own, so it takes the slack of the register input it
        // checks.
        if (e->is_register_arc() && !dst->is_register_output()) {
            r.edge_setup[id] = r.node_setup[e->get_dst_node_id()];
            r.edge_hold[id] = r.node_hold[e->get_dst_node_id()];
            continue;
        }
        // An edge's slack covers the worst path through that edge alone, so it can be better than
        // the slacks of its end nodes. Required 5370 at the end, delay 300 and arrival 4000 at the
        // start give 1070. A launch arc starts from the clock arrival instead.
        const bool launch = e->is_register_arc();
        const int32_t u = e->get_src_node_id(), w = e->get_dst_node_id();
        const int64_t hi = dmax(e), lo = dmin(e);
        int64_t s = INT64_MAX, h = INT64_MAX;
        for (size_t c = 0; c < nc; ++c) {
            const int64_t a_late = launch ? r.clk_max[at(u, c)] : r.arr_max[at(u, c)];
            const int64_t a_early = launch ? r.clk_min[at(u, c)] : r.arr_min[at(u, c)];
            if (a_late != UNSET_LATE && r.req_max[at(w, c)] != UNSET_EARLY) s = std::min(s, r.req_max[at(w, c)] - hi - a_late);
            if (a_early != UNSET_EARLY && r.req_min[at(w, c)] != UNSET_LATE) h = std::min(h, a_early + lo - r.req_min[at(w, c)]);
        }
        if (s != INT64_MAX) r.edge_setup[id] = clamp_slack(s);
        if (h != INT64_MAX) r.edge_hold[id] = clamp_slack(h);
    }
}

// The loaded corners by default, otherwise the chosen ones that are loaded, in the chosen order.
// An empty choice counts as a choice and leaves nothing to analyse.
std::vector<TDB_TIMING_MODEL> corners_to_analyse(const TDB_NETLIST& nl)
{
    std::vector<TDB_TIMING_MODEL> loaded;
    for (const auto& c : nl.get_corner_manager()->get_corners()) loaded.push_back(c->get_model());
    const STATE& st = state();
    if (!st.corners_chosen) return loaded;
    std::vector<TDB_TIMING_MODEL> out;
    for (const TDB_TIMING_MODEL& m : st.chosen)
        if (nl.get_corner_manager()->has_corner(m)) out.push_back(m);
    return out;
}

// A null corner means the current internal corner. Results are matched by model, and only the
// netlist's pointer is checked, not its cookie, so after an edit the values of the last update are
// returned until the next one. Null means no result.
const CORNER_RESULT* result_for(const TDB_CORNER* corner)
{
    const STATE& st = state();
    const TDB_NETLIST* nl = current_netlist();
    if (!nl || nl != st.netlist) return nullptr;
    if (!corner) corner = nl->get_corner_manager()->get_current_internal_corner();
    if (!corner) return nullptr;
    for (const CORNER_RESULT& r : st.corners)
        if (r.model == corner->get_model()) return &r;
    return nullptr;
}

// The checks a corner is analysed for: the kind given with it when the
// corners were chosen, both checks otherwise.
STA_DO_LONG_OR_SHORT_PATH_ANALYSIS path_kind(const TDB_TIMING_MODEL& model)
{
    const STATE& st = state();
    if (!st.corners_chosen) return STA_LONG_AND_SHORT_PATH;
    // The second bound matters when fewer kinds than models were given; the models beyond the list
    // get both checks. If a model is listed twice, its first entry counts.
    for (size_t k = 0; k < st.chosen.size() && k < st.kinds.size(); ++k)
        if (st.chosen[k] == model) return st.kinds[k];
    return STA_LONG_AND_SHORT_PATH;
}

uint64_t mix(uint64_t h, uint64_t v)
{
    // The old hash is part of what is mixed in, so the result depends on the order of the values
    // as well as on the values.
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

} // namespace

// Analyses the netlist afresh for each corner, compares the slacks with the stored ones, and then
// replaces the stored results. The changes hold the ids whose setup or hold slack differs in some
// corner, or every existing id when no comparison is possible.
STA_CHANGES sta_update_timing()
{
    HOST::journal("sta_update_timing");
    STA_CHANGES changes;
    TDB_NETLIST* nl = current_netlist();
    STATE& st = state();
    if (!nl) {
        // Dropping the results also keeps the next update from comparing against a netlist that is
        // gone.
        sta_clear_results();
        return changes;
    }
    std::vector<int32_t> order;
    std::vector<int32_t> loops, endpoints;
    std::vector<bool> cut;
    // The order does not depend on delays, so one order and one set of cuts serve all corners.
    order_nodes(*nl, order, loops, cut);
    std::vector<CORNER_RESULT> results;
    bool first = true;
    for (const TDB_TIMING_MODEL& m : corners_to_analyse(*nl)) {
        CORNER_RESULT r;
        r.model = m;
        r.slot = nl->get_corner_manager()->get_internal_corner(m)->get_slot();
        // Which nodes are endpoints depends on edges and clocks and not on delays, so collecting
        // them in the first corner is enough.
        analyse_corner(*nl, order, cut, r, first ? &endpoints : nullptr);
        first = false;
        const STA_DO_LONG_OR_SHORT_PATH_ANALYSIS kind = path_kind(m);
        // The analysis always computes both checks; the one not asked for is blanked here. Arrival
        // and required times stay, so queries that read them directly still see both sides.
        if (!(kind & STA_LONG_PATH)) {
            std::fill(r.node_setup.begin(), r.node_setup.end(), TDB_SLACK_UNCONSTRAINED);
            std::fill(r.edge_setup.begin(), r.edge_setup.end(), TDB_SLACK_UNCONSTRAINED);
            r.wns_setup.clear();
        }
        if (!(kind & STA_SHORT_PATH)) {
            std::fill(r.node_hold.begin(), r.node_hold.end(), TDB_SLACK_UNCONSTRAINED);
            std::fill(r.edge_hold.begin(), r.edge_hold.end(), TDB_SLACK_UNCONSTRAINED);
            r.wns_hold.clear();
        }
        results.push_back(std::move(r));
    }
    // Corners are compared by position and ids by index, so the tables must have equal sizes.
    const bool comparable = st.netlist == nl && st.node_count == nl->get_node_count() &&
                            st.edge_count == nl->get_edge_count() && st.corners.size() == results.size();
    changes.full = !comparable;
    for (int32_t id = 0; id < nl->get_node_count(); ++id) {
        if (!nl->get_node(id)) continue;
        bool differ = !comparable;
        // When the results are not comparable, differ is already true and the loop is skipped;
        // that keeps the old tables from being indexed with ids they may not have.
        for (size_t k = 0; k < results.size() && !differ; ++k)
            differ = st.corners[k].node_setup[id] != results[k].node_setup[id] || st.corners[k].node_hold[id] != results[k].node_hold[id];
        if (differ) changes.nodes.push_back(id);
    }
    for (int32_t id = 0; id < nl->get_edge_count(); ++id) {
        if (!nl->get_edge(id)) continue;
        bool differ = !comparable;
        for (size_t k = 0; k < results.size() && !differ; ++k)
            differ = st.corners[k].edge_setup[id] != results[k].edge_setup[id] || st.corners[k].edge_hold[id] != results[k].edge_hold[id];
        if (differ) changes.edges.push_back(id);
    }
    // Stored after both comparisons, which still need the old results.
    st.netlist = nl;
    st.cookie = nl->get_cookie();
    st.node_count = nl->get_node_count();
    st.edge_count = nl->get_edge_count();
    st.corners = std::move(results);
    st.loop_nodes = std::move(loops);
    st.endpoints = std::move(endpoints);
    return changes;
}

// Runs the same full update whatever force says; without a netlist it returns false and leaves the
// results alone.
bool sta_full_update_timing(bool force)
{
    HOST::journal("sta_full_update_timing", force);
    if (!current_netlist()) return false;
    sta_update_timing();
    return HOST::verdict("sta_full_update_timing", true);
}

bool sta_is_timing_up_to_date()
{
    const TDB_NETLIST* nl = current_netlist();
    // Both tests are needed: the pointer tells another netlist, the cookie a change to the same
    // one.
    return nl && state().netlist == nl && state().cookie == nl->get_cookie();
}

// Clearing the pointer is what invalidates the results; the cookie and the counts may keep old
// values because they are read along with it. The chosen corners stay.
void sta_clear_results()
{
    STATE& st = state();
    st.netlist = nullptr;
    st.corners.clear();
    st.loop_nodes.clear();
    st.endpoints.clear();
}

int32_t sta_get_node_setup_slack(const TDB_NODE* node, const TDB_CORNER* corner)
{
    const CORNER_RESULT* r = result_for(corner);
    // An id past the table belongs to a node added since the last update; it reads as
    // unconstrained, as does a corner that was not analysed.
    if (!r || !node || static_cast<size_t>(node->get_id()) >= r->node_setup.size()) return TDB_SLACK_UNCONSTRAINED;
    return r->node_setup[node->get_id()];
}

int32_t sta_get_node_hold_slack(const TDB_NODE* node, const TDB_CORNER* corner)
{
    const CORNER_RESULT* r = result_for(corner);
    if (!r || !node || static_cast<size_t>(node->get_id()) >= r->node_hold.size()) return TDB_SLACK_UNCONSTRAINED;
    return r->node_hold[node->get_id()];
}

int32_t sta_get_edge_setup_slack(const TDB_EDGE* edge, const TDB_CORNER* corner)
{
    const CORNER_RESULT* r = result_for(corner);
    if (!r || !edge || static_cast<size_t>(edge->get_id()) >= r->edge_setup.size()) return TDB_SLACK_UNCONSTRAINED;
    return r->edge_setup[edge->get_id()];
}

int32_t sta_get_edge_hold_slack(const TDB_EDGE* edge, const TDB_CORNER* corner)
{
    const CORNER_RESULT* r = result_for(corner);
    if (!r || !edge || static_cast<size_t>(edge->get_id()) >= r->edge_hold.size()) return TDB_SLACK_UNCONSTRAINED;
    return r->edge_hold[edge->get_id()];
}

namespace {

// The member pointer selects the table, and `unset` must be the sentinel that table was started
// with. On false, out is left untouched. The index uses the netlist's present clock count, which
// has to match the one at the last update.
bool lookup(const std::vector<int64_t> CORNER_RESULT::*field, int64_t unset, const TDB_NODE* node, int clock,
            int64_t& out, const TDB_CORNER* corner)
{
    const CORNER_RESULT* r = result_for(corner);
    const TDB_NETLIST* nl = current_netlist();
    if (!r || !node || !nl || clock < 0 || static_cast<size_t>(clock) >= nl->get_clocks().size()) return false;
    const size_t i = static_cast<size_t>(node->get_id()) * nl->get_clocks().size() + static_cast<size_t>(clock);
    if (i >= (r->*field).size() || (r->*field)[i] == unset) return false;
    out = (r->*field)[i];
    return true;
}

} // namespace

bool sta_get_node_arrival(const TDB_NODE* node, int clock, bool max, int64_t& out, const TDB_CORNER* corner)
{
    return max ? lookup(&CORNER_RESULT::arr_max, UNSET_LATE, node, clock, out, corner)
               : lookup(&CORNER_RESULT::arr_min, UNSET_EARLY, node, clock, out, corner);
}

bool sta_get_node_required(const TDB_NODE* node, int clock, bool setup, int64_t& out, const TDB_CORNER* corner)
{
    // The sentinels are swapped compared with arrivals, because a setup requirement is a minimum
    // and a hold requirement a maximum.
    return setup ? lookup(&CORNER_RESULT::req_max, UNSET_EARLY, node, clock, out, corner)
                 : lookup(&CORNER_RESULT::req_min, UNSET_LATE, node, clock, out, corner);
}

bool sta_get_clock_arrival(const TDB_NODE* node, int clock, bool max, int64_t& out, const TDB_CORNER* corner)
{
    return max ? lookup(&CORNER_RESULT::clk_max, UNSET_LATE, node, clock, out, corner)
               : lookup(&CORNER_RESULT::clk_min, UNSET_EARLY, node, clock, out, corner);
}

// Setup slack of one node by launch clock, the worst over the corners visited. sta_get_wns_map is
// keyed by capture clock instead, so the two maps cannot be matched key by key.
std::map<int, int32_t> sta_get_node_wns_map(const TDB_NODE* node, bool over_all_corners)
{
    HOST::journal("sta_get_node_wns_map", node ? node->get_id() : -1, over_all_corners);
    std::map<int, int32_t> out;
    const TDB_NETLIST* nl = current_netlist();
    const STATE& st = state();
    if (!node || !nl || st.netlist != nl) return out;
    // Null when the current corner was not analysed; without over_all_corners the map then comes
    // out empty.
    const CORNER_RESULT* current = result_for(nullptr);
    const size_t nc = nl->get_clocks().size();
    for (const CORNER_RESULT& r : st.corners) {
        if (!over_all_corners && &r != current) continue;
        for (size_t c = 0; c < nc; ++c) {
            const size_t i = static_cast<size_t>(node->get_id()) * nc + c;
            if (r.arr_max[i] == UNSET_LATE || r.req_max[i] == UNSET_EARLY) continue;
            const int32_t s = clamp_slack(r.req_max[i] - r.arr_max[i]);
            auto it = out.emplace(static_cast<int>(c), s).first;
            it->second = std::min(it->second, s);
        }
    }
    return out;
}

int32_t sta_get_node_worst_hold_slack(const TDB_NODE* node, bool over_all_corners)
{
    HOST::journal("sta_get_node_worst_hold_slack", node ? node->get_id() : -1, over_all_corners);
    if (!over_all_corners) return sta_get_node_hold_slack(node, nullptr);
    int32_t worst = TDB_SLACK_UNCONSTRAINED;
    const TDB_NETLIST* nl = current_netlist();
    if (!nl || !node) return worst;
    // Walks the loaded corners; one that was not analysed answers unconstrained, which cannot
    // lower the minimum.
    for (const auto& c : nl->get_corner_manager()->get_corners()) worst = std::min(worst, sta_get_node_hold_slack(node, c.get()));
    return worst;
}

// Covers the current corner alone; sta_get_design_wns takes the worst over the analysed corners.
// The map is empty without a result.
std::map<int, int32_t> sta_get_wns_map()
{
    HOST::journal("sta_get_wns_map");
    const CORNER_RESULT* r = result_for(nullptr);
    return r ? r->wns_setup : std::map<int, int32_t>();
}

std::map<int, int32_t> sta_get_worst_hold_slack_map()
{
    const CORNER_RESULT* r = result_for(nullptr);
    return r ? r->wns_hold : std::map<int, int32_t>();
}

int32_t sta_get_design_wns()
{
    int32_t worst = TDB_SLACK_UNCONSTRAINED;
    // The corner list is empty after a clear, so having no netlist on either side also ends in the
    // unconstrained value.
    if (state().netlist != current_netlist()) return worst;
    for (const CORNER_RESULT& r : state().corners)
        for (const auto& kv : r.wns_setup) worst = std::min(worst, kv.second);
    return worst;
}

int32_t sta_get_design_worst_hold_slack()
{
    int32_t worst = TDB_SLACK_UNCONSTRAINED;
    if (state().netlist != current_netlist()) return worst;
    for (const CORNER_RESULT& r : state().corners)
        for (const auto& kv : r.wns_hold) worst = std::min(worst, kv.second);
    return worst;
}

std::vector<int32_t> sta_get_timing_endpoints()
{
    HOST::journal("sta_get_timing_endpoints");
    // Works on a copy, so the caller may change the list without touching the stored results.
    std::vector<int32_t> e = state().netlist == current_netlist() ? state().endpoints : std::vector<int32_t>();
    std::sort(e.begin(), e.end());
    return e;
}

std::vector<int32_t> sta_get_loop_nodes() { return state().netlist == current_netlist() ? state().loop_nodes : std::vector<int32_t>(); }

// Analyses the current corner and writes the slacks onto the edges themselves. The stored results,
// the chosen corners and their path kinds play no part and stay unchanged, so the sta_get
// functions still answer from the last full update.
bool sta_perform_quick_timing_analysis(bool min_analysis)
{
    HOST::journal("sta_perform_quick_timing_analysis", min_analysis);
    TDB_NETLIST* nl = current_netlist();
    if (!nl || !nl->get_corner_manager()->get_current_internal_corner()) return false;
    std::vector<int32_t> order, loops;
    std::vector<bool> cut;
    order_nodes(*nl, order, loops, cut);
    CORNER_RESULT r;
    r.model = nl->get_corner_manager()->get_current_internal_corner()->get_model();
    r.slot = nl->get_current_slot();
    analyse_corner(*nl, order, cut, r, nullptr);
    for (int32_t id = 0; id < nl->get_edge_count(); ++id)
        if (TDB_EDGE* e = nl->get_edge(id)) e->set_slack(min_analysis ? r.edge_hold[id] : r.edge_setup[id]);
    return HOST::verdict("sta_perform_quick_timing_analysis", true);
}

void sta_set_corners_for_analysis(const std::vector<TDB_TIMING_MODEL>& models)
{
    // No kinds given means both checks for each model.
    sta_set_corners_for_analysis(models, {});
}

void sta_set_corners_for_analysis(const std::vector<TDB_TIMING_MODEL>& models,
                                  const std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS>& kinds)
{
    HOST::journal("sta_set_corners_for_analysis", models.size(), kinds.size());
    STATE& st = state();
    // Set even for an empty list, which is how choosing nothing differs from never choosing. The
    // stored slacks stay until the next update.
    st.corners_chosen = true;
    st.chosen = models;
    st.kinds = kinds;
}

std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS> sta_get_long_or_short_path_types()
{
    HOST::journal("sta_get_long_or_short_path_types");
    std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS> out;
    const TDB_NETLIST* nl = current_netlist();
    if (nl)
        for (const TDB_TIMING_MODEL& m : corners_to_analyse(*nl)) out.push_back(path_kind(m));
    return out;
}

std::vector<TDB_TIMING_MODEL> sta_get_relevant_timing_models(const void* cmp, DEV_PART_ENUM part)
{
    (void)cmp;
    HOST::journal("sta_get_relevant_timing_models", static_cast<int>(part));
    std::vector<TDB_TIMING_MODEL> out = TDB_TIMING_MODEL::get_list_of_timing_models();
    // A generic or invalid part has no family or speed to fill in, and the list is returned as it
    // is.
    if (part != DEV_PART_GENERIC && dstr_is_valid_dev_part_enum(part))
        for (TDB_TIMING_MODEL& m : out) {
            m.set_field(TDB_TIMING_MODEL::FAMILY, DEV_PART_MANAGER::get_family_of(part));
            m.set_field(TDB_TIMING_MODEL::SPEED, DEV_PART_MANAGER::get_speed_of(part));
        }
    return out;
}

std::vector<TDB_TIMING_MODEL> sta_get_default_timing_models(bool with_hold_only_corners, const void* cmp)
{
    HOST::journal("sta_get_default_timing_models", with_hold_only_corners);
    const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(cmp, DAT_TIMING_MODEL_SLOW);
    const TDB_TIMING_MODEL fast = TDB_TIMING_MODEL::create_default_timing_model(cmp, DAT_TIMING_MODEL_FAST);
    std::vector<TDB_TIMING_MODEL> out = {slow, fast};
    if (with_hold_only_corners) {
        // The extra corner is the fast model at the slow model's temperature, marked for hold
        // alone. It comes last, so the slow and fast corners keep positions 0 and 1.
        TDB_TIMING_MODEL hot_fast = fast;
        hot_fast.set_field(TDB_TIMING_MODEL::TEMPERATURE, slow.get_temperature());
        hot_fast.set_hold_only_corner(true);
        out.push_back(hot_fast);
    }
    return out;
}

void sta_mark_sccs_as_potentially_stale() { HOST::journal("sta_mark_sccs_as_potentially_stale"); }

void sta_debug_remember_last_traversal_settings()
{
    HOST::journal("sta_debug_remember_last_traversal_settings");
    STATE& st = state();
    // Saves the settings and not the results; a second call overwrites the first.
    st.remembered = true;
    st.remembered_chosen = st.corners_chosen;
    st.remembered_models = st.chosen;
    st.remembered_kinds = st.kinds;
}

bool sta_debug_restore_last_traversal_settings_and_refresh()
{
    HOST::journal("sta_debug_restore_last_traversal_settings_and_refresh");
    STATE& st = state();
    // With nothing remembered the present settings stay, and the refresh still runs. The settings
    // are restored even if the function then returns false for lack of a netlist.
    if (st.remembered) {
        st.corners_chosen = st.remembered_chosen;
        st.chosen = st.remembered_models;
        st.kinds = st.remembered_kinds;
    }
    if (!current_netlist()) return false;
    sta_update_timing();
    return true;
}

// A negative slack is valid; just the two marker values are refused. clamp_slack keeps computed
// slacks off the unconstrained one.
bool STA_KX2::is_valid_slack_for_tdc(int32_t slack) { return slack != TDB_SLACK_UNCONSTRAINED && slack != TDB_SLACK_NONE; }
bool STA_KX2::is_valid_slack_for_signoff(int32_t slack) { return is_valid_slack_for_tdc(slack); }

std::vector<TDB_TIMING_MODEL> sta_get_corners()
{
    HOST::journal("sta_get_corners");
    const TDB_NETLIST* nl = current_netlist();
    return nl ? corners_to_analyse(*nl) : std::vector<TDB_TIMING_MODEL>();
}

// Hashes what an analysis reads: nodes, edges, the delays of each loaded corner, clocks and I/O
// delays. Equal inputs give equal cookies, and 0 means there is no netlist. `all` is journalled
// and does not change the hash.
uint64_t sta_debug_compute_incoming_tdb_netlist_cookie(bool all)
{
    HOST::journal("sta_debug_compute_incoming_tdb_netlist_cookie", all);
    const TDB_NETLIST* nl = current_netlist();
    if (!nl) return 0;
    uint64_t h = 1469598103934665603ull;
    // The id goes into the hash, so the same nodes under other ids give another value although
    // gaps are skipped.
    for (int32_t id = 0; id < nl->get_node_count(); ++id)
        if (const TDB_NODE* n = nl->get_node(id)) h = mix(mix(mix(h, static_cast<uint64_t>(id)), n->get_flags()), n->get_atom_id());
    for (int32_t id = 0; id < nl->get_edge_count(); ++id) {
        const TDB_EDGE* e = nl->get_edge(id);
        if (!e) continue;
        h = mix(mix(mix(mix(h, static_cast<uint64_t>(id)), static_cast<uint64_t>(e->get_src_node_id())),
                    static_cast<uint64_t>(e->get_dst_node_id())), e->get_flags());
        for (const auto& c : nl->get_corner_manager()->get_corners())
            for (int32_t d : e->get_slot_delays(c->get_slot())) h = mix(h, static_cast<uint32_t>(d));
    }
    for (const TDB_CLOCK& c : nl->get_clocks())
        h = mix(mix(mix(h, static_cast<uint64_t>(c.period_ps)), static_cast<uint64_t>(c.source_node)),
                static_cast<uint64_t>(c.uncertainty_ps));
    // The direction is folded into the lowest bit of the minimum, so an input and an output delay
    // with equal numbers hash differently.
    for (const TDB_IO_DELAY& io : nl->get_io_delays())
        h = mix(mix(mix(mix(h, static_cast<uint64_t>(io.node)), static_cast<uint64_t>(io.clock)),
                    static_cast<uint64_t>(io.max_ps)),
                static_cast<uint64_t>(io.min_ps) ^ (io.output ? 1u : 0u));
    return h;
}

uint64_t sta_debug_compute_outgoing_slack_cookie(bool all)
{
    HOST::journal("sta_debug_compute_outgoing_slack_cookie", all);
    uint64_t h = 1469598103934665603ull;
    // Results of another netlist give 0, the same answer as the incoming cookie gives without a
    // netlist.
    if (state().netlist != current_netlist()) return 0;
    for (const CORNER_RESULT& r : state().corners) {
        for (int32_t v : r.node_setup) h = mix(h, static_cast<uint32_t>(v));
        for (int32_t v : r.node_hold) h = mix(h, static_cast<uint32_t>(v));
        for (int32_t v : r.edge_setup) h = mix(h, static_cast<uint32_t>(v));
        for (int32_t v : r.edge_hold) h = mix(h, static_cast<uint32_t>(v));
    }
    return h;
}

// ---------------------------------------------------------------------------
// Slack calculator.

void STA_SLACK_CALCULATOR::set_analysis_types(int types, const std::vector<TDB_TIMING_MODEL>& models, bool flag)
{
    HOST::journal("STA_SLACK_CALCULATOR::set_analysis_types", types, models.size(), flag);
    // Keeps the two low bits, so 7 is stored as 3; each corner later reduces this further to the
    // checks it was analysed for.
    m_types = types & 3;
    // From here on only the listed models are visited, and an empty list visits none.
    m_all_models = false;
    m_models = models;
}

namespace {

// Corners of the last analysis a calculator visits, with their results.
template <class F>
void for_each_visited_corner(int types, bool all, const std::vector<TDB_TIMING_MODEL>& models, F f)
{
    TDB_NETLIST* nl = current_netlist();
    // Visits stored results, so sta_update_timing has to run first; otherwise the callback is
    // never reached.
    if (!nl || state().netlist != nl) return;
    for (size_t k = 0; k < state().corners.size(); ++k) {
        const CORNER_RESULT& r = state().corners[k];
        bool wanted = all;
        for (const TDB_TIMING_MODEL& m : models) wanted = wanted || m == r.model;
        if (!wanted) continue;
        TDB_CORNER* corner = nl->get_corner_manager()->get_internal_corner(r.model);
        // The checks both sides want: asking for both on a corner analysed for long paths leaves
        // long paths. It can be 0, and then no slack is offered.
        const int kind = path_kind(r.model) & types;
        f(*nl, r, corner, kind);
    }
}

// The callback filters first; the return value lets callers add up the slacks accepted.
int offer(STA_SLACK_CALCULATOR_CALLBACK_BASE& cb, const STA_SLACK_CALCULATOR_HELPER& h)
{
    if (!cb.is_valid_slack(h)) return 0;
    cb.callback_on_valid_slack(h);
    return 1;
}

} // namespace

// Offers the callback one slack per corner, check and clock combination, and returns how many it
// accepted. The values come from the stored arrival and required times, with delays read from the
// netlist.
int STA_SLACK_CALCULATOR::iterate_over_node_slacks(STA_SLACK_CALCULATOR_CALLBACK_BASE& callback, const TDB_NODE* node,
                                                    bool a, bool b) const
{
    (void)a;
    (void)b;
    int count = 0;
    if (!node) return 0;
    for_each_visited_corner(m_types, m_all_models, m_models, [&](const TDB_NETLIST& nl, const CORNER_RESULT& r, TDB_CORNER* corner, int kind) {
        const size_t nc = nl.get_clocks().size();
        const int32_t v = node->get_id();
        auto at = [nc](int32_t n, size_t c) { return static_cast<size_t>(n) * nc + c; };
        STA_SLACK_CALCULATOR_HELPER h;
        h.m_corner = corner;
        h.m_dst = node;
        // At a register input: one slack per launch and capture clock.
        const TDB_EDGE* check = nullptr;
        if (node->is_register_input())
            for (TDB_EDGE_ITER it = nl.begin_clock_edges(node); !it.at_end() && !check; ++it)
                if ((*it)->is_register_arc()) check = *it;
        for (size_t cl = 0; cl < nc; ++cl) {
            const int64_t late = r.arr_max[at(v, cl)], early = r.arr_min[at(v, cl)];
            h.m_src_clock = static_cast<int>(cl);
            if (check) {
                const int32_t u = check->get_src_node_id();
                const int64_t setup = check->get_delay(&nl, true, TDB_WORST, corner), hold = check->get_delay(&nl, false, TDB_WORST, corner);
                for (size_t cc = 0; cc < nc; ++cc) {
                    // A capture clock that does not reach this register has no slack to offer.
                    if (r.clk_max[at(u, cc)] == UNSET_LATE) continue;
                    int64_t srel, hrel;
                    clock_relation(nl.get_clocks()[cl].period_ps, nl.get_clocks()[cc].period_ps, srel, hrel);
                    h.m_dst_clock = static_cast<int>(cc);
                    if ((kind & STA_LONG_PATH) && late != UNSET_LATE) {
                        h.m_kind = STA_LONG_PATH;
                        h.m_slack = clamp_slack(srel + r.clk_max[at(u, cc)] - setup - late);
                        count += offer(callback, h);
                    }
                    if ((kind & STA_SHORT_PATH) && early != UNSET_EARLY) {
                        h.m_kind = STA_SHORT_PATH;
                        h.m_slack = clamp_slack(early - (hrel + r.clk_min[at(u, cc)] + hold));
                        count += offer(callback, h);
                    }
                }
                // A register input has been dealt with per capture clock; going on would offer it
                // again from its merged required time.
                continue;
            }
            // The required time is already merged over the capture clocks, so no single one can be
            // named.
            h.m_dst_clock = -1;
            if ((kind & STA_LONG_PATH) && late != UNSET_LATE && r.req_max[at(v, cl)] != UNSET_EARLY) {
                h.m_kind = STA_LONG_PATH;
                h.m_slack = clamp_slack(r.req_max[at(v, cl)] - late);
                count += offer(callback, h);
            }
            if ((kind & STA_SHORT_PATH) && early != UNSET_EARLY && r.req_min[at(v, cl)] != UNSET_LATE) {
                h.m_kind = STA_SHORT_PATH;
                h.m_slack = clamp_slack(early - r.req_min[at(v, cl)]);
                count += offer(callback, h);
            }
        }
    });
    return count;
}

// Offers the slacks of the paths through one edge. Excluded and clock network edges carry no data
// path, so they count 0.
int STA_SLACK_CALCULATOR::iterate_over_edge_slacks(STA_SLACK_CALCULATOR_CALLBACK_BASE& callback, const TDB_EDGE* edge) const
{
    int count = 0;
    if (!edge || edge->is_excluded() || edge->is_clock_network()) return 0;
    for_each_visited_corner(m_types, m_all_models, m_models, [&](const TDB_NETLIST& nl, const CORNER_RESULT& r, TDB_CORNER* corner, int kind) {
        const size_t nc = nl.get_clocks().size();
        auto at = [nc](int32_t n, size_t c) { return static_cast<size_t>(n) * nc + c; };
        const TDB_NODE* dst = edge->get_dst_node(&nl);
        if (edge->is_register_arc() && !dst->is_register_output()) {
            // A check arc: the slacks of the register input it checks.
            STA_SLACK_CALCULATOR one;
            // Narrowed to this corner and its checks, because the node iteration visits corners
            // itself. Left at all models, 3 corners would be visited 3 times each.
            one.m_types = kind;
            one.m_all_models = false;
            one.m_models = {r.model};
            count += one.iterate_over_node_slacks(callback, dst, false, true);
            return;
        }
        const bool launch = edge->is_register_arc();
        const int32_t u = edge->get_src_node_id(), w = edge->get_dst_node_id();
        const int64_t hi = edge->get_delay(&nl, true, TDB_WORST, corner), lo = edge->get_delay(&nl, false, TDB_WORST, corner);
        STA_SLACK_CALCULATOR_HELPER h;
        h.m_corner = corner;
        h.m_src = edge->get_src_node(&nl);
        h.m_dst = dst;
        for (size_t c = 0; c < nc; ++c) {
            h.m_src_clock = static_cast<int>(c);
            // A launch arc begins at a clock pin, which has a clock arrival; other edges begin
            // with a data arrival. This is the same choice as for the edge slacks in
            // analyse_corner.
            const int64_t a_late = launch ? r.clk_max[at(u, c)] : r.arr_max[at(u, c)];
            const int64_t a_early = launch ? r.clk_min[at(u, c)] : r.arr_min[at(u, c)];
            if ((kind & STA_LONG_PATH) && a_late != UNSET_LATE && r.req_max[at(w, c)] != UNSET_EARLY) {
                h.m_kind = STA_LONG_PATH;
                h.m_slack = clamp_slack(r.req_max[at(w, c)] - hi - a_late);
                count += offer(callback, h);
            }
            if ((kind & STA_SHORT_PATH) && a_early != UNSET_EARLY && r.req_min[at(w, c)] != UNSET_LATE) {
                h.m_kind = STA_SHORT_PATH;
                h.m_slack = clamp_slack(a_early + lo - r.req_min[at(w, c)]);
                count += offer(callback, h);
            }
        }
    });
    return count;
}

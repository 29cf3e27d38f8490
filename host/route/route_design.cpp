// The router's outline (route_design):
//   1. flatten the route graph and collect the nets with their candidate
//      pins; unplaced or pinless ends fail the run here;
//   2. negotiate: each pass reroutes every net that touches an overused
//      element (all nets in the first pass; a net with many sinks keeps its
//      branches that are clear of overuse), one sink at a time with A*
//      from the net's partial tree, within the net's box first; an element's cost is its base cost plus
//      its history, scaled by the present congestion (a large design's
//      one-tile wires cost more, see LARGE_DESIGN_SINKS); after each pass the
//      history of overused elements grows and so does the present factor;
//      no element of a tree drives more core-fabric fanouts than its
//      kind's limit (a full element is no start for a new branch);
//   3. stop when no element carries two nets, or fail after the last pass
//      (or once many passes no longer lower a wide overuse) naming what is
//      still shared, and any boundary that more nets must
//      cross than elements cross it (then no routing exists at all);
//   4. on success replace the routing forest's contents with one tree per
//      net, through the modifier.
#include "route/route.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include "cfg.h"
#include "gen/gen_progress.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "route/route_nets.h"
#include "route/route_timing.h"

namespace HOST {

using namespace ROUTE;

namespace {

constexpr std::size_t MAX_PROBLEMS = 20;

// The last few conflicts sit where a busy LAB's own nets and the nets
// passing it want the same few wires (at a die edge, where fewer wires
// reach it): they wander from wire to wire for many passes, which are
// cheap by then. (32 copies of picorv32 on the largest part, as the main
// job places them, have 16 shared elements left after 50 passes and
// route after 67.)
constexpr int MAX_ITERATIONS = 100;
constexpr std::size_t MAX_SHORTFALLS = 4;   // of those, boundaries that no routing can cross

// A design with this many routed connections is routed as a large one.
// Its wires fill most of the die, the one-tile wires first (a tree's
// first and last hops favour them): they cost what a four-tile wire costs
// there (when it is also dense, it takes the dense prices below), and a
// stronger distance bound keeps the long congested passes cheaper. Its history grows at half the usual rate and its present
// factor by 30 % a pass: a heavier history makes every search of a
// congested pass wander (it weighs the costs far above the distance
// bound) without settling the conflicts sooner, and at 15 % a pass the
// overuse takes half as many passes again to fall as far. (14 copies of
// picorv32 on the largest part route in 14 passes instead of 20.)
constexpr std::size_t LARGE_DESIGN_SINKS = 100000;
constexpr float LARGE_SHORT_WIRE_COST = 2.0f;
constexpr int LARGE_ASTAR_PERCENT = 150;
constexpr int LARGE_HISTORY_PERCENT = 50;
constexpr int LARGE_PRESENT_GROWTH_PERCENT = 130;
// A large design's conflicts gather in crowded corners (die edges, busy
// LABs): a net that keeps sharing may widen its box much further, so it
// can leave the corner, and late in the negotiation, where every free way
// into a busy LAB is held by nets that are themselves legal, those nets
// are rerouted too (any with a wire starting within a tile of an overused
// element). (32 copies of picorv32 on the largest part otherwise plateau
// at a few hundred overused elements from pass 25 on; with both, a handful
// is left after 50 passes.)
constexpr int LARGE_SHARING_GROWTH = 100;
constexpr int LATE_NEIGHBOURHOOD_TILES = 1;

// A design whose connections outnumber half the die's wires fills
// the one-tile wires and the busy LABs' input wires first. There one-tile
// wires cost more than a four-tile one (they are the only short way into a
// neighbour's inputs), long wires about what a four-tile one does (32
// copies of picorv32 on the largest part leave three quarters of the long
// wires unused at the large-design prices, while their one- and four-tile
// wires carry nearly all the overuse). A smaller one's history
// grows lightly (a heavy one walls off busy LABs and sends the nets that
// pass them on long detours) and the present factor slowly: once it far
// outweighs the base costs, every conflict buys a free detour of any
// length, the trees double in wire and the overuse climbs again, moving
// around instead of settling. Growing it by 15 % a pass leaves history
// time to sort the conflicts (two copies of picorv32 on the medium part
// then route within 50 passes from 8 of 9 placements, against 2 of 9 at
// 30 % with the lighter history).
constexpr float DENSE_WIRE_COST[4] = {2.5f, 2.0f, 2.0f, 2.2f};   // one, four, eight, twelve tiles
constexpr int DENSE_HISTORY_PERCENT = 60;
constexpr int SLOW_PRESENT_GROWTH_PERCENT = 115;

struct SETTINGS {
    int max_iterations = MAX_ITERATIONS;
    int stall_passes = 10;
    int bbox_margin = 3;
    int sharing_growth = 9;          // how far sharing alone widens a net's box beyond its first margin
    bool reroute_neighbours = false; // late passes also reroute the legal nets next to overused elements
    float present_start = 0.5f, present_growth = 1.5f, history = 1.0f, astar = 1.2f;
};

int setting(int given, const char* name, int fallback, int lo, int hi)
{
    const int v = given >= 0 ? given : cfg_get_int_value(name, fallback);
    return std::min(hi, std::max(lo, v));
}

SETTINGS settings_of(const ROUTER_OPTIONS& o, bool large, bool dense)
{
    SETTINGS s;
    s.max_iterations = setting(o.max_iterations, "host_route_max_iterations", MAX_ITERATIONS, 1, 100000);
    s.stall_passes = setting(o.stall_passes, "host_route_stall_passes", 10, 0, 100000);
    s.bbox_margin = setting(o.bbox_margin, "host_route_bbox_margin", 3, 0, 10000);
    s.present_start = setting(o.present_start, "host_route_present_start", 50, 0, 100000) / 100.0f;
    // A factor that does not grow would never settle a conflict.
    s.present_growth = setting(o.present_growth, "host_route_present_growth",
                               large ? LARGE_PRESENT_GROWTH_PERCENT : dense ? SLOW_PRESENT_GROWTH_PERCENT : 150, 101, 100000) / 100.0f;
    s.history = setting(o.history_factor, "host_route_history_factor",
                        large ? LARGE_HISTORY_PERCENT : dense ? DENSE_HISTORY_PERCENT : 100, 0, 100000) / 100.0f;
    s.astar = setting(o.astar_factor, "host_route_astar_factor", large ? LARGE_ASTAR_PERCENT : 120, 0, 1000) / 100.0f;
    if (large) {
        s.sharing_growth = LARGE_SHARING_GROWTH;
        s.reroute_neighbours = true;
    }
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
    ROUTER(const GRAPH& g, const NETS& nets, const SETTINGS& s, ROUTE_TIMING* timing = nullptr)
        : m_g(g), m_nets(nets), m_s(s), m_node(g.size), m_routes(nets.nets.size()),
          m_margin(nets.nets.size(), s.bbox_margin), m_timing(timing)
    {
        tbb::parallel_for(tbb::blocked_range<uint32_t>(0, g.size, 1 << 14), [&](const tbb::blocked_range<uint32_t>& r) {
            for (uint32_t n = r.begin(); n != r.end(); ++n) {
                NODE& i = m_node[n];
                i.base_cost = g.base_cost[n];
                i.x0 = g.x0[n];
                i.y0 = g.y0[n];
                i.x1 = g.x1[n];
                i.y1 = g.y1[n];
                i.node_class = g.node_class[n];
                i.blocked = g.blocked[n];
                i.fabric = g.fabric[n];
                if (timing) i.delay_cost = timing->delay_cost(n);
            }
        });
        for (uint32_t n : nets.terminals) m_node[n].terminal = 1;
        for (const TEPI_ON_WIRE& t : nets.tepis) m_carried_wire[t.atom] = t.wire;
        int width = 1, height = 1;
        for (uint32_t n = 0; n < g.size; ++n) {
            width = std::max<int>(width, g.x1[n] + 1);
            height = std::max<int>(height, g.y1[n] + 1);
        }
        build_cover(width, height);
        m_tiles_w = width;
        m_tiles_h = height;
        m_grid_w = (width + GRID - 1) / GRID;
        m_grid_h = (height + GRID - 1) / GRID;
        m_buckets.assign(static_cast<size_t>(m_grid_w) * static_cast<size_t>(m_grid_h), {});
    }

    // Steps 2 and 3.
    bool negotiate(ROUTER_RESULT& r)
    {
        m_present = m_s.present_start;
        // The least overuse so far and the pass that lowered it by a
        // percent or more. When that many passes bring no such fall while
        // the overused elements still number a hundredth of the nets, the
        // routing will not settle (a design that fills the die's wires
        // stalls there, its late passes taking minutes each); a few shared
        // elements left can take many passes of history to sort out.
        std::size_t best = std::numeric_limits<std::size_t>::max();
        int best_pass = 0;
        for (int pass = 1; pass <= m_s.max_iterations; ++pass) {
            r.iterations = pass;
            m_stats = PASS_STATS{};
            const auto started = std::chrono::steady_clock::now();
            route_pass(pass == 1, r);
            m_stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (!r.problems.empty()) return false;
            if (m_timing) retime();
            const std::size_t over = count_overused();
            report_progress(pass, over);
            if (pass == 1) report_wire_demand();
            if (over == 0) return true;
            if (best == std::numeric_limits<std::size_t>::max() || over + std::max<std::size_t>(1, best / 100) <= best) {
                best = over;
                best_pass = pass;
            }
            if (m_s.stall_passes > 0 && pass - best_pass >= m_s.stall_passes && pass < m_s.max_iterations &&
                100 * over >= m_nets.nets.size()) {
                r.stalled = true;
                return false;
            }
            grow_history();
            // Geometric growth to a cap far above any base cost; history
            // keeps growing past it, so long-shared elements still sort out.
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
        char stats[160];
        std::snprintf(stats, sizeof stats, " (%zu nets rerouted, %zu sinks, %.2fM elements expanded, %.2f s)", m_stats.nets,
                      m_stats.sinks, static_cast<double>(m_stats.expanded) / 1e6, m_stats.seconds);
        report_engine_progress("routing", percent,
                               "pass " + std::to_string(pass) + ": " + std::to_string(over) + " routing elements overused" + stats);
    }

    // After the first pass (each net close to its cheapest tree): the
    // wires its trees take against the wires there are, over the region
    // the nets use and in its busiest cell of the bucket grid.
    void report_wire_demand()
    {
        if (!engine_progress_wanted()) return;
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        for (const NET& net : m_nets.nets) {
            if (net.clock) continue;
            x0 = std::min(x0, net.box.x0);
            y0 = std::min(y0, net.box.y0);
            x1 = std::max(x1, net.box.x1);
            y1 = std::max(y1, net.box.y1);
        }
        std::vector<std::size_t> have(m_buckets.size(), 0), used(m_buckets.size(), 0);
        std::size_t all_have = 0, all_used = 0;
        for (uint32_t n = 0; n < m_g.size; ++n) {
            const NODE& f = m_node[n];
            if (m_g.node_class[n] != NODE_WIRE || f.blocked || f.x0 < x0 || f.y0 < y0 || f.x0 > x1 || f.y0 > y1) continue;
            const std::size_t c = static_cast<std::size_t>(f.y0 / GRID) * static_cast<std::size_t>(m_grid_w) + static_cast<std::size_t>(f.x0 / GRID);
            ++have[c];
            ++all_have;
            used[c] += m_node[n].occ;
            all_used += m_node[n].occ;
        }
        std::size_t hot = 0, cells = 0, over_80 = 0;
        for (std::size_t c = 0; c < have.size(); ++c) {
            if (!have[c]) continue;
            ++cells;
            over_80 += 5 * used[c] > 4 * have[c];
            if (used[c] * have[hot] > used[hot] * have[c]) hot = c;
        }
        char line[300];
        std::snprintf(line, sizeof line,
                      "wire demand after pass 1: %zu of %zu wires (%.0f%%) in X%d-%d Y%d-%d; busiest %d-tile cell X%zu Y%zu: %zu of %zu (%.0f%%); %zu of %zu cells over 80%%",
                      all_used, all_have, all_have ? 100.0 * static_cast<double>(all_used) / static_cast<double>(all_have) : 0.0, x0, x1, y0, y1,
                      GRID, hot % static_cast<std::size_t>(m_grid_w) * GRID, hot / static_cast<std::size_t>(m_grid_w) * GRID, used[hot], have[hot],
                      have[hot] ? 100.0 * static_cast<double>(used[hot]) / static_cast<double>(have[hot]) : 0.0, over_80, cells);
        report_engine_progress("routing", 0, line);
    }

    std::size_t count_overused() const
    {
        std::size_t n = 0;
        for (const NODE& o : m_node) n += o.occ > 1;
        return n;
    }
    bool overused(uint32_t n) const { return m_node[n].occ > 1; }
    float present_factor() const { return m_present; }
    float max_history() const
    {
        float h = 0;
        for (const NODE& o : m_node) h = std::max(h, o.history);
        return h;
    }

private:
    void route_pass(bool first, ROUTER_RESULT& r)
    {
        if (!first && m_s.reroute_neighbours) mark_hot_tiles();
        for (std::size_t i = 0; i < m_nets.nets.size(); ++i) {
            if (!first && !uses_overused(i) && !near_hot_tile(i)) continue;
            ++m_stats.nets;
            const int failed = route_net(i);
            if (failed < 0) continue;
            const NET& net = m_nets.nets[i];
            if (r.problems.size() < MAX_PROBLEMS)
                r.problems.push_back("net " + net.name + ": no path from its driver to sink " +
                                     net.sinks[failed].iterm->get_my_node()->get_string_hpath() + " (" +
                                     net.sinks[failed].iterm->get_wysiwyg_port_name() + ")");
        }
    }

    // Once the overused elements number under a hundredth of the nets:
    // the tiles within LATE_NEIGHBOURHOOD_TILES of one (m_hot empty otherwise).
    void mark_hot_tiles()
    {
        m_hot.clear();
        const std::size_t over = count_overused();
        if (over == 0 || 100 * over >= m_nets.nets.size()) return;
        m_hot.assign(static_cast<std::size_t>(m_tiles_w) * static_cast<std::size_t>(m_tiles_h), 0);
        const int r = LATE_NEIGHBOURHOOD_TILES;
        for (const NODE& d : m_node) {
            if (d.occ <= 1 || d.node_class == NODE_CLOCK_NET) continue;
            for (int y = std::max(0, d.y0 - r); y <= std::min(m_tiles_h - 1, d.y1 + r); ++y)
                for (int x = std::max(0, d.x0 - r); x <= std::min(m_tiles_w - 1, d.x1 + r); ++x)
                    m_hot[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_tiles_w) + static_cast<std::size_t>(x)] = 1;
        }
    }
    // Whether net i has a wire starting on a marked tile (clock trees stay).
    bool near_hot_tile(std::size_t i) const
    {
        if (m_hot.empty() || m_nets.nets[i].clock) return false;
        for (const TREE_EDGE& e : m_routes[i].edges) {
            const NODE& d = m_node[e.node];
            if (d.node_class == NODE_WIRE &&
                m_hot[static_cast<std::size_t>(std::max<int>(0, d.y0)) * static_cast<std::size_t>(m_tiles_w) + static_cast<std::size_t>(std::max<int>(0, d.x0))])
                return true;
        }
        return false;
    }

    bool uses_overused(std::size_t i) const
    {
        for (const TREE_EDGE& e : m_routes[i].edges)
            if (m_node[e.node].occ > 1) return true;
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
            NODE& d = m_node[e.node];
            const bool keep = partial && d.occ <= 1 && (e.parent < 0 || m_node[e.parent].in_tree == m_tree_id);
            --d.occ;
            if (!keep) continue;
            d.in_tree = m_tree_id;
            d.tree_parent = e.parent;
            route.edges[kept++] = e;
        }
        route.edges.resize(kept);
        count_kids(route);
        route.sink_pin.resize(net.sinks.size(), -1);
        for (int32_t& pin : route.sink_pin)
            if (pin >= 0 && m_node[pin].in_tree != m_tree_id) pin = -1;
    }

    // The core-fabric children of each element of the current tree.
    void count_kids(const NET_ROUTE& route)
    {
        for (const TREE_EDGE& e : route.edges) m_node[e.node].tree_kids = 0;
        for (const TREE_EDGE& e : route.edges)
            if (e.parent >= 0 && fabric_edge(static_cast<uint32_t>(e.parent), e.node)) ++m_node[e.parent].tree_kids;
    }

    // Whether element n of the current tree may take no further core-fabric
    // child: it is at its kind's limit (at the net's source when no
    // core-fabric edge leads to it).
    bool full(uint32_t n) const
    {
        const int32_t p = m_node[n].tree_parent;
        const bool source = p < 0 || !fabric_edge(static_cast<uint32_t>(p), n);
        const int limit = source ? m_g.limit_at_source[n] : m_g.limit_inside[n];
        return limit >= 0 && m_node[n].tree_kids >= limit;
    }

    // Routes every sink of net i that is not connected; answers the first
    // sink without a path, or -1.
    int route_net(std::size_t i)
    {
        if (i < m_delay_known.size()) m_delay_known[i] = 0;
        rip_up(i);
        const NET& net = m_nets.nets[i];
        NET_ROUTE& route = m_routes[i];
        // The box grows without bound only for a net that found no path
        // inside it; one that still shares an element widens it by a few
        // tiles, up to a cap, so congested passes keep cheap searches.
        const int margin = m_margin[i];
        const BOX limit = widened(net.box, margin);
        int failed = -1;
        for (std::size_t k = 0; k < net.sinks.size(); ++k) {
            if (net.sinks[k].internal || route.sink_pin[k] >= 0) continue;
            m_crit = m_timing ? m_timing->crit(i, k) : 0.0f;
            ++m_stats.sinks;
            // A sink of a big tree looks first from the tree elements near it.
            if (route.edges.size() > BIG_TREE && search(net, route, k, &limit, true)) continue;
            // From far parts of a big tree, or a detour outside the net's
            // box, only when the near search finds no path (a sink with no
            // tree element near it has no near search: it is no reason to
            // widen the box).
            if (search(net, route, k, &limit, false)) continue;
            grow_box(i, 1 << 14);
            if (!search(net, route, k, nullptr, false)) {
                failed = static_cast<int>(k);
                break;
            }
        }
        if (failed < 0) prune(route);
        for (const TREE_EDGE& e : route.edges) ++m_node[e.node].occ;
        clear_buckets();
        if (failed < 0 && margin == m_margin[i] && uses_overused(i)) grow_box(i, m_s.bbox_margin + m_s.sharing_growth);
        return failed;
    }

    static BOX widened(BOX b, int by)
    {
        b.x0 -= by;
        b.y0 -= by;
        b.x1 += by;
        b.y1 += by;
        return b;
    }

    void grow_box(std::size_t i, int cap) { m_margin[i] = std::max(m_margin[i], std::min(cap, m_margin[i] + std::max(1, m_s.bbox_margin))); }

    // Drops kept branches that no longer lead to a sink.
    void prune(NET_ROUTE& route)
    {
        const uint32_t useful = ++m_tree_id;
        for (int32_t pin : route.sink_pin)
            for (int32_t x = pin; x >= 0 && m_node[x].in_tree != useful; x = m_node[x].tree_parent) m_node[x].in_tree = useful;
        std::size_t kept = 0;
        for (const TREE_EDGE& e : route.edges)
            if (m_node[e.node].in_tree == useful) route.edges[kept++] = e;
        route.edges.resize(kept);
        count_kids(route);
    }

    bool fabric_edge(uint32_t a, uint32_t b) const { return m_node[a].fabric && m_node[b].fabric; }

    float cost(uint32_t n) const
    {
        const NODE& d = m_node[n];
        return (d.base_cost + d.history) * (1.0f + m_present * static_cast<float>(d.occ));
    }
    // What entering element n costs the sink being routed: its delay
    // takes the share of the base cost that the sink's criticality gives;
    // history and present congestion weigh in full, so critical nets
    // negotiate as hard as the others.
    float step_cost(uint32_t n) const
    {
        if (m_crit <= 0) return cost(n);
        const NODE& d = m_node[n];
        const float base = (1.0f - m_crit) * d.base_cost + m_crit * d.delay_cost;
        return (base + d.history) * (1.0f + m_present * static_cast<float>(d.occ));
    }

    // Each sink's delay along its tree as the pass left it; new
    // criticalities from those for the next pass. Only the trees rerouted
    // in the pass have new delays: late passes reroute a few nets of many.
    void retime()
    {
        m_sink_delay.resize(m_nets.nets.size());
        m_delay_known.resize(m_nets.nets.size(), 0);
        m_above.resize(m_g.size, 0.0f);
        for (std::size_t i = 0; i < m_nets.nets.size(); ++i) {
            if (m_delay_known[i]) continue;
            m_delay_known[i] = 1;
            const NET_ROUTE& route = m_routes[i];
            // Parents come before children: an element's parent has its delay when it is read.
            for (const TREE_EDGE& e : route.edges)
                m_above[e.node] = e.parent < 0 ? 0.0f
                                               : m_above[static_cast<uint32_t>(e.parent)] +
                                                     m_timing->delay_to(static_cast<uint32_t>(e.parent), e.node);
            std::vector<float>& delay = m_sink_delay[i];
            delay.assign(m_nets.nets[i].sinks.size(), 0.0f);
            for (std::size_t k = 0; k < delay.size() && k < route.sink_pin.size(); ++k) {
                const int32_t pin = route.sink_pin[k];
                if (pin >= 0) delay[k] = m_above[static_cast<uint32_t>(pin)] + m_timing->delay_to(static_cast<uint32_t>(pin), -1);
            }
        }
        m_timing->update(m_sink_delay);
    }

    // The lookahead: the cheapest a path can be from the element's span to
    // the target's. A signal moves along spans, so each wire brings it at
    // most its length closer along its own axis: the path's base cost is at
    // least the cheapest set of wires of each axis whose lengths add up to
    // the gap on that axis (per wire type, from the graph). A critical sink
    // keeps the looser bound of the cheapest cost per tile, which also
    // bounds its delay term: its wider search finds faster paths (picorv32's
    // worst setup suffered on three of four parts with the tight bound).
    float bound(uint32_t n, const BOX& target) const
    {
        const NODE& i = m_node[n];
        // A clock network element reaches far in one step: no distance bound.
        if (i.node_class == NODE_CLOCK_NET) return 0.0f;
        const int dx = i.x1 < target.x0 ? target.x0 - i.x1 : (i.x0 > target.x1 ? i.x0 - target.x1 : 0);
        const int dy = i.y1 < target.y0 ? target.y0 - i.y1 : (i.y0 > target.y1 ? i.y0 - target.y1 : 0);
        const float wires = m_cover[0][static_cast<std::size_t>(std::min(dx, m_cover_last[0]))] +
                            m_cover[1][static_cast<std::size_t>(std::min(dy, m_cover_last[1]))];
        if (m_crit <= 0) return m_s.astar * wires;
        return m_s.astar * m_g.min_cost_per_tile * static_cast<float>(dx + dy);
    }

    // m_cover[axis][d]: the least base cost of wires of that axis whose
    // lengths add up to at least d tiles (an unbounded knapsack over the
    // graph's wire types), for d up to the die's size.
    void build_cover(int width, int height)
    {
        std::vector<std::pair<int, float>> types[2];   // length, cheapest cost
        for (uint32_t n = 0; n < m_g.size; ++n) {
            if (m_g.node_class[n] != NODE_WIRE) continue;
            const int lx = m_g.x1[n] - m_g.x0[n], ly = m_g.y1[n] - m_g.y0[n];
            if ((lx > 0) == (ly > 0)) continue;
            const int axis = lx > 0 ? 0 : 1;
            const int length = lx > 0 ? lx : ly;
            auto it = std::find_if(types[axis].begin(), types[axis].end(), [&](const std::pair<int, float>& t) { return t.first == length; });
            if (it == types[axis].end())
                types[axis].emplace_back(length, m_g.base_cost[n]);
            else
                it->second = std::min(it->second, m_g.base_cost[n]);
        }
        for (int axis = 0; axis < 2; ++axis) {
            m_cover_last[axis] = axis == 0 ? width : height;
            std::vector<float>& c = m_cover[axis];
            c.assign(static_cast<std::size_t>(m_cover_last[axis]) + 1, 0.0f);
            for (int d = 1; d <= m_cover_last[axis]; ++d) {
                // No wire on this axis: nothing is claimed beyond the graph's cheapest cost per tile.
                float best = m_g.min_cost_per_tile * static_cast<float>(d);
                if (!types[axis].empty()) {
                    best = std::numeric_limits<float>::max();
                    for (const auto& t : types[axis]) best = std::min(best, t.second + c[static_cast<std::size_t>(std::max(0, d - t.first))]);
                }
                c[static_cast<std::size_t>(d)] = best;
            }
        }
    }

    // Tree elements of the net being routed, by grid cell of their span's
    // low corner; elements spanning more than a cell sit in m_wide. A sink
    // of a big tree looks only at the cells near it.
    void bucket(uint32_t n)
    {
        const NODE& i = m_node[n];
        if (i.x1 - i.x0 >= GRID || i.y1 - i.y0 >= GRID) {
            m_wide.push_back(n);
            return;
        }
        const size_t c = static_cast<size_t>(std::max<int>(0, i.y0) / GRID) * static_cast<size_t>(m_grid_w) +
                         static_cast<size_t>(std::max<int>(0, i.x0) / GRID);
        if (m_buckets[c].empty()) m_used_buckets.push_back(c);
        m_buckets[c].push_back(n);
    }
    void fill_buckets(const NET_ROUTE& route)
    {
        clear_buckets();
        for (const TREE_EDGE& e : route.edges) bucket(e.node);
        m_bucketed = route.edges.size();
    }
    void clear_buckets()
    {
        for (size_t c : m_used_buckets) m_buckets[c].clear();
        m_used_buckets.clear();
        m_wide.clear();
        m_bucketed = 0;
    }

    static constexpr std::size_t BIG_TREE = 64;
    static constexpr std::size_t PARTIAL_RIP_UP_SINKS = 8;
    // A cap far above any base or history cost, so the factor keeps
    // separating nets for many passes and the costs stay finite.
    static constexpr float MAX_PRESENT = 1.0e5f;
    static constexpr int NEAR_TILES = 4;
    static constexpr int GRID = 8;   // tiles per side of a bucket cell

    struct ITEM {
        float f, g;
        uint32_t node;
        // A min-heap on f; equal estimates by node id, so runs repeat.
        bool operator<(const ITEM& o) const { return f != o.f ? f > o.f : node > o.node; }
    };

    void push(uint32_t n, float g, int32_t prev, const BOX& target)
    {
        NODE& d = m_node[n];
        d.seen = m_stamp;
        d.best = g;
        d.prev = prev;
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
        for (uint32_t t : m_nets.pin_sets[sink.pins]) m_node[t].target = m_stamp;
        if (!route.edges.empty()) push_carried_branches(net, route, sink);
        if (route.edges.empty()) {
            // While the driver's block has a free output pin, a pin another
            // net holds is no start: pins cost less than wires, so sharing
            // one would stay cheaper than sharing a wire behind the free
            // pin, and the overuse would wander over a full block's pins
            // without settling. The search outside the box may take any.
            const std::vector<uint32_t>& pins = m_nets.pin_sets[net.pins];
            const bool any_free = limit && std::any_of(pins.begin(), pins.end(), [&](uint32_t p) { return m_node[p].occ == 0; });
            for (uint32_t p : pins)
                if (!any_free || m_node[p].occ == 0) push(p, step_cost(p), -1, sink.box);
        } else if (near && route.edges.size() > BIG_TREE) {
            // Only tree elements near the sink: the cells around it, and
            // the wide elements.
            if (m_bucketed == 0) fill_buckets(route);
            for (size_t k = m_bucketed; k < route.edges.size(); ++k) bucket(route.edges[k].node);
            m_bucketed = route.edges.size();
            auto near_sink = [&](uint32_t n) {
                const NODE& i = m_node[n];
                return !i.terminal && sink.box.distance(i.x0, i.y0, i.x1, i.y1) <= NEAR_TILES;
            };
            for (uint32_t n : m_wide)
                if (near_sink(n)) push(n, 0.0f, -1, sink.box);
            const int cx0 = std::max(0, (sink.box.x0 - NEAR_TILES - GRID) / GRID), cx1 = std::min(m_grid_w - 1, (sink.box.x1 + NEAR_TILES) / GRID);
            const int cy0 = std::max(0, (sink.box.y0 - NEAR_TILES - GRID) / GRID), cy1 = std::min(m_grid_h - 1, (sink.box.y1 + NEAR_TILES) / GRID);
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx)
                    for (uint32_t n : m_buckets[static_cast<size_t>(cy) * static_cast<size_t>(m_grid_w) + static_cast<size_t>(cx)])
                        if (near_sink(n)) push(n, 0.0f, -1, sink.box);
            if (m_heap.empty()) return false;
        } else {
            for (const TREE_EDGE& e : route.edges)
                if (!m_node[e.node].terminal) push(e.node, 0.0f, -1, sink.box);   // a pipeline register's wire carries nothing on
            if (m_heap.empty()) return false;
        }
        while (!m_heap.empty()) {
            std::pop_heap(m_heap.begin(), m_heap.end());
            const ITEM it = m_heap.back();
            m_heap.pop_back();
            const NODE& here = m_node[it.node];
            if (it.g > here.best) continue;
            ++m_stats.expanded;
            if (here.target == m_stamp) {
                route.sink_pin[k] = static_cast<int32_t>(it.node);
                commit(route, it.node);
                return true;
            }
            // A tree element at its fanout limit branches no further into
            // the fabric; an element on the new path takes one child.
            const bool at_limit = here.in_tree == m_tree_id
                                      ? full(it.node)
                                      : m_g.limit_at_source[it.node] == 0 || m_g.limit_inside[it.node] == 0;
            // The fanouts' records are far apart in a large graph: ask for
            // all of them before the first is read, so their misses overlap.
            for (uint32_t a = m_g.fanout_start[it.node]; a < m_g.fanout_start[it.node + 1]; ++a)
                __builtin_prefetch(&m_node[m_g.fanouts[a]]);
            for (uint32_t a = m_g.fanout_start[it.node]; a < m_g.fanout_start[it.node + 1]; ++a) {
                const uint32_t m = m_g.fanouts[a];
                const NODE& mi = m_node[m];
                const NODE& md = m_node[m];
                if (md.in_tree == m_tree_id || mi.blocked) continue;
                if (mi.terminal && md.target != m_stamp) continue;
                if (at_limit && m_node[it.node].fabric && mi.fabric) continue;
                switch (mi.node_class) {
                case NODE_OUTPUT_PIN: continue;
                case NODE_DATA_PIN:
                case NODE_CLOCK_PIN:
                    if (md.target != m_stamp) continue;   // a pin leads nowhere but into its block
                    break;
                case NODE_CLOCK_NET:
                    if (!net.clock) continue;
                    break;
                default: break;
                }
                // Clock network elements sit at nominal places: never out of the box.
                if (limit && mi.node_class != NODE_CLOCK_NET && limit->distance(mi.x0, mi.y0, mi.x1, mi.y1) != 0)
                    continue;
                const float g = it.g + step_cost(m);
                if (md.seen != m_stamp || g < md.best) push(m, g, static_cast<int32_t>(it.node), sink.box);
            }
        }
        return false;
    }

    // A block drives a net through one output pin, so a tree grows from
    // what it holds. A register carried on a wire drives out of the wire
    // itself: any fanout of the wire may start a branch, while the wire has
    // fabric fanouts to spare.
    void push_carried_branches(const NET& net, const NET_ROUTE& route, const SINK& sink)
    {
        auto it = m_carried_wire.find(net.driver->get_my_node());
        if (it == m_carried_wire.end()) return;
        const uint32_t wire = it->second;
        const int limit = m_g.carried_fanout_limit(wire);
        int kids = 0;
        for (const TREE_EDGE& e : route.edges)
            if (e.parent < 0 && fabric_edge(wire, e.node)) ++kids;
        for (uint32_t p : m_nets.pin_sets[net.pins]) {
            if (m_node[p].in_tree == m_tree_id) continue;
            if (limit >= 0 && kids >= limit && fabric_edge(wire, p)) continue;
            push(p, step_cost(p), -1, sink.box);
        }
    }

    // Adds the path that ends at `reached` to the tree, from the tree outwards.
    void commit(NET_ROUTE& route, uint32_t reached)
    {
        m_path.clear();
        int32_t x = static_cast<int32_t>(reached);
        while (m_node[x].in_tree != m_tree_id) {
            m_path.push_back(static_cast<uint32_t>(x));
            x = m_node[x].prev;
            if (x < 0) break;
        }
        int32_t parent = x;   // a tree node, or -1 under the source
        for (auto p = m_path.rbegin(); p != m_path.rend(); ++p) {
            route.edges.push_back(TREE_EDGE{*p, parent});
            NODE& d = m_node[*p];
            d.in_tree = m_tree_id;
            d.tree_parent = parent;
            d.tree_kids = 0;
            if (parent >= 0 && fabric_edge(static_cast<uint32_t>(parent), *p)) ++m_node[parent].tree_kids;
            parent = static_cast<int32_t>(*p);
        }
    }

    void grow_history()
    {
        for (NODE& d : m_node)
            if (d.occ > 1) d.history += m_s.history * static_cast<float>(d.occ - 1);
    }

    const GRAPH& m_g;
    const NETS& m_nets;
    SETTINGS m_s;
    float m_present = 0;
    std::size_t m_first_overuse = 0; // progress reports only
    // What a search reads of an element, in one cache line: an edge
    // relaxation touches one line of the target element. Stamps stand for
    // resets.
    struct alignas(64) NODE {
        float best = 0;          // cost of the best path found, valid when seen == the search's stamp
        int32_t prev = -1;
        uint32_t seen = 0, target = 0, in_tree = 0;
        int32_t tree_parent = -1; // valid where in_tree holds the current tree id
        uint32_t occ = 0;         // nets using the element
        float history = 0;
        float base_cost = 1;
        float delay_cost = 0;     // its delay in cost units (timing-driven routing)
        int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        uint16_t tree_kids = 0;   // core-fabric children, valid with tree_parent
        uint8_t node_class = NODE_OTHER, blocked = 0, fabric = 0;
        uint8_t terminal = 0;     // a wire where a pipeline register's data ends
    };
    static_assert(sizeof(NODE) == 64, "one element, one cache line");
    std::vector<NODE> m_node;
    std::vector<float> m_cover[2];   // by axis (x, y) and gap in tiles: see build_cover
    int m_cover_last[2] = {0, 0};
    int m_grid_w = 1, m_grid_h = 1;
    int m_tiles_w = 1, m_tiles_h = 1;
    std::vector<uint8_t> m_hot;   // per tile: next to an overused element (see mark_hot_tiles)
    std::vector<std::vector<uint32_t>> m_buckets;
    std::vector<size_t> m_used_buckets;
    std::vector<uint32_t> m_wide;
    std::size_t m_bucketed = 0;   // tree edges of the current net in the buckets
    uint32_t m_stamp = 0, m_tree_id = 0;
    std::vector<ITEM> m_heap;
    std::vector<uint32_t> m_path;
    std::vector<NET_ROUTE> m_routes;
    std::unordered_map<const CDB_ATOM_NODE*, uint32_t> m_carried_wire;   // register carried on a wire -> the wire
    std::vector<int> m_margin;   // per net: the box margin of its next search
    ROUTE_TIMING* m_timing = nullptr;   // none: congestion alone
    float m_crit = 0;                   // the criticality of the sink being routed
    // Each net's sink delays as retime() last found them, and whether its
    // tree is unchanged since; m_above: an element's delay from its tree's
    // source (scratch).
    std::vector<std::vector<float>> m_sink_delay;
    std::vector<uint8_t> m_delay_known;
    std::vector<float> m_above;
    // What the pass in progress did, for the progress line.
    struct PASS_STATS {
        std::size_t nets = 0, sinks = 0, expanded = 0;
        double seconds = 0;
    } m_stats;
};

// Where the placement leaves no legal routing at all: a boundary that more
// nets must cross one way than routing elements cross it that way. Each
// element carries one net, so such a shortfall fails every routing.
// Boundaries looked at: the line between two columns or two rows of the
// die, and small squares of tiles that more nets leave, or enter, than
// elements do. The argument needs every edge of the graph to enter its
// element inside the span of the element it leaves (a signal moves only
// along spans); where the graph has a jump elsewhere, nothing is claimed.
// Clock nets are left out: they may take the clock network.
class SHORTFALLS {
public:
    SHORTFALLS(const GRAPH& g, const NETS& nets) : m_g(g), m_nets(nets)
    {
        for (uint32_t n = 0; n < g.size; ++n) {
            m_w = std::max<int>(m_w, g.x1[n] + 1);
            m_h = std::max<int>(m_h, g.y1[n] + 1);
        }
    }

    // Up to `most` lines, the largest shortfalls first.
    std::vector<std::string> find(std::size_t most)
    {
        if (!graph_moves_along_spans()) return {};
        collect_demands();
        index();
        std::vector<FINDING> found;
        lines(found);
        squares(found);
        std::stable_sort(found.begin(), found.end(),
                         [](const FINDING& a, const FINDING& b) { return a.need - a.have > b.need - b.have; });
        std::vector<std::string> out;
        for (const FINDING& f : found) {
            if (out.size() >= most) break;
            out.push_back(describe(f));
        }
        return out;
    }

private:
    struct RECT {
        int x0, y0, x1, y1;
        bool has(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
        bool holds(const RECT& r) const { return r.x0 >= x0 && r.x1 <= x1 && r.y0 >= y0 && r.y1 <= y1; }
        bool meets(const RECT& r) const { return r.x0 <= x1 && r.x1 >= x0 && r.y0 <= y1 && r.y1 >= y0; }
    };
    // A net's driver and routed sinks as the regions where their elements are entered.
    struct DEMAND {
        std::size_t net;
        RECT driver;
        std::vector<RECT> sinks;
    };
    struct FINDING {
        RECT rect;
        bool leaving;
        long need, have;
        const char* what;   // the boundary in words
        int line;           // for a half-plane: the column or row below its line; -1 for a square
    };

    int entry_x(uint32_t n) const { return m_g.reversed[n] ? m_g.x1[n] : m_g.x0[n]; }
    int entry_y(uint32_t n) const { return m_g.reversed[n] ? m_g.y1[n] : m_g.y0[n]; }
    RECT span(uint32_t n) const { return RECT{m_g.x0[n], m_g.y0[n], m_g.x1[n], m_g.y1[n]}; }
    bool clocked(uint32_t n) const { return m_g.node_class[n] == NODE_CLOCK_NET || m_g.node_class[n] == NODE_CLOCK_PIN; }
    // Elements a data net may use.
    bool carrier(uint32_t n) const { return !m_g.blocked[n] && !clocked(n); }

    bool graph_moves_along_spans() const
    {
        for (uint32_t a = 0; a < m_g.size; ++a) {
            if (clocked(a)) continue;
            const RECT s = span(a);
            for (uint32_t k = m_g.fanout_start[a]; k < m_g.fanout_start[a + 1]; ++k) {
                const uint32_t b = m_g.fanouts[k];
                if (!clocked(b) && !s.has(entry_x(b), entry_y(b))) return false;
            }
        }
        return true;
    }

    RECT region(int set) const
    {
        RECT r{1 << 20, 1 << 20, -1, -1};
        for (uint32_t n : m_nets.pin_sets[static_cast<std::size_t>(set)]) {
            r.x0 = std::min(r.x0, entry_x(n));
            r.y0 = std::min(r.y0, entry_y(n));
            r.x1 = std::max(r.x1, entry_x(n));
            r.y1 = std::max(r.y1, entry_y(n));
        }
        return r;
    }

    void collect_demands()
    {
        for (std::size_t i = 0; i < m_nets.nets.size(); ++i) {
            const NET& net = m_nets.nets[i];
            if (net.clock || net.pins < 0 || m_nets.pin_sets[static_cast<std::size_t>(net.pins)].empty()) continue;
            DEMAND d{i, region(net.pins), {}};
            for (const SINK& s : net.sinks)
                if (!s.internal && s.pins >= 0 && !m_nets.pin_sets[static_cast<std::size_t>(s.pins)].empty())
                    d.sinks.push_back(region(s.pins));
            if (!d.sinks.empty()) m_demands.push_back(std::move(d));
        }
    }

    // Whether the net must carry a signal out of (into) the rectangle.
    static bool crosses(const DEMAND& d, const RECT& r, bool leaving)
    {
        if (leaving != r.holds(d.driver) || (!leaving && r.meets(d.driver))) return false;
        for (const RECT& s : d.sinks)
            if (leaving ? !r.meets(s) : r.holds(s)) return true;
        return false;
    }

    // Half-planes: everything left of (below) a line and right of (above) it.
    void lines(std::vector<FINDING>& found)
    {
        for (int axis = 0; axis < 2; ++axis) {
            const int size = axis == 0 ? m_w : m_h;
            for (int c = 0; c + 1 < size; ++c)
                for (int low = 0; low < 2; ++low) {
                    // The side the signals leave: the low side (towards the high one) or the high side.
                    RECT r{0, 0, m_w - 1, m_h - 1};
                    int& lo = axis == 0 ? r.x0 : r.y0;
                    int& hi = axis == 0 ? r.x1 : r.y1;
                    (low ? hi : lo) = low ? c : c + 1;
                    add(found, r, true,
                        axis == 0 ? (low ? "rightwards across the line between columns" : "leftwards across the line between columns")
                                  : (low ? "upwards across the line between rows" : "downwards across the line between rows"),
                        c);
                }
        }
    }

    // Squares of up to three tiles on a side.
    void squares(std::vector<FINDING>& found)
    {
        for (int k = 1; k <= 3; ++k)
            for (int y = 0; y + k <= m_h; ++y)
                for (int x = 0; x + k <= m_w; ++x)
                    for (int leaving = 0; leaving < 2; ++leaving)
                        add(found, RECT{x, y, x + k - 1, y + k - 1}, leaving != 0, leaving ? "out of the tiles" : "into the tiles", -1);
    }

    void add(std::vector<FINDING>& found, const RECT& r, bool leaving, const char* what, int line)
    {
        // Demands and elements by tile: a leaving one where its driver
        // (its entry) is, an entering one where each of its sinks is
        // (every tile its span covers).
        long need = 0;
        ++m_stamp;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x)
                for (std::size_t d : (leaving ? m_by_driver : m_by_sink)[tile(x, y)])
                    if (m_seen[d] != m_stamp) {
                        m_seen[d] = m_stamp;
                        need += crosses(m_demands[d], r, leaving);
                    }
        if (need == 0) return;
        long have = 0;
        ++m_stamp;
        for (int y = r.y0; y <= r.y1 && have < need; ++y)
            for (int x = r.x0; x <= r.x1 && have < need; ++x)
                for (uint32_t n : (leaving ? m_by_entry : m_by_span)[tile(x, y)]) {
                    if (m_node_seen[n] == m_stamp) continue;
                    m_node_seen[n] = m_stamp;
                    const bool inside = r.has(entry_x(n), entry_y(n));
                    have += leaving ? inside && !r.holds(span(n)) : !inside && r.meets(span(n));
                }
        if (need > have) found.push_back(FINDING{r, leaving, need, have, what, line});
    }

    std::size_t tile(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_w) + static_cast<std::size_t>(x); }

    void index()
    {
        const std::size_t tiles = static_cast<std::size_t>(m_w) * static_cast<std::size_t>(m_h);
        m_by_driver.assign(tiles, {});
        m_by_sink.assign(tiles, {});
        m_by_entry.assign(tiles, {});
        m_by_span.assign(tiles, {});
        for (std::size_t d = 0; d < m_demands.size(); ++d) {
            const DEMAND& dm = m_demands[d];
            m_by_driver[tile(dm.driver.x0, dm.driver.y0)].push_back(d);
            for (const RECT& s : dm.sinks) m_by_sink[tile(s.x0, s.y0)].push_back(d);
        }
        for (uint32_t n = 0; n < m_g.size; ++n) {
            if (!carrier(n)) continue;
            m_by_entry[tile(entry_x(n), entry_y(n))].push_back(n);
            for (int y = std::max<int>(0, m_g.y0[n]); y <= m_g.y1[n]; ++y)
                for (int x = std::max<int>(0, m_g.x0[n]); x <= m_g.x1[n]; ++x) m_by_span[tile(x, y)].push_back(n);
        }
        m_seen.assign(m_demands.size(), 0);
        m_node_seen.assign(m_g.size, 0);
    }

    std::string describe(const FINDING& f) const
    {
        const RECT& r = f.rect;
        const std::string where =
            f.line >= 0 ? std::string(f.what) + " " + std::to_string(f.line) + " and " + std::to_string(f.line + 1)
                        : std::string(f.what) + " X" + std::to_string(r.x0) + (r.x1 > r.x0 ? "-" + std::to_string(r.x1) : "") + " Y" +
                              std::to_string(r.y0) + (r.y1 > r.y0 ? "-" + std::to_string(r.y1) : "");
        std::string s = "no routing exists: " + std::to_string(f.need) + " nets must run " + where + ", but only " +
                        std::to_string(f.have) + " routing elements run that way:";
        std::size_t listed = 0;
        for (const DEMAND& d : m_demands) {
            if (!crosses(d, r, f.leaving)) continue;
            if (listed == NETS_LISTED) {
                s += " ... and " + std::to_string(f.need - static_cast<long>(listed)) + " more";
                break;
            }
            s += (listed++ ? ", " : " ") + m_nets.nets[d.net].name;
        }
        return s;
    }

    static constexpr std::size_t NETS_LISTED = 8;
    const GRAPH& m_g;
    const NETS& m_nets;
    int m_w = 1, m_h = 1;
    std::vector<DEMAND> m_demands;
    std::vector<std::vector<std::size_t>> m_by_driver, m_by_sink;
    std::vector<std::vector<uint32_t>> m_by_entry, m_by_span;
    std::vector<uint32_t> m_seen, m_node_seen;
    uint32_t m_stamp = 0;
};

void report_congestion(const ROUTER& router, const GRAPH& g, const NETS& nets, const DYGR_DIE_INFO& die, const SETTINGS& s,
                       ROUTER_RESULT& r)
{
    std::map<uint32_t, std::vector<std::size_t>> users;
    for (std::size_t i = 0; i < router.routes().size(); ++i)
        for (const TREE_EDGE& e : router.routes()[i].edges)
            if (router.overused(e.node)) users[e.node].push_back(i);
    std::vector<uint8_t> sharing(nets.nets.size(), 0);
    for (const auto& u : users)
        for (std::size_t i : u.second) sharing[i] = 1;
    const std::string shared_nets = std::to_string(std::count(sharing.begin(), sharing.end(), uint8_t{1})) + " nets share them";
    std::string head = std::to_string(users.size()) + " routing elements are still used by more than one net after " +
                       std::to_string(r.iterations) + " passes";
    if (r.stalled)
        head += ": " + shared_nets + "; stopped before the limit of " + std::to_string(s.max_iterations) +
                " passes, as the overuse fell by less than 1 % in the last " + std::to_string(s.stall_passes) +
                " (setting \"host_route_stall_passes\")";
    else
        head += " (setting \"host_route_max_iterations\"): " + shared_nets;
    r.problems.push_back(head);
    for (std::string& shortfall : SHORTFALLS(g, nets).find(MAX_SHORTFALLS)) r.problems.push_back(std::move(shortfall));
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
    // "host_threads": worker threads of the router (0: every core, 1: serial).
    const int threads = std::min(4096, std::max(0, cfg_get_int_value("host_threads", 0)));
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism,
                                threads > 0 ? static_cast<size_t>(threads) : static_cast<size_t>(tbb::info::default_concurrency()));
    if (routing.get_atom_netlist() && routing.get_atom_netlist() != &netlist)
        INTERNAL_FAIL("routing is attached to the netlist it routes", "HOST");
    ROUTER_RESULT r;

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
    const bool large = options.large_design >= 0 ? options.large_design != 0 : nets.connections - nets.internal >= LARGE_DESIGN_SINKS;
    std::size_t wires = 0;
    for (uint32_t n = 0; n < g.size; ++n) wires += g.node_class[n] == NODE_WIRE && !g.blocked[n];
    const bool dense = 2 * (nets.connections - nets.internal) >= wires;
    const SETTINGS s = settings_of(options, large, dense);
    if (large && !dense)
        for (uint32_t n = 0; n < g.size; ++n)
            if (g.node_class[n] == NODE_WIRE && g.length[n] == 1) g.base_cost[n] = std::max(g.base_cost[n], LARGE_SHORT_WIRE_COST);
    if (dense) {
        g.min_cost_per_tile = std::numeric_limits<float>::max();
        for (uint32_t n = 0; n < g.size; ++n) {
            if (g.node_class[n] != NODE_WIRE || g.length[n] == 0) continue;
            g.base_cost[n] = DENSE_WIRE_COST[g.length[n] <= 1 ? 0 : g.length[n] <= 4 ? 1 : g.length[n] <= 8 ? 2 : 3];
            g.min_cost_per_tile = std::min(g.min_cost_per_tile, g.base_cost[n] / static_cast<float>(g.length[n]));
        }
    }
    if (!verdict("HOST::route_design", true)) {
        r.problems.push_back("routing was made to fail");
        return r;
    }

    // "host_timing_driven": critical sinks take faster paths (default on).
    ROUTE_TIMING timing;
    const bool timed = (options.timing_driven >= 0 ? options.timing_driven : cfg_get_int_value("host_timing_driven", 1)) != 0;
    if (timed) timing.build(netlist, die, g, nets);
    ROUTER router(g, nets, s, timed ? &timing : nullptr);
    const bool settled = router.negotiate(r);
    r.overused = router.count_overused();
    r.present_factor = router.present_factor();
    r.max_history = router.max_history();
    count_usage(g, nets, router, r);
    if (!settled) {
        if (r.problems.empty()) report_congestion(router, g, nets, die, s, r);
        return r;
    }
    write_routing(netlist, nets, router, routing);
    r.ok = true;
    return r;
}

} // namespace HOST

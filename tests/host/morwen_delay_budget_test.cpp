// Delay budgets in the incremental router on crc32, placed and routed by
// the host on the default part: a minimum above a connection's delay makes
// a detour that meets it and leaves every other net alone; a budget on the
// node up a sink's path is met there; an impossible minimum is reported
// and changes nothing; a maximum below the current delay re-routes faster;
// two requests for one sink merge. Every routing that is committed passes
// the independent checker, and the delays the router reports are those of
// the routing it wrote (element delays: fast corner for the minimum, slow
// corner for the maximum).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "morwen_incremental_router_sys.h"
#include "place/place.h"
#include "route/route.h"
#include "route/routing_check.h"
#include "support/test_support.h"

namespace {

using MORWEN::DELAY_BUDGET;
using DELAYS = std::pair<int32_t, int32_t>;
// Checks the incremental router against a real placed and routed design. Set-up reads the netlist,
// places and routes it, and requires a routing the checker accepts; each test then picks a
// connection, measures its delay from the routing tree, and derives budgets from that measurement
// rather than from fixed numbers. Requests go through add_connection() and
// route_all_new_connections(), which yield a result, and commit() writes that result into the
// routing. The tests compare the result's estimates with delays measured again after the commit,
// and use path maps or full dumps to show what stayed unchanged.
constexpr int32_t NB = DELAY_BUDGET::NO_BOUND;

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& t : v) s += t + "\n";
    return s;
}

// Both pointers stay null when a search finds no connection, so the tests check sink before they
// use it.
struct CONNECTION {
    CDB_ATOM_OTERM* source = nullptr;
    CDB_ATOM_ITERM* sink = nullptr;
};

class Crc32Budgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both skips come before any reading or routing, so a machine without the design files
        // reports a skip and not a failure.
        SKIP_WITHOUT_DESIGNS();
        const std::string path = TEST::design_path("crc32.json");
        if (path.empty()) GTEST_SKIP() << "crc32.json is absent";
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(path, design, error)) << error;
        ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part()));
        die = DMGR_UTILITY::get_current_device()->get_die_info();
        const HOST::PLACER_RESULT placed = HOST::place_design(*design.netlist, *die);
        ASSERT_TRUE(placed.ok) << placed.error;
        const HOST::ROUTER_RESULT routed = HOST::route_design(*design.netlist, *die, routing);
        ASSERT_TRUE(routed.ok) << joined(routed.problems);
        // The starting point must pass the checker, so that a problem found after a commit can be
        // put down to the incremental router.
        ASSERT_TRUE(check().empty());
    }

    const DYGR_ROUTE_GRAPH* graph() const { return die->get_route_info()->get_route_graph(); }
    std::vector<std::string> check() const { return HOST::check_routing(*design.netlist, routing, *die); }

    // The routing elements from the source down to the sink, and their delay.
    std::vector<uint32_t> path_to(const CDB_ATOM_ITERM* sink) const
    {
        // Walks from the sink's first leaf up to the root and puts each element at the front,
        // which turns the order into source first. Nodes that are not routing elements are passed
        // over. A sink without routing gives an empty path.
        std::vector<uint32_t> out;
        const auto& leaves = routing.get_iterm_mappings(sink);
        if (leaves.empty()) return out;
        for (int n = leaves[0]; n != -1; n = routing.get_parent(n))
            if (cdb_re_routing_is_routing_element(routing.get_payload(n)))
                out.insert(out.begin(), cdb_re_routing_gid(routing.get_payload(n)));
        return out;
    }
    DELAYS delay_of(const CDB_ATOM_ITERM* sink) const
    {
        // Sums the faster edge of the fast corner into first and the slower edge of the slow
        // corner into second. Each element is rounded before it is added: two elements of 10.4 ps
        // give 20, not 21. The tests compare these sums for equality with the router's figures, so
        // rounding only the total could break them. An empty path gives 0 and 0.
        DELAYS d{0, 0};
        for (uint32_t gid : path_to(sink)) {
            const DYGR_DELAY e = die->get_route_info()->get_element_delay(gid);
            d.first += static_cast<int32_t>(std::lround(std::min(e.min_rise, e.min_fall)));
            d.second += static_cast<int32_t>(std::lround(std::max(e.max_rise, e.max_fall)));
        }
        return d;
    }
    int pin_node_of(const CDB_ATOM_ITERM* sink) const
    {
        const auto& leaves = routing.get_iterm_mappings(sink);
        // The node just above the sink's leaf, which two sinks have in common when they enter
        // through one pin. -2 stands for a sink with no leaf or several, apart from the -1 that
        // get_parent() gives at a root.
        return leaves.size() == 1 ? routing.get_parent(leaves[0]) : -2;
    }
    // Every sink's path, by driver and sink name.
    std::map<std::string, std::vector<uint32_t>> paths() const
    {
        // Sinks of a routed net that have no routing themselves are listed too, with an empty
        // path, so a sink that loses its routing shows up as a difference.
        std::map<std::string, std::vector<uint32_t>> out;
        for (int root : routing.root_ids())
            if (const CDB_ATOM_OTERM* o = routing.get_oterm(root))
                for (const CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN))
                    out[o->get_string_hpath() + " -> " + name(t)] = path_to(t);
        return out;
    }
    static std::string name(const CDB_ATOM_ITERM* t)
    {
        // Port type and index are part of the name, since one atom can have several pins on the
        // same net and each needs its own entry.
        return t->get_my_node()->get_string_hpath() + "." + std::to_string(t->get_port_type()) + "." +
               std::to_string(t->get_port_index());
    }
    // Must be spelled as in paths(): the tests erase this key from that map to leave out the one
    // connection they changed.
    std::string key(const CONNECTION& c) const { return c.source->get_string_hpath() + " -> " + name(c.sink); }
    std::string dump() const
    {
        // The whole routing as text; equal dumps before and after a commit are how the tests show
        // that nothing was changed.
        std::ostringstream os;
        routing.debug_dump(os);
        return os.str();
    }

    // Routed data connections through a pin of another block, grouped by
    // net and sink block: nets in routing order.
    std::vector<std::vector<CONNECTION>> routed_groups() const
    {
        std::vector<std::vector<CONNECTION>> out;
        for (int root : routing.root_ids()) {
            CDB_ATOM_OTERM* o = routing.get_oterm(root);
            if (o == nullptr) continue;
            // Made anew for each root, so a group never mixes sinks of different nets even when
            // they sit in the same block.
            std::map<uint32_t, std::vector<CONNECTION>> by_block;
            for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN)) {
                // Leaves out clock pins, and sinks whose path has fewer than two routing elements,
                // unrouted ones included.
                if (t->get_port_type() == DB_IPORT_CLK || path_to(t).size() < 2) continue;
                by_block[die->get_place_info()->get_top_level_block_gid(t->get_my_node()->get_location_index())]
                    .push_back(CONNECTION{o, t});
            }
            // Groups of a single sink are returned as well; a caller that needs a pair has to look
            // at the size.
            for (auto& [block, v] : by_block) out.push_back(v);
        }
        return out;
    }
    // A routed connection of a net with another routed sink.
    CONNECTION connection_with_a_sibling() const
    {
        for (int root : routing.root_ids()) {
            CDB_ATOM_OTERM* o = routing.get_oterm(root);
            if (o == nullptr) continue;
            std::vector<CDB_ATOM_ITERM*> routed;
            for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN))
                if (t->get_port_type() != DB_IPORT_CLK && path_to(t).size() >= 2) routed.push_back(t);
            // Takes the second routed sink of the first net that has two. The search follows the
            // routing's own order, so the same routing gives the same connection again.
            if (routed.size() >= 2) return CONNECTION{o, routed[1]};
        }
        return CONNECTION{};
    }

    std::unique_ptr<MORWEN::IR_RESULT> route_one(const CONNECTION& c, const DELAY_BUDGET& b)
    {
        MORWEN::INCREMENTAL_ROUTER router(routing, *graph());
        // One arc with parent -1, which has no node up its path, and one budget for it. A return
        // of 1 means the request was accepted; a refused one returns 0.
        EXPECT_EQ(router.add_connection(c.source, {MORWEN::CONNECTION_ARC{c.sink, -1, 0}}, {b}), 1);
        return router.route_all_new_connections(MORWEN::IR_PARAMS());
    }
    bool commit(const std::unique_ptr<MORWEN::IR_RESULT>& r)
    {
        // A new router over the same routing is enough here, because the result carries what has
        // to be written.
        MORWEN::INCREMENTAL_ROUTER router(routing, *graph());
        return router.commit(r, &routing);
    }

    // Declared before routing, whose entries refer to this netlist's terminals: members are
    // destroyed in reverse order, so the routing goes first.
    HOST::DESIGN_DATA design;
    const DYGR_DIE_INFO* die = nullptr;
    CDB_RE_ROUTING routing;
};

TEST_F(Crc32Budgets, AMinimumAboveTheDelayMakesADetourAndLeavesEveryOtherNetAlone)
{
    const CONNECTION c = connection_with_a_sibling();
    ASSERT_NE(c.sink, nullptr);
    const DELAYS before = delay_of(c.sink);
    // 400 ps above the fast-corner delay, so the present path cannot meet it: a path of 500 ps has
    // to become one of at least 900.
    const int32_t minimum = before.first + 400;
    std::map<std::string, std::vector<uint32_t>> others = paths();
    // The re-routed sink is taken out here and again after the commit. What remains includes the
    // other sinks of its own net, which must not move either.
    others.erase(key(c));

    const auto result = route_one(c, DELAY_BUDGET(minimum, NB));
    ASSERT_TRUE(result->routing_succeeded());
    EXPECT_TRUE(result->all_budgets_met());
    const MORWEN::IR_RESULT::CONNECTION& got = result->get_connections().at(0);
    // kept would mean the old path was left in place, which cannot satisfy this minimum.
    EXPECT_FALSE(got.kept);
    EXPECT_FALSE(got.path.empty());
    const auto estimate = result->get_delay_estimate(c.source, c.sink);
    ASSERT_EQ(estimate.size(), 1u);
    EXPECT_GE(estimate[0].first, minimum);
    EXPECT_GT(estimate[0].second, before.second);
    ASSERT_TRUE(commit(result));

    EXPECT_TRUE(check().empty()) << joined(check());
    // The estimate was made before anything was written; measuring the tree again shows that the
    // commit wrote the path that was estimated.
    EXPECT_EQ(delay_of(c.sink), estimate[0]);
    std::map<std::string, std::vector<uint32_t>> now = paths();
    now.erase(key(c));
    EXPECT_EQ(now, others) << "every other sink, of this net and of the others, keeps its path";
}

TEST_F(Crc32Budgets, ABudgetOnTheNodeUpASinksPathIsMetThere)
{
    // Two sinks of one net in one block: the node up the path shares its
    // input pin with the sink, so the sink's path takes the node's delay.
    std::vector<CONNECTION> pair;
    for (const auto& g : routed_groups())
        if (g.size() >= 2) {
            pair = {g[0], g[1]};
            break;
        }
    ASSERT_EQ(pair.size(), 2u) << "crc32 has a net with two routed sinks in one block";
    const CONNECTION up = pair[0], leaf = pair[1];
    // Taken from the slower of the two sinks, so neither present path is long enough: with 500 and
    // 620 ps the minimum is 920.
    const int32_t minimum = std::max(delay_of(up.sink).first, delay_of(leaf.sink).first) + 300;

    MORWEN::INCREMENTAL_ROUTER router(routing, *graph());
    // The second arc names arc 0 as its parent. Budgets go by arc position, so the bound applies
    // to the node up the path, and the leaf has a default budget.
    ASSERT_EQ(router.add_connection(up.source, {{up.sink, -1, 0}, {leaf.sink, 0, 0}},
                                    {DELAY_BUDGET(minimum, NB), DELAY_BUDGET()}),
              1);
    const auto result = router.route_all_new_connections(MORWEN::IR_PARAMS());
    ASSERT_TRUE(result->routing_succeeded());
    EXPECT_TRUE(result->all_budgets_met());
    const auto estimate = result->get_delay_estimate(leaf.source, leaf.sink);
    ASSERT_EQ(estimate.size(), 2u) << "the node up the path, then the sink";
    EXPECT_GE(estimate[0].first, minimum);
    // Equal and not merely close: both sinks hang below the same input pin, so the routing
    // elements above them are the same.
    EXPECT_EQ(estimate[1], estimate[0]);
    // Asked for the upper sink, the estimate stops at that node and has one entry.
    EXPECT_EQ(result->get_delay_estimate(up.source, up.sink), std::vector<DELAYS>{estimate[0]});
    ASSERT_TRUE(router.commit(result, &routing));

    EXPECT_TRUE(check().empty()) << joined(check());
    // Confirms in the written tree what the equal estimates suggest: both sinks have the same
    // parent node.
    EXPECT_EQ(pin_node_of(up.sink), pin_node_of(leaf.sink)) << "one input pin for the path";
    EXPECT_EQ(delay_of(up.sink), estimate[0]);
    EXPECT_EQ(delay_of(leaf.sink), estimate[1]);
}

TEST_F(Crc32Budgets, AnImpossibleMinimumIsReportedAndChangesNothing)
{
    struct CASE {
        const char* what;
        bool rip;                 // the sink's routing taken away first
        int32_t minimum;          // ps
        int32_t maximum;
        const char* problem;
    };
    const CASE cases[] = {
        {"a routed sink keeps its routing", false, 5000000, NB, "detour of more than"},
        {"an unrouted sink stays unrouted", true, 5000000, NB, "detour of more than"},
        {"a minimum no free path reaches below its maximum", false, 0, 0, "no detour"},
    };
    // Each row starts from this copy, so the routing removed in the second row is back for the
    // third.
    const CDB_RE_ROUTING fresh = routing;
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        routing = fresh;
        // Chosen and measured before the removal below, because the search considers only routed
        // sinks.
        const CONNECTION c = connection_with_a_sibling();
        ASSERT_NE(c.sink, nullptr);
        const DELAYS current = delay_of(c.sink);
        // The third case: 150 ps more in the fast corner, at most 100 ps
        // more in the slow one; no element is fast enough for that (the
        // fast corner is at most 55 % of the slow one).
        const int32_t minimum = k.minimum ? k.minimum : current.first + 150;
        // A 0 in the table is no bound of 0 ps but asks for one relative to the current delay.
        // With a current delay of 500 and 1000 ps, the third row asks for at least 650 and at most
        // 1100.
        const int32_t maximum = k.maximum != NB ? current.second + 100 : NB;
        // The inner block ends the modifier before the dump is taken, so in the second row the
        // baseline already shows the sink without routing.
        if (k.rip) {
            CDB_RE_ROUTING_MODIFIER rip(routing, "rip");
            rip.erase(c.sink);
        }
        const std::string before = dump();

        const auto result = route_one(c, DELAY_BUDGET(minimum, maximum));
        const MORWEN::IR_RESULT::CONNECTION& got = result->get_connections().at(0);
        EXPECT_FALSE(result->all_budgets_met());
        EXPECT_FALSE(got.budget_met);
        EXPECT_NE(got.problem.find(k.problem), std::string::npos) << got.problem;
        // Whether the sink is routed and whether its budget is met are separate answers: a kept
        // sink misses its budget and still counts as routed.
        EXPECT_EQ(result->routing_succeeded(), !k.rip) << "a kept sink is routed; an unrouted one is not";
        EXPECT_EQ(got.kept, !k.rip);
        if (k.rip) {
            EXPECT_TRUE(result->get_delay_estimate(c.source, c.sink).empty());
            // A result with an unrouted sink is refused as a whole, while one that keeps its
            // routing commits with success. Either way the dump must be the same.
            EXPECT_FALSE(commit(result));
        } else {
            EXPECT_EQ(result->get_delay_estimate(c.source, c.sink), std::vector<DELAYS>{current});
            EXPECT_TRUE(commit(result));
        }
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Crc32Budgets, AMaximumBelowTheCurrentDelayReroutesFaster)
{
    const CONNECTION c = connection_with_a_sibling();
    ASSERT_NE(c.sink, nullptr);
    const DELAYS fast = delay_of(c.sink);
    // Lengthens the path first by a minimum 600 ps above its delay, so that a faster route is
    // known to exist when the maximum is tightened below.
    ASSERT_TRUE(commit(route_one(c, DELAY_BUDGET(fast.first + 600, NB))));
    const DELAYS slow = delay_of(c.sink);
    ASSERT_GT(slow.second, fast.second);

    // A maximum the current routing misses, and one it meets.
    const auto result = route_one(c, DELAY_BUDGET(NB, slow.second - 1));
    ASSERT_TRUE(result->routing_succeeded());
    EXPECT_TRUE(result->all_budgets_met());
    // The limit is 1 ps under the current slow-corner delay, so the old path misses it by the
    // smallest step and must be given up.
    EXPECT_FALSE(result->get_connections()[0].kept);
    ASSERT_TRUE(commit(result));
    EXPECT_TRUE(check().empty()) << joined(check());
    const DELAYS now = delay_of(c.sink);
    EXPECT_LT(now.second, slow.second);
    EXPECT_EQ(result->get_delay_estimate(c.source, c.sink), std::vector<DELAYS>{now});

    const std::string before = dump();
    // The maximum equals the current delay exactly, so this also fixes the bound as inclusive: the
    // path stays and the commit changes nothing.
    const auto again = route_one(c, DELAY_BUDGET(NB, now.second));
    ASSERT_TRUE(again->routing_succeeded());
    EXPECT_TRUE(again->get_connections()[0].kept) << "a routing within its budget stays";
    ASSERT_TRUE(commit(again));
    EXPECT_EQ(dump(), before);
}

TEST_F(Crc32Budgets, TwoRequestsForOneSinkMerge)
{
    const CONNECTION c = connection_with_a_sibling();
    ASSERT_NE(c.sink, nullptr);
    const DELAYS current = delay_of(c.sink);
    // With a current fast-corner delay of 400 ps, low is 700 and high 2100. The second request
    // below then asks for a minimum of only 500, and the merge has to keep the stricter 700.
    const int32_t low = current.first + 300, high = 3 * low;
    {
        // (low, none) and (low - 200, high): at least low, at most high.
        MORWEN::INCREMENTAL_ROUTER router(routing, *graph());
        // Both requests are added before routing starts, so that the router sees them together and
        // can merge them.
        ASSERT_EQ(router.add_connection(c.source, {{c.sink, -1, 0}}, {DELAY_BUDGET(low, NB)}), 1);
        ASSERT_EQ(router.add_connection(c.source, {{c.sink, -1, 0}}, {DELAY_BUDGET(low - 200, high)}), 1);
        const auto result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        ASSERT_TRUE(result->routing_succeeded());
        // Merging does not join the answers: each request gets its own entry, and both must show
        // the same node delays.
        ASSERT_EQ(result->get_connections().size(), 2u);
        for (const auto& got : result->get_connections()) {
            EXPECT_TRUE(got.budget_met);
            EXPECT_GE(got.min_delay, low);
            EXPECT_LE(got.max_delay, high);
            EXPECT_EQ(got.node_delays, result->get_connections()[0].node_delays);
        }
        ASSERT_TRUE(router.commit(result, &routing));
        EXPECT_TRUE(check().empty()) << joined(check());
        EXPECT_EQ(routing.get_iterm_mappings(c.sink).size(), 1u) << "the sink is reached once";
        EXPECT_EQ(delay_of(c.sink), DELAYS(result->get_connections()[0].min_delay, result->get_connections()[0].max_delay));
    }
    {
        // A merged minimum above the merged maximum.
        const DELAYS now = delay_of(c.sink);
        const std::string before = dump();
        MORWEN::INCREMENTAL_ROUTER router(routing, *graph());
        // Each bound is possible alone, but not both: at 700 ps now, the minimum is 900 and the
        // maximum 800. The delay is measured anew because the first block changed the path.
        router.add_connection(c.source, {{c.sink, -1, 0}}, {DELAY_BUDGET(now.first + 200, NB)});
        router.add_connection(c.source, {{c.sink, -1, 0}}, {DELAY_BUDGET(NB, now.first + 100)});
        const auto result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        for (const auto& got : result->get_connections()) {
            EXPECT_FALSE(got.budget_met);
            EXPECT_TRUE(got.kept);
            EXPECT_NE(got.problem.find("merge into a minimum of " + std::to_string(now.first + 200) + " ps above a maximum of " +
                                       std::to_string(now.first + 100) + " ps"),
                      std::string::npos)
                << got.problem;
        }
        // Commits with success because the sink kept its routing, and the dump shows that this
        // wrote nothing new.
        ASSERT_TRUE(router.commit(result, &routing));
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Crc32Budgets, MalformedRequestsAreRefused)
{
    const CONNECTION c = connection_with_a_sibling();
    ASSERT_NE(c.sink, nullptr);
    struct CASE {
        const char* what;
        // The second field is the position of the parent arc in the same list, or -1 for none. A
        // parent has to come earlier: at position 0, a parent of 1 points forward and is refused.
        std::vector<MORWEN::CONNECTION_ARC> arcs;
        std::vector<DELAY_BUDGET> budgets;
    };
    const std::vector<CASE> cases = {
        {"more budgets than arcs: a leaf's list with no arcs for the nodes up its path",
         {{c.sink, -1, 0}},
         {DELAY_BUDGET(), DELAY_BUDGET(100, NB)}},
        {"a parent that comes after its arc", {{c.sink, 1, 0}, {c.sink, -1, 0}}, {}},
        {"an arc that is its own node up the path", {{c.sink, -1, 0}, {c.sink, 0, 0}}, {}},
        {"a parent below -1", {{c.sink, -2, 0}}, {}},
    };
    MORWEN::INCREMENTAL_ROUTER router(routing, *graph());
    // One router takes all the rows, so the empty request list afterwards shows that no refused
    // request was queued, not even in part.
    for (const CASE& k : cases) EXPECT_EQ(router.add_connection(c.source, k.arcs, k.budgets), 0) << k.what;
    EXPECT_TRUE(router.get_requests().empty());
}

} // namespace

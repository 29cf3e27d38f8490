// The incremental router on a small placed and routed design: a net whose
// routing was taken away is routed again legally (by the independent
// checker) without touching any other net, a single sink branches off its
// own net's tree, impossible requests fail without changing the routing,
// and the self-test leaves the design's routing alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cdb_chip_db_entry.h"
#include "fitcc_env.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "host/route_fixture.h"
#include "morwen_incremental_router_sys.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using namespace ROUTE_TEST;

struct ROUTED_SMALL_DESIGN {
    ROUTED_SMALL_DESIGN()
    {
        HOST::journal_clear();
        HOST::fault_clear();
        EXPECT_TRUE(DMGR_UTILITY::create_device(dstr_get_dev_part_enum_by_string("VN1S")));
        const HOST::ROUTER_RESULT r = d.route(routing);
        EXPECT_TRUE(r.ok) << joined(r.problems);
    }
    ~ROUTED_SMALL_DESIGN() { HOST::fault_clear(); }

    const DYGR_ROUTE_GRAPH* graph() const { return d.die.get_route_info()->get_route_graph(); }
    // Each net's routing elements, by driver name.
    std::map<std::string, std::vector<uint32_t>> trees() const
    {
        std::map<std::string, std::vector<uint32_t>> out;
        for (int root : routing.root_ids())
            if (const CDB_ATOM_OTERM* o = routing.get_oterm(root)) out[o->get_string_hpath()] = tree_elements(routing, o);
        return out;
    }
    std::vector<CDB_ATOM_ITERM*> sinks_of(CDB_ATOM_OTERM* o) const
    {
        std::vector<CDB_ATOM_ITERM*> out;
        for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN)) out.push_back(t);
        return out;
    }

    SMALL_DESIGN d;
    CDB_RE_ROUTING routing;
};

TEST(MorwenIncrementalRouter, RipsAndReroutesANetLegallyWithoutTouchingOtherNets)
{
    ROUTED_SMALL_DESIGN t;
    // Input a feeds l1 (in the LAB at 2,5) and l2 (at 6,9): two routed sinks.
    CDB_ATOM_OTERM* a = B::out(t.d.a);
    std::map<std::string, std::vector<uint32_t>> before = t.trees();
    before.erase(a->get_string_hpath());
    {
        CDB_RE_ROUTING_MODIFIER rip(t.routing, "rip");
        rip.erase(a);
    }
    ASSERT_FALSE(t.d.check(t.routing).empty()) << "a net without routing is incomplete";

    MORWEN::INCREMENTAL_ROUTER router(&t.routing, t.graph());
    for (CDB_ATOM_ITERM* s : t.sinks_of(a)) EXPECT_EQ(router.add_connection(a, s), 1);
    const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
    ASSERT_TRUE(result->routing_succeeded());
    ASSERT_EQ(result->get_connections().size(), 2u);
    for (CDB_ATOM_ITERM* s : t.sinks_of(a)) {
        const auto delays = result->get_delay_estimate(a, s);
        ASSERT_EQ(delays.size(), 1u);
        EXPECT_GT(delays[0].first, 0);
        EXPECT_GE(delays[0].second, delays[0].first);
    }
    ASSERT_TRUE(router.commit(result, &t.routing));

    EXPECT_TRUE(t.d.check(t.routing).empty()) << joined(t.d.check(t.routing));
    std::map<std::string, std::vector<uint32_t>> after = t.trees();
    EXPECT_FALSE(after[a->get_string_hpath()].empty());
    after.erase(a->get_string_hpath());
    EXPECT_EQ(after, before);
    // A result goes in once.
    EXPECT_FALSE(router.commit(result, &t.routing));
}

TEST(MorwenIncrementalRouter, OneSinkBranchesOffItsOwnNetsTree)
{
    ROUTED_SMALL_DESIGN t;
    CDB_ATOM_OTERM* a = B::out(t.d.a);
    CDB_ATOM_ITERM* far_sink = nullptr;
    for (CDB_ATOM_ITERM* s : t.sinks_of(a))
        if (s->get_my_node() == t.d.l2) far_sink = s;
    ASSERT_NE(far_sink, nullptr);
    const std::vector<uint32_t> whole = tree_elements(t.routing, a);
    {
        CDB_RE_ROUTING_MODIFIER rip(t.routing, "rip");
        rip.erase(far_sink);
    }
    const std::vector<uint32_t> kept = tree_elements(t.routing, a);
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), whole.size());

    MORWEN::INCREMENTAL_ROUTER router(t.routing, *t.graph());
    ASSERT_EQ(router.add_connection(a, far_sink), 1);
    const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
    ASSERT_TRUE(result->routing_succeeded());
    const MORWEN::IR_RESULT::CONNECTION& c = result->get_connections().front();
    EXPECT_NE(c.branch_node, -1) << "the new path leaves the net's routing, not its source";
    ASSERT_TRUE(router.commit(*result, t.routing));
    EXPECT_TRUE(t.d.check(t.routing).empty()) << joined(t.d.check(t.routing));
    // The kept part of the tree is still there, with the new branch added.
    std::vector<uint32_t> now = tree_elements(t.routing, a);
    for (uint32_t g : kept) EXPECT_NE(std::find(now.begin(), now.end(), g), now.end());
    EXPECT_EQ(now.size(), kept.size() + c.path.size());
}

// A register carried on a wire drives out of the wire itself. With its
// output's routing taken away, sinks in two LABs that the wire reaches
// through their own input muxes are routed again: the second branches at
// the wire, since the first one's input mux leads into its LAB only.
TEST(MorwenIncrementalRouter, ACarriedRegisterBranchesAtItsWire)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_GORSEL);
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(part)->get_die_info();
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    // A wire with a pipeline-register site that feeds the input muxes of
    // two LABs.
    uint32_t wire = DEV_ILLEGAL_GLOBAL_ID;
    std::vector<uint32_t> labs;
    for (uint32_t g : ri.gids()) {
        if (!ri.is_tepi_capable(g) || ri.get_dev_element_from_gid(g) == DEV_ELEMENT_LAB_RE) continue;
        labs.clear();
        for (uint32_t f : ri.get_fanout_gids(g)) {
            if (ri.get_dev_element_from_gid(f) != DEV_ELEMENT_LEIM) continue;
            const uint32_t lab = ri.get_blc_place_block_gid(f);
            if (std::find(labs.begin(), labs.end(), lab) == labs.end()) labs.push_back(lab);
        }
        if (labs.size() >= 2) {
            wire = g;
            break;
        }
    }
    ASSERT_NE(wire, DEV_ILLEGAL_GLOBAL_ID) << "the part has such a wire";

    auto build = [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_FF* r = b.reg("r", b.out(b.input("a")), b.out(clk));
        CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
        b.output("q1", b.out(b.lut("l1", CDB_LUTMASK::buffer(), {b.out(r)})));
        b.output("q2", b.out(b.lut("l2", CDB_LUTMASK::buffer(), {b.out(r)})));
    };
    T_ENV t(part, build,
            {{"r", "NODE_LOCATION", die.get_gid_name(ri.get_tepi_site_gid(wire))},
             {"l1", "NODE_LOCATION", die.get_gid_name(labs[0])},
             {"l2", "NODE_LOCATION", die.get_gid_name(labs[1])}});
    TRZ_FACADE f;
    ASSERT_TRUE(f.place());
    ASSERT_TRUE(f.route());
    const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
    CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
    ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    ASSERT_EQ(ri.get_tepi_route_gid(r->get_location_index()), wire);

    CDB_ATOM_OTERM* q = B::out(r);
    std::vector<CDB_ATOM_ITERM*> sinks;
    for (CDB_ATOM_ITERM* s : q->fanout(CDB_TRAVERSE::FLATTEN)) sinks.push_back(s);
    ASSERT_EQ(sinks.size(), 2u);
    {
        CDB_RE_ROUTING_MODIFIER rip(routing, "rip");
        for (CDB_ATOM_ITERM* s : sinks) rip.erase(s);
    }
    MORWEN::INCREMENTAL_ROUTER router(&routing, ri.get_route_graph());
    for (CDB_ATOM_ITERM* s : sinks) ASSERT_EQ(router.add_connection(q, s), 1);
    const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
    for (const auto& c : result->get_connections()) EXPECT_TRUE(c.routed) << c.problem;
    ASSERT_TRUE(result->routing_succeeded());
    ASSERT_TRUE(router.commit(result, &routing));
    EXPECT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
}

TEST(MorwenIncrementalRouter, ImpossibleConnectionsFailAndLeaveTheRoutingAlone)
{
    struct CASE {
        const char* what;
        bool block_pins;        // every input pin of l2's LAB blacklisted
        bool rip;               // the net's routing taken away first
        int32_t max_budget;     // ps, or no bound
        const char* problem;
    };
    const CASE cases[] = {
        {"no free input pin in the sink's block", true, true, MORWEN::DELAY_BUDGET::NO_BOUND, "no free data input pin"},
        {"a maximum budget no path meets", false, true, 1, "above the budget"},
        {"the sink is routed already", false, false, MORWEN::DELAY_BUDGET::NO_BOUND, "routed already"},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        ROUTED_SMALL_DESIGN t;
        BLACKLIST_GUARD guard{t.d.die};
        CDB_ATOM_OTERM* a = B::out(t.d.a);
        CDB_ATOM_ITERM* sink = B::in(t.d.l2, DB_IPORT_DATAB);
        ASSERT_EQ(sink->get_source(CDB_TRAVERSE::FLATTEN), a);
        if (k.rip) {
            CDB_RE_ROUTING_MODIFIER rip(t.routing, "rip");
            rip.erase(a);
        }
        if (k.block_pins) {
            const uint32_t block = t.d.die.get_place_info()->get_top_level_block_gid(t.d.l2->get_location_index());
            std::vector<uint32_t> pins;
            for (uint32_t g : t.d.die.get_route_info()->get_block_pins(block)) pins.push_back(g);
            guard.set(pins);
        }
        const std::string before = dump(t.routing);

        MORWEN::INCREMENTAL_ROUTER router(&t.routing, t.graph());
        ASSERT_EQ(router.add_connection(a, {MORWEN::CONNECTION_ARC{sink, -1, 0}},
                                        {MORWEN::DELAY_BUDGET(MORWEN::DELAY_BUDGET::NO_BOUND, k.max_budget)}),
                  1);
        const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        EXPECT_FALSE(result->routing_succeeded());
        ASSERT_EQ(result->get_connections().size(), 1u);
        EXPECT_NE(result->get_connections()[0].problem.find(k.problem), std::string::npos)
            << result->get_connections()[0].problem;
        EXPECT_TRUE(result->get_delay_estimate(a, sink).empty());
        EXPECT_FALSE(router.commit(result, &t.routing));
        EXPECT_EQ(dump(t.routing), before);
    }
}

// The router keeps what it builds of the device between passes: a pass
// after the blacklist changed (one way, then back) sees the change.
TEST(MorwenIncrementalRouter, APassSeesTheBlacklistAsItIsNow)
{
    ROUTED_SMALL_DESIGN t;
    BLACKLIST_GUARD guard{t.d.die};
    CDB_ATOM_OTERM* a = B::out(t.d.a);
    CDB_ATOM_ITERM* sink = B::in(t.d.l2, DB_IPORT_DATAB);
    {
        CDB_RE_ROUTING_MODIFIER rip(t.routing, "rip");
        rip.erase(a);
    }
    const uint32_t block = t.d.die.get_place_info()->get_top_level_block_gid(t.d.l2->get_location_index());
    const std::vector<uint32_t> pins = t.d.die.get_route_info()->get_block_pins(block);
    auto pass = [&] {
        MORWEN::INCREMENTAL_ROUTER router(&t.routing, t.graph());
        EXPECT_EQ(router.add_connection(a, sink), 1);
        return router.route_all_new_connections(MORWEN::IR_PARAMS())->routing_succeeded();
    };
    EXPECT_TRUE(pass()) << "free pins";
    guard.set(pins);
    EXPECT_FALSE(pass()) << "every pin of the sink's block blacklisted";
    t.d.die.get_blacklisting()->clear();
    EXPECT_TRUE(pass()) << "free again";
}

TEST(MorwenIncrementalRouter, CommitRefusesARoutingThatChangedOrFaultInjection)
{
    ROUTED_SMALL_DESIGN t;
    CDB_ATOM_OTERM* a = B::out(t.d.a);
    {
        CDB_RE_ROUTING_MODIFIER rip(t.routing, "rip");
        rip.erase(a);
    }
    MORWEN::INCREMENTAL_ROUTER router(&t.routing, t.graph());
    for (CDB_ATOM_ITERM* s : t.sinks_of(a)) router.add_connection(a, s);
    const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
    ASSERT_TRUE(result->routing_succeeded());
    CDB_RE_ROUTING other(t.routing);
    EXPECT_FALSE(router.commit(result, &other)) << "another routing";
    HOST::fault_inject("MORWEN::INCREMENTAL_ROUTER::commit");
    EXPECT_FALSE(router.commit(result, &t.routing));
    HOST::fault_clear();
    t.routing.increment_modification_count();
    EXPECT_FALSE(router.commit(result, &t.routing)) << "the routing changed after the pass";
    EXPECT_FALSE(t.d.check(t.routing).empty());

    HOST::fault_inject("MORWEN::INCREMENTAL_ROUTER::route_all_new_connections");
    for (CDB_ATOM_ITERM* s : t.sinks_of(a)) router.add_connection(a, s);
    EXPECT_FALSE(router.route_all_new_connections(MORWEN::IR_PARAMS())->routing_succeeded());
}

TEST(MorwenIncrementalRouter, SelfTestReroutesACopyAndLeavesTheDesignAlone)
{
    HOST::journal_clear();
    HOST::FITCC_TEST_ENV env(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL));
    EXPECT_FALSE(MORWEN::test_morwen_incremental_router()) << "nothing routed yet";
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    ASSERT_TRUE(trz.route());
    const std::string before = dump(*env.env()->get_chip_db_entry()->get_routing());
    EXPECT_TRUE(MORWEN::test_morwen_incremental_router());
    EXPECT_EQ(dump(*env.env()->get_chip_db_entry()->get_routing()), before);
    EXPECT_EQ(HOST::journal_filtered({"MORWEN::test_morwen_incremental_router"}).size(), 2u);
}

} // namespace

// The incremental router on a small placed and routed design: a net whose
// routing was taken away is routed again legally (by the independent
// checker) without touching any other net, a single sink branches off its
// own net's tree, an element at its fanout limit (a LAB output, a carried
// register's wire) takes no further branch, impossible requests fail
// without changing the routing, and the self-test leaves the design's
// routing alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cdb_chip_db_entry.h"
#include "dev/dev_test_device.h"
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

// A small family-48 part; with a limit, its medium wires drive that many
// fabric fanouts.
DEV_PART_ENUM carried_wire_part(int wire_limit)
{
    if (wire_limit < 0) return HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL);
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_CARRIED_WIRE_LIMIT";
    s.family = DEV_FAMILY_GORSEL;
    s.nx = s.ny = 12;
    s.element_data = {{DEV_ELEMENT_H4, DEV_ELEMENT_INT_FANOUT_LIMIT, wire_limit},
                      {DEV_ELEMENT_V4, DEV_ELEMENT_INT_FANOUT_LIMIT, wire_limit}};
    return HOST::dev_test_device(s);
}

// A medium wire with a pipeline-register site that feeds the input muxes
// of two LABs (the LABs, and the muxes it feeds), or no GID.
uint32_t wire_into_two_labs(const DYGR_ROUTE_INFO& ri, std::vector<uint32_t>& labs, std::vector<uint32_t>& muxes)
{
    for (uint32_t g : ri.gids()) {
        const DEV_ELEMENT_ENUM kind = ri.get_dev_element_from_gid(g);
        if (!ri.is_tepi_capable(g) || (kind != DEV_ELEMENT_H4 && kind != DEV_ELEMENT_V4)) continue;
        labs.clear();
        muxes.clear();
        for (uint32_t f : ri.get_fanout_gids(g)) {
            if (ri.get_dev_element_from_gid(f) != DEV_ELEMENT_LEIM) continue;
            muxes.push_back(f);
            const uint32_t lab = ri.get_blc_place_block_gid(f);
            if (std::find(labs.begin(), labs.end(), lab) == labs.end()) labs.push_back(lab);
        }
        if (labs.size() >= 2) return g;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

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

// A register carried on a wire drives out of the wire itself, sinks in two
// LABs that the wire reaches through their own input muxes.
//  - With its output's routing taken away, both sinks are routed again: the
//    second branches at the wire, since the first one's input mux leads into
//    its LAB only.
//  - On a device whose medium wires drive one fabric fanout, the routing
//    first made with the wire's input muxes blacklisted leaves the wire
//    through one wire to both LABs. The wire is full: the second sink,
//    routed again with the muxes free, hangs on the tree, not on the mux
//    the wire reaches it through.
TEST(MorwenIncrementalRouter, ACarriedRegisterBranchesAtItsWire)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    struct CASE {
        const char* what;
        int wire_limit;   // fabric fanouts of a medium wire, -1 for the family's
    };
    const CASE cases[] = {{"both sinks routed again", -1}, {"the wire at its fanout limit", 1}};
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        const DEV_PART_ENUM part = carried_wire_part(k.wire_limit);
        DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(part)->get_die_info();
        const DYGR_ROUTE_INFO& ri = *die.get_route_info();
        std::vector<uint32_t> labs, muxes;
        const uint32_t wire = wire_into_two_labs(ri, labs, muxes);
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
        BLACKLIST_GUARD guard{die};
        if (k.wire_limit >= 0) guard.set(muxes);
        TRZ_FACADE f;
        ASSERT_TRUE(f.place());
        ASSERT_TRUE(f.route());
        die.get_blacklisting()->clear();
        const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
        CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
        ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
        CDB_ATOM_NODE* r = T_ENV::atom("r");
        ASSERT_EQ(ri.get_tepi_route_gid(r->get_location_index()), wire);

        CDB_ATOM_OTERM* q = B::out(r);
        std::vector<CDB_ATOM_ITERM*> sinks;
        for (CDB_ATOM_ITERM* s : q->fanout(CDB_TRAVERSE::FLATTEN)) sinks.push_back(s);
        ASSERT_EQ(sinks.size(), 2u);
        // The sink in the second LAB goes again; the first keeps its routing
        // when the wire is full.
        std::vector<CDB_ATOM_ITERM*> again = sinks;
        if (k.wire_limit >= 0) {
            int branches = 0;
            for (int c = routing.get_first_child(routing.get_oterm_mapping(q)); c != -1; c = routing.get_next_sibling(c))
                branches += cdb_re_routing_is_routing_element(routing.get_payload(c));
            ASSERT_EQ(branches, 1) << "the wire drives one branch";
            again.clear();
            for (CDB_ATOM_ITERM* s : sinks)
                if (s->get_my_node() == T_ENV::atom("l2")) again.push_back(s);
            ASSERT_EQ(again.size(), 1u);
        }
        {
            CDB_RE_ROUTING_MODIFIER rip(routing, "rip");
            for (CDB_ATOM_ITERM* s : again) rip.erase(s);
        }
        MORWEN::INCREMENTAL_ROUTER router(&routing, ri.get_route_graph());
        for (CDB_ATOM_ITERM* s : again) ASSERT_EQ(router.add_connection(q, s), 1);
        const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        for (const auto& c : result->get_connections()) EXPECT_TRUE(c.routed) << c.problem;
        ASSERT_TRUE(result->routing_succeeded());
        if (k.wire_limit >= 0) {
            EXPECT_NE(result->get_connections().front().branch_node, -1) << "hangs on the tree";
        }
        ASSERT_TRUE(router.commit(result, &routing));
        EXPECT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
    }
}

// A register carried on a wire takes what arrives on the wire: the wire
// carries its data net no further, and whatever leaves the wire is the
// register's output. Input a feeds the register and a LUT in a LAB that
// the wire reaches through an input mux; a's connection to the LUT, routed
// again, must not branch at the wire (at the family's limits and where the
// wire may drive one fabric fanout, which the register's own branch takes).
TEST(MorwenIncrementalRouter, ACarriedRegistersWireCarriesItsDataNetNoFurther)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    struct CASE {
        const char* what;
        int wire_limit;   // fabric fanouts of a medium wire, -1 for the family's
    };
    const CASE cases[] = {{"the family's limits", -1}, {"the wire drives one fabric fanout", 1}};
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        const DEV_PART_ENUM part = carried_wire_part(k.wire_limit);
        DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(part)->get_die_info();
        const DYGR_ROUTE_INFO& ri = *die.get_route_info();
        std::vector<uint32_t> labs, muxes;
        const uint32_t wire = wire_into_two_labs(ri, labs, muxes);
        ASSERT_NE(wire, DEV_ILLEGAL_GLOBAL_ID) << "the part has such a wire";

        auto build = [](HOST::NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* clk = b.input("clk");
            CDB_ATOM_NODE* a = b.input("a");
            CDB_ATOM_FF* r = b.reg("r", b.out(a), b.out(clk));
            CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
            b.output("q1", b.out(b.lut("l1", CDB_LUTMASK::buffer(), {b.out(r)})));
            b.output("q3", b.out(b.lut("l3", CDB_LUTMASK::buffer(), {b.out(a)})));
        };
        T_ENV t(part, build,
                {{"r", "NODE_LOCATION", die.get_gid_name(ri.get_tepi_site_gid(wire))},
                 {"l1", "NODE_LOCATION", die.get_gid_name(labs[0])},
                 {"l3", "NODE_LOCATION", die.get_gid_name(labs[1])}});
        TRZ_FACADE f;
        ASSERT_TRUE(f.place());
        ASSERT_TRUE(f.route());
        const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
        CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
        ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
        ASSERT_EQ(ri.get_tepi_route_gid(T_ENV::atom("r")->get_location_index()), wire);

        CDB_ATOM_ITERM* sink = B::in(T_ENV::atom("l3"), DB_IPORT_DATAA);
        CDB_ATOM_OTERM* a = sink->get_source(CDB_TRAVERSE::FLATTEN);
        ASSERT_EQ(a, B::in(T_ENV::atom("r"), DB_IPORT_D)->get_source(CDB_TRAVERSE::FLATTEN));
        {
            CDB_RE_ROUTING_MODIFIER rip(routing, "rip");
            rip.erase(sink);
        }
        MORWEN::INCREMENTAL_ROUTER router(&routing, ri.get_route_graph());
        ASSERT_EQ(router.add_connection(a, sink), 1);
        const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        ASSERT_TRUE(result->routing_succeeded()) << result->get_connections().front().problem;
        ASSERT_TRUE(router.commit(result, &routing));
        EXPECT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
        // Under the wire, a's tree holds the register's data input only.
        std::vector<int> stack{routing.get_oterm_mapping(a)};
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            const bool at_wire = cdb_re_routing_is_routing_element(routing.get_payload(id)) &&
                                 cdb_re_routing_gid(routing.get_payload(id)) == wire;
            for (int c = routing.get_first_child(id); c != -1; c = routing.get_next_sibling(c)) {
                if (at_wire) {
                    EXPECT_TRUE(routing.is_tepi_node(c)) << "a branch leaves the register's wire";
                }
                stack.push_back(c);
            }
        }
    }
}

// A register in no site that the router carried on a wire keeps its pair
// of marks (data leaf and output root are partners) when the incremental
// router routes its data net, its output net or both again.
TEST(MorwenIncrementalRouter, ACarriedRegisterStaysCarriedWhenItsNetsAreRoutedAgain)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    struct CASE {
        const char* what;
        bool data, output;   // the nets whose routing is taken away
    };
    const CASE cases[] = {{"its data net", true, false}, {"its output net", false, true}, {"both", true, true}};
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
        CDB_ATOM_NODE* r = T_ENV::atom("r");
        CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
        TRZ_FACADE f;
        ASSERT_TRUE(f.place());
        ASSERT_TRUE(f.route());
        ASSERT_FALSE(r->is_placed());
        const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
        CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
        const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
        const int leaf = routing.get_iterm_mappings(B::in(r, DB_IPORT_D))[0];
        const uint32_t wire = cdb_re_routing_gid(routing.get_payload(routing.get_parent(leaf)));

        std::vector<CDB_ATOM_OTERM*> again;
        if (k.data) again.push_back(B::in(r, DB_IPORT_D)->get_source(CDB_TRAVERSE::FLATTEN));
        if (k.output) again.push_back(B::out(r));
        {
            CDB_RE_ROUTING_MODIFIER rip(routing, "rip");
            for (CDB_ATOM_OTERM* o : again) rip.erase(o);
        }
        MORWEN::INCREMENTAL_ROUTER router(&routing, die.get_route_info()->get_route_graph());
        for (CDB_ATOM_OTERM* o : again)
            for (CDB_ATOM_ITERM* s : o->fanout(CDB_TRAVERSE::FLATTEN)) ASSERT_EQ(router.add_connection(o, s), 1);
        const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        for (const auto& c : result->get_connections()) EXPECT_TRUE(c.routed) << c.problem;
        ASSERT_TRUE(result->routing_succeeded());
        ASSERT_TRUE(router.commit(result, &routing));
        EXPECT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
        const int now = routing.get_iterm_mappings(B::in(r, DB_IPORT_D))[0];
        EXPECT_EQ(cdb_re_routing_gid(routing.get_payload(routing.get_parent(now))), wire) << "on the same wire";
        EXPECT_TRUE(routing.is_tepi_node(now));
    }
}

// A register in no site keeps the wire the routing carries it on when its
// driver, its reader or both move far away and their nets are routed again:
// what the pass leaves of its data, output and clock trees still meets at
// that wire, and the checker finds the committed routing legal. When that
// wire is blacklisted now, the pass fails and names the register.
TEST(MorwenIncrementalRouter, ACarriedRegisterKeepsItsWireWhenItsNeighboursMove)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    struct CASE {
        const char* what;
        bool driver, reader;   // the neighbours that move
        bool blocked;          // the register's wire blacklisted before the pass
    };
    const CASE cases[] = {{"its driver moves", true, false, false},
                          {"its reader moves", false, true, false},
                          {"both move", true, true, false},
                          {"its driver moves, its wire blacklisted", true, false, true}};
    auto build = [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(b.input("a"))});
        CDB_ATOM_FF* r = b.reg("r", b.out(l), b.out(clk));
        CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
        b.output("q", b.out(b.lut("m", CDB_LUTMASK::buffer(), {b.out(r)})));
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), build);
        CDB_ATOM_NODE* r = T_ENV::atom("r");
        TRZ_FACADE f;
        ASSERT_TRUE(f.place());
        ASSERT_TRUE(f.route());
        ASSERT_FALSE(r->is_placed());
        const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
        CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
        DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        const DYGR_PLACE_INFO& place = *die.get_place_info();
        ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
        auto wire_of_r = [&] {
            const int leaf = routing.get_iterm_mappings(B::in(r, DB_IPORT_D))[0];
            return cdb_re_routing_gid(routing.get_payload(routing.get_parent(leaf)));
        };
        const uint32_t wire = wire_of_r();

        // Each moved atom goes to the free site of its kind farthest from
        // its block; its connections go again.
        std::vector<CDB_ATOM_NODE*> moved;
        if (k.driver) moved.push_back(T_ENV::atom("l"));
        if (k.reader) moved.push_back(T_ENV::atom("m"));
        std::set<uint32_t> taken;
        for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
            if (a->is_placed()) taken.insert(a->get_location_index());
        std::vector<std::pair<CDB_ATOM_OTERM*, CDB_ATOM_ITERM*>> again;
        for (CDB_ATOM_NODE* a : moved) {
            const uint32_t at = a->get_location_index();
            const DEV_ELEMENT_ENUM kind = place.get_element_type(at);
            const DYGR_PLACE_BLOCK* from = place.get_place_block(place.get_top_level_block_gid(at));
            uint32_t to = DEV_ILLEGAL_GLOBAL_ID;
            int far = -1;
            for (uint32_t g : place.get_gids_of_type(kind)) {
                const DYGR_PLACE_BLOCK* b = place.get_place_block(place.get_top_level_block_gid(g));
                const int d = std::abs(b->get_x() - from->get_x()) + std::abs(b->get_y() - from->get_y());
                if (!taken.count(g) && d > far) {
                    far = d;
                    to = g;
                }
            }
            ASSERT_GT(far, 8) << "a far site";
            taken.insert(to);
            CDB_ATOM_MUTATOR::set_location(a, kind, to);
            CDB_RE_ROUTING_MODIFIER rip(routing, "rip");
            for (CDB_ATOM_ITERM* i : a->iterms()) {
                if (CDB_ATOM_OTERM* o = i->get_source(CDB_TRAVERSE::FLATTEN)) again.emplace_back(o, i);
                rip.erase(i);
            }
            for (CDB_ATOM_OTERM* o : a->oterms()) {
                for (CDB_ATOM_ITERM* s : o->fanout(CDB_TRAVERSE::FLATTEN)) again.emplace_back(o, s);
                rip.erase(o);
            }
        }
        BLACKLIST_GUARD guard{die};
        if (k.blocked) guard.set({wire});
        MORWEN::INCREMENTAL_ROUTER router(&routing, die.get_route_info()->get_route_graph());
        for (const auto& c : again) ASSERT_EQ(router.add_connection(c.first, c.second), 1);
        const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        if (k.blocked) {
            EXPECT_FALSE(result->routing_succeeded());
            bool named = false;
            for (const auto& c : result->get_connections())
                named = named || c.problem.find("pipeline register r finds no free") != std::string::npos;
            EXPECT_TRUE(named) << "a problem names the register";
            continue;
        }
        for (const auto& c : result->get_connections()) EXPECT_TRUE(c.routed) << c.problem;
        ASSERT_TRUE(result->routing_succeeded());
        ASSERT_TRUE(router.commit(result, &routing));
        EXPECT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
        // With only its clock left routed it may take a nearer wire on the
        // same clock mux.
        if (!(k.driver && k.reader)) {
            EXPECT_EQ(wire_of_r(), wire) << "on the same wire";
        }
    }
}

// On family 48 a LAB output at a net's source drives at most five wires.
// The star's hub reaches eight LABs around it; routed again, in one pass or
// in two (the first five sinks, then the rest from the committed tree), the
// net branches further on once its output drives five. On a copy of the
// part whose medium wires may drive no fabric fanout (the ones the star's
// paths take otherwise), no path runs through one.
TEST(MorwenIncrementalRouter, AnOutputAtItsFanoutLimitBranchesNoFurther)
{
    HOST::DEV_TEST_DEVICE_DESC no_medium;
    no_medium.name = "TEST_MEDIUM_WIRES_DRIVE_NOTHING";
    no_medium.family = DEV_FAMILY_GORSEL;
    no_medium.nx = 34;
    no_medium.ny = 26;
    no_medium.size = DEV_SIZE_MEDIUM;
    no_medium.element_data = {{DEV_ELEMENT_H4, DEV_ELEMENT_INT_FANOUT_LIMIT, 0},
                              {DEV_ELEMENT_V4, DEV_ELEMENT_INT_FANOUT_LIMIT, 0}};
    HOST::dev_test_device(no_medium);
    struct CASE {
        const char* what;
        const char* part;
        std::size_t first_pass;   // sinks routed in the first pass, the rest in a second
    };
    const CASE cases[] = {{"one pass", "GS1M", 8},
                          {"five sinks, then the rest", "GS1M", 5},
                          {"medium wires drive nothing", no_medium.name.c_str(), 8}};
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(DMGR_UTILITY::create_device(dstr_get_dev_part_enum_by_string(k.part)));
        FANOUT_STAR f(k.part);
        CDB_RE_ROUTING routing;
        ASSERT_TRUE(HOST::route_design(f.pb.b.netlist(), f.die, routing).ok);
        CDB_ATOM_OTERM* hub = B::out(f.hub);
        std::vector<CDB_ATOM_ITERM*> sinks;
        for (CDB_ATOM_ITERM* s : hub->fanout(CDB_TRAVERSE::FLATTEN)) sinks.push_back(s);
        ASSERT_EQ(sinks.size(), 8u);
        {
            CDB_RE_ROUTING_MODIFIER rip(routing, "rip");
            rip.erase(hub);
        }
        auto pass = [&](std::size_t from, std::size_t to) {
            MORWEN::INCREMENTAL_ROUTER router(&routing, f.die.get_route_info()->get_route_graph());
            for (std::size_t n = from; n < to; ++n) ASSERT_EQ(router.add_connection(hub, sinks[n]), 1);
            const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
            for (const auto& c : result->get_connections()) EXPECT_TRUE(c.routed) << c.problem;
            ASSERT_TRUE(result->routing_succeeded());
            ASSERT_TRUE(router.commit(result, &routing));
        };
        pass(0, k.first_pass);
        if (k.first_pass < sinks.size()) pass(k.first_pass, sinks.size());
        EXPECT_EQ(HOST::check_routing(f.pb.b.netlist(), routing, f.die), std::vector<std::string>{});
        EXPECT_LE(f.source_branches(routing), 5u);
    }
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

// The host router on hand-placed designs: every net routed and legal by
// the independent checker, the clock net on the clock network, repeatable
// results, a forced conflict settled by negotiation, and every failure
// reported without touching the routing.
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <vector>

#include "cfg.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "msg/msg_host.h"
#include "trz_facade.h"
#include "gen/host_journal.h"
#include "dev/dev_test_device.h"
#include "host/route_fixture.h"
#include "place/place.h"
#include "support/test_support.h"

namespace {

using namespace ROUTE_TEST;

TEST(RouteSmall, EveryNetRoutedLegallyWithInternalSinksUnderTheSource)
{
    SMALL_DESIGN d;
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT r = d.route(routing);
    ASSERT_TRUE(r.ok) << joined(r.problems);
    EXPECT_TRUE(d.check(routing).empty()) << joined(d.check(routing));
    // Nets: both pads, both input buffers, l1, r1, l2, r2 and the output buffer.
    EXPECT_EQ(r.nets, 9u);
    EXPECT_EQ(r.connections, 11u);
    EXPECT_EQ(r.internal, 5u);   // pad -> buffer twice, l1 -> r1, l2 -> r2, buffer -> pad
    EXPECT_EQ(r.overused, 0u);
    EXPECT_GT(r.wires, 0u);
    EXPECT_GE(r.wire_length, static_cast<long long>(r.wires));
    EXPECT_EQ(routing.get_atom_netlist(), &d.netlist());
    EXPECT_EQ(routing.get_num_routed_oterms(), 9u);

    // Inside a LAB the register hangs straight under the LUT's source.
    const int l1_root = routing.get_oterm_mapping(B::out(d.l1));
    const auto& r1_d = routing.get_iterm_mappings(B::in(d.r1, DB_IPORT_D));
    ASSERT_EQ(r1_d.size(), 1u);
    EXPECT_EQ(routing.get_parent(r1_d[0]), l1_root);
    // Across blocks a sink hangs under an input pin of its own block.
    const DYGR_ROUTE_INFO& info = *d.die.get_route_info();
    const auto& l2_a = routing.get_iterm_mappings(B::in(d.l2, DB_IPORT_DATAA));
    ASSERT_EQ(l2_a.size(), 1u);
    const uint32_t pin = cdb_re_routing_gid(routing.get_payload(routing.get_parent(l2_a[0])));
    EXPECT_EQ(info.get_dev_element_from_gid(pin), DEV_ELEMENT_LEIM);
    EXPECT_EQ(info.get_blc_place_block_gid(pin), d.die.get_place_info()->get_top_level_block_gid(d.l2->get_location_index()));
}

TEST(RouteSmall, TheClockNetTakesTheClockNetworkAndDataNetsNever)
{
    SMALL_DESIGN d;
    CDB_RE_ROUTING routing;
    ASSERT_TRUE(d.route(routing).ok);
    const DYGR_ROUTE_INFO& info = *d.die.get_route_info();
    auto kinds = [&](const CDB_ATOM_OTERM* o) {
        std::vector<DEV_ELEMENT_ENUM> k;
        for (uint32_t g : tree_elements(routing, o)) k.push_back(info.get_dev_element_from_gid(g));
        return k;
    };
    const auto clock = kinds(B::out(d.clk));
    EXPECT_NE(std::find(clock.begin(), clock.end(), DEV_ELEMENT_GCLK), clock.end());
    EXPECT_EQ(std::count(clock.begin(), clock.end(), DEV_ELEMENT_BLOCK_CLK), 2);
    for (CDB_ATOM_NODE* n : {d.a, d.r1, d.r2})
        for (DEV_ELEMENT_ENUM k : kinds(B::out(n)))
            EXPECT_TRUE(k != DEV_ELEMENT_GCLK && k != DEV_ELEMENT_SECTOR_CLK && k != DEV_ELEMENT_SPINE_TAP && k != DEV_ELEMENT_BLOCK_CLK)
                << n->get_string_hpath();
}

TEST(RouteSmall, TwoRunsGiveTheSameRoutingAndARerunReplacesTheOld)
{
    SMALL_DESIGN d;
    CDB_RE_ROUTING first, second;
    const HOST::ROUTER_RESULT a = d.route(first), b = d.route(second);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(dump(first), dump(second));
    EXPECT_EQ(a.summary(), b.summary());
    // Routing again into a filled forest gives the same forest, not two trees per net.
    ASSERT_TRUE(d.route(first).ok);
    EXPECT_EQ(first.get_num_nodes(), second.get_num_nodes());
    EXPECT_TRUE(d.check(first).empty()) << joined(d.check(first));
}

// Two nets from column 2 to column 6 in neighbouring rows; the blacklist
// leaves two right-going wires across the boundary between columns 3 and
// 4: one in the nets' rows, one six rows away. Both nets want the near one.
struct NARROW_PASSAGE {
    DYGR_DIE_INFO& die = small_die();
    BLACKLIST_GUARD guard{die};
    PLACED_BUILDER pb{die};
    CDB_ATOM_NODE *sa, *ta, *sb, *tb;
    uint32_t near_wire, far_wire;
    std::vector<uint32_t> cut;   // the blacklisted wires across the boundary

    NARROW_PASSAGE()
    {
        const DYGR_ROUTE_INFO& info = *die.get_route_info();
        near_wire = info.get_gid(DEV_ELEMENT_H1, 3, 5, 0, 0);
        far_wire = info.get_gid(DEV_ELEMENT_H1, 3, 11, 0, 0);
        for (uint32_t g : info.gids()) {
            const DEV_ELEMENT_ENUM k = info.get_dev_element_from_gid(g);
            if (k != DEV_ELEMENT_H1 && k != DEV_ELEMENT_H4 && k != DEV_ELEMENT_H12) continue;
            const int x = static_cast<int>(info.get_location(g, 0) & 0xFFFFFFFF);
            const int len = k == DEV_ELEMENT_H1 ? 1 : k == DEV_ELEMENT_H4 ? 4 : 12;
            if (x <= 3 && x + len >= 4 && g != near_wire && g != far_wire) cut.push_back(g);
        }
        guard.set(cut);
        sa = pb.b.lut("sa");
        ta = pb.b.lut("ta", CDB_LUTMASK::buffer(), {B::out(sa)});
        sb = pb.b.lut("sb");
        tb = pb.b.lut("tb", CDB_LUTMASK::buffer(), {B::out(sb)});
        place(sa, ta, sb, tb);
    }
    // The same two nets in a builder of a design file.
    static void build(HOST::NETLIST_BUILDER& b)
    {
        b.lut("ta", CDB_LUTMASK::buffer(), {B::out(b.lut("sa"))});
        b.lut("tb", CDB_LUTMASK::buffer(), {B::out(b.lut("sb"))});
    }
    // Sources in column 2, sinks in column 6, one net per row.
    void place(CDB_ATOM_NODE* s1, CDB_ATOM_NODE* t1, CDB_ATOM_NODE* s2, CDB_ATOM_NODE* t2)
    {
        pb.place(s1, DEV_ELEMENT_LCELL_COMB, 2, 5, 0);
        pb.place(t1, DEV_ELEMENT_LCELL_COMB, 6, 5, 0);
        pb.place(s2, DEV_ELEMENT_LCELL_COMB, 2, 6, 0);
        pb.place(t2, DEV_ELEMENT_LCELL_COMB, 6, 6, 0);
    }
    bool uses(const CDB_RE_ROUTING& r, CDB_ATOM_NODE* driver, uint32_t wire) const
    {
        const auto e = tree_elements(r, B::out(driver));
        return std::find(e.begin(), e.end(), wire) != e.end();
    }
};

TEST(RouteNegotiation, TwoNetsThroughOneNarrowPassageAreSettled)
{
    NARROW_PASSAGE p;
    ASSERT_NE(p.near_wire, DEV_ILLEGAL_GLOBAL_ID);
    ASSERT_NE(p.far_wire, DEV_ILLEGAL_GLOBAL_ID);
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT r = HOST::route_design(p.pb.b.netlist(), p.die, routing);
    ASSERT_TRUE(r.ok) << joined(r.problems);
    EXPECT_GE(r.iterations, 2) << "both nets take the near wire at first";
    const auto problems = HOST::check_routing(p.pb.b.netlist(), routing, p.die);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    // One net each way across the cut.
    EXPECT_NE(p.uses(routing, p.sa, p.near_wire), p.uses(routing, p.sb, p.near_wire));
    EXPECT_NE(p.uses(routing, p.sa, p.far_wire), p.uses(routing, p.sb, p.far_wire));
}

TEST(RouteNegotiation, CongestionLeftAfterTheLastPassFailsNamingTheSharedWire)
{
    NARROW_PASSAGE p;
    CDB_RE_ROUTING routing;
    cfg_set_int_value("host_route_max_iterations", 1);
    const HOST::ROUTER_RESULT r = HOST::route_design(p.pb.b.netlist(), p.die, routing);
    cfg_set_int_value("host_route_max_iterations", 100);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_GE(r.overused, 1u);
    EXPECT_TRUE(mentions(r.problems, "still used by more than one net after 1 passes")) << joined(r.problems);
    EXPECT_TRUE(mentions(r.problems, p.die.get_route_info()->get_gid_name(p.near_wire) + " is used by sa, sb")) << joined(r.problems);
    EXPECT_FALSE(mentions(r.problems, "no routing exists")) << "two wires cross the cut: " << joined(r.problems);
    EXPECT_TRUE(routing.empty()) << "nothing is written on failure";
    EXPECT_NE(r.summary().find("routing failed after 1 pass"), std::string::npos) << r.summary();
}

// With the far wire blacklisted too, one wire crosses the cut and two nets
// need it: no legal routing exists. The run ends at the pass limit naming
// the wire and both nets, and says that the cut is too narrow for them; the present factor stops at its cap and stays
// finite while the history of the shared wire keeps growing.
TEST(RouteNegotiation, AnUnroutableCutFailsAtThePassLimitNamingItsNetsWithFiniteCosts)
{
    NARROW_PASSAGE p;
    std::vector<uint32_t> cut = p.cut;
    cut.push_back(p.far_wire);
    p.guard.set(cut);
    float history[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const int passes = k == 0 ? 40 : 80;
        CDB_RE_ROUTING routing;
        HOST::ROUTER_OPTIONS o;
        o.max_iterations = passes;
        o.stall_passes = 0;
        const HOST::ROUTER_RESULT r = HOST::route_design(p.pb.b.netlist(), p.die, routing, o);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.iterations, passes);
        EXPECT_FALSE(r.stalled);
        EXPECT_TRUE(mentions(r.problems, p.die.get_route_info()->get_gid_name(p.near_wire) + " is used by sa, sb"))
            << joined(r.problems);
        EXPECT_TRUE(mentions(r.problems, "no routing exists: 2 nets must run rightwards across the line between columns 3 and 4, "
                                         "but only 1 routing elements run that way: sa, sb"))
            << joined(r.problems);
        EXPECT_TRUE(routing.empty());
        EXPECT_TRUE(std::isfinite(r.present_factor) && std::isfinite(r.max_history));
        EXPECT_GE(r.present_factor, 1000.0f) << "grown geometrically from 0.5 by 1.5 per pass";
        history[k] = r.max_history;
    }
    EXPECT_GT(history[1], history[0]) << "history keeps growing once the present factor is capped";
}

// With the default stop the same cut ends long before the pass limit: its
// one shared wire stays shared, so the run stops once that many passes
// brought no progress, still naming the wire, its nets and the cut. A
// setting moves the stop.
TEST(RouteNegotiation, AnUnroutableCutStopsOnceTheOveruseStallsNamingItsNets)
{
    NARROW_PASSAGE p;
    std::vector<uint32_t> cut = p.cut;
    cut.push_back(p.far_wire);
    p.guard.set(cut);
    struct CASE {
        int stall, expected_passes;
    };
    for (const CASE c : {CASE{-1, 11}, CASE{4, 5}}) {
        if (c.stall >= 0) cfg_set_int_value("host_route_stall_passes", c.stall);
        CDB_RE_ROUTING routing;
        const HOST::ROUTER_RESULT r = HOST::route_design(p.pb.b.netlist(), p.die, routing);
        cfg_set_int_value("host_route_stall_passes", 10);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.stalled);
        EXPECT_EQ(r.iterations, c.expected_passes) << "the overuse never fell after the first pass";
        EXPECT_TRUE(mentions(r.problems, "1 routing elements are still used by more than one net after " +
                                             std::to_string(c.expected_passes) + " passes: 2 nets share them; stopped before the limit of 100 passes"))
            << joined(r.problems);
        EXPECT_TRUE(mentions(r.problems, p.die.get_route_info()->get_gid_name(p.near_wire) + " is used by sa, sb")) << joined(r.problems);
        EXPECT_TRUE(mentions(r.problems, "no routing exists")) << joined(r.problems);
        EXPECT_TRUE(routing.empty());
        EXPECT_NE(r.summary().find("routing failed after " + std::to_string(c.expected_passes) + " passes"), std::string::npos) << r.summary();
    }
}

// Through the facade the same cut fails with one error whose further lines
// carry the router's findings: the shared wire and both nets of the cut,
// not just the count of congested elements.
TEST(RouteNegotiation, TheFacadesErrorOnAnUnroutableCutNamesEveryNetOfTheCut)
{
    HOST::FITCC_TEST_ENV t(dstr_get_dev_part_enum_by_string("VN1S"), NARROW_PASSAGE::build);
    NARROW_PASSAGE p;
    ASSERT_EQ(t.env()->get_device()->get_die_info(), &p.die);
    std::vector<uint32_t> cut = p.cut;
    cut.push_back(p.far_wire);
    p.guard.set(cut);
    using T_ENV = HOST::FITCC_TEST_ENV;
    for (const char* name : {"sa", "ta", "sb", "tb"}) ASSERT_NE(T_ENV::atom(name), nullptr) << name;
    p.place(T_ENV::atom("sa"), T_ENV::atom("ta"), T_ENV::atom("sb"), T_ENV::atom("tb"));
    HOST::msg_reset();
    cfg_set_int_value("host_route_max_iterations", 5);
    TRZ_FACADE f;
    const bool routed = f.route();
    cfg_set_int_value("host_route_max_iterations", 100);
    EXPECT_FALSE(routed);
    std::vector<HOST::CAPTURED_MESSAGE> errors;
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
        if (m.type == MSG_POST_TYPE_ERROR) errors.push_back(m);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text.rfind("Routing failed: after 5 passes: ", 0), 0u) << errors[0].text;
    EXPECT_NE(errors[0].text.find("still used by more than one net"), std::string::npos) << errors[0].text;
    std::vector<std::string> lines;
    for (const HOST::CAPTURED_MESSAGE& sub : errors[0].sub_messages) lines.push_back(sub.text);
    EXPECT_TRUE(mentions(lines, p.die.get_route_info()->get_gid_name(p.near_wire) + " is used by sa, sb")) << joined(lines);
    HOST::msg_reset();
}

// Two nets leave the LAB at (2, 5) for the LAB at (6, 5), and the LAB keeps
// two output pins: `near` drives its usual wires, `far` only vertical ones,
// so from `far` the second net must detour. Sharing `near` looks cheaper
// than the detour, but it is a conflict only a free pin settles; in a full
// LAB whose free pin's wires other nets hold, such sharing wandered from pin
// to pin for the whole pass limit. The second net takes the free pin at once.
TEST(RouteNegotiation, ANetTakesItsBlocksFreeOutputPinRatherThanShareOne)
{
    DYGR_DIE_INFO& die = small_die();
    BLACKLIST_GUARD guard{die};
    const DYGR_ROUTE_INFO& info = *die.get_route_info();
    const uint32_t near = info.get_gid(DEV_ELEMENT_LAB_RE, 2, 5, 0, 94);
    const uint32_t far = info.get_gid(DEV_ELEMENT_LAB_RE, 2, 5, 0, 96);
    ASSERT_NE(near, DEV_ILLEGAL_GLOBAL_ID);
    ASSERT_NE(far, DEV_ILLEGAL_GLOBAL_ID);
    std::vector<uint32_t> off;
    for (int k = 94; k < 134; ++k)
        if (k != 94 && k != 96) off.push_back(info.get_gid(DEV_ELEMENT_LAB_RE, 2, 5, 0, k));
    for (uint32_t w : info.get_fanout_gids(far)) {
        const DEV_ELEMENT_ENUM e = info.get_dev_element_from_gid(w);
        if (e == DEV_ELEMENT_H1 || e == DEV_ELEMENT_H4 || e == DEV_ELEMENT_H12) off.push_back(w);
    }
    guard.set(off);
    PLACED_BUILDER pb{die};
    CDB_ATOM_NODE* sa = pb.b.lut("sa");
    CDB_ATOM_NODE* sb = pb.b.lut("sb");
    CDB_ATOM_NODE* ta = pb.b.lut("ta", CDB_LUTMASK::buffer(), {B::out(sa)});
    CDB_ATOM_NODE* tb = pb.b.lut("tb", CDB_LUTMASK::buffer(), {B::out(sb)});
    pb.place(sa, DEV_ELEMENT_LCELL_COMB, 2, 5, 0);
    pb.place(sb, DEV_ELEMENT_LCELL_COMB, 2, 5, 3);
    pb.place(ta, DEV_ELEMENT_LCELL_COMB, 6, 5, 0);
    pb.place(tb, DEV_ELEMENT_LCELL_COMB, 6, 5, 3);
    CDB_RE_ROUTING routing;
    HOST::ROUTER_OPTIONS o;
    o.max_iterations = 1;
    const HOST::ROUTER_RESULT r = HOST::route_design(pb.b.netlist(), die, routing, o);
    ASSERT_TRUE(r.ok) << joined(r.problems);
    const auto problems = HOST::check_routing(pb.b.netlist(), routing, die);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    const auto a = tree_elements(routing, B::out(sa)), b = tree_elements(routing, B::out(sb));
    EXPECT_NE(std::find(a.begin(), a.end(), near), a.end());
    EXPECT_NE(std::find(b.begin(), b.end(), far), b.end());
}

// Each failure leaves an earlier routing exactly as it was.
TEST(RouteFailures, AreReportedAndLeaveTheRoutingUntouched)
{
    struct CASE {
        const char* name;
        std::function<void(SMALL_DESIGN&, BLACKLIST_GUARD&)> spoil;
        const char* expected;
    };
    const std::vector<CASE> cases = {
        {"unplaced sink", [](SMALL_DESIGN& d, BLACKLIST_GUARD&) { CDB_ATOM_MUTATOR::set_location(d.l2, 0, DEV_ILLEGAL_GLOBAL_ID); },
         "net r1: sink l2 is not placed"},
        {"unplaced driver", [](SMALL_DESIGN& d, BLACKLIST_GUARD&) { CDB_ATOM_MUTATOR::set_location(d.r2, 0, DEV_ILLEGAL_GLOBAL_ID); },
         "driver r2 is not placed"},
        {"every data pin of a block blacklisted",
         [](SMALL_DESIGN& d, BLACKLIST_GUARD& g) {
             const DYGR_ROUTE_INFO& info = *d.die.get_route_info();
             std::vector<uint32_t> pins;
             for (uint32_t p : info.get_block_pins(d.die.get_place_info()->get_top_level_block_gid(d.l2->get_location_index())))
                 if (info.get_dev_element_from_gid(p) == DEV_ELEMENT_LEIM) pins.push_back(p);
             g.set(pins);
         },
         "the block of sink l2 has no free data input pin"},
        {"no wire left",
         [](SMALL_DESIGN& d, BLACKLIST_GUARD& g) {
             const DYGR_ROUTE_INFO& info = *d.die.get_route_info();
             std::vector<uint32_t> wires;
             for (uint32_t w : info.gids())
                 if (info.get_wire_class(w) >= 0) wires.push_back(w);
             g.set(wires);
         },
         "net r1: no path from its driver to sink l2 (dataa)"},
        {"injected failure", [](SMALL_DESIGN&, BLACKLIST_GUARD&) { HOST::fault_inject("HOST::route_design"); },
         "routing was made to fail"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        SMALL_DESIGN d;
        BLACKLIST_GUARD guard{d.die};
        CDB_RE_ROUTING routing;
        ASSERT_TRUE(d.route(routing).ok);
        const std::string before = dump(routing);
        c.spoil(d, guard);
        const HOST::ROUTER_RESULT r = d.route(routing);
        HOST::fault_clear();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(mentions(r.problems, c.expected)) << joined(r.problems);
        EXPECT_LE(r.problems.size(), 20u);
        EXPECT_EQ(dump(routing), before);
    }
}

// The element kinds from a sink up to its net's source (sink's pin first).
std::vector<DEV_ELEMENT_ENUM> kinds_above(const CDB_RE_ROUTING& r, const DYGR_ROUTE_INFO& info, const CDB_ATOM_ITERM* sink)
{
    std::vector<DEV_ELEMENT_ENUM> k;
    const auto& at = r.get_iterm_mappings(sink);
    if (at.empty()) return k;
    for (int n = r.get_parent(at[0]); n != -1; n = r.get_parent(n))
        if (cdb_re_routing_is_routing_element(r.get_payload(n)))
            k.push_back(info.get_dev_element_from_gid(cdb_re_routing_gid(r.get_payload(n))));
    return k;
}

TEST(RouteClock, AGatedClockRunsOnTheClockNetworkFromThePadThroughTheGate)
{
    GATED_DESIGN d;
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT r = d.route(routing);
    ASSERT_TRUE(r.ok) << joined(r.problems);
    EXPECT_TRUE(d.check(routing).empty()) << joined(d.check(routing));
    const DYGR_ROUTE_INFO& info = *d.die.get_route_info();
    // The registers' clocks: gate output, global clock, sector clock, the
    // spine of their column, their block's clock pin.
    const std::vector<DEV_ELEMENT_ENUM> tree = {DEV_ELEMENT_BLOCK_CLK, DEV_ELEMENT_SPINE_TAP, DEV_ELEMENT_SECTOR_CLK,
                                                DEV_ELEMENT_GCLK, DEV_ELEMENT_CLKCTRL_OUT};
    for (CDB_ATOM_NODE* reg : {d.r1, d.r2}) EXPECT_EQ(kinds_above(routing, info, B::in(reg, DB_IPORT_CLK)), tree) << reg->get_string_hpath();
    // The clock pad feeds the gate's clock input straight; its enable comes
    // over the fabric to the enable pin.
    EXPECT_EQ(kinds_above(routing, info, B::in(d.gate, DB_IPORT_CLK)),
              (std::vector<DEV_ELEMENT_ENUM>{DEV_ELEMENT_CLKCTRL_CLKIN, DEV_ELEMENT_IO_RE}));
    const auto ena = kinds_above(routing, info, B::in(d.gate, DB_IPORT_ENA));
    ASSERT_GE(ena.size(), 3u);
    EXPECT_EQ(ena.front(), DEV_ELEMENT_CLKCTRL_ENA);
    EXPECT_EQ(ena.back(), DEV_ELEMENT_IO_RE);
    EXPECT_EQ(r.clock_sinks, 3u);
    EXPECT_EQ(r.clock_sinks_on_network, 3u);
    // Both registers share the gate's spine tap.
    const auto& p1 = routing.get_iterm_mappings(B::in(d.r1, DB_IPORT_CLK));
    const auto& p2 = routing.get_iterm_mappings(B::in(d.r2, DB_IPORT_CLK));
    EXPECT_EQ(routing.get_parent(routing.get_parent(p1[0])), routing.get_parent(routing.get_parent(p2[0])));
}

TEST(RouteClock, AClockFromAPadThatReachesNoGlobalClockTakesTheFabric)
{
    SMALL_DESIGN d;
    CDB_ATOM_NODE* pad = B::in(d.clk, DB_IPORT_I)->get_source()->get_my_node();
    d.pb.place(pad, DEV_ELEMENT_IO_PAD, 0, 7, 5);   // pad 1: no clock line
    d.pb.place(d.clk, DEV_ELEMENT_IO_IBUF, 0, 7, 6);
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT r = d.route(routing);
    ASSERT_TRUE(r.ok) << joined(r.problems);
    EXPECT_TRUE(d.check(routing).empty()) << joined(d.check(routing));
    EXPECT_EQ(r.clock_sinks, 2u);
    EXPECT_EQ(r.clock_sinks_on_network, 0u);
}

// A die without PLLs and with pads on two sides only still has its clock
// controls and gates: a clock buffer and a sector gate behind a clock pad,
// placed and routed by the host, put every clock sink on the network.
TEST(RouteClock, ATestDeviceWithoutPllsPlacesAndRoutesItsClocksOnTheNetwork)
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_CLOCK_RING";
    s.family = DEV_FAMILY_GORSEL;
    s.nx = 10;
    s.ny = 8;
    s.io_sides = HOST::DEV_IO_BOTTOM | HOST::DEV_IO_RIGHT;
    s.corner_plls = false;
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(HOST::dev_test_device(s))->get_die_info();
    EXPECT_EQ(die.get_place_info()->get_gids_of_type(DEV_ELEMENT_CLKCTRL).size(), 8u);
    B b;
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* buf = b.atom("clkbuf", "buf");
    B::connect(B::out(clk), B::in(buf, DB_IPORT_CLK));
    CDB_ATOM_NODE* gate = b.atom("sector_clk_gate", "gate");
    B::connect(B::out(buf), B::in(gate, DB_IPORT_CLK));
    CDB_ATOM_OTERM* d = B::out(b.input("a"));
    for (int i = 0; i < 6; ++i) d = B::out(b.reg("r" + std::to_string(i), d, B::out(i % 2 ? buf : gate)));
    b.output("q", d);
    ASSERT_TRUE(HOST::place_design(b.netlist(), die).ok);
    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT r = HOST::route_design(b.netlist(), die, routing);
    ASSERT_TRUE(r.ok) << joined(r.problems);
    EXPECT_TRUE(HOST::check_routing(b.netlist(), routing, die).empty()) << joined(HOST::check_routing(b.netlist(), routing, die));
    EXPECT_EQ(r.clock_sinks, 8u);   // six registers, the buffer and the gate
    EXPECT_EQ(r.clock_sinks_on_network, r.clock_sinks);
}

// On family 48 a LAB output at a net's source drives at most five wires:
// the net reaches its last sinks through branches further on. The same
// net on a family without that limit branches seven ways at its source.
TEST(RouteFanoutLimits, ANetWithMoreSinksThanTheLimitBranchesFurtherOn)
{
    for (const char* part : {"GS1M", "VN1M"}) {
        SCOPED_TRACE(part);
        FANOUT_STAR f(part);
        CDB_RE_ROUTING routing;
        const HOST::ROUTER_RESULT r = HOST::route_design(f.pb.b.netlist(), f.die, routing);
        ASSERT_TRUE(r.ok) << joined(r.problems);
        const auto problems = HOST::check_routing(f.pb.b.netlist(), routing, f.die);
        EXPECT_TRUE(problems.empty()) << joined(problems);
        const bool gorsel = f.die.get_basic_info()->get_family_enum() == DEV_FAMILY_GORSEL;
        EXPECT_EQ(f.die.get_route_info()->get_fanout_limit(DEV_ELEMENT_LAB_RE, true), gorsel ? 5 : 12);
        EXPECT_EQ(f.source_branches(routing), gorsel ? 5u : 7u);
    }
}

TEST(RouteFailures, ARoutingOfAnotherNetlistIsAnInternalError)
{
    SMALL_DESIGN d, other;
    CDB_RE_ROUTING routing;
    routing.attach_atom_netlist(&other.netlist());
    EXPECT_THROW(d.route(routing), TEST::INTERNAL_ERROR);
}

} // namespace

// The independent routing checker: a legal routing passes, and each fault
// planted in it (a shared element, a broken edge, a missing sink, ...) is
// caught and named.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cdb_chip_db_entry.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "host/route_fixture.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using namespace ROUTE_TEST;

// Routes SMALL_DESIGN once per test, so a test body starts from a routing the router reported as
// ok, then damages it and reads what the checker says. The helpers turn atoms into node ids of the
// routing forest: a net's source is the root, its routing elements hang below, and its sinks are
// leaves. Edits go through a CDB_RE_ROUTING_MODIFIER in a scope of its own, and the check runs
// after that scope closes. Tests that change the netlist's placement or the die's blacklist must
// undo it themselves, because a copy of the routing doesn't hold either.
struct RouteChecker : ::testing::Test {
    SMALL_DESIGN d;
    CDB_RE_ROUTING routing;
    // The fatal assertion matters: when it fails in SetUp, GoogleTest skips the test body, so no
    // helper walks a forest that was never built.
    void SetUp() override { ASSERT_TRUE(d.route(routing).ok); }

    int root(CDB_ATOM_NODE* a) { return routing.get_oterm_mapping(B::out(a)); }
    // Takes the first leaf mapped to the input, so the input must be routed at the time of the
    // call. After an erase there is no leaf to take, which is why edits that still need the old
    // leaf look it up first.
    int sink(CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE port) { return routing.get_iterm_mappings(B::in(a, port))[0]; }
    // The first wire below a net's output pin.
    int first_wire(CDB_ATOM_NODE* a) { return routing.get_first_child(routing.get_first_child(root(a))); }
    // The id must be that of a routing element, not of a source or sink. The result is a full GID;
    // the modifier's insert and append calls take the index part, hence the masking with
    // DEV_GID_INDEX_MASK at the callers.
    uint32_t gid_of(int id) { return cdb_re_routing_gid(routing.get_payload(id)); }
};

// The baseline for the planted faults: if the untouched routing already had problems, finding one
// after an edit would prove little. The streamed second check is evaluated only on failure.
TEST_F(RouteChecker, ALegalRoutingHasNoProblem)
{
    EXPECT_TRUE(d.check(routing).empty()) << joined(d.check(routing));
}

TEST_F(RouteChecker, EachPlantedFaultIsNamed)
{
    // The expected text is a fragment searched for in each reported line, so a plant may cause
    // further problems without failing its case.
    struct CASE {
        const char* name;
        std::function<void(RouteChecker&, CDB_RE_ROUTING_MODIFIER&)> plant;
        const char* expected;
    };
    const std::vector<CASE> cases = {
        {"a wire of one net put into another",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // l1's data input belongs to the net of a, so putting r1's first wire above that leaf
             // makes one element serve two nets. The wire stays where it was in r1's own tree.
             const int wire = f.first_wire(f.d.r1);
             m.insert_wire_as_parent(f.sink(f.d.l1, DB_IPORT_DATAA), f.gid_of(wire) & DEV_GID_INDEX_MASK);
         },
         "is used by nets a~ibuf and r1"},
        {"an element twice in one net",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // The input pin is inserted as its own parent, so the same element occurs twice on
             // one path of r1's net. The expected name stops at the tile, since which pin of the
             // LAB at (6, 9) the router picked isn't fixed here.
             const int pin = f.routing.get_parent(f.sink(f.d.l2, DB_IPORT_DATAA));
             m.insert_wire_as_parent(pin, f.gid_of(pin) & DEV_GID_INDEX_MASK);
         },
         "net r1 uses LEIM_X6_Y9"},
        {"an element below one it is no fanout of",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // A vertical wire at column 12, row 2 is nowhere near l2's LAB at (6, 9), so it can't
             // be what drives that LAB's input pin.
             const uint32_t far = f.d.die.get_route_info()->get_gid(DEV_ELEMENT_V4, 12, 2, 0, 3);
             m.insert_wire_as_parent(f.routing.get_parent(f.sink(f.d.l2, DB_IPORT_DATAA)), far & DEV_GID_INDEX_MASK);
         },
         "no route-graph edge from"},
        {"a missing sink", [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) { m.erase_leaf(f.sink(f.d.r2, DB_IPORT_CLK)); },
         "net clk~ibuf does not reach sink r2 (clk)"},
        {"a net without a tree", [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) { m.erase(B::out(f.d.r2)); },
         "net r2 is not routed"},
        {"a routed sink hung on the source",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // The old leaf goes first, so that the input has just one leaf, now directly on the
             // source. A leaf there stands for a connection inside one block, but r1 sits at (2,
             // 5) and l2 at (6, 9).
             m.erase_leaf(f.sink(f.d.l2, DB_IPORT_DATAA));
             m.insert_sink(f.root(f.d.r1), B::in(f.d.l2, DB_IPORT_DATAA));
         },
         "sink l2 (dataa) hangs on the source but sits in another block"},
        {"a clock port reached from the element above its pin",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // The old leaf is kept in a variable and erased last: its grandparent locates the new
             // leaf, and once both leaves exist a fresh lookup through sink() could return either
             // one.
             const int old = f.sink(f.d.r2, DB_IPORT_CLK);
             m.insert_sink(f.routing.get_parent(f.routing.get_parent(old)), B::in(f.d.r2, DB_IPORT_CLK));
             m.erase(old);
         },
         "which is no clock input pin of its block"},
        {"a sink the net does not drive",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // l2 is built with two inputs, from r1 and a, so datac has no connection in the
             // netlist. Hanging it on the pin that already serves dataa keeps the path itself
             // legal.
             m.insert_sink(f.routing.get_parent(f.sink(f.d.l2, DB_IPORT_DATAA)), B::in(f.d.l2, DB_IPORT_DATAC));
         },
         "reaches l2 (datac), which it does not drive"},
        {"a wire that leads nowhere",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // The appended element is a real fanout of the output pin, so the edge exists in the
             // route graph and the fault lies in the branch having no leaf below it.
             const int pin = f.routing.get_first_child(f.root(f.d.r2));
             const uint32_t next = f.d.die.get_route_info()->get_fanout_gids(f.gid_of(pin))[0];
             m.append_child(pin, next & DEV_GID_INDEX_MASK);
         },
         "reaches no sink"},
        {"a source leaving through a wire, not its output pin",
         [](RouteChecker& f, CDB_RE_ROUTING_MODIFIER& m) {
             // The subtree is moved up to the root before the pin is erased; in the other order
             // its parent would be gone before the move. The first argument of move_tree_under is
             // the new parent.
             const int pin = f.routing.get_first_child(f.root(f.d.r1));
             m.move_tree_under(f.root(f.d.r1), f.routing.get_first_child(pin));
             m.erase(pin);
         },
         "leaves its driver through"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // A full copy is taken per case and written back at the end, so faults don't pile up. The
        // expectation in between is non-fatal, so the restore also happens after a mismatch.
        CDB_RE_ROUTING good = routing;
        {
            CDB_RE_ROUTING_MODIFIER m(routing, "plant");
            c.plant(*this, m);
        }
        const std::vector<std::string> problems = d.check(routing);
        EXPECT_TRUE(mentions(problems, c.expected)) << joined(problems);
        routing = good;
    }
}

// A check repeated on the same routing answers from its last run only
// while nothing it reads has changed: each edit, made after a clean check,
// is seen, and undoing it is seen too.
TEST_F(RouteChecker, ARepeatedCheckSeesEveryEditSinceTheLastOne)
{
    // Declared before the cases because their lambdas hold references to it and to the good copy.
    // Its destructor clears the blacklist even if an assertion leaves the test early, since the
    // die is shared with other tests.
    BLACKLIST_GUARD guard{d.die};
    CDB_RE_ROUTING good = routing;
    struct CASE {
        const char* name;
        std::function<void(RouteChecker&)> edit, undo;
        const char* expected;
    };
    // The three edits touch three different inputs of the check: the routing, the placement held
    // by the netlist, and the blacklist held by the die. A remembered result keyed on the routing
    // alone would miss the last two. The second undo must use the site SMALL_DESIGN chose for l2,
    // (6, 9, 0).
    const std::vector<CASE> cases = {
        {"a sink erased from the routing",
         [](RouteChecker& f) {
             CDB_RE_ROUTING_MODIFIER m(f.routing, "edit");
             m.erase_leaf(f.sink(f.d.r2, DB_IPORT_CLK));
         },
         [&good](RouteChecker& f) { f.routing = good; }, "does not reach sink r2 (clk)"},
        {"an atom moved to another block",
         [](RouteChecker& f) { f.d.pb.place(f.d.l2, DEV_ELEMENT_LCELL_COMB, 10, 9, 0); },
         [](RouteChecker& f) { f.d.pb.place(f.d.l2, DEV_ELEMENT_LCELL_COMB, 6, 9, 0); }, "l2"},
        {"a used element blacklisted",
         [&guard](RouteChecker& f) { guard.set({f.gid_of(f.first_wire(f.d.r1))}); },
         [&guard](RouteChecker&) { guard.set({}); }, "uses blacklisted"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // This clean run gives the checker a result it could wrongly repeat after the edit. The
        // check after the undo covers the reverse, a remembered problem outliving its cause.
        ASSERT_TRUE(d.check(routing).empty());
        c.edit(*this);
        const std::vector<std::string> problems = d.check(routing);
        EXPECT_TRUE(mentions(problems, c.expected)) << joined(problems);
        c.undo(*this);
        EXPECT_TRUE(d.check(routing).empty()) << joined(d.check(routing));
    }
}

TEST_F(RouteChecker, BlacklistedElementsAndDataNetsOnTheClockNetworkAreCaught)
{
    BLACKLIST_GUARD guard{d.die};
    // The wire is one r1's net already uses, so blacklisting it makes a finished routing illegal
    // without editing the tree. The list is emptied again before the second half of the test.
    const uint32_t used = gid_of(first_wire(d.r1));
    guard.set({used});
    EXPECT_TRUE(mentions(d.check(routing), "net r1 uses blacklisted " + d.die.get_route_info()->get_gid_name(used)));
    guard.set({});

    // The clock tree of clk moved under the data net of a.
    const DYGR_ROUTE_INFO& info = *d.die.get_route_info();
    // Any GCLK element will do; the loop keeps the last one found. Node ids also cover sources and
    // sinks, so the payload is tested for being a routing element before a GID is read from it.
    int clock_node = -1;
    for (int n : routing.node_ids())
        if (cdb_re_routing_is_routing_element(routing.get_payload(n)) &&
            info.get_dev_element_from_gid(gid_of(n)) == DEV_ELEMENT_GCLK)
            clock_node = n;
    ASSERT_NE(clock_node, -1);
    {
        // The whole subtree below the GCLK element now hangs on the output pin of a's buffer, so
        // the checker meets the clock element while walking a data net.
        CDB_RE_ROUTING_MODIFIER m(routing, "plant");
        m.move_tree_under(routing.get_first_child(root(d.a)), clock_node);
    }
    EXPECT_TRUE(mentions(d.check(routing), "net a~ibuf uses clock network element GCLK")) << joined(d.check(routing));
}

// Clock routing: the pins of a clock control are judged like any block's,
// and a LAB output over its fanout limit is named.
TEST(RouteCheckerClock, ClockControlPinsAndFanoutLimitsAreChecked)
{
    GATED_DESIGN g;
    CDB_RE_ROUTING gated;
    ASSERT_TRUE(g.route(gated).ok);
    ASSERT_TRUE(g.check(gated).empty()) << joined(g.check(gated));
    const DYGR_ROUTE_INFO& info = *g.die.get_route_info();
    // The gate is placed at clock control 1 of the corner (0, 0). Output index 2 therefore belongs
    // to another clock control, while clock input index 1 is the gate's own, which is the wrong
    // kind of pin for its enable.
    const uint32_t other_out = info.get_gid(DEV_ELEMENT_CLKCTRL_OUT, 0, 0, 0, 2);
    const uint32_t gate_clkin = info.get_gid(DEV_ELEMENT_CLKCTRL_CLKIN, 0, 0, 0, 1);
    ASSERT_NE(other_out, DEV_ILLEGAL_GLOBAL_ID);
    ASSERT_NE(gate_clkin, DEV_ILLEGAL_GLOBAL_ID);
    struct CASE {
        const char* name;
        std::function<void(CDB_RE_ROUTING_MODIFIER&)> plant;
        const char* expected;
    };
    const std::vector<CASE> cases = {
        {"the gate's clock leaving through another clock control's output",
         [&](CDB_RE_ROUTING_MODIFIER& m) {
             // Inserted above the first element below the source, the foreign output becomes the
             // element through which net g leaves its driver.
             m.insert_wire_as_parent(gated.get_first_child(gated.get_oterm_mapping(B::out(g.gate))), other_out & DEV_GID_INDEX_MASK);
         },
         "net g leaves its driver through CLKCTRL_OUT_X0_Y0_N0_I2, which is no output pin of the driver's block"},
        {"the enable reaching the gate through its clock input",
         [&](CDB_RE_ROUTING_MODIFIER& m) {
             m.insert_wire_as_parent(gated.get_iterm_mappings(B::in(g.gate, DB_IPORT_ENA))[0], gate_clkin & DEV_GID_INDEX_MASK);
         },
         "sink g (ena) is reached through CLKCTRL_CLKIN_X0_Y0_N0_I1, which is no data input pin of its block"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambdas look up node ids in the untouched routing while the modifier edits this
        // copy. That works only because a copy keeps the node ids of its original.
        CDB_RE_ROUTING routing = gated;
        {
            CDB_RE_ROUTING_MODIFIER m(routing, "plant");
            c.plant(m);
        }
        EXPECT_TRUE(mentions(g.check(routing), c.expected)) << joined(g.check(routing));
    }

    // A sixth branch at the source's LAB output on family 48.
    FANOUT_STAR f("GS1M");
    // The star must route cleanly first: the router has to stay within the limit on its own, so
    // the excess comes from the branch added below.
    CDB_RE_ROUTING star;
    ASSERT_TRUE(HOST::route_design(f.pb.b.netlist(), f.die, star).ok);
    ASSERT_TRUE(HOST::check_routing(f.pb.b.netlist(), star, f.die).empty());
    const int pin = star.get_first_child(star.get_oterm_mapping(B::out(f.hub)));
    const uint32_t pin_gid = cdb_re_routing_gid(star.get_payload(pin));
    // Collects what already hangs on the output pin, so the added branch is a new element and not
    // a duplicate, which would be a different fault.
    std::vector<uint32_t> used;
    for (int c = star.get_first_child(pin); c != -1; c = star.get_next_sibling(c)) used.push_back(cdb_re_routing_gid(star.get_payload(c)));
    // The spare must be a fanout of this pin, must not be in use and must have a wire class, so
    // that it counts as a fabric fanout. With five branches from the router, this one makes the
    // six in the expected message.
    uint32_t spare = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t w : f.die.get_route_info()->get_fanout_gids(pin_gid))
        if (std::find(used.begin(), used.end(), w) == used.end() && f.die.get_route_info()->get_wire_class(w) >= 0) spare = w;
    ASSERT_NE(spare, DEV_ILLEGAL_GLOBAL_ID);
    {
        CDB_RE_ROUTING_MODIFIER m(star, "plant");
        m.append_child(pin, spare & DEV_GID_INDEX_MASK);
    }
    // The spare wire also leads to no sink, so the fanout problem is searched for instead of being
    // required to stand alone.
    const auto problems = HOST::check_routing(f.pb.b.netlist(), star, f.die);
    EXPECT_TRUE(mentions(problems, "net hub: " + f.die.get_route_info()->get_gid_name(pin_gid) +
                                       " drives 6 fabric fanouts, more than its limit of 5"))
        << joined(problems);
}

TEST_F(RouteChecker, ProblemsAreCappedWithACountOfTheRest)
{
    // Nothing is routed here. The design has nine nets (two input pads, two input buffers, l1, r1,
    // l2, r2 and the output buffer), and nine problems are expected.
    CDB_RE_ROUTING empty;
    const std::vector<std::string> all = d.check(empty);
    EXPECT_EQ(all.size(), 9u) << joined(all);
    // The limit counts real problems and the summary line comes on top: 3 listed plus 1 summary
    // gives 4 entries, and 9 - 3 = 6 are left for its text.
    const std::vector<std::string> some = d.check(empty, 3);
    ASSERT_EQ(some.size(), 4u);
    EXPECT_EQ(some.back(), "... and 6 more problems");
}

// Pipeline register w (from pin a, clocked by clk) writes LUTRAM m, read
// out on q. Answers clk.
CDB_ATOM_NODE* pipeline_register_into_lutram(HOST::NETLIST_BUILDER& b)
{
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_FF* w = b.reg("w", b.out(b.input("a")), b.out(clk));
        // The mode is what makes w a pipeline register; it has to be set before placement and
        // routing, which treat such a register differently from an ordinary one.
        CDB_ATOM_MUTATOR::set_mode(w, DEV_PHYS_IMPL_TEPI);
        CDB_ATOM_NODE* m = b.atom("lutram", "m");
        b.connect(b.out(w), B::in(m, DB_IPORT_PORTADATAIN));
        b.connect(b.out(clk), B::in(m, DB_IPORT_CLK));
        b.output("q", b.out(m));
    return clk;
}

} // namespace

// On family 48 a register on the pipeline-register site of a LAB output
// drives through that output, also into its own LAB: the router routes it
// so, and the checker names a tree that leaves through another output or
// carries the sink inside the block.
TEST(RouteCheckerSites, RegisterOnALabOutputSiteDrivesThroughThatOutput)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    auto build = [](HOST::NETLIST_BUILDER& b) { pipeline_register_into_lutram(b); };
    // Both atoms are pinned into the block at (5, 3), so w and its only load share a block. That
    // is the case where a leaf directly on the source would otherwise look right.
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), build,
            {{"w", "NODE_LOCATION", "LAB_RE_X5_Y3_N160"}, {"m", "NODE_LOCATION", "LUTRAM_X5_Y3_N0"}});
    TRZ_FACADE f;
    ASSERT_TRUE(f.place());
    ASSERT_TRUE(f.route());
    const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
    CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});

    CDB_ATOM_NODE* w = T_ENV::atom("w");
    CDB_ATOM_ITERM* data_in = B::in(T_ENV::atom("m"), DB_IPORT_PORTADATAIN);
    // Maps w's placement site to the LAB output it belongs to: site N160 goes with output I94. The
    // name is asserted because the expected messages below spell it out.
    const uint32_t own = ri.get_tepi_route_gid(w->get_location_index());
    ASSERT_EQ(ri.get_gid_name(own), "LAB_RE_X5_Y3_N0_I94");
    const int pin = routing.get_first_child(routing.get_oterm_mapping(B::out(w)));
    EXPECT_EQ(cdb_re_routing_gid(routing.get_payload(pin)), own);
    // Although source and sink share the block, the leaf must hang on a LEIM input pin: the net
    // leaves through the LAB output and comes back in.
    const int leim = routing.get_parent(routing.get_iterm_mappings(data_in)[0]);
    EXPECT_EQ(ri.get_dev_element_from_gid(cdb_re_routing_gid(routing.get_payload(leim))), DEV_ELEMENT_LEIM);

    // Plain function pointers take only lambdas without captures, so the root, the route info and
    // the sink are passed as arguments.
    struct CASE {
        const char* name;
        void (*plant)(CDB_RE_ROUTING_MODIFIER&, int root, const DYGR_ROUTE_INFO&, CDB_ATOM_ITERM*);
        std::string expected;
    };
    const CASE cases[] = {
        {"through the LAB's next output",
         [](CDB_RE_ROUTING_MODIFIER& m, int root, const DYGR_ROUTE_INFO& ri, CDB_ATOM_ITERM* sink) {
             // Index 95 is the output next to w's own 94. The path from it through the LEIM to the
             // sink has to be legal in itself, since exactly one problem is expected.
             const int out = m.append_child(root, dev_routing_index(ri.get_gid(DEV_ELEMENT_LAB_RE, 5, 3, 0, 95)));
             const int in = m.append_child(out, dev_routing_index(ri.get_gid(DEV_ELEMENT_LEIM, 5, 3, 0, 34)));
             m.insert_sink(in, sink);
         },
         "net w leaves its driver through LAB_RE_X5_Y3_N0_I95, not through LAB_RE_X5_Y3_N0_I94, whose pipeline-register "
         "site holds the driver"},
        {"inside the block",
         [](CDB_RE_ROUTING_MODIFIER& m, int root, const DYGR_ROUTE_INFO&, CDB_ATOM_ITERM* sink) { m.insert_sink(root, sink); },
         "net w: sink m (portadatain) hangs on the source, whose driver drives through LAB_RE_X5_Y3_N0_I94"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        CDB_RE_ROUTING copy = routing;
        {
            CDB_RE_ROUTING_MODIFIER m(copy, "plant");
            // w's whole tree is dropped and a bare source put in its place, so the planted path is
            // the only one in the net. The first member of insert_source's result is the new
            // root's id.
            m.erase(B::out(w));
            c.plant(m, m.insert_source(B::out(w)).first, ri, data_in);
        }
        // Compares the complete list, so a side effect of the plant or a second message for the
        // same fault fails the test too.
        EXPECT_EQ(HOST::check_routing(netlist, copy, die), std::vector<std::string>{c.expected});
    }
}

// A pipeline register in no site: the router carries it on a free wire
// site (its data ends on the wire, its clock on the wire's clock mux, its
// output leaves through the wire's fanouts, the data leaf is the partner
// of its output's root). The checker names a carried register whose marks
// or site do not match its routing, and a data net that goes on past the
// wire.
TEST(RouteCheckerSites, RegisterInNoSiteIsCarriedOnAWiresSite)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    // Must come before placement: the placer then leaves r without a location, as asserted below,
    // and finding a site for it falls to the router.
    CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
    TRZ_FACADE f;
    ASSERT_TRUE(f.place());
    EXPECT_FALSE(r->is_placed());
    ASSERT_TRUE(f.route());
    const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
    CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});

    // The parent of the data leaf is the wire that carries r. The checks after it are all relative
    // to this wire: its clock mux feeds r's clock, and the first element of r's output tree is one
    // of its fanouts.
    const int leaf = routing.get_iterm_mappings(B::in(r, DB_IPORT_D))[0];
    const uint32_t wire = cdb_re_routing_gid(routing.get_payload(routing.get_parent(leaf)));
    EXPECT_TRUE(ri.is_tepi_capable(wire));
    const int clock_leaf = routing.get_iterm_mappings(B::in(r, DB_IPORT_CLK))[0];
    EXPECT_EQ(cdb_re_routing_gid(routing.get_payload(routing.get_parent(clock_leaf))), ri.get_tepi_clock_mux_gid(wire));
    const int root = routing.get_oterm_mapping(B::out(r));
    // The partner mark ties the end of net l to the start of net r, two separate trees that meet
    // on one wire.
    EXPECT_EQ(routing.get_corresponding_tepi_id(leaf), root);
    const uint32_t first = cdb_re_routing_gid(routing.get_payload(routing.get_first_child(root)));
    const std::vector<uint32_t> fanouts = ri.get_fanout_gids(wire);
    EXPECT_NE(std::find(fanouts.begin(), fanouts.end(), first), fanouts.end());

    {
        SCOPED_TRACE("unmarked");
        CDB_RE_ROUTING copy = routing;
        // Only the mark is removed, and only in the copy; the elements of both trees stay as they
        // were, so this shows that the checker reads the mark itself.
        copy.clear_tepi_partners(leaf);
        EXPECT_EQ(HOST::check_routing(netlist, copy, die),
                  std::vector<std::string>{"net l: the data input of pipeline register r is not marked as the partner of its "
                                           "output's tree"});
    }
    {
        SCOPED_TRACE("on another wire's site");
        // Takes the first other element with a pipeline-register site. LAB outputs are passed
        // over, as their sites lie in LAB blocks and not on a wire.
        uint32_t other = DEV_ILLEGAL_GLOBAL_ID;
        for (uint32_t g : ri.gids())
            if (g != wire && ri.is_tepi_capable(g) && ri.get_dev_element_from_gid(g) != DEV_ELEMENT_LAB_RE) {
                other = g;
                break;
            }
        ASSERT_NE(other, DEV_ILLEGAL_GLOBAL_ID);
        const uint32_t site = ri.get_tepi_site_gid(other);
        // The location needs an element kind as well as a GID, and the kind is read from the place
        // block of the site. This changes the netlist itself, not a copy, so r stays placed for
        // the block that follows.
        CDB_ATOM_MUTATOR::set_location(r, static_cast<uint16_t>(die.get_place_info()->get_place_block(site)->get_element_enum()),
                                       site);
        EXPECT_EQ(HOST::check_routing(netlist, routing, die),
                  std::vector<std::string>{"pipeline register r sits on the site of " + ri.get_gid_name(other) +
                                           " but its data arrives on " + ri.get_gid_name(wire)});
        // On the site its routing passes, it is legal again.
        const uint32_t own = ri.get_tepi_site_gid(wire);
        CDB_ATOM_MUTATOR::set_location(r, static_cast<uint16_t>(die.get_place_info()->get_place_block(own)->get_element_enum()),
                                       own);
        EXPECT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("the data net going on past the wire");
        // The spare must differ from the fanout r's output already uses, or the fault would be an
        // element shared by two nets.
        uint32_t spare = DEV_ILLEGAL_GLOBAL_ID;
        for (uint32_t g : fanouts)
            if (g != first && ri.get_wire_class(g) >= 0) spare = g;
        ASSERT_NE(spare, DEV_ILLEGAL_GLOBAL_ID);
        CDB_RE_ROUTING copy = routing;
        {
            CDB_RE_ROUTING_MODIFIER m(copy, "plant");
            // The new child goes under the wire in net l, next to r's data leaf. Past that point
            // the signal is r's output, so net l has no claim on the wire's fanouts.
            m.append_child(copy.get_parent(leaf), spare & DEV_GID_INDEX_MASK);
        }
        const std::vector<std::string> problems = HOST::check_routing(netlist, copy, die);
        EXPECT_TRUE(mentions(problems, "net l goes on past " + ri.get_gid_name(wire) + ", whose pipeline register r drives "
                                       "all that leaves it"))
            << joined(problems);
    }
}

// A pipeline register in no site whose only load is a LUTRAM: the router
// carries it on the site of one of the LUTRAM block's outputs, with its
// inputs through the block's pins and its output straight into the data
// pin that output feeds. The checker takes it as sitting on that site, and
// names another atom on the same site.
TEST(RouteCheckerSites, RegisterInNoSiteFeedingALutramRidesOnItsBlocksOutputSite)
{
    using T_ENV = HOST::FITCC_TEST_ENV;
    // z is an ordinary register on the same clock with its own input and output. It has no part in
    // w's path and serves later as the second occupant of the site.
    auto build = [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* clk = pipeline_register_into_lutram(b);
        b.output("p", b.out(b.reg("z", b.out(b.input("c")), b.out(clk))));
    };
    // Only m is given a location. w is left to the router, unlike the earlier test where its site
    // was fixed.
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), build, {{"m", "NODE_LOCATION", "LUTRAM_X5_Y3_N0"}});
    TRZ_FACADE f;
    ASSERT_TRUE(f.place());
    CDB_ATOM_NODE* w = T_ENV::atom("w");
    EXPECT_FALSE(w->is_placed());
    ASSERT_TRUE(f.route());
    const CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
    CDB_RE_ROUTING& routing = *t.env()->get_chip_db_entry()->get_routing();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    const DYGR_PLACE_INFO& place = *die.get_place_info();
    ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});

    const uint32_t block = place.get_top_level_block_gid(T_ENV::atom("m")->get_location_index());
    const int root = routing.get_oterm_mapping(B::out(w));
    // w has no location to read, so its site is derived from the first element below its root,
    // which must be a LAB output of m's own block.
    const uint32_t out = cdb_re_routing_gid(routing.get_payload(routing.get_first_child(root)));
    EXPECT_EQ(ri.get_dev_element_from_gid(out), DEV_ELEMENT_LAB_RE);
    EXPECT_EQ(ri.get_blc_place_block_gid(out), block);
    const int data_leaf = routing.get_iterm_mappings(B::in(T_ENV::atom("m"), DB_IPORT_PORTADATAIN))[0];
    const int leim = routing.get_parent(data_leaf);
    // The LEIM's parent is the LAB output itself, so no fabric wire lies between the register and
    // the LUTRAM's data pin.
    EXPECT_EQ(routing.get_parent(leim), routing.get_first_child(root));
    const int d_leaf = routing.get_iterm_mappings(B::in(w, DB_IPORT_D))[0];
    const uint32_t d_pin = cdb_re_routing_gid(routing.get_payload(routing.get_parent(d_leaf)));
    EXPECT_EQ(ri.get_dev_element_from_gid(d_pin), DEV_ELEMENT_LEIM);
    EXPECT_EQ(ri.get_blc_place_block_gid(d_pin), block);

    // Another register put on the site the routing carries w on.
    const uint32_t site = ri.get_tepi_site_gid(out);
    // w still has no location of its own, so the conflict can be seen only by comparing z's site
    // with the one implied by w's routing.
    CDB_ATOM_MUTATOR::set_location(T_ENV::atom("z"), DEV_ELEMENT_LAB_RE, site);
    const std::vector<std::string> problems = HOST::check_routing(netlist, routing, die);
    const std::string want = "pipeline register w rides on the site of " + ri.get_gid_name(out) + ", which holds z";
    // Looks for the exact message among the others, since moving z away from where it was routed
    // can raise problems of its own.
    EXPECT_NE(std::find(problems.begin(), problems.end(), want), problems.end()) << (problems.empty() ? "" : problems[0]);
}

// The keep-set expansion driver's rules on small designs in one preserved
// box: what a call adds, the passes, and the hierarchy rule's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "a2c_interface.h"
#include "h/korva_bbic_expand_nodes.h"
#include "korva/korva_bbic_expand_fixture.h"
#include "korva/korva_test_support.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"
#include "ysym_sys.h"

namespace {

using namespace KORVA_TEST;
using TEST::debug_has;
using namespace KORVA_BBIC_EXPAND_FIXTURE;

// A LUT l with `driven` of its inputs driven by LUTs d0.., the first of
// them kept beforehand.
BUILD wide_lut(int driven)
{
    // The count is captured by value, because the returned function runs later, when make_design
    // builds the netlist.
    return [driven](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        std::vector<CDB_ATOM_OTERM*> drivers;
        for (int k = 0; k < driven; ++k)
            drivers.push_back(in.out(in.lut("d" + std::to_string(k), CDB_LUTMASK::buffer(), {in.box_input("i")})));
        // Six data inputs; a seventh driver comes in on the shared-arithmetic input.
        std::vector<CDB_ATOM_OTERM*> data(drivers.begin(), drivers.begin() + std::min(driven, 6));
        CDB_ATOM_LCELL_COMB* l = in.lut("l", CDB_LUTMASK(0x1), data);
        // With seven drivers, data took d0 to d5 and drivers[6] is d6. With six there is no index
        // 6, so the condition must guard the access.
        if (driven > 6) in.connect(drivers[6], NETLIST_BUILDER::in(l, DB_IPORT_SHAREIN));
    };
}

// Runs the driver on a keep set holding `before` and returns the names that are new afterwards.
// Names from `before` are filtered out, so an expectation lists additions alone, and an atom
// dropped by the call would not show. The keep set is local, so two calls on one design do not
// build on each other.
NAMES added_by_call(const std::string& partition_name, const std::vector<std::string>& before)
{
    KORVA_BBIC_KEEP_SET keep;
    keep_all(keep, before);
    // The names are copied before the call, because the call changes keep in place.
    const NAMES start = names_of(keep);
    expand_nodes_to_keep(partition(partition_name), netlist(partition_name), keep);
    NAMES added;
    for (const std::string& n : names_of(keep))
        if (start.count(n) == 0) added.insert(n);
    return added;
}

// Turns debug messages on, since the tests read passes and counts from them, and gives each test
// an atom-to-cluster interface, without which the QFB rule stops with an internal error.
class KorvaBbicExpandNodes : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        debug_on();
        // The flow makes the atom-to-cluster interface at start-up.
        A2C_INTERFACE::get_or_create_instance();
    }
    void TearDown() override
    {
        // Released before the base class is torn down, the reverse of SetUp. The QFB test replaces
        // the instance midway, so this drops whichever one is current.
        A2C_INTERFACE::destroy_instance();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
};

} // namespace

// The box holds just i, l and o and all three are kept, so no rule has anything left to add. The
// missing pass line shows that a pass without growth writes none.
TEST_F(KorvaBbicExpandNodes, AClosedKeepSetTakesOnePassAndStaysAsItIs)
{
    auto env = make_design([](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        in.connect(in.out(in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
    });
    // Drops messages from loading the design, so the checks below see those of the call alone.
    clear_records();
    EXPECT_EQ(added_by_call("p", {"p|i", "p|l", "p|o"}), NAMES{});
    EXPECT_EQ(count_of(debug_texts(), "expand_hierarchical: box"), 0);
    for (const std::string& line : debug_texts()) EXPECT_EQ(line.find("expand_nodes_to_keep["), std::string::npos) << line;
    EXPECT_TRUE(debug_has("BBIC: expand_hierarchical added 0 nodes for partition p"));
}

TEST_F(KorvaBbicExpandNodes, WideLutsKeepTheirDriversFromSevenDrivenInputsOn)
{
    struct ROW {
        int driven;
        NAMES added;
    };
    // The limit lies between the rows: six driven inputs leave d1 to d5 hidden, seven bring in d1
    // to d6. d0 is kept beforehand and so is missing from both results. The port i that drives the
    // d LUTs is not pulled in either.
    const std::vector<ROW> rows = {
        {6, {}},
        {7, {"p|d1", "p|d2", "p|d3", "p|d4", "p|d5", "p|d6"}},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.driven);
        auto env = make_design(wide_lut(r.driven));
        EXPECT_EQ(added_by_call("p", {"p|l", "p|d0"}), r.added);
    }
}

TEST_F(KorvaBbicExpandNodes, ALutramOutputKeepsOneLoadUnlessOneIsKeptOrNoneCounts)
{
    struct ROW {
        const char* what;
        BUILD build;
        std::vector<std::string> before;
        NAMES added;
    };
    // l2 is created after l1 and has the higher id, so it is the load picked when both are hidden.
    // The rows list p|i as kept, which leaves only the output side of m to show in the result.
    auto two_loads = [](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        CDB_ATOM_NODE* m = in.atom("lutram", "m");
        in.connect(in.box_input("i"), NETLIST_BUILDER::in(m, DB_IPORT_PORTADATAIN));
        in.lut("l1", CDB_LUTMASK::buffer(), {NETLIST_BUILDER::out(m)});
        in.lut("l2", CDB_LUTMASK::buffer(), {NETLIST_BUILDER::out(m)});
    };
    const std::vector<ROW> rows = {
        {"all loads hidden: the one with the highest id", two_loads, {"p|m", "p|i"}, {"p|l2"}},
        {"one load kept: nothing", two_loads, {"p|m", "p|i", "p|l1"}, {}},
        {"only a port and a box: nothing",
         [](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
             // m drives the port o and the box sub. Neither counts as a load, and the LUT s behind
             // sub's input is not looked up through the boundary, so nothing is added.
             CDB_ATOM_NODE* m = in.atom("lutram", "m");
             in.connect(in.box_input("i"), NETLIST_BUILDER::in(m, DB_IPORT_PORTADATAIN));
             in.connect(NETLIST_BUILDER::out(m), in.box_output("o"));
             CDB_ATOM_BLACKBOX* box = in.box("sub", {"si"}, {});
             in.connect(NETLIST_BUILDER::out(m), NETLIST_BUILDER::box_in(box, "si"));
             NETLIST_BUILDER inner = in.child(box);
             inner.lut("s", CDB_LUTMASK::buffer(), {inner.box_input("si")});
         },
         {"p|m", "p|i"}, {}},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.what);
        auto env = make_design(r.build);
        EXPECT_EQ(added_by_call("p", r.before), r.added);
    }
}

TEST_F(KorvaBbicExpandNodes, ARegisterFedBackThroughItsQfbPortIsKept)
{
    auto env = make_design([](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        CDB_ATOM_FF* r1 = in.reg("r1", in.box_input("i"));
        CDB_ATOM_FF* r2 = in.reg("r2", in.box_input("i"));
        // The order of the list matters: r1 lands on DATAA and r2 on DATAB, the two terms that get
        // their mappings below.
        in.lut("l", CDB_LUTMASK(0x1), {in.out(r1), in.out(r2)});
    });
    // Without the interface the rule cannot run.
    A2C_INTERFACE::destroy_instance();
    EXPECT_EQ(internal_error_of([] { added_by_call("p", {"p|l"}); }), "top_a2c");
    set({"yhd_bbic_expand_qfbk=off"});
    // With the rule off the same call passes without an interface. The setting takes effect
    // between calls, so one design can show the error, the empty result and the kept register in
    // turn.
    EXPECT_EQ(added_by_call("p", {"p|l"}), NAMES{});
    set({"yhd_bbic_expand_qfbk=on"});
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    a2c->set_atom_mapping(atom("p|l")->get_input_term_by_type(DB_IPORT_DATAA), YSYM::use(4, "QFB"));
    a2c->set_atom_mapping(atom("p|l")->get_input_term_by_type(DB_IPORT_DATAB), YSYM::use(4, "DATAB"));
    // r1 through QFB; r2 through another port stays hidden. r1 then keeps
    // nothing more: its data comes from the box port.
    EXPECT_EQ(added_by_call("p", {"p|l"}), NAMES{"p|r1"});
}

TEST_F(KorvaBbicExpandNodes, AKeptChainAtomKeepsTheWholeChainInOnePass)
{
    auto env = make_design([](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        std::vector<CDB_ATOM_NODE*> chain;
        for (const char* c : {"ch0", "ch1", "ch2", "ch3"}) {
            CDB_ATOM_NODE* link = in.atom("lcell_comb_arith", c);
            // The first link has no predecessor, so its data input is driven from the box port
            // instead of a carry.
            if (!chain.empty())
                in.connect(chain.back()->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(link, DB_IPORT_CIN));
            else
                in.connect(in.box_input("i"), NETLIST_BUILDER::in(link, DB_IPORT_DATAA));
            chain.push_back(link);
        }
        // A sum output's loads: one is kept.
        CDB_ATOM_OTERM* sum = chain[2]->get_output_term_by_type(DB_OPORT_SUMOUT);
        in.lut("s1", CDB_LUTMASK::buffer(), {sum});
        in.lut("s2", CDB_LUTMASK::buffer(), {sum});
    });
    clear_records();
    // From ch2 the chain is followed both ways: back to ch1 and ch0, forward to ch3. The sum
    // output adds s2, the load created last. That makes one atom before and five after, all within
    // pass 0.
    EXPECT_EQ(added_by_call("p", {"p|ch2"}), (NAMES{"p|ch0", "p|ch1", "p|ch3", "p|s2"}));
    EXPECT_TRUE(debug_has("expand_nodes_to_keep[p:0]: 1 -> 5"));
    for (const std::string& line : debug_texts()) EXPECT_EQ(line.find("expand_nodes_to_keep[p:1]"), std::string::npos);
}

// The partition "|" is the top. Keeping a alone leaves the ports clk and q hidden, which breaks
// the invariant.
TEST_F(KorvaBbicExpandNodes, EveryTopPortMustBeKeptByTheHierarchyRule)
{
    auto env = make_design([](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        in.connect(in.out(in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
    });
    EXPECT_EQ(internal_error_of([] { added_by_call("|", {"a"}); }), "!node->is_port() || !partition->is_top()");
    // With every pin kept, the top's ports pull their cones in.
    const NAMES added = added_by_call("|", {"a", "clk", "q"});
    // Just three names are checked, the two buffers and the box, because other atoms may join the
    // set as well.
    EXPECT_TRUE(added.count("a~ibuf") == 1 && added.count("q~obuf") == 1 && added.count("p") == 1);
}

TEST_F(KorvaBbicExpandNodes, APortOfAPartitionWithClockRoutingKeepsOnlyRoutedNeighbours)
{
    auto env = make_design([](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("c")});
        CDB_ATOM_FF* r = in.reg("r", nullptr, in.box_input("c"));
        // Connection kind 2 marks r's clock input as not routed, while l's input keeps the kind it
        // was built with. This is the one difference the clock routing flag acts on.
        CDB_ATOM_MUTATOR::set_connection_kind(NETLIST_BUILDER::in(r, DB_IPORT_CLK), 2);
    });
    // Only the port's own neighbours count here.
    set({"yhd_bbic_expand_ffs=off", "yhd_bbic_expand_global_fanout=off"});
    // Without clock routing both loads of port c are kept. Once the flag is set, r drops out and l
    // stays.
    EXPECT_EQ(added_by_call("p", {"p|c"}), (NAMES{"p|l", "p|r"}));
    partition("p")->set_clock_routing(true);
    EXPECT_EQ(added_by_call("p", {"p|c"}), (NAMES{"p|l"}));
}

TEST_F(KorvaBbicExpandNodes, ACallStillGrowingInItsTenthPassReturnsAfterIt)
{
    // A chain of LUTs on non-routed connections, later stages first in
    // netlist order, so each pass keeps one more stage.
    auto env = make_design([](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
        std::vector<CDB_ATOM_LCELL_COMB*> stages(15);
        // The stages are made without inputs and connected in a second loop, because g14 exists
        // before its driver g13 does.
        for (int k = 14; k >= 0; --k) stages[k] = in.lut("g" + std::to_string(k), CDB_LUTMASK::buffer());
        for (int k = 1; k < 15; ++k) {
            in.connect(in.out(stages[k - 1]), NETLIST_BUILDER::in(stages[k], DB_IPORT_DATAA));
            CDB_ATOM_MUTATOR::set_connection_kind(NETLIST_BUILDER::in(stages[k], DB_IPORT_DATAA), 2);
        }
    });
    clear_records();
    // Passes 0 to 9 add g1 to g10, one each, so the set grows from 1 to 11 atoms. g11 to g14 stay
    // hidden although the chain goes on, which shows that the pass limit ended the call.
    EXPECT_EQ(added_by_call("p", {"p|g0"}).size(), 10u);
    EXPECT_TRUE(debug_has("expand_nodes_to_keep[p:9]: 10 -> 11"));
    for (const std::string& line : debug_texts()) EXPECT_EQ(line.find("expand_nodes_to_keep[p:10]"), std::string::npos);
}

TEST_F(KorvaBbicExpandNodes, TheLogicModuleRuleRunsOnlyWhereTheNetlistHasALogicModule)
{
    // An atom at a location index that names no place block: the location
    // function would stop on it, so only a call that builds it fails.
    auto build = [](bool with_module) {
        return [with_module](NETLIST_BUILDER&, NETLIST_BUILDER& in) {
            in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i")});
            if (with_module) in.atom("logic_module", "M");
        };
    };
    for (bool with_module : {false, true}) {
        SCOPED_TRACE(with_module);
        auto env = make_design(build(with_module));
        CDB_ATOM_MUTATOR::set_location(atom("p|l"), 0, 0x7FFFFFF0u);
        // M needs a valid place, since a logic module without a location is an error of its own
        // and would hide the one expected from l.
        if (with_module) place("p|M", lab(0), 0);
        // An empty text means that no internal error was raised.
        EXPECT_EQ(internal_error_of([] { added_by_call("p", {"p|l"}); }), with_module ? "place_block" : "");
    }
    // An unplaced atom has no logic module, and that is no error.
    auto env = make_design(build(false));
    const KORVA_BBIC_ALM_LOC_FN f = KORVA_BBIC_DETAIL::make_alm_location_function(place_info(), 6);
    EXPECT_EQ(f(atom("p|l")), KORVA_BBIC_ALM_LOC(false, 0, 0, 0));
    place("p|l", lab(1), 9);
    // Sub-location 9 with six elements per module gives module 9 / 6 = 1, the last field.
    EXPECT_EQ(f(atom("p|l")), KORVA_BBIC_ALM_LOC(true, static_cast<uint32_t>(lab(1)->get_x()),
                                                  static_cast<uint32_t>(lab(1)->get_y()), 1));
}

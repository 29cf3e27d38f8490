// The timing side of `eco`: the slacks of a node checked against the
// hand-computed two-register design (never against the host queries the
// code calls itself), the corners, the delay budgets and the placement
// check on a small design in ECO mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "h/tesk_eco_translator.h"
#include "h/tesk_eco_vcm_timing.h"
#include "host/tdb_timing_fixture.h"
#include "support/msg_test_support.h"
#include "tdc_accessories.h"
#include "tesk/tesk_eco_vcm_fixture.h"

namespace {

using namespace TDB_TIMING_TEST;
namespace T = TESK_ECO_TIMING;

constexpr int32_t NF = T::SLACK_NOT_FOUND;

// Worst over the slow (100 %) and fast (60 %) corners.
int32_t worst_setup(EXPECTED (*path)(int, int)) { return std::min(path(100, 10000).setup, path(60, 10000).setup); }
int32_t worst_hold(EXPECTED (*path)(int, int)) { return std::min(path(100, 10000).hold, path(60, 10000).hold); }

class EcoSlack : public TEST::DEBUG_MESSAGE_TEST {};

TEST_F(EcoSlack, FourSlacksOfANodeInInputSetupHoldOutputSetupHoldOrder)
{
    FIXTURE f;
    ASSERT_NE(f.build(), nullptr);
    const int32_t long_s = worst_setup(long_path), long_h = worst_hold(long_path);
    const int32_t short_h = worst_hold(short_path);
    // The short path's hold is the worse one at r1's output, the long
    // path's setup the worse one; r1's own data come from a pad.
    ASSERT_LT(short_h, long_h);
    ASSERT_LT(long_s, worst_setup(short_path));
    struct ROW {
        const char* name;
        CDB_ATOM_NODE* node;
        std::vector<int32_t> slacks;
    };
    const ROW rows[] = {
        {"r1", f.r1, {NF, NF, long_s, short_h}},
        {"l1", f.l1, {long_s, long_h, long_s, long_h}},
        {"r2", f.r2, {long_s, long_h, NF, NF}},
        {"r3", f.r3, {worst_setup(short_path), short_h, NF, NF}},
    };
    for (const ROW& r : rows) EXPECT_EQ(T::get_slack(r.node), r.slacks) << r.name;
}

TEST_F(EcoSlack, TermsWithoutTimingNodesAndNoTimingNetlistFindNothing)
{
    FIXTURE f;
    ASSERT_NE(f.build(), nullptr);
    // Made after the timing netlist was built: none of its terms has a node.
    CDB_ATOM_LCELL_COMB* late = f.b.lut("late", CDB_LUTMASK::buffer(), {B::out(f.r1)});
    EXPECT_EQ(T::get_slack(late), (std::vector<int32_t>{NF, NF, NF, NF}));
    EXPECT_EQ(T::get_min_node_slack(nullptr), T::SLACK_NONE);
    EXPECT_EQ(T::get_min_hold_slack(nullptr), T::SLACK_NONE);
    EXPECT_EQ(T::get_min_hold_slack(B::out(late)), T::SLACK_NONE);
    EXPECT_EQ(T::get_min_hold_slack(B::out(f.r1)), worst_hold(short_path));

    TDB_MANAGER::get().reset();
    EXPECT_EQ(T::get_slack(f.r2), (std::vector<int32_t>{NF, NF, NF, NF}));
    EXPECT_TRUE(TEST::debug_has("No TDB netlist!"));
}

} // namespace

// ---- the words, on a design in ECO mode ---------------------------------------------------

namespace {

using TESK_TEST::ECO_VCM_TEST;
using HB = HOST::NETLIST_BUILDER;

// a -> l1 -> r1 -> q1, with r1 on clk.
void one_path(HB& b)
{
    CDB_ATOM_LCELL_COMB* l1 = b.lut("l1", CDB_LUTMASK::buffer(), {b.out(b.input("a"))});
    b.output("q1", b.out(b.reg("r1", b.out(l1), b.out(b.input("clk")))));
}

class EcoTimingWords : public ECO_VCM_TEST {
protected:
    static std::string descriptor(const std::string& reg)
    {
        return TESK_ECO_TRANSLATOR::get_iterm_descriptor(atom(reg)->get_input_term_by_type(DB_IPORT_D));
    }
};

TEST_F(EcoTimingWords, CornersAreListedChosenAndRefused)
{
    ASSERT_NO_FATAL_FAILURE(load_routed(one_path));
    ASSERT_EQ(eco({"enable_idat"}), TCL_OK);
    ASSERT_EQ(eco({"update_timing"}), TCL_OK) << result();
    ASSERT_NE(tdc_get_accessories()->get_tdb_netlist(), nullptr);
    const std::string slow = TDB_TIMING_MODEL::create_default_timing_model(nullptr, DAT_TIMING_MODEL_SLOW).get_debug_string();
    const std::string fast = TDB_TIMING_MODEL::create_default_timing_model(nullptr, DAT_TIMING_MODEL_FAST).get_debug_string();

    EXPECT_EQ(run({"get_available_corners"}), 1);
    EXPECT_EQ(result(), slow + " " + fast);
    EXPECT_EQ(run({"get_corner"}), 1);
    EXPECT_EQ(result(), slow);
    EXPECT_EQ(run({"set_corner", fast}), 1);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(run({"get_corner"}), 1);
    EXPECT_EQ(result(), fast);

    EXPECT_EQ(run({"set_corner"}), 0);
    EXPECT_TRUE(TEST::debug_has("Error: please specify target corner!"));
    EXPECT_EQ(run({"set_corner", "slow"}), 0);
    EXPECT_TRUE(TEST::debug_has("Error: invalid corner specified: slow"));
    EXPECT_EQ(run({"get_corner"}), 1);
    EXPECT_EQ(result(), fast);
    // Queries push no undo entry.
    EXPECT_EQ(depth(), 0u);
}

TEST_F(EcoTimingWords, DelayBudgetsAreReplacedPerItermAndReadBack)
{
    ASSERT_NO_FATAL_FAILURE(load_routed(one_path));
    const std::string r1 = name("r1"), d = descriptor("r1");
    struct CASE {
        std::vector<std::string> set;
        std::string answer; // get_delay_budget afterwards
    };
    const CASE cases[] = {
        {{"set_delay_budget", r1, "{ (100, 200) (none, 300) }"}, d + " { (100, 200) (2147483647, 300) }"},
        {{"set_delay_budget", r1, "5", "none"}, d + " { (5, 2147483647) }"},
        {{"set_delay_budget", r1, "abc", " +7x"}, d + " { (2147483647, 7) }"},
        {{"set_delay_budget", r1, "-5", "99999999999999999999999"}, d + " { (-5, 2147483647) }"},
        {{"set_delay_budget", r1, "((1 2)))(x)) (3,4"}, d + " { (1, 2) (3, 4) }"},
        // Text of any length is read without running out of stack.
        {{"set_delay_budget", r1, "(" + std::string(200000, '7') + " 9) (" + std::string(200000, 'x') + ")"},
         d + " { (2147483647, 9) }"},
        {{"set_delay_budget", r1, "(1" + std::string(100000, ' ') + ",,2)"}, d + " { (1, 2) }"},
        {{"set_delay_budget", r1}, d + " { }"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.set.size() > 2 ? c.set[2].substr(0, 40) : "(none)");
        EXPECT_EQ(run(c.set), 1);
        EXPECT_EQ(run({"get_delay_budget", r1}), 1);
        EXPECT_EQ(result(), c.answer);
    }
    // The map is the implement's.
    EXPECT_EQ(TESK_ECO_VCM_IMPL::get()->m_implement_args.delay_budgets.size(), 1u);

    // The empty list has no position for the iterm's hop.
    EXPECT_EQ(run({"set_single_db", r1, "1", "2"}), 0);
    EXPECT_EQ(run({"get_single_db", r1}), 0);
    EXPECT_EQ(run({"get_delay_budget", r1}), 1);
    EXPECT_EQ(result(), d + " { }");

    // A fresh entry: one budget for the one hop.
    const std::string l1 = name("l1") + ":dataa";
    EXPECT_EQ(run({"get_delay_budget", l1}), 0);
    EXPECT_TRUE(TEST::debug_has("No entry for " + l1));
    EXPECT_EQ(run({"get_single_db", l1}), 0);
    EXPECT_TRUE(TEST::debug_has("No entry found for iterm " + l1));
    EXPECT_EQ(run({"set_single_db", l1, "10", "none"}), 1);
    EXPECT_EQ(run({"get_single_db", l1}), 1);
    EXPECT_EQ(result(), "10 2147483647");

    EXPECT_EQ(run({"get_delay_budget", "nowhere"}), 0);
    EXPECT_TRUE(TEST::debug_has("No iterm named nowhere"));
    EXPECT_EQ(run({"set_delay_budget", "nowhere", "1", "2"}), 0);
    EXPECT_EQ(depth(), 0u);
}

TEST_F(EcoTimingWords, PlacementCheckOfANode)
{
    ASSERT_NO_FATAL_FAILURE(load_routed(one_path));
    for (const char* word : {"check_placement_legality", "check_pl", "check_lab"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(run({word, name("r1")}), 1);
        EXPECT_EQ(result(), "1");
    }
    EXPECT_EQ(run({"check_pl", "nowhere"}), 0);
    EXPECT_TRUE(TEST::debug_has("Failed to find node: nowhere"));
    ASSERT_TRUE(TESK_ECO_VCM_IMPL::get()->move_node(atom("r1"), VCM::UNPLACED));
    EXPECT_EQ(run({"check_pl", name("r1")}), 0);
    EXPECT_TRUE(TEST::debug_has("ERROR: can't check placement of unplaced node!"));
}

} // namespace

namespace {

class EcoBudgetedRoute : public EcoTimingWords {
protected:
    // The routing elements from the driver down to the iterm, and their
    // delays (fast corner for the minimum, slow corner for the maximum).
    static std::vector<uint32_t> path_to(const CDB_ATOM_ITERM* sink)
    {
        std::vector<uint32_t> out;
        const auto& leaves = routing().get_iterm_mappings(sink);
        if (leaves.empty()) return out;
        for (int n = leaves[0]; n != -1; n = routing().get_parent(n))
            if (cdb_re_routing_is_routing_element(routing().get_payload(n)))
                out.insert(out.begin(), cdb_re_routing_gid(routing().get_payload(n)));
        return out;
    }
    static std::pair<int32_t, int32_t> delay_of(const CDB_ATOM_ITERM* sink)
    {
        const DYGR_ROUTE_INFO* info = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
        std::pair<int32_t, int32_t> d{0, 0};
        for (uint32_t gid : path_to(sink)) {
            const DYGR_DELAY e = info->get_element_delay(gid);
            d.first += static_cast<int32_t>(std::lround(std::min(e.min_rise, e.min_fall)));
            d.second += static_cast<int32_t>(std::lround(std::max(e.max_rise, e.max_fall)));
        }
        return d;
    }
    // Reroutes the iterm under its budget and legalises.
    void reroute_and_legalize(const std::string& iterm)
    {
        EXPECT_EQ(answer({"reroute", iterm}), "1");
        EXPECT_EQ(answer({"legalize"}), "1");
    }
};

// With no budget the engine keeps the fastest route; a minimum makes it
// take a detour that meets the minimum, and a tight maximum after that
// brings the connection back onto a faster route.
TEST_F(EcoBudgetedRoute, BudgetsSetBeforeLegalizeChooseTheRoute)
{
    ASSERT_NO_FATAL_FAILURE(load_routed(one_path));
    // The LUT's input from the pad runs over the routing.
    CDB_ATOM_ITERM* d = atom("l1")->get_input_term_by_type(DB_IPORT_DATAA);
    const std::string lut_in = name("l1") + ":dataa";
    ASSERT_FALSE(path_to(d).empty());
    reroute_and_legalize(lut_in);
    const std::vector<uint32_t> fastest = path_to(d);
    const std::pair<int32_t, int32_t> fast = delay_of(d);

    const int32_t minimum = fast.first + 400;
    EXPECT_EQ(run({"set_delay_budget", lut_in, std::to_string(minimum), "none"}), 1);
    reroute_and_legalize(lut_in);
    const std::pair<int32_t, int32_t> detour = delay_of(d);
    EXPECT_NE(path_to(d), fastest);
    EXPECT_GE(detour.first, minimum);
    EXPECT_GT(detour.second, fast.second);

    EXPECT_EQ(run({"set_delay_budget", lut_in, "none", std::to_string(detour.second - 1)}), 1);
    reroute_and_legalize(lut_in);
    EXPECT_LT(delay_of(d).second, detour.second);
    EXPECT_LE(delay_of(d).second, detour.second - 1);
}

} // namespace

// The slacks of a node as the `eco` language reads them, checked against the
// hand-computed two-register design, never against the host queries the
// code calls itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "h/tesk_eco_vcm_timing.h"
#include "host/tdb_timing_fixture.h"
#include "support/msg_test_support.h"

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

// The IO delay-chain operation: steps 0 to 9 run and post their messages,
// a step outside them is an internal error, the gorsel family's switch
// turns every step into a notice, and the automatic optimisation runs
// only on devices that have it.
#include <gtest/gtest.h>

#include <string>

#include "cfg.h"
#include "dev_device.h"
#include "gen/host_journal.h"
#include "h/korva_delay_chain_op.h"
#include "h/korva_main.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using DC = KORVA_DELAY_CHAIN_OP;

class KorvaDelayChainOp : public OPERATION_TEST {};

TEST_F(KorvaDelayChainOp, DelayChainStepsZeroToNineRunAndPostTheirMessages)
{
    make(DEV_FAMILY_SELVANECREST);
    DC op(env());
    for (int step = 0; step <= 9; ++step) {
        SCOPED_TRACE(step);
        HOST::journal_clear();
        HOST::msg_reset();
        HOST::msg_initialize();
        EXPECT_TRUE(op.work(static_cast<DC::DELAY_CHAIN_STEP>(step)));
        EXPECT_EQ(HOST::journal_filtered({"FITCC_MSGR::post"}), LINES{"FITCC_MSGR::post(0)"});
        EXPECT_EQ(count_of(debug_texts(), "            * SUCCESS *"), 1);
    }
    try {
        op.work(static_cast<DC::DELAY_CHAIN_STEP>(10));
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "Delay Chain step not defined");
    }
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

TEST_F(KorvaDelayChainOp, DelayChainsOffOnGorselDoNothingWithANoticeOnce)
{
    cfg_set_off("enable_tamk_io_delay_chain");
    make(DEV_FAMILY_GORSEL);
    DC op(env());
    for (int step : {0, 7, 10}) EXPECT_TRUE(op.work(static_cast<DC::DELAY_CHAIN_STEP>(step))) << step;
    const LINES debug = debug_texts();
    EXPECT_EQ(count_of(debug, "\tDescription: Gorsel Delay Chain Support."), 1);
    EXPECT_EQ(count_of(debug, "            * SUCCESS *"), 0);
    EXPECT_EQ(HOST::journal_filtered({"FITCC_MSGR::post"}), LINES{});
    // The same setting does not touch another family.
    make(DEV_FAMILY_SELVANECREST);
    DC other(env());
    EXPECT_THROW(other.work(static_cast<DC::DELAY_CHAIN_STEP>(10)), TEST::INTERNAL_ERROR);
}

// Step 7 optimises only on devices whose basic information says they have
// automatic delay chains (datum 53; the gorsel parts do).
TEST_F(KorvaDelayChainOp, AutomaticDelayChainsRunOnlyWhereTheDeviceHasThem)
{
    const char* optimising = "AUTO DELAY CHAIN: no IO delay chains to optimize";
    struct CASE {
        DEV_FAMILY_ENUM family;
        bool flip_datum;
        bool runs;
    };
    for (const CASE& c : {CASE{DEV_FAMILY_GORSEL, false, true}, CASE{DEV_FAMILY_GORSEL, true, false},
                          CASE{DEV_FAMILY_SELVANECREST, false, false}}) {
        SCOPED_TRACE(std::string(dstr_get_debug_string(c.family)) + (c.flip_datum ? " datum flipped" : ""));
        make(c.family);
        if (c.flip_datum) HOST::fault_inject("get_bool_data:53");
        EXPECT_TRUE(korva_auto_delay_chain_work(env()));
        HOST::fault_clear();
        EXPECT_EQ(count_of(debug_texts(), optimising), c.runs ? 1 : 0);
    }
}

} // namespace

// The route-stage operations: their order against the host journal, the
// clock-skew choice, the automatic delay chains, the PLL step and the
// transmitter deskew choice by family and flow.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "cdb_re_routing_sys.h"
#include "cfg/cfg_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc/fitcc_vell_recompile_host.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "h/korva_postroute_ops.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// Names of the host calls kept when the journal is compared. Entries carry no argument list, while
// the expected lines below do. A call missing from this list is filtered out of the journal, so an
// expected line naming it could not match, and a change in its position would go unnoticed.
const LINES k_calls = {
    "FITCC_ENV::indicate_that_atom_netlist_is_modified",
    "FITCC_ENV::tdc_is_on",
    "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work",
    "FITCC_ECO::is_eco_compile",
    "CIO::translate_current_strengths",
    "FITCC_PLL_DELAY_CHAINS_OP::work",
    "FSAC_FF_POWER_UP_OP::work",
    "VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow",
    "VELL_RECOMPILE_OP::get_previous_routing_networks",
    "HSSI_KD_TX_DESKEW_OP::HSSI_KD_TX_DESKEW_OP",
    "HSSI_KD_TX_DESKEW_OP::init",
    "HSSI_KD_TX_DESKEW_OP::work",
    "HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP",
    "HSSI_KF_TX_DESKEW_OP::init",
    "HSSI_KF_TX_DESKEW_OP::work",
    "FITCC_ENV::get_tdc_utility_or_create_if_necessary",
};

// The lines every run starts with, up to the deskew choice (defaults).
const LINES k_head = {
    "FITCC_ENV::indicate_that_atom_netlist_is_modified()",
    "FITCC_ECO::is_eco_compile()",
    "CIO::translate_current_strengths(true, true)",
    "FITCC_PLL_DELAY_CHAINS_OP::work(0)",
    "FSAC_FF_POWER_UP_OP::work(1, true)",
    "FITCC_ENV::tdc_is_on()",
};

// The timing request with its full argument list. In the table below it appears in the KF case
// whose init answers true, between init(true) and work(true); the KD case with something to deskew
// goes straight from init(true) to work(true).
const std::string k_kf_request = "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, 0, false, false, false, false, null, false, false)";

// Joins the opening calls and the lines particular to one case, in call order. With the default
// head the first case comes to 6 + 3 = 9 lines. Cases that expect a clock-skew call pass a head of
// their own, because that call falls between the first and second lines of k_head and cannot be
// appended.
LINES with_head(const LINES& tail, const LINES& head = k_head)
{
    LINES out = head;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

class PostrouteOps : public KORVA_TEST::HOST_TEST {
protected:
    void TearDown() override
    {
        // The previous networks are host state that outlives a test. The hold fix-up test below
        // stores pointers to a local routing there, which would dangle once its body returns, and
        // the table's hold fix-up cases count on finding 0 networks.
        HOST::set_previous_routing_networks({});
        KORVA_TEST::HOST_TEST::TearDown();
    }
};

} // namespace

// Each case runs the operations in an environment of its own family and checks the whole filtered
// journal, so an extra, missing or misplaced call shows up. The fields are a label, the family,
// the settings, the host call to fault and the expected lines. The PLL cases use a family without
// deskew, and the cases with a clock-skew call switch KF off, which keeps their tails down to the
// hold fix-up query.
TEST_F(PostrouteOps, RunsTheOperationsInOrderWithTheClockSkewAndDeskewChoices)
{
    // A faulted call gives the opposite of its usual answer: tdc_is_on turns false and the run
    // stops at k_head, init turns true and work follows, the hold fix-up query turns true and the
    // previous networks are fetched. With 0 networks KF is skipped unless its setting is turned
    // on. The first argument of the clock-skew call shows which setting won: 0 with all three on,
    // 1 without the first, and 3 with optimisation alone, which first makes an extra tdc_is_on
    // query.
    const JOURNAL_CASE cases[] = {
        {"defaults on vintrel: KF deskew, nothing to deskew", DEV_FAMILY_VINTREL, {}, "",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()", "HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP(true)",
                    "HSSI_KF_TX_DESKEW_OP::init(false)"})},
        {"gorsel deskews with KD", DEV_FAMILY_GORSEL, {}, "",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()",
                    "HSSI_KD_TX_DESKEW_OP::HSSI_KD_TX_DESKEW_OP(true, true)", "HSSI_KD_TX_DESKEW_OP::init(false)"})},
        {"gorsel with KD off falls to KF", DEV_FAMILY_GORSEL, {"korva_enable_hssi_kd_tx_deskew_op=off"}, "",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()", "HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP(true)",
                    "HSSI_KF_TX_DESKEW_OP::init(false)"})},
        {"selvanecrest deskews nothing", DEV_FAMILY_SELVANECREST, {}, "",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()"})},
        {"KF with something to deskew makes sure of timing first", DEV_FAMILY_VINTREL, {}, "HSSI_KF_TX_DESKEW_OP::init",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()", "HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP(true)",
                    "HSSI_KF_TX_DESKEW_OP::init(true)", k_kf_request, "HSSI_KF_TX_DESKEW_OP::work(true)"})},
        {"KD with something to deskew", DEV_FAMILY_GORSEL, {}, "HSSI_KD_TX_DESKEW_OP::init",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()",
                    "HSSI_KD_TX_DESKEW_OP::HSSI_KD_TX_DESKEW_OP(true, true)", "HSSI_KD_TX_DESKEW_OP::init(true)",
                    "HSSI_KD_TX_DESKEW_OP::work(true)"})},
        {"hold fix-up without one previous network: KF off", DEV_FAMILY_VINTREL, {},
         "VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()",
                    "VELL_RECOMPILE_OP::get_previous_routing_networks(0)"})},
        {"hold fix-up, KF asked for", DEV_FAMILY_VINTREL, {"korva_enable_hssi_kf_tx_deskew_op=on"},
         "VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()",
                    "VELL_RECOMPILE_OP::get_previous_routing_networks(0)",
                    "HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP(true)", "HSSI_KF_TX_DESKEW_OP::init(false)"})},
        {"no timing-driven compile: no deskew", DEV_FAMILY_GORSEL, {}, "FITCC_ENV::tdc_is_on", k_head},
        {"clock delay-chain settings come first", DEV_FAMILY_VINTREL,
         {"korva_post_fit_apply_clk_delay_chain_settings=on", "korva_post_fit_apply_ysf_clk_delay_chain_settings=on",
          "korva_run_prog_clk_skew_optimization=on", "korva_enable_hssi_kf_tx_deskew_op=off"},
         "",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()"},
                   {"FITCC_ENV::indicate_that_atom_netlist_is_modified()", "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(0, true)",
                    "FITCC_ECO::is_eco_compile()", "CIO::translate_current_strengths(true, true)",
                    "FITCC_PLL_DELAY_CHAINS_OP::work(0)", "FSAC_FF_POWER_UP_OP::work(1, true)", "FITCC_ENV::tdc_is_on()"})},
        {"then the other clock delay-chain settings", DEV_FAMILY_VINTREL,
         {"korva_post_fit_apply_ysf_clk_delay_chain_settings=on", "korva_run_prog_clk_skew_optimization=on",
          "korva_enable_hssi_kf_tx_deskew_op=off"},
         "",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()"},
                   {"FITCC_ENV::indicate_that_atom_netlist_is_modified()", "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(1, true)",
                    "FITCC_ECO::is_eco_compile()", "CIO::translate_current_strengths(true, true)",
                    "FITCC_PLL_DELAY_CHAINS_OP::work(0)", "FSAC_FF_POWER_UP_OP::work(1, true)", "FITCC_ENV::tdc_is_on()"})},
        {"skew optimisation needs timing-driven compile", DEV_FAMILY_VINTREL,
         {"korva_run_prog_clk_skew_optimization=on", "korva_enable_hssi_kf_tx_deskew_op=off"}, "",
         with_head({"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()"},
                   {"FITCC_ENV::indicate_that_atom_netlist_is_modified()", "FITCC_ENV::tdc_is_on()",
                    "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(3, true)", "FITCC_ECO::is_eco_compile()",
                    "CIO::translate_current_strengths(true, true)", "FITCC_PLL_DELAY_CHAINS_OP::work(0)",
                    "FSAC_FF_POWER_UP_OP::work(1, true)", "FITCC_ENV::tdc_is_on()"})},
        {"skew optimisation without it: none", DEV_FAMILY_VINTREL, {"korva_run_prog_clk_skew_optimization=on"},
         "FITCC_ENV::tdc_is_on",
         {"FITCC_ENV::indicate_that_atom_netlist_is_modified()", "FITCC_ENV::tdc_is_on()", "FITCC_ECO::is_eco_compile()",
          "CIO::translate_current_strengths(true, true)", "FITCC_PLL_DELAY_CHAINS_OP::work(0)",
          "FSAC_FF_POWER_UP_OP::work(1, true)", "FITCC_ENV::tdc_is_on()"}},
        {"no PLL step in the router fix-up compile", DEV_FAMILY_SELVANECREST, {"orvane_compile_with_router_fixup=on"}, "",
         {"FITCC_ENV::indicate_that_atom_netlist_is_modified()", "FITCC_ECO::is_eco_compile()",
          "CIO::translate_current_strengths(true, true)", "FSAC_FF_POWER_UP_OP::work(1, true)", "FITCC_ENV::tdc_is_on()",
          "VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()"}},
        {"nor when the PLL step is off", DEV_FAMILY_SELVANECREST, {"fitcc_pll_delay_chain_opt_post_fit=off"}, "",
         {"FITCC_ENV::indicate_that_atom_netlist_is_modified()", "FITCC_ECO::is_eco_compile()",
          "CIO::translate_current_strengths(true, true)", "FSAC_FF_POWER_UP_OP::work(1, true)", "FITCC_ENV::tdc_is_on()",
          "VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()"}},
    };
    for (const JOURNAL_CASE& c : cases) {
        // Declared outside the arrange step so that the environment built there is still alive
        // while the operations run and the journal is read. It goes away at the end of the
        // iteration, before the next case builds its own.
        std::unique_ptr<T_ENV> t;
        JOURNAL_RUN run;
        run.arrange = [&] { t = std::make_unique<T_ENV>(T_ENV::small_part(c.family)); };
        // The result is checked here, inside the step, so every case also requires success,
        // including those with a faulted host call.
        run.act = [] { EXPECT_TRUE(KORVA_POSTROUTE_OPS::run_route_stage_ops(false)); };
        run.journal = [] { return HOST::journal_filtered(k_calls); };
        run_journal_case(c, run);
    }
}

// Covers the counts the table leaves out. A hold fix-up flow keeps KF deskew by default when there
// is exactly one previous network: 1 gives one constructor line, 2 gives none.
TEST_F(PostrouteOps, HoldFixupDeskewsWithKfWhenOneNetworkIsKept)
{
    HOST::fault_inject("VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow");
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    // One empty routing stands behind every entry of the list; with a count of 2 the same address
    // is passed twice, since the choice under test depends on how many networks there are.
    const CDB_RE_ROUTING kept;
    for (std::size_t kept_count : {1u, 2u}) {
        SCOPED_TRACE(kept_count);
        HOST::set_previous_routing_networks(std::vector<const CDB_RE_ROUTING*>(kept_count, &kept));
        // Without this the second round would still see the constructor line of the first and
        // count 1 where 0 is expected.
        HOST::journal_clear();
        KORVA_POSTROUTE_OPS::run_route_stage_ops(true);
        // The constructor line is enough to show that KF was chosen; work would not appear here,
        // as init finds nothing to deskew unless it is faulted.
        const LINES kf = HOST::journal_filtered({"HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP"});
        EXPECT_EQ(kf.size(), kept_count == 1 ? 1u : 0u);
    }
}

// The delay chains leave no line in k_calls, so this test recognises a run by the closing message
// it prints. The force setting only lifts the ECO restriction; it does not switch the chains on by
// itself.
TEST_F(PostrouteOps, AutomaticDelayChainsRunOutsideEcoUnlessForced)
{
    struct CASE {
        const char* what;
        std::vector<std::string> settings;
        bool eco;
        bool runs;
    };
    const CASE cases[] = {
        {"off by default", {}, false, false},
        {"on", {"fitcc_run_auto_delay_chain=on"}, false, true},
        {"not in an ECO compile", {"fitcc_run_auto_delay_chain=on"}, true, false},
        {"forced in an ECO compile", {"fitcc_run_auto_delay_chain=on", "force_auto_delay_chain_in_eco=on"}, true, true},
        {"forcing alone runs nothing", {"force_auto_delay_chain_in_eco=on"}, true, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings from the row before must go first, or the last row would inherit
        // fitcc_run_auto_delay_chain=on and run the chains. The reset is also why the debug
        // message setting is made again for each row.
        HOST::cfg_reset();
        set({"host_debug_messages=on"});
        set(c.settings);
        // Keeps the ECO fault of one row from reaching the next, so rows can be added or reordered
        // freely.
        HOST::fault_clear();
        if (c.eco) HOST::fault_inject("FITCC_ECO::is_eco_compile");
        // Drops the messages of earlier rows; otherwise the END line of the second row would be
        // counted again in the third, which expects none.
        HOST::msg_reset();
        HOST::msg_initialize();
        T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
        KORVA_POSTROUTE_OPS::run_route_stage_ops(true);
        int ends = 0;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. The count must be exactly 1 when the chains run, so running them twice
        // fails as well.
        for (const std::string& line : debug_texts())
            if (line.rfind("* END Auto Delay Chain : ", 0) == 0) ++ends;
        EXPECT_EQ(ends, c.runs ? 1 : 0);
    }
}

TEST_F(PostrouteOps, ResultIsTheRepopulationsOrTrueWhenRegisterStepsAreSkipped)
{
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_GORSEL, DEV_FAMILY_VINTREL}) {
        SCOPED_TRACE(family);
        // Built before the faults are injected, so they affect the operations and not the setting
        // up of the environment.
        T_ENV t(T_ENV::small_part(family));
        // Nothing was depopulated, so repopulation succeeds; the failing
        // host steps do not change the result.
        HOST::fault_inject_list("FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work,FSAC_FF_POWER_UP_OP::work,"
                                "CIO::translate_current_strengths,FITCC_PLL_DELAY_CHAINS_OP::work");
        // Both argument values are tried on the same environment, the second call starting from
        // whatever the first left behind.
        EXPECT_TRUE(KORVA_POSTROUTE_OPS::run_route_stage_ops(false));
        EXPECT_TRUE(KORVA_POSTROUTE_OPS::run_route_stage_ops(true));
        // Cleared inside the loop so that the second family's environment is also built without
        // faults.
        HOST::fault_clear();
    }
}

TEST_F(PostrouteOps, PrintsEachNoticeOncePerProcess)
{
    set({"host_debug_messages=on"});
    HOST::msg_initialize();
    // Puts the run in the hold fix-up flow. With no previous network set, KF deskew is off by
    // default, the situation the deskew notice belongs to.
    HOST::fault_inject("VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow");
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    KORVA_POSTROUTE_OPS::run_route_stage_ops(true);
    KORVA_POSTROUTE_OPS::run_route_stage_ops(true);
    int ram = 0, deskew = 0, banners = 0;
    for (const std::string& line : debug_texts()) {
        // Each comparison adds 0 or 1 and covers the whole line, including the leading tab.
        ram += line == "\tDescription: Process RAM physical modes for KF.";
        deskew += line == "\tDescription: Consider turning on hssi_tx_deskew_op in route fixup in PR.";
        banners += line == "****** HACK WARNING ******";
    }
    EXPECT_EQ(ram, 1);
    EXPECT_EQ(deskew, 1);
    // Each of the two notices brings its own banner, 1 + 1 = 2; if the second call printed them
    // again there would be 4.
    EXPECT_EQ(banners, 2);
}

TEST_F(PostrouteOps, NeedsTheHostsEnvironment)
{
    // This test builds no environment, and one left over from elsewhere would let the call below
    // go through, so the test stops here if the pointer is set.
    ASSERT_EQ(FITCC_ENV::s_env, nullptr);
    try {
        KORVA_POSTROUTE_OPS::run_route_stage_ops(false);
        // Reached only when the call returns normally; without it a missing internal error would
        // pass silently.
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "m_env");
    }
}

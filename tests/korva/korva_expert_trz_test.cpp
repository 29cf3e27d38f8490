// The expert's engine calls, read from the host journal: one engine step
// per flow type between the prelude and the postlude, the ECO skip, a
// failed prelude, a failed engine step and the regression key, the
// customer-build placement check, the post-place operation and the
// block-synthesis units. Every engine flow opened is closed again and
// every profile bin balances.
#include <gtest/gtest.h>
#include "fitcc/trz_facade_host.h"
#include "support/msg_test_support.h"
// The message table has a constructor named FAIL.
#undef FAIL

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_incremental_utility.h"
#include "fmain_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "tst.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// Compares the whole ordered journal of an engine call with a list joined from prelude, engine
// step and postlude, so a missing, extra or moved call fails. A typical case makes a fresh expert,
// places the design or installs a reuse utility if needed, clears the journal, injects faults,
// calls the expert and then reads return value, journal, debug lines and posted messages. The
// order counts: preparation after the clearing would show up in the journal, and a fault injected
// too early could hit the preparation. The regression state lives outside the fixture's objects
// and is reset on its own.
const uint32_t ID_ECO_SKIP_TRZ_ON = 11877;
const uint32_t ID_APL_NOT_ENABLED = 18864;

// The journal of the host calls the engine layer makes itself (the
// engine's own inner calls and the profile bins, checked on their own,
// left out).
LINES flow_journal()
{
    // Matching by prefix and not by full name means that a new call to one of these groups appears
    // in the lists and fails the exact comparisons until it is accounted for.
    return KORVA_TEST::journal_with_prefixes(
        {"TRZ_FACADE::", "FITCC_INCREMENTAL_UTILITY::", "FITCC_DESIGN::destroy_all_softlocked_constraints",
         "FITCC_YHD_WIRELUT::", "CCLK::", "tst_", "gen_debug_is_customer_build", "YTK_VR_STATE_MANAGER::",
         "FITCC_VELL_RECOMPILE_UTILITY::", "MSG_"});
}

// The prelude and postlude of a compile with no reuse utility on a
// vintrel part, outside regression mode.
const LINES PRELUDE = {
    "FITCC_DESIGN::destroy_all_softlocked_constraints(false)",
    "FITCC_YHD_WIRELUT::constrain_wireluts(15, true)",
    "CCLK::init_pr()",
};
// Outside regression mode the postlude asks for the mode and writes nothing. With a reuse utility
// installed, a show_locked_nodes line follows this one.
const LINES POSTLUDE = {"tst_is_regtest_mode()"};
// A placement step (the customer-build check asks the build kind first).
const LINES PLACE = {"gen_debug_is_customer_build()", "TRZ_FACADE::begin_flow(64)", "TRZ_FACADE::place()",
                     "TRZ_FACADE::end_flow(64)"};

// Gives each test a ready expert on the vintrel family. Tests with several cases call make() again
// for each, so no open flow, placement or flag passes from one case to the next.
class KorvaTrz : public KORVA_TEST::EXPERT_TEST {
protected:
    void SetUp() override
    {
        KORVA_TEST::EXPERT_TEST::SetUp();
        HOST::tst_reset();
        make(DEV_FAMILY_VINTREL);
    }

    void TearDown() override
    {
        // The expert and its environment go first, and the regression state they may still use is
        // reset after them.
        KORVA_TEST::EXPERT_TEST::TearDown();
        HOST::tst_reset();
    }

    // A fresh environment, facade and expert on the small part of a family.
    void make(DEV_FAMILY_ENUM family) { make_expert(family, T_ENV::small_design, {}, true); }

    // Installs a reuse utility on the environment.
    FITCC_INCREMENTAL_UTILITY& install_reuse(bool empty_flow)
    {
        // The fixture owns the utility and the environment gets a plain pointer, so the utility
        // has to stay alive as long as the environment may use it.
        m_reuse = std::make_unique<FITCC_INCREMENTAL_UTILITY>(empty_flow);
        HOST::install_netlist_reuse_utility(m_env->env(), m_reuse.get());
        return *m_reuse;
    }

    // Places the design directly on the facade, so a route step has
    // something to route; the journal starts after it.
    void place_first()
    {
        // Calls the facade itself and not the expert, so no flow is opened and no prelude runs.
        // Clearing the journal afterwards keeps this placement out of the case's expected list.
        ASSERT_TRUE(m_trz->place());
        HOST::journal_clear();
    }

    // The checks every engine call must pass whatever its outcome.
    void expect_balanced()
    {
        // No flow may stay open and each profile bin must be closed, on failure as on success. If
        // a bin is open, its name is printed.
        EXPECT_TRUE(HOST::trz_open_flows().empty());
        EXPECT_TRUE(HOST::profile_bins_balanced()) << testing::PrintToString(HOST::profile_bins_open());
    }
};

// ---- one engine step per request -----------------------------------------------------------

TEST_F(KorvaTrz, EachRequestRunsOneEngineStepInsideItsFlow)
{
    // The four flags and the flow type are the arguments of run_trz(); placed_first marks steps
    // that need a placed design, and engine is the part of the journal between prelude and
    // postlude.
    struct CASE {
        const char* what;
        bool place, route, finalize, place_fixup;
        BSYN_FLOW_TYPE type;
        bool placed_first;
        LINES engine;
    };
    // Flags and type choose the step together. Place with route but no finalize still only places,
    // and all three give one run_all(). The fix-up flag alone is settled by the type:
    // BSYN_FLOW_FIXUP runs the fix-up flow in flow 8, BSYN_FLOW_ROUTE prepares the fix-up and
    // routes in flow 32. Only requests with placement ask for the build kind.
    const CASE cases[] = {
        {"placement", true, false, false, false, BSYN_FLOW_PLACE, false, PLACE},
        {"place and route without finalize: place only", true, true, false, false, BSYN_FLOW_PLACE, false, PLACE},
        {"everything at once", true, true, true, false, BSYN_FLOW_PLACE, false,
         {"gen_debug_is_customer_build()", "TRZ_FACADE::begin_flow(64)", "TRZ_FACADE::run_all()",
          "TRZ_FACADE::end_flow(64)"}},
        {"routing", false, true, false, false, BSYN_FLOW_ROUTE, true,
         {"TRZ_FACADE::begin_flow(32)", "TRZ_FACADE::prepare_route()", "TRZ_FACADE::route()",
          "TRZ_FACADE::end_flow(32)"}},
        {"finalize", false, false, true, false, BSYN_FLOW_ROUTE, true,
         {"TRZ_FACADE::begin_flow(32)", "TRZ_FACADE::prepare_finalize()", "TRZ_FACADE::finalize()",
          "TRZ_FACADE::end_flow(32)"}},
        {"place fix-up by block synthesis", false, false, false, true, BSYN_FLOW_FIXUP, true,
         {"TRZ_FACADE::begin_flow(8)", "TRZ_FACADE::run_fixup_flow()", "TRZ_FACADE::end_flow(8)"}},
        {"place fix-up by the router", false, false, false, true, BSYN_FLOW_ROUTE, true,
         {"TRZ_FACADE::begin_flow(32)", "TRZ_FACADE::prepare_place_fixup()", "TRZ_FACADE::route()",
          "TRZ_FACADE::end_flow(32)"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A new environment for each case: a placement left by the one before would give the next
        // step a different starting point.
        make(DEV_FAMILY_VINTREL);
        if (c.placed_first) place_first();
        EXPECT_TRUE(m_expert->run_trz(c.place, c.route, c.finalize, c.place_fixup, c.type));
        EXPECT_EQ(flow_journal(), PRELUDE + c.engine + POSTLUDE);
        EXPECT_EQ(debug_texts(), LINES{"Finished placement and routing."});
        expect_balanced();
    }
}

// Checks how the bins nest around a step: two outer bins under the name TRZ - Other and, for a
// single step, one core bin inside them that is opened and closed before they are.
TEST_F(KorvaTrz, EngineStepsSitInTheirProfileBins)
{
    struct CASE {
        bool place, route, finalize;
        const char* core; // the user tag of the core bin, or null
    };
    const CASE cases[] = {
        {true, false, false, "Place Core"},
        {false, true, false, "Route Core"},
        {false, false, true, "Finalize Core"},
        {true, true, true, nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.core ? c.core : "run_all");
        make(DEV_FAMILY_VINTREL);
        if (!c.place) place_first();
        ASSERT_TRUE(m_expert->run_trz(c.place, c.route, c.finalize, false, c.place ? BSYN_FLOW_PLACE : BSYN_FLOW_ROUTE));
        LINES bins;
        // Read from the full journal, since flow_journal() leaves the profile bins out.
        for (const std::string& l : HOST::journal_lines())
            if (l.rfind("GEN_PROFILE_BINS::", 0) == 0) bins.push_back(l);
        // Must be an ASSERT: the lines below index the first two and the last two entries, which a
        // shorter list would not have.
        ASSERT_GE(bins.size(), 4u);
        EXPECT_EQ(bins.front(), "GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_EXPERT::run_trz, 2147483647, TRZ - Other)");
        EXPECT_EQ(bins[1], "GEN_PROFILE_BINS::open_with_tag(KORVA, run_trz, 2147483647, TRZ - Other)");
        if (c.core) {
            // Six lines: outer open, inner open, core open, core close, recursive close, outer
            // close. Running everything at once has no core bin, so the middle pair is missing and
            // four are left.
            ASSERT_EQ(bins.size(), 6u);
            EXPECT_EQ(bins[2], std::string("GEN_PROFILE_BINS::open_with_user_tag(KORVA, , 2147483647, null, ") +
                                   c.core + ")");
            EXPECT_EQ(bins[3], "GEN_PROFILE_BINS::close()");
        } else {
            EXPECT_EQ(bins.size(), 4u);
        }
        // Only the start of the line is compared, as its argument is not part of what this test
        // fixes.
        EXPECT_EQ(bins[bins.size() - 2].rfind("GEN_PROFILE_BINS::close_recursively(", 0), 0u);
        EXPECT_EQ(bins.back(), "GEN_PROFILE_BINS::close(KORVA_EXPERT::run_trz)");
        expect_balanced();
    }
}

TEST_F(KorvaTrz, ARequestForNoStepIsAnInternalErrorThatOpensNoFlow)
{
    struct CASE {
        bool place_fixup;
        BSYN_FLOW_TYPE type;
    };
    // Flow type 8 asks for the block-synthesis fix-up; without it there is
    // no plain fix-up route to fall back on.
    for (const CASE& c : {CASE{false, BSYN_FLOW_FIXUP}, CASE{false, BSYN_FLOW_ROUTE}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        make(DEV_FAMILY_VINTREL);
        // The error is caught by hand and not through internal_error_of(), because its tag is
        // checked along with its text.
        try {
            m_expert->run_trz(false, false, false, c.place_fixup, c.type);
            // Records the failure without leaving the test, so the checks after the catch still
            // run.
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "must run at least one place, route, or finalize");
            EXPECT_EQ(e.tag, "KORVA");
        }
        // The request is refused before any flow is opened, so there is none to close. The balance
        // check below shows that the bins opened by then are closed although an exception left the
        // method.
        EXPECT_TRUE(HOST::journal_filtered({"TRZ_FACADE::begin_flow", "TRZ_FACADE::route",
                                            "TRZ_FACADE::run_fixup_flow"})
                        .empty());
        expect_balanced();
    }
}

TEST_F(KorvaTrz, AMissingFacadeIsAnInternalError)
{
    // The expert was made in SetUp() with a facade in place. Taking the facade away afterwards
    // shows that each call looks for it anew and does not rely on the one seen at construction.
    FMAIN_ENV::clear_trz_facade();
    const std::vector<std::function<void()>> calls = {
        [&] { m_expert->run_trz(true, false, false, false, BSYN_FLOW_PLACE); },
        [&] { m_expert->run_post_place_operation(); },
        [&] { m_expert->bsyn_unit("unit"); },
    };
    // All three calls run on one expert, so this also shows that an error in one call leaves the
    // expert able to reach the same check in the next.
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "trz");
        }
        EXPECT_TRUE(HOST::profile_bins_balanced());
    }
}

// ---- the prelude and the postlude ------------------------------------------------------

TEST_F(KorvaTrz, PreludeAndPostludeFollowFamilyReuseAndSettings)
{
    // The prelude is given in full for each case; postlude holds just what comes after the
    // regression mode question.
    struct CASE {
        const char* what;
        DEV_FAMILY_ENUM family;
        int reuse;        // -1 none, 0 a utility, 1 one in the empty-partition flow
        bool eco_compile; // the reuse utility is left alone in an ECO compile
        bool keep_softlocks;
        LINES prelude;
        LINES postlude;
    };
    // The first argument is the outcome of the run. It is true here since these runs succeed; the
    // failure tests expect false in the same place.
    const LINES show = {"FITCC_INCREMENTAL_UTILITY::show_locked_nodes(true, false)"};
    // The first number given to constrain_wireluts goes with the family: 15 for vintrel, 48 for
    // gorsel, 28 for selvanecrest, 50 for vintrel II. Of these four, the two vintrel families go
    // on to CCLK::init_pr(). The reuse calls come before the common prelude. In the ECO case the
    // utility is in the empty-partition flow, yet it hides and saves nothing and only the final
    // show is left.
    const CASE cases[] = {
        {"gorsel: no clock data step", DEV_FAMILY_GORSEL, -1, false, false,
         {"FITCC_DESIGN::destroy_all_softlocked_constraints(false)", "FITCC_YHD_WIRELUT::constrain_wireluts(48, true)"},
         {}},
        {"selvanecrest", DEV_FAMILY_SELVANECREST, -1, false, false,
         {"FITCC_DESIGN::destroy_all_softlocked_constraints(false)", "FITCC_YHD_WIRELUT::constrain_wireluts(28, true)"},
         {}},
        {"vintrel II readies the clock data", DEV_FAMILY_VINTREL_II, -1, false, false,
         {"FITCC_DESIGN::destroy_all_softlocked_constraints(false)", "FITCC_YHD_WIRELUT::constrain_wireluts(50, true)",
          "CCLK::init_pr()"},
         {}},
        {"soft locks kept by setting", DEV_FAMILY_VINTREL, -1, false, true,
         {"FITCC_YHD_WIRELUT::constrain_wireluts(15, true)", "CCLK::init_pr()"}, {}},
        {"reuse utility", DEV_FAMILY_VINTREL, 0, false, false,
         LINES{"FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled()", "FITCC_INCREMENTAL_UTILITY::create_postfit_rcf()",
               "FITCC_INCREMENTAL_UTILITY::save_rcf_for_retry()"} + PRELUDE,
         show},
        {"reuse utility, empty-partition flow", DEV_FAMILY_VINTREL, 1, false, false,
         LINES{"FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled()",
               "FITCC_INCREMENTAL_UTILITY::hide_locked_nodes(null)", "FITCC_INCREMENTAL_UTILITY::create_postfit_rcf()",
               "FITCC_INCREMENTAL_UTILITY::save_rcf_for_retry()"} + PRELUDE,
         show},
        {"ECO compile: the utility only shows its nodes", DEV_FAMILY_VINTREL, 1, true, false, PRELUDE, show},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.family);
        // Resets the settings so that the soft-lock switch of one case does not reach the next,
        // then turns the debug messages back on, which the reset had undone.
        HOST::cfg_reset();
        cfg_set_on("host_debug_messages");
        if (c.keep_softlocks) cfg_set_off("fitcc_destroy_softlocks_before_trz");
        // -1 installs nothing, while 0 and 1 both install a utility and differ only in whether it
        // reports the empty-partition flow.
        FITCC_INCREMENTAL_UTILITY* reuse = c.reuse < 0 ? nullptr : &install_reuse(c.reuse == 1);
        // Set on the finished expert, so the case needs no ECO answers at construction and
        // skip_trz stays off: the engine still runs.
        m_expert->set_is_eco_compile(c.eco_compile);
        HOST::journal_clear();
        ASSERT_TRUE(m_expert->run_trz(true, false, false, false, BSYN_FLOW_PLACE));
        EXPECT_EQ(flow_journal(), c.prelude + PLACE + POSTLUDE + c.postlude);
        if (reuse) {
            // Nodes hidden by the prelude must be visible again whichever case ran. The
            // constraints are saved once for a retry, or not at all in an ECO compile.
            EXPECT_FALSE(reuse->locked_nodes_hidden());
            EXPECT_EQ(reuse->saved_rcf_count(), c.eco_compile ? 0 : 1);
        }
        expect_balanced();
    }
}

TEST_F(KorvaTrz, AFailedPreludeSkipsTheEngineButNotThePostlude)
{
    struct CASE {
        const char* failing;
        LINES prelude;
        LINES debug;
    };
    // A failing constrain_wireluts ends the prelude at once: its line ends in false and
    // CCLK::init_pr() is not reached. The line of CCLK::init_pr() carries no outcome, so that case
    // has the same journal as a good prelude and is told apart by its debug line.
    const CASE cases[] = {
        {"FITCC_YHD_WIRELUT::constrain_wireluts",
         {"FITCC_DESIGN::destroy_all_softlocked_constraints(false)", "FITCC_YHD_WIRELUT::constrain_wireluts(15, false)"},
         {}},
        {"CCLK::init_pr", PRELUDE, {"CCLK::init_pr failed in trz_prelude"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.failing);
        make(DEV_FAMILY_VINTREL);
        // The empty-partition flow is chosen because it hides the locked nodes in the prelude,
        // which gives the postlude something to undo after the failure.
        FITCC_INCREMENTAL_UTILITY& reuse = install_reuse(true);
        HOST::journal_clear();
        HOST::fault_inject(c.failing);
        EXPECT_FALSE(m_expert->run_trz(true, false, false, false, BSYN_FLOW_PLACE));
        HOST::fault_remove(c.failing);
        const LINES reuse_prelude = {
            "FITCC_INCREMENTAL_UTILITY::is_empty_flow_enabled()", "FITCC_INCREMENTAL_UTILITY::hide_locked_nodes(null)",
            "FITCC_INCREMENTAL_UTILITY::create_postfit_rcf()", "FITCC_INCREMENTAL_UTILITY::save_rcf_for_retry()"};
        const LINES show = {"FITCC_INCREMENTAL_UTILITY::show_locked_nodes(false, false)"};
        // The postlude follows the failed prelude directly. Not even the build kind is asked, so
        // the customer check belongs to the part that is skipped.
        EXPECT_EQ(flow_journal(), reuse_prelude + c.prelude + POSTLUDE + show);
        EXPECT_FALSE(reuse.locked_nodes_hidden());
        // The closing line is posted on failure as well, after the two lines that give the reason.
        const LINES failure = {"Failed in KORVA_EXPERT::run_trz() because", "trz_prelude failed",
                               "Finished placement and routing."};
        EXPECT_EQ(debug_texts(), c.debug + failure);
        expect_balanced();
    }
}

TEST_F(KorvaTrz, EcoCompileSkippingTheEngineReportsAndSucceedsWithoutIt)
{
    struct CASE {
        bool prelude_fails;
        bool result;
        std::vector<uint32_t> posted;
        LINES debug;
    };
    // Skipping the engine does not skip the prelude: when it fails, the call returns false and the
    // message about the skip is not posted. Only a good prelude leads to the message and to
    // success.
    const CASE cases[] = {
        {false, true, {ID_ECO_SKIP_TRZ_ON}, {"Finished placement and routing."}},
        {true, false, {},
         {"Failed in KORVA_EXPERT::run_trz() because", "trz_prelude failed", "Finished placement and routing."}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.prelude_fails);
        make(DEV_FAMILY_VINTREL);
        m_expert->set_is_eco_compile(true);
        m_expert->set_skip_trz(true);
        // Arms the regression key, which the postlude then overwrites with the outcome. This
        // proves that the postlude runs although the engine does not.
        HOST::tst_set_regtest_mode(true);
        tst_set_value("General Section", "YFIT_TRZ_STATUS", "ON");
        if (c.prelude_fails) HOST::fault_inject("FITCC_YHD_WIRELUT::constrain_wireluts");
        EXPECT_EQ(m_expert->run_trz(true, true, true, false, BSYN_FLOW_PLACE), c.result);
        HOST::fault_clear();
        // The absence of is_apl_enabled shows that the customer-build check is passed over along
        // with the engine.
        EXPECT_TRUE(HOST::journal_filtered({"TRZ_FACADE::begin_flow", "TRZ_FACADE::run_all", "TRZ_FACADE::place",
                                            "TRZ_FACADE::is_apl_enabled"})
                        .empty());
        EXPECT_EQ(posted_ids(), c.posted);
        EXPECT_EQ(debug_texts(), c.debug);
        EXPECT_EQ(tst_get_value("General Section", "YFIT_TRZ_STATUS"), c.result ? "SUCCESS" : "FAILED");
        // The call can return true without any routing being made, so the result of a skipped run
        // says nothing about the chip database.
        EXPECT_FALSE(m_env->env()->get_chip_db_entry()->has_routing_information());
        expect_balanced();
    }
}

TEST_F(KorvaTrz, RegressionKeyRecordsTheOutcomeOnlyWhenArmed)
{
    struct CASE {
        bool regtest;
        const char* key;  // value before the run
        bool engine_fails;
        const char* after;
    };
    // The key is overwritten only if regression mode is on and its value is "ON": then a good run
    // leaves "SUCCESS" and a failed one "FAILED". "OFF" stays as it was, and so does "ON" outside
    // regression mode.
    const CASE cases[] = {
        {true, "ON", false, "SUCCESS"},
        {true, "ON", true, "FAILED"},
        {true, "OFF", true, "OFF"},
        {true, "", false, ""},
        {false, "ON", true, "ON"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.regtest ? "regtest " : "") + c.key + (c.engine_fails ? " fails" : ""));
        make(DEV_FAMILY_VINTREL);
        // Without this the key written by the case before would still be there, and a case that
        // sets none would start from it.
        HOST::tst_reset();
        HOST::tst_set_regtest_mode(c.regtest);
        if (*c.key) tst_set_value("General Section", "YFIT_TRZ_STATUS", c.key);
        if (c.engine_fails) HOST::fault_inject("TRZ_FACADE::place");
        FITCC_INCREMENTAL_UTILITY& reuse = install_reuse(true);
        // The list read below must start with this run, so the journal is cleared after the
        // utility has been installed.
        HOST::journal_clear();
        EXPECT_EQ(m_expert->run_trz(true, false, false, false, BSYN_FLOW_PLACE), !c.engine_fails);
        HOST::fault_clear();
        EXPECT_EQ(tst_get_value("General Section", "YFIT_TRZ_STATUS"), c.after);
        // A failed engine step still closes its flow and shows the locked nodes.
        EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::begin_flow", "TRZ_FACADE::end_flow",
                                          "FITCC_INCREMENTAL_UTILITY::show_locked_nodes"}),
                  (LINES{"TRZ_FACADE::begin_flow(64)", "TRZ_FACADE::end_flow(64)",
                         std::string("FITCC_INCREMENTAL_UTILITY::show_locked_nodes(") +
                             (c.engine_fails ? "false" : "true") + ", false)"}));
        EXPECT_FALSE(reuse.locked_nodes_hidden());
        if (c.engine_fails) {
            EXPECT_EQ(debug_texts(), (LINES{"Failed in KORVA_EXPERT::run_trz() because", "run_trz() failed",
                                            "Finished placement and routing."}));
        }
        expect_balanced();
    }
}

// In a customer build, placement needs one of two permits: advanced optimisation or the fast
// recompile. A refusal is a posted error and a false return, not an internal error.
TEST_F(KorvaTrz, CustomerBuildPlacesOnlyWithAdvancedOptimisationOrFastRecompile)
{
    struct CASE {
        const char* what;
        bool apl_enabled, fast_recompile;
        bool place; // false: a routing request
        bool refused;
    };
    // The first three cases place with no permit and with each permit alone. The fourth has no
    // permit either but only routes, and it goes ahead.
    const CASE cases[] = {
        {"neither", false, false, true, true},
        {"advanced optimisation", true, false, true, false},
        {"fast recompile", false, true, true, false},
        {"routing is not checked", false, false, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_VINTREL);
        if (!c.place) place_first();
        FITCC_INCREMENTAL_UTILITY& reuse = install_reuse(true);
        HOST::tst_set_regtest_mode(true);
        tst_set_value("General Section", "YFIT_TRZ_STATUS", "ON");
        HOST::journal_clear();
        // Here the faults turn the answers of the three questions to true. They are injected after
        // the preparation, so only the call under test sees a customer build.
        HOST::fault_inject("gen_debug_is_customer_build");
        if (c.apl_enabled) HOST::fault_inject("TRZ_FACADE::is_apl_enabled");
        if (c.fast_recompile) HOST::fault_inject("YTK_VR_STATE_MANAGER::is_vell_recompile_enabled");
        const bool ok = m_expert->run_trz(c.place, !c.place, false, false, c.place ? BSYN_FLOW_PLACE : BSYN_FLOW_ROUTE);
        // Faults go before the results are read, so the readers below are not affected by them.
        HOST::fault_clear();
        EXPECT_EQ(ok, !c.refused);
        const std::vector<uint32_t> refusal = {ID_APL_NOT_ENABLED};
        EXPECT_EQ(posted_ids(), c.refused ? refusal : std::vector<uint32_t>());
        // A refused request must not open a flow, and an accepted one must, so the two conditions
        // are compared directly.
        EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::begin_flow"}).empty(), c.refused);
        if (c.refused) {
            // The refusal still answers the prelude: locked nodes shown, key written.
            EXPECT_EQ(HOST::journal_filtered({"FITCC_INCREMENTAL_UTILITY::show_locked_nodes"}),
                      LINES{"FITCC_INCREMENTAL_UTILITY::show_locked_nodes(false, false)"});
            EXPECT_EQ(tst_get_value("General Section", "YFIT_TRZ_STATUS"), "FAILED");
            EXPECT_EQ(HOST::msg_captured().front().text,
                      "ADVANCED_PHYSICAL_OPTIMIZATION must be enabled to run fitter in Vantor Edition.");
            // A refusal is reported through the posted message alone; unlike a failed prelude or
            // engine step it posts neither the reason lines nor the closing one.
            EXPECT_TRUE(debug_texts().empty());
        }
        EXPECT_FALSE(reuse.locked_nodes_hidden());
        expect_balanced();
    }
}

// ---- the post-place operation --------------------------------------------------------------

TEST_F(KorvaTrz, PostPlaceOperationRunsInItsOwnClosedFlow)
{
    struct CASE {
        const char* what;
        const char* failing; // injected host operation, or null
        bool result;
        LINES journal;
        LINES debug;
    };
    // The operation has flow 4 to itself. Its steps sit between the same prelude and postlude that
    // run_trz() uses.
    const LINES engine = {"TRZ_FACADE::begin_flow(4)", "TRZ_FACADE::post_place_operation()",
                          "TRZ_FACADE::end_flow(4)"};
    // An engine failure still gives the full journal, as the flow is closed and the postlude runs;
    // only result and debug lines differ. A failed prelude drops the three engine lines. Its own
    // debug line comes first, because it is posted before the caller reports why it gave up.
    const CASE cases[] = {
        {"succeeds", nullptr, true, PRELUDE + engine + POSTLUDE, {"Finished post placement operation."}},
        {"engine fails", "TRZ_FACADE::post_place_operation", false, PRELUDE + engine + POSTLUDE,
         {"Failed in KORVA_EXPERT::run_post_place_operation() because", "post_place_operation() failed",
          "Finished post placement operation."}},
        // The engine never runs on a netlist the prelude could not prepare.
        {"prelude fails", "CCLK::init_pr", false, PRELUDE + POSTLUDE,
         {"CCLK::init_pr failed in trz_prelude", "Failed in KORVA_EXPERT::run_post_place_operation() because",
          "trz_prelude failed", "Finished post placement operation."}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_VINTREL);
        // Injected after make(), so the fault meets the operation and not the building of the
        // environment.
        if (c.failing) HOST::fault_inject(c.failing);
        EXPECT_EQ(m_expert->run_post_place_operation(), c.result);
        HOST::fault_clear();
        EXPECT_EQ(flow_journal(), c.journal);
        EXPECT_EQ(debug_texts(), c.debug);
        expect_balanced();
    }
}

TEST_F(KorvaTrz, PostPlaceOperationIsSkippedWhenEveryPartitionSkipsTheFitter)
{
    const LINES query = {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()"};
    // With the skip query at its default answer the engine operation runs exactly once; this is
    // the baseline for the skipped case below.
    EXPECT_TRUE(m_expert->post_place_operation());
    EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::post_place_operation"}).size(), 1u);

    make(DEV_FAMILY_VINTREL);
    // The first fault makes the query answer true. The second would turn the result to false if
    // the operation ran, so a true result proves that it did not.
    HOST::fault_inject("FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter");
    HOST::fault_inject("TRZ_FACADE::post_place_operation"); // would fail if it ran
    EXPECT_TRUE(m_expert->post_place_operation());
    // The query is the whole journal: a skipped operation runs neither the prelude nor the
    // postlude.
    EXPECT_EQ(flow_journal(), query);
    expect_balanced();
}

// run_trz() accepts a compile that skips the engine and reports success, but these two calls have
// no such path. Callers must not reach them when the skip flag is set.
TEST_F(KorvaTrz, EngineCallsOfAnEcoCompileSkippingTheEngineAreInternalErrors)
{
    m_expert->set_is_eco_compile(true);
    m_expert->set_skip_trz(true);
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { m_expert->run_post_place_operation(); }, [&] { m_expert->bsyn_unit("unit"); }}) {
        try {
            call();
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "!m_skip_trz");
        }
        // The condition is checked before a flow is opened, so the refused call leaves nothing to
        // close.
        EXPECT_TRUE(HOST::journal_filtered({"TRZ_FACADE::begin_flow"}).empty());
        EXPECT_TRUE(HOST::profile_bins_balanced());
    }
}

// ---- block-synthesis units -----------------------------------------------------------------

TEST_F(KorvaTrz, BlockSynthesisUnitsShareOneFlowThatTheLastUnitCloses)
{
    // Not in the empty-partition flow, and no prelude is run for units, so nothing is hidden here;
    // the utility is installed to show that the last unit still calls the postlude.
    FITCC_INCREMENTAL_UTILITY& reuse = install_reuse(false);
    // The flow is state kept between calls: the first unit opens it, the second finds it open, and
    // the one named trz_postlude closes it.
    for (const char* unit : {"pack", "legalise", "trz_postlude"}) EXPECT_TRUE(m_expert->bsyn_unit(unit));
    // One begin and one end surround three units. The regression question and the showing of the
    // nodes come once, after the end, and not after each unit.
    EXPECT_EQ(flow_journal(), (LINES{"TRZ_FACADE::begin_flow(16)", "TRZ_FACADE::bsyn_unit(pack)",
                                     "TRZ_FACADE::bsyn_unit(legalise)", "TRZ_FACADE::bsyn_unit(trz_postlude)",
                                     "TRZ_FACADE::end_flow(16)", "tst_is_regtest_mode()",
                                     "FITCC_INCREMENTAL_UTILITY::show_locked_nodes(true, false)"}));
    // The closing line is posted once for the whole series, when the last unit has run.
    EXPECT_EQ(debug_texts(), LINES{"Finished BLE synthesis."});
    EXPECT_FALSE(reuse.locked_nodes_hidden());
    expect_balanced();

    // A later run opens its own flow; a name that only starts like the
    // last unit's does not end it.
    HOST::journal_clear();
    EXPECT_TRUE(m_expert->bsyn_unit("trz_postlude_x"));
    // A null name is handed on to the engine and is not taken for the last unit, so the flow stays
    // open.
    EXPECT_TRUE(m_expert->bsyn_unit(nullptr));
    EXPECT_EQ(flow_journal(), (LINES{"TRZ_FACADE::begin_flow(16)", "TRZ_FACADE::bsyn_unit(trz_postlude_x)",
                                     "TRZ_FACADE::bsyn_unit(null)"}));
    // The flow is left open on purpose, to have one pending when the expert and facade are
    // replaced next.
    EXPECT_EQ(HOST::trz_open_flows(), std::vector<int>{16});

    // A restarted fitter (new expert, new facade) opens its own.
    make(DEV_FAMILY_VINTREL);
    // A series may consist of the last unit alone: it opens the flow, runs and closes it in a
    // single call. A new expert that believed the old flow still open would show no begin line
    // here.
    EXPECT_TRUE(m_expert->bsyn_unit("trz_postlude"));
    EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::begin_flow", "TRZ_FACADE::end_flow"}),
              (LINES{"TRZ_FACADE::begin_flow(16)", "TRZ_FACADE::end_flow(16)"}));
    expect_balanced();
}

TEST_F(KorvaTrz, AnUnfinishedBlockSynthesisFlowClosesBeforeTheNextEngineFlow)
{
    // The next call is stored as a function because the two operations take different arguments;
    // next_type is the flow it must open.
    struct CASE {
        const char* what;
        std::function<bool(KORVA_EXPERT*)> next;
        int next_type;
    };
    const CASE cases[] = {
        {"placement", [](KORVA_EXPERT* x) { return x->run_trz(true, false, false, false, BSYN_FLOW_PLACE); }, 64},
        {"post-place operation", [](KORVA_EXPERT* x) { return x->run_post_place_operation(); }, 4},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_VINTREL);
        // Opens flow 16 and leaves it open, since this is not the last unit.
        EXPECT_TRUE(m_expert->bsyn_unit("pack"));
        EXPECT_TRUE(c.next(m_expert));
        const std::string t = std::to_string(c.next_type);
        // For the placement the list reads begin 16, end 16, begin 64, end 64. The old flow is
        // closed before the new one begins, so two flows are not open at the same time.
        EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::begin_flow", "TRZ_FACADE::end_flow"}),
                  (LINES{"TRZ_FACADE::begin_flow(16)", "TRZ_FACADE::end_flow(16)", "TRZ_FACADE::begin_flow(" + t + ")",
                         "TRZ_FACADE::end_flow(" + t + ")"}));
        expect_balanced();
        // The next unit opens the block-synthesis flow again.
        HOST::journal_clear();
        // The expert has to forget the flow it closed early. If it still took flow 16 to be open,
        // this unit would run without a begin line.
        EXPECT_TRUE(m_expert->bsyn_unit("trz_postlude"));
        EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::begin_flow", "TRZ_FACADE::end_flow"}),
                  (LINES{"TRZ_FACADE::begin_flow(16)", "TRZ_FACADE::end_flow(16)"}));
        expect_balanced();
    }
}

} // namespace

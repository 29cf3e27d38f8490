// Design processing without a device, read from the host journal: the
// steps in order on each family, each failing step stopping the rest, the
// fast-recompile and ECO skips, the error-count gate, the post-fit
// checker's preparation; and the grounding of undriven black-box inputs
// on a small design with nested and read-only boxes.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_atom_mod_drc.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// The host calls of the stage itself (the dumps, facade queries and the
// profile bins are checked elsewhere).
LINES stage_journal()
{
    // Only journal lines that start with one of these prefixes take part in the comparisons. A
    // call under another prefix can appear or vanish without failing a test, so extend this list
    // together with the expected journals when the stage gains a step to be checked.
    return KORVA_TEST::journal_with_prefixes({"FITCC_ENV::report_fitter_status",
                                              "MSG_REPORT::get_message_count",
                                              "FITCC_DESIGN::get_cookie",
                                              "cut_sanity_check_latch_info",
                                              "CUT_UTIL::",
                                              "VELL_RECOMPILE_OP::",
                                              "FITCC_ECO::",
                                              "FITCC_ENV::create_atom_mod_utility_for_algorithm",
                                              "AMM_ATOM_MOD_UTILITY::",
                                              "CDB_ATOM_ITERM::disconnect_from_source",
                                              "FSAC_",
                                              "FITCC_ENV::get_tdc_utility_or_create_if_necessary",
                                              "FITCC_ATOM_MOD_DRC::"});
}

// Every case in the step table begins with these five lines. The first two are also the whole
// journal of a run stopped by the error count, so the count is read before the netlist is looked
// at.
const LINES CHECK = {"FITCC_ENV::report_fitter_status(0, 0)", "MSG_REPORT::get_message_count(default, 0)",
                     "FITCC_DESIGN::get_cookie()", "cut_sanity_check_latch_info(netlist, true, true)",
                     "CUT_UTIL::report_migration_io_info()"};
// The plain answers: neither a fast recompile nor an ECO compile. When either is injected, further
// questions follow, so those cases spell out their own lines instead of using this list.
const LINES MODIFY = {"VELL_RECOMPILE_OP::is_user_vell_recompile_flow()", "FITCC_ECO::is_eco_compile()"};
// Nothing stands between create and delete because the small design gives the grounding step no
// input to change. If the utility cannot be had, only the first of these lines remains and the
// stage still goes on.
const LINES GROUND = {"FITCC_ENV::create_atom_mod_utility_for_algorithm(9, null)", "AMM_ATOM_MOD_UTILITY::create(9)",
                      "AMM_ATOM_MOD_UTILITY::delete(9)"};
// The last argument is the step's verdict. Unlike the steps below, a false verdict here does not
// end the stage; one case expects "work(0, false)" followed by all later steps.
const LINES POWER_UP = {"FSAC_FF_POWER_UP_OP::work(0, true)"};
// The journal line carries the step's outcome, so the builders take it as a parameter. With false,
// the line is the last one expected, since the failure stops the stage.
LINES adjust(bool ok) { return {std::string("FSAC_PRE_FIT_NETLIST_ADJUST_OP::work(") + (ok ? "true" : "false") + ")"}; }
LINES global(bool ok) { return {std::string("FSAC_GLOBAL_ASGN_OP::work(") + (ok ? "true" : "false") + ")"}; }
LINES metastable(bool ok)
{
    return {std::string("FSAC_METASTABLE_FF_CONVERSION_OP::work(") + (ok ? "true" : "false") + ")"};
}
LINES chains(bool ok) { return {std::string("FSAC_CHAIN_LOC_PROPAGATE_OP::work(0, 0, ") + (ok ? "true" : "false") + ")"}; }

// The delay chains ask the modification rules whether each pin's chains
// may change (operation 24), after the checker took up the netlist; they
// run between the pre-fit adjustments and the metastability conversion.
LINES with_delay_chain_checks(LINES journal, bool delay_chains_run)
{
    if (!delay_chains_run) return journal;
    // One refresh, then one question per pin in the order of the flattened netlist walk. The ids
    // come from the current environment, so this must be called after make() and cannot be folded
    // into the static table of cases.
    LINES checks = {"FITCC_ATOM_MOD_DRC::refresh_if_necessary(null, true)"};
    for (const CDB_ATOM_NODE* a : FITCC_ENV::s_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_pin())
            checks.push_back("FITCC_ATOM_MOD_DRC::atom_mod_allowed_for_operation(" + std::to_string(a->get_id()) +
                             ", 24, null, 0, false, true)");
    // With the full plain journal on selvanecrest, 5 + 2 + 3 + 1 + 1 = 12 lines come first and the
    // checks go in at index 12; on vintrel the global assignment line moves that to 13. Without a
    // conversion line the checks would land at the end.
    auto at = std::find_if(journal.begin(), journal.end(), [](const std::string& l) {
        return l.rfind("FSAC_METASTABLE_FF_CONVERSION_OP::", 0) == 0;
    });
    journal.insert(at, checks.begin(), checks.end());
    return journal;
}

const std::string READ_DELAY_CHAINS = "        performing:  Read User Info........";
const std::string VALIDATE_DELAY_CHAINS = "        performing:  Validate Chain Info........";

// Adds only make() to the shared fixture. m_expert and m_env come from the base class, so each
// test calls make() before it uses them or looks up an atom.
class KorvaNoDevice : public KORVA_TEST::EXPERT_TEST {
protected:
    // A fresh environment and expert on the small part of a family; the
    // journal starts after them.
    void make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design)
    {
        make_expert(family, build, {}, false);
    }
};

// Each case builds its own environment, injects its faults, runs the stage once and compares the
// whole filtered journal, so a missing, extra or reordered step fails as well as a wrong result.
TEST_F(KorvaNoDevice, StepsRunInOrderAndAFailureStopsTheRest)
{
    struct CASE {
        const char* what;
        DEV_FAMILY_ENUM family;
        // For a step, injection turns its verdict to false; for a yes/no question such as
        // FITCC_ECO::is_eco_compile it turns the usual no into a yes.
        std::string inject;   // comma-separated host operations to fail or flip
        std::string setting;  // one "name=value", or empty
        bool result;
        // Written without the delay-chain questions, which depend on atom ids and are merged in
        // when the case is checked.
        LINES journal;
        // This cannot be derived from the result: an ECO compile that skips the engines returns
        // true without running the chains, while a failing metastability conversion returns false
        // after they ran.
        bool delay_chains_run;
    };
    // Stops at the pre-fit adjustment because what follows differs by family, setting and injected
    // failure.
    const LINES ALL_STEPS = CHECK + MODIFY + GROUND + POWER_UP + adjust(true);
    // Two groups need care. The ECO pair has identical journals, so only delay_chains_run tells
    // skipping from running. In a fast recompile, the question for 10 is asked only after the one
    // for 9 was answered yes; a no for 9 leads back to the ECO question and the normal steps.
    const CASE cases[] = {
        {"no global assignments on selvanecrest", DEV_FAMILY_SELVANECREST, "", "", true,
         ALL_STEPS + metastable(true) + chains(true), true},
        {"global assignments on vintrel", DEV_FAMILY_VINTREL, "", "", true,
         ALL_STEPS + global(true) + metastable(true) + chains(true), true},
        {"global assignments on vintrel II", DEV_FAMILY_VINTREL_II, "", "", true,
         ALL_STEPS + global(true) + metastable(true) + chains(true), true},
        {"global assignments by setting", DEV_FAMILY_GORSEL, "", "korva_use_global_asgn_op=on", true,
         ALL_STEPS + global(true) + metastable(true) + chains(true), true},
        {"power-up verdict ignored", DEV_FAMILY_SELVANECREST, "FSAC_FF_POWER_UP_OP::work", "", true,
         CHECK + MODIFY + GROUND + LINES{"FSAC_FF_POWER_UP_OP::work(0, false)"} + adjust(true) + metastable(true) +
             chains(true),
         true},
        {"no modification utility", DEV_FAMILY_SELVANECREST, "FITCC_ENV::create_atom_mod_utility_for_algorithm", "",
         true,
         CHECK + MODIFY + LINES{"FITCC_ENV::create_atom_mod_utility_for_algorithm(9, null)"} + POWER_UP +
             adjust(true) + metastable(true) + chains(true),
         true},
        {"pre-fit adjustment fails", DEV_FAMILY_VINTREL, "FSAC_PRE_FIT_NETLIST_ADJUST_OP::work", "", false,
         CHECK + MODIFY + GROUND + POWER_UP + adjust(false), false},
        {"global assignments fail", DEV_FAMILY_VINTREL, "FSAC_GLOBAL_ASGN_OP::work", "", false,
         ALL_STEPS + global(false), false},
        {"metastability conversion fails", DEV_FAMILY_SELVANECREST, "FSAC_METASTABLE_FF_CONVERSION_OP::work", "",
         false, ALL_STEPS + metastable(false), true},
        {"chain propagation fails", DEV_FAMILY_SELVANECREST, "FSAC_CHAIN_LOC_PROPAGATE_OP::work", "", false,
         ALL_STEPS + metastable(true) + chains(false), true},
        {"ECO compile that skips the engines", DEV_FAMILY_SELVANECREST, "FITCC_ECO::is_eco_compile,FITCC_ECO::eco_skip_trz",
         "", true,
         CHECK + LINES{"VELL_RECOMPILE_OP::is_user_vell_recompile_flow()", "FITCC_ECO::is_eco_compile()",
                       "FITCC_ECO::eco_skip_trz()"} +
             GROUND + POWER_UP + adjust(true) + metastable(true) + chains(true),
         false},
        {"ECO compile that runs the engines", DEV_FAMILY_SELVANECREST, "FITCC_ECO::is_eco_compile", "", true,
         CHECK + LINES{"VELL_RECOMPILE_OP::is_user_vell_recompile_flow()", "FITCC_ECO::is_eco_compile()",
                       "FITCC_ECO::eco_skip_trz()"} +
             GROUND + POWER_UP + adjust(true) + metastable(true) + chains(true),
         true},
        {"fast recompile skips to finalize", DEV_FAMILY_SELVANECREST,
         "VELL_RECOMPILE_OP::is_user_vell_recompile_flow,VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions",
         "", true,
         CHECK + LINES{"VELL_RECOMPILE_OP::is_user_vell_recompile_flow()",
                       "VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(9)",
                       "VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(10)"},
         false},
        {"fast recompile that cannot skip", DEV_FAMILY_SELVANECREST, "VELL_RECOMPILE_OP::is_user_vell_recompile_flow",
         "", true,
         CHECK + LINES{"VELL_RECOMPILE_OP::is_user_vell_recompile_flow()",
                       "VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(9)", "FITCC_ECO::is_eco_compile()"} +
             GROUND + POWER_UP + adjust(true) + metastable(true) + chains(true),
         true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings outlive a case. Without the reset, "korva_use_global_asgn_op=on" from the
        // gorsel case would carry over and could add a global assignment line to the selvanecrest
        // cases after it.
        HOST::cfg_reset();
        cfg_set_on("host_debug_messages");
        if (!c.setting.empty()) {
            // A setting that is not accepted ends the whole test here, rather than letting the
            // case run with defaults and fail on a confusing journal difference.
            ASSERT_TRUE(HOST::cfg_set_from_text(c.setting, nullptr));
        }
        make(c.family);
        // Faults go in after make(), so they hit the stage under test and not the construction of
        // the environment.
        HOST::fault_clear();
        HOST::fault_inject_list(c.inject);
        EXPECT_EQ(m_expert->process_design_without_device(), c.result);
        // The expected journal is completed here, while this case's netlist is still the current
        // one.
        EXPECT_EQ(stage_journal(), with_delay_chain_checks(c.journal, c.delay_chains_run));
        const LINES debug = debug_texts();
        EXPECT_EQ(has_line(debug, READ_DELAY_CHAINS), c.delay_chains_run);
        EXPECT_EQ(has_line(debug, VALIDATE_DELAY_CHAINS), c.delay_chains_run);
        // Holds for the failing cases too: a step that returns early must still close the profile
        // bins it opened. On failure the bins left open are printed.
        EXPECT_TRUE(HOST::profile_bins_balanced()) << testing::PrintToString(HOST::profile_bins_open());
        // The stage reports status only as (0, 0), so neither percent nor stage may have moved,
        // whatever the outcome.
        EXPECT_EQ(m_env->env()->get_last_fitter_status_percent(), 0);
        EXPECT_EQ(m_env->env()->get_last_fitter_status_stage(), 0);
        EXPECT_GT(m_expert->get_start_time(), 0);
        // The next case calls make() before it clears the faults itself, so a fault left here
        // would be active while its environment is built.
        HOST::fault_clear();
    }
}

TEST_F(KorvaNoDevice, ErrorsPostedBeforeTheStageStopItBeforeTheNetlistIsTouched)
{
    make(DEV_FAMILY_SELVANECREST);
    // The gate compares the current error count with this baseline: one posted error against 0
    // stops the stage, the same error against 1 lets it run.
    m_expert->set_errors_at_start(0);
    msg_post(MSG_KORVA::E::FAIL(), nullptr);
    HOST::journal_clear();
    EXPECT_FALSE(m_expert->process_design_without_device());
    EXPECT_EQ(stage_journal(), (LINES{"FITCC_ENV::report_fitter_status(0, 0)", "MSG_REPORT::get_message_count(default, 0)"}));

    // Errors already counted at start-up do not stop it.
    m_expert->set_errors_at_start(1);
    EXPECT_TRUE(m_expert->process_design_without_device());
}

TEST_F(KorvaNoDevice, PostFitCheckerIsPreparedOnlyWhenAskedForAndTimingIsOn)
{
    // One don't-touch atom: the checker records it.
    make(DEV_FAMILY_SELVANECREST);
    // This is the single atom behind the expected count of 1 below. It can be marked only after
    // make(), when the netlist exists.
    CDB_ATOM_MUTATOR::set_bit(T_ENV::atom("r"), CDB_BIT_DONT_TOUCH, true);
    const std::string REQUEST = "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 2, 5, false, false, false, false, "
                                "null, false, false)";

    HOST::journal_clear();
    EXPECT_TRUE(m_expert->check_design_without_device());
    EXPECT_FALSE(has_line(stage_journal(), REQUEST));
    EXPECT_FALSE(m_env->env()->get_atom_mod_drc()->has_verification_sets());

    // Stays on for the rest of the test, so in the last run only the injected timing fault can
    // explain the missing request.
    cfg_set_on("amm_run_post_fit_check");
    HOST::journal_clear();
    EXPECT_TRUE(m_expert->check_design_without_device());
    const LINES journal = stage_journal();
    // Comparing the last three lines leaves the ordinary check steps to the table test, and shows
    // that the preparation comes after them. The arithmetic needs a journal of at least three
    // lines.
    const LINES tail(journal.end() - 3, journal.end());
    // The refresh takes the timing utility just requested, where the delay-chain step passes null;
    // the verification sets are built only after that.
    EXPECT_EQ(tail, (LINES{REQUEST, "FITCC_ATOM_MOD_DRC::refresh_if_necessary(tdc_utility, true)",
                           "FITCC_ATOM_MOD_DRC::build_dont_touch_verification_sets(1)"}));
    FITCC_ATOM_MOD_DRC* drc = m_env->env()->get_atom_mod_drc();
    EXPECT_EQ(drc->get_dont_touch_count(), 1u);
    EXPECT_EQ(drc->get_timing_utility(), m_env->env()->get_tdc_utility_ptr());
    // Nothing has changed the don't-touch atom since the sets were built, so they still match.
    EXPECT_TRUE(drc->verify_dont_touch_sets());

    // Flips the answer to whether timing is on. The sets from the previous run may still exist, so
    // this run is judged by the missing request and the debug text.
    HOST::fault_inject("FITCC_ENV::tdc_is_on");
    HOST::journal_clear();
    EXPECT_TRUE(m_expert->check_design_without_device());
    EXPECT_FALSE(has_line(stage_journal(), REQUEST));
    EXPECT_TRUE(has_line(debug_texts(), "The AMM post-fit checker will not run because TDC is off."));
}

TEST_F(KorvaNoDevice, BrokenInvariantsAreInternalErrors)
{
    struct CASE {
        std::string inject;
        std::string text;
    };
    const CASE cases[] = {
        {"cut_sanity_check_latch_info", "Circuit has insane latches at the beginning of the fitter"},
        {"FITCC_ENV::get_tdc_utility_or_create_if_necessary", "tdc_utility"},
    };
    // Both cases share one expert, so the second also runs the stage again after an internal error
    // cut the first run short.
    make(DEV_FAMILY_SELVANECREST);
    // Needed by the second case: with the setting off the timing utility is never requested, and
    // its fault would have no effect.
    cfg_set_on("amm_run_post_fit_check");
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.inject);
        // The latch check comes earlier in the stage than the timing request. If its fault stayed
        // in place, the second case would stop there with the wrong text.
        HOST::fault_clear();
        HOST::fault_inject(c.inject);
        try {
            m_expert->process_design_without_device();
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.tag, "KORVA");
        }
    }
}

// A box "bb" with inputs i0 (unconnected), i1 (tied low by the test) and
// i2 (driven by a cell), holding a box "inner" whose input nothing drives;
// and a box "ro" (made read-only by the test) with an unconnected input.
void boxes(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_LCELL_COMB* drv = b.lut("drv", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_BLACKBOX* bb = b.box("bb", {"i0", "i1", "i2"}, {"o"});
    HOST::NETLIST_BUILDER::connect(b.out(drv), HOST::NETLIST_BUILDER::box_in(bb, "i2"));
    // A builder for the inside of bb. Atoms made through it are found by path, as in "bb|inner".
    HOST::NETLIST_BUILDER in = b.child(bb);
    CDB_ATOM_BLACKBOX* inner = in.box("inner", {"x"}, {"y"});
    // Carries i2 through the box to its output o, so the driven input has a real use inside.
    CDB_ATOM_LCELL_COMB* l = in.lut("l", CDB_LUTMASK::buffer(), {in.box_input("i2")});
    HOST::NETLIST_BUILDER::connect(b.out(l), in.box_output("o"));
    (void)inner;
    b.box("ro", {"k"}, {});
}

CDB_ATOM_ITERM* box_input(const std::string& box, const std::string& port)
{
    // The cast is unchecked, so the name must belong to a black box. An unknown box gives null.
    auto* b = static_cast<CDB_ATOM_BLACKBOX*>(T_ENV::atom(box));
    return b ? HOST::NETLIST_BUILDER::box_in(b, port) : nullptr;
}

TEST_F(KorvaNoDevice, UndrivenBlackBoxInputsAreTiedToGround)
{
    make(DEV_FAMILY_SELVANECREST, boxes);
    // A low tie is not a driver: the input still counts as undriven and goes through the same
    // grounding as i0.
    CDB_ATOM_MUTATOR::set_tie(box_input("bb", "i1"), CDB_ATOM_ITERM::TIE_GND);
    CDB_ATOM_MUTATOR::set_bit(T_ENV::atom("ro"), CDB_BIT_DONT_TOUCH, true);
    const uint32_t bb = T_ENV::atom("bb")->get_id();
    const uint32_t inner = T_ENV::atom("bb|inner")->get_id();
    // The pointer is dereferenced below, so a wrong path or port name must end the test here.
    ASSERT_NE(box_input("bb|inner", "x"), nullptr);
    HOST::journal_clear();

    EXPECT_TRUE(m_expert->ground_unconnected_blackbox_inputs());

    // Tied to ground: the unconnected and the tied-low inputs, and the
    // nested box's input. Left alone: the driven input, the read-only box.
    EXPECT_TRUE(box_input("bb", "i0")->is_tied_to_gnd());
    // This was true before the call as well; that i1 was really processed shows only in its
    // disconnect and notify lines in the journal.
    EXPECT_TRUE(box_input("bb", "i1")->is_tied_to_gnd());
    EXPECT_TRUE(box_input("bb|inner", "x")->is_tied_to_gnd());
    EXPECT_NE(box_input("bb", "i2")->get_source(CDB_TRAVERSE::LOCAL), nullptr);
    // The read-only box's input is neither driven nor tied, exactly as it was built.
    EXPECT_FALSE(box_input("ro", "k")->is_connected());

    // Each grounded input leaves a pair of lines, the disconnect and then the notification, both
    // naming the atom id and the input's slot.
    auto disconnect = [](uint32_t id, const CDB_ATOM_ITERM* t) {
        return "CDB_ATOM_ITERM::disconnect_from_source(" + std::to_string(id) + ", " + std::to_string(t->get_slot()) + ", 2)";
    };
    auto notify = [](uint32_t id, const CDB_ATOM_ITERM* t) {
        return "AMM_ATOM_MOD_UTILITY::notify_port_change(" + std::to_string(id) + ", " + std::to_string(t->get_slot()) + ")";
    };
    // Nested boxes come before the box that holds them.
    EXPECT_EQ(stage_journal(),
              (LINES{"FITCC_ENV::create_atom_mod_utility_for_algorithm(9, null)", "AMM_ATOM_MOD_UTILITY::create(9)",
                     disconnect(inner, box_input("bb|inner", "x")), notify(inner, box_input("bb|inner", "x")),
                     disconnect(bb, box_input("bb", "i0")), notify(bb, box_input("bb", "i0")),
                     disconnect(bb, box_input("bb", "i1")), notify(bb, box_input("bb", "i1")),
                     "AMM_ATOM_MOD_UTILITY::delete(9)"}));
    const LINES debug = debug_texts();
    EXPECT_TRUE(has_line(debug, "Grounding unsourced iterms on blackbox bb"));
    EXPECT_TRUE(has_line(debug, "...Grounding iterm i0"));
    EXPECT_TRUE(has_line(debug, "\tDescription: EMIF shouldn't create ungrounded unconnected ports."));
    EXPECT_FALSE(has_line(debug, "Grounding unsourced iterms on blackbox ro"));

    // A second run finds every input grounded and grounds them again.
    EXPECT_TRUE(m_expert->ground_unconnected_blackbox_inputs());
    // Repeating the step is harmless to the result, because inputs already tied low are accepted
    // rather than treated as an error.
    EXPECT_TRUE(box_input("bb", "i0")->is_tied_to_gnd());
}

TEST_F(KorvaNoDevice, AnUndrivenInputTiedHighIsAnInternalError)
{
    make(DEV_FAMILY_SELVANECREST, boxes);
    // A high tie without a driver contradicts grounding, so the step must refuse it instead of
    // silently changing the logic value.
    CDB_ATOM_MUTATOR::set_tie(box_input("bb", "i0"), CDB_ATOM_ITERM::TIE_VCC);
    try {
        m_expert->ground_unconnected_blackbox_inputs();
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "Port i0 on bb bb has no driver but is set to be driven high.");
    }
    // The error is raised before the input is altered, so the high tie is still there afterwards.
    EXPECT_TRUE(box_input("bb", "i0")->is_tied_to_vcc());
}

} // namespace

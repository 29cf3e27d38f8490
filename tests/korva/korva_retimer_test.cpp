// The retiming entry points: the early-retiming gate and flow against the
// host journal, the prefit depopulation through the retimer engine on a
// small family-48 design, the clock-enable/clear experiment, and the
// dedicated depopulation of periphery transfers.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "h/korva_expert.h"
#include "lblk/lblk_host.h"
#include "route/routing_check.h"
#include "rtm_utility.h"
#include "trz_facade.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "cut_tepi_util.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "h/korva_retimer.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;
using B = HOST::NETLIST_BUILDER;

// Adds nothing to OPERATION_TEST; it gives the tests here a suite of their own and is the base of
// the parameterised fixtures further down.
class KorvaRetimer : public OPERATION_TEST {};

// What the early flow asked of the engine and the host, in order.
LINES early_flow_journal()
{
    // Entries are picked by prefix, so "RTM_UTILITY::" lets through whatever the engine is asked,
    // while the closing parenthesis in "indicate_that_atom_netlist_is_modified()" keeps out a form
    // that carries an atom id. The expected journals below are compared whole: a prefix added here
    // can bring new lines into the gate cases and the duplication test, which then need them in
    // their lists.
    return journal_with_prefixes({"rtm_utility_factory", "RTM_UTILITY::", "FITCC_ENV::delete_tdc_utility_completely",
                                  "FITCC_DESIGN::clear_early_retime_atoms", "FITCC_DESIGN::update_atom_info_for_early_retime",
                                  "FITCC_ENV::indicate_that_atom_netlist_is_modified()", "WATM_ENV::report_stats",
                                  "GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_dup_regs_for_retiming",
                                  "GEN_PROFILE_BINS::open_with_tag(KORVA, Early Retiming HACK",
                                  "vd_drc_contains_enabled_rules", "FITTER::FFV::"});
}

// The engine's early pass as the flow runs it on the small design.
const LINES k_engine_ran = {"WATM_ENV::report_stats(BEFORE_EARLY_RETIMING, 8)",
                            "rtm_utility_factory(RTM_ENV)",
                            "FITCC_DESIGN::clear_early_retime_atoms(0)",
                            "RTM_UTILITY::early_retime(0, 0)",
                            "FITCC_DESIGN::update_atom_info_for_early_retime(0, true)",
                            "WATM_ENV::report_stats(AFTER_EARLY_RETIMING, 8)",
                            "FITCC_ENV::indicate_that_atom_netlist_is_modified()"};

// One row of the gate table: what is set up before the flow runs, then the exact output expected
// from it.
struct GATE_CASE {
    const char* name;
    std::vector<std::string> settings;
    const char* flips;                          // host answers flipped (comma-separated), or ""
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    // KORVA debug texts in the order they are written, compared as a whole list, so an extra line
    // fails the row too.
    LINES debug;
    // Expected result of early_flow_journal(); an empty list means that none of the calls it
    // filters for took place.
    LINES journal;
};

// googletest finds this overload through the argument's namespace and uses it to print the
// parameter; without it a failing row is shown as raw bytes. It has to stay in the same namespace
// as the struct.
void PrintTo(const GATE_CASE& c, std::ostream* os) { *os << c.name; }

class EarlyRetimingGate : public KorvaRetimer, public ::testing::WithParamInterface<GATE_CASE> {};

TEST_P(EarlyRetimingGate, DecidesWhetherTheEngineRuns)
{
    // The order of the set-up matters: settings are in place before the environment is built, and
    // the host answers are flipped only after it, so the flips bear on the flow and not on the
    // construction of the design.
    const GATE_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, T_ENV::small_design, c.assignments);
    HOST::fault_inject_list(c.flips);
    // True is expected in every row: a skipped retimer counts as success, and only the debug texts
    // and the journal tell a skip from a run.
    EXPECT_TRUE(KORVA_RETIMER::run_prefit_early_retiming_flow(env));
    EXPECT_EQ(debug_texts_of("KORVA"), c.debug);
    EXPECT_EQ(early_flow_journal(), c.journal);
    // The profile bin is opened exactly once whether the engine runs or not. The prefix stops
    // before the tag's closing arguments, so their values do not matter here.
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Prefit Early Retimer Flow"}).size(), 1u);
}

// The two assignment lists differ by DRC_ENABLED_RULES alone. That difference shows in the third
// argument of vd_drc_contains_enabled_rules in the expected journals: false with this list, true
// with the next one.
const std::vector<HOST::DESIGN_ASSIGNMENT> k_drc_on = {{"", "ENABLE_DESIGN_RULE_CHECKER", "ON"}};
const std::vector<HOST::DESIGN_ASSIGNMENT> k_drc_rules = {{"", "ENABLE_DESIGN_RULE_CHECKER", "ON"},
                                                          {"", "DRC_ENABLED_RULES", "clock_crossing"}};

// The rows copy k_engine_ran and the two assignment lists while this array is being initialised.
// Objects at namespace scope in one source file are initialised from top to bottom, so those lists
// must stay defined above it. The last row shows how a journal is put together: the seven lines of
// k_engine_ran, then the deletion of the timing utility, eight in all. It has checker rules
// assigned as well, yet expects no rule query, whereas the rows that skip the retimer with the
// checker on do expect one.
const GATE_CASE GATE_CASES[] = {
    {"not_enabled", {}, "", {}, {"Skip early retimer (it's off)"}, {}},
    {"not_enabled_rebuilds_for_drc_options",
     {"drc_options=rule_a"},
     "",
     k_drc_on,
     {"Skip early retimer (it's off)", "Vardel is enabled, force TDB netlist update"},
     {"vd_drc_contains_enabled_rules(orvane_fit, planned, false)", "FITCC_ENV::delete_tdc_utility_completely()"}},
    {"drc_rules_of_the_checker",
     {},
     "",
     k_drc_rules,
     {"Skip early retimer (it's off)", "Vardel is enabled, force TDB netlist update"},
     {"vd_drc_contains_enabled_rules(orvane_fit, planned, true)", "FITCC_ENV::delete_tdc_utility_completely()"}},
    {"drc_on_without_rules", {}, "", k_drc_on, {"Skip early retimer (it's off)"},
     {"vd_drc_contains_enabled_rules(orvane_fit, planned, false)"}},
    {"fast_recompile",
     {"host_early_retiming=on"},
     "VELL_RECOMPILE_OP::is_user_vell_recompile_flow",
     {},
     {"Skipping Early Retime since we are in VR mode.", "Skip early retimer (it's off)"},
     {}},
    {"fast_recompile_allowed",
     {"host_early_retiming=on", "korva_retimer_allow_early_retimer_with_vell_recompile=on"},
     "VELL_RECOMPILE_OP::is_user_vell_recompile_flow",
     {},
     {"Running Early Retiming Flow"},
     k_engine_ran},
    {"pr_partition_skipped",
     {"host_early_retiming=on", "rtm_skip_early_rtm_pr=on"},
     "YHD_PARTITION::is_partial_reconfiguration",
     {},
     {"Skipping Early Retime since we are in PR mode.", "Skip early retimer (it's off)"},
     {}},
    {"pr_partition_kept",
     {"host_early_retiming=on"},
     "YHD_PARTITION::is_partial_reconfiguration",
     {},
     {"Running Early Retiming Flow"},
     k_engine_ran},
    {"no_retimer_environment", {"host_early_retiming=on"}, "FITCC_ENV::get_rtm_env", {},
     {"Skip early retimer (it's off)"}, {}},
    {"timing_off",
     {"host_early_retiming=on", "fit_hack_ce_aclr=on", "early_retiming_pre_dup_regs=on"},
     "FITCC_ENV::tdc_is_on",
     {},
     {"Skip early retimer (TDC is off)"},
     {}},
    {"enabled", {"host_early_retiming=on"}, "", {}, {"Running Early Retiming Flow"}, k_engine_ran},
    {"enabled_with_rebuild",
     {"host_early_retiming=on", "early_retiming_skip_tdc_rebuild=off"},
     "",
     k_drc_rules,
     {"Running Early Retiming Flow", "TDC utility: deleting WTA utility nodes and assignments"},
     cat({k_engine_ran, {"FITCC_ENV::delete_tdc_utility_completely()"}})},
};

// The row's name becomes the test's suffix. googletest accepts only letters, digits and
// underscores there and refuses duplicates, so a new row needs a name that is unique in its table.
INSTANTIATE_TEST_SUITE_P(Cases, EarlyRetimingGate, ::testing::ValuesIn(GATE_CASES),
                         [](const ::testing::TestParamInfo<GATE_CASE>& i) { return std::string(i.param.name); });

// Duplication without retiming: the registers are duplicated, timing is
// ensured and the netlist tainted, and no engine is made.
TEST_F(KorvaRetimer, DuplicationWithoutRetimingTaintsAndNeedsNoEngine)
{
    // The stock design is enough here: the expectations below concern only calls, not which
    // registers get duplicated.
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    const KORVA_RETIMER::ITERM_SET a, b;
    // Starts as true so that the check for false after the call proves that the flow wrote to it.
    bool rebuilt = true;
    // Of the three closing flags the last one asks for the duplication; the clock-enable and clear
    // experiment further down passes the same flags with the middle one set instead.
    EXPECT_TRUE(KORVA_RETIMER::run_early_retiming_flow(env, a, b, rebuilt, false, false, true));
    EXPECT_FALSE(rebuilt);
    // The whole list is compared, so the lack of an rtm_utility_factory line is what proves that
    // no engine was made.
    EXPECT_EQ(early_flow_journal(), (LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_dup_regs_for_retiming, 2147483647, null)",
                                           "FITCC_ENV::indicate_that_atom_netlist_is_modified()"}));
    // Looked up separately because early_flow_journal() has no prefix for this call.
    EXPECT_EQ(journal_with_prefixes({"FITCC_ENV::get_tdc_utility_or_create_if_necessary"}),
              LINES{"FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, false, false, null, false, false)"});
}

// An engine whose early pass fails: the design's atoms are not updated,
// the netlist is still tainted, and the verification stage hears of it.
TEST_F(KorvaRetimer, FailedEarlyPassLeavesTheDesignAlone)
{
    set({"host_early_retiming=on"});
    // Formal verification is switched on so that the verification stage leaves its initialize and
    // finalize lines in the journal.
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, T_ENV::small_design, {{"", "ENABLE_FORMAL_VERIFICATION", "ON"}});
    // Only the engine's early pass is made to fail; the gate before it still answers as in the
    // "enabled" row, so the flow gets as far as the engine.
    HOST::fault_inject("RTM_UTILITY::early_retime");
    EXPECT_FALSE(KORVA_RETIMER::run_prefit_early_retiming_flow(env));
    const LINES j = early_flow_journal();
    // The two checks belong together: k_engine_ran holds both lines for a successful pass, and a
    // failed one must lose the first and keep the second.
    EXPECT_FALSE(has_line(j, "FITCC_DESIGN::update_atom_info_for_early_retime(0, true)"));
    EXPECT_TRUE(has_line(j, "FITCC_ENV::indicate_that_atom_netlist_is_modified()"));
    // initialize and finalize stay paired on failure, and the argument of finalize carries the
    // outcome: false here, true in the successful run of the next test.
    EXPECT_EQ(journal_with_prefixes({"FITTER::FFV::"}),
              (LINES{"FITTER::FFV::PLAN_EARLY_RETIME_STAGE::initialize()",
                     "FITTER::FFV::PLAN_EARLY_RETIME_STAGE::finalize(false)"}));
}

// With formal verification and the legacy setting the netlists around the
// pass go into "onespin_vo" inside the output folder.
TEST_F(KorvaRetimer, GoldenAndRevisedNetlistsGoIntoTheOutputFolder)
{
    set({"host_early_retiming=on", "rtm_early_retime_onespin_legacy=on"});
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, T_ENV::small_design, {{"", "ENABLE_FORMAL_VERIFICATION", "ON"}});
    const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "korva_retimer_onespin";
    // Clears what an earlier run may have left in the temporary folder; old files would otherwise
    // satisfy the existence checks below.
    std::filesystem::remove_all(out);
    // Has to come before the flow runs, since the files are expected under the folder that is set
    // at that time.
    HOST::gen_set_project_output_directory(out.string());
    EXPECT_TRUE(KORVA_RETIMER::run_prefit_early_retiming_flow(env));
    EXPECT_TRUE(std::filesystem::exists(out / "onespin_vo" / "fitcc_test_golden.vo"));
    EXPECT_TRUE(std::filesystem::exists(out / "onespin_vo" / "fitcc_test_revised.vo"));
    // A relative path, resolved against the working directory of the test process and not against
    // the output folder.
    EXPECT_FALSE(std::filesystem::exists("onespin_vo")) << "nothing is written into the working directory";
    EXPECT_EQ(journal_with_prefixes({"FITTER::FFV::"}),
              (LINES{"FITTER::FFV::PLAN_EARLY_RETIME_STAGE::initialize()",
                     "FITTER::FFV::PLAN_EARLY_RETIME_STAGE::finalize(true)"}));
}

// Built on EXPERT_TEST because the atom dumps go through the expert. googletest wants one fixture
// class per suite, so these tests cannot share the name KorvaRetimer.
class KorvaRetimerDumps : public EXPERT_TEST {};

// The debug dumps around the pass: atom dumps through the expert and
// timing-netlist dumps, all in the output folder; dumping also rebuilds
// timing. With the report setting the engine gets a table of reason 17.
TEST_F(KorvaRetimerDumps, DumpsGoIntoTheOutputFolder)
{
    set({"host_early_retiming=on", "rtm_dump_early_retiming_netlists=on", "rtm_early_retime_update_fit_report=on"});
    // make_expert takes the place of make here, so the environment and the design are reached
    // through m_env from now on.
    make_expert(DEV_FAMILY_GORSEL, T_ENV::small_design, {}, false);
    const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "korva_retimer_dumps";
    std::filesystem::remove_all(out);
    HOST::gen_set_project_output_directory(out.string());
    EXPECT_TRUE(KORVA_RETIMER::run_prefit_early_retiming_flow(m_env->env()));
    const std::string design = m_env->cmp()->get_design_name();
    // An atom dump leaves two files, both starting with the design's name. For a design named "d"
    // the first entry stands for "d.early_rtm_atom_dump_pre_retime" and the same name with ".atm"
    // added.
    for (const char* atoms : {"early_rtm_atom_dump_pre_retime", "early_rtm_atom_dump_post_delays",
                              "early_rtm_atom_dump_post_retime"}) {
        EXPECT_TRUE(std::filesystem::exists(out / (design + "." + atoms))) << atoms;
        EXPECT_TRUE(std::filesystem::exists(out / (design + "." + atoms + ".atm"))) << atoms;
    }
    // The dump before the clock-enable and clear experiment must be absent; this test does not
    // turn on fit_hack_ce_aclr.
    EXPECT_FALSE(std::filesystem::exists(out / (design + ".early_rtm_atom_dump_pre_hack")));
    // Unlike the atom dumps, the timing dumps carry no design name in front.
    for (const char* timing : {"early_rtm_pre_retime", "early_rtm_post_delays", "early_rtm_post_retime"})
        EXPECT_TRUE(std::filesystem::exists(out / timing)) << timing;
    // The order is part of the check: the timing utility is deleted while reason 17 is still
    // pushed, and the push is matched by one pop. The rule query is among the prefixes only to
    // show that it is not made.
    EXPECT_EQ(journal_with_prefixes({"FITCC_RDB_TABLE::push_reason", "FITCC_RDB_TABLE::pop_reason",
                                     "FITCC_ENV::delete_tdc_utility_completely", "vd_drc_contains_enabled_rules"}),
              (LINES{"FITCC_RDB_TABLE::push_reason(17)", "FITCC_ENV::delete_tdc_utility_completely()",
                     "FITCC_RDB_TABLE::pop_reason(17)"}));
}

// ---- prefit depopulation ------------------------------------------------------------------

struct DEPOP_CASE {
    const char* name;
    // Host answers to flip, in the comma-separated form of GATE_CASE, or "" for none.
    const char* flips;
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    // Ids of the messages posted, in order; empty for a case that is skipped without a word.
    std::vector<uint32_t> posted;
};

void PrintTo(const DEPOP_CASE& c, std::ostream* os) { *os << c.name; }

class DepopulationWarnings : public KorvaRetimer, public ::testing::WithParamInterface<DEPOP_CASE> {};

// Covers the exits taken before an engine exists. Each row must return true, post exactly its own
// messages and leave no factory call in the journal.
TEST_P(DepopulationWarnings, WarnAndSucceedWithoutTheEngine)
{
    const DEPOP_CASE& c = GetParam();
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, T_ENV::small_design, c.assignments);
    // Flipped after the design is built, as in the early-retiming gate, so the construction sees
    // the host's ordinary answers.
    HOST::fault_inject_list(c.flips);
    EXPECT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    EXPECT_EQ(posted_ids(), c.posted);
    // An engine made and then left idle would fail this as well, since the creation itself is
    // journalled.
    EXPECT_TRUE(journal_with_prefixes({"rtm_utility_factory"}).empty());
}

// The first two rows stop with one message each, the last two stop silently. A new reason for
// stopping belongs here with its id, or with an empty list if it is silent.
const DEPOP_CASE DEPOP_CASES[] = {
    {"retimer_off", "CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled", {}, {18881}},
    {"hold_optimization_off", "", {{"", "OPTIMIZE_HOLD_TIMING", "3"}}, {18276}},
    {"not_enabled", "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled", {}, {}},
    {"no_retimer_environment", "FITCC_ENV::get_rtm_env", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DepopulationWarnings, ::testing::ValuesIn(DEPOP_CASES),
                         [](const ::testing::TestParamInfo<DEPOP_CASE>& i) { return std::string(i.param.name); });

// A register asked for by instance keeps depopulation going with the
// retimer off.
TEST_F(KorvaRetimer, DepopulationAskedForByInstanceRunsWithTheRetimerOff)
{
    // The fault is the one of the "retimer_off" row above, which ends with message 18881 and no
    // engine. The assignment on register r is the only difference, so it alone accounts for the
    // missing message and for the depopulate call.
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, T_ENV::small_design, {{"r", "PLEXA_REGISTER_DEPOPULATION", "421"}});
    HOST::fault_inject("CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled");
    EXPECT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    EXPECT_TRUE(posted_ids().empty());
    EXPECT_EQ(journal_with_prefixes({"RTM_UTILITY::depopulate"}), LINES{"RTM_UTILITY::depopulate(1)"});
}

// The real depopulation: the small design's register becomes a pipeline
// register in no site, tainted, through an engine given a report table of
// reason 17 that is popped at the end.
TEST_F(KorvaRetimer, DepopulationTurnsCandidatesIntoWaitingPipelineRegisters)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    // Both atoms are looked up before the flow and examined through the same pointers afterwards,
    // so the test relies on depopulation changing r in place and not replacing it.
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    CDB_ATOM_NODE* l = T_ENV::atom("l");
    EXPECT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    EXPECT_TRUE(CUT_ATOM_UTIL::is_tepi_marked_reg(r));
    EXPECT_EQ(r->get_atom_mode(), 401);
    EXPECT_FALSE(r->is_placed());
    EXPECT_FALSE(CUT_ATOM_UTIL::is_tepi_marked_reg(l));
    // Exact list and order: the report reason is pushed before the engine is made and popped after
    // the taint, and the only taint names r by its id, not the netlist as a whole.
    EXPECT_EQ(journal_with_prefixes({"FITCC_RDB_TABLE::", "rtm_utility_factory", "RTM_UTILITY::",
                                     "TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified"}),
              (LINES{"FITCC_RDB_TABLE::push_reason(17)", "rtm_utility_factory(RTM_ENV)", "RTM_UTILITY::depopulate(1)",
                     "TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified(" +
                         std::to_string(r->get_id()) + ")",
                     "FITCC_RDB_TABLE::pop_reason(17)"}));
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Depopulate Netlist"}).size(), 1u);

    // Nothing is left to depopulate; the candidate list says so too.
    std::vector<CDB_ATOM_NODE*> candidates;
    // A second query on the changed netlist: r is already a waiting register and must not be
    // offered again. The call still returns true, so an empty list is not an error.
    EXPECT_TRUE(KORVA_RETIMER::collect_candidate_list(env->get_cmp(), env, &candidates));
    EXPECT_TRUE(candidates.empty());
}

// Registers the engine leaves alone: locked for the retimer, with an
// enable, with two data fanouts.
TEST_F(KorvaRetimer, CandidatesAreOrdinaryRegistersWithOneDataFanout)
{
    // Each register fails at most one condition, so a wrong extra name in the result points at the
    // rule that was lost. "plain" passes them all and shows that the list is not empty for some
    // other reason.
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, [](B& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* clk = b.input("clk");
        b.output("q1", b.out(b.reg("plain", b.out(a), b.out(clk))));
        // The input that feeds the data also serves as the enable; what matters is that an enable
        // is connected, not where it comes from.
        b.output("q2", b.out(b.reg("enabled", b.out(a), b.out(clk), b.out(a))));
        CDB_ATOM_FF* two = b.reg("two", b.out(a), b.out(clk));
        b.output("q3", b.out(two));
        b.output("q4", b.out(two));
        CDB_ATOM_FF* locked = b.reg("locked", b.out(a), b.out(clk));
        b.output("q5", b.out(locked));
        // The same metadata pair that the merge tests use for a locked register. Its value is
        // LOCKED with no further mark, which is enough to keep the register out of the list.
        CDB_ATOM_MUTATOR::set_metadata(locked, YSYM::use(A2C_METADATA_NAMESPACE, "RETIMER_NO_TOUCH"),
                                       YSYM::use(A2C_METADATA_NAMESPACE, "LOCKED"));
    });
    std::vector<CDB_ATOM_NODE*> candidates;
    EXPECT_TRUE(KORVA_RETIMER::collect_candidate_list(env->get_cmp(), env, &candidates));
    LINES names;
    for (const CDB_ATOM_NODE* a : candidates) names.push_back(a->get_string_hpath());
    EXPECT_EQ(names, LINES{"plain"});
    // Collecting is a query: one engine call, and no depopulate call next to it.
    EXPECT_EQ(journal_with_prefixes({"RTM_UTILITY::"}), LINES{"RTM_UTILITY::collect_candidates(1)"});
}

// ---- depopulate, place and route, repopulate ------------------------------------------------

std::string joined(const std::vector<std::string>& lines)
{
    // An empty list gives an empty string, so a comparison with "" passes when there are no
    // problems and otherwise prints them all, one to a line.
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Waiting means marked as a pipeline register and not placed. Both conditions are needed: after
// repopulation the registers keep their mark and only gain a site, which is how the list becomes
// empty. The pointers still belong to the netlist.
std::vector<CDB_ATOM_NODE*> waiting_tepis(CDB_ATOM_NETLIST& netlist)
{
    std::vector<CDB_ATOM_NODE*> out;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(a) && !a->is_placed()) out.push_back(a);
    return out;
}

// The whole trip on one design: every candidate is depopulated, the host
// places everything else and routes each waiting register through a free
// pipeline-register site of a wire, and the engine's repopulation puts
// each on the site its routing passes. The placement and routing stay
// legal throughout and the design computes what it computed before.
void round_trip(FITCC_ENV* env, std::size_t min_registers)
{
    // The ASSERT macros in this helper return from the helper alone. A caller goes on with its
    // next statement after a fatal failure here, so code placed after round_trip cannot take a
    // finished trip for granted.
    CDB_ATOM_NETLIST& netlist = *env->get_atom_netlist();
    // Cloned before anything is changed; this copy is the reference for the comparison of
    // functions at the end.
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();
    std::vector<CDB_ATOM_NODE*> candidates;
    // Collected ahead of the depopulation because the candidates are gone from the list once they
    // have been converted. Their number is the yardstick for the counts that follow.
    ASSERT_TRUE(KORVA_RETIMER::collect_candidate_list(env->get_cmp(), env, &candidates));
    // Guards against an empty trip: with no candidates the later comparisons would read 0 == 0 and
    // pass without testing anything.
    ASSERT_GE(candidates.size(), min_registers);
    ASSERT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    EXPECT_EQ(waiting_tepis(netlist).size(), candidates.size());

    // One facade object does both steps, placement first, since the router works on the placed
    // design.
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    EXPECT_EQ(joined(HOST::check_placement(netlist, die)), "");
    EXPECT_EQ(waiting_tepis(netlist).size(), candidates.size()) << "the placer leaves waiting registers waiting";
    ASSERT_TRUE(trz.route());
    // Held by reference, so the check after the repopulation reads the routing as the engine left
    // it and not a copy from before.
    CDB_RE_ROUTING& routing = *env->get_chip_db_entry()->get_routing();
    EXPECT_EQ(joined(HOST::check_routing(netlist, routing, die)), "");

    // The engine is made directly instead of through retimer_prep_update_netlist_for_depopulation,
    // which gives the test the list of registers it placed. The environment is declared first and
    // so outlives the engine, which the unique_ptr owns.
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine(rtm_env.create_rtm_utility(nullptr));
    ASSERT_NE(engine, nullptr);
    engine->prepare_depopulation_update();
    std::vector<CDB_ATOM_NODE*> created;
    EXPECT_TRUE(engine->repopulate(&created));
    // The engine is destroyed before the results are examined, so whatever its destructor does is
    // covered by the checks below.
    engine.reset();
    // Two separate conditions: as many registers reported as there were candidates, and no waiting
    // register left in the netlist. Either could hold without the other.
    EXPECT_EQ(created.size(), candidates.size());
    EXPECT_TRUE(waiting_tepis(netlist).empty());
    const DYGR_ROUTE_INFO& info = *die.get_route_info();
    for (const CDB_ATOM_NODE* r : created) {
        ASSERT_TRUE(r->is_placed()) << r->get_string_hpath();
        // Goes from the register's site to the wire the site belongs to; that wire must itself be
        // one that can hold a pipeline register.
        const uint32_t wire = info.get_tepi_route_gid(r->get_location_index());
        EXPECT_TRUE(info.is_tepi_capable(wire)) << r->get_string_hpath();
    }
    // Both checks are repeated because the registers now occupy sites, which the same checks made
    // after routing could not cover.
    EXPECT_EQ(joined(HOST::check_placement(netlist, die)), "");
    EXPECT_EQ(joined(HOST::check_routing(netlist, routing, die)), "");
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 200));
}

TEST_F(KorvaRetimer, SmallDesignMakesTheRoundTripThroughAWiresSite)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    // One candidate is enough: register r is the one that the depopulation test above converts.
    round_trip(env, 1);
    // The register's data leaf and its output's root are partners: the
    // skip view reads l -> q as one net.
    const CDB_RE_ROUTING& routing = *env->get_chip_db_entry()->get_routing();
    const CDB_ATOM_ITERM* d = T_ENV::atom("r")->get_input_term_by_type(DB_IPORT_D, 0);
    // Takes the first routing node mapped to the data input, so the pin must have at least one
    // mapping. After a completed trip it is routed and has one.
    const int leaf = routing.get_iterm_mappings(d)[0];
    EXPECT_TRUE(routing.is_tepi_node(leaf));
    // Looks across the register in one step, from the node where the net into its data input ends
    // to the node where the net from its output starts.
    EXPECT_EQ(routing.get_corresponding_tepi_id(leaf), routing.get_oterm_mapping(T_ENV::atom("r")->get_single_oterm()));
}

// picorv32 on the medium gorsel part. (crc32's registers all have an
// asynchronous clear and several fanouts: none can wait on a site.)
TEST(KorvaRetimerRealDesign, Picorv32MakesTheRoundTripOnAGorselPart)
{
    // Skips where the design files are not available, before an attempt is made to load one.
    SKIP_WITHOUT_DESIGNS();
    SHARED_DESIGN_ENV design("picorv32.json", dstr_get_dev_part_enum_by_string("GS1M"));
    // A design that fails to load also skips the test with the loader's message instead of failing
    // it, so a skip here does not mean that the trip works.
    if (!design.loaded()) GTEST_SKIP() << design.error();
    // A plain TEST runs none of the OPERATION_TEST set-up, so the journal is emptied here by hand.
    HOST::journal_clear();
    // Asks for at least five candidates, so that the trip covers several registers competing for
    // sites and not just the single one of the small design.
    round_trip(design.env(), 5);
}

TEST(KorvaRetimerRealDesign, Crc32HasNoRegisterThatCanWaitOnASite)
{
    SKIP_WITHOUT_DESIGNS();
    SHARED_DESIGN_ENV design("crc32.json", dstr_get_dev_part_enum_by_string("GS1M"));
    if (!design.loaded()) GTEST_SKIP() << design.error();
    std::vector<CDB_ATOM_NODE*> candidates;
    EXPECT_TRUE(KORVA_RETIMER::collect_candidate_list(design.env()->get_cmp(), design.env(), &candidates));
    EXPECT_TRUE(candidates.empty());
    // Having nothing to convert is a success for the flow, and the netlist must then hold no
    // waiting register.
    EXPECT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(design.env()->get_cmp(), design.env()));
    EXPECT_TRUE(waiting_tepis(design.netlist()).empty());
}

// ---- the clock-enable and clear experiment -------------------------------------------------

// Three registers: r1 with an enable from LUT e (fed by LUT f), r2 with a
// clear from LUT c, r3 with both from the LUTs e2 and c2 that also feed
// an output.
void experiment_design(B& b)
{
    // Only two enables (r1, r3) and two clears (r2, r3) are given a driver. The outputs q4 and q5
    // keep e2 and c2 in use after r3 is cut off, while e and c feed nothing but a register's
    // control pin.
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* f = b.lut("f", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_LCELL_COMB* e = b.lut("e", CDB_LUTMASK::buffer(), {b.out(f)});
    CDB_ATOM_LCELL_COMB* c = b.lut("c", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_LCELL_COMB* e2 = b.lut("e2", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_LCELL_COMB* c2 = b.lut("c2", CDB_LUTMASK::buffer(), {b.out(a)});
    b.output("q1", b.out(b.reg("r1", b.out(a), b.out(clk), b.out(e))));
    CDB_ATOM_FF* r2 = b.reg("r2", b.out(a), b.out(clk));
    b.connect(b.out(c), B::in(r2, DB_IPORT_ACLR));
    b.output("q2", b.out(r2));
    CDB_ATOM_FF* r3 = b.reg("r3", b.out(a), b.out(clk), b.out(e2));
    b.connect(b.out(c2), B::in(r3, DB_IPORT_ACLR));
    b.output("q3", b.out(r3));
    b.output("q4", b.out(e2));
    b.output("q5", b.out(c2));
}

struct HACK_CASE {
    const char* name;
    std::vector<std::string> settings;
    // True if the pins themselves must be gone, false if a pin may stay but without a source.
    bool ports_deleted;
    std::vector<std::string> gone;   // LUTs deleted
    LINES debug;
};

void PrintTo(const HACK_CASE& c, std::ostream* os) { *os << c.name; }

class CeAclrExperiment : public KorvaRetimer, public ::testing::WithParamInterface<HACK_CASE> {};

TEST_P(CeAclrExperiment, CutsEnablesAndClears)
{
    // Shared by all rows: the same design and the same call, with only the settings deciding how
    // far the clean-up goes.
    const HACK_CASE& c = GetParam();
    set(c.settings);
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, experiment_design);
    const KORVA_RETIMER::ITERM_SET a, b;
    bool rebuilt = false;
    // The middle flag asks for the experiment; retiming's engine and the duplication are left out
    // of this call.
    EXPECT_TRUE(KORVA_RETIMER::run_early_retiming_flow(env, a, b, rebuilt, false, true, false));
    for (const char* name : {"r1", "r2", "r3"}) {
        CDB_ATOM_NODE* r = T_ENV::atom(name);
        // Both pins are checked on all three registers, although r1 is given no clear and r2 no
        // enable.
        for (DB_INPUT_PORT_TYPE t : {DB_IPORT_ENA, DB_IPORT_ACLR}) {
            const CDB_ATOM_ITERM* port = r->get_input_term_by_type(t, 0);
            if (c.ports_deleted) {
                EXPECT_EQ(port, nullptr) << name;
            } else if (port) {
                // A pin that does not exist is accepted in this branch; one that exists must have
                // lost its driver.
                EXPECT_EQ(port->get_source(CDB_TRAVERSE::FLATTEN), nullptr) << name;
            }
        }
    }
    for (const char* lut : {"f", "e", "c", "e2", "c2"}) {
        // The elements are strings and the name is a C string, so std::find compares the text and
        // not the addresses.
        const bool gone = std::find(c.gone.begin(), c.gone.end(), lut) != c.gone.end();
        // Works in both directions: a LUT listed as gone must be missing, and one that is not
        // listed must still be there.
        EXPECT_EQ(atom_named(*env->get_atom_netlist(), lut) == nullptr, gone) << lut;
    }
    // Takes the debug texts without the KORVA filter of the other tests, so a line from any other
    // module would fail the row.
    EXPECT_EQ(debug_texts(), c.debug);
    EXPECT_EQ(netlist_problems(*env->get_atom_netlist()), "");
}

// In the "gobble" row e and c lose their only fanout when the pins are cut, and f loses its own
// once e is deleted, so three LUTs disappear although the debug line speaks of 2. e2 and c2
// survive through q4 and q5. The other two rows delete no LUT at all, even those left without
// fanout.
const HACK_CASE HACK_CASES[] = {
    {"disconnect", {}, false, {}, {"Info: Removed 3 CE iterms and 3 ACLR iterms"}},
    {"delete_ports", {"fit_hack_ce_aclr_delete_iterms=on"}, true, {}, {"Info: Removed 3 CE iterms and 3 ACLR iterms"}},
    {"gobble",
     {"fit_hack_ce_aclr_gobble=on"},
     false,
     {"f", "e", "c"},
     {"Deleting 2 luts left dangling by ce/alcr removal", "Info: Removed 3 CE iterms and 3 ACLR iterms"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CeAclrExperiment, ::testing::ValuesIn(HACK_CASES),
                         [](const ::testing::TestParamInfo<HACK_CASE>& i) { return std::string(i.param.name); });

// ---- dedicated depopulation ---------------------------------------------------------------

TEST_F(KorvaRetimer, DedicatedDepopulationSkipsDevicesWithoutTepiSites)
{
    // The family is what sets this test apart: the other fixtures in this group of tests build on
    // the gorsel family, which has pipeline-register sites.
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    EXPECT_EQ(env->get_rtm_env(), nullptr) << "no retimer on a device without pipeline-register sites";
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    EXPECT_EQ(debug_texts(), LINES{"DEDICATED_REPOPULATION: not a real tepi device, skip"});
    // Both profile bins are opened, the general one first and the dedicated one second, even
    // though the device is then skipped.
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag"}),
              (LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Depopulation, 2147483647, null)",
                     "GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Dedicated Depopulation, 2147483647, TRZ - Other)"}));
}

TEST_F(KorvaRetimer, DedicatedDepopulationOffBuildsNoManager)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // Switched off after the environment is made and before the call, so the setting must be read
    // at or after the call to have an effect.
    cfg_set_off("korva_depop_p2c_ff");
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    // On this same device the previous test gets a debug line about the missing sites. Here there
    // is neither that line nor a device query in the journal, so the setting turns the flow away
    // before the device is looked at.
    EXPECT_TRUE(debug_texts().empty());
    EXPECT_TRUE(journal_with_prefixes({"CUT_DEV_TEPI_UTIL::"}).empty());
}

} // namespace

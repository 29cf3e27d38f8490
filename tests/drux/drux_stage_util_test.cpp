// Stage loading and committing of the scripted flow against the host's
// stage commands on a small project: the commit runs of the stage table
// with the Tcl texts they evaluate, their status and result; a stage name
// that tries to run Tcl; the set-up after a load; and the broken
// invariants.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "amm_atom_mod_utility.h"
#include "fit2/fit2_test_project.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "h/drux_stage_util.h"
#include "support/test_support.h"

namespace {

using DRUX::STAGE_UTIL::commit_to_stage;
using DRUX::STAGE_UTIL::create_stage;

Tcl_Interp* interp() { return HOST::ktcl_interpreter(); }
std::string result() { return HOST::ktcl_result(); }
// Plants a known result text. A later call that still reads "before" shows that the call under
// test left the interpreter's result alone.
void set_result(const char* text) { Tcl_SetObjResult(interp(), Tcl_NewStringObj(text, -1)); }
// Dereferences the stage environment directly, so call it only while a test project is up.
FIT2_ENV& stages() { return *FIT2_ENV::get(nullptr); }

// What the runs evaluate: the load commands (evaluated as words, so the
// host journals them) and the commit text with its host command.
std::vector<std::string> evaluated()
{
    // Entries come back in journal order, so the comparisons below check the sequence of loads and
    // commits as well as their presence.
    return HOST::journal_filtered({"ktcl_tcl_eval", "create_fitter_netlist", "commit_fitter_netlist"});
}
std::vector<std::string> load(const std::string& stage) { return {"create_fitter_netlist(-stage, " + stage + ")"}; }
// One commit gives two entries: the text is journaled when it is evaluated, then the host command
// it runs. Both are expected even when the commit itself fails.
std::vector<std::string> commit() { return {"ktcl_tcl_eval(commit_fitter_netlist -yhd, false)", "commit_fitter_netlist(-yhd)"}; }
// Lets a table row spell a run as a sum: commit() + load("place") + commit() gives five entries in
// that order. The left side is taken by value, so it can be extended and returned without touching
// the caller's vector.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DruxStageTable, PlanPlaceRouteAndFinalizeInThatOrder)
{
    // Compares the whole vector, so an added, dropped or reordered stage fails here before the
    // commit runs below are looked at.
    EXPECT_EQ(DRUX::STAGE_UTIL::stages, (std::vector<FIT2_ENV::STAGE>{FIT2_ENV::STAGE_PLAN, FIT2_ENV::STAGE_PLACE,
                                                                       FIT2_ENV::STAGE_ROUTE, FIT2_ENV::STAGE_FINALIZE}));
}

// One commit run: the state it starts from, the stage it is asked for, and what the interpreter,
// the journal, the snapshots and the stage environment must show afterwards.
struct COMMIT_CASE {
    const char* what;
    const char* current;   // the stage loaded first; "" none
    const char* requested;
    const char* fault;     // injected after the first load; "" none
    int status;
    // "before" is the planted text, expected where the run evaluates nothing.
    const char* result;    // "" for a result that starts with the host command's name
    std::vector<std::string> evaluated;
    std::vector<std::string> committed;
    FIT2_ENV::STAGE stage_after;
    // Expected m_commit after the run. It is true in the rows where at least one commit succeeded,
    // also when a later load fails, and false in the others.
    bool commit_flag;
};

TEST(DruxCommitToStage, TheStageTableDecidesWhatIsLoadedAndCommitted)
{
    // A run covers the table entries from the current stage to the requested one, and the current
    // stage is committed without being loaded again. From "place" to "post_place" only place is
    // committed, since route lies beyond the request. From "early_place", which is no entry, the
    // first step is to load place. After the last entry nothing is left to do, which still counts
    // as TCL_OK.
    const COMMIT_CASE cases[] = {
        {"plan to route", "plan", "route", "", TCL_OK, "1", commit() + load("place") + commit() + load("route") + commit(),
         {"planned", "placed", "routed"}, FIT2_ENV::STAGE_ROUTE, true},
        {"a current stage outside the table is not committed", "early_place", "finalize", "", TCL_OK, "1",
         load("place") + commit() + load("route") + commit() + load("finalize") + commit(), {"placed", "routed", "final"},
         FIT2_ENV::STAGE_FINALIZE, true},
        {"a requested stage between two entries", "place", "post_place", "", TCL_OK, "1", commit(), {"placed"},
         FIT2_ENV::STAGE_PLACE, true},
        {"the current stage alone", "route", "route", "", TCL_OK, "1", commit(), {"routed"}, FIT2_ENV::STAGE_ROUTE, true},
        {"a current stage after the table", "post_finalize", "post_finalize", "", TCL_OK, "before", {}, {},
         FIT2_ENV::STAGE_POST_FINALIZE, false},
        {"no stage loaded", "", "route", "", TCL_ERROR, "before", {}, {}, FIT2_ENV::STAGE_NONE, false},
        {"not a stage word", "plan", "PLAN", "", TCL_ERROR, "before", {}, {}, FIT2_ENV::STAGE_PLAN, false},
        {"a requested stage before the current one", "route", "place", "", TCL_ERROR, "before", {}, {},
         FIT2_ENV::STAGE_ROUTE, false},
        {"a failing load", "plan", "route", "create_fitter_netlist", TCL_ERROR, "", commit() + load("place"), {"planned"},
         FIT2_ENV::STAGE_PLAN, true},
        {"a failing commit", "plan", "route", "YHD_DATABASE_UTILS::commit_design", TCL_ERROR, "", commit(), {},
         FIT2_ENV::STAGE_PLAN, false},
    };
    for (const COMMIT_CASE& k : cases) {
        SCOPED_TRACE(k.what);
        // A new project for each row, so stage, commit flag and snapshots do not carry over from
        // the row before.
        HOST::FIT2_TEST_PROJECT project;
        KTCL_ARGS args;
        if (*k.current) {
            ASSERT_EQ(create_stage(interp(), k.current, args), TCL_OK) << result();
        }
        // Injected only after the set-up load, because a fault on create_fitter_netlist would make
        // that load fail too.
        if (*k.fault) HOST::fault_inject(k.fault);
        set_result("before");
        // Drops the set-up load from the journal; otherwise it would show up in the evaluated
        // list.
        HOST::journal_clear();
        EXPECT_EQ(commit_to_stage(interp(), k.requested, args), k.status);
        if (*k.result) {
            EXPECT_EQ(result(), k.result);
        } else {
            // The first letter of the injected fault tells which command must report: 'c' is
            // create_fitter_netlist, while the other fault in the table begins with 'Y' and
            // strikes during a commit. A new fault in the table has to fit this test.
            const std::string host_command = *k.fault == 'c' ? "create_fitter_netlist: " : "commit_fitter_netlist: ";
            EXPECT_EQ(result().find(host_command), 0u) << result();
        }
        EXPECT_EQ(evaluated(), k.evaluated);
        EXPECT_EQ(HOST::fit2_committed_snapshots(), k.committed);
        EXPECT_EQ(stages().m_stage, k.stage_after);
        EXPECT_EQ(stages().m_commit, k.commit_flag);
        // Faults outlive the project object, so they are cleared before the next row loads its
        // stage.
        HOST::fault_clear();
    }
}

TEST(DruxCommitToStage, TheCurrentStageIsReadOnceAndTheStageWordsComeFromTheHost)
{
    HOST::FIT2_TEST_PROJECT project;
    KTCL_ARGS args;
    ASSERT_EQ(create_stage(interp(), "plan", args), TCL_OK) << result();
    HOST::journal_clear();
    ASSERT_EQ(commit_to_stage(interp(), "route", args), TCL_OK) << result();
    // FIT2_ENV::get appears once although three stages are committed. Plan is already loaded, so
    // no stage name is asked for it; place (4) and route (6) each get their word from the host
    // just before their load.
    EXPECT_EQ(HOST::journal_filtered({"FIT2_ENV::get", "FIT2_ENV::parse_stage_name", "FIT2_ENV::stage_name",
                                      "create_fitter_netlist", "commit_fitter_netlist"}),
              (std::vector<std::string>{"FIT2_ENV::get(null)", "FIT2_ENV::parse_stage_name(route)",
                                        "commit_fitter_netlist(-yhd)", "FIT2_ENV::stage_name(4)",
                                        "create_fitter_netlist(-stage, place)", "commit_fitter_netlist(-yhd)",
                                        "FIT2_ENV::stage_name(6)", "create_fitter_netlist(-stage, route)",
                                        "commit_fitter_netlist(-yhd)"}));
    // Each commit wrote its snapshot and the fitted design.
    for (const char* snapshot : {"planned", "placed", "routed"})
        EXPECT_TRUE(std::filesystem::exists(project.out() + "/snapshots/" + snapshot + "/design.json")) << snapshot;
    EXPECT_TRUE(std::filesystem::exists(project.out() + "/stages.fit.json"));
}

TEST(DruxCreateStage, ALoadLeavesAnEmptyResultAndAFailedOneTheHostsError)
{
    HOST::FIT2_TEST_PROJECT project;
    KTCL_ARGS args;
    // With a text planted first, the empty result below proves that a successful load clears it.
    set_result("before");
    ASSERT_EQ(create_stage(interp(), "place", args), TCL_OK) << result();
    EXPECT_EQ(result(), "");
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_PLACE);
    ASSERT_NE(FITCC_ENV::s_env, nullptr);
    EXPECT_NE(FITCC_ENV::s_env->get_atom_netlist(), nullptr);
    EXPECT_NE(FITCC_ENV::s_env->get_device(), nullptr);

    // The name is passed as typed: no case change.
    EXPECT_EQ(create_stage(interp(), "Route", args), TCL_ERROR);
    EXPECT_EQ(result().find("create_fitter_netlist: unknown stage \"Route\""), 0u) << result();
    EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_PLACE) << "a refused load keeps the loaded stage";

    // A valid name with a forced failure gives the other host error, distinct from the one for an
    // unknown stage.
    HOST::fault_inject("create_fitter_netlist");
    EXPECT_EQ(create_stage(interp(), "route", args), TCL_ERROR);
    EXPECT_EQ(result(), "create_fitter_netlist: stage route could not be loaded");
    HOST::fault_remove("create_fitter_netlist");
}

TEST(DruxCreateStage, AStageNameNeverRunsTcl)
{
    HOST::FIT2_TEST_PROJECT project;
    KTCL_ARGS args;
    // Each name tries another piece of Tcl syntax: command separator, command substitution,
    // newline, braces, a closing quote and variable substitution.
    const char* names[] = {"plan; set ::pwned 1", "[set ::pwned 1]", "plan\nset ::pwned 1", "{plan} ; set ::pwned 1",
                           "plan \"; set ::pwned 1; \"", "$::pwned"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        HOST::journal_clear();
        EXPECT_EQ(create_stage(interp(), name, args), TCL_ERROR);
        EXPECT_EQ(result().find(std::string("create_fitter_netlist: unknown stage \"") + name + "\""), 0u) << result();
        // The journal shows the whole text arriving as a single argument, special characters
        // included.
        EXPECT_EQ(HOST::journal_filtered({"create_fitter_netlist"}),
                  std::vector<std::string>{std::string("create_fitter_netlist(-stage, ") + name + ")"});
        // Asks Tcl whether the variable exists; "0" means that no part of the name was run. The
        // query replaces the interpreter's result, so the error text has to be checked before it.
        EXPECT_EQ(ktcl_tcl_eval(interp(), "info exists ::pwned", false), TCL_OK);
        EXPECT_EQ(result(), "0");
        EXPECT_EQ(stages().m_stage, FIT2_ENV::STAGE_NONE);
    }
    // Nor in a commit run, whose loads use the host's stage words.
    ASSERT_EQ(create_stage(interp(), "plan", args), TCL_OK) << result();
    EXPECT_EQ(commit_to_stage(interp(), "route; set ::pwned 1", args), TCL_ERROR);
    EXPECT_EQ(ktcl_tcl_eval(interp(), "info exists ::pwned", false), TCL_OK);
    EXPECT_EQ(result(), "0");
}

TEST(DruxSetupStage, TurnsTheFlowOnRefreshesTheRuleCheckerAndConfiguresTheUtility)
{
    HOST::cfg_reset(); // an earlier fit of this process may have turned the flow on
    HOST::FIT2_TEST_PROJECT project;
    KTCL_ARGS args;
    ASSERT_EQ(create_stage(interp(), "plan", args), TCL_OK) << result();
    // The flow must be off here, or the check after the set-up would prove nothing.
    ASSERT_FALSE(cfg_is_on("use_drux_flow", false));
    HOST::journal_clear();
    EXPECT_TRUE(DRUX::STAGE_UTIL::setup_stage_for_drux());
    EXPECT_TRUE(cfg_is_on("use_drux_flow", false));
    EXPECT_TRUE(cfg_is_on("fit2_finalize_try_retime", false));
    const std::vector<std::string> lines = HOST::journal_filtered(
        {"cfg_set_on", "FITCC_ATOM_MOD_DRC::refresh_if_necessary", "FITCC_ENV::get_algorithm_independent_amu",
         "AMM_ATOM_MOD_UTILITY::set_record_in_report"});
    // Five entries checked by index fix the order too: both settings, then the rule checker's
    // refresh, then the utility.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "cfg_set_on(use_drux_flow)");
    EXPECT_EQ(lines[1], "cfg_set_on(fit2_finalize_try_retime)");
    EXPECT_EQ(lines[2].find("FITCC_ATOM_MOD_DRC::refresh_if_necessary(null"), 0u) << lines[2];
    EXPECT_EQ(lines[3], "FITCC_ENV::get_algorithm_independent_amu()");
    EXPECT_EQ(lines[4], "AMM_ATOM_MOD_UTILITY::set_record_in_report(0, false)");
    EXPECT_EQ(FITCC_ENV::s_env->get_atom_mod_drc()->get_refresh_count(), 1);
    EXPECT_FALSE(FITCC_ENV::s_env->get_algorithm_independent_amu()->get_record_in_report());
    // The utility has to work on the netlist of the stage just loaded.
    EXPECT_EQ(FITCC_ENV::s_env->get_algorithm_independent_amu()->get_netlist(), FITCC_ENV::s_env->get_atom_netlist());
}

// Runs the call and returns the text of the internal error it raises, or "(returned)" if it raises
// none, so a missing error shows up as a readable mismatch. Other exceptions pass through to the
// test framework. The plain function pointer accepts only lambdas without captures.
std::string internal_error_text(void (*call)())
{
    try {
        call();
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.tag, "DRUX");
        return e.text;
    }
    return "(returned)";
}

TEST(DruxStageInvariants, NoEnvironmentIsAnInternalError)
{
    // No fitter environment for the set-up, no stage environment (there is
    // no interpreter) for a commit run.
    ASSERT_EQ(FITCC_ENV::s_env, nullptr);
    EXPECT_EQ(internal_error_text([] { DRUX::STAGE_UTIL::setup_stage_for_drux(); }), "env");
    // The stage word is a valid one, so the error comes from the absent environment and not from
    // the name.
    EXPECT_EQ(internal_error_text([] {
                  KTCL_ARGS args;
                  commit_to_stage(nullptr, "route", args);
              }),
              "env");
}

} // namespace

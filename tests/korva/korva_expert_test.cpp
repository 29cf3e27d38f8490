// The flow expert: what its construction reads and loads, how it lets go
// of the fitter API library, its small shared methods, the retimer's
// environment with its library binding, and the snapshot and flow queries.
#include <gtest/gtest.h>
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "amm_atom_mod_utility.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "yhd_design_sys.h"

namespace {

using namespace KORVA_TEST;


// Checks one KORVA_EXPERT at a time by three traces: what its methods return, the debug lines it
// posts under KORVA, and the ordered host journal of the calls it makes. Most tests walk a table
// of rows. Each row clears what the last one left, injects a fault that flips or fails a named
// host call, acts, and compares the traces with the row. Settings, faults, messages and journal
// are shared by the whole process, and the expert is a singleton, so a row that creates one must
// destroy it before the next row does.
bool lives(const char* kind)
{
    const std::vector<std::string> kinds = FMAIN_ENV::get_allocated_interface_object_kinds();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Ties the expert's life to one test. The expert keeps the raw facade and environment pointers
// that create() passes in, so TearDown() destroys it while the member t is still alive; gtest
// destroys the fixture's members only after TearDown().
class KorvaExpert : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        // The environment t is built in the fixture's constructor, before SetUp(), so clearing
        // here keeps the calls of its construction out of the journal a test reads.
        HOST::journal_clear();
    }
    void TearDown() override
    {
        // Harmless when the test has already destroyed its expert, so tests may end with or
        // without one. It comes before the base TearDown() so that the expert goes while the
        // message support it posts to is still set up.
        KORVA_EXPERT::destroy();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    KORVA_EXPERT* create() { return KORVA_EXPERT::create(t.cmp(), t.env()); }

    // Built anew for each test, so a test may damage it, as the retimer failure test does when it
    // deletes the environment.
    HOST::FITCC_TEST_ENV t{HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL)};
};

// ---- construction and destruction ----------------------------------------------------------------

TEST_F(KorvaExpert, ConstructionReadsTheFinalizeSettings)
{
    // The settings to switch on and off before construction, the three answers expected from the
    // getters, and the debug lines that must remain after filtering, in order.
    struct ROW {
        const char* what;
        std::vector<const char*> on, off;
        bool irspar, spar_flow, test_ir;
        std::vector<std::string> lines;
    };
    const std::string irspar_on =
        "korva_finalize_irspar=on -> morwen_test_incremental_router=off, morwen_incremental_router=on";
    const std::string irspar_on_2 = "TRZ SPaR disabled, using IRSPaR.";
    const std::string irspar_off = "korva_finalize_irspar=off, read INI for morwen_test_incremental_router";
    // The test router answer depends on both settings. With morwen_test_incremental_router on, it
    // is false while korva_finalize_irspar is on and true once that is off. The log shows which
    // path was taken: two lines for on, and a single line for off that says the router setting was
    // read.
    const std::vector<ROW> rows = {
        {"defaults", {}, {}, true, true, false, {irspar_on, irspar_on_2}},
        // With IR-SPaR on the test router setting is not consulted at all.
        {"irspar on, test router on", {"morwen_test_incremental_router"}, {}, true, true, false,
         {irspar_on, irspar_on_2}},
        {"irspar off", {}, {"korva_finalize_irspar"}, false, true, false, {irspar_off}},
        {"irspar off, test router on", {"morwen_test_incremental_router"}, {"korva_finalize_irspar"}, false, true,
         true, {irspar_off}},
        {"spar flow off", {}, {"korva_finalize_spar_flow"}, true, false, false, {irspar_on, irspar_on_2}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        // The resets come before the row's settings, or they would wipe them. Resetting the
        // messages drops the lines of the previous row, which would otherwise be compared again,
        // and host_debug_messages has to be switched on anew because cfg_reset() undoes it.
        HOST::cfg_reset();
        HOST::msg_reset();
        HOST::msg_initialize();
        cfg_set_on("host_debug_messages");
        for (const char* s : row.on) cfg_set_on(s);
        for (const char* s : row.off) cfg_set_off(s);
        KORVA_EXPERT* e = create();
        EXPECT_EQ(e->get_finalize_irspar(), row.irspar);
        EXPECT_EQ(e->get_finalize_spar_flow(), row.spar_flow);
        EXPECT_EQ(e->get_test_incremental_router(), row.test_ir);
        EXPECT_EQ(e->get_cmp(), t.cmp());
        EXPECT_EQ(e->get_env(), t.env());
        EXPECT_EQ(e->get_design(), t.env()->get_design());
        EXPECT_EQ(e->get_start_time(), 0);
        EXPECT_EQ(e->get_errors_at_start(), 0);
        // Construction posts other KORVA lines too, such as the one about loading BRELM. Keeping
        // just the lines that name korva_finalize_irspar or SPaR lets this test stand when those
        // others change.
        std::vector<std::string> lines = debug_texts_of("KORVA");
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.find("korva_finalize_irspar") == std::string::npos &&
                                                                     l.find("SPaR") == std::string::npos; }),
                    lines.end());
        EXPECT_EQ(lines, row.lines);
        // Needed in each round: create() raises an internal error while an expert exists.
        KORVA_EXPERT::destroy();
    }
    // Read once as the library loaded, before any setting of this process.
    cfg_set_on("do_lcell_to_lm_conversion");
    EXPECT_FALSE(korva_do_lcell_to_lm_conversion());
}

// The ECO state is asked once; whether the placer is skipped only in an
// ECO compile.
TEST_F(KorvaExpert, ConstructionAsksTheEcoStateOnlyAsFarAsNeeded)
{
    // The flips are host calls whose answer the injected fault turns from false to true; here a
    // fault is not a failure. The journal lists the ECO questions expected, in order.
    struct ROW {
        std::vector<const char*> flips;
        bool eco, skip;
        std::vector<std::string> journal;
    };
    // The second row shows the short cut: eco_skip_trz would answer true, but as is_eco_compile
    // says false it is not asked, and skip stays false. In the third row it is asked and answers
    // false.
    const std::vector<ROW> rows = {
        {{}, false, false, {"FITCC_ECO::is_eco_compile()"}},
        {{"FITCC_ECO::eco_skip_trz"}, false, false, {"FITCC_ECO::is_eco_compile()"}},
        {{"FITCC_ECO::is_eco_compile"}, true, false, {"FITCC_ECO::is_eco_compile()", "FITCC_ECO::eco_skip_trz()"}},
        {{"FITCC_ECO::is_eco_compile", "FITCC_ECO::eco_skip_trz"}, true, true,
         {"FITCC_ECO::is_eco_compile()", "FITCC_ECO::eco_skip_trz()"}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.flips.size());
        HOST::fault_clear();
        for (const char* f : row.flips) HOST::fault_inject(f);
        // Cleared right before create(), so the journal holds the questions of this construction
        // alone.
        HOST::journal_clear();
        KORVA_EXPERT* e = create();
        EXPECT_EQ(e->is_eco_compile(), row.eco);
        EXPECT_EQ(e->get_skip_trz(), row.skip);
        EXPECT_EQ(HOST::journal_filtered({"FITCC_ECO::is_eco_compile", "FITCC_ECO::eco_skip_trz"}), row.journal);
        KORVA_EXPERT::destroy();
    }
}

// "fitter_brelm" is loaded for exactly the expert's lifetime, and its
// fitter API object lives as long.
TEST_F(KorvaExpert, HoldsTheFitterApiLibraryForItsLifetime)
{
    const std::vector<std::string> names = {"thr_drl_load", "thr_drl_find_function", "brelm_fitcc_factory",
                                            "PTI_DEM::shutdown", "brelm_delete_brelm", "thr_drl_unload"};
    // The second round proves that the first one really let go: the library is loaded again and
    // the same sequence of calls repeats, which a library left loaded would not give.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HOST::journal_clear();
        KORVA_EXPERT* e = create();
        EXPECT_TRUE(KORVA_EXPERT::exists());
        EXPECT_EQ(KORVA_EXPERT::get(), e);
        ASSERT_NE(e->get_fit_api(), nullptr);
        EXPECT_EQ(e->get_fit_api()->get_env(), t.env());
        EXPECT_EQ(e->get_fit_api()->get_version(), "brelm 1.0");
        EXPECT_TRUE(lives("BRELM_FITTER_API"));
        // Both functions are looked up before the factory is called, so the means to delete the
        // API object is in hand before the object exists.
        EXPECT_EQ(HOST::journal_filtered(names),
                  (std::vector<std::string>{"thr_drl_load(fitter_brelm)",
                                            "thr_drl_find_function(fitter_brelm, brelm_fitcc_factory)",
                                            "thr_drl_find_function(fitter_brelm, brelm_delete_brelm)",
                                            "brelm_fitcc_factory(FITCC_ENV)"}));
        HOST::journal_clear();
        KORVA_EXPERT::destroy();
        EXPECT_FALSE(KORVA_EXPERT::exists());
        EXPECT_FALSE(lives("BRELM_FITTER_API"));
        // The order matters: the fitter API object is deleted by a function that lives in the
        // library, so the library can be unloaded only after that, and the shutdown runs while
        // both are still there.
        EXPECT_EQ(HOST::journal_filtered(names),
                  (std::vector<std::string>{"PTI_DEM::shutdown()", "brelm_delete_brelm(BRELM_FITTER_API)",
                                            "thr_drl_unload(fitter_brelm)"}));
    }
    // The loading line is posted by each construction, so two rounds give 2. The description line
    // is posted by just one of them, so it gives 1.
    EXPECT_EQ(count_of(debug_texts_of("KORVA"), "***** KORVA_EXPERT is dynamically loading BRELM *****"), 2);
    EXPECT_EQ(count_of(debug_texts_of("KORVA"), "\tDescription: Implement FF modes, maybe."), 1);
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

// Internal errors carry the text of the condition that failed, so the expected strings here are
// the conditions in the code, such as "!exists()" for a second create(). Rewording a condition
// breaks these comparisons.
TEST_F(KorvaExpert, SingletonAndLoaderFailuresAreInternalErrors)
{
    EXPECT_EQ(internal_error_of([] { KORVA_EXPERT::get(); }), "exists()");
    KORVA_EXPERT::destroy(); // nothing to destroy: harmless
    create();
    // The refused second creation leaves the first expert in place, which is why a destroy()
    // follows before the table starts.
    EXPECT_EQ(internal_error_of([&] { create(); }), "!exists()");
    KORVA_EXPERT::destroy();

    struct ROW {
        const char* fault;
        bool null_env;
        std::string text;
    };
    // One row per step of the construction: the environment check, the library load and the
    // function look-up. The look-up fault strikes at the first function wanted, so the message
    // names brelm_fitcc_factory and not brelm_delete_brelm.
    const std::vector<ROW> rows = {
        {nullptr, true, "m_env != NULL"},
        {"thr_drl_load", false, "cannot load library 'fitter_brelm': failure injected"},
        {"thr_drl_find_function", false,
         "cannot find function 'brelm_fitcc_factory' in library 'fitter_brelm': failure injected"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.text);
        HOST::fault_clear();
        if (row.fault) HOST::fault_inject(row.fault);
        EXPECT_EQ(internal_error_of([&] { KORVA_EXPERT::create(t.cmp(), row.null_env ? nullptr : t.env()); }),
                  row.text);
        // A construction that fails must not leave a half-made singleton behind; if it did, the
        // next row would stop at "!exists()" instead of its own error.
        EXPECT_FALSE(KORVA_EXPERT::exists());
    }
    // Checked after three constructions left by an exception, so it shows that bins opened on the
    // way are closed during unwinding as well.
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

// ---- small methods -------------------------------------------------------------------------------

TEST_F(KorvaExpert, CountsTheErrorsPostedSoFar)
{
    // The method is static and is called here with no expert created. Two error messages and one
    // information message are posted, and the count is 2, so information messages do not count.
    EXPECT_EQ(KORVA_EXPERT::get_num_errors_posted(), 0);
    msg_post(MSG_KORVA::E::IWAP_FIT_FAILED(), nullptr);
    msg_post(MSG_KORVA::I::FITCC_ECO_SKIP_TRZ_ON(), nullptr);
    msg_post(MSG_KORVA::E::KORVA_ILLEGAL_DSP_ATOM("m"), nullptr);
    EXPECT_EQ(KORVA_EXPERT::get_num_errors_posted(), 2);
}

// Progress 5 of stage 0, then the DSP check and only after it passed the
// RAM check; the last check run decides.
TEST_F(KorvaExpert, ConstraintLegalityRunsTheDspCheckBeforeTheRamCheck)
{
    // The injected fault makes the named check fail; result is what the method must return and
    // journal the calls it must make, in order.
    struct ROW {
        const char* fault;
        bool result;
        std::vector<std::string> journal;
    };
    const std::string status = "FITCC_ENV::report_fitter_status(5, 0)";
    // The last argument in a check's journal line is its outcome. When the DSP check fails, its
    // line ends in false and no RAM line follows. When the RAM check fails, the DSP line still
    // ends in true and the method returns false.
    const std::vector<ROW> rows = {
        {nullptr, true,
         {status, "FITCC_MAC_LOCATION_CHECK::check_legality(first, false, true)",
          "FSAC_RAM_LOCATION_CHECK::check_legality(false, true)"}},
        {"FITCC_MAC_LOCATION_CHECK::check_legality", false,
         {status, "FITCC_MAC_LOCATION_CHECK::check_legality(first, false, false)"}},
        {"FSAC_RAM_LOCATION_CHECK::check_legality", false,
         {status, "FITCC_MAC_LOCATION_CHECK::check_legality(first, false, true)",
          "FSAC_RAM_LOCATION_CHECK::check_legality(false, false)"}},
    };
    KORVA_EXPERT* e = create();
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.result);
        HOST::fault_clear();
        if (row.fault) HOST::fault_inject(row.fault);
        HOST::journal_clear();
        EXPECT_EQ(e->check_constraint_legality(), row.result);
        EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::report_fitter_status", "FITCC_MAC_LOCATION_CHECK::check_legality",
                                          "FSAC_RAM_LOCATION_CHECK::check_legality"}),
                  row.journal);
        // Holds for the failing rows too, because the progress is reported before either check
        // runs.
        EXPECT_EQ(t.env()->get_last_fitter_status_percent(), 5);
    }
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

// The fast recompile reuses the previous model without running U2B2 or
// the LALE set-up; otherwise the set-up notice comes once per process.
TEST_F(KorvaExpert, U2b2PrefitRunsOrReusesThePreviousModel)
{
    struct ROW {
        const char* what;
        const char* fault;
        bool result;
        std::vector<std::string> journal;
    };
    // The first two rows are the same on purpose: the thread set-up and lab_dummy() are called at
    // each run, and only the notice about them is limited to once. In the last row the fault makes
    // the skip query answer true, and the method succeeds with nothing but the atom locations
    // being set.
    const std::vector<ROW> rows = {
        {"runs", nullptr, true, {"lale_initialize_threads()", "lab_dummy()", "FITCC_ENV::run_u2b2_prefit(true)"}},
        {"runs again", nullptr, true, {"lale_initialize_threads()", "lab_dummy()", "FITCC_ENV::run_u2b2_prefit(true)"}},
        {"fails", "FITCC_ENV::run_u2b2_prefit", false,
         {"lale_initialize_threads()", "lab_dummy()", "FITCC_ENV::run_u2b2_prefit(false)"}},
        {"reuses", "FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter", true,
         {"U2B2_CONFIG_CREATOR_MODULE::set_atom_locations(CDB_CHIP_DB_ENTRY)"}},
    };
    // One expert serves all rows, so the second row tests a repeated call on the same object and
    // not a fresh start.
    KORVA_EXPERT* e = create();
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        HOST::fault_clear();
        if (row.fault) HOST::fault_inject(row.fault);
        HOST::journal_clear();
        EXPECT_EQ(e->run_u2b2_prefit(), row.result);
        EXPECT_EQ(HOST::journal_filtered({"lale_initialize_threads", "lab_dummy", "FITCC_ENV::run_u2b2_prefit",
                                          "U2B2_CONFIG_CREATOR_MODULE::set_atom_locations"}),
                  row.journal);
    }
    // Read after the loop, so the counts span all four rows: three of them run the set-up yet
    // share one notice, and one row reuses the model and gives the one recompile line.
    const std::vector<std::string> lines = debug_texts_of("KORVA");
    EXPECT_EQ(count_of(lines, "\tDescription: Move the LALE initialization somewhere better."), 1);
    EXPECT_EQ(count_of(lines, "VELL RECOMPILE is skipping KORVA_EXPERT::run_u2b2_prefit and re-using previous U2B2 model"),
              1);
}

// The method hands back the outcome of the host call. The last argument in the journal is that
// outcome, true for the first call and false once the fault is injected, while the first argument
// stays true both times.
TEST_F(KorvaExpert, TranslatesCurrentStrengthsAfterTheFit)
{
    KORVA_EXPERT* e = create();
    HOST::journal_clear();
    EXPECT_TRUE(e->translate_current_strengths());
    HOST::fault_inject("CIO::translate_current_strengths");
    EXPECT_FALSE(e->translate_current_strengths());
    EXPECT_EQ(HOST::journal_filtered({"CIO::translate_current_strengths"}),
              (std::vector<std::string>{"CIO::translate_current_strengths(true, true)",
                                        "CIO::translate_current_strengths(true, false)"}));
}

// ---- the retimer's environment -------------------------------------------------------------------

// The answers the engine gets, the replacement of the atom-modification
// utility on a second creation, and one load of "mesk_rtm" until it is
// unloaded.
TEST_F(KorvaExpert, RetimerEnvironmentAnswersTheEngineAndLoadsItsLibraryOnce)
{
    const std::vector<std::string> names = {"AMM_ATOM_MOD_UTILITY::create", "AMM_ATOM_MOD_UTILITY::delete",
                                            "FITCC_ENV::create_atom_mod_utility_for_algorithm",
                                            "thr_drl_load", "thr_drl_find_function", "rtm_utility_factory",
                                            "RTM_UTILITY::retime", "thr_drl_unload"};
    // Taken before the engine runs, because the expected journal line of retime() contains the
    // number of atoms.
    const size_t atoms = t.env()->get_atom_netlist()->size(CDB_TRAVERSE::FLATTEN);
    {
        // The inner block ends this environment's life before the test does, so that the deletion
        // of its utility can be seen in the journal after it.
        KORVA_RTM_ENV rtm;
        // Walks each valid code from 0 to NUM_BOOL_DATA - 1; a new environment must answer false
        // to all of them.
        for (int code = 0; code < RTM_ENV::NUM_BOOL_DATA; ++code)
            EXPECT_FALSE(rtm.get_bool_data(static_cast<RTM_ENV::BOOL_DATA>(code))) << code;
        rtm.set_bool_data(RTM_ENV::FINALIZE_RETIMED_SNAPSHOT, true);
        // The codes checked beside the one just set show that setting a value touches its own slot
        // and no other.
        EXPECT_FALSE(rtm.get_bool_data(RTM_ENV::EXPAND_LABS_FOR_RETIMER));
        EXPECT_TRUE(rtm.get_bool_data(RTM_ENV::FINALIZE_RETIMED_SNAPSHOT));
        EXPECT_FALSE(rtm.get_bool_data(RTM_ENV::FINALIZE_FINAL_SNAPSHOT));
        // NUM_BOOL_DATA is one past the last valid code, so it is the smallest value the range
        // check has to refuse.
        EXPECT_EQ(internal_error_of([&] { rtm.get_bool_data(RTM_ENV::NUM_BOOL_DATA); }),
                  "code < RTM_ENV::NUM_BOOL_DATA");

        HOST::journal_clear();
        // The caller owns the engine that comes back, hence the unique_ptr. The atom-modification
        // utility made along with it belongs to the environment instead.
        std::unique_ptr<RTM_UTILITY> first(rtm.create_rtm_utility(nullptr));
        ASSERT_NE(first, nullptr);
        AMM_ATOM_MOD_UTILITY* first_amu = rtm.m_amu;
        EXPECT_EQ(rtm.get_cmp_facade(), t.cmp());
        EXPECT_EQ(rtm.get_atom_netlist(), t.env()->get_atom_netlist());
        EXPECT_EQ(rtm.m_design, t.env()->get_design());
        ASSERT_NE(first_amu, nullptr);
        EXPECT_EQ(first_amu->get_algorithm(), 7);
        // Deleting the engine does not delete the utility: the journal below shows no delete
        // before the second creation.
        first.reset();

        std::unique_ptr<RTM_UTILITY> second(rtm.create_rtm_utility(nullptr));
        // first_amu may dangle by now, so it is compared as an address and not followed. The
        // comparison is sound because the new utility is made while the old one still exists, so
        // the two cannot share an address.
        EXPECT_NE(rtm.get_atom_mod_utility(), first_amu);
        EXPECT_TRUE(second->retime());
        second.reset();
        // The first creation makes the utility, loads the library, finds the factory and calls it.
        // The second makes a new utility, deletes the old one and calls the factory at once, with
        // no load or look-up between. The delete line sits after the second create line, which
        // fixes the order of the replacement.
        EXPECT_EQ(HOST::journal_filtered(names),
                  (std::vector<std::string>{
                      "FITCC_ENV::create_atom_mod_utility_for_algorithm(7, null)", "AMM_ATOM_MOD_UTILITY::create(7)",
                      "thr_drl_load(mesk_rtm)", "thr_drl_find_function(mesk_rtm, rtm_utility_factory)",
                      "rtm_utility_factory(RTM_ENV)",
                      "FITCC_ENV::create_atom_mod_utility_for_algorithm(7, null)", "AMM_ATOM_MOD_UTILITY::create(7)",
                      "AMM_ATOM_MOD_UTILITY::delete(7)", "rtm_utility_factory(RTM_ENV)",
                      "RTM_UTILITY::retime(false, true, false, " + std::to_string(atoms) + ", 0)"}));

        // Location constraints are copied through the design.
        CDB_ATOM_NODE* from = HOST::FITCC_TEST_ENV::atom("l");
        CDB_ATOM_NODE* to = HOST::FITCC_TEST_ENV::atom("r");
        HOST::journal_clear();
        // The journal line carries both atom ids and both flags, so swapped atoms or flags would
        // show. The ids are read from the atoms, as they depend on the design.
        EXPECT_FALSE(rtm.copy_atom_location_constraints(from, to, true, false));
        EXPECT_EQ(HOST::journal_filtered({"FITCC_DESIGN::copy_atom_location_constraints"}),
                  std::vector<std::string>{"FITCC_DESIGN::copy_atom_location_constraints(" +
                                           std::to_string(from->get_id()) + ", " + std::to_string(to->get_id()) +
                                           ", true, false)"});
        // Leaves the journal empty for the end of the block, so the one delete line read next can
        // come only from the environment's destructor.
        HOST::journal_clear();
    }
    // The environment took its utility with it.
    EXPECT_EQ(HOST::journal_filtered({"AMM_ATOM_MOD_UTILITY::delete"}),
              std::vector<std::string>{"AMM_ATOM_MOD_UTILITY::delete(7)"});

    // Unloaded, the library is loaded again at the next use.
    korva_unload_rtm_library();
    // The second unload in a row must do nothing: the list below has a single thr_drl_unload line
    // for the two calls.
    korva_unload_rtm_library();
    KORVA_RTM_ENV again;
    // The engine is not needed; making it is what triggers the load, and the caller has to delete
    // it.
    delete again.create_rtm_utility(nullptr);
    EXPECT_EQ(HOST::journal_filtered({"thr_drl_load", "thr_drl_unload"}),
              (std::vector<std::string>{"thr_drl_unload(mesk_rtm)", "thr_drl_load(mesk_rtm)"}));
    // The library binding outlives any one environment, so it is released here and the next test
    // starts with the library unloaded.
    korva_unload_rtm_library();
}

TEST_F(KorvaExpert, RetimerEngineThatCannotBeMadeIsAnInternalError)
{
    struct ROW {
        const char* fault;
        bool no_env;
        std::string text;
    };
    // The order of the rows matters. The first fails while making the utility, before the library
    // is touched, so the second still finds it unloaded and its load fault can strike. The third
    // gets past the load and fails at the look-up.
    const std::vector<ROW> rows = {
        {"FITCC_ENV::create_atom_mod_utility_for_algorithm", false, "m_amu"},
        {"thr_drl_load", false, "cannot load library 'mesk_rtm': failure injected"},
        {"thr_drl_find_function", false,
         "cannot find function 'rtm_utility_factory' in library 'mesk_rtm': failure injected"},
        {nullptr, true, "env"}, // last: the environment goes
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.text);
        HOST::fault_clear();
        if (row.fault) HOST::fault_inject(row.fault);
        if (row.no_env) t.delete_env();
        // Built outside the error check, even when the environment is gone, so the row also shows
        // that the constructor accepts this and only create_rtm_utility() objects.
        KORVA_RTM_ENV rtm;
        // The delete matters only if the creation wrongly succeeds; then the engine is freed and
        // the missing error fails the comparison.
        EXPECT_EQ(internal_error_of([&] { delete rtm.create_rtm_utility(nullptr); }), row.text);
    }
    HOST::fault_clear();
    // The look-up row may leave the library loaded; unloading is harmless if it is not.
    korva_unload_rtm_library();
}

// ---- snapshot and flow queries -------------------------------------------------------------------

YHD_DESIGN* design() { return YHD_ROOT::get()->get_design(""); }

// A failed ASSERT returns from this helper alone, not from the test that called it, so the test
// goes on with the old snapshot and its own checks then fail too.
void set_snapshot(int index)
{
    ASSERT_TRUE(YHD_DATABASE_UTILS(design()).set_current_snapshot(
        YHD_SNAPSHOT_ENUM(static_cast<YHD_SNAPSHOT::ENUM>(index)), false, false));
}

TEST_F(KorvaExpert, SnapshotQueryAnswersTheRootPartitionsSnapshot)
{
    // Covers each value of the enum, so a new snapshot is tested without a change here.
    for (int i = 0; i < YHD_SNAPSHOT::NUM_VALUES; ++i) {
        set_snapshot(i);
        EXPECT_EQ(get_yhd_snapshot(), i) << YHD_SNAPSHOT::name_of(i);
    }
    // Writes the name straight into the root partition's state, which allows names that
    // set_current_snapshot() could not produce from an enum value.
    YDB_STATE& root = design()->get_top_partition()->get_state(YHD_PARTITION::s_unspecified)->get_ydb_state();
    root.set_snapshot_name("routed");
    EXPECT_EQ(get_yhd_snapshot(), YHD_SNAPSHOT::ROUTED);
    root.set_snapshot_name("bogus");
    // An unknown name reaches the parser and fails there, while an empty one is refused earlier by
    // a condition of its own. The two texts tell the paths apart.
    EXPECT_EQ(internal_error_of([] { get_yhd_snapshot(); }), "Parse error: invalid enum string 'bogus'.");
    root.set_snapshot_name("");
    EXPECT_EQ(internal_error_of([] { get_yhd_snapshot(); }), "!str.empty()");
}

// The early-access flow: the setting at leapfold, the retimer's debugging
// flow after routing, never up to routing; asked anew at every call.
TEST_F(KorvaExpert, EarlyAccessFlowFollowsTheSnapshot)
{
    struct ROW {
        int snapshot;
        const char* setting; // "fit_lpd_force_ea_flow", null for the default
        bool debugging_flow;
        bool expected;
    };
    // At leapfold only the setting counts: its default gives true, and "off" gives false even with
    // the debugging flow on. At retimed and final only the debugging flow counts. Routed with the
    // debugging flow, and planned with the setting on as well, both stay false.
    const std::vector<ROW> rows = {
        {YHD_SNAPSHOT::LEAPFOLD, nullptr, false, true},  {YHD_SNAPSHOT::LEAPFOLD, "off", true, false},
        {YHD_SNAPSHOT::RETIMED, nullptr, false, false},  {YHD_SNAPSHOT::RETIMED, nullptr, true, true},
        {YHD_SNAPSHOT::FINAL, nullptr, true, true},      {YHD_SNAPSHOT::FINAL, nullptr, false, false},
        {YHD_SNAPSHOT::ROUTED, nullptr, true, false},    {YHD_SNAPSHOT::PLANNED, "on", true, false},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(std::string(YHD_SNAPSHOT::name_of(row.snapshot)) + (row.debugging_flow ? " debugging" : ""));
        // Without these two resets a row with a null setting or no debugging flow would inherit
        // the choice of the row before it.
        HOST::cfg_reset();
        HOST::fault_clear();
        if (row.setting) cfg_set_value("fit_lpd_force_ea_flow", row.setting);
        if (row.debugging_flow) HOST::fault_inject("CUT_DEV_TEPI_UTIL::is_plexa_retimer_debugging_flow_enabled");
        set_snapshot(row.snapshot);
        EXPECT_EQ(force_kd_ea_flow(), row.expected);
    }
}

TEST_F(KorvaExpert, RetimerTimingModelsComeFromTheEngine)
{
    HOST::journal_clear();
    const std::vector<TDB_TIMING_MODEL> models = get_retimer_timing_models();
    ASSERT_EQ(models.size(), 2u);
    // The expected lines are built from the models returned, so the test checks that the log
    // agrees with the result without fixing the models' own text.
    std::vector<std::string> expected = {"Retimer timing models:"};
    for (const TDB_TIMING_MODEL& m : models) expected.push_back("    " + m.get_debug_string());
    std::vector<std::string> lines = debug_texts_of("KORVA");
    auto first = std::find(lines.begin(), lines.end(), "Retimer timing models:");
    // Guards the range below: it must start at the heading. Since the range runs to the end of the
    // log, any KORVA line after the models would fail the comparison.
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(std::vector<std::string>(first, lines.end()), expected);
    EXPECT_EQ(count_of(lines, "No retimer timing models defined"), 0);
    // The engine was made with a null report table and deleted again.
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::create_atom_mod_utility_for_algorithm", "AMM_ATOM_MOD_UTILITY::delete"}),
              (std::vector<std::string>{"FITCC_ENV::create_atom_mod_utility_for_algorithm(7, null)",
                                        "AMM_ATOM_MOD_UTILITY::delete(7)"}));
    korva_unload_rtm_library();
}

} // namespace

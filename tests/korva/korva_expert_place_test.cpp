// The placement stage read from the host journal: the pre-processing
// sequence with each failing step stopping it, the progress and the
// regression key of the fitter preparation, the family rules of the port
// translation, and the DSP, RAM, IOPLL and LUTROM steps on small real
// designs. The operations the stage calls have tests of their own.
#include <gtest/gtest.h>
#include "fitcc/trz_facade_host.h"
#include "support/msg_test_support.h"
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "cut_mac_unified_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_incremental_utility.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"
#include "tst.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// The tests compare posted message ids, not texts. The first id must be the sole message of a
// failing IOPLL check. The second is counted after report_pre_trz(): once when a start time was
// set, not at all when the start time is 0.
const uint32_t ID_ILLEGAL_RAW_IOPLL = 18327;
const uint32_t ID_FITTER_PREPARATION_END = 11165;

// rfind with position 0 can match only at the start, so a long journal line is not scanned to its
// end.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The host calls of the stage itself, in order: its profile bins as
// "bin NAME", the netlist cookie left out; per-atom lookups and the
// inner calls of the engines are not listed.
LINES stage_journal()
{
    // Bins are compared by their whole name and a bin missing from this list is silently dropped.
    // A new bin in the stage therefore stays unseen by every sequence below until its name is
    // added here.
    static const std::string stage_bins[] = {
        "KORVA_EXPERT::place_pre_trz", "Process delay chains (2)", "Delay Chain Operations", "MAC Merge Op",
        "MAC Sign Extension", "MAC Loc Check", "Check Netlist Legality", "Add GND Addr lines to RAM",
        "DUP Ram signals", "Prefit Early Retimer Flow", "Port Translation", "Check ALE Legality"};
    // These are prefixes, so "HSSI_" takes both the KD and the KF deskew and "tst_" takes
    // tst_is_regtest_mode(). The tests compare whole sequences, so widening an entry can add lines
    // to expectations throughout the file.
    static const char* const callers[] = {
        "FITCC_VELL_RECOMPILE_UTILITY::", "FDI_TIMING_MODEL::", "FITCC_ENV::report_fitter_status",
        "FITCC_ENV::tdc_is_on", "FITCC_ENV::get_tdc_utility_or_create_if_necessary", "PCC_PERIPH_FLOW::",
        "FITCC_PLL_DELAY_CHAINS_OP::work", "HSSI_", "FITCC_MAC_LOCATION_CHECK::", "FSAC_NETLIST_CHECK_OP::",
        "FITCC_INCREMENTAL_UTILITY::create_postfit_rcf", "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::",
        "FSAC_RAM_DUP_DATA_OP::", "MEM_MANAGER::", "CUT_UTIL::", "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled",
        "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled", "tst_", "FITCC_DESIGN::write_user_location_constraints",
        "FITCC_DESIGN::dump_user_location_constraints", "FITCC_ATOM_MOD_DRC::write_cached", "HDB_NAMESPACE::",
        "MSG_REPORT::get_message_count", "TRZ_FACADE::place"};
    LINES out;
    for (const std::string& l : HOST::journal_lines()) {
        if (starts_with(l, "GEN_PROFILE_BINS::open_with")) {
            // The bin name is the second argument, the text between the first ", " and the next
            // one. A line like "GEN_PROFILE_BINS::open_with(x, MAC Merge Op, y)" gives "MAC Merge
            // Op". A name that itself held ", " would be cut short and then fail the lookup.
            const size_t a = l.find(", ") + 2;
            const std::string bin = l.substr(a, l.find(", ", a) - a);
            if (std::find(std::begin(stage_bins), std::end(stage_bins), bin) != std::end(stage_bins))
                out.push_back("bin " + bin);
            continue;
        }
        if (starts_with(l, "gen_log_cookie(")) {
            // Cutting at the last ", " drops only the final argument, and the closing parenthesis
            // lost with it is put back. "gen_log_cookie(Atom Netlist (Post Pre-Fitter), 5)"
            // becomes "gen_log_cookie(Atom Netlist (Post Pre-Fitter))", the form that report()
            // expects.
            out.push_back(l.substr(0, l.rfind(", ")) + ")");
            continue;
        }
        for (const char* c : callers)
            if (starts_with(l, c)) {
                out.push_back(l);
                // One matching prefix is enough; the break keeps a line from being recorded twice
                // if two prefixes ever overlap.
                break;
            }
    }
    return out;
}

// ---- the sequence of a passing stage on a selvanecrest part ------------------------------

const LINES START = {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()",
                     "FDI_TIMING_MODEL::get_timing_model_async(281, 1, 2, false, false)",
                     "bin KORVA_EXPERT::place_pre_trz", "FITCC_ENV::report_fitter_status(60, 0)"};
// The value in the parentheses is the outcome of the call: the failing case expects the same line
// with false. The DSP, RAM and location lines below carry their outcome the same way, as their
// last value.
const LINES EARLY_LOAD = {"PCC_PERIPH_FLOW::early_place_load(true)"};
// The delay-chain operation makes its IO utility and chain description in
// the default memory segment before the stage opens its bin.
const LINES DELAY_CHAINS = {"MEM_MANAGER::get_default_segment()", "MEM_MANAGER::get_default_segment()",
                            "bin Process delay chains (2)",  "bin Delay Chain Operations",
                            "bin Delay Chain Operations",    "bin Delay Chain Operations",
                            "FITCC_PLL_DELAY_CHAINS_OP::work(0)", "FITCC_ENV::tdc_is_on()"};
// The bin of the location check opens before the check makes its own call, so MACS ends with that
// bin and MAC_CHECK follows. They are separate constants because a failing check keeps all of MACS
// and changes only the line after it.
const LINES MACS = {"bin MAC Merge Op", "bin MAC Sign Extension", "bin MAC Loc Check"};
const LINES MAC_CHECK = {"FITCC_MAC_LOCATION_CHECK::check_legality(last, true, true)"};
// Grounding comes before duplication and each opens its bin first. A grounding failure must
// therefore leave no trace of the "DUP Ram signals" bin.
const LINES RAMS = {"bin Add GND Addr lines to RAM", "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work(0, true)",
                    "bin DUP Ram signals", "FSAC_RAM_DUP_DATA_OP::work(true)"};
// The guard check comes after the RAM steps and before the stop requested by
// debug_stop_after_prefit, so a run that stops there still shows this line.
const LINES GUARDS = {"MEM_MANAGER::check_memory_guards()"};
// The first value is 0 on a pass and also when the failure is injected; it is 1 when two atoms
// really are assigned to one site, as InvalidLocationAssignmentsStopThePreparation shows.
const LINES LOCATIONS = {"CUT_UTIL::validate_location_assignments(0, true)"};
// The closing report; only a passing preparation asks for the error count.
LINES report(bool ok)
{
    // The report follows failed steps too, which is why the failing preparations below end in
    // report(false). The one run without it is the fast recompile that skips the fitter for every
    // partition.
    LINES r = {"tst_is_regtest_mode()",
               "FITCC_DESIGN::write_user_location_constraints_to_db(0)",
               "FITCC_ATOM_MOD_DRC::write_cached_atom_mod_info(null)",
               "HDB_NAMESPACE::post_process_wildcard(false)",
               "gen_log_cookie(Atom Netlist (Post Pre-Fitter))",
               "FITCC_ENV::report_fitter_status(100, 0)"};
    if (ok) r.push_back("MSG_REPORT::get_message_count(default, 0)");
    return r;
}
// The placer, its postlude asking for regression mode, then (on this
// family) the port translation.
const LINES PLACER = {"TRZ_FACADE::place()", "tst_is_regtest_mode()", "bin Port Translation"};
// These constants are built at run time in the order they are written, so this sum must stay below
// all of its parts. Moved above one of them, it would join a vector not yet constructed.
const LINES PASSING_PREP = START + EARLY_LOAD + DELAY_CHAINS + MACS + MAC_CHECK + RAMS + GUARDS + LOCATIONS;

// A design with a RAM whose upper address lines nothing drives, besides
// the small design's pins, LUT and register.
void design_with_ram(HOST::NETLIST_BUILDER& b)
{
    T_ENV::small_design(b);
    CDB_ATOM_NODE* ram = b.atom("ram", "mem");
    CDB_ATOM_NODE* addr = b.input("addr0");
    // Only bit 0 of the port A address gets a driver. All other address bits of both ports stay
    // open, which is what the grounding step is expected to find.
    HOST::NETLIST_BUILDER::connect(b.out(addr), b.in(ram, DB_IPORT_PORTAADDR, 0));
}

// The DSP sites of the current part.
int dsp_sites()
{
    // This reads the current device, so make() has to have selected a part before the call. A part
    // without the DSP element yields 0, and the caller asserts a positive count so that its cases
    // are not built from nothing.
    const DEV_ELEMENT_DESC* dsp = DMGR_UTILITY::get_current_device()->get_basic_info()->get_element_by_enum(DEV_ELEMENT_DSP);
    return dsp ? dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT) : 0;
}

// Multiply blocks on one shared clock, or each on a clock of its own.
T_ENV::BUILD mac_design(int macs, bool shared_clock)
{
    // The captures are by value because the returned function runs after mac_design() has
    // returned, when its parameters are gone.
    return [macs, shared_clock](HOST::NETLIST_BUILDER& b) {
        // The shared input is made in both variants. With separate clocks it simply drives
        // nothing, and the others are named "clk0", "clk1" and so on, so no name is used twice.
        CDB_ATOM_NODE* shared = b.input("clk");
        for (int k = 0; k < macs; ++k) {
            CDB_ATOM_NODE* mac = b.atom("mac", "mac" + std::to_string(k));
            CDB_ATOM_NODE* clk = shared_clock ? shared : b.input("clk" + std::to_string(k));
            HOST::NETLIST_BUILDER::connect(b.out(clk), b.in(mac, DB_IPORT_CLK));
        }
    };
}

// The number of blocks is computed from the site count at run time, so the cases are written
// inside the test and not in a constant table.
struct DSP_CASE {
    const char* what;
    int macs;
    bool shared_clock;
};

// The fixture for every test here. The regression-mode state set through the tst functions lives
// outside the fixture, so it is reset on both sides of a test; otherwise a mode or key set by one
// test would reach the next one.
class KorvaPlace : public KORVA_TEST::EXPERT_TEST {
protected:
    void SetUp() override
    {
        KORVA_TEST::EXPERT_TEST::SetUp();
        HOST::tst_reset();
    }

    void TearDown() override
    {
        KORVA_TEST::EXPERT_TEST::TearDown();
        HOST::tst_reset();
    }

    // A fresh environment, placer facade and expert on the small part of a
    // family; the journal and messages start after it.
    void make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design,
              std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        // Tests call this once per case, often in a loop. Atom pointers taken before a call belong
        // to the earlier environment, so they have to be looked up again after it.
        make_expert(family, build, std::move(assignments), true);
    }

    // Call this after make(), because it installs the utility into the environment that make()
    // created. m_reuse keeps ownership and the environment receives a bare pointer, so m_reuse
    // must stay alive as long as the environment uses it.
    void install_reuse()
    {
        m_reuse = std::make_unique<FITCC_INCREMENTAL_UTILITY>(false);
        HOST::install_netlist_reuse_utility(m_env->env(), m_reuse.get());
    }

    FITCC_ENV* env() const { return m_env->env(); }
};

// ---- the sequence, each failing step in turn ------------------------------------------------

TEST_F(KorvaPlace, EachFailingStepEndsThePreparationAndSkipsThePlacer)
{
    // The base makes the inner braces of each entry: the description, the family, the settings,
    // the call made to fail and the expected journal. The two members declared here follow after
    // the inner braces.
    struct CASE : JOURNAL_CASE {
        bool reuse; // a netlist-reuse utility is installed
        bool result;
    };
    const DEV_FAMILY_ENUM SC = DEV_FAMILY_SELVANECREST;
    // This ends with the bin of the location check but before the check's own line, so each case
    // below can append either the passing or the failing outcome.
    const LINES prep_to_macs = START + EARLY_LOAD + DELAY_CHAINS + MACS;
    // An empty fault name injects nothing. Each failing case lists the calls up to the failing
    // one, then the report, and no placer. Three results need care: the debug stop returns false
    // although no step failed, a failing placer still has report(true) before it because the
    // preparation passed, and the recompile skip returns true after a single call. A failing delay
    // chain uses DELAY_CHAINS whole, since its work line shows no outcome and tdc_is_on() is still
    // asked.
    const CASE cases[] = {
        {{"every step passes", SC, {}, "", PASSING_PREP + report(true) + PLACER}, false, true},
        {{"the periphery flow's early placement does not load", SC, {}, "PCC_PERIPH_FLOW::early_place_load",
          START + LINES{"PCC_PERIPH_FLOW::early_place_load(false)"} + report(false)},
         false, false},
        {{"the PLL delay chains fail", SC, {}, "FITCC_PLL_DELAY_CHAINS_OP::work",
          START + EARLY_LOAD + DELAY_CHAINS + report(false)},
         false, false},
        {{"the DSP location check fails", SC, {}, "FITCC_MAC_LOCATION_CHECK::check_legality",
          prep_to_macs + LINES{"FITCC_MAC_LOCATION_CHECK::check_legality(last, true, false)"} + report(false)},
         false, false},
        {{"the prefit netlist check fails", SC, {"enable_kf_prefit_netlist_check=on"},
          "FSAC_NETLIST_CHECK_OP::netlist_is_ok",
          prep_to_macs + MAC_CHECK +
              LINES{"bin Check Netlist Legality", "FSAC_NETLIST_CHECK_OP::netlist_is_ok(false)"} + report(false)},
         false, false},
        {{"the reuse utility's constraints cannot be written", SC, {}, "FITCC_INCREMENTAL_UTILITY::create_postfit_rcf",
          prep_to_macs + MAC_CHECK + LINES{"FITCC_INCREMENTAL_UTILITY::create_postfit_rcf()"} + report(false)},
         true, false},
        {{"grounding RAM address lines fails", SC, {}, "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work",
          prep_to_macs + MAC_CHECK +
              LINES{"bin Add GND Addr lines to RAM", "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work(0, false)"} +
              report(false)},
         false, false},
        {{"duplicating RAM data fails", SC, {}, "FSAC_RAM_DUP_DATA_OP::work",
          prep_to_macs + MAC_CHECK +
              LINES{"bin Add GND Addr lines to RAM", "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP::work(0, true)",
                    "bin DUP Ram signals", "FSAC_RAM_DUP_DATA_OP::work(false)"} +
              report(false)},
         false, false},
        {{"the settings stop after prefit", SC, {"debug_stop_after_prefit=on"}, "",
          prep_to_macs + MAC_CHECK + RAMS + GUARDS + report(false)},
         false, false},
        {{"a location assignment is invalid", SC, {}, "CUT_UTIL::validate_location_assignments",
          prep_to_macs + MAC_CHECK + RAMS + GUARDS + LINES{"CUT_UTIL::validate_location_assignments(0, false)"} +
              report(false)},
         false, false},
        {{"the placer fails", SC, {}, "TRZ_FACADE::place",
          PASSING_PREP + report(true) + LINES{"TRZ_FACADE::place()", "tst_is_regtest_mode()"}},
         false, false},
        {{"fast recompile skips the fitter for every partition", SC, {},
          "FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter",
          {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()"}},
         false, true},
        {{"early retiming in the pre-processing", SC, {"early_retiming_in_place_pre_trz=on"}, "",
          PASSING_PREP +
              LINES{"bin Prefit Early Retimer Flow", "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(false)"} +
              report(true) + PLACER},
         false, true},
        {{"early retiming and depopulation", SC, {"early_retiming_in_place_pre_trz=on", "skip_early_depop=off"}, "",
          PASSING_PREP +
              LINES{"bin Prefit Early Retimer Flow", "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(false)",
                    "CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(false)"} +
              report(true) + PLACER},
         false, true},
        {{"depopulation without early retiming does not run", SC, {"skip_early_depop=off"}, "",
          PASSING_PREP + report(true) + PLACER},
         false, true},
    };
    for (const CASE& c : cases) {
        JOURNAL_RUN run;
        // The lambdas capture the case by reference. That holds because run_journal_case() is
        // called in the same loop iteration; storing the run for later would leave the references
        // dangling.
        run.arrange = [&] {
            cfg_set_on("host_debug_messages");
            make(c.family);
            // The utility goes in after make(), since it needs the new environment, and before
            // place(), which is what must notice it. With it installed, the constraints step
            // appears between the DSP check and the RAM steps.
            if (c.reuse) install_reuse();
        };
        run.act = [&] { EXPECT_EQ(m_expert->place(), c.result); };
        run.journal = [] { return stage_journal(); };
        // This applies to the failing cases as well: a step that leaves early must still close
        // every profile bin and flow it opened. The bins left open are printed when it does not.
        run.check = [] {
            EXPECT_TRUE(HOST::profile_bins_balanced()) << testing::PrintToString(HOST::profile_bins_open());
            EXPECT_TRUE(HOST::trz_open_flows().empty());
        };
        run_journal_case(c, run);
    }
}

// ---- families --------------------------------------------------------------------------------

// Vintrel parts translate ports before placement, selvanecrest parts
// after a successful placement, gorsel parts not at all (the early call
// does nothing there and placement does not call it again). Gorsel does
// not ground RAM address lines unless asked.
TEST_F(KorvaPlace, PortTranslationAndRamGroundingFollowTheFamily)
{
    enum WHEN { BEFORE, AFTER, NEVER };
    struct CASE {
        DEV_FAMILY_ENUM family;
        WHEN translation;
        bool ground_ram_addresses;
    };
    // The expected position of the translation and the expected count of the grounding bin, per
    // family. Only gorsel differs on grounding, and both vintrel families behave alike.
    const CASE cases[] = {{DEV_FAMILY_SELVANECREST, AFTER, true},
                          {DEV_FAMILY_GORSEL, NEVER, false},
                          {DEV_FAMILY_VINTREL, BEFORE, true},
                          {DEV_FAMILY_VINTREL_II, BEFORE, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(dstr_get_debug_string(c.family));
        make(c.family);
        EXPECT_TRUE(m_expert->place());
        const LINES j = stage_journal();
        const auto placer = std::find(j.begin(), j.end(), "TRZ_FACADE::place()");
        // The positions below are measured against the placer line, so the test cannot go on
        // without it.
        ASSERT_NE(placer, j.end());
        const auto translation = std::find(j.begin(), j.end(), "bin Port Translation");
        // The count is needed besides the order checks. If the bin were missing, translation would
        // be the end of the journal, which lies after the placer, and the AFTER comparison would
        // pass on its own.
        EXPECT_EQ(count_of(j, "bin Port Translation"), c.translation == NEVER ? 0 : 1);
        if (c.translation == BEFORE) { EXPECT_LT(translation - j.begin(), placer - j.begin()); }
        if (c.translation == AFTER) { EXPECT_GT(translation - j.begin(), placer - j.begin()); }
        EXPECT_EQ(count_of(j, "bin Add GND Addr lines to RAM"), c.ground_ram_addresses ? 1 : 0);
    }
}

// Which transmitter deskew runs, by family, when the timing utility is on
// and the deskew has something to work on.
TEST_F(KorvaPlace, TransmitterDeskewFollowsTheFamily)
{
    struct CASE {
        DEV_FAMILY_ENUM family;
        LINES deskew;
    };
    // Both vintrel families expect the same lines. This deskew asks for the timing utility between
    // a successful init and its work, while the KD deskew of gorsel shows no such request.
    const LINES kf = {"HSSI_KF_TX_DESKEW_OP::HSSI_KF_TX_DESKEW_OP(true)", "HSSI_KF_TX_DESKEW_OP::init(true)",
                      "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 2, 6, false, false, false, false, null, "
                      "false, false)",
                      "HSSI_KF_TX_DESKEW_OP::work(true)"};
    const CASE cases[] = {
        {DEV_FAMILY_SELVANECREST, {}},
        {DEV_FAMILY_GORSEL,
         {"HSSI_KD_TX_DESKEW_OP::HSSI_KD_TX_DESKEW_OP(true, true)", "HSSI_KD_TX_DESKEW_OP::init(true)",
          "HSSI_KD_TX_DESKEW_OP::work(true)"}},
        {DEV_FAMILY_VINTREL, kf},
        {DEV_FAMILY_VINTREL_II, kf},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(dstr_get_debug_string(c.family));
        make(c.family);
        // Injecting on the two init calls is how the test gives the deskew something to work on:
        // the expected lines show init(true) followed by work(true). It is done after make() and
        // cleared after the call, so building the next case's environment is not affected.
        HOST::fault_inject_list("HSSI_KD_TX_DESKEW_OP::init,HSSI_KF_TX_DESKEW_OP::init");
        EXPECT_TRUE(m_expert->process_delay_chains_after_regpacking());
        HOST::fault_clear();
        LINES deskew;
        // The step may log other calls that stage_journal() keeps, such as bins. Only the deskew
        // lines and the request for the timing utility are compared here.
        for (const std::string& l : stage_journal())
            if (starts_with(l, "HSSI_") || starts_with(l, "FITCC_ENV::get_tdc")) deskew.push_back(l);
        EXPECT_EQ(deskew, c.deskew);
    }
}

// The deskew setting is read once, the first time the deskew step is
// reached; with it off only the KD deskew of the gorsel family runs.
TEST_F(KorvaPlace, DeskewSettingIsReadOnceAndSparesTheGorselDeskew)
{
    // The setting has to be off before the first call that reaches the deskew step, because the
    // value read there is the one that stays in force.
    cfg_set_off("korva_enable_hssi_kf_tx_deskew_op_post_fpp");
    HOST::fault_inject_list("HSSI_KD_TX_DESKEW_OP::init,HSSI_KF_TX_DESKEW_OP::init");
    make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(m_expert->process_delay_chains_after_regpacking());
    // Switching the setting on after the first call must have no effect: the step already holds
    // the value it read.
    cfg_set_on("korva_enable_hssi_kf_tx_deskew_op_post_fpp");
    EXPECT_TRUE(m_expert->process_delay_chains_after_regpacking());
    make(DEV_FAMILY_GORSEL);
    EXPECT_TRUE(m_expert->process_delay_chains_after_regpacking());
    LINES deskew;
    for (const std::string& l : HOST::journal_lines())
        if (starts_with(l, "HSSI_")) deskew.push_back(l);
    EXPECT_EQ(deskew, (LINES{"HSSI_KD_TX_DESKEW_OP::HSSI_KD_TX_DESKEW_OP(true, true)",
                             "HSSI_KD_TX_DESKEW_OP::init(true)", "HSSI_KD_TX_DESKEW_OP::work(true)"}));
}

// ---- closing the preparation ------------------------------------------------------------------

TEST_F(KorvaPlace, PreparationReportsProgressElapsedTimeAndTheRegressionKey)
{
    // ok is what the caller passes to report_pre_trz() as the outcome of the steps, while result
    // is what comes back. They differ in the last case, where a posted error turns a passing
    // outcome into a failure.
    struct CASE {
        const char* what;
        bool regtest;
        const char* key_before; // "" leaves the key unset
        bool ok;
        bool error_posted_during_preparation;
        const char* key_after;
        bool result;
    };
    // The key is rewritten only in regression mode and only when it reads "ON". It then becomes
    // "SUCCESS" or "FAILED" after the final result, not after the outcome passed in: with ok true
    // and an error posted, the key ends as "FAILED".
    const CASE cases[] = {
        {"outside regression mode the key stays", false, "ON", true, false, "ON", true},
        {"success", true, "ON", true, false, "SUCCESS", true},
        {"failure", true, "ON", false, false, "FAILED", false},
        {"a key that is not ON is left alone", true, "OFF", true, false, "OFF", true},
        {"an unset key is not written", true, "", false, false, "", false},
        {"an error posted while every step passed fails the stage", true, "ON", true, true, "FAILED", false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_SELVANECREST);
        // SetUp() runs once for the whole loop, so the key written by the previous case has to be
        // removed here. Without this the unset-key case would find a leftover value.
        HOST::tst_reset();
        HOST::tst_set_regtest_mode(c.regtest);
        if (*c.key_before) tst_set_value("General Section", "YFIT_PREP_STATUS", c.key_before);
        // A start time other than 0 is what makes the report post its closing message with the
        // elapsed time; the test for a zero start time expects none.
        m_expert->set_start_time(gen_get_current_time_seconds());
        // The error is posted after make(), which starts the messages afresh; posted earlier, it
        // would not be counted by the report.
        if (c.error_posted_during_preparation) msg_post(MSG_KORVA::E::FAIL(), nullptr);
        HOST::journal_clear();

        EXPECT_EQ(m_expert->report_pre_trz(c.ok), c.result);
        // An unset key reads back as an empty string, so the unset-key case can use "" both for
        // the state before and for the state after.
        EXPECT_EQ(tst_get_value("General Section", "YFIT_PREP_STATUS"), c.key_after);
        // The progress reaches 100 in the failing cases too: it says that the preparation has
        // ended, not that it passed.
        EXPECT_EQ(env()->get_last_fitter_status_percent(), 100);
        EXPECT_EQ(env()->get_last_fitter_status_stage(), 0);
        // The report uses up the start time and sets it back to 0, so a second report without a
        // new start would have no elapsed time to give.
        EXPECT_EQ(m_expert->get_start_time(), 0);
        const std::vector<uint32_t> ids = posted_ids();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), ID_FITTER_PREPARATION_END), 1);
        const LINES debug = debug_texts();
        // The complaint is for an error that the outcome did not reflect. The plain failure case
        // passes false, so nothing is printed there.
        EXPECT_EQ(count_of(debug, "BAD: error messages were issued but fitter flow control was not updated!"),
                  c.error_posted_during_preparation ? 1 : 0);
    }
}

TEST_F(KorvaPlace, LateErrorNoticeIsPrintedOnceAndNoTimeWithoutAStart)
{
    make(DEV_FAMILY_SELVANECREST);
    msg_post(MSG_KORVA::E::FAIL(), nullptr);
    // A start time of 0 means that none was taken. The report must then leave out the closing
    // message, which the count of 0 at the end confirms.
    m_expert->set_start_time(0);
    EXPECT_FALSE(m_expert->report_pre_trz(true));
    EXPECT_FALSE(m_expert->report_pre_trz(true));
    const LINES debug = debug_texts();
    // Two reports give two "BAD" lines, but the warning block with its description appears once,
    // because it is guarded by a flag that the first report sets.
    EXPECT_EQ(count_of(debug, "BAD: error messages were issued but fitter flow control was not updated!"), 2);
    EXPECT_EQ(count_of(debug, "****** HACK WARNING ******"), 1);
    EXPECT_EQ(count_of(debug, "\tDescription: TDB netlist builds catch read_sdc errors."), 1);
    const std::vector<uint32_t> ids = posted_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ID_FITTER_PREPARATION_END), 0);
}

TEST_F(KorvaPlace, PreFitLocationConstraintsAreDumpedIntoTheOutputFolderOnRequest)
{
    cfg_set_on("fitcc_dump_pre_fit_user_location_constraints");
    make(DEV_FAMILY_SELVANECREST);
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    // The site comes from the part's own tables and not from a fixed name, so the test does not
    // depend on the layout of the part. "r" is the register of the small design, hence a flip-flop
    // site.
    const uint32_t site = die->get_place_info()->get_gids_of_type(DEV_ELEMENT_FF).front();
    const std::string site_name = die->get_place_info()->get_place_block(site)->get_name();
    ASSERT_TRUE(HOST::assignment_set_instance("r", "NODE_LOCATION", site_name));
    EXPECT_TRUE(m_expert->report_pre_trz(true));
    std::ifstream in(gen_get_project_output_directory() + "/fitcc_pre_fit_user_location_constraints.echo");
    std::string line;
    // Reading the first line also fails when the file could not be opened, so this one assertion
    // covers a missing file and an empty one.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "r " + site_name);
    EXPECT_EQ(count_of(debug_texts(), "Dumping pre-fit user location constraints..."), 1);
}

// ---- the steps on small real designs -----------------------------------------------------------

// Two atoms assigned to one site, and a name that is no site, fail the
// location check of the pre-processing.
TEST_F(KorvaPlace, InvalidLocationAssignmentsStopThePreparation)
{
    struct CASE {
        const char* what;
        bool same_site_twice;
        bool expect_ok;
    };
    for (const CASE& c : {CASE{"one atom per site", false, true}, CASE{"two atoms on one site", true, false}}) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_SELVANECREST);
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        // The first LUT site and the first flip-flop site are two different places. In the
        // clashing case the register "r" is given the LUT site that "l" already holds, and both
        // assignments are accepted here; the clash is found only by the preparation.
        const uint32_t lut_site = place->get_gids_of_type(DEV_ELEMENT_LCELL_COMB).front();
        const uint32_t ff_site = place->get_gids_of_type(DEV_ELEMENT_FF).front();
        ASSERT_TRUE(HOST::assignment_set_instance("l", "NODE_LOCATION", place->get_place_block(lut_site)->get_name()));
        ASSERT_TRUE(HOST::assignment_set_instance(
            "r", "NODE_LOCATION", place->get_place_block(c.same_site_twice ? lut_site : ff_site)->get_name()));
        // Only the preparation is run, so the result cannot be blurred by the placer.
        EXPECT_EQ(m_expert->place_pre_trz(), c.expect_ok);
        const LINES j = stage_journal();
        // One clash is reported as 1 with a false outcome, the legal assignment as 0 with true.
        // The whole line is compared, so both values are checked at once.
        EXPECT_EQ(count_of(j, c.expect_ok ? "CUT_UTIL::validate_location_assignments(0, true)"
                                          : "CUT_UTIL::validate_location_assignments(1, false)"),
                  1);
    }
    // A new environment drops the assignments of the loop, leaving the unknown site name as the
    // only reason to fail.
    make(DEV_FAMILY_SELVANECREST);
    ASSERT_TRUE(HOST::assignment_set_instance("r", "NODE_LOCATION", "NOWHERE_X99_Y99_N0"));
    EXPECT_FALSE(m_expert->place_pre_trz());
}

TEST_F(KorvaPlace, RamAddressLinesWithoutADriverAreGrounded)
{
    make(DEV_FAMILY_SELVANECREST, design_with_ram);
    ASSERT_TRUE(m_expert->process_rams());
    CDB_ATOM_NODE* ram = T_ENV::atom("mem");
    ASSERT_NE(ram, nullptr);
    // An address terminal that is neither driven nor grounded adds to neither counter, so one that
    // was overlooked shows up as a total that is too low.
    int grounded = 0, driven = 0;
    for (CDB_ATOM_ITERM* in : ram->iterms()) {
        const DB_INPUT_PORT_TYPE t = in->get_port_type();
        // Grounding must touch address terminals only. Every other terminal of the RAM was left
        // open by the design and has to be open still; the port name is printed for one that is
        // not.
        if (t != DB_IPORT_PORTAADDR && t != DB_IPORT_PORTBADDR) {
            EXPECT_FALSE(in->is_connected()) << in->get_wysiwyg_port_name();
            continue;
        }
        if (in->has_source())
            ++driven;
        else if (in->is_tied_to_gnd())
            ++grounded;
    }
    EXPECT_EQ(driven, 1);
    // The two ports have 20 address terminals between them. One is driven by "addr0", which leaves
    // 19 to be tied to ground.
    EXPECT_EQ(grounded, 19);

    // An ECO compile that skips the placer runs neither RAM operation.
    make(DEV_FAMILY_SELVANECREST, design_with_ram);
    m_expert->set_skip_trz(true);
    EXPECT_TRUE(m_expert->process_rams());
    EXPECT_EQ(stage_journal(), LINES{});
    EXPECT_FALSE(T_ENV::atom("mem")->get_input_term_by_type(DB_IPORT_PORTBADDR)->is_connected());
}

// The DSP merge: project option 818 skips the merge and the location
// check; the settings skip each part on its own.
TEST_F(KorvaPlace, DspMergeStepsFollowTheOptionAndSettings)
{
    // The bins and the check's own call are stated apart, because the expected journal is the bins
    // followed by the call only when location_check is set.
    struct CASE {
        const char* what;
        bool disable_merge_option;
        LINES settings;
        LINES bins;
        bool location_check;
    };
    const CASE cases[] = {
        {"everything runs", false, {}, MACS, true},
        {"option 818 skips merge and location check", true, {}, {"bin MAC Sign Extension"}, false},
        {"the merge setting skips only the merge", false, {"fitcc_mac_merge_skip=on"},
         {"bin MAC Sign Extension", "bin MAC Loc Check"}, true},
        {"the width setting skips the sign extension", false, {"fsac_mac_width_adjust_skip=on"},
         {"bin MAC Merge Op", "bin MAC Loc Check"}, true},
        {"the location-check setting skips the check", false, {"fitcc_mac_location_check_skip=on"},
         {"bin MAC Merge Op", "bin MAC Sign Extension"}, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings outlive a case, so they are reset before the next one; otherwise the merge skip
        // of the third case would still hold in the fourth.
        HOST::cfg_reset();
        for (const std::string& s : c.settings) ASSERT_TRUE(HOST::cfg_set_from_text(s, nullptr));
        std::vector<HOST::DESIGN_ASSIGNMENT> a;
        // The option is given as a project assignment, with the first field left empty, and is
        // therefore part of the design that make() builds. The settings of the other cases are
        // configuration text.
        if (c.disable_merge_option) a.push_back({"", "DISABLE_DSP_BLOCK_MERGE", "ON"});
        make(DEV_FAMILY_SELVANECREST, T_ENV::small_design, a);
        EXPECT_TRUE(m_expert->merge_macs());
        EXPECT_EQ(stage_journal(), c.location_check ? c.bins + MAC_CHECK : c.bins);
    }
}

// A merge that does not fit stops the stage before the sign extension and
// the location check.
TEST_F(KorvaPlace, AMergeThatDoesNotFitStopsBeforeTheSignExtension)
{
    // This first environment exists only to make a part current, so that dsp_sites() has something
    // to read. The loop builds the real designs.
    make(DEV_FAMILY_SELVANECREST);
    const int sites = dsp_sites();
    ASSERT_GT(sites, 0);
    // Blocks on one clock can pair up in a site, while blocks on clocks of their own cannot. With
    // 3 sites, 7 blocks on a shared clock need 4 sites, and so do 4 blocks on separate clocks:
    // each case is over the limit by the smallest amount.
    for (const DSP_CASE& c : {DSP_CASE{"one pair too many", 2 * sites + 1, true},
                              DSP_CASE{"one unpaired block too many", sites + 1, false}}) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_SELVANECREST, mac_design(c.macs, c.shared_clock));
        EXPECT_FALSE(m_expert->merge_macs());
        // Comparing the whole journal shows that neither the sign-extension bin nor the
        // location-check bin was opened after the failed merge.
        EXPECT_EQ(stage_journal(), LINES{"bin MAC Merge Op"});
        EXPECT_EQ(count_of(debug_texts(), "skipping FSAC_MAC_LOCATION_CHECK('last')"), 1);
    }
}

// A signed operand whose top bit nothing drives cannot be extended: the
// stage stops after the sign extension, without the location check.
TEST_F(KorvaPlace, ASignExtensionThatFailsStopsBeforeTheLocationCheck)
{
    make(DEV_FAMILY_SELVANECREST, [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* mac = b.atom("mac", "mac0");
        CUT_MAC_UNIFIED_UTIL util;
        util.set_basic_mode(mac, CDB_MAC_MODE_M18X18_FULL);
        util.set_signed_input_port(mac, DB_IPORT_MAC_AX, true);
        // A width of 10 makes bit 9 the sign bit. The loop below drives bits 0 to 8, so exactly
        // the bit that would have to be copied upwards has no source.
        util.set_input_port_width(mac, DB_IPORT_MAC_AX, 10);
        for (uint16_t k = 0; k < 9; ++k)
            HOST::NETLIST_BUILDER::connect(b.out(b.input("x" + std::to_string(k))), b.in(mac, DB_IPORT_MAC_AX, k));
    });
    EXPECT_FALSE(m_expert->merge_macs());
    EXPECT_EQ(stage_journal(), (LINES{"bin MAC Merge Op", "bin MAC Sign Extension"}));
    EXPECT_EQ(count_of(debug_texts(), "skipping FSAC_MAC_LOCATION_CHECK('last')"), 1);
}

TEST_F(KorvaPlace, RawIopllNeedsBothClockPortsConnected)
{
    struct CASE {
        const char* what;
        DEV_FAMILY_ENUM family;
        bool option_619;
        bool refclk, fbclk;
        const char* setting;
        bool legal;
    };
    // The check can fail only when the family is one of the two vintrel ones, option 619 is on,
    // raw IOPLLs are not allowed by the setting, and a port is open. The later cases leave both
    // ports open and remove one of the other conditions at a time, so each condition is shown to
    // matter.
    const CASE cases[] = {
        {"both ports connected", DEV_FAMILY_VINTREL_II, true, true, true, nullptr, true},
        {"feedback port unconnected", DEV_FAMILY_VINTREL_II, true, true, false, nullptr, false},
        {"reference port unconnected", DEV_FAMILY_VINTREL, true, false, true, nullptr, false},
        {"raw IOPLLs allowed", DEV_FAMILY_VINTREL, true, false, false, "allow_raw_iopll_wysiwyg=on", true},
        {"the check is off without option 619", DEV_FAMILY_VINTREL_II, false, false, false, nullptr, true},
        {"other families are not checked", DEV_FAMILY_SELVANECREST, true, false, false, nullptr, true},
        {"other families are not checked", DEV_FAMILY_GORSEL, true, false, false, nullptr, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The permission given by the raw-IOPLL case must not last into the cases after it, which
        // would then pass for the wrong reason.
        HOST::cfg_reset();
        if (c.setting) { ASSERT_TRUE(HOST::cfg_set_from_text(c.setting, nullptr)); }
        std::vector<HOST::DESIGN_ASSIGNMENT> a;
        if (c.option_619) a.push_back({"", "ENABLE_IOPLL_LEGALITY_CHECK", "ON"});
        make(c.family,
             [&](HOST::NETLIST_BUILDER& b) {
                 // One input serves both ports. The check is about whether each port is connected,
                 // so a shared source still counts as legal.
                 CDB_ATOM_NODE* ref = b.input("ref");
                 CDB_ATOM_NODE* pll = b.atom("iopll", "top_pll");
                 if (c.refclk) HOST::NETLIST_BUILDER::connect(b.out(ref), b.in(pll, DB_IPORT_REFCLK));
                 if (c.fbclk) HOST::NETLIST_BUILDER::connect(b.out(ref), b.in(pll, DB_IPORT_FBCLK));
             },
             a);
        EXPECT_EQ(m_expert->process_pelk_iopll_es_fix_legality(), c.legal);
        const std::vector<uint32_t> ids = posted_ids();
        if (c.legal) {
            // A legal PLL must be silent: a true result together with a posted message would fail
            // here.
            EXPECT_TRUE(ids.empty());
        } else {
            // This stops the test unless there is exactly one message, because the next line reads
            // the first captured message without looking at how many there are.
            ASSERT_EQ(ids, std::vector<uint32_t>{ID_ILLEGAL_RAW_IOPLL});
            EXPECT_NE(HOST::msg_captured()[0].text.find("top_pll"), std::string::npos);
        }
    }
}

// ---- the LUTROM fix-up -----------------------------------------------------------------------------

// LUTRAM cells the fitter made in ROM mode lose the data and address
// connections; others keep them.
void design_with_lutroms(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* d = b.input("d");
    CDB_ATOM_NODE* we = b.input("we");
    // Each cell gets three connections that the fix-up may remove, on data in, port A address and
    // port B address, and one on the clock that it must leave. The flags vary only the write and
    // read enables, so differences between cells come from those and from the name.
    auto cell = [&](const std::string& name, bool we_driven, bool re_tied_low) {
        CDB_ATOM_NODE* m = b.atom("lutram", name);
        HOST::NETLIST_BUILDER::connect(b.out(d), b.in(m, DB_IPORT_PORTADATAIN));
        HOST::NETLIST_BUILDER::connect(b.out(d), b.in(m, DB_IPORT_PORTAADDR));
        HOST::NETLIST_BUILDER::connect(b.out(d), b.in(m, DB_IPORT_PORTBADDR, 1));
        HOST::NETLIST_BUILDER::connect(b.out(d), b.in(m, DB_IPORT_CLK));
        if (we_driven) HOST::NETLIST_BUILDER::connect(b.out(we), b.in(m, DB_IPORT_PORTAWE));
        if (re_tied_low) CDB_ATOM_MUTATOR::set_tie(b.in(m, DB_IPORT_PORTBRE), CDB_ATOM_ITERM::TIE_GND);
    };
    cell("rom~FITTER_CREATED_MLAB_CELL0", false, false);     // write enable undriven: fixed
    cell("rom~FITTER_CREATED_MLAB_CELL1", true, true);       // driven, read enable low: fixed
    cell("ram~FITTER_CREATED_MLAB_CELL2", true, false);      // driven, read enable free: kept
    cell("user_lutram", false, false);                       // not made by the fitter: kept
}

// This counts connected terminals on the data and address ports alone. An untouched cell of
// design_with_lutroms() gives 3 and a fixed one 0; the clock is left out and is checked
// separately.
int connected_data_ports(const char* name)
{
    int n = 0;
    for (CDB_ATOM_ITERM* in : T_ENV::atom(name)->iterms()) {
        const DB_INPUT_PORT_TYPE t = in->get_port_type();
        if ((t == DB_IPORT_PORTADATAIN || t == DB_IPORT_PORTAADDR || t == DB_IPORT_PORTBADDR) && in->is_connected()) ++n;
    }
    return n;
}

TEST_F(KorvaPlace, LutromFixupDisconnectsFitterMadeRomCells)
{
    // The resynthesis option has to be part of the design before the first fix-up call, because
    // that call settles whether the fix-up is done at all.
    make(DEV_FAMILY_SELVANECREST, design_with_lutroms, {{"", "PHYSICAL_RESYNTHESIS", "ON"}});
    EXPECT_TRUE(m_expert->lutrom_fixup_after_watm());
    EXPECT_EQ(connected_data_ports("rom~FITTER_CREATED_MLAB_CELL0"), 0);
    EXPECT_EQ(connected_data_ports("rom~FITTER_CREATED_MLAB_CELL1"), 0);
    // This cell carries the fitter's name mark but has a driven write enable and a free read
    // enable, so the name alone does not make a cell count as ROM. The user cell shows the
    // reverse: an undriven write enable without the mark is not enough either.
    EXPECT_EQ(connected_data_ports("ram~FITTER_CREATED_MLAB_CELL2"), 3);
    EXPECT_EQ(connected_data_ports("user_lutram"), 3);
    // The clock stays, and the environment hears of both fixed cells.
    EXPECT_TRUE(T_ENV::atom("rom~FITTER_CREATED_MLAB_CELL0")->get_input_term_by_type(DB_IPORT_CLK)->is_connected());
    const std::vector<uint32_t>& modified = env()->get_modified_atom_ids();
    // Three connections are removed from the cell, yet its id must be in the list once, so the
    // report is per atom and not per terminal.
    EXPECT_EQ(std::count(modified.begin(), modified.end(), T_ENV::atom("rom~FITTER_CREATED_MLAB_CELL0")->get_id()), 1);
    EXPECT_EQ(std::count(modified.begin(), modified.end(), T_ENV::atom("rom~FITTER_CREATED_MLAB_CELL1")->get_id()), 1);
    EXPECT_EQ(std::count(modified.begin(), modified.end(), T_ENV::atom("ram~FITTER_CREATED_MLAB_CELL2")->get_id()), 0);
}

TEST_F(KorvaPlace, LutromFixupDecisionIsMadeOnceAndNeedsTheResynthesisOption)
{
    // The order of the two halves matters. The first call runs without the option and fixes the
    // decision at no; with the halves swapped, the first call would decide yes.
    make(DEV_FAMILY_SELVANECREST, design_with_lutroms);
    EXPECT_TRUE(m_expert->lutrom_fixup_after_watm());
    EXPECT_EQ(connected_data_ports("rom~FITTER_CREATED_MLAB_CELL0"), 3);
    // The option on later in the process changes nothing.
    make(DEV_FAMILY_SELVANECREST, design_with_lutroms, {{"", "PHYSICAL_RESYNTHESIS", "ON"}});
    EXPECT_TRUE(m_expert->lutrom_fixup_after_watm());
    // Still 3 connections, on a new design and a new expert: the earlier decision outlasts both.
    EXPECT_EQ(connected_data_ports("rom~FITTER_CREATED_MLAB_CELL0"), 3);
}

TEST_F(KorvaPlace, LutromFixupFollowsTheConversionSetting)
{
    // The resynthesis option is on here, so the cell that is fixed in the first LUTROM test is
    // kept for one reason only, the conversion setting. Both have to be on for the fix-up to act.
    cfg_set_off("korva_perform_lutram_conversion_at_plan");
    make(DEV_FAMILY_SELVANECREST, design_with_lutroms, {{"", "PHYSICAL_RESYNTHESIS", "ON"}});
    EXPECT_TRUE(m_expert->lutrom_fixup_after_watm());
    EXPECT_EQ(connected_data_ports("rom~FITTER_CREATED_MLAB_CELL0"), 3);
}

// ---- smaller steps ------------------------------------------------------------------------------

TEST_F(KorvaPlace, LcellCountAndTheDebugStop)
{
    // Without the stop setting the step prints its counts and lets the preparation continue. The
    // counts belong to the LUT and register design that make() uses by default.
    make(DEV_FAMILY_SELVANECREST);
    EXPECT_TRUE(m_expert->debug_dump_info_and_maybe_stop_after_prefit());
    const LINES debug = debug_texts();
    EXPECT_EQ(count_of(debug, "num_lcells_after_prefit= 1"), 1);
    EXPECT_EQ(count_of(debug, "num_lcell_combs_after_prefit= 1"), 1);

    cfg_set_on("debug_stop_after_prefit");
    // Here false means that a stop was asked for, not that something went wrong; place() treats
    // both alike and does not go on to the placer.
    EXPECT_FALSE(m_expert->debug_dump_info_and_maybe_stop_after_prefit());
    EXPECT_EQ(count_of(debug_texts(), "****** Stopping after prefit as per INI config *******"), 1);

    // Taking the design away reaches the internal check at the start of the step. In this test
    // setup a failed check arrives as an exception whose text is the condition, so ADD_FAILURE()
    // is reached only if nothing was raised.
    m_expert->set_design(nullptr);
    try {
        m_expert->debug_dump_info_and_maybe_stop_after_prefit();
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "design!=0");
    }
    // The design is put back so that the expert is not torn down without one.
    m_expert->set_design(env()->get_design());
}

TEST_F(KorvaPlace, ExtraEffortStepRunsOnlyAtEffortTwo)
{
    make(DEV_FAMILY_SELVANECREST);
    FITCC_PDC_UTILITY pdc;
    // The environment keeps a plain pointer to this local object, in a place that outlives the
    // test. It has to be set back to null before the function returns, as the last line does, or
    // it would point at a dead object.
    FMAIN_ENV::set_fmain_pdc_utility(&pdc);
    EXPECT_TRUE(m_expert->process_macs_after_regpacking());
    // At effort 0 the step succeeds without doing anything.
    EXPECT_EQ(pdc.get_effort(), 0);
    // Each call raises the effort by one, so two calls bring it to 2, the one value at which the
    // step acts. Its own extra step then makes it 3, and the following call finds 3 and leaves it
    // there, so the extra work is not repeated.
    pdc.run_extra_effort_step();
    pdc.run_extra_effort_step();
    EXPECT_TRUE(m_expert->process_macs_after_regpacking());
    EXPECT_EQ(pdc.get_effort(), 3);
    EXPECT_TRUE(m_expert->process_macs_after_regpacking());
    EXPECT_EQ(pdc.get_effort(), 3);
    FMAIN_ENV::set_fmain_pdc_utility(nullptr);
}

// ---- methods without a caller --------------------------------------------------------------------

TEST_F(KorvaPlace, LockedLocationsAreWrittenBackToTheAtoms)
{
    make(DEV_FAMILY_SELVANECREST);
    const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    // The last flip-flop site is used, so a location index left at the first site would not pass
    // by accident.
    const uint32_t site = place->get_gids_of_type(DEV_ELEMENT_FF).back();
    ASSERT_TRUE(HOST::assignment_set_instance("r", "NODE_LOCATION", place->get_place_block(site)->get_name()));
    m_expert->write_back_fmain_locations_to_atoms();
    EXPECT_EQ(T_ENV::atom("r")->get_location_index(), site);
    // Only the atom with an assignment receives a location. "l" has none and must stay unplaced.
    EXPECT_FALSE(T_ENV::atom("l")->is_placed());
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

TEST_F(KorvaPlace, LcellLegalityCatchesAnUsedInputLeftOpen)
{
    // The table 0x8 has only bit 3 set, so the output is 1 only when both inputs are 1 and the LUT
    // depends on each of them. One source is given for two inputs, which leaves a used input open.
    make(DEV_FAMILY_SELVANECREST, [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = b.input("a");
        b.lut("and2", CDB_LUTMASK::from_table(0x8, 2), {b.out(a)}); // uses b, which nothing drives
    });
    EXPECT_FALSE(m_expert->process_ale_placement_legality());
    EXPECT_EQ(count_of(debug_texts(), "FITCC_CHECK_LCELL_LEGALITY_OP operation failed"), 1);
    cfg_set_on("fitcc_skip_prefit_ale_check");
    // The first call has already logged its bin. Clearing the journal makes the empty expectation
    // below speak of the skipped call alone, which must not even open the bin.
    HOST::journal_clear();
    EXPECT_TRUE(m_expert->process_ale_placement_legality());
    EXPECT_EQ(stage_journal(), LINES{});
}

TEST_F(KorvaPlace, TimingNetlistRequestPassesItsArgumentsAndAMissingUtilityIsFatal)
{
    make(DEV_FAMILY_SELVANECREST);
    // The seven arguments differ enough for a swapped flag to show in the journal line. The call
    // adds null and two false values of its own at the end.
    EXPECT_TRUE(m_expert->create_timing_netlist(0, 3, 5, true, false, true, false));
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::get_tdc_utility_or_create_if_necessary"}),
              (LINES{"FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, 5, true, false, true, false, null, "
                     "false, false)"}));
    // The injection makes the utility unavailable. The request must then end in an internal error
    // naming the missing utility and not return false.
    HOST::fault_inject("FITCC_ENV::get_tdc_utility_or_create_if_necessary");
    try {
        m_expert->create_timing_netlist(0, 3, 5, false, false, false, false);
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "tdc_utility");
    }
    // The error leaves the method by an exception, so this also shows that the bins were closed
    // while it was passing through.
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

TEST_F(KorvaPlace, GlobalAssignmentOperationReportsItsFailure)
{
    make(DEV_FAMILY_SELVANECREST);
    EXPECT_TRUE(m_expert->do_global_asgn_op(env()));
    // The same call on the same environment passes first and fails afterwards, so the failure text
    // can only come from the injected fault.
    HOST::fault_inject("FSAC_GLOBAL_ASGN_OP::work");
    EXPECT_FALSE(m_expert->do_global_asgn_op(env()));
    EXPECT_EQ(count_of(debug_texts(), "Failed FSAC_GLOBAL_ASGN_OP"), 1);
}

// The listener notice shares its flag with the design processing's notice
// of the same text; clearing the listener has a flag of its own.
TEST_F(KorvaPlace, LocationListenerNoticesPrintOncePerFlag)
{
    make(DEV_FAMILY_SELVANECREST);
    const char* description = "\tDescription: Implement FF modes, maybe.";
    // The direct call prints the notice and sets the shared flag, so both listener calls after it
    // stay silent and the count remains 1.
    korva_notice_implement_ff_modes(__FILE__, __LINE__);
    m_expert->set_location_listener();
    m_expert->set_location_listener();
    EXPECT_EQ(count_of(debug_texts(), description), 1);
    m_expert->clear_location_listener();
    m_expert->clear_location_listener();
    // The debug texts add up over the whole test: one notice from before and one from the first
    // clear call. The second clear call finds its own flag set and adds nothing.
    EXPECT_EQ(count_of(debug_texts(), description), 2);
}

} // namespace

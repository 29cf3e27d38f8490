// The check-and-report stage on a placed and routed small design: its call
// order against the host journal with every failing check injected, the
// serial and parallel DSP checks, and the host's duplicate-name check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "cut_util.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using LINES = std::vector<std::string>;

// Names without arguments: the journal is filtered by this list before it is compared, so a call
// that is not listed here can neither break nor satisfy a case. A new check in the stage needs its
// name here as well as its line in the expected lists.
const LINES k_calls = {
    "GEN_PROFILE_BINS::open_with_tag",
    "GEN_PROFILE_BINS::close",
    "FITCC_POST_FIT_CHECKER::run_legality_checks",
    "FSAC_NETLIST_CHECK_OP::netlist_is_ok",
    "HSSI::hssi_legality_checker_are_coreclk_connections_valid",
    "FITCC_MAC_LOCATION_CHECK::check_legality",
    "FITCC_CHECK_LUTRAM_LEGALITY_OP::check",
    "PUT_SPMD_JOB_VOID_PTR::create_job",
    "PUT_SPMD_JOB_VOID_PTR::add_work_item",
    "PUT_SPMD_JOB_VOID_PTR::run_to_completion",
    "PUT_SPMD_JOB_VOID_PTR::~PUT_SPMD_JOB_VOID_PTR",
    "CUT_UTIL::check_duplicate_atom_names",
    "CUT_UTIL::check_duplicate_oterm_names",
    "CUT_ATOM_DUMPER::dump_current_atom_netlist",
    "CIO::report_io_rules",
    "FITCC_IGNORED_ASSIGNMENTS_REPORT::flush",
    "FITCC_VELL_RECOMPILE_UTILITY::generate_vell_recompile_reports",
    "YTK_YIC_RPT::flush_yic_report",
    "HDB_NAMESPACE::post_process_wildcard",
};

const std::string k_open = "GEN_PROFILE_BINS::open_with_tag(KORVA, check_and_report, 2147483647, null)";
const std::string k_close = "GEN_PROFILE_BINS::close(check_and_report)";
// In this line and the other check lines the last argument is the check's result. The fault cases
// expect the same line with false in that place, as in run_legality_checks(0, false).
const std::string k_post_fit = "FITCC_POST_FIT_CHECKER::run_legality_checks(0, true)";
const std::string k_netlist = "FSAC_NETLIST_CHECK_OP::netlist_is_ok(true)";
const std::string k_hssi = "HSSI::hssi_legality_checker_are_coreclk_connections_valid(true)";
const std::string k_mac = "FITCC_MAC_LOCATION_CHECK::check_legality(post_check, true, true)";
const std::string k_lutram = "FITCC_CHECK_LUTRAM_LEGALITY_OP::check(0, true)";
// The DSP check's own line stands between run_to_completion and the destructor, because the queued
// work item runs only once the job is run. The serial cases expect k_mac alone, with none of the
// job lines.
const LINES k_job = {"PUT_SPMD_JOB_VOID_PTR::create_job(4, false, false, false)", "PUT_SPMD_JOB_VOID_PTR::add_work_item()",
                     "PUT_SPMD_JOB_VOID_PTR::run_to_completion(1)", k_mac,
                     "PUT_SPMD_JOB_VOID_PTR::~PUT_SPMD_JOB_VOID_PTR()"};
// The argument is left as a star, so a list holding this line has to go through journal_matches;
// plain string equality would look for a literal star.
const std::string k_dump = "CUT_ATOM_DUMPER::dump_current_atom_netlist(*)";
const LINES k_dups = {"CUT_UTIL::check_duplicate_atom_names(0, true)", "CUT_UTIL::check_duplicate_oterm_names(0, true)"};
// Expected tail of a passing run. With full true it has four lines; with full false it has five,
// because the IO rules check leads and the recompile report is called with false as its second
// argument.
LINES reports(bool full)
{
    LINES out;
    if (!full) out.push_back("CIO::report_io_rules(6, true)");
    out.push_back("FITCC_IGNORED_ASSIGNMENTS_REPORT::flush(true)");
    // The explicit std::string is needed: a literal plus the result of the conditional would add
    // two char pointers, which does not compile.
    out.push_back(std::string("FITCC_VELL_RECOMPILE_UTILITY::generate_vell_recompile_reports(true, ") +
                  (full ? "true" : "false") + ")");
    out.push_back("YTK_YIC_RPT::flush_yic_report()");
    out.push_back("HDB_NAMESPACE::post_process_wildcard(false)");
    return out;
}

using KORVA_TEST::cat;
using TEST::debug_has;

// Settings, with debug lines on.
void set(const std::vector<std::string>& settings)
{
    // Switched on again with each call because the case loops run cfg_reset first, and the
    // debug_has checks need the debug lines.
    KORVA_TEST::set({"host_debug_messages=on"});
    KORVA_TEST::set(settings);
}

// The small design placed and routed by the host's engine, with the expert.
class CheckAndReport : public TEST::DEBUG_MESSAGE_TEST {
protected:
    // The order matters: the environment supplies the design, placement has to precede routing,
    // and the expert is created from the finished environment.
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        m_t.reset(new T_ENV(T_ENV::small_part(DEV_FAMILY_VINTREL)));
        FMAIN_ENV::set_trz20k_facade(new TRZ_FACADE);
        ASSERT_TRUE(FMAIN_ENV::get_trz_facade()->place());
        ASSERT_TRUE(FMAIN_ENV::get_trz_facade()->route());
        m_expert = KORVA_EXPERT::create(m_t->cmp(), m_t->env());
        // Cleared last, so that calls journalled during placement, routing and creation do not
        // count as calls of the stage.
        HOST::journal_clear();
    }
    // Takes things down in the reverse order: the expert was created from the environment's
    // objects, so it goes before m_t is reset.
    void TearDown() override
    {
        KORVA_EXPERT::destroy();
        // SetUp made the facade with new and handed over a raw pointer, so the fixture has to free
        // it.
        delete FMAIN_ENV::get_trz_facade();
        m_t.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    // Runs the stage; answers the internal error's text ("" for none).
    std::string run(bool enabled, bool full)
    {
        return KORVA_TEST::internal_error_of([&] { m_expert->check_and_report(enabled, full); });
    }

    std::unique_ptr<T_ENV> m_t;
    // Not owned through this pointer; KORVA_EXPERT::destroy in TearDown ends its life.
    KORVA_EXPERT* m_expert = nullptr;
};

} // namespace

// All cases share one expert and one routed design; only the configuration, faults, messages and
// journal are reset between them. A failing check is expected to leave its own line with false and
// then k_close, so the profile bin is closed on the error path too and no later check or report
// runs.
TEST_F(CheckAndReport, RunsTheChecksAndReportsInOrderAndStopsAtTheFirstFailedCheck)
{
    struct CASE {
        const char* what;
        bool enabled, full;
        std::vector<std::string> settings;
        // Name of the host function that is made to fail; empty injects nothing. An empty error
        // likewise means that the stage must finish without an internal error.
        std::string fault;
        std::string error;
        LINES want;
    };
    // The position of the DSP check depends on the mode: serially it runs before the LUTRAM check,
    // as a job after it. So the failed LUTRAM case still lists k_mac before the failing line. With
    // full false the post-fit, DSP and LUTRAM checks drop out, while the netlist, HSSI and
    // duplicate-name checks stay.
    const CASE cases[] = {
        {"disabled: only the profile bin", false, true, {}, "", "", {k_open, k_close}},
        {"full checks, serial DSP check first", true, true, {}, "", "",
         cat({{k_open, k_post_fit, k_netlist, k_hssi, k_mac, k_lutram}, k_dups, reports(true), {k_close}})},
        {"IO rules instead of the full checks", true, false, {}, "", "",
         cat({{k_open, k_netlist, k_hssi}, k_dups, reports(false), {k_close}})},
        {"parallel DSP check after the LUTRAM check", true, true, {"fitcc_parallize_mac_check=on"}, "", "",
         cat({{k_open, k_post_fit, k_netlist, k_hssi, k_lutram}, k_job, k_dups, reports(true), {k_close}})},
        {"all checks parallel still queues only the DSP check", true, true, {"fitcc_parallize_allchecks=on"}, "", "",
         cat({{k_open, k_post_fit, k_netlist, k_hssi, k_lutram}, k_job, k_dups, reports(true), {k_close}})},
        {"skipped DSP check makes no job", true, true,
         {"fitcc_parallize_mac_check=on", "fitcc_skip_postfit_mac_check=on", "fitcc_skip_postfit_lutram_check=on"}, "",
         "", cat({{k_open, k_post_fit, k_netlist, k_hssi}, k_dups, reports(true), {k_close}})},
        {"netlist check switched off", true, true, {"enable_kf_postfit_netlist_check=off"}, "", "",
         cat({{k_open, k_post_fit, k_hssi, k_mac, k_lutram}, k_dups, reports(true), {k_close}})},
        {"failed post-fit checker", true, true, {}, "FITCC_POST_FIT_CHECKER::run_legality_checks",
         "Post-fit legality checks failed",
         {k_open, "FITCC_POST_FIT_CHECKER::run_legality_checks(0, false)", k_close}},
        {"failed netlist check", true, true, {}, "FSAC_NETLIST_CHECK_OP::netlist_is_ok", "Final postfit netlist check failed",
         {k_open, k_post_fit, "FSAC_NETLIST_CHECK_OP::netlist_is_ok(false)", k_close}},
        {"failed HSSI check", true, true, {}, "HSSI::hssi_legality_checker_are_coreclk_connections_valid",
         "HSSI core clock connections are not valid",
         {k_open, k_post_fit, k_netlist, "HSSI::hssi_legality_checker_are_coreclk_connections_valid(false)", k_close}},
        {"failed serial DSP check", true, true, {}, "FITCC_MAC_LOCATION_CHECK::check_legality",
         "Post Fit Check of MAC failed",
         {k_open, k_post_fit, k_netlist, k_hssi, "FITCC_MAC_LOCATION_CHECK::check_legality(post_check, true, false)",
          k_close}},
        {"failed LUTRAM check", true, true, {}, "FITCC_CHECK_LUTRAM_LEGALITY_OP::check",
         "FITCC_CHECK_LUTRAM_LEGALITY_OP postfit operation failed, check debug messages for details",
         {k_open, k_post_fit, k_netlist, k_hssi, k_mac, "FITCC_CHECK_LUTRAM_LEGALITY_OP::check(0, false)", k_close}},
        {"failed duplicate atom names", true, true, {}, "CUT_UTIL::check_duplicate_atom_names",
         "Duplicate atom names in the final netlist",
         {k_open, k_post_fit, k_netlist, k_hssi, k_mac, k_lutram, "CUT_UTIL::check_duplicate_atom_names(0, false)",
          k_close}},
        {"failed duplicate output names", true, true, {}, "CUT_UTIL::check_duplicate_oterm_names",
         "Duplicate output port names in the final netlist",
         {k_open, k_post_fit, k_netlist, k_hssi, k_mac, k_lutram, k_dups[0],
          "CUT_UTIL::check_duplicate_oterm_names(0, false)", k_close}},
        {"failed IO rules", true, false, {}, "CIO::report_io_rules", "IO rules check failed",
         cat({{k_open, k_netlist, k_hssi}, k_dups, {"CIO::report_io_rules(6, false)", k_close}})},
        {"IO rules after the post-fit netlist dumps", true, false,
         {"fitcc_dump_post_fit_netlist=on"}, "", "",
         cat({{k_open, k_netlist, k_hssi}, k_dups, {k_dump}, reports(false), {k_close}})},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The resets come before the case's settings and fault, which they would otherwise wipe
        // out. The journal is cleared last, right before the run.
        HOST::cfg_reset();
        HOST::fault_clear();
        HOST::msg_reset();
        HOST::msg_initialize();
        set(c.settings);
        if (!c.fault.empty()) HOST::fault_inject(c.fault);
        HOST::journal_clear();
        EXPECT_EQ(run(c.enabled, c.full), c.error);
        EXPECT_TRUE(KORVA_TEST::journal_matches(HOST::journal_filtered(k_calls), c.want));
        // The IO rules come after the final-fit checks have passed.
        EXPECT_EQ(debug_has("Final-fit check passed."),
                  (c.error.empty() || c.fault == "CIO::report_io_rules") && c.enabled);
        // This message needs the whole stage to pass. A failed IO rules check therefore prints the
        // first message but not this one, and the disabled case prints neither although it ends
        // without an error.
        EXPECT_EQ(debug_has("It fits!"), c.error.empty() && c.enabled);
    }
}

TEST_F(CheckAndReport, NetlistCheckDefaultsOffInTheRetimerDebuggingModeUnlessSetOn)
{
    // The injected fault is used as a switch here, not as a failure: it makes the host report the
    // retimer debugging flow as enabled, and the run still ends without an error.
    HOST::fault_inject("CUT_DEV_TEPI_UTIL::is_plexa_retimer_debugging_flow_enabled");
    EXPECT_EQ(run(true, false), "");
    EXPECT_TRUE(HOST::journal_filtered({"FSAC_NETLIST_CHECK_OP::netlist_is_ok"}).empty());
    EXPECT_TRUE(debug_has("Final postfit netlist check skipped (debugging greedy retiming mode)"));

    set({"enable_kf_postfit_netlist_check=on"});
    // Without this the list below would also cover the first run. The fault is still in place, so
    // the line that now appears shows that the explicit setting wins over the mode's default.
    HOST::journal_clear();
    EXPECT_EQ(run(true, false), "");
    EXPECT_EQ(HOST::journal_filtered({"FSAC_NETLIST_CHECK_OP::netlist_is_ok"}), LINES{k_netlist});
}

// Index 0 holds the serial result and index 1 the parallel one. Comparing the two with each other
// and the first with the known text pins both.
TEST_F(CheckAndReport, SerialAndParallelDspChecksAgreeAndFailOnTheCallingThread)
{
    for (bool fail : {false, true}) {
        std::string results[2];
        for (int parallel = 0; parallel < 2; ++parallel) {
            HOST::cfg_reset();
            HOST::fault_clear();
            set(parallel ? std::vector<std::string>{"fitcc_parallize_mac_check=on"} : std::vector<std::string>{});
            if (fail) HOST::fault_inject("FITCC_MAC_LOCATION_CHECK::check_legality");
            HOST::journal_clear();
            // A catch sees only exceptions thrown on its own thread, so getting the error text
            // back from the parallel run shows that the failure was raised here and not inside the
            // work item.
            results[parallel] = run(true, true);
            // Exactly one line in either mode: queuing the check must replace the serial call, not
            // add to it.
            EXPECT_EQ(HOST::journal_filtered({"FITCC_MAC_LOCATION_CHECK::check_legality"}).size(), 1u);
            // The job has finished and gone before a failure is reported.
            if (parallel) {
                EXPECT_EQ(HOST::journal_filtered({"PUT_SPMD_JOB_VOID_PTR::~PUT_SPMD_JOB_VOID_PTR"}).size(), 1u);
            }
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(results[0], fail ? "Post Fit Check of MAC failed" : "");
    }
}

TEST_F(CheckAndReport, HackNoticeIsPrintedOnceWithItsCase)
{
    // Two runs without a message reset in between, so a notice printed per run would be counted
    // twice. The notice is expected although full is false and the LUTRAM and DSP checks do not
    // run.
    EXPECT_EQ(run(true, false), "");
    EXPECT_EQ(run(true, false), "");
    int notices = 0;
    bool with_case = false;
    for (const auto& d : HOST::msg_debug_lines()) {
        // The whole line is compared, leading tab included, while the case number is only searched
        // for within a line.
        if (d.text == "\tDescription: Enable post-fit LUTRAM/MAC checks for KF.") ++notices;
        if (d.text.find("is tracked by case 67241") != std::string::npos) with_case = true;
    }
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(with_case);
}

TEST_F(CheckAndReport, TwoAtomsWithOneFullNameFailTheDuplicateNameCheck)
{
    CDB_ATOM_NETLIST* netlist = m_t->env()->get_atom_netlist();
    EXPECT_TRUE(CUT_UTIL::check_duplicate_atom_names(netlist));
    EXPECT_TRUE(CUT_UTIL::check_duplicate_oterm_names(netlist));

    // Give the register the LUT's name: one name now finds two atoms and
    // two atoms' outputs.
    CDB_ATOM_NODE* lut = T_ENV::atom("l");
    CDB_ATOM_NODE* reg = T_ENV::atom("r");
    ASSERT_TRUE(lut && reg);
    reg->set_instance_name(lut->get_instance_name());
    EXPECT_FALSE(CUT_UTIL::check_duplicate_atom_names(netlist));
    EXPECT_FALSE(CUT_UTIL::check_duplicate_oterm_names(netlist));
    // No fault is injected, so the error comes from the host's real check. Both name checks would
    // fail now, but the atom names are checked first and end the stage.
    EXPECT_EQ(run(true, true), "Duplicate atom names in the final netlist");
    EXPECT_FALSE(debug_has("Final-fit check passed."));
}

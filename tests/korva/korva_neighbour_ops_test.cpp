// The neighbour operations the flow driver calls or installs: register
// packing and its settings gates, the LUTRAM conversion decision, the
// prefit netlist check, the retiming entry points without a retimer, the
// incremental timing update after hold repair, the installed utilities
// and their interface objects, and the removal of dangling low-power
// clock routing on a real routing.
//
// Sequences are read from the host journal; every test runs in a fresh
// process, so settings read once per process are set before first use.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "fitcc/fitcc_test_env.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "h/korva_bbic.h"
#include "h/korva_clkgate_fanout_rewirer.h"
#include "h/korva_expert.h"
#include "h/korva_finalize_parasitics.h"
#include "h/korva_lutram_conversion.h"
#include "h/korva_periphery_placement_util.h"
#include "h/korva_periphery_to_core_placement.h"
#include "h/korva_prefit_netlist_check_op.h"
#include "h/korva_ram_enable_conversion.h"
#include "h/korva_register_packer.h"
#include "h/korva_retimer.h"
#include "host/cdb_re_routing_checker.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "pflow_env.h"
#include "rcf_drl.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// Lists the kinds of host interface objects alive now. The tests read it in creation order, or
// sort it first where that order does not matter.
std::vector<std::string> live_kinds() { return FMAIN_ENV::get_allocated_interface_object_kinds(); }

// Base fixture of all tests here. It owns one environment at a time; the parameterized fixtures
// below add a table of cases, and the dangling-routing fixture adds routing helpers.
class NeighbourOps : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        // The environment is destroyed while the base fixture is still set up. The other way
        // round, its destructor would run after the base class had torn down.
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    // A fresh environment on the small part of a family; the journal and
    // the captured lines start empty.
    FITCC_ENV* make(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design)
    {
        // Needed although the next line assigns anyway: make_unique would build the new
        // environment before the assignment destroyed the old one, so two would briefly exist
        // together.
        m_env.reset();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(family), build);
        // Cleared after construction, so what building the design wrote to the journal does not
        // show up in the expected lists.
        KORVA_TEST::clear_records();
        // The pointer stays owned by m_env and is valid until the next make() or TearDown().
        return m_env->env();
    }
    std::unique_ptr<T_ENV> m_env;
};

// ---------------------------------------------------------------------------
// Register packing

const std::vector<std::string> PACKING_CALLS = {"FITCC_VELL_RECOMPILE_UTILITY::", "PCC_PERIPH_FLOW::",
                                                "FSAC_FF_REGISTER_PACKER_OP::"};

// One run of the packer. At most one of setting_off and fault is set in the table below; with both
// null every step succeeds.
struct PACKING_CASE {
    const char* name;
    const char* setting_off; // a gate switched off, or null
    const char* fault;       // an injected host failure, or null
    bool result;
    LINES journal;
};

// GoogleTest finds this overload by argument type and prints the case name when a test fails.
// Without it the parameter would be dumped as raw bytes.
void PrintTo(const PACKING_CASE& c, std::ostream* os) { *os << c.name; }

class RegisterPacking : public NeighbourOps, public ::testing::WithParamInterface<PACKING_CASE> {};

TEST_P(RegisterPacking, RunsTheHostPackerInOrderAndStopsAtTheFirstFailure)
{
    const PACKING_CASE& c = GetParam();
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // Must come before do_packing(), since that call reads the setting and keeps the value for the
    // rest of the process.
    if (c.setting_off) cfg_set_off(c.setting_off);
    // An injected fault turns a step's result to false, but on a yes/no query it flips the answer.
    // Naming all_partitions_can_skip_fitter therefore makes the host say yes, which ends packing
    // early with success.
    if (c.fault) HOST::fault_inject(c.fault);
    EXPECT_EQ(KORVA_REGISTER_PACKER::do_packing(env), c.result);
    // The comparison is exact and ordered, so an extra, missing or swapped call fails. Calls
    // outside the three prefixes are filtered out and go unchecked.
    EXPECT_EQ(journal_with_prefixes(PACKING_CALLS), c.journal);
}

// These pieces are joined with + to build the expected journals. They must stay above
// PACKING_CASES: globals of one source file are initialized in the order of their definition, and
// the table copies from them.
const LINES SKIP_QUERY = {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()"};
const LINES CREATE = {"FSAC_FF_REGISTER_PACKER_OP::create(false)"};
// Closes every expected journal that contains CREATE, also after a failed step: the packer is
// deleted and its permanent data freed whatever the result.
const LINES RELEASE = {"FSAC_FF_REGISTER_PACKER_OP::delete(false)",
                       "FSAC_FF_REGISTER_PACKER_OP::free_permanent_data()"};

// In the two rows with a setting off, even the partition query is missing, so the settings are
// tested before the host is asked, and a disabled packer counts as success. In a failing packer
// step the call is logged with false, the later steps are absent and RELEASE still follows. For
// example, when user packing fails, timing analysis (true) and location packing (false) appear,
// but opportunistic packing does not.
const PACKING_CASE PACKING_CASES[] = {
    {"all_steps_pass", nullptr, nullptr, true,
     SKIP_QUERY + LINES{"PCC_PERIPH_FLOW::pre_regpack(true)"} + CREATE +
         LINES{"FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis(true)",
               "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments(true)",
               "FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically(true)"} +
         RELEASE},
    {"regpack_off", "korva_enable_regpack", nullptr, true, {}},
    {"all_prefit_ops_off", "korva_enable_all_prefit_ops", nullptr, true, {}},
    {"every_partition_skips_the_fitter", nullptr, "FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter", true,
     {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()"}},
    // The timing analysis still runs, so the packer ends in the same state.
    {"pre_packing_fails", nullptr, "PCC_PERIPH_FLOW::pre_regpack", false,
     SKIP_QUERY + LINES{"PCC_PERIPH_FLOW::pre_regpack(false)"} + CREATE +
         LINES{"FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis(true)"} + RELEASE},
    {"timing_analysis_fails", nullptr, "FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis", false,
     SKIP_QUERY + LINES{"PCC_PERIPH_FLOW::pre_regpack(true)"} + CREATE +
         LINES{"FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis(false)"} + RELEASE},
    {"user_packing_fails", nullptr, "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments", false,
     SKIP_QUERY + LINES{"PCC_PERIPH_FLOW::pre_regpack(true)"} + CREATE +
         LINES{"FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis(true)",
               "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments(false)"} +
         RELEASE},
    {"opportunistic_packing_fails", nullptr, "FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically", false,
     SKIP_QUERY + LINES{"PCC_PERIPH_FLOW::pre_regpack(true)"} + CREATE +
         LINES{"FSAC_FF_REGISTER_PACKER_OP::perform_timing_analysis(true)",
               "FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments(true)",
               "FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically(false)"} +
         RELEASE},
};

// The case name becomes part of the test name, so names must be unique within a table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegisterPacking, ::testing::ValuesIn(PACKING_CASES),
                         [](const ::testing::TestParamInfo<PACKING_CASE>& i) { return std::string(i.param.name); });

TEST_F(NeighbourOps, RegpackSettingIsReadOncePerProcess)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    cfg_set_off("korva_enable_regpack");
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    // Switching the setting back on has no effect, because the first call has already stored the
    // value "off".
    cfg_set_on("korva_enable_regpack");
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    // This is the real check. do_packing() returns true both when it packs and when it is switched
    // off, so only the empty journal shows that the second call did nothing either.
    EXPECT_TRUE(journal_with_prefixes(PACKING_CALLS).empty());
}

// On selvanecrest, registers packed into IO, RAM or DSP blocks make the
// periphery placement run again; a failed rerun is fatal.
struct RERUN_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    // The mode given to the one extra register in the design; together with the family it decides
    // whether a rerun is due.
    DEV_PHYS_IMPL_ENUM register_mode;
    int reruns;
};

void PrintTo(const RERUN_CASE& c, std::ostream* os) { *os << c.name; }

class PeripheryRerun : public NeighbourOps, public ::testing::WithParamInterface<RERUN_CASE> {};

TEST_P(PeripheryRerun, FollowsBlockRegistersOnSelvanecrest)
{
    const RERUN_CASE& c = GetParam();
    const DEV_PHYS_IMPL_ENUM mode = c.register_mode;
    // The extra register is added on top of the small design and has its own data and clock
    // inputs, so the existing atoms keep their connections.
    FITCC_ENV* env = make(c.family, [mode](B& b) {
        T_ENV::small_design(b);
        CDB_ATOM_FF* r = b.reg("packed", B::out(b.input("x")), B::out(b.input("c2")));
        // The mode is already set in the netlist before packing starts, so the test does not
        // depend on the packer choosing a block for the register.
        CDB_ATOM_MUTATOR::set_mode(r, mode);
    });
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    // Only the number of calls is compared. The prefix stops before the argument list, so the
    // logged verdict does not matter here.
    EXPECT_EQ(journal_with_prefixes({"PCC_PERIPH_FLOW::post_plan_rerun_fpp"}).size(), static_cast<size_t>(c.reruns));
}

// The first three rows cover the IO, RAM and DSP modes. The last two each break one condition: a
// core register on the right family, and an IO register on another family. Both must give 0
// reruns.
const RERUN_CASE RERUN_CASES[] = {
    {"io_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_IO_FF, 1},
    {"ram_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_RAM_FF, 1},
    {"dsp_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_MAC_FF, 1},
    {"core_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_ALE_FF, 0},
    {"io_register_on_vintrel", DEV_FAMILY_VINTREL, DEV_PHYS_IMPL_IO_FF, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PeripheryRerun, ::testing::ValuesIn(RERUN_CASES),
                         [](const ::testing::TestParamInfo<RERUN_CASE>& i) { return std::string(i.param.name); });

TEST_F(NeighbourOps, FailedPeripheryRerunIsAnInternalError)
{
    FITCC_ENV* env = make(DEV_FAMILY_SELVANECREST, [](B& b) {
        T_ENV::small_design(b);
        // An IO register on selvanecrest is enough to make the rerun happen, so the fault injected
        // below is sure to be reached.
        CDB_ATOM_MUTATOR::set_mode(b.reg("packed", B::out(b.input("x"))), DEV_PHYS_IMPL_IO_FF);
    });
    HOST::fault_inject("PCC_PERIPH_FLOW::post_plan_rerun_fpp");
    try {
        KORVA_REGISTER_PACKER::do_packing(env);
        // Reached only if do_packing() returns normally. The internal error arrives as an
        // exception, so a plain false result would not satisfy this test.
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        // The text is the failed condition as written in the checked code, so renaming that
        // variable there means changing this string too.
        EXPECT_EQ(e.text, "fpp_success");
        EXPECT_EQ(e.tag, "KORVA");
    }
}

// ---------------------------------------------------------------------------
// LUTRAM conversion at plan

const char* const SKIP_TEXT = "Skipping lutram conversion in plan, will run it during ram clustering in place stage";
// Expected when the family is the reason for skipping. When the setting is the reason, the table
// expects SKIP_TEXT instead.
const char* const SKIP_VINTREL_TEXT =
    "For vintrel, Skipping lutram conversion in plan, will run it during ram clustering in place stage";

struct LUTRAM_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    // False switches the setting off. True leaves it at its default and does not switch it on.
    bool convert_at_plan;
    // A host call whose answer is changed by injection, or null. For FITCC_ENV::tdc_is_on this
    // means timing is reported as not available.
    const char* fault;
    bool result;
    LINES frams;     // the host's RAM services called, in order
    const char* why; // the debug line of a skipped conversion, or null
};

void PrintTo(const LUTRAM_CASE& c, std::ostream* os) { *os << c.name; }

class LutramConversion : public NeighbourOps, public ::testing::WithParamInterface<LUTRAM_CASE> {};

TEST_P(LutramConversion, ConvertsAtPlanOnlyWhereDue)
{
    const LUTRAM_CASE& c = GetParam();
    FITCC_ENV* env = make(c.family);
    if (!c.convert_at_plan) cfg_set_off("korva_perform_lutram_conversion_at_plan");
    if (c.fault) HOST::fault_inject(c.fault);
    KORVA_LUTRAM_CONVERSION_MGR mgr(env);
    // A skipped conversion returns true, so the result alone cannot tell "converted" from "left to
    // placement". The journal and the debug line checked below make that difference.
    EXPECT_EQ(mgr.work(), c.result);
    EXPECT_EQ(journal_with_prefixes({"FRAMS::"}), c.frams);
    const LINES debug = debug_texts();
    if (c.why) {
        EXPECT_TRUE(has_line(debug, c.why)) << c.why;
    } else {
        // A conversion that was attempted must print neither skip text, whether it succeeded or
        // failed.
        EXPECT_FALSE(has_line(debug, SKIP_TEXT) || has_line(debug, SKIP_VINTREL_TEXT));
    }
    // The profile bin is opened exactly once in every case, also when the conversion is skipped.
    // The prefix leaves out the remaining arguments, so they are not checked.
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Lutram Conversion"}).size(), 1u);
}

// On selvanecrest there are two steps, and the second depends on the first. A conversion that
// returns false ends the work with false and no power optimization; a conversion that is skipped
// counts as passed, so the power optimization still runs. When both run, the result of the power
// optimization is returned. Without timing, the second step is left out and the result stays true.
const LUTRAM_CASE LUTRAM_CASES[] = {
    {"vintrel_converts", DEV_FAMILY_VINTREL, true, nullptr, true, {"FRAMS::perform_lutram_conversion(true)"}, nullptr},
    {"vintrel_conversion_fails", DEV_FAMILY_VINTREL, true, "FRAMS::perform_lutram_conversion", false,
     {"FRAMS::perform_lutram_conversion(false)"}, nullptr},
    {"vintrel_ii_leaves_it_to_placement", DEV_FAMILY_VINTREL_II, true, nullptr, true, {}, SKIP_VINTREL_TEXT},
    {"setting_off_leaves_it_to_placement", DEV_FAMILY_VINTREL, false, nullptr, true, {}, SKIP_TEXT},
    {"selvanecrest_converts_then_saves_power", DEV_FAMILY_SELVANECREST, true, nullptr, true,
     {"FRAMS::perform_lutram_conversion(true)", "FRAMS::perform_ram_power_opt(true)"}, nullptr},
    {"selvanecrest_power_opt_result_is_the_result", DEV_FAMILY_SELVANECREST, true, "FRAMS::perform_ram_power_opt",
     false, {"FRAMS::perform_lutram_conversion(true)", "FRAMS::perform_ram_power_opt(false)"}, nullptr},
    {"selvanecrest_failed_conversion_saves_nothing", DEV_FAMILY_SELVANECREST, true, "FRAMS::perform_lutram_conversion",
     false, {"FRAMS::perform_lutram_conversion(false)"}, nullptr},
    {"selvanecrest_skipped_conversion_still_saves_power", DEV_FAMILY_SELVANECREST, false, nullptr, true,
     {"FRAMS::perform_ram_power_opt(true)"}, SKIP_TEXT},
    {"selvanecrest_without_timing_saves_nothing", DEV_FAMILY_SELVANECREST, true, "FITCC_ENV::tdc_is_on", true,
     {"FRAMS::perform_lutram_conversion(true)"}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, LutramConversion, ::testing::ValuesIn(LUTRAM_CASES),
                         [](const ::testing::TestParamInfo<LUTRAM_CASE>& i) { return std::string(i.param.name); });

TEST_F(NeighbourOps, RamPowerOptSettingOffSkipsIt)
{
    FITCC_ENV* env = make(DEV_FAMILY_SELVANECREST);
    // Turns off only the second step. The conversion still runs, and its success becomes the
    // result.
    cfg_set_off("korva_perform_km_ram_power_opt");
    KORVA_LUTRAM_CONVERSION_MGR mgr(env);
    EXPECT_TRUE(mgr.work());
    EXPECT_EQ(journal_with_prefixes({"FRAMS::"}), LINES{"FRAMS::perform_lutram_conversion(true)"});
}

// ---------------------------------------------------------------------------
// Prefit netlist check

const LINES CHECK_OK = {"KORVA_PREFIT_NETLIST_CHECK_OP: Starting...", "KORVA_PREFIT_NETLIST_CHECK_OP: Netlist is OK.",
                        "KORVA_PREFIT_NETLIST_CHECK_OP: Done."};
// The same five lines are expected for a broken netlist and for a failed LUTRAM rule, so the debug
// text does not tell which check failed. "Done." comes last in both outcomes.
const LINES CHECK_BROKEN = {"KORVA_PREFIT_NETLIST_CHECK_OP: Starting...",
                            "KORVA_PREFIT_NETLIST_CHECK_OP: Netlist is broken.",
                            "KORVA_PREFIT_NETLIST_CHECK_OP: We can rebuild it. We have the technology.",
                            "Netlist consistency check failed.", "KORVA_PREFIT_NETLIST_CHECK_OP: Done."};

// A LUTRAM written through its write enable; its write clock is driven
// only when asked.
T_ENV::BUILD lutram_design(bool clocked)
{
    // The flag is captured by value because the returned function runs after lutram_design() has
    // returned, when a reference to the parameter would no longer be valid.
    return [clocked](B& b) {
        T_ENV::small_design(b);
        CDB_ATOM_NODE* ram = b.atom("lutram", "mem");
        B::connect(B::out(b.input("we")), B::in(ram, DB_IPORT_PORTAWE));
        B::connect(B::out(b.input("wd")), B::in(ram, DB_IPORT_PORTADATAIN));
        // Without this connection the RAM still has a driven write enable and data input but no
        // clock, which is what the LUTRAM rules of vintrel_ii reject.
        if (clocked) B::connect(B::out(b.input("wclk")), B::in(ram, DB_IPORT_CLK));
        b.output("rd", B::out(ram));
    };
}

struct CHECK_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    bool clocked_lutram;
    const char* fault;
    bool result;
    // Also shows how far the check went: one entry means that the LUTRAM rules were not run.
    LINES host; // the host checks run, with their verdicts
};

void PrintTo(const CHECK_CASE& c, std::ostream* os) { *os << c.name; }

class PrefitNetlistCheck : public NeighbourOps, public ::testing::WithParamInterface<CHECK_CASE> {};

TEST_P(PrefitNetlistCheck, ReportsTheVerdictOnTheDebugChannel)
{
    const CHECK_CASE& c = GetParam();
    FITCC_ENV* env = make(c.family, lutram_design(c.clocked_lutram));
    if (c.fault) HOST::fault_inject(c.fault);
    KORVA_PREFIT_NETLIST_CHECK_OP check(env);
    EXPECT_EQ(check.work(), c.result);
    EXPECT_EQ(journal_with_prefixes({"FSAC_NETLIST_CHECK_OP::", "FSAC_LUT_RAM_CONVERSION_UTIL::"}), c.host);
    // The whole debug output is compared, so one extra line would fail the test as well.
    EXPECT_EQ(debug_texts(), c.result ? CHECK_OK : CHECK_BROKEN);
}

// Journal lines as the host writes them, with the verdict in brackets. They are plain pointers, so
// each table row turns them into strings of its own.
const char* const NETLIST_OK = "FSAC_NETLIST_CHECK_OP::netlist_is_ok(true)";
const char* const LUTRAM_OK = "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks(true)";
const char* const LUTRAM_BAD = "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks(false)";

// The LUTRAM rules run only after the netlist itself has passed, and only on families that have
// such rules. Clocked designs are used in the injected rows, so there the fault alone causes the
// failure. In written_lutram_without_clock nothing is injected: the false verdict comes from the
// design.
const CHECK_CASE CHECK_CASES[] = {
    // Vintrel has no prefit LUTRAM rules: an unclocked LUTRAM passes.
    {"consistent_without_lutram_rules", DEV_FAMILY_VINTREL, false, nullptr, true, {NETLIST_OK}},
    {"lutram_rules_pass", DEV_FAMILY_VINTREL_II, true, nullptr, true, {NETLIST_OK, LUTRAM_OK}},
    {"written_lutram_without_clock", DEV_FAMILY_VINTREL_II, false, nullptr, false, {NETLIST_OK, LUTRAM_BAD}},
    {"broken_netlist_skips_lutram_rules", DEV_FAMILY_SELVANECREST, true, "FSAC_NETLIST_CHECK_OP::netlist_is_ok", false,
     {"FSAC_NETLIST_CHECK_OP::netlist_is_ok(false)"}},
    {"lutram_rules_fail_by_injection", DEV_FAMILY_SELVANECREST, true,
     "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks", false, {NETLIST_OK, LUTRAM_BAD}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrefitNetlistCheck, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CHECK_CASE>& i) { return std::string(i.param.name); });

TEST_F(NeighbourOps, PrefitNetlistCheckNeedsAnEnvironment)
{
    try {
        // The condition fails inside the constructor, so no check object comes into being and
        // work() is not needed to trigger the error.
        KORVA_PREFIT_NETLIST_CHECK_OP check(nullptr);
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "m_env!=0");
    }
}

// ---------------------------------------------------------------------------
// Retiming entry points

// The stand-in sets up no retimer for a fit: each entry point that needs
// one returns at once, on a device with pipeline-register sites too,
// posting nothing and asking the host nothing beyond its first gate.
TEST_F(NeighbourOps, RetimerStaticsWithoutRetimerReturnAtOnce)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    // The rest of the test rests on this. With a retimer present, the calls below could do real
    // work and the empty journals would mean nothing.
    ASSERT_EQ(env->get_rtm_env(), nullptr);

    // The host's questions, without its reads of the current device.
    auto asked = [] {
        LINES out;
        // rfind with start position 0 can match only at the beginning of the line, so this drops
        // exactly the lines that start with that name.
        for (const std::string& l : HOST::journal_lines())
            if (l.rfind("DMGR_UTILITY::get_current_device", 0) != 0) out.push_back(l);
        return out;
    };
    KORVA_RETIMER::retimer_merge_tepis(env);
    // True although nothing was done: having no retimer is not treated as a failure.
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    EXPECT_TRUE(asked().empty());

    // This entry point does ask the host first. The answer is yes, and it still returns true
    // without depopulating because there is no retimer.
    EXPECT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
    // The journal has not been cleared since make(), so this list covers all three calls. The
    // single line belongs to the last one.
    EXPECT_EQ(asked(), LINES{"CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(true)"});
    EXPECT_TRUE(HOST::msg_captured().empty());
    EXPECT_TRUE(debug_texts().empty());
}

struct EARLY_CASE {
    const char* name;
    const char* flips; // host answers flipped (comma-separated), or ""
    bool allow_in_vr;
    LINES debug;
};

void PrintTo(const EARLY_CASE& c, std::ostream* os) { *os << c.name; }

// Drives the gate of the early retiming flow. No case has a retimer, so the cases differ in the
// reason for skipping and not in the work done.
class EarlyRetiming : public NeighbourOps, public ::testing::WithParamInterface<EARLY_CASE> {};

TEST_P(EarlyRetiming, GateDecidesWhetherItMayRun)
{
    const EARLY_CASE& c = GetParam();
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    // An empty string injects nothing. A comma-separated list flips several answers at once, which
    // the fast-recompile rows need: early retiming enabled and the recompile flow active.
    HOST::fault_inject_list(c.flips);
    if (c.allow_in_vr) cfg_set_on("korva_retimer_allow_early_retimer_with_vell_recompile");
    // Skipping early retiming is a success in every row, so the debug lines below are what
    // separates the cases.
    EXPECT_TRUE(KORVA_RETIMER::run_prefit_early_retiming_flow(env));
    EXPECT_EQ(debug_texts(), c.debug);
    // The bin is opened once even though the flow ends up skipped.
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Prefit Early Retimer Flow"}).size(), 1u);
}

// Enabling the feature without a retimer gives the same line as leaving it off. In the recompile
// flow the gate first prints its own line and then the usual one. With the allow setting on, the
// first line disappears, which shows that the gate let the flow pass; the missing retimer still
// stops it.
const EARLY_CASE EARLY_CASES[] = {
    {"not_enabled", "", false, {"Skip early retimer (it's off)"}},
    {"enabled_without_retimer", "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled", false,
     {"Skip early retimer (it's off)"}},
    {"fast_recompile", "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled,VELL_RECOMPILE_OP::is_user_vell_recompile_flow",
     false, {"Skipping Early Retime since we are in VR mode.", "Skip early retimer (it's off)"}},
    {"fast_recompile_allowed",
     "CUT_DEV_TEPI_UTIL::is_early_retiming_enabled,VELL_RECOMPILE_OP::is_user_vell_recompile_flow", true,
     {"Skip early retimer (it's off)"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EarlyRetiming, ::testing::ValuesIn(EARLY_CASES),
                         [](const ::testing::TestParamInfo<EARLY_CASE>& i) { return std::string(i.param.name); });

TEST_F(NeighbourOps, DedicatedDepopulationSkipsDevicesWithoutTepiSites)
{
    // Vintrel has no such sites, so the function ends at its device check. It returns true and
    // leaves one debug line with the reason.
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    EXPECT_EQ(debug_texts(), LINES{"DEDICATED_REPOPULATION: not a real tepi device, skip"});
    // Both bins are opened before the skip takes effect, in this order. Only openings are
    // compared; the prefix does not match closings.
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag"}),
              (LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Depopulation, 2147483647, null)",
                     "GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Dedicated Depopulation, 2147483647, TRZ - Other)"}));
}

TEST_F(NeighbourOps, DedicatedDepopulationOffBuildsNoManager)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    cfg_set_off("korva_depop_p2c_ff");
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    // The "not a real tepi device" line of the test above is missing here, although the device is
    // the same. The setting is therefore tested before the device is looked at, and the host is
    // not asked about its sites.
    EXPECT_TRUE(debug_texts().empty());
    EXPECT_TRUE(journal_with_prefixes({"CUT_DEV_TEPI_UTIL::"}).empty());
}

// ---------------------------------------------------------------------------
// Incremental timing update after hold repair

TEST_F(NeighbourOps, IncrementalDatAfterSparOnlyWhenTheHostAsks)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // False means that no update was due, not that one failed. The host says no by default, and
    // then neither a profile bin nor a debug line may appear.
    EXPECT_FALSE(KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar(env));
    EXPECT_TRUE(journal_with_prefixes({"GEN_PROFILE_BINS::"}).empty());
    EXPECT_TRUE(debug_texts().empty());

    // Flips the host's answer to yes. The same environment is used again, so the function must ask
    // on each call and not remember the first answer.
    HOST::fault_inject("VELL_RECOMPILE_OP::enable_post_spar_incremental_dat");
    EXPECT_TRUE(KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar(env));
    EXPECT_EQ(debug_texts(), LINES{"Incremental DAT after SPAR."});
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag"}),
              LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar, "
                    "2147483647, null)"});
}

// ---------------------------------------------------------------------------
// Partition preservation

// Restoring the full partition contents swaps netlists under the design, so
// the design must index its atoms afresh, not only re-read constraints.
TEST_F(NeighbourOps, RestoringBlackBoxContentsReloadsTheBasicAtomInformation)
{
    make(DEV_FAMILY_VINTREL);
    // The test black-boxes no partition itself. The reload and the notice below are expected from
    // the restore call alone.
    KORVA_BBIC::restore_all_blackbox_contents();
    EXPECT_FALSE(KORVA_BBIC::any_partitions_blackboxed());
    EXPECT_EQ(debug_texts(), LINES{"BBIC: Done - restored all original partition contents!"});
    // The order matters: the atoms are indexed again first, and only then is the netlist reported
    // as modified.
    EXPECT_EQ(journal_with_prefixes({"FITCC_DESIGN::load", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (LINES{"FITCC_DESIGN::load_basic_atom_information()",
                     "FITCC_ENV::indicate_that_atom_netlist_is_modified()"}));
}

// ---------------------------------------------------------------------------
// Installed utilities and their interface objects

TEST_F(NeighbourOps, InstalledUtilitiesAreInterfaceObjectsUntilDeleted)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // The list of live objects must start empty, or the exact comparison below would also contain
    // leftovers.
    ASSERT_TRUE(live_kinds().empty());
    auto* rewirer = new KORVA_CLKGATE_FANOUT_REWIRER(env);
    auto* packer_interface = new KORVA_REGISTER_PACKER_OP_INTERFACE;
    // Places the object in the host's slot. The test still deletes it, and that deletion must also
    // empty the slot.
    FSAC_FF_REGISTER_PACKER_OP::set_op_interface(packer_interface);
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    // Compared unsorted, so the list must follow the order in which the three objects were made.
    EXPECT_EQ(live_kinds(), (std::vector<std::string>{"KORVA_CLKGATE_FANOUT_REWIRER",
                                                      "KORVA_REGISTER_PACKER_OP_INTERFACE",
                                                      "KORVA_RAM_ENABLE_CONVERSION_UTIL"}));
    // The host reaches the utility by two routes, and both must lead to the same object.
    EXPECT_EQ(FMAIN_ENV::get_ram_enable_conversion_util(), FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility());

    // Deleted through their host bases; the host's slots let go of them.
    delete static_cast<FMAIN_CLKGATE_FANOUT_REWIRER*>(rewirer);
    delete static_cast<FSAC_FF_REGISTER_PACKER_OP_INTERFACE*>(packer_interface);
    // This utility was made by create_utility() and not by a new in this test, so it is released
    // through the matching static call.
    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    // The test does not reset the slot itself, so null here shows that the destructor cleared it.
    // A pointer left behind would refer to deleted memory.
    EXPECT_EQ(FSAC_FF_REGISTER_PACKER_OP::get_op_interface(), nullptr);
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), nullptr);
}

TEST_F(NeighbourOps, RamEnableConversionUtilityIsMadeOnce)
{
    make(DEV_FAMILY_VINTREL);
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    // Kept to check below that the refused second call did not replace the first object.
    FSAC_RAM_ENABLE_CONVERSION_UTIL* first = FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility();
    try {
        KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "s_utility == NULL");
        EXPECT_EQ(e.tag, "KORVA");
    }
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), first);
    // Exactly one entry: the refused call left no second object registered.
    EXPECT_EQ(live_kinds(), std::vector<std::string>{"KORVA_RAM_ENABLE_CONVERSION_UTIL"});
    // The utility sits in a static slot and would outlive the environment if it were not destroyed
    // here.
    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
}

// The periphery placement utility fills the flow's environment and takes
// everything down again, leaving the host's current routing constraints
// as they were.
TEST_F(NeighbourOps, PeripheryPlacementUtilityInstallsAndReleasesItsServices)
{
    make(DEV_FAMILY_VINTREL, [](B& b) {
        T_ENV::small_design(b);
        b.atom("ram", "blockram");
        b.atom("lutram", "smallram");
        b.atom("mac", "m1");
        b.atom("mac", "m2");
    });
    PFLOW_ENV* pflow = PFLOW_ENV::get();
    // Held through its host base class, as the flow would hold it; the delete below goes through
    // that base as well.
    FITCC_PERIPHERY_FLOW* util = new KORVA_PERIPHERY_PLACEMENT_UTIL;
    // The utility creates an RCF_WRAPPER of its own, listed among the kinds below, but must not
    // make it the host's current one.
    EXPECT_EQ(rcf_drl_get_rcf_wrapper_ptr(), nullptr);
    // These are assertions that stop the test, because the estimates below depend on the installed
    // services.
    ASSERT_NE(pflow->get_dynamic_router_constraints(), nullptr);
    ASSERT_NE(pflow->get_mac_merge_estimator(), nullptr);
    ASSERT_NE(pflow->get_ram_estimator(), nullptr);
    EXPECT_TRUE(fsac_ram_estimator_is_initialized());
    std::vector<std::string> kinds = live_kinds();
    // Sorted because the order in which the utility makes its services is not part of what is
    // tested.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"KORVA_PERIPHERY_PLACEMENT_UTIL", "KORVA_TRZ_DYNAMIC_RCF_UTILITY",
                                               "PFLOW_MAC_MERGE_ESTIMATOR_IMPL", "PFLOW_RAM_ESTIMATOR_IMPL",
                                               "RCF_WRAPPER"}));

    // What the periphery flow asks while it places.
    std::list<CDB_ATOM_NODE*> atoms;
    // A mixed list on purpose: a block RAM, a LUTRAM, two MACs and "l" from the small design. Each
    // estimator has to pick out its own kind.
    for (const char* name : {"blockram", "smallram", "m1", "m2", "l"}) atoms.push_back(T_ENV::atom(name));
    // Only "blockram" counts; the LUTRAM "smallram" does not add to the number of RAMs.
    EXPECT_EQ(pflow->estimate_num_rams(atoms), 1);
    // m1 and m2 are counted separately, so the estimate is 2 and not one merged block.
    EXPECT_EQ(pflow->estimate_mac_count(atoms), 2);

    util->flush_atom_mod_report();
    EXPECT_EQ(journal_with_prefixes({"FITCC_PERIPHERY_FLOW::flush_atom_mod_report"}),
              LINES{"FITCC_PERIPHERY_FLOW::flush_atom_mod_report(KORVA_PERIPHERY_PLACEMENT_UTIL)"});

    // One delete must release all five objects, empty the three slots and shut down the RAM
    // estimator.
    delete util;
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_FALSE(fsac_ram_estimator_is_initialized());
    EXPECT_EQ(pflow->get_dynamic_router_constraints(), nullptr);
    EXPECT_EQ(pflow->get_mac_merge_estimator(), nullptr);
    EXPECT_EQ(pflow->get_ram_estimator(), nullptr);
}

TEST_F(NeighbourOps, PeripheryPlacementUtilityRefusesAFilledSlot)
{
    make(DEV_FAMILY_VINTREL);
    RCF_WRAPPER other;
    // Fills the slot first, so the utility's constructor finds it taken and raises the error.
    PFLOW_ENV::get()->set_dynamic_router_constraints(&other);
    try {
        KORVA_PERIPHERY_PLACEMENT_UTIL util;
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "!m_dynamic_router_constraints");
    }
    // It stopped before making an estimator.
    EXPECT_EQ(PFLOW_ENV::get()->get_mac_merge_estimator(), nullptr);
    EXPECT_EQ(PFLOW_ENV::get()->get_ram_estimator(), nullptr);
    EXPECT_FALSE(fsac_ram_estimator_is_initialized());
}

// The post-plan stage runs the UIB/ESRAM pass and then, as it succeeded,
// the main periphery-core pass, once, after the chip model is there.
TEST_F(NeighbourOps, PeripheryCorePassesRunInOrder)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL_II);
    KORVA_EXPERT* expert = KORVA_EXPERT::create(env->get_cmp(), env);
    // Cleared after the expert is created, so only what perform_p2c() and destroy() write is
    // looked at.
    HOST::journal_clear();
    EXPECT_TRUE(expert->perform_p2c());
    KORVA_EXPERT::destroy();
    const LINES seen =
        journal_with_prefixes({"DBCM_BUNDLE_SINGLETON::get_bundle", "GEN_PROFILE_BINS::open_with_tag(KORVA, Periphery"});
    // front() and back() on an empty vector are undefined, so the test must stop here if nothing
    // was logged.
    ASSERT_FALSE(seen.empty());
    // The chip model is fetched before any of the matching profile bins is opened.
    EXPECT_EQ(seen.front(), "DBCM_BUNDLE_SINGLETON::get_bundle()");
    EXPECT_EQ(std::count(seen.begin(), seen.end(),
                         "GEN_PROFILE_BINS::open_with_tag(KORVA, Periphery Core Transfer Optimization, 2147483647, "
                         "TRZ - Other)"),
              1);
    // Together with the count of one, this puts the main pass last: any other periphery bin must
    // have been opened before it.
    EXPECT_EQ(seen.back(),
              "GEN_PROFILE_BINS::open_with_tag(KORVA, Periphery Core Transfer Optimization, 2147483647, TRZ - Other)");
}

// ---------------------------------------------------------------------------
// Dangling low-power clock routing

// Clock buffers on the input "clk": "lp" drives the low-power clock
// network, "gc" the global one; the black box "sub" holds a low-power
// buffer "lpin" of its own. Each drives a register.
void clock_design(B& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* d = b.input("d");
    // The same clock type value is set on "lp" and "lpin". No clock type is set on "gc", and this
    // is the only difference that should keep its routing from being cleaned.
    const CDB_ATOM_PARAM_VALUE lpclk{7, ""};
    CDB_ATOM_NODE* lp = b.atom("clkbuf", "lp");
    B::connect(B::out(clk), B::in(lp, DB_IPORT_CLK));
    CDB_ATOM_MUTATOR::set_parameter(lp, CGA_PARAM_KIND::ENUM, CGA_ENUM_CLOCK_TYPE, &lpclk);
    CDB_ATOM_NODE* gc = b.atom("clkbuf", "gc");
    B::connect(B::out(clk), B::in(gc, DB_IPORT_CLK));
    b.reg("r_lp", B::out(d), B::out(lp));
    b.reg("r_gc", B::out(d), B::out(gc));

    // The box has two input pins and no outputs. Outside, the pins are connected with box_in();
    // inside, the same signals are read with box_input().
    CDB_ATOM_BLACKBOX* box = b.box("sub", {"c", "d"}, {});
    B::connect(B::out(clk), B::box_in(box, "c"));
    B::connect(B::out(d), B::box_in(box, "d"));
    // Atoms made through this builder belong to the box and are later looked up with the prefix
    // "sub|", as in "sub|lpin".
    B in = b.child(box);
    CDB_ATOM_NODE* lpin = in.atom("clkbuf", "lpin");
    B::connect(in.box_input("c"), B::in(lpin, DB_IPORT_CLK));
    CDB_ATOM_MUTATOR::set_parameter(lpin, CGA_PARAM_KIND::ENUM, CGA_ENUM_CLOCK_TYPE, &lpclk);
    in.reg("r_in", in.box_input("d"), B::out(lpin));
}

// The routing tree of a clock buffer as text: wires by index, "V" for a
// virtual element, "K" for a sink; children in order.
std::string tree_text(const CDB_RE_ROUTING& r, int id)
{
    // Prints an element first and then its children in brackets. Wire 10 with the children 20(K),
    // 30(31) and a virtual sink becomes "10(20(K) 30(31) V)".
    const CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
    // An atom port without a parent is the source and prints as "S"; an atom port below another
    // element is a sink.
    std::string s = cdb_re_routing_is_atom_port(p) ? (r.get_parent(id) == -1 ? "S" : "K")
                    : cdb_re_routing_is_virtual(p) ? "V"
                                                   : std::to_string(cdb_re_routing_gid(p) & 0x7FFFFFFFu);
    if (r.get_first_child(id) == -1) return s;
    s += "(";
    // An id of -1 ends the list of siblings. A space is added only when another sibling follows,
    // so the text has no trailing blank.
    for (int c = r.get_first_child(id); c != -1; c = r.get_next_sibling(c))
        s += tree_text(r, c) + (r.get_next_sibling(c) != -1 ? " " : "");
    return s + ")";
}

// Builds the same small routing tree for each of the three clock buffers, so a test can compare
// what happens to low-power and global ones.
class DanglingLpclkRouting : public NeighbourOps {
protected:
    // Each buffer's tree: S - 10 - [20 - K, 30 - 31, V] where 30 - 31 and
    // V reach no sink (ids offset per buffer), or only the routed branch.
    void route(bool dangling)
    {
        // Belongs to the environment's chip database, so make() must run before route(), and the
        // pointer is good only as long as that environment.
        m_routing = env()->get_chip_db_entry()->get_routing();
        // Lives until route() returns. Its own journal lines are written by then, so the tests can
        // clear them before the cleanup starts.
        CDB_RE_ROUTING_MODIFIER m(m_routing, "test_routing");
        uint32_t base = 0;
        const std::pair<const char*, const char*> buffers[] = {
            {"lp", "r_lp"}, {"gc", "r_gc"}, {"sub|lpin", "sub|r_in"}};
        for (const auto& [name, reg] : buffers) {
            CDB_ATOM_NODE* buf = T_ENV::atom(name);
            CDB_ATOM_NODE* sink = T_ENV::atom(reg);
            // A failed assertion leaves only route(), not the test. tree() would then throw from
            // at() for a buffer that has no recorded root.
            ASSERT_TRUE(buf && sink) << name;
            const int s = m.insert_source(buf->get_output_term_by_type(DB_OPORT_CLKOUT)).first;
            const int w = m.append_child(s, base + 10);
            // Wire base + 20 leads to the register's clock pin. This is the branch that has to
            // survive the cleanup.
            m.insert_sink(m.append_child(w, base + 20), sink->get_input_term_by_type(DB_IPORT_CLK));
            if (dangling) {
                // Two wires in a row with no sink, so the cleanup has to remove a whole chain and
                // not just its last wire.
                m.append_child(m.append_child(w, base + 30), base + 31);
                // The virtual sink hangs directly on the first wire and has no atom behind it. The
                // cleanup must drop it too.
                m.insert_virtual_sink(w);
            }
            // The position matches the order of the buffer list: 0 is "lp", 1 is "gc" and 2 is
            // "lpin" inside the box.
            m_roots.push_back(s);
            // Keeps the wire numbers apart: "gc" uses 110, 120, 130 and 131, and "lpin" starts at
            // 210.
            base += 100;
        }
    }
    FITCC_ENV* env() const { return m_env->env(); }
    std::string tree(size_t buffer) const { return tree_text(*m_routing, m_roots.at(buffer)); }

    CDB_RE_ROUTING* m_routing = nullptr;
    std::vector<int> m_roots;
};

TEST_F(DanglingLpclkRouting, ErasesTheDanglingBranchesOfLowPowerClockBuffersOnly)
{
    make(DEV_FAMILY_VINTREL_II, clock_design);
    route(true);
    // Confirms the starting tree. Without this, a route() that failed to add the dangling parts
    // would make the cleanup look successful.
    ASSERT_EQ(tree(0), "S(10(20(K) 30(31) V))");
    HOST::journal_clear();

    korva_delete_dangling_lpclk_routing(env());

    // 30(31) and V are gone. Wire 10 stays because 20(K) still hangs on it.
    EXPECT_EQ(tree(0), "S(10(20(K)))");
    EXPECT_EQ(tree(1), "S(110(120(K) 130(131) V))"); // the global buffer is left alone
    EXPECT_EQ(tree(2), "S(210(220(K)))");            // inside the black box too
    // The remaining structure must still pass the routing checker after elements were erased from
    // the middle of it.
    EXPECT_TRUE(TEST::check_routing(*m_routing).empty());
    // The netlist is reported as modified while the modifier is still open. Both flags of close()
    // are true here and false when nothing was erased.
    EXPECT_EQ(journal_with_prefixes({"CDB_RE_ROUTING_MODIFIER::", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (LINES{"CDB_RE_ROUTING_MODIFIER::open(korva_kf_dangling_clock_cleanup)",
                     "FITCC_ENV::indicate_that_atom_netlist_is_modified()",
                     "CDB_RE_ROUTING_MODIFIER::close(true, true)"}));
    // After the removal, the timing utility must no longer claim to match the netlist.
    EXPECT_FALSE(env()->tdc_utility_reflects_atom_netlist_exactly());
}

TEST_F(DanglingLpclkRouting, CleanTreesAreNotTouched)
{
    make(DEV_FAMILY_VINTREL_II, clock_design);
    route(false);
    // Taken after route(), so any change made by the cleanup itself would raise it.
    const int count = m_routing->get_modification_count();
    HOST::journal_clear();

    korva_delete_dangling_lpclk_routing(env());

    EXPECT_EQ(tree(0), "S(10(20(K)))");
    // An equal text alone would not notice an element that was erased and inserted again; the
    // unchanged count rules that out.
    EXPECT_EQ(m_routing->get_modification_count(), count);
    // The modifier is opened and closed, and the netlist is not tainted.
    EXPECT_EQ(journal_with_prefixes({"CDB_RE_ROUTING_MODIFIER::", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (LINES{"CDB_RE_ROUTING_MODIFIER::open(korva_kf_dangling_clock_cleanup)",
                     "CDB_RE_ROUTING_MODIFIER::close(false, false)"}));
}

TEST_F(DanglingLpclkRouting, VerboseSettingNamesEachLowPowerBuffer)
{
    make(DEV_FAMILY_VINTREL_II, clock_design);
    route(true);
    // Set before the only cleanup call of this process, so it also works if the value is read just
    // once.
    cfg_set_on("korva_verbose_dangling_routing_cleanupaf");
    korva_delete_dangling_lpclk_routing(env());
    // The ids are looked up after the cleanup, which is possible because it erases routing and
    // leaves the buffers in the netlist.
    const std::string lp = std::to_string(T_ENV::atom("lp")->get_id());
    const std::string lpin = std::to_string(T_ENV::atom("sub|lpin")->get_id());
    // Exactly two lines, with the top-level buffer before the one inside the box. The global
    // buffer "gc" is not named.
    EXPECT_EQ(debug_texts(), (LINES{"Processing LPCLK CLKBUF atom: " + lp, "Processing LPCLK CLKBUF atom: " + lpin}));
}

} // namespace

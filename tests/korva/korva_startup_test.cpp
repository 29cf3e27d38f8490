// Start-up and shutdown of the flow library, checked against the host's
// call journal and registry: what start-up installs and in which order,
// what it skips, how shutdown takes everything down so that no interface
// object outlives it, and the functions with bodies of their own.
#include <gtest/gtest.h>
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc/trz_facade_host.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_main.h"
#include "h/korva_msgs.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using namespace KORVA_TEST;

using BUILD = HOST::FITCC_TEST_ENV::BUILD;

// Objects the registry and the environment hold after a full start-up.
struct HELD {
    // The label is streamed into failed expectations, so a failure names the slot rather than a
    // row number.
    const char* what;
    // A callable instead of a stored pointer: the slot is read at the moment of the check, so the
    // same table serves after start-up, where the pointers must be set, and after shutdown, where
    // they must be null.
    std::function<const void*()> get;
};

// The casts to const void* give seventeen unrelated types one signature; callers only compare the
// result with null. Building the table touches nothing, but several getters go through
// FITCC_ENV::s_env when they are called, so the environment must be alive then.
std::vector<HELD> held_objects()
{
    return {
        {"cmp facade", [] { return static_cast<const void*>(FMAIN_ENV::get_cmp_facade()); }},
        {"bin env", [] { return static_cast<const void*>(fsac_bin_get_env()); }},
        {"atom dup", [] { return static_cast<const void*>(FITCC_ENV::s_env->get_atom_dup_util()); }},
        {"lut ram conversion", [] { return static_cast<const void*>(FITCC_ENV::s_env->get_lut_ram_conversion_util()); }},
        {"delay chain", [] { return static_cast<const void*>(FMAIN_ENV::get_delay_chain_util()); }},
        {"regpack iface", [] { return static_cast<const void*>(FSAC_FF_REGISTER_PACKER_OP::get_op_interface()); }},
        {"trz facade", [] { return static_cast<const void*>(FMAIN_ENV::get_trz_facade()); }},
        {"ram packer", [] { return static_cast<const void*>(FMAIN_ENV::get_fmain_ram_packer()); }},
        {"ram merger", [] { return static_cast<const void*>(FMAIN_ENV::get_fmain_ram_merger()); }},
        {"clkbuf fix", [] { return static_cast<const void*>(FMAIN_ENV::get_fmain_clkbuf_fix_atom_netlist()); }},
        {"clkgate rewirer", [] { return static_cast<const void*>(FMAIN_ENV::get_fmain_clkgate_fanout_rewirer()); }},
        {"gnd lcell", [] { return static_cast<const void*>(FMAIN_ENV::get_fmain_gnd_lcell_manager()); }},
        {"migration", [] { return static_cast<const void*>(FMAIN_ENV::get_fmain_device_migration_constraints_util()); }},
        {"lut ram utility", [] { return static_cast<const void*>(FITCC_LUT_RAM_UTILITY::get_utility()); }},
        {"ram enable", [] { return static_cast<const void*>(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility()); }},
        {"pdc", [] { return static_cast<const void*>(FMAIN_ENV::get_fmain_pdc_utility()); }},
        {"regpack hints", [] { return static_cast<const void*>(FITCC_ENV::s_env->get_register_packing_hints_for_trz()); }},
    };
}

// A register driving the carry input of a LUT: the head of a carry chain.
void carry_chain(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_FF* r = b.reg("r", b.out(a), b.out(clk));
    CDB_ATOM_LCELL_COMB* c = b.lut("c", CDB_LUTMASK::buffer(), {b.out(a)});
    // The list given to lut() fills the ordinary inputs, so the carry input has to be wired
    // separately. This connection is what makes "r" a carry-chain register; its own data input and
    // the LUT's ordinary input both come from "a".
    b.connect(b.out(r), b.in(c, DB_IPORT_CIN));
    b.output("q", b.out(c));
}

// Two LUTs on the carry output of one register, a second register already
// on a pipeline-register site, and a register on a LUT's ordinary input.
void shared_and_marked_chain(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_FF* shared = b.reg("shared", b.out(a), b.out(clk));
    CDB_ATOM_FF* marked = b.reg("marked", b.out(a), b.out(clk));
    // The mode is set before the flow starts, so start-up finds this register already where it
    // would put it. It must be neither counted nor reported as modified, although it drives a
    // carry input like "shared" does.
    CDB_ATOM_MUTATOR::set_mode(marked, DEV_PHYS_IMPL_TEPI);
    CDB_ATOM_FF* plain = b.reg("plain", b.out(a), b.out(clk));
    // "plain" feeds the same LUT as "shared", but through an ordinary input, so it must keep its
    // mode.
    CDB_ATOM_LCELL_COMB* c1 = b.lut("c1", CDB_LUTMASK::buffer(), {b.out(plain)});
    CDB_ATOM_LCELL_COMB* c2 = b.lut("c2", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_LCELL_COMB* c3 = b.lut("c3", CDB_LUTMASK::buffer(), {b.out(a)});
    // Two carry inputs hang on one register here and on the next line. A pass that counted
    // connections instead of registers would report 2 where the test expects 1.
    b.connect(b.out(shared), b.in(c1, DB_IPORT_CIN));
    b.connect(b.out(shared), b.in(c2, DB_IPORT_CIN));
    b.connect(b.out(marked), b.in(c3, DB_IPORT_CIN));
    b.output("q1", b.out(c1));
    b.output("q2", b.out(c2));
    b.output("q3", b.out(c3));
}

// Fixture for tests that drive the flow through its own entry points. A test calls load() for a
// design, changes settings or injects faults, starts the flow, and shuts it down again before the
// next load().
class KorvaStartup : public TEST::DEBUG_MESSAGE_TEST {
protected:
    // The base class goes first and the journal is cleared last, so nothing its set-up may have
    // recorded can appear in a test's expectations.
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        HOST::journal_clear();
    }
    // A design on the smallest part of a family; the flow makes the environment.
    void load(DEV_FAMILY_ENUM family, const BUILD& build = HOST::FITCC_TEST_ENV::small_design,
              std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        // The old environment is destroyed before the new one is constructed. With the second
        // reset alone, the new object would be built while the old one was still alive, and the
        // two would overlap.
        t.reset();
        // The final false leaves FITCC_ENV::s_env unset. korva_initialize_fitter creates it and
        // raises an internal error if one already exists.
        t.reset(new HOST::FITCC_TEST_ENV(HOST::FITCC_TEST_ENV::small_part(family), build, std::move(assignments),
                                         false));
        // Building the design may leave journal lines of its own; clearing here makes the journal
        // begin with the call under test.
        HOST::journal_clear();
    }

    // Owns the loaded design and the facade that cmp() hands to start-up. The flow holds that
    // facade until shutdown, so shutdown has to come before this pointer is reset.
    std::unique_ptr<HOST::FITCC_TEST_ENV> t;
};

// ---- start-up ----------------------------------------------------------------------------------

// What start-up installs, in order, with the LUTRAM utility's mode as the
// setting chooses it.
TEST_F(KorvaStartup, InstallsTheEighteenObjectsInOrder)
{
    // A null setting leaves the configuration untouched and so tests the default; mode is what the
    // utility must then report.
    struct ROW {
        const char* lutram_setting;
        int mode;
    };
    // The default row has to come first, because nothing here sets the option back after the "on"
    // row. Unset gives mode 6, "on" gives mode 0.
    for (const ROW& row : {ROW{nullptr, 6}, ROW{"on", 0}}) {
        SCOPED_TRACE(row.mode);
        load(DEV_FAMILY_GORSEL);
        // The option must be in place before start-up, since the mode is handed over when the
        // utility is created.
        if (row.lutram_setting) cfg_set_value("fitter_enable_full_opportunistic_dout_regpack_for_lutram", row.lutram_setting);
        ASSERT_TRUE(korva_initialize_fitter(t->cmp()));

        // Expected journal lines in call order. The mode is spliced in, so the first pass expects
        // create_utility(6) and the second create_utility(0). A star stands for an argument the
        // test leaves open.
        const std::vector<std::string> installed = {
            "FMAIN_ENV::set_cmp_facade(CMP_FACADE)",
            "fsac_bin_set_env(FITCC_ENV)",
            "FITCC_ENV::set_atom_dup_util(FSAC_ATOM_DUP_UTILITY)",
            "FITCC_ENV::set_lut_ram_conversion_util(FSAC_LUT_RAM_CONVERSION_UTIL)",
            "FMAIN_ENV::set_delay_chain_util(FSAC_DELAY_CHAIN_UTIL_BODY)",
            "FSAC_FF_REGISTER_PACKER_OP::set_op_interface(KORVA_REGISTER_PACKER_OP_INTERFACE)",
            "FMAIN_ENV::set_trz20k_facade(TRZ_FACADE)",
            "FMAIN_ENV::set_fmain_ram_packer(FSAC_RAM_PACKING_CHECK_BODY)",
            "FMAIN_ENV::set_fmain_ram_merger(FSAC_KF_MERGE_RAM_OP_BODY)",
            "FMAIN_ENV::set_fmain_clkbuf_fix_atom_netlist(FSAC_CLKBUF_FIX_ATOM_NETLIST)",
            "FMAIN_ENV::set_fmain_clkgate_fanout_rewirer(KORVA_CLKGATE_FANOUT_REWIRER)",
            "FMAIN_ENV::set_fmain_gnd_lcell_manager(FSAC_GND_LCELL_MANAGER)",
            "FMAIN_ENV::set_fmain_device_migration_constraints_util(FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY)",
            "FITCC_LUT_RAM_UTILITY::create_utility(" + std::to_string(row.mode) + ")",
            "FMAIN_ENV::set_lut_ram_utility(FITCC_LUT_RAM_UTILITY)",
            "FMAIN_ENV::set_ram_enable_conversion_util(KORVA_RAM_ENABLE_CONVERSION_UTIL)",
            "FMAIN_ENV::set_fmain_pdc_utility(FITCC_PDC_UTILITY)",
            // The periphery placement utility registers its helpers as it is made.
            "PFLOW_ENV::set_dynamic_router_constraints(*)",
            "PFLOW_ENV::set_mac_merge_estimator(*)",
            "PFLOW_ENV::set_ram_estimator(*)",
            "FITCC_ENV::set_register_packing_hints_for_trz(FITCC_REGISTER_PACKING_HINTS_FOR_TRZ)",
        };
        // The filter is made from the names in the expected list, so calls to other functions do
        // not disturb the comparison, while the order among the listed ones is still checked.
        EXPECT_TRUE(journal_matches(HOST::journal_filtered(call_names(installed)), installed));

        for (const HELD& h : held_objects()) EXPECT_NE(h.get(), nullptr) << h.what;
        EXPECT_EQ(FMAIN_ENV::get_lut_ram_utility()->get_mode(), row.mode);
        EXPECT_EQ(FMAIN_ENV::get_delay_chain_util()->get_family(), DEV_FAMILY_GORSEL);
        EXPECT_TRUE(FMAIN_ENV::get_fmain_ram_merger()->is_enabled());
        EXPECT_EQ(FMAIN_ENV::get_cmp_facade(), t->cmp());
        EXPECT_EQ(fsac_bin_get_env(), FITCC_ENV::s_env);
        // Shutdown belongs inside the loop: the next pass replaces the environment, and a second
        // start without a shutdown is an internal error.
        korva_shutdown_fitter();
        EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    }
}

// The steps around the utilities: environment, trait, expert, logic-block
// rule, carry chains and user macros, then the background timing load, all
// inside the start-up bin with the utilities' bin closed inside it.
TEST_F(KorvaStartup, RunsItsStepsInOrderInsideItsProfileBin)
{
    load(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    // Read after start-up from the current device, so that the expected timing-load line follows
    // the part in use instead of fixed numbers.
    const DEV_BASIC_INFO* info = DMGR_UTILITY::get_current_device()->get_basic_info();
    const std::string async = "FDI_TIMING_MODEL::get_timing_model_async(" +
                              std::to_string(static_cast<int>(info->get_device_enum())) + ", 1, " +
                              std::to_string(static_cast<int>(DMGR_UTILITY::get_loaded_timing_model_enum(1))) +
                              ", false, false)";
    // The bins nest: korva_initialize_fitter opens first and closes last, and the two KORVA_EXPERT
    // bins open and close one after the other within it. The carry-chain line is in the list for
    // the sake of the filter and is taken out of the expectation further down.
    const std::vector<std::string> steps = {
        "GEN_PROFILE_BINS::open_with_tag(KORVA, korva_initialize_fitter, 2147483647, null)",
        "msg_get_default_report()",
        "FITCC_ENV::FITCC_ENV(CMP_FACADE, 0, device_factory)",
        "DEV_FAMILY_MANAGER::test_trait_of(48, 153)",
        "GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_EXPERT::Create fitter utilities, 2147483647, Prefit - Other)",
        "FMAIN_ENV::set_cmp_facade(CMP_FACADE)",
        "FITCC_ENV::set_register_packing_hints_for_trz(FITCC_REGISTER_PACKING_HINTS_FOR_TRZ)",
        "GEN_PROFILE_BINS::close(KORVA_EXPERT::Create fitter utilities)",
        "GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_EXPERT::KORVA_EXPERT, 2147483647, Prefit - Other)",
        "thr_drl_load(fitter_brelm)",
        "brelm_fitcc_factory(FITCC_ENV)",
        "GEN_PROFILE_BINS::close(KORVA_EXPERT::KORVA_EXPERT)",
        "LBLK_LAB::is_supported(true)",
        "LBLK_LAB::initialize()",
        "CUT_DEV_TEPI_UTIL::is_tepi_device(1, true)",
        "FITCC_ENV::indicate_that_atom_netlist_is_modified(*)",
        "LMACRO::MANAGER::initialize(CDB_ATOM_NETLIST)",
        "FDI_TIMING_MODEL::preload_persistant_default_timing_model()",
        async,
        "GEN_PROFILE_BINS::close(korva_initialize_fitter)",
    };
    // Taken from the full list, including the netlist-modified call that this design must not
    // make. If start-up made that call after all, the line would pass the filter and break the
    // comparison.
    std::vector<std::string> names = call_names(steps);
    // The utilities' bin is checked by its first and last installation only.
    std::vector<std::string> lines = HOST::journal_filtered(names);
    // Removes the lines strictly between the first occurrences of two entries and keeps both ends:
    // A, x, y, B becomes A, B. If either end is missing or they are in the wrong order, nothing is
    // removed and the comparison below shows the whole list.
    auto between = [&](const std::string& from, const std::string& to) {
        auto f = std::find(lines.begin(), lines.end(), from);
        auto e = std::find(lines.begin(), lines.end(), to);
        if (f != lines.end() && e != lines.end() && f < e) lines.erase(f + 1, e);
    };
    between("FMAIN_ENV::set_cmp_facade(CMP_FACADE)",
            "FITCC_ENV::set_register_packing_hints_for_trz(FITCC_REGISTER_PACKING_HINTS_FOR_TRZ)");
    // The small design has no carry chain: nothing is told modified.
    std::vector<std::string> expected = steps;
    // The entry is known to be in the copy, which matters because erasing at end() would be
    // undefined.
    expected.erase(std::find(expected.begin(), expected.end(), "FITCC_ENV::indicate_that_atom_netlist_is_modified(*)"));
    EXPECT_TRUE(journal_matches(lines, expected));
    // On failure the message lists the recorded bin errors, which tell more than the plain false.
    EXPECT_TRUE(HOST::profile_bins_balanced()) << ::testing::PrintToString(HOST::profile_bin_errors());
    EXPECT_TRUE(KORVA_EXPERT::exists());
    // The expert must refer to the environment this start-up made and to the facade it was given,
    // not to copies.
    EXPECT_EQ(KORVA_EXPERT::get()->get_env(), FITCC_ENV::s_env);
    EXPECT_EQ(KORVA_EXPERT::get()->get_cmp(), t->cmp());
    korva_shutdown_fitter();
}

// Errors posted before the fitter started are counted into the expert;
// "debug_msg" adds the memory report.
TEST_F(KorvaStartup, StoresTheErrorsPostedBeforeItAndReportsMemoryOnRequest)
{
    load(DEV_FAMILY_SELVANECREST);
    cfg_set_on("debug_msg");
    // Posted after load() and before start-up, so these two errors are exactly what the expert has
    // to find: the count expected below is 2.
    msg_post(MSG_KORVA::E::IWAP_FIT_FAILED(), nullptr);
    msg_post(MSG_KORVA::E::IWAP_FIT_FAILED(), nullptr);
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    EXPECT_EQ(KORVA_EXPERT::get()->get_errors_at_start(), 2);
    const std::vector<std::string> lines = debug_texts_of("KORVA");
    auto memory = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        // rfind with position 0 matches at the beginning of the line only, which makes it a prefix
        // test. The figures differ from run to run, so only the fixed words around them are
        // checked.
        return l.rfind("Memory usage after initialize_fitter: peak ", 0) == 0;
    });
    // This has to be an ASSERT, because the iterator is dereferenced on the next lines.
    ASSERT_NE(memory, lines.end());
    EXPECT_NE(memory->find(" gb, current "), std::string::npos);
    // The subtraction cannot wrap around: the line was found by a prefix much longer than three
    // characters.
    EXPECT_EQ(memory->substr(memory->size() - 3), " gb");
    korva_shutdown_fitter();
}

// A family without pre-fitter support: false, and nothing but the
// environment is made; shutdown still runs every step and deletes it.
TEST_F(KorvaStartup, FamilyWithoutPreFitterSupportCreatesNothingElse)
{
    load(DEV_FAMILY_GORSEL);
    // The fault is keyed by the second argument of the trait query, which an ordinary start-up
    // records as test_trait_of(48, 153).
    HOST::fault_inject("test_trait_of:153");
    EXPECT_FALSE(korva_initialize_fitter(t->cmp()));
    EXPECT_EQ(count_of(debug_texts_of("KORVA"), "Device family does not have pre fitter fpp support"), 1);
    // The environment is created before the trait is tested, so it is still there after the false
    // return, and the caller has to run shutdown to get rid of it.
    EXPECT_NE(FITCC_ENV::s_env, nullptr);
    EXPECT_FALSE(KORVA_EXPERT::exists());
    EXPECT_TRUE(FMAIN_ENV::get_allocated_interface_object_kinds().empty());
    // One call from each later stage is enough here: expert, utilities, logic-block rule, user
    // macros and timing load must all be absent.
    EXPECT_TRUE(HOST::journal_filtered({"thr_drl_load", "FMAIN_ENV::set_cmp_facade", "LBLK_LAB::is_supported",
                                        "LMACRO::MANAGER::initialize", "FDI_TIMING_MODEL::get_timing_model_async"})
                    .empty());
    // The early return must still close the start-up bin.
    EXPECT_TRUE(HOST::profile_bins_balanced());

    // From here the journal holds shutdown's lines alone.
    HOST::journal_clear();
    korva_shutdown_fitter();
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
    // The order matters: the check for leftover interface objects runs while the environment still
    // exists, and the environment is deleted after it.
    EXPECT_EQ(HOST::journal_filtered({"FMAIN_ENV::has_allocated_interface_objects", "FITCC_ENV::~FITCC_ENV"}),
              (std::vector<std::string>{"FMAIN_ENV::has_allocated_interface_objects()", "FITCC_ENV::~FITCC_ENV()"}));
}

// "use_drux_flow" is read at the first start-up only: with it on no
// utility is installed, the notice comes once, and the expert is made; a
// later change of the setting in the process changes nothing.
TEST_F(KorvaStartup, DruxFlowInstallsNoUtilityAndIsReadOnce)
{
    // Counts over the messages collected so far. They are not reset between the two starts below,
    // so a count that stays at 1 proves the second start printed no further notice.
    auto notices = [] { return count_of(debug_texts_of("KORVA"), "\tDescription: hack for the drux flow."); };
    load(DEV_FAMILY_GORSEL);
    // The option must be read for the first time in this test. Had the process already started the
    // flow with it off, that choice would stand and the expectations below would fail.
    cfg_set_on("use_drux_flow");
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    EXPECT_TRUE(KORVA_EXPERT::exists());
    EXPECT_EQ(notices(), 1);
    // The full list of opened bins: the one named "Create fitter utilities" is missing, so that
    // step was skipped as a whole and not merely left without results.
    EXPECT_TRUE(HOST::journal_filtered({"GEN_PROFILE_BINS::open_with_tag"}) ==
                (std::vector<std::string>{
                    "GEN_PROFILE_BINS::open_with_tag(KORVA, korva_initialize_fitter, 2147483647, null)",
                    "GEN_PROFILE_BINS::open_with_tag(KORVA, KORVA_EXPERT::KORVA_EXPERT, 2147483647, Prefit - Other)"}));
    // The environment exists at this point, so the getters that go through s_env can be called and
    // must return null.
    for (const HELD& h : held_objects()) EXPECT_EQ(h.get(), nullptr) << h.what;
    // Only the expert's fitter API object lives.
    EXPECT_EQ(FMAIN_ENV::get_allocated_interface_object_kinds(), std::vector<std::string>{"BRELM_FITTER_API"});
    // Shutdown has to cope with empty slots here, since none of the utilities it normally takes
    // down was installed.
    korva_shutdown_fitter();
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);

    // The option is off for the second start, yet the facade stays null below: the value kept from
    // the first start wins.
    cfg_set_off("use_drux_flow");
    load(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    EXPECT_EQ(FMAIN_ENV::get_trz_facade(), nullptr);
    EXPECT_EQ(notices(), 1);
    korva_shutdown_fitter();
}

// Carry-chain registers go to pipeline-register mode on the register-rich
// core only, each once, with the count reported; off elsewhere and with
// user macros off.
TEST_F(KorvaStartup, ForcesCarryChainRegistersOnTheRegisterRichCore)
{
    // One design and setting per row. An empty forced list with a line means the pass ran and
    // found nothing; a null line means the pass did not report at all.
    struct ROW {
        const char* what;
        DEV_FAMILY_ENUM family;
        BUILD build;
        bool user_macros;
        std::vector<std::string> forced; // registers put into mode 401
        const char* line;                // the count line, or null
    };
    // In the second row "shared" drives two carry inputs but counts once, "marked" is already in
    // the mode and "plain" drives no carry input, which leaves 1. The third row still reports,
    // with 0. The last two rows print nothing, one because of the family and the other because
    // user macros are off.
    const std::vector<ROW> rows = {
        {"gorsel chain", DEV_FAMILY_GORSEL, carry_chain, true, {"r"}, "Forced 1 carry chain registers to TEPI mode"},
        {"gorsel shared and marked", DEV_FAMILY_GORSEL, shared_and_marked_chain, true, {"shared"},
         "Forced 1 carry chain registers to TEPI mode"},
        {"gorsel no chain", DEV_FAMILY_GORSEL, HOST::FITCC_TEST_ENV::small_design, true, {},
         "Forced 0 carry chain registers to TEPI mode"},
        {"vintrel chain", DEV_FAMILY_VINTREL, carry_chain, true, {}, nullptr},
        {"gorsel chain, macros off", DEV_FAMILY_GORSEL, carry_chain, false, {}, nullptr},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        load(row.family, row.build);
        // Without the reset, count lines from earlier rows would add up and the check for exactly
        // one line would fail from the second row on.
        HOST::msg_reset();
        HOST::msg_initialize();
        // Set explicitly in both directions, so that no row depends on what the row before it left
        // behind.
        if (!row.user_macros) cfg_set_off("enable_user_macros");
        else cfg_set_on("enable_user_macros");
        ASSERT_TRUE(korva_initialize_fitter(t->cmp()));

        std::vector<std::string> expected_journal;
        for (const std::string& name : row.forced) {
            CDB_ATOM_NODE* reg = HOST::FITCC_TEST_ENV::atom(name);
            ASSERT_NE(reg, nullptr);
            EXPECT_EQ(reg->get_mode(), DEV_PHYS_IMPL_TEPI);
            // The journal line carries the atom's id, which is looked up at run time because the
            // design builder assigns it.
            expected_journal.push_back("FITCC_ENV::indicate_that_atom_netlist_is_modified(" +
                                       std::to_string(reg->get_id()) + ", false, false)");
        }
        // Registers that must stay as they were. A name missing from the row's design gives null
        // and is skipped. "marked" is not listed because the builder itself put it into the mode,
        // so checking it here would fail.
        for (const char* other : {"r", "plain"})
            if (CDB_ATOM_NODE* reg = HOST::FITCC_TEST_ENV::atom(other))
                if (std::find(row.forced.begin(), row.forced.end(), other) == row.forced.end()) {
                    EXPECT_NE(reg->get_mode(), DEV_PHYS_IMPL_TEPI) << other;
                }
        // load() cleared the journal, so this is an exact comparison for the whole start-up; for
        // rows with nothing forced it must be empty.
        EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::indicate_that_atom_netlist_is_modified"}), expected_journal);

        const std::vector<std::string> lines = debug_texts_of("KORVA");
        const int count_lines = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Forced ", 0) == 0;
        }));
        // Counts by prefix, so a line with a wrong number is noticed too, including in rows that
        // expect none.
        EXPECT_EQ(count_lines, row.line ? 1 : 0);
        if (row.line) { EXPECT_EQ(count_of(lines, row.line), 1); }
        // With user macros off the manager must not be initialized at all. On the other family it
        // is still initialized, although no register is forced there.
        EXPECT_EQ(HOST::journal_filtered({"LMACRO::MANAGER::initialize"}).size(), row.user_macros ? 1u : 0u);
        korva_shutdown_fitter();
    }
}

// User macros that fail to load: false after the debug line, with the
// expert made and the timing load not started; shutdown still passes.
TEST_F(KorvaStartup, UserMacroFailureReturnsFalse)
{
    load(DEV_FAMILY_SELVANECREST);
    HOST::fault_inject("LMACRO::MANAGER::initialize");
    EXPECT_FALSE(korva_initialize_fitter(t->cmp()));
    EXPECT_EQ(count_of(debug_texts_of("KORVA"), "LMACRO::MANAGER::initialize() failed to load user macros."), 1);
    // The expert and the utilities are made before the user macros are loaded, so they survive the
    // false return and are left for shutdown to remove.
    EXPECT_TRUE(KORVA_EXPERT::exists());
    EXPECT_NE(FMAIN_ENV::get_trz_facade(), nullptr);
    // The timing load follows the macros, so neither its preload nor its background request may
    // have been made.
    EXPECT_TRUE(HOST::journal_filtered({"FDI_TIMING_MODEL::preload_persistant_default_timing_model",
                                        "FDI_TIMING_MODEL::get_timing_model_async"})
                    .empty());
    EXPECT_TRUE(HOST::profile_bins_balanced());
    // A failed start-up does not clean up after itself; the caller shuts down just as after a
    // successful one.
    korva_shutdown_fitter();
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
}

// The failed second start must leave the first one intact, which the following shutdown relies on.
TEST_F(KorvaStartup, SecondStartupWithoutShutdownIsAnInternalError)
{
    load(DEV_FAMILY_SELVANECREST);
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    // The helper returns the text of the condition that failed, so the comparison also shows which
    // check stopped the call.
    EXPECT_EQ(internal_error_of([&] { korva_initialize_fitter(t->cmp()); }), "s_env == NULL");
    korva_shutdown_fitter();
    // Started again after a shutdown, the library comes up as the first time.
    load(DEV_FAMILY_SELVANECREST);
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    EXPECT_NE(FMAIN_ENV::get_trz_facade(), nullptr);
    korva_shutdown_fitter();
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

// ---- shutdown ----------------------------------------------------------------------------------

TEST_F(KorvaStartup, ShutdownTakesEverythingDownInOrder)
{
    load(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    ASSERT_FALSE(get_retimer_timing_models().empty()); // loads the retimer's library
    // Start-up calls several of the same functions, such as FMAIN_ENV::set_cmp_facade, with real
    // objects. Those lines have to go before the shutdown order is compared.
    HOST::journal_clear();
    // The messages are reset as well, so the two counts of exactly one below refer to shutdown
    // alone.
    HOST::msg_reset();
    HOST::msg_initialize();
    korva_shutdown_fitter();

    // The expert's fitter API object is deleted before its library is unloaded. The check for
    // leftover objects comes after the slots are emptied, and the environment goes last because
    // several earlier steps still use it.
    const std::vector<std::string> order = {
        "PTI_DEM::shutdown()",
        "brelm_delete_brelm(BRELM_FITTER_API)",
        "thr_drl_unload(fitter_brelm)",
        "thr_drl_unload(mesk_rtm)",
        "TRZ_FACADE::unload()",
        "FMAIN_ENV::clear_trz_facade()", // as the facade goes
        "FMAIN_ENV::clear_trz_facade()",
        "FMAIN_ENV::set_fmain_ram_packer(null)",
        "FMAIN_ENV::set_fmain_ram_merger(null)",
        "FMAIN_ENV::set_fmain_clkbuf_fix_atom_netlist(null)",
        "FMAIN_ENV::set_fmain_clkgate_fanout_rewirer(null)",
        "FMAIN_ENV::set_fmain_gnd_lcell_manager(null)",
        "FMAIN_ENV::set_fmain_device_migration_constraints_util(null)",
        "FITCC_LUT_RAM_UTILITY::destroy_utility()",
        "FMAIN_ENV::set_lut_ram_utility(null)",
        "FMAIN_ENV::set_fmain_pdc_utility(null)",
        "FITCC_ATOM_DUP_UTILITY::release(FSAC_ATOM_DUP_UTILITY)",
        "FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility()",
        "FMAIN_ENV::set_ram_enable_conversion_util(null)",
        "FMAIN_ENV::set_delay_chain_util(null)",
        "FITCC_ENV::set_fitcc_device_factory_fn(null)",
        "FSAC_FF_REGISTER_PACKER_OP::set_op_interface(null)",
        "fsac_bin_set_env(null)",
        "FMAIN_ENV::set_cmp_facade(null)",
        "FITCC_ENV::free_register_packing_hints_for_trz()",
        "FMAIN_ENV::has_allocated_interface_objects()",
        "FITCC_ENV::~FITCC_ENV()",
    };
    EXPECT_TRUE(journal_matches(HOST::journal_filtered(call_names(order)), order));
    // The periphery utility took its helpers with it, before the slots went.
    const std::vector<std::string> all = HOST::journal_lines();
    // Gives the position of the first matching line, or the journal's length if there is none. A
    // missing "fsac_uninit_ram_estimator()" therefore fails the first comparison below instead of
    // passing unnoticed.
    auto at = [&](const std::string& l) { return std::find(all.begin(), all.end(), l) - all.begin(); };
    EXPECT_LT(at("fsac_uninit_ram_estimator()"), at("FMAIN_ENV::set_fmain_ram_packer(null)"));
    EXPECT_GT(at("fsac_uninit_ram_estimator()"), at("TRZ_FACADE::unload()"));

    const std::vector<std::string> lines = debug_texts_of("KORVA");
    EXPECT_EQ(count_of(lines, "Deleting all memory required to exist until the end of the fitter..."), 1);
    EXPECT_EQ(count_of(lines, "\tDescription: Remove regpacking hints for TRZ."), 1);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
    EXPECT_FALSE(KORVA_EXPERT::exists());
    EXPECT_TRUE(HOST::trz_open_flows().empty());
}

// The atom-duplication and LUT-RAM conversion utilities go while the
// environment lives on: its slots must not name them afterwards. The
// interface-object check is made to fail so shutdown stops before the
// environment is deleted and the slots can be read.
TEST_F(KorvaStartup, ShutdownLeavesNoSlotNamingADeletedObject)
{
    load(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    // With this fault the check reports leftovers although there are none, which stops shutdown at
    // its last step before the environment is deleted.
    HOST::fault_inject("FMAIN_ENV::has_allocated_interface_objects");
    EXPECT_EQ(internal_error_of([] { korva_shutdown_fitter(); }), "!FMAIN_ENV::has_allocated_interface_objects()");
    // An ASSERT, because the lines below dereference the environment.
    ASSERT_NE(FITCC_ENV::s_env, nullptr);
    EXPECT_EQ(FITCC_ENV::s_env->get_atom_dup_util(), nullptr);
    EXPECT_EQ(FITCC_ENV::s_env->get_lut_ram_conversion_util(), nullptr);
    EXPECT_EQ(FITCC_ENV::s_env->get_register_packing_hints_for_trz(), nullptr);
    // The table that had to be non-null after start-up must now be null throughout.
    for (const HELD& h : held_objects()) EXPECT_EQ(h.get(), nullptr) << h.what;
    EXPECT_TRUE(FMAIN_ENV::get_allocated_interface_object_kinds().empty());

    // The fault has to be cleared first, or the second shutdown would stop at the same check and
    // leave the environment behind.
    HOST::fault_clear();
    // This second pass meets slots that are already empty. It must get through them without
    // deleting anything twice and then delete the environment.
    korva_shutdown_fitter();
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
}

// Shutdown also takes down objects the host holds from elsewhere, and
// never started, it does nothing but pass its check.
TEST_F(KorvaStartup, ShutdownTakesDownWhatTheHostHoldsAndIsHarmlessWhenNotStarted)
{
    load(DEV_FAMILY_SELVANECREST);
    // No start-up has run, so there is no environment to delete, and the journal shows the check
    // without a destructor line.
    korva_shutdown_fitter();
    EXPECT_EQ(HOST::journal_filtered({"FMAIN_ENV::has_allocated_interface_objects", "FITCC_ENV::~FITCC_ENV"}),
              std::vector<std::string>{"FMAIN_ENV::has_allocated_interface_objects()"});

    // Installed by hand, without start-up. Shutdown takes over both objects through their slots,
    // so the test must not delete them itself.
    FMAIN_ENV::set_trz20k_facade(new TRZ_FACADE);
    FMAIN_ENV::set_fmain_pdc_utility(new FITCC_PDC_UTILITY);
    korva_shutdown_fitter();
    EXPECT_EQ(FMAIN_ENV::get_trz_facade(), nullptr);
    EXPECT_EQ(FMAIN_ENV::get_fmain_pdc_utility(), nullptr);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

// ---- functions with bodies of their own --------------------------------------------------------

// The first DSP block of the current die, and the first LAB.
std::string first_block_name(DEV_ELEMENT_ENUM element)
{
    // Works on the current device, so a design must be loaded before the call.
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const DYGR_PLACE_INFO* place = die->get_place_info();
    const std::vector<uint32_t>& gids = place->get_gids_of_type(element);
    // A die without blocks of this type gives an empty name, which the caller has to check;
    // front() on an empty list would be undefined.
    return gids.empty() ? std::string() : place->get_place_block(gids.front())->get_name();
}

// The names "m" and "mem" are the ones the location assignments in the test below refer to, so
// they have to be changed together.
void dsp_and_ram(HOST::NETLIST_BUILDER& b)
{
    HOST::FITCC_TEST_ENV::small_design(b);
    b.atom("mac", "m");
    b.atom("ram", "mem");
}

// Reloading the constraints, then the DSP and RAM location checks; the
// clock-skew operation runs when asked whatever came before.
TEST_F(KorvaStartup, LoadUserConstraintsChecksLegalityAndRunsClockSkewOnRequest)
{
    // The two site fields choose the block each atom is assigned to, fault names a host call that
    // is made to fail, and journal lists the calls expected in order, up to the step that ends the
    // sequence.
    struct ROW {
        const char* what;
        const char* fault;
        const char* dsp_site; // "dsp": a DSP block, "lab": a LAB
        const char* ram_site; // "ram": a RAM site, "lab": a LAB
        bool clock_skew;
        bool result;
        std::vector<std::string> journal;
    };
    const std::string clear = "FITCC_DESIGN::clear_existing_location_constraints()";
    const std::string load_info = "FITCC_DESIGN::load_atom_information_which_requires_basic_information_load()";
    // The last argument in these lines is the outcome of the check, so the legal and the illegal
    // case differ in the journal as well as in the return value.
    const std::string mac_ok = "FITCC_MAC_LOCATION_CHECK::check_legality(first, false, true)";
    const std::string mac_bad = "FITCC_MAC_LOCATION_CHECK::check_legality(first, false, false)";
    const std::string ram_ok = "FSAC_RAM_LOCATION_CHECK::check_legality(false, true)";
    const std::string ram_bad = "FSAC_RAM_LOCATION_CHECK::check_legality(false, false)";
    const std::string skew_ok = "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(5, true)";
    // Each failure ends the chain of reload and checks. If clearing fails, neither the reload nor
    // the checks run; an illegal DSP site keeps the RAM check from running. The clock-skew call
    // still follows when requested, but its success does not turn the result back to true.
    const std::vector<ROW> rows = {
        {"legal", nullptr, "dsp", "ram", false, true, {clear, load_info, mac_ok, ram_ok}},
        {"legal with skew", nullptr, "dsp", "ram", true, true, {clear, load_info, mac_ok, ram_ok, skew_ok}},
        {"clear fails", "FITCC_DESIGN::clear_existing_location_constraints", "dsp", "ram", true, false,
         {clear, skew_ok}},
        {"reload fails", "FITCC_DESIGN::load_atom_information_which_requires_basic_information_load", "dsp", "ram",
         false, false, {clear, load_info}},
        {"DSP on a LAB", nullptr, "lab", "ram", true, false, {clear, load_info, mac_bad, skew_ok}},
        {"RAM on a LAB", nullptr, "dsp", "lab", false, false, {clear, load_info, mac_ok, ram_bad}},
    };
    // This first load serves to read block names from the part. They stay valid for the rows
    // because each row loads the same family.
    load(DEV_FAMILY_SELVANECREST, dsp_and_ram);
    const std::string lab = first_block_name(DEV_ELEMENT_LAB);
    const std::string dsp = first_block_name(DEV_ELEMENT_DSP);
    const std::string ram = first_block_name(DEV_ELEMENT_RAM);
    ASSERT_FALSE(lab.empty() || dsp.empty() || ram.empty());
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        // The sites are passed as assignments with the design. In the row "DSP on a LAB", for
        // example, "m" gets the LAB's name while "mem" keeps a proper RAM site.
        load(DEV_FAMILY_SELVANECREST, dsp_and_ram,
             {{"m", "NODE_LOCATION", std::string(row.dsp_site) == "dsp" ? dsp : lab},
              {"mem", "NODE_LOCATION", std::string(row.ram_site) == "ram" ? ram : lab}});
        ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
        // Injected after start-up, so that a failure can come only from the call under test.
        if (row.fault) HOST::fault_inject(row.fault);
        HOST::journal_clear();
        EXPECT_EQ(korva_load_user_constraints(row.clock_skew), row.result);
        // The filter starts with the calls the row expects, and the loop adds those of the five
        // functions it does not expect. An unwanted call then appears as an extra line. Without
        // this, the row "clear fails" would not notice a reload that ran anyway.
        std::vector<std::string> filter = call_names(row.journal);
        for (const char* n : {"FITCC_DESIGN::clear_existing_location_constraints",
                              "FITCC_DESIGN::load_atom_information_which_requires_basic_information_load",
                              "FITCC_MAC_LOCATION_CHECK::check_legality", "FSAC_RAM_LOCATION_CHECK::check_legality",
                              "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work"})
            if (std::find(filter.begin(), filter.end(), n) == filter.end()) filter.push_back(n);
        EXPECT_EQ(HOST::journal_filtered(filter), row.journal);
        // Cleared before shutdown and before the next row, which must start without this row's
        // fault.
        HOST::fault_clear();
        korva_shutdown_fitter();
    }
}

// Before start-up the entry points must stop with an internal error; afterwards their results and
// arguments must match what the host sees.
TEST_F(KorvaStartup, EntryPointsNeedStartupAndForwardToTheExpert)
{
    load(DEV_FAMILY_SELVANECREST);
    // The three calls fail on different conditions: the prefit run needs the expert, while the two
    // constraint calls test for the environment directly.
    EXPECT_EQ(internal_error_of([] { korva_run_u2b2_prefit(); }), "exists()");
    EXPECT_EQ(internal_error_of([] { korva_load_user_constraints(false); }), "s_env != NULL");
    EXPECT_EQ(internal_error_of([] { korva_clear_and_reload_perimark_constraints(); }), "s_env != NULL");

    ASSERT_TRUE(korva_initialize_fitter(t->cmp()));
    HOST::journal_clear();
    EXPECT_TRUE(korva_run_u2b2_prefit());
    EXPECT_TRUE(korva_cio_translate_current_strengths());
    // The injected failure shows that the host's result reaches the caller and is not replaced by
    // true.
    HOST::fault_inject("FITCC_ENV::clear_and_reload_perimark_constraints");
    EXPECT_FALSE(korva_clear_and_reload_perimark_constraints());
    // The failing reload is in the list too: the journal records that a call was made, whatever it
    // returned.
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::run_u2b2_prefit", "CIO::translate_current_strengths",
                                      "FITCC_ENV::clear_and_reload_perimark_constraints"}),
              (std::vector<std::string>{"FITCC_ENV::run_u2b2_prefit(true)", "CIO::translate_current_strengths(true, true)",
                                        "FITCC_ENV::clear_and_reload_perimark_constraints()"}));
    HOST::fault_clear();
    korva_shutdown_fitter();
}

} // namespace

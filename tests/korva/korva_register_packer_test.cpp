// Prefit register packing: the host packer's steps in order with each
// failure stopping them, the settings gates read once per process, the
// periphery rerun after registers went into blocks, and the packer
// interface the flow installs.
//
// Every test runs in a fresh process, so settings read once per process
// are set before first use.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "fitcc/fitcc_test_env.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "h/korva_register_packer.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

class KorvaRegisterPacker : public OPERATION_TEST {};

const std::vector<std::string> PACKING_CALLS = {"FITCC_VELL_RECOMPILE_UTILITY::", "PCC_PERIPH_FLOW::",
                                                "FSAC_FF_REGISTER_PACKER_OP::"};

struct PACKING_CASE {
    const char* name;
    const char* setting_off; // a gate switched off, or null
    const char* fault;       // an injected host failure, or null
    bool result;
    LINES journal;
};

void PrintTo(const PACKING_CASE& c, std::ostream* os) { *os << c.name; }

class RegisterPacking : public KorvaRegisterPacker, public ::testing::WithParamInterface<PACKING_CASE> {};

TEST_P(RegisterPacking, RunsTheHostPackerInOrderAndStopsAtTheFirstFailure)
{
    const PACKING_CASE& c = GetParam();
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    if (c.setting_off) cfg_set_off(c.setting_off);
    if (c.fault) HOST::fault_inject(c.fault);
    EXPECT_EQ(KORVA_REGISTER_PACKER::do_packing(env), c.result);
    EXPECT_EQ(journal_with_prefixes(PACKING_CALLS), c.journal);
}

const LINES SKIP_QUERY = {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()"};
const LINES CREATE = {"FSAC_FF_REGISTER_PACKER_OP::create(false)"};
const LINES RELEASE = {"FSAC_FF_REGISTER_PACKER_OP::delete(false)",
                       "FSAC_FF_REGISTER_PACKER_OP::free_permanent_data()"};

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

INSTANTIATE_TEST_SUITE_P(Cases, RegisterPacking, ::testing::ValuesIn(PACKING_CASES),
                         [](const ::testing::TestParamInfo<PACKING_CASE>& i) { return std::string(i.param.name); });

TEST_F(KorvaRegisterPacker, RegpackSettingIsReadOncePerProcess)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    cfg_set_off("korva_enable_regpack");
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    cfg_set_on("korva_enable_regpack");
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    EXPECT_TRUE(journal_with_prefixes(PACKING_CALLS).empty());
}

// On selvanecrest, registers packed into IO, RAM or DSP blocks make the
// periphery placement run again; a failed rerun is fatal.
struct RERUN_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    DEV_PHYS_IMPL_ENUM register_mode;
    int reruns;
};

void PrintTo(const RERUN_CASE& c, std::ostream* os) { *os << c.name; }

class PeripheryRerun : public KorvaRegisterPacker, public ::testing::WithParamInterface<RERUN_CASE> {};

TEST_P(PeripheryRerun, FollowsBlockRegistersOnSelvanecrest)
{
    const RERUN_CASE& c = GetParam();
    const DEV_PHYS_IMPL_ENUM mode = c.register_mode;
    FITCC_ENV* env = make(c.family, [mode](B& b) {
        T_ENV::small_design(b);
        CDB_ATOM_FF* r = b.reg("packed", B::out(b.input("x")), B::out(b.input("c2")));
        CDB_ATOM_MUTATOR::set_mode(r, mode);
    });
    EXPECT_TRUE(KORVA_REGISTER_PACKER::do_packing(env));
    EXPECT_EQ(journal_with_prefixes({"PCC_PERIPH_FLOW::post_plan_rerun_fpp"}).size(), static_cast<size_t>(c.reruns));
}

const RERUN_CASE RERUN_CASES[] = {
    {"io_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_IO_FF, 1},
    {"ram_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_RAM_FF, 1},
    {"dsp_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_MAC_FF, 1},
    {"core_register_on_selvanecrest", DEV_FAMILY_SELVANECREST, DEV_PHYS_IMPL_ALE_FF, 0},
    {"io_register_on_vintrel", DEV_FAMILY_VINTREL, DEV_PHYS_IMPL_IO_FF, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, PeripheryRerun, ::testing::ValuesIn(RERUN_CASES),
                         [](const ::testing::TestParamInfo<RERUN_CASE>& i) { return std::string(i.param.name); });

TEST_F(KorvaRegisterPacker, FailedPeripheryRerunIsAnInternalError)
{
    FITCC_ENV* env = make(DEV_FAMILY_SELVANECREST, [](B& b) {
        T_ENV::small_design(b);
        CDB_ATOM_MUTATOR::set_mode(b.reg("packed", B::out(b.input("x"))), DEV_PHYS_IMPL_IO_FF);
    });
    HOST::fault_inject("PCC_PERIPH_FLOW::post_plan_rerun_fpp");
    try {
        KORVA_REGISTER_PACKER::do_packing(env);
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "fpp_success");
        EXPECT_EQ(e.tag, "KORVA");
    }
}

// The packer interface the flow installs is an interface object of the
// host until it is deleted through its host base; the packer's slot lets
// go of it.
TEST_F(KorvaRegisterPacker, InstalledPackerInterfaceIsAnInterfaceObjectUntilDeleted)
{
    make(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(live_interface_object_kinds().empty());
    auto* packer_interface = new KORVA_REGISTER_PACKER_OP_INTERFACE;
    FSAC_FF_REGISTER_PACKER_OP::set_op_interface(packer_interface);
    EXPECT_EQ(live_interface_object_kinds(), LINES{"KORVA_REGISTER_PACKER_OP_INTERFACE"});

    delete static_cast<FSAC_FF_REGISTER_PACKER_OP_INTERFACE*>(packer_interface);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_EQ(FSAC_FF_REGISTER_PACKER_OP::get_op_interface(), nullptr);
}

} // namespace

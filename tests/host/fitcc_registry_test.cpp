// The fitter registry and the installed utilities: slots hold what was set,
// a destroyed object leaves no slot naming it, and the count of interface
// objects is true to what lives.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "fitcc/fitcc_test_env.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "support/test_support.h"

namespace {

// Objects a library would derive and install.
struct LIB_REWIRER : FMAIN_CLKGATE_FANOUT_REWIRER {
    LIB_REWIRER() : FMAIN_CLKGATE_FANOUT_REWIRER("LIB_REWIRER") {}
};
struct LIB_REGPACK : FSAC_FF_REGISTER_PACKER_OP_INTERFACE {
    LIB_REGPACK() : FSAC_FF_REGISTER_PACKER_OP_INTERFACE("LIB_REGPACK") {}
};
struct LIB_PERIPHERY : FITCC_PERIPHERY_FLOW {
    LIB_PERIPHERY() : FITCC_PERIPHERY_FLOW("LIB_PERIPHERY") {}
};
struct LIB_RAM_ENABLE : FSAC_RAM_ENABLE_CONVERSION_UTIL {
    LIB_RAM_ENABLE() : FSAC_RAM_ENABLE_CONVERSION_UTIL("LIB_RAM_ENABLE") { install_utility(this); }
    static void install_again(LIB_RAM_ENABLE* u) { install_utility(u); }
};

class FitccRegistry : public ::testing::Test {
protected:
    void SetUp() override { HOST::journal_clear(); }
    HOST::FITCC_TEST_ENV t{HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL)};
};

// One installed object: how it is made and installed, what its slot
// answers, and how the flow takes it down.
struct INSTALLED {
    const char* kind;
    std::function<void(FITCC_ENV*)> install;
    std::function<const void*(FITCC_ENV*)> slot;
    std::function<void(FITCC_ENV*)> take_down;
};

std::vector<INSTALLED> installed_objects()
{
    return {
        {"FSAC_ATOM_DUP_UTILITY", [](FITCC_ENV* e) { e->set_atom_dup_util(new FSAC_ATOM_DUP_UTILITY); },
         [](FITCC_ENV* e) -> const void* { return e->get_atom_dup_util(); },
         // Released, and the environment's pointer is not reset by the caller.
         [](FITCC_ENV* e) { e->get_atom_dup_util()->release(); }},
        {"FSAC_LUT_RAM_CONVERSION_UTIL",
         [](FITCC_ENV* e) { e->set_lut_ram_conversion_util(new FSAC_LUT_RAM_CONVERSION_UTIL(e)); },
         [](FITCC_ENV* e) -> const void* { return e->get_lut_ram_conversion_util(); },
         [](FITCC_ENV* e) { delete e->get_lut_ram_conversion_util(); }},
        {"FSAC_DELAY_CHAIN_UTIL_BODY",
         [](FITCC_ENV*) { FMAIN_ENV::set_delay_chain_util(new FSAC_DELAY_CHAIN_UTIL_BODY(DEV_FAMILY_GORSEL)); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_delay_chain_util(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_delay_chain_util(); }},
        {"LIB_REGPACK", [](FITCC_ENV*) { FSAC_FF_REGISTER_PACKER_OP::set_op_interface(new LIB_REGPACK); },
         [](FITCC_ENV*) -> const void* { return FSAC_FF_REGISTER_PACKER_OP::get_op_interface(); },
         [](FITCC_ENV*) { delete FSAC_FF_REGISTER_PACKER_OP::get_op_interface(); }},
        {"FSAC_RAM_PACKING_CHECK_BODY",
         [](FITCC_ENV* e) { FMAIN_ENV::set_fmain_ram_packer(new FSAC_RAM_PACKING_CHECK_BODY(e)); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_fmain_ram_packer(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_fmain_ram_packer(); }},
        {"FSAC_KF_MERGE_RAM_OP_BODY",
         [](FITCC_ENV* e) { FMAIN_ENV::set_fmain_ram_merger(new FSAC_KF_MERGE_RAM_OP_BODY(e, true)); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_fmain_ram_merger(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_fmain_ram_merger(); }},
        {"FSAC_CLKBUF_FIX_ATOM_NETLIST",
         [](FITCC_ENV* e) { FMAIN_ENV::set_fmain_clkbuf_fix_atom_netlist(new FSAC_CLKBUF_FIX_ATOM_NETLIST(e)); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_fmain_clkbuf_fix_atom_netlist(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_fmain_clkbuf_fix_atom_netlist(); }},
        {"LIB_REWIRER", [](FITCC_ENV*) { FMAIN_ENV::set_fmain_clkgate_fanout_rewirer(new LIB_REWIRER); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_fmain_clkgate_fanout_rewirer(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_fmain_clkgate_fanout_rewirer(); }},
        {"FSAC_GND_LCELL_MANAGER",
         [](FITCC_ENV* e) { FMAIN_ENV::set_fmain_gnd_lcell_manager(new FSAC_GND_LCELL_MANAGER(e)); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_fmain_gnd_lcell_manager(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_fmain_gnd_lcell_manager(); }},
        {"FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY",
         [](FITCC_ENV* e) {
             FMAIN_ENV::set_fmain_device_migration_constraints_util(new FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY(e));
         },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_fmain_device_migration_constraints_util(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_fmain_device_migration_constraints_util(); }},
        {"FITCC_LUT_RAM_UTILITY", [](FITCC_ENV*) { FITCC_LUT_RAM_UTILITY::create_utility(6); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_lut_ram_utility(); },
         [](FITCC_ENV*) { FITCC_LUT_RAM_UTILITY::destroy_utility(); }},
        {"LIB_RAM_ENABLE", [](FITCC_ENV*) { new LIB_RAM_ENABLE; },
         [](FITCC_ENV*) -> const void* { return FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(); },
         [](FITCC_ENV*) { FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility(); }},
        {"FITCC_PDC_UTILITY", [](FITCC_ENV*) { FMAIN_ENV::set_fmain_pdc_utility(new FITCC_PDC_UTILITY); },
         [](FITCC_ENV*) -> const void* { return FMAIN_ENV::get_fmain_pdc_utility(); },
         [](FITCC_ENV*) { delete FMAIN_ENV::get_fmain_pdc_utility(); }},
        {"FITCC_REGISTER_PACKING_HINTS_FOR_TRZ",
         [](FITCC_ENV* e) { e->set_register_packing_hints_for_trz(new FITCC_REGISTER_PACKING_HINTS_FOR_TRZ); },
         [](FITCC_ENV* e) -> const void* { return e->get_register_packing_hints_for_trz(); },
         [](FITCC_ENV* e) { e->free_register_packing_hints_for_trz(); }},
    };
}

} // namespace

// Everything installed is counted until the last of it goes, and each
// take-down leaves its slot empty, also where the caller does not clear it.
TEST_F(FitccRegistry, CountsEveryInstalledObjectUntilTheLastIsTakenDown)
{
    FITCC_ENV* env = t.env();
    ASSERT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    const std::vector<INSTALLED> objects = installed_objects();
    for (const INSTALLED& o : objects) {
        HOST::journal_clear();
        o.install(env);
        // Every slot write is journaled with what it installs.
        ASSERT_FALSE(HOST::journal_lines().empty()) << o.kind;
        const std::string& line = HOST::journal_lines().back();
        EXPECT_NE(line.find(std::string("(") + o.kind + ")"), std::string::npos) << line;
    }
    for (const INSTALLED& o : objects) EXPECT_NE(o.slot(env), nullptr) << o.kind;
    ASSERT_EQ(FMAIN_ENV::get_allocated_interface_object_kinds().size(), objects.size());

    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_TRUE(FMAIN_ENV::has_allocated_interface_objects()) << "before taking down " << objects[i].kind;
        objects[i].take_down(env);
        EXPECT_EQ(objects[i].slot(env), nullptr) << objects[i].kind << " left a dangling slot";
        for (size_t j = i + 1; j < objects.size(); ++j)
            EXPECT_NE(objects[j].slot(env), nullptr) << objects[i].kind << " cleared " << objects[j].kind;
        const std::vector<std::string> kinds = FMAIN_ENV::get_allocated_interface_object_kinds();
        EXPECT_EQ(kinds.size(), objects.size() - i - 1);
        if (i + 1 < objects.size()) {
            EXPECT_EQ(kinds.front(), objects[i + 1].kind);
        }
    }
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

TEST_F(FitccRegistry, SlotsHoldPointersOnlyAndJournalTheirWrites)
{
    FSAC_GND_LCELL_MANAGER a(t.env()), b(t.env());
    FMAIN_ENV::set_fmain_gnd_lcell_manager(&a);
    FMAIN_ENV::set_fmain_gnd_lcell_manager(&b); // replaces without deleting a
    EXPECT_EQ(FMAIN_ENV::get_fmain_gnd_lcell_manager(), &b);
    FMAIN_ENV::set_fmain_gnd_lcell_manager(nullptr);
    EXPECT_EQ(FMAIN_ENV::get_fmain_gnd_lcell_manager(), nullptr);
    EXPECT_EQ(FMAIN_ENV::get_allocated_interface_object_kinds(),
              (std::vector<std::string>{"FSAC_GND_LCELL_MANAGER", "FSAC_GND_LCELL_MANAGER"}));

    FMAIN_ENV::set_cmp_facade(t.cmp());
    EXPECT_EQ(FMAIN_ENV::get_cmp_facade(), t.cmp());
    FMAIN_ENV::set_cmp_facade(nullptr);
    fsac_bin_set_env(t.env());
    EXPECT_EQ(fsac_bin_get_env(), t.env());
    EXPECT_EQ(HOST::journal_filtered({"FMAIN_ENV::set_fmain_gnd_lcell_manager", "FMAIN_ENV::set_cmp_facade",
                                      "fsac_bin_set_env"}),
              (std::vector<std::string>{"FMAIN_ENV::set_fmain_gnd_lcell_manager(FSAC_GND_LCELL_MANAGER)",
                                        "FMAIN_ENV::set_fmain_gnd_lcell_manager(FSAC_GND_LCELL_MANAGER)",
                                        "FMAIN_ENV::set_fmain_gnd_lcell_manager(null)",
                                        "FMAIN_ENV::set_cmp_facade(CMP_FACADE)",
                                        "FMAIN_ENV::set_cmp_facade(null)", "fsac_bin_set_env(FITCC_ENV)"}));
    // The environment going leaves no profile-bin environment behind.
    t.delete_env();
    EXPECT_EQ(fsac_bin_get_env(), nullptr);
}

TEST_F(FitccRegistry, SingleInstanceUtilitiesRefuseASecond)
{
    FITCC_LUT_RAM_UTILITY* u = FITCC_LUT_RAM_UTILITY::create_utility(0);
    EXPECT_EQ(FITCC_LUT_RAM_UTILITY::get_utility(), u);
    EXPECT_EQ(u->get_mode(), 0);
    EXPECT_THROW(FITCC_LUT_RAM_UTILITY::create_utility(6), TEST::INTERNAL_ERROR);
    FITCC_LUT_RAM_UTILITY::destroy_utility();
    FITCC_LUT_RAM_UTILITY::destroy_utility(); // nothing installed: nothing happens
    EXPECT_EQ(FITCC_LUT_RAM_UTILITY::get_utility(), nullptr);

    LIB_RAM_ENABLE* first = new LIB_RAM_ENABLE;
    EXPECT_THROW(new LIB_RAM_ENABLE, TEST::INTERNAL_ERROR);
    LIB_RAM_ENABLE::install_again(first); // installing the installed one again is harmless
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), first);
    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

TEST_F(FitccRegistry, PdcEffortGrowsOnlyOnSuccess)
{
    FITCC_PDC_UTILITY pdc;
    EXPECT_TRUE(pdc.run_extra_effort_step());
    HOST::fault_inject("FITCC_PDC_UTILITY::run_extra_effort_step");
    EXPECT_FALSE(pdc.run_extra_effort_step());
    EXPECT_EQ(pdc.get_effort(), 1);
}

// The periphery placement utility: the router constraints and the DSP and
// RAM usage estimators it installs in the periphery flow's environment,
// what the estimators answer, and their release.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "fitcc/fitcc_test_env.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "h/korva_periphery_placement_util.h"
#include "korva/korva_test_support.h"
#include "pflow_env.h"
#include "rcf_drl.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

class KorvaPeripheryPlacementUtil : public OPERATION_TEST {};

// The periphery placement utility fills the flow's environment and takes
// everything down again, leaving the host's current routing constraints
// as they were.
TEST_F(KorvaPeripheryPlacementUtil, PeripheryPlacementUtilityInstallsAndReleasesItsServices)
{
    make(DEV_FAMILY_VINTREL, [](B& b) {
        T_ENV::small_design(b);
        b.atom("ram", "blockram");
        b.atom("lutram", "smallram");
        b.atom("mac", "m1");
        b.atom("mac", "m2");
    });
    PFLOW_ENV* pflow = PFLOW_ENV::get();
    FITCC_PERIPHERY_FLOW* util = new KORVA_PERIPHERY_PLACEMENT_UTIL;
    EXPECT_EQ(rcf_drl_get_rcf_wrapper_ptr(), nullptr);
    ASSERT_NE(pflow->get_dynamic_router_constraints(), nullptr);
    ASSERT_NE(pflow->get_mac_merge_estimator(), nullptr);
    ASSERT_NE(pflow->get_ram_estimator(), nullptr);
    EXPECT_TRUE(fsac_ram_estimator_is_initialized());
    std::vector<std::string> kinds = live_interface_object_kinds();
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"KORVA_PERIPHERY_PLACEMENT_UTIL", "KORVA_TRZ_DYNAMIC_RCF_UTILITY",
                                               "PFLOW_MAC_MERGE_ESTIMATOR_IMPL", "PFLOW_RAM_ESTIMATOR_IMPL",
                                               "RCF_WRAPPER"}));

    // What the periphery flow asks while it places.
    std::list<CDB_ATOM_NODE*> atoms;
    for (const char* name : {"blockram", "smallram", "m1", "m2", "l"}) atoms.push_back(T_ENV::atom(name));
    EXPECT_EQ(pflow->estimate_num_rams(atoms), 1);
    EXPECT_EQ(pflow->estimate_mac_count(atoms), 2);

    util->flush_atom_mod_report();
    EXPECT_EQ(journal_with_prefixes({"FITCC_PERIPHERY_FLOW::flush_atom_mod_report"}),
              LINES{"FITCC_PERIPHERY_FLOW::flush_atom_mod_report(KORVA_PERIPHERY_PLACEMENT_UTIL)"});

    delete util;
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_FALSE(fsac_ram_estimator_is_initialized());
    EXPECT_EQ(pflow->get_dynamic_router_constraints(), nullptr);
    EXPECT_EQ(pflow->get_mac_merge_estimator(), nullptr);
    EXPECT_EQ(pflow->get_ram_estimator(), nullptr);
}

TEST_F(KorvaPeripheryPlacementUtil, PeripheryPlacementUtilityRefusesAFilledSlot)
{
    make(DEV_FAMILY_VINTREL);
    RCF_WRAPPER other;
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

} // namespace

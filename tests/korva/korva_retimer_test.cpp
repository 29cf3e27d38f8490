// The retiming entry points without a retimer set up for the fit, the
// early-retiming gate and the dedicated depopulation of periphery
// transfers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cfg.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "h/korva_retimer.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

class KorvaRetimer : public OPERATION_TEST {};

// The stand-in sets up no retimer for a fit: each entry point that needs
// one returns at once, on a device with pipeline-register sites too,
// posting nothing and asking the host nothing beyond its first gate.
TEST_F(KorvaRetimer, RetimerStaticsWithoutRetimerReturnAtOnce)
{
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    ASSERT_EQ(env->get_rtm_env(), nullptr);

    // The host's questions, without its reads of the current device.
    auto asked = [] {
        LINES out;
        for (const std::string& l : HOST::journal_lines())
            if (l.rfind("DMGR_UTILITY::get_current_device", 0) != 0) out.push_back(l);
        return out;
    };
    KORVA_RETIMER::retimer_merge_tepis(env);
    EXPECT_TRUE(KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env));
    EXPECT_TRUE(asked().empty());

    EXPECT_TRUE(KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env));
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

class EarlyRetiming : public KorvaRetimer, public ::testing::WithParamInterface<EARLY_CASE> {};

TEST_P(EarlyRetiming, GateDecidesWhetherItMayRun)
{
    const EARLY_CASE& c = GetParam();
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL);
    HOST::fault_inject_list(c.flips);
    if (c.allow_in_vr) cfg_set_on("korva_retimer_allow_early_retimer_with_vell_recompile");
    EXPECT_TRUE(KORVA_RETIMER::run_prefit_early_retiming_flow(env));
    EXPECT_EQ(debug_texts(), c.debug);
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Prefit Early Retimer Flow"}).size(), 1u);
}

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

TEST_F(KorvaRetimer, DedicatedDepopulationSkipsDevicesWithoutTepiSites)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    EXPECT_EQ(debug_texts(), LINES{"DEDICATED_REPOPULATION: not a real tepi device, skip"});
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag"}),
              (LINES{"GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Depopulation, 2147483647, null)",
                     "GEN_PROFILE_BINS::open_with_tag(KORVA, P2C Dedicated Depopulation, 2147483647, TRZ - Other)"}));
}

TEST_F(KorvaRetimer, DedicatedDepopulationOffBuildsNoManager)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    cfg_set_off("korva_depop_p2c_ff");
    EXPECT_TRUE(KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env));
    EXPECT_TRUE(debug_texts().empty());
    EXPECT_TRUE(journal_with_prefixes({"CUT_DEV_TEPI_UTIL::"}).empty());
}

} // namespace

// The DSP location check counts the DSP blocks against the part's DSP
// sites after the merges, not before them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cfg/cfg_host.h"
#include "dev/dev_test_device.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_location_checks.h"
#include "gen/host_journal.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

// One DSP column of one site (rows 1 to 4).
DEV_PART_ENUM one_site_part()
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_LOCATION_CHECK_ONE_DSP";
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 5;
    s.ny = 6;
    s.columns = "LDL";
    return HOST::dev_test_device(s);
}

TEST(FitccLocationChecks, DspBlocksMustFitThePartsSitesAfterTheMerges)
{
    struct CASE {
        int macs;
        const char* stage;
        bool physical_merge;   // "use_physical_mac_merge"
        bool ok;
    };
    const CASE cases[] = {
        {1, "last", false, true},      {2, "last", false, false},  {2, "physical", true, false},
        {2, "post_check", true, false}, {2, "first", false, true}, {2, "last", true, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.macs) + " at " + c.stage + (c.physical_merge ? ", physical merge" : ""));
        HOST::cfg_reset();
        std::string error;
        ASSERT_TRUE(HOST::cfg_set_from_text(std::string("use_physical_mac_merge=") + (c.physical_merge ? "on" : "off"), &error));
        T_ENV t(one_site_part(), [&c](HOST::NETLIST_BUILDER& b) {
            for (int k = 0; k < c.macs; ++k) b.atom("mac", "m" + std::to_string(k));
        });
        HOST::journal_clear();
        EXPECT_EQ(FITCC_MAC_LOCATION_CHECK(t.env(), c.stage).work(true), c.ok);
        const std::vector<std::string> expected =
            c.ok ? std::vector<std::string>{} : std::vector<std::string>{"2 DSP blocks, but the part has 1 DSP sites"};
        EXPECT_EQ(FITCC_MAC_LOCATION_CHECK::get_last_problems(), expected);
        EXPECT_EQ(HOST::journal_filtered({"FITCC_MAC_LOCATION_CHECK::check_legality"}),
                  std::vector<std::string>{std::string("FITCC_MAC_LOCATION_CHECK::check_legality(") + c.stage +
                                           ", true, " + (c.ok ? "true" : "false") + ")"});
    }
}

} // namespace

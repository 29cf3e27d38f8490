// The periphery pre-placement of the stand-in: every IO pin needs a legal
// pad site, or the step fails with a message naming the pin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fitcc/fitcc_test_env.h"
#include "msg/msg_host.h"
#include "pcc_periph_flow.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

// One row drives both steps: the assignments go into the environment before either runs, and ok is
// the result each must return, so a row cannot expect the two to differ.
struct PREPLACE_CASE {
    const char* name;
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    bool ok;
    const char* message; // part of the error posted, or null
};

class PccPeriphFlow : public ::testing::TestWithParam<PREPLACE_CASE> {};

TEST_P(PccPeriphFlow, PrePlacementChecksTheIoPins)
{
    const PREPLACE_CASE& c = GetParam();
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL), T_ENV::small_design, c.assignments);
    // Clears after the environment is built, so messages posted while building it cannot fail a
    // row that expects none.
    HOST::msg_reset();
    EXPECT_EQ(PCC_PERIPH_FLOW::pre_regpack(), c.ok);
    EXPECT_EQ(PCC_PERIPH_FLOW::post_plan_rerun_fpp(), c.ok);
    std::string errors;
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured()) errors += m.text + "\n";
    // The text of both steps is searched as one string, so one match is enough; a null message
    // demands that nothing was captured.
    if (c.message)
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    else
        EXPECT_EQ(errors, "");
}

// In two_pins_on_one_site, a and clk name the same pad; the expected text starts after the pin's
// name, so either pin may be the one reported.
const PREPLACE_CASE CASES[] = {
    {"unassigned_pins", {}, true, nullptr},
    {"assigned_pins", {{"a", "NODE_LOCATION", "IO_PAD_X0_Y1_N0"}, {"q", "NODE_LOCATION", "IO_PAD_X0_Y1_N5"}}, true,
     nullptr},
    {"two_pins_on_one_site",
     {{"a", "NODE_LOCATION", "IO_PAD_X0_Y1_N0"}, {"clk", "NODE_LOCATION", "IO_PAD_X0_Y1_N0"}},
     false,
     "is assigned to IO_PAD_X0_Y1_N0, which another pin takes"},
    {"pin_on_a_register_site", {{"a", "NODE_LOCATION", "FF_X1_Y1_N1"}}, false,
     "IO pin a is assigned to a location that is no IO pad site"},
};

// The names become part of the gtest names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PccPeriphFlow, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<PREPLACE_CASE>& i) { return std::string(i.param.name); });

} // namespace

// The clock-gate fanout rewirer the flow installs in the host: an
// interface object of the host until it is deleted through its host base.
#include <gtest/gtest.h>

#include "fmain_env.h"
#include "fsac_utilities.h"
#include "h/korva_clkgate_fanout_rewirer.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

class KorvaClkgateFanoutRewirer : public OPERATION_TEST {};

TEST_F(KorvaClkgateFanoutRewirer, InstalledRewirerIsAnInterfaceObjectUntilDeleted)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(live_interface_object_kinds().empty());
    auto* rewirer = new KORVA_CLKGATE_FANOUT_REWIRER(env);
    EXPECT_EQ(live_interface_object_kinds(), LINES{"KORVA_CLKGATE_FANOUT_REWIRER"});

    delete static_cast<FMAIN_CLKGATE_FANOUT_REWIRER*>(rewirer);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

} // namespace

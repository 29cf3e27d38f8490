// The RAM enable-conversion utility: installed once in the host, an
// interface object until the host destroys it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmain_env.h"
#include "fsac_utilities.h"
#include "h/korva_ram_enable_conversion.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

class KorvaRamEnableConversion : public OPERATION_TEST {};

// The host's registry slot holds the utility it installed, and lets go of
// it when the host destroys the utility.
TEST_F(KorvaRamEnableConversion, InstalledUtilityIsAnInterfaceObjectUntilDestroyed)
{
    make(DEV_FAMILY_VINTREL);
    ASSERT_TRUE(live_interface_object_kinds().empty());
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    EXPECT_EQ(live_interface_object_kinds(), LINES{"KORVA_RAM_ENABLE_CONVERSION_UTIL"});
    EXPECT_EQ(FMAIN_ENV::get_ram_enable_conversion_util(), FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility());

    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), nullptr);
}

TEST_F(KorvaRamEnableConversion, RamEnableConversionUtilityIsMadeOnce)
{
    make(DEV_FAMILY_VINTREL);
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    FSAC_RAM_ENABLE_CONVERSION_UTIL* first = FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility();
    try {
        KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "s_utility == NULL");
        EXPECT_EQ(e.tag, "KORVA");
    }
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), first);
    EXPECT_EQ(live_interface_object_kinds(), std::vector<std::string>{"KORVA_RAM_ENABLE_CONVERSION_UTIL"});
    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
}

} // namespace

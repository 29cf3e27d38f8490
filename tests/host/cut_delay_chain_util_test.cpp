// The stand-in's delay-chain utilities: which chains a pin uses by its
// direction, the defaults by pad side, the limits and settings per family,
// the user-option test on a pin's assignments, and the PLL chains kept as
// time parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "cga_interface.h"
#include "cut_delay_chain_util.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "fsac_utilities.h"
#include "mem_manager.h"
#include "support/test_support.h"

namespace {

using B = HOST::NETLIST_BUILDER;

TEST(CutDelayChainUtil, ChainsInUseFollowThePinsDirection)
{
    B b;
    CDB_ATOM_NODE* in = B::in(b.input("a"), DB_IPORT_I)->get_source()->get_my_node();
    CDB_ATOM_NODE* out = b.output("q", nullptr);
    CDB_ATOM_NODE* bidir = b.atom("io_pad_bidir", "io");
    CDB_ATOM_NODE* lut = b.lut("l");
    std::unique_ptr<CUT_ATOM_IO> vintrel(CUT_ATOM_IO::create_util(MEM_MANAGER::get_default_segment(), DEV_FAMILY_VINTREL, false));
    std::unique_ptr<CUT_ATOM_IO> selvanecrest(
        CUT_ATOM_IO::create_util(MEM_MANAGER::get_default_segment(), DEV_FAMILY_SELVANECREST, false));
    ASSERT_TRUE(vintrel && selvanecrest);
    struct CASE {
        const CUT_ATOM_IO* util;
        CDB_ATOM_NODE* atom;
        uint32_t chain;
        bool used;
    };
    const CASE cases[] = {
        {vintrel.get(), in, 446, true},      {vintrel.get(), in, 430, false},   {vintrel.get(), in, 431, false},
        {vintrel.get(), out, 446, false},    {vintrel.get(), out, 430, true},   {vintrel.get(), out, 431, true},
        {vintrel.get(), bidir, 446, true},   {vintrel.get(), bidir, 430, true}, {vintrel.get(), bidir, 431, true},
        {vintrel.get(), lut, 446, false},    {vintrel.get(), in, 12, false},    {vintrel.get(), in, 414, false},
        {selvanecrest.get(), in, 12, true},  {selvanecrest.get(), in, 296, true}, {selvanecrest.get(), out, 14, true},
        {selvanecrest.get(), out, 16, true}, {selvanecrest.get(), in, 446, false},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.util->is_delay_chain_used(c.atom, c.chain), c.used)
            << c.atom->get_string_hpath() << " chain " << c.chain;
    EXPECT_EQ(CUT_ATOM_IO::create_util(MEM_MANAGER::get_default_segment(), DEV_FAMILY_INVALID, false), nullptr);
}

TEST(CutDelayChainUtil, DefaultsFollowThePadSide)
{
    ASSERT_TRUE(DMGR_UTILITY::create_device(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL)));
    const DEV_PAD_INFO* pads = DMGR_UTILITY::get_current_device()->get_pad_info();
    const DEV_PAD *left = nullptr, *bottom = nullptr;
    for (int i = 0; i < pads->get_num_pads(); ++i) {
        if (!left && pads->get_pad(i)->is_valid_bool_enum(DEV_PAD_BOOL_LEFT)) left = pads->get_pad(i);
        if (!bottom && pads->get_pad(i)->is_valid_bool_enum(DEV_PAD_BOOL_BOTTOM)) bottom = pads->get_pad(i);
    }
    ASSERT_TRUE(left && bottom);
    std::unique_ptr<CUT_DELAY_CHAIN_UTIL> gorsel(
        CUT_DELAY_CHAIN_UTIL::create_util(MEM_MANAGER::get_default_segment(), DEV_FAMILY_GORSEL));
    std::unique_ptr<CUT_DELAY_CHAIN_UTIL> vintrel(
        CUT_DELAY_CHAIN_UTIL::create_util(MEM_MANAGER::get_default_segment(), DEV_FAMILY_VINTREL));
    // The pad decides when there is one; else the caller's side.
    EXPECT_EQ(gorsel->get_default_setting(nullptr, 12, left, false), 1u);
    EXPECT_EQ(gorsel->get_default_setting(nullptr, 13, left, false), 1u);
    EXPECT_EQ(gorsel->get_default_setting(nullptr, 12, bottom, true), 0u);
    EXPECT_EQ(gorsel->get_default_setting(nullptr, 12, nullptr, true), 1u);
    EXPECT_EQ(gorsel->get_default_setting(nullptr, 14, left, true), 0u);
    EXPECT_EQ(gorsel->get_default_setting(nullptr, 446, left, true), 0u); // not a gorsel chain
    EXPECT_EQ(vintrel->get_default_setting(nullptr, 446, left, false), 1u);
    EXPECT_EQ(vintrel->get_default_setting(nullptr, 430, left, true), 0u);
}

TEST(CutDelayChainUtil, LimitsSettingsAndUserOptionsPerFamily)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL), HOST::FITCC_TEST_ENV::small_design,
                           {{"a", "IO_INPUT_DELAY_CHAIN", "4"}, {"q", "PAD_TO_CORE_DELAY_CHAIN_0", "2"}});
    FSAC_DELAY_CHAIN_UTIL_BODY vintrel(DEV_FAMILY_VINTREL);
    FSAC_DELAY_CHAIN_UTIL_BODY selvanecrest(DEV_FAMILY_SELVANECREST);
    EXPECT_EQ(vintrel.get_max_delay_chain_setting(446), 7u);
    EXPECT_EQ(vintrel.get_max_delay_chain_setting(430), 3u);
    EXPECT_EQ(vintrel.get_max_delay_chain_setting(12), 0u);
    EXPECT_EQ(selvanecrest.get_max_delay_chain_setting(12), 15u);
    EXPECT_EQ(selvanecrest.get_max_delay_chain_setting(446), 0u);

    CDB_ATOM_NODE* a = nullptr;
    CDB_ATOM_NODE* q = nullptr;
    for (CDB_ATOM_NODE* n : t.env()->get_atom_netlist()->nodes()) {
        if (n->get_string_hpath() == "a") a = n;
        if (n->get_string_hpath() == "q") q = n;
    }
    ASSERT_TRUE(a && q);
    EXPECT_TRUE(vintrel.has_user_option(a, 446));
    EXPECT_FALSE(vintrel.has_user_option(a, 430));
    EXPECT_FALSE(vintrel.has_user_option(q, 446));
    EXPECT_TRUE(vintrel.has_user_option(q, 12)); // the assignment exists, whatever the family
    EXPECT_EQ(vintrel.get_delay_chain_setting(a, 446), 0u);
    EXPECT_TRUE(vintrel.set_delay_chain_setting(a, 446, 6));
    EXPECT_EQ(vintrel.get_delay_chain_setting(a, 446), 6u);

    // PLL chains are time parameters: a setting is 25 ps a step.
    EXPECT_TRUE(FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(414));
    EXPECT_TRUE(FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(418));
    EXPECT_FALSE(FSAC_DELAY_CHAIN_UTIL_BODY::is_fake_pll_enum(446));
    const CGA_TIME_DATA_ENUM time = FSAC_DELAY_CHAIN_UTIL_BODY::convert_fake_uint_enum_to_time_enum(415);
    EXPECT_TRUE(vintrel.set_delay_chain_time_value_on_atom(a, time, 3));
    int64_t ps = 0;
    EXPECT_TRUE(cga_current_interface()->get_time_data(a, time, &ps));
    EXPECT_EQ(ps, 75);
    EXPECT_EQ(vintrel.get_delay_chain_setting_for_time_data(a, time), 3u);
    EXPECT_THROW(FSAC_DELAY_CHAIN_UTIL_BODY::convert_fake_uint_enum_to_time_enum(446), TEST::INTERNAL_ERROR);
}

// Each family's devices enable the chains of its IO cells and no others.
TEST(CutDelayChainUtil, DeviceBooleansEnableTheFamilysChains)
{
    struct CASE {
        DEV_FAMILY_ENUM family;
        std::vector<uint32_t> enabled;
    };
    const CASE cases[] = {
        {DEV_FAMILY_SELVANECREST, {12, 13, 14, 15, 16, 294, 296}},
        {DEV_FAMILY_GORSEL, {12, 13, 14, 15, 16, 294, 296}},
        {DEV_FAMILY_VINTREL, {430, 431, 446}},
        {DEV_FAMILY_VINTREL_II, {430, 431, 446}},
    };
    const uint32_t chains[] = {12, 13, 14, 15, 16, 294, 296, 414, 430, 431, 446, 447, 448, 449};
    for (const CASE& c : cases) {
        SCOPED_TRACE(dstr_get_debug_string(c.family));
        ASSERT_TRUE(DMGR_UTILITY::create_device(HOST::FITCC_TEST_ENV::small_part(c.family)));
        const DEV_BASIC_INFO* info = DMGR_UTILITY::get_current_device()->get_basic_info();
        for (uint32_t chain : chains) {
            const int b = CUT_ATOM_IO::get_delay_chain_dev_bool_enum(chain);
            const bool on = info->is_valid_bool_enum(b) && info->get_bool_data(b);
            EXPECT_EQ(on, std::count(c.enabled.begin(), c.enabled.end(), chain) == 1) << chain;
        }
    }
}

} // namespace

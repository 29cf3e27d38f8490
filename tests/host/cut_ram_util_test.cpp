// RAM atom queries and the RAM packing check: address widths from the
// lines a RAM uses or from its configured width, the parameters' defaults,
// and which inputs must match for two RAMs to share a block.
#include <gtest/gtest.h>

#include <string>

#include "cdb_atom_mutator.h"
#include "cut_ram_util.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "support/test_support.h"

namespace {

using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }

// RAMs a, b, c on one clock and one address bus (a on lines 0..6 of port
// A and 0..3 of port B); b reads other data; c has its own clock.
void rams(NETLIST_BUILDER& b)
{
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    CDB_ATOM_OTERM* clk2 = b.out(b.input("clk2"));
    std::vector<CDB_ATOM_OTERM*> addr;
    for (int k = 0; k < 7; ++k) addr.push_back(b.out(b.lut("addr" + std::to_string(k))));
    for (const char* n : {"a", "b", "c"}) {
        CDB_ATOM_NODE* m = b.atom("ram", n);
        b.connect(n[0] == 'c' ? clk2 : clk, NETLIST_BUILDER::in(m, DB_IPORT_CLK));
        for (uint16_t k = 0; k < 7; ++k) b.connect(addr[k], NETLIST_BUILDER::in(m, DB_IPORT_PORTAADDR, k));
        for (uint16_t k = 0; k < 4; ++k) b.connect(addr[k], NETLIST_BUILDER::in(m, DB_IPORT_PORTBADDR, k));
        b.connect(b.out(b.lut(std::string("data_") + n)), NETLIST_BUILDER::in(m, DB_IPORT_PORTADATAIN));
    }
    b.atom("ram", "idle");
}

TEST(CutRamUtil, WidthsModesAndMatchingInputs)
{
    FITCC_TEST_ENV t(FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL), rams);
    CDB_ATOM_NODE *a = atom("a"), *b = atom("b"), *c = atom("c");
    EXPECT_EQ(CUT_RAM_UTIL::get_address_width(a, 0), 7);
    EXPECT_EQ(CUT_RAM_UTIL::get_address_width(a, 1), 4);
    EXPECT_EQ(CUT_RAM_UTIL::get_address_width(atom("idle"), 0), 0);
    EXPECT_EQ(CUT_RAM_UTIL::get_address_width(a, 2), 0) << "no such port";
    CDB_ATOM_PARAM_VALUE eleven;
    eleven.number = 11;
    CDB_ATOM_MUTATOR::set_parameter(a, CGA_PARAM_KIND::UINT, CGA_UINT_RAM_ADDRESS_WIDTH + 1, &eleven);
    EXPECT_EQ(CUT_RAM_UTIL::get_address_width(a, 1), 11) << "the configured width";
    EXPECT_EQ(CUT_RAM_UTIL::get_byte_enable_mask_width(a, 0), 0);
    EXPECT_EQ(CUT_RAM_UTIL::get_first_bit_number(a, 0), 0u);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width_mode(a, 1), 0u);
    CUT_RAM_UTIL::set_data_width_mode(a, 1, 20);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width_mode(a, 1), 20u);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width_mode(a, 0), 0u);

    const CUT_RAM_CHECKER_ATOM_PACKAGER checker(DMGR_UTILITY::get_current_device()->get_basic_info());
    EXPECT_TRUE(checker.all_non_datain_iterms_match(a, b)) << "data inputs may differ";
    EXPECT_FALSE(checker.all_non_datain_iterms_match(a, c)) << "clocks must not";
    EXPECT_FALSE(checker.all_non_datain_iterms_match(a, atom("idle")));
    CDB_ATOM_MUTATOR::set_inverted(NETLIST_BUILDER::in(b, DB_IPORT_PORTAADDR, 3), true);
    EXPECT_FALSE(checker.all_non_datain_iterms_match(a, b)) << "nor their inversions";
    EXPECT_FALSE(checker.all_non_datain_iterms_match(a, nullptr));
}

} // namespace

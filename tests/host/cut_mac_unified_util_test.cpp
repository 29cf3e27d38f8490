// The MAC utility over the stand-in's multiply blocks: what an imported
// multiplier is, settings that survive a save and load, the block-wide
// register stages, the parameters the flow reads by number, and refused
// writes; and the register-packing utility's port widths, which follow it.
#include <gtest/gtest.h>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_mac_model.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "cga_interface.h"
#include "cut_mac_unified_util.h"
#include "fsac_rp_util.h"
#include "gen/host_journal.h"
#include "support/test_support.h"

namespace {

// A signed 8 by unsigned 18 multiplier with a 26-bit product.
const char* const MULTIPLIER = R"({"modules": {"top": {
  "ports": {"a": {"direction": "input", "bits": [2, 3, 4, 5, 6, 7, 8, 9]},
            "b": {"direction": "input", "bits": [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27]},
            "y": {"direction": "output", "bits": [30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55]}},
  "cells": {"m": {"hide_name": 0, "type": "$__MUL18X18",
                  "parameters": {"A_SIGNED": 1, "B_SIGNED": 0, "A_WIDTH": 8, "B_WIDTH": 18, "Y_WIDTH": 26},
                  "connections": {"A": [2, 3, 4, 5, 6, 7, 8, 9],
                                  "B": [10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27],
                                  "Y": [30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55]}}}}}})";

// The path runs from JSON text to a parsed netlist, then to the atom found by name, and from there
// through queries only; nothing is configured by hand. The widths below come from the cell's
// parameters: A_WIDTH 8 arrives on AX, B_WIDTH 18 on AY, Y_WIDTH 26 on RESULTA.
TEST(CutMacUnifiedUtil, AnImportedMultiplierIsOneMultiplierOfMode2)
{
    HOST::DESIGN_DATA d;
    std::string error;
    // This has to be an ASSERT, because the next line dereferences d.netlist, which is of use only
    // after a successful read.
    ASSERT_TRUE(HOST::read_design_text(MULTIPLIER, "m.json", d, error)) << error;
    CDB_ATOM_NODE* m = HOST::cdb_find_atom_by_name(*d.netlist, "m");
    ASSERT_NE(m, nullptr);
    const CUT_MAC_UNIFIED_UTIL util;
    EXPECT_EQ(util.get_basic_mode(m), CDB_MAC_MODE_M18X18_FULL);
    EXPECT_EQ(util.get_num_of_mult_elements(m), 1);
    // One multiplier in this mode takes half a block. The 27x27 mode in the next test also reports
    // one multiplier but costs 1.0, so the estimate follows the mode and not the multiplier count.
    EXPECT_EQ(util.get_usage_estimation(m), 0.5);
    EXPECT_FALSE(m->is_fp_mac());
    EXPECT_FALSE(util.can_have_chainout_adder(m));
    EXPECT_FALSE(util.can_have_chainout_accum(m));
    // One row of expectations for an input port: width is what this atom uses, natural is what the
    // port offers in the atom's mode.
    struct WIDTH {
        DB_INPUT_PORT_TYPE port;
        uint16_t width, natural;
        bool is_signed;
    };
    // The rows cover four situations: ports in use below their natural width (8 of 18, 18 of 19),
    // ports not in use that report 0 but keep a natural width, the clock and enable ports whose
    // two widths agree, and CX, which has no width at all in this mode. Only AX is signed, as
    // A_SIGNED is 1 and B_SIGNED is 0.
    const WIDTH inputs[] = {{DB_IPORT_MAC_AX, 8, 18, true},     {DB_IPORT_MAC_AY, 18, 19, false},
                            {DB_IPORT_MAC_AZ, 0, 18, false},    {DB_IPORT_MAC_BY, 0, 19, false},
                            {DB_IPORT_MAC_COEFSELA, 0, 3, false}, {DB_IPORT_CLK, 4, 4, false},
                            {DB_IPORT_ENA, 3, 3, false},        {DB_IPORT_MAC_CX, 0, 0, false}};
    for (const WIDTH& w : inputs) {
        // The port's number goes into each failure message, since the checks are the same for all
        // rows.
        SCOPED_TRACE(w.port);
        EXPECT_EQ(util.get_input_port_width(m, w.port), w.width);
        // The packing utility takes the MAC utility by pointer and must give the same width for a
        // multiply block; for other atoms it answers from the atom's kind, as checked at the end
        // of this test.
        EXPECT_EQ(FSAC_RP_UTIL::get_ydsp_input_port_width(&util, m, w.port), w.width);
        EXPECT_EQ(util.get_input_port_natural_width(m, w.port), w.natural);
        EXPECT_EQ(util.is_signed_input_port(m, w.port), w.is_signed);
    }
    EXPECT_EQ(util.get_output_port_width(m, DB_OPORT_MAC_RESULTA), 26);
    // The natural result width is the sum of the natural operand widths, 18 + 19 = 37, just as the
    // width in use is 8 + 18 = 26.
    EXPECT_EQ(util.get_output_port_natural_width(m, DB_OPORT_MAC_RESULTA), 37);
    EXPECT_EQ(util.get_output_port_width(m, DB_OPORT_MAC_RESULTB), 0);
    // The imported cell brings no register settings, so both its inputs and its result must read
    // as unclocked.
    EXPECT_EQ(util.get_input_port_clock(m, DB_IPORT_MAC_AX), CDB_MAC_CLK_NONE);
    EXPECT_EQ(util.get_output_port_clock(m, DB_OPORT_MAC_RESULTA), CDB_MAC_CLK_NONE);
    EXPECT_FALSE(util.is_preadder_used(m));
    EXPECT_FALSE(util.is_coefficient_used(m));
    EXPECT_EQ(util.get_clear_type(m), CDB_MAC_CLEAR_NONE);
    // Not a multiply block: the kind's widths and nothing else.
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* l = b.lut("l");
    // A LUT's data input is one bit wide, and the null atom further down gives 0 instead of being
    // dereferenced.
    EXPECT_EQ(FSAC_RP_UTIL::get_ydsp_input_port_width(&util, l, DB_IPORT_DATAA), 1);
    EXPECT_EQ(util.get_num_of_mult_elements(l), 0);
    EXPECT_EQ(FSAC_RP_UTIL::get_ydsp_input_port_width(&util, nullptr, DB_IPORT_DATAA), 0);
}

// Settings are written through the utility's setters, the design goes out to a file and comes back
// as a second netlist, and each setting is then read from the reloaded atom. A setting held
// anywhere but in the saved netlist would be lost on the way.
TEST(CutMacUnifiedUtil, SettingsSurviveASaveAndLoad)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* m = b.atom("mac", "m");
    CUT_MAC_UNIFIED_UTIL util;
    // Setters return false when they refuse a write, so each one is asserted; otherwise a refused
    // write would show up later as a save or load failure.
    ASSERT_TRUE(util.set_basic_mode(m, CDB_MAC_MODE_M27X27));
    ASSERT_TRUE(util.set_input_port_width(m, DB_IPORT_MAC_AY, 27));
    ASSERT_TRUE(util.set_signed_input_port(m, DB_IPORT_MAC_AY, true));
    ASSERT_TRUE(util.set_output_port_width(m, DB_OPORT_MAC_RESULTA, 54));
    ASSERT_TRUE(util.set_mac_clk_param_type(m, CDB_MAC_CLK_PARAM_ENABLE));
    // The last argument is the register stage: 0 for the port's input register, 1 for the pipeline
    // stage. Each of these calls uses a different enable, ENA1, ENA2 and ENA0, so that a mix-up
    // between stages shows in the readback.
    ASSERT_TRUE(util.set_input_port_clock_enable(m, DB_IPORT_MAC_COEFSELA, CDB_MAC_CLKEN_ENA1, 0));
    ASSERT_TRUE(util.set_input_port_clock_enable(m, DB_IPORT_MAC_AX, CDB_MAC_CLKEN_ENA2, 1));
    ASSERT_TRUE(util.set_output_port_clock_enable(m, DB_OPORT_MAC_RESULTA, CDB_MAC_CLKEN_ENA0));
    // These two sources for multiplier 0 are what make is_coefficient_used and is_preadder_used
    // true after the reload; no separate switch is set for either.
    ASSERT_TRUE(util.set_operand_sources(m, 0, {CDB_MAC_OP_SRC_COEF, CDB_MAC_OP_SRC_PREADDER}));
    ASSERT_TRUE(util.set_preadder_subtract(m, 0, true));
    ASSERT_TRUE(util.set_clear_type(m, CDB_MAC_CLEAR_SYNC));
    // The coefficient is written through the interface by parameter number, not through the
    // utility. A negative value at index 5 checks that both the sign and the position in the table
    // survive the file.
    ASSERT_TRUE(cga_current_interface()->set_int_data(m, CGA_INT_MAC_COEF_A[5], -77));

    HOST::DESIGN_DATA d;
    d.name = "m";
    // The names and the netlist are handed over from the builder to the design, which is what gets
    // written.
    d.names = b.release_names();
    d.netlist = b.release();
    const std::string path = ::testing::TempDir() + "cut_mac_settings.json";
    std::string error;
    ASSERT_TRUE(HOST::write_design_file(path, d, error)) << error;
    HOST::DESIGN_DATA back;
    ASSERT_TRUE(HOST::read_design_file(path, back, error)) << error;
    // From here on the checks use r from the reloaded netlist, not m, so they see only what the
    // file carried.
    const CDB_ATOM_NODE* r = HOST::cdb_find_atom_by_name(*back.netlist, "m");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(util.get_basic_mode(r), CDB_MAC_MODE_M27X27);
    EXPECT_EQ(util.get_num_of_mult_elements(r), 1);
    EXPECT_EQ(util.get_usage_estimation(r), 1.0);
    EXPECT_EQ(util.get_input_port_width(r, DB_IPORT_MAC_AY), 27);
    // No width was ever set on AX, so 27 can only come from the mode, unlike the 18 it has in the
    // 18x18 mode.
    EXPECT_EQ(util.get_input_port_natural_width(r, DB_IPORT_MAC_AX), 27);
    EXPECT_TRUE(util.is_signed_input_port(r, DB_IPORT_MAC_AY));
    EXPECT_EQ(util.get_output_port_width(r, DB_OPORT_MAC_RESULTA), 54);
    EXPECT_EQ(util.get_mac_clk_param_type(r), CDB_MAC_CLK_PARAM_ENABLE);
    CDB_ATOM_ITERM* gate = nullptr;
    // Besides the enum, the query returns through gate the input terminal that drives the enable:
    // ENA1 selects the ENA terminal at index 1.
    EXPECT_EQ(util.get_input_port_clock_enable(r, &gate, DB_IPORT_MAC_COEFSELA, 0), CDB_MAC_CLKEN_ENA1);
    EXPECT_EQ(gate, r->get_input_term_by_type(DB_IPORT_ENA, 1));
    // A pipeline stage belongs to the block: asked through any port.
    EXPECT_EQ(util.get_input_port_clock_enable(r, nullptr, DB_IPORT_MAC_AY, 1), CDB_MAC_CLKEN_ENA2);
    // The input register of AX was never given an enable, even though its pipeline stage was. The
    // gate pointer still holds the terminal from the earlier query, so the query has to write null
    // and not just leave it alone.
    EXPECT_EQ(util.get_input_port_clock_enable(r, &gate, DB_IPORT_MAC_AX, 0), CDB_MAC_CLKEN_NONE);
    EXPECT_EQ(gate, nullptr);
    // The output stage is shared in the same way: it was set through RESULTA and is read through
    // RESULTB.
    EXPECT_EQ(util.get_output_port_clock_enable(r, nullptr, DB_OPORT_MAC_RESULTB), CDB_MAC_CLKEN_ENA0);
    EXPECT_TRUE(util.is_coefficient_used(r));
    EXPECT_TRUE(util.is_preadder_used(r));
    EXPECT_TRUE(util.is_preadder_subtract(r, 0));
    // Subtraction was set for index 0 alone and must not spread to the other pre-adder.
    EXPECT_FALSE(util.is_preadder_subtract(r, 1));
    EXPECT_EQ(util.get_clear_type(r), CDB_MAC_CLEAR_SYNC);
    int32_t coef = 0;
    EXPECT_TRUE(cga_current_interface()->get_int_data(r, CGA_INT_MAC_COEF_A[5], &coef));
    EXPECT_EQ(coef, -77);
}

// Reads by parameter number, then the cases in which a setter must return false. The atom m starts
// with no settings, and the LUT l stands for atoms that are no multiply block.
TEST(CutMacUnifiedUtil, FlowParametersReadOnEveryBlockAndWritesAreRefusedOnFrozenOnes)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* m = b.atom("mac", "m");
    CDB_ATOM_NODE* l = b.lut("l");
    const CGA_INTERFACE* cga = cga_current_interface();
    // Absent on a block: false or 0, read successfully; absent elsewhere: no answer.
    for (uint32_t p : {CGA_BOOL_MAC_BY_FROM_AY, CGA_BOOL_MAC_AY_FROM_SCANIN, CGA_BOOL_MAC_COEF_A_SIGNED,
                       CGA_BOOL_MAC_COEF_B_SIGNED}) {
        // Starting from true shows that the read really writes false; a call that returned success
        // without touching v would fail the next check.
        bool v = true;
        EXPECT_TRUE(cga->get_bool_data(m, p, &v)) << p;
        EXPECT_FALSE(v) << p;
        EXPECT_FALSE(cga->get_bool_data(l, p, &v)) << p;
    }
    for (int i = 0; i < 8; ++i) {
        // Starting from a nonzero value, a 0 at the end shows that the value was written by a
        // read.
        int32_t v = 5;
        EXPECT_TRUE(cga->get_int_data(m, CGA_INT_MAC_COEF_A[i], &v));
        EXPECT_TRUE(cga->get_int_data(m, CGA_INT_MAC_COEF_B[i], &v));
        EXPECT_EQ(v, 0);
    }
    int32_t max = 9;
    EXPECT_TRUE(cga->get_enum_data(m, CGA_ENUM_OPERAND_SOURCE_MAX, &max));
    EXPECT_EQ(max, 0);

    CUT_MAC_UNIFIED_UTIL util;
    EXPECT_EQ(util.get_observable_port_type(DB_IPORT_MAC_BY, 0), DB_OPORT_MAC_OBS_BY);
    EXPECT_EQ(util.get_observable_port_type(DB_IPORT_MAC_AZ, 0), DB_OPORT_MAC_OBS_AZ);
    // Only stage 0 of some ports can be observed: stage 1 of AY and the scan input both give
    // CDB_NO_PORT, which has to be cast because it is not an enumerator of the port type.
    EXPECT_EQ(util.get_observable_port_type(DB_IPORT_MAC_AY, 1), static_cast<DB_OUTPUT_PORT_TYPE>(CDB_NO_PORT));
    EXPECT_EQ(util.get_observable_port_type(DB_IPORT_SCANIN, 0), static_cast<DB_OUTPUT_PORT_TYPE>(CDB_NO_PORT));
    // Out-of-range values, ports without a width, blocks that may not change.
    EXPECT_FALSE(util.set_input_port_clock(m, DB_IPORT_MAC_AX, CDB_MAC_CLK_MAX));
    EXPECT_FALSE(util.set_input_port_clock_enable(m, DB_IPORT_MAC_AX, CDB_MAC_CLKEN_MAX, 0));
    // COEFSELA is at most 3 bits wide, so 4 is one too many. The clock port's width is fixed and
    // cannot be set, not even to a smaller value.
    EXPECT_FALSE(util.set_input_port_width(m, DB_IPORT_MAC_COEFSELA, 4));
    EXPECT_FALSE(util.set_input_port_width(m, DB_IPORT_CLK, 2));
    EXPECT_FALSE(util.set_basic_mode(l, CDB_MAC_MODE_M18X18_FULL));
    // The pre-adder's z is read as its multiplier's y is.
    EXPECT_FALSE(util.set_signed_input_port(m, DB_IPORT_MAC_BZ, true));
    EXPECT_TRUE(util.set_signed_input_port(m, DB_IPORT_MAC_BY, true));
    // The sign set on BY is seen through BZ, while AZ, which follows AY of the other multiplier,
    // stays unsigned.
    EXPECT_TRUE(util.is_signed_input_port(m, DB_IPORT_MAC_BZ));
    EXPECT_FALSE(util.is_signed_input_port(m, DB_IPORT_MAC_AZ));
    CDB_ATOM_MUTATOR::set_bit(m, CDB_BIT_DONT_TOUCH, true);
    // Clearing after the flag is set leaves only the refused write in the journal.
    HOST::journal_clear();
    EXPECT_FALSE(util.set_input_port_width(m, DB_IPORT_MAC_AX, 4));
    // No width was set before, so 0 shows that the refused write changed nothing.
    EXPECT_EQ(util.get_input_port_width(m, DB_IPORT_MAC_AX), 0);
    // A refused call is journaled all the same, with the atom's id, the port as its number and the
    // requested width. The width query just before it leaves no line.
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"CUT_MAC_UNIFIED_UTIL::set_input_port_width(" + std::to_string(m->get_id()) +
                                        ", 408, 4)"}));
}

} // namespace

// The stand-in's multiply block: products against integer arithmetic for
// each operand feature, the function read from an atom, and the blocks the
// model refuses.
#include <gtest/gtest.h>
#include "cdb/cdb_mac_model.h"
#include "cdb/cdb_test_builder.h"
#include "cga_interface.h"
#include "cut_mac_unified_util.h"

namespace {

using HOST::CDB_MAC_FUNCTION;
using HOST::CDB_MAC_OUTPUTS;

// Two's-complement bits of a number, `width` of them.
uint64_t bits(int64_t v, uint32_t width) { return width >= 64 ? static_cast<uint64_t>(v) : static_cast<uint64_t>(v) & ((uint64_t(1) << width) - 1); }

// A function of one multiplier with x and y of the given widths and signedness.
CDB_MAC_FUNCTION one_multiplier(uint32_t xw, bool xs, uint32_t yw, bool ys)
{
    // Every operand gets an empty register stage and the pipeline is left as it starts, so the
    // inputs reach the product with no clock involved. Operand z, the pre-adder and the
    // coefficient table keep their defaults; tests that need them add them to the returned
    // function.
    CDB_MAC_FUNCTION f;
    f.mode = CDB_MAC_MODE_M18X18_FULL;
    f.multipliers = 1;
    f.mult[0].operand[HOST::CDB_MAC_X] = {DB_IPORT_MAC_AX, xw, xs, {}};
    f.mult[0].operand[HOST::CDB_MAC_Y] = {DB_IPORT_MAC_AY, yw, ys, {}};
    return f;
}

// Operands are given as raw port bits and the product as an ordinary signed number, so each row
// checks how the width and the sign flag turn bits into a value. The same bits 0x3FFFF times 3
// give -3 when x is signed and 786429 when it is not.
TEST(CdbMacModel, ProductsFollowSignednessAndWidths)
{
    struct CASE {
        uint32_t xw, yw;
        bool xs, ys;
        uint64_t x, y; // operand bits as the ports carry them
        int64_t product;
    };
    // In the row with x = 0x1FF80 and width 8, only the low byte 0x80 is read, which is -128 when
    // signed, and -128 * 2 is -256.
    const CASE cases[] = {
        {18, 19, false, false, 0x3FFFF, 0x7FFFF, 0x3FFFFll * 0x7FFFFll}, // the largest unsigned product, 37 bits
        {18, 19, true, true, 0x20000, 0x40000, (1ll << 17) * (1ll << 18)}, // both most negative
        {18, 18, true, true, 0x3FFFF, 0x00003, -3},
        {18, 18, true, false, 0x3FFFF, 0x00003, -3},
        {18, 18, false, true, 0x3FFFF, 0x00003, 0x3FFFFll * 3},
        {8, 8, true, true, 0xFF, 0x80, 128},                       // -1 * -128
        {8, 8, false, true, 0xFF, 0x80, -255ll * 128},
        {8, 18, true, true, 0x1FF80, 0x00002, -256},               // bits above the width are not read
        {1, 1, true, true, 0x1, 0x1, 1},                            // a 1-bit signed operand is -1
        {0, 18, false, false, 0x0, 0x3FFFF, 0},                     // no x at all
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.xw) + "x" + std::to_string(c.yw) + " " + std::to_string(c.xs) +
                     std::to_string(c.ys) + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y));
        const CDB_MAC_FUNCTION f = one_multiplier(c.xw, c.xs, c.yw, c.ys);
        // The first index picks the multiplier and the second the operand. The second row stays
        // zero because the function uses one multiplier.
        const uint64_t in[2][HOST::CDB_MAC_NUM_OPERANDS] = {{c.x, c.y, 0, 0}, {0, 0, 0, 0}};
        const CDB_MAC_OUTPUTS out = HOST::cdb_mac_evaluate(f, in);
        // Both sides are cut to 37 bits, enough for the largest 18x19 product, so the comparison
        // does not depend on what the result holds above that.
        EXPECT_EQ(bits(static_cast<int64_t>(out.result[0]), 37), bits(c.product, 37));
        EXPECT_EQ(out.result[1], 0u);
    }
}

// Both multipliers run in one evaluation with different settings, so a mix-up of their operands,
// signs or pre-adders would show in one of the results.
TEST(CdbMacModel, PreAdderCoefficientsAndTheSecondMultiplier)
{
    // A: (y + z) * x, signed; B: coefficient[sel] * (y - z), unsigned
    // coefficients; the scan-out carries B's y.
    CDB_MAC_FUNCTION f = one_multiplier(18, true, 19, true);
    f.multipliers = 2;
    f.mult[0].preadder = true;
    f.mult[0].operand[HOST::CDB_MAC_Z] = {DB_IPORT_MAC_AZ, 18, true, {}};
    // This is a reference into f, so the later changes to the table and its signedness take effect
    // in the next evaluation without being copied back.
    HOST::CDB_MAC_MULTIPLIER& b = f.mult[1];
    b.operand[HOST::CDB_MAC_Y] = {DB_IPORT_MAC_BY, 8, false, {}};
    b.operand[HOST::CDB_MAC_Z] = {DB_IPORT_MAC_BZ, 8, false, {}};
    b.operand[HOST::CDB_MAC_SEL] = {DB_IPORT_MAC_COEFSELB, 3, false, {}};
    // With these flags the pre-adder forms y - z and the table entry picked by the select input
    // takes the place of x. For by 200, bz 50 and sel 0 the result is 1000 * 150 = 150000.
    b.preadder = b.subtract = b.coefficient = true;
    b.coef_width = 18;
    for (int i = 0; i < 8; ++i) b.coef[i] = 1000 * (i + 1);
    struct CASE {
        int64_t ax, ay, az;
        uint64_t by, bz, sel;
    };
    // The second row makes B negative although its operands are unsigned: 8000 * (10 - 20) =
    // -80000. In the third, ay + az is -393216, below the 19-bit signed minimum of -262144, so the
    // pre-adder must not wrap its sum to the width of y.
    const CASE cases[] = {{3, 4, 5, 200, 50, 0}, {-7, 100, -101, 10, 20, 7}, {131071, -262144, -131072, 255, 0, 3}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.ax) + " " + std::to_string(c.by));
        const uint64_t in[2][HOST::CDB_MAC_NUM_OPERANDS] = {
            {bits(c.ax, 18), bits(c.ay, 19), bits(c.az, 18), 0}, {0, c.by, c.bz, c.sel}};
        const CDB_MAC_OUTPUTS out = HOST::cdb_mac_evaluate(f, in);
        // Here all 64 bits are compared, so a negative product has to come back sign-extended.
        EXPECT_EQ(out.result[0], static_cast<uint64_t>(c.ax * (c.ay + c.az)));
        EXPECT_EQ(out.result[1], static_cast<uint64_t>(1000 * static_cast<int64_t>(c.sel + 1) *
                                                      (static_cast<int64_t>(c.by) - static_cast<int64_t>(c.bz))));
        EXPECT_EQ(out.scanout, c.by);
    }
    // A signed coefficient of the x width: the table entry's top bit is its sign.
    b.coef[2] = 0x3FFFF; // -1 in 18 bits
    b.coef_signed = true;
    // Select 2 picks the entry just changed, and with z at 0 the pre-adder passes 9 on, giving -1
    // * 9.
    const uint64_t in[2][HOST::CDB_MAC_NUM_OPERANDS] = {{0, 0, 0, 0}, {0, 9, 0, 2}};
    EXPECT_EQ(HOST::cdb_mac_evaluate(f, in).result[1], static_cast<uint64_t>(-9));
}

// One atom is changed step by step and f is reused, so each reading must replace what the previous
// one left, and the order of the steps matters.
TEST(CdbMacModel, FunctionComesFromParametersAndConnections)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* m = b.atom("mac", "m");
    CUT_MAC_UNIFIED_UTIL util;
    ASSERT_TRUE(util.set_basic_mode(m, CDB_MAC_MODE_M18X18_FULL));
    // Widths from the connections until one is stored.
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    b.connect(a, m->get_input_term_by_type(DB_IPORT_MAC_AX, 0));
    // A width taken from connections is the highest connected bit plus one, so bits 0 and 6 give 7
    // even with the gap between them.
    b.connect(a, m->get_input_term_by_type(DB_IPORT_MAC_AX, 6));
    // A grounded bit counts as connected, so y is 4 bits wide.
    m->get_input_term_by_type(DB_IPORT_MAC_AY, 3)->set_gnd();
    CDB_MAC_FUNCTION f;
    std::string why;
    ASSERT_TRUE(HOST::cdb_mac_function(m, f, why)) << why;
    EXPECT_EQ(f.multipliers, 1);
    EXPECT_EQ(f.mult[0].operand[HOST::CDB_MAC_X].width, 7u);
    EXPECT_EQ(f.mult[0].operand[HOST::CDB_MAC_Y].width, 4u);
    EXPECT_FALSE(f.mult[0].operand[HOST::CDB_MAC_X].is_signed);
    EXPECT_TRUE(f.pipeline.empty());
    EXPECT_FALSE(f.output.registered());

    // The stored width wins over the 7 bits found from the connections.
    ASSERT_TRUE(util.set_input_port_width(m, DB_IPORT_MAC_AX, 12));
    ASSERT_TRUE(util.set_signed_input_port(m, DB_IPORT_MAC_AX, true));
    ASSERT_TRUE(util.set_input_port_clock(m, DB_IPORT_MAC_AX, CDB_MAC_CLK_CLK3));
    ASSERT_TRUE(util.set_input_port_clock(m, DB_IPORT_MAC_BX, CDB_MAC_CLK_CLK1, 2)); // a pipeline stage: the block's
    ASSERT_TRUE(util.set_output_port_clock(m, DB_OPORT_MAC_RESULTB, CDB_MAC_CLK_CLK0));
    ASSERT_TRUE(HOST::cdb_mac_function(m, f, why)) << why;
    EXPECT_EQ(f.mult[0].operand[HOST::CDB_MAC_X].width, 12u);
    EXPECT_TRUE(f.mult[0].operand[HOST::CDB_MAC_X].is_signed);
    EXPECT_EQ(f.mult[0].operand[HOST::CDB_MAC_X].stage.clock_term, 3);
    EXPECT_EQ(f.mult[0].operand[HOST::CDB_MAC_X].stage.enable_term, -1); // the fourth clock has no enable
    ASSERT_EQ(f.pipeline.size(), 1u);
    EXPECT_EQ(f.pipeline[0].clock_term, 1);
    EXPECT_EQ(f.pipeline[0].enable_term, 1);
    EXPECT_EQ(f.output.clock_term, 0);
    // The pipeline clock was set through BX but reads back through AY, and the output clock set
    // through RESULTB reads back through RESULTA: these stages are shared by the ports.
    EXPECT_EQ(util.get_input_port_clock(m, DB_IPORT_MAC_AY, 2), CDB_MAC_CLK_CLK1);
    EXPECT_EQ(util.get_output_port_clock(m, DB_OPORT_MAC_RESULTA), CDB_MAC_CLK_CLK0);

    // Stages named by enable run on the first clock.
    ASSERT_TRUE(util.set_mac_clk_param_type(m, CDB_MAC_CLK_PARAM_ENABLE));
    ASSERT_TRUE(util.set_input_port_clock_enable(m, DB_IPORT_MAC_AY, CDB_MAC_CLKEN_ENA2, 0));
    ASSERT_TRUE(HOST::cdb_mac_function(m, f, why)) << why;
    // The clock stored earlier for AX no longer counts once stages are named by enable, and AX has
    // no enable set.
    EXPECT_FALSE(f.mult[0].operand[HOST::CDB_MAC_X].stage.registered());
    EXPECT_EQ(f.mult[0].operand[HOST::CDB_MAC_Y].stage.clock_term, 0);
    EXPECT_EQ(f.mult[0].operand[HOST::CDB_MAC_Y].stage.enable_term, 2);

    // A second multiplier appears with a width on its ports; bool 483 makes
    // its y the first one's, read with its own signedness.
    cga_current_interface()->set_bool_data(m, CGA_BOOL_MAC_BY_FROM_AY, true);
    ASSERT_TRUE(util.set_signed_input_port(m, DB_IPORT_MAC_BY, true));
    ASSERT_TRUE(HOST::cdb_mac_function(m, f, why)) << why;
    EXPECT_EQ(f.multipliers, 2);
    EXPECT_TRUE(f.mult[1].y_from_first);
    // BY has no connections of its own here; the 4 bits are those of AY, while the sign comes from
    // BY, since AY was never made signed.
    EXPECT_EQ(f.mult[1].operand[HOST::CDB_MAC_Y].width, 4u);
    EXPECT_TRUE(f.mult[1].operand[HOST::CDB_MAC_Y].is_signed);
}

// Each case spoils a block that starts in mode 2, and the refusal text must match exactly. The
// texts contain the numeric values of modes and ports, so renumbering those enums breaks the
// expectations.
TEST(CdbMacModel, BlocksTheModelDoesNotCoverAreRefused)
{
    struct CASE {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; all they need
        // comes in as arguments.
        void (*arrange)(HOST::NETLIST_BUILDER& b, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL& util);
        std::string why;
    };
    const CASE cases[] = {
        {"no mode", [](HOST::NETLIST_BUILDER&, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL& u) { u.set_basic_mode(m, CDB_MAC_MODE_NONE); },
         "mode 0 is not modelled"},
        {"floating point",
         [](HOST::NETLIST_BUILDER&, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL& u) { u.set_basic_mode(m, CDB_MAC_MODE_FLOATING_POINT); },
         "floating-point blocks are not modelled"},
        {"a chain input",
         [](HOST::NETLIST_BUILDER& b, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL&) {
             b.connect(b.out(b.input("c")), m->get_input_term_by_type(DB_IPORT_MAC_CHAININ, 3));
         },
         "chain-in and chain-out are not modelled"},
        {"an accumulator",
         [](HOST::NETLIST_BUILDER& b, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL&) {
             b.connect(b.out(b.input("c")), m->get_input_term_by_type(DB_IPORT_MAC_ACCUMULATE));
         },
         "the negate, accumulate, load-constant and subtract controls are not modelled"},
        {"an operand wider than mode 2 takes",
         [](HOST::NETLIST_BUILDER&, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL& u) { u.set_input_port_width(m, DB_IPORT_MAC_AX, 20); },
         "input 408 is 20 bits wide; mode 2 takes at most 18"},
        {"a wide coefficient select",
         [](HOST::NETLIST_BUILDER& b, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL& u) {
             u.set_operand_sources(m, 0, {CDB_MAC_OP_SRC_COEF, CDB_MAC_OP_SRC_INPUT});
             for (uint16_t k = 0; k < 3; ++k) b.connect(b.out(b.input("s" + std::to_string(k))), m->get_input_term_by_type(DB_IPORT_MAC_COEFSELA, k));
             u.set_input_port_width(m, DB_IPORT_MAC_COEFSELA, 3);
             u.set_input_port_width(m, DB_IPORT_MAC_COEFSELB, 3); // fine: the second one is not read
             // This writes the stored width directly through the interface, replacing the 3 set
             // above, so the select is one bit over the limit although only three bits are
             // connected.
             cga_current_interface()->set_uint_data(m, HOST::cga_mac_input_width(DB_IPORT_MAC_COEFSELA), 4);
         },
         "input 3045 is 4 bits wide; mode 2 takes at most 3"},
        {"a second multiplier in mode 9",
         [](HOST::NETLIST_BUILDER&, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL& u) {
             u.set_basic_mode(m, CDB_MAC_MODE_M27X27);
             // A width on the second result is enough to count as using the second multiplier; no
             // input of it is connected.
             u.set_output_port_width(m, DB_OPORT_MAC_RESULTB, 37);
         },
         "mode 9 has one multiplier, but the second one's ports are in use"},
        {"a clock that names none",
         [](HOST::NETLIST_BUILDER&, CDB_ATOM_NODE* m, CUT_MAC_UNIFIED_UTIL&) {
             cga_current_interface()->set_enum_data(m, HOST::cga_mac_input_clock(DB_IPORT_MAC_AY, 0), 7);
         },
         "clock 7 of a register stage names no clock"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // A new netlist for each case keeps one arrangement from affecting the next.
        HOST::NETLIST_BUILDER b;
        CDB_ATOM_NODE* m = b.atom("mac", "m");
        CUT_MAC_UNIFIED_UTIL util;
        util.set_basic_mode(m, CDB_MAC_MODE_M18X18_FULL);
        // The arrangement runs after the default mode is set, so a case can replace that mode with
        // its own.
        c.arrange(b, m, util);
        CDB_MAC_FUNCTION f;
        std::string why;
        EXPECT_FALSE(HOST::cdb_mac_function(m, f, why));
        EXPECT_EQ(why, c.why);
    }
    HOST::NETLIST_BUILDER b;
    CDB_MAC_FUNCTION f;
    std::string why;
    // An atom of another kind is refused with a reason as well, so callers can pass any atom and
    // test the return value.
    EXPECT_FALSE(HOST::cdb_mac_function(b.lut("l"), f, why));
    EXPECT_EQ(why, "not a multiply block");
}

} // namespace

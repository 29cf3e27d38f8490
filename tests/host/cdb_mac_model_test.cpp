// The stand-in's multiply block: products with each signedness and width
// against integer arithmetic, and the atoms the model refuses.
#include <gtest/gtest.h>
#include "cdb/cdb_mac_model.h"
#include "cdb/cdb_test_builder.h"
#include "cga_interface.h"

namespace {

using HOST::CDB_MAC_FUNCTION;

// Two's-complement bits of a number, `width` of them.
uint64_t bits(int64_t v, uint32_t width) { return static_cast<uint64_t>(v) & ((uint64_t(1) << width) - 1); }

TEST(CdbMacModel, ProductsFollowSignednessAndWidths)
{
    struct CASE {
        uint32_t a_width, b_width;
        bool a_signed, b_signed;
        uint64_t a, b; // operand bits as the ports carry them
        int64_t product;
    };
    const CASE cases[] = {
        {18, 18, false, false, 0x3FFFF, 0x3FFFF, 0x3FFFFll * 0x3FFFFll}, // the largest unsigned product
        {18, 18, true, true, 0x20000, 0x20000, (1ll << 17) * (1ll << 17)}, // -2^17 squared
        {18, 18, true, true, 0x3FFFF, 0x00003, -3},
        {18, 18, true, false, 0x3FFFF, 0x00003, -3},
        {18, 18, false, true, 0x3FFFF, 0x00003, 0x3FFFFll * 3},
        {8, 8, true, true, 0xFF, 0x80, 128},                       // -1 * -128
        {8, 8, false, true, 0xFF, 0x80, -255ll * 128},
        {8, 18, true, true, 0x1FF80, 0x00002, -256},               // bits above the width are not read
        {1, 1, true, true, 0x1, 0x1, 1},                            // a 1-bit signed operand is -1
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.a_width) + "x" + std::to_string(c.b_width) + " " + std::to_string(c.a_signed) +
                     std::to_string(c.b_signed) + " a=" + std::to_string(c.a) + " b=" + std::to_string(c.b));
        CDB_MAC_FUNCTION f;
        f.a_width = c.a_width;
        f.b_width = c.b_width;
        f.a_signed = c.a_signed;
        f.b_signed = c.b_signed;
        EXPECT_EQ(HOST::cdb_mac_result(f, c.a, c.b), bits(c.product, HOST::CDB_MAC_RESULT_BITS));
    }
}

TEST(CdbMacModel, FunctionComesFromTheParametersAndUnmodelledPortsAreRefused)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* m = b.atom("mac", "m");
    CDB_MAC_FUNCTION f;
    std::string why;
    ASSERT_TRUE(HOST::cdb_mac_function(m, f, why)) << why;
    EXPECT_EQ(f.a_width, 18u);
    EXPECT_EQ(f.y_width, 36u);
    EXPECT_FALSE(f.a_signed || f.b_signed || f.registered);

    CGA_INTERFACE* cga = cga_current_interface();
    cga->set_bool_data(m, CGA_BOOL_MAC_B_SIGNED, true);
    cga->set_uint_data(m, CGA_UINT_MAC_A_WIDTH, 9);
    b.connect(b.out(b.input("clk")), m->get_input_term_by_type(DB_IPORT_CLK, 0));
    ASSERT_TRUE(HOST::cdb_mac_function(m, f, why)) << why;
    EXPECT_EQ(f.a_width, 9u);
    EXPECT_TRUE(f.b_signed);
    EXPECT_TRUE(f.registered);

    b.connect(b.out(b.input("clk2")), m->get_input_term_by_type(DB_IPORT_CLK, 2));
    EXPECT_FALSE(HOST::cdb_mac_function(m, f, why));
    EXPECT_EQ(why, "clocks 1 and 2 are not modelled");
    EXPECT_FALSE(HOST::cdb_mac_function(b.lut("l"), f, why));
}

} // namespace

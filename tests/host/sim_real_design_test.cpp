// The simulator on real designs against references written apart from it:
// crc32 against a bitwise software CRC-32, mul2 against the integer
// products with their signedness, the example counter counting, and
// picorv32 unchanged by a save and load.
#include "sim_fixture.h"

namespace {

// The reflected CRC-32 (polynomial 0x04C11DB7, bits taken least significant
// first), one byte at a time.
uint32_t crc32_byte(uint32_t crc, uint8_t byte)
{
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
}

TEST(SimRealDesign, Crc32MatchesASoftwareCrc)
{
    SKIP_WITHOUT_DESIGNS();
    // The design's protocol (read from its netlist): dout is the CRC register
    // itself; rst_n low on a clock edge loads all ones; otherwise each edge
    // folds din in, as the reflected CRC-32 does before its final inversion.
    HOST::DESIGN_DATA d;
    ASSERT_TRUE(SIM_TEST::load("crc32.json", d));
    auto sim = SIM_TEST::simulate(*d.netlist);
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->clocks(), std::vector<std::string>{"clk"});
    YTL_RANDOM random(32);
    uint32_t crc = 0;
    for (int cycle = 0; cycle < 2000; ++cycle) {
        const bool reset = cycle == 0 || random.below(50) == 0;
        const uint8_t byte = static_cast<uint8_t>(random.below(256));
        sim->set_input("rst_n", !reset);
        sim->set_input_bus("din", byte);
        ASSERT_TRUE(sim->step("clk"));
        crc = reset ? 0xFFFFFFFFu : crc32_byte(crc, byte);
        ASSERT_EQ(sim->output_bus("dout"), crc) << "cycle " << cycle;
    }
    // The check value of the standard CRC-32 ("123456789").
    sim->set_input("rst_n", false);
    ASSERT_TRUE(sim->step("clk"));
    sim->set_input("rst_n", true);
    for (char c : std::string("123456789")) {
        sim->set_input_bus("din", static_cast<uint8_t>(c));
        ASSERT_TRUE(sim->step("clk"));
    }
    EXPECT_EQ(~static_cast<uint32_t>(sim->output_bus("dout")), 0xCBF43926u);
}

TEST(SimRealDesign, Mul2MatchesTheSignedProducts)
{
    SKIP_WITHOUT_DESIGNS();
    // X[15:0] = A[7:0] * B[7:0] and X[31:16] = A[15:8] * B[15:8], signed,
    // three clock edges after the operands.
    HOST::DESIGN_DATA d;
    ASSERT_TRUE(SIM_TEST::load("mul2.json", d));
    auto sim = SIM_TEST::simulate(*d.netlist);
    ASSERT_TRUE(sim);
    YTL_RANDOM random(2);
    std::vector<uint64_t> expected;
    for (int cycle = 0; cycle < 500; ++cycle) {
        const uint64_t a = random.below(1 << 16), b = random.below(1 << 16);
        sim->set_input_bus("A", a);
        sim->set_input_bus("B", b);
        ASSERT_TRUE(sim->step("clock"));
        auto byte = [](uint64_t v, int k) { return static_cast<int8_t>((v >> (8 * k)) & 0xFF); };
        const uint64_t lo = static_cast<uint16_t>(byte(a, 0) * byte(b, 0));
        const uint64_t hi = static_cast<uint16_t>(byte(a, 1) * byte(b, 1));
        expected.push_back(lo | (hi << 16));
        if (cycle >= 2) {
            ASSERT_EQ(sim->output_bus("X"), expected[cycle - 2]) << "cycle " << cycle;
        }
    }
}

TEST(SimRealDesign, ExampleCounterCounts)
{
    HOST::DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(std::string(ORVANE_SOURCE_DIR) + "/examples/counter.json", d, error)) << error;
    auto sim = SIM_TEST::simulate(*d.netlist);
    ASSERT_TRUE(sim);
    auto count = [&] {
        unsigned v = 0;
        for (int k = 0; k < 16; ++k) v |= unsigned(sim->register_value("q_reg_" + std::to_string(k))) << k;
        return v;
    };
    sim->set_input("en", true);
    for (unsigned n = 1; n <= 700; ++n) {
        ASSERT_TRUE(sim->step("clk"));
        ASSERT_EQ(count(), n);
        ASSERT_EQ(sim->output_bus("count"), n >> 8); // the top byte
    }
    sim->set_input("en", false);
    ASSERT_TRUE(sim->step("clk"));
    EXPECT_EQ(count(), 700u);
    sim->set_input("clr", true);
    ASSERT_TRUE(sim->step("clk"));
    EXPECT_EQ(count(), 0u);
}

TEST(SimRealDesign, Picorv32IsUnchangedByASaveAndLoad)
{
    SKIP_WITHOUT_DESIGNS();
    HOST::DESIGN_DATA d;
    ASSERT_TRUE(SIM_TEST::load("picorv32.json", d));
    HOST::DESIGN_DATA copy;
    std::string error;
    ASSERT_TRUE(HOST::read_design_text(HOST::design_to_json(d).dump(), "copy.json", copy, error)) << error;
    HOST::SIM_EQUIV_OPTIONS options;
    options.sequences = 3;
    options.cycles = 150;
    const HOST::SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*d.netlist, *copy.netlist, options);
    EXPECT_TRUE(r.equivalent) << r.describe();
}

} // namespace

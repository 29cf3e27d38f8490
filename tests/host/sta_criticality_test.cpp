// Connection criticality on a small hand-timed netlist: the longest register
// path weighs 1, a shorter one its share of it, interconnect delays move
// the worst path, a clock period above the longest path lightens all, and
// pin-to-pin logic and a combinational loop weigh nothing (the loop is cut,
// not followed forever).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "tdb/sta_criticality.h"

namespace {

// r1 -> l1 -> l2 -> r2 (long), r1 -> l3 -> r3 (short), a -> l4 -> q (pins
// only), and loop: x -> y -> x feeding r4. Cell delays (slow corner):
// clock-to-output 140, a LUT's dataa 190, setup 70: the long path takes
// 590 ps, the short one 400 ps without interconnect.
struct DESIGN {
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE *r1, *l1, *l2, *r2, *l3, *r3, *l4, *x, *y;
    DESIGN()
    {
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_NODE* a = b.input("a");
        r1 = b.reg("r1", b.out(a), b.out(clk));
        l1 = b.lut("l1", CDB_LUTMASK::buffer(), {b.out(r1)});
        l2 = b.lut("l2", CDB_LUTMASK::buffer(), {b.out(l1)});
        r2 = b.reg("r2", b.out(l2), b.out(clk));
        l3 = b.lut("l3", CDB_LUTMASK::buffer(), {b.out(r1)});
        r3 = b.reg("r3", b.out(l3), b.out(clk));
        l4 = b.lut("l4", CDB_LUTMASK::buffer(), {b.out(a)});
        b.output("q", b.out(l4));
        x = b.lut("x", CDB_LUTMASK::from_table(0x6, 2), {b.out(r1), nullptr});
        y = b.lut("y", CDB_LUTMASK::buffer(), {b.out(x)});
        b.connect(b.out(y), HOST::NETLIST_BUILDER::in(x, DB_IPORT_DATAB));
        b.reg("r4", b.out(y), b.out(clk));
    }
};

// The connection into `sink`'s first data input.
int into(const HOST::STA_CRITICALITY& g, CDB_ATOM_NODE* sink, DB_INPUT_PORT_TYPE port = DB_IPORT_DATAA)
{
    return g.connection_of(HOST::NETLIST_BUILDER::in(sink, port));
}

} // namespace

TEST(StaCriticality, LongestRegisterPathWeighsMostAndDelaysMoveIt)
{
    DESIGN d;
    HOST::STA_CRITICALITY g;
    g.build(d.b.netlist(), 0);
    const size_t n = g.connections().size();
    struct CASE {
        const char* what;
        float short_path_delay;   // on each of the short path's two connections
        int64_t longest;
        float long_crit, short_crit;
    };
    const CASE cases[] = {
        {"cells only", 0, 590, 1.0f, 400.0f / 590.0f},
        {"slow wires on the short path", 150, 700, 590.0f / 700.0f, 1.0f},
    };
    for (const CASE& c : cases) {
        std::vector<float> delay(n, 0.0f), crit;
        delay[static_cast<size_t>(into(g, d.l3))] = c.short_path_delay;
        delay[static_cast<size_t>(into(g, d.r3, DB_IPORT_D))] = c.short_path_delay;
        EXPECT_EQ(g.update(delay, 1.0, crit), c.longest) << c.what;
        ASSERT_EQ(crit.size(), n);
        EXPECT_FLOAT_EQ(crit[static_cast<size_t>(into(g, d.l2))], c.long_crit) << c.what;
        EXPECT_FLOAT_EQ(crit[static_cast<size_t>(into(g, d.r2, DB_IPORT_D))], c.long_crit) << c.what;
        EXPECT_FLOAT_EQ(crit[static_cast<size_t>(into(g, d.r3, DB_IPORT_D))], c.short_crit) << c.what;
        // The exponent sharpens the shorter path's weight, not the worst one's.
        g.update(delay, 8.0, crit);
        EXPECT_NEAR(crit[static_cast<size_t>(into(g, d.r3, DB_IPORT_D))], std::pow(c.short_crit, 8.0f), 1e-5) << c.what;
        EXPECT_FLOAT_EQ(std::max(crit[static_cast<size_t>(into(g, d.r2, DB_IPORT_D))], crit[static_cast<size_t>(into(g, d.r3, DB_IPORT_D))]), 1.0f);
    }
}

TEST(StaCriticality, AClockWithRoomToSpareLightensEveryPath)
{
    DESIGN d;
    HOST::STA_CRITICALITY g;
    g.build(d.b.netlist(), 1180);   // twice the longest path
    std::vector<float> crit;
    EXPECT_EQ(g.update(std::vector<float>(g.connections().size(), 0.0f), 1.0, crit), 590);
    EXPECT_FLOAT_EQ(crit[static_cast<size_t>(into(g, d.r2, DB_IPORT_D))], 0.5f);
    EXPECT_FLOAT_EQ(crit[static_cast<size_t>(into(g, d.r3, DB_IPORT_D))], 400.0f / 1180.0f);
}

TEST(StaCriticality, PinPathsClocksAndLoopsWeighNothing)
{
    DESIGN d;
    HOST::STA_CRITICALITY g;
    g.build(d.b.netlist(), 0);
    std::vector<float> crit;
    g.update(std::vector<float>(g.connections().size(), 0.0f), 1.0, crit);
    EXPECT_EQ(crit[static_cast<size_t>(into(g, d.l4))], 0.0f) << "a pin-to-pin path is not a register path";
    EXPECT_EQ(g.connection_of(HOST::NETLIST_BUILDER::in(d.r1, DB_IPORT_CLK)), -1) << "a clock input is no data connection";
    EXPECT_EQ(crit[static_cast<size_t>(into(g, d.y))], 0.0f) << "a loop is cut";
    EXPECT_EQ(crit[static_cast<size_t>(into(g, d.x, DB_IPORT_DATAB))], 0.0f);

    // A netlist without registers: nothing is critical.
    HOST::NETLIST_BUILDER b;
    b.output("q", b.out(b.lut("l", CDB_LUTMASK::buffer(), {b.out(b.input("a"))})));
    HOST::STA_CRITICALITY none;
    none.build(b.netlist(), 0);
    EXPECT_EQ(none.update(std::vector<float>(none.connections().size(), 100.0f), 1.0, crit), 0);
    for (float c : crit) EXPECT_EQ(c, 0.0f);
}

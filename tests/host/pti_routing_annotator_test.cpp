// The routing annotator on a generated die: a hop is the driving
// element's wire after its multiplexer and the driven element's
// multiplexer, so the hops of a path add up to the sum of its elements'
// delays (the interconnect delay the timing analysis gives a routed
// connection); a hop that does not exist has no delay; the corner scales
// every value; the wire classes' fanout and driver delays are hops of
// the class's typical element.
#include <gtest/gtest.h>

#include <vector>

#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "pti_routing_annotator.h"
#include "tdb_timing_model.h"

namespace {

// Checks the annotator against the route info of the same generated device, which acts as the
// reference for every expected delay. The helpers read the current device, so they work only
// between SetUp and TearDown. Route info counts in picoseconds and hops in seconds, hence the
// 1e-12 factors throughout. Elements are reached by following fanouts from a known one, so a hop
// under test is a real connection of the die.
class Annotator : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::DEV_TEST_DEVICE_DESC s;
        s.name = "TEST_ANNOTATOR";
        s.nx = 12;
        s.ny = 10;
        s.columns = "LLLLLLLLLL";
        ASSERT_TRUE(DMGR_UTILITY::create_device(HOST::dev_test_device(s)));
    }
    void TearDown() override { DMGR_UTILITY::clear_current_device(); }
    static const DYGR_ROUTE_INFO* route() { return DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info(); }
    static PTI_ROUTING_ANNOTATOR make(int kind = DAT_TIMING_MODEL_SLOW)
    {
        return PTI_ROUTING_ANNOTATOR(nullptr, {TDB_TIMING_MODEL(0, 0, kind, 0)}, nullptr, PTI_ROUTING_ANNOTATOR::FLAGS());
    }
    static DYGR_DELAY delay(uint32_t g) { return route()->get_element_delay(g); }
    // Looked up by element type, so two elements of one type share this value, while delay is
    // asked per element.
    static DYGR_DELAY driver(uint32_t g) { return route()->get_element_type_driver_delay(route()->get_dev_element_from_gid(g)); }
};

TEST_F(Annotator, AHopIsTheDriversWireAndTheChildsMultiplexer)
{
    const PTI_ROUTING_ANNOTATOR a = make();
    const uint32_t out = route()->get_gid(DEV_ELEMENT_LAB_RE, 5, 5, 0, 94);
    ASSERT_NE(out, DEV_ILLEGAL_GLOBAL_ID);
    // front() on an empty list is undefined, so the test has to stop here if there is no fanout.
    ASSERT_FALSE(route()->get_fanout_gids(out).empty());
    const uint32_t wire = route()->get_fanout_gids(out).front();
    ASSERT_FALSE(route()->get_fanout_gids(wire).empty());
    const uint32_t next = route()->get_fanout_gids(wire).front();
    TDB_RE_HOP w, c;

    // An illegal parent marks the start of a path: the wire part is a real 0, not NO_DELAY, and
    // only the multiplexer of out counts.
    a.get_gid_to_gid_delay(w, c, DEV_ILLEGAL_GLOBAL_ID, out, DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(w.max_rise, 0.0f);
    EXPECT_FLOAT_EQ(c.max_rise, driver(out).max_rise * 1e-12f);

    a.get_gid_to_gid_delay(w, c, wire, next, out);
    // The wire's own multiplexer was already charged to the hop that entered it; without the
    // subtraction a path would count it twice.
    EXPECT_FLOAT_EQ(w.max_rise, (delay(wire).max_rise - driver(wire).max_rise) * 1e-12f);
    EXPECT_FLOAT_EQ(w.min_fall, (delay(wire).min_fall - driver(wire).min_fall) * 1e-12f);
    EXPECT_FLOAT_EQ(c.max_fall, driver(next).max_fall * 1e-12f);
    EXPECT_GT(w.max_rise, 0.0f);   // a wire has a length

    // Along a path the hops add up to the elements' delays.
    double sum = 0, want = 0;
    uint32_t from = DEV_ILLEGAL_GLOBAL_ID;
    // With made-up delays of 50 for out (driver 20) and 100 for wire (driver 30), and a driver of
    // 25 for next, the hops give 20 + (30 + 30) + (70 + 25) = 175, which is 50 + 100 + 25.
    for (uint32_t g : {out, wire, next}) {
        a.get_gid_to_gid_delay(w, c, from, g, DEV_ILLEGAL_GLOBAL_ID);
        sum += static_cast<double>(w.max_rise) + c.max_rise;
        from = g;
    }
    for (uint32_t g : {out, wire}) want += delay(g).max_rise * 1e-12;
    // The path ends on entering next, so its wire is not part of the sum.
    want += driver(next).max_rise * 1e-12;
    // The hops are rounded to float, so the sums may differ slightly; 1e-15 s is a thousandth of a
    // picosecond.
    EXPECT_NEAR(sum, want, 1e-15);
}

TEST_F(Annotator, AHopThatDoesNotExistHasNoDelay)
{
    const PTI_ROUTING_ANNOTATOR a = make();
    const uint32_t out = route()->get_gid(DEV_ELEMENT_LAB_RE, 5, 5, 0, 94);
    const uint32_t far = route()->get_gid(DEV_ELEMENT_LEIM, 1, 1, 0, 0);
    TDB_RE_HOP w, c;
    // Two unconnected elements in both directions, then an illegal child, which unlike an illegal
    // parent is no hop, then a bare number as child and as parent.
    for (const auto& [from, to] : std::vector<std::pair<uint32_t, uint32_t>>{
             {out, far}, {far, out}, {out, DEV_ILLEGAL_GLOBAL_ID}, {12u, out}, {out, 12u}}) {
        a.get_gid_to_gid_delay(w, c, from, to, DEV_ILLEGAL_GLOBAL_ID);
        EXPECT_FALSE(w.has_delay());
        EXPECT_FALSE(c.has_delay());
        EXPECT_EQ(c.max_rise, TDB_RE_HOP::NO_DELAY);
    }
}

TEST_F(Annotator, TheCornerScalesEveryHop)
{
    const PTI_ROUTING_ANNOTATOR slow = make(), fast = make(DAT_TIMING_MODEL_FAST);
    const uint32_t out = route()->get_gid(DEV_ELEMENT_LAB_RE, 5, 5, 0, 94);
    const uint32_t wire = route()->get_fanout_gids(out).front();
    TDB_RE_HOP ws, cs, wf, cf;
    // A hop with a real parent fills both parts, so the scaling is checked on wire and multiplexer
    // alike; 100 ps slow would be 60 ps fast.
    slow.get_gid_to_gid_delay(ws, cs, out, wire, DEV_ILLEGAL_GLOBAL_ID);
    fast.get_gid_to_gid_delay(wf, cf, out, wire, DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_FLOAT_EQ(cf.max_rise, cs.max_rise * 0.6f);
    EXPECT_FLOAT_EQ(wf.min_fall, ws.min_fall * 0.6f);
}

TEST_F(Annotator, WireClassesAnswerForTheirTypicalElement)
{
    const PTI_ROUTING_ANNOTATOR a = make();
    ASSERT_EQ(a.get_num_wire_classes(), route()->get_num_wire_classes());
    // Without a class the loop below would pass without checking anything.
    ASSERT_GT(a.get_num_wire_classes(), 0);
    for (int k = 0; k < a.get_num_wire_classes(); ++k) {
        SCOPED_TRACE(k);
        DEV_ELEMENT_ENUM e = DEV_ELEMENT_INVALID;
        // Starts at 7 so that the 0 expected later shows the call wrote it.
        int length = 0, fanouts = 0, reserved = 7;
        ASSERT_TRUE(a.get_wire_class_details(k, e, length, fanouts, reserved));
        const DYGR_WIRE_CLASS c = route()->get_wire_class_details(k);
        EXPECT_EQ(e, c.element);
        EXPECT_EQ(reserved, 0);
        EXPECT_EQ(a.get_wire_class(c.sample_gid, DEV_ILLEGAL_GLOBAL_ID), k);
        const std::vector<uint32_t> outs = route()->get_fanout_gids(c.sample_gid);
        // Stops on a mismatch because outs is indexed up to fanouts below.
        ASSERT_EQ(static_cast<int>(outs.size()), fanouts);
        TDB_RE_HOP w, n, w2, n2;
        for (int i = 0; i < fanouts; ++i) {
            ASSERT_TRUE(a.get_wire_class_fanout_delay(w, n, k, i, -1));
            a.get_gid_to_gid_delay(w2, n2, c.sample_gid, outs[i], DEV_ILLEGAL_GLOBAL_ID);
            // Compared exactly: the class must answer with the very values of its sample element's
            // hop, fanout i in the same order as the route info.
            EXPECT_EQ(w.max_rise, w2.max_rise);
            EXPECT_EQ(n.max_fall, n2.max_fall);
        }
        // Valid indices end at fanouts - 1. The refused call must also leave w without a delay,
        // even though the loop last filled it.
        EXPECT_FALSE(a.get_wire_class_fanout_delay(w, n, k, fanouts, -1));
        EXPECT_FALSE(w.has_delay());
        TDB_RE_HOP d;
        a.get_avg_driver_delay(d, k);
        EXPECT_FLOAT_EQ(d.max_rise, route()->get_element_type_driver_delay(e).max_rise * 1e-12f);
    }
    DEV_ELEMENT_ENUM e;
    int l, f, r;
    EXPECT_FALSE(a.get_wire_class_details(a.get_num_wire_classes(), e, l, f, r));
    // A LEIM element belongs to no wire class, which is answered with -1.
    EXPECT_EQ(a.get_wire_class(route()->get_gid(DEV_ELEMENT_LEIM, 5, 5, 0, 0), DEV_ILLEGAL_GLOBAL_ID), -1);
}

TEST(ReHop, InvertingSwapsRiseAndFallAndAddingAddsPairwise)
{
    TDB_RE_HOP a;
    a.max_rise = 1;
    a.max_fall = 2;
    a.min_rise = 3;
    a.min_fall = 4;
    // Rise and fall change places within max and within min, never between them: (1, 2) becomes
    // (2, 1) and (3, 4) becomes (4, 3).
    a.invert();
    EXPECT_TRUE(a.inverting);
    EXPECT_EQ((std::vector<float>{a.max_rise, a.max_fall, a.min_rise, a.min_fall}), (std::vector<float>{2, 1, 4, 3}));
    TDB_RE_HOP b = a;
    // b is a copy of the inverted a, so each value doubles: 2, 1, 4, 3 gives 4, 2, 8, 6.
    b += a;
    EXPECT_EQ((std::vector<float>{b.max_rise, b.max_fall, b.min_rise, b.min_fall}), (std::vector<float>{4, 2, 8, 6}));
}

} // namespace

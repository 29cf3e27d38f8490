// The host's time value: mixed-unit arithmetic, comparison and text.
#include <gtest/gtest.h>
#include "big_time.h"

namespace {

TEST(BigTime, MixedUnitsCompareAndAddExactly)
{
    EXPECT_EQ(BIG_TIME::ns(1), BIG_TIME::ps(1000));
    EXPECT_LT(BIG_TIME::ps(999), BIG_TIME::ns(1));
    EXPECT_GT(BIG_TIME(1, BIG_TIME::US), BIG_TIME::ns(999));
    // The sum takes the finer of the two units: 2 ns becomes 2000 ps, plus 250 gives a count of
    // 2250 in PS.
    const BIG_TIME sum = BIG_TIME::ns(2) + BIG_TIME::ps(250);
    EXPECT_EQ(sum.get_unit(), BIG_TIME::PS);
    EXPECT_EQ(sum.get_count(), 2250);
    EXPECT_EQ((BIG_TIME::ps(100) - BIG_TIME::ns(1)).in_ps(), -900);
    EXPECT_EQ((BIG_TIME::ps(7) * 3).in_ps(), 21);
    // Division by zero is defined here to give zero.
    EXPECT_EQ((BIG_TIME::ps(7) / 0).in_ps(), 0);
    // Coarser counts round half away from zero.
    EXPECT_EQ(BIG_TIME::ps(1500).in(BIG_TIME::NS), 2);
    EXPECT_EQ(BIG_TIME::ps(-1500).in(BIG_TIME::NS), -2);
    EXPECT_EQ(BIG_TIME::ps(1499).in(BIG_TIME::NS), 1);
}

TEST(BigTime, TextRoundTrips)
{
    struct ROW {
        const char* text;
        bool ok;
        int64_t fs;
    };
    // A number without a unit counts as picoseconds, so "3" is 3000 fs. Digits below one
    // femtosecond are dropped, not rounded: "0.5fs" gives 0.
    const ROW rows[] = {
        {"250ps", true, 250000},     {"1.25ns", true, 1250000},  {"10 ps", true, 10000},
        {"3", true, 3000},           {"-2ns", true, -2000000},   {"0.5fs", true, 0},
        {"1.0001ps", true, 1000},    {"ns", false, 0},           {"5 parsecs", false, 0},
        {"1.2.3ns", false, 0},       {"", false, 0},             {"7ns junk", false, 0},
    };
    for (const ROW& r : rows) {
        // The starting value shows that a failed parse leaves its output argument untouched.
        BIG_TIME t = BIG_TIME::ps(42);
        EXPECT_EQ(BIG_TIME::from_string(r.text, t), r.ok) << r.text;
        EXPECT_EQ(t.in_fs(), r.ok ? r.fs : BIG_TIME::ps(42).in_fs()) << r.text;
    }
    EXPECT_EQ(BIG_TIME::ps(1250).to_string(), "1250ps");
    EXPECT_EQ(BIG_TIME::ps(1250).to_string_in(BIG_TIME::NS, 3), "1.250 ns");
    // -1255 ps is -1.255 ns, and the half rounds away from zero to -1.26.
    EXPECT_EQ(BIG_TIME::ps(-1255).to_string_in(BIG_TIME::NS, 2), "-1.26 ns");
    EXPECT_EQ(BIG_TIME::ps(5).to_string_in(BIG_TIME::NS, 0), "0 ns");
    EXPECT_EQ(BIG_TIME::ps(-50).to_string_without_unit(BIG_TIME::NS, 3, false), "-0.050");
    // The last argument drops trailing zeros, and the decimal point too when nothing follows it:
    // 1.250 becomes 1.25 and 2.000 becomes 2.
    EXPECT_EQ(BIG_TIME::ps(1250).to_string_without_unit(BIG_TIME::NS, 3, true), "1.25");
    EXPECT_EQ(BIG_TIME::ps(2000).to_string_without_unit(BIG_TIME::NS, 3, true), "2");
    BIG_TIME back;
    ASSERT_TRUE(BIG_TIME::from_string(BIG_TIME::ns(-3).to_string(), back));
    EXPECT_EQ(back, BIG_TIME::ns(-3));
}

} // namespace

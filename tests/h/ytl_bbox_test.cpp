// Grid boxes: point counts, the overlap ratio, overlap tests, and points
// as text.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <sstream>
#include "support/test_support.h"
#include "ytl_bbox_sys.h"

namespace {

using BOX = YTL::BBOX<2, int>;
using PT = YTL::POINT<2, int>;

TEST(Bbox, PointCountIncludesBothCorners)
{
    struct CASE {
        BOX box;
        int64_t points;
    };
    const int MIN = std::numeric_limits<int>::min(), MAX = std::numeric_limits<int>::max();
    const CASE cases[] = {
        {BOX(2, 3, 4, 3), 3},
        {BOX(0, 0, 0, 0), 1},
        {BOX(-5, -5, 4, 4), 100},
        {BOX(MIN, 0, MAX, 0), int64_t(1) << 32},  // no 32-bit overflow in the extent
        {BOX(0, 0, 65535, 65535), int64_t(65536) * 65536},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.box.get_num_points(), c.points) << c.box;
}

TEST(Bbox, MaximumBelowMinimumIsAnInternalError)
{
    for (const BOX& bad : {BOX(5, 0, 4, 0), BOX(0, 5, 0, 4)}) {
        try {
            (void)bad.get_num_points();
            FAIL() << "no internal error for " << bad;
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "m_max_point.at(idim) >= m_min_point.at(idim)");
            EXPECT_EQ(e.file, "h/ytl_bbox_sys");
            EXPECT_EQ(e.line, 497);
        }
    }
}

TEST(Bbox, OverlapRatioIsTheShareOfTheArgumentsAreaInsideTheBox)
{
    struct CASE {
        BOX box, other;
        double ratio;
    };
    const CASE cases[] = {
        {BOX(0, 0, 4, 4), BOX(2, 2, 6, 6), 0.25},   // 4 / 16
        {BOX(0, 0, 4, 4), BOX(5, 0, 9, 4), 0.0},    // disjoint in x
        {BOX(0, 0, 4, 4), BOX(0, 5, 4, 9), 0.0},    // disjoint in y
        {BOX(0, 0, 4, 4), BOX(4, 0, 8, 4), 0.0},    // touching: a shared column has no area
        {BOX(1, 1, 2, 2), BOX(0, 0, 3, 3), 1.0 / 9.0}, // the divisor is the argument
        {BOX(0, 0, 9, 9), BOX(2, 2, 4, 5), 1.0},
        {BOX(5, 5, 4, 4), BOX(0, 0, 9, 9), 0.0},    // invalid box
        {BOX(0, 0, 9, 9), BOX(6, 6, 5, 5), 0.0},    // invalid argument
    };
    for (const CASE& c : cases) EXPECT_DOUBLE_EQ(c.box.overlap_ratio(c.other), c.ratio) << c.box << " / " << c.other;
}

// An argument of zero width or height has no area: the share is then of
// its grid points.
TEST(Bbox, OverlapRatioOfAFlatArgumentCountsItsGridPoints)
{
    struct CASE {
        BOX box, other;
        double ratio;
    };
    const CASE cases[] = {
        {BOX(0, 0, 4, 4), BOX(2, 0, 2, 9), 0.5},    // zero width: 5 of its 10 points
        {BOX(0, 0, 4, 4), BOX(2, 3, 9, 3), 0.375},  // zero height: 3 of its 8 points
        {BOX(0, 0, 4, 4), BOX(4, 1, 4, 4), 1.0},    // on the box's edge
        {BOX(0, 0, 4, 4), BOX(3, 3, 3, 3), 1.0},    // a single point inside
        {BOX(0, 0, 4, 4), BOX(7, 7, 7, 7), 0.0},    // a single point outside
        {BOX(0, 0, 4, 4), BOX(5, 0, 5, 4), 0.0},    // zero width, beside the box
    };
    for (const CASE& c : cases) {
        double r = c.box.overlap_ratio(c.other);
        EXPECT_FALSE(std::isnan(r)) << c.box << " / " << c.other;
        EXPECT_DOUBLE_EQ(r, c.ratio) << c.box << " / " << c.other;
    }
}

TEST(Bbox, OverlapCountsTouchingEdgesAndIsSymmetric)
{
    struct CASE {
        BOX a, b;
        bool overlaps;
    };
    const CASE cases[] = {
        {BOX(0, 0, 4, 4), BOX(4, 4, 8, 8), true},
        {BOX(0, 0, 4, 4), BOX(5, 4, 8, 8), false},
        {BOX(0, 0, 4, 4), BOX(4, 5, 8, 8), false},
        {BOX(0, 0, 9, 0), BOX(3, -5, 3, 5), true},  // a cross
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(c.a.overlaps_with(c.b), c.overlaps) << c.a << " & " << c.b;
        EXPECT_EQ(c.b.overlaps_with(c.a), c.overlaps) << c.b << " & " << c.a;
    }
}

TEST(Point, PrintsAsCoordinatesInParentheses)
{
    std::ostringstream os;
    os << PT(3, -4) << ' ' << YTL::POINT<3, int>(1, 2, 3);
    EXPECT_EQ(os.str(), "(3, -4) (1, 2, 3)");
    EXPECT_TRUE(BOX(0, 0, 2, 2).contains(PT(2, 0)));
    EXPECT_FALSE(BOX(0, 0, 2, 2).contains(PT(3, 0)));
    EXPECT_EQ(BOX(4, 1, 4, 9).get_width(0), 1);
}

} // namespace

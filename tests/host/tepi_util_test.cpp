// The pipeline-register utility's clock search, on the family-48 medium
// part.
#include <gtest/gtest.h>

#include <string>

#include "dev_device.h"
#include "dygr_die_info.h"
#include "tepi_util.h"

namespace {

constexpr DEV_PART_ENUM k_part = static_cast<DEV_PART_ENUM>(482);   // GS1M, sectors 17 x 13

const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_device(k_part)->get_die_info(); }

// Scans the LAB_RE sites for the one whose block sits at the given column and row. The illegal id
// means that no site is there.
uint32_t site_at(int x, int y)
{
    for (uint32_t gid : die()->get_place_info()->get_gids_of_type(DEV_ELEMENT_LAB_RE)) {
        const DYGR_PLACE_BLOCK* b = die()->get_place_info()->get_place_block(gid);
        if (b->get_x() == x && b->get_y() == y) return gid;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

TEST(TepiUtil, FindsTheSpineTapOfTheSiteColumnInItsSector)
{
    const TEPI::UTIL util(DMGR_UTILITY::get_device(k_part));
    const DYGR_ROUTE_INFO* ri = die()->get_route_info();
    struct CASE {
        int x, y;
        int tap_y;   // the first row of the site's sector
    };
    // Sectors are 13 rows high, so row 6 lies in the one starting at row 0 and row 20 in the one
    // starting at row 13 (20 / 13 = 1, 1 x 13 = 13). Row 13 is the edge case, being the first row
    // of its own sector.
    for (const CASE& c : {CASE{22, 6, 0}, CASE{3, 20, 13}, CASE{30, 13, 13}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const uint32_t site = site_at(c.x, c.y);
        ASSERT_NE(site, DEV_ILLEGAL_GLOBAL_ID);
        // The search takes a site by its placement id or by its routing id, and both have to lead
        // to a tap in the same place.
        for (uint32_t asked : {site, ri->get_tepi_route_gid(site)}) {
            const uint32_t tap = util.get_any_clk_re_gid_for_tepi(asked, {DEV_ELEMENT_SPINE_TAP}, 10);
            ASSERT_NE(tap, DEV_ILLEGAL_GLOBAL_ID);
            EXPECT_EQ(ri->get_dev_element_from_gid(tap), DEV_ELEMENT_SPINE_TAP);
            // The column is packed into the low 32 bits and the row into the high 32.
            const int64_t at = ri->get_location(tap, 0);
            EXPECT_EQ(static_cast<int>(at & 0xffffffff), c.x);
            EXPECT_EQ(static_cast<int>(at >> 32), c.tap_y);
        }
    }
}

TEST(TepiUtil, NothingWithinReachOrNoSiteGivesNone)
{
    const TEPI::UTIL util(DMGR_UTILITY::get_device(k_part));
    const uint32_t site = site_at(22, 6);
    // The clock mux is hop 0; the spine tap is one further.
    EXPECT_EQ(util.get_any_clk_re_gid_for_tepi(site, {DEV_ELEMENT_SPINE_TAP}, 0), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_NE(util.get_any_clk_re_gid_for_tepi(site, {DEV_ELEMENT_SPINE_TAP}, 1), DEV_ILLEGAL_GLOBAL_ID);
    // Ten hops are enough to reach the tap in the test above, so here it is the element filter
    // that leaves nothing to return.
    EXPECT_EQ(util.get_any_clk_re_gid_for_tepi(site, {DEV_ELEMENT_IO_PAD}, 10), DEV_ILLEGAL_GLOBAL_ID);
    // A LAB (no pipeline-register site), and a device without sites.
    const uint32_t lab = die()->get_place_info()->get_place_block(site)->get_parent_gid();
    EXPECT_EQ(util.get_any_clk_re_gid_for_tepi(lab, {DEV_ELEMENT_SPINE_TAP}, 10), DEV_ILLEGAL_GLOBAL_ID);
    // A utility without a device still answers, with the illegal id.
    const TEPI::UTIL none(nullptr);
    EXPECT_EQ(none.get_any_clk_re_gid_for_tepi(site, {DEV_ELEMENT_SPINE_TAP}, 10), DEV_ILLEGAL_GLOBAL_ID);
}

} // namespace

// TESK_UTILS on generated dies: direction texts, the mux point of wires of
// each direction, the one-line details of wires (with and without a
// pipeline-register site) and of block ports, the port flags, and block
// descriptions. Expected values are read from the die apart from the
// operations: elements by name, the pipeline-register clock mux of the
// tile that drives a wire, implementations by GID.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "h/tesk_dev_utils.h"
#include "support/test_support.h"
#include "tesk/tesk_inspection_fixture.h"

namespace {

using V = std::vector<std::string>;

std::string u(uint32_t v) { return std::to_string(v); }

// 16x13 with an MLAB column at x = 3; gorsel carries pipeline-register
// sites on its medium wires and LAB outputs.
DEV_PART_ENUM part(DEV_FAMILY_ENUM family)
{
    HOST::DEV_TEST_DEVICE_SPEC s;
    s.name = family == DEV_FAMILY_GORSEL ? "TEST_UTILS_TEPI" : "TEST_UTILS";
    s.family = family;
    s.nx = 16;
    s.ny = 13;
    s.columns = "LLMLLDLLLRLLLL";
    return HOST::dev_test_device(s);
}

class Utils : public ::testing::Test {
protected:
    void use(DEV_FAMILY_ENUM family) { ASSERT_TRUE(DMGR_UTILITY::create_device(part(family))); }
    void TearDown() override { DMGR_UTILITY::clear_current_device(); }
    static const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }
    static const DYGR_ROUTE_INFO* route() { return die()->get_route_info(); }
    static const DYGR_PLACE_INFO* place() { return die()->get_place_info(); }
    static uint32_t named(const std::string& name)
    {
        const uint32_t g = route()->get_gid_from_name(name);
        EXPECT_NE(g, DEV_ILLEGAL_GLOBAL_ID) << name;
        return g;
    }
    static V printed(const DYGR_PLACE_BLOCK* b)
    {
        ::testing::internal::CaptureStdout();
        TESK_UTILS::printBlockInfo(place(), b);
        return TESK_TEST::lines_of(::testing::internal::GetCapturedStdout());
    }
};

TEST(UtilsDirections, EachDirectionHasItsTextAndEveryOtherValueNone)
{
    const char* want[] = {"NODIR", "LEFT", "RIGHT", "UP", "DOWN", "NODIR"};
    for (int d = 0; d <= 5; ++d) EXPECT_STREQ(TESK_UTILS::getDirString(static_cast<DEV_DIRECTION_ENUM>(d)), want[d]) << d;
    EXPECT_STREQ(TESK_UTILS::getDirString(static_cast<DEV_DIRECTION_ENUM>(-1)), "NODIR");
}

TEST_F(Utils, MuxPointOfALeftOrDownWireIsAtItsHighEnd)
{
    use(DEV_FAMILY_VINTREL);
    struct CASE {
        const char* wire;   // low end (10, 7), length 4
        DEV_DIRECTION_ENUM direction;
        int x, y;
    };
    const CASE cases[] = {
        {"H4_X10_Y7_N0_I8", DEV_DIRECTION_LEFT, 14, 7},
        {"H4_X10_Y7_N0_I0", DEV_DIRECTION_RIGHT, 10, 7},
        {"V4_X10_Y7_N0_I0", DEV_DIRECTION_UP, 10, 7},
        {"V4_X10_Y7_N0_I8", DEV_DIRECTION_DOWN, 10, 11},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.wire);
        const DYGR_ROUTE_ELEMENT* e = route()->get_dygr_route_element(named(c.wire));
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->get_direction(), c.direction);
        ASSERT_EQ(e->get_length(), 4);
        int x = -1, y = -1;
        TESK_UTILS::getMuxLoc(e, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(Utils, DetailsNameThePipelineRegisterClockOfAWireThatHasASite)
{
    use(DEV_FAMILY_GORSEL);
    // Medium wires on even tracks driven from a LAB tile carry a site; the
    // site's clock mux is the one of the driving tile.
    const uint32_t tepi = named("H4_X7_Y5_N0_I8");   // LEFT, driven from (11, 5)
    const uint32_t plain = named("H4_X7_Y5_N0_I9");  // odd track
    ASSERT_TRUE(route()->is_tepi_capable(tepi));
    ASSERT_FALSE(route()->is_tepi_capable(plain));
    const uint32_t mux = route()->get_gid(DEV_ELEMENT_TEPI_CLKMUX, 11, 5, 0, 0);
    ASSERT_NE(mux, DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(TESK_UTILS::getGidDetails(route(), tepi), "H4_X7_Y5_N0_I8 L4 LEFT (11,5) H4  TePi " + u(mux));
    EXPECT_EQ(TESK_UTILS::getGidDetails(route(), plain), "H4_X7_Y5_N0_I9 L4 LEFT (11,5) H4  NoTePi");
    // A LAB output is a block port and carries a site on this family.
    const uint32_t out = named("LAB_RE_X4_Y2_N0_I95");
    const uint32_t out_mux = route()->get_gid(DEV_ELEMENT_TEPI_CLKMUX, 4, 2, 0, 0);
    EXPECT_EQ(TESK_UTILS::getGidDetails(route(), out), "LAB_RE_X4_Y2_N0_I95 L0 NODIR (4,2) LAB_RE  laboutt[1] TePi " + u(out_mux));

    ::testing::internal::CaptureStdout();
    TESK_UTILS::printNodeInfo(route(), plain);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "RtElem " + u(plain) + " H4_X7_Y5_N0_I9 L4 LEFT (11,5) H4  NoTePi\n");
}

TEST_F(Utils, DetailsOfAPlainWireAndOfAGidWithoutElement)
{
    use(DEV_FAMILY_VINTREL);
    const uint32_t wire = named("V4_X2_Y3_N0_I8");
    EXPECT_EQ(TESK_UTILS::getGidDetails(route(), wire), "V4_X2_Y3_N0_I8 L4 DOWN (2,7) V4  NoTePi");
    const uint32_t input = named("LEIM_X2_Y3_N0_I7");
    EXPECT_EQ(TESK_UTILS::getGidDetails(route(), input), "LEIM_X2_Y3_N0_I7 L0 NODIR (2,3) LEIM  leimb[1] NoTePi");
    const uint32_t none = DEV_ROUTING_GID_BIT | route()->get_num_elements();
    EXPECT_EQ(TESK_UTILS::getGidDetails(route(), none), "");
}

TEST_F(Utils, PortFlagsOfOutputsInputsWiresAndNothing)
{
    use(DEV_FAMILY_VINTREL);
    struct CASE {
        const char* what;
        uint32_t gid;
        bool out, tlp;
        const char* name;
    };
    const CASE cases[] = {
        {"LAB output", named("LAB_RE_X1_Y1_N0_I114"), true, true, "laboutb[0]"},
        {"LAB input", named("LEIM_X1_Y1_N0_I0"), false, true, "leima[0]"},
        {"wire", named("H1_X1_Y1_N0_I0"), false, false, "NULL"},
        {"no element", DEV_ROUTING_GID_BIT | route()->get_num_elements(), false, false, "NULL"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        bool out = !c.out, tlp = !c.tlp;
        TESK_UTILS::getIsTlpAndOut(route(), c.gid, out, tlp);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(tlp, c.tlp);
        EXPECT_EQ(TESK_UTILS::getTlpname(route(), c.gid), c.name);
    }
}

TEST_F(Utils, BlockInfoOfABlockWithReTypesOfAPipelineSiteAndOfNone)
{
    use(DEV_FAMILY_GORSEL);
    EXPECT_EQ(printed(nullptr), V{"NULL BLK"});

    // An MLAB may be re-typed to a LAB; its sub-blocks are its sites in order.
    const uint32_t mlab = place()->get_gid_of_type(DEV_ELEMENT_LAB, 3, 1, 0);
    const DYGR_PHYS_IMPL* impl = place()->get_phys_impl(mlab);
    ASSERT_NE(impl, nullptr);
    const V lines = printed(place()->get_place_block(mlab));
    ASSERT_EQ(lines.size(), 1u + static_cast<std::size_t>(impl->get_num_sub_blocks()));
    EXPECT_EQ(lines[0], "  LAB_X3_Y1_N0 level 0 blkTypName LAB Composite? Y BlcHandled? Y #BlcReTyps 1 #SubBlks " +
                            std::to_string(impl->get_num_sub_blocks()) + " #PortInfos " +
                            std::to_string(impl->get_num_port_infos()));
    EXPECT_EQ(lines[1], "    Sub-Blk [0] lutram[0] enum LUTRAM (LUTRAM) lutram_lutram");
    for (int i = 0; i < impl->get_num_sub_blocks(); ++i) {
        const DYGR_BLK_SUBBLOCK_INFO* s = impl->get_sub_block(i);
        EXPECT_EQ(lines[1 + i].find("    Sub-Blk [" + std::to_string(i) + "] " + s->get_name() + " enum "), 0u) << lines[1 + i];
    }

    // A pipeline-register site of a wire is a block of its own.
    const uint32_t site = route()->get_tepi_site_gid(named("H4_X7_Y5_N0_I8"));
    const DYGR_PLACE_BLOCK* b = place()->get_place_block(site);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->is_top_level());
    const DYGR_PHYS_IMPL* site_impl = place()->get_phys_impl(site);
    EXPECT_EQ(printed(b), (V{"  " + b->get_name() + " level 0 blkTypName FF Composite? N BlcHandled? Y #BlcReTyps 0 #SubBlks 0 #PortInfos " +
                                 std::to_string(site_impl->get_num_port_infos()),
                             "TePi Blk "}));
}

} // namespace

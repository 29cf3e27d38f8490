// Cluster placement, location selectors and regions on a test device whose
// interior is all LABs: selectors over given candidate lists, region
// intersection and sizes, and ten clusters in a region of exactly ten
// free blocks (then an eleventh that finds none).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "cfg.h"
#include "h/drux_cluster.h"
#include "msg/msg_host.h"
#include "h/drux_placer.h"
#include "h/drux_util.h"
#include "support/test_support.h"

namespace {

using namespace DRUX;
using namespace DRUX::LOC_SELECT_FUNCS;
using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

// 9 x 8 tiles: LABs at x = 1..7, y = 1..6 inside the IO ring.
DEV_PART_ENUM lab_part()
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_DRUX_LABS";
    s.nx = 9;
    s.ny = 8;
    // One letter stands for one interior column, so the seven letters cover x = 1..7. nx and ny
    // count the IO ring as well: 7 + 2 = 9 and 6 + 2 = 8. Changing the string means changing nx
    // and the coordinates used in the tests below.
    s.columns = "LLLLLLL";
    return HOST::dev_test_device(s);
}

const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }
const DYGR_PLACE_INFO* place() { return die()->get_place_info(); }
CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }
// Sub-location -1 asks for the block itself rather than a place inside it. xy() below is the way
// back from such an id to the tile.
uint32_t lab_at(int x, int y) { return place()->get_gid(0, x, y, -1); }
std::pair<int, int> xy(uint32_t gid)
{
    const DYGR_PLACE_BLOCK* b = place()->get_place_block(gid);
    return {b->get_x(), b->get_y()};
}

std::vector<uint32_t> labs(const std::vector<std::pair<int, int>>& points)
{
    std::vector<uint32_t> out;
    for (const auto& p : points) out.push_back(lab_at(p.first, p.second));
    return out;
}

TEST(DruxSelectors, ChooseByTheirRules)
{
    FITCC_TEST_ENV t(lab_part(), [](NETLIST_BUILDER&) {});
    ASSERT_EQ(place()->get_nx(), 9);
    ASSERT_EQ(place()->get_ny(), 8);
    // The table below names candidates by tile, so each interior tile has to be a LAB before its
    // block id means anything. The assertion ends the test at the first tile that is not.
    for (int x = 1; x <= 7; ++x)
        for (int y = 1; y <= 6; ++y) ASSERT_EQ(place()->get_element_type(lab_at(x, y)), DEV_ELEMENT_LAB) << x << "," << y;
    // A row holds a selector, its candidates in order, and the tile it must pick. Order matters
    // because ties go to the earlier candidate. For circular_loc(4, 3, 2), the tiles (4,3), (5,3),
    // (6,3), (4,5) lie 0, 1, 2 and 2 from the centre, so they miss the radius by 2, 1, 0 and 0,
    // and (6,3) wins as the first exact hit.
    struct CASE {
        const char* what;
        LOC_SELECTOR select;
        std::vector<std::pair<int, int>> candidates;
        // Empty means the selector must return no block, which differs from returning a wrong one.
        std::optional<std::pair<int, int>> chosen;
    };
    const std::optional<std::pair<int, int>> none;
    // The grid's centre for corner_loc is (4, 4).
    const std::vector<CASE> cases = {
        {"sequential: the first", sequential_loc, {{3, 2}, {1, 1}}, std::make_pair(3, 2)},
        {"sequential: none of none", sequential_loc, {}, none},
        {"corner: the farthest", corner_loc, {{4, 4}, {5, 5}, {1, 1}, {6, 3}}, std::make_pair(1, 1)},
        {"corner: the first of equal distances", corner_loc, {{4, 4}, {2, 3}, {6, 5}}, std::make_pair(2, 3)},
        {"corner: none at the centre only", corner_loc, {{4, 4}}, none},
        {"corner: none of none", corner_loc, {}, none},
        {"central: the nearest", central_loc(2, 2), {{5, 5}, {3, 2}, {2, 2}}, std::make_pair(2, 2)},
        {"central: the first of equal distances", central_loc(3, 3), {{4, 3}, {2, 3}, {3, 4}}, std::make_pair(4, 3)},
        {"central: far points still count", central_loc(100, 100), {{1, 1}, {7, 6}}, std::make_pair(7, 6)},
        {"central: none of none", central_loc(1, 1), {}, none},
        {"circular: nearest the circle", circular_loc(4, 3, 2), {{4, 3}, {5, 3}, {6, 3}, {4, 5}}, std::make_pair(6, 3)},
        {"circular: radius 0 is the nearest", circular_loc(4, 3, 0), {{1, 1}, {3, 3}, {5, 3}}, std::make_pair(3, 3)},
        {"circular: none past the bound", circular_loc(4, 3, 2000000), {{1, 1}}, none},
        {"circular: none of none", circular_loc(4, 3, 2), {}, none},
    };
    for (const CASE& c : cases) {
        const std::optional<uint32_t> got = c.select(labs(c.candidates), die());
        if (!c.chosen) {
            EXPECT_FALSE(got.has_value()) << c.what;
        } else {
            // This has to be an assertion that ends the test, since the next line dereferences the
            // result.
            ASSERT_TRUE(got.has_value()) << c.what;
            EXPECT_EQ(xy(*got), *c.chosen) << c.what;
        }
    }
}

TEST(DruxSelectors, RandomDrawsFromTheSeededGenerator)
{
    FITCC_TEST_ENV t(lab_part(), [](NETLIST_BUILDER&) {});
    const std::vector<uint32_t> five = labs({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    // random_loc draws from a generator shared across calls, so it is reseeded here to make the
    // sequence independent of earlier draws. The local mt19937 with the same seed then predicts
    // it.
    random_loc_generator().reseed(1);
    std::mt19937 expected(1);
    std::set<uint32_t> seen;
    for (int k = 0; k < 1000; ++k) {
        const std::optional<uint32_t> got = random_loc(five, die());
        ASSERT_TRUE(got.has_value());
        // Both generators must advance in step, so this also checks that a pick consumes the same
        // draws as one ytl_below32 call with bound 5. After one mismatch the later draws would
        // mean nothing, hence the assertion that stops the test.
        ASSERT_EQ(*got, five[ytl_below32(expected, 5)]) << "draw " << k;
        seen.insert(*got);
    }
    EXPECT_EQ(seen.size(), five.size()) << "every candidate is picked";

    // One candidate is that one; none draws nothing.
    EXPECT_EQ(random_loc({five[2]}, die()), five[2]);
    // The snapshot is taken after the single-candidate call, so whatever that call drew does not
    // matter. If the empty call drew a number, the two next() values below would come from
    // different positions.
    YTL_RANDOM_MT19937 copy = random_loc_generator();
    EXPECT_EQ(random_loc({}, die()), std::nullopt);
    EXPECT_EQ(random_loc_generator().next(), copy.next());
}

// Regions R1 (1,1)-(4,4), R2 (3,3)-(6,6) and (0,0)-(1,1), R3 (6,6)-(7,7);
// registers a in R1, b in R2, c in R3 and d in none.
std::vector<HOST::DESIGN_REGION> three_regions()
{
    // Box corners are inclusive, so R1 covers 4 x 4 = 16 tiles. R1 and R2 overlap in two separate
    // places, while R1 and R3 share no tile; the tests below depend on both facts.
    return {{"R1", {{1, 1, 4, 4}}, {"a"}, false},
            {"R2", {{3, 3, 6, 6}, {0, 0, 1, 1}}, {"b"}, false},
            {"R3", {{6, 6, 7, 7}}, {"c"}, false}};
}
void abcd(NETLIST_BUILDER& b)
{
    for (const char* n : {"a", "b", "c", "d"}) b.reg(n);
}

TEST(DruxRegions, ClusterRegionsIntersectTheAtomsRegions)
{
    FITCC_TEST_ENV t(lab_part(), abcd, {}, true, "regions", {}, three_regions());
    using BOX = REGION::BOX;
    EXPECT_EQ(REGION_UTIL::get_region_from_lregion(atom("d")), REGION::infinite);
    EXPECT_EQ(REGION_UTIL::get_region_from_lregion(atom("b")), (REGION{{BOX(3, 3, 6, 6), BOX(0, 0, 1, 1)}}));
    // The boxes are intersected pair by pair. R1 with (3,3)-(6,6) gives (3,3)-(4,4), and R1 with
    // (0,0)-(1,1) gives the single tile (1,1). Register d has no region and so takes nothing away.
    EXPECT_EQ(REGION_UTIL::get_cluster_region(CLUSTER{{1, atom("a")}, {2, atom("b")}, {4, atom("d")}}),
              (REGION{{BOX(3, 3, 4, 4), BOX(1, 1, 1, 1)}}));
    // No common tile is reported as nullopt, whereas a cluster without atoms, on the next line, is
    // unconstrained. Callers must keep these two results apart.
    EXPECT_EQ(REGION_UTIL::get_cluster_region(CLUSTER{{1, atom("a")}, {2, atom("c")}}), std::nullopt);
    EXPECT_EQ(REGION_UTIL::get_cluster_region(CLUSTER{}), REGION::infinite);
    // A placed atom's region is its block.
    const LOCATION site{place()->get_gid_of_type(DEV_ELEMENT_FF, 5, 2, 1), DEV_ELEMENT_FF};
    ASSERT_TRUE(LOC_UTIL::set_node_location(atom("d"), site));
    // Register d belongs to no region, yet once placed it is held to its own tile. Register a is
    // not placed and still gets its design region.
    EXPECT_EQ(REGION_UTIL::get_region(atom("d"), die()), (REGION{{BOX(5, 2, 5, 2)}}));
    EXPECT_EQ(REGION_UTIL::get_region(atom("a"), die()), (REGION{{BOX(1, 1, 4, 4)}}));
}

TEST(DruxRegions, SizesAreSummedWithoutOverflow)
{
    // Coordinates run from 0 to 32767, which gives 32768 x 32768 = 1073741824 points. The
    // contains() checks below test both ends of that range.
    EXPECT_EQ(REGION::infinite.size(), 1073741824);
    const REGION twice{{REGION::infinite.bboxes[0], REGION::infinite.bboxes[0]}};
    // Box sizes are added without removing the overlap, so the same box twice counts double. The
    // sum, 2^31, is one more than a signed 32-bit integer can hold, so size() has to work in a
    // wider type.
    EXPECT_EQ(twice.size(), 2147483648LL);
    EXPECT_TRUE(REGION::infinite.contains(32767, 0));
    EXPECT_FALSE(REGION::infinite.contains(32768, 0));
    EXPECT_FALSE(REGION::infinite.contains(-1, 5));
}

TEST(DruxRegions, NoCommonRegionStopsBeforeAnythingIsPlaced)
{
    FITCC_TEST_ENV t(lab_part(), abcd, {}, true, "regions", {}, three_regions());
    const std::vector<DEV_PHYS_IMPL_ENUM> lab_impl = {DEV_PHYS_IMPL_ALE_FF};
    // The second list puts a placeable cluster ahead of the one whose registers a and c have no
    // common tile. The stop must come in both cases, wherever the impossible cluster stands.
    for (const std::vector<CLUSTER>& clusters :
         {std::vector<CLUSTER>{CLUSTER{{1, atom("a")}, {2, atom("c")}}},
          std::vector<CLUSTER>{CLUSTER{{1, atom("d")}}, CLUSTER{{1, atom("a")}, {2, atom("c")}}}}) {
        try {
            place_clusters(clusters, sequential_loc, {}, DEV_ELEMENT_LAB, lab_impl, die());
            ADD_FAILURE() << "no stop";
        } catch (const STOP& stop) {
            EXPECT_STREQ(stop.what(), "Could not get region for cluster");
        }
    }
    EXPECT_TRUE(place_clusters({}, sequential_loc, {}, DEV_ELEMENT_LAB, lab_impl, die()).empty());
}

// Smaller regions go first; clusters of equal region size keep their order.
TEST(DruxClusterPlacement, SmallerRegionsFirstAndEqualSizesInTheirOrder)
{
    FITCC_TEST_ENV t(lab_part(), [](NETLIST_BUILDER& b) { for (const char* n : {"a", "d", "e"}) b.reg(n); }, {}, true,
                     "order", {}, {{"R1", {{1, 1, 4, 4}}, {"a"}, false}});
    // The constrained cluster stands in the middle, so it can reach the first LAB only by being
    // moved ahead of d. The clusters of d and e have equal, unlimited regions and must stay in
    // this order.
    const std::vector<CLUSTER> clusters = {CLUSTER{{1, atom("d")}}, CLUSTER{{1, atom("a")}}, CLUSTER{{1, atom("e")}}};
    const CLUSTER_PLACEMENT placed =
        place_clusters(clusters, sequential_loc, {}, DEV_ELEMENT_LAB, {DEV_PHYS_IMPL_ALE_FF}, die());
    // The placement is keyed by block id, so finding a register means searching the clusters for
    // it at sub-location 1. An unplaced one gives (-1, -1), which matches no expected tile.
    auto block_of = [&](const char* name) {
        for (const auto& entry : placed)
            if (entry.second.at(1) == atom(name)) return xy(entry.first);
        return std::make_pair(-1, -1);
    };
    // LABs are listed row by row from (1, 1).
    EXPECT_EQ(block_of("a"), std::make_pair(1, 1)) << "the constrained cluster goes first";
    EXPECT_EQ(block_of("d"), std::make_pair(2, 1));
    EXPECT_EQ(block_of("e"), std::make_pair(3, 1));
}

// Two constrained registers k0, k1 and clusters of two registers each
// (sub-locations 1 and 2), all in region R: the LABs of (1..4, 1..3).
constexpr int CLUSTERS = 11;
void grouped(NETLIST_BUILDER& b)
{
    b.reg("k0");
    b.reg("k1");
    for (int k = 0; k < 2 * CLUSTERS; ++k) b.reg("f" + std::to_string(k));
}
std::vector<HOST::DESIGN_REGION> region_r()
{
    // R has 4 x 3 = 12 LABs. k0 and k1 are not members, but their assigned locations fall on two
    // of those LABs, which leaves ten for the clusters.
    HOST::DESIGN_REGION r{"R", {{1, 1, 4, 3}}, {}, false};
    for (int k = 0; k < 2 * CLUSTERS; ++k) r.members.push_back("f" + std::to_string(k));
    return {r};
}

TEST(DruxClusterPlacement, TenClustersFillTheTenFreeBlocksOfTheirRegion)
{
    FITCC_TEST_ENV t(lab_part(), grouped, {{"k0", "NODE_LOCATION", "FF_X1_Y1_N1"}, {"k1", "NODE_LOCATION", "FF_X3_Y2_N4"}},
                     true, "clusters", {}, region_r());
    CDB_ATOM_NETLIST* netlist = FITCC_ENV::s_env->get_atom_netlist();
    // The constrained registers have to be placed first, because the occupied set below is built
    // from their locations.
    ASSERT_TRUE(place_constrained(netlist, die()));
    std::unordered_set<uint32_t> occupied;
    for (const char* k : {"k0", "k1"})
        occupied.insert(place()->get_cbe_map()->get_cbe_gid(atom(k)->get_location_index()));
    ASSERT_EQ(occupied.size(), 2u);

    std::vector<CLUSTER> clusters;
    // Cluster c takes f(2c) and f(2c+1), so the ten clusters use f0 to f19. f20 and f21 are left
    // over for the eleventh.
    for (int c = 0; c < 10; ++c)
        clusters.push_back(CLUSTER{{1, atom("f" + std::to_string(2 * c))}, {2, atom("f" + std::to_string(2 * c + 1))}});
    const std::vector<DEV_PHYS_IMPL_ENUM> lab_impl = {DEV_PHYS_IMPL_ALE_FF};
    for (const LOC_SELECTOR& select : std::vector<LOC_SELECTOR>{sequential_loc, random_loc}) {
        // Locations are cleared so that the random round does not start with registers still
        // placed by the sequential one.
        for (const CLUSTER& c : clusters)
            for (const auto& e : c) CDB_ATOM_MUTATOR::set_location(e.second, 0, DEV_ILLEGAL_GLOBAL_ID);
        const CLUSTER_PLACEMENT placed = place_clusters(clusters, select, occupied, DEV_ELEMENT_LAB, lab_impl, die());
        ASSERT_EQ(placed.size(), 10u);
        // The atoms' locations are compared only after publishing, which writes the computed
        // placement to them.
        publish_cluster_placement(placed, die());
        std::set<uint32_t> blocks;
        for (const auto& entry : placed) {
            const auto [x, y] = xy(entry.first);
            EXPECT_TRUE(x >= 1 && x <= 4 && y >= 1 && y <= 3) << "inside R: " << x << "," << y;
            EXPECT_EQ(occupied.count(entry.first), 0u) << "a constrained block stays free";
            blocks.insert(entry.first);
            for (const auto& [sub, a] : entry.second)
                EXPECT_EQ(a->get_location_index(), place()->get_gid(0, x, y, sub)) << a->get_string_hpath();
        }
        EXPECT_EQ(blocks.size(), 10u) << "no block is used twice";
    }

    // An eleventh cluster finds no free block; the ten stay where they are.
    for (const auto& entry : place_clusters(clusters, sequential_loc, occupied, DEV_ELEMENT_LAB, lab_impl, die()))
        occupied.insert(entry.first);
    // The placement computed just above is added to the occupied set but not published. With k0
    // and k1 it fills the twelve LABs of R, and these saved locations show later whether the
    // failed call moved anything.
    std::vector<uint32_t> before;
    for (int k = 0; k < 20; ++k) before.push_back(atom("f" + std::to_string(k))->get_location_index());
    HOST::msg_reset(); // only this test's lines
    HOST::msg_initialize();
    cfg_set_on("host_debug_messages");
    drux_debug = true;
    try {
        // The sub-locations are given as 2 then 1, while the expected debug lines list 1 then 2.
        // The report therefore follows the key order, not the order written here.
        place_clusters({CLUSTER{{2, atom("f21")}, {1, atom("f20")}}}, sequential_loc, occupied, DEV_ELEMENT_LAB,
                       lab_impl, die());
        ADD_FAILURE() << "no stop";
    } catch (const STOP& stop) {
        EXPECT_STREQ(stop.what(),
                     "Could not place cluster. No location found that was not occupied or satisfied region constraints");
    }
    // Both debug switches are global, so they are turned off after the catch block, where the
    // expected stop also arrives.
    drux_debug = false;
    cfg_set_off("host_debug_messages");
    std::vector<std::string> lines;
    for (const HOST::CAPTURED_DEBUG_LINE& l : HOST::msg_debug_lines())
        if (l.module == "DRUX") lines.push_back(l.text);
    const std::string f20 = std::to_string(atom("f20")->get_id()), f21 = std::to_string(atom("f21")->get_id());
    EXPECT_EQ(lines, (std::vector<std::string>{"CLUSTER DEV TYPE: LAB",
                                               std::string("\tphys_impl: ") + dstr_get_phys_impl_debug_string(DEV_PHYS_IMPL_ALE_FF),
                                               "sublocation : 1, atom : f20 (" + f20 + ")",
                                               "sublocation : 2, atom : f21 (" + f21 + ")"}));
    for (int k = 0; k < 20; ++k) EXPECT_EQ(atom("f" + std::to_string(k))->get_location_index(), before[k]);
    EXPECT_FALSE(atom("f20")->is_placed());
}

TEST(DruxClusterPlacement, AKeyWithoutASubLocationTakesTheBlockItself)
{
    // This test needs a DSP block, which the all-LAB device does not have, so it uses the small
    // family part.
    FITCC_TEST_ENV t(FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL), [](NETLIST_BUILDER& b) { b.atom("mac", "m"); });
    const CLUSTER_PLACEMENT placed =
        place_clusters({CLUSTER{{-1, atom("m")}}}, sequential_loc, {}, DEV_ELEMENT_DSP, {DEV_PHYS_IMPL_GENERIC}, die());
    ASSERT_EQ(placed.size(), 1u);
    publish_cluster_placement(placed, die());
    // With key -1 the atom's location is the block id that keys the placement, not the id of a
    // place inside the block.
    EXPECT_EQ(atom("m")->get_location_index(), placed.begin()->first);
    EXPECT_EQ(atom("m")->get_location_element(), DEV_ELEMENT_DSP);
}

} // namespace

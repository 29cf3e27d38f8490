// TESK_UTILS on generated dies: direction texts, the mux point of wires of
// each direction, the one-line details of wires (with and without a
// pipeline-register site) and of block ports, the port flags, and block
// descriptions. Expected values are read from the die apart from the
// operations: elements by name, the pipeline-register clock mux of the
// tile that drives a wire, implementations by GID.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "h/tesk_dev_utils.h"
#include "support/test_support.h"
#include "tesk/tesk_dev_utils_fixture.h"
#include "tesk/tesk_search_support.h"

namespace {

using V = std::vector<std::string>;
using TESK_TEST::driver;
using TESK_TEST::reference_search;
using TESK_TEST::WINDOW;

std::string u(uint32_t v) { return std::to_string(v); }

// 16x13 with an MLAB column at x = 3; gorsel carries pipeline-register
// sites on its medium wires and LAB outputs.
DEV_PART_ENUM part(DEV_FAMILY_ENUM family)
{
    HOST::DEV_TEST_DEVICE_DESC s;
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

// ---- the best-delay search ---------------------------------------------------------
//
// The search is checked against the test's own search over the same
// window (tesk_search_support.h).

struct FOUND {
    uint32_t id;
    TESK_OPTDLY::Dly dly;
};

std::vector<FOUND> run_search(TESK_OPTDLY& s, uint32_t begin, int wx, int wy)
{
    ::testing::internal::CaptureStdout();
    s.start(begin, wx, wy);
    std::vector<FOUND> out;
    FOUND f{};
    while (s.getNext(f.dly, f.id)) out.push_back(f);
    ::testing::internal::GetCapturedStdout();
    return out;
}

// The reference atom of the delay comparison: a six-input LUT.
void dem_design(HOST::NETLIST_BUILDER& b)
{
    std::vector<CDB_ATOM_OTERM*> in;
    for (const char* n : {"a", "b", "c", "d", "e", "f"}) in.push_back(b.out(b.input(n)));
    CDB_ATOM_LCELL_COMB* l = b.lut("reduce_and_0", CDB_LUTMASK::from_table(0x8000000000000000ull, 6), in);
    b.output("q", b.out(l));
}

// A tall die of LAB columns only: away from its top and bottom every row
// has the same wires and pins, so a path moved up a row exists.
DEV_PART_ENUM tall_part()
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_SEARCH_TALL";
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 12;
    s.ny = 40;
    s.columns = "LLLLLLLLLL";
    return HOST::dev_test_device(s);
}

class Search : public TESK_TEST::INSPECTION_TEST {
protected:
    void SetUp() override
    {
        TESK_TEST::INSPECTION_TEST::SetUp();
        m_project.reset(new HOST::FITCC_TEST_ENV(part(DEV_FAMILY_VINTREL), dem_design, {}, false));
    }
    void use_tall()
    {
        m_project.reset();
        m_project.reset(new HOST::FITCC_TEST_ENV(tall_part(), dem_design, {}, false));
    }
    static const DYGR_ROUTE_INFO* route() { return DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info(); }
    // Top output k of the LAB at (x, y).
    static uint32_t lab_out(int x, int y, int k) { return route()->get_gid(DEV_ELEMENT_LAB_RE, x, y, 0, 94 + k); }
    void TearDown() override
    {
        ::testing::internal::CaptureStdout();
        m_search.reset();
        ::testing::internal::GetCapturedStdout();
        TESK_TEST::INSPECTION_TEST::TearDown();
    }
    // A search object of the test's own in the mode asked for: the
    // process-wide one keeps the mode of its first caller for good.
    TESK_OPTDLY& search(bool ntd)
    {
        ::testing::internal::CaptureStdout();
        m_search.reset();
        m_search.reset(new TESK_OPTDLY(ntd));
        ::testing::internal::GetCapturedStdout();
        return *m_search;
    }
    std::unique_ptr<TESK_OPTDLY> m_search;
};

TEST(OptDlyQueue, EqualKeysLeaveInTheOrderOfTheSiftRules)
{
    // Keys 1, 1, 1, 0, 1 pushed as A..E. By the rules: D first; then the
    // hole walks to the right child on equal keys, so C, E, A, B.
    const float keys[5] = {1, 1, 1, 0, 1};
    TESK_OPTDLY::Queue q;
    for (uint32_t i = 0; i < 5; ++i) q.push(keys[i], i);
    std::string order;
    while (!q.empty()) order += static_cast<char>('A' + q.pop());
    EXPECT_EQ(order, "DCEAB");

    // The larger of a record's two delays is its key: (0, 3) ranks below (2, 1).
    TESK_OPTDLY::Data a, b;
    a.dly = {0, 3};
    b.dly = {2, 1};
    EXPECT_EQ(TESK_OPTDLY::DataCmp::key(&a), 3.0f);
    EXPECT_TRUE(TESK_OPTDLY::DataCmp()(&a, &b));
    q.push(TESK_OPTDLY::DataCmp::key(&a), 0);
    q.push(TESK_OPTDLY::DataCmp::key(&b), 1);
    EXPECT_EQ(q.pop(), 1u);
    EXPECT_EQ(q.pop(), 0u);
}

TEST_F(Search, EndPointsAndTheirDelaysAreThoseOfAnIndependentSearchInDelayOrder)
{
    for (const auto& [begin, wx, wy] : std::vector<std::tuple<uint32_t, int, int>>{
             {lab_out(7, 6, 3), 2, 2}, {lab_out(4, 5, 17), 1, 3}, {lab_out(11, 8, 0), 3, 1}}) {
        SCOPED_TRACE(route()->get_gid_name(begin));
        const std::map<uint32_t, double> want = reference_search(route(), begin, wx, wy, false);
        ASSERT_FALSE(want.empty());
        TESK_OPTDLY& s = search(false);
        const std::vector<FOUND> got = run_search(s, begin, wx, wy);
        ASSERT_EQ(got.size(), want.size());
        float last = 0;
        for (const FOUND& f : got) {
            ASSERT_TRUE(want.count(f.id)) << route()->get_gid_name(f.id);
            EXPECT_NEAR(f.dly.first, want.at(f.id), 1e-6 * want.at(f.id));
            EXPECT_LE(f.dly.second, f.dly.first);
            EXPECT_GE(f.dly.first, last);
            last = f.dly.first;
            // The stored path runs from the end point back to the begin
            // element through no other end point, and costs the sum of
            // its elements' delays.
            TESK_OPTDLY::Path path;
            ASSERT_TRUE(s.getPath(f.id, path));
            EXPECT_EQ(path.front().second, f.id);
            EXPECT_EQ(path.back().second, begin);
            double sum = 0;
            for (std::size_t i = 0; i < path.size(); ++i) {
                sum += route()->get_element_delay(path[i].second).max_rise * 1e-12;
                if (i > 0 && i + 1 < path.size()) {
                    EXPECT_FALSE(route()->is_search_end_point(path[i].second));
                }
            }
            EXPECT_NEAR(f.dly.first, sum, 1e-6 * sum);
        }
    }
}

TEST_F(Search, InNtdModeEachStepCostsTheLengthPlusOne)
{
    const uint32_t begin = lab_out(7, 6, 3);
    const std::map<uint32_t, double> want = reference_search(route(), begin, 2, 2, true);
    TESK_OPTDLY& s = search(true);
    EXPECT_TRUE(s.isNtd());
    const std::vector<FOUND> got = run_search(s, begin, 2, 2);
    ASSERT_EQ(got.size(), want.size());
    // The begin record carries its driver delay (seconds), far below one step.
    for (const FOUND& f : got) {
        ASSERT_TRUE(want.count(f.id));
        EXPECT_NEAR(f.dly.first, want.at(f.id), 1e-5);
        EXPECT_EQ(f.dly.first, f.dly.second);
    }
}

TEST_F(Search, TheWindowIsClampedAtTheDieAndANegativeOneAdmitsNothing)
{
    TESK_OPTDLY& s = search(false);
    const uint32_t corner = lab_out(1, 1, 0);
    run_search(s, corner, 3, 2);
    EXPECT_EQ((std::vector<int>{s.xMin(), s.xMax(), s.yMin(), s.yMax()}), (std::vector<int>{0, 4, 0, 3}));
    const uint32_t top = lab_out(14, 11, 0);
    run_search(s, top, 5, 5);
    EXPECT_EQ((std::vector<int>{s.xMin(), s.xMax(), s.yMin(), s.yMax()}), (std::vector<int>{9, 16, 6, 13}));
    EXPECT_EQ(run_search(s, top, 5, 5).size(), reference_search(route(), top, 5, 5, false).size());

    EXPECT_TRUE(run_search(s, lab_out(7, 6, 3), -1, 2).empty());
    EXPECT_TRUE(run_search(s, lab_out(7, 6, 3), 2, -3).empty());
    // A window of 0 admits only what is driven at the begin element's point.
    for (const FOUND& f : run_search(s, lab_out(7, 6, 3), 0, 0)) {
        const DYGR_ROUTE_ELEMENT* e = route()->get_dygr_route_element(f.id);
        EXPECT_TRUE((WINDOW{7, 7, 6, 6}.contains(e)));
    }
}

TEST_F(Search, ATranslatedPathCostsWhatTheStoredOneCostsWithoutItsBeginElement)
{
    use_tall();
    TESK_OPTDLY& s = search(false);
    const uint32_t begin = lab_out(6, 18, 2);
    const std::vector<FOUND> got = run_search(s, begin, 1, 1);
    ASSERT_FALSE(got.empty());
    const TESK_OPTDLY::Dly start = {static_cast<float>(driver(route(), begin)), 0};
    int checked = 0;
    for (const FOUND& f : got) {
        TESK_OPTDLY::Path stored, moved, same;
        ASSERT_TRUE(s.getPath(f.id, stored));
        // The interior LAB rows repeat: one row up, and back to the same place.
        ::testing::internal::CaptureStdout();
        const bool ok = s.xlatePath(f.id, 0, 1, moved) && s.xlatePath(f.id, 0, 0, same);
        const std::string said = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << said;
        ASSERT_EQ(moved.size(), stored.size());
        EXPECT_EQ(moved.back().first.first, 0.0f);
        EXPECT_NEAR(moved.front().first.first, stored.front().first.first - start.first, 1e-15);
        EXPECT_NEAR(same.front().first.first, moved.front().first.first, 1e-15);
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const DYGR_ROUTE_ELEMENT* a = route()->get_dygr_route_element(stored[i].second);
            const DYGR_ROUTE_ELEMENT* b = route()->get_dygr_route_element(moved[i].second);
            EXPECT_EQ(b->get_y(), a->get_y() + 1);
            EXPECT_EQ(b->get_element_enum(), a->get_element_enum());
            EXPECT_EQ(b->get_index(), a->get_index());
            EXPECT_EQ(same[i].second, stored[i].second);
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // Off the die there is no counterpart.
    TESK_OPTDLY::Path far;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(s.xlatePath(got.front().id, 0, 40, far));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("xlatePath: Failed to find xgid for "), std::string::npos) << out;
}

TEST(OptDlyPs, WholePicosecondsRoundedAwayFromZeroAndClamped)
{
    EXPECT_EQ(TESK_OPTDLY::ps(-3.0e38f), -2147483647);
    EXPECT_EQ(TESK_OPTDLY::ps(1.2e-10f), 120);
    EXPECT_EQ(TESK_OPTDLY::ps(-1.2e-10f), -120);
    EXPECT_EQ(TESK_OPTDLY::ps(0.0f), 0);
    EXPECT_EQ(TESK_OPTDLY::ps(5.0f), 2147483647);
    EXPECT_EQ(TESK_OPTDLY::ps(-5.0f), -2147483647 - 1);
}

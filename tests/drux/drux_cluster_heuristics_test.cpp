// The cluster heuristics in one table of expected scores (uniform, carry
// chain with sub-location -1, RAM names by length, bytes and first bit,
// region overlap of nested, disjoint and equal boxes, the empty cluster's
// inverse score), the region heuristic on a design region, and the box
// intersection.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "cut_ram_util.h"
#include "fitcc/fitcc_test_env.h"
#include "h/drux_cluster_heuristics.h"
#include "support/test_support.h"

namespace {

using namespace DRUX;
using namespace DRUX::CLUSTER_HEURISTICS;
using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;
using BOX = REGION::BOX;

DEV_PART_ENUM part() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL); }
CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }

// RAMs named by length and bytes; registers x0..x5 for chains and
// regions.
void atoms(NETLIST_BUILDER& b)
{
    for (const char* n : {"ab", "b", "aa", "zzz"}) b.atom("ram", n);
    for (int k = 0; k < 6; ++k) b.reg("x" + std::to_string(k));
}

void first_bit(CDB_ATOM_NODE* a, uint32_t bit)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = bit;
    CDB_ATOM_MUTATOR::set_parameter(a, CGA_PARAM_KIND::UINT, CGA_UINT_RAM_FIRST_BIT_NUMBER, &v);
}

std::string internal_error_text(const std::function<void()>& call)
{
    try {
        call();
    } catch (const TEST::INTERNAL_ERROR& e) {
        return e.text;
    }
    return "no internal error";
}

ATOM_SET set_of(const std::vector<const char*>& names)
{
    ATOM_SET s;
    for (const char* n : names) s.insert(atom(n));
    return s;
}

TEST(DruxClusterHeuristics, ScoresByHeuristic)
{
    FITCC_TEST_ENV t(part(), atoms);
    CDB_ATOM_NODE *x0 = atom("x0"), *x1 = atom("x1"), *x2 = atom("x2"), *x3 = atom("x3"), *x4 = atom("x4"),
                  *x5 = atom("x5");
    first_bit(atom("ab"), 7);
    first_bit(atom("aa"), 3);
    // One chain: x0 at -1, x1 at 0, x2 at 19; x3 in a second chain.
    A2C_INTERFACE::get_or_create_instance()->set_clusters({{{x0, -1}, {x1, 0}, {x2, 19}}, {{x3, 0}}});

    // Regions: the cluster's member x0 holds a box of 100 points.
    REGION_MAP regions;
    regions[x0] = REGION{{BOX(0, 0, 9, 9)}};
    regions[x1] = REGION{{BOX(0, 0, 4, 9)}};     // nested, half of it
    regions[x2] = REGION{{BOX(20, 20, 25, 25)}}; // disjoint
    regions[x3] = REGION{{BOX(0, 0, 9, 9)}};     // equal
    regions[x4] = REGION{{BOX(0, 0, 19, 9)}};    // holds it, twice its size
    regions[x5] = REGION::infinite;
    const CLUSTER with_x0{{0, x0}};
    const ATOM_SET others = {x1, x2, x3, x4, x5};
    const ATOM_SET chain_rest = {x1, x2, x3};

    struct CASE {
        const char* what;
        SCORE_MAP scores;
        const char* atom;
        std::optional<double> expected;   // none: not scored
    };
    const std::optional<double> none;
    const std::vector<CASE> cases = {
        {"uniform, empty cluster", uniform_heuristic(CLUSTER(), set_of({"x0", "b"})), "b", 1.0},
        {"uniform, any cluster", uniform_heuristic(with_x0, set_of({"x1"})), "x1", 1.0},
        // The chain of the lowest-id remaining atom: 100 - sub-location as unsigned.
        {"chain -1", carry_chain_heuristic(CLUSTER(), set_of({"x0", "x1", "x2", "x3"})), "x0", 101.0},
        {"chain 0", carry_chain_heuristic(CLUSTER(), set_of({"x0", "x1", "x2", "x3"})), "x1", 100.0},
        {"chain 19", carry_chain_heuristic(CLUSTER(), set_of({"x0", "x1", "x2", "x3"})), "x2", 81.0},
        {"chain: another chain is not scored", carry_chain_heuristic(CLUSTER(), set_of({"x0", "x3"})), "x3", none},
        {"chain of the cluster", carry_chain_heuristic(with_x0, chain_rest), "x2", 81.0},
        {"chain of the cluster, not another", carry_chain_heuristic(with_x0, chain_rest), "x3", none},
        {"chain: an atom in none", carry_chain_heuristic(CLUSTER(), set_of({"x4"})), "x4", none},
        // Length first ("b" before "aa"), then bytes, then the first bit.
        {"name 1st", ram_name_heuristic(CLUSTER(), set_of({"ab", "b", "aa", "zzz"})), "b", 1.0},
        {"name 2nd", ram_name_heuristic(CLUSTER(), set_of({"ab", "b", "aa", "zzz"})), "aa", 1.0 / 2},
        {"name 3rd", ram_name_heuristic(CLUSTER(), set_of({"ab", "b", "aa", "zzz"})), "ab", 1.0 / 3},
        {"name 4th", ram_name_heuristic(CLUSTER(), set_of({"ab", "b", "aa", "zzz"})), "zzz", 1.0 / 4},
        {"region nested", compute_region_heuristic(with_x0, others, regions), "x1", 0.5},
        {"region disjoint", compute_region_heuristic(with_x0, others, regions), "x2", none},
        {"region equal", compute_region_heuristic(with_x0, others, regions), "x3", 1.0},
        {"region holding it", compute_region_heuristic(with_x0, others, regions), "x4", 0.5},
        {"region unconstrained", compute_region_heuristic(with_x0, others, regions), "x5", 100.0 / 1073741824.0},
        // An empty cluster: the inverse, so the tightest region comes first.
        {"empty cluster, 10 x 10", compute_region_heuristic(CLUSTER(), set_of({"x0", "x5"}), regions), "x0",
         10737418.24},
        {"empty cluster, unconstrained", compute_region_heuristic(CLUSTER(), set_of({"x0", "x5"}), regions), "x5", 1.0},
    };
    for (const CASE& c : cases) {
        auto it = c.scores.find(atom(c.atom));
        if (!c.expected) {
            EXPECT_TRUE(it == c.scores.end()) << c.what;
            continue;
        }
        ASSERT_TRUE(it != c.scores.end()) << c.what;
        EXPECT_NEAR(it->second, *c.expected, std::fabs(*c.expected) * 1e-12) << c.what;
    }
}

TEST(DruxClusterHeuristics, NameBytesDecideBeforeTheFirstBit)
{
    FITCC_TEST_ENV t(part(), [](NETLIST_BUILDER& b) {
        CDB_ATOM_BLACKBOX* u = b.box("u", {}, {});
        CDB_ATOM_BLACKBOX* v = b.box("v", {}, {});
        b.child(u).atom("ram", "m");
        b.child(v).atom("ram", "m");
    });
    CDB_ATOM_NODE *um = atom("u|m"), *vm = atom("v|m");
    ASSERT_NE(um, nullptr);
    ASSERT_NE(vm, nullptr);
    // Names of one length compare by bytes: "u|m" comes first although
    // its first bit is the higher one.
    first_bit(um, 9);
    first_bit(vm, 1);
    const SCORE_MAP s = ram_name_heuristic(CLUSTER(), ATOM_SET{um, vm});
    EXPECT_EQ(s.at(um), 1.0);
    EXPECT_EQ(s.at(vm), 0.5);
}

TEST(DruxClusterHeuristics, RegionHeuristicReadsTheDesignRegions)
{
    // x0..x2 in a region of 4 x 3 grid points, x3..x5 free.
    HOST::DESIGN_REGION r{"R", {{1, 1, 4, 3}}, {"x0", "x1", "x2"}, false};
    FITCC_TEST_ENV t(part(), atoms, {}, true, "regions", {}, {r});
    const ATOM_SET all = set_of({"x0", "x1", "x2", "x3", "x4", "x5"});
    const SCORE_MAP empty = region_heuristic(CLUSTER(), all);
    EXPECT_DOUBLE_EQ(empty.at(atom("x0")), 1073741824.0 / 12);
    EXPECT_DOUBLE_EQ(empty.at(atom("x3")), 1.0);
    // With x0 in the cluster only the region's atoms fit, each exactly.
    const SCORE_MAP joined = region_heuristic(CLUSTER{{0, atom("x0")}}, set_of({"x1", "x2", "x3"}));
    EXPECT_DOUBLE_EQ(joined.at(atom("x1")), 1.0);
    EXPECT_DOUBLE_EQ(joined.at(atom("x3")), 12.0 / 1073741824.0);
}

TEST(DruxClusterHeuristics, RegionsWithoutACommonPointAreAnInternalError)
{
    FITCC_TEST_ENV t(part(), atoms);
    REGION_MAP regions;
    regions[atom("x0")] = REGION{{BOX(0, 0, 1, 1)}};
    regions[atom("x1")] = REGION{{BOX(5, 5, 6, 6)}};
    regions[atom("x2")] = REGION::infinite;
    const CLUSTER bad{{0, atom("x0")}, {1, atom("x1")}};
    EXPECT_EQ(internal_error_text([&] { compute_region_heuristic(bad, set_of({"x2"}), regions); }),
              "!i_r.bboxes.empty()");
}

TEST(DruxBoxIntersection, NonEmptyIntersectionsInRangeOrder)
{
    const BOX box(2, 2, 5, 5);
    const std::vector<BOX> range = {
        BOX(5, 0, 8, 9),   // touches in one column
        BOX(6, 6, 9, 9),   // a gap
        BOX(0, 0, 9, 9),   // holds it
        BOX(3, 5, 4, 7),   // touches in one row
        BOX(0, 0, 1, 9),   // a gap in x
    };
    std::vector<BOX> out;
    auto end = YTL::compute_intersection(box, range.begin(), range.end(), std::back_inserter(out));
    (void)end;
    EXPECT_EQ(out, (std::vector<BOX>{BOX(5, 2, 5, 5), BOX(2, 2, 5, 5), BOX(3, 5, 4, 5)}));
    // The returned iterator is where the next box would go.
    BOX raw[4];
    BOX* past = YTL::compute_intersection(box, range.begin(), range.end(), raw);
    EXPECT_EQ(past - raw, 3);
}

} // namespace

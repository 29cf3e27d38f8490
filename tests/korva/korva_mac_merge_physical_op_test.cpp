// The placement-aware DSP merge up to its sorted pairs: set-up from the
// device, nodes from the prior positions (rounding, the left tie, a
// position off the grid), groups under boxes and floating-point blocks,
// chains, pairing within columns with the odd member left out, the
// placement order, and the two debug files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "korva_mac_merge_support.h"

#include "cdb_atom_mutator.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "h/korva_mac_merge_physical_op.h"
#include "trz_facade.h"

namespace {

using namespace MAC_MERGE_TEST;
using KORVA_TEST::debug_texts;
using KORVA_TEST::internal_error_of;
using KORVA_TEST::read_text;
using KORVA_TEST::set;

// A die of family 28 with DSP columns where `columns` has a D (x = 1 ..).
DEV_PART_ENUM dsp_part(const std::string& name, const std::string& columns, int ny)
{
    // The die is two columns wider than the string: letter i of `columns`, counted from 0, stands
    // for x = i + 1, and the two end columns have no letter. "LLDDLL" makes 8 columns with DSPs at
    // x = 3 and 4. The expected columns, boxes and grid sizes in the tests rest on this offset, so
    // a changed string moves them as well.
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_PHYS_MAC_" + name;
    s.family = DEV_FAMILY_SELVANECREST;
    s.nx = static_cast<int>(columns.size()) + 2;
    s.ny = ny;
    s.columns = columns;
    return HOST::dev_test_device(s);
}
// DSP columns at x = 6 and 10 on a 17 x 24 die; at 6 and 9; at 3 and 4.
DEV_PART_ENUM part_6_10() { return dsp_part("6_10", "LLLLLDLLLDLLLLL", 24); }
// The second DSP column is one nearer than in part_6_10, so x = 8 is no longer midway: it lies 2
// from column 6 and 1 from column 9. The rounding test needs both dies to tell a tie from a plain
// nearest column.
DEV_PART_ENUM part_6_9() { return dsp_part("6_9", "LLLLLDLLDLLLLLL", 24); }
DEV_PART_ENUM part_3_4() { return dsp_part("3_4", "LLDDLL", 14); }

// The rows of column x where a DSP site starts, from the device.
std::vector<int> dsp_rows(int x)
{
    // The rows come from the current device, so a test calls this after make_on. They are
    // collected upward from row 0: front() is the lowest site start and back() the highest, which
    // the box checks rely on. A column without DSP sites gives an empty vector.
    const DYGR_PLACE_INFO* p = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    std::vector<int> rows;
    for (int y = 0; y < p->get_ny(); ++y)
        if (p->get_gid_of_type(DEV_ELEMENT_DSP, x, y, 0) != DEV_ILLEGAL_GLOBAL_ID) rows.push_back(y);
    return rows;
}

// A mode-2 block with a prior position.
CDB_ATOM_NODE* mac_at(NETLIST_BUILDER& b, const std::string& name, float x, float y)
{
    // The position is stored as given, fractions and negative values included. Rounding it, moving
    // it to a DSP column or taking it as absent is the work of gather_mac_info, which the tests
    // examine through apl_x and apl_y.
    CDB_ATOM_NODE* m = plain_mac(b, name);
    CDB_ATOM_MUTATOR::set_prior_xy(m, x, y);
    return m;
}

// Tests name MACs by their atom names, while the op works with indices into its node list. The
// helpers translate between the two, so expected results do not depend on the index a node happens
// to get. The order in a test is make_on, then constraints and settings, then op() or paired(),
// since the op works from what the design and settings hold at that time.
class KorvaMacMergePhysical : public MERGE_TEST {
protected:
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> op() { return std::make_unique<KORVA_MAC_MERGE_PHYSICAL_OP>(env()); }
    // A fresh op on the design with everything up to the sorted pairs.
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> paired()
    {
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // cannot stand in a function that returns one. After a failed step the op is still handed
        // back, and the test goes on to its own checks.
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        EXPECT_TRUE(o->gather_mac_info());
        EXPECT_TRUE(o->make_mergeable_pairs());
        return o;
    }
    const KORVA_MAC_MERGE_NODE& node(const KORVA_MAC_MERGE_PHYSICAL_OP& o, const std::string& name)
    {
        // The search compares atom pointers, so it finds a node only while that node still refers
        // to its atom. The reference points into the op's own list and must not outlive the op.
        for (const KORVA_MAC_MERGE_NODE& n : o.get_mac_atom_info())
            if (n.atom == atom(name)) return n;
        ADD_FAILURE() << "no node of " << name;
        // A miss has already been recorded as a failure; the shared default node merely gives the
        // caller something valid to refer to, so the test can finish and report the rest.
        static const KORVA_MAC_MERGE_NODE none;
        return none;
    }
    int index_of(const KORVA_MAC_MERGE_PHYSICAL_OP& o, const std::string& name) { return node(o, name).index; }
    std::string name_of(const KORVA_MAC_MERGE_PHYSICAL_OP& o, int i)
    {
        // A negative index marks the empty second half of an entry. It has to be caught before the
        // cast to size_t, which would turn -1 into a huge subscript.
        return i < 0 ? "-" : o.get_mac_atom_info()[static_cast<std::size_t>(i)].atom->get_string_hpath();
    }
    // The entries in placement order, "a|b" for a pair and "a|-" for a single.
    std::vector<std::string> entries(const KORVA_MAC_MERGE_PHYSICAL_OP& o)
    {
        std::vector<std::string> out;
        for (const KORVA_MAC_MERGE_INDEX_PAIR& p : o.get_merging_pairs())
            out.push_back(name_of(o, p.first) + "|" + name_of(o, p.second));
        return out;
    }
    std::vector<std::string> sorted_entries(const KORVA_MAC_MERGE_PHYSICAL_OP& o)
    {
        // The sort is by text, not by row number, so expected lists must be written in text order:
        // "r10|-" stands before "r5|r6" because '1' sorts before '5'. Tests that are about the
        // placement order use entries() instead.
        std::vector<std::string> e = entries(o);
        std::sort(e.begin(), e.end());
        return e;
    }
    void constrain(const std::string& name, int x0, int y0, int x1, int y1)
    {
        // Both corners belong to the box: (1, 1) to (2, 3) counts as 2 x 3 = 6 points in the size
        // test. The atom is looked up by name, so the design must exist, and the constraint has to
        // be set before the op gathers its nodes.
        env()->get_design()->set_atom_location_constraint(atom(name)->get_id(),
                                                          FMAIN_LOCKED_CONSTRAINT::region(DEV_ELEMENT_DSP, x0, y0, x1, y1));
    }
};

TEST_F(KorvaMacMergePhysical, SetUpReadsTheDeviceTheCapAndTheDisableSetting)
{
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) { plain_mac(b, "m0"); });
    const DEV_BASIC_INFO* basic = DMGR_UTILITY::get_current_device()->get_basic_info();
    // The expected site count is read from the device and not written as a number, so the checks
    // below hold for however many sites the 24 rows yield. The virtual count is then twice this
    // value.
    const int sites = basic->get_element_by_enum(DEV_ELEMENT_DSP)->get_int_data(DEV_ELEMENT_INT_SITE_COUNT);
    {
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        ASSERT_TRUE(o->is_enabled());
        EXPECT_EQ(o->get_num_cols(), 17);
        EXPECT_EQ(o->get_num_rows(), 24);
        EXPECT_EQ(o->get_grid_size(), 17 * 24);
        EXPECT_EQ(o->get_dsp_site_height(), 4);
        EXPECT_EQ(o->get_num_dsp_locations(), sites);
        EXPECT_EQ(o->get_num_virtual_dsps(), 2 * sites);
        EXPECT_EQ(o->get_max_dsps_to_list(), 10);
        EXPECT_EQ(o->get_distance_threshold(), -1);
        // A column of cells for each DSP column, a DSP cell where a site
        // starts, and one run per column covering its sites.
        ASSERT_EQ(o->get_dsp_floorplan().size(), 17u);
        int dsp_cells = 0;
        for (int x = 0; x < 17; ++x) {
            const auto& column = o->get_dsp_floorplan()[static_cast<std::size_t>(x)];
            const std::vector<int> rows = dsp_rows(x);
            EXPECT_EQ(column.empty(), x != 6 && x != 10) << x;
            // A column without DSPs has no cells at all, not 24 cells marked false. Code that
            // indexes the floorplan by row must test for the empty column first, as this loop
            // does.
            if (column.empty()) continue;
            ASSERT_EQ(column.size(), 24u);
            for (int y = 0; y < 24; ++y) {
                EXPECT_EQ(column[static_cast<std::size_t>(y)].is_dsp,
                          std::find(rows.begin(), rows.end(), y) != rows.end()) << x << "," << y;
                dsp_cells += column[static_cast<std::size_t>(y)].is_dsp;
            }
        }
        // Together with the cell checks above, the total shows that the floorplan has one DSP cell
        // for each site the device counts, with none lost in a column the row comparison skipped.
        EXPECT_EQ(dsp_cells, sites);
        ASSERT_EQ(o->get_dsp_column_bboxes().size(), 2u);
        const std::vector<int> rows = dsp_rows(6);
        ASSERT_FALSE(rows.empty());
        // A site is 4 rows high and a cell marks only its first row, so the run ends 3 rows above
        // the last start. A last start at row y gives a box that reaches y + 3.
        EXPECT_EQ(o->get_dsp_column_bboxes()[0], KORVA_MAC_BOX(6, rows.front(), 6, rows.back() + 3));
        EXPECT_EQ(o->get_dsp_column_bboxes()[1].get_min_point()[0], 10);
    }

    struct CASE {
        const char* cap;
        int locations;
        bool text;
    };
    // Zero is a real cap and leaves no location, while a negative value means no cap and keeps the
    // device's count. The message appears just for the caps that apply, so -1 and -7 must leave it
    // out. Records are cleared for each case, or the message of an earlier one would be counted
    // again.
    const CASE cases[] = {{"0", 0, true}, {"1", 1, true}, {"-1", sites, false}, {"-7", sites, false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.cap);
        KORVA_TEST::clear_records();
        KORVA_TEST::debug_on();
        set({std::string("korva_max_dsp_locations_to_use=") + c.cap});
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        EXPECT_EQ(o->get_num_dsp_locations(), c.locations);
        EXPECT_EQ(o->get_num_virtual_dsps(), 2 * sites) << "the cap never reaches the virtual count";
        EXPECT_EQ(KORVA_TEST::count_of(debug_texts(), "KORVA_MAC_MERGE: Limiting number of DSP locations available to " +
                                                          std::string(c.cap) + ", instead of default " +
                                                          std::to_string(sites)),
                  c.text ? 1 : 0);
    }
    set({"korva_max_dsp_locations_to_use=-1", "korva_force_disable_physical_mac_merge=on"});
    // The cap is back at -1, so the disable setting alone accounts for what follows. A disabled op
    // has no merge utility and no floorplan; a caller has to look at is_enabled() before using
    // either.
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> off = op();
    EXPECT_FALSE(KORVA_MAC_MERGE_PHYSICAL_OP::merge_enabled());
    EXPECT_FALSE(off->is_enabled());
    EXPECT_EQ(off->get_merge_util(), nullptr);
    EXPECT_TRUE(off->get_dsp_floorplan().empty());
}

TEST_F(KorvaMacMergePhysical, ADesignWithoutMacsHasNoNodesGroupsOrPairs)
{
    // paired() expects true from both gather_mac_info and make_mergeable_pairs, so a design
    // without MACs counts as a success with empty results and not as a failure.
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, T_ENV::small_design);
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    EXPECT_TRUE(o->get_mac_atom_info().empty());
    EXPECT_TRUE(o->get_compatible_groups().empty());
    EXPECT_TRUE(o->get_merging_pairs().empty());
    EXPECT_EQ(o->get_num_chains(), 0);
}

TEST_F(KorvaMacMergePhysical, PriorPositionsRoundToTheNearestDspColumn)
{
    struct CASE {
        const char* what;
        DEV_PART_ENUM (*part)();
        float x, y;
        int apl_x, apl_y;
    };
    // The x is rounded first and the nearest column is sought from the rounded value. 8.5 becomes
    // 9, which is 1 from column 10 and 3 from column 6, so 10 is taken; 8.49 becomes 8, 2 from
    // either, and the left one wins. Rounding halves to even would send 8.5 to 6 instead. The row
    // is rounded but not moved to a site start, and one negative coordinate discards both.
    const CASE cases[] = {
        {"7.5 rounds to 8, two from 6 and from 10: the left", part_6_10, 7.5f, 3.0f, 6, 3},
        {"7.5 rounds to 8, one from 9", part_6_9, 7.5f, 3.0f, 9, 3},
        {"halves round away from zero", part_6_10, 8.5f, 4.5f, 10, 5},
        {"just below a half rounds down", part_6_10, 8.49f, 4.49f, 6, 4},
        {"a negative x is no prior position", part_6_10, -1.0f, 5.0f, -1, -1},
        {"a negative y is no prior position", part_6_10, 4.0f, -0.5f, -1, -1},
        {"an x beyond the grid is taken at its last column", part_6_10, 100.0f, 2.0f, 10, 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make_on(c.part(), DEV_FAMILY_SELVANECREST, [&](NETLIST_BUILDER& b) { mac_at(b, "m", c.x, c.y); });
        KORVA_TEST::debug_on();
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        EXPECT_EQ(node(*o, "m").apl_x, c.apl_x);
        EXPECT_EQ(node(*o, "m").apl_y, c.apl_y);
        // The 17 columns are numbered 0 to 16. An x of 100 is taken as 16, which is 6 from column
        // 10 and 10 from column 6, hence the expected apl_x of 10. The other cases must not write
        // the message.
        const bool off_grid = c.x > 16;
        EXPECT_EQ(KORVA_TEST::count_of(debug_texts(),
                                       "KORVA_MAC_MERGE: prior x 100 of m lies outside the grid; column 16 is taken"),
                  off_grid ? 1 : 0);
    }

    // A row beyond the grid stays a broken invariant.
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) { mac_at(b, "m", 6.0f, 23.6f); });
    EXPECT_EQ(internal_error_of([&] { op()->gather_mac_info(); }),
              "new_mac_node.apl_y < m_num_rows && new_mac_node.apl_y >= 0");
    // So is a column search on a die without DSP columns.
    make_on(dsp_part("NONE", "LLLLL", 12), DEV_FAMILY_SELVANECREST, T_ENV::small_design);
    // The search is called directly, since small_design has no MAC whose position would start one.
    // With no DSP column there is no candidate to return, and the op reports an internal error
    // rather than an invented column.
    EXPECT_EQ(internal_error_of([&] { op()->find_closest_dsp_column(3); }), "Could not find closest dsp column");
}

TEST_F(KorvaMacMergePhysical, MacsWithoutPriorPositionsComeFirstAndPairAtDistanceZero)
{
    // The blocks are made in the order c, a, d, b, so the member order a, b, c, d below has to
    // come from the op's sort. The plain block a and the block b with x = -2 both end at (-1, -1),
    // which puts them in one column ahead of column 6 and at distance 0 from each other.
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
        mac_at(b, "c", 6.0f, 3.0f);
        plain_mac(b, "a");
        mac_at(b, "d", 6.0f, 9.0f);
        mac_at(b, "b", -2.0f, 7.0f);
    });
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    ASSERT_EQ(o->get_compatible_groups().size(), 1u);
    std::vector<std::string> members;
    for (int i : o->get_compatible_groups()[0]) members.push_back(name_of(*o, i));
    EXPECT_EQ(members, (std::vector<std::string>{"a", "b", "c", "d"}));
    // The answer is a position in the list passed in, not a node index: 2 is where c stands in {a,
    // b, c}.
    EXPECT_EQ(o->find_index_to_skip({index_of(*o, "a"), index_of(*o, "b"), index_of(*o, "c")}), 2)
        << "a and b pair at distance 0 when c is left out";
    // Equal size and mode: node order.
    EXPECT_EQ(entries(*o), (std::vector<std::string>{"c|d", "a|b"}));
}

TEST_F(KorvaMacMergePhysical, OddRunsLeaveOutTheMemberThatKeepsThePairsTightest)
{
    struct CASE {
        std::vector<int> rows;
        std::vector<std::string> entries;
    };
    // Neighbours in the sorted run are paired, and the member left out is the one whose absence
    // gives the smallest distances. For rows 0, 1, 9, leaving out 9 costs 1, leaving out 0 costs 8
    // and leaving out 1 costs 9. For 0, 1, 5, 9, 10, leaving out 5 gives two pairs at distance 1.
    // For 0, 4, 8, both ends leave a pair 4 apart, and the earlier one is dropped.
    const CASE cases[] = {
        {{0, 1, 9}, {"r0|r1", "r9|-"}},
        {{0, 8, 9}, {"r0|-", "r8|r9"}},
        {{0, 4, 8}, {"r0|-", "r4|r8"}},       // a tie: the first candidate
        {{5}, {"r5|-"}},
        {{0, 1, 5, 9, 10}, {"r0|r1", "r5|-", "r9|r10"}},
        {{0, 1, 5, 6, 10}, {"r0|r1", "r10|-", "r5|r6"}},
        {{2, 3, 7, 8}, {"r2|r3", "r7|r8"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rows));
        // Made from the top row down, so the order of the run is the sort's.
        make_on(part_6_10(), DEV_FAMILY_SELVANECREST, [&](NETLIST_BUILDER& b) {
            for (auto it = c.rows.rbegin(); it != c.rows.rend(); ++it)
                mac_at(b, "r" + std::to_string(*it), 6.2f, static_cast<float>(*it));
        });
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
        EXPECT_EQ(sorted_entries(*o), c.entries);
    }
    // An even run needs nobody left out, so calling the helper with one is a broken precondition
    // and not a case with an answer.
    EXPECT_EQ(internal_error_of([&] { op()->find_index_to_skip({0, 1}); }), "dsp_column.size() % 2 == 1");
}

TEST_F(KorvaMacMergePhysical, GroupsKeepDisjointBoxesApartAndFloatingPointMacsAlone)
{
    // The five blocks have the same prior column, so what separates them is their boxes and modes.
    // b's prior x of 6 lies outside its own box at column 10, yet the grouping goes by the box,
    // and b gets a group apart from a.
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
        mac_at(b, "a", 6.0f, 1.0f);
        mac_at(b, "b", 6.0f, 2.0f);
        mac_at(b, "c", 6.0f, 3.0f);
        CUT_MAC_UNIFIED_UTIL().set_basic_mode(mac_at(b, "fp", 6.0f, 4.0f), CDB_MAC_MODE_FLOATING_POINT);
        mac_at(b, "d", 6.0f, 5.0f);
    });
    constrain("a", 6, 1, 6, 8);
    constrain("b", 10, 1, 10, 8);   // disjoint from a's box
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    EXPECT_EQ(node(*o, "a").compatible_group, node(*o, "c").compatible_group) << "unconstrained c joins";
    EXPECT_EQ(node(*o, "a").compatible_group, node(*o, "d").compatible_group);
    EXPECT_NE(node(*o, "a").compatible_group, node(*o, "b").compatible_group);
    EXPECT_EQ(node(*o, "fp").mode, -1);
    const int fp_group = node(*o, "fp").compatible_group;
    EXPECT_EQ(o->get_compatible_groups()[static_cast<std::size_t>(fp_group)], std::vector<int>{index_of(*o, "fp")});
    // Rows 1, 3, 5 of a, c, d: either choice leaves a pair 2 apart, so the
    // first member is left out; b and fp are single.
    EXPECT_EQ(sorted_entries(*o), (std::vector<std::string>{"a|-", "b|-", "c|d", "fp|-"}));
    // Membership is held twice, as a list of indices per group and as compatible_group in the
    // node. Later steps may read either side, so a change to the grouping has to keep the two in
    // step.
    for (std::size_t g = 0; g < o->get_compatible_groups().size(); ++g)
        for (int i : o->get_compatible_groups()[g])
            EXPECT_EQ(o->get_mac_atom_info()[static_cast<std::size_t>(i)].compatible_group, static_cast<int>(g));
}

TEST_F(KorvaMacMergePhysical, EntriesArePlacedLeastFreeFirstThenNonMergeableFirst)
{
    // p, q, r1, r2 and u18 can share a group, but pairing stays within a prior column: p and q are
    // in column 6, r1 and r2 in column 10, and u18 has no position and stays single. s is in
    // column 6 too and is kept from p and q by its box.
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
        mac_at(b, "p", 6.0f, 1.0f);
        mac_at(b, "q", 6.0f, 2.0f);
        mac_at(b, "r1", 10.0f, 1.0f);
        mac_at(b, "r2", 10.0f, 2.0f);
        mac_at(b, "s", 6.0f, 9.0f);
        plain_mac(b, "u18");
        CUT_MAC_UNIFIED_UTIL().set_basic_mode(mac_at(b, "u27", 10.0f, 9.0f), CDB_MAC_MODE_M27X27);
    });
    // One-column boxes: 15 of q's 22 rows lie in p's box.
    constrain("p", 6, 8, 6, 22);
    constrain("q", 6, 1, 6, 22);
    // Overlapping boxes: b2's 121 points times the ratio 25 / 100.
    constrain("r1", 0, 0, 10, 10);
    constrain("r2", 5, 5, 15, 15);
    constrain("s", 1, 1, 2, 3);   // 6 points, apart from p's box: its own group
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    const int grid = o->get_grid_size();
    // The sizes in order are 6 for s, 15 for p and q, 30 for r1 and r2, and the whole grid of 17 *
    // 24 = 408 for both u27 and u18. The tie at 408 goes to u27, whose mode cannot be merged,
    // although u18 was made first.
    EXPECT_EQ(entries(*o), (std::vector<std::string>{"s|-", "p|q", "r1|r2", "u27|-", "u18|-"}));

    struct SIZE_CASE {
        const char* first;
        const char* second;
        int size;
    };
    // The overlap of r1 and r2 runs from (5, 5) to (10, 10), an extent of 5 x 5 against 10 x 10
    // for a full box; 121 * 25 / 100 is 30.25, held as 30. An unconstrained partner does not
    // change the size, whichever side it is on. Some of these pairs would not come out of the
    // pairing; the helper is asked directly to cover them.
    const SIZE_CASE sizes[] = {
        {"p", "q", 15},  {"r1", "r2", 30}, {"s", nullptr, 6},  {"u18", nullptr, grid}, {"s", "p", 6},
        {"u18", "s", 6}, {"s", "u18", 6},  {"u18", "u27", grid},
    };
    for (const SIZE_CASE& c : sizes) {
        SCOPED_TRACE(std::string(c.first) + "|" + (c.second ? c.second : "-"));
        EXPECT_EQ(o->sort_merging_pairs_helper_get_size({index_of(*o, c.first), c.second ? index_of(*o, c.second) : -1}),
                  c.size);
    }
    KORVA_TEST::clear_records();
    KORVA_TEST::debug_on();
    // An entry without a first member yields size 0 and a debug line, not an internal error. The
    // sort would therefore go on with such an entry, at the front.
    EXPECT_EQ(o->sort_merging_pairs_helper_get_size({-1, 0}), 0);
    EXPECT_TRUE(KORVA_TEST::has_line(debug_texts(), "Something is wrong: first one in pair should always be valid"));
}

// Region boxes: the region's share of the DSP runs, joined in a column
// whatever order its rectangles are listed in.
TEST_F(KorvaMacMergePhysical, RegionBoxesJoinEdgeToEdgeRectanglesInEitherOrder)
{
    const auto build = [](NETLIST_BUILDER& b) {
        for (const char* n : {"free", "floating", "edge_up", "edge_down", "two_columns"}) plain_mac(b, n);
    };
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, build);
    // The runs are copied, because the op made in this expression is gone at its end. This first
    // design has no regions and serves to learn the rows of the DSP runs, from which the
    // rectangles of the second design are built.
    const std::vector<KORVA_MAC_BOX> runs = op()->get_dsp_column_bboxes();
    ASSERT_EQ(runs.size(), 2u);
    // Rows y0 to y0 + 7 are 8 rows, the height of two 4-row sites. The lower rectangle ends at
    // `mid` and the upper starts at mid + 1, so they touch without overlapping, and the op has to
    // join them to get back the full run.
    const int y0 = runs[0].get_min_point()[1], top = runs[0].get_max_point()[1], mid = y0 + 7;
    make_on(part_6_10(), DEV_FAMILY_SELVANECREST, build,
            {
                HOST::DESIGN_REGION{"floating", {{0, 0, 1, 1}}, {"floating"}, true},
                HOST::DESIGN_REGION{"edge_up", {{6, mid + 1, 6, top}, {6, y0, 6, mid}}, {"edge_up"}, false},
                HOST::DESIGN_REGION{"edge_down", {{6, y0, 6, mid}, {6, mid + 1, 6, top}}, {"edge_down"}, false},
                HOST::DESIGN_REGION{"two_columns", {{5, 0, 11, 4}}, {"two_columns"}, false},
                HOST::DESIGN_REGION{"unused", {{0, 0, 16, 23}}, {}, false},
            });
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    EXPECT_EQ(node(*o, "free").pmr_id, -1);
    // The id is the position in the design's region list: edge_down is the third region, so 2. The
    // box lists use the same numbering, and the region without members keeps its empty place so
    // that the ids still fit.
    EXPECT_EQ(node(*o, "edge_down").pmr_id, 2);
    const auto& boxes = o->get_pmr_dsp_bboxes();
    ASSERT_EQ(boxes.size(), 5u);
    // The floating region gets the full runs although its rectangle, (0, 0) to (1, 1), touches no
    // DSP column. A fixed region gets just its overlap with the runs: rows 0 to 4 of two_columns
    // are cut at the bottom to y0.
    EXPECT_EQ(boxes[0], runs);
    EXPECT_EQ(boxes[1], std::vector<KORVA_MAC_BOX>{runs[0]});
    EXPECT_EQ(boxes[2], std::vector<KORVA_MAC_BOX>{runs[0]});
    EXPECT_EQ(boxes[3], (std::vector<KORVA_MAC_BOX>{KORVA_MAC_BOX(6, y0, 6, 4), KORVA_MAC_BOX(10, y0, 10, 4)}));
    EXPECT_TRUE(boxes[4].empty()) << "no MAC is confined to it";
}

TEST_F(KorvaMacMergePhysical, ChainsWalkUpstreamAndEndAtAnAtomThatIsNoMac)
{
    struct CASE {
        const char* what;
        T_ENV::BUILD build;
        std::map<std::string, int> chains;
        int num_chains;
    };
    // In the first case an earlier walk has handed out id 0 before c's walk reaches b and a and
    // overwrites it, so the three end with id 1 while the count is 2. The count is thus an upper
    // bound for the ids and not the number of distinct chains, and an id may have no member left.
    // A MAC without chain links keeps -1.
    const CASE cases[] = {
        {"a -> b -> c, the most downstream last: one id; every id handed out counts",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* ma = plain_mac(b, "a");
             CDB_ATOM_NODE* mb = plain_mac(b, "b");
             CDB_ATOM_NODE* mc = plain_mac(b, "c");
             link(b, ma, mb);
             link(b, mb, mc);
             plain_mac(b, "f");
         },
         {{"a", 1}, {"b", 1}, {"c", 1}, {"f", -1}},
         2},
        {"a looped chain ends",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* ma = plain_mac(b, "a");
             CDB_ATOM_NODE* mb = plain_mac(b, "b");
             link(b, ma, mb);
             link(b, mb, ma);
         },
         {{"a", 0}, {"b", 0}},
         1},
        {"a -> b -> LUT -> c: c's walk ends at the LUT",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* ma = plain_mac(b, "a");
             CDB_ATOM_NODE* mb = plain_mac(b, "b");
             link(b, ma, mb);
             CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {mb->get_output_term_by_type(DB_OPORT_SCANOUT, 0)});
             CDB_ATOM_NODE* mc = plain_mac(b, "c");
             b.connect(b.out(l), mc->get_input_term_by_type(DB_IPORT_SCANIN, 0));
         },
         {{"a", 0}, {"b", 0}, {"c", 1}},
         2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make_on(part_6_10(), DEV_FAMILY_SELVANECREST, c.build);
        KORVA_TEST::debug_on();
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        for (const auto& [name, id] : c.chains) EXPECT_EQ(node(*o, name).chain_id, id) << name;
        EXPECT_EQ(o->get_num_chains(), c.num_chains);
    }
    EXPECT_TRUE(KORVA_TEST::has_line(debug_texts(), "KORVA_MAC_MERGE: chain of c ends at l, which is not a MAC"));
}

// The host drives the op: inside the placement, after the prior positions
// are written and before annealing, only with "use_physical_mac_merge" on.
TEST_F(KorvaMacMergePhysical, ThePlacementDrivesTheOpWhenItIsSelected)
{
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        make_on(part_6_10(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
            plain_mac(b, "m0", 2, 2, 0, 2);
            plain_mac(b, "m1", 2, 2, 0, 2);
        });
        set({std::string("use_physical_mac_merge=") + (selected ? "on" : "off")});
        TRZ_FACADE trz;
        ASSERT_TRUE(trz.place());
        const KORVA_TEST::LINES lines = KORVA_TEST::journal_with_prefixes({"HOST::place_design", "KORVA_MAC_MERGE_PHYSICAL_OP"});
        ASSERT_FALSE(lines.empty());
        // One line is the placement's own; the op adds its constructor, the transformation with
        // its result, and its destructor. The destructor line shows that the op is gone by the end
        // of the placement.
        EXPECT_EQ(lines.size(), selected ? 4u : 1u);
        if (selected) {
            EXPECT_EQ(lines[1], "KORVA_MAC_MERGE_PHYSICAL_OP::KORVA_MAC_MERGE_PHYSICAL_OP()");
            EXPECT_EQ(lines[2], "KORVA_MAC_MERGE_PHYSICAL_OP::do_transformation(true)");
            EXPECT_EQ(lines[3], "KORVA_MAC_MERGE_PHYSICAL_OP::~KORVA_MAC_MERGE_PHYSICAL_OP()");
        }
        // Both blocks are placed either way. What differs is the coordinate pair, which stays
        // negative unless the op is selected: the positions the op starts from are produced for
        // its sake.
        for (const char* name : {"m0", "m1"}) {
            EXPECT_TRUE(atom(name)->is_placed()) << name;
            EXPECT_EQ(atom(name)->get_x() >= 0.0f, selected) << name;
            EXPECT_EQ(atom(name)->get_y() >= 0.0f, selected) << name;
        }
    }
}

// ---------------------------------------------------------------------
// Debug dumps
// ---------------------------------------------------------------------

class KorvaMacMergePhysicalDump : public KorvaMacMergePhysical {
protected:
    // Puts nodes into the cell at (x, y) as the placement would.
    void put(KORVA_MAC_MERGE_PHYSICAL_OP& o, int x, int y, const std::string& first, const std::string& second = "")
    {
        // Cell and node are written together because both are read later: the grid is printed from
        // the cell indices and the "placed" line from the node flag. A name left out leaves the
        // second slot as it was. The ASSERT ends this helper and not the calling test.
        KORVA_MAC_MERGE_FLOORPLAN_CELL& cell = o.dsp_floorplan()[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
        ASSERT_TRUE(cell.is_dsp);
        cell.first = index_of(o, first);
        o.mac_atom_info()[static_cast<std::size_t>(cell.first)].placed = true;
        if (second.empty()) return;
        cell.second = index_of(o, second);
        o.mac_atom_info()[static_cast<std::size_t>(cell.second)].placed = true;
    }
    std::string id(const std::string& name) { return std::to_string(atom(name)->get_id()); }
    std::string dir() const { return m_env->folder() + "/out/"; }
};

TEST_F(KorvaMacMergePhysicalDump, InfoAndPlacementFilesOfAPairAndASingle)
{
    make_on(part_3_4(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
        // The distance in the dump is taken between prior positions and not between cells: a at
        // (3, 10) and b at (4, 7) are 1 + 3 = 4 apart, although put() sets them on one site. They
        // would not be paired by the op, being in different columns, which is why the floorplan is
        // filled by hand.
        mac_at(b, "a", 3.0f, 10.0f);
        mac_at(b, "b", 4.0f, 7.0f);
        mac_at(b, "c", 4.0f, 2.0f);
        CUT_MAC_UNIFIED_UTIL().set_basic_mode(plain_mac(b, "n"), CDB_MAC_MODE_M27X27);
    });
    constrain("c", 4, 1, 4, 8);
    set({"korva_mac_merge_debug=on"});
    KORVA_TEST::debug_on();
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    const std::vector<int> rows = dsp_rows(3);
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows, dsp_rows(4));
    const int y0 = rows[0];
    put(*o, 3, y0, "a", "b");
    put(*o, 4, y0, "c");
    o->dump_debug_info_to_file();

    std::string grid;
    for (int x = 0; x < 8; ++x) grid += "\t" + std::to_string(x);
    grid += "\n";
    // One line per row, with the row number first. A cell reads "--" where no site starts, "||"
    // for an empty site, "id, |" for a single and "id, id" for a pair. The same `rows` serve
    // columns 3 and 4, which is why they were compared above.
    for (int y = 0; y < 14; ++y) {
        grid += std::to_string(y) + "\t";
        const bool site = std::find(rows.begin(), rows.end(), y) != rows.end();
        for (int x = 0; x < 8; ++x) {
            if (!site || (x != 3 && x != 4)) grid += "--\t";
            else if (y == y0 && x == 3) grid += id("a") + ", " + id("b") + "\t";
            else if (y == y0 && x == 4) grid += id("c") + ", |\t";
            else grid += "||\t";
        }
        grid += "\n";
    }
    const std::string info =
        "----- Info on MAC atoms -----\n\n\n"
        "MAC " + id("a") + ": a\n\tmode: 18x18 FULL\n\tplaced: YES\n\tx: 3, y: 10\n\tcompatible_group: 0\n"
        "\tlocation_constraint: unconstrained\n"
        "MAC " + id("b") + ": b\n\tmode: 18x18 FULL\n\tplaced: YES\n\tx: 4, y: 7\n\tcompatible_group: 0\n"
        "\tlocation_constraint: unconstrained\n"
        "MAC " + id("c") + ": c\n\tmode: 18x18 FULL\n\tplaced: YES\n\tx: 4, y: 2\n\tcompatible_group: 0\n"
        "\tlocation_constraint: (4, 1) -> (4, 8)\n"
        "MAC " + id("n") + ": n\n\tmode: Non Mergeable\n\tplaced: NOE\n\tx: -1, y: -1\n\tcompatible_group: 1\n"
        "\tlocation_constraint: unconstrained\n"
        "\n\n----- Info on Floorplan Placement -----\n\n\n" +
        grid + "\n" +
        "Distance between MAC " + id("a") + " and MAC " + id("b") + " is 4. \n"
        "Worst distance among all merged pairs: 4\n"
        "Average distance among all merged pairs: 4\n"
        "Median distance among all merged pairs: 4\n"
        "\n";
    EXPECT_EQ(read_text(dir() + "korva_physical_mac_merge_info.echo"), info);
    const std::string loc3 = "3, " + std::to_string(y0) + ", ", loc4 = "4, " + std::to_string(y0) + ", ";
    // The last number of "loc" is the slot in the site: a and b share one and get 0 and 1, while c
    // gets 0. The unplaced n is not listed. A comma follows each entry, and the empty object at
    // the end keeps the list well formed.
    EXPECT_EQ(read_text(dir() + "korva_physical_mac_placement_dump.echo"),
              "[\n"
              "\t{\n\t\t\"id\" : " + id("a") + ",\n\t\t\"name\" : \"a\",\n\t\t\"loc\" : [" + loc3 + "0]\n\t}\n\t,\n"
              "\t{\n\t\t\"id\" : " + id("b") + ",\n\t\t\"name\" : \"b\",\n\t\t\"loc\" : [" + loc3 + "1]\n\t}\n\t,\n"
              "\t{\n\t\t\"id\" : " + id("c") + ",\n\t\t\"name\" : \"c\",\n\t\t\"loc\" : [" + loc4 + "0]\n\t}\n\t,\n"
              "\t{ }\n]\n");
    for (const char* line : {"Worst distance among all merged pairs: 4", "Average distance among all merged pairs: 4.000000",
                             "Median distance among all merged pairs: 4"})
        EXPECT_TRUE(KORVA_TEST::has_line(debug_texts(), line)) << line;

    EXPECT_EQ(internal_error_of([&] {
                  set({"korva_mac_merge_debug=off"});
                  // The debug setting is taken in when the op is constructed, so a new op is
                  // needed to see it off. Dumping without it is a broken precondition and not a
                  // silent skip.
                  KORVA_MAC_MERGE_PHYSICAL_OP quiet(env());
                  quiet.dump_debug_info_to_file();
              }),
              "m_debug");
}

TEST_F(KorvaMacMergePhysicalDump, DistanceSummaryOfTwoSharedSites)
{
    make_on(part_3_4(), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
        mac_at(b, "a", 3.0f, 1.0f);
        mac_at(b, "b", 3.0f, 3.0f);    // 2 from a
        mac_at(b, "c", 3.0f, 5.0f);
        mac_at(b, "d", 4.0f, 10.0f);   // 6 from c
        mac_at(b, "e", 4.0f, 12.0f);
    });
    set({"korva_mac_merge_debug=on"});
    // The pairs made here do not matter for the dump, since put() decides who shares a site.
    // Distances come from the prior positions: c at (3, 5) and d at (4, 10) are 1 + 5 = 6 apart, a
    // and b are 2 apart, and the single e adds none.
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    const std::vector<int> rows = dsp_rows(3);
    ASSERT_GE(rows.size(), 2u);
    put(*o, 4, rows[0], "c", "d");
    put(*o, 3, rows[1], "a", "b");
    put(*o, 3, rows[0], "e");
    o->dump_debug_info_to_file();
    const std::string info = read_text(dir() + "korva_physical_mac_merge_info.echo");
    // The cells are read row by row: c and d in column 4 of the first site row come before a and b
    // in column 3 of the second. The average of 6 and 2 is 4; with an even number of distances the
    // median is the larger of the middle two, here 6.
    const std::string tail = "Distance between MAC " + id("c") + " and MAC " + id("d") + " is 6. \n"
                             "Distance between MAC " + id("a") + " and MAC " + id("b") + " is 2. \n"
                             "Worst distance among all merged pairs: 6\n"
                             "Average distance among all merged pairs: 4\n"
                             "Median distance among all merged pairs: 6\n"
                             "\n";
    ASSERT_GE(info.size(), tail.size());
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail) << info;
    EXPECT_NE(info.find("\n" + std::to_string(rows[0]) + "\t--\t--\t--\t" + id("e") + ", |\t" + id("c") + ", " + id("d") +
                        "\t--\t"),
              std::string::npos)
        << info;
}

} // namespace

// The placement-aware DSP merge from its sorted pairs on: column placement
// outward from the prior rows, the sharing rules, spreading against the
// distance threshold and the site limit, the floorplan checks with their
// messages, the merges (the design computes the same), the skips, and a
// real design fitted with the merge driven by the placer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "korva_mac_merge_support.h"

#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "fitcc_design.h"
#include "gen/host_journal.h"
#include "h/korva_mac_merge_physical_op.h"
#include "lblk/lblk_host.h"
#include "msg/msg_host.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using namespace MAC_MERGE_TEST;
using KORVA_TEST::count_of;
using KORVA_TEST::debug_texts;
using KORVA_TEST::posted_ids;
using KORVA_TEST::set;

const uint32_t ID_TOO_MANY_MAC_BLOCKS = 184035;
const uint32_t ID_COULD_NOT_PLACE = 184036;
const uint32_t ID_CHAIN_TOO_LONG = 14704;
const uint32_t ID_CHAIN_TOO_LONG_FOR_PMR = 18728;
const uint32_t ID_TOO_MANY_DSPS_IN_PMR = 18730;

// A die of family 15 with DSP columns at x = 1 and 5, DSP sites `height`
// rows high on rows 1 .. ny - 2, and `virtual_dsps` multiplier slots (0:
// the device's own count).
DEV_PART_ENUM fixture_part(int ny = 16, int height = 1, int virtual_dsps = 0)
{
    // The name carries the row count, the site height and the virtual count, so dies that differ
    // in one of them do not share a name. The six letters give 8 columns with DSPs at x = 1 and 5.
    // With the defaults, rows 1 to 14 hold 14 sites per column, 28 in all, far more than the tests
    // use unless they set a cap.
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_PHYS_MERGE_" + std::to_string(ny) + "_H" + std::to_string(height) + "_V" + std::to_string(virtual_dsps);
    s.family = DEV_FAMILY_VINTREL;
    s.columns = "DLLLDL";
    s.nx = static_cast<int>(s.columns.size()) + 2;
    s.ny = ny;
    s.dsp_height = height;
    // The virtual count is overridden just for a positive argument. The test of the totals uses it
    // to make multiplier slots run out while plenty of sites are free.
    if (virtual_dsps > 0) s.element_data.push_back({DEV_ELEMENT_VIRTUAL_DSP, 1, virtual_dsps});
    return HOST::dev_test_device(s);
}

CDB_ATOM_NODE* mac_at(NETLIST_BUILDER& b, const std::string& name, float x, float y)
{
    CDB_ATOM_NODE* m = plain_mac(b, name, 2, 2, 0, 2);
    CDB_ATOM_MUTATOR::set_prior_xy(m, x, y);
    return m;
}

// A floating-point block: it shares a site with nothing.
CDB_ATOM_NODE* fp_mac(NETLIST_BUILDER& b, const std::string& name)
{
    CDB_ATOM_NODE* m = plain_mac(b, name, 2, 2, 0, 2);
    CUT_MAC_UNIFIED_UTIL().set_basic_mode(m, CDB_MAC_MODE_FLOATING_POINT);
    return m;
}

std::string node_text(const std::string& name) { return "Node \"" + name + "\""; }

std::vector<std::string> macs_of(const CDB_ATOM_NETLIST& n)
{
    // Blocks in floating-point mode are counted too, so a change of mode cannot pass for a merge.
    // The list is sorted, which lets a test compare the names before and after without regard to
    // netlist order.
    std::vector<std::string> out;
    for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_mac() || a->is_fp_mac()) out.push_back(a->get_string_hpath());
    std::sort(out.begin(), out.end());
    return out;
}

class KorvaMacMergePhysicalTransformation : public MERGE_TEST {
protected:
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> op() { return std::make_unique<KORVA_MAC_MERGE_PHYSICAL_OP>(env()); }
    // Stops before anything is placed, so a test can run trial_placement, check_floorplan and
    // spread_overlap_macs one at a time and look at the floorplan in between. do_transformation is
    // tested on a new op instead.
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> paired()
    {
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        EXPECT_TRUE(o->gather_mac_info());
        EXPECT_TRUE(o->make_mergeable_pairs());
        return o;
    }
    KORVA_MAC_MERGE_NODE& node(KORVA_MAC_MERGE_PHYSICAL_OP& o, const std::string& name)
    {
        // After a merge the absorbed node stays in the list with a null atom, so the atom is
        // tested before its name is read. The node is returned for writing: tests change its prior
        // column or its placed flag through the reference.
        for (KORVA_MAC_MERGE_NODE& n : o.mac_atom_info())
            if (n.atom && n.atom->get_string_hpath() == name) return n;
        ADD_FAILURE() << "no node of " << name;
        static KORVA_MAC_MERGE_NODE none;
        return none;
    }
    // The names in cell (x, y): "first|second", "-" for none, "merged" for
    // a MAC absorbed into the other of its site.
    std::string cell(const KORVA_MAC_MERGE_PHYSICAL_OP& o, int x, int y)
    {
        const KORVA_MAC_MERGE_FLOORPLAN_CELL& c = o.get_dsp_floorplan()[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
        auto name = [&o](int i) {
            if (i < 0) return std::string("-");
            const CDB_ATOM_NODE* atom = o.get_mac_atom_info()[static_cast<std::size_t>(i)].atom;
            // A merge does not clear the cell: the index of the absorbed MAC stays in its slot and
            // only its atom is gone. "a|merged" therefore tells a merged site from "a|-", a site
            // that held one MAC.
            return atom ? atom->get_string_hpath() : std::string("merged");
        };
        return name(c.first) + "|" + name(c.second);
    }
    // Puts nodes into the cell at (x, y) as the placement would.
    void put(KORVA_MAC_MERGE_PHYSICAL_OP& o, int x, int y, const std::string& first, const std::string& second = "")
    {
        KORVA_MAC_MERGE_FLOORPLAN_CELL& c = o.dsp_floorplan()[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
        ASSERT_TRUE(c.is_dsp) << x << "," << y;
        c.first = node(o, first).index;
        node(o, first).placed = true;
        // With no second name the slot keeps its value, -1 in a fresh floorplan, and the site
        // counts as held by one MAC.
        if (second.empty()) return;
        c.second = node(o, second).index;
        node(o, second).placed = true;
    }
    int shared_sites(const KORVA_MAC_MERGE_PHYSICAL_OP& o)
    {
        int n = 0;
        // Columns without DSPs contribute nothing. A merged site still counts as shared, since its
        // second index stays set.
        for (const auto& column : o.get_dsp_floorplan())
            for (const KORVA_MAC_MERGE_FLOORPLAN_CELL& c : column) n += c.is_dsp && c.second != -1;
        return n;
    }
    void constrain(const std::string& name, int x0, int y0, int x1, int y1)
    {
        env()->get_design()->set_atom_location_constraint(atom(name)->get_id(),
                                                          FMAIN_LOCKED_CONSTRAINT::region(DEV_ELEMENT_DSP, x0, y0, x1, y1));
    }
};

// Two compatible MACs with prior rows 10 and 11 in column 5: the pair takes
// the first one's row; what follows depends on density and the threshold.
TEST_F(KorvaMacMergePhysicalTransformation, APairTakesTheFirstPriorRowAndSpreadingDecidesWhetherItMerges)
{
    const auto design = [](NETLIST_BUILDER& b) {
        mac_at(b, "a", 5.0f, 10.0f);
        mac_at(b, "b", 5.0f, 11.0f);
    };
    make_on(fixture_part(), DEV_FAMILY_VINTREL, design);
    {
        // The trial placement on its own puts the pair on one site whatever the distance;
        // splitting is a later step of do_transformation. This block fixes the starting point from
        // which the cases below differ.
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
        ASSERT_TRUE(o->trial_placement());
        EXPECT_EQ(cell(*o, 5, 10), "a|b");
        EXPECT_EQ(shared_sites(*o), 1);
    }
    struct CASE {
        const char* what;
        std::vector<std::string> settings;
        bool merged;
        const char* row10;
        const char* row11;
    };
    // The two MACs are 1 row apart. A threshold of 1 still allows that distance and 0 does not, so
    // the limit is inclusive. Without a threshold the pair is split because 28 sites are there for
    // 2 MACs, and b then gets row 11, its own prior row.
    const CASE cases[] = {
        {"default threshold, sites to spare: split", {}, false, "a|-", "b|-"},
        {"for density: merged", {"korva_mac_merge_for_density=on"}, true, "a|merged", "-|-"},
        {"threshold 1, one row apart: merged", {"korva_physical_merge_distance_threshold=1"}, true, "a|merged", "-|-"},
        {"threshold 0, one row apart: split", {"korva_physical_merge_distance_threshold=0"}, false, "a|-", "b|-"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings outlast a case, so they are reset before the next ones are set. Otherwise the
        // density setting of the second case would also decide the two after it.
        HOST::cfg_reset();
        set(c.settings);
        make_on(fixture_part(), DEV_FAMILY_VINTREL, design);
        // The merge changes the netlist in place, so the copy has to be taken before the op runs.
        // It is the reference for the check that the design still computes the same.
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        EXPECT_TRUE(o->do_transformation());
        EXPECT_EQ(cell(*o, 5, 10), c.row10);
        EXPECT_EQ(cell(*o, 5, 11), c.row11);
        EXPECT_EQ(macs_of(netlist()).size(), c.merged ? 1u : 2u);
        EXPECT_TRUE(posted_ids().empty());
        EXPECT_TRUE(same_function(*before, netlist()));
    }

    // One row and one column apart (distance 2) against threshold 1: split.
    HOST::cfg_reset();
    set({"korva_physical_merge_distance_threshold=1"});
    make_on(fixture_part(), DEV_FAMILY_VINTREL, design);
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    ASSERT_TRUE(o->trial_placement());
    int used = 0;
    ASSERT_TRUE(o->check_floorplan(used));
    EXPECT_EQ(used, 1);
    // The prior column is changed after the placement, so the pair still shares (5, 10) while its
    // distance grows to |5 - 4| + |10 - 11| = 2. From (4, 11) the site at (5, 11) is 1 away and
    // the one at (1, 11) is 3 away, so b goes to column 5.
    node(*o, "b").apl_x = 4;
    EXPECT_TRUE(o->spread_overlap_macs(used));
    EXPECT_EQ(used, 2);
    EXPECT_EQ(cell(*o, 5, 10), "a|-");
    EXPECT_EQ(cell(*o, 5, 11), "b|-") << "the free site nearest its own prior row";
}

// Three shared sites in one column and one spare site: one split, and the
// sites in use end at the sites allowed.
TEST_F(KorvaMacMergePhysicalTransformation, SpreadingStopsAtTheSitesAllowed)
{
    set({"korva_max_dsp_locations_to_use=4"});
    make_on(fixture_part(), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        // Rows 2 and 3, 6 and 7, 10 and 11 form three pairs, each 1 apart, so distance gives no
        // pair precedence. They take three sites, and a cap of 4 leaves room for a single split.
        for (int row : {2, 3, 6, 7, 10, 11}) mac_at(b, "m" + std::to_string(row), 5.0f, static_cast<float>(row));
    });
    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = paired();
    ASSERT_TRUE(o->trial_placement());
    int used = 0;
    ASSERT_TRUE(o->check_floorplan(used));
    ASSERT_EQ(used, 3);
    ASSERT_EQ(shared_sites(*o), 3);
    // `used` goes in as the number of sites taken and comes out raised by one for each split, here
    // from 3 to 4. A wrong value on entry would let the spreading stop too early or go over the
    // cap, so it comes from check_floorplan.
    EXPECT_TRUE(o->spread_overlap_macs(used));
    EXPECT_EQ(used, o->get_num_dsp_locations());
    EXPECT_EQ(used, 4);
    EXPECT_EQ(shared_sites(*o), 2);
    EXPECT_EQ(cell(*o, 5, 2), "m2|-");
    EXPECT_EQ(cell(*o, 5, 3), "m3|-");
    // The count is taken again from the floorplan itself, which shows that the running value kept
    // by the spreading agrees with the cells.
    int after = 0;
    EXPECT_TRUE(o->check_floorplan(after)) << "the spread floorplan still fits";
    EXPECT_EQ(after, 4);
}

TEST_F(KorvaMacMergePhysicalTransformation, ASiteWhoseFirstMacIsChainedIsNeverSplit)
{
    make_on(fixture_part(), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* up = mac_at(b, "up", 1.0f, 1.0f);
        CDB_ATOM_NODE* c = mac_at(b, "c", 5.0f, 2.0f);
        link(b, up, c);
        mac_at(b, "f", 1.0f, 13.0f);
    });
    // The same two MACs share the site both times and just their slots are swapped. With c first
    // the site stays shared and 2 sites remain in use; with f first it is split and the count
    // rises to 3. The test for a chain thus depends on which MAC is in the first slot, so whoever
    // fills a cell must mind the order.
    for (bool chained_first : {true, false}) {
        SCOPED_TRACE(chained_first ? "chained first" : "chained second");
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        ASSERT_NE(node(*o, "c").chain_id, -1);
        ASSERT_EQ(node(*o, "f").chain_id, -1);
        put(*o, 1, 1, "up");
        if (chained_first)
            put(*o, 5, 2, "c", "f");
        else
            put(*o, 5, 2, "f", "c");
        // Two sites are filled by hand: `up` at (1, 1) and the shared one at (5, 2). No
        // check_floorplan runs here to supply the number.
        int used = 2;
        EXPECT_TRUE(o->spread_overlap_macs(used));
        EXPECT_EQ(shared_sites(*o), chained_first ? 1 : 0);
        EXPECT_EQ(used, chained_first ? 2 : 3);
    }
}

// A single joins a site holding one compatible MAC, never one holding a
// pair; a pair kept apart by disjoint boxes is placed as two singles.
TEST_F(KorvaMacMergePhysicalTransformation, SinglesShareOnlyWithALoneMacAndDisjointBoxesSplitAPair)
{
    make_on(fixture_part(), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        // x, l and m have the same prior position, and x's box is that one site, so x either gets
        // into (5, 3) or is not placed at all. There is no other site that could hide a wrong
        // answer.
        mac_at(b, "x", 5.0f, 3.0f);
        mac_at(b, "l", 5.0f, 3.0f);
        mac_at(b, "m", 5.0f, 3.0f);
        mac_at(b, "a", 5.0f, 2.0f);
        mac_at(b, "b", 1.0f, 3.0f);
    });
    constrain("x", 5, 3, 5, 3);   // one site
    constrain("a", 5, 2, 5, 4);
    constrain("b", 1, 2, 1, 4);
    struct CASE {
        const char* what;
        const char* second;   // beside l at (5, 3), "" for l alone
        bool exclusive;
        bool placed;
        const char* after;
    };
    const CASE cases[] = {
        {"beside a lone MAC", "", false, true, "l|x"},
        {"an empty site only", "", true, false, "l|-"},
        {"never beside a pair", "m", false, false, "l|m"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        put(*o, 5, 3, "l", c.second);
        // The second argument asks for a site of its own. With it set, a lone compatible l is
        // already enough to refuse x, and a refusal leaves the cell and x's placed flag as they
        // were.
        EXPECT_EQ(o->find_placement_for_given_mac(node(*o, "x"), c.exclusive), c.placed);
        EXPECT_EQ(node(*o, "x").placed, c.placed);
        EXPECT_EQ(cell(*o, 5, 3), c.after);
    }

    std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    put(*o, 5, 2, "l");
    // The boxes of a and b lie in columns 5 and 1, so no site suits both. The pair still counts as
    // placed when each half finds a site: a joins l at its prior site (5, 2), and b takes the
    // empty (1, 3).
    EXPECT_TRUE(o->find_placement_for_given_pair({node(*o, "a").index, node(*o, "b").index}));
    EXPECT_EQ(cell(*o, 5, 2), "l|a") << "a shares with the compatible l";
    EXPECT_EQ(cell(*o, 1, 3), "b|-");
}

// Each failing floorplan: its message, numbers, names and locations.
TEST_F(KorvaMacMergePhysicalTransformation, CheckFloorplanPostsTheFailingTest)
{
    // 20 rows, sites 2 rows high: chains of 10 sites; 11 fail, merging nothing.
    for (int length : {10, 11}) {
        SCOPED_TRACE(length);
        HOST::cfg_reset();
        make_on(fixture_part(20, 2), DEV_FAMILY_VINTREL, [length](NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* prev = nullptr;
            for (int k = 0; k < length; ++k) {
                // The blocks are in floating-point mode, so no two can share and a chain of n
                // needs n sites in a row. The two-digit names q10 to q20 keep text order equal to
                // chain order.
                CDB_ATOM_NODE* m = fp_mac(b, "q" + std::to_string(10 + k));
                if (prev) link(b, prev, m);
                prev = m;
            }
        });
        const std::vector<std::string> before = macs_of(netlist());
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        EXPECT_EQ(o->do_transformation(), length == 10);
        EXPECT_EQ(macs_of(netlist()), before);
        if (length == 10) {
            EXPECT_TRUE(posted_ids().empty());
            continue;
        }
        ASSERT_EQ(posted_ids(), std::vector<uint32_t>{ID_CHAIN_TOO_LONG});
        const HOST::CAPTURED_MESSAGE m = HOST::msg_captured()[0];
        EXPECT_NE(m.text.find("chain of length 11. Maximum allowed DSP chain length on the current device is 10"),
                  std::string::npos)
            << m.text;
        // Ten names are listed and one line counts the rest: 10 + 1 = 11 lines for a chain of 11.
        // The omitted count is therefore 1.
        ASSERT_EQ(m.sub_messages.size(), 11u);
        EXPECT_EQ(m.sub_messages.back().text, omitted(1));
    }

    // A region whose boxes hold 3 and 4 sites.
    using R = HOST::DESIGN_REGION;
    const std::vector<std::string> chain = {"q0", "q1", "q2", "q3", "q4"};
    const std::vector<std::string> eight = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"};
    const auto design = [](NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* prev = nullptr;
        for (int k = 0; k < 5; ++k) {
            CDB_ATOM_NODE* m = fp_mac(b, "q" + std::to_string(k));
            if (prev) link(b, prev, m);
            prev = m;
        }
        for (int k = 0; k < 8; ++k) fp_mac(b, "f" + std::to_string(k));
        fp_mac(b, "g0");
        fp_mac(b, "g1");
        fp_mac(b, "g2");
    };
    // The region's sites in placement order: 3 in column 1 and 4 in column 5, so the capacity is 7
    // and the longest run is 4. A chain of 5 is within the capacity but longer than either run, so
    // the two limits fail separately.
    const std::vector<std::pair<int, int>> region_sites = {{1, 2}, {1, 3}, {1, 4}, {5, 2}, {5, 3}, {5, 4}, {5, 5}};
    struct CASE {
        const char* what;
        std::vector<std::string> placed;   // the region's members: onto its sites in order, then column 1 from row 10
        uint32_t id;
        std::string text;
        const char* title;
    };
    const CASE cases[] = {
        {"a chain of 5 in runs of 3 and 4", chain, ID_CHAIN_TOO_LONG_FOR_PMR,
         "requires 5 contiguous DSP locations. These DSP nodes are constrained to the Perimark region r, where the "
         "longest contiguous group of DSP locations has length 4",
         "DSP locations in Perimark region \"r\""},
        {"8 used sites for a capacity of 7", eight, ID_TOO_MANY_DSPS_IN_PMR,
         "require 8 DSP locations, but they are all confined to Perimark region r which only contains 7 DSP locations",
         "DSP locations in PMR \"r\""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        // The region's members are the MACs the case places, so the other blocks of the design do
        // not count against it. It is the sole region and has index 0 in the capacity query below.
        make_on(fixture_part(), DEV_FAMILY_VINTREL, design, {R{"r", {{1, 2, 1, 4}, {5, 2, 5, 5}}, c.placed, false}});
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        int capacity = -1, longest = -1;
        o->get_pmr_dsp_capacity(0, capacity, longest);
        EXPECT_EQ(capacity, 7);
        EXPECT_EQ(longest, 4);
        for (std::size_t k = 0; k < c.placed.size(); ++k) {
            if (k < region_sites.size())
                put(*o, region_sites[k].first, region_sites[k].second, c.placed[k]);
            else
                put(*o, 1, 3 + static_cast<int>(k), c.placed[k]);
        }
        int used = 0;
        EXPECT_FALSE(o->check_floorplan(used));
        // The count covers sites filled in the floorplan, 5 or 8 here, and not the 16 MACs of the
        // design. It is handed back even though the check fails.
        EXPECT_EQ(used, static_cast<int>(c.placed.size()));
        ASSERT_EQ(posted_ids(), std::vector<uint32_t>{c.id});
        const HOST::CAPTURED_MESSAGE m = HOST::msg_captured()[0];
        EXPECT_NE(m.text.find(c.text), std::string::npos) << m.text;
        ASSERT_EQ(m.locations.size(), 1u);
        EXPECT_EQ(m.locations[0].title, c.title);
        ASSERT_EQ(m.locations[0].items.size(), 2u);
        std::vector<std::vector<int>> areas;
        for (const HOST::CAPTURED_LOCATION& a : m.locations[0].items)
            areas.push_back({a.area[0], a.area[1], a.area[2], a.area[3]});
        EXPECT_EQ(areas, (std::vector<std::vector<int>>{{1, 2, 1, 4}, {5, 2, 5, 5}}));
        const std::vector<std::string> subs = subs_of(m);
        // The first line names the region and the rest name the MACs in placement order. With 8
        // names the list stays below the 10 that the chain test above reaches, so no line for
        // omitted ones is added.
        ASSERT_EQ(subs.size(), c.placed.size() + 1);
        EXPECT_NE(subs[0].find("Perimark region \"r\""), std::string::npos) << subs[0];
        for (std::size_t k = 0; k < c.placed.size(); ++k) EXPECT_EQ(subs[k + 1], node_text(c.placed[k]));
    }

    // The totals name the pair of the test that failed.
    struct TOTAL {
        const char* what;
        DEV_PART_ENUM part;
        const char* setting;
        int macs;
        const char* text;
    };
    // Both failures post the same message id, so the numbers in the text are what tells them
    // apart: 3 used sites against the cap of 2, and 4 against the 3 virtual slots. In the second
    // case no cap is set and 28 sites exist, so the site test passes and the virtual one has to
    // fail.
    const TOTAL totals[] = {
        {"sites over the cap", fixture_part(), "korva_max_dsp_locations_to_use=2", 3, "uses 3 DSP blocks, but only 2"},
        {"usage over the virtual count", fixture_part(16, 1, 3), nullptr, 4, "uses 4 DSP blocks, but only 3"},
    };
    for (const TOTAL& t : totals) {
        SCOPED_TRACE(t.what);
        HOST::cfg_reset();
        if (t.setting) set({t.setting});
        make_on(t.part, DEV_FAMILY_VINTREL, [&t](NETLIST_BUILDER& b) {
            for (int k = 0; k < t.macs; ++k) fp_mac(b, "f" + std::to_string(k));
        });
        std::unique_ptr<KORVA_MAC_MERGE_PHYSICAL_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        for (int k = 0; k < t.macs; ++k) put(*o, 1, 1 + k, "f" + std::to_string(k));
        int used = 0;
        EXPECT_FALSE(o->check_floorplan(used));
        EXPECT_EQ(used, t.macs);
        ASSERT_EQ(posted_ids(), std::vector<uint32_t>{ID_TOO_MANY_MAC_BLOCKS});
        EXPECT_NE(HOST::msg_captured()[0].text.find(t.text), std::string::npos) << HOST::msg_captured()[0].text;
    }
}

// With the list threshold 1 and three MACs no site takes: one name and the
// count of the rest; nothing is merged.
TEST_F(KorvaMacMergePhysicalTransformation, TheNoFitErrorListsUpToTheThreshold)
{
    set({"korva_max_dsps_to_list_in_errors=1"});
    make_on(fixture_part(), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        for (int k = 0; k < 4; ++k) fp_mac(b, "f" + std::to_string(k));
    });
    // The four boxes are the same single site, and floating-point blocks cannot share it. One is
    // placed and 3 are left over, which the message counts. With a list limit of 1 it names one
    // and reports the other 2 as omitted.
    for (int k = 0; k < 4; ++k) constrain("f" + std::to_string(k), 5, 3, 5, 3);
    const std::vector<std::string> before = macs_of(netlist());
    EXPECT_FALSE(op()->do_transformation());
    EXPECT_EQ(macs_of(netlist()), before);
    ASSERT_EQ(posted_ids(), std::vector<uint32_t>{ID_COULD_NOT_PLACE});
    const HOST::CAPTURED_MESSAGE m = HOST::msg_captured()[0];
    EXPECT_NE(m.text.find("following 3 DSP"), std::string::npos) << m.text;
    const std::vector<std::string> subs = subs_of(m);
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[1], omitted(2));
}

// What answers true without merging, the debug files, and the host's DSP
// location check, whose failure changes nothing.
TEST_F(KorvaMacMergePhysicalTransformation, SkipsAndTheHostsLocationCheck)
{
    const auto pair = [](NETLIST_BUILDER& b) {
        mac_at(b, "a", 5.0f, 10.0f);
        mac_at(b, "b", 5.0f, 11.0f);
    };
    const char* const no_mac = "No MAC atom. Skipping physical DSP merging.";
    struct CASE {
        const char* what;
        std::vector<std::string> settings;
        bool with_macs;
        const char* text;   // a debug line, or null
    };
    // The first two cases have a pair that would merge, as density is switched on, so an unchanged
    // netlist shows that the skip took effect. Having no location allowed is no error here: the op
    // answers true and posts nothing, although two MACs are waiting.
    const CASE cases[] = {
        {"disabled", {"korva_force_disable_physical_mac_merge=on", "korva_mac_merge_for_density=on"}, true,
         "Physical DSP merging disabled"},
        {"no DSP location", {"korva_max_dsp_locations_to_use=0", "korva_mac_merge_for_density=on"}, true, nullptr},
        {"no MAC", {}, false, no_mac},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        set(c.settings);
        // A lambda and a function have no common type, so both are converted to T_ENV::BUILD for
        // the conditional expression to compile.
        make_on(fixture_part(), DEV_FAMILY_VINTREL, c.with_macs ? T_ENV::BUILD(pair) : T_ENV::BUILD(T_ENV::small_design));
        KORVA_TEST::debug_on();
        const std::vector<std::string> before = macs_of(netlist());
        EXPECT_TRUE(op()->do_transformation());
        EXPECT_EQ(macs_of(netlist()), before);
        EXPECT_TRUE(posted_ids().empty());
        EXPECT_EQ(count_of(debug_texts(), no_mac), c.with_macs ? 0 : 1);
        if (c.text) { EXPECT_EQ(count_of(debug_texts(), c.text), 1); }
        EXPECT_TRUE(KORVA_TEST::journal_with_prefixes({"FITCC_MAC_LOCATION_CHECK"}).empty());
    }

    struct CHECK {
        const char* what;
        bool fail;
        bool skip;
        std::vector<std::string> journal;
    };
    // The last value in the journal line is the result of the check. A failure just leaves a debug
    // line: do_transformation still answers true and the merge is kept. With the skip setting the
    // check is not called, so the journal is empty.
    const CHECK checks[] = {
        {"the check passes", false, false, {"FITCC_MAC_LOCATION_CHECK::check_legality(physical, true, true)"}},
        {"the check fails", true, false, {"FITCC_MAC_LOCATION_CHECK::check_legality(physical, true, false)"}},
        {"the check is skipped", false, true, {}},
    };
    for (const CHECK& c : checks) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        // An injected fault stays until it is cleared. Without this the failure set for the second
        // case would carry over into the next one.
        HOST::fault_clear();
        set({"korva_mac_merge_for_density=on", "korva_mac_merge_debug=on"});
        if (c.skip) set({"korva_mac_location_check_skip=on"});
        make_on(fixture_part(), DEV_FAMILY_VINTREL, pair);
        KORVA_TEST::debug_on();
        if (c.fail) HOST::fault_inject("FITCC_MAC_LOCATION_CHECK::check_legality");
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        EXPECT_TRUE(op()->do_transformation());
        EXPECT_EQ(macs_of(netlist()).size(), 1u);
        EXPECT_TRUE(same_function(*before, netlist()));
        EXPECT_EQ(KORVA_TEST::journal_with_prefixes({"FITCC_MAC_LOCATION_CHECK"}), c.journal);
        EXPECT_EQ(count_of(debug_texts(), "MAC_LOCATION_CHECK after Physical DSP Merging failed"), c.fail ? 1 : 0);
        EXPECT_EQ(count_of(debug_texts(), "KORVA_MAC_PHYSICAL_MERGE: Using 1 DSP blocks whereas the total number of "
                                          "DSPs coming in is 2."),
                  1);
        const std::string out = m_env->folder() + "/out/";
        const std::string pre = KORVA_TEST::read_text(out + "korva_physical_mac_pre_merge.echo");
        const std::string post = KORVA_TEST::read_text(out + "korva_physical_mac_post_merge.echo");
        EXPECT_NE(pre.find("b"), std::string::npos);
        EXPECT_FALSE(post.empty());
        // The files are written by the same run on either side of the merge. Equal contents would
        // mean that one of the dumps was taken at the wrong moment.
        EXPECT_NE(pre, post) << "the dumps come before and after the merge";
    }
    HOST::fault_clear();
}

// The placer drives the op between its global placement and annealing: the
// journal shows the three calls, and a merge has the netlist placed again.
TEST_F(KorvaMacMergePhysicalTransformation, ThePlacerRunsTheTransformationAndPlacesAMergedNetlist)
{
    set({"use_physical_mac_merge=on", "korva_max_dsp_locations_to_use=1"});
    // The blocks get no prior position from the test, so the ones the op uses have to come from
    // the placer's own global placement. With one location allowed for two compatible MACs, the
    // merge is forced.
    make_on(fixture_part(), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        plain_mac(b, "m0", 2, 2, 0, 2);
        plain_mac(b, "m1", 2, 2, 0, 2);
    });
    TRZ_FACADE trz;
    ASSERT_TRUE(trz.place());
    EXPECT_EQ(KORVA_TEST::journal_with_prefixes({"KORVA_MAC_MERGE_PHYSICAL_OP"}),
              (KORVA_TEST::LINES{"KORVA_MAC_MERGE_PHYSICAL_OP::KORVA_MAC_MERGE_PHYSICAL_OP()",
                                 "KORVA_MAC_MERGE_PHYSICAL_OP::do_transformation(true)",
                                 "KORVA_MAC_MERGE_PHYSICAL_OP::~KORVA_MAC_MERGE_PHYSICAL_OP()"}));
    const std::vector<std::string> left = macs_of(netlist());
    ASSERT_EQ(left.size(), 1u);
    // The name of the block that is left is read from the netlist, since either of the two may be
    // the survivor. That it is placed shows that the placer went on with the merged netlist.
    EXPECT_TRUE(atom(left[0])->is_placed());

    // Two floating-point blocks on one allowed site: the placement fails.
    HOST::cfg_reset();
    set({"use_physical_mac_merge=on", "korva_max_dsp_locations_to_use=1"});
    make_on(fixture_part(), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        // Floating-point blocks cannot share, so 2 sites are needed where the cap is 1. The
        // message is the one for too many blocks and not the one for MACs without a site: the die
        // has free sites, and it is the count that exceeds the cap. The op answers false, which
        // makes the whole placement fail, and both blocks remain.
        fp_mac(b, "f0");
        fp_mac(b, "f1");
    });
    TRZ_FACADE failing;
    EXPECT_FALSE(failing.place());
    EXPECT_EQ(posted_ids().front(), ID_TOO_MANY_MAC_BLOCKS);
    EXPECT_TRUE(KORVA_TEST::has_line(KORVA_TEST::journal_with_prefixes({"KORVA_MAC_MERGE_PHYSICAL_OP::do"}),
                                     "KORVA_MAC_MERGE_PHYSICAL_OP::do_transformation(false)"));
    EXPECT_EQ(macs_of(netlist()).size(), 2u);
}

// The shared design's two multipliers with one DSP location allowed: the
// placer's prior positions feed the op, the two become one block, and the
// fit places and routes legally computing the same; with two allowed
// nothing is merged.
TEST_F(KorvaMacMergePhysicalTransformation, Mul2MergesInsideThePlacementAndRoutes)
{
    SKIP_WITHOUT_DESIGNS();
    for (int cap : {1, 2}) {
        SCOPED_TRACE("cap " + std::to_string(cap));
        HOST::cfg_reset();
        set({"use_physical_mac_merge=on", "korva_max_dsp_locations_to_use=" + std::to_string(cap)});
        // The old environment is released before the new one is built. Assigning directly would
        // construct the second while the first still existed.
        m_util.reset();
        m_env.reset();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_VINTREL),
                                        T_ENV::FROM_FILE{TEST::design_path("mul2.json")});
        KORVA_TEST::clear_records();
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        ASSERT_EQ(macs_of(netlist()).size(), 2u);
        TRZ_FACADE trz;
        ASSERT_TRUE(trz.place());
        // A cap of 1 can be met only by merging the two multipliers. With 2 allowed, each has a
        // site of its own and the pair stays apart.
        EXPECT_EQ(macs_of(netlist()).size(), cap == 1 ? 1u : 2u);
        const DYGR_DIE_INFO& die = *env()->get_device()->get_die_info();
        EXPECT_TRUE(HOST::check_placement(netlist(), die).empty());
        ASSERT_TRUE(trz.route());
        const CDB_CHIP_DB_ENTRY* entry = env()->get_chip_db_entry();
        ASSERT_TRUE(entry->has_routing_information());
        // Routing is checked after the merge because the surviving block has taken over the
        // connections of the other. Legal wires alone would not show a swapped one, which the
        // comparison with the copy taken before placement covers.
        EXPECT_TRUE(HOST::check_routing(netlist(), *entry->get_routing(), die).empty());
        EXPECT_TRUE(same_function(*before, netlist()));
    }
}

} // namespace

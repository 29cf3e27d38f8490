// The set-up of the DSP merge (device data, the floorplan and its column
// runs, region boxes), the gathering of multiply atoms into records
// (constraints, chains, compatibility groups, placement order) and the
// two debug files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korva_mac_merge_support.h"

#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "cdb/cdb_design_file.h"
#include "cmp_facade.h"
#include "gen/gen_host.h"
#include "yhd/yhd_host.h"
#include "h/korva_mac_merge_op.h"

namespace {

using namespace MAC_MERGE_TEST;
using KORVA_TEST::debug_texts;
using KORVA_TEST::internal_error_of;
using KORVA_TEST::read_text;
using KORVA_TEST::set;

class KorvaMacMergeGather : public MERGE_TEST {
protected:
    // Needs an environment from make() or make_on() first. The false asks for the full operation
    // with a floorplan; passing true gives the estimate, whose floorplan stays null.
    std::unique_ptr<KORVA_MAC_MERGE_OP> op() { return std::make_unique<KORVA_MAC_MERGE_OP>(env(), false); }
    // Finds a record by atom identity, not by position, as gathering sorts the records. It returns
    // null after a non-fatal failure, so ask for a name only once gather_mac_info() has recorded
    // that MAC.
    const KORVA_MAC_MERGE_MAC_INFO* record(const KORVA_MAC_MERGE_OP& o, const std::string& name)
    {
        for (const KORVA_MAC_MERGE_MAC_INFO* r : o.get_mac_infos())
            if (r->atom == atom(name)) return r;
        ADD_FAILURE() << "no record of " << name;
        return nullptr;
    }
    // The names in the order the operation holds its records, which after gathering is the
    // placement order the tests compare.
    std::vector<std::string> order(const KORVA_MAC_MERGE_OP& o)
    {
        std::vector<std::string> out;
        for (const KORVA_MAC_MERGE_MAC_INFO* r : o.get_mac_infos()) out.push_back(r->atom->get_string_hpath());
        return out;
    }
};

// Both corners are inclusive, so a single cell prints the same point twice, as in (5,9)-(5,9).
std::string box_text(const KORVA_MAC_BOX& b)
{
    return "(" + std::to_string(b.get_min_point()[0]) + "," + std::to_string(b.get_min_point()[1]) + ")-(" +
           std::to_string(b.get_max_point()[0]) + "," + std::to_string(b.get_max_point()[1]) + ")";
}

std::vector<std::string> boxes_text(const std::vector<KORVA_MAC_BOX>& v)
{
    std::vector<std::string> out;
    for (const KORVA_MAC_BOX& b : v) out.push_back(box_text(b));
    return out;
}

// A small die with `columns` DSP columns: none, one at x = 2, or one at
// x = 2 and one at x = 4.
DEV_PART_ENUM dsp_test_part(int columns)
{
    HOST::DEV_TEST_DEVICE_DESC s;
    // The column count goes into the name so that each of the three layouts is a part of its own.
    s.name = std::string("TEST_MAC_MERGE_COLS_") + std::to_string(columns);
    s.family = DEV_FAMILY_SELVANECREST;
    s.nx = 7;
    s.ny = 11;
    // The first letter describes x = 1, not x = 0: the D at index 1 of LDLLL is the DSP column at
    // x = 2, and the second D of LDLDL is at x = 4. Five letters go with nx = 7, which leaves a
    // column on either side.
    s.columns = columns == 0 ? "LLLLL" : columns == 1 ? "LDLLL" : "LDLDL";
    return HOST::dev_test_device(s);
}

// The rows of column x where a DSP site starts, from the device.
std::vector<int> dsp_rows(int x)
{
    // Reads whichever device is current, so call it after make() or make_on() has set up the part
    // under test.
    const DYGR_PLACE_INFO* p = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
    std::vector<int> rows;
    for (int y = 0; y < p->get_ny(); ++y)
        if (p->get_gid_of_type(DEV_ELEMENT_DSP, x, y, 0) != DEV_ILLEGAL_GLOBAL_ID) rows.push_back(y);
    return rows;
}

TEST_F(KorvaMacMergeGather, ColumnRunsJoinStackedSitesAndSplitAtGaps)
{
    // With sites two rows high, the starts 0 and 2 cover rows 0..1 and 2..3 and join into 0..3.
    // The next site would have to start at row 4 to extend the run; it starts at 6, so a second
    // run 6..7 begins.
    EXPECT_EQ(boxes_text(KORVA_MAC_MERGE_OP::column_runs(3, {0, 2, 6}, 2)),
              (std::vector<std::string>{"(3,0)-(3,3)", "(3,6)-(3,7)"}));
    EXPECT_TRUE(KORVA_MAC_MERGE_OP::column_runs(3, {}, 2).empty());
    // A lone site gives a run of its own height: start 5 and height 4 end at row 5 + 4 - 1 = 8.
    EXPECT_EQ(boxes_text(KORVA_MAC_MERGE_OP::column_runs(1, {5}, 4)), (std::vector<std::string>{"(1,5)-(1,8)"}));
}

TEST_F(KorvaMacMergeGather, SetUpReadsTheDeviceAndTheCap)
{
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_GORSEL, DEV_FAMILY_SELVANECREST}) {
        SCOPED_TRACE(family_name(family));
        make(family, [](NETLIST_BUILDER& b) { plain_mac(b, "m0"); });
        const DEV_BASIC_INFO* basic = DMGR_UTILITY::get_current_device()->get_basic_info();
        // The expected count comes from the device tables and not from the operation, so the
        // checks below compare two separate sources.
        const int sites = basic->get_element_by_enum(DEV_ELEMENT_DSP)->get_int_data(DEV_ELEMENT_INT_SITE_COUNT);
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        EXPECT_EQ(o->get_num_dsp_locations(), sites);
        // Each physical site counts as two virtual DSPs, one for each MAC that can share it.
        EXPECT_EQ(o->get_num_virtual_dsps(), 2 * sites);
        EXPECT_EQ(o->get_dsp_site_height(), 4);
        EXPECT_EQ(o->get_num_cols(), place->get_nx());
        EXPECT_EQ(o->get_num_rows(), place->get_ny());
        // SELVANECREST has its address register row halfway up the grid, at ny / 2 in integer
        // division; for the other three families -1 stands for no such row.
        EXPECT_EQ(o->get_address_register_row(),
                  family == DEV_FAMILY_SELVANECREST ? place->get_ny() / 2 : -1);
        // Every DSP site has a cell, and the runs cover the sites, each
        // one column wide and a whole number of sites high.
        int cells = 0, run_rows = 0;
        for (int x = 0; x < o->get_num_cols(); ++x) {
            const std::vector<int> rows = dsp_rows(x);
            // A column without DSP sites has a null pointer in place of a cell array, so test the
            // column before indexing it by row. The loop below does so through rows, which is
            // empty for such a column.
            EXPECT_EQ(o->get_dsp_floorplan()[x] != nullptr, !rows.empty()) << x;
            for (int y : rows) cells += o->get_dsp_floorplan()[x][y] != nullptr;
        }
        for (const KORVA_MAC_BOX& b : o->get_dsp_column_bboxes()) {
            EXPECT_EQ(b.get_min_point()[0], b.get_max_point()[0]);
            // get_width(1) counts rows with both ends included, so a run of n sites measures 4 *
            // n.
            EXPECT_EQ(b.get_width(1) % 4, 0);
            run_rows += static_cast<int>(b.get_width(1));
        }
        EXPECT_EQ(cells, sites);
        // Together with the cell count this shows that the runs neither overlap nor miss a site:
        // their heights must add up to four rows per site.
        EXPECT_EQ(run_rows, 4 * sites);
        EXPECT_TRUE(std::unique_ptr<KORVA_MAC_MERGE_OP>(new KORVA_MAC_MERGE_OP(env(), true))->get_dsp_floorplan() ==
                    nullptr);
    }

    make(DEV_FAMILY_SELVANECREST, T_ENV::small_design);
    // Read before the setting is changed, so this is the device's own count and the figure the
    // debug text must give as the default.
    const int sites = op()->get_num_dsp_locations();
    struct CASE {
        const char* cap;
        int locations;
        bool text;
    };
    // A null cap stands for a cap equal to the device's count. That limits nothing, so the debug
    // text must stay away; a cap of 0 is a real limit and leaves no locations.
    const CASE cases[] = {{"0", 0, true}, {"1", 1, true}, {nullptr, sites, false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.cap ? c.cap : "at the count");
        // Records go before each operation is built, because the text is written during
        // construction and an earlier case's line would upset the count.
        KORVA_TEST::clear_records();
        KORVA_TEST::debug_on();
        set({std::string("korva_max_dsp_locations_to_use=") + (c.cap ? c.cap : std::to_string(sites))});
        EXPECT_EQ(op()->get_num_dsp_locations(), c.locations);
        const std::string text = "KORVA_MAC_MERGE: Limiting number of DSP locations available to " +
                                 std::string(c.cap ? c.cap : "") + ", instead of default " + std::to_string(sites);
        EXPECT_EQ(KORVA_TEST::count_of(debug_texts(), text), c.text ? 1 : 0);
        if (!c.text) {
            for (const std::string& l : debug_texts()) EXPECT_EQ(l.find("Limiting"), std::string::npos) << l;
        }
    }
    set({"korva_max_dsp_locations_to_use=-1"});

    // One DSP column: one run. A die without DSP columns has no DSP
    // element: no sites, no floorplan column, no run.
    make_on(dsp_test_part(1), DEV_FAMILY_SELVANECREST, T_ENV::small_design);
    // The sites of this column stack without gaps, so they join into one box.
    EXPECT_EQ(op()->get_dsp_column_bboxes().size(), 1u);
    make_on(dsp_test_part(0), DEV_FAMILY_SELVANECREST, T_ENV::small_design);
    // Guards the premise of the checks below: on this die the DSP element itself is null, and the
    // set-up has to cope with that as well as with a count of zero.
    ASSERT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_element_by_enum(DEV_ELEMENT_DSP), nullptr);
    std::unique_ptr<KORVA_MAC_MERGE_OP> none = op();
    EXPECT_EQ(none->get_num_dsp_locations(), 0);
    EXPECT_TRUE(none->get_dsp_column_bboxes().empty());
    // The outer array still exists and can be indexed by x; it is the column pointers in it that
    // are null.
    for (int x = 0; x < none->get_num_cols(); ++x) EXPECT_EQ(none->get_dsp_floorplan()[x], nullptr) << x;
}

TEST_F(KorvaMacMergeGather, RecordsTakeTheirConstraintBoxAndRegion)
{
    // Regions of the design file: r0 holds "boxed", r1 "region_only".
    make_on(T_ENV::small_part(DEV_FAMILY_SELVANECREST), DEV_FAMILY_SELVANECREST,
            [](NETLIST_BUILDER& b) {
                for (const char* n : {"free", "exact", "boxed", "region_only"}) plain_mac(b, n);
            },
            {HOST::DESIGN_REGION{"r0", {{0, 0, 3, 4}}, {"boxed"}, false},
             HOST::DESIGN_REGION{"r1", {{1, 1, 2, 2}}, {"region_only"}, false}});
    FITCC_DESIGN* d = env()->get_design();
    d->set_atom_location_constraint(atom("exact")->get_id(), FMAIN_LOCKED_CONSTRAINT(DEV_ELEMENT_DSP, 5, 9, 0, 0));
    // This MAC has both a location constraint and a region, with different rectangles, so the
    // checks can tell which of them ends up in which field.
    d->set_atom_location_constraint(atom("boxed")->get_id(), FMAIN_LOCKED_CONSTRAINT::region(DEV_ELEMENT_DSP, 1, 2, 3, 4));

    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    ASSERT_EQ(o->get_mac_infos().size(), 4u);
    const int grid = o->get_num_cols() * o->get_num_rows();
    // Keeps the sort check meaningful: an unconstrained MAC counts as the whole grid, which must
    // be larger than the nine cells of "boxed" to come after it.
    ASSERT_GT(grid, 9);
    EXPECT_EQ(box_text(record(*o, "exact")->location_constraint), "(5,9)-(5,9)");
    // The box is that of the location constraint, (1,2)-(3,4), and not the region's (0,0)-(3,4).
    // The region shows up in pmr_id alone.
    EXPECT_EQ(box_text(record(*o, "boxed")->location_constraint), "(1,2)-(3,4)");
    EXPECT_FALSE(record(*o, "free")->location_constraint.is_valid());
    // Region membership does not fill in location_constraint; the box stays invalid, just as for a
    // free MAC.
    EXPECT_FALSE(record(*o, "region_only")->location_constraint.is_valid());
    // pmr_id is the region's zero-based position in the design file's list, and -1 means no
    // region.
    EXPECT_EQ(record(*o, "boxed")->pmr_id, 0);
    EXPECT_EQ(record(*o, "region_only")->pmr_id, 1);
    EXPECT_EQ(record(*o, "free")->pmr_id, -1);
    // Size 1, then 9, then the whole grid (both unconstrained: by group,
    // and they are compatible, so by atom id).
    EXPECT_EQ(order(*o), (std::vector<std::string>{"exact", "boxed", "free", "region_only"}));
    // One list of boxes for each region of the design, indexed by pmr_id.
    EXPECT_EQ(o->get_pmr_dsp_bboxes().size(), 2u);
    for (const KORVA_MAC_MERGE_MAC_INFO* r : o->get_mac_infos()) EXPECT_EQ(r->mode, CDB_MAC_MODE_M18X18_FULL);
}

TEST_F(KorvaMacMergeGather, ChainsAreFoundFromAnyMemberAndEndOnLoopsAndNonMacs)
{
    // Each case gives the netlist, the chain id expected for each MAC, with -1 for a MAC in no
    // chain, and the number of chains.
    struct CASE {
        const char* what;
        T_ENV::BUILD build;
        std::vector<std::pair<std::string, int>> chains;
        int num_chains;
    };
    const CASE cases[] = {
        {"a -> b -> c gathered from b; then d -> e; f alone",
         [](NETLIST_BUILDER& b) {
             // "b" is created before "a" so that gathering meets the middle of the chain first and
             // has to walk back to its head.
             CDB_ATOM_NODE* mb = plain_mac(b, "b");
             CDB_ATOM_NODE* ma = plain_mac(b, "a");
             CDB_ATOM_NODE* mc = plain_mac(b, "c");
             link(b, ma, mb);
             link(b, mb, mc);
             CDB_ATOM_NODE* md = plain_mac(b, "d");
             CDB_ATOM_NODE* me = plain_mac(b, "e");
             link(b, md, me);
             // A MAC with no scan link gets -1 and does not add to the chain count.
             plain_mac(b, "f");
         },
         {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 1}, {"e", 1}, {"f", -1}},
         2},
        {"a looped chain ends",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* ma = plain_mac(b, "a");
             CDB_ATOM_NODE* mb = plain_mac(b, "b");
             CDB_ATOM_NODE* mc = plain_mac(b, "c");
             link(b, ma, mb);
             link(b, mb, mc);
             // Closes the ring, so there is no head to find. The walk has to stop once it comes
             // round again and still give the three MACs one chain id.
             link(b, mc, ma);
         },
         {{"a", 0}, {"b", 0}, {"c", 0}},
         1},
        {"a scan-in fed by a LUT ends the walk there",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* ma = plain_mac(b, "a");
             CDB_ATOM_NODE* mb = plain_mac(b, "b");
             CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(b.input("p"))});
             // The scan-in of "a" is connected, but its driver is a LUT and not a MAC, so "a" is
             // where the chain starts.
             b.connect(b.out(l), ma->get_input_term_by_type(DB_IPORT_SCANIN, 0));
             link(b, ma, mb);
             CDB_ATOM_NODE* mc = plain_mac(b, "c");
             // "c" has a driven scan-in but no MAC on either side, which must not make it a chain
             // of one.
             b.connect(b.out(l), mc->get_input_term_by_type(DB_IPORT_SCANIN, 0));
         },
         {{"a", 0}, {"b", 0}, {"c", -1}},
         1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a new design, so chain ids start again from 0.
        make(DEV_FAMILY_GORSEL, c.build);
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        for (const auto& [name, id] : c.chains) EXPECT_EQ(record(*o, name)->chain_id, id) << name;
        EXPECT_EQ(o->get_num_chains(), c.num_chains);
    }
}

TEST_F(KorvaMacMergeGather, GroupsHoldCompatibleMacsAndFloatingPointMacsAlone)
{
    make(DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        CUT_MAC_UNIFIED_UTIL util;
        // The mode has to be set while the netlist is being built, as gathering derives the merge
        // mode and the group from it.
        util.set_basic_mode(plain_mac(b, "fp0"), CDB_MAC_MODE_FLOATING_POINT);
        util.set_basic_mode(plain_mac(b, "fp1"), CDB_MAC_MODE_FLOATING_POINT);
        plain_mac(b, "m0");
        util.set_basic_mode(plain_mac(b, "m1"), CDB_MAC_MODE_M27X27);
        plain_mac(b, "m2");
    });
    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    EXPECT_TRUE(atom("fp0")->is_fp_mac());
    // A mode of -1 marks a MAC that cannot share a site.
    EXPECT_EQ(record(*o, "fp0")->mode, -1);
    // Two floating-point MACs with the same settings still get different groups, since a shared
    // group would say that they may be merged.
    EXPECT_NE(record(*o, "fp0")->logical_group, record(*o, "fp1")->logical_group);
    EXPECT_EQ(record(*o, "m0")->logical_group, record(*o, "m2")->logical_group);
    EXPECT_NE(record(*o, "m0")->logical_group, record(*o, "m1")->logical_group);
    // The 27x27 MAC is not floating point, yet it cannot share a site either, so -1 does not by
    // itself mean floating point.
    EXPECT_EQ(record(*o, "m1")->mode, -1);
    // Non-mergeable first (by group), then the mergeable ones.
    EXPECT_EQ(order(*o), (std::vector<std::string>{"fp0", "fp1", "m1", "m0", "m2"}));
}

// Gathering must succeed with nothing to gather: no MACs gives empty lists and a chain count of 0,
// not a failure.
TEST_F(KorvaMacMergeGather, ADesignWithoutMacsHasNoRecordsAndNoChains)
{
    make(DEV_FAMILY_SELVANECREST, T_ENV::small_design);
    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    KORVA_TEST::clear_records();
    ASSERT_TRUE(o->gather_mac_info());
    EXPECT_TRUE(o->get_mac_infos().empty());
    EXPECT_EQ(o->get_num_chains(), 0);
    EXPECT_TRUE(o->get_pmr_dsp_bboxes().empty());
}

TEST_F(KorvaMacMergeGather, RegionBoxesAreTheRegionsShareOfTheDspColumns)
{
    const auto build = [](NETLIST_BUILDER& b) {
        for (const char* n : {"floating", "two_rects", "edge_down", "edge_up", "unused"}) plain_mac(b, n);
    };
    make_on(dsp_test_part(2), DEV_FAMILY_SELVANECREST, build);
    // A first operation on the same die, used just to learn where the DSP columns lie, so that the
    // region rectangles can be given relative to them.
    std::unique_ptr<KORVA_MAC_MERGE_OP> probe = op();
    // Copied by value, because the operation that owns the boxes is released before they are used
    // again.
    const std::vector<KORVA_MAC_BOX> cols = probe->get_dsp_column_bboxes();
    ASSERT_EQ(cols.size(), 2u);
    const KORVA_MAC_BOX c0 = cols[0], c1 = cols[1];
    ASSERT_EQ(c0.get_min_point()[0], 2);
    ASSERT_EQ(c1.get_min_point()[0], 4);
    ASSERT_GE(c0.get_width(1), 8) << "two sites at least";
    // Sites are four rows high, so y0 + 3 is the last row of the lowest site and mid + 1 the first
    // row of the next. The regions below are cut there, between two sites.
    const int y0 = c0.get_min_point()[1], mid = y0 + 3, top = c0.get_max_point()[1];
    // The operation was built on the environment that the next make_on() replaces, so it has to go
    // first.
    probe.reset();
    EXPECT_EQ(env()->get_xacto_region_list(), nullptr) << "a design without regions";

    // The regions as the design file lists them; "unused" has no member.
    make_on(dsp_test_part(2), DEV_FAMILY_SELVANECREST, build,
            {
                HOST::DESIGN_REGION{"floating", {{0, 0, 1, 1}}, {"floating"}, true},
                // Columns 1..2 rows y0..mid, and column 4 from mid + 1 up.
                HOST::DESIGN_REGION{"two_rects", {{1, y0, 2, mid}, {4, mid + 1, 5, top + 5}}, {"two_rects"}, false},
                // Two rectangles meeting edge to edge in column 2, listed bottom first ...
                HOST::DESIGN_REGION{"edge_down", {{2, 0, 2, mid}, {2, mid + 1, 2, top}}, {"edge_down"}, false},
                // ... and top first.
                HOST::DESIGN_REGION{"edge_up", {{2, mid + 1, 2, top}, {2, 0, 2, mid}}, {"edge_up"}, false},
                HOST::DESIGN_REGION{"unused", {{0, 0, 6, 10}}, {}, false},
            });
    const FMAIN_XACTO_REGION_LIST* list = env()->get_xacto_region_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->get_num_xacto_regions(), 5);
    EXPECT_EQ(list->get_xr(1)->name, "two_rects");
    EXPECT_TRUE(list->get_xr(0)->floating);
    // Valid ids are 0 to 4; the first one past the end gives null.
    EXPECT_EQ(list->get_xr(5), nullptr);

    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    EXPECT_EQ(record(*o, "edge_up")->pmr_id, 3);
    // The MAC and the region are both called "unused", but the region lists no members. Membership
    // comes from that list and not from the name.
    EXPECT_EQ(record(*o, "unused")->pmr_id, -1);
    const auto& boxes = o->get_pmr_dsp_bboxes();
    // Regions without a member keep their entry too, so the index still matches pmr_id.
    ASSERT_EQ(boxes.size(), 5u);
    // A floating region is not held to its rectangle: (0,0)-(1,1) touches neither DSP column, yet
    // the region gets both columns in full.
    EXPECT_EQ(boxes_text(boxes[0]), boxes_text(cols));
    // Each rectangle is cut down to the DSP columns it crosses. Columns 1..2 leave x = 2, columns
    // 4..5 leave x = 4, and the top edge at top + 5 falls back to the last row of the column.
    EXPECT_EQ(boxes_text(boxes[1]), (std::vector<std::string>{box_text(KORVA_MAC_BOX(2, y0, 2, mid)),
                                                              box_text(KORVA_MAC_BOX(4, mid + 1, 4, c1.get_max_point()[1]))}));
    // The rectangles meet between mid and mid + 1, so their shares join into the full column box
    // instead of staying two boxes.
    EXPECT_EQ(boxes_text(boxes[2]), std::vector<std::string>{box_text(c0)});
    // Listed top first, the same two rectangles must give the same box, so the joining cannot
    // depend on the order in the design file.
    EXPECT_EQ(boxes_text(boxes[3]), std::vector<std::string>{box_text(c0)});
    // Its rectangle covers the whole 7 by 11 die, so the empty list comes from the lack of members
    // and not from missing the columns.
    EXPECT_TRUE(boxes[4].empty()) << "no MAC is confined to it";
}

TEST_F(KorvaMacMergeGather, Mul2GathersTwoCompatibleUnchainedRecords)
{
    SKIP_WITHOUT_DESIGNS();
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_GORSEL, DEV_FAMILY_SELVANECREST}) {
        SCOPED_TRACE(family_name(family));
        std::string error;
        ASSERT_TRUE(HOST::load_design(TEST::design_path("mul2.json"), error)) << error;
        const DEV_PART_ENUM part = T_ENV::small_part(family);
        // This test builds its own device, facade and environment in place of make(), because the
        // design comes from a file and not from a netlist builder.
        ASSERT_TRUE(DMGR_UTILITY::create_device(part));
        auto cmp = std::make_unique<CMP_FACADE>(part);
        auto e = std::make_unique<FITCC_ENV>(cmp.get(), 0, fsac_device_factory_fn);
        {
            // The inner scope ends the operation before the environment it points to is destroyed
            // below.
            KORVA_MAC_MERGE_OP o(e.get(), false);
            ASSERT_TRUE(o.gather_mac_info());
            ASSERT_EQ(o.get_mac_infos().size(), 2u);
            for (const KORVA_MAC_MERGE_MAC_INFO* r : o.get_mac_infos()) {
                EXPECT_EQ(r->mode, 2);
                // Both MACs share group 0 and neither is in a chain, so nothing in the records
                // stops them from sharing a site.
                EXPECT_EQ(r->logical_group, 0);
                EXPECT_EQ(r->chain_id, -1);
            }
            EXPECT_EQ(o.get_num_chains(), 0);
        }
        // Taken down in reverse order of construction: the environment uses the facade, so it goes
        // first, and the host's state and design are cleared last so that the next family loads
        // the file afresh.
        e.reset();
        cmp.reset();
        HOST::yhd_reset();
        HOST::clear_current_design();
    }
}

// The info file's text for the given records and cells, built from the
// layout: headers, the MAC blocks, the grid, the merges.
struct DUMP_EXPECT {
    std::string macs;     // the MAC blocks
    std::string grid;     // the column header and the rows
    std::string merges;   // the merges lines
    // Puts the three variable parts between the fixed headings. The blank lines count, since the
    // tests compare the file's full text.
    std::string info() const
    {
        return "----- Info on MAC atoms -----\n\n\n" + macs + "\n\n----- Info on Floorplan Placement -----\n\n\n" + grid +
               "\n\n----- Info on MAC merges -----\n\n" + merges + "\n";
    }
};

// The grid text of the one-column test die with `cell(y)` at column 2.
std::string grid_text(int nx, int ny, const std::vector<int>& rows, const std::function<std::string(int)>& cell)
{
    std::string g;
    // The tab comes before each number, which leaves the first field empty above the row numbers.
    for (int x = 0; x < nx; ++x) g += "\t" + std::to_string(x);
    g += "\n";
    for (int y = 0; y < ny; ++y) {
        g += std::to_string(y) + "\t";
        for (int x = 0; x < nx; ++x)
            g += x == 2 && std::find(rows.begin(), rows.end(), y) != rows.end() ? cell(y) : "--\t";
        g += "\n";
    }
    // Just the row where a site starts calls cell(y); the site's upper rows and the other columns
    // print as dashes. The text from cell must bring its own trailing tab.
    return g;
}

TEST_F(KorvaMacMergeGather, DumpsOfAnEmptyFloorplan)
{
    make_on(dsp_test_part(1), DEV_FAMILY_SELVANECREST, T_ENV::small_design);
    set({"korva_mac_merge_debug=on"});
    // Built after the debug setting is switched on, because dumping from an operation without
    // debug is an internal error.
    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    o->dump_debug_info_to_file();
    const std::vector<int> rows = dsp_rows(2);
    ASSERT_FALSE(rows.empty());
    DUMP_EXPECT e;
    // A cell has three slots, and each empty one prints as OPEN.
    e.grid = grid_text(7, 11, rows, [](int) { return std::string("OPEN, OPEN, OPEN\t"); });
    const std::string dir = m_env->folder() + "/out/";
    EXPECT_EQ(read_text(dir + "korva_mac_merge_info.echo"), e.info());
    // With no MAC placed the list still holds one empty object, which closes it in either case.
    EXPECT_EQ(read_text(dir + "korva_mac_placement_dump.echo"), "[\n\t{ }\n]\n");
}

TEST_F(KorvaMacMergeGather, DumpsOfASharedSite)
{
    make_on(dsp_test_part(1), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
        plain_mac(b, "a");
        plain_mac(b, "b");
        // A third MAC that cannot be merged and is never put on the floorplan, so the dump also
        // shows an unplaced MAC and the mode line.
        CUT_MAC_UNIFIED_UTIL().set_basic_mode(plain_mac(b, "fp"), CDB_MAC_MODE_FLOATING_POINT);
    });
    // This die has its DSP column at x = 2, so (5, 9) is no DSP site. That does no harm here: the
    // dump prints the constraint as given, and nothing places this MAC.
    env()->get_design()->set_atom_location_constraint(atom("fp")->get_id(),
                                                      FMAIN_LOCKED_CONSTRAINT(DEV_ELEMENT_DSP, 5, 9, 0, 0));
    set({"korva_mac_merge_debug=on"});
    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    const std::vector<int> rows = dsp_rows(2);
    ASSERT_FALSE(rows.empty());
    const int y0 = rows[0];
    KORVA_MAC_TRIO* cell = o->get_dsp_floorplan()[2][y0];
    ASSERT_NE(cell, nullptr);
    // The operation hands out const records. The test casts that away to set up a placement by
    // hand, which keeps the dump's result apart from what the merge would choose.
    KORVA_MAC_MERGE_MAC_INFO* ra = const_cast<KORVA_MAC_MERGE_MAC_INFO*>(record(*o, "a"));
    KORVA_MAC_MERGE_MAC_INFO* rb = const_cast<KORVA_MAC_MERGE_MAC_INFO*>(record(*o, "b"));
    cell->macs[0] = ra;
    cell->macs[1] = rb;
    // Filling the cell does not mark the MACs as placed; the flag is separate and is what the MAC
    // blocks print.
    ra->has_been_placed = rb->has_been_placed = true;
    o->dump_debug_info_to_file();

    const std::string ida = std::to_string(atom("a")->get_id()), idb = std::to_string(atom("b")->get_id()),
                      idf = std::to_string(atom("fp")->get_id());
    DUMP_EXPECT e;
    // "fp" comes first although it was created last, because its one-cell constraint sorts ahead
    // of the two free MACs. The mode line appears for it alone, as the mergeable MACs have none.
    e.macs = "MAC " + idf + ": fp\n\tmode: Non Mergeable\n\tplaced: NOE\n\tlogical_group: 1\n"
             "\tlocation_constraint: (5, 9) -> (5, 9)\n"
             "MAC " + ida + ": a\n\tplaced: YES\n\tlogical_group: 0\n\tlocation_constraint: unconstrained\n"
             "MAC " + idb + ": b\n\tplaced: YES\n\tlogical_group: 0\n\tlocation_constraint: unconstrained\n";
    e.grid = grid_text(7, 11, rows, [&](int y) {
        // The two ids fill slots 0 and 1, and slot 2 stays open. The other sites of the column are
        // still empty.
        return y == y0 ? ida + ", " + idb + ", OPEN\t" : std::string("OPEN, OPEN, OPEN\t");
    });
    // One line per shared site, with the two atom ids separated by a tab.
    e.merges = ida + "\t" + idb + "\n";
    const std::string dir = m_env->folder() + "/out/";
    EXPECT_EQ(read_text(dir + "korva_mac_merge_info.echo"), e.info());
    // The location is x, y and then the slot within the site, so the two MACs differ in the last
    // number alone.
    const std::string loc = std::to_string(2) + ", " + std::to_string(y0) + ", ";
    // A comma follows each entry, and the empty object at the end is what lets the last of them
    // have one too.
    EXPECT_EQ(read_text(dir + "korva_mac_placement_dump.echo"),
              "[\n"
              "\t{\n\t\t\"id\" : " + ida + ",\n\t\t\"name\" : \"a\",\n\t\t\"loc\" : [" + loc + "0]\n\t}\n\t,\n"
              "\t{\n\t\t\"id\" : " + idb + ",\n\t\t\"name\" : \"b\",\n\t\t\"loc\" : [" + loc + "1]\n\t}\n\t,\n"
              "\t{ }\n]\n");
    // Asking for a dump with the setting off must raise an internal error and not return quietly.
    EXPECT_EQ(internal_error_of([&] {
                  set({"korva_mac_merge_debug=off"});
                  KORVA_MAC_MERGE_OP quiet(env(), false);
                  quiet.dump_debug_info_to_file();
              }),
              "m_debug");
}

// The debug text about one MAC's constraint, from the constraint placement
// honours: its site, its box, or none.
TEST_F(KorvaMacMergeGather, ConstraintDebugTextNamesTheSiteTheBoxOrNone)
{
    make(DEV_FAMILY_GORSEL, [](NETLIST_BUILDER& b) {
        for (const char* n : {"exact", "boxed", "free"}) plain_mac(b, n);
    });
    FITCC_DESIGN* d = env()->get_design();
    d->set_atom_location_constraint(atom("exact")->get_id(), FMAIN_LOCKED_CONSTRAINT(DEV_ELEMENT_DSP, 5, 9, 0, 0));
    d->set_atom_location_constraint(atom("boxed")->get_id(), FMAIN_LOCKED_CONSTRAINT::region(DEV_ELEMENT_DSP, 1, 2, 3, 4));
    // gather_mac_info() is not called here: the text is worked out from the atom's constraint and
    // needs no records.
    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    const std::pair<const char*, std::string> cases[] = {
        {"exact", " was constrained to (5, 9)"},
        {"boxed", " was constrained to region (1, 2) to (3, 4)"},
        {"free", " was not constrained!"},
    };
    KORVA_TEST::debug_on();
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        KORVA_TEST::clear_records();
        o->print_constraints_on_atom_for_debug(atom(name));
        // The text starts with a tab and carries the atom's id, not its name. The count of 1 also
        // rules out the same line being written twice.
        EXPECT_EQ(KORVA_TEST::count_of(debug_texts(), "\tAtom " + std::to_string(atom(name)->get_id()) + text), 1);
    }
    KORVA_TEST::clear_records();
    // A null atom is accepted and writes nothing.
    o->print_constraints_on_atom_for_debug(nullptr);
    EXPECT_TRUE(debug_texts().empty());
}

// A facade whose part is of a family the DSP merge has no utility for.
class OTHER_FAMILY_FACADE : public CMP_FACADE {
public:
    using CMP_FACADE::CMP_FACADE;
    // Changes the family answer alone; the part behind the facade is still a real test part, so
    // construction gets as far as choosing the utility for the family.
    DEV_FAMILY_ENUM get_device_family() const override { return static_cast<DEV_FAMILY_ENUM>(99); }
};

TEST_F(KorvaMacMergeGather, BrokenInvariantsAreInternalErrors)
{
    make_on(dsp_test_part(1), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) {
        CUT_MAC_UNIFIED_UTIL().set_basic_mode(plain_mac(b, "fp"), CDB_MAC_MODE_FLOATING_POINT);
        plain_mac(b, "m");
    });
    set({"korva_mac_merge_debug=on"});
    // The environment is checked in the constructor, before anything is read through it.
    EXPECT_EQ(internal_error_of([&] { KORVA_MAC_MERGE_OP o(nullptr, false); }), "m_env != nullptr");
    // The estimate has no floorplan to draw.
    EXPECT_EQ(internal_error_of([&] {
                  KORVA_MAC_MERGE_OP o(env(), true);
                  // Gathering works in the estimate as well, so the error comes from the dump,
                  // when it needs the floorplan.
                  o.gather_mac_info();
                  o.dump_debug_info_to_file();
              }),
              "m_dsp_floorplan != nullptr");
    // A shared site whose first MAC has no merge type.
    EXPECT_EQ(internal_error_of([&] {
                  KORVA_MAC_MERGE_OP o(env(), false);
                  o.gather_mac_info();
                  KORVA_MAC_TRIO* cell = o.get_dsp_floorplan()[2][dsp_rows(2).at(0)];
                  // The first slot decides the merge type of a shared site. "fp" has mode -1, so
                  // putting it there breaks the rule that a shared site has a type, even though
                  // "m" in the second slot is mergeable.
                  cell->macs[0] = const_cast<KORVA_MAC_MERGE_MAC_INFO*>(record(o, "fp"));
                  cell->macs[1] = const_cast<KORVA_MAC_MERGE_MAC_INFO*>(record(o, "m"));
                  o.dump_debug_info_to_file();
              }),
              "merge_mode != -1");
    {
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        ASSERT_TRUE(o->gather_mac_info());
        // The comparison checks its arguments one at a time, so each side is passed as null in
        // turn with a valid record on the other.
        EXPECT_EQ(internal_error_of([&] { KORVA_MAC_MERGE_OP::mac_info_sort(nullptr, record(*o, "m")); }), "a != nullptr");
        EXPECT_EQ(internal_error_of([&] { KORVA_MAC_MERGE_OP::mac_info_sort(record(*o, "m"), nullptr); }), "b != nullptr");
    }
    // Last: one environment at a time, so the test's own goes first.
    m_util.reset();
    m_env->delete_env();
    EXPECT_EQ(internal_error_of([&] {
                  // Declared in order of dependence, so that unwinding from the error destroys the
                  // environment before the facade it uses.
                  OTHER_FAMILY_FACADE cmp(dsp_test_part(1));
                  FITCC_ENV other(&cmp, 0, fsac_device_factory_fn);
                  KORVA_MAC_MERGE_OP o(&other, false);
              }),
              "unsupported family");
}

// An info file that cannot be written is a debug text; the placement file
// then holds only its opening.
TEST_F(KorvaMacMergeGather, AnInfoFileThatCannotBeOpenedIsReportedAndTheRunGoesOn)
{
    make_on(dsp_test_part(1), DEV_FAMILY_SELVANECREST, [](NETLIST_BUILDER& b) { plain_mac(b, "m"); });
    set({"korva_mac_merge_debug=on"});
    const std::string dir = m_env->folder() + "/out/";
    // A directory with the info file's own name makes opening that file for writing fail, whatever
    // rights the test runs with. The call also creates the out folder if it is not there yet.
    std::filesystem::create_directories(dir + "korva_mac_merge_info.echo");
    KORVA_TEST::debug_on();
    KORVA_TEST::clear_records();
    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    ASSERT_TRUE(o->gather_mac_info());
    o->dump_debug_info_to_file();
    EXPECT_EQ(KORVA_TEST::count_of(debug_texts(), "Error opening " + dir + "korva_mac_merge_info.echo"), 1);
    // A complete dump goes on to the empty object and the closing bracket; here writing stops
    // after the first line.
    EXPECT_EQ(read_text(dir + "korva_mac_placement_dump.echo"), "[\n");
    // The failed dump leaves the gathered record in place, so the run can carry on with it.
    EXPECT_EQ(o->get_mac_infos().size(), 1u);
}

} // namespace

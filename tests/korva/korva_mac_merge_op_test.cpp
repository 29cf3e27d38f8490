// The DSP merge's placement and checks: MACs go first-fit onto the DSP
// sites, compatible ones share a site, sharers move back to free sites
// while sites are to spare, and every site still shared becomes one atom
// computing what the pair computed. Floorplans that do not fit get the
// error that names the failing test, the MACs and the region's sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korva_mac_merge_support.h"

#include "cdb/cdb_design_file.h"
#include "cmp_facade.h"
#include "fitcc_design.h"
#include "gen/gen_host.h"
#include "h/korva_expert.h"
#include "h/korva_mac_merge_op.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "yhd/yhd_host.h"

namespace {

using namespace MAC_MERGE_TEST;
using KORVA_TEST::count_of;
using KORVA_TEST::debug_texts;
using KORVA_TEST::internal_error_of;
using KORVA_TEST::posted_ids;
using KORVA_TEST::set;

const uint32_t ID_TOO_MANY_MAC_BLOCKS = 184035;
const uint32_t ID_COULD_NOT_PLACE = 184036;
const uint32_t ID_ATOM_NAME = 184037;
const uint32_t ID_CHAIN_TOO_LONG = 14704;
const uint32_t ID_CHAIN_TOO_LONG_FOR_PMR = 18728;
const uint32_t ID_CHAIN_SPANS_PMRS = 18729;
const uint32_t ID_TOO_MANY_DSPS_IN_PMR = 18730;

// A die with one DSP column at x = 2 holding `sites` sites (rows 1, 5, 9,
// ...), an address-register row when `address_row` is not -1, and
// `virtual_dsps` multiplier slots (0: the device's own count).
DEV_PART_ENUM one_column_part(int sites, int address_row = -1, int virtual_dsps = 0)
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_MAC_PLACE_" + std::to_string(sites) + "_A" + std::to_string(address_row + 1) + "_V" +
             std::to_string(virtual_dsps);
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 7;
    s.ny = 2 + 4 * sites;
    s.columns = "LDLLL";
    if (address_row != -1) s.device_ints[DEV_INT_ADDRESS_REGISTER_ROW] = address_row;
    if (virtual_dsps > 0) s.element_data.push_back({DEV_ELEMENT_VIRTUAL_DSP, 1, virtual_dsps});
    return HOST::dev_test_device(s);
}

// A MAC whose registers use all four clocks, each from a pin of its own:
// it shares a site with no MAC that brings another clock.
CDB_ATOM_NODE* clocked_mac(NETLIST_BUILDER& b, const std::string& name)
{
    CDB_ATOM_NODE* m = plain_mac(b, name);
    const DB_INPUT_PORT_TYPE ports[] = {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ};
    for (int k = 0; k < 4; ++k)
        b.connect(pin(b, name + "_clk" + std::to_string(k)),
                  m->get_input_term_by_type(DB_IPORT_CLK, static_cast<uint16_t>(k)));
    for (int k = 0; k < 3; ++k) CUT_MAC_UNIFIED_UTIL().set_input_port_clock(m, ports[k], CDB_MAC_CLK_CLK0 + k);
    return m;
}

CDB_ATOM_NODE* fp_mac(NETLIST_BUILDER& b, const std::string& name)
{
    CDB_ATOM_NODE* m = plain_mac(b, name);
    CUT_MAC_UNIFIED_UTIL().set_basic_mode(m, CDB_MAC_MODE_FLOATING_POINT);
    return m;
}

std::string node(const std::string& name) { return "Node \"" + name + "\""; }

class KorvaMacMergeOp : public MERGE_TEST {
protected:
    void TearDown() override
    {
        HOST::cfg_reset();
        MERGE_TEST::TearDown();
    }
    std::unique_ptr<KORVA_MAC_MERGE_OP> op() { return std::make_unique<KORVA_MAC_MERGE_OP>(env(), false); }
    KORVA_MAC_MERGE_MAC_INFO* record(const KORVA_MAC_MERGE_OP& o, const std::string& name)
    {
        for (KORVA_MAC_MERGE_MAC_INFO* r : o.get_mac_infos())
            if (r->atom == atom(name)) return r;
        ADD_FAILURE() << "no record of " << name;
        return nullptr;
    }
    // The MAC atoms of the netlist, by name.
    static std::vector<std::string> macs_of(const CDB_ATOM_NETLIST& n)
    {
        std::vector<std::string> out;
        for (const CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
            if (a->is_mac()) out.push_back(a->get_string_hpath());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> macs() const { return macs_of(netlist()); }
    // Where the named MAC's record sits: "x,y,slot", or "" in no cell.
    std::string where(const KORVA_MAC_MERGE_OP& o, const std::string& name)
    {
        const KORVA_MAC_MERGE_MAC_INFO* r = record(o, name);
        for (int x = 0; x < o.get_num_cols(); ++x)
            for (int y = 0; o.get_dsp_floorplan()[x] && y < o.get_num_rows(); ++y)
                if (const KORVA_MAC_TRIO* c = o.get_dsp_floorplan()[x][y])
                    for (int k = 0; k < 3; ++k)
                        if (c->macs[k] == r) return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(k);
        return "";
    }
    // Puts the named MACs into the cells of column 2 at the given rows, as
    // the placement would.
    void put(KORVA_MAC_MERGE_OP& o, const std::vector<std::pair<std::string, int>>& at)
    {
        o.gather_mac_info();
        for (const auto& a : at) {
            KORVA_MAC_MERGE_MAC_INFO* r = record(o, a.first);
            ASSERT_TRUE(o.place_mac_at_xy_location_if_legal(r, 2, a.second)) << a.first << " at row " << a.second;
            r->has_been_placed = true;
        }
    }
};

// Five MACs that may share sites on four sites: first fit packs them, the
// spreading frees all but one site, and one pair becomes one atom that
// computes both products.
TEST_F(KorvaMacMergeOp, FiveCompatibleMacsOnFourSitesMergeOnce)
{
    make_on(one_column_part(4), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        for (int k = 0; k < 5; ++k) plain_mac(b, "m" + std::to_string(k));
    });
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
    std::map<std::string, std::vector<std::string>> x, y;
    for (int k = 0; k < 5; ++k) {
        const std::string m = "m" + std::to_string(k);
        x[m] = drivers(atom(m), DB_IPORT_MAC_AX, 18);
        y[m] = drivers(atom(m), DB_IPORT_MAC_AY, 19);
    }
    KORVA_TEST::debug_on();
    set({"korva_mac_merge_debug=on"});
    {
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        ASSERT_TRUE(o->work());
        EXPECT_EQ(o->get_num_dsp_blocks_used(), 4);
    }
    const std::vector<std::string> left = macs();
    // The netlist before and after, in the output folder.
    const std::string dir = m_env->folder() + "/out/";
    const std::string pre = KORVA_TEST::read_text(dir + "korva_mac_pre_merge.echo");
    const std::string post = KORVA_TEST::read_text(dir + "korva_mac_post_merge.echo");
    EXPECT_FALSE(pre.empty());
    EXPECT_NE(pre, post);
    EXPECT_EQ(post, HOST::cdb_dump_netlist(netlist()));
    ASSERT_EQ(left.size(), 4u);
    const std::vector<std::vector<std::string>> rows = report_rows(env()->get_cmp());
    ASSERT_EQ(rows.size(), 1u);
    // The kept atom carries the absorbed one's operands on its second
    // multiplier, and its second result is full width.
    std::string absorbed;
    for (int k = 0; k < 5; ++k)
        if (!std::binary_search(left.begin(), left.end(), "m" + std::to_string(k))) absorbed = "m" + std::to_string(k);
    ASSERT_FALSE(absorbed.empty());
    const CDB_ATOM_NODE* kept = nullptr;
    for (const std::string& m : left)
        if (drivers(atom(m), DB_IPORT_MAC_BX, 18) == x[absorbed]) kept = atom(m);
    ASSERT_NE(kept, nullptr) << "no MAC took " << absorbed << "'s x";
    EXPECT_EQ(drivers(kept, DB_IPORT_MAC_BY, 19), y[absorbed]);
    EXPECT_EQ(CUT_MAC_UNIFIED_UTIL().get_output_port_width(kept, DB_OPORT_MAC_RESULTB), 37);
    EXPECT_TRUE(posted_ids().empty());
    EXPECT_EQ(count_of(debug_texts(), "KORVA_MAC_MERGE: MAC Merging finished with 4 MAC atoms (down from 5)"), 1);
    EXPECT_TRUE(same_function(*before, netlist()));
}

// Sharing stays only as far as the device's size forces it.
TEST_F(KorvaMacMergeOp, SpreadingUndoesSharingWhileSitesAreToSpare)
{
    struct CASE {
        const char* what;
        const char* setting;
        int atoms;
    };
    const CASE cases[] = {
        {"two sites: the sharer moves to the free one", nullptr, 2},
        {"two sites with density: the pair merges", "korva_mac_merge_for_density=on", 1},
        {"one site allowed: spreading stops at once and they merge", "korva_max_dsp_locations_to_use=1", 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        HOST::rdb_reset();
        if (c.setting) set({c.setting});
        make_on(one_column_part(2), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
            plain_mac(b, "m0");
            plain_mac(b, "m1");
        });
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        {
            std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
            ASSERT_TRUE(o->work());
            EXPECT_EQ(o->get_num_dsp_blocks_used(), c.atoms);
        }
        EXPECT_EQ(static_cast<int>(macs().size()), c.atoms);
        EXPECT_EQ(report_rows(env()->get_cmp()).size(), c.atoms == 1 ? 1u : 0u);
        EXPECT_TRUE(posted_ids().empty());
        EXPECT_TRUE(same_function(*before, netlist()));
    }
}

// What may share a site and where a MAC may go.
TEST_F(KorvaMacMergeOp, PlacementHonoursModesGroupsBoxesRegionsAndChains)
{
    // A floating-point MAC needs a site of its own; with the one site
    // taken by a MAC locked to it (so placed first) it finds none and is
    // named.
    make_on(one_column_part(1), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        plain_mac(b, "m0");
        fp_mac(b, "fp");
    });
    env()->get_design()->set_atom_location_constraint(atom("m0")->get_id(),
                                                      FMAIN_LOCKED_CONSTRAINT(DEV_ELEMENT_DSP, 2, 1, 0, 0));
    EXPECT_FALSE(op()->work());
    ASSERT_EQ(posted_ids(), std::vector<uint32_t>{ID_COULD_NOT_PLACE});
    EXPECT_NE(HOST::msg_captured()[0].text.find("following 1 DSP cells"), std::string::npos);
    EXPECT_EQ(subs_of(HOST::msg_captured()[0]), std::vector<std::string>{node("fp")});
    EXPECT_EQ(macs(), (std::vector<std::string>{"fp", "m0"})) << "nothing merged";

    // MACs of different groups never share.
    make_on(one_column_part(1), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        clocked_mac(b, "c0");
        CDB_ATOM_NODE* m = plain_mac(b, "m1");
        b.connect(pin(b, "other_clk"), m->get_input_term_by_type(DB_IPORT_CLK, 0));
        CUT_MAC_UNIFIED_UTIL().set_input_port_clock(m, DB_IPORT_MAC_AX, CDB_MAC_CLK_CLK0);
    });
    {
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        o->gather_mac_info();
        EXPECT_NE(record(*o, "c0")->logical_group, record(*o, "m1")->logical_group);
        EXPECT_FALSE(o->work());
        EXPECT_EQ(posted_ids(), std::vector<uint32_t>{ID_COULD_NOT_PLACE});
        EXPECT_EQ(macs().size(), 2u);
    }

    // A box (rows 1 to 9) and a region (rows 5 to 12): the MAC lands in
    // both, at row 5; the unconstrained one takes the first site.
    make_on(
        one_column_part(4), DEV_FAMILY_VINTREL,
        [](NETLIST_BUILDER& b) {
            plain_mac(b, "boxed");
            plain_mac(b, "free");
        },
        {HOST::DESIGN_REGION{"r", {{0, 5, 6, 12}}, {"boxed"}, false}});
    env()->get_design()->set_atom_location_constraint(atom("boxed")->get_id(),
                                                      FMAIN_LOCKED_CONSTRAINT::region(DEV_ELEMENT_DSP, 2, 1, 2, 9));
    {
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        ASSERT_TRUE(o->work());
        EXPECT_EQ(where(*o, "boxed"), "2,5,0");
        EXPECT_EQ(where(*o, "free"), "2,1,0");
    }

    // Spreading moves the sharer of an unchained site to the first free
    // site; a site whose first MAC is chained keeps its sharer.
    make_on(one_column_part(4), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = plain_mac(b, "a");
        CDB_ATOM_NODE* c = plain_mac(b, "c");
        link(b, a, c);
        plain_mac(b, "u");
        plain_mac(b, "z");
        plain_mac(b, "w");
    });
    {
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        put(*o, {{"a", 1}, {"c", 5}, {"u", 9}});
        ASSERT_NE(record(*o, "a")->chain_id, -1);
        ASSERT_EQ(record(*o, "u")->chain_id, -1);
        // The sharers go in as first fit would have put them.
        o->get_dsp_floorplan()[2][1]->macs[1] = record(*o, "z");
        o->get_dsp_floorplan()[2][9]->macs[1] = record(*o, "w");
        record(*o, "z")->has_been_placed = record(*o, "w")->has_been_placed = true;
        EXPECT_TRUE(o->spread_macs(3));
        EXPECT_EQ(where(*o, "z"), "2,1,1");
        EXPECT_EQ(where(*o, "w"), "2,13,0");
    }
}

// The early ways out of work().
TEST_F(KorvaMacMergeOp, WorkWithoutMacsOrSitesOrWithThePlacementAwareMerge)
{
    make_on(one_column_part(2), DEV_FAMILY_VINTREL, T_ENV::small_design);
    KORVA_TEST::debug_on();
    EXPECT_TRUE(op()->work());
    EXPECT_EQ(count_of(debug_texts(), "KORVA_MAC_MERGE: MAC Merging finished with 0 MAC atoms (down from 0)"), 1);
    EXPECT_TRUE(posted_ids().empty());

    struct CASE {
        const char* what;
        const char* setting;
        const char* text;
    };
    const CASE cases[] = {
        {"the placement-aware merge", "use_physical_mac_merge=on",
         "KORVA_MAC_MERGE: Physical MAC merging is ON. Normal merge won't run."},
        {"no DSP location", "korva_max_dsp_locations_to_use=0", "KORVA_MAC_MERGE: Performing MAC Merging."},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        set({c.setting});
        // More MACs than the one site takes: a check or a merge would show.
        make_on(one_column_part(1), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) {
            for (int k = 0; k < 3; ++k) plain_mac(b, "m" + std::to_string(k));
        });
        KORVA_TEST::debug_on();
        const std::string before = HOST::cdb_dump_netlist(netlist());
        EXPECT_TRUE(op()->work());
        EXPECT_EQ(HOST::cdb_dump_netlist(netlist()), before);
        EXPECT_TRUE(posted_ids().empty());
        EXPECT_EQ(count_of(debug_texts(), c.text), 1);
        for (const std::string& l : debug_texts()) EXPECT_EQ(l.find("finished with"), std::string::npos) << l;
    }
}

// Each failing floorplan: its messages, the numbers and the names.
TEST_F(KorvaMacMergeOp, CheckFloorplanPostsTheFailingTest)
{
    using R = HOST::DESIGN_REGION;
    struct CASE {
        const char* what;
        DEV_PART_ENUM part;
        const char* setting;
        std::vector<R> regions;
        std::vector<std::pair<std::string, int>> at;   // MAC, row
        int used;
        std::vector<uint32_t> ids;
        std::string text;                // part of the first message's text
        std::vector<std::string> subs;   // its sub-messages, when checked
    };
    const auto design = [](NETLIST_BUILDER& b) {
        // p0, p1: plain; q0 -> q1 -> q2: a scan chain; f0..f2: floating point.
        plain_mac(b, "p0");
        plain_mac(b, "p1");
        CDB_ATOM_NODE* q0 = plain_mac(b, "q0");
        CDB_ATOM_NODE* q1 = plain_mac(b, "q1");
        CDB_ATOM_NODE* q2 = plain_mac(b, "q2");
        link(b, q0, q1);
        link(b, q1, q2);
        for (int k = 0; k < 3; ++k) fp_mac(b, "f" + std::to_string(k));
    };
    const std::vector<std::string> chain = {node("q0"), node("q1"), node("q2")};
    const std::vector<std::pair<std::string, int>> three_fp = {{"f0", 1}, {"f1", 5}, {"f2", 9}};
    const std::vector<std::pair<std::string, int>> three_q = {{"q0", 1}, {"q1", 5}, {"q2", 13}};
    const CASE cases[] = {
        // The sites against the capped location count report that pair,
        // not the virtual count (8).
        {"sites over the cap", one_column_part(4), "korva_max_dsp_locations_to_use=2", {}, three_fp, 3,
         {ID_TOO_MANY_MAC_BLOCKS}, "uses 3 DSP blocks, but only 2", {}},
        {"sites equal to the cap", one_column_part(4), "korva_max_dsp_locations_to_use=3", {}, three_fp, 3, {}, "", {}},
        {"usage over the virtual count", one_column_part(4, -1, 2), nullptr, {}, three_fp, 3,
         {ID_TOO_MANY_MAC_BLOCKS}, "uses 3 DSP blocks, but only 2", {}},
        {"two sharers count once as a site, twice in the usage", one_column_part(4, -1, 2), nullptr, {},
         {{"f0", 1}, {"p0", 5}, {"p1", 5}}, 2, {}, "", {}},
        // Address row 9 of 18 rows: max(8, 7) / 4 = 2 sites.
        {"chain longer than the address row allows", one_column_part(4, 9), nullptr, {}, three_q, 3,
         {ID_CHAIN_TOO_LONG}, "chain of length 3. Maximum allowed DSP chain length on the current device is 2", chain},
        {"a chain as long as allowed", one_column_part(4, 9), nullptr, {}, {{"q0", 1}, {"q1", 13}}, 2, {}, "", {}},
        {"the same chain without an address row", one_column_part(4), nullptr, {}, three_q, 3, {}, "", {}},
        {"a chain error, and the totals still run", one_column_part(4, 9), "korva_max_dsp_locations_to_use=2", {},
         three_q, 3, {ID_CHAIN_TOO_LONG, ID_TOO_MANY_MAC_BLOCKS}, "length 3", chain},
        // Address row 5 splits the region's rows 1 to 8 into runs of one.
        {"chain longer than its region's run", one_column_part(4, 5), nullptr,
         {R{"r", {{2, 1, 2, 8}}, {"q0", "q1"}, false}}, {{"q0", 1}, {"q1", 5}}, 2, {ID_CHAIN_TOO_LONG_FOR_PMR},
         "requires 2 contiguous DSP locations. These DSP nodes are constrained to the Perimark region r, where "
         "the longest contiguous group of DSP locations has length 1", {}},
        {"after a chain error the region pass does not run", one_column_part(4, 5), nullptr,
         {R{"r", {{2, 1, 2, 8}}, {"q0", "q1"}, false}, R{"s", {{2, 9, 2, 13}}, {"f0", "f1"}, false}},
         {{"q0", 1}, {"q1", 5}, {"f0", 9}, {"f1", 13}}, 4, {ID_CHAIN_TOO_LONG_FOR_PMR}, "", {}},
        {"chain over two regions: a warning only", one_column_part(4), nullptr,
         {R{"r", {{2, 1, 2, 4}}, {"q0"}, false}, R{"s", {{2, 5, 2, 8}}, {"q1"}, false}}, {{"q0", 1}, {"q1", 5}, {"q2", 9}},
         3, {ID_CHAIN_SPANS_PMRS}, "length 3", chain},
        // Sites are counted whole from the box's bottom row: rows 1 to 5
        // count one, although the second site starts at row 5.
        {"more MACs than the region's sites", one_column_part(4), nullptr,
         {R{"r", {{2, 1, 2, 5}}, {"f0", "f1"}, false}}, {{"f0", 1}, {"f1", 5}}, 2, {ID_TOO_MANY_DSPS_IN_PMR},
         "2 DSP", {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        if (c.setting) set({c.setting});
        make_on(c.part, DEV_FAMILY_VINTREL, design, c.regions);
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        put(*o, c.at);
        int used = -1;
        const bool fits = o->check_floorplan(&used);
        EXPECT_EQ(fits, c.ids.empty() || c.ids == std::vector<uint32_t>{ID_CHAIN_SPANS_PMRS});
        EXPECT_EQ(used, c.used);
        ASSERT_EQ(posted_ids(), c.ids);
        if (c.ids.empty()) continue;
        const HOST::CAPTURED_MESSAGE m = HOST::msg_captured()[0];
        EXPECT_NE(m.text.find(c.text), std::string::npos) << m.text;
        if (!c.subs.empty()) {
            EXPECT_EQ(subs_of(m), c.subs);
        }
    }
}

// The region errors carry the region's sites as chip areas, then the
// sub-message naming the region, then the MACs.
TEST_F(KorvaMacMergeOp, RegionErrorsCarryTheRegionsSites)
{
    struct CASE {
        const char* what;
        DEV_PART_ENUM part;
        int top;   // of the region's rows, from row 1
        std::vector<std::string> members;
        uint32_t id;
        const char* title;
    };
    const CASE cases[] = {
        {"chain", one_column_part(4, 5), 8, {"q0", "q1"}, ID_CHAIN_TOO_LONG_FOR_PMR,
         "DSP locations in Perimark region \"r\""},
        {"capacity", one_column_part(4), 5, {"f0", "f1"}, ID_TOO_MANY_DSPS_IN_PMR, "DSP locations in PMR \"r\""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make_on(
            c.part, DEV_FAMILY_VINTREL,
            [](NETLIST_BUILDER& b) {
                CDB_ATOM_NODE* q0 = plain_mac(b, "q0");
                CDB_ATOM_NODE* q1 = plain_mac(b, "q1");
                link(b, q0, q1);
                fp_mac(b, "f0");
                fp_mac(b, "f1");
            },
            {HOST::DESIGN_REGION{"r", {{2, 1, 2, c.top}}, c.members, false}});
        std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
        put(*o, {{c.members[0], 1}, {c.members[1], 5}});
        int used = 0;
        EXPECT_FALSE(o->check_floorplan(&used));
        ASSERT_EQ(posted_ids(), std::vector<uint32_t>{c.id});
        const HOST::CAPTURED_MESSAGE m = HOST::msg_captured()[0];
        EXPECT_NE(m.text.find("region r"), std::string::npos) << m.text;
        ASSERT_EQ(m.locations.size(), 1u);
        EXPECT_EQ(m.locations[0].title, c.title);
        ASSERT_EQ(m.locations[0].items.size(), 1u);
        const HOST::CAPTURED_LOCATION& area = m.locations[0].items[0];
        EXPECT_EQ(area.kind, HOST::CAPTURED_LOCATION::CHIP_AREA);
        EXPECT_EQ((std::vector<int>{area.area[0], area.area[1], area.area[2], area.area[3]}),
                  (std::vector<int>{2, 1, 2, c.top}));
        const std::vector<std::string> subs = subs_of(m);
        ASSERT_EQ(subs.size(), 3u);
        EXPECT_NE(subs[0].find("contained in Perimark region \"r\""), std::string::npos) << subs[0];
        EXPECT_EQ(std::vector<std::string>(subs.begin() + 1, subs.end()),
                  (std::vector<std::string>{node(c.members[0]), node(c.members[1])}));
    }
}

// Node lists stop at the threshold and count the rest.
TEST_F(KorvaMacMergeOp, NodeListsStopAtTheThreshold)
{
    struct CASE {
        int threshold;
        int unplaced;
        int names;
        int omitted;   // 0: no omitted-names sub-message
    };
    const CASE cases[] = {{10, 10, 10, 0}, {10, 11, 10, 1}, {1, 2, 1, 1}, {0, 3, 0, 3}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " with " + std::to_string(c.unplaced));
        HOST::cfg_reset();
        set({"korva_max_dsps_to_list_in_errors=" + std::to_string(c.threshold)});
        // One floating-point MAC fills the one site; the rest find none.
        make_on(one_column_part(1), DEV_FAMILY_VINTREL, [&c](NETLIST_BUILDER& b) {
            for (int k = 0; k <= c.unplaced; ++k) fp_mac(b, "f" + std::to_string(100 + k));
        });
        EXPECT_FALSE(op()->work());
        ASSERT_EQ(posted_ids(), std::vector<uint32_t>{ID_COULD_NOT_PLACE});
        const HOST::CAPTURED_MESSAGE m = HOST::msg_captured()[0];
        EXPECT_NE(m.text.find("following " + std::to_string(c.unplaced) + " DSP"), std::string::npos) << m.text;
        std::vector<std::string> expected;
        for (int k = 1; k <= c.names; ++k) expected.push_back(node("f" + std::to_string(100 + k)));
        if (c.omitted) expected.push_back(omitted(c.omitted));
        EXPECT_EQ(subs_of(m), expected);
        if (c.names > 0) {
            EXPECT_EQ(m.sub_messages[0].id, ID_ATOM_NAME);
        }
    }
}

TEST_F(KorvaMacMergeOp, RegionCapacityAndLongestRunFromTheBoxes)
{
    struct CASE {
        const char* what;
        std::vector<KORVA_MAC_BOX> boxes;
        int site_height;
        int address_row;
        int capacity;
        int longest;
    };
    const CASE cases[] = {
        {"rows 0 to 9", {KORVA_MAC_BOX(3, 0, 3, 9)}, 1, -1, 10, 10},
        // The run above the row counts rows A + 1 to 9 less one.
        {"address row at 4", {KORVA_MAC_BOX(3, 0, 3, 9)}, 1, 4, 10, 4},
        {"address row at 2", {KORVA_MAC_BOX(3, 0, 3, 9)}, 1, 2, 10, 6},
        {"address row outside the box", {KORVA_MAC_BOX(3, 0, 3, 9)}, 1, 12, 10, 10},
        {"boxes add up, the longer run wins", {KORVA_MAC_BOX(3, 0, 3, 3), KORVA_MAC_BOX(5, 4, 5, 15)}, 4, -1, 4, 3},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        int capacity = -1, longest = -1;
        KORVA_MAC_MERGE_OP::pmr_dsp_capacity_of(c.boxes, c.site_height, c.address_row, capacity, longest);
        EXPECT_EQ(capacity, c.capacity);
        EXPECT_EQ(longest, c.longest);
    }
    EXPECT_EQ(KORVA_MAC_MERGE_OP::max_chain_length(20, 5, 1), 13);
    EXPECT_EQ(KORVA_MAC_MERGE_OP::max_chain_length(20, -1, 1), 20);
    EXPECT_EQ(KORVA_MAC_MERGE_OP::max_chain_length(18, 9, 4), 2);
    int capacity = 0, longest = 0;
    EXPECT_NE(internal_error_of([&] {
                  KORVA_MAC_MERGE_OP::pmr_dsp_capacity_of({KORVA_MAC_BOX(1, 0, 2, 3)}, 1, -1, capacity, longest);
              }).find("bbox.get_width(0) == 1"),
              std::string::npos);

    // A floating region holds every DSP site of the die.
    make_on(
        one_column_part(4), DEV_FAMILY_VINTREL, [](NETLIST_BUILDER& b) { plain_mac(b, "m"); },
        {HOST::DESIGN_REGION{"float", {{0, 0, 1, 1}}, {"m"}, true}});
    std::unique_ptr<KORVA_MAC_MERGE_OP> o = op();
    o->gather_mac_info();
    o->get_pmr_dsp_capacity(0, capacity, longest);
    EXPECT_EQ(capacity, 4);
    EXPECT_EQ(longest, 4);
}

// The shared design's two multipliers on the small part of each family:
// with one DSP location allowed they become one atom whose two results
// drive what the two drove; with two nothing changes.
TEST_F(KorvaMacMergeOp, Mul2MergesIntoOneBlockWhenOnlyOneSiteIsAllowed)
{
    SKIP_WITHOUT_DESIGNS();
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_GORSEL, DEV_FAMILY_SELVANECREST})
        for (int cap : {1, 2}) {
            SCOPED_TRACE(std::string(family_name(family)) + ", cap " + std::to_string(cap));
            HOST::cfg_reset();
            HOST::rdb_reset();
            set({"korva_max_dsp_locations_to_use=" + std::to_string(cap)});
            std::string error;
            ASSERT_TRUE(HOST::load_design(TEST::design_path("mul2.json"), error)) << error;
            const DEV_PART_ENUM part = T_ENV::small_part(family);
            ASSERT_TRUE(DMGR_UTILITY::create_device(part));
            auto cmp = std::make_unique<CMP_FACADE>(part);
            auto e = std::make_unique<FITCC_ENV>(cmp.get(), 0, fsac_device_factory_fn);
            CDB_ATOM_NETLIST& n = *e->get_atom_netlist();
            const std::unique_ptr<CDB_ATOM_NETLIST> before = n.clone();
            const std::vector<std::string> names = macs_of(n);
            ASSERT_EQ(names.size(), 2u);
            std::map<std::string, std::vector<std::vector<std::string>>> results;
            for (const std::string& m : names)
                results[m] = sinks(HOST::cdb_find_atom_by_name(n, m), DB_OPORT_MAC_RESULTA, 37);
            {
                KORVA_MAC_MERGE_OP o(e.get(), false);
                EXPECT_TRUE(o.work());
            }
            const std::vector<std::string> left = macs_of(n);
            if (cap == 2) {
                EXPECT_EQ(left, names);
            } else {
                ASSERT_EQ(left.size(), 1u);
                const std::string absorbed = left[0] == names[0] ? names[1] : names[0];
                CDB_ATOM_NODE* kept = HOST::cdb_find_atom_by_name(n, left[0]);
                EXPECT_EQ(sinks(kept, DB_OPORT_MAC_RESULTA, 37), results[left[0]]);
                EXPECT_EQ(sinks(kept, DB_OPORT_MAC_RESULTB, 37), results[absorbed]);
            }
            EXPECT_TRUE(same_function(*before, n));
            e.reset();
            cmp.reset();
            HOST::yhd_reset();
            HOST::clear_current_design();
        }
}

// A third multiplier added to the loaded design, with one DSP location
// allowed: two share the first site, the third takes a second one, which
// is one more than allowed, and the placement stage's DSP step fails with
// nothing merged.
TEST_F(KorvaMacMergeOp, AThirdMultiplierOverTheCapFailsThePlacementStage)
{
    SKIP_WITHOUT_DESIGNS();
    set({"korva_max_dsp_locations_to_use=1"});
    m_util.reset();
    m_env.reset();
    m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_GORSEL), T_ENV::FROM_FILE{TEST::design_path("mul2.json")});
    CDB_ATOM_NETLIST& n = netlist();
    NETLIST_BUILDER b(&n, n.get_namespace(), nullptr);
    plain_mac(b, "third");
    const std::vector<std::string> before = macs();
    ASSERT_EQ(before.size(), 3u);
    KORVA_TEST::clear_records();
    KORVA_EXPERT* expert = KORVA_EXPERT::create(m_env->cmp(), m_env->env());
    EXPECT_FALSE(expert->merge_macs());
    KORVA_EXPERT::destroy();
    ASSERT_EQ(posted_ids(), std::vector<uint32_t>{ID_TOO_MANY_MAC_BLOCKS});
    EXPECT_NE(HOST::msg_captured()[0].text.find("uses 2 DSP blocks, but only 1"), std::string::npos)
        << HOST::msg_captured()[0].text;
    EXPECT_EQ(macs(), before);
}

} // namespace

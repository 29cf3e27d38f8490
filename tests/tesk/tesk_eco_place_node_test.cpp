// Where a node could go: the clock diagnosis from designed clock-region
// layouts, the failure tally, the grid enumeration on crc32 checked
// against independent trials and the host's call journal, and the
// pipeline-register sites of a register carried on the routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_re_routing_sys.h"
#include "place/place.h"
#include "route/route.h"
#include "dygr_die_info.h"
#include "h/tesk_eco_place_node.h"
#include "lchip_tepi_manager.h"
#include "sta_analysis.h"
#include "h/tesk_eco_vcm_timing.h"
#include "h/tesk_eco_vcm.h"
#include "tesk/tesk_eco_vcm_fixture.h"

namespace {

using BOX = TESK_BOX;
using F = VCM_FIND_LOC_STATUS;
using I = VCM_IMPLEMENT_STATUS;
using BUILDER = HOST::NETLIST_BUILDER;

// A connection class that is none of the ordinary routed ones.
constexpr uint8_t GLOBAL_CLASS = 2;

// Two clock pins c1 and c2; register "r" clocked by c1 with c2 on its
// clear, both global; register "plain" with ordinary inputs; LUT "l".
void two_clock_design(BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* c1 = b.input("c1");
    CDB_ATOM_NODE* c2 = b.input("c2");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_FF* r = b.reg("r", b.out(l), b.out(c1));
    BUILDER::connect(b.out(c2), BUILDER::in(r, DB_IPORT_ACLR));
    CDB_ATOM_MUTATOR::set_connection_kind(BUILDER::in(r, DB_IPORT_CLK), GLOBAL_CLASS);
    CDB_ATOM_MUTATOR::set_connection_kind(BUILDER::in(r, DB_IPORT_ACLR), GLOBAL_CLASS);
    CDB_ATOM_FF* plain = b.reg("plain", b.out(l), b.out(c1));
    b.output("q", b.out(r));
    b.output("p", b.out(plain));
}

class PlaceNodeClock : public TESK_TEST::ECO_VCM_TEST {
protected:
    void SetUp() override
    {
        ECO_VCM_TEST::SetUp();
        // The default part has sectors in two rows and columns at least.
        m_env.reset(new T_ENV(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL), two_clock_design));
        ASSERT_NO_FATAL_FAILURE(enter("routed"));
        const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        m_info = die->get_place_info()->get_clock_region_info();
        const std::vector<DYGR_CLOCK_REGION>& sectors =
            m_info->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_SECTOR);
        ASSERT_GE(m_info->m_sectors_x, 2);
        ASSERT_GE(sectors.size(), 2u * static_cast<size_t>(m_info->m_sectors_x)) << "two rows of sectors";
        for (const DYGR_CLOCK_REGION& s : sectors)
            m_boxes.emplace_back(s.get_lower_left_corner().x, s.get_lower_left_corner().y, s.get_upper_right_corner().x,
                                 s.get_upper_right_corner().y);
        // One sector clock per sector.
        const DYGR_ROUTE_INFO& route = *die->get_route_info();
        m_sector_clock.assign(sectors.size(), DEV_ILLEGAL_GLOBAL_ID);
        for (uint32_t gid : route.gids(DEV_ELEMENT_SECTOR_CLK)) {
            const int64_t xy = route.get_location(gid, 0);
            const int s = m_info->get_sector_of(static_cast<int>(xy & 0xFFFFFFFF), static_cast<int>(xy >> 32));
            if (s >= 0 && m_sector_clock[static_cast<size_t>(s)] == DEV_ILLEGAL_GLOBAL_ID)
                m_sector_clock[static_cast<size_t>(s)] = gid;
        }
        for (uint32_t g : m_sector_clock) ASSERT_NE(g, DEV_ILLEGAL_GLOBAL_ID);
        if (!routing().get_atom_netlist()) routing().attach_atom_netlist(&netlist());
    }

    // Routes the two clocks through the sector clocks of the listed sectors
    // only (none: not on the clock network).
    void route_clocks(const std::vector<int>& c1, const std::vector<int>& c2)
    {
        routing().clear();
        CDB_RE_ROUTING_MODIFIER m(routing(), "test");
        const std::pair<const char*, const std::vector<int>*> clocks[] = {{"c1~ibuf", &c1}, {"c2~ibuf", &c2}};
        for (const auto& c : clocks) {
            if (c.second->empty()) continue;
            const int root = m.insert_source(BUILDER::out(T_ENV::atom(c.first))).first;
            for (int s : *c.second) m.append_child(root, m_sector_clock[static_cast<size_t>(s)] & ~CDB_RE_ROUTING_GID_BIT);
        }
    }
    // The sector at sector column sx, row sy.
    int sector(int sx, int sy) const { return sy * m_info->m_sectors_x + sx; }
    // The first grid point of a sector, as a box.
    BOX point_in(int s) const
    {
        const BOX& b = m_boxes[static_cast<size_t>(s)];
        return BOX(b.get_min_point(), b.get_min_point());
    }

    const DYGR_CLOCK_REGION_INFO* m_info = nullptr;
    std::vector<BOX> m_boxes;
    std::vector<uint32_t> m_sector_clock;
};

// One table of region layouts: the kinds, and the regions kinds 1 and 2
// name (kind 2 keeps the order of the first input's regions).
TEST_F(PlaceNodeClock, KindsFromTheIntersectedRegionsOfTheGlobalInputs)
{
    const int s00 = sector(0, 0), s10 = sector(1, 0), s01 = sector(0, 1), s11 = sector(1, 1);
    const BOX& b00 = m_boxes[static_cast<size_t>(s00)];
    const BOX& b11 = m_boxes[static_cast<size_t>(s11)];
    const BOX b10 = m_boxes[static_cast<size_t>(s10)];
    struct CASE {
        const char* name;
        std::vector<int> c1, c2;
        const char* node;
        BOX box;
        int32_t kind;
        std::vector<BOX> regions;
    };
    const CASE cases[] = {
        {"regions without a common part", {s00}, {s10}, "r", point_in(s00), CLOCK_FAILURE::NON_OVERLAPPING_REGIONS, {}},
        {"the first global input has no region", {}, {s00}, "r", point_in(s00), CLOCK_FAILURE::NON_OVERLAPPING_REGIONS,
         {}},
        {"box outside the bounding box", {s00}, {s00, s01}, "r", point_in(s11), CLOCK_FAILURE::OUTSIDE_REGION, {b00}},
        {"box inside the bounding box, outside every region", {s00, s10, s11}, {s11, s00}, "r", point_in(s10),
         CLOCK_FAILURE::OUTSIDE_REGIONS, {b00, b11}},
        {"box meeting a region", {s00, s10}, {s10}, "r", b10, CLOCK_FAILURE::ROW_LEGALITY, {}},
        {"register without a global input", {s00}, {s00}, "plain", point_in(s11), CLOCK_FAILURE::CLOCK_LEGALITY, {}},
        {"not a register", {s00}, {s00}, "l", point_in(s11), CLOCK_FAILURE::CLOCK_LEGALITY, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        route_clocks(c.c1, c.c2);
        const CLOCK_FAILURE f = get_clock_failure(T_ENV::atom(c.node), c.box);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.regions, c.regions);
    }
}

// The tally counts every failure by its pair, clock failures also by kind
// with the regions of the first of a kind; successes are not counted.
TEST_F(PlaceNodeClock, TallyKeepsTheFirstRegionsOfAKind)
{
    const int s00 = sector(0, 0), s10 = sector(1, 0), s11 = sector(1, 1);
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    PLACE_FAILURE_COUNTER counter(r);
    const VCM_FIND_LOC_RESULT clock_failure{VCM::UNPLACED, {F::CLOCK_LEGALITY, I::OK}};
    route_clocks({s00}, {s00});
    counter(clock_failure, point_in(s11)); // kind 1 with the region of s00
    route_clocks({s10}, {s10});
    counter(clock_failure, point_in(s11)); // kind 1 with the region of s10
    counter(clock_failure, point_in(s10)); // kind 3
    counter(VCM_FIND_LOC_RESULT{12, {F::SUCCESS, I::OK}}, point_in(s10));
    counter(VCM_FIND_LOC_RESULT{VCM::UNPLACED, {F::SUCCESS, I::OK}}, point_in(s10)); // found nothing
    counter(VCM_FIND_LOC_RESULT{7, {F::IMPLEMENT, I::NO_ROUTE}}, point_in(s10));

    std::map<std::pair<int, int>, int32_t> status;
    for (const auto& e : counter.status) status[{static_cast<int>(e.first.first), static_cast<int>(e.first.second)}] = e.second;
    EXPECT_EQ(status, (std::map<std::pair<int, int>, int32_t>{{{2, 11}, 3}, {{8, 4}, 1}, {{9, 11}, 1}}));
    ASSERT_EQ(counter.clock.size(), 2u);
    const auto one = counter.clock.find(CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGION));
    ASSERT_NE(one, counter.clock.end());
    EXPECT_EQ(one->second, 2);
    EXPECT_EQ(one->first.regions, std::vector<BOX>{m_boxes[static_cast<size_t>(s00)]});
    const auto three = counter.clock.find(CLOCK_FAILURE(CLOCK_FAILURE::ROW_LEGALITY));
    ASSERT_NE(three, counter.clock.end());
    EXPECT_EQ(three->second, 1);
}

// crc32 placed, routed and timed in ECO mode; the node under test is its
// first register. Some tests add a copy of it, unplaced, through the engine:
// another modified node that the enumerations must leave unplaced.
class PlaceNodeCrc32 : public TESK_TEST::ECO_VCM_TEST {
protected:
    void SetUp() override
    {
        ECO_VCM_TEST::SetUp();
        SKIP_WITHOUT_DESIGNS();
        ASSERT_NO_FATAL_FAILURE(load_crc32());
        ASSERT_EQ(eco({"enable_idat"}), TCL_OK);
        ASSERT_EQ(eco({"full_update_timing"}), TCL_OK) << result();
        const std::vector<CDB_ATOM_NODE*> regs = placed_atoms<CDB_ATOM_FF>();
        ASSERT_FALSE(regs.empty());
        m_node = regs.front();
        // Its clock rides the clock network: a global-signal input.
        CDB_ATOM_MUTATOR::set_connection_kind(m_node->get_input_term_by_type(DB_IPORT_CLK), GLOBAL_CLASS);
        HOST::journal_clear();
    }
    // Adds the extra register, unplaced: a copy of the node, driven as it is.
    void add_extra()
    {
        m_extra = TESK_ECO_VCM_IMPL::get()->m_vcm->duplicate_atom(m_node, nullptr, DEV_PHYS_IMPL_ALE_FF);
        ASSERT_NE(m_extra, nullptr);
        ASSERT_EQ(m_extra->get_location_index(), VCM::UNPLACED);
        ASSERT_NE(TESK_ECO_VCM::get_unplaced_atoms(), std::vector<CDB_ATOM_NODE*>{}) << "a modified node";
    }
    // The one routed region of the node's clock (it ends inside the grid).
    BOX clock_region() const
    {
        const CDB_ATOM_OTERM* clock = m_node->get_input_term_by_type(DB_IPORT_CLK)->get_source(CDB_TRAVERSE::FLATTEN);
        const std::vector<BOX> r = TESK_ECO_VCM_IMPL::get()->m_vcm->get_tepi_legality()->get_routed_clock_region(clock);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? BOX() : r.front();
    }

    CDB_ATOM_NODE* m_node = nullptr;
    CDB_ATOM_NODE* m_extra = nullptr;
};

// The grid point of a location name "X<x> Y<y>".
std::pair<int, int> point_of(const std::string& name)
{
    unsigned x = 0, y = 0;
    EXPECT_EQ(std::sscanf(name.c_str(), "X%u Y%u", &x, &y), 2) << name;
    return {static_cast<int>(x), static_cast<int>(y)};
}

// The node's slacks after placing it at the point by hand: the engine's own
// find, move and implement, then the host's analysis; the engine is put
// back.
std::vector<int32_t> independent_trial(CDB_ATOM_NODE* node, std::pair<int, int> xy)
{
    VCM& vcm = *TESK_ECO_VCM_IMPL::get()->m_vcm;
    const uint64_t back = vcm.get_checkpoint_id();
    int tried = 0;
    const VCM_FIND_LOC_RESULT r = vcm.find_location_at_xy(node, xy, &tried);
    EXPECT_EQ(r.status.first, F::SUCCESS);
    EXPECT_TRUE(vcm.set_location(node->get_id(), r.gid));
    VCM_IMPLEMENT_ARGS args;
    args.trial = true;
    EXPECT_TRUE(vcm.implement(args).ok());
    EXPECT_TRUE(sta_full_update_timing(true));
    const std::vector<int32_t> slacks = TESK_ECO_TIMING::get_slack(node);
    vcm.restore_checkpoint(back);
    return slacks;
}

// A 4 by 3 box across the right edge of the node's clock region: two legal
// columns inside, two columns that fail the clock check outside.
TEST_F(PlaceNodeCrc32, TheLegalListIsTrueAndTheDesignIsPutBack)
{
    const BOX region = clock_region();
    const TESK_GRID_POINT min{region.get_max_point()[0] - 1, 1}, max{region.get_max_point()[0] + 2, 3};
    const std::string before = saved();
    const auto found = get_legal_locations(m_node, min, max, VCM_IMPLEMENT_STA_MODE::FULL_ALL_CORNERS);
    EXPECT_EQ(saved(), before) << "netlist, placement and routing as on entry";
    EXPECT_EQ(TESK_ECO_VCM_IMPL::get()->m_vcm->get_implement_sta_option(), VCM_IMPLEMENT_STA_MODE::FULL_ALL_CORNERS);

    ASSERT_EQ(found.first.size(), 6u);
    ASSERT_EQ(found.second.size(), 6u);
    for (const TESK_LOC_SLACK& l : found.first) {
        SCOPED_TRACE(l.location);
        const auto xy = point_of(l.location);
        EXPECT_LE(xy.first, region.get_max_point()[0]);
        const std::vector<int32_t> slacks = independent_trial(m_node, xy);
        EXPECT_EQ(l.slacks, slacks);
        for (int32_t s : l.slacks) EXPECT_NE(s, 2147483647) << "a slack was read";
    }
    for (const TESK_LOC_FAILURE& l : found.second) {
        SCOPED_TRACE(l.location);
        int tried = 0;
        const VCM_FIND_LOC_RESULT r = TESK_ECO_VCM_IMPL::get()->m_vcm->find_location_at_xy(m_node, point_of(l.location), &tried);
        EXPECT_EQ(l.result.status, r.status);
        EXPECT_EQ(l.result.status.first, F::CLOCK_LEGALITY);
        EXPECT_EQ(l.clock_failure.kind, CLOCK_FAILURE::OUTSIDE_REGION);
        EXPECT_EQ(l.clock_failure.regions, std::vector<BOX>{region});
        EXPECT_EQ(l.reason(), l.clock_failure.status_message());
    }
    EXPECT_EQ(saved(), before) << "the checks put it back too";
}

// The journal of the trials: x in the outer loop, a restore after every
// point, the entry mode until the first legal point, mode 1 after it, the
// caller's mode at the end. The first implement fails (injected), so the
// first legal point is the second one.
TEST_F(PlaceNodeCrc32, TrialOrderAndTimingModes)
{
    const BOX region = clock_region();
    const int x0 = region.get_max_point()[0] - 1;
    const uint32_t id = m_node->get_id();
    VCM& vcm = *TESK_ECO_VCM_IMPL::get()->m_vcm;
    ASSERT_EQ(vcm.get_implement_sta_option(), VCM_IMPLEMENT_STA_MODE::FULL);
    HOST::fault_inject_counted("VCM::implement", 1, static_cast<int>(I::NO_ROUTE));
    HOST::journal_clear();
    const auto found = get_legal_locations(m_node, {static_cast<uint32_t>(x0), 1}, {static_cast<uint32_t>(x0 + 1), 2},
                                           VCM_IMPLEMENT_STA_MODE::OFF);
    auto find = [id](int x, int y) {
        return "VCM::find_location_at_xy(" + std::to_string(id) + ", " + std::to_string(x) + ", " + std::to_string(y) + ")";
    };
    auto implement = [](int mode) { return "VCM::implement(true, false, true, " + std::to_string(mode) + ", false)"; };
    const std::string restore = "VCM::restore_checkpoint", mode_1 = "VCM::set_implement_sta_option(1)";
    std::vector<std::string> want = {
        find(x0, 1), implement(3), "VCM::implement(FAILED)", restore,            // no route: illegal
        find(x0, 2), implement(3), mode_1, restore,                              // the first legal point
        find(x0 + 1, 1), implement(1), mode_1, restore,
        find(x0 + 1, 2), implement(1), mode_1, restore,
        "VCM::set_implement_sta_option(0)"};
    std::vector<std::string> got;
    for (const std::string& line :
         HOST::journal_filtered({"VCM::find_location_at_xy", "VCM::implement", "VCM::set_implement_sta_option",
                                 "VCM::restore_checkpoint"})) {
        const bool prefix_only = line.rfind(restore, 0) == 0 || line.rfind("VCM::implement(FAILED)", 0) == 0;
        got.push_back(prefix_only ? line.substr(0, line.find('(')) + (line.rfind("VCM::implement(FAILED)", 0) == 0 ? "(FAILED)" : "")
                                  : line);
    }
    EXPECT_EQ(got, want);
    ASSERT_EQ(found.second.size(), 1u);
    EXPECT_EQ(found.second[0].location, "X" + std::to_string(x0) + " Y1");
    EXPECT_EQ(found.second[0].result.status, (VCM_STATUS_PAIR{F::IMPLEMENT, I::NO_ROUTE}));
    EXPECT_EQ(found.second[0].reason(), "no-route");
    ASSERT_EQ(found.first.size(), 3u);
    EXPECT_EQ(found.first[0].location, "X" + std::to_string(x0) + " Y2");

    // A refused move reads as no empty location, with implement status 11.
    HOST::fault_inject_counted("VCM::set_location", 1, 0);
    const auto refused = get_legal_locations(m_node, {static_cast<uint32_t>(x0), 1}, {static_cast<uint32_t>(x0), 1},
                                             VCM_IMPLEMENT_STA_MODE::FULL);
    ASSERT_EQ(refused.second.size(), 1u);
    EXPECT_EQ(refused.second[0].result.status, (VCM_STATUS_PAIR{F::NO_EMPTY_LOCATION, I::OK}));
    EXPECT_EQ(refused.second[0].reason(), "no empty location found");
    EXPECT_EQ(refused.second[0].clock_failure.kind, CLOCK_FAILURE::CLOCK_LEGALITY);

    // A box whose minimum passes its maximum tries nothing and still sets the mode.
    HOST::journal_clear();
    const auto none = get_legal_locations(m_node, {5, 1}, {4, 9}, VCM_IMPLEMENT_STA_MODE::SETUP);
    EXPECT_TRUE(none.first.empty() && none.second.empty());
    EXPECT_EQ(HOST::journal_filtered({"VCM::find_location_at_xy", "VCM::implement", "VCM::set_implement_sta_option",
                                      "VCM::restore_checkpoint"}),
              std::vector<std::string>{mode_1});
}

// Another modified node left unplaced: the trials leave it out instead of
// deferring, so the list is the one without it, and it stays unplaced.
TEST_F(PlaceNodeCrc32, AnotherUnplacedNodeChangesNothing)
{
    const BOX region = clock_region();
    const TESK_GRID_POINT min{region.get_max_point()[0] - 1, 1}, max{region.get_max_point()[0] + 2, 3};
    const auto alone = get_legal_locations(m_node, min, max, VCM_IMPLEMENT_STA_MODE::FULL);
    ASSERT_NO_FATAL_FAILURE(add_extra());
    HOST::journal_clear();
    const auto with_extra = get_legal_locations(m_node, min, max, VCM_IMPLEMENT_STA_MODE::FULL);
    ASSERT_EQ(with_extra.first.size(), alone.first.size());
    for (size_t k = 0; k < alone.first.size(); ++k) {
        EXPECT_EQ(with_extra.first[k].location, alone.first[k].location);
        EXPECT_EQ(with_extra.first[k].slacks, alone.first[k].slacks) << alone.first[k].location;
    }
    ASSERT_EQ(with_extra.second.size(), alone.second.size());
    for (size_t k = 0; k < alone.second.size(); ++k)
        EXPECT_EQ(with_extra.second[k].result.status, alone.second[k].result.status) << alone.second[k].location;
    // Every trial implements with the trial option, and none fails.
    const std::vector<std::string> implements = HOST::journal_filtered({"VCM::implement"});
    EXPECT_EQ(implements.size(), alone.first.size());
    for (const std::string& line : implements) EXPECT_EQ(line.rfind("VCM::implement(true, false, true,", 0), 0u) << line;
    EXPECT_EQ(m_extra->get_location_index(), VCM::UNPLACED);
}

// crc32 with one register carried on the routing: a register, without its
// reset, is made a pipeline register before routing, the router carries it on the
// site of a wire of its data net, and it is placed on that site.
class PlaceNodeTepi : public TESK_TEST::ECO_VCM_TEST {
protected:
    void SetUp() override
    {
        ECO_VCM_TEST::SetUp();
        SKIP_WITHOUT_DESIGNS();
        // The first register, in netlist order, that the router can carry.
        DYGR_DIE_INFO* die = nullptr;
        std::string why;
        for (size_t k = 0; k < 16 && !m_node; ++k) {
            m_env.reset();
            m_env.reset(new T_ENV(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL),
                                  T_ENV::FROM_FILE{TEST::design_path("crc32.json")}));
            die = DMGR_UTILITY::get_current_device()->get_die_info();
            const HOST::PLACER_RESULT placed = HOST::place_design(netlist(), *die);
            ASSERT_TRUE(placed.ok) << placed.error;
            const std::vector<CDB_ATOM_NODE*> regs = placed_atoms<CDB_ATOM_FF>();
            if (k >= regs.size()) break;
            CDB_ATOM_NODE* r = regs[k];
            // A pipeline register takes its data and clock only: the reset goes.
            for (CDB_ATOM_ITERM* t : r->iterms())
                if (t->get_port_type() != DB_IPORT_D && t->get_port_type() != DB_IPORT_CLK && t->has_source())
                    CDB_ATOM_MUTATOR::disconnect(t);
            CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
            CDB_ATOM_MUTATOR::set_location(r, 0, VCM::UNPLACED);
            routing().clear();
            routing().attach_atom_netlist(&netlist());
            const HOST::ROUTER_RESULT routed = HOST::route_design(netlist(), *die, routing());
            if (routed.ok) m_node = r;
            else why = routed.summary();
        }
        ASSERT_NE(m_node, nullptr) << why;
        const int leaf = data_leaf();
        ASSERT_GE(leaf, 0);
        const uint32_t wire = cdb_re_routing_gid(routing().get_payload(routing().get_parent(leaf)));
        const uint32_t site = route().get_tepi_site_gid(wire);
        ASSERT_NE(site, DEV_ILLEGAL_GLOBAL_ID);
        CDB_ATOM_MUTATOR::set_location(m_node, static_cast<uint16_t>(die->get_place_info()->get_element_type(site)), site);
        ASSERT_NO_FATAL_FAILURE(enter("routed"));
        ASSERT_EQ(eco({"enable_idat"}), TCL_OK);
        ASSERT_EQ(eco({"full_update_timing"}), TCL_OK) << result();
        HOST::journal_clear();
    }
    static const DYGR_ROUTE_INFO& route() { return *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info(); }
    int data_leaf() const
    {
        const auto& nodes = routing().get_iterm_mappings(m_node->get_input_term_by_type(DB_IPORT_D));
        return nodes.empty() ? -1 : nodes[0];
    }
    // The sites the register may take on its unbranched stretches, in
    // signal order: from the top of its data net's last unbranched stretch
    // down to its own wire, then from its output down to where its fanouts
    // part. Its own site counts; others when the clock reaches them.
    std::vector<uint32_t> stretch_sites(bool with_downstream = true) const
    {
        const CDB_ATOM_ITERM* clk = m_node->get_input_term_by_type(DB_IPORT_CLK);
        const LCHIP_TEPI_MANAGER& tepi = *TESK_ECO_VCM_IMPL::get()->m_vcm->get_tepi_legality();
        std::vector<int> path{data_leaf()};
        for (int p = routing().get_parent(path.back()); p >= 0 && routing().get_num_children(p) == 1;
             p = routing().get_parent(p))
            path.push_back(p);
        std::reverse(path.begin(), path.end());
        if (with_downstream) {
            int n = routing().get_oterm_mapping(m_node->get_output_term_by_type(DB_OPORT_Q));
            for (; n >= 0 && routing().get_num_children(n) == 1; n = routing().get_first_child(n)) path.push_back(n);
            path.push_back(n);
        }
        std::vector<uint32_t> sites;
        for (int k : path) {
            const CDB_RE_ROUTING_PAYLOAD p = routing().get_payload(k);
            if (!cdb_re_routing_is_routing_element(p)) continue;
            const uint32_t wire = cdb_re_routing_gid(p);
            const uint32_t site = route().get_tepi_site_gid(wire);
            if (site == m_node->get_location_index() ||
                (site != DEV_ILLEGAL_GLOBAL_ID &&
                 tepi.can_place(wire, clk->get_source(CDB_TRAVERSE::FLATTEN), clk->is_inverted(), true).first))
                sites.push_back(site);
        }
        return sites;
    }

    CDB_ATOM_NODE* m_node = nullptr;
};

TEST_F(PlaceNodeTepi, SitesOfTheUnbranchedStretchInSignalOrder)
{
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const std::vector<uint32_t> sites = stretch_sites();
    ASSERT_GE(sites.size(), 2u) << "the fixture's stretch holds two sites at least";
    const std::string before = saved();
    const std::vector<TESK_LOC_SLACK> found = get_legal_tepi_locations(m_node, VCM_IMPLEMENT_STA_MODE::FULL);
    EXPECT_EQ(saved(), before);
    std::vector<std::string> want;
    for (uint32_t s : sites) want.push_back(die->get_gid_name(s));
    std::vector<std::string> got;
    for (const TESK_LOC_SLACK& l : found) got.push_back(l.location);
    EXPECT_EQ(got, want);
    for (size_t k = 0; k < found.size() && k < sites.size(); ++k) {
        SCOPED_TRACE(found[k].location);
        VCM& vcm = *TESK_ECO_VCM_IMPL::get()->m_vcm;
        const uint64_t back = vcm.get_checkpoint_id();
        ASSERT_TRUE(vcm.set_location(m_node->get_id(), sites[k]) || sites[k] == m_node->get_location_index());
        VCM_IMPLEMENT_ARGS args;
        args.trial = true;
        ASSERT_TRUE(vcm.implement(args).ok());
        ASSERT_TRUE(sta_full_update_timing(true));
        EXPECT_EQ(found[k].slacks, TESK_ECO_TIMING::get_slack(m_node));
        vcm.restore_checkpoint(back);
    }
}

// A fanout whose sink has no routing, or whose routing lies in another
// tree, leaves no common stretch: nothing is tried, the mode is untouched.
TEST_F(PlaceNodeTepi, FanoutsThatDoNotMeetGiveNothing)
{
    CDB_ATOM_OTERM* q = m_node->get_output_term_by_type(DB_OPORT_Q);
    CDB_ATOM_NODE* sink = q->get_first_fanout(CDB_TRAVERSE::FLATTEN)->get_my_node();
    // A copy of the first sink reads the register too, unrouted.
    CDB_ATOM_NODE* copy = TESK_ECO_VCM_IMPL::get()->m_vcm->duplicate_atom(sink, nullptr, sink->get_mode());
    ASSERT_NE(copy, nullptr);
    CDB_ATOM_ITERM* second = nullptr;
    for (CDB_ATOM_ITERM* t : copy->iterms())
        if (t->get_source(CDB_TRAVERSE::FLATTEN) == q) second = t;
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(q->get_first_fanout(CDB_TRAVERSE::FLATTEN)->get_my_node(), sink) << "the routed fanout comes first";
    const std::vector<std::string> calls = {"VCM::set_location", "VCM::implement", "VCM::set_implement_sta_option",
                                            "VCM::restore_checkpoint"};
    for (const char* layout : {"the second fanout has no routing", "the second fanout is routed in another tree"}) {
        SCOPED_TRACE(layout);
        if (std::string(layout).find("another tree") != std::string::npos) {
            CDB_RE_ROUTING_MODIFIER m(routing(), "test");
            m.insert_sink(m.insert_virtual_source(), second);
        }
        HOST::journal_clear();
        EXPECT_TRUE(get_legal_tepi_locations(m_node, VCM_IMPLEMENT_STA_MODE::OFF).empty());
        EXPECT_EQ(HOST::journal_filtered(calls), std::vector<std::string>{});
    }
}

// A first fanout without routing skips the downstream walk only: the
// sites towards the driver are still tried.
TEST_F(PlaceNodeTepi, AnUnroutedFirstFanoutLeavesTheUpstreamSites)
{
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const std::vector<uint32_t> upstream = stretch_sites(false);
    ASSERT_FALSE(upstream.empty());
    {
        CDB_RE_ROUTING_MODIFIER m(routing(), "test");
        m.erase(m_node->get_output_term_by_type(DB_OPORT_Q)->get_first_fanout(CDB_TRAVERSE::FLATTEN));
    }
    std::vector<std::string> want;
    for (uint32_t s : upstream) want.push_back(die->get_gid_name(s));
    std::vector<std::string> got;
    for (const TESK_LOC_SLACK& l : get_legal_tepi_locations(m_node, VCM_IMPLEMENT_STA_MODE::FULL)) got.push_back(l.location);
    EXPECT_EQ(got, want);
}

} // namespace

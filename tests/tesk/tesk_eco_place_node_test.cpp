// Where a node could go: the clock diagnosis from designed clock-region
// layouts, the failure tally, the grid enumeration on crc32 checked
// against independent trials and the host's call journal, and the
// pipeline-register sites of a register carried on the routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cdb_re_routing_sys.h"
#include "dygr_die_info.h"
#include "h/tesk_eco_place_node.h"
#include "lchip_tepi_manager.h"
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

} // namespace

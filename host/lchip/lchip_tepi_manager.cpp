// The clock manager of the pipeline-register sites (see h/lchip_tepi_manager.h).
#include "lchip_tepi_manager.h"

#include <algorithm>

#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cdb_chip_db_entry.h"
#include "cut_tepi_util.h"
#include "gen/host_journal.h"
#include "lchip_rowclocks.h"

// Tells whether a site can take a given clock, and checks that the registers placed in such sites
// have one. Site questions go through get_routed_clock_region, which turns the sector clocks in a
// clock's routing tree into boxes, and inside, which tests the site's coordinates against them.
// The boxes are worked out anew for each question, so an answer follows the routing as it stands
// at that moment.
LCHIP_TEPI_MANAGER::LCHIP_TEPI_MANAGER(CDB_CHIP_DB_ENTRY* entry) : m_entry(entry) {}

// Edits no routing; it only counts. A missing netlist fails, while a netlist without such
// registers passes, since nothing is left unclocked.
bool LCHIP_TEPI_MANAGER::commit_clock_routing()
{
    const CDB_ATOM_NETLIST* netlist = m_entry ? m_entry->get_atom_netlist() : nullptr;
    int registers = 0, unclocked = 0;
    if (netlist)
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (a->get_mode() != DEV_PHYS_IMPL_TEPI || !a->is_ff()) continue;
            ++registers;
            const CDB_ATOM_ITERM* clk = a->get_input_term_by_type(DB_IPORT_CLK);
            // A register without a clock pin counts the same as one whose clock pin has no source.
            if (!clk || !clk->get_source(CDB_TRAVERSE::FLATTEN)) ++unclocked;
        }
    HOST::journal("LCHIP_TEPI_MANAGER::commit_clock_routing", registers, unclocked);
    return HOST::verdict("LCHIP_TEPI_MANAGER::commit_clock_routing", netlist != nullptr && unclocked == 0);
}

void lchip_route_rowclocks(CDB_CHIP_DB_ENTRY* entry, bool flag)
{
    HOST::journal("lchip_route_rowclocks", entry ? "entry" : "null", flag);
}

// ---------------------------------------------------------------------------
// Clock regions

LCHIP_TEPI_MANAGER::LCHIP_TEPI_MANAGER(const CDB_RE_ROUTING* routing, const DYGR_DIE_INFO* die)
    : m_entry(nullptr), m_routing(routing), m_die(die)
{
}

// A routing given at construction wins over the entry's. The result is null when there is neither,
// so callers test it.
const CDB_RE_ROUTING* LCHIP_TEPI_MANAGER::routing() const
{
    if (m_routing) return m_routing;
    return m_entry ? m_entry->get_routing() : nullptr;
}

const DYGR_DIE_INFO* LCHIP_TEPI_MANAGER::die() const
{
    if (m_die) return m_die;
    // Looked up on each call, so without a die of its own the manager follows a change of the
    // current device.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device ? device->get_die_info() : nullptr;
}

std::vector<LCHIP_TEPI_MANAGER::BOX> LCHIP_TEPI_MANAGER::get_routed_clock_region(const CDB_ATOM_OTERM* clock) const
{
    std::vector<BOX> boxes;
    const CDB_RE_ROUTING* r = routing();
    const DYGR_DIE_INFO* d = die();
    // -1 stands for a clock without a routing tree and leads to an empty list, which callers read
    // as not routed.
    const int root = r && clock ? r->get_oterm_mapping(clock) : -1;
    if (root >= 0 && d) {
        const DYGR_ROUTE_INFO& route = *d->get_route_info();
        const DYGR_CLOCK_REGION_INFO* regions = d->get_place_info()->get_clock_region_info();
        std::vector<int> sectors;
        std::vector<int> stack{root};
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            // Children are stacked before the node itself is tested, because the continue
            // statements below must skip the node alone and not the branch under it.
            for (int c = r->get_first_child(n); c >= 0; c = r->get_next_sibling(c)) stack.push_back(c);
            const CDB_RE_ROUTING_PAYLOAD p = r->get_payload(n);
            if (!cdb_re_routing_is_routing_element(p)) continue;
            const uint32_t gid = cdb_re_routing_gid(p);
            if (route.get_dev_element_from_gid(gid) != DEV_ELEMENT_SECTOR_CLK) continue;
            const int64_t xy = route.get_location(gid, 0);
            // The location packs x into the low 32 bits and y into the high ones:
            // 0x0000000500000003 gives x 3 and y 5.
            const int sector = regions ? regions->get_sector_of(static_cast<int>(xy & 0xFFFFFFFF), static_cast<int>(xy >> 32)) : -1;
            // Several sector clocks of the tree may lie in one sector, which still yields a single
            // box.
            if (sector >= 0 && std::find(sectors.begin(), sectors.end(), sector) == sectors.end()) sectors.push_back(sector);
        }
        // Makes the order of the boxes follow the sector numbers instead of the order of the walk.
        std::sort(sectors.begin(), sectors.end());
        const auto& list = regions->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_SECTOR);
        for (int s : sectors)
            if (s < static_cast<int>(list.size())) {
                const DYGR_CLOCK_REGION& region = list[static_cast<size_t>(s)];
                boxes.emplace_back(region.get_lower_left_corner().x, region.get_lower_left_corner().y,
                                   region.get_upper_right_corner().x, region.get_upper_right_corner().y);
            }
    }
    HOST::journal("LCHIP_TEPI_MANAGER::get_routed_clock_region", clock ? clock->get_my_node()->get_id() : 0u,
                  boxes.size());
    return boxes;
}

// All four edges belong to a box: one from (2,3) to (5,7) holds (5,7) but not (6,7). An empty
// region holds no point.
bool LCHIP_TEPI_MANAGER::inside(const std::vector<BOX>& region, int x, int y) const
{
    for (const BOX& b : region)
        if (x >= b.get_min_point()[0] && x <= b.get_max_point()[0] && y >= b.get_min_point()[1] &&
            y <= b.get_max_point()[1])
            return true;
    return false;
}

// Gives the first reason that applies, with the tests that need no walk of the routing tree placed
// first. The flag is journaled and has no effect on the answer.
std::pair<bool, std::string> LCHIP_TEPI_MANAGER::can_place(uint32_t gid, const CDB_ATOM_OTERM* clock, bool inverted,
                                                           bool flag) const
{
    HOST::journal("LCHIP_TEPI_MANAGER::can_place", gid, clock ? clock->get_my_node()->get_id() : 0u, inverted, flag);
    std::pair<bool, std::string> answer{false, ""};
    const DYGR_DIE_INFO* d = die();
    const int64_t xy = d && dev_is_routing_gid(gid) ? d->get_route_info()->get_location(gid, 0) : -1;
    const DYGR_PLACE_BLOCK* site = d && !dev_is_routing_gid(gid) ? d->get_place_info()->get_place_block(gid) : nullptr;
    // x stays -1 when neither lookup finds a location, and the x < 0 test below then refuses the
    // site.
    int x = -1, y = -1;
    if (site) x = site->get_x(), y = site->get_y();
    else if (xy != -1) x = static_cast<int>(xy & 0xFFFFFFFF), y = static_cast<int>(xy >> 32);
    if (!CUT_DEV_TEPI_UTIL::is_tepi_gid(gid) || x < 0)
        answer.second = "not a pipeline-register site";
    else if (!clock)
        answer.second = "no clock";
    else if (inverted)
        answer.second = "the pipeline-register clock mux takes no inverted clock";
    else {
        const std::vector<BOX> region = get_routed_clock_region(clock);
        if (region.empty())
            answer.second = "the clock is not routed on the clock network";
        else if (!inside(region, x, y))
            answer.second = "outside the clock's routed region";
        else
            answer.first = true;
    }
    return {HOST::answer("LCHIP_TEPI_MANAGER::can_place", answer.first), answer.second};
}

// More lenient than can_place: a missing atom, clock source or site leaves the answer at yes, and
// so does a clock that is not routed yet. Only a clock with routed boxes that all miss the site
// gives a no.
bool LCHIP_TEPI_MANAGER::supports_core_atom_clock(const CDB_ATOM_NODE* atom, uint32_t gid) const
{
    const CDB_ATOM_ITERM* clk = atom ? atom->get_input_term_by_type(DB_IPORT_CLK) : nullptr;
    const CDB_ATOM_OTERM* clock = clk && clk->has_source() ? clk->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    const DYGR_DIE_INFO* d = die();
    const DYGR_PLACE_BLOCK* site = d ? d->get_place_info()->get_place_block(gid) : nullptr;
    bool ok = true;
    if (clock && site) {
        const std::vector<BOX> region = get_routed_clock_region(clock);
        ok = region.empty() || inside(region, site->get_x(), site->get_y());
    }
    HOST::journal("LCHIP_TEPI_MANAGER::supports_core_atom_clock", atom ? atom->get_id() : 0u, gid, ok);
    return HOST::answer("LCHIP_TEPI_MANAGER::supports_core_atom_clock", ok);
}

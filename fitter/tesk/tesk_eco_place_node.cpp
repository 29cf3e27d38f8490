// Where a node could go (h/tesk_eco_place_node.h): the location records,
// the clock-legality diagnosis, the failure tally, and the enumerations of
// grid points and of pipeline-register sites.
#include "h/tesk_eco_place_node.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "gen_profile_bins.h"
#include "h/tesk_eco_reports.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_eco_vcm_timing.h"
#include "lchip_tepi_manager.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The empty box: minimum (1, 1), maximum (0, 0).
TESK_BOX empty_box() { return TESK_BOX(1, 1, 0, 0); }

bool overlaps(const TESK_BOX& a, const TESK_BOX& b)
{
    return a.is_valid() && b.is_valid() && a.overlaps_with(b);
}

// The non-empty intersection of two boxes, or the empty box.
TESK_BOX intersection(const TESK_BOX& a, const TESK_BOX& b)
{
    const TESK_BOX i(std::max(a.get_min_point()[0], b.get_min_point()[0]),
                     std::max(a.get_min_point()[1], b.get_min_point()[1]),
                     std::min(a.get_max_point()[0], b.get_max_point()[0]),
                     std::min(a.get_max_point()[1], b.get_max_point()[1]));
    return i.is_valid() ? i : empty_box();
}

// An input whose five-bit connection class is none of the ordinary routed
// classes.
bool is_global_signal_input(const CDB_ATOM_ITERM* iterm)
{
    return !cdb_is_ordinary_connection_kind(static_cast<uint8_t>(iterm->get_connection_kind() & 0x1F));
}

// The driver of a global-signal or clock input, across hierarchy.
const CDB_ATOM_OTERM* driver_of(const CDB_ATOM_ITERM* iterm)
{
    const CDB_ATOM_OTERM* clk_oterm = iterm->get_source(CDB_TRAVERSE::FLATTEN);
    INTERNAL_CHECK(!clk_oterm || !::cdb_is_hierarchical(clk_oterm->get_my_node()),
                   "!::cdb_is_hierarchical(clk_oterm->get_my_node())", FITTER_MODULE_TAG);
    return clk_oterm;
}

} // namespace

// ---- records ------------------------------------------------------------------------

TESK_LOC_SLACK::TESK_LOC_SLACK(std::string location, std::vector<int32_t> slacks)
    : location(std::move(location)), slacks(std::move(slacks))
{
    INTERNAL_CHECK(this->slacks.size() == 4, "got_slacks.size() == 4", FITTER_MODULE_TAG);
}

std::string TESK_LOC_FAILURE::reason() const
{
    const int find = static_cast<int>(result.status.first);
    const int implement = static_cast<int>(result.status.second);
    INTERNAL_CHECK(find >= 0 && find < 10, "status.first", FITTER_MODULE_TAG);
    if (result.status.first == VCM_FIND_LOC_STATUS::CLOCK_LEGALITY) return clock_failure.status_message();
    if (result.status.first == VCM_FIND_LOC_STATUS::IMPLEMENT) {
        INTERNAL_CHECK(result.status.second != VCM_IMPLEMENT_STATUS::OK, "status.second != VCM_IMPLEMENT_STATUS::OK",
                       FITTER_MODULE_TAG);
        INTERNAL_CHECK(implement >= 0 && implement < 12, "status.second", FITTER_MODULE_TAG);
        return vcm_status_descriptions[implement];
    }
    return find_loc_descriptions[find];
}

bool is_success(const VCM_FIND_LOC_RESULT& result)
{
    return result.status.first == VCM_FIND_LOC_STATUS::SUCCESS && result.gid != VCM::UNPLACED;
}

void PLACE_FAILURE_COUNTER::operator()(const VCM_FIND_LOC_RESULT& result, const TESK_BOX& box)
{
    if (is_success(result)) return;
    ++status[result.status];
    if (result.status.first != VCM_FIND_LOC_STATUS::CLOCK_LEGALITY) return;
    // A kind already tallied keeps the regions of its first failure.
    const CLOCK_FAILURE failure = get_clock_failure(node, box);
    auto it = clock.find(failure);
    if (it != clock.end()) ++it->second;
    else clock.insert(failure, 1);
}

// ---- clock diagnosis --------------------------------------------------------------------

CLOCK_FAILURE get_clock_failure(const CDB_ATOM_NODE* node, const TESK_BOX& box)
{
    if (!node || !node->is_ff()) return CLOCK_FAILURE(CLOCK_FAILURE::CLOCK_LEGALITY);
    const LCHIP_TEPI_MANAGER& tepi = *TESK_ECO_VCM_IMPL::get()->m_vcm->get_tepi_legality();

    // The regions where every global signal of the node is available.
    std::vector<TESK_BOX> allowed;
    for (const CDB_ATOM_ITERM* iterm : node->citerms()) {
        if (!iterm || !is_global_signal_input(iterm)) continue;
        // An undriven input carries no signal that could confine the node.
        const CDB_ATOM_OTERM* driver = driver_of(iterm);
        if (!driver) continue;
        const std::vector<TESK_BOX> reached = tepi.get_routed_clock_region(driver);
        if (allowed.empty()) {
            if (reached.empty()) {
                allowed.assign(1, empty_box());
                break;
            }
            allowed = reached;
            continue;
        }
        std::vector<TESK_BOX> common;
        for (const TESK_BOX& a : allowed)
            for (const TESK_BOX& b : reached) {
                const TESK_BOX i = intersection(a, b);
                if (i.is_valid()) common.push_back(i);
            }
        if (common.empty()) {
            allowed.assign(1, empty_box());
            break;
        }
        allowed = std::move(common);
    }

    if (allowed.empty()) return CLOCK_FAILURE(CLOCK_FAILURE::CLOCK_LEGALITY);
    if (!allowed.front().is_valid()) return CLOCK_FAILURE(CLOCK_FAILURE::NON_OVERLAPPING_REGIONS);
    TESK_BOX bound = allowed.front();
    for (const TESK_BOX& a : allowed)
        bound = TESK_BOX(std::min(bound.get_min_point()[0], a.get_min_point()[0]),
                         std::min(bound.get_min_point()[1], a.get_min_point()[1]),
                         std::max(bound.get_max_point()[0], a.get_max_point()[0]),
                         std::max(bound.get_max_point()[1], a.get_max_point()[1]));
    if (!overlaps(bound, box)) return CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGION, {bound});
    for (const TESK_BOX& a : allowed)
        if (overlaps(a, box)) return CLOCK_FAILURE(CLOCK_FAILURE::ROW_LEGALITY);
    return CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGIONS, std::move(allowed));
}

// ---- enumerations -------------------------------------------------------------------

namespace {

std::string grid_point_name(uint32_t x, uint32_t y)
{
    char text[32];
    std::snprintf(text, sizeof text, "X%u Y%u", x, y);
    return text;
}

void set_sta_mode(TESK_ECO_VCM_IMPL& impl, VCM_IMPLEMENT_STA_MODE mode) { impl.m_vcm->set_implement_sta_option(mode); }

// One trial at a found location: move there and legalise. A refused move
// reads as "no empty location found".
VCM_FIND_LOC_RESULT try_location(TESK_ECO_VCM_IMPL& impl, CDB_ATOM_NODE* node, VCM_FIND_LOC_RESULT r)
{
    if (!impl.move_node(node, r.gid)) {
        r.status = {VCM_FIND_LOC_STATUS::NO_EMPTY_LOCATION, VCM_IMPLEMENT_STATUS::OK};
        return r;
    }
    const VCM_IMPLEMENT_STATUS s = impl.legalize_trial().status;
    r.status = {s == VCM_IMPLEMENT_STATUS::OK ? VCM_FIND_LOC_STATUS::SUCCESS : VCM_FIND_LOC_STATUS::IMPLEMENT, s};
    return r;
}

} // namespace

std::pair<std::vector<TESK_LOC_SLACK>, std::vector<TESK_LOC_FAILURE>>
get_legal_locations(CDB_ATOM_NODE* node, TESK_GRID_POINT min, TESK_GRID_POINT max, VCM_IMPLEMENT_STA_MODE mode)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "get_legal_locations", "ECO");
    TESK_ECO_VCM_IMPL& impl = *TESK_ECO_VCM_IMPL::get();
    const uint64_t entry = impl.get_checkpoint_id();
    std::vector<TESK_LOC_SLACK> legal;
    std::vector<TESK_LOC_FAILURE> illegal;

    // 64-bit counters, so a box that reaches the largest coordinate ends.
    for (uint64_t x = min.first; x <= max.first; ++x)
        for (uint64_t y = min.second; y <= max.second; ++y) {
            int tried = 0;
            VCM_FIND_LOC_RESULT r = impl.m_vcm->find_location_at_xy(
                node, {static_cast<int>(static_cast<uint32_t>(x)), static_cast<int>(static_cast<uint32_t>(y))}, &tried);
            if (is_success(r)) r = try_location(impl, node, r);
            std::string name = grid_point_name(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (is_success(r)) {
                legal.emplace_back(std::move(name), TESK_ECO_TIMING::get_slack(node));
            } else {
                CLOCK_FAILURE clock;
                if (r.status.first == VCM_FIND_LOC_STATUS::CLOCK_LEGALITY) {
                    const int px = static_cast<int>(static_cast<uint32_t>(x));
                    const int py = static_cast<int>(static_cast<uint32_t>(y));
                    clock = get_clock_failure(node, TESK_BOX(px, py, px, py));
                }
                illegal.push_back(TESK_LOC_FAILURE{std::move(name), r, std::move(clock)});
            }
            // After the first legal point the trials need incremental timing only.
            if (!legal.empty()) set_sta_mode(impl, VCM_IMPLEMENT_STA_MODE::SETUP);
            impl.restore_checkpoint(entry);
        }
    set_sta_mode(impl, mode);
    return {std::move(legal), std::move(illegal)};
}

namespace {

// The candidate pipeline-register sites of one register, as routing GIDs
// (the wires whose sites they are), in the order the walks reach them.
class TEPI_CANDIDATES {
public:
    TEPI_CANDIDATES(const CDB_RE_ROUTING& routing, const DYGR_ROUTE_INFO& route, const LCHIP_TEPI_MANAGER& tepi,
                    const CDB_ATOM_NODE* node, const CDB_ATOM_OTERM* clock, bool inverted)
        : m_routing(routing), m_route(route), m_tepi(tepi), m_node(node), m_clock(clock), m_inverted(inverted)
    {
    }

    // From routing node n up while the way up does not branch.
    void climb(int n)
    {
        for (;;) {
            const CDB_RE_ROUTING_PAYLOAD key = m_routing.get_payload(n);
            if (cdb_re_routing_is_routing_element(key)) consider(cdb_re_routing_gid(key));
            const int p = m_routing.get_parent(n);
            if (p < 0 || m_routing.get_first_child(p) != m_routing.get_last_child(p)) return;
            n = p;
        }
    }

    const std::vector<uint32_t>& list() const { return m_list; }

private:
    void consider(uint32_t wire)
    {
        // The register sits on the site of a wire: its own site counts
        // whatever the clock says.
        const uint32_t here = m_node->get_location_index();
        if (wire == here || (here != VCM::UNPLACED && m_route.get_tepi_route_gid(here) == wire)) {
            m_list.push_back(wire);
            return;
        }
        if (CUT_DEV_TEPI_UTIL::is_tepi_gid(wire) && m_tepi.can_place(wire, m_clock, m_inverted, true).first)
            m_list.push_back(wire);
    }

    const CDB_RE_ROUTING& m_routing;
    const DYGR_ROUTE_INFO& m_route;
    const LCHIP_TEPI_MANAGER& m_tepi;
    const CDB_ATOM_NODE* m_node;
    const CDB_ATOM_OTERM* m_clock;
    bool m_inverted;
    std::vector<uint32_t> m_list;
};

int depth_of(const CDB_RE_ROUTING& routing, int n)
{
    int d = 0;
    for (int p = routing.get_parent(n); p >= 0; p = routing.get_parent(p)) ++d;
    return d;
}

// The lowest common ancestor of two routing nodes, or -1 when they lie in
// different trees.
int meeting_node(const CDB_RE_ROUTING& routing, int a, int b)
{
    int da = depth_of(routing, a), db = depth_of(routing, b);
    for (; da > db; --da) a = routing.get_parent(a);
    for (; db > da; --db) b = routing.get_parent(b);
    while (a != b && a >= 0 && b >= 0) {
        a = routing.get_parent(a);
        b = routing.get_parent(b);
    }
    return a == b ? a : -1;
}

} // namespace

std::vector<TESK_LOC_SLACK> get_legal_tepi_locations(CDB_ATOM_NODE* node, VCM_IMPLEMENT_STA_MODE mode)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "get_legal_tepi_locations", "ECO");
    TESK_ECO_VCM_IMPL& impl = *TESK_ECO_VCM_IMPL::get();
    const uint64_t entry = impl.get_checkpoint_id();
    std::vector<TESK_LOC_SLACK> result;

    CDB_ATOM_OTERM* q = node->get_output_term_by_type(DB_OPORT_Q, 0);
    const CDB_ATOM_ITERM* d = node->get_input_term_by_type(DB_IPORT_D, 0);
    const CDB_ATOM_ITERM* clk = node->get_input_term_by_type(DB_IPORT_CLK, 0);
    const CDB_ATOM_ITERM* first = q ? q->get_first_fanout(CDB_TRAVERSE::FLATTEN) : nullptr;
    if (!q || !d || !clk || !first) return result;

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    const DYGR_DIE_INFO* dev_die_info = device->get_die_info();
    INTERNAL_CHECK(dev_die_info != nullptr, "dev_die_info", FITTER_MODULE_TAG);
    const DYGR_ROUTE_INFO& route = *dev_die_info->get_route_info();
    const LCHIP_TEPI_MANAGER& tepi = *impl.m_vcm->get_tepi_legality();
    const CDB_RE_ROUTING& routing = *FITCC_ENV::s_env->get_chip_db_entry()->get_routing();

    TEPI_CANDIDATES candidates(routing, route, tepi, node, driver_of(clk), clk->is_inverted());
    // Downstream: from where every fanout's routing meets.
    const CDB_RE_ROUTING::ITERM_LIST& first_nodes = routing.get_iterm_mappings(first);
    if (!first_nodes.empty()) {
        const int s = first_nodes[0];
        if (q->get_number_of_fanouts(CDB_TRAVERSE::FLATTEN) == 1 && first_nodes.size() > 1) candidates.climb(s);
        int meet = s;
        for (const CDB_ATOM_ITERM* fanout : q->fanout(CDB_TRAVERSE::FLATTEN)) {
            const CDB_RE_ROUTING::ITERM_LIST& mapped = routing.get_iterm_mappings(fanout);
            // A sink without routing, or sinks in different trees: no
            // unbranched stretch to speak of.
            if (mapped.empty()) return result;
            for (int m : mapped) {
                meet = meeting_node(routing, meet, m);
                if (meet < 0) return result;
            }
        }
        candidates.climb(meet);
    }
    // Upstream: from the data input towards the driver.
    const CDB_RE_ROUTING::ITERM_LIST& data_nodes = routing.get_iterm_mappings(d);
    if (!data_nodes.empty()) candidates.climb(data_nodes[0]);

    const std::vector<uint32_t>& list = candidates.list();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const uint32_t site = dev_is_routing_gid(*it) ? route.get_tepi_site_gid(*it) : *it;
        // A refused move (the site holds another register) would legalise
        // the register where it is; such a site is no place for it.
        if (impl.move_node(node, site) && impl.legalize_trial().status == VCM_IMPLEMENT_STATUS::OK) {
            result.emplace_back(dev_die_info->get_gid_name(site), TESK_ECO_TIMING::get_slack(node));
            set_sta_mode(impl, VCM_IMPLEMENT_STA_MODE::SETUP);
        }
        impl.restore_checkpoint(entry);
    }
    set_sta_mode(impl, mode);
    return result;
}

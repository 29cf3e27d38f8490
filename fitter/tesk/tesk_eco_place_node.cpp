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


// The timing side of the `eco` language (h/tesk_eco_vcm_timing.h): slacks of
// terms and nodes read from the host analysis.
#include <algorithm>
#include <map>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "h/tesk_eco_vcm_timing.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "sta_analysis.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"

namespace {

const TDB_NETLIST& timing_netlist()
{
    const TDB_NETLIST* nl = TDB_MANAGER::get().get_tdb_netlist();
    INTERNAL_CHECK(nl != nullptr, "netlist", FITTER_MODULE_TAG);
    return *nl;
}

} // namespace

namespace TESK_ECO_TIMING {

const TDB_NODE* get_tdb_node_for_iterm(const CDB_ATOM_ITERM* iterm)
{
    return iterm ? timing_netlist().get_tdb_node_from_iterm(iterm) : nullptr;
}

const TDB_NODE* get_tdb_node_for_oterm(const CDB_ATOM_OTERM* oterm)
{
    return oterm ? timing_netlist().get_tdb_node_from_oterm(oterm) : nullptr;
}

int32_t get_min_node_slack(const TDB_NODE* node)
{
    if (!node) return SLACK_NONE;
    const std::map<int, int32_t> by_domain = sta_get_node_wns_map(node, true);
    if (by_domain.empty()) return SLACK_NONE;
    int32_t worst = SLACK_NOT_FOUND;
    for (const auto& d : by_domain) worst = std::min(worst, d.second);
    return worst;
}

int32_t get_min_hold_slack(const CDB_ATOM_OTERM* oterm)
{
    const TDB_NODE* node = get_tdb_node_for_oterm(oterm);
    return node ? sta_get_node_worst_hold_slack(node, true) : SLACK_NONE;
}

std::vector<int32_t> get_slack(CDB_ATOM_NODE* node)
{
    std::vector<int32_t> slack(4, SLACK_NOT_FOUND);
    if (!TDB_MANAGER::get().get_tdb_netlist()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "No TDB netlist!");
        return slack;
    }
    for (CDB_ATOM_ITERM* t : node->iterms()) {
        const TDB_NODE* tn = get_tdb_node_for_iterm(t);
        const int32_t setup = get_min_node_slack(tn);
        if (setup != SLACK_NONE) slack[IN_SETUP] = std::min(slack[IN_SETUP], setup);
        if (!tn) continue;
        const int32_t hold = sta_get_node_worst_hold_slack(tn, true);
        if (hold != SLACK_NONE) slack[IN_HOLD] = std::min(slack[IN_HOLD], hold);
    }
    const auto out = node->oterms();
    if (out.begin() != out.end()) {
        const TDB_NODE* tn = get_tdb_node_for_oterm(*out.begin());
        const int32_t setup = get_min_node_slack(tn);
        if (setup != SLACK_NONE) slack[OUT_SETUP] = setup;
        if (tn) {
            const int32_t hold = sta_get_node_worst_hold_slack(tn, true);
            if (hold != SLACK_NONE) slack[OUT_HOLD] = hold;
        }
    }
    return slack;
}

} // namespace TESK_ECO_TIMING

// Periphery-core register placement: the passes the post-plan stage runs,
// and the removal of dangling low-power clock routing in finalize.
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "cut_clkbuf_util.h"
#include "fitcc_env.h"
#include "fitter_profile_bins.h"
#include "h/korva_periphery_to_core_placement.h"
#include "msg_base.h"

KORVA_PERIPHERY_CORE_PLACEMENT::~KORVA_PERIPHERY_CORE_PLACEMENT() = default;

bool KORVA_PERIPHERY_CORE_PLACEMENT::UIB_ESRAM_C2P_core_register_placement()
{
    (void)m_env;
    // No core register of this build is bound to a UIB or ESRAM transfer,
    // so there is nothing to place next to those blocks.
    return true;
}

bool KORVA_PERIPHERY_CORE_PLACEMENT::periphery_to_core_register_placement()
{
    FITTER_PROFILE_BIN_CAT(bin, "Periphery Core Transfer Optimization", "TRZ - Other");
    // Without periphery-core transfer constraints every core register keeps
    // the placement freedom the general placer gives it.
    return true;
}

namespace {

// The low-power clock network (connection-kind code 7).
constexpr int LPCLK_CLOCK_TYPE = 7;

bool is_lpclk_clkbuf(const CDB_ATOM_NODE* atom)
{
    return atom->is_clkbuf() && CUT_CLKBUF_UTIL::get_clock_type(atom) == LPCLK_CLOCK_TYPE;
}

// The leaves of the tree under root, in post order, pipeline-register
// sites stepped over. Collected before anything changes, so a wire that
// only becomes a leaf through an erasure is not looked at in this run.
std::vector<int> collect_leaves(const CDB_RE_ROUTING& routing, int root)
{
    const CDB_RE_ROUTING_TEPI_SKIP skip{};
    std::vector<int> leaves;
    for (int id : routing.post_order_ids(root, skip)) {
        if (routing.get_first_child(id) == -1) leaves.push_back(id);
        if (id == root) break;
    }
    return leaves;
}

} // namespace

void korva_delete_dangling_lpclk_routing(FITCC_ENV* env)
{
    const bool verbose = cfg_is_on("korva_verbose_dangling_routing_cleanupaf", false);
    CDB_RE_ROUTING* routing = env->get_chip_db_entry()->get_routing();
    CDB_RE_ROUTING_MODIFIER modifier(routing, "korva_kf_dangling_clock_cleanup");
    bool modified = false;
    for (CDB_ATOM_NODE* atom : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!is_lpclk_clkbuf(atom)) continue;
        if (verbose)
            msg_vdebug_impl(MSG_D_LEVEL_2, "Processing LPCLK CLKBUF atom: %d", static_cast<int>(atom->get_id()));
        const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(DB_OPORT_CLKOUT);
        if (out == nullptr) continue;
        const int root = routing->get_oterm_mapping(out, CDB_RE_ROUTING_TEPI_SKIP{});
        if (root == -1) continue;
        for (int leaf : collect_leaves(*routing, root)) {
            // A leaf that is no atom port (a wire, or a virtual element)
            // reaches no sink.
            if (cdb_re_routing_is_atom_port(routing->get_payload(leaf))) continue;
            modifier.erase_leaf(leaf);
            modified = true;
        }
    }
    if (modified) env->indicate_that_atom_netlist_is_modified();
}

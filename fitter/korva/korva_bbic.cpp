// Partition preservation: the state the flow asks about while preserved
// partitions are black-boxed, and the operations that bring their full
// contents back.
#include "cdb_re_routing_sys.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "h/korva_bbic.h"
#include "msg_base.h"
#include "yhd_design_sys.h"

namespace {

// A partition is black-boxed while its reduced contents are the active ones.
bool is_blackboxed(const YHD_PARTITION& p)
{
    const YHD_PARTITION::ACTIVE_STATE active = p.get_active_state();
    return active && *active == YHD_PARTITION::STATE_ENUM::BBIC_DEPOPULATED;
}

YHD_DESIGN* current_design()
{
    YHD_ROOT* root = YHD_ROOT::get();
    return root ? root->get_design("") : nullptr;
}

} // namespace

// Answered from the partitions the design has, so a design that arrives
// with black-boxed partitions takes the flow's black-box branches.
bool KORVA_BBIC::any_partitions_blackboxed()
{
    const YHD_DESIGN* design = current_design();
    if (design == nullptr) return false;
    for (const YHD_PARTITION& p : design->partitions())
        if (is_blackboxed(p)) return true;
    return false;
}

void KORVA_BBIC::push_routing_to_partitions()
{
    // A reduced state keeps its partition's whole netlist (no keep set is
    // computed), so the design's routing is already every partition's.
}

void KORVA_BBIC::restore_all_blackbox_contents()
{
    YHD_DESIGN* design = current_design();
    bool restored = false;
    if (design != nullptr) {
        for (YHD_PARTITION& p : design->partitions()) {
            if (!is_blackboxed(p) || !p.has_state(YHD_PARTITION::STATE_ENUM::DEFAULT)) continue;
            p.set_active_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
            restored = true;
        }
        if (restored) design->link_partitions_to_boxes();
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "BBIC: Done - restored all original partition contents!");
    FITCC_ENV* env = FITCC_ENV::s_env;
    if (env == nullptr) return;
    // The restored netlists replace the reduced ones: the design indexes its
    // atoms and reads their constraints again.
    if (FITCC_DESIGN* fd = env->get_design()) fd->load_basic_atom_information();
    env->indicate_that_atom_netlist_is_modified();
}

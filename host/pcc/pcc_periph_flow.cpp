// The periphery placement flow's steps around register packing. The
// stand-in's periphery pre-placement is a check: every IO pad of the
// netlist can have a legal pad site (its location assignment names a pad
// site no other pad takes, and the unassigned pads fit in the sites left).
#include "pcc_periph_flow.h"
#include <set>
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "msg/msg_host.h"

namespace {

// Something to work on: the live environment and its netlist.
bool has_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    return env != nullptr && env->get_atom_netlist() != nullptr;
}

bool step(const char* name)
{
    const bool result = HOST::verdict(name, has_netlist());
    HOST::journal(name, result);
    return result;
}

// Whether every IO pad has a legal site; the first problem is posted.
bool io_pads_have_sites()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    if (!die) return false;
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    FITCC_DESIGN* design = env->get_design();
    std::set<uint32_t> taken;
    std::size_t unassigned = 0;
    for (CDB_ATOM_NODE* a : env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_pin()) continue;
        FMAIN_LOCATION_CONSTRAINT lc;
        const FMAIN_LOCKED_CONSTRAINT* locked =
            design && design->get_atom_location_constraint(a->get_id(), lc) ? lc.get_locked_constraint() : nullptr;
        if (!locked) {
            ++unassigned;
            continue;
        }
        const uint32_t site = place.get_top_level_block_gid(locked->get_gid());
        const DYGR_PLACE_BLOCK* b = place.get_place_block(site);
        if (!b || b->get_element_enum() != DEV_ELEMENT_IO_PAD) {
            HOST::msg_post_text(MSG_POST_TYPE_ERROR, "IO pin " + a->get_string_hpath() +
                                                         " is assigned to a location that is no IO pad site");
            return false;
        }
        if (!taken.insert(site).second) {
            HOST::msg_post_text(MSG_POST_TYPE_ERROR, "IO pin " + a->get_string_hpath() + " is assigned to " +
                                                         b->get_name() + ", which another pin takes");
            return false;
        }
    }
    const std::size_t sites = place.get_gids_of_type(DEV_ELEMENT_IO_PAD).size();
    if (taken.size() + unassigned > sites) {
        HOST::msg_post_text(MSG_POST_TYPE_ERROR, "The design has " + std::to_string(taken.size() + unassigned) +
                                                     " IO pins, more than the part's " + std::to_string(sites) +
                                                     " IO pad sites");
        return false;
    }
    return true;
}

// The periphery pre-placement: journaled with its verdict, failed by name.
bool preplace(const char* name)
{
    const bool result = HOST::verdict(name, has_netlist() && io_pads_have_sites());
    HOST::journal(name, result);
    return result;
}

} // namespace

bool PCC_PERIPH_FLOW::pre_regpack() { return preplace("PCC_PERIPH_FLOW::pre_regpack"); }

bool PCC_PERIPH_FLOW::post_plan_rerun_fpp() { return preplace("PCC_PERIPH_FLOW::post_plan_rerun_fpp"); }

bool PCC_PERIPH_FLOW::late_place_load() { return step("PCC_PERIPH_FLOW::late_place_load"); }

// The fast-recompile queries: the stand-in is never in that flow.
#include "fitcc_vell_recompile.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

namespace {
// Shared body of the flow queries that take no argument: it journals the name, then offers false
// to HOST::answer and returns whatever comes back.
bool not_in_flow(const char* name)
{
    HOST::journal(name);
    return HOST::answer(name, false);
}
} // namespace

bool FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()
{
    return not_in_flow("FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter");
}

bool VELL_RECOMPILE_OP::is_user_vell_recompile_flow() { return not_in_flow("VELL_RECOMPILE_OP::is_user_vell_recompile_flow"); }

// Does not go through not_in_flow, because the snapshot has to be in the journal entry as well.
bool VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(int snapshot)
{
    HOST::journal("VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions", snapshot);
    return HOST::answer("VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions", false);
}

bool VELL_RECOMPILE_OP::is_recompile_place_fixup_flow()
{
    return not_in_flow("VELL_RECOMPILE_OP::is_recompile_place_fixup_flow");
}

bool VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn()
{
    return not_in_flow("VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn");
}

bool VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()
{
    return not_in_flow("VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow");
}

bool VELL_RECOMPILE_OP::enable_post_spar_incremental_dat()
{
    return not_in_flow("VELL_RECOMPILE_OP::enable_post_spar_incremental_dat");
}

bool VELL_RECOMPILE_OP::did_spar_give_up() { return not_in_flow("VELL_RECOMPILE_OP::did_spar_give_up"); }

bool YTK_VR_STATE_MANAGER::is_vell_recompile_enabled()
{
    return not_in_flow("YTK_VR_STATE_MANAGER::is_vell_recompile_enabled");
}

// Unlike the flow queries, this one looks at the current device's die and writes no journal entry.
// The top bit of location selects the lookup: 0x80000005 goes to get_tepi_site_gid and 0x00000005
// to get_tepi_route_gid, and a result other than DEV_ILLEGAL_GLOBAL_ID means true.
bool VELL_RECOMPILE_OP::is_routing_resource_containing_tepis(uint32_t location)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    // With no device or die the answer is false, and the illegal id is turned away before its top
    // bit could select a lookup.
    if (die == nullptr || location == DEV_ILLEGAL_GLOBAL_ID) return false;
    const DYGR_ROUTE_INFO* info = die->get_route_info();
    // A routing element answers for itself; a site answers through the
    // wire that carries it.
    if ((location & 0x80000000u) != 0) return info->get_tepi_site_gid(location) != DEV_ILLEGAL_GLOBAL_ID;
    return info->get_tepi_route_gid(location) != DEV_ILLEGAL_GLOBAL_ID;
}

#pragma once
// The fast incremental recompile's queries. The stand-in never runs in
// that flow, so each answers "not in that flow" (false); each is journaled
// and can be flipped by fault injection under its journal name.
#include <vector>
#include "host_api.h"

class CDB_RE_ROUTING;

class HOST_API FITCC_VELL_RECOMPILE_UTILITY {
public:
    static bool all_partitions_can_skip_fitter();
    // Keeps the routing of this compile for the next one (`routed`: there
    // is routing to keep). Journaled only: the stand-in keeps none.
    static void cache_routing_preservation(bool routed);
};

class HOST_API VELL_RECOMPILE_OP {
public:
    static bool is_user_vell_recompile_flow();
    // The snapshot is a YHD_SNAPSHOT_BASE index.
    static bool can_skip_fitter_stage_for_all_partitions(int snapshot);
    static bool is_recompile_place_fixup_flow();
    static bool is_recompile_place_fixup_bsyn();
    static bool is_recompile_hold_fixup_flow();
    static bool enable_post_spar_incremental_dat();
    static bool did_spar_give_up();
    // Makes the current compile the reference of the next fast recompile;
    // a verdict (there is a design to refer to).
    static bool reset_vell_recompile_to_current();
    // Drops the placement hints kept for the engine. Journaled only.
    static void reset_hint_db();
    // The routings kept from the previous compiles; empty in the stand-in
    // unless the host installed some (fitcc/fitcc_vell_recompile_host.h).
    static const std::vector<const CDB_RE_ROUTING*>& get_previous_routing_networks();
};

class HOST_API YTK_VR_STATE_MANAGER {
public:
    static bool is_vell_recompile_enabled();
};

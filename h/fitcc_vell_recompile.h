#pragma once
// The fast incremental recompile's queries. The stand-in never runs in
// that flow, so each answers "not in that flow" (false); each is journaled
// and can be flipped by fault injection under its journal name.
#include <cstdint>
#include <vector>
#include "host_api.h"

class CDB_RE_ROUTING;

class HOST_API FITCC_VELL_RECOMPILE_UTILITY {
public:
    static bool all_partitions_can_skip_fitter();
    // Keeps the routing of this compile for the next one (`routed`: there
    // is routing to keep). Journaled only: the stand-in keeps none.
    static void cache_routing_preservation(bool routed);
    // --- report panels after the fit
    // Writes the fast-recompile panels; the stand-in never runs in that
    // flow, so there is nothing to write. Journal:
    // "FITCC_VELL_RECOMPILE_UTILITY::generate_vell_recompile_reports(A, B)".
    static void generate_vell_recompile_reports(bool final_reports, bool full_checks);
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
    // Takes a recompile argument: a snapshot name ("routed", ...) and
    // options ("-hold_fixup"); the operation then works in that mode. A
    // verdict: false, and the mode stays, for an unknown snapshot or option.
    static bool parse_recompile_argument(const char* argument);
    // Drops the placement hints kept for the engine. Journaled only.
    static void reset_hint_db();
    // The routings kept from the previous compiles; empty in the stand-in
    // unless the host installed some (fitcc/fitcc_vell_recompile_host.h).
    static const std::vector<const CDB_RE_ROUTING*>& get_previous_routing_networks();
    // The atoms the router's hold fix-up changed in this compile (ids);
    // empty in the stand-in unless the host recorded some
    // (fitcc/fitcc_vell_recompile_host.h). Journaled with the count.
    static const std::vector<uint32_t>& get_spar_modified_atom_ids();
    // Empties that list (when partition contents change, the ids name atoms
    // of netlists that go). Journaled with the count dropped.
    static void clear_spar_modified_atom_ids();
    // Whether the element at `location` (a placement GID of a
    // pipeline-register site, or a routing-element GID) carries
    // pipeline-register sites, from the current device's route graph.
    // False without a device or for any other location.
    static bool is_routing_resource_containing_tepis(uint32_t location);
};

class HOST_API YTK_VR_STATE_MANAGER {
public:
    static bool is_vell_recompile_enabled();
};

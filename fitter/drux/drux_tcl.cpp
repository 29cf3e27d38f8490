// The commands of ::orvane::drux. Their options are parsed here; the work
// behind them (placement, routing and the stage commands' handlers)
// arrives with the rest of the scripted flow, so until then each one
// answers that it is not available in this build.
#include "h/drux_tcl_frame.h"
#include "mem_manager.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);
} // namespace

DRUX_UNAVAILABLE_HANDLER(drux_load_stage, load_stage)
DRUX_UNAVAILABLE_HANDLER(drux_commit_stage, commit_stage)
DRUX_UNAVAILABLE_HANDLER(drux_apply_atom_settings, apply_atom_settings)
DRUX_UNAVAILABLE_HANDLER(drux_run_u2b, run_u2b)
DRUX_UNAVAILABLE_HANDLER(drux_check_ip_available, check_ip_available)
DRUX_UNAVAILABLE_HANDLER(drux_place_constrained, place_constrained)
DRUX_UNAVAILABLE_HANDLER(drux_place_atom, place_atom)
DRUX_UNAVAILABLE_HANDLER(drux_route_auto, route_auto)
DRUX_UNAVAILABLE_HANDLER(drux_print_route, print_route)
DRUX_UNAVAILABLE_HANDLER(drux_place_unplaced_auto, place_unplaced_auto)
DRUX_UNAVAILABLE_HANDLER(drux_insert_virtual_ios, insert_virtual_ios)
DRUX_UNAVAILABLE_HANDLER(drux_populate_a2c_carry_chains, populate_a2c_carry_chains)
DRUX_UNAVAILABLE_HANDLER(drux_mark_as_tepi, mark_as_tepi)

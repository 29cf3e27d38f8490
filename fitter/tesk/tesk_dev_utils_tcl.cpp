// The device, placement and delay inspection commands of
// ::orvane::fitter_utilities. Their options are parsed here; the work
// behind them arrives with the inspection utilities.
#include "h/tesk_tcl_frame.h"
#include "mem_manager.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);
} // namespace

TESK_UNAVAILABLE_HANDLER(tesk_rpt_summary, rpt_summary)
TESK_UNAVAILABLE_HANDLER(tesk_fit_debug, fit_debug)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_gid, rpt_gid)
TESK_UNAVAILABLE_HANDLER(tesk_find_gid, find_gid)
TESK_UNAVAILABLE_HANDLER(tesk_find_node_loc, find_node_loc)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_block, rpt_block)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_blocks, rpt_blocks)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_route_nodes, rpt_route_nodes)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_block_icd_ports, rpt_block_icd_ports)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_opt_dly, rpt_opt_dly)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_opt_dly_path, rpt_opt_dly_path)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_connectivity, rpt_connectivity)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_dem_dly, rpt_dem_dly)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_dem_cmp, rpt_dem_cmp)
TESK_UNAVAILABLE_HANDLER(tesk_report_routing_delays, report_routing_delays)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_portmap, rpt_portmap)
TESK_UNAVAILABLE_HANDLER(tesk_place_atom, place_atom)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_sectors, rpt_sectors)
TESK_UNAVAILABLE_HANDLER(tesk_rpt_bcm_atoms, rpt_bcm_atoms)

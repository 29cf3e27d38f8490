#pragma once
// Growing a preserved partition's keep set until the kept atoms can be
// placed and routed on their own: ten rules (pads and periphery, carry
// chains, drivers of wide LUTs, a load of every LUTRAM output, memory
// slices, registers fed back into their LUT, logic modules, registers,
// hierarchy neighbours, a load of every output on a non-routed
// connection), run in passes until a pass adds nothing or ten passes ran.
//
// Start here: expand_nodes_to_keep; the register, memory and logic-module
// rules are in korva_bbic_expansions.h.
#include <cstdint>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"
#include "h/korva_bbic.h"
#include "h/korva_bbic_expansions.h"
#include "yhd_design_sys.h"

// One call of the expansion on a partition's active netlist; the keep set
// only grows.
void expand_nodes_to_keep(YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// Keeps the drivers and loads one step from the atom (loads that are black
// boxes aside); with `routed_only`, over routed connections only.
void expand_one_level(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET& keep, bool routed_only);

namespace KORVA_BBIC_DETAIL {
// The logic-module location of an atom from the die's place information:
// (false, 0, 0, 0) for an unplaced atom, else (true, x, y, sub-location /
// ale_size) of its place block.
KORVA_BBIC_ALM_LOC_FN make_alm_location_function(const DYGR_PLACE_INFO* place, uint32_t ale_size);
} // namespace KORVA_BBIC_DETAIL

#pragma once
// Sector-level clock gates in the clock routing. After the clock inputs
// of a group of sector-level gates were moved to the gate of their own
// sector, the routing of each gate may still carry the spine taps of
// other sectors; this hands each such spine tap to the gate of its sector
// that now drives every sink below it, and drops the sinks a gate's
// routing still holds but no longer drives.
//
// Journal: "lchip_rewire_spine_tap_to_sector_level_clk_gate(moved, dropped)".
#include "host_api.h"

class CDB_CHIP_DB_ENTRY;

HOST_API void lchip_rewire_spine_tap_to_sector_level_clk_gate(CDB_CHIP_DB_ENTRY* entry);

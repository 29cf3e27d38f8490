#pragma once
// Sector-level clock gates in the clock routing. After clock inputs were
// moved to the sector-level gate of their own sector, the routing may
// still carry them below the spine taps of another driver's tree; this
// hands each such spine tap to the gate of its sector that now drives every
// sink below it, and drops the sinks a gate's routing still holds but no
// longer drives.
//
// Journal: "lchip_rewire_spine_tap_to_sector_level_clk_gate(moved, dropped)".
#include "host_api.h"

class CDB_CHIP_DB_ENTRY;

HOST_API void lchip_rewire_spine_tap_to_sector_level_clk_gate(CDB_CHIP_DB_ENTRY* entry);

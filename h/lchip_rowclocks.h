#pragma once
// Row clocks: the per-row clock segments that the host's clock router
// adds below the sector clocks on devices with pipeline-register sites.
// The stand-in's clock network ends at the spine taps and has no row-clock
// segments of its own, so unrouting them finds nothing to remove; the call
// is recorded: "lchip_unroute_rowclocks(ENTRY)".
#include "host_api.h"

class CDB_CHIP_DB_ENTRY;

// Removes the row-clock segments from the entry's routing.
HOST_API void lchip_unroute_rowclocks(CDB_CHIP_DB_ENTRY* entry);
// Adds the row-clock segments for the entry's registers; the stand-in has
// none to add, so the call is recorded: "lchip_route_rowclocks(ENTRY, flag)".
HOST_API void lchip_route_rowclocks(CDB_CHIP_DB_ENTRY* entry, bool flag);

#pragma once
// Incremental timing analysis over a timing netlist: which of its corners
// are analysed after each change.
//
// The stand-in analyses every corner it loaded into a timing netlist, so
// enabling them all is journaled
// ("TDC_INCR::enable_timing_on_all_corners(NETLIST, FLAG)", NETLIST "null"
// or "netlist") and changes nothing.
#include "host_api.h"

class CMP_FACADE;
class TDB_NETLIST;

class HOST_API TDC_INCR {
public:
    TDC_INCR() = delete;
    // Turns timing on for every corner of the netlist (and its timing
    // models) of the compile behind the facade.
    static void enable_timing_on_all_corners(TDB_NETLIST* netlist, CMP_FACADE* cmp, bool flag);
};

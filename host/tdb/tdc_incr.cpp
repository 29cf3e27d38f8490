// Incremental timing corners: the stand-in analyses every loaded corner.
#include "tdc_incr.h"
#include "gen/host_journal.h"

void TDC_INCR::enable_timing_on_all_corners(TDB_NETLIST* netlist, CMP_FACADE* cmp, bool flag)
{
    (void)cmp;
    HOST::journal("TDC_INCR::enable_timing_on_all_corners", netlist ? "netlist" : "null", flag);
}

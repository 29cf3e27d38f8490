// Host glue of the timing area.
#include "tdb/tdb_host.h"

namespace HOST {

TDB_BUILD_INPUT tdb_build_input_for_design(const DESIGN_DATA& design, const CDB_RE_ROUTING* routing, const DEV_DEVICE* device)
{
    TDB_BUILD_INPUT in;
    in.netlist = design.netlist.get();
    in.routing = routing;
    in.device = device;
    for (const DESIGN_CLOCK& c : design.clocks) in.clocks.push_back(TDB_CLOCK_DEFINITION{c.name, c.period_ps, c.target});
    return in;
}

} // namespace HOST

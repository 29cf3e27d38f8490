// Host glue of the timing area.
#include "tdb/tdb_host.h"

namespace HOST {

TDB_BUILD_INPUT tdb_build_input_for_design(const DESIGN_DATA& design, const CDB_RE_ROUTING* routing, const DEV_DEVICE* device)
{
    TDB_BUILD_INPUT in;
    // The atom netlist is only borrowed: the design must outlive this input and whoever keeps a
    // copy of it, such as the manager, which stores its build input for later rebuilds and reads.
    in.netlist = design.netlist.get();
    in.routing = routing;
    in.device = device;
    for (const DESIGN_CLOCK& c : design.clocks)
        in.clocks.push_back(TDB_CLOCK_DEFINITION{c.name, c.period_ps, c.target, c.uncertainty_ps});
    for (const DESIGN_IO_DELAY& d : design.io_delays)
        in.io_delays.push_back(TDB_IO_DELAY_DEFINITION{d.port, d.clock, d.output, d.max_ps, d.min_ps});
    return in;
}

} // namespace HOST

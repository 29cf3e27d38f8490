#pragma once
// The timing part of a fit's outcome: worst slacks per clock for the
// summary, a warning for each clock whose requirements are not met, and
// the worst path of each such clock for the report.
#include <string>

class CDB_ATOM_NETLIST;
class CDB_RE_ROUTING;
class DEV_DEVICE;

namespace APP {

struct TIMING_OUTCOME {
    std::string summary; // "  Clock ...: worst setup slack ..." lines
    std::string paths;   // the worst path of each failing clock (empty when all meet)
};

// Analyses the routed design with the host's timing analysis. Posts a
// warning for each clock with a negative setup or hold slack and for each
// remark of the timing-netlist build (a clock that names no atom, say).
TIMING_OUTCOME analyse_timing(const CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing, const DEV_DEVICE& device);

} // namespace APP

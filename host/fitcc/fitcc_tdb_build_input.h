#pragma once
// The input from which the host builds the timing netlist of an
// environment's netlist: its routing and device, and the loaded design's
// clock definitions when the netlist is the design's own.
#include "tdb_manager.h"

class CDB_ATOM_NETLIST;
class FITCC_ENV;

namespace HOST {
TDB_BUILD_INPUT tdb_build_input_of_env(FITCC_ENV& env, CDB_ATOM_NETLIST* netlist);
} // namespace HOST

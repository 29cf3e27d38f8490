#pragma once
// The stand-in host's timing area (host/tdb): the timing netlist and its
// storage (tdb_netlist.cpp), its construction from atoms, routing and
// placement (tdb_build.cpp) with the delay table (tdb_delay_model.cpp),
// the manager and the file on disk (tdb_manager.cpp), the analysis and
// slack calculator (sta_analysis.cpp), timing models (tdb_timing_model.cpp),
// taints (tdc_taint.cpp), and the annotator and model loads (pti_fdi.cpp).
// Start with h/tdb_netlist_sys.h and h/sta_analysis.h.
//
// Below: what a timing netlist of a loaded design is built from.
#include "cdb/cdb_design_file.h"
#include "tdb_manager.h"

struct Tcl_Interp;

namespace HOST {

// The timing-netlist manager without a journal line, for the host's own
// calls (TDB_MANAGER::get journals every call the libraries make).
TDB_MANAGER& tdb_manager();
// Drops the timing netlist in memory (and the analysis results on it)
// without a journal line; the input of its last build stays, so it can be
// read back from disk. The host drops it before partition contents change
// (the next timing request builds it on the new contents).
void tdb_drop_netlist_in_memory();

// The design's netlist and clock definitions with the given routing and
// device (either may be null).
TDB_BUILD_INPUT tdb_build_input_for_design(const DESIGN_DATA& design, const CDB_RE_ROUTING* routing, const DEV_DEVICE* device);

// The init function of the timing analyser's Tcl package "sta_internal"
// (dump_dot, report_sdc; sta_tcl_commands.cpp), which load_package loads.
int sta_internal_package_init(Tcl_Interp* interp);

// Adds the timing analyser's reporting commands (report_clocks,
// report_clock_fmax_summary, create_timing_summary; sta_report_commands.cpp)
// to the host's global commands.
void sta_add_report_commands();

} // namespace HOST

#pragma once
// The post-fit tap flow's module: whether the flow runs now, and the
// services around its tap connections. The host's tap-insertion component
// (KLOP_FACTORY) says whether the design asks for taps at all; the
// snapshot and the settings decide whether they are made now or deferred
// to the finalize stage.
//
// The connect sub-command of the dispatcher asks is_vistrel_connection
// whether the tap flow is connecting (only then may a connection cross
// partitions) and has create_path_through_partitions carry the signal out.
#include <tcl.h>
#include <string>

class CDB_ATOM_NETLIST;
class CDB_ATOM_OTERM;
class KTCL_ARGS;

class TESK_ECO_VISTREL {
public:
    TESK_ECO_VISTREL() = delete;

    // Counts a run when the tap-flow state exists.
    static bool is_vsr_needed();
    // True while the tap flow evaluates one of its connect sub-commands.
    static bool is_vistrel_connection();
    // A term in `netlist` that carries the source's signal out of the nested
    // partitions between them, made at each boundary as needed; null when no
    // path may be made (then nothing was changed). `target` names the sink
    // for the trace only.
    static CDB_ATOM_OTERM* create_path_through_partitions(const std::string& target, CDB_ATOM_OTERM* source,
                                                          CDB_ATOM_NETLIST* netlist, bool verbose);
    // The steps of the tap ECO that the dispatcher's check_vsr, process_vsr
    // and report_vsr run; true on success.
    static bool precheck_vsr_changes(Tcl_Interp* interp, KTCL_ARGS& args);
    static bool process_vsr_changes(Tcl_Interp* interp, KTCL_ARGS& args);
    static bool report_vsr_changes(Tcl_Interp* interp, KTCL_ARGS& args);
};

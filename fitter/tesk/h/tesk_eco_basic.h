#pragma once
// The "__legacy_" edits of ECO mode: make or remove a connection, tie an
// input port to VCC or GND, change a LUT mask, an IO pin's slew rate,
// current strength or delay chain, and re-read the memory-initialisation
// files of RAMs. The user commands of ::orvane::eco write them as `eco`
// lines; the sub-command dispatcher hands every word that begins with
// "__legacy_" to process_legacy_command. ECO scripts run here as well.
#include <tcl.h>
#include <string>

class KTCL_ARGS;

class TESK_ECO_BASIC {
public:
    TESK_ECO_BASIC() = delete;

    // Runs the edit the sub-command names with the `eco` command's
    // positional arguments arg1 to arg4; true when it succeeded. The edit
    // posts its own errors; the interpreter is not used (the edits legalise
    // without one).
    static bool process_legacy_command(const std::string& name, Tcl_Interp* interp, KTCL_ARGS& args);

    // Evaluates the Tcl file named by the `eco` command's arg1 in the host's
    // interpreter (not `interp`). False when the file is missing or its
    // evaluation ended in an error; the error trace is then posted line by
    // line, followed by the failing line number. With "vell_eco_debug" the
    // netlist and routing are dumped before and after.
    static bool process_script(Tcl_Interp* interp, KTCL_ARGS& args);
};

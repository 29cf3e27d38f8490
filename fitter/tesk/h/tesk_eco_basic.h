#pragma once
// The "__legacy_" edits of ECO mode: make or remove a connection, tie an
// input port to VCC or GND, change a LUT mask, an IO pin's slew rate,
// current strength or delay chain, and re-read the memory-initialisation
// files of RAMs. The user commands of ::orvane::eco write them as `eco`
// lines; the sub-command dispatcher hands every word that begins with
// "__legacy_" to process_legacy_command.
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
};

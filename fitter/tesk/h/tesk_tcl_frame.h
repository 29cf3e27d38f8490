#pragma once
// What every Tcl handler of the library shares: the calling order around
// its parse entry, and the answer of a command whose work has not landed in
// this build yet. The inspection commands of ::orvane::fitter_utilities add
// the open-project check, the current die, GID and number reading, and
// their output conventions (below).
//
// Calling order: a KTCL_ARGS on the handler's stack, a stop flag that starts
// false, the parse entry; the handler goes on only when the parse gave
// TCL_OK and left the flag false (help answered by the parser sets it),
// otherwise it returns the parse status as its own.
#include <cstdint>
#include <string>
#include "h/tesk_tcl_args_auto.h"
#include "fitter_tcl_frame.h"

class DYGR_DIE_INFO;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_INFO;

// TCL_ERROR with "<command>: not available in this build".
inline int tesk_not_available(Tcl_Interp* interp, const KTCL_CMD_DEFINITION& definition)
{
    return fitter_not_available(interp, definition);
}

// Defines a handler that parses its words through tesk_init_<definition>
// and then answers tesk_not_available.
#define TESK_UNAVAILABLE_HANDLER(handler, definition)                                              \
    int handler(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])                   \
    {                                                                                              \
        KTCL_ARGS args;                                                                            \
        bool stop = false;                                                                         \
        const int status = tesk_init_##definition(&args, &stop, objc, objv);                       \
        if (status != TCL_OK || stop) return status;                                               \
        return tesk_not_available(interp, tesk_auto_##definition##_cmd_def);                       \
    }

// ---- the inspection commands of ::orvane::fitter_utilities --------------------
//
// Every handler runs tesk_utils_frame: the parse step, then the open-project
// check (all but the netlist cookie, the netlist dump and the routing-delay
// report, which run without a project; fit_debug checks on its routing path
// only), then the command's work, which reads its options and returns the
// command's status. Report lines go to standard output one at a time, each
// ended and flushed (tesk_print_line); what a script uses goes into the
// interpreter's result.

using TESK_PARSE_ENTRY = int (*)(KTCL_ARGS*, bool*, int, Tcl_Obj* const*);

enum class TESK_PROJECT_CHECK { REQUIRED, EXEMPT };

// True when a project is open; otherwise the no-project error goes into the
// interpreter.
bool tesk_project_is_open(Tcl_Interp* interp);

template <class WORK>
int tesk_utils_frame(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], TESK_PARSE_ENTRY parse,
                     TESK_PROJECT_CHECK check, WORK&& work)
{
    KTCL_ARGS args;
    bool stop = false;
    const int status = parse(&args, &stop, objc, objv);
    if (status != TCL_OK || stop) return status;
    if (check == TESK_PROJECT_CHECK::REQUIRED && !tesk_project_is_open(interp)) return TCL_ERROR;
    return work(static_cast<const KTCL_ARGS&>(args));
}

// A command of the package whose work has not landed yet: the frame, then
// "<command>: not available in this build".
#define TESK_UTILS_UNAVAILABLE_HANDLER(handler, definition, check)                                 \
    int handler(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])                   \
    {                                                                                              \
        return tesk_utils_frame(interp, objc, objv, &tesk_init_##definition, check, [&](const KTCL_ARGS&) { \
            return tesk_not_available(interp, tesk_auto_##definition##_cmd_def);                   \
        });                                                                                        \
    }

// The current device's die with its place and route information.
struct TESK_DIE {
    const DYGR_DIE_INFO* die = nullptr;
    const DYGR_PLACE_INFO* place = nullptr;
    const DYGR_ROUTE_INFO* route = nullptr;
};

// The current die; without a current device: false, and "<command>: no
// device is loaded" in the interpreter.
bool tesk_current_die(Tcl_Interp* interp, const KTCL_CMD_DEFINITION& definition, TESK_DIE& out);

// A GID given as text: the standard unsigned conversion in base 10, low 32
// bits kept. A text it rejects: false, and "invalid GID '<text>'" in the
// interpreter.
bool tesk_read_gid(Tcl_Interp* interp, const char* text, uint32_t& gid);

// A number option. Absent: the value 0 and `given` false. Given but not a
// number of the kind: false, and "invalid value '<text>' for -<option>" in
// the interpreter.
bool tesk_read_uint_option(Tcl_Interp* interp, const KTCL_ARGS& args, TESK_AUTO_ARGUMENT_ENUM option, uint32_t& value,
                           bool* given = nullptr);
bool tesk_read_int_option(Tcl_Interp* interp, const KTCL_ARGS& args, TESK_AUTO_ARGUMENT_ENUM option, int32_t& value,
                          bool* given = nullptr);

// One report line on standard output: the text, a newline, a flush.
void tesk_print_line(const std::string& line);

// The interpreter's result as text.
void tesk_set_result(Tcl_Interp* interp, const std::string& text);

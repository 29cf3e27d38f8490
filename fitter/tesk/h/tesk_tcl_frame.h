#pragma once
// What every Tcl handler of the library shares: the calling order around
// its parse entry, and the answer of a command whose work has not landed in
// this build yet.
//
// Calling order: a KTCL_ARGS on the handler's stack, a stop flag that starts
// false, the parse entry; the handler goes on only when the parse gave
// TCL_OK and left the flag false (help answered by the parser sets it),
// otherwise it returns the parse status as its own.
#include "h/tesk_tcl_args_auto.h"
#include "fitter_tcl_frame.h"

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

#pragma once
// The frame every handler of ::orvane::korva and ::orvane::eco_fitter
// shares, and the answer of a command whose work has not landed in this
// build yet.
//
// A handler parses its words first, with a help flag that starts false;
// on a parse error or a help request it returns the parser's status at
// once and does nothing else. Only then does the command's work run, with
// the parsed options, and its status is the handler's.
#include "h/korva_tcl_args_auto.h"

// A parse entry of the generated layer (korva_init_<definition>).
using KORVA_TCL_PARSE_ENTRY = int (*)(KTCL_ARGS* args, bool* help, int objc, Tcl_Obj* const objv[]);

// Runs one call: parse, then `work(const KTCL_ARGS&)` when the words fit
// and no help was asked for. The parser lives on this frame, so it is gone
// when the work throws as well.
template <class WORK>
int korva_tcl_frame(KORVA_TCL_PARSE_ENTRY parse, int objc, Tcl_Obj* const objv[], WORK&& work)
{
    KTCL_ARGS args;
    bool help = false;
    const int status = parse(&args, &help, objc, objv);
    if (status != TCL_OK || help) return status;
    return work(static_cast<const KTCL_ARGS&>(args));
}

// TCL_ERROR with "<word>: not available in this build", naming the word
// the command was called by without its namespace, so an alias reports
// itself.
int korva_tcl_not_available(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

#pragma once
// The answer of a Tcl command whose work has not landed in this build yet,
// shared by the libraries' handler frames.
#include <tcl.h>
#include <string>
#include "ktcl.h"

// TCL_ERROR with "<command>: not available in this build", naming the
// command word of the definition (not the qualified name it was called by).
inline int fitter_not_available(Tcl_Interp* interp, const KTCL_CMD_DEFINITION& definition)
{
    const std::string text = std::string(definition.command) + ": not available in this build";
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
    return TCL_ERROR;
}

#pragma once
// What every Tcl handler of the scripted flow shares: a KTCL_ARGS on the
// handler's stack, a stop flag that starts false, the parse entry; the
// handler goes on only when the parse gave TCL_OK and left the flag false
// (help answered by the parser sets it), otherwise it returns the parse
// status as its own.
#include "h/drux_tcl_args_auto.h"

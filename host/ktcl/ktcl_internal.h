#pragma once
// Pieces shared by the files of the Tcl layer; not part of its interface.
#include <tcl.h>
#include <string>

namespace HOST {
namespace KTCL_DETAIL {

// The interpreter, without a journal line (the layer's own use).
Tcl_Interp* interp();

// Sets the interpreter result to a text and, for errors, the error code
// {KTCL category}.
void set_result(Tcl_Interp* interp, const std::string& text);
void set_error(Tcl_Interp* interp, const std::string& text, const char* category);

// Calls a command procedure so that no C++ exception crosses into Tcl: an
// escaping exception becomes TCL_ERROR with its text. An internal error
// reported during the call passes on unchanged.
int call_guarded(const std::string& command, Tcl_ObjCmdProc* proc, ClientData data, Tcl_Interp* interp, int objc,
                 Tcl_Obj* const objv[]);

// Package state tied to the interpreter: binds the host commands into a
// new interpreter, and forgets every package when it goes away.
void on_interpreter_created(Tcl_Interp* interp);
void on_interpreter_deleted();

// Whether the host's shell is running, which prints every command's
// result: help is then shown as the result; in a script, where results are
// not shown, the parser also prints it.
void set_shell_running(bool running);
bool shell_running();

// The tail of a namespace-qualified name ("::a::b" gives "b").
std::string name_tail(const std::string& name);

} // namespace KTCL_DETAIL
} // namespace HOST

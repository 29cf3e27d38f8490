#pragma once
// Host-side controls of the Tcl layer, which the libraries never call: the
// one interpreter, the host's own packages and commands, script and shell
// running, and what tests inspect.
//
// Start reading at ktcl_args.cpp (the argument parser and the usage text),
// ktcl_packages.cpp (package setup, command binding, load_package) and
// ktcl_interp.cpp (the interpreter, evaluation, scripts and the shell).
//
// What the host journals: ktcl_get_interpreter(), ktcl_tcl_eval(TEXT, FLAG),
// ktcl_is_dynamically_loading(), ktcl_is_ipc_sh_mode(),
// ktcl_error_msg_impl(TEXT), ktcl_begin_package_setup(NS, VERSION, LIBRARY,
// MODULE, UNREGISTER), ktcl_register_callbacks(ROWS),
// ktcl_unregister_package(interp|null), ktcl_end_package_setup(),
// KTCL_CMD::KTCL_CMD(COMMAND) and
// KTCL_ARGS::process_tcl_command_arguments(COMMAND, WORDS) and the host
// command post_message(TYPE, TEXT). Option accessors are per-option
// plumbing and are not journaled.
//
// load_package NAME takes a short name ("eco") or a full one
// ("::orvane::eco"): a host package of that name first, else the static
// package whose name is the short name with its first letter upper-cased
// ("Eco", "Eco_advanced", "Fitter_utilities", "Korva", "Eco_fitter",
// "Drux"), loaded with `load {} Name` so its init function runs. A library
// package that was not registered as static (the host loads dynamically)
// is found by its exported `Name_Init` among the symbols of the process.
// Then every package that its library declared static during that load is
// loaded too, each once: the packages that became static during the load,
// and the other static packages whose init function lies in the same
// library as NAME's (a library's init declares its siblings static, which
// Tcl ignores for a package that is static already). No `unknown` hook is
// installed: the loaded commands exist under their own names.
#include <tcl.h>
#include <cstdio>
#include <string>
#include <vector>

namespace HOST {

// ---- the interpreter ------------------------------------------------------
// Creates the interpreter (once; later calls return it) with the host's
// commands. argv0 goes to Tcl_FindExecutable.
Tcl_Interp* ktcl_create_interpreter(const char* argv0 = nullptr);
// Deletes it and forgets every package registered in it.
void ktcl_delete_interpreter();
// The interpreter, or null; unlike ktcl_get_interpreter() not journaled
// (the host's own use).
Tcl_Interp* ktcl_interpreter();

// ---- queries the libraries make -------------------------------------------
void ktcl_set_dynamically_loading(bool on);
void ktcl_set_ipc_sh_mode(bool on);

// ---- the host's own packages and commands ----------------------------------
using KTCL_PACKAGE_INIT = int (*)(Tcl_Interp*);
// A package that load_package loads by its name (once per interpreter;
// again after it was unregistered).
void ktcl_register_host_package(const std::string& name, KTCL_PACKAGE_INIT init);
// A host command, created in the interpreter now and in every later one.
// An exception escaping it becomes TCL_ERROR with its text.
void ktcl_add_host_command(const std::string& name, Tcl_ObjCmdProc* proc, ClientData data = nullptr);

// The host command post_message (ktcl_post_message.cpp), bound with the
// other built-in commands.
void ktcl_add_message_commands();

// ---- what tests inspect -----------------------------------------------------
// Registered packages (namespaces), and the commands bound for one of them.
std::vector<std::string> ktcl_registered_packages();
std::vector<std::string> ktcl_package_commands(const std::string& name_space);
// The interpreter's result as text ("" without an interpreter).
std::string ktcl_result();
// What post_message received, in order: its type word and its text.
struct KTCL_POSTED_MESSAGE {
    std::string type;
    std::string text;
};
std::vector<KTCL_POSTED_MESSAGE> ktcl_posted_messages();
void ktcl_clear_posted_messages();

// ---- scripts and the shell --------------------------------------------------
// Runs a script file with argv0, argv and argc set. Returns the Tcl status;
// on an error `error` receives the error information (with the line).
int ktcl_run_script_file(const std::string& path, const std::vector<std::string>& args, std::string* error);
// An interactive prompt: reads commands (which may span lines) until end of
// input and prints each non-empty result, or the error to standard error.
// The prompt shows only on a terminal. Returns 0. `exit` is Tcl's own: it
// ends the process through Tcl's exit handlers.
int ktcl_run_shell();
int ktcl_run_shell(std::FILE* in, std::FILE* out, std::FILE* err);

} // namespace HOST

// The host's one Tcl interpreter: creation and deletion, evaluation for the
// libraries, the host queries of the Tcl layer, script files and the shell.
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "ktcl/ktcl_internal.h"
#include "gen/host_journal.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {
Tcl_Interp* s_interp = nullptr;
bool s_dynamically_loading = false;
bool s_ipc_sh_mode = false;

std::string error_info(Tcl_Interp* interp, int rc)
{
    if (rc == TCL_BREAK) return "invoked \"break\" outside of a loop";
    if (rc == TCL_CONTINUE) return "invoked \"continue\" outside of a loop";
    // The return options carry this error's information (the global
    // errorInfo may still hold an older one).
    std::string text = Tcl_GetStringResult(interp);
    Tcl_Obj* options = Tcl_GetReturnOptions(interp, rc);
    Tcl_IncrRefCount(options);
    Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj* info = nullptr;
    if (Tcl_DictObjGet(nullptr, options, key, &info) == TCL_OK && info && *Tcl_GetString(info)) text = Tcl_GetString(info);
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return text;
}
} // namespace

namespace HOST {
namespace KTCL_DETAIL {

Tcl_Interp* interp() { return s_interp; }

void set_result(Tcl_Interp* interp, const std::string& text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
}

void set_error(Tcl_Interp* interp, const std::string& text, const char* category)
{
    set_result(interp, text);
    Tcl_SetErrorCode(interp, "KTCL", category, static_cast<char*>(nullptr));
}

namespace {
std::atomic<bool> s_shell_running{false};
} // namespace

void set_shell_running(bool running) { s_shell_running = running; }
bool shell_running() { return s_shell_running; }

std::string name_tail(const std::string& name)
{
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

} // namespace KTCL_DETAIL

Tcl_Interp* ktcl_create_interpreter(const char* argv0)
{
    if (s_interp) return s_interp;
    static bool found_executable = false;
    if (!found_executable) {
        Tcl_FindExecutable(argv0);
        found_executable = true;
    }
    s_interp = Tcl_CreateInterp();
    if (Tcl_Init(s_interp) != TCL_OK)
        std::fprintf(stderr, "Warning: the Tcl library scripts were not found (%s); the interpreter runs without them\n",
                     Tcl_GetStringResult(s_interp));
    // Tcl's output goes out line by line, in order with the host's own.
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_SetChannelOption(nullptr, out, "-buffering", "line");
    Tcl_ResetResult(s_interp);
    KTCL_DETAIL::on_interpreter_created(s_interp);
    return s_interp;
}

void ktcl_delete_interpreter()
{
    if (!s_interp) return;
    Tcl_Interp* interp = s_interp;
    // An internal error thrown through an evaluation (tests throw them)
    // leaves it active; Tcl refuses to delete such an interpreter, so it is
    // only forgotten.
    if (!Tcl_InterpActive(interp)) Tcl_DeleteInterp(interp);
    s_interp = nullptr;
    KTCL_DETAIL::on_interpreter_deleted();
}

Tcl_Interp* ktcl_interpreter() { return s_interp; }

void ktcl_set_dynamically_loading(bool on) { s_dynamically_loading = on; }
void ktcl_set_ipc_sh_mode(bool on) { s_ipc_sh_mode = on; }

std::string ktcl_result() { return s_interp ? Tcl_GetStringResult(s_interp) : std::string(); }

int ktcl_run_script_file(const std::string& path, const std::vector<std::string>& args, std::string* error)
{
    Tcl_Interp* interp = ktcl_create_interpreter();
    Tcl_Obj* argv = Tcl_NewListObj(0, nullptr);
    for (const std::string& a : args)
        Tcl_ListObjAppendElement(nullptr, argv, Tcl_NewStringObj(a.c_str(), static_cast<int>(a.size())));
    Tcl_SetVar2Ex(interp, "argv", nullptr, argv, TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(static_cast<int>(args.size())), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj(path.c_str(), static_cast<int>(path.size())), TCL_GLOBAL_ONLY);
    Tcl_ResetResult(interp);
    int rc = Tcl_EvalFile(interp, path.c_str());
    if (rc == TCL_RETURN) rc = TCL_OK;
    if (rc != TCL_OK) {
        if (error) *error = error_info(interp, rc);
        rc = TCL_ERROR;
    }
    return rc;
}

int ktcl_run_shell() { return ktcl_run_shell(stdin, stdout, stderr); }

int ktcl_run_shell(std::FILE* in, std::FILE* out, std::FILE* err)
{
    Tcl_Interp* interp = ktcl_create_interpreter();
    KTCL_DETAIL::set_shell_running(true);
    struct SHELL_DONE {
        ~SHELL_DONE() { KTCL_DETAIL::set_shell_running(false); }
    } shell_done;
    const bool tty = isatty(fileno(in)) && isatty(fileno(out));
    Tcl_SetVar2(interp, "tcl_interactive", nullptr, tty ? "1" : "0", TCL_GLOBAL_ONLY);
    std::string command;
    char buf[4096];
    for (;;) {
        if (tty) {
            std::fputs(command.empty() ? "orvane% " : "> ", out);
            std::fflush(out);
        }
        if (!std::fgets(buf, sizeof buf, in)) break;
        command += buf;
        // A long line arrives in pieces: wait for its end.
        if (command.back() != '\n' || !Tcl_CommandComplete(command.c_str())) continue;
        int rc = Tcl_EvalEx(interp, command.c_str(), -1, TCL_EVAL_GLOBAL);
        command.clear();
        const char* result = Tcl_GetStringResult(interp);
        if (rc == TCL_OK || rc == TCL_RETURN) {
            if (*result) std::fprintf(out, "%s\n", result);
        } else {
            std::fprintf(err, "Error: %s\n", rc == TCL_ERROR ? result : error_info(interp, rc).c_str());
        }
        std::fflush(out);
        std::fflush(err);
    }
    if (!command.empty()) {
        // The last line had no newline, or a command was left open.
        if (Tcl_CommandComplete(command.c_str())) {
            int rc = Tcl_EvalEx(interp, command.c_str(), -1, TCL_EVAL_GLOBAL);
            const char* result = Tcl_GetStringResult(interp);
            if (rc == TCL_OK) {
                if (*result) std::fprintf(out, "%s\n", result);
            } else {
                std::fprintf(err, "Error: %s\n", result);
            }
        } else {
            std::fprintf(err, "Error: incomplete command at the end of the input\n");
        }
    }
    if (tty) std::fputc('\n', out);
    std::fflush(out);
    std::fflush(err);
    return 0;
}

} // namespace HOST

// ---- the services the libraries call -------------------------------------------

Tcl_Interp* ktcl_get_interpreter()
{
    HOST::journal("ktcl_get_interpreter");
    return s_interp;
}

int ktcl_tcl_eval(Tcl_Interp* interp, const char* text, bool print_errors)
{
    HOST::journal("ktcl_tcl_eval", text, print_errors);
    if (!interp) return TCL_ERROR;
    if (!text) {
        HOST::KTCL_DETAIL::set_error(interp, "no text to evaluate", "EVAL");
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    int rc = Tcl_EvalEx(interp, text, -1, TCL_EVAL_GLOBAL);
    if (rc == TCL_ERROR && print_errors) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error: %s\n", error_info(interp, rc).c_str());
    }
    return rc;
}

bool ktcl_is_dynamically_loading()
{
    HOST::journal("ktcl_is_dynamically_loading");
    return HOST::answer("ktcl_is_dynamically_loading", s_dynamically_loading);
}

bool ktcl_is_ipc_sh_mode()
{
    HOST::journal("ktcl_is_ipc_sh_mode");
    return HOST::answer("ktcl_is_ipc_sh_mode", s_ipc_sh_mode);
}

void ktcl_error_msg_impl(Tcl_Interp* interp, const char* text)
{
    HOST::journal("ktcl_error_msg_impl", text);
    if (!interp) interp = s_interp;
    if (interp) HOST::KTCL_DETAIL::set_error(interp, text ? text : "", "ERROR");
}

// Package services: the setup a library's init function opens, the binding
// of its callback table, unregistration, the host's own commands and
// packages, and the load_package command.
//
// A package's commands live in its namespace and are exported from it and
// imported into the global namespace; deleting the namespace command also
// removes the imported name. Every bound command goes through
// call_guarded, so no C++ exception crosses into Tcl.
#include "msg/msg_host.h"
#include "fit2/fit2_host.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "ktcl/ktcl_internal.h"
#include "tdb/tdb_host.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <memory>
#include <set>

namespace {

struct ENTRY {
    std::string name;      // as bound: qualified for package commands
    std::string command;   // the plain word, for messages
    Tcl_ObjCmdProc* handler = nullptr;
    ClientData data = nullptr;
    Tcl_Command token = nullptr; // null once Tcl deleted the command
};

struct PACKAGE {
    std::string version;
    std::vector<std::unique_ptr<ENTRY>> entries;
};

struct SETUP {
    bool open = false;
    std::string name_space, version;
    bool unregister = false;
    bool failed = false;
};

struct STATE {
    std::map<std::string, PACKAGE> packages; // by namespace
    SETUP setup;
    std::map<std::string, HOST::KTCL_PACKAGE_INIT> host_packages;
    std::set<std::string> host_loaded; // host packages loaded in the interpreter
    std::map<std::string, std::set<std::string>> host_namespaces; // what each host package registered
    std::set<std::string> unregistered; // namespaces unregistered and not registered again
    const std::string* loading_host_package = nullptr;
    std::vector<std::unique_ptr<ENTRY>> host_commands;
    // Per library package, the packages that became static while it loaded;
    // kept for the process, as Tcl keeps its static packages.
    std::map<std::string, std::map<std::string, std::string>> declared_while_loading;
};

// Never destroyed: library registrars may unregister at exit, after the
// host's own statics are gone.
STATE& state()
{
    static STATE* s = new STATE;
    return *s;
}

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string qualified_namespace(const char* ns)
{
    std::string s = ns;
    return s.compare(0, 2, "::") == 0 ? s : "::" + s;
}

void entry_deleted(ClientData cd) { static_cast<ENTRY*>(cd)->token = nullptr; }

int entry_proc(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    ENTRY* e = static_cast<ENTRY*>(cd);
    return HOST::KTCL_DETAIL::call_guarded(e->command, e->handler, e->data, interp, objc, objv);
}

void bind(Tcl_Interp* interp, ENTRY& e)
{
    e.token = Tcl_CreateObjCommand(interp, e.name.c_str(), &entry_proc, &e, &entry_deleted);
}

void unbind(Tcl_Interp* interp, ENTRY& e)
{
    if (interp && e.token) Tcl_DeleteCommandFromToken(interp, e.token);
    e.token = nullptr;
}

void unbind_package(Tcl_Interp* interp, PACKAGE& p)
{
    for (auto& e : p.entries) unbind(interp, *e);
    p.entries.clear();
}

// Runs a Tcl command given as words; the interpreter's result is kept
// when `keep_result` is false.
int run_words(Tcl_Interp* interp, const std::vector<std::string>& words, bool keep_result, std::string* result = nullptr)
{
    Tcl_InterpState saved = keep_result ? nullptr : Tcl_SaveInterpState(interp, TCL_OK);
    std::vector<Tcl_Obj*> objv;
    for (const std::string& w : words) {
        objv.push_back(Tcl_NewStringObj(w.c_str(), static_cast<int>(w.size())));
        Tcl_IncrRefCount(objv.back());
    }
    int rc = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    if (result) *result = Tcl_GetStringResult(interp);
    for (Tcl_Obj* o : objv) Tcl_DecrRefCount(o);
    if (saved) Tcl_RestoreInterpState(interp, saved);
    return rc;
}

// ---- load_package ---------------------------------------------------------
//
// load_package NAME loads NAME, then every package its library declared
// static during that load (a library's init function declares its sibling
// packages static, so loading one package of a library brings its
// siblings). No `unknown` hook is involved: the loaded commands exist under
// their own names.

// A library package's exported init function, looked up in the process
// (the program loads the libraries globally). Only the libraries' own
// packages are looked up this way, never an arbitrary "<Name>_Init".
const std::vector<std::string>& library_packages()
{
    static const std::vector<std::string> names = {"Eco", "Eco_advanced", "Fitter_utilities", "Korva", "Eco_fitter", "Drux"};
    return names;
}

HOST::KTCL_PACKAGE_INIT find_init(const std::string& static_name)
{
    const std::vector<std::string>& names = library_packages();
    if (std::find(names.begin(), names.end(), static_name) == names.end()) return nullptr;
    const std::string symbol = static_name + "_Init";
    return reinterpret_cast<HOST::KTCL_PACKAGE_INIT>(dlsym(RTLD_DEFAULT, symbol.c_str()));
}

// The shared object (library or program) that holds a function; null when
// unknown.
const void* object_of(HOST::KTCL_PACKAGE_INIT init)
{
    Dl_info info;
    if (!init || dladdr(reinterpret_cast<void*>(init), &info) == 0) return nullptr;
    return info.dli_fbase;
}

// Static packages as `info loaded` lists them: of the process, or (with
// `here`) those loaded into this interpreter; by lower-case name, with the
// name as declared.
std::map<std::string, std::string> static_packages(Tcl_Interp* interp, bool here)
{
    std::map<std::string, std::string> out;
    std::string listing;
    std::vector<std::string> words = {"info", "loaded"};
    if (here) words.push_back("");
    if (run_words(interp, words, false, &listing) != TCL_OK) return out;
    Tcl_Obj* list = Tcl_NewStringObj(listing.c_str(), -1);
    Tcl_IncrRefCount(list);
    int n = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(nullptr, list, &n, &items) == TCL_OK) {
        for (int i = 0; i < n; ++i) {
            int m = 0;
            Tcl_Obj** pair = nullptr;
            if (Tcl_ListObjGetElements(nullptr, items[i], &m, &pair) == TCL_OK && m == 2 && !*Tcl_GetString(pair[0]))
                out.emplace(lower(Tcl_GetString(pair[1])), Tcl_GetString(pair[1]));
        }
    }
    Tcl_DecrRefCount(list);
    return out;
}

int unknown_package(Tcl_Interp* interp, const std::string& word)
{
    std::set<std::string> known;
    for (const auto& p : static_packages(interp, false)) known.insert(p.first);
    for (const auto& h : state().host_packages) known.insert(h.first);
    std::string text = "load_package: unknown package \"" + word + "\"";
    if (!known.empty()) {
        text += "; known packages are";
        const char* sep = " ";
        for (const std::string& k : known) {
            text += sep + k;
            sep = ", ";
        }
    }
    HOST::KTCL_DETAIL::set_error(interp, text, "PACKAGE");
    return TCL_ERROR;
}

// Loads one library package into the interpreter; a package loaded here
// already is not loaded again (Tcl's `load` keeps that record), unless it
// was unregistered since.
int load_static_package(Tcl_Interp* interp, const std::string& short_name, const std::string& static_name)
{
    const std::string name_space = "::orvane::" + short_name;
    if (state().unregistered.count(name_space) && static_packages(interp, true).count(short_name)) {
        // Loaded here before and unregistered since: Tcl would not run the
        // init function again, so call it directly.
        HOST::KTCL_PACKAGE_INIT init = find_init(static_name);
        if (!init) {
            HOST::KTCL_DETAIL::set_error(interp, "load_package: package " + short_name +
                                                     " was unregistered from this interpreter and cannot be loaded again",
                                         "PACKAGE");
            return TCL_ERROR;
        }
        return init(interp);
    }
    return run_words(interp, {"load", "", static_name}, true);
}

// The packages that loading `static_name` declared static: those that
// became static during this load or an earlier one of it, and the other
// static packages of the same library (Tcl ignores a declaration of a
// package that is static already, so a sibling that the library's
// registrars declared at load is recognised by the library its init
// function lives in).
std::map<std::string, std::string> declared_by(Tcl_Interp* interp, const std::string& static_name,
                                               const std::map<std::string, std::string>& before)
{
    std::map<std::string, std::string>& remembered = state().declared_while_loading[lower(static_name)];
    const std::map<std::string, std::string> now = static_packages(interp, false);
    for (const auto& p : now)
        if (!before.count(p.first) && lower(static_name) != p.first) remembered.insert(p);
    std::map<std::string, std::string> out = remembered;
    const void* library = object_of(find_init(static_name));
    if (library) {
        for (const std::string& other : library_packages()) {
            auto it = now.find(lower(other));
            if (other != static_name && it != now.end() && object_of(find_init(other)) == library) out.insert(*it);
        }
    }
    return out;
}

int load_package_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "name");
        return TCL_ERROR;
    }
    const std::string word = Tcl_GetString(objv[1]);
    std::string short_name = word;
    if (short_name.compare(0, 10, "::orvane::") == 0) short_name.erase(0, 10);
    else if (short_name.compare(0, 2, "::") == 0) short_name.erase(0, 2);
    short_name = lower(short_name);
    if (short_name.empty() || short_name.find_first_of(": \t\n{}[]$\"\\") != std::string::npos)
        return unknown_package(interp, word);

    STATE& s = state();
    auto host = s.host_packages.find(short_name);
    if (host != s.host_packages.end()) {
        // Once per interpreter, and again when a package it registered was
        // unregistered since.
        const std::set<std::string>& spaces = s.host_namespaces[short_name];
        const bool intact = std::all_of(spaces.begin(), spaces.end(), [&](const std::string& ns) { return s.packages.count(ns) > 0; });
        if (s.host_loaded.count(short_name) && intact) return TCL_OK;
        s.host_namespaces[short_name].clear();
        s.loading_host_package = &host->first;
        int rc;
        try {
            rc = host->second(interp);
        } catch (...) {
            s.loading_host_package = nullptr;
            throw;
        }
        s.loading_host_package = nullptr;
        if (rc == TCL_OK) s.host_loaded.insert(short_name);
        return rc;
    }

    std::map<std::string, std::string> before = static_packages(interp, false);
    std::string static_name = short_name;
    static_name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(static_name[0])));
    auto declared = before.find(short_name);
    if (declared != before.end()) {
        static_name = declared->second;
    } else {
        // Not registered as static (the host loads dynamically): register
        // it on the library's behalf.
        HOST::KTCL_PACKAGE_INIT init = find_init(static_name);
        if (!init) return unknown_package(interp, word);
        Tcl_StaticPackage(nullptr, static_name.c_str(), init, nullptr);
        before = static_packages(interp, false);
    }
    int rc = load_static_package(interp, short_name, static_name);
    // Then its siblings, and theirs, each once.
    std::set<std::string> done = {short_name};
    for (bool more = rc == TCL_OK; more;) {
        more = false;
        for (const auto& p : declared_by(interp, static_name, before)) {
            if (!done.insert(p.first).second) continue;
            more = true;
            rc = load_static_package(interp, p.first, p.second);
            if (rc != TCL_OK) return rc;
        }
    }
    if (rc == TCL_OK) Tcl_ResetResult(interp);
    return rc;
}

void add_builtin_commands()
{
    static bool done = false;
    if (done) return;
    done = true;
    HOST::ktcl_add_host_command("load_package", &load_package_cmd);
    // The host's own packages.
    HOST::ktcl_register_host_package("sta_internal", &HOST::sta_internal_package_init);
    // The timing analyser's reporting commands.
    HOST::sta_add_report_commands();
    // The stage commands of the stage environment.
    HOST::fit2_add_stage_commands();
    // post_message, which scripts and the libraries post free text with.
    HOST::ktcl_add_message_commands();
}

} // namespace

namespace HOST {
namespace KTCL_DETAIL {

namespace {
bool internal_error_since(unsigned long mark) { return HOST::internal_error_count() != mark; }
} // namespace

int call_guarded(const std::string& command, Tcl_ObjCmdProc* proc, ClientData data, Tcl_Interp* interp, int objc,
                 Tcl_Obj* const objv[])
{
    // An internal error raised in a test throws; it must reach the test as
    // it is, so only exceptions that no internal error report produced
    // become Tcl errors.
    const unsigned long mark = HOST::internal_error_count();
    try {
        return proc(data, interp, objc, objv);
    } catch (const std::exception& e) {
        if (internal_error_since(mark)) throw;
        set_error(interp, *e.what() ? std::string(e.what()) : command + " failed", "EXCEPTION");
    } catch (...) {
        if (internal_error_since(mark)) throw;
        set_error(interp, command + " failed with an unknown exception", "EXCEPTION");
    }
    return TCL_ERROR;
}

void on_interpreter_created(Tcl_Interp* interp)
{
    add_builtin_commands();
    for (auto& e : state().host_commands) bind(interp, *e);
}

void on_interpreter_deleted()
{
    STATE& s = state();
    for (auto& p : s.packages)
        for (auto& e : p.second.entries) e->token = nullptr;
    s.packages.clear();
    s.host_loaded.clear();
    s.host_namespaces.clear();
    s.unregistered.clear();
    s.setup = SETUP();
    for (auto& e : s.host_commands) e->token = nullptr;
    // A loaded stage belongs to the interpreter's stage environment.
    HOST::fit2_interpreter_deleted();
}

} // namespace KTCL_DETAIL

void ktcl_register_host_package(const std::string& name, KTCL_PACKAGE_INIT init)
{
    if (!init) INTERNAL_FAIL("a host package needs its init function", FITTER_MODULE_TAG);
    state().host_packages[lower(name)] = init;
}

void ktcl_add_host_command(const std::string& name, Tcl_ObjCmdProc* proc, ClientData data)
{
    if (!proc) INTERNAL_FAIL("a host command needs its procedure", FITTER_MODULE_TAG);
    add_builtin_commands();
    STATE& s = state();
    Tcl_Interp* interp = KTCL_DETAIL::interp();
    auto it = std::find_if(s.host_commands.begin(), s.host_commands.end(), [&](const auto& e) { return e->name == name; });
    if (it != s.host_commands.end()) {
        unbind(interp, **it);
        s.host_commands.erase(it);
    }
    auto e = std::make_unique<ENTRY>();
    e->name = name;
    e->command = KTCL_DETAIL::name_tail(name);
    e->handler = proc;
    e->data = data;
    if (interp) bind(interp, *e);
    s.host_commands.push_back(std::move(e));
}

std::vector<std::string> ktcl_registered_packages()
{
    std::vector<std::string> out;
    for (const auto& p : state().packages) out.push_back(p.first);
    return out;
}

std::vector<std::string> ktcl_package_commands(const std::string& name_space)
{
    std::vector<std::string> out;
    auto it = state().packages.find(name_space);
    if (it == state().packages.end()) return out;
    for (const auto& e : it->second.entries)
        if (e->token) out.push_back(e->command);
    return out;
}

} // namespace HOST

// ---- the services the libraries call -----------------------------------------

void ktcl_begin_package_setup(const char* name_space, const char* version, const char* library_name,
                              const char* module_name, bool unregister)
{
    HOST::journal("ktcl_begin_package_setup", name_space, version, library_name, module_name, unregister);
    if (!name_space || !*name_space) INTERNAL_FAIL("a package setup needs the package's namespace", FITTER_MODULE_TAG);
    // A setup left open by an earlier failure is dropped.
    STATE& st = state();
    SETUP& s = st.setup;
    s = SETUP();
    s.open = true;
    s.name_space = qualified_namespace(name_space);
    if (st.loading_host_package && !unregister) st.host_namespaces[*st.loading_host_package].insert(s.name_space);
    s.version = version ? version : "";
    s.unregister = unregister;
}

void ktcl_register_callbacks(const KTCL_CALLBACK* table)
{
    int rows = 0;
    for (const KTCL_CALLBACK* r = table; r && r->command; ++r) ++rows;
    HOST::journal("ktcl_register_callbacks", rows);
    STATE& st = state();
    SETUP& s = st.setup;
    if (!s.open || s.unregister) INTERNAL_FAIL("ktcl_register_callbacks needs an open registering package setup",
                                               FITTER_MODULE_TAG);
    if (!table) INTERNAL_FAIL("table != 0", FITTER_MODULE_TAG);
    PACKAGE& p = st.packages[s.name_space];
    st.unregistered.erase(s.name_space);
    Tcl_Interp* interp = HOST::KTCL_DETAIL::interp();
    unbind_package(interp, p); // registering again replaces the commands
    p.version = s.version;
    if (!interp) {
        // Nothing can be bound without an interpreter.
        st.packages.erase(s.name_space);
        s.failed = true;
        return;
    }
    Tcl_Namespace* ns = Tcl_FindNamespace(interp, s.name_space.c_str(), nullptr, 0);
    if (!ns) ns = Tcl_CreateNamespace(interp, s.name_space.c_str(), nullptr, nullptr);
    if (!ns) {
        st.packages.erase(s.name_space);
        s.failed = true;
        return;
    }
    for (const KTCL_CALLBACK* r = table; r->command; ++r) {
        if (!r->handler) INTERNAL_FAIL("a callback row needs its handler", FITTER_MODULE_TAG);
        auto e = std::make_unique<ENTRY>();
        e->command = r->command;
        e->name = s.name_space + "::" + r->command;
        e->handler = r->handler;
        bind(interp, *e);
        if (Tcl_Export(interp, ns, r->command, 0) != TCL_OK ||
            Tcl_Import(interp, Tcl_GetGlobalNamespace(interp), e->name.c_str(), 1) != TCL_OK)
            s.failed = true;
        p.entries.push_back(std::move(e));
    }
}

void ktcl_unregister_package(Tcl_Interp* interp)
{
    HOST::journal("ktcl_unregister_package", interp ? "interp" : "null");
    STATE& st = state();
    SETUP& s = st.setup;
    if (!s.open) INTERNAL_FAIL("ktcl_unregister_package needs an open package setup", FITTER_MODULE_TAG);
    Tcl_Interp* current = HOST::KTCL_DETAIL::interp();
    if (!current || (interp && interp != current)) {
        s.failed = true;
        return;
    }
    auto it = st.packages.find(s.name_space);
    if (it != st.packages.end()) {
        unbind_package(current, it->second);
        st.packages.erase(it);
    }
    st.unregistered.insert(s.name_space);
    run_words(current, {"package", "forget", s.name_space}, false);
}

int ktcl_end_package_setup()
{
    HOST::journal("ktcl_end_package_setup");
    SETUP& s = state().setup;
    if (!s.open) return TCL_ERROR;
    const bool failed = s.failed;
    s = SETUP();
    return failed ? TCL_ERROR : TCL_OK;
}

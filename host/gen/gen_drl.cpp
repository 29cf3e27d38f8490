// The run-time library loader. A library is named bare ("fitter_brelm")
// and taken only from the folder of the host library itself, so no search
// path or crafted name can bring in another file. Handles are checked
// against the set of loaded ones, so a stale handle is an error, not a
// crash.
#include "thr_drl.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"

#include <dlfcn.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

struct THR_DRL_LIBRARY {
    std::string name;
    void* dl;
};

namespace {

struct LOADED {
    std::mutex mutex;
    std::set<THR_DRL_LIBRARY*> libraries;
};

LOADED& loaded()
{
    static LOADED* l = new LOADED;
    return *l;
}

thread_local std::string t_error;

void fail(std::string text) { t_error = std::move(text); }

bool valid_name(const char* name)
{
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
    }
    return true;
}

std::string folder_of_host_library()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&thr_drl_load), &info) == 0 || !info.dli_fname) return std::string();
    char real[PATH_MAX];
    std::string file = ::realpath(info.dli_fname, real) ? std::string(real) : std::string(info.dli_fname);
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

bool is_loaded(THR_DRL_LIBRARY* lib)
{
    LOADED& l = loaded();
    std::lock_guard<std::mutex> g(l.mutex);
    return l.libraries.count(lib) != 0;
}

} // namespace

THR_DRL_HANDLE thr_drl_load(const char* name)
{
    HOST::journal("thr_drl_load", name);
    if (!valid_name(name)) {
        fail(std::string("refused to load library '") + (name ? name : "") +
             "': give a bare name of letters, digits, '_' and '-'");
        return nullptr;
    }
    if (!HOST::verdict("thr_drl_load", true)) {
        fail(std::string("cannot load library '") + name + "': failure injected");
        return nullptr;
    }
    const std::string folder = folder_of_host_library();
    if (folder.empty()) {
        fail(std::string("cannot load library '") + name + "': the host library's folder is unknown");
        return nullptr;
    }
    const std::string path = folder + "/lib" + name + ".so";
    // Global, so a library loaded here can bind symbols of one loaded before.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!dl) {
        const char* e = dlerror();
        fail(std::string("cannot load library '") + name + "' from " + path + ": " + (e ? e : "unknown error"));
        return nullptr;
    }
    auto* lib = new THR_DRL_LIBRARY{name, dl};
    LOADED& l = loaded();
    std::lock_guard<std::mutex> g(l.mutex);
    l.libraries.insert(lib);
    return lib;
}

THR_DRL_FUNCTION thr_drl_find_function(THR_DRL_HANDLE library, const char* function_name)
{
    const bool known = library && is_loaded(library);
    HOST::journal("thr_drl_find_function", known ? library->name : std::string("null"), function_name);
    if (!known) {
        fail("cannot find a function in a library that is not loaded");
        return nullptr;
    }
    if (!function_name || !*function_name) {
        fail("cannot find a function without a name in library '" + library->name + "'");
        return nullptr;
    }
    if (!HOST::verdict("thr_drl_find_function", true)) {
        fail(std::string("cannot find function '") + function_name + "' in library '" + library->name +
             "': failure injected");
        return nullptr;
    }
    dlerror();
    void* f = dlsym(library->dl, function_name);
    if (!f) {
        const char* e = dlerror();
        fail(std::string("cannot find function '") + function_name + "' in library '" + library->name + "'" +
             (e ? std::string(": ") + e : std::string()));
        return nullptr;
    }
    return reinterpret_cast<THR_DRL_FUNCTION>(f);
}

const char* thr_drl_get_error()
{
    HOST::journal("thr_drl_get_error");
    return t_error.c_str();
}

bool thr_drl_unload(THR_DRL_HANDLE library)
{
    THR_DRL_LIBRARY* lib = nullptr;
    {
        LOADED& l = loaded();
        std::lock_guard<std::mutex> g(l.mutex);
        auto it = l.libraries.find(library);
        if (it != l.libraries.end()) {
            lib = *it;
            l.libraries.erase(it);
        }
    }
    HOST::journal("thr_drl_unload", lib ? lib->name : std::string("null"));
    if (!lib) {
        fail("cannot unload a library that is not loaded");
        return false;
    }
    const bool ok = dlclose(lib->dl) == 0;
    if (!ok) {
        const char* e = dlerror();
        fail("cannot unload library '" + lib->name + "'" + (e ? std::string(": ") + e : std::string()));
    }
    delete lib;
    return ok;
}

namespace HOST {
std::string drl_library_folder() { return folder_of_host_library(); }
} // namespace HOST

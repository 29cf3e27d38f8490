// Memory accounting of the host: module-tag registrations, the guard
// check, the default segment, bounded string formatting and the process's
// virtual-memory figures from /proc/self/status.
#include "mem_manager.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace {

struct REGISTRY {
    std::mutex mutex;
    std::map<std::string, int> live;
};

// Never destroyed: registrations are released by static destructors at exit.
REGISTRY& registry()
{
    static REGISTRY* r = new REGISTRY;
    return *r;
}

// A "VmXxx:  1234 kB" line of /proc/self/status, in bytes.
unsigned long long status_bytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        unsigned long long kb = 0;
        if (std::sscanf(line.c_str() + key.size(), "%llu", &kb) != 1) return 0;
        return kb * 1024ull;
    }
    return 0;
}

} // namespace

MEM_INITIALIZER::MEM_INITIALIZER(const char* module_tag) : m_tag(module_tag ? module_tag : "")
{
    HOST::journal("MEM_INITIALIZER", m_tag);
    REGISTRY& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    ++r.live[m_tag];
}

// No journal line here: this runs while the process exits.
MEM_INITIALIZER::~MEM_INITIALIZER()
{
    REGISTRY& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    --r.live[m_tag];
}

bool MEM_MANAGER::check_memory_guards()
{
    HOST::journal("MEM_MANAGER::check_memory_guards");
    // The stand-in allocates without guard words, so no guard can be broken.
    return HOST::verdict("MEM_MANAGER::check_memory_guards", true);
}

MEM_SEGMENT* MEM_MANAGER::get_default_segment()
{
    HOST::journal("MEM_MANAGER::get_default_segment");
    static MEM_SEGMENT* s = new MEM_SEGMENT("default");
    return s;
}

std::string MEM_DETAIL::stl_raw_sprintf(const char* format, ...)
{
    if (!format) return std::string();
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

unsigned long long mem_info_get_process_peak_virtual_used() { return status_bytes("VmPeak"); }

unsigned long long mem_info_get_process_current_virtual_used() { return status_bytes("VmSize"); }

namespace HOST {
int mem_registrations(const std::string& module_tag)
{
    REGISTRY& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto it = r.live.find(module_tag);
    return it == r.live.end() ? 0 : it->second;
}
} // namespace HOST

#pragma once
// Memory accounting and statistics of the host process.
#include <string>
#include "host_api.h"

// Each source file of a library holds one of these, built when the library
// loads, so the host accounts memory under the library's module tag.
class HOST_API MEM_INITIALIZER {
public:
    explicit MEM_INITIALIZER(const char* module_tag);
    ~MEM_INITIALIZER();
    MEM_INITIALIZER(const MEM_INITIALIZER&) = delete;
    MEM_INITIALIZER& operator=(const MEM_INITIALIZER&) = delete;

private:
    std::string m_tag;
};

// An allocation segment that host utilities are created in.
class HOST_API MEM_SEGMENT {
public:
    explicit MEM_SEGMENT(const char* name) : m_name(name) {}
    const char* get_name() const { return m_name; }

private:
    const char* m_name;
};

class HOST_API MEM_MANAGER {
public:
    // True when no guarded allocation has been overrun.
    static bool check_memory_guards();
    static MEM_SEGMENT* get_default_segment();
};

namespace MEM_DETAIL {
// printf-style formatting into a string, of any length.
HOST_API std::string stl_raw_sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace MEM_DETAIL

// Virtual memory of the process in bytes (0 when it cannot be read).
HOST_API unsigned long long mem_info_get_process_peak_virtual_used();
HOST_API unsigned long long mem_info_get_process_current_virtual_used();

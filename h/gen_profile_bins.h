#pragma once
// Profile bins: named, nested timing scopes of long operations. Every bin
// opened is closed with the same bin name on every way out (or, with the
// handle, together with every bin opened inside it). The host journals each
// open and close and checks that they balance.
#include <string>
#include "host_api.h"

using GEN_PROFILE_BIN_HANDLE = int; // 0 is no bin

class HOST_API GEN_PROFILE_BINS {
public:
    // The level mask that selects every level.
    static constexpr int ALL_LEVELS = 2147483647;

    // The category may be null (no category).
    static GEN_PROFILE_BIN_HANDLE open_with_tag(const char* module_tag, const char* bin_name, int level,
                                                const char* category);
    // The same with the user-visible stage tag of a stage entry point.
    static GEN_PROFILE_BIN_HANDLE open_with_user_tag(const char* module_tag, const char* bin_name, int level,
                                                     const char* category, const char* user_tag);
    // Closes the innermost open bin of that name.
    static void close(const char* bin_name);
    // Closes the bin of the handle and every bin opened inside it.
    static void close_recursively(GEN_PROFILE_BIN_HANDLE handle);
};

// Keeps a bin open for a scope, so it is closed also when an exception
// passes.
class GEN_PROFILE_BIN_SCOPE {
public:
    GEN_PROFILE_BIN_SCOPE(const char* module_tag, const char* bin_name, const char* category = nullptr,
                          int level = GEN_PROFILE_BINS::ALL_LEVELS)
        : m_bin(bin_name ? bin_name : "")
    {
        GEN_PROFILE_BINS::open_with_tag(module_tag, m_bin.c_str(), level, category);
    }
    ~GEN_PROFILE_BIN_SCOPE() { GEN_PROFILE_BINS::close(m_bin.c_str()); }
    GEN_PROFILE_BIN_SCOPE(const GEN_PROFILE_BIN_SCOPE&) = delete;
    GEN_PROFILE_BIN_SCOPE& operator=(const GEN_PROFILE_BIN_SCOPE&) = delete;

private:
    std::string m_bin;
};

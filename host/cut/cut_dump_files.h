#pragma once
// Where the host's debug dumps go: a relative name lands in the project
// output folder, and the folders on the way are made.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include "gen_sys.h"

namespace HOST {

inline std::string dump_file_path(const std::string& path)
{
    std::filesystem::path p(path);
    if (p.is_relative()) {
        const std::string dir = gen_get_project_output_directory();
        if (!dir.empty()) p = std::filesystem::path(dir) / p;
    }
    return p.string();
}

// Opens (truncating) the dump file; false when it cannot be opened.
inline bool open_dump_file(const std::string& path, std::ofstream& out)
{
    const std::filesystem::path p(dump_file_path(path));
    std::error_code ignored;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
    out.open(p, std::ios::out | std::ios::trunc);
    return out.good();
}

} // namespace HOST

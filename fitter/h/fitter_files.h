#pragma once
// Files a fitter library names after the design (debug dumps, echoes):
// the name is reduced to characters that cannot leave a folder, and the
// file goes into the project's output folder.
#include <filesystem>
#include <string>
#include <system_error>
#include "gen_sys.h"

namespace FITTER_FILES {

// A name made from design text reduced to characters that cannot leave a
// folder ("a/../b" -> "a_.._b"; an empty result is "design").
inline std::string safe_file_name(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        out += ok ? c : '_';
    }
    // A name made only of dots would still name a folder.
    if (out.find_first_not_of('.') == std::string::npos) out = "design" + out;
    return out;
}

// The absolute output-folder path of a file whose name comes from the
// design; the bare safe name when the host has no output folder.
inline std::string output_file_path(const std::string& name)
{
    const std::string dir = gen_get_project_output_directory();
    const std::string file = safe_file_name(name);
    if (dir.empty()) return file;
    // Absolute, so a writer that places relative names in the output
    // folder itself does not enter it twice.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(dir) / file, ec);
    return ec ? (std::filesystem::path(dir) / file).string() : full.string();
}

} // namespace FITTER_FILES

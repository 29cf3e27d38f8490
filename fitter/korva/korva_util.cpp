#include "h/korva_util.h"
#include <filesystem>
#include "gen_sys.h"

namespace KORVA_UTIL {

void hack_notice(bool& printed, const char* file, int line, const char* description)
{
    if (printed) return;
    printed = true;
    // The owner and case are this project's: the notice marks a place that
    // still carries a known shortcut.
    msg_vdebug_impl(MSG_D_LEVEL_2, "****** HACK WARNING ******");
    msg_vdebug_impl(MSG_D_LEVEL_2, "\t%s(%d) contains a hack by %s and is tracked by case %u", file, line,
                    "fitter-flow", 1u);
    msg_vdebug_impl(MSG_D_LEVEL_2, "\tDescription: %s.", description);
    msg_vdebug_impl(MSG_D_LEVEL_2, "**** END HACK WARNING ****");
}

void internal_error(const char* file, int line, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    MSG_INTERNAL_ERROR::report(buffer, "KORVA", file, line);
}

std::string safe_file_name(const std::string& name)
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

std::string output_file_path(const std::string& name)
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

} // namespace KORVA_UTIL

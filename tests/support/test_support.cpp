/*
 * Turns internal errors into C++ exceptions and finds design files on disk, returning an empty
 * string for a missing folder or file.
 */
#include "support/test_support.h"
#include "msg/msg_host.h"

#include <sys/stat.h>

#include <cstdlib>

namespace TEST {
namespace {
[[noreturn]] void throwing_handler(const char* text, const char* tag, const char* file, int line)
{
    // Null pointers become empty text, because constructing a std::string from null is undefined.
    throw INTERNAL_ERROR(text ? text : "", tag ? tag : "", file ? file : "", line);
}
bool exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}
} // namespace

void install_throwing_internal_error_handler() { HOST::set_internal_error_handler(&throwing_handler); }

std::string designs_dir()
{
    const char* env = std::getenv("ORVANE_DESIGNS_DIR");
    // A variable that is set but empty counts as unset.
    const std::string dir = env && *env ? env : ORVANE_DESIGNS_DIR;
    return exists(dir) ? dir : std::string();
}

std::string designs_skip_reason(const std::string& file)
{
    if (designs_dir().empty()) return "the real designs are absent (no ../shared/designs beside this clone)";
    // The file itself is not checked here, so call this only after design_path(file) returned
    // empty.
    return file + " is not among the real designs in " + designs_dir();
}

std::string design_path(const std::string& file)
{
    std::string d = designs_dir();
    if (d.empty()) return {};
    std::string p = d + "/" + file;
    return exists(p) ? p : std::string();
}
} // namespace TEST

#include "support/test_support.h"
#include "msg/msg_host.h"

#include <sys/stat.h>

namespace TEST {
namespace {
[[noreturn]] void throwing_handler(const char* text, const char* tag, const char* file, int line)
{
    throw INTERNAL_ERROR(text ? text : "", tag ? tag : "", file ? file : "", line);
}
bool exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}
} // namespace

void install_throwing_internal_error_handler() { HOST::set_internal_error_handler(&throwing_handler); }

std::string designs_dir() { return exists(ORVANE_DESIGNS_DIR) ? std::string(ORVANE_DESIGNS_DIR) : std::string(); }

std::string design_path(const std::string& file)
{
    std::string d = designs_dir();
    if (d.empty()) return {};
    std::string p = d + "/" + file;
    return exists(p) ? p : std::string();
}
} // namespace TEST

/*
 * Formats a printf-style message into a fixed 4096-byte buffer, which cuts off longer text, and
 * reports it under KORVA.
 */
#include "h/korva_util.h"
#include <cstdarg>
#include <cstdio>

namespace KORVA_UTIL {

void internal_error(const char* file, int line, const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    MSG_INTERNAL_ERROR::report(buffer, "KORVA", file, line);
}

} // namespace KORVA_UTIL

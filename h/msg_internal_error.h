#pragma once
// The host's internal-error report: a broken invariant of our own code.
// It never returns. The text is data, never a format string.
#include "host_api.h"

class HOST_API MSG_INTERNAL_ERROR {
public:
    [[noreturn]] static void report(const char* text, const char* module_tag, const char* file, int line);
};

// Reports the failed expression with the library's module tag.
#define FITTER_ASSERT(expr)                                                                        \
    do {                                                                                           \
        if (!(expr)) MSG_INTERNAL_ERROR::report(#expr, FITTER_MODULE_TAG, __FILE__, __LINE__);     \
    } while (0)

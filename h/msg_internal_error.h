#pragma once
// The host's internal-error report: a broken invariant of our own code.
// It never returns. The text is data, never a format string.
#include "host_api.h"

class HOST_API MSG_INTERNAL_ERROR {
public:
    [[noreturn]] static void report(const char* text, const char* module_tag, const char* file, int line);
    // How many reports were made in this process. A layer that turns
    // exceptions into errors compares it before and after, so that an
    // internal error (which throws under a test's handler) passes as is.
    static unsigned long get_report_count();
};

// The one internal-error check of the libraries and the host. The text is
// data (the exact words a user sends back), never the stringified condition;
// the label names the sub-system. __FILE__ is relative to the project root
// (the build maps the source folder away), so File and Line are the caller's.
#define INTERNAL_CHECK(condition, text, label)                                                     \
    do {                                                                                           \
        if (!(condition)) MSG_INTERNAL_ERROR::report((text), (label), __FILE__, __LINE__);         \
    } while (0)

#define INTERNAL_FAIL(text, label) MSG_INTERNAL_ERROR::report((text), (label), __FILE__, __LINE__)

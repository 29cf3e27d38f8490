// The internal-error report. The text is printed as data, never used as
// a format string.
#include "msg_internal_error.h"
#include "msg/msg_host.h"
#include "gen/host_journal.h"

#include <cstdio>
#include <cstdlib>
#include <atomic>

namespace {
// The handler and the flush hook start out null: without a handler, default_handler ends the
// process, and without a hook that step is skipped.
std::atomic<HOST::INTERNAL_ERROR_HANDLER> s_handler{nullptr};
std::atomic<void (*)()> s_flush{nullptr};
std::atomic<unsigned long> s_count{0};

[[noreturn]] void default_handler(const char* text, const char* tag, const char* file, int line)
{
    std::fflush(stdout);
    std::fprintf(stdout, "Internal Error: Sub-system: %s, File: %s, Line: %d\n", tag ? tag : "", file ? file : "", line);
    std::fputs(text ? text : "", stdout);
    std::fputc('\n', stdout);
    // The hook runs before the last flush, so whatever it writes to stdout still goes out.
    if (void (*f)() = s_flush.load()) f();
    std::fflush(stdout);
    std::fflush(stderr);
    // _Exit runs no atexit handlers and no static destructors, so the flushes above have to come
    // first.
    std::_Exit(3);
}
} // namespace

namespace HOST {
// Returns the handler installed before, so a caller can put it back; null restores the default.
INTERNAL_ERROR_HANDLER set_internal_error_handler(INTERNAL_ERROR_HANDLER handler) { return s_handler.exchange(handler); }
void set_internal_error_flush(void (*flush)()) { s_flush.store(flush); }
unsigned long internal_error_count() { return s_count.load(); }
} // namespace HOST

unsigned long MSG_INTERNAL_ERROR::get_report_count() { return s_count.load(); }

void MSG_INTERNAL_ERROR::report(const char* text, const char* module_tag, const char* file, int line)
{
    // Counted before the handler runs, so a report whose handler throws still counts.
    ++s_count;
    HOST::journal("MSG_INTERNAL_ERROR::report", module_tag ? module_tag : "null");
    if (HOST::INTERNAL_ERROR_HANDLER h = s_handler.load()) {
        h(text, module_tag, file, line);
        // A handler that returns breaks the contract; never come back.
        std::abort();
    }
    default_handler(text, module_tag, file, line);
}

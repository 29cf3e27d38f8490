#include "fuzz_support.h"

#include <cstdio>

#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "msg/msg_host.h"

namespace FUZZ {
namespace {

[[noreturn]] void abort_on_internal_error(const char* text, const char* tag, const char* file, int line)
{
    std::fprintf(stderr, "Internal Error: Sub-system: %s, File: %s, Line: %d\n%s\n", tag, file, line, text);
    std::abort();
}

} // namespace

void init_host()
{
    static bool s_done = false;
    if (s_done) return;
    s_done = true;
    HOST::set_internal_error_handler(&abort_on_internal_error);
    HOST::msg_set_echo(false);
}

void end_input()
{
    HOST::journal_clear();
    HOST::msg_reset();
    // A settings text may name host operations to fail ("host_fail_ops").
    HOST::fault_clear();
    // Setting names no part of the program knows, noted for a warning.
    HOST::cfg_take_unknown_settings();
}

} // namespace FUZZ

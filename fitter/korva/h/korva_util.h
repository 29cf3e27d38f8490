#pragma once
// Small helpers every source of the flow library uses: the one-time hack
// notice, profile-bin scopes under the library's tag, bounded formatting of
// internal-error texts and safe debug-file names.
#include <cstdarg>
#include <cstdio>
#include <string>
#include "gen_profile_bins.h"
#include "msg_base.h"

namespace KORVA_UTIL {

// Prints the four-line hack notice once per process for the place that
// owns `printed` (a function-level static flag).
void hack_notice(bool& printed, const char* file, int line, const char* description);

// Formats an internal-error text into a bounded buffer and reports it as
// the failed expression; never returns. The text is data once formatted.
[[noreturn]] void internal_error(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A name made from design text reduced to characters that cannot leave a
// folder ("a/../b" -> "a_.._b"; an empty result is "design").
std::string safe_file_name(const std::string& name);

// The absolute output-folder path of a debug file whose name comes from the
// design.
std::string output_file_path(const std::string& name);

} // namespace KORVA_UTIL

// A profile bin of this library for the enclosing scope.
#define KORVA_PROFILE_BIN_CAT(var, name, category) GEN_PROFILE_BIN_SCOPE var("KORVA", (name), (category))
#define KORVA_PROFILE_BIN(var, name) GEN_PROFILE_BIN_SCOPE var("KORVA", (name), nullptr)

// An internal error of this library at this place with a fixed text.
#define KORVA_ASSERT(expr, text)                                                                 \
    do {                                                                                         \
        if (!(expr)) MSG_INTERNAL_ERROR::report((text), "KORVA", __FILE__, __LINE__);             \
    } while (0)

#define KORVA_HACK_NOTICE(description)                                                           \
    do {                                                                                         \
        static bool korva_hack_printed_ = false;                                                 \
        KORVA_UTIL::hack_notice(korva_hack_printed_, __FILE__, __LINE__, (description));         \
    } while (0)

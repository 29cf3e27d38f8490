#pragma once
// Helpers of the flow library alone: bounded formatting of internal-error
// texts, and its one-time notices with the library's owner and tracking
// case. The helpers every library shares
// are in fitter/h (fitter_files.h, fitter_profile_bins.h, fitter_notice.h).
#include "fitter_notice.h"
#include "msg_base.h"

namespace KORVA_UTIL {

// Formats an internal-error text into a bounded buffer and reports it as
// the failed expression; never returns. The text is data once formatted.
[[noreturn]] void internal_error(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace KORVA_UTIL

// The owner and the tracking case this library's one-time notices name.
constexpr const char* KORVA_NOTICE_OWNER = "fitter-flow";
constexpr unsigned KORVA_NOTICE_CASE = 1;

// The one-time notice of this place, with its own printed-once flag.
#define KORVA_HACK_NOTICE(description) FITTER_ONE_TIME_NOTICE(KORVA_NOTICE_OWNER, KORVA_NOTICE_CASE, (description))

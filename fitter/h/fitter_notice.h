#pragma once
// The one-time debug notice that marks a place still carrying a known
// shortcut: four lines at level 2 on the library's debug channel, printed
// at most once per process for each place. The owner and the tracking case
// are the calling library's; the description is the place's.
#include "msg_base.h"

namespace FITTER_NOTICE {

// Prints the notice unless `printed` (the place's flag) is already set,
// and sets it.
inline void print_once(bool& printed, const char* file, int line, const char* owner, unsigned case_number,
                       const char* description)
{
    if (printed) return;
    printed = true;
    msg_vdebug_impl(MSG_D_LEVEL_2, "****** HACK WARNING ******");
    msg_vdebug_impl(MSG_D_LEVEL_2, "\t%s(%d) contains a hack by %s and is tracked by case %u", file, line, owner,
                    case_number);
    msg_vdebug_impl(MSG_D_LEVEL_2, "\tDescription: %s.", description);
    msg_vdebug_impl(MSG_D_LEVEL_2, "**** END HACK WARNING ****");
}

} // namespace FITTER_NOTICE

// The notice of this place, with a flag of its own.
#define FITTER_ONE_TIME_NOTICE(owner, case_number, description)                                                      \
    do {                                                                                                             \
        static bool fitter_notice_printed_ = false;                                                                  \
        FITTER_NOTICE::print_once(fitter_notice_printed_, __FILE__, __LINE__, (owner), (case_number), (description)); \
    } while (0)

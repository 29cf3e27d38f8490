#include "fitcc/fitcc_progress.h"
#include <utility>

namespace HOST {
namespace {
FITTER_STATUS_LISTENER& listener()
{
    static FITTER_STATUS_LISTENER s_listener;
    return s_listener;
}
} // namespace

void set_fitter_status_listener(FITTER_STATUS_LISTENER l) { listener() = std::move(l); }

void notify_fitter_status(int percent, int stage)
{
    if (listener()) listener()(percent, stage);
}

} // namespace HOST

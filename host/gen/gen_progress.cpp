/*
 * Holds one process-wide listener and forwards progress reports to it with the percentage clamped
 * to 0 to 100; while no listener is set, a report does nothing.
 */
#include "gen/gen_progress.h"

#include <utility>

namespace HOST {
namespace {
ENGINE_PROGRESS_LISTENER& listener()
{
    static ENGINE_PROGRESS_LISTENER s_listener;
    return s_listener;
}
} // namespace

void set_engine_progress_listener(ENGINE_PROGRESS_LISTENER l) { listener() = std::move(l); }

bool engine_progress_wanted() { return static_cast<bool>(listener()); }

void report_engine_progress(const char* task, int percent, const std::string& detail)
{
    if (listener()) listener()(task, percent < 0 ? 0 : percent > 100 ? 100 : percent, detail);
}

} // namespace HOST

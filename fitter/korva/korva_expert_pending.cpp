// Stage methods whose stages are not built yet. Each reports, as one
// line, that the stage is missing and fails, so a host that calls it
// stops cleanly instead of continuing on a half-done fit.
#include <cstdio>
#include "h/korva_expert.h"

namespace {
bool stage_missing(const char* stage)
{
    std::printf("%s: not available in this build\n", stage);
    std::fflush(stdout);
    return false;
}
} // namespace

bool KORVA_EXPERT::retime() { return stage_missing("KORVA_EXPERT::retime"); }
bool KORVA_EXPERT::leapfold() { return stage_missing("KORVA_EXPERT::leapfold"); }
bool KORVA_EXPERT::finalize() { return stage_missing("KORVA_EXPERT::finalize"); }
void KORVA_EXPERT::check_and_report(bool, bool) { stage_missing("KORVA_EXPERT::check_and_report"); }

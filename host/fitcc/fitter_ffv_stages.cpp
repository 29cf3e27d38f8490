/*
 * Keeps one shared early-retime stage object, created on first request, whose open flag is raised
 * by initialize and lowered by finalize whatever result finalize is given; both calls are
 * journaled.
 */
#include "fitter_ffv_stages.h"

#include "gen/host_journal.h"

namespace FITTER {
namespace FFV {

std::shared_ptr<PLAN_EARLY_RETIME_STAGE> PLAN_EARLY_RETIME_STAGE::get_instance()
{
    static const std::shared_ptr<PLAN_EARLY_RETIME_STAGE> s_stage = std::make_shared<PLAN_EARLY_RETIME_STAGE>();
    return s_stage;
}

void PLAN_EARLY_RETIME_STAGE::initialize()
{
    HOST::journal("FITTER::FFV::PLAN_EARLY_RETIME_STAGE::initialize");
    m_open = true;
}

void PLAN_EARLY_RETIME_STAGE::finalize(bool ok)
{
    HOST::journal("FITTER::FFV::PLAN_EARLY_RETIME_STAGE::finalize", ok);
    m_open = false;
}

} // namespace FFV
} // namespace FITTER

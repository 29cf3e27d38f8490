// Timing-driven resynthesis of the placement pre-processing, and the
// expert's hook that runs it.
#include "h/korva_expert.h"
#include "h/korva_resynthesis.h"

bool KORVA_RESYN_WRAPPER::run(CMP_FACADE* cmp, FITCC_ENV* env, bool forced)
{
    (void)cmp;
    (void)env;
    (void)forced;
    // No resynthesis engine is part of this build: the netlist is left as
    // the earlier stages made it, which is what a compile without the
    // resynthesis assignment gets too.
    return true;
}

bool KORVA_EXPERT::run_resynthesis() { return KORVA_RESYN_WRAPPER::run(m_cmp, m_env, false); }

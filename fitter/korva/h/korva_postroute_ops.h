#pragma once
// The operations that finish the route stage. The host calls
// run_route_stage_ops itself after korva_route has returned; the route
// stage's common tail resets the fast recompile's reference.
#include "host_api.h"

class FITTER_EXPORT KORVA_POSTROUTE_OPS {
public:
    // Pipeline-register merge and repopulation (unless `skip_register_steps`),
    // clock delay chains or skew optimisation, automatic IO delay chains,
    // IO current strengths, PLL delay chains, register power-up and the
    // transceiver transmitter deskew. The result is the repopulation's, or
    // true when the register steps are skipped.
    static bool run_route_stage_ops(bool skip_register_steps);

    // Makes the fast recompile's reference the current compile; answers
    // the host's result.
    static bool reset_vell_recompile_to_current();
};

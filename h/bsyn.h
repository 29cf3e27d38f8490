#pragma once
// The host's resynthesis driver: physical synthesis of the fitted netlist
// with a strategy. The stand-in has no resynthesis of its own; a run checks
// that there is a fitted netlist to work on and changes nothing.
// Journal: "bsyn(STRATEGY, OK)"; fails by fault injection under "bsyn".
#include "host_api.h"

// Strategies, the host's codes.
enum BSYN_STRATEGY : int {
    BSYN_STRATEGY_POST_ROUTE = 32,
};

HOST_API bool bsyn(int strategy);

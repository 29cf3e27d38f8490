#pragma once
// The host's delay-estimation model (DEM): predicts interconnect delays of
// unrouted connections for the placer. The stand-in estimates delays from
// distance inside its timing build and keeps no model to release, so
// shutdown only records the call ("PTI_DEM::shutdown()").
#include "host_api.h"

class HOST_API PTI_DEM {
public:
    // Releases the model and its caches; harmless when none is loaded.
    static void shutdown();
};

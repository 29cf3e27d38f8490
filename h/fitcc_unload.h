#pragma once
// Unloading and reloading the device data the fitter keeps loaded for a
// stage (the route information of the current device), so that a large
// engine run has the memory to itself.
//
// The stand-in's device data stays in memory: unload marks it unloaded
// for the stage and reload marks it loaded again. Each call journals one
// line "FITCC_UNLOAD::<op>(stage)"; reload without an unload before it is
// a recorded no-op.
#include "host_api.h"

class HOST_API FITCC_UNLOAD {
public:
    static void unload_device_data(int stage);
    static void reload_device_data(int stage);
    // Whether the device data of a stage is unloaded now.
    static bool is_device_data_unloaded(int stage);
};

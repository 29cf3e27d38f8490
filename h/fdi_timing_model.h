#pragma once
// Loading of the device timing models. The stand-in's delay tables are
// always at hand, so a load completes at once; the calls are recorded and
// can be made to fail by name.
#include <cstdint>
#include <vector>
#include "dev_enums.h"
#include "fdi_delay.h"
#include "host_api.h"

class HOST_API FDI_TIMING_MODEL {
public:
    virtual ~FDI_TIMING_MODEL() = default;
    // The delays of a routing element's switches, one record per switch, as
    // a model of a device answers them; the base model knows none and leaves
    // the list as it is.
    virtual void get_switch_delays(uint32_t /*gid*/, std::vector<FDI_DELAY>& /*delays*/) const {}

    // Starts loading a model in the background; true when the load is
    // under way (or done).
    static bool get_timing_model_async(DEV_DEVICE_ENUM device, int model_set, DEV_TIMING_MODEL_ENUM model, bool a, bool b);
    static void preload_persistant_default_timing_model();
    static void fdi_allow_timing_model_unload(int a, uint32_t mask, int b, bool c, bool d);
    // How many background loads were started (tests).
    static int get_num_async_loads();
};

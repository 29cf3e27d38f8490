#pragma once
// The loader of chip-model devices for the U2B2 step: the chip-model
// device of a part (h/dbcm_db_manager.h). Devices are kept for the life of
// the process, one per part.
//
// Journal: "U2B2_DEVICE_LOADER::load_bcm_device(part)"; injecting that name
// makes the load fail (null).
#include "dev_enums.h"
#include "host_api.h"

class DBCM_DEVICE;

class HOST_API U2B2_DEVICE_LOADER {
public:
    // Null for a part that does not exist.
    const DBCM_DEVICE* load_bcm_device(DEV_PART_ENUM part);
};

// The loader of the process.
HOST_API U2B2_DEVICE_LOADER* u2b2_device_loader();

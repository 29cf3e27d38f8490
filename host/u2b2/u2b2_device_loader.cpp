// The chip-model devices of the parts, one per part for the process.
#include "u2b2_device_loader.h"

#include <map>
#include <memory>
#include <mutex>

#include "dbcm_db_manager.h"
#include "dev_device.h"
#include "gen/host_journal.h"

// Gives one DBCM_DEVICE per part, built on the first request and owned by a static map, so callers
// must not delete it. One lock covers lookup and creation; an invalid part or an injected failure
// returns nullptr before the map is touched.
const DBCM_DEVICE* U2B2_DEVICE_LOADER::load_bcm_device(DEV_PART_ENUM part)
{
    HOST::journal("U2B2_DEVICE_LOADER::load_bcm_device", dstr_get_debug_string(part));
    if (HOST::injected("U2B2_DEVICE_LOADER::load_bcm_device") || !dstr_is_valid_dev_part_enum(part)) return nullptr;
    static std::mutex s_lock;
    static std::map<int, std::unique_ptr<DBCM_DEVICE>> s_devices;
    std::lock_guard<std::mutex> hold(s_lock);
    std::unique_ptr<DBCM_DEVICE>& d = s_devices[static_cast<int>(part)];
    if (!d) d.reset(new DBCM_DEVICE(part));
    return d.get();
}

U2B2_DEVICE_LOADER* u2b2_device_loader()
{
    static U2B2_DEVICE_LOADER s_loader;
    return &s_loader;
}

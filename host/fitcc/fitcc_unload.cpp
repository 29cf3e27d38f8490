// Unload and reload of the device data of a stage (see h/fitcc_unload.h).
#include <set>
#include "fitcc_unload.h"
#include "gen/host_journal.h"

namespace {
std::set<int>& unloaded_stages()
{
    static std::set<int> s_stages;
    return s_stages;
}
} // namespace

void FITCC_UNLOAD::unload_device_data(int stage)
{
    HOST::journal("FITCC_UNLOAD::unload_device_data", stage);
    unloaded_stages().insert(stage);
}

void FITCC_UNLOAD::reload_device_data(int stage)
{
    HOST::journal("FITCC_UNLOAD::reload_device_data", stage);
    unloaded_stages().erase(stage);
}

bool FITCC_UNLOAD::is_device_data_unloaded(int stage) { return unloaded_stages().count(stage) != 0; }

// Devices and the current device. A part's device is built the first time
// it is asked for and kept for the life of the process; making a device
// current also makes its die's route information the active one.
#include <map>
#include <memory>
#include <mutex>

#include "dev/dev_parts.h"
#include "dygr/dygr_impl.h"
#include "gen/host_journal.h"

using namespace HOST;

DEV_DEVICE::~DEV_DEVICE()
{
    delete m_die;
    delete m_basic;
}

namespace {

struct DEVICE_STORE {
    std::map<int, std::unique_ptr<DEV_DEVICE>> devices;
    DEV_DEVICE* current = nullptr;
    // The route information must go before the devices it points into.
    ~DEVICE_STORE()
    {
        auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
        m.m_active.reset();
        m.m_tables = DYGR_ROUTE_TABLES();
    }
};

DEVICE_STORE& store()
{
    static DEVICE_STORE s;
    return s;
}

DEV_DEVICE* build(DEV_PART_ENUM part)
{
    auto& devs = store().devices;
    auto it = devs.find(part);
    if (it != devs.end()) return it->second.get();
    const DEV_PART_SPEC* spec = dev_find_part(part);
    if (!spec) return nullptr;
    auto* basic = new DEV_BASIC_INFO(part, spec->family);
    std::unique_ptr<DYGR_DIE_IMPL> impl = dygr_build_die(*spec, basic);
    DYGR_DIE_IMPL* raw = impl.release();
    auto* die = new DYGR_DIE_INFO(raw);
    auto dev = std::make_unique<DEV_DEVICE>(basic, die);
    raw->device = dev.get();
    DEV_DEVICE* p = dev.get();
    devs.emplace(part, std::move(dev));
    return p;
}

} // namespace

DEV_DEVICE* DMGR_UTILITY::get_current_device()
{
    HOST::journal("DMGR_UTILITY::get_current_device");
    return store().current;
}

bool DMGR_UTILITY::create_device(DEV_PART_ENUM part)
{
    HOST::journal("DMGR_UTILITY::create_device", dstr_get_debug_string(part));
    if (!HOST::verdict("DMGR_UTILITY::create_device", true)) return false;
    DEV_DEVICE* d = build(part);
    if (!d) return false;
    store().current = d;
    d->get_die_info()->activate_route_info();
    return true;
}

DEV_DEVICE* DMGR_UTILITY::get_device(DEV_PART_ENUM part) { return build(part); }

void DMGR_UTILITY::clear_current_device()
{
    store().current = nullptr;
    DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(nullptr, DYGR_MODE_INTERNAL);
}

DEV_TIMING_MODEL_ENUM DMGR_UTILITY::get_loaded_timing_model_enum(int model_set)
{
    HOST::journal("DMGR_UTILITY::get_loaded_timing_model_enum", model_set);
    if (!store().current) return DEV_TIMING_MODEL_INVALID;
    switch (model_set) {
    case 0: return DEV_TIMING_MODEL_SLOW;
    case 1: return DEV_TIMING_MODEL_FAST;
    default: return DEV_TIMING_MODEL_INVALID;
    }
}

std::string DMGR_UTILITY::get_speed_grade_timing_model_string(int model_set, int corner, DEV_SPEED_ENUM speed, bool)
{
    HOST::journal("DMGR_UTILITY::get_speed_grade_timing_model_string", model_set, corner, static_cast<int>(speed));
    std::string s = dstr_get_debug_string(speed);
    s += model_set == 1 ? "_fast" : "_slow";
    s += corner == 0 ? "_85c" : "_0c";
    return s;
}

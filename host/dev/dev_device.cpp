// Devices and the current device. A part's device is built the first time
// it is asked for and kept for the life of the process; making a device
// current also makes its die's route information the active one.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "cut/cut_delay_chain_table.h"
#include "dev/dev_parts.h"
#include "dev/dev_test_device.h"
#include "dygr/dygr_impl.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

using namespace HOST;

DEV_DEVICE::DEV_DEVICE(DEV_BASIC_INFO* basic, DYGR_DIE_INFO* die) : m_basic(basic), m_die(die), m_pads(new DEV_PAD_INFO(die)) {}

DEV_DEVICE::~DEV_DEVICE()
{
    delete m_pads;
    delete m_die;
    delete m_basic;
}

// ---- pads ---------------------------------------------------------------------------------
bool DEV_PAD::get_bool_data(int index) const
{
    if (!is_valid_bool_enum(index)) {
        char buffer[4096];
        std::snprintf(buffer, sizeof buffer, "Pad %d has no boolean datum %d", m_number, index);
        INTERNAL_FAIL(buffer, FITTER_MODULE_TAG);
    }
    return true;
}

DEV_PAD_INFO::DEV_PAD_INFO(const DYGR_DIE_INFO* die) : m_die(die)
{
    const DYGR_PLACE_INFO* pi = die->get_place_info();
    const int nx = pi->get_nx();
    for (uint32_t g : pi->get_gids_of_type(DEV_ELEMENT_IO_PAD)) {
        const DYGR_PLACE_BLOCK* b = pi->get_place_block(g);
        DEV_PAD_BOOL_ENUM side = b->get_x() == 0        ? DEV_PAD_BOOL_LEFT
                                 : b->get_x() == nx - 1 ? DEV_PAD_BOOL_RIGHT
                                 : b->get_y() == 0      ? DEV_PAD_BOOL_BOTTOM
                                                        : DEV_PAD_BOOL_TOP;
        m_pads.emplace_back(g, b->get_attribute(), b->get_x(), b->get_y(), b->get_subloc(), side);
    }
}

const DEV_PAD* DEV_PAD_INFO::get_pad_by_global_id(uint32_t gid) const
{
    const DYGR_PLACE_INFO* pi = m_die->get_place_info();
    const DYGR_PLACE_BLOCK* b = pi->get_place_block(pi->get_top_level_block_gid(gid));
    if (!b || b->get_element_enum() != DEV_ELEMENT_IO_PAD) return nullptr;
    return get_pad(b->get_attribute());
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
    const DEV_PART_DEF* def = dev_find_part(part);
    if (!def) return nullptr;
    auto* basic = new DEV_BASIC_INFO(part, def->family);
    std::unique_ptr<DYGR_DIE_IMPL> impl = dygr_build_die(*def, basic);
    if (def->test) dev_apply_test_device_data(*def->test, *basic);
    DYGR_DIE_IMPL* raw = impl.release();
    auto* die = new DYGR_DIE_INFO(raw);
    auto dev = std::make_unique<DEV_DEVICE>(basic, die);
    raw->device = dev.get();
    DEV_DEVICE* p = dev.get();
    devs.emplace(part, std::move(dev));
    return p;
}

} // namespace

namespace HOST {

DEV_PART_ENUM dev_current_part()
{
    const DEV_DEVICE* d = store().current;
    return d ? d->get_basic_info()->get_part_enum() : DEV_PART_GENERIC;
}

void dev_forget_device(DEV_PART_ENUM part)
{
    auto& devs = store().devices;
    auto it = devs.find(part);
    if (it == devs.end()) return;
    if (store().current == it->second.get()) DMGR_UTILITY::clear_current_device();
    devs.erase(it);
}

} // namespace HOST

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

// ---- device timing model ------------------------------------------------------------------
// The IO chains add one step's delay per setting on either pad side (the
// delay the timing analysis adds at the slow corner); PLL chains and
// settings beyond a chain's range have no delay in the model.
namespace {
int32_t dtm_chain_delay(uint32_t chain, uint32_t setting, int kind, int parameter)
{
    if (kind != 8 || (parameter != 46 && parameter != 47)) return DEV_DTM_NO_DATA;
    const HOST::DELAY_CHAIN_DEF* d = HOST::delay_chain_def(chain);
    if (!d || d->path == HOST::DELAY_CHAIN_PATH::PLL || setting > d->max_setting) return DEV_DTM_NO_DATA;
    return static_cast<int32_t>(setting) * HOST::DELAY_CHAIN_IO_STEP_PS;
}
} // namespace

int32_t DEV_DTM_NODE::get_delay_chain_delay(uint32_t chain, uint32_t setting, int kind, int parameter) const
{
    return dtm_chain_delay(chain, setting, kind, parameter);
}

int32_t DEV_DTM_NODE::get_delay_chain_delay_by_value(uint32_t chain, uint32_t value, int kind, int parameter) const
{
    return dtm_chain_delay(chain, value, kind, parameter);
}

const DEV_DTM_NODE* DMGR_UTILITY::retrieve_dtm_root_node(bool flag)
{
    HOST::journal("DMGR_UTILITY::retrieve_dtm_root_node", flag);
    static const DEV_DTM_NODE s_root;
    return store().current ? &s_root : nullptr;
}

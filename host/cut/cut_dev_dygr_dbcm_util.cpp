// Port-map ids are route-graph node ids in the stand-in.
#include "cut_dev_dygr_dbcm_util.h"
#include "dbcm_bundle.h"
#include "dbcm_chip.h"
#include "dbcm_db_manager.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

CUT_DEV_DYGR_DBCM_UTIL::CUT_DEV_DYGR_DBCM_UTIL(const DBCM_DEVICE* device, const DYGR_DIE_INFO* die)
    : m_die(die), m_device(device ? device->get_dev_device() : nullptr)
{
}

// The id is returned only if the die's route graph has an element for it; otherwise, or without a
// die, the result is DEV_ILLEGAL_GLOBAL_ID.
uint32_t CUT_DEV_DYGR_DBCM_UTIL::get_top_level_dygr_port_gid(uint32_t port_map_id) const
{
    const uint32_t gid = dev_routing_gid(port_map_id);
    if (!m_die || !m_die->get_route_info()->get_dygr_route_element(gid)) return DEV_ILLEGAL_GLOBAL_ID;
    return gid;
}

const DBCM_CHIP* CUT_DEV_DYGR_DBCM_UTIL::chip() const
{
    if (!m_die) return nullptr;
    const DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    const DBCM_CHIP* shared = bundle ? bundle->get_chip() : nullptr;
    // The shared chip serves only while it models this util's die, since instance ids looked up in
    // another die's model would not fit.
    if (shared && shared->get_die() == m_die) return shared;
    // The util outlives a device change: it keeps answering for its own die.
    if (!m_own_chip) m_own_chip = std::make_shared<const DBCM_CHIP>(m_die);
    // The private chip is built on first need and then kept by the util, so later calls return the
    // same one.
    return m_own_chip.get();
}

int CUT_DEV_DYGR_DBCM_UTIL::get_top_level_dbcm_instance_id(uint32_t location_gid) const
{
    const DBCM_CHIP* model = chip();
    // Routing ids are turned away here because only placement locations have a top-level block. A
    // non-null model also means that m_die is set, which the next line relies on.
    if (!model || location_gid == DEV_ILLEGAL_GLOBAL_ID || (location_gid & DEV_ROUTING_GID_BIT)) return DBCM_TREE::INVALID;
    const uint32_t top = m_die->get_place_info()->get_top_level_block_gid(location_gid);
    if (top == DEV_ILLEGAL_GLOBAL_ID) return DBCM_TREE::INVALID;
    return model->get_instance_id_of_block(top);
}

std::shared_ptr<CUT_DEV_DYGR_DBCM_UTIL> cut_dev_obtain_dygr_dbcm_util(const DYGR_DIE_INFO* die, const DEV_DEVICE* device)
{
    HOST::journal("cut_dev_obtain_dygr_dbcm_util", die != nullptr);
    // A die is required, but the device may be null; the util then just holds no device.
    if (!die) return nullptr;
    return std::make_shared<CUT_DEV_DYGR_DBCM_UTIL>(die, device);
}

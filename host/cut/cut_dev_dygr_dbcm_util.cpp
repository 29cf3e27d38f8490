// Port-map ids are route-graph node ids in the stand-in.
#include "cut_dev_dygr_dbcm_util.h"
#include "dbcm_db_manager.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

CUT_DEV_DYGR_DBCM_UTIL::CUT_DEV_DYGR_DBCM_UTIL(const DBCM_DEVICE* device, const DYGR_DIE_INFO* die)
    : m_die(die), m_device(device ? device->get_dev_device() : nullptr)
{
}

uint32_t CUT_DEV_DYGR_DBCM_UTIL::get_top_level_dygr_port_gid(uint32_t port_map_id) const
{
    const uint32_t gid = dev_routing_gid(port_map_id);
    if (!m_die || !m_die->get_route_info()->get_dygr_route_element(gid)) return DEV_ILLEGAL_GLOBAL_ID;
    return gid;
}

std::shared_ptr<CUT_DEV_DYGR_DBCM_UTIL> cut_dev_obtain_dygr_dbcm_util(const DYGR_DIE_INFO* die, const DEV_DEVICE* device)
{
    HOST::journal("cut_dev_obtain_dygr_dbcm_util", die != nullptr);
    if (!die) return nullptr;
    return std::make_shared<CUT_DEV_DYGR_DBCM_UTIL>(die, device);
}

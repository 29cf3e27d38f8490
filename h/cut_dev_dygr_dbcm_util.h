#pragma once
// Translation between the chip model's port-map ids and the route graph
// of a die. Obtained shared; the caller drops it when done.
//
// Journal: "cut_dev_obtain_dygr_dbcm_util(OK)".
#include <cstdint>
#include <memory>
#include "host_api.h"

class DBCM_CHIP;
class DBCM_DEVICE;
class DEV_DEVICE;
class DYGR_DIE_INFO;

class HOST_API CUT_DEV_DYGR_DBCM_UTIL {
public:
    CUT_DEV_DYGR_DBCM_UTIL(const DYGR_DIE_INFO* die, const DEV_DEVICE* device) : m_die(die), m_device(device) {}
    // From a chip-model device (h/dbcm_db_manager.h) and its die.
    CUT_DEV_DYGR_DBCM_UTIL(const DBCM_DEVICE* device, const DYGR_DIE_INFO* die);
    // The routing GID of a port-map id, or DEV_ILLEGAL_GLOBAL_ID when the
    // id names no element of the die.
    uint32_t get_top_level_dygr_port_gid(uint32_t port_map_id) const;
    // The chip-model instance standing for the top-level block that holds
    // a placement GID (one instance per top-level block), or
    // DBCM_TREE::INVALID (-1) when the GID names no block of the die.
    int get_top_level_dbcm_instance_id(uint32_t location_gid) const;

private:
    const DBCM_CHIP* chip() const;

    const DYGR_DIE_INFO* m_die;
    const DEV_DEVICE* m_device;
    mutable std::shared_ptr<const DBCM_CHIP> m_own_chip;   // when the bundle's model is of another die
};

// Null without a die.
HOST_API std::shared_ptr<CUT_DEV_DYGR_DBCM_UTIL> cut_dev_obtain_dygr_dbcm_util(const DYGR_DIE_INFO* die,
                                                                             const DEV_DEVICE* device);

// The chip-model database manager (see h/dbcm_db_manager.h).
#include "dbcm_db_manager.h"
#include "dbcm_chip.h"
#include "dev_device.h"
#include "gen/host_journal.h"

DBCM_DEVICE::DBCM_DEVICE(DEV_PART_ENUM part) : m_part(part) {}

DBCM_DEVICE::~DBCM_DEVICE() = default;

const DEV_DEVICE* DBCM_DEVICE::get_dev_device() const { return DMGR_UTILITY::get_device(m_part); }

const DBCM_CHIP* DBCM_DEVICE::get_chip() const
{
    const DEV_DEVICE* device = get_dev_device();
    if (!device || !device->get_die_info()) return nullptr;
    if (!m_chip || m_chip->get_die() != device->get_die_info()) m_chip.reset(new DBCM_CHIP(device->get_die_info()));
    return m_chip.get();
}

DBCM_DB_MANAGER* DBCM_DB_MANAGER::get_or_create_instance()
{
    HOST::journal("DBCM_DB_MANAGER::get_or_create_instance");
    static DBCM_DB_MANAGER s_manager;
    return &s_manager;
}

const DBCM_CHIP_RECORD* DBCM_DB_MANAGER::read_or_create_chip(DEV_PART_ENUM part)
{
    const bool ok = !HOST::injected("DBCM_DB_MANAGER::read_or_create_chip") && DMGR_UTILITY::get_device(part) != nullptr;
    HOST::journal("DBCM_DB_MANAGER::read_or_create_chip", static_cast<int>(part), ok);
    if (!ok) return nullptr;
    std::unique_ptr<DBCM_CHIP_RECORD>& r = m_records[static_cast<int>(part)];
    if (!r) r.reset(new DBCM_CHIP_RECORD(part));
    return r.get();
}

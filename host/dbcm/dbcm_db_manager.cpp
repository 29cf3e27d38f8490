// The chip-model managers of the process and the chip models they made.
#include "dbcm_db_manager.h"

#include <deque>
#include <mutex>

#include "dbcm_chip.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

namespace {

struct MANAGERS {
    std::mutex lock;
    std::deque<std::unique_ptr<DBCM_DB_MANAGER>> all;
};

MANAGERS& managers()
{
    static MANAGERS m;
    return m;
}

} // namespace

const DEV_DEVICE* DBCM_DEVICE::get_dev_device() const { return DMGR_UTILITY::get_device(m_part); }

DBCM_CHIP_RECORD::DBCM_CHIP_RECORD(const DBCM_DEVICE& device, std::unique_ptr<DBCM_CHIP> chip)
    : m_device(device), m_chip(std::move(chip))
{
}

DBCM_CHIP_RECORD::~DBCM_CHIP_RECORD() = default;

DBCM_DB_MANAGER::DBCM_DB_MANAGER(const std::string& name) : m_name(name) {}
DBCM_DB_MANAGER::~DBCM_DB_MANAGER() = default;

DBCM_DB_MANAGER* DBCM_DB_MANAGER::create_instance(const std::string& name)
{
    HOST::journal("DBCM_DB_MANAGER::create_instance", name);
    MANAGERS& m = managers();
    std::lock_guard<std::mutex> hold(m.lock);
    m.all.emplace_back(new DBCM_DB_MANAGER(name));
    return m.all.back().get();
}

DBCM_DB_MANAGER* DBCM_DB_MANAGER::get_or_create_instance(const std::string& name)
{
    MANAGERS& m = managers();
    std::lock_guard<std::mutex> hold(m.lock);
    for (const auto& e : m.all)
        if (e->m_name == name) {
            HOST::journal("DBCM_DB_MANAGER::get_or_create_instance", name, false);
            return e.get();
        }
    HOST::journal("DBCM_DB_MANAGER::get_or_create_instance", name, true);
    m.all.emplace_back(new DBCM_DB_MANAGER(name));
    return m.all.back().get();
}

const DBCM_CHIP* DBCM_DB_MANAGER::create_chip(const DBCM_DEVICE* device)
{
    const DEV_PART_ENUM part = device ? device->get_part() : DEV_PART_GENERIC;
    HOST::journal("DBCM_DB_MANAGER::create_chip", dstr_get_debug_string(part));
    const DEV_DEVICE* d = device ? device->get_dev_device() : nullptr;
    const DYGR_DIE_INFO* die = d ? d->get_die_info() : nullptr;
    if (!die) return nullptr;
    m_chips.emplace_back(new DBCM_CHIP_RECORD(*device, std::make_unique<DBCM_CHIP>(die)));
    return m_chips.back()->get_chip();
}

const DBCM_CHIP* DBCM_DB_MANAGER::read_or_create_chip(DEV_PART_ENUM part)
{
    if (HOST::injected("DBCM_DB_MANAGER::read_or_create_chip")) {
        HOST::journal("DBCM_DB_MANAGER::read_or_create_chip", dstr_get_debug_string(part), "unavailable");
        return nullptr;
    }
    if (const DBCM_CHIP_RECORD* r = get_chip_record(part)) {
        HOST::journal("DBCM_DB_MANAGER::read_or_create_chip", dstr_get_debug_string(part), false);
        return r->get_chip();
    }
    HOST::journal("DBCM_DB_MANAGER::read_or_create_chip", dstr_get_debug_string(part), true);
    const DBCM_DEVICE device(part);
    return create_chip(&device);
}

const DBCM_CHIP_RECORD* DBCM_DB_MANAGER::get_chip_record(DEV_PART_ENUM part) const
{
    for (const auto& c : m_chips)
        if (c->get_part() == part) return c.get();
    return nullptr;
}

// The chip-model managers of the process and the chip models they made.
#include "dbcm_db_manager.h"

#include <deque>
#include <mutex>

#include "dbcm_chip.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

struct DBCM_DB_MANAGER::CHIP {
    DEV_PART_ENUM part;
    std::unique_ptr<DBCM_CHIP> chip;
};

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
    const DEV_DEVICE* d = device ? DMGR_UTILITY::get_device(part) : nullptr;
    const DYGR_DIE_INFO* die = d ? d->get_die_info() : nullptr;
    if (!die) return nullptr;
    m_chips.emplace_back(new CHIP{part, std::make_unique<DBCM_CHIP>(die)});
    return m_chips.back()->chip.get();
}

const DBCM_CHIP* DBCM_DB_MANAGER::read_or_create_chip(DEV_PART_ENUM part)
{
    for (const auto& c : m_chips)
        if (c->part == part) {
            HOST::journal("DBCM_DB_MANAGER::read_or_create_chip", dstr_get_debug_string(part), false);
            return c->chip.get();
        }
    HOST::journal("DBCM_DB_MANAGER::read_or_create_chip", dstr_get_debug_string(part), true);
    const DBCM_DEVICE device(part);
    return create_chip(&device);
}

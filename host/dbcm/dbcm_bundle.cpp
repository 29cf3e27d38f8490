// The chip-model bundle of the current device. It keeps no state of its
// own: the device, the netlist and the port maps are asked for where they
// live, so the chip table always says how far the compile has come.
#include "dbcm_bundle.h"
#include <memory>
#include "cdb_chip_db_entry.h"
#include "dbcm_chip.h"
#include "dygr_die_info.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "u2b2_port_map.h"
#include "yhd_design_sys.h"

const DEV_DEVICE* DBCM_BUNDLE::get_device() const { return DMGR_UTILITY::get_current_device(); }

const DBCM_CHIP* DBCM_BUNDLE::get_chip() const
{
    // Built once per die; a new device gets a new model.
    static const DYGR_DIE_INFO* s_die = nullptr;
    static uint32_t s_elements = 0;
    static std::unique_ptr<DBCM_CHIP> s_chip;
    const DEV_DEVICE* device = get_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    if (!die) return nullptr;
    // A chip model made by a manager answers while its die is current.
    if (m_made_chip && m_made_chip->get_die() == die) return m_made_chip;
    const uint32_t elements = die->get_route_info()->get_num_elements();
    if (!s_chip || s_die != die || s_elements != elements) {
        s_chip.reset(new DBCM_CHIP(die));
        s_die = die;
        s_elements = elements;
    }
    return s_chip.get();
}

namespace {

const CDB_CHIP_DB_ENTRY* current_entry()
{
    const FITCC_ENV* env = FITCC_ENV::s_env;
    return env ? env->get_chip_db_entry() : nullptr;
}

} // namespace

U2B2_PORT_MAP_DB* DBCM_BUNDLE::get_port_map_db() const
{
    // A view of the entry's routing; one per entry seen last.
    static const CDB_CHIP_DB_ENTRY* s_entry = nullptr;
    static std::unique_ptr<U2B2_PORT_MAP_DB> s_db;
    const CDB_CHIP_DB_ENTRY* entry = current_entry();
    HOST::journal("DBCM_BUNDLE::get_port_map_db", entry != nullptr);
    if (!entry || HOST::injected("DBCM_BUNDLE::get_port_map_db")) return nullptr;
    if (!s_db || s_entry != entry) {
        s_db.reset(new U2B2_PORT_MAP_DB(entry));
        s_entry = entry;
    }
    return s_db.get();
}

std::vector<DBCM_CHIP_TABLE_ENTRY> DBCM_BUNDLE::get_chip_table() const
{
    std::vector<DBCM_CHIP_TABLE_ENTRY> table;
    if (!get_device()) return table;
    // The stand-in's devices have one die.
    DBCM_CHIP_TABLE_ENTRY entry;
    entry.die = 0;
    const CDB_CHIP_DB_ENTRY* db_entry = current_entry();
    entry.level = db_entry && db_entry->get_port_map_db() ? DBCM_LEVEL_U2B2 : DBCM_LEVEL_LOADED;
    table.push_back(entry);
    return table;
}

bool DBCM_BUNDLE::has_reached_level(int level) const
{
    bool reached = false;
    for (const DBCM_CHIP_TABLE_ENTRY& e : get_chip_table())
        if (e.level >= level) reached = true;
    reached = HOST::answer("DBCM_BUNDLE::has_reached_level", reached);
    HOST::journal("DBCM_BUNDLE::has_reached_level", level, reached);
    return reached;
}

CDB_ATOM_NETLIST* DBCM_BUNDLE::get_atom_netlist() const
{
    const CDB_CHIP_DB_ENTRY* entry = current_entry();
    return entry ? entry->get_atom_netlist() : nullptr;
}

void DBCM_BUNDLE::set_atom_netlist(CDB_ATOM_NETLIST* netlist)
{
    HOST::journal("DBCM_BUNDLE::set_atom_netlist", netlist ? "netlist" : "null");
    const FITCC_ENV* env = FITCC_ENV::s_env;
    CDB_CHIP_DB_ENTRY* entry = env ? env->get_chip_db_entry() : nullptr;
    if (!entry) return;
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    YHD_PARTITION* top = design ? design->get_top_partition() : nullptr;
    const bool is_top = top && top->get_active_state() &&
                        top->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist() == netlist;
    if (is_top && !design->is_linked()) {
        design->link_partitions_to_boxes();
        return;
    }
    if (entry->get_atom_netlist() != netlist) entry->set_atom_netlist(netlist);
}

namespace {
std::unique_ptr<DBCM_BUNDLE>& installed_bundle()
{
    static std::unique_ptr<DBCM_BUNDLE> s_installed;
    return s_installed;
}
} // namespace

DBCM_BUNDLE* DBCM_BUNDLE_SINGLETON::get_bundle()
{
    HOST::journal("DBCM_BUNDLE_SINGLETON::get_bundle");
    static DBCM_BUNDLE s_bundle;
    if (!DMGR_UTILITY::get_current_device()) return nullptr;
    if (installed_bundle()) return installed_bundle().get();
    if (HOST::injected("DBCM_BUNDLE_SINGLETON::get_bundle")) return nullptr;
    return &s_bundle;
}

void DBCM_BUNDLE_SINGLETON::create_instance(DBCM_BUNDLE* bundle)
{
    HOST::journal("DBCM_BUNDLE_SINGLETON::create_instance");
    installed_bundle().reset(bundle);
}

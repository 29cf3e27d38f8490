// The chip database entry and its power-tile settings.
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"

// Ties a chip entry to its atom netlist and works out which power tiles the placed atoms occupy.
// The netlist must be set before set_used_tiles runs, and get_num_used then counts the flags that
// run left.
CDB_CHIP_DB_ENTRY::CDB_CHIP_DB_ENTRY() = default;
CDB_CHIP_DB_ENTRY::~CDB_CHIP_DB_ENTRY() = default;

void CDB_CHIP_DB_ENTRY::set_atom_netlist(CDB_ATOM_NETLIST* netlist)
{
    HOST::journal("CDB_CHIP_DB_ENTRY::set_atom_netlist", netlist ? "netlist" : "null");
    m_atom_netlist = netlist;
    m_routing.attach_atom_netlist(netlist);
}

std::vector<CDB_CHIP_DB_ENTRY::NETWORK*> CDB_CHIP_DB_ENTRY::get_re_networks()
{
    std::vector<NETWORK*> out;
    // These pointers refer to the entry's own elements, so they must not outlive it.
    for (NETWORK& n : m_networks) out.push_back(&n);
    return out;
}

DEV_FAMILY_ENUM CDB_CHIP_DB_ENTRY::get_base_family_enum() const
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_basic_info() == nullptr) return DEV_FAMILY_INVALID;
    // One family code space: the family of a stand-in device is its base family.
    return device->get_basic_info()->get_family_enum();
}

std::size_t CDB_PWR_TILE_SETTING_INFO::get_num_used() const
{
    std::size_t n = 0;
    for (bool u : m_used) n += u ? 1 : 0;
    return n;
}

void CDB_PWR_TILE_SETTING_INFO::set_used_tiles(const CDB_CHIP_DB_ENTRY* entry, const DEV_DEVICE* device)
{
    HOST::journal("CDB_PWR_TILE_SETTING_INFO::set_used_tiles", m_tiles.size());
    // Flags run parallel to m_tiles and are cleared before the early return, so a missing netlist
    // or device leaves every tile unused.
    m_used.assign(m_tiles.size(), false);
    if (entry == nullptr || entry->get_atom_netlist() == nullptr || device == nullptr || device->get_die_info() == nullptr)
        return;
    const DYGR_PLACE_INFO* place = device->get_die_info()->get_place_info();
    std::vector<uint32_t> blocks;
    for (const CDB_ATOM_NODE* atom : static_cast<const CDB_ATOM_NETLIST*>(entry->get_atom_netlist())->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_placed()) continue;
        blocks.push_back(place->get_top_level_block_gid(atom->get_location_index()));
    }
    // Tiles {4, 7, 9} with blocks {7, 7} give {false, true, false}: repeated blocks count once,
    // and blocks matching no tile are ignored.
    for (std::size_t t = 0; t < m_tiles.size(); ++t)
        for (uint32_t b : blocks)
            if (b == m_tiles[t]) {
                m_used[t] = true;
                break;
            }
}

// The placement database (h/place_db.h): a table of the placed atoms of
// the design's netlist in use, read from the atoms' locations.
#include "place_db.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "gen/host_journal.h"
#include "yhd_design_sys.h"

namespace {

PLACE_DB& instance()
{
    static PLACE_DB s_db;
    return s_db;
}

CDB_CHIP_DB_ENTRY* design_entry()
{
    YHD_ROOT* root = YHD_ROOT::get();
    YHD_DESIGN* design = root ? root->get_design("") : nullptr;
    return design ? design->get_state().get_chip_db_entry() : nullptr;
}

} // namespace

PLACE_DB* PLACE_DB::get() { return &instance(); }

bool PLACE_DB::is_initted()
{
    const bool initted = instance().m_initted;
    HOST::journal("PLACE_DB::is_initted", initted);
    return initted;
}

void PLACE_DB::reset()
{
    HOST::journal("PLACE_DB::reset");
    instance().clear();
}

void PLACE_DB::clear()
{
    m_initted = false;
    m_location.clear();
    m_atoms.clear();
}

void PLACE_DB::read()
{
    m_location.clear();
    m_atoms.clear();
    CDB_CHIP_DB_ENTRY* entry = design_entry();
    CDB_ATOM_NETLIST* netlist = entry ? entry->get_atom_netlist() : nullptr;
    if (netlist)
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
            if (!a->is_placed()) continue;
            m_location[a->get_id()] = a->get_location_index();
            m_atoms[a->get_location_index()].push_back(a->get_id());
        }
    if (entry) entry->set_placement(this);
    m_initted = true;
    ++m_updates;
}

void PLACE_DB::update(bool full)
{
    read();
    HOST::journal("PLACE_DB::update", full, m_location.size());
}

uint32_t PLACE_DB::get_location_of(uint32_t atom_id) const
{
    auto it = m_location.find(atom_id);
    return it == m_location.end() ? 0xFFFFFFFFu : it->second;
}

std::vector<uint32_t> PLACE_DB::get_atom_ids_at(uint32_t gid) const
{
    auto it = m_atoms.find(gid);
    return it == m_atoms.end() ? std::vector<uint32_t>() : it->second;
}

void HOST::place_db_build() { instance().read(); }

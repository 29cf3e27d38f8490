// The placement database (h/place_db.h): a table of the placed atoms of
// the design's netlist in use, read from the atoms' locations.
#include "place_db.h"

#include <algorithm>
#include <sstream>

#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/host_journal.h"
#include "yhd_design_sys.h"

namespace {

// The static is built on the first call and shared from then on, so get(), reset(), is_initted()
// and HOST::place_db_build() all act on the same table.
PLACE_DB& instance()
{
    static PLACE_DB s_db;
    return s_db;
}

// Gives null when there is no root or no design, so callers must test the result.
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

// m_updates is left alone, so the count of reads carries on across a reset.
void PLACE_DB::clear()
{
    m_initted = false;
    m_netlist = nullptr;
    m_die = nullptr;
    m_location.clear();
    m_atoms.clear();
}

// With no entry the one-argument read gets a null netlist, which empties the table but still marks
// it as read. The entry is handed the table only after the read has filled it.
void PLACE_DB::read()
{
    CDB_CHIP_DB_ENTRY* entry = design_entry();
    read(entry ? entry->get_atom_netlist() : nullptr);
    if (entry) entry->set_placement(this);
}

// Rebuilds two maps that mirror each other: m_location gives the location of an atom id, m_atoms
// the ids at a location. If atoms 7 and 9 both sit at 40, m_location holds 7 to 40 and 9 to 40,
// while m_atoms holds 40 with both ids. Code that changes one map must change the other.
void PLACE_DB::read(CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die)
{
    m_location.clear();
    m_atoms.clear();
    // Only ids go into the maps, and get_atoms_at() turns them back into atoms through this
    // pointer, so the netlist must stay alive until the next read or clear.
    m_netlist = netlist;
    m_die = die;
    if (netlist)
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
            if (!a->is_placed()) continue;
            m_location[a->get_id()] = a->get_location_index();
            m_atoms[a->get_location_index()].push_back(a->get_id());
        }
    // Set for a null netlist too: it tells that a read ran, not that any atom is placed.
    m_initted = true;
    ++m_updates;
}

// A die passed to read() wins; otherwise the current device is asked on each call and the answer
// is not kept.
const DYGR_DIE_INFO* PLACE_DB::die() const
{
    if (m_die) return m_die;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device ? device->get_die_info() : nullptr;
}

// Finds the old location from m_location rather than from the atom, which may already have moved.
// An unknown id changes nothing.
void PLACE_DB::forget_atom(uint32_t atom_id)
{
    auto it = m_location.find(atom_id);
    if (it == m_location.end()) return;
    auto at = m_atoms.find(it->second);
    if (at != m_atoms.end()) {
        at->second.erase(std::remove(at->second.begin(), at->second.end(), atom_id), at->second.end());
        // Dropping the emptied list keeps each key in m_atoms backed by at least one id.
        if (at->second.empty()) m_atoms.erase(at);
    }
    m_location.erase(it);
}

void PLACE_DB::refresh_atom(const CDB_ATOM_NODE* atom)
{
    if (!atom) return;
    // The old entry must go first, or a moved atom would stay listed at both places. An atom that
    // is now unplaced or has no parent netlist then simply stays out.
    forget_atom(atom->get_id());
    if (!atom->is_placed() || !atom->get_parent_netlist()) return;
    m_location[atom->get_id()] = atom->get_location_index();
    // Atoms sharing a location keep id order here (a fresh read gives
    // netlist order); the dump and the queries by atom do not depend on it.
    std::vector<uint32_t>& ids = m_atoms[atom->get_location_index()];
    // Moving atom 5 to a location that holds 3 and 8 gives 3, 5, 8.
    ids.insert(std::upper_bound(ids.begin(), ids.end(), atom->get_id()), atom->get_id());
}

// When atoms share the location, the first in list order is returned.
CDB_ATOM_NODE* PLACE_DB::get_atom(uint32_t gid) const
{
    const std::vector<CDB_ATOM_NODE*> atoms = get_atoms_at(gid);
    return atoms.empty() ? nullptr : atoms.front();
}

std::vector<CDB_ATOM_NODE*> PLACE_DB::get_atoms_at(uint32_t gid) const
{
    std::vector<CDB_ATOM_NODE*> out;
    auto it = m_atoms.find(gid);
    if (it == m_atoms.end() || !m_netlist) return out;
    // Ids the netlist no longer resolves are skipped, so the result can be shorter than that of
    // get_atom_ids_at().
    for (uint32_t id : it->second)
        if (CDB_ATOM_NODE* a = m_netlist->get_atom_by_id(id, CDB_TRAVERSE::FLATTEN_WITH_BOXES)) out.push_back(a);
    return out;
}

// 0xFFFFFFFF stands for both a null atom and one that is not in the table.
uint32_t PLACE_DB::get_atom_gid(const CDB_ATOM_NODE* atom) const
{
    return atom ? get_location_of(atom->get_id()) : 0xFFFFFFFFu;
}

std::pair<int, int> PLACE_DB::get_xy_from_gid(uint32_t gid) const
{
    const DYGR_DIE_INFO* d = die();
    const DYGR_PLACE_BLOCK* b = d ? d->get_place_info()->get_place_block(gid) : nullptr;
    return b ? std::make_pair(b->get_x(), b->get_y()) : std::make_pair(-1, -1);
}

// Gives the position of the top-level block that holds the atom's location, or (-1, -1) without a
// die or a recorded location.
std::pair<int, int> PLACE_DB::get_base_xy_from_atom(const CDB_ATOM_NODE* atom) const
{
    const DYGR_DIE_INFO* d = die();
    const uint32_t gid = get_atom_gid(atom);
    if (!d || gid == 0xFFFFFFFFu) return {-1, -1};
    return get_xy_from_gid(d->get_place_info()->get_top_level_block_gid(gid));
}

std::vector<CDB_ATOM_NODE*> PLACE_DB::get_ale_atoms_of(uint32_t gid) const
{
    std::vector<CDB_ATOM_NODE*> out;
    const DYGR_DIE_INFO* d = die();
    const DYGR_PLACE_BLOCK* site = d ? d->get_place_info()->get_place_block(gid) : nullptr;
    if (!site || site->is_top_level()) return out;
    // Only the LUT and register sites of a logic block form half elements.
    const DYGR_PLACE_BLOCK* parent = d->get_place_info()->get_place_block(site->get_parent_gid());
    const DEV_ELEMENT_ENUM kind = site->get_element_enum();
    if (!parent || parent->get_element_enum() != DEV_ELEMENT_LAB ||
        (kind != DEV_ELEMENT_LCELL_COMB && kind != DEV_ELEMENT_LUTRAM && kind != DEV_ELEMENT_FF))
        return out;
    // Six sub-locations per logic module: (LUT, register, register) twice.
    const int first = site->get_subloc() - site->get_subloc() % 3;
    // Rounding down to a multiple of 3 finds the start of the half: sub-location 4 gives first = 3
    // and visits 3, 4 and 5, while 2 gives 0 and visits 0, 1 and 2.
    for (int z = first; z < first + 3; ++z) {
        const uint32_t g = d->get_place_info()->get_gid(0, site->get_x(), site->get_y(), z);
        const DYGR_PLACE_BLOCK* b = d->get_place_info()->get_place_block(g);
        if (!b || b->is_top_level()) continue;
        for (CDB_ATOM_NODE* a : get_atoms_at(g)) out.push_back(a);
    }
    return out;
}

// Accepts the gid of the top-level block or of a block inside it, since both lead to the same top.
std::vector<CDB_ATOM_NODE*> PLACE_DB::get_atoms_in_bcm(uint32_t gid) const
{
    std::vector<CDB_ATOM_NODE*> out;
    const DYGR_DIE_INFO* d = die();
    if (!d) return out;
    const DYGR_PLACE_INFO& place = *d->get_place_info();
    const uint32_t top = place.get_top_level_block_gid(gid);
    if (top == 0xFFFFFFFFu) return out;
    std::vector<uint32_t> gids{top};
    for (uint32_t c : place.get_children(top)) gids.push_back(c);
    // Sorting makes the result run by ascending location, whatever order the children come in;
    // atoms at one location keep their list order.
    std::sort(gids.begin(), gids.end());
    for (uint32_t g : gids)
        for (CDB_ATOM_NODE* a : get_atoms_at(g)) out.push_back(a);
    return out;
}

// Writes one line per placed atom, id then location, such as "7 40".
std::string PLACE_DB::dump() const
{
    std::ostringstream os;
    for (const auto& kv : m_location) os << kv.first << ' ' << kv.second << '\n';
    return os.str();
}

void PLACE_DB::update(bool full)
{
    read();
    // Logged after the read so that the size is that of the new table.
    HOST::journal("PLACE_DB::update", full, m_location.size());
}

uint32_t PLACE_DB::get_location_of(uint32_t atom_id) const
{
    auto it = m_location.find(atom_id);
    return it == m_location.end() ? 0xFFFFFFFFu : it->second;
}

// Returns a copy of the recorded ids without consulting the netlist, so it works even when
// m_netlist is null.
std::vector<uint32_t> PLACE_DB::get_atom_ids_at(uint32_t gid) const
{
    auto it = m_atoms.find(gid);
    return it == m_atoms.end() ? std::vector<uint32_t>() : it->second;
}

void HOST::place_db_build() { instance().read(); }

/*
 * Binds the running compile's atom netlist to the current die and its port map, and answers which
 * die nodes an atom's port maps to. One shared instance holds the netlist, die, port-map and
 * utility pointers; they are refreshed only by rebind(), which the constructor runs once and which
 * must run again after any of them changes. A lookup goes from atom path, port name and index to a
 * term, from the term to a logical port, and from there to top-level gids. A separate check
 * compares the netlist's placement with the placement database.
 */
#include "h/tesk_u2b_wrapper.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cdb_chip_db_entry.h"
#include "cdb_cmp_entry.h"
#include "cmp_facade.h"
#include "cut_dev_dygr_dbcm_util.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "h/tesk_tcl_frame.h"
#include "hdb_instance_name.h"
#include "mem_manager.h"
#include "place_db.h"
#include "u2b2_port_map.h"
#include "ycu_framework.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Null when no compile is running or when the design has no database entries, chip entry or
// netlist yet.
CDB_ATOM_NETLIST* design_netlist()
{
    CMP_FACADE* facade = YCU_FRAMEWORK::get_ycu_instance()->get_facade();
    if (!facade) return nullptr;
    CDB_DB_ENTRIES* entries = CDB_CMP_ENTRY::get_db_entries(facade->get_design_namespace());
    CDB_CHIP_DB_ENTRY* entry = entries ? entries->get_chip_db_entry() : nullptr;
    return entry ? entry->get_atom_netlist() : nullptr;
}

const DYGR_DIE_INFO* current_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device && device->get_die_info() ? device->get_die_info()->get_dygr_die_info() : nullptr;
}

// An atom without an instance name gets an empty path.
std::string full_path(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_hpath_to_root() : std::string();
}

bool same(const char* a, const std::string& b) { return a && b == a; }

// Walks the flattened netlist on each call, so its cost grows with the design. The member pointer
// selects input or output terms, letting one search serve both. An atom whose path matches but
// lacks the port does not end the walk; the first full match wins.
template <class TERM, class RANGE>
TERM* find_term(CDB_ATOM_NETLIST* netlist, const std::string& atom, const std::string& port, int index, RANGE (CDB_ATOM_NODE::*terms)())
{
    if (!netlist || index < 0) return nullptr;
    for (CDB_ATOM_NODE* node : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (full_path(node) != atom) continue;
        for (TERM* t : (node->*terms)())
            if (t && same(t->get_wysiwyg_port_name(), port) && t->get_port_index() == index) return t;
    }
    return nullptr;
}

} // namespace

// Without a bundle the object is still constructed, just unbound; a later rebind() can bind it.
TESK_U2B_WRAPPER::TESK_U2B_WRAPPER()
{
    tesk_print_line("TESK_U2B_WRAPPER CTor");
    if (!DBCM_BUNDLE_SINGLETON::get_bundle()) {
        tesk_print_line("Failed to get dbcm_bundle");
        return;
    }
    rebind();
}

// Without a bundle it drops every pointer, so later lookups find nothing instead of using stale
// data.
bool TESK_U2B_WRAPPER::rebind()
{
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    if (!bundle) {
        m_netlist = nullptr;
        m_util.reset();
        m_db = nullptr;
        m_die = nullptr;
        return false;
    }
    const DYGR_DIE_INFO* die = current_die();
    U2B2_PORT_MAP_DB* db = bundle->get_port_map_db();
    CDB_ATOM_NETLIST* netlist = design_netlist();
    // Compares pointers only, so a netlist edited in place keeps its binding. The m_util test
    // forces a rebuild after a spell without a bundle, because m_bound stays set then.
    if (m_bound && die == m_die && db == m_db && netlist == m_netlist && m_util) return true;
    const bool again = m_bound;
    m_db = db;
    m_die = die;
    m_util = cut_dev_obtain_dygr_dbcm_util(die, bundle->get_device());
    if (!again) tesk_print_line("TESK_U2B_WRAPPER Getting netlist...");
    m_netlist = netlist;
    if (again) tesk_print_line("TESK_U2B_WRAPPER re-bound to the current netlist");
    else tesk_print_line("TESK_U2B_WRAPPER Ready");
    m_bound = true;
    return true;
}

CDB_ATOM_ITERM* TESK_U2B_WRAPPER::getIterm(const std::string& atom, const std::string& port, int index) const
{
    return find_term<CDB_ATOM_ITERM>(m_netlist, atom, port, index, &CDB_ATOM_NODE::iterms);
}

CDB_ATOM_OTERM* TESK_U2B_WRAPPER::getOterm(const std::string& atom, const std::string& port, int index) const
{
    return find_term<CDB_ATOM_OTERM>(m_netlist, atom, port, index, &CDB_ATOM_NODE::oterms);
}

// Appends to gids without clearing it, so results of several ports can be gathered in one vector.
// True does not promise that a gid was added.
bool TESK_U2B_WRAPPER::getPortNodes(const U2B2_LOGICAL_PORT& port, std::vector<uint32_t>& gids) const
{
    if (!m_db || !m_util) return true;
    const U2B2_PORT_MAP_CONTAINER values = m_db->get_container(port, U2B2_PORT_MAP_TYPE_ROUTING);
    for (uint32_t v : values.values(U2B2_PORT_MAP_TYPE_ROUTING)) gids.push_back(m_util->get_top_level_dygr_port_gid(v));
    return true;
}

bool TESK_U2B_WRAPPER::getTermNodes(const CDB_ATOM_ITERM* term, std::vector<uint32_t>& gids) const
{
    return getPortNodes(U2B2_LOGICAL_PORT_FACTORY::create(term), gids);
}

bool TESK_U2B_WRAPPER::getTermNodes(const CDB_ATOM_OTERM* term, std::vector<uint32_t>& gids) const
{
    return getPortNodes(U2B2_LOGICAL_PORT_FACTORY::create(term), gids);
}

// False means the term was not found; a term that exists but maps to no node still gives true.
bool TESK_U2B_WRAPPER::getTermNodes(const std::string& atom, const std::string& port, bool is_output, int index,
                                    std::vector<uint32_t>& gids) const
{
    if (is_output) {
        const CDB_ATOM_OTERM* t = getOterm(atom, port, index);
        return t && getTermNodes(t, gids);
    }
    const CDB_ATOM_ITERM* t = getIterm(atom, port, index);
    return t && getTermNodes(t, gids);
}

// The first pass compares each placed atom's own location with the database and groups the
// agreeing atoms by block. The second compares each group with the atoms the database lists there.
// Without a netlist or utility both passes are empty and the answer is true with zero counts.
bool TESK_U2B_WRAPPER::verify_placedb() const
{
    using ATOM_SET = std::set<const CDB_ATOM_NODE*>;
    const PLACE_DB* db = PLACE_DB::get();
    int bad_gids = 0, bad_sets = 0;
    std::unordered_map<int, ATOM_SET> groups;
    std::vector<const CDB_ATOM_NODE*> grouped;   // the atoms the second pass looks at, in netlist order
    if (m_netlist && m_util) {
        for (const CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const uint32_t location = atom->get_location_index();
            if (location == DEV_ILLEGAL_GLOBAL_ID) continue;
            const uint32_t in_db = db->get_atom_gid(atom);
            if (in_db != location) {
                tesk_print_line("PlaceDB placement mismatch " + atom->get_string_hpath() + " " + std::to_string(location) +
                                " : " + std::to_string(in_db));
                ++bad_gids;
                // A misplaced atom stays out of the groups. If the netlist has it at 10 but the
                // database at 20, it can therefore show up again as an extra atom in the
                // database's set for 20.
                continue;
            }
            // The key is the top-level block, so two atoms at different locations inside one block
            // share a group.
            groups[m_util->get_top_level_dbcm_instance_id(location)].insert(atom);
            grouped.push_back(atom);
        }
    }
    for (const CDB_ATOM_NODE* atom : grouped) {
        const uint32_t location = atom->get_location_index();
        const std::vector<CDB_ATOM_NODE*> in_block = db->get_atoms_in_bcm(location);
        const ATOM_SET set(in_block.begin(), in_block.end());
        static const ATOM_SET none;
        auto it = groups.find(m_util->get_top_level_dbcm_instance_id(location));
        if (it == groups.end()) {
            tesk_print_line("Failed to find gid " + std::to_string(location));
            ++bad_sets;
        }
        const ATOM_SET& group = it == groups.end() ? none : it->second;
        // The check runs per atom, so bad_sets does not count blocks: a differing block with three
        // grouped atoms can add three and print three times.
        if (group == set) continue;
        ++bad_sets;
        tesk_print_line("Mismatch at gid " + std::to_string(location));
        // The label serves as the first separator, giving "DBCM atoms: A, B"; an empty set
        // therefore prints no label. The sets are ordered by pointer, so the order of names can
        // differ between runs.
        std::string text, separator = "DBCM atoms: ";
        for (const CDB_ATOM_NODE* a : group) {
            text += separator + a->get_string_hpath();
            separator = ", ";
        }
        separator = "\nPlaceDB atoms: ";
        for (const CDB_ATOM_NODE* a : set) {
            text += separator + a->get_string_hpath();
            separator = ", ";
        }
        tesk_print_line(text);
    }
    tesk_print_line("verify_placedb #bad_gids: " + std::to_string(bad_gids) + " #bad_sets: " + std::to_string(bad_sets));
    return bad_gids == 0 && bad_sets == 0;
}

// Built on the first call, which also prints the constructor's lines. Later calls return the same
// object without rebinding it.
TESK_U2B_WRAPPER& TESK_U2B_WRAPPER_INST()
{
    static TESK_U2B_WRAPPER s_wrapper;
    return s_wrapper;
}

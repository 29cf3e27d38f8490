// The design side of the fitter environment: atoms by id (indexed again
// whenever atoms join or leave the netlist), location constraints from the
// NODE_LOCATION assignments, and the design file's regions as the region
// manager holds them.
#include "fitcc_design.h"
#include "msg_internal_error.h"
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "dev_location.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "msg/msg_host_msgs.h"
#include "lblk_lab.h"
#include "lregion_manager.h"

// The environment is borrowed and is used without a null check by the index and constraint code,
// so it must be given and must outlive this object.
FITCC_DESIGN::FITCC_DESIGN(FITCC_ENV* env) : m_env(env) {}
FITCC_DESIGN::~FITCC_DESIGN() = default;

// Brings the id map and the highest id up to date on demand. Whatever reads m_by_id or m_max_id
// has to call this first, since edits of the netlist do not update them.
void FITCC_DESIGN::index_atoms() const
{
    CDB_ATOM_NETLIST* n = m_env->get_atom_netlist();
    // Edits of connections and data keep the index; only a change of the
    // atoms themselves (or of their ids) rebuilds it.
    const uint64_t cookie = n ? n->get_atom_set_cookie() : 0;
    // The netlist pointer is compared as well as the cookie, because another netlist could carry
    // the same cookie value. Setting m_indexed_netlist to null elsewhere relies on this test to
    // force a rebuild.
    if (n == m_indexed_netlist && cookie == m_indexed_cookie) return;
    m_by_id.clear();
    m_max_id = 0;
    if (n) {
        for (CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
            m_by_id[a->get_id()] = a;
            if (a->get_id() > m_max_id) m_max_id = a->get_id();
        }
    }
    m_indexed_netlist = n;
    m_indexed_cookie = cookie;
}

uint64_t FITCC_DESIGN::get_cookie() const
{
    HOST::journal("FITCC_DESIGN::get_cookie");
    CDB_ATOM_NETLIST* n = m_env->get_atom_netlist();
    // The netlist's general cookie, not the atom-set cookie that index_atoms goes by, so it may
    // change while the index stays valid.
    return n ? n->get_cookie() : 0;
}

uint32_t FITCC_DESIGN::get_max_atom_id(bool flag) const
{
    HOST::journal("FITCC_DESIGN::get_max_atom_id", flag);
    // Needed before the read. With atoms 3 and 8 the answer is 8; once 8 has left the netlist, the
    // rebuilt index gives 3. Without atoms it is 0.
    index_atoms();
    return m_max_id;
}

CDB_ATOM_NODE* FITCC_DESIGN::get_cdb_atom_node(uint32_t id) const
{
    HOST::journal("FITCC_DESIGN::get_cdb_atom_node", id);
    return find_atom(id);
}

CDB_ATOM_NODE* FITCC_DESIGN::find_atom(uint32_t id) const
{
    // The pointer returned belongs to the netlist, and the lookup leaves no journal line, unlike
    // get_cdb_atom_node.
    index_atoms();
    auto it = m_by_id.find(id);
    return it == m_by_id.end() ? nullptr : it->second;
}

bool FITCC_DESIGN::has_location_constraint(uint32_t id)
{
    // Tests the flag and not whether the map is empty, so a design without constraints is not read
    // again at each question. A refused assignment simply counts as no constraint here.
    if (!m_constraints_read) read_constraints();
    return m_constraints.count(id) != 0;
}

// ---- location constraints ---------------------------------------------------------------

bool FITCC_DESIGN::read_constraints()
{
    // Starts over from the assignments, so constraints set or copied by hand since the last read
    // are lost. User locks live in another map and stay.
    m_constraints.clear();
    m_errors.clear();
    // Set before the early return, so a read without a netlist also counts as done; a later lazy
    // query will not repeat it, but the load step will.
    m_constraints_read = true;
    CDB_ATOM_NETLIST* n = m_env->get_atom_netlist();
    if (!n) return true;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    for (CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN)) {
        const HDB_OPTION* o = HDB_LOCATION_OPTION::get_option(a->get_string_hpath(), true);
        if (!o) continue;
        const std::string& text = o->get_value_str();
        DEV_LOCATION loc;
        const DEV_ELEMENT_ENUM e = die ? die->parse_location(text, loc) : DEV_ELEMENT_INVALID;
        // Without a device nothing can be parsed, the gid stays illegal, and each atom with an
        // assignment ends up in the error list.
        const uint32_t gid = e != DEV_ELEMENT_INVALID ? die->get_gid(loc) : DEV_ILLEGAL_GLOBAL_ID;
        // A location may parse and still name a routing resource, where no atom can be placed, so
        // it is refused as well.
        if (gid == DEV_ILLEGAL_GLOBAL_ID || dev_is_routing_gid(gid)) {
            m_errors.push_back("NODE_LOCATION of " + a->get_string_hpath() + ": '" + text +
                               (die ? "' names no placement site of the device" : "' cannot be read without a device"));
            // Goes on to the next atom, so one read collects all the bad assignments.
            continue;
        }
        m_constraints[a->get_id()] = FMAIN_LOCKED_CONSTRAINT(e, loc[DEV_LOCATION_X], loc[DEV_LOCATION_Y],
                                                             loc[DEV_LOCATION_SUBLOC], gid);
    }
    return m_errors.empty();
}

bool FITCC_DESIGN::clear_existing_location_constraints()
{
    HOST::journal("FITCC_DESIGN::clear_existing_location_constraints");
    // A refusal here leaves the constraints, the errors and the flag as they were.
    if (!HOST::verdict("FITCC_DESIGN::clear_existing_location_constraints", true)) return false;
    m_constraints.clear();
    m_errors.clear();
    // Marks the emptied map as read; otherwise the next query would read the assignments again and
    // bring back what was just cleared.
    m_constraints_read = true;
    return true;
}

bool FITCC_DESIGN::load_atom_information_which_requires_basic_information_load()
{
    HOST::journal("FITCC_DESIGN::load_atom_information_which_requires_basic_information_load");
    if (!HOST::verdict("FITCC_DESIGN::load_atom_information_which_requires_basic_information_load", true))
        return false;
    // Reads without looking at m_constraints_read, so loading picks up assignments and a device
    // that have changed since an earlier lazy read.
    if (read_constraints()) return true;
    // The fit stops here: say why, once per refused assignment.
    for (const std::string& e : m_errors) msg_post(MSG_HOST::E::LOCATION_ASSIGNMENT_INVALID(e), nullptr);
    return false;
}

// The region id of an atom: the index of its region in the design's list.
namespace {
// The id is a position, so the second region in the manager's list has id 1, and ids shift when
// that list changes. A null atom or one in no region gives -1.
int region_id_of(const CDB_ATOM_NODE* atom)
{
    if (!atom) return -1;
    const LREGION::MANAGER* m = LREGION::MANAGER::get();
    const LREGION::MANAGER::REGION_ITER it = m->get_region_iter(atom);
    return it == m->end_regions() ? -1 : static_cast<int>(it - m->regions().begin());
}
} // namespace

// Combines three independent sources: region, user lock field and locked site. The result is true
// when at least one is present, so a caller must still test for the locked site before using it.
bool FITCC_DESIGN::get_atom_location_constraint(uint32_t id, FMAIN_LOCATION_CONSTRAINT& out)
{
    HOST::journal("FITCC_DESIGN::get_atom_location_constraint", id);
    if (!m_constraints_read) read_constraints();
    // The caller may reuse one object for many atoms; without this, an atom with no lock would
    // keep the previous atom's.
    out.clear();
    out.set_region_id(region_id_of(find_atom(id)));
    auto lock = m_user_locks.find(id);
    if (lock != m_user_locks.end()) out.user_lock_field = lock->second;
    auto it = m_constraints.find(id);
    if (it != m_constraints.end()) out.set_locked(it->second);
    // The region test is against -1 because 0 is a valid id: an atom with nothing but the first
    // region still returns true.
    return out.has_locked_constraint() || out.has_user_lock() || out.get_region_id() != -1;
}

void FITCC_DESIGN::set_atom_user_lock_field(uint32_t id, uint32_t value)
{
    HOST::journal("FITCC_DESIGN::set_atom_user_lock_field", id, value);
    // Unsetting removes the entry instead of storing the unset value, so the map holds just the
    // atoms that have a lock.
    if (value == FMAIN_LOCATION_CONSTRAINT::USER_LOCK_UNSET)
        m_user_locks.erase(id);
    else
        m_user_locks[id] = value;
}

namespace {

// The pad an IO buffer reads or drives, or an IO register's pad.
const CDB_ATOM_NODE* pad_of_io_atom(const CDB_ATOM_NODE* atom)
{
    // Null for every other kind of atom, including a register in another mode, which tells the
    // caller to skip the search in the pad's block.
    return atom->is_io_ibuf() || atom->is_io_obuf() || (atom->is_ff() && atom->get_mode() == DEV_PHYS_IMPL_IO_FF)
               ? LBLK_LAB::pad_of(atom)
               : nullptr;
}

// Expects an atom that pad_of_io_atom accepted, so whatever is not a buffer here is an IO
// register. It is an input register when an input buffer drives its D input; with any other
// source, or none, it is taken as an output register.
DEV_ELEMENT_ENUM io_site_kind(const CDB_ATOM_NODE* atom)
{
    if (atom->is_io_ibuf()) return DEV_ELEMENT_IO_IBUF;
    if (atom->is_io_obuf()) return DEV_ELEMENT_IO_OBUF;
    const CDB_ATOM_ITERM* d = atom->get_input_term_by_type(DB_IPORT_D);
    const CDB_ATOM_OTERM* src = d && d->has_source() ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    return src && src->get_my_node()->is_io_ibuf() ? DEV_ELEMENT_IO_IREG : DEV_ELEMENT_IO_OREG;
}

} // namespace

// Tries the atom's own constraint, then the site implied by its locked pad, then its present
// placement, and stops at the first that works. Unlike get_atom_location_constraint it does not
// clear out, and on false it leaves out untouched.
bool FITCC_DESIGN::get_pre_or_post_fit_location_constraint(uint32_t id, FMAIN_LOCATION_CONSTRAINT& out)
{
    HOST::journal("FITCC_DESIGN::get_pre_or_post_fit_location_constraint", id);
    if (!m_constraints_read) read_constraints();
    auto own = m_constraints.find(id);
    if (own != m_constraints.end()) {
        out.set_locked(own->second);
        return true;
    }
    const CDB_ATOM_NODE* atom = find_atom(id);
    if (!atom) return false;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    if (!die) return false;
    const DYGR_PLACE_INFO& place = *die->get_place_info();
    // An IO atom sits in its pad's block.
    if (const CDB_ATOM_NODE* pad = pad_of_io_atom(atom)) {
        auto pc = m_constraints.find(pad->get_id());
        // The pad's gid is needed to find its block, so a pad that is not locked to an exact site
        // is of no use and the search falls through to the placement.
        if (pc != m_constraints.end() && pc->second.is_specified_exactly()) {
            const DEV_ELEMENT_ENUM kind = io_site_kind(atom);
            // Goes up from the pad's site to its top-level block and then looks among the children
            // for a site of the atom's kind. An input buffer whose pad is locked thus gets the
            // first input buffer site in the pad's block.
            const uint32_t block = place.get_top_level_block_gid(pc->second.get_gid());
            for (uint32_t child : place.get_children(block)) {
                const DYGR_PLACE_BLOCK* b = place.get_place_block(child);
                if (!b || b->get_element_enum() != kind) continue;
                out.set_locked(FMAIN_LOCKED_CONSTRAINT(kind, b->get_x(), b->get_y(), b->get_subloc(), child));
                return true;
            }
        }
    }
    if (atom->is_placed()) {
        // A placed atom's location index is used directly as the gid of its block.
        const DYGR_PLACE_BLOCK* b = place.get_place_block(atom->get_location_index());
        if (b) {
            // Marked as a fit result so that the caller can tell it from a site the user assigned.
            out.set_locked(FMAIN_LOCKED_CONSTRAINT(b->get_element_enum(), b->get_x(), b->get_y(), b->get_subloc(),
                                                   b->get_gid()),
                           FMAIN_LOCATION_CONSTRAINT::SOURCE_FIT_RESULT);
            return true;
        }
    }
    return false;
}

// Keeps a copy of the manager's regions in m_regions and rewrites it only when they differ. The
// list returned belongs to this object, and pointers into its entries hold only until a call that
// finds a change.
const FMAIN_XACTO_REGION_LIST* FITCC_DESIGN::get_xacto_region_list() const
{
    HOST::journal("FITCC_DESIGN::get_xacto_region_list");
    const std::vector<LREGION::REGION>& now = LREGION::MANAGER::get()->regions();
    auto same = [](const FMAIN_XACTO_REGION& a, const LREGION::REGION& b) {
        return a.name == b.name && a.floating == b.floating && !a.floating_origin && a.rects == b.boxes;
    };
    bool changed = m_regions.m_regions.size() != now.size();
    // Sizes are compared first, so the index is valid in both lists. Entries are compared by
    // position, and two swapped regions therefore count as a change.
    for (std::size_t i = 0; !changed && i < now.size(); ++i) changed = !same(m_regions.m_regions[i], now[i]);
    if (changed) {
        m_regions.m_regions.clear();
        for (const LREGION::REGION& r : now) m_regions.m_regions.push_back(FMAIN_XACTO_REGION{r.name, r.floating, false, r.boxes});
    }
    // Without regions the caller gets null and not an empty list.
    return now.empty() ? nullptr : &m_regions;
}

void FITCC_DESIGN::set_atom_location_constraint(uint32_t id, const FMAIN_LOCKED_CONSTRAINT& c)
{
    HOST::journal("FITCC_DESIGN::set_atom_location_constraint", id);
    // Must come before the store: otherwise the first later query would run read_constraints,
    // which clears the map and would drop this constraint.
    if (!m_constraints_read) read_constraints();
    m_constraints[id] = c;
}

bool FITCC_DESIGN::copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2)
{
    HOST::journal("FITCC_DESIGN::copy_atom_location_constraints", from ? from->get_id() : 0u, to ? to->get_id() : 0u,
                  b1, b2);
    // False means nothing was copied, either for a null atom or because the source has no
    // constraint; a constraint that the target already had then stays.
    if (!from || !to) return false;
    if (!m_constraints_read) read_constraints();
    auto it = m_constraints.find(from->get_id());
    if (it == m_constraints.end()) return false;
    // The copy names the same site as the original, so both atoms are now locked to it. The
    // source's user lock is not carried over.
    m_constraints[to->get_id()] = it->second;
    return true;
}

void FITCC_DESIGN::destroy_all_softlocked_constraints(bool flag)
{
    HOST::journal("FITCC_DESIGN::destroy_all_softlocked_constraints", flag);
}

// ---- retiming ---------------------------------------------------------------------------

void FITCC_DESIGN::clear_early_retime_atoms()
{
    // The count is journaled before the list is emptied, so the line shows how many atoms were
    // dropped.
    HOST::journal("FITCC_DESIGN::clear_early_retime_atoms", m_early_retime_atoms.size());
    m_early_retime_atoms.clear();
}

void FITCC_DESIGN::update_atom_info_for_early_retime(const std::vector<CDB_ATOM_NODE*>& atoms, bool flag)
{
    HOST::journal("FITCC_DESIGN::update_atom_info_for_early_retime", atoms.size(), flag);
    // Appends to earlier calls' atoms, skipping nulls but keeping duplicates. The pointers are
    // borrowed, so the list has to be cleared before its atoms are freed.
    for (CDB_ATOM_NODE* a : atoms)
        if (a) m_early_retime_atoms.push_back(a);
    // New or changed atoms: look them up afresh.
    m_indexed_netlist = nullptr;
}

void FITCC_DESIGN::insert_atom(CDB_ATOM_NODE* atom, bool with_constraints, bool placed)
{
    INTERNAL_CHECK(atom != nullptr, "atom", "HOST");
    HOST::journal("FITCC_DESIGN::insert_atom", atom->get_id(), with_constraints, placed);
    // Forgetting the indexed netlist makes the next lookup walk the atoms again, whether or not
    // the atom-set cookie has moved.
    m_indexed_netlist = nullptr;
}

// Drops what is held under the atom's id but does not free the atom. The atom must still be alive
// here, since its id is read from it.
void FITCC_DESIGN::delete_atom_no_free(CDB_ATOM_NODE* atom, bool b1, bool b2)
{
    INTERNAL_CHECK(atom != nullptr, "atom", "HOST");
    HOST::journal("FITCC_DESIGN::delete_atom_no_free", atom->get_id(), b1, b2);
    // Left behind, these entries would pass to a later atom that is given the same id.
    m_constraints.erase(atom->get_id());
    m_user_locks.erase(atom->get_id());
    m_indexed_netlist = nullptr;
}

HDB_INSTANCE_NAME* FITCC_DESIGN::create_unique_synthesized_name(const HDB_INSTANCE_NAME* base, const std::string& suffix,
                                                                bool flag)
{
    HOST::journal("FITCC_DESIGN::create_unique_synthesized_name", base ? base->get_string_hpath() : "null", flag);
    if (base == nullptr || base->get_namespace() == nullptr) return nullptr;
    // The new name gets the same parent as the base: leaf "q" with suffix "dup" asks for "q~dup",
    // and use_unique is left to settle a clash.
    return base->get_namespace()->use_unique(base->get_parent(), base->get_leaf_name() + "~" + suffix);
}

void FITCC_DESIGN::update_atom_info_for_high_fanout_depop()
{
    HOST::journal("FITCC_DESIGN::update_atom_info_for_high_fanout_depop");
    m_indexed_netlist = nullptr;
}

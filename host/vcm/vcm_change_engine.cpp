// The change engine's edits and checkpoints. Every change goes through the
// atom mutators and the routing modifier, so the engine's undo log, active
// for its whole life, records it like any other netlist edit; a checkpoint
// is a position in that log.
#include "vcm_change_engine_sys.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "hdb_instance_name.h"
#include "lale_engine.h"
#include "lblk_lab.h"
#include "lchip_tepi_manager.h"
#include "cut_tepi_util.h"
#include "tdb_delay_model.h"
#include "msg_internal_error.h"
#include "place_db.h"
#include "sta_analysis.h"
#include "tdb_manager.h"

namespace {

// Edits a placed or routed netlist in steps that can be undone, then checks, routes and times the
// result. An edit looks up its atom or port, asks HOST for a verdict, changes the netlist through
// a mutator while m_log is the active log, and notes the atom in m_modified. implement reads
// m_modified, m_first_location and m_reroute to decide what to check and which connections to
// route. restore_checkpoint rolls the log back and then brings the occupancy map, the deleted-atom
// tables and the placement database into step with it.
std::string port_text(const CDB_ATOM_LOGICAL_PORT& p)
{
    std::ostringstream os;
    os << p.node << ':' << YSYM(p.type).name() << ':' << p.index;
    return os.str();
}

template <class TERM, class RANGE>
TERM* find_in(RANGE terms, const CDB_ATOM_LOGICAL_PORT& port)
{
    for (TERM* t : terms)
        if (CDB_ATOM_LOGICAL_PORT(t) == port) return t;
    return nullptr;
}

} // namespace

// The table is indexed by the enum's numeric value, so its order and the limit 12 must follow the
// enum. Values outside 0 to 11 give the unknown text.
const char* vcm_implement_status_text(VCM_IMPLEMENT_STATUS status)
{
    static const char* const texts[] = {
        "rowclock overuse or Plexa-register clock overuse or outside of clock region",
        "ALM legality failure",
        "LAB legality failure (likely due to control signal legality)",
        "the Incremental Router does not support this type of route",
        "no-route",
        "non-global Plexa-register clock not supported",
        "global source was not routed on the clock network",
        "failure to place Plexa-register on existing routing",
        "incremental timing don't touch on an affected node",
        "incremental timing don't touch on affected routing",
        "only connection changes are supported for periphery nodes",
        "success!",
    };
    const int k = static_cast<int>(status);
    return k >= 0 && k < 12 ? texts[k] : "unknown status";
}

// Indexed like the implement texts, here with ten entries: 9 gives the success text, 10 and -1 the
// unknown one.
const char* vcm_find_loc_status_text(VCM_FIND_LOC_STATUS status)
{
    static const char* const texts[] = {
        "node having dedicated wiring",
        "conflict with location or Perimark constraint",
        "clock legality failure",
        "unsupported node type",
        "non-LAB location for a LAB node",
        "mixing nodes in a LAB from different partitions",
        "no empty location found",
        "ALM legality failure",
        "illegal operation",
        "Success!",
    };
    const int k = static_cast<int>(status);
    return k >= 0 && k < 10 ? texts[k] : "unknown status";
}

namespace {

const DYGR_DIE_INFO* current_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device ? device->get_die_info() : nullptr;
}

} // namespace

// Makes this engine's log the active one. m_prev_log is read in the initialiser list, before
// set_active, so the destructor can put the earlier log back. Without a routing the state is
// PLACED and implement skips its routing step; without a die the current device's is used.
VCM::VCM(CDB_ATOM_NETLIST* netlist, CDB_RE_ROUTING* routing, const DYGR_DIE_INFO* die)
    : m_netlist(netlist), m_routing(routing), m_log(new CDB_UNDO_LOG), m_prev_log(CDB_UNDO_LOG::active())
{
    m_die = die ? die : current_die();
    m_state = routing ? VCM_STATE::ROUTED : VCM_STATE::PLACED;
    m_tepi.reset(new LCHIP_TEPI_MANAGER(m_routing, m_die));
    CDB_UNDO_LOG::set_active(m_log.get());
}

// The chip database entry's netlist is taken before the environment's own. Without an entry there
// is no routing either, so implement routes nothing even when the state asked for is ROUTED.
VCM::VCM(VCM_STATE state, bool flag, FITCC_ENV* env)
    : m_netlist(nullptr), m_routing(nullptr), m_log(new CDB_UNDO_LOG), m_prev_log(CDB_UNDO_LOG::active())
{
    HOST::journal("VCM::create", static_cast<int>(state), flag);
    INTERNAL_CHECK(env != nullptr, "env", "HOST");
    INTERNAL_CHECK(state == VCM_STATE::PLACED || state == VCM_STATE::ROUTED, "state is PLACED or ROUTED", "HOST");
    m_env = env;
    m_state = state;
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    m_netlist = entry ? entry->get_atom_netlist() : env->get_atom_netlist();
    m_routing = entry ? entry->get_routing() : nullptr;
    FITCC_DEVICE* device = env->get_device();
    m_die = device && device->get_die_info() ? device->get_die_info() : current_die();
    m_tepi.reset(new LCHIP_TEPI_MANAGER(m_routing, m_die));
    CDB_UNDO_LOG::set_active(m_log.get());
}

VCM::~VCM()
{
    // Put back the log that was active before, unless someone replaced ours.
    if (CDB_UNDO_LOG::active() == m_log.get()) CDB_UNDO_LOG::set_active(m_prev_log);
}

// Keeps the ids in first-edit order without repeats. implement walks this list, so an edit that
// does not call this gets no legality check of its own. Ids stay here after a restore or a
// deletion, which is why readers look each one up again.
void VCM::note_modified(uint32_t atom_id)
{
    if (std::find(m_modified.begin(), m_modified.end(), atom_id) == m_modified.end()) m_modified.push_back(atom_id);
}

CDB_ATOM_NODE* VCM::find_atom(uint32_t atom_id) const
{
    return m_netlist ? m_netlist->get_atom_by_id(atom_id, CDB_TRAVERSE::FLATTEN_WITH_BOXES) : nullptr;
}

// ---------------------------------------------------------------------------
// Checkpoints

uint64_t VCM::get_checkpoint_id()
{
    // Ids count up, so one that a restore has erased is not handed out again. Two checkpoints with
    // no edit between them get different ids for the same mark.
    const uint64_t id = m_next_checkpoint++;
    m_checkpoints[id] = m_log->mark();
    HOST::journal("VCM::get_checkpoint_id", id);
    return id;
}

bool VCM::is_checkpoint_valid(uint64_t id) const { return m_checkpoints.count(id) != 0; }

// Works in three stages: record where each touched atom is, undo the log, then compare before and
// after to patch the caches and fill the result. The restored checkpoint itself remains valid and
// can be restored again. An unknown or stale id fails the INTERNAL_CHECK.
VCM_RESTORE_RESULT VCM::restore_checkpoint(uint64_t id)
{
    HOST::journal("VCM::restore_checkpoint", id);
    auto it = m_checkpoints.find(id);
    INTERNAL_CHECK(it != m_checkpoints.end(), "restore of a checkpoint that is unknown or stale (its branch was undone)",
                   "HOST");
    const size_t mark = it->second;
    INTERNAL_CHECK(mark <= m_log->size(), "checkpoint lies past the end of the undo log", "HOST");

    // Only the atoms the log added, removed or moved since the point can
    // change: their membership before and after tells what came back.
    const std::vector<CDB_ATOM_NODE*> touched = m_log->touched_since(mark);
    std::vector<CDB_ATOM_NETLIST*> before;
    std::vector<uint32_t> was_at;
    // Must run before undo_to, which changes both the parent netlist and the location. An atom
    // outside the netlist is recorded as UNPLACED because the occupancy map does not hold it.
    for (CDB_ATOM_NODE* a : touched) {
        before.push_back(a->get_parent_netlist());
        was_at.push_back(a->get_parent_netlist() ? a->get_location_index() : UNPLACED);
    }
    // Asked before the undo: the comparison rests on the netlist's cookie, which edits change, so
    // afterwards the map would look stale and could not be patched.
    const bool occupancy_was_current = occupancy_current();
    const bool went_back = mark < m_log->size();
    {
        // Inverses run with our log active so that detached atoms stay ours.
        CDB_UNDO_SCOPE scope(m_log.get());
        m_log->undo_to(mark);
    }
    // A restore is a change: what was built from the design since the
    // point (the timing netlist, say) must see it.
    if (went_back && m_netlist) CDB_ATOM_MUTATOR::touch(m_netlist);
    // Only the touched atoms can have moved, come back or gone.
    for (size_t k = 0; k < touched.size(); ++k) occupancy_moved(touched[k], was_at[k], occupancy_was_current);
    // Points taken after this one were on the branch just undone.
    for (auto c = m_checkpoints.begin(); c != m_checkpoints.end();)
        c = c->second > mark ? m_checkpoints.erase(c) : std::next(c);

    VCM_RESTORE_RESULT result;
    const bool db = PLACE_DB::get()->describes(m_netlist);
    for (size_t k = 0; k < touched.size(); ++k) {
        CDB_ATOM_NODE* a = touched[k];
        // An atom that was in the netlist before and after was at most moved or edited, and
        // appears in neither list of the result.
        const bool was_in = before[k] != nullptr, is_in = a->get_parent_netlist() != nullptr;
        if (!was_in && is_in) {
            result.restored_atoms.push_back(a->get_id());
            m_deleted.erase(a->get_id());
        } else if (was_in && !is_in) {
            result.removed_atoms.push_back(a->get_id());
            // Detached now, and kept by the log: insert_atom can bring it back.
            m_deleted[a->get_id()] = a;
            // The netlist the atom has just left, which insert_atom needs to put it back.
            m_homes[a] = before[k];
        }
        // The placement database follows the locations the log put back.
        if (db) PLACE_DB::get()->refresh_atom(a);
    }
    // Sorted by id, so the result does not depend on the order in which the log names the atoms.
    std::sort(result.restored_atoms.begin(), result.restored_atoms.end());
    std::sort(result.removed_atoms.begin(), result.removed_atoms.end());
    // Pending reroute requests are dropped altogether, including those made before the checkpoint,
    // so a caller that still wants them must ask again.
    m_reroute.clear();
    return result;
}

void VCM::clear_checkpoint_data()
{
    HOST::journal("VCM::clear_checkpoint_data");
    // After this the edits made so far can no longer be undone through a checkpoint: ids handed
    // out earlier are invalid, get_deleted_atom finds nothing, and insert_atom refuses the atoms
    // deleted before.
    m_log->commit();
    m_checkpoints.clear();
    m_deleted.clear();
    m_homes.clear();
}

// ---------------------------------------------------------------------------
// Atom edits

bool VCM::constraint_allows(const CDB_ATOM_NODE* atom, uint32_t gid) const
{
    FITCC_DESIGN* design = m_env ? m_env->get_design() : nullptr;
    FMAIN_LOCATION_CONSTRAINT c;
    // Without a design, a constraint or a lock the atom may go anywhere, and may also be unplaced.
    if (!design || !design->get_atom_location_constraint(atom->get_id(), c) || !c.has_locked_constraint()) return true;
    const FMAIN_LOCKED_CONSTRAINT* lock = c.get_locked_constraint();
    // A locked atom may not be taken off its site, and a constraint that claims a lock but yields
    // none refuses every place.
    if (!lock || gid == UNPLACED) return false;
    // An exact lock compares the site id. A region lock includes both edges: with xmin 4 and xmax
    // 6, a site at x = 6 is allowed and one at x = 7 is not.
    if (lock->is_exact()) return lock->get_gid() == gid;
    const DYGR_PLACE_BLOCK* b = m_die ? m_die->get_place_info()->get_place_block(gid) : nullptr;
    return b && b->get_x() >= lock->get_xmin() && b->get_x() <= lock->get_xmax() && b->get_y() >= lock->get_ymin() &&
           b->get_y() <= lock->get_ymax();
}

// Runs its checks before the first change, so a refused move leaves the netlist as it was.
// UNPLACED takes the atom off its site and skips the site checks but not the constraint.
// Logic-element, clock and LAB rules are not tested here; implement does that, which lets a caller
// pass through illegal placements between edits.
bool VCM::set_location(uint32_t atom_id, uint32_t gid)
{
    HOST::journal("VCM::set_location", atom_id, gid);
    CDB_ATOM_NODE* atom = find_atom(atom_id);
    bool ok = atom != nullptr && atom->is_modifiable() && !atom->is_hierarchical();
    uint16_t element = 0;
    if (ok && gid != UNPLACED) {
        // The site must exist, take the atom's kind and be free.
        const DYGR_PLACE_BLOCK* site = m_die ? m_die->get_place_info()->get_place_block(gid) : nullptr;
        ok = site != nullptr && LBLK_LAB::accepts(atom, *site);
        if (ok) element = static_cast<uint16_t>(site->get_element_enum());
        if (ok) {
            const OCCUPANCY& at = occupancy();
            auto held = at.find(gid);
            if (held != at.end())
                for (const CDB_ATOM_NODE* other : held->second)
                    if (other != atom) ok = false;
        }
    }
    if (ok) ok = constraint_allows(atom, gid);
    int injected_status = 0;
    if (HOST::consume_fault("VCM::set_location", injected_status)) ok = false;
    if (!HOST::verdict("VCM::set_location", ok)) return false;
    const uint32_t from = atom->get_location_index();
    // emplace keeps the first value. After moves from A to B to C the map still holds A, so
    // implement can tell whether the atom ended away from where it began; a move back to A counts
    // as no move.
    m_first_location.emplace(atom_id, from);
    // Read before the mutator runs, because the edit changes the cookie that occupancy_current
    // compares.
    const bool current = occupancy_current();
    if (gid == UNPLACED)
        CDB_ATOM_MUTATOR::set_location(atom, 0, UNPLACED);
    else
        CDB_ATOM_MUTATOR::set_location(atom, element, gid);
    occupancy_moved(atom, from, current);
    if (PLACE_DB::get()->describes(m_netlist)) PLACE_DB::get()->refresh_atom(atom);
    note_modified(atom_id);
    return true;
}

bool VCM::delete_atom(uint32_t atom_id)
{
    HOST::journal("VCM::delete_atom", atom_id);
    CDB_ATOM_NODE* atom = find_atom(atom_id);
    const bool ok = atom != nullptr && atom->is_modifiable() &&
                    !(atom->is_hier_port() && static_cast<CDB_ATOM_HIER_PORT*>(atom)->get_box());
    if (!HOST::verdict("VCM::delete_atom", ok)) return false;
    // Removing an atom leaves the routing alone: its trees go first.
    if (m_routing) {
        CDB_RE_ROUTING_MODIFIER m(*m_routing, "VCM::delete_atom");
        m.erase(atom);
    }
    note_modified(atom_id);
    // Read before the removal: a detached atom has no parent netlist, and insert_atom needs to
    // know where it came from.
    CDB_ATOM_NETLIST* home = atom->get_parent_netlist();
    CDB_ATOM_MUTATOR::remove_atom(atom);
    if (PLACE_DB::get()->describes(m_netlist)) PLACE_DB::get()->forget_atom(atom_id);
    // Without a recording log the atom is freed and cannot come back.
    if (CDB_UNDO_LOG::recording()) m_deleted[atom_id] = atom, m_homes[atom] = home;
    return true;
}

CDB_ATOM_NODE* VCM::get_deleted_atom(uint32_t atom_id) const
{
    auto it = m_deleted.find(atom_id);
    return it == m_deleted.end() ? nullptr : it->second;
}

// Accepts just the object recorded as deleted: the pointer must match the entry for its id, the
// atom must be in no netlist, and the id must be free in its home. Routing that delete_atom erased
// is not brought back here; implement has to route the atom's connections again.
bool VCM::insert_atom(CDB_ATOM_NODE* atom)
{
    HOST::journal("VCM::insert_atom", atom ? atom->get_id() : 0u);
    auto it = atom ? m_deleted.find(atom->get_id()) : m_deleted.end();
    CDB_ATOM_NETLIST* home = it != m_deleted.end() && it->second == atom ? m_homes[atom] : nullptr;
    const bool ok = home != nullptr && atom->get_parent_netlist() == nullptr &&
                    home->get_atom_by_id(atom->get_id()) == nullptr;
    if (!HOST::verdict("VCM::insert_atom", ok)) return false;
    // The log has been holding the detached atom, so it must let go before the netlist takes the
    // atom over.
    m_log->release(atom);
    m_deleted.erase(it);
    CDB_ATOM_MUTATOR::add_atom(home, atom);
    if (PLACE_DB::get()->describes(m_netlist)) PLACE_DB::get()->refresh_atom(atom);
    note_modified(atom->get_id());
    return true;
}

bool VCM::set_lutmask(uint32_t atom_id, CDB_LUTMASK mask)
{
    HOST::journal("VCM::set_lutmask", atom_id);
    CDB_ATOM_NODE* atom = find_atom(atom_id);
    // The cast of a null pointer gives null, so an unknown id and an atom of another kind fail in
    // the same test below.
    auto* lut = dynamic_cast<CDB_ATOM_LCELL_COMB*>(atom);
    if (!HOST::verdict("VCM::set_lutmask", lut != nullptr && lut->is_modifiable())) return false;
    CDB_ATOM_MUTATOR::set_lutmask(lut, mask);
    note_modified(atom_id);
    return true;
}

// Scans the flattened nodes until the id matches, so each lookup takes time linear in the netlist.
// The search ends at the first atom with that id, even when it has no such port.
CDB_ATOM_ITERM* VCM::find_iterm(const CDB_ATOM_LOGICAL_PORT& port) const
{
    if (!m_netlist) return nullptr;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (atom->get_id() == port.node) return find_in<CDB_ATOM_ITERM>(atom->iterms(), port);
    return nullptr;
}

CDB_ATOM_OTERM* VCM::find_oterm(const CDB_ATOM_LOGICAL_PORT& port) const
{
    if (!m_netlist) return nullptr;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (atom->get_id() == port.node) return find_in<CDB_ATOM_OTERM>(atom->oterms(), port);
    return nullptr;
}

bool VCM::connect(const CDB_ATOM_LOGICAL_PORT& source, const CDB_ATOM_LOGICAL_PORT& sink, bool flag_1, bool flag_2)
{
    HOST::journal("VCM::connect", port_text(source), port_text(sink), flag_1, flag_2);
    CDB_ATOM_OTERM* from = find_oterm(source);
    CDB_ATOM_ITERM* to = find_iterm(sink);
    if (!HOST::verdict("VCM::connect", from != nullptr && to != nullptr && to->get_my_node()->is_modifiable()))
        return false;
    // Routing of the sink is left as it is. implement later sees that the old tree starts at
    // another source, erases that route and routes the connection anew.
    CDB_ATOM_MUTATOR::connect(from, to);
    note_modified(to->get_my_node()->get_id());
    return true;
}

bool VCM::connect_to_constant(const CDB_ATOM_LOGICAL_PORT& sink, bool vcc)
{
    HOST::journal("VCM::connect_to_constant", port_text(sink), vcc);
    CDB_ATOM_ITERM* to = find_iterm(sink);
    if (!HOST::verdict("VCM::connect_to_constant", to != nullptr && to->get_my_node()->is_modifiable())) return false;
    CDB_ATOM_MUTATOR::set_tie(to, vcc ? CDB_ATOM_ITERM::TIE_VCC : CDB_ATOM_ITERM::TIE_GND);
    note_modified(to->get_my_node()->get_id());
    return true;
}

// Returns what the sink was connected to, read before the disconnect wipes it: the source port if
// it was driven, else which constant it was tied to. A sink that had neither comes back with both
// constant flags false, and a refused call returns a default VCM_CONNECTION without even the sink
// filled in.
VCM_CONNECTION VCM::disconnect(const CDB_ATOM_LOGICAL_PORT& sink, bool remove_routing)
{
    HOST::journal("VCM::disconnect", port_text(sink), remove_routing);
    CDB_ATOM_ITERM* to = find_iterm(sink);
    VCM_CONNECTION was;
    if (!HOST::verdict("VCM::disconnect", to != nullptr && to->get_my_node()->is_modifiable())) return was;
    was.sink = sink;
    if (CDB_ATOM_OTERM* from = to->get_source()) {
        was.source = CDB_ATOM_LOGICAL_PORT(from);
    } else {
        was.constant_vcc = to->get_tie() == CDB_ATOM_ITERM::TIE_VCC;
        was.constant_gnd = to->get_tie() == CDB_ATOM_ITERM::TIE_GND;
    }
    if (remove_routing && m_routing) {
        CDB_RE_ROUTING_MODIFIER m(*m_routing, "VCM::disconnect");
        m.erase(to);
    }
    CDB_ATOM_MUTATOR::disconnect(to);
    note_modified(to->get_my_node()->get_id());
    return was;
}

// Records the sink's atom, not the single port, so implement considers all inputs of that atom for
// rerouting. The atom is not noted as modified, and so gets no placement check unless it was also
// edited.
bool VCM::reroute(const CDB_ATOM_LOGICAL_PORT& sink)
{
    HOST::journal("VCM::reroute", port_text(sink));
    CDB_ATOM_ITERM* to = find_iterm(sink);
    if (!HOST::verdict("VCM::reroute", to != nullptr)) return false;
    const uint32_t id = to->get_my_node()->get_id();
    if (std::find(m_reroute.begin(), m_reroute.end(), id) == m_reroute.end()) m_reroute.push_back(id);
    return true;
}

// ---------------------------------------------------------------------------
// New atoms and attributes

namespace {

// An output kind named by its symbol, when the atom has such a port.
bool output_kind_of(YSYM symbol, DB_OUTPUT_PORT_TYPE* kind) { return cdb_output_port_type_of_symbol(symbol, kind); }

} // namespace

// Builds the node outside any netlist, gives it output 0 of the requested kind, and then names and
// adds it. A missing or unmodifiable netlist, an unknown output symbol, or an atom type without
// such an output gives nullptr with nothing added.
CDB_ATOM_NODE* VCM::create_atom(CDB_ATOM_BASIC_TYPE basic, YSYM output_kind, HDB_INSTANCE_NAME* name,
                                CDB_ATOM_NETLIST* netlist, DEV_PHYS_IMPL_ENUM impl)
{
    HOST::journal("VCM::create_atom", static_cast<int>(basic), output_kind.name(), name ? name->get_string_hpath() : "",
                  static_cast<int>(impl));
    DB_OUTPUT_PORT_TYPE kind{};
    const bool usable = netlist != nullptr && netlist->is_modifiable() && output_kind_of(output_kind, &kind);
    CDB_ATOM_NODE* atom = usable ? CDB_ATOM_FACTORY::create_node(basic, false) : nullptr;
    if (atom && !atom->create_output_term(kind, 0)) {
        delete atom; // the atom has no such output; it was never in a netlist
        atom = nullptr;
    }
    // If the verdict refuses an atom that was built, no netlist owns it yet and it must be freed
    // here; deleting null does nothing.
    if (!HOST::verdict("VCM::create_atom", atom != nullptr)) {
        delete atom;
        return nullptr;
    }
    if (impl != DEV_PHYS_IMPL_DEFAULT) atom->set_mode(impl);
    atom->set_instance_name(name);
    CDB_ATOM_MUTATOR::add_atom(netlist, atom);
    m_created.push_back(atom->get_id());
    note_modified(atom->get_id());
    return atom;
}

// Takes netlist and parent name from the reference atom. For a reference with leaf name u1 and
// text fix it asks for u1~fix under the same parent; a reference without a name gives atom~fix. A
// null reference leads to a null netlist, which the other overload refuses.
CDB_ATOM_NODE* VCM::create_atom(CDB_ATOM_BASIC_TYPE basic, YSYM output_kind, const std::string& text,
                                CDB_ATOM_NODE* reference, DEV_PHYS_IMPL_ENUM impl)
{
    CDB_ATOM_NETLIST* netlist = reference ? reference->get_parent_netlist() : nullptr;
    HDB_NAMESPACE* ns = netlist ? netlist->find_namespace() : nullptr;
    HDB_INSTANCE_NAME* name = nullptr;
    if (ns) {
        HDB_INSTANCE_NAME* ref_name = reference->get_instance_name();
        HDB_INSTANCE_NAME* parent = ref_name ? ref_name->get_parent() : nullptr;
        const std::string leaf = (ref_name ? ref_name->get_leaf_name() : std::string("atom")) + "~" + text;
        name = ns->use_unique(parent, leaf);
    }
    return create_atom(basic, output_kind, name, netlist, impl);
}

CDB_ATOM_NODE* VCM::duplicate_atom(CDB_ATOM_NODE* atom, HDB_INSTANCE_NAME* name, DEV_PHYS_IMPL_ENUM impl)
{
    HOST::journal("VCM::duplicate_atom", atom ? atom->get_id() : 0u, name ? name->get_string_hpath() : "",
                  static_cast<int>(impl));
    CDB_ATOM_NETLIST* netlist = atom ? atom->get_parent_netlist() : nullptr;
    const bool ok = netlist != nullptr && netlist->is_modifiable() && !atom->is_hierarchical();
    CDB_ATOM_NODE* dup = ok ? CDB_ATOM_FACTORY::copy_node(atom) : nullptr;
    if (!HOST::verdict("VCM::duplicate_atom", dup != nullptr)) {
        delete dup;
        return nullptr;
    }
    // The copy must start unplaced: if it kept the original's site, site_legality would report
    // that site as held by another atom.
    dup->clear_location();
    if (impl != DEV_PHYS_IMPL_DEFAULT) dup->set_mode(impl);
    // A name passed in is used as it stands. Otherwise the copy of u1 asks for u1~DUP under the
    // original's parent.
    if (!name && netlist->find_namespace()) {
        HDB_INSTANCE_NAME* own = atom->get_instance_name();
        name = netlist->find_namespace()->use_unique(own ? own->get_parent() : nullptr,
                                                     (own ? own->get_leaf_name() : std::string("atom")) + "~DUP");
    }
    dup->set_instance_name(name);
    CDB_ATOM_MUTATOR::add_atom(netlist, dup);
    // Inputs as the original's; outputs without fanout.
    for (CDB_ATOM_ITERM* t : atom->iterms()) {
        // Inputs are paired by slot number, and a slot the copy does not have is skipped. The copy
        // is driven by the same sources as the original, so each of those nets gains a sink.
        CDB_ATOM_ITERM* d = dup->get_iterm_slot(t->get_slot());
        if (!d) continue;
        if (t->get_source())
            CDB_ATOM_MUTATOR::connect(t->get_source(), d);
        else if (t->is_tied())
            CDB_ATOM_MUTATOR::set_tie(d, t->get_tie());
        CDB_ATOM_MUTATOR::set_inverted(d, t->is_inverted());
        CDB_ATOM_MUTATOR::set_connection_kind(d, t->get_connection_kind());
    }
    m_created.push_back(dup->get_id());
    note_modified(dup->get_id());
    return dup;
}

// There are two gates: the test here, then the CGA interface, which may still refuse the
// parameter. Only when both pass is the atom noted as modified. The enum and HDBID overloads below
// follow the same path.
bool VCM::set_atom_parameter(CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM param, bool value)
{
    HOST::journal("VCM::set_atom_parameter", atom ? atom->get_id() : 0u, "bool", param, value);
    const bool ok = atom && atom->get_parent_netlist() && atom->is_modifiable();
    if (!HOST::verdict("VCM::set_atom_parameter", ok)) return false;
    if (!cga_current_interface()->set_bool_data(atom, param, value)) return false;
    note_modified(atom->get_id());
    return true;
}

bool VCM::set_atom_parameter(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM param, int32_t value)
{
    HOST::journal("VCM::set_atom_parameter", atom ? atom->get_id() : 0u, "enum", param, value);
    const bool ok = atom && atom->get_parent_netlist() && atom->is_modifiable();
    if (!HOST::verdict("VCM::set_atom_parameter", ok)) return false;
    if (!cga_current_interface()->set_enum_data(atom, param, value)) return false;
    note_modified(atom->get_id());
    return true;
}

bool VCM::set_atom_parameter(CDB_ATOM_NODE* atom, CGA_HDBID_DATA_ENUM param, VCM_HDBID value)
{
    HOST::journal("VCM::set_atom_parameter", atom ? atom->get_id() : 0u, "hdbid", param, value.id);
    const bool ok = atom && atom->get_parent_netlist() && atom->is_modifiable();
    if (!HOST::verdict("VCM::set_atom_parameter", ok)) return false;
    if (!cga_current_interface()->set_hdbid_data(atom, param, value.id)) return false;
    note_modified(atom->get_id());
    return true;
}

// Follows set_atom_parameter with the parameter fixed, and adds the demand that the atom is a
// register.
bool VCM::set_powers_up(CDB_ATOM_NODE* atom, bool high)
{
    HOST::journal("VCM::set_powers_up", atom ? atom->get_id() : 0u, high);
    const bool ok = atom && atom->get_parent_netlist() && atom->is_modifiable() && atom->is_ff();
    if (!HOST::verdict("VCM::set_powers_up", ok)) return false;
    if (!cga_current_interface()->set_bool_data(atom, CGA_BOOL_POWER_UP_HIGH, high)) return false;
    note_modified(atom->get_id());
    return true;
}

// A null atom gives the value false. Each call writes a journal line, so the fanout loops in
// implement leave one for every sink they ask about.
bool VCM::is_timing_dont_touch(const CDB_ATOM_NODE* atom) const
{
    const bool value = atom && atom->test_bit(CDB_BIT_DONT_TOUCH);
    HOST::journal("VCM::is_timing_dont_touch", atom ? atom->get_id() : 0u, value);
    return HOST::answer("VCM::is_timing_dont_touch", value);
}

// Modified ids are given as recorded, including those of atoms deleted since. Created ids are
// filtered through find_atom, so an atom that was created and then deleted is listed as modified
// and deleted but not as created.
VCM_MODIFICATION_INFO VCM::get_modification_info() const
{
    VCM_MODIFICATION_INFO info;
    info.modified_atoms = m_modified;
    for (uint32_t id : m_created)
        if (find_atom(id)) info.created_atoms.push_back(id);
    for (const auto& kv : m_deleted) info.deleted_atoms.push_back(kv.first);
    return info;
}

// ---------------------------------------------------------------------------
// Placement legality, location finding and implement

namespace {

// Decides two refusals: find_location_at_xy offers these atoms no site, and implement fails if one
// of them has moved.
bool is_periphery(LBLK_SITE_CLASS c)
{
    switch (c) {
    case LBLK_SITE_CLASS::FF_IO:
    case LBLK_SITE_CLASS::IO_PAD:
    case LBLK_SITE_CLASS::IO_IBUF:
    case LBLK_SITE_CLASS::IO_OBUF:
    case LBLK_SITE_CLASS::PLL:
    case LBLK_SITE_CLASS::CLOCK_CONTROL:
    case LBLK_SITE_CLASS::SECTOR_GATE: return true;
    default: return false;
    }
}

// Used to choose the failure status when no site at the coordinates fits. FF_TEPI is not in the
// list, so such a register ends with UNSUPPORTED_NODE, not NON_LAB_LOCATION.
bool is_lab_class(LBLK_SITE_CLASS c)
{
    return c == LBLK_SITE_CLASS::LUT || c == LBLK_SITE_CLASS::LUTRAM || c == LBLK_SITE_CLASS::FF;
}

// A connection on a dedicated chain port: the atom sits where its chain puts it.
bool has_dedicated_wiring(CDB_ATOM_NODE* atom)
{
    // A chain port counts only while it is connected, so an atom whose carry ports are idle can
    // still be given a new location.
    for (CDB_ATOM_ITERM* t : atom->iterms())
        switch (t->get_port_type()) {
        case DB_IPORT_CIN:
        case DB_IPORT_SHAREIN:
        case DB_IPORT_CASCIN:
        case DB_IPORT_CHAININ:
        case DB_IPORT_MAC_CHAININ:
            if (t->has_source()) return true;
            break;
        default: break;
        }
    for (CDB_ATOM_OTERM* o : atom->oterms())
        if ((o->get_port_type() == DB_OPORT_COUT || o->get_port_type() == DB_OPORT_SHAREOUT) && o->has_fanout())
            return true;
    return false;
}

VCM_ITERM_RECORD record_of(const CDB_ATOM_ITERM* t)
{
    return VCM_ITERM_RECORD{t->get_my_node()->get_id(), t->get_port_type(), t->get_port_index()};
}

// The output term whose tree holds a routing node.
const CDB_ATOM_OTERM* tree_source(const CDB_RE_ROUTING& r, int node)
{
    while (node >= 0 && r.get_parent(node) >= 0) node = r.get_parent(node);
    return node >= 0 ? r.get_oterm(node) : nullptr;
}

} // namespace

namespace {
// Ordering by id and not by address makes the first holder found on a shared site, and with it the
// failure text, the same from run to run.
bool by_id(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) { return a->get_id() < b->get_id(); }
} // namespace

// The map matches the netlist only as long as the cookie stored with it equals the netlist's,
// since netlist and placement edits change that cookie.
bool VCM::occupancy_current() const
{
    return m_occupancy_built && m_netlist && m_occupancy_cookie == m_netlist->get_cookie();
}

// Rebuilds on demand. Edits that do not patch the map, such as delete_atom, leave the stored
// cookie behind, and the next call rescans the netlist. Hierarchical and unplaced atoms are left
// out. The reference points at the member itself, so it must not be relied on across an edit.
const VCM::OCCUPANCY& VCM::occupancy() const
{
    if (occupancy_current()) return m_occupancy;
    m_occupancy.clear();
    if (m_netlist) {
        for (CDB_ATOM_NODE* a : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
            if (!a->is_hierarchical() && a->get_location_index() != UNPLACED)
                m_occupancy[a->get_location_index()].push_back(a);
        for (auto& kv : m_occupancy) std::sort(kv.second.begin(), kv.second.end(), by_id);
        m_occupancy_cookie = m_netlist->get_cookie();
    }
    m_occupancy_built = m_netlist != nullptr;
    return m_occupancy;
}

// Patches one atom's entry to save a rescan, then adopts the netlist's present cookie. was_current
// must be the answer from before the edit: patching a map that was already stale and stamping it
// with the new cookie would hide the edits it had missed. A current map also implies that
// m_netlist is not null.
void VCM::occupancy_moved(const CDB_ATOM_NODE* atom, uint32_t from, bool was_current)
{
    if (!was_current) return;
    if (from != UNPLACED) {
        auto it = m_occupancy.find(from);
        if (it != m_occupancy.end()) {
            auto& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), atom), list.end());
            if (list.empty()) m_occupancy.erase(it);
        }
    }
    const uint32_t to = atom->get_location_index();
    if (atom->get_parent_netlist() && !atom->is_hierarchical() && to != UNPLACED) {
        auto& list = m_occupancy[to];
        // Keeps the list in the id order occupancy() gives it: atom 5 arriving at a site that
        // holds 3 and 9 yields 3, 5, 9.
        list.insert(std::upper_bound(list.begin(), list.end(), atom, by_id), atom);
    }
    m_occupancy_cookie = m_netlist->get_cookie();
}

// Judges the atom as if it sat at gid and stops at the first failure: the site exists and takes
// the atom, nobody else holds it, the logic element is legal, the clock is usable, the LAB fits.
// The atom is skipped wherever the occupancy map lists it and added back at gid, so the same call
// serves an atom already there and one being tried. check_ale and check_block switch off the
// logic-element and LAB tests; the clock test runs regardless.
VCM_IMPLEMENT_STATUS VCM::site_legality(const CDB_ATOM_NODE* atom, uint32_t gid, bool check_block, bool check_ale,
                                        const OCCUPANCY& at, std::string* why) const
{
    auto fail = [why](VCM_IMPLEMENT_STATUS s, std::string text) {
        if (why) *why = std::move(text);
        return s;
    };
    const DYGR_PLACE_INFO* place = m_die ? m_die->get_place_info() : nullptr;
    const DYGR_PLACE_BLOCK* site = place ? place->get_place_block(gid) : nullptr;
    const LBLK_SITE_CLASS cls = LBLK_LAB::site_class(atom);
    const VCM_IMPLEMENT_STATUS site_failure =
        cls == LBLK_SITE_CLASS::FF_TEPI ? VCM_IMPLEMENT_STATUS::REGISTER_ON_ROUTING : VCM_IMPLEMENT_STATUS::ALM_LEGALITY;
    if (!site) return fail(site_failure, "no site " + std::to_string(gid));
    if (!LBLK_LAB::accepts(cls, *site)) return fail(site_failure, "site " + site->get_name() + " does not take the atom");
    auto held = at.find(gid);
    if (held != at.end())
        for (const CDB_ATOM_NODE* other : held->second)
            if (other != atom)
                return fail(site_failure, "site " + site->get_name() + " is held by " + other->get_string_hpath());

    // The logic element the site belongs to: its LUT site and two register
    // sites, with the atom where it would be.
    if (check_ale && (cls == LBLK_SITE_CLASS::LUT || cls == LBLK_SITE_CLASS::FF) &&
        LBLK_LAB::lab_of(*place, gid) != DEV_ILLEGAL_GLOBAL_ID) {
        LALE_KD_ARGS args(3);
        bool checkable = true;
        // Three consecutive sublocations form one logic element. Sublocation 7 gives 7 - 7 % 3 =
        // 6, so sites 6, 7 and 8 are examined together.
        const int first = site->get_subloc() - site->get_subloc() % 3;
        for (int k = 0; k < 3 && checkable; ++k) {
            const uint32_t g = place->get_gid(0, site->get_x(), site->get_y(), first + k);
            std::vector<const CDB_ATOM_NODE*> here;
            auto h = at.find(g);
            if (h != at.end())
                for (const CDB_ATOM_NODE* a : h->second)
                    if (a != atom) here.push_back(a);
            if (g == gid) here.push_back(atom);
            for (const CDB_ATOM_NODE* a : here) {
                auto* node = const_cast<CDB_ATOM_NODE*>(a);
                // An atom of the wrong kind for its position ends the collection and skips the
                // engine without a failure. Too many atoms of the right kind on one site are a
                // failure at once.
                const bool ok_kind = k == 0 ? (a->is_lcell_comb() || a->is_logic_module()) : a->is_ff();
                if (!ok_kind || here.size() > LALE_KD_ARGS::NODES_PER_SLOT) {
                    checkable = ok_kind; // a LUTRAM's logic element is the MLAB's
                    if (ok_kind) return fail(VCM_IMPLEMENT_STATUS::ALM_LEGALITY, "site shared");
                    break;
                }
                // Position 0 is the LUT; positions 1 and 2 become register numbers 0 and 1.
                if (k == 0)
                    args.add_lut_node(0, node);
                else
                    args.add_ff_node(static_cast<unsigned>(k - 1), node);
            }
        }
        if (checkable) {
            const DEV_DEVICE* device = m_die->get_device();
            const DEV_BASIC_INFO* basic = device ? device->get_basic_info() : nullptr;
            std::unique_ptr<LALE_ENGINE> engine =
                LALE_ENGINE::create(basic ? static_cast<int>(basic->get_family_enum()) : 0,
                                    basic ? basic->get_device_enum() : DEV_DEVICE_INVALID);
            const LALE_RESULT r = engine ? engine->check(args) : LALE_RESULT{};
            if (!r.legal) return fail(VCM_IMPLEMENT_STATUS::ALM_LEGALITY, site->get_name() + ": " + r.reason);
        }
    }

    std::vector<const CDB_ATOM_NODE*> lab_atoms;
    // With check_block off, or for a site outside any LAB, lab stays illegal, which also skips the
    // partition and LAB limit tests at the end.
    const uint32_t lab = check_block ? LBLK_LAB::lab_of(*place, gid) : DEV_ILLEGAL_GLOBAL_ID;
    if (lab != DEV_ILLEGAL_GLOBAL_ID)
        for (uint32_t child : place->get_children(lab)) {
            auto h = at.find(child);
            if (h == at.end()) continue;
            for (const CDB_ATOM_NODE* other : h->second)
                if (other != atom) lab_atoms.push_back(other);
        }
    // Clocks: a register takes its clock from its sector's clock.
    const CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK);
    const CDB_ATOM_OTERM* clock = clk && clk->has_source() ? clk->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    if (cls == LBLK_SITE_CLASS::FF_TEPI) {
        const std::pair<bool, std::string> usable = m_tepi->can_place(gid, clock, clk && clk->is_inverted(), true);
        // The refusal is split by the clock's routed region: an empty one is reported as
        // NON_GLOBAL_REGISTER_CLOCK, anything else as CLOCK_OVERUSE.
        if (!usable.first)
            return fail(m_tepi->get_routed_clock_region(clock).empty() ? VCM_IMPLEMENT_STATUS::NON_GLOBAL_REGISTER_CLOCK
                                                                       : VCM_IMPLEMENT_STATUS::CLOCK_OVERUSE,
                        site->get_name() + ": " + usable.second);
    } else if (cls == LBLK_SITE_CLASS::FF && !m_tepi->supports_core_atom_clock(atom, gid)) {
        return fail(VCM_IMPLEMENT_STATUS::CLOCK_OVERUSE, site->get_name() + " lies outside the clock's region");
    }
    if (lab != DEV_ILLEGAL_GLOBAL_ID) {
        // Added after the others were collected without it, so lab_use counts the atom once
        // whether or not it already sits in this LAB. In the loop below an atom without a parent
        // netlist does not count as a partition mix.
        lab_atoms.push_back(atom);
        for (const CDB_ATOM_NODE* a : lab_atoms)
            if (a->get_parent_netlist() != atom->get_parent_netlist() && atom->get_parent_netlist() &&
                a->get_parent_netlist())
                return fail(VCM_IMPLEMENT_STATUS::LAB_LEGALITY, "LAB mixes partitions");
        if (!LBLK_LAB::lab_fits(LBLK_LAB::lab_use(lab_atoms)))
            return fail(VCM_IMPLEMENT_STATUS::LAB_LEGALITY,
                        "LAB " + place->get_place_block(lab)->get_name() + " breaks its pin or control-set limits");
    }
    return VCM_IMPLEMENT_STATUS::OK;
}

// An empty site is legal, while a missing netlist gives false. If several atoms share the site
// each is judged against the others, so the site fails as held.
bool VCM::check_placement_legality(uint32_t gid, bool check_block, bool check_ale)
{
    HOST::journal("VCM::check_placement_legality", gid, check_block, check_ale);
    bool ok = m_netlist != nullptr;
    const OCCUPANCY& at = occupancy();
    auto here = at.find(gid);
    if (ok && here != at.end())
        for (const CDB_ATOM_NODE* a : here->second)
            if (site_legality(a, gid, check_block, check_ale, at, nullptr) != VCM_IMPLEMENT_STATUS::OK) ok = false;
    return HOST::answer("VCM::check_placement_legality", ok);
}

// Proposes a site but does not move the atom; the caller follows up with set_location. The tests
// go from the atom itself, through the sites at the coordinates and the constraint, to the LAB's
// partition, and then the free sites are tried in order until one is legal. tried counts just the
// sites that reached site_legality.
VCM_FIND_LOC_RESULT VCM::find_location_at_xy(CDB_ATOM_NODE* atom, std::pair<int, int> xy, int* tried)
{
    HOST::journal("VCM::find_location_at_xy", atom ? atom->get_id() : 0u, xy.first, xy.second);
    if (tried) *tried = 0;
    VCM_FIND_LOC_RESULT r;
    auto answer = [&r](VCM_FIND_LOC_STATUS f, VCM_IMPLEMENT_STATUS i = VCM_IMPLEMENT_STATUS::OK) {
        r.status = {f, i};
        return r;
    };
    // An injected status s: 0 to 9 is the find status (8 with an ALM
    // failure), 100 + k is find status 8 with implement status k.
    int injected = 0;
    if (HOST::consume_fault("VCM::find_location_at_xy", injected)) {
        // For example 103 gives IMPLEMENT with implement status 103 - 100 = 3, and 42 fits no
        // range and gives NO_EMPTY_LOCATION. The test for IMPLEMENT must precede the general
        // range, or that status would go out with an implement status of OK.
        if (injected >= 100 && injected < 100 + static_cast<int>(VCM_IMPLEMENT_STATUS::OK))
            return answer(VCM_FIND_LOC_STATUS::IMPLEMENT, static_cast<VCM_IMPLEMENT_STATUS>(injected - 100));
        if (injected == static_cast<int>(VCM_FIND_LOC_STATUS::IMPLEMENT))
            return answer(VCM_FIND_LOC_STATUS::IMPLEMENT, VCM_IMPLEMENT_STATUS::ALM_LEGALITY);
        if (injected >= 0 && injected < static_cast<int>(VCM_FIND_LOC_STATUS::SUCCESS))
            return answer(static_cast<VCM_FIND_LOC_STATUS>(injected));
        return answer(VCM_FIND_LOC_STATUS::NO_EMPTY_LOCATION);
    }
    if (!atom || !atom->get_parent_netlist() || !m_die) return answer(VCM_FIND_LOC_STATUS::UNSUPPORTED_NODE);
    const LBLK_SITE_CLASS cls = LBLK_LAB::site_class(atom);
    if (cls == LBLK_SITE_CLASS::NONE || is_periphery(cls) || !atom->is_modifiable())
        return answer(VCM_FIND_LOC_STATUS::UNSUPPORTED_NODE);
    if (has_dedicated_wiring(atom)) return answer(VCM_FIND_LOC_STATUS::DEDICATED_WIRING);

    const DYGR_PLACE_INFO* place = m_die->get_place_info();
    std::vector<uint32_t> sites;
    for (uint32_t gid : place->get_gids_at(xy.first, xy.second)) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(gid);
        if (b && LBLK_LAB::accepts(cls, *b)) sites.push_back(gid);
    }
    if (sites.empty())
        return answer(is_lab_class(cls) ? VCM_FIND_LOC_STATUS::NON_LAB_LOCATION : VCM_FIND_LOC_STATUS::UNSUPPORTED_NODE);
    bool constraint_ok = false;
    // One permitted site is enough to go on; the loop further down skips the forbidden ones one by
    // one.
    for (uint32_t gid : sites) constraint_ok = constraint_ok || constraint_allows(atom, gid);
    if (!constraint_ok) return answer(VCM_FIND_LOC_STATUS::CONSTRAINT_CONFLICT);

    const OCCUPANCY& at = occupancy();
    auto holder_of = [&at, atom](uint32_t gid) -> const CDB_ATOM_NODE* {
        auto h = at.find(gid);
        if (h != at.end())
            for (const CDB_ATOM_NODE* a : h->second)
                if (a != atom) return a;
        return nullptr;
    };
    // A LAB of another partition's atoms is no place for this one.
    const uint32_t lab = LBLK_LAB::lab_of(*place, sites.front());
    if (lab != DEV_ILLEGAL_GLOBAL_ID)
        for (uint32_t child : place->get_children(lab)) {
            const CDB_ATOM_NODE* h = holder_of(child);
            if (h && h->get_parent_netlist() != atom->get_parent_netlist())
                return answer(VCM_FIND_LOC_STATUS::PARTITION_MIX);
        }

    bool any_free = false;
    VCM_FIND_LOC_STATUS first_failure = VCM_FIND_LOC_STATUS::NO_EMPTY_LOCATION;
    VCM_IMPLEMENT_STATUS first_impl = VCM_IMPLEMENT_STATUS::OK;
    for (uint32_t gid : sites) {
        if (holder_of(gid) || !constraint_allows(atom, gid)) continue;
        any_free = true;
        if (tried) ++*tried;
        const VCM_IMPLEMENT_STATUS s = site_legality(atom, gid, true, true, at, nullptr);
        if (s == VCM_IMPLEMENT_STATUS::OK) {
            r.gid = gid;
            return answer(VCM_FIND_LOC_STATUS::SUCCESS);
        }
        // The first failure is the one reported: if one site fails on its logic element and the
        // next on its clock, the answer is ALM_LEGALITY. NO_EMPTY_LOCATION doubles as the mark for
        // no failure yet, since no branch below sets it.
        if (first_failure != VCM_FIND_LOC_STATUS::NO_EMPTY_LOCATION) continue;
        if (s == VCM_IMPLEMENT_STATUS::ALM_LEGALITY) first_failure = VCM_FIND_LOC_STATUS::ALM_LEGALITY;
        else if (s == VCM_IMPLEMENT_STATUS::CLOCK_OVERUSE) first_failure = VCM_FIND_LOC_STATUS::CLOCK_LEGALITY;
        else first_failure = VCM_FIND_LOC_STATUS::IMPLEMENT, first_impl = s;
    }
    // Reached when each fitting site is held or forbidden, as opposed to sites that were tried and
    // found illegal.
    if (!any_free) return answer(VCM_FIND_LOC_STATUS::NO_EMPTY_LOCATION);
    return answer(first_failure, first_impl);
}

// The mode stays in force for later calls of implement. OFF here, or the skip flag set below, is
// each enough to leave out its timing step.
void VCM::set_implement_sta_option(VCM_IMPLEMENT_STA_MODE mode)
{
    HOST::journal("VCM::set_implement_sta_option", static_cast<int>(mode));
    m_sta_mode = mode;
}

void VCM::set_implement_skip_iu2b2(bool skip)
{
    HOST::journal("VCM::set_implement_skip_iu2b2", skip);
    m_skip_iu2b2 = skip;
}

// Turns the recorded edits into a checked and routed design and stops at the first failure. A
// failure before the routing step leaves the design as it was; one after old routes were erased
// does not put them back, so a caller that wants them takes a checkpoint first and restores it.
VCM_RESULT VCM::implement(const VCM_IMPLEMENT_ARGS& args)
{
    HOST::journal("VCM::implement", args.aggressive_routability, args.report_no_routes, args.trial,
                  static_cast<int>(m_sta_mode), m_skip_iu2b2);
    VCM_RESULT result;
    // Moves result out, so each use must return at once. What was filled in before, such as
    // failing_iterms, travels with the failure.
    auto fail = [&result](VCM_IMPLEMENT_STATUS s, std::string why) {
        result.status = s;
        result.problem = std::move(why);
        HOST::journal("VCM::implement(FAILED)", vcm_implement_status_text(s), result.problem);
        return std::move(result);
    };
    int injected = 0;
    if (HOST::consume_fault("VCM::implement", injected)) {
        const bool valid = injected >= 0 && injected < static_cast<int>(VCM_IMPLEMENT_STATUS::OK);
        return fail(valid ? static_cast<VCM_IMPLEMENT_STATUS>(injected) : VCM_IMPLEMENT_STATUS::NO_ROUTE, "injected");
    }
    if (!m_netlist) return fail(VCM_IMPLEMENT_STATUS::UNSUPPORTED_ROUTE, "no netlist");

    // The modified atoms still in the netlist; in a trial the unplaced
    // ones (and their connections) are left out.
    std::vector<CDB_ATOM_NODE*> atoms;
    std::vector<const CDB_ATOM_NODE*> left_out;
    for (uint32_t id : m_modified) {
        CDB_ATOM_NODE* a = find_atom(id);
        if (!a || a->is_hierarchical()) continue;
        // An atom of class NONE takes no site, so its lack of a location neither leaves it out of
        // a trial nor fails it in step 1. A placeable atom without a location does fail there
        // unless this is a trial.
        const bool placeable = LBLK_LAB::site_class(a) != LBLK_SITE_CLASS::NONE;
        if (placeable && a->get_location_index() == UNPLACED && args.trial) {
            left_out.push_back(a);
            continue;
        }
        atoms.push_back(a);
    }
    auto is_left_out = [&left_out](const CDB_ATOM_NODE* a) {
        return std::find(left_out.begin(), left_out.end(), a) != left_out.end();
    };

    // Periphery atoms take connection changes only.
    for (CDB_ATOM_NODE* a : atoms) {
        // The comparison is with the place before the first set_location, so a periphery atom that
        // was moved away and back passes.
        auto first = m_first_location.find(a->get_id());
        if (is_periphery(LBLK_LAB::site_class(a)) && first != m_first_location.end() &&
            first->second != a->get_location_index())
            return fail(VCM_IMPLEMENT_STATUS::PERIPHERY_CONNECTION_ONLY, a->get_string_hpath() + " moved");
    }
    // Incremental timing may not touch a don't-touch atom: one whose input
    // an edited atom drives.
    for (CDB_ATOM_NODE* a : atoms) {
        if (is_timing_dont_touch(a)) return fail(VCM_IMPLEMENT_STATUS::DONT_TOUCH_NODE, a->get_string_hpath());
        for (CDB_ATOM_OTERM* o : a->oterms())
            for (CDB_ATOM_ITERM* f : o->fanout(CDB_TRAVERSE::FLATTEN))
                if (f && is_timing_dont_touch(f->get_my_node()))
                    return fail(VCM_IMPLEMENT_STATUS::DONT_TOUCH_NODE, f->get_my_node()->get_string_hpath());
    }

    // (1) Placement legality of every placed modified atom.
    const OCCUPANCY& at = occupancy();
    for (CDB_ATOM_NODE* a : atoms) {
        if (LBLK_LAB::site_class(a) == LBLK_SITE_CLASS::NONE) continue;
        if (a->get_location_index() == UNPLACED)
            return fail(VCM_IMPLEMENT_STATUS::NO_ROUTE, a->get_string_hpath() + " is not placed");
        std::string why;
        const VCM_IMPLEMENT_STATUS s = site_legality(a, a->get_location_index(), true, true, at, &why);
        if (s != VCM_IMPLEMENT_STATUS::OK) return fail(s, why);
    }

    // (2) Routing of the touched connections.
    bool wires_changed = false;
    if (m_routing && m_state == VCM_STATE::ROUTED && m_die) {
        std::vector<std::pair<CDB_ATOM_OTERM*, CDB_ATOM_ITERM*>> wanted;
        std::vector<const CDB_ATOM_ITERM*> stale;
        auto moved = [this](const CDB_ATOM_NODE* a) {
            auto first = m_first_location.find(a->get_id());
            return first != m_first_location.end() && first->second != a->get_location_index();
        };
        // Sorts one connection into the work lists. A left-out sink is passed over whole. A sink
        // without a source, or with a left-out one, just has its old route listed as stale.
        // Otherwise it stays alone if its route starts at the present source and neither end has
        // moved, unless force is set; the rest give up their old route and go to wanted. The
        // search of wanted is needed because a sink can be reached both from its own atom and from
        // its driver.
        auto consider = [&](CDB_ATOM_ITERM* t, bool force) {
            if (!t || t->get_my_node()->is_hierarchical() || is_left_out(t->get_my_node())) return;
            for (const auto& w : wanted)
                if (w.second == t) return;
            CDB_ATOM_OTERM* src = t->has_source() ? t->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
            const auto& nodes = m_routing->get_iterm_mappings(t);
            const CDB_ATOM_OTERM* routed_from = nodes.empty() ? nullptr : tree_source(*m_routing, nodes[0]);
            if (!src || is_left_out(src->get_my_node())) {
                if (!nodes.empty()) stale.push_back(t); // routing of a connection that is gone
                return;
            }
            if (!force && routed_from == src && !moved(src->get_my_node()) && !moved(t->get_my_node())) return;
            if (!nodes.empty()) stale.push_back(t);
            wanted.emplace_back(src, t);
        };
        for (CDB_ATOM_NODE* a : atoms) {
            const bool force = std::find(m_reroute.begin(), m_reroute.end(), a->get_id()) != m_reroute.end();
            for (CDB_ATOM_ITERM* t : a->iterms()) consider(t, force);
            // Fanout is considered as well, because moving a driver makes the routes of its sinks
            // out of date even where the sinks' own atoms were not edited.
            for (CDB_ATOM_OTERM* o : a->oterms())
                for (CDB_ATOM_ITERM* f : o->fanout(CDB_TRAVERSE::FLATTEN)) consider(f, false);
        }
        // Atoms named just through reroute are missing from atoms, so their inputs are added here.
        // Their fanout is left alone.
        for (uint32_t id : m_reroute)
            if (CDB_ATOM_NODE* a = find_atom(id))
                if (std::find(atoms.begin(), atoms.end(), a) == atoms.end())
                    for (CDB_ATOM_ITERM* t : a->iterms()) consider(t, true);
        // Asked before anything is erased, so that this refusal leaves the routing untouched.
        for (const auto& w : wanted)
            if (is_timing_dont_touch(w.first->get_my_node()))
                return fail(VCM_IMPLEMENT_STATUS::DONT_TOUCH_ROUTING, w.first->get_my_node()->get_string_hpath());
        // Old routes are erased before the router is set up on m_routing, so it starts from a
        // forest that no longer holds them.
        if (!stale.empty()) {
            wires_changed = true;
            CDB_RE_ROUTING_MODIFIER m(*m_routing, "VCM::implement");
            for (const CDB_ATOM_ITERM* t : stale) m.erase(t);
        }
        MORWEN::INCREMENTAL_ROUTER router(m_routing, m_die->get_route_info()->get_route_graph());
        for (const auto& w : wanted) {
            std::vector<MORWEN::DELAY_BUDGET> budgets;
            // get_current_delays_for_connection stores its hops source side first, so back() is
            // the hop that ends at this sink. A sink with no entry is routed without a bound.
            auto b = args.delay_budgets.find(w.second);
            // The sink's own pair (the last of its path's list) bounds it.
            if (b != args.delay_budgets.end() && !b->second.empty()) budgets.push_back(b->second.back());
            if (!router.add_connection(w.first, {MORWEN::CONNECTION_ARC{w.second, -1, 0}}, budgets))
                return fail(VCM_IMPLEMENT_STATUS::UNSUPPORTED_ROUTE, "connection to " + w.second->get_my_node()->get_string_hpath());
        }
        if (!wanted.empty()) {
            std::unique_ptr<MORWEN::IR_RESULT> routed = router.route_all_new_connections(MORWEN::IR_PARAMS{});
            for (const auto& c : routed->get_connections()) {
                if (c.routed) result.routed_iterms.push_back(record_of(c.sink));
                else if (args.report_no_routes) result.failing_iterms.push_back(record_of(c.sink));
            }
            if (!routed->routing_succeeded()) {
                // The first unrouted connection that gives a reason supplies the text; without one
                // the general wording stays.
                std::string why = "no route";
                for (const auto& c : routed->get_connections())
                    if (!c.routed && !c.problem.empty()) {
                        why = c.problem;
                        break;
                    }
                // Nothing is committed once a connection fails, so sinks that found a route must
                // not be reported as routed. failing_iterms is kept for the caller.
                result.routed_iterms.clear();
                return fail(VCM_IMPLEMENT_STATUS::NO_ROUTE, why);
            }
            if (!router.commit(routed, m_routing)) return fail(VCM_IMPLEMENT_STATUS::NO_ROUTE, "commit refused");
            wires_changed = true;
            result.routing = std::move(routed);
        }
    }

    // (3) Timing. A timing netlist that still matches the atoms is kept;
    // when only wires changed its interconnect delays are annotated again.
    if (m_sta_mode != VCM_IMPLEMENT_STA_MODE::OFF && !m_skip_iu2b2 && m_env && m_env->tdc_is_on()) {
        // Taken before the call that may replace the timing netlist. The same pointer afterwards
        // means the old one was kept and still carries delays from before the wires changed; a
        // different one needs no second annotation.
        const TDB_NETLIST* kept = TDB_MANAGER::get().get_tdb_netlist();
        if (m_env->get_tdc_utility_or_create_if_necessary(0, 2, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false, false, false,
                                                          false, nullptr, false, false)) {
            if (wires_changed && kept && kept == TDB_MANAGER::get().get_tdb_netlist())
                TDB_MANAGER::get().reannotate_interconnect_delays();
            sta_full_update_timing(true);
        }
    }
    // m_created is not emptied here, so a later implement lists the same atoms again; find_atom
    // filters out those deleted or undone meanwhile.
    for (uint32_t id : m_created)
        if (find_atom(id)) result.new_atom_ids.push_back(id);
    // Reached just on success. After a failure the requests remain, and the next implement tries
    // them again.
    m_reroute.clear();
    return result;
}

// ---------------------------------------------------------------------------
// Delay queries

namespace {

// The hops of the connection that ends at `sink`: the sink, and in front of
// it the data input of each pipeline register that drives the one after;
// the hop leaving the connection's source first.
std::vector<const CDB_ATOM_ITERM*> hops_to(const CDB_ATOM_ITERM* sink)
{
    // Walks backwards from the sink. With source S, marked registers R1 and R2 and sink T, the
    // list grows as T, R2's D, R1's D, and the final reverse gives R1's D, R2's D, T.
    std::vector<const CDB_ATOM_ITERM*> hops{sink};
    for (;;) {
        const CDB_ATOM_OTERM* src = hops.back()->has_source() ? hops.back()->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        const CDB_ATOM_NODE* reg = src ? src->get_my_node() : nullptr;
        if (!reg || !CUT_ATOM_UTIL::is_tepi_marked_reg(reg)) break;
        const CDB_ATOM_ITERM* d = reg->get_input_term_by_type(DB_IPORT_D);
        // The search through earlier hops stops a ring of marked registers, which would otherwise
        // keep the loop running for ever.
        if (!d || std::find(hops.begin(), hops.end(), d) != hops.end()) break;
        hops.push_back(d);
    }
    std::reverse(hops.begin(), hops.end());
    return hops;
}

} // namespace

// Stores one budget per hop, source side first, and does so after the last hop has succeeded, so a
// false return leaves delays unchanged. An older entry for the same sink is replaced.
bool VCM::get_current_delays_for_connection(const CDB_ATOM_ITERM* tlp, VCM_DELAY_BUDGETS& delays) const
{
    HOST::journal("VCM::get_current_delays_for_connection", tlp ? tlp->get_my_node()->get_id() : 0u);
    if (!tlp || !m_routing || !m_die) return false;
    const std::vector<TDB_TIMING_MODEL> models = sta_get_default_timing_models(false, nullptr);
    if (models.empty()) return false;
    // The first default model serves as the slow one and the last as the fast one; with a single
    // model both are the same.
    const TDB_TIMING_MODEL& slow = models.front();
    const TDB_TIMING_MODEL& fast = models.back();
    std::vector<MORWEN::DELAY_BUDGET> list;
    for (const CDB_ATOM_ITERM* hop : hops_to(tlp)) {
        const CDB_ATOM_OTERM* src = hop->has_source() ? hop->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        int32_t s[4], f[4];
        if (!src || !tdb_routed_interconnect_delay(m_routing, m_die->get_route_info(), src, hop, slow, s) ||
            !tdb_routed_interconnect_delay(m_routing, m_die->get_route_info(), src, hop, fast, f))
            return false;
        // The pair is the smaller of the fast model's entries 2 and 3 and the larger of the slow
        // model's entries 0 and 1. With f[2] = 90, f[3] = 80, s[0] = 200 and s[1] = 210 it is (80,
        // 210).
        list.emplace_back(std::min(f[2], f[3]), std::max(s[0], s[1]));
    }
    delays[tlp] = std::move(list);
    return true;
}

// Describes the connections that would exist without this register: for each sink of Q, the hops
// that lead to D followed by the hop into that sink. Results gather in found and are handed over
// once every sink has worked, so a false return leaves both outputs alone. iterms is appended to,
// not cleared. An atom that is not a register, or lacks D or Q, gives false.
bool VCM::get_current_delays_for_remove_node(const CDB_ATOM_NODE* atom, VCM_DELAY_BUDGETS& delays,
                                             std::vector<const CDB_ATOM_ITERM*>& iterms) const
{
    HOST::journal("VCM::get_current_delays_for_remove_node", atom ? atom->get_id() : 0u);
    const CDB_ATOM_ITERM* d = atom && atom->is_ff() ? atom->get_input_term_by_type(DB_IPORT_D) : nullptr;
    const CDB_ATOM_OTERM* q = atom ? atom->get_output_term_by_type(DB_OPORT_Q) : nullptr;
    if (!d || !q) return false;
    VCM_DELAY_BUDGETS in_front;
    if (!get_current_delays_for_connection(d, in_front)) return false;
    const std::vector<MORWEN::DELAY_BUDGET>& before = in_front.find(d)->second;
    std::vector<std::pair<const CDB_ATOM_ITERM*, std::vector<MORWEN::DELAY_BUDGET>>> found;
    for (const CDB_ATOM_ITERM* f : q->fanout(CDB_TRAVERSE::FLATTEN)) {
        if (!f || f->get_my_node()->is_hierarchical()) continue;
        VCM_DELAY_BUDGETS out;
        if (!get_current_delays_for_connection(f, out)) return false;
        std::vector<MORWEN::DELAY_BUDGET> list = before;
        // Only the last hop of the sink's list is used. If this register is itself a marked one,
        // that list already runs through it and holds the hops before D, so appending all of it
        // would count them twice. With two hops to D, each sink ends with three entries.
        list.push_back(out.find(f)->second.back());
        found.emplace_back(f, std::move(list));
    }
    for (auto& kv : found) {
        iterms.push_back(kv.first);
        delays[kv.first] = std::move(kv.second);
    }
    return true;
}

// Lists the inputs reached through the same routing pin, the given one first. It goes one step up
// from the input's first mapped node and collects the atom ports directly below that pin, each
// once. An unrouted input, or one whose parent is no routing element, comes back alone; a null
// input gives an empty list.
std::vector<CDB_ATOM_ITERM*> VCM_UTIL::get_shared_tlp_iterms(const CDB_ATOM_ITERM* iterm, const CDB_RE_ROUTING& routing)
{
    std::vector<CDB_ATOM_ITERM*> out;
    if (!iterm) return out;
    out.push_back(const_cast<CDB_ATOM_ITERM*>(iterm));
    const auto& nodes = routing.get_iterm_mappings(iterm);
    if (nodes.empty()) return out;
    const int pin = routing.get_parent(nodes[0]);
    if (pin < 0 || !cdb_re_routing_is_routing_element(routing.get_payload(pin))) return out;
    for (int c = routing.get_first_child(pin); c >= 0; c = routing.get_next_sibling(c)) {
        CDB_ATOM_ITERM* other = cdb_re_routing_is_atom_port(routing.get_payload(c)) ? routing.get_iterm(c) : nullptr;
        if (other && other != iterm && std::find(out.begin(), out.end(), other) == out.end()) out.push_back(other);
    }
    return out;
}

// The change engine's edits and checkpoints. Every change goes through the
// atom mutators and the routing modifier, so the engine's undo log, active
// for its whole life, records it like any other netlist edit; a checkpoint
// is a position in that log.
#include "vcm_change_engine_sys.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "cdb_atom_mutator.h"
#include "cdb_re_routing_sys.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

namespace {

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

VCM::VCM(CDB_ATOM_NETLIST* netlist, CDB_RE_ROUTING* routing)
    : m_netlist(netlist), m_routing(routing), m_log(new CDB_UNDO_LOG), m_prev_log(CDB_UNDO_LOG::active())
{
    CDB_UNDO_LOG::set_active(m_log.get());
}

VCM::~VCM()
{
    // Put back the log that was active before, unless someone replaced ours.
    if (CDB_UNDO_LOG::active() == m_log.get()) CDB_UNDO_LOG::set_active(m_prev_log);
}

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
    const uint64_t id = m_next_checkpoint++;
    m_checkpoints[id] = m_log->size();
    HOST::journal("VCM::get_checkpoint_id", id);
    return id;
}

bool VCM::is_checkpoint_valid(uint64_t id) const { return m_checkpoints.count(id) != 0; }

VCM_RESTORE_RESULT VCM::restore_checkpoint(uint64_t id)
{
    HOST::journal("VCM::restore_checkpoint", id);
    auto it = m_checkpoints.find(id);
    INTERNAL_CHECK(it != m_checkpoints.end(), "restore of a checkpoint that is unknown or stale (its branch was undone)",
                   "HOST");
    const size_t mark = it->second;
    INTERNAL_CHECK(mark <= m_log->size(), "checkpoint lies past the end of the undo log", "HOST");

    std::map<CDB_ATOM_NODE*, CDB_ATOM_NETLIST*> before;
    if (m_netlist)
        for (CDB_ATOM_NODE* a : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) before[a] = a->get_parent_netlist();
    {
        // Inverses run with our log active so that detached atoms stay ours.
        CDB_UNDO_SCOPE scope(m_log.get());
        m_log->undo_to(mark);
    }
    // Points taken after this one were on the branch just undone.
    for (auto c = m_checkpoints.begin(); c != m_checkpoints.end();)
        c = c->second > mark ? m_checkpoints.erase(c) : std::next(c);

    VCM_RESTORE_RESULT result;
    if (m_netlist)
        for (CDB_ATOM_NODE* a : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
            if (!before.erase(a)) result.restored_atoms.push_back(a->get_id());
        }
    for (const auto& kv : before) {
        result.removed_atoms.push_back(kv.first->get_id());
        // Detached now, and kept by the log: insert_atom can bring it back.
        m_deleted[kv.first->get_id()] = kv.first;
        m_homes[kv.first] = kv.second;
    }
    std::sort(result.restored_atoms.begin(), result.restored_atoms.end());
    std::sort(result.removed_atoms.begin(), result.removed_atoms.end());
    // Atoms that came back are in the netlist again; the removed ones are
    // detached and the log keeps them.
    for (uint32_t rid : result.restored_atoms) m_deleted.erase(rid);
    m_reroute.clear();
    return result;
}

void VCM::clear_checkpoint_data()
{
    HOST::journal("VCM::clear_checkpoint_data");
    m_log->commit();
    m_checkpoints.clear();
    m_deleted.clear();
    m_homes.clear();
}

// ---------------------------------------------------------------------------
// Atom edits

bool VCM::set_location(uint32_t atom_id, uint32_t gid)
{
    HOST::journal("VCM::set_location", atom_id, gid);
    CDB_ATOM_NODE* atom = find_atom(atom_id);
    bool ok = atom != nullptr && atom->is_modifiable();
    if (ok && gid != UNPLACED)
        for (CDB_ATOM_NODE* other : m_netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
            if (other != atom && other->get_location_index() == gid &&
                other->get_location_element() == atom->get_location_element()) {
                ok = false;
                break;
            }
    int injected_status = 0;
    if (HOST::consume_fault("VCM::set_location", injected_status)) ok = false;
    if (!HOST::verdict("VCM::set_location", ok)) return false;
    CDB_ATOM_MUTATOR::set_location(atom, atom->get_location_element(), gid);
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
    CDB_ATOM_NETLIST* home = atom->get_parent_netlist();
    CDB_ATOM_MUTATOR::remove_atom(atom);
    // Without a recording log the atom is freed and cannot come back.
    if (CDB_UNDO_LOG::recording()) m_deleted[atom_id] = atom, m_homes[atom] = home;
    return true;
}

CDB_ATOM_NODE* VCM::get_deleted_atom(uint32_t atom_id) const
{
    auto it = m_deleted.find(atom_id);
    return it == m_deleted.end() ? nullptr : it->second;
}

bool VCM::insert_atom(CDB_ATOM_NODE* atom)
{
    HOST::journal("VCM::insert_atom", atom ? atom->get_id() : 0u);
    auto it = atom ? m_deleted.find(atom->get_id()) : m_deleted.end();
    CDB_ATOM_NETLIST* home = it != m_deleted.end() && it->second == atom ? m_homes[atom] : nullptr;
    const bool ok = home != nullptr && atom->get_parent_netlist() == nullptr &&
                    home->get_atom_by_id(atom->get_id()) == nullptr;
    if (!HOST::verdict("VCM::insert_atom", ok)) return false;
    m_log->release(atom);
    m_deleted.erase(it);
    CDB_ATOM_MUTATOR::add_atom(home, atom);
    note_modified(atom->get_id());
    return true;
}

bool VCM::set_lutmask(uint32_t atom_id, CDB_LUTMASK mask)
{
    HOST::journal("VCM::set_lutmask", atom_id);
    CDB_ATOM_NODE* atom = find_atom(atom_id);
    auto* lut = dynamic_cast<CDB_ATOM_LCELL_COMB*>(atom);
    if (!HOST::verdict("VCM::set_lutmask", lut != nullptr && lut->is_modifiable())) return false;
    CDB_ATOM_MUTATOR::set_lutmask(lut, mask);
    note_modified(atom_id);
    return true;
}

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

bool VCM::reroute(const CDB_ATOM_LOGICAL_PORT& sink)
{
    HOST::journal("VCM::reroute", port_text(sink));
    CDB_ATOM_ITERM* to = find_iterm(sink);
    if (!HOST::verdict("VCM::reroute", to != nullptr)) return false;
    const uint32_t id = to->get_my_node()->get_id();
    if (std::find(m_reroute.begin(), m_reroute.end(), id) == m_reroute.end()) m_reroute.push_back(id);
    return true;
}

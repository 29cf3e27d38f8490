// The netlist mutators and the undo log. Each mutator makes one change,
// bumps the cookies, and records the exact inverse while a log records.
// Inverses run newest first, so each finds the state its change left.
#include <algorithm>
#include "a2c_interface.h"
#include "cdb_atom_mutator.h"

// Changes atoms, terms and links in place and keeps a stack of closures that can take such changes
// back. A mutator edits the object, hands an inverse to the active log if the atom sits in a
// netlist, and stamps new cookies up the chain of owning boxes. Compound edits call smaller
// mutators first, so one call may push several inverses. Undoing pops them down to a mark with
// recording switched off. While a log records, removed objects are not freed, since inverses still
// name them: the log keeps atoms until commit, and an atom holds its parked terms.
const CDB_ATOM_DEFINITION* cdb_hier_port_definition();

namespace {

// One pointer serves all netlists, so at most one log records at a time. While it is null, nothing
// is recorded and removed objects are deleted at once.
CDB_UNDO_LOG* s_active = nullptr;
// One counter stamps all netlists, so each change gets a larger stamp than the changes before it,
// whichever netlist they hit.
uint64_t s_cookie = 0;

// Changes of atoms that are in no netlist yet are private to their maker.
bool recording_for(const CDB_ATOM_NODE* atom) { return CDB_UNDO_LOG::recording() && atom->get_parent_netlist(); }

// There is no test for a null log here: callers check recording() or recording_for() first.
void record(std::function<void()> inverse) { CDB_UNDO_LOG::active()->record(std::move(inverse)); }

} // namespace

// ---------------------------------------------------------------------------
// Undo log

CDB_UNDO_LOG::~CDB_UNDO_LOG()
{
    // Without this, s_active would still point at the log after its destruction, and the next
    // mutator would record into freed memory.
    if (s_active == this) s_active = nullptr;
    commit();
}

CDB_UNDO_LOG* CDB_UNDO_LOG::active() { return s_active; }
void CDB_UNDO_LOG::set_active(CDB_UNDO_LOG* log) { s_active = log; }
// False while undo_to runs, so mutators called from an inverse do not push new inverses onto the
// stack being unwound.
bool CDB_UNDO_LOG::recording() { return s_active != nullptr && !s_active->m_undoing; }

void CDB_UNDO_LOG::record(std::function<void()> inverse) { m_undo.push_back(std::move(inverse)); }
// From here the log owns the atom: commit deletes it unless release takes it back first.
void CDB_UNDO_LOG::keep(CDB_ATOM_NODE* detached) { m_kept.push_back(detached); }
void CDB_UNDO_LOG::release(CDB_ATOM_NODE* reattached)
{
    // Release drops only the pointer. An atom that is not in the list is ignored.
    auto it = std::find(m_kept.begin(), m_kept.end(), reattached);
    if (it != m_kept.end()) m_kept.erase(it);
}

// The stored count is the position the next inverse will take, so callers note the atom before
// they record the change it belongs to.
void CDB_UNDO_LOG::note_touched(CDB_ATOM_NODE* atom) { m_touched.emplace_back(m_undo.size(), atom); }

std::vector<CDB_ATOM_NODE*> CDB_UNDO_LOG::touched_since(size_t mark) const
{
    std::vector<CDB_ATOM_NODE*> out;
    // Entries are ordered by count alone, and pairing the mark with null finds the first entry
    // whose count is at least the mark. With (2,a), (3,b), (5,b), (5,c) and mark 3 the result is
    // b, c: each atom once, in order of first touch.
    for (auto it = std::lower_bound(m_touched.begin(), m_touched.end(), std::make_pair(mark, static_cast<CDB_ATOM_NODE*>(nullptr)));
         it != m_touched.end(); ++it)
        if (std::find(out.begin(), out.end(), it->second) == out.end()) out.push_back(it->second);
    return out;
}

size_t CDB_UNDO_LOG::mark()
{
    // Equal neighbours are not stored twice, and undo_to drops the marks above its target, so
    // m_marks stays strictly ascending. The binary search in undo_to depends on that.
    if (m_marks.empty() || m_marks.back() != m_undo.size()) m_marks.push_back(m_undo.size());
    return m_undo.size();
}

void CDB_UNDO_LOG::undo_to(size_t mark)
{
    // When the log holds marks, the target must be one of them; a position between marks could
    // split a compound change such as a reconnect, which pushes several inverses.
    if (!m_marks.empty() && !std::binary_search(m_marks.begin(), m_marks.end(), mark))
        INTERNAL_FAIL("undo to a point that is not a mark of the log", "HOST");
    // The destructor clears the flag on every way out, also when an inverse throws; otherwise
    // recording() would stay false for this log.
    struct GUARD {
        bool& flag;
        ~GUARD() { flag = false; }
    } guard{m_undoing};
    m_undoing = true;
    while (m_undo.size() > mark) {
        // The closure is moved out and its entry popped before it runs, so it does not live inside
        // the vector while it executes. With 12 inverses and marks 0, 4 and 9, undo_to(4) runs
        // entries 11 down to 4 and leaves marks 0 and 4, so the same mark can be used again.
        std::function<void()> inverse = std::move(m_undo.back());
        m_undo.pop_back();
        inverse();
    }
    while (!m_touched.empty() && m_touched.back().first >= mark) m_touched.pop_back();
    while (!m_marks.empty() && m_marks.back() > mark) m_marks.pop_back();
}

void CDB_UNDO_LOG::commit()
{
    // The closures go first because they hold raw pointers to the atoms deleted below. After this,
    // earlier marks no longer lead anywhere.
    m_undo.clear();
    m_touched.clear();
    m_marks.clear();
    for (CDB_ATOM_NODE* a : m_kept) {
        // The interface layer has to drop its references while the pointer is still valid.
        A2C_INTERFACE::forget_atom(a);
        delete a;
    }
    m_kept.clear();
}

// ---------------------------------------------------------------------------
// Links

void CDB_ATOM_MUTATOR::touch(CDB_ATOM_NETLIST* netlist)
{
    // With a null netlist only the counter moves. Otherwise the same stamp climbs through the
    // owning boxes, so a change deep in a child also shows on its ancestors; the guard ends the
    // walk after 65536 levels if owners form a cycle.
    ++s_cookie;
    for (int guard = 0; netlist && guard < (1 << 16); ++guard) {
        netlist->m_cookie = s_cookie;
        netlist = netlist->m_owner ? netlist->m_owner->get_parent_netlist() : nullptr;
    }
}

void CDB_ATOM_MUTATOR::touch_atoms(CDB_ATOM_NETLIST* netlist)
{
    ++s_cookie;
    for (int guard = 0; netlist && guard < (1 << 16); ++guard) {
        netlist->m_cookie = s_cookie;
        // The second cookie moves only here, so a reader can tell a changed atom list or id from a
        // mere change of links or fields, which goes through touch.
        netlist->m_atom_set_cookie = s_cookie;
        netlist = netlist->m_owner ? netlist->m_owner->get_parent_netlist() : nullptr;
    }
}

void CDB_ATOM_MUTATOR::link_after(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink, CDB_ATOM_ITERM* prev)
{
    // A null prev means the head of the chain. With chain A, B, C and prev = A, next is B and the
    // result is A, sink, B, C. The sink must be unlinked on entry, since its old pointers are
    // overwritten.
    CDB_ATOM_ITERM* next = prev ? prev->m_next_fanout : source->m_first_fanout;
    sink->m_source = source;
    sink->m_prev_fanout = prev;
    sink->m_next_fanout = next;
    if (prev)
        prev->m_next_fanout = sink;
    else
        source->m_first_fanout = sink;
    if (next)
        next->m_prev_fanout = sink;
    else
        source->m_last_fanout = sink;
    ++source->m_num_fanouts;
}

void CDB_ATOM_MUTATOR::unlink(CDB_ATOM_ITERM* sink)
{
    CDB_ATOM_OTERM* source = sink->m_source;
    // An unconnected sink has nothing to take out, so the call does nothing.
    if (!source) return;
    if (sink->m_prev_fanout)
        sink->m_prev_fanout->m_next_fanout = sink->m_next_fanout;
    else
        source->m_first_fanout = sink->m_next_fanout;
    if (sink->m_next_fanout)
        sink->m_next_fanout->m_prev_fanout = sink->m_prev_fanout;
    else
        source->m_last_fanout = sink->m_prev_fanout;
    --source->m_num_fanouts;
    // Cleared only after the neighbours are joined, because the steps above read these pointers.
    sink->m_source = nullptr;
    sink->m_prev_fanout = sink->m_next_fanout = nullptr;
}

void CDB_ATOM_MUTATOR::connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink)
{
    if (!source || !sink) INTERNAL_FAIL("source && sink", "HOST");
    // A link stays within one netlist; nets cross a box through its terms and boundary atoms
    // instead. Two atoms that are both in no netlist also pass this test.
    if (source->m_node->m_netlist != sink->m_node->m_netlist) INTERNAL_FAIL("connection across netlists", "HOST");
    // Reconnecting to the same source is no change: the sink keeps its place in the fanout chain,
    // and neither cookie nor log moves.
    if (sink->m_source == source) return;
    // The old link and the tie are removed by their own mutators, each with its own inverse. Undo
    // then unlinks the new source first and restores the old state after it.
    if (sink->m_source) disconnect(sink);
    if (sink->m_tie != CDB_ATOM_ITERM::TIE_NONE) set_tie(sink, CDB_ATOM_ITERM::TIE_NONE);
    // Appending at the tail lets a caller rebuild a fanout order by connecting the sinks in that
    // order.
    link_after(source, sink, source->m_last_fanout);
    if (recording_for(sink->m_node)) record([sink] { unlink(sink); });
    touch(sink->m_node->m_netlist);
}

void CDB_ATOM_MUTATOR::disconnect(CDB_ATOM_ITERM* sink)
{
    if (!sink) INTERNAL_FAIL("sink", "HOST");
    // A sink has a source or a tie, not both, so disconnecting clears either one. Passing TIE_NONE
    // keeps set_tie from calling back into disconnect.
    if (sink->m_tie != CDB_ATOM_ITERM::TIE_NONE) set_tie(sink, CDB_ATOM_ITERM::TIE_NONE);
    CDB_ATOM_OTERM* source = sink->m_source;
    if (!source) return;
    // Read before unlink clears it: the inverse needs it to put the sink back at its old place
    // rather than at the tail.
    CDB_ATOM_ITERM* prev = sink->m_prev_fanout;
    unlink(sink);
    if (recording_for(sink->m_node)) record([source, sink, prev] { link_after(source, sink, prev); });
    touch(sink->m_node->m_netlist);
}

void CDB_ATOM_MUTATOR::set_tie(CDB_ATOM_ITERM* sink, CDB_ATOM_ITERM::TIE tie)
{
    // A real tie displaces the source. This runs before the old tie is read, because disconnect
    // may itself change the tie.
    if (tie != CDB_ATOM_ITERM::TIE_NONE && sink->m_source) disconnect(sink);
    CDB_ATOM_ITERM::TIE old = sink->m_tie;
    if (old == tie) return;
    sink->m_tie = tie;
    if (recording_for(sink->m_node)) record([sink, old] { sink->m_tie = old; });
    touch(sink->m_node->m_netlist);
}

namespace {
// One field of an object, with its inverse.
template <class OBJ, class T>
void set_field(const CDB_ATOM_NODE* atom, CDB_ATOM_NETLIST* netlist, OBJ* obj, T OBJ::*field, T value)
{
    // An equal value returns early, so repeated sets cost neither a cookie nor a log entry.
    if (obj->*field == value) return;
    T old = obj->*field;
    obj->*field = value;
    // The atom is passed apart from obj because obj may be one of its terms, while recording
    // depends on whether the atom is in a netlist.
    if (recording_for(atom)) record([obj, field, old] { obj->*field = old; });
    CDB_ATOM_MUTATOR::touch(netlist);
}
} // namespace

void CDB_ATOM_MUTATOR::set_inverted(CDB_ATOM_ITERM* sink, bool inverted)
{
    set_field(sink->m_node, sink->m_node->m_netlist, sink, &CDB_ATOM_ITERM::m_inverted, inverted);
}
void CDB_ATOM_MUTATOR::set_connection_kind(CDB_ATOM_ITERM* sink, uint8_t kind)
{
    set_field(sink->m_node, sink->m_node->m_netlist, sink, &CDB_ATOM_ITERM::m_conn_kind,
              static_cast<uint8_t>(kind & CDB_CONN_KIND_MASK));
}
void CDB_ATOM_MUTATOR::set_usage(CDB_ATOM_ITERM* sink, DB_INPUT_PORT_TYPE usage)
{
    set_field(sink->m_node, sink->m_node->m_netlist, sink, &CDB_ATOM_ITERM::m_usage, usage);
}
void CDB_ATOM_MUTATOR::set_usage(CDB_ATOM_OTERM* source, DB_OUTPUT_PORT_TYPE usage)
{
    set_field(source->m_node, source->m_node->m_netlist, source, &CDB_ATOM_OTERM::m_usage, usage);
}
void CDB_ATOM_MUTATOR::set_may_stay_unconnected(CDB_ATOM_ITERM* sink, bool may)
{
    set_field(sink->m_node, sink->m_node->m_netlist, sink, &CDB_ATOM_ITERM::m_may_stay_unconnected, may);
}
void CDB_ATOM_MUTATOR::set_oterm_name(CDB_ATOM_OTERM* source, HDB_INSTANCE_NAME* name)
{
    set_field(source->m_node, source->m_node->m_netlist, source, &CDB_ATOM_OTERM::m_name, name);
}

// ---------------------------------------------------------------------------
// Terms

CDB_ATOM_ITERM* CDB_ATOM_MUTATOR::create_iterm(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE type, uint16_t index)
{
    // Box terms are made only together with their port in add_box_port, so a box gives back the
    // term it has, or null.
    if (atom->is_box()) return atom->get_input_term_by_type(type, index);
    uint16_t base = atom->get_input_port_slot(type);
    if (base == CDB_NO_PORT || index >= atom->get_input_port_width(type)) return nullptr;
    // A port type owns a run of slots from its base: base 4 and index 2 give slot 6. An index
    // beyond the width is refused above, as it would land in the next port's run.
    uint32_t slot = base + index;
    if (slot >= atom->m_iterms.size()) INTERNAL_FAIL("slot < atom->m_iterms.size()", "HOST");
    // Creating a term that exists returns it unchanged, so callers need not look first.
    if (atom->m_iterms[slot]) return atom->m_iterms[slot];
    CDB_ATOM_ITERM* t = new CDB_ATOM_ITERM(atom, type, index, slot);
    atom->m_iterms[slot] = t;
    // Undo may delete the term outright: changes made to it later have been undone by then, so it
    // is unlinked and no remaining inverse names it.
    if (recording_for(atom))
        record([atom, slot, t] {
            atom->m_iterms[slot] = nullptr;
            delete t;
        });
    touch(atom->m_netlist);
    return t;
}

CDB_ATOM_OTERM* CDB_ATOM_MUTATOR::create_oterm(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE type, uint16_t index)
{
    if (atom->is_box()) return atom->get_output_term_by_type(type, index);
    uint16_t base = atom->get_output_port_slot(type);
    if (base == CDB_NO_PORT || index >= atom->get_output_port_width(type)) return nullptr;
    uint32_t slot = base + index;
    if (slot >= atom->m_oterms.size()) INTERNAL_FAIL("slot < atom->m_oterms.size()", "HOST");
    // As for inputs, a filled slot gives back its present term.
    if (atom->m_oterms[slot]) return atom->m_oterms[slot];
    CDB_ATOM_OTERM* t = new CDB_ATOM_OTERM(atom, type, index, slot);
    atom->m_oterms[slot] = t;
    if (recording_for(atom))
        record([atom, slot, t] {
            atom->m_oterms[slot] = nullptr;
            delete t;
        });
    touch(atom->m_netlist);
    return t;
}

void CDB_ATOM_MUTATOR::delete_iterm(CDB_ATOM_ITERM* term)
{
    CDB_ATOM_NODE* atom = term->m_node;
    if (atom->is_hierarchical()) INTERNAL_FAIL("boundary terms go with their box port", "HOST");
    // Disconnecting comes first so that its inverse lies below the one recorded here; undo then
    // puts the term back in its slot before relinking it.
    disconnect(term);
    uint32_t slot = term->m_slot;
    atom->m_iterms[slot] = nullptr;
    if (recording_for(atom)) {
        // Older inverses may hold this pointer, so the term is parked on its atom instead of
        // freed. The atom's destructor deletes what is still parked.
        atom->m_parked_iterms.push_back(term);
        record([atom, slot, term] {
            atom->m_parked_iterms.erase(std::find(atom->m_parked_iterms.begin(), atom->m_parked_iterms.end(), term));
            atom->m_iterms[slot] = term;
        });
    } else {
        delete term;
    }
    touch(atom->m_netlist);
}

void CDB_ATOM_MUTATOR::delete_oterm(CDB_ATOM_OTERM* term)
{
    CDB_ATOM_NODE* atom = term->m_node;
    if (atom->is_hierarchical()) INTERNAL_FAIL("boundary terms go with their box port", "HOST");
    while (term->m_first_fanout) disconnect(term->m_first_fanout);
    uint32_t slot = term->m_slot;
    // All sinks are off the chain by now, each with its own inverse, so no sink points at the term
    // once its slot is empty.
    atom->m_oterms[slot] = nullptr;
    if (recording_for(atom)) {
        atom->m_parked_oterms.push_back(term);
        record([atom, slot, term] {
            atom->m_parked_oterms.erase(std::find(atom->m_parked_oterms.begin(), atom->m_parked_oterms.end(), term));
            atom->m_oterms[slot] = term;
        });
    } else {
        delete term;
    }
    touch(atom->m_netlist);
}

// ---------------------------------------------------------------------------
// Atoms

void CDB_ATOM_MUTATOR::insert_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_NODE* atom, CDB_ATOM_NODE* before)
{
    auto pos = netlist->m_atoms.end();
    // The position is found through the id map. During undo the neighbour must be present again,
    // which newest-first order brings about; a null neighbour appends.
    if (before) {
        auto it = netlist->m_by_id.find(before->m_id);
        if (it == netlist->m_by_id.end()) INTERNAL_FAIL("undo: the next atom is gone", "HOST");
        pos = it->second;
    }
    auto it = netlist->m_atoms.insert(pos, atom);
    netlist->m_by_id[atom->m_id] = it;
    atom->m_netlist = netlist;
    touch_atoms(netlist);
}

void CDB_ATOM_MUTATOR::detach_atom(CDB_ATOM_NODE* atom)
{
    CDB_ATOM_NETLIST* netlist = atom->m_netlist;
    auto it = netlist->m_by_id.find(atom->m_id);
    // Checks that the map entry leads to this very atom, not to another with the same id, before
    // the list node is erased.
    if (it == netlist->m_by_id.end() || *it->second != atom) INTERNAL_FAIL("atom is in its netlist's id map", "HOST");
    netlist->m_atoms.erase(it->second);
    netlist->m_by_id.erase(it);
    // Only membership ends here; the caller decides whether the atom is kept or deleted.
    atom->m_netlist = nullptr;
    touch_atoms(netlist);
}

void CDB_ATOM_MUTATOR::add_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_NODE* atom, bool at_front)
{
    if (!netlist || !atom) INTERNAL_FAIL("netlist && atom", "HOST");
    if (atom->m_netlist) INTERNAL_FAIL("!atom->get_parent_netlist()", "HOST");
    if (netlist->m_by_id.count(atom->m_id)) INTERNAL_FAIL("atom id is unique in its netlist", "HOST");
    // front() is undefined on an empty list, so an empty netlist falls back to null, which inserts
    // at the end.
    insert_atom(netlist, atom, at_front && !netlist->m_atoms.empty() ? netlist->m_atoms.front() : nullptr);
    if (atom->is_box()) {
        CDB_ATOM_NETLIST* child = static_cast<CDB_ATOM_BLACKBOX*>(atom)->get_child_netlist();
        // A child that finds a namespace keeps it; otherwise it takes the one of the netlist the
        // box joins.
        if (child && !child->find_namespace()) child->set_namespace(netlist->find_namespace());
    }
    if (CDB_UNDO_LOG::recording()) {
        CDB_UNDO_LOG* log = CDB_UNDO_LOG::active();
        log->note_touched(atom);
        record([atom, log] {
            // Read before detach_atom sets it to null, as touch needs it afterwards. The detached
            // atom goes to the log, so pointers to it stay valid until commit.
            CDB_ATOM_NETLIST* n = atom->m_netlist;
            detach_atom(atom);
            log->keep(atom);
            touch(n);
        });
    }
    touch(netlist);
}

void CDB_ATOM_MUTATOR::remove_atom(CDB_ATOM_NODE* atom)
{
    CDB_ATOM_NETLIST* netlist = atom->m_netlist;
    if (!netlist) INTERNAL_FAIL("atom->get_parent_netlist()", "HOST");
    // Removing a boundary atom alone would leave the box with a port whose inner pointer dangles.
    if (atom->is_hier_port() && static_cast<CDB_ATOM_HIER_PORT*>(atom)->get_box())
        INTERNAL_FAIL("boundary ports go with their box port", "HOST");
    // Links are cut while the atom is still in its netlist, since recording_for refuses atoms
    // without one. On undo the atom is inserted first, then its links return.
    for (CDB_ATOM_ITERM* t : atom->m_iterms)
        if (t) disconnect(t);
    for (CDB_ATOM_OTERM* t : atom->m_oterms)
        if (t)
            while (t->m_first_fanout) disconnect(t->m_first_fanout);
    if (!netlist->m_view.empty()) {
        auto v = std::find(netlist->m_view.begin(), netlist->m_view.end(), atom);
        if (v != netlist->m_view.end()) INTERNAL_FAIL("atom of a frozen view", "HOST");
    }
    auto it = netlist->m_by_id.find(atom->m_id);
    if (it == netlist->m_by_id.end()) INTERNAL_FAIL("atom is in its netlist's id map", "HOST");
    // The following atom is remembered so that undo restores the list order; null stands for the
    // end.
    auto next = std::next(it->second);
    CDB_ATOM_NODE* before = next == netlist->m_atoms.end() ? nullptr : *next;
    detach_atom(atom);
    if (CDB_UNDO_LOG::recording()) {
        CDB_UNDO_LOG* log = CDB_UNDO_LOG::active();
        log->note_touched(atom);
        // Ownership passes from the netlist to the log, and the inverse hands it back through
        // release.
        log->keep(atom);
        record([netlist, atom, before, log] {
            insert_atom(netlist, atom, before);
            log->release(atom);
            touch(netlist);
        });
    } else {
        A2C_INTERFACE::forget_atom(atom);
        delete atom;
    }
    touch(netlist);
}

uint32_t CDB_ATOM_MUTATOR::add_box_port(CDB_ATOM_BLACKBOX* box, YSYM name, bool is_input)
{
    // Port names are unique within a box; a null or duplicate name gives CDB_NO_PORT and changes
    // nothing.
    if (name.is_null() || box->find_port(name) != CDB_NO_PORT) return CDB_NO_PORT;
    CDB_ATOM_NETLIST* child = box->m_child.get();
    if (!child) INTERNAL_FAIL("box->get_child_netlist()", "HOST");
    uint32_t port = static_cast<uint32_t>(box->m_ports.size());
    auto* hp = new CDB_ATOM_HIER_PORT(cdb_hier_port_definition());
    hp->m_box = box;
    hp->m_port = port;
    hp->m_is_input = is_input;
    uint32_t slot;
    if (is_input) {
        // Ports are numbered across both directions, slots per direction. Adding in a, out b, in c
        // gives c port 2 and input slot 1, and m_in_slot_to_port becomes 0, 2.
        slot = static_cast<uint32_t>(box->m_iterms.size());
        box->m_iterms.push_back(new CDB_ATOM_ITERM(box, DB_IPORT_BOX_IN, static_cast<uint16_t>(port), slot));
        box->m_in_slot_to_port.push_back(port);
        // Directions flip at the boundary: a box input drives the nets inside, so its boundary
        // atom carries an output term.
        hp->m_oterms[0] = new CDB_ATOM_OTERM(hp, DB_OPORT_HIER_OUT, 0, 0);
    } else {
        slot = static_cast<uint32_t>(box->m_oterms.size());
        box->m_oterms.push_back(new CDB_ATOM_OTERM(box, DB_OPORT_BOX_OUT, static_cast<uint16_t>(port), slot));
        box->m_out_slot_to_port.push_back(port);
        hp->m_iterms[0] = new CDB_ATOM_ITERM(hp, DB_IPORT_HIER_IN, 0, 0);
    }
    box->m_ports.push_back(CDB_ATOM_BLACKBOX::PORT{name, is_input, slot, hp});
    if (box->m_name && child->find_namespace())
        hp->m_name = child->find_namespace()->use(box->m_name, name.cname());
    {
        // The boundary atom's insertion belongs to this one change.
        CDB_UNDO_SCOPE quiet(nullptr);
        add_atom(child, hp);
    }
    // The pops below rely on newest-first undo, by which this port is again the last one in each
    // vector. Deleting hp frees its terms too.
    if (recording_for(box))
        record([box, hp, is_input] {
            CDB_ATOM_NETLIST* c = hp->m_netlist;
            detach_atom(hp);
            delete hp;
            box->m_ports.pop_back();
            if (is_input) {
                delete box->m_iterms.back();
                box->m_iterms.pop_back();
                box->m_in_slot_to_port.pop_back();
            } else {
                delete box->m_oterms.back();
                box->m_oterms.pop_back();
                box->m_out_slot_to_port.pop_back();
            }
            touch(c);
        });
    touch(child);
    return port;
}

void CDB_ATOM_MUTATOR::set_bit(CDB_ATOM_NODE* atom, uint32_t bit, bool value)
{
    if (!atom->bit_is_legal(bit)) INTERNAL_FAIL("CDB_ATOM_NODE::bit_is_legal(bit)", "HOST");
    // The whole new word is built first so that one set_field covers it. From 0101, setting bit 1
    // gives 0111 and clearing bit 0 gives 0100. The 64-bit one permits shifts beyond bit 31.
    uint64_t bits = value ? (atom->m_bits | (uint64_t(1) << bit)) : (atom->m_bits & ~(uint64_t(1) << bit));
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_NODE::m_bits, bits);
}
void CDB_ATOM_MUTATOR::set_mode(CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM mode)
{
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_NODE::m_mode, mode);
}
void CDB_ATOM_MUTATOR::set_location(CDB_ATOM_NODE* atom, uint16_t element, uint32_t gid)
{
    // Noted before the two fields are recorded, so the entry's count equals the position of the
    // first inverse.
    if (CDB_UNDO_LOG::recording()) CDB_UNDO_LOG::active()->note_touched(atom);
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_NODE::m_location_element, element);
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_NODE::m_location_gid, gid);
}
void CDB_ATOM_MUTATOR::set_prior_xy(CDB_ATOM_NODE* atom, float x, float y)
{
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_NODE::m_x, x);
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_NODE::m_y, y);
}
void CDB_ATOM_MUTATOR::set_name(CDB_ATOM_NODE* atom, HDB_INSTANCE_NAME* name)
{
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_NODE::m_name, name);
}
void CDB_ATOM_MUTATOR::set_lutmask(CDB_ATOM_LCELL_COMB* atom, CDB_LUTMASK mask)
{
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_LCELL_COMB::m_mask, mask);
}
void CDB_ATOM_MUTATOR::set_contents(CDB_ATOM_RAM* atom, std::vector<uint64_t> words)
{
    set_field(atom, atom->m_netlist, atom, &CDB_ATOM_RAM::m_contents, std::move(words));
}

void CDB_ATOM_MUTATOR::set_parameter(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t param,
                                     const CDB_ATOM_PARAM_VALUE* value)
{
    CDB_ATOM_NODE::PARAM_KEY key(static_cast<uint8_t>(kind), param);
    auto it = atom->m_params.find(key);
    // Presence is kept apart from the old value, because an absent parameter must be erased on
    // undo rather than stored as a default one.
    bool had = it != atom->m_params.end();
    CDB_ATOM_PARAM_VALUE old = had ? it->second : CDB_ATOM_PARAM_VALUE();
    // A null value means erase. Storing an equal value or erasing an absent key returns without a
    // cookie or an inverse.
    if (value) {
        if (had && old == *value) return;
        atom->m_params[key] = *value;
    } else {
        if (!had) return;
        atom->m_params.erase(it);
    }
    if (recording_for(atom))
        record([atom, key, had, old] {
            if (had)
                atom->m_params[key] = old;
            else
                atom->m_params.erase(key);
        });
    touch(atom->m_netlist);
}

namespace {
template <class K>
void set_map_entry(CDB_ATOM_NODE* atom, CDB_ATOM_NETLIST* netlist, std::map<K, YSYM>& map, K key, YSYM value)
{
    auto it = map.find(key);
    bool had = it != map.end();
    YSYM old = had ? it->second : YSYM();
    // A null symbol erases the entry, so a null value is not stored through this path.
    if (value.is_null()) {
        if (!had) return;
        map.erase(it);
    } else {
        if (had && old == value) return;
        map[key] = value;
    }
    if (recording_for(atom))
        record([&map, key, had, old] {
            if (had)
                map[key] = old;
            else
                map.erase(key);
        });
    CDB_ATOM_MUTATOR::touch(netlist);
}
} // namespace

void CDB_ATOM_MUTATOR::set_metadata(CDB_ATOM_NODE* atom, YSYM key, YSYM value)
{
    set_map_entry(atom, atom->m_netlist, atom->m_metadata, key, value);
}
void CDB_ATOM_MUTATOR::set_term_mapping(CDB_ATOM_NODE* atom, uint32_t term_key, YSYM value)
{
    set_map_entry(atom, atom->m_netlist, atom->m_term_mappings, term_key, value);
}

bool CDB_ATOM_MUTATOR::set_id(CDB_ATOM_NODE* atom, uint32_t id)
{
    CDB_ATOM_NETLIST* n = atom->m_netlist;
    if (atom->m_id == id) return true;
    if (n) {
        // The ids of a netlist are unique, so a taken id is refused before anything changes.
        if (n->m_by_id.count(id)) return false;
        auto it = n->m_by_id.find(atom->m_id);
        // The list node does not move; only its key in the map does, so the saved iterator remains
        // right for the new id.
        auto pos = it->second;
        n->m_by_id.erase(it);
        n->m_by_id[id] = pos;
    }
    atom->m_id = id;
    touch_atoms(n);
    return true;
}

void CDB_ATOM_MUTATOR::move_to_end(CDB_ATOM_NODE* atom)
{
    CDB_ATOM_NETLIST* n = atom->m_netlist;
    if (!n) return;
    auto it = n->m_by_id.at(atom->m_id);
    n->m_atoms.splice(n->m_atoms.end(), n->m_atoms, it); // iterators stay valid
    // The order changes but the atoms and their ids do not, hence touch rather than touch_atoms.
    touch(n);
}

// The atom-modification utility: real edits through the netlist mutators.
#include <algorithm>
#include "amm_atom_mod_utility.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {

// Gives 0 for null so that the journal lines below can be written before the arguments are
// checked.
uint32_t id_of(const CDB_ATOM_NODE* a) { return a ? a->get_id() : 0; }

// An atom may be changed only once it belongs to a netlist and is marked modifiable; null counts
// as not editable, so callers need no separate check.
bool editable(const CDB_ATOM_NODE* a) { return a && a->get_parent_netlist() && a->is_modifiable(); }

bool same_netlist(const CDB_ATOM_OTERM* s, const CDB_ATOM_ITERM* t)
{
    return s->get_my_node()->get_parent_netlist() == t->get_my_node()->get_parent_netlist();
}

// Places the new name beside `like` in the hierarchy, or under the netlist owner's instance when
// `like` has no parent name. Returns null if the netlist has no namespace, and callers pass that
// on as the atom's name.
HDB_INSTANCE_NAME* unique_name(CDB_ATOM_NETLIST* netlist, const CDB_ATOM_NODE* like, const std::string& leaf)
{
    HDB_NAMESPACE* ns = netlist->find_namespace();
    if (!ns) return nullptr;
    HDB_INSTANCE_NAME* parent = like && like->get_instance_name() ? like->get_instance_name()->get_parent() : nullptr;
    if (!parent && netlist->get_owner()) parent = netlist->get_owner()->get_instance_name();
    return ns->use_unique(parent, leaf);
}

} // namespace

AMM_ATOM_MOD_UTILITY::AMM_ATOM_MOD_UTILITY(CDB_ATOM_NETLIST* netlist, int algorithm, FITCC_ENV* env)
    : m_netlist(netlist), m_algorithm(algorithm), m_env(env)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::create", algorithm);
}

AMM_ATOM_MOD_UTILITY::~AMM_ATOM_MOD_UTILITY() { HOST::journal("AMM_ATOM_MOD_UTILITY::delete", m_algorithm); }

// Stores IDs rather than pointers, so an entry outlives an atom that is deleted later. Each ID
// appears once, in order of first change; the linear search makes a call cost as much as the list
// is long.
void AMM_ATOM_MOD_UTILITY::note(const CDB_ATOM_NODE* atom)
{
    if (atom && std::find(m_modified.begin(), m_modified.end(), atom->get_id()) == m_modified.end())
        m_modified.push_back(atom->get_id());
}

void AMM_ATOM_MOD_UTILITY::notify_port_change(CDB_ATOM_ITERM* term)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::notify_port_change", term ? id_of(term->get_my_node()) : 0,
                  term ? term->get_slot() : 0);
    if (term) note(term->get_my_node());
}

// The edit methods share one pattern: journal the request, reject bad arguments, ask the verdict
// hook, then edit and note the atoms touched. A false return therefore means that nothing was
// changed, though the attempt is journalled. Only the sink's atom has to be editable here, not the
// source's.
bool AMM_ATOM_MOD_UTILITY::connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::connect", source ? id_of(source->get_my_node()) : 0,
                  sink ? id_of(sink->get_my_node()) : 0);
    if (!source || !sink || !editable(sink->get_my_node()) || !same_netlist(source, sink)) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::connect", true)) return false;
    CDB_ATOM_MUTATOR::connect(source, sink);
    note(sink->get_my_node());
    note(source->get_my_node());
    return true;
}

bool AMM_ATOM_MOD_UTILITY::disconnect(CDB_ATOM_ITERM* sink, bool remove_routing)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::disconnect", sink ? id_of(sink->get_my_node()) : 0, remove_routing);
    if (!sink || !editable(sink->get_my_node())) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::disconnect", true)) return false;
    // The old driver is noted first, because after the disconnect the sink no longer leads to it.
    if (CDB_ATOM_OTERM* s = sink->get_source()) note(s->get_my_node());
    CDB_ATOM_MUTATOR::disconnect(sink);
    note(sink->get_my_node());
    return true;
}

// Disconnects like disconnect(), but can save what connect(record) needs to restore the pin:
// driver or tie, port, inversion and connection kind.
bool AMM_ATOM_MOD_UTILITY::disconnect_iterm(CDB_ATOM_ITERM* sink, AMM_CONNECTION_RECORD* record)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::disconnect_iterm", sink ? id_of(sink->get_my_node()) : 0,
                  sink ? sink->get_slot() : 0);
    // Reset before any check, so after a failure the caller never holds values left from an
    // earlier use.
    if (record) *record = AMM_CONNECTION_RECORD();
    if (!sink || !editable(sink->get_my_node())) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::disconnect_iterm", true)) return false;
    // Filled before the disconnect, while the pin still has its source and attributes.
    if (record) {
        record->oterm = sink->get_source();
        record->atom = sink->get_my_node();
        record->port_type = sink->get_port_type();
        record->port_index = sink->get_port_index();
        record->tie = sink->get_tie();
        record->inverted = sink->is_inverted();
        record->connection_kind = sink->get_connection_kind();
    }
    if (CDB_ATOM_OTERM* s = sink->get_source()) note(s->get_my_node());
    CDB_ATOM_MUTATOR::disconnect(sink);
    note(sink->get_my_node());
    return true;
}

// Restores a pin saved by disconnect_iterm. The pin is looked up again by port type and index
// rather than by a stored pointer, so the atom must still exist and still have that port.
bool AMM_ATOM_MOD_UTILITY::connect(const AMM_CONNECTION_RECORD& record)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::connect_record", record.oterm ? id_of(record.oterm->get_my_node()) : 0,
                  id_of(record.atom), static_cast<int>(record.port_type), record.port_index);
    CDB_ATOM_ITERM* sink = record.atom ? record.atom->get_input_term_by_type(record.port_type, record.port_index) : nullptr;
    if (!sink || !editable(record.atom)) return false;
    // A record with neither a driver nor a tie describes a pin that was open, so there is nothing
    // to restore and the call fails.
    if (!record.oterm && record.tie == CDB_ATOM_ITERM::TIE_NONE) return false;
    if (record.oterm && !same_netlist(record.oterm, sink)) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::connect_record", true)) return false;
    if (record.oterm) {
        CDB_ATOM_MUTATOR::connect(record.oterm, sink);
        note(record.oterm->get_my_node());
    } else if (record.tie == CDB_ATOM_ITERM::TIE_VCC) {
        sink->set_vcc();
    } else {
        sink->set_gnd();
    }
    // Inversion and connection kind follow the connection itself, and each is written only where
    // it differs from the record.
    if (sink->is_inverted() != record.inverted) sink->set_inverted(record.inverted);
    if (sink->get_connection_kind() != record.connection_kind) sink->set_connection_kind(record.connection_kind);
    note(record.atom);
    return true;
}

bool AMM_ATOM_MOD_UTILITY::reconnect(CDB_ATOM_ITERM* sink, CDB_ATOM_OTERM* new_source, int mode)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::reconnect", sink ? id_of(sink->get_my_node()) : 0,
                  new_source ? id_of(new_source->get_my_node()) : 0, mode);
    // Only for pins that are already connected; an open pin has to go through connect().
    if (!sink || !new_source || !sink->is_connected()) return false;
    if (!editable(sink->get_my_node()) || !same_netlist(new_source, sink)) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::reconnect", true)) return false;
    // Read before the new connection replaces it, so that the atom losing this fanout is noted as
    // well.
    if (CDB_ATOM_OTERM* s = sink->get_source()) note(s->get_my_node());
    CDB_ATOM_MUTATOR::connect(new_source, sink);
    note(sink->get_my_node());
    note(new_source->get_my_node());
    return true;
}

bool AMM_ATOM_MOD_UTILITY::tie(CDB_ATOM_ITERM* sink, bool vcc)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::tie", sink ? id_of(sink->get_my_node()) : 0, vcc);
    if (!sink || !editable(sink->get_my_node())) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::tie", true)) return false;
    CDB_ATOM_MUTATOR::set_tie(sink, vcc ? CDB_ATOM_ITERM::TIE_VCC : CDB_ATOM_ITERM::TIE_GND);
    note(sink->get_my_node());
    return true;
}

// Moves every sink of `from` to `to`, or none: all sinks are checked for editability before the
// first one is moved. With carry_name, `to` also takes the name of `from`, and only then must its
// own atom be editable.
bool AMM_ATOM_MOD_UTILITY::move_fanouts(CDB_ATOM_OTERM* from, CDB_ATOM_OTERM* to, bool carry_name)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::move_fanouts", from ? id_of(from->get_my_node()) : 0,
                  to ? id_of(to->get_my_node()) : 0, carry_name);
    if (!from || !to || from == to) return false;
    if (from->get_my_node()->get_parent_netlist() != to->get_my_node()->get_parent_netlist()) return false;
    // The sinks are collected first because reconnecting one changes the fanout chain being
    // walked; following get_next_fanout after the move would continue along the chain of `to`.
    std::vector<CDB_ATOM_ITERM*> sinks;
    for (CDB_ATOM_ITERM* f = from->get_first_fanout(); f; f = f->get_next_fanout()) {
        if (!editable(f->get_my_node())) return false;
        sinks.push_back(f);
    }
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::move_fanouts", true)) return false;
    if (carry_name && !editable(to->get_my_node())) return false;
    for (CDB_ATOM_ITERM* f : sinks) {
        CDB_ATOM_MUTATOR::connect(to, f);
        note(f->get_my_node());
    }
    if (carry_name && from->get_instance_name()) CDB_ATOM_MUTATOR::set_oterm_name(to, from->get_instance_name());
    note(from->get_my_node());
    note(to->get_my_node());
    return true;
}

// Adds a second atom with the same inputs and settings. The copy's outputs drive nothing yet; a
// caller that wants to split the load moves sinks over afterwards. `flags` is only journalled.
bool AMM_ATOM_MOD_UTILITY::duplicate(CDB_ATOM_NODE* atom, CDB_ATOM_NODE** copy, int flags)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::duplicate", id_of(atom), flags);
    // Cleared at once, so the caller sees null after any failure.
    if (copy) *copy = nullptr;
    if (!atom || !atom->get_parent_netlist() || atom->is_hierarchical()) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::duplicate", true)) return false;
    CDB_ATOM_NETLIST* netlist = atom->get_parent_netlist();
    CDB_ATOM_NODE* dup = CDB_ATOM_FACTORY::copy_node(atom);
    if (!dup) return false;
    CDB_ATOM_MUTATOR::set_location(dup, 0, 0xFFFFFFFFu);
    // An atom with leaf name "u1" asks for "u1~DUP", and one without a name for "atom~DUP";
    // unique_name resolves clashes, for instance when the same atom is duplicated twice.
    std::string base = (atom->get_instance_name() ? atom->get_instance_name()->get_leaf_name() : "atom") + "~DUP";
    CDB_ATOM_MUTATOR::set_name(dup, unique_name(netlist, atom, base));
    CDB_ATOM_MUTATOR::add_atom(netlist, dup);
    for (CDB_ATOM_ITERM* t : atom->iterms()) {
        CDB_ATOM_ITERM* d = dup->get_iterm_slot(t->get_slot());
        // A pin has either a driver or a tie, so the driver is tried first; an open pin stays
        // open. Inversion, connection kind and usage are copied in all three cases.
        if (t->get_source())
            CDB_ATOM_MUTATOR::connect(t->get_source(), d);
        else if (t->is_tied())
            CDB_ATOM_MUTATOR::set_tie(d, t->get_tie());
        CDB_ATOM_MUTATOR::set_inverted(d, t->is_inverted());
        CDB_ATOM_MUTATOR::set_connection_kind(d, t->get_connection_kind());
        CDB_ATOM_MUTATOR::set_usage(d, t->get_usage());
    }
    for (CDB_ATOM_OTERM* t : atom->oterms()) CDB_ATOM_MUTATOR::set_usage(dup->get_oterm_slot(t->get_slot()), t->get_any_usage_as());
    note(dup);
    // Tells the environment about the new atom; m_env may be null, in which case only the
    // utility's own list records it.
    if (m_env) m_env->indicate_that_atom_netlist_is_modified(dup->get_id(), false, false);
    if (copy) *copy = dup;
    return true;
}

// Builds a lookup-table cell with all its data inputs present but unconnected and one
// combinational output. It goes into the netlist of `near`, or the utility's own when `near` is
// null or belongs to none. Returns null if that netlist is missing or not modifiable.
CDB_ATOM_LCELL_COMB* AMM_ATOM_MOD_UTILITY::create_comb_cell(const std::string& name, CDB_LUTMASK mask,
                                                            const CDB_ATOM_NODE* near)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::create_comb_cell", name, id_of(near));
    CDB_ATOM_NETLIST* netlist = near && near->get_parent_netlist() ? near->get_parent_netlist() : m_netlist;
    if (!netlist || !netlist->is_modifiable()) return nullptr;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::create_comb_cell", true)) return nullptr;
    auto* cell = static_cast<CDB_ATOM_LCELL_COMB*>(CDB_ATOM_FACTORY::create_node("lcell_comb", false));
    for (int k = 0; k < CDB_LUTMASK::max_num_inputs; ++k)
        CDB_ATOM_MUTATOR::create_iterm(cell, static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k), 0);
    CDB_ATOM_MUTATOR::create_oterm(cell, DB_OPORT_COMBOUT, 0);
    CDB_ATOM_MUTATOR::set_lutmask(cell, mask);
    CDB_ATOM_MUTATOR::set_bit(cell, CDB_BIT_FITTER_CREATED, true);
    CDB_ATOM_MUTATOR::set_name(cell, unique_name(netlist, near, name));
    CDB_ATOM_MUTATOR::add_atom(netlist, cell);
    note(cell);
    return cell;
}

// Accepts a single wysiwyg and type pair and needs `near` for the name. The journal call here
// covers only the rejected case, since the overload it forwards to journals the accepted one.
CDB_ATOM_LCELL_COMB* AMM_ATOM_MOD_UTILITY::create_comb_cell(CDB_WYSIWYG_TYPE wysiwyg, CDB_ATOM_TYPE type,
                                                            const CDB_ATOM_NODE* near, const std::string& suffix)
{
    if (wysiwyg != CDB_WYSIWYG_LCELL_COMB || type != CDB_ATOM_TYPE_LCELL_COMB || near == nullptr) {
        HOST::journal("AMM_ATOM_MOD_UTILITY::create_comb_cell", static_cast<int>(wysiwyg), static_cast<int>(type),
                      id_of(near), suffix);
        return nullptr;
    }
    const HDB_INSTANCE_NAME* name = near->get_instance_name();
    const std::string leaf = name ? name->get_leaf_name() : near->get_string_hpath();
    // A neighbour called "sum" with suffix "_a" gives "sum_a". The mask starts at 0, a
    // constant-zero function, until set_lutmask gives the cell its logic.
    return create_comb_cell(leaf + suffix, CDB_LUTMASK(0), near);
}

CDB_ATOM_NODE* AMM_ATOM_MOD_UTILITY::create_atom(const std::string& kind, const std::string& name, CDB_ATOM_NETLIST* netlist)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::create_atom", kind, name);
    // A null netlist means the one the utility was created for.
    if (!netlist) netlist = m_netlist;
    if (!netlist || !netlist->is_modifiable()) return nullptr;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::create_atom", true)) return nullptr;
    CDB_ATOM_NODE* atom = CDB_ATOM_FACTORY::create_node(kind, true);
    // The factory may return null for a kind; nothing has been named or added by then, so there is
    // nothing to undo.
    if (!atom) return nullptr;
    CDB_ATOM_MUTATOR::set_name(atom, unique_name(netlist, nullptr, name));
    CDB_ATOM_MUTATOR::add_atom(netlist, atom);
    note(atom);
    return atom;
}

CDB_ATOM_NODE* AMM_ATOM_MOD_UTILITY::create_atom(CDB_WYSIWYG_TYPE wysiwyg, CDB_ATOM_TYPE type, const std::string& name,
                                                 CDB_ATOM_NETLIST* netlist)
{
    // Only this pair maps to a kind string; anything else is journalled here and refused.
    if (wysiwyg != CDB_WYSIWYG_LCELL_COMB || type != CDB_ATOM_TYPE_LCELL_COMB) {
        HOST::journal("AMM_ATOM_MOD_UTILITY::create_atom", static_cast<int>(wysiwyg), static_cast<int>(type), name);
        return nullptr;
    }
    return create_atom("lcell_comb", name, netlist);
}

bool AMM_ATOM_MOD_UTILITY::set_lutmask(CDB_ATOM_NODE* atom, CDB_LUTMASK mask)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::set_lutmask", id_of(atom), mask.bits);
    // The type test also makes the static_cast below valid, since only a combinational cell
    // carries a mask.
    if (!atom || !atom->is_lcell_comb() || !editable(atom)) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::set_lutmask", true)) return false;
    CDB_ATOM_MUTATOR::set_lutmask(static_cast<CDB_ATOM_LCELL_COMB*>(atom), mask);
    note(atom);
    return true;
}

// Refuses hierarchy ports, and without disconnect_first refuses any atom that still has a fanin or
// fanout, so live logic is not cut by accident.
bool AMM_ATOM_MOD_UTILITY::delete_atom(CDB_ATOM_NODE* atom, bool disconnect_first)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::delete_atom", id_of(atom), disconnect_first);
    if (!editable(atom) || atom->is_hier_port()) return false;
    if (!disconnect_first && (atom->has_fanin() || atom->has_fanout())) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::delete_atom", true)) return false;
    // Drivers, sinks and the atom itself are noted before the removal, while the connections and
    // the ID can still be read.
    for (CDB_ATOM_ITERM* t : atom->iterms())
        if (t->get_source()) note(t->get_source()->get_my_node());
    for (CDB_ATOM_OTERM* t : atom->oterms())
        for (CDB_ATOM_ITERM* f = t->get_first_fanout(); f; f = f->get_next_fanout()) note(f->get_my_node());
    note(atom);
    CDB_ATOM_MUTATOR::remove_atom(atom);
    return true;
}

// True when two distinct atoms of one netlist compute the same thing: same definition, mode,
// parameters, mask or memory contents, and the same inputs. Names and outputs are not compared. An
// atom is not equivalent to itself, which keeps merge() from removing the atom it should keep.
bool AMM_ATOM_MOD_UTILITY::are_equivalent(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b)
{
    if (!a || !b || a == b || a->is_hierarchical() || b->is_hierarchical()) return false;
    if (a->get_definition() != b->get_definition() || a->get_parent_netlist() != b->get_parent_netlist()) return false;
    if (a->get_mode() != b->get_mode() || a->get_parameters() != b->get_parameters()) return false;
    if (a->is_lcell_comb() && static_cast<const CDB_ATOM_LCELL_COMB*>(a)->get_lutmask() !=
                                  static_cast<const CDB_ATOM_LCELL_COMB*>(b)->get_lutmask())
        return false;
    if ((a->is_ram() || a->is_lutram()) &&
        static_cast<const CDB_ATOM_RAM*>(a)->get_contents() != static_cast<const CDB_ATOM_RAM*>(b)->get_contents())
        return false;
    if (a->get_number_of_iterm_slots() != b->get_number_of_iterm_slots()) return false;
    // Inputs are compared slot by slot, not as a set: two AND cells fed by (a, b) and (b, a) count
    // as different although their logic agrees.
    for (uint32_t s = 0; s < a->get_number_of_iterm_slots(); ++s) {
        const CDB_ATOM_ITERM* x = a->get_iterm_slot(s);
        const CDB_ATOM_ITERM* y = b->get_iterm_slot(s);
        // A missing terminal and an unconnected one are treated alike, so a copy that lacks unused
        // pins still matches.
        bool xc = x && x->is_connected(), yc = y && y->is_connected();
        if (xc != yc) return false;
        if (!xc) continue;
        if (x->get_source() != y->get_source() || x->get_tie() != y->get_tie() || x->is_inverted() != y->is_inverted())
            return false;
    }
    return true;
}

// Moves all sinks of `candidate` to the matching outputs of `kept` and removes `candidate`.
// Everything is checked before the first change, so a refused merge leaves both atoms as they
// were.
bool AMM_ATOM_MOD_UTILITY::merge(CDB_ATOM_NODE* kept, CDB_ATOM_NODE* candidate)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::merge", id_of(kept), id_of(candidate));
    if (!editable(kept) || !editable(candidate) || !are_equivalent(kept, candidate)) return false;
    // Neither may feed the other: the merged atom would drive itself.
    for (CDB_ATOM_ITERM* t : kept->iterms())
        if (t->get_source() && t->get_source()->get_my_node() == candidate) return false;
    for (CDB_ATOM_ITERM* t : candidate->iterms())
        if (t->get_source() && t->get_source()->get_my_node() == kept) return false;
    if (!HOST::verdict("AMM_ATOM_MOD_UTILITY::merge", true)) return false;
    for (CDB_ATOM_OTERM* t : candidate->oterms()) {
        // Unused outputs are skipped, so `kept` gains no pins that nothing reads.
        if (!t->has_fanout()) continue;
        // Matched by port type and index, so each sink reads the same function from `kept` as it
        // did from `candidate`.
        CDB_ATOM_OTERM* to = CDB_ATOM_MUTATOR::create_oterm(kept, t->get_port_type(), t->get_port_index());
        std::vector<CDB_ATOM_ITERM*> sinks;
        for (CDB_ATOM_ITERM* f = t->get_first_fanout(); f; f = f->get_next_fanout()) sinks.push_back(f);
        // Walks the copied list, because each connect takes the sink out of the chain that was
        // just read.
        for (CDB_ATOM_ITERM* f : sinks) {
            CDB_ATOM_MUTATOR::connect(to, f);
            note(f->get_my_node());
        }
    }
    note(kept);
    note(candidate);
    // Last, once its sinks have moved and its ID has been noted.
    CDB_ATOM_MUTATOR::remove_atom(candidate);
    return true;
}

bool iterms_are_from_different_but_equivalent_registers(const CDB_ATOM_NODE* a1, const CDB_ATOM_NODE* a2,
                                                        const CDB_ATOM_ITERM* t1, const CDB_ATOM_ITERM* t2)
{
    (void)a1;
    (void)a2;
    // A different inversion means the two pins see opposite values even from equivalent registers.
    if (!t1 || !t2 || t1->is_inverted() != t2->is_inverted()) return false;
    const CDB_ATOM_OTERM* s1 = t1->get_source(CDB_TRAVERSE::FLATTEN);
    const CDB_ATOM_OTERM* s2 = t2->get_source(CDB_TRAVERSE::FLATTEN);
    // One shared driver gives false, as the question is about different registers; so does a pin
    // without a driver.
    if (!s1 || !s2 || s1 == s2) return false;
    // Both pins must read the same output of their registers, or equivalent registers could still
    // deliver different signals.
    if (s1->get_port_type() != s2->get_port_type() || s1->get_port_index() != s2->get_port_index()) return false;
    const CDB_ATOM_NODE* r1 = s1->get_my_node();
    const CDB_ATOM_NODE* r2 = s2->get_my_node();
    if (!r1->is_ff() || !r2->is_ff()) return false;
    return AMM_ATOM_MOD_UTILITY::are_equivalent(r1, r2);
}

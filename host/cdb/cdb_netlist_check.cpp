// The netlist consistency check. It reads the netlist only through its
// public accessors and shares no code with the mutators.
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include "cdb_netlist_check.h"

namespace HOST {

namespace {

// Walks a netlist and gathers the broken rules it finds as lines of text, rather than stopping at
// the first. The fanout chains are indexed before the atoms are visited; each term is then
// compared with that index and with the links stored in it, so a connection is tested from both
// ends. Boxes lead into their child netlists, whose findings land in the same stream and the same
// flag. The index describes one netlist at a time, so it is set aside during a child and put back
// afterwards.
struct CHECK {
    std::ostringstream out;
    bool ok = true;
    // Each input term found on an output's fanout chain, with that output:
    // one walk per chain, so an input term is checked against its source in
    // constant time however large the net.
    std::unordered_map<const CDB_ATOM_ITERM*, const CDB_ATOM_OTERM*> chained;

    // A chain is walked at most one step past its count, so a cycle ends too.
    void index_chains(const CDB_ATOM_NETLIST& n)
    {
        // The map may be in a moved-from state here, because check_box moves it away before it
        // checks a child.
        chained.clear();
        chained.reserve(4 * n.get_atom_list().size());
        for (const CDB_ATOM_NODE* a : n.get_atom_list()) {
            if (!a) continue;
            for (uint32_t slot = 0; slot < a->get_number_of_oterm_slots(); ++slot) {
                const CDB_ATOM_OTERM* o = a->get_oterm_slot(slot);
                if (!o) continue;
                uint32_t steps = 0;
                // With a stored count of 2, steps runs 0, 1, 2, so at most three terms are
                // visited. emplace keeps the first output seen for a term, so a second chain
                // holding the same term does not replace it.
                for (const CDB_ATOM_ITERM* f = o->get_first_fanout(); f && steps <= o->get_number_of_local_fanouts();
                     f = f->get_next_fanout(), ++steps)
                    chained.emplace(f, o);
            }
        }
    }

    // Sets the failure flag together with handing out the stream, so a report always changes the
    // result. The caller ends the line itself.
    std::ostringstream& problem()
    {
        ok = false;
        return out;
    }

    static std::string who(const CDB_ATOM_NODE* a)
    {
        std::ostringstream s;
        s << "atom " << a->get_id() << " '" << a->get_string_hpath() << "'";
        return s.str();
    }

    void check_iterm(const CDB_ATOM_NETLIST& n, const CDB_ATOM_NODE* a, const CDB_ATOM_ITERM* t, uint32_t slot)
    {
        if (t->get_my_node() != a) problem() << who(a) << ": input slot " << slot << " holds another atom's term\n";
        if (t->get_slot() != slot) problem() << who(a) << ": input slot " << slot << " holds a term of slot " << t->get_slot() << "\n";
        // An ordinary atom's definition maps the slot to a port and index; a box is asked for the
        // term's index instead. The null test on the definition comes first, before its type is
        // read.
        if (!a->is_box()) {
            uint16_t index = 0;
            const CDB_ATOM_PORT_DEF* d = a->get_definition()->input_at(slot, &index);
            if (!d || d->type != t->get_port_type() || index != t->get_port_index())
                problem() << who(a) << ": input slot " << slot << " does not match its port\n";
        } else if (static_cast<const CDB_ATOM_BLACKBOX*>(a)->get_index(t) != t->get_port_index()) {
            problem() << who(a) << ": box input slot " << slot << " does not match its port index\n";
        }
        const CDB_ATOM_OTERM* s = t->get_source();
        if (s && t->is_tied()) problem() << who(a) << ": input slot " << slot << " is tied and driven\n";
        // A term without a driver must be on no chain, so leftover links are reported. The return
        // keeps the lines below from following a null source.
        if (!s) {
            if (t->get_next_fanout() || t->get_prev_fanout())
                problem() << who(a) << ": input slot " << slot << " has fanout links but no source\n";
            return;
        }
        if (s->get_my_node()->get_parent_netlist() != &n)
            problem() << who(a) << ": input slot " << slot << " is driven from another netlist\n";
        // A term absent from the index and one indexed under another output give the same message.
        auto it = chained.find(t);
        if (it == chained.end() || it->second != s) problem() << who(a) << ": input slot " << slot << " is missing from its source's fanout chain\n";
    }

    // Tests the driver's side: check_iterm asks whether an input's source lists it, this asks
    // whether each listed input names this output. Either link can be wrong while the other is
    // right.
    void check_oterm(const CDB_ATOM_NETLIST& n, const CDB_ATOM_NODE* a, const CDB_ATOM_OTERM* t, uint32_t slot)
    {
        if (t->get_my_node() != a) problem() << who(a) << ": output slot " << slot << " holds another atom's term\n";
        if (t->get_slot() != slot) problem() << who(a) << ": output slot " << slot << " holds a term of slot " << t->get_slot() << "\n";
        if (!a->is_box()) {
            uint16_t index = 0;
            const CDB_ATOM_PORT_DEF* d = a->get_definition()->output_at(slot, &index);
            if (!d || d->type != t->get_port_type() || index != t->get_port_index())
                problem() << who(a) << ": output slot " << slot << " does not match its port\n";
        }
        // A chain that ends within one step past its count has no cycle: only
        // a longer one needs the set of terms seen.
        uint32_t steps = 0;
        // With a stored count of 3 this moves at most four links. Chains of three or four terms
        // reach null and need no set; one of five does not, so the set is used even if there is no
        // cycle. A cycle never reaches null, so it always gets the set.
        const CDB_ATOM_ITERM* end = t->get_first_fanout();
        for (; end && steps <= t->get_number_of_local_fanouts(); end = end->get_next_fanout()) ++steps;
        const bool may_cycle = end != nullptr;
        uint32_t count = 0;
        const CDB_ATOM_ITERM* prev = nullptr;
        std::unordered_set<const CDB_ATOM_ITERM*> seen;
        for (const CDB_ATOM_ITERM* f = t->get_first_fanout(); f; f = f->get_next_fanout()) {
            // The repeated term is left out of count and prev, so the tests after the loop run on
            // the distinct terms.
            if (may_cycle && !seen.insert(f).second) {
                problem() << who(a) << ": output slot " << slot << " has a fanout chain with a cycle\n";
                break;
            }
            ++count;
            if (f->get_source() != t)
                problem() << who(a) << ": output slot " << slot << " has a fanout whose source is elsewhere\n";
            // prev is null at the first term, so the head of a chain must have no backward link.
            if (f->get_prev_fanout() != prev)
                problem() << who(a) << ": output slot " << slot << " has a broken backward link\n";
            if (f->get_my_node()->get_parent_netlist() != &n)
                problem() << who(a) << ": output slot " << slot << " drives a term of another netlist\n";
            if (f->get_my_node()->get_iterm_slot(f->get_slot()) != f)
                problem() << who(a) << ": output slot " << slot << " drives a term that is not in its atom\n";
            prev = f;
        }
        // On an empty chain prev is still null, so the last fanout must be null and the stored
        // count 0.
        if (t->get_last_fanout() != prev) problem() << who(a) << ": output slot " << slot << " has a wrong last fanout\n";
        if (count != t->get_number_of_local_fanouts())
            problem() << who(a) << ": output slot " << slot << " counts " << t->get_number_of_local_fanouts() << " fanouts but has " << count << "\n";
    }

    // A box with no child netlist passes. Otherwise each port needs a boundary atom inside the
    // child that names this box, the same port number and the same direction, and the box must
    // hold the matching term.
    void check_box(const CDB_ATOM_BLACKBOX* box, bool recurse)
    {
        const CDB_ATOM_NETLIST* child = box->get_child_netlist();
        if (!child) return;
        if (child->get_owner() != box) problem() << who(box) << ": child netlist names another owner\n";
        for (uint32_t i = 0; i < box->get_number_of_ports(); ++i) {
            const CDB_ATOM_BLACKBOX::PORT& p = box->get_port(i);
            const CDB_ATOM_HIER_PORT* hp = p.inner;
            if (!hp) {
                problem() << who(box) << ": port " << i << " has no boundary atom\n";
                continue;
            }
            if (hp->get_parent_netlist() != child || hp->get_box() != box || hp->get_box_port_index() != i ||
                hp->is_box_input() != p.is_input)
                problem() << who(box) << ": port " << i << " and its boundary atom disagree\n";
            bool term_ok = p.is_input ? box->get_input_term_by_type(DB_IPORT_BOX_IN, static_cast<uint16_t>(i)) != nullptr
                                      : box->get_output_term_by_type(DB_OPORT_BOX_OUT, static_cast<uint16_t>(i)) != nullptr;
            if (!term_ok) problem() << who(box) << ": port " << i << " has no term\n";
        }
        // The loop above starts from the ports; this one starts from the child's atoms, to catch a
        // boundary atom that no port of this box points to.
        for (const CDB_ATOM_NODE* a : child->get_atom_list())
            if (a && a->is_hier_port() && static_cast<const CDB_ATOM_HIER_PORT*>(a)->get_box() != box)
                problem() << who(a) << ": boundary atom of another box\n";
        // Without recurse the box and its boundary are still checked; the child's own terms and
        // nested boxes are not.
        if (!recurse) return;
        auto outer = std::move(chained);   // the child's chains replace this netlist's while it is checked
        check(*child, recurse);
        // The loop over the outer netlist's atoms is still running and looks its later inputs up
        // here; without the restore they would be reported as missing from their chains.
        chained = std::move(outer);
    }

    void check(const CDB_ATOM_NETLIST& n, bool recurse)
    {
        // The set is local to the call, so an id may appear again in a child netlist but not twice
        // in one.
        std::unordered_set<uint32_t> ids(2 * n.get_atom_list().size());
        // This must precede the loop, since an input may be driven by an atom later in the list.
        index_chains(n);
        for (const CDB_ATOM_NODE* a : n.get_atom_list()) {
            if (!a) {
                problem() << "netlist holds a null atom\n";
                continue;
            }
            if (a->get_parent_netlist() != &n) problem() << who(a) << ": names another netlist\n";
            if (!ids.insert(a->get_id()).second) problem() << who(a) << ": id is used twice\n";
            if (n.get_atom_by_id(a->get_id()) != a) problem() << who(a) << ": id does not map to it\n";
            for (uint32_t s = 0; s < a->get_number_of_iterm_slots(); ++s)
                if (const CDB_ATOM_ITERM* t = a->get_iterm_slot(s)) check_iterm(n, a, t, s);
            for (uint32_t s = 0; s < a->get_number_of_oterm_slots(); ++s)
                if (const CDB_ATOM_OTERM* t = a->get_oterm_slot(s)) check_oterm(n, a, t, s);
            if (a->is_box()) check_box(static_cast<const CDB_ATOM_BLACKBOX*>(a), recurse);
        }
        if (n.get_view_list().empty()) return;
        // View entries are compared by address and not dereferenced, as the atom behind one may be
        // gone; the message therefore names no atom.
        const std::unordered_set<const CDB_ATOM_NODE*> atoms(n.get_atom_list().begin(), n.get_atom_list().end());
        for (const CDB_ATOM_NODE* a : n.get_view_list())
            if (!atoms.count(a)) problem() << "frozen view holds an atom that the netlist lost\n";
    }
};

} // namespace

bool cdb_check_netlist(const CDB_ATOM_NETLIST& netlist, std::string* problems, bool recurse)
{
    CHECK c;
    c.check(netlist, recurse);
    if (problems) *problems += c.out.str();
    return c.ok;
}

} // namespace HOST

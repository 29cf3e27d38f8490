// Canonical netlist text and name lookups.
#include <sstream>
#include "cdb_atom_factory.h"
#include "cdb_netlist_dump.h"

namespace HOST {

namespace {

// Turns a netlist into line-based text and finds atoms and terms by their path. The dump follows
// the stored order of atoms, slots and fanouts and descends into each box's child, indented two
// spaces per level. A connection is written as path and slot, with the atom id in front when ids
// are wanted: id 7, path p, slot 3 gives 7:p.3. The single lookups walk the flattened netlist on
// each call, while the name index walks it once and answers from its maps.
std::string term_ref(const CDB_ATOM_NODE* a, uint32_t slot, bool with_ids)
{
    std::ostringstream s;
    if (with_ids) s << a->get_id() << ':';
    s << a->get_string_hpath() << '.' << slot;
    return s.str();
}

// Leaving ids out lets two netlists that differ only in their numbering give the same text. The
// order still counts: the same atoms listed in another order give different text.
void dump(std::ostringstream& out, const CDB_ATOM_NETLIST& n, int depth, bool with_ids)
{
    std::string pad(static_cast<size_t>(depth) * 2, ' ');
    out << pad << "netlist modifiable=" << n.is_modifiable() << " atoms=" << n.get_atom_list().size()
        << " view=" << n.get_view_list().size() << '\n';
    for (const CDB_ATOM_NODE* a : n.get_atom_list()) {
        out << pad << "atom ";
        if (with_ids) out << a->get_id() << ' ';
        out << CDB_ATOM_FACTORY::get_kind_name(a) << " '" << a->get_string_hpath() << "' mode=" << a->get_mode()
            << " bits=" << a->get_bits() << " loc=" << a->get_location_element() << '/' << a->get_location_index()
            << " xy=" << a->get_x() << ',' << a->get_y();
        // The stream stays in hexadecimal until told otherwise, so std::dec is needed to keep the
        // contents, slots and counts that follow in decimal.
        if (a->is_lcell_comb()) out << " mask=" << std::hex << static_cast<const CDB_ATOM_LCELL_COMB*>(a)->get_lutmask().bits << std::dec;
        if (a->is_ram() || a->is_lutram()) {
            out << " contents=";
            for (uint64_t w : static_cast<const CDB_ATOM_RAM*>(a)->get_contents()) out << w << ';';
        }
        out << '\n';
        // The key is a pair of parameter kind and number, so one number can occur under several
        // kinds. Both the numeric and the text value are written, whichever the parameter uses.
        for (const auto& p : a->get_parameters())
            out << pad << "  param " << int(p.first.first) << '/' << p.first.second << '=' << p.second.number << ",'"
                << p.second.text << "'\n";
        for (const auto& m : a->get_metadata()) out << pad << "  meta " << m.first.cname() << '=' << m.second.cname() << '\n';
        for (const auto& m : a->get_term_mappings()) out << pad << "  map " << m.first << '=' << m.second.cname() << '\n';
        for (uint32_t s = 0; s < a->get_number_of_iterm_slots(); ++s) {
            const CDB_ATOM_ITERM* t = a->get_iterm_slot(s);
            if (!t) continue;
            out << pad << "  in " << s << ' ' << cdb_input_port_type_name(t->get_port_type()) << '[' << t->get_port_index()
                << "] ";
            // The driver is looked at first, so a term that is both driven and tied shows only its
            // driver.
            if (const CDB_ATOM_OTERM* src = t->get_source())
                out << "<- " << term_ref(src->get_my_node(), src->get_slot(), with_ids);
            else if (t->is_tied())
                out << (t->is_tied_to_vcc() ? "vcc" : "gnd");
            else
                out << "open";
            out << " inv=" << t->is_inverted() << " kind=" << int(t->get_connection_kind()) << " usage=" << t->get_usage()
                << " may_open=" << t->may_stay_unconnected() << '\n';
        }
        for (uint32_t s = 0; s < a->get_number_of_oterm_slots(); ++s) {
            const CDB_ATOM_OTERM* t = a->get_oterm_slot(s);
            if (!t) continue;
            out << pad << "  out " << s << ' ' << cdb_output_port_type_name(t->get_port_type()) << '['
                << t->get_port_index() << "] name='" << t->get_string_hpath() << "' usage=" << t->get_any_usage_as()
                << " ->";
            // Fanouts appear in chain order, so the same connections linked in a different order
            // change this line.
            for (const CDB_ATOM_ITERM* f = t->get_first_fanout(); f; f = f->get_next_fanout())
                out << ' ' << term_ref(f->get_my_node(), f->get_slot(), with_ids);
            out << '\n';
        }
        if (a->is_box()) {
            auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(a);
            for (uint32_t i = 0; i < box->get_number_of_ports(); ++i)
                out << pad << "  port " << i << ' ' << box->get_port(i).name.cname() << (box->get_port(i).is_input ? " in" : " out") << '\n';
            if (box->get_child_netlist())
                dump(out, *box->get_child_netlist(), depth + 1, with_ids);
            else
                out << pad << "  no child\n";
        }
    }
    // The view comes last, by path only, even when ids are asked for.
    for (const CDB_ATOM_NODE* a : n.get_view_list()) out << pad << "view " << a->get_string_hpath() << '\n';
}

} // namespace

std::string cdb_dump_netlist(const CDB_ATOM_NETLIST& netlist, bool with_ids)
{
    std::ostringstream out;
    dump(out, netlist, 0, with_ids);
    return out.str();
}

CDB_ATOM_NODE* cdb_find_atom_by_name(CDB_ATOM_NETLIST& netlist, const std::string& path)
{
    // Atoms without an instance name are skipped before their path is built, and the first match
    // in traversal order wins. Every call repeats the walk, so CDB_NAME_INDEX suits many lookups
    // better.
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (a->get_instance_name() && a->get_string_hpath() == path) return a;
    return nullptr;
}

CDB_ATOM_ITERM* cdb_find_iterm_by_name(CDB_ATOM_NETLIST& netlist, const std::string& path, const std::string& port,
                                       uint16_t index)
{
    CDB_ATOM_NODE* a = cdb_find_atom_by_name(netlist, path);
    // Null means either that no atom has the path or that the atom has no such input; the caller
    // cannot tell which.
    return a ? a->find_input_term(port.c_str(), index) : nullptr;
}

CDB_ATOM_OTERM* cdb_find_oterm_by_name(CDB_ATOM_NETLIST& netlist, const std::string& path, const std::string& port,
                                       uint16_t index)
{
    CDB_ATOM_NODE* a = cdb_find_atom_by_name(netlist, path);
    return a ? a->find_output_term(port.c_str(), index) : nullptr;
}

// The maps hold plain pointers taken at construction, so atoms added or renamed later are not
// seen, and the index must not be used for atoms that have since been deleted. Outputs are keyed
// by their own path, not by atom path and port as in cdb_find_oterm_by_name, and those without an
// instance name are left out.
CDB_NAME_INDEX::CDB_NAME_INDEX(CDB_ATOM_NETLIST& netlist)
{
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        if (a->get_instance_name()) m_atoms.emplace(a->get_string_hpath(), a);
        for (CDB_ATOM_OTERM* o : a->oterms())
            if (o->get_instance_name()) m_oterms.emplace(o->get_string_hpath(), o);
    }
}

CDB_ATOM_NODE* CDB_NAME_INDEX::find_atom(const std::string& path) const
{
    auto it = m_atoms.find(path);
    return it == m_atoms.end() ? nullptr : it->second;
}

// Gives null for an output that had no instance name when the index was built, even though its
// atom may be found.
CDB_ATOM_OTERM* CDB_NAME_INDEX::find_oterm(const std::string& path) const
{
    auto it = m_oterms.find(path);
    return it == m_oterms.end() ? nullptr : it->second;
}

} // namespace HOST

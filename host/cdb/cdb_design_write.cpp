// Writing the host's design format: every atom with its terms, data and
// names, nested black-box netlists, clocks, assignments and the routing
// the design carries.
#include <cstdio>
#include <utility>
#include "cdb/cdb_design_format.h"
#include "cdb/cdb_json_stream.h"
#include "cdb/cdb_routing_json.h"
#include "cdb_atom_factory.h"
#include "cga_interface.h"
#include "gen/gen_write_aside.h"
#include "gen/host_journal.h"

namespace HOST {

using DESIGN_FILE::FORMAT_TAG;
using DESIGN_FILE::FORMAT_VERSION;

namespace {

// Written once for both outputs (JSON_STREAM, JSON_TREE); every object's
// keys in byte order.
template <class OUT>
void write_netlist(OUT& o, const CDB_ATOM_NETLIST& n)
{
    // Many keys are left out when they hold the default, such as zero bits, no inversion or a
    // usage equal to the type. A new key has to go in at its sorted place, as "may_open" sits
    // between "kind" and "slot".
    o.begin_object();
    o.key("atoms");
    o.begin_array();
    for (const CDB_ATOM_NODE* a : n.get_atom_list()) {
        o.begin_object();
        if (a->get_bits()) {
            o.key("bits");
            o.value(a->get_bits());
        }
        // Null for atoms that are not boxes; the port list further down uses it again.
        const CDB_ATOM_BLACKBOX* box = a->is_box() ? static_cast<const CDB_ATOM_BLACKBOX*>(a) : nullptr;
        if (box && box->get_child_netlist()) {
            o.key("child");
            // The recursion follows the nesting of boxes, and the child netlist is written in full
            // inside its box.
            write_netlist(o, *box->get_child_netlist());
        }
        // The kind test comes first because the cast to CDB_ATOM_RAM is meant for these kinds
        // alone. Empty contents write no key.
        if ((a->is_ram() || a->is_lutram()) && !static_cast<const CDB_ATOM_RAM*>(a)->get_contents().empty()) {
            o.key("contents");
            o.begin_array();
            for (uint64_t w : static_cast<const CDB_ATOM_RAM*>(a)->get_contents()) o.value(w);
            o.end_array();
        }
        o.key("id");
        o.value(a->get_id());
        bool any = false;
        for (const CDB_ATOM_ITERM* t : a->citerms()) {
            // The array is opened at the first terminal, so an atom without inputs has no "inputs"
            // key. `any` also tells whether there is an array to close.
            if (!any) {
                o.key("inputs");
                o.begin_array();
                any = true;
            }
            // An input does not name its driver; the link is written once, in the "fanout" of the
            // driving output.
            o.begin_object();
            o.key("index");
            o.value(t->get_port_index());
            if (t->is_inverted()) {
                o.key("inverted");
                o.value(true);
            }
            if (t->get_connection_kind()) {
                o.key("kind");
                o.value(t->get_connection_kind());
            }
            if (t->may_stay_unconnected()) {
                o.key("may_open");
                o.value(true);
            }
            o.key("slot");
            o.value(t->get_slot());
            if (t->is_tied()) {
                o.key("tie");
                o.value(t->is_tied_to_vcc() ? "vcc" : "gnd");
            }
            o.key("type");
            o.value(t->get_port_type());
            if (t->get_usage() != t->get_port_type()) {
                o.key("usage");
                o.value(t->get_usage());
            }
            o.end_object();
        }
        if (any) o.end_array();
        o.key("kind");
        o.value(CDB_ATOM_FACTORY::get_kind_name(a));
        // An atom that is not placed but has a location index is still written. With the index at
        // 0xFFFFFFFF and no placement, the key is left out.
        if (a->is_placed() || a->get_location_index() != 0xFFFFFFFFu) {
            o.key("location");
            o.begin_array();
            o.value(a->get_location_element());
            o.value(a->get_location_index());
            o.end_array();
        }
        if (!a->get_term_mappings().empty()) {
            o.key("mappings");
            o.begin_array();
            for (const auto& m : a->get_term_mappings()) {
                o.begin_array();
                o.value(m.first);
                o.value(m.second.get_full_name());
                o.end_array();
            }
            o.end_array();
        }
        if (a->is_lcell_comb()) {
            // Room for 16 hex digits and the terminating zero. The width is fixed, so a mask of
            // 0x8 is written as "0000000000000008".
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx",
                          static_cast<unsigned long long>(static_cast<const CDB_ATOM_LCELL_COMB*>(a)->get_lutmask().bits));
            o.key("mask");
            // The cast passes a C string pointer and not an array of 17 characters.
            o.value(static_cast<const char*>(hex));
        }
        if (!a->get_metadata().empty()) {
            o.key("metadata");
            o.begin_array();
            for (const auto& m : a->get_metadata()) {
                o.begin_array();
                o.value(m.first.get_full_name());
                o.value(m.second.get_full_name());
                o.end_array();
            }
            o.end_array();
        }
        if (a->get_mode()) {
            o.key("mode");
            o.value(a->get_mode());
        }
        if (a->get_instance_name()) {
            o.key("name");
            o.value(a->get_string_hpath());
        }
        // Cleared for its second use. Otherwise an atom with inputs would write its outputs
        // without the key and the opening bracket.
        any = false;
        for (const CDB_ATOM_OTERM* t : a->coterms()) {
            if (!any) {
                o.key("outputs");
                o.begin_array();
                any = true;
            }
            o.begin_object();
            if (t->has_fanout()) {
                o.key("fanout");
                o.begin_array();
                // Each entry is a pair of atom id and slot: [12, 3] is the input in slot 3 of atom
                // 12. The pairs follow the order of the fanout list.
                for (const CDB_ATOM_ITERM* s = t->get_first_fanout(); s; s = s->get_next_fanout()) {
                    o.begin_array();
                    o.value(s->get_my_node()->get_id());
                    o.value(s->get_slot());
                    o.end_array();
                }
                o.end_array();
            }
            o.key("index");
            o.value(t->get_port_index());
            // Names are compared by address. An output that shares its atom's name object writes
            // none, as happens for a cell named after its output net.
            if (t->get_instance_name() && t->get_instance_name() != a->get_instance_name()) {
                o.key("name");
                o.value(t->get_string_hpath());
            }
            o.key("slot");
            o.value(t->get_slot());
            o.key("type");
            o.value(t->get_port_type());
            if (t->get_any_usage_as() != t->get_port_type()) {
                o.key("usage");
                o.value(t->get_any_usage_as());
            }
            o.end_object();
        }
        if (any) o.end_array();
        if (!a->get_parameters().empty()) {
            o.key("params");
            o.begin_array();
            for (const auto& p : a->get_parameters()) {
                // The map's key is the pair of kind and id. A parameter that holds 0 and no text
                // still gets an entry with these two, which tells it apart from one that was not
                // set.
                o.begin_object();
                o.key("id");
                o.value(p.first.second);
                o.key("kind");
                o.value(cga_param_kind_name(static_cast<CGA_PARAM_KIND>(p.first.first)));
                if (!p.second.text.empty()) {
                    o.key("text");
                    o.value(p.second.text);
                }
                if (p.second.number) {
                    o.key("value");
                    o.value(p.second.number);
                }
                o.end_object();
            }
            o.end_array();
        }
        if (a->is_hier_port()) {
            o.key("port");
            o.value(static_cast<const CDB_ATOM_HIER_PORT*>(a)->get_box_port_index());
        }
        // Written for a box even when it has no ports, as an empty array. A port's place in the
        // array is its index.
        if (box) {
            o.key("ports");
            o.begin_array();
            for (uint32_t i = 0; i < box->get_number_of_ports(); ++i) {
                o.begin_object();
                o.key("dir");
                o.value(box->get_port(i).is_input ? "in" : "out");
                o.key("name");
                o.value(box->get_port(i).name.cname());
                o.end_object();
            }
            o.end_array();
        }
        // -1 in both coordinates means that there is no position. If just one of them differs,
        // both are written.
        if (a->get_x() != -1.0f || a->get_y() != -1.0f) {
            o.key("xy");
            o.begin_array();
            o.value(a->get_x());
            o.value(a->get_y());
            o.end_array();
        }
        o.end_object();
    }
    o.end_array();
    // Modifiable is the default, so the key appears only with the value false. It applies to this
    // netlist; a child netlist writes its own.
    if (!n.is_modifiable()) {
        o.key("modifiable");
        o.value(false);
    }
    o.end_object();
}

template <class OUT>
void write_strings(OUT& o, const std::vector<std::string>& list)
{
    // An empty list gives []. Callers that want no key in that case test the list before calling.
    o.begin_array();
    for (const std::string& s : list) o.value(s);
    o.end_array();
}

// `routing`, when given, is written in place of the design's own routing:
// a fitted design's routing is the bulk of the file.
template <class OUT>
void write_design(OUT& o, const DESIGN_DATA& design, const CDB_RE_ROUTING* routing)
{
    o.begin_object();
    // The assignments and the clocks are written even when empty, unlike the optional lists
    // between and after them.
    o.key("assignments");
    o.begin_array();
    for (const DESIGN_ASSIGNMENT& a : design.assignments) {
        o.begin_object();
        if (!a.instance.empty()) {
            o.key("instance");
            o.value(a.instance);
        }
        o.key("name");
        o.value(a.name);
        o.key("value");
        o.value(a.value);
        o.end_object();
    }
    o.end_array();
    if (!design.blackboxed_partitions.empty()) {
        o.key("blackboxed_partitions");
        write_strings(o, design.blackboxed_partitions);
    }
    // This key comes before "clocks" because '_' sorts before 's' in byte order.
    if (!design.clock_routing_partitions.empty()) {
        o.key("clock_routing_partitions");
        write_strings(o, design.clock_routing_partitions);
    }
    o.key("clocks");
    o.begin_array();
    for (const DESIGN_CLOCK& c : design.clocks) {
        o.begin_object();
        o.key("name");
        o.value(c.name);
        o.key("period_ps");
        o.value(c.period_ps);
        if (!c.target.empty()) {
            o.key("target");
            o.value(c.target);
        }
        // Zero uncertainty is left out, while the period is written whatever its value.
        if (c.uncertainty_ps != 0) {
            o.key("uncertainty_ps");
            o.value(c.uncertainty_ps);
        }
        o.end_object();
    }
    o.end_array();
    o.key("format");
    o.value(FORMAT_TAG);
    if (!design.io_delays.empty()) {
        o.key("io_delays");
        o.begin_array();
        for (const DESIGN_IO_DELAY& io : design.io_delays) {
            o.begin_object();
            o.key("clock");
            o.value(io.clock);
            o.key("direction");
            o.value(io.output ? "output" : "input");
            o.key("max_ps");
            o.value(io.max_ps);
            o.key("min_ps");
            o.value(io.min_ps);
            o.key("port");
            o.value(io.port);
            o.end_object();
        }
        o.end_array();
    }
    if (!design.ip_instances.empty()) {
        o.key("ip_instances");
        o.begin_array();
        for (const auto& ip : design.ip_instances) {
            o.begin_object();
            o.key("instance");
            o.value(ip.first);
            o.key("ip");
            o.value(ip.second);
            o.end_object();
        }
        o.end_array();
    }
    o.key("name");
    o.value(design.name);
    o.key("netlist");
    if (design.netlist) {
        write_netlist(o, *design.netlist);
    } else {
        // A design without a netlist still gets the key, with an empty atom list, so "netlist" is
        // present in every design written.
        o.begin_object();
        o.key("atoms");
        o.begin_array();
        o.end_array();
        o.end_object();
    }
    if (!design.regions.empty()) {
        o.key("regions");
        o.begin_array();
        for (const DESIGN_REGION& r : design.regions) {
            o.begin_object();
            o.key("boxes");
            o.begin_array();
            // Each box is an array of four integers in their stored order, inside the region's
            // "boxes" array.
            for (const std::array<int, 4>& b : r.boxes) {
                o.begin_array();
                for (int v : b) o.value(v);
                o.end_array();
            }
            o.end_array();
            if (r.floating) {
                o.key("floating");
                o.value(true);
            }
            o.key("members");
            // A region's members are written even when there are none, as an empty array.
            write_strings(o, r.members);
            o.key("name");
            o.value(r.name);
            o.end_object();
        }
        o.end_array();
    }
    // The routing passed in wins over design.routing, so there is at most one "routing" key. With
    // neither, the key is absent.
    if (routing) {
        o.key("routing");
        write_routing(o, *routing);
    } else if (!design.routing.is_null()) {
        o.key("routing");
        // This routing is already a JSON value and is handed over as it stands.
        o.value_json(design.routing);
    }
    o.key("version");
    o.value(FORMAT_VERSION);
    o.end_object();
}

bool write_file(const std::string& path, const DESIGN_DATA& design, const CDB_RE_ROUTING* routing, std::string& error)
{
    // Journalled before the work starts, so the entry does not depend on whether the write
    // succeeds.
    journal("write_design_file", path);
    // The whole text is built in memory before write_file_aside is called, so an exception while
    // writing the design leaves the target file untouched. The price is memory for the full text.
    std::string text;
    JSON_STREAM o(text);
    write_design(o, design, routing);
    // The final newline is added to the text alone and is not part of the JSON value.
    text += '\n';
    return write_file_aside(path, text, error);
}

} // namespace

// Runs the same template as the file writers, so a key added there appears in both outputs. The
// routing is the one held in the design.
nlohmann::json design_to_json(const DESIGN_DATA& design)
{
    JSON_TREE o;
    write_design(o, design, nullptr);
    return o.take();
}

// Writes the routing held in design.routing, or no "routing" key if that is null.
bool write_design_file(const std::string& path, const DESIGN_DATA& design, std::string& error)
{
    return write_file(path, design, nullptr, error);
}

// For routing that exists as a CDB_RE_ROUTING: it is written directly, without being stored in the
// design as JSON first, and whatever design.routing holds is ignored.
bool write_design_file(const std::string& path, const DESIGN_DATA& design, const CDB_RE_ROUTING& routing, std::string& error)
{
    return write_file(path, design, &routing, error);
}

} // namespace HOST

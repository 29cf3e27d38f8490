// Writing the host's design format: every atom with its terms, data and
// names, nested black-box netlists, clocks, assignments and the routing
// the design carries.
#include <cstdio>
#include <utility>
#include "cdb/cdb_design_format.h"
#include "cdb_atom_factory.h"
#include "cga_interface.h"
#include "gen/gen_write_aside.h"
#include "gen/host_journal.h"

namespace HOST {

using json = nlohmann::json;
using DESIGN_FILE::FORMAT_TAG;
using DESIGN_FILE::FORMAT_VERSION;

namespace {

json netlist_to_json(const CDB_ATOM_NETLIST& n)
{
    json atoms = json::array();
    for (const CDB_ATOM_NODE* a : n.get_atom_list()) {
        json ja;
        ja["id"] = a->get_id();
        ja["kind"] = CDB_ATOM_FACTORY::get_kind_name(a);
        if (a->get_instance_name()) ja["name"] = a->get_string_hpath();
        if (a->is_hier_port()) ja["port"] = static_cast<const CDB_ATOM_HIER_PORT*>(a)->get_box_port_index();
        if (a->get_mode()) ja["mode"] = a->get_mode();
        if (a->get_bits()) ja["bits"] = a->get_bits();
        if (a->is_placed() || a->get_location_index() != 0xFFFFFFFFu) ja["location"] = {a->get_location_element(), a->get_location_index()};
        if (a->get_x() != -1.0f || a->get_y() != -1.0f) ja["xy"] = {a->get_x(), a->get_y()};
        if (a->is_lcell_comb()) {
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx",
                          static_cast<unsigned long long>(static_cast<const CDB_ATOM_LCELL_COMB*>(a)->get_lutmask().bits));
            ja["mask"] = hex;
        }
        if ((a->is_ram() || a->is_lutram()) && !static_cast<const CDB_ATOM_RAM*>(a)->get_contents().empty())
            ja["contents"] = static_cast<const CDB_ATOM_RAM*>(a)->get_contents();
        if (!a->get_parameters().empty()) {
            json ps = json::array();
            for (const auto& p : a->get_parameters()) {
                json jp = {{"kind", cga_param_kind_name(static_cast<CGA_PARAM_KIND>(p.first.first))}, {"id", p.first.second}};
                if (p.second.number) jp["value"] = p.second.number;
                if (!p.second.text.empty()) jp["text"] = p.second.text;
                ps.push_back(std::move(jp));
            }
            ja["params"] = std::move(ps);
        }
        if (!a->get_metadata().empty()) {
            json ms = json::array();
            for (const auto& m : a->get_metadata()) ms.push_back({m.first.get_full_name(), m.second.get_full_name()});
            ja["metadata"] = std::move(ms);
        }
        if (!a->get_term_mappings().empty()) {
            json ms = json::array();
            for (const auto& m : a->get_term_mappings()) ms.push_back({m.first, m.second.get_full_name()});
            ja["mappings"] = std::move(ms);
        }
        json ins = json::array();
        for (const CDB_ATOM_ITERM* t : a->citerms()) {
            json jt = {{"slot", t->get_slot()}, {"type", t->get_port_type()}, {"index", t->get_port_index()}};
            if (t->is_tied()) jt["tie"] = t->is_tied_to_vcc() ? "vcc" : "gnd";
            if (t->is_inverted()) jt["inverted"] = true;
            if (t->get_connection_kind()) jt["kind"] = t->get_connection_kind();
            if (t->get_usage() != t->get_port_type()) jt["usage"] = t->get_usage();
            if (t->may_stay_unconnected()) jt["may_open"] = true;
            ins.push_back(std::move(jt));
        }
        if (!ins.empty()) ja["inputs"] = std::move(ins);
        json outs = json::array();
        for (const CDB_ATOM_OTERM* t : a->coterms()) {
            json jt = {{"slot", t->get_slot()}, {"type", t->get_port_type()}, {"index", t->get_port_index()}};
            if (t->get_instance_name() && t->get_instance_name() != a->get_instance_name()) jt["name"] = t->get_string_hpath();
            if (t->get_any_usage_as() != t->get_port_type()) jt["usage"] = t->get_any_usage_as();
            if (t->has_fanout()) {
                json f = json::array();
                for (const CDB_ATOM_ITERM* s = t->get_first_fanout(); s; s = s->get_next_fanout())
                    f.push_back({s->get_my_node()->get_id(), s->get_slot()});
                jt["fanout"] = std::move(f);
            }
            outs.push_back(std::move(jt));
        }
        if (!outs.empty()) ja["outputs"] = std::move(outs);
        if (a->is_box()) {
            auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(a);
            json ps = json::array();
            for (uint32_t i = 0; i < box->get_number_of_ports(); ++i)
                ps.push_back({{"name", box->get_port(i).name.cname()}, {"dir", box->get_port(i).is_input ? "in" : "out"}});
            ja["ports"] = std::move(ps);
            if (box->get_child_netlist()) ja["child"] = netlist_to_json(*box->get_child_netlist());
        }
        atoms.push_back(std::move(ja));
    }
    // Moved in: an initializer list would copy the whole atom array.
    json jn = json::object();
    jn["atoms"] = std::move(atoms);
    if (!n.is_modifiable()) jn["modifiable"] = false;
    return jn;
}

} // namespace

namespace {

// `routing`, when given, is moved into the tree instead of copying the
// design's routing: a fitted design's routing is the bulk of the file.
json design_json(const DESIGN_DATA& design, json* routing)
{
    json root;
    root["format"] = FORMAT_TAG;
    root["version"] = FORMAT_VERSION;
    root["name"] = design.name;
    root["netlist"] = design.netlist ? netlist_to_json(*design.netlist) : json({{"atoms", json::array()}});
    json clocks = json::array();
    for (const DESIGN_CLOCK& c : design.clocks) {
        json jc = {{"name", c.name}, {"period_ps", c.period_ps}};
        if (!c.target.empty()) jc["target"] = c.target;
        if (c.uncertainty_ps != 0) jc["uncertainty_ps"] = c.uncertainty_ps;
        clocks.push_back(jc);
    }
    root["clocks"] = clocks;
    if (!design.io_delays.empty()) {
        json ios = json::array();
        for (const DESIGN_IO_DELAY& io : design.io_delays)
            ios.push_back({{"port", io.port}, {"clock", io.clock}, {"direction", io.output ? "output" : "input"},
                           {"max_ps", io.max_ps}, {"min_ps", io.min_ps}});
        root["io_delays"] = ios;
    }
    json as = json::array();
    for (const DESIGN_ASSIGNMENT& a : design.assignments) {
        json ja = {{"name", a.name}, {"value", a.value}};
        if (!a.instance.empty()) ja["instance"] = a.instance;
        as.push_back(ja);
    }
    root["assignments"] = as;
    if (routing && !routing->is_null())
        root["routing"] = std::move(*routing);
    else if (!design.routing.is_null())
        root["routing"] = design.routing;
    if (!design.blackboxed_partitions.empty()) root["blackboxed_partitions"] = design.blackboxed_partitions;
    if (!design.regions.empty()) {
        json rs = json::array();
        for (const DESIGN_REGION& r : design.regions) {
            json jr = {{"name", r.name}, {"boxes", r.boxes}, {"members", r.members}};
            if (r.floating) jr["floating"] = true;
            rs.push_back(jr);
        }
        root["regions"] = rs;
    }
    if (!design.clock_routing_partitions.empty()) root["clock_routing_partitions"] = design.clock_routing_partitions;
    if (!design.ip_instances.empty()) {
        json ips = json::array();
        for (const auto& ip : design.ip_instances) ips.push_back({{"instance", ip.first}, {"ip", ip.second}});
        root["ip_instances"] = ips;
    }
    return root;
}

} // namespace

nlohmann::json design_to_json(const DESIGN_DATA& design)
{
    return design_json(design, nullptr);
}

bool write_design_file(const std::string& path, const DESIGN_DATA& design, std::string& error)
{
    journal("write_design_file", path);
    return write_file_aside(path, design_json(design, nullptr).dump(1) + '\n', error);
}

bool write_design_file(const std::string& path, DESIGN_DATA&& design, std::string& error)
{
    journal("write_design_file", path);
    return write_file_aside(path, design_json(design, &design.routing).dump(1) + '\n', error);
}

} // namespace HOST

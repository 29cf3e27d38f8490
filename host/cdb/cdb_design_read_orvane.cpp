// The host's own design format (docs/design-format.md): atoms with their
// terms, parameters and names, nested black-box netlists, clocks,
// assignments and the routing of a fitted design, read into a fresh design.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "cdb/cdb_design_format.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cga_interface.h"

namespace HOST {
namespace DESIGN_FILE {

namespace {

using json = nlohmann::json;

// Symbols are written with their namespace ("NS::text") so they come back
// into the same namespace.
YSYM symbol_from_text(const std::string& full, const std::string& where)
{
    size_t sep = full.find("::");
    if (sep == std::string::npos) fail(where + ": symbol " + JSON_CHECKED::excerpt(json(full)) + " has no namespace (NS::text)");
    YSYM ns = YSYM::use_namespace(full.substr(0, sep).c_str());
    if (ns.is_null()) fail(where + ": symbol " + JSON_CHECKED::excerpt(json(full)) + " has an unknown namespace");
    return YSYM::use(ns, full.substr(sep + 2).c_str());
}

using namespace JSON_CHECKED;

constexpr long long U16 = 0xFFFF;
constexpr long long U32 = 0xFFFFFFFFLL;

struct ORVANE_READER {
    DESIGN_DATA& d;
    std::string label;
    uint32_t max_id = 0;

    struct PENDING {
        CDB_ATOM_OTERM* source;
        const json* fanout;
        std::string where;
    };

    // "atom 3 (id 7 'r')": its place in the list, then what it is.
    static std::string atom_text(size_t k, uint32_t id, const std::string& name)
    {
        std::string w = "atom " + std::to_string(k) + " (id " + std::to_string(id);
        if (!name.empty()) w += " '" + clip(name) + "'";
        return w + ")";
    }

    void read_netlist(const json& jn, CDB_ATOM_NETLIST& n, const std::string& where, CDB_ATOM_BLACKBOX* owner, int depth)
    {
        if (depth > MAX_BOX_NESTING)
            fail(label + ": black boxes nested deeper than " + std::to_string(MAX_BOX_NESTING) + " levels");
        const json& atoms = list(need(object(jn, where, "netlist"), "atoms", where), where, "atoms");
        std::unordered_map<uint32_t, CDB_ATOM_NODE*> by_id;
        std::vector<CDB_ATOM_NODE*> order;
        std::vector<PENDING> pending;
        for (size_t k = 0; k < atoms.size(); ++k) {
            const json& ja = atoms[k];
            const std::string at = where + ": atom " + std::to_string(k);
            object(ja, at, "");
            const uint32_t id = static_cast<uint32_t>(whole_at(ja, "id", at, 0, U32));
            const std::string name = text_or(ja, "name", "", at);
            const std::string atom_name = atom_text(k, id, name);
            const std::string aw = where + ": " + atom_name;
            const std::string kind = text_at(ja, "kind", aw);
            CDB_ATOM_NODE* atom = nullptr;
            if (kind == "hier_port") {
                const long long port = whole_at(ja, "port", aw, 0, U32);
                if (!owner || port >= owner->get_number_of_ports())
                    fail(aw + ": \"port\" " + std::to_string(port) + " is not a port of the black box");
                atom = owner->get_port(static_cast<uint32_t>(port)).inner;
            } else {
                atom = CDB_ATOM_FACTORY::create_node(kind, false);
                if (!atom) fail(aw + ": unknown atom kind " + excerpt(json(kind)));
                // The file's id first: the id a new atom is born with may be
                // one the file gave an atom read before.
                if (by_id.count(id) != 0) {
                    delete atom;
                    fail(aw + ": id " + std::to_string(id) + " is used twice");
                }
                CDB_ATOM_MUTATOR::set_id(atom, id);
                CDB_ATOM_MUTATOR::add_atom(&n, atom);
            }
            if (!by_id.emplace(id, atom).second || !CDB_ATOM_MUTATOR::set_id(atom, id)) fail(aw + ": id " + std::to_string(id) + " is used twice");
            if (id > max_id) max_id = id;
            order.push_back(atom);
            // A pin's assignments and messages name it.
            if (name.empty() && atom->is_io_pad()) fail(aw + ": a pin needs a name");
            if (!name.empty()) {
                HDB_INSTANCE_NAME* in = d.names->use_path(name);
                if (!in) fail(aw + ": \"name\" " + excerpt(json(name)) + " is not a hierarchical name (a|b|c)");
                CDB_ATOM_MUTATOR::set_name(atom, in);
            }
            read_data(ja, atom, aw);
            if (kind == "blackbox") read_box(ja, static_cast<CDB_ATOM_BLACKBOX*>(atom), aw, atom_name, depth);
            read_terms(ja, atom, aw, pending);
        }
        for (CDB_ATOM_NODE* a : order) CDB_ATOM_MUTATOR::move_to_end(a); // file order
        for (const PENDING& p : pending) {
            for (const json& f : list(*p.fanout, p.where, "fanout")) {
                if (!f.is_array() || f.size() != 2) bad(p.where, "fanout", f, "[atom id, input slot]");
                const uint32_t to = static_cast<uint32_t>(whole(f[0], p.where, "fanout", 0, U32));
                const uint32_t slot = static_cast<uint32_t>(whole(f[1], p.where, "fanout", 0, U32));
                auto it = by_id.find(to);
                if (it == by_id.end()) fail(p.where + ": fanout to unknown atom " + std::to_string(to));
                CDB_ATOM_ITERM* sink = it->second->get_iterm_slot(slot);
                if (!sink) fail(p.where + ": fanout to a missing input slot " + excerpt(f));
                if (sink->is_connected()) fail(p.where + ": input " + excerpt(f) + " has two drivers");
                if (sink->is_tied()) fail(p.where + ": input " + excerpt(f) + " is tied and driven");
                CDB_ATOM_MUTATOR::connect(p.source, sink);
            }
        }
        if (!flag_or(jn, "modifiable", true, where)) n.set_modifiable(false);
    }

    void read_data(const json& ja, CDB_ATOM_NODE* atom, const std::string& aw)
    {
        CDB_ATOM_MUTATOR::set_mode(atom, static_cast<DEV_PHYS_IMPL_ENUM>(whole_or(ja, "mode", 0, aw, 0, U16)));
        const uint64_t bits = has(ja, "bits") ? whole_u64(ja.at("bits"), aw, "bits") : 0;
        for (uint32_t b = 0; b < 64; ++b) {
            if (!((bits >> b) & 1u)) continue;
            if (!atom->bit_is_legal(b))
                fail(aw + ": \"bits\": bit " + std::to_string(b) + " is not legal for a " + CDB_ATOM_FACTORY::get_kind_name(atom));
            CDB_ATOM_MUTATOR::set_bit(atom, b, true);
        }
        if (has(ja, "location")) {
            const json& loc = ja.at("location");
            if (!loc.is_array() || loc.size() != 2) bad(aw, "location", loc, "[element, gid]");
            const long long element = whole(loc[0], aw, "location", 0, U16);
            const long long gid = whole(loc[1], aw, "location", 0, U32);
            CDB_ATOM_MUTATOR::set_location(atom, static_cast<uint16_t>(element), static_cast<uint32_t>(gid));
        }
        if (has(ja, "xy")) {
            const json& xy = ja.at("xy");
            if (!xy.is_array() || xy.size() != 2) bad(aw, "xy", xy, "[x, y]");
            const double x = real(xy[0], aw, "xy"), y = real(xy[1], aw, "xy");
            const double big = std::numeric_limits<float>::max();
            if (std::fabs(x) > big || std::fabs(y) > big) bad(aw, "xy", xy, "two coordinates of single precision");
            CDB_ATOM_MUTATOR::set_prior_xy(atom, static_cast<float>(x), static_cast<float>(y));
        }
        if (has(ja, "mask")) {
            if (!atom->is_lcell_comb()) fail(aw + ": only combinational cells have a \"mask\"");
            const std::string hex = text(ja.at("mask"), aw, "mask");
            char* end = nullptr;
            const unsigned long long m = std::strtoull(hex.c_str(), &end, 16);
            if (hex.empty() || hex.size() > 16 || *end || !std::isxdigit(static_cast<unsigned char>(hex[0])))
                bad(aw, "mask", ja.at("mask"), "a 64-bit hex number");
            CDB_ATOM_MUTATOR::set_lutmask(static_cast<CDB_ATOM_LCELL_COMB*>(atom), CDB_LUTMASK(m));
        }
        if (has(ja, "contents")) {
            if (!atom->is_ram() && !atom->is_lutram()) fail(aw + ": only memories have \"contents\"");
            std::vector<uint64_t> words;
            for (const json& w : list(ja.at("contents"), aw, "contents")) words.push_back(whole_u64(w, aw, "contents"));
            CDB_ATOM_MUTATOR::set_contents(static_cast<CDB_ATOM_RAM*>(atom), std::move(words));
        }
        if (has(ja, "params")) {
            for (const json& p : list(ja.at("params"), aw, "params")) {
                const std::string pw = aw + ": parameter";
                object(p, aw, "params");
                const std::string kind_name = text_at(p, "kind", pw);
                CGA_PARAM_KIND kind;
                if (!cga_param_kind_from_name(kind_name, &kind)) fail(pw + ": unknown parameter kind " + excerpt(json(kind_name)));
                const uint32_t id = static_cast<uint32_t>(whole_at(p, "id", pw, 0, U32));
                CDB_ATOM_PARAM_VALUE v;
                const std::string iw = pw + " " + kind_name + " " + std::to_string(id);
                v.number = whole_or(p, "value", 0, iw, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
                v.text = text_or(p, "text", "", iw);
                CDB_ATOM_MUTATOR::set_parameter(atom, kind, id, &v);
            }
        }
        if (has(ja, "metadata")) {
            for (const json& kv : list(ja.at("metadata"), aw, "metadata")) {
                if (!kv.is_array() || kv.size() != 2) bad(aw, "metadata", kv, "[key, value]");
                CDB_ATOM_MUTATOR::set_metadata(atom, symbol_from_text(text(kv[0], aw, "metadata"), aw),
                                               symbol_from_text(text(kv[1], aw, "metadata"), aw));
            }
        }
        if (has(ja, "mappings")) {
            for (const json& kv : list(ja.at("mappings"), aw, "mappings")) {
                if (!kv.is_array() || kv.size() != 2) bad(aw, "mappings", kv, "[term key, symbol]");
                CDB_ATOM_MUTATOR::set_term_mapping(atom, static_cast<uint32_t>(whole(kv[0], aw, "mappings", 0, U32)),
                                                   symbol_from_text(text(kv[1], aw, "mappings"), aw));
            }
        }
    }

    void read_box(const json& ja, CDB_ATOM_BLACKBOX* box, const std::string& aw, const std::string& atom_name, int depth)
    {
        if (has(ja, "ports"))
            for (const json& p : list(ja.at("ports"), aw, "ports")) {
                object(p, aw, "ports");
                const std::string name = text_at(p, "name", aw + ": port");
                const std::string pw = aw + ": port " + excerpt(json(name));
                const std::string dir = text_at(p, "dir", pw);
                if (dir != "in" && dir != "out") bad(pw, "dir", p.at("dir"), "\"in\" or \"out\"");
                if (CDB_ATOM_MUTATOR::add_box_port(box, YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, name), dir == "in") == CDB_NO_PORT)
                    fail(pw + ": is given twice");
            }
        if (!has(ja, "child")) {
            if (box->get_number_of_ports() != 0) fail(aw + ": a box with ports needs a child netlist");
            box->set_child_netlist(nullptr);
            return;
        }
        box->get_child_netlist()->set_namespace(d.names.get());
        // Inside a box, messages name the innermost box only: a deep
        // hierarchy would otherwise repeat itself in every message.
        read_netlist(ja.at("child"), *box->get_child_netlist(), label + ": inside black box " + atom_name, box, depth + 1);
    }

    static const json& term_list(const json& ja, const char* field, const std::string& aw)
    {
        static const json none = json::array();
        return has(ja, field) ? list(ja.at(field), aw, field) : none;
    }

    void read_terms(const json& ja, CDB_ATOM_NODE* atom, const std::string& aw, std::vector<PENDING>& pending)
    {
        bool fixed = atom->is_hierarchical(); // terms made with the box port
        for (const json& t : term_list(ja, "inputs", aw)) {
            object(t, aw, "inputs");
            const uint32_t slot = static_cast<uint32_t>(whole_at(t, "slot", aw + ": input", 0, U32));
            const std::string tw = aw + ": input slot " + std::to_string(slot);
            const auto type = static_cast<DB_INPUT_PORT_TYPE>(whole_at(t, "type", tw, 0, U16));
            const auto index = static_cast<uint16_t>(whole_at(t, "index", tw, 0, U16));
            CDB_ATOM_ITERM* term = fixed ? atom->get_iterm_slot(slot) : CDB_ATOM_MUTATOR::create_iterm(atom, type, index);
            if (!term || term->get_slot() != slot || term->get_port_type() != type)
                fail(tw + ": no such port on a " + CDB_ATOM_FACTORY::get_kind_name(atom) + " (type " + std::to_string(type) +
                     ", index " + std::to_string(index) + ")");
            const std::string tie = text_or(t, "tie", "", tw);
            if (tie == "vcc") CDB_ATOM_MUTATOR::set_tie(term, CDB_ATOM_ITERM::TIE_VCC);
            else if (tie == "gnd") CDB_ATOM_MUTATOR::set_tie(term, CDB_ATOM_ITERM::TIE_GND);
            else if (!tie.empty()) bad(tw, "tie", t.at("tie"), "\"vcc\" or \"gnd\"");
            CDB_ATOM_MUTATOR::set_inverted(term, flag_or(t, "inverted", false, tw));
            CDB_ATOM_MUTATOR::set_connection_kind(term, static_cast<uint8_t>(whole_or(t, "kind", 0, tw, 0, 31)));
            CDB_ATOM_MUTATOR::set_usage(term, static_cast<DB_INPUT_PORT_TYPE>(whole_or(t, "usage", type, tw, 0, U16)));
            CDB_ATOM_MUTATOR::set_may_stay_unconnected(term, flag_or(t, "may_open", false, tw));
        }
        for (const json& t : term_list(ja, "outputs", aw)) {
            object(t, aw, "outputs");
            const uint32_t slot = static_cast<uint32_t>(whole_at(t, "slot", aw + ": output", 0, U32));
            const std::string tw = aw + ": output slot " + std::to_string(slot);
            const auto type = static_cast<DB_OUTPUT_PORT_TYPE>(whole_at(t, "type", tw, 0, U16));
            const auto index = static_cast<uint16_t>(whole_at(t, "index", tw, 0, U16));
            CDB_ATOM_OTERM* term = fixed ? atom->get_oterm_slot(slot) : CDB_ATOM_MUTATOR::create_oterm(atom, type, index);
            if (!term || term->get_slot() != slot || term->get_port_type() != type)
                fail(tw + ": no such port on a " + CDB_ATOM_FACTORY::get_kind_name(atom) + " (type " + std::to_string(type) +
                     ", index " + std::to_string(index) + ")");
            if (has(t, "name")) {
                const std::string name = text(t.at("name"), tw, "name");
                HDB_INSTANCE_NAME* in = d.names->use_path(name);
                if (!in) bad(tw, "name", t.at("name"), "a hierarchical name (a|b|c)");
                CDB_ATOM_MUTATOR::set_oterm_name(term, in);
            }
            CDB_ATOM_MUTATOR::set_usage(term, static_cast<DB_OUTPUT_PORT_TYPE>(whole_or(t, "usage", type, tw, 0, U16)));
            if (has(t, "fanout")) pending.push_back(PENDING{term, &t.at("fanout"), tw});
        }
    }

    void read(const json& root)
    {
        const long long version = whole_at(root, "version", label, std::numeric_limits<long long>::min(),
                                           std::numeric_limits<long long>::max());
        if (version != FORMAT_VERSION)
            fail(label + ": unsupported version " + std::to_string(version) + " (this program reads version " +
                 std::to_string(FORMAT_VERSION) + ")");
        d.name = text_or(root, "name", "", label);
        d.netlist->set_namespace(d.names.get());
        read_netlist(need(root, "netlist", label), *d.netlist, label, nullptr, 0);
        if (has(root, "clocks"))
            for (const json& c : list(root.at("clocks"), label, "clocks")) {
                object(c, label, "clocks");
                DESIGN_CLOCK k;
                k.name = text_at(c, "name", label + ": clock");
                const std::string cw = label + ": clock '" + clip(k.name) + "'";
                k.period_ps = whole_at(c, "period_ps", cw, std::numeric_limits<long long>::min(),
                                       std::numeric_limits<long long>::max());
                if (k.period_ps <= 0) fail(cw + ": \"period_ps\" " + std::to_string(k.period_ps) + " is not positive");
                if (k.period_ps > MAX_CLOCK_PERIOD_PS)
                    fail(cw + ": \"period_ps\" " + std::to_string(k.period_ps) + " is longer than " +
                         std::to_string(MAX_CLOCK_PERIOD_PS) + " ps");
                k.target = text_or(c, "target", "", cw);
                // Bounded like the period, so the analysis's sums cannot overflow.
                k.uncertainty_ps = whole_or(c, "uncertainty_ps", 0, cw, std::numeric_limits<long long>::min(),
                                            std::numeric_limits<long long>::max());
                if (k.uncertainty_ps < 0) fail(cw + " has a negative uncertainty");
                if (k.uncertainty_ps > MAX_CLOCK_PERIOD_PS)
                    fail(cw + ": \"uncertainty_ps\" " + std::to_string(k.uncertainty_ps) + " is longer than " +
                         std::to_string(MAX_CLOCK_PERIOD_PS) + " ps");
                d.clocks.push_back(k);
            }
        if (has(root, "io_delays"))
            for (const json& x : list(root.at("io_delays"), label, "io_delays")) {
                object(x, label, "io_delays");
                DESIGN_IO_DELAY io;
                io.port = text_at(x, "port", label + ": io delay");
                const std::string what = label + ": io delay of '" + clip(io.port) + "'";
                io.clock = text_at(x, "clock", what);
                const std::string dir = text_at(x, "direction", what);
                if (dir != "input" && dir != "output")
                    fail(what + ": direction '" + clip(dir) + "' is neither input nor output");
                io.output = dir == "output";
                io.max_ps = whole_at(x, "max_ps", what, -MAX_CLOCK_PERIOD_PS, MAX_CLOCK_PERIOD_PS);
                io.min_ps = whole_or(x, "min_ps", io.max_ps, what, -MAX_CLOCK_PERIOD_PS, MAX_CLOCK_PERIOD_PS);
                if (io.min_ps > io.max_ps) fail(what + ": min_ps is larger than max_ps");
                bool known = false;
                for (const DESIGN_CLOCK& k : d.clocks) known = known || k.name == io.clock;
                if (!known) fail(what + ": no clock named '" + clip(io.clock) + "'");
                d.io_delays.push_back(io);
            }
        if (has(root, "assignments"))
            for (const json& a : list(root.at("assignments"), label, "assignments")) {
                object(a, label, "assignments");
                DESIGN_ASSIGNMENT x;
                x.instance = text_or(a, "instance", "", label + ": assignment");
                x.name = text_at(a, "name", label + ": assignment");
                x.value = text_at(a, "value", label + ": assignment '" + clip(x.name) + "'");
                d.assignments.push_back(x);
            }
        if (CDB_ATOM_NODE::s_next_id <= max_id) CDB_ATOM_NODE::s_next_id = max_id + 1;
    }
};

// The partitions of a netlist hierarchy as the design database names them
// (every box with a child netlist and a name), with their netlists.
void collect_partitions(CDB_ATOM_NETLIST& n, std::unordered_map<std::string, CDB_ATOM_NETLIST*>& out)
{
    for (CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::LOCAL)) {
        if (!a->is_box()) continue;
        CDB_ATOM_NETLIST* child = static_cast<CDB_ATOM_BLACKBOX*>(a)->get_child_netlist();
        if (!child || !a->get_instance_name()) continue;
        out.emplace(a->get_instance_name()->get_short_hpath(HDB_HPATH_SHORT), child);
        collect_partitions(*child, out);
    }
}

// "blackboxed_partitions": the preserved partitions that arrive black-boxed.
void read_blackboxed_partitions(const json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("blackboxed_partitions")) return;
    const std::string where = label + ": blackboxed_partitions";
    const json& list = root.at("blackboxed_partitions");
    if (!list.is_array()) fail(where + " is not a list");
    std::unordered_map<std::string, CDB_ATOM_NETLIST*> partitions{{"|", d.netlist.get()}};
    collect_partitions(*d.netlist, partitions);
    for (const json& e : list) {
        if (!e.is_string()) fail(where + ": " + excerpt(e) + " is not a partition name");
        const std::string name = e.get<std::string>();
        auto it = partitions.find(name);
        if (it == partitions.end()) fail(where + ": '" + clip(name) + "' is no partition (a black box with a child netlist)");
        if (it->second->is_modifiable())
            fail(where + ": '" + clip(name) + "' is not preserved (its netlist is not marked \"modifiable\": false)");
        if (std::find(d.blackboxed_partitions.begin(), d.blackboxed_partitions.end(), name) != d.blackboxed_partitions.end())
            fail(where + ": '" + clip(name) + "' is listed twice");
        d.blackboxed_partitions.push_back(name);
    }
}

// "regions": placement regions with their boxes and members. A member must
// name an instance of the netlist and belongs to one region only.
void read_regions(const json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("regions")) return;
    const json& regions = root.at("regions");
    if (!regions.is_array()) fail(label + ": regions is not a list (it is " + excerpt(regions) + ")");
    std::unordered_map<std::string, std::string> region_of_member;
    std::unordered_set<std::string> names, paths;
    for (CDB_ATOM_NODE* a : d.netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        // Every atom's path and the hierarchy above it can be a member.
        std::string p = a->get_string_hpath();
        while (!p.empty()) {
            if (!paths.insert(p).second) break;
            const std::size_t bar = p.rfind('|');
            if (bar == std::string::npos) break;
            p.resize(bar);
        }
    }
    for (const json& r : regions) {
        if (!r.is_object()) fail(label + ": regions: " + excerpt(r) + " is not a region");
        DESIGN_REGION x;
        x.name = text_at(r, "name", label + ": region");
        const std::string where = label + ": region '" + clip(x.name) + "'";
        if (x.name.empty()) fail(label + ": region without a name");
        if (!names.insert(x.name).second) fail(where + " is listed twice");
        x.floating = flag_or(r, "floating", false, where);
        const json& boxes = need(r, "boxes", where);
        if (!boxes.is_array()) fail(where + ": boxes is not a list (it is " + excerpt(boxes) + ")");
        for (const json& b : boxes) {
            if (!b.is_array() || b.size() != 4) fail(where + ": box " + excerpt(b) + " is not [x0, y0, x1, y1]");
            std::array<int, 4> v{};
            for (std::size_t k = 0; k < 4; ++k) {
                if (!b[k].is_number_integer()) fail(where + ": box " + excerpt(b) + " is not [x0, y0, x1, y1]");
                // Unsigned values above the signed range read as negative here.
                const bool big = b[k].is_number_unsigned() && b[k].get<unsigned long long>() > 32767;
                const long long c = big ? 32768 : b[k].get<long long>();
                if (c < 0 || c > 32767) fail(where + ": box " + excerpt(b) + " has a coordinate outside 0 to 32767");
                v[k] = static_cast<int>(c);
            }
            if (v[2] < v[0] || v[3] < v[1]) fail(where + ": box " + excerpt(b) + " has a corner below its other corner");
            x.boxes.push_back(v);
        }
        if (has(r, "members")) {
            const json& members = r.at("members");
            if (!members.is_array()) fail(where + ": members is not a list (it is " + excerpt(members) + ")");
            for (const json& m : members) {
                if (!m.is_string()) fail(where + ": member " + excerpt(m) + " is not an instance path");
                const std::string path = m.get<std::string>();
                if (!paths.count(path)) fail(where + ": member '" + clip(path) + "' names no instance");
                auto ins = region_of_member.emplace(path, x.name);
                if (!ins.second)
                    fail(where + ": member '" + clip(path) + "' is a member of region '" + clip(ins.first->second) + "' too");
                x.members.push_back(path);
            }
        }
        d.regions.push_back(std::move(x));
    }
}

// "clock_routing_partitions": partitions whose clock routing is the design's.
void read_clock_routing_partitions(const json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("clock_routing_partitions")) return;
    const std::string where = label + ": clock_routing_partitions";
    const json& names = root.at("clock_routing_partitions");
    if (!names.is_array()) fail(where + " is not a list (it is " + excerpt(names) + ")");
    std::unordered_map<std::string, CDB_ATOM_NETLIST*> partitions{{"|", d.netlist.get()}};
    collect_partitions(*d.netlist, partitions);
    for (const json& e : names) {
        if (!e.is_string()) fail(where + ": " + excerpt(e) + " is not a partition name");
        const std::string name = e.get<std::string>();
        if (partitions.count(name) == 0) fail(where + ": '" + clip(name) + "' is no partition (a black box with a child netlist)");
        if (std::find(d.clock_routing_partitions.begin(), d.clock_routing_partitions.end(), name) !=
            d.clock_routing_partitions.end())
            fail(where + ": '" + clip(name) + "' is listed twice");
        d.clock_routing_partitions.push_back(name);
    }
}

// "ip_instances": [{"instance": path, "ip": name}], each path an instance
// name of the design.
void read_ip_instances(const json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("ip_instances")) return;
    const std::string where = label + ": ip_instances";
    const json& entries = root.at("ip_instances");
    if (!entries.is_array()) fail(where + " is not a list (it is " + excerpt(entries) + ")");
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const json& e = entries[k];
        const std::string at = where + ": entry " + std::to_string(k);
        if (!e.is_object()) fail(at + ": " + excerpt(e) + " is not an object with text \"instance\" and \"ip\"");
        const std::string path = text_at(e, "instance", at);
        const std::string ip = text_at(e, "ip", at);
        if (d.names->find_path(path) == nullptr) fail(where + ": '" + clip(path) + "' names no instance of the design");
        d.ip_instances.emplace_back(path, ip);
    }
}

} // namespace

void read_orvane_design(const json& root, const std::string& label, DESIGN_DATA& d)
{
    ORVANE_READER{d, label}.read(root);
    read_blackboxed_partitions(root, label, d);
    read_regions(root, label, d);
    read_clock_routing_partitions(root, label, d);
    read_ip_instances(root, label, d);
    if (root.contains("routing")) {
        const json& r = root.at("routing");
        if (!r.is_object() || !r.contains("trees") || !r.contains("tepi"))
            fail(label + ": \"routing\" is not an object with \"trees\" and \"tepi\"");
        d.routing = r;
    }
}

} // namespace DESIGN_FILE
} // namespace HOST

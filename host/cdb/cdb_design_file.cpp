// Design files. Start at read_design_text: it tells the two formats apart
// and hands the parsed JSON to ORVANE_READER (the host's own format) or
// YOSYS_READER (yosys write_json). Both build into a fresh DESIGN_DATA and
// throw LOAD_ERROR with a message on the first problem; the caller keeps
// nothing of a failed load.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cdb/cdb_netlist_check.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "cga_interface.h"
#include "gen/host_journal.h"

namespace HOST {

DESIGN_DATA::DESIGN_DATA() = default;
DESIGN_DATA::DESIGN_DATA(DESIGN_DATA&&) noexcept = default;
DESIGN_DATA& DESIGN_DATA::operator=(DESIGN_DATA&&) noexcept = default;
DESIGN_DATA::~DESIGN_DATA()
{
    netlist.reset(); // atoms hold names: the netlist goes first
    names.reset();
}

namespace {

using json = nlohmann::json;

struct LOAD_ERROR : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& text) { throw LOAD_ERROR(text); }

// A member of an object, or an empty value, without copying.
const json& member(const json& o, const char* key)
{
    static const json empty;
    auto it = o.find(key);
    return it == o.end() ? empty : *it;
}

// Symbols are written with their namespace ("NS::text") so they come back
// into the same namespace.
YSYM symbol_from_text(const std::string& full, const std::string& where)
{
    size_t sep = full.find("::");
    if (sep == std::string::npos) fail(where + ": symbol \"" + full + "\" has no namespace");
    YSYM ns = YSYM::use_namespace(full.substr(0, sep).c_str());
    if (ns.is_null()) fail(where + ": symbol \"" + full + "\" has an unknown namespace");
    return YSYM::use(ns, full.substr(sep + 2).c_str());
}

void set_number(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t id, int64_t value)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = value;
    CDB_ATOM_MUTATOR::set_parameter(atom, kind, id, &v);
}

const char* const FORMAT_TAG = "orvane-design";
const int FORMAT_VERSION = 1;

// Parameters the importer sets on atoms it makes from yosys cells.
enum : uint32_t {
    CGA_BOOL_SCLR_VALUE = 100,     // the value a synchronous reset loads
    CGA_BOOL_SCLR_NEEDS_ENA = 101, // the reset acts only while enabled
    CGA_BOOL_A_SIGNED = 102,
    CGA_BOOL_B_SIGNED = 103,
    CGA_UINT_A_WIDTH = 104,
    CGA_UINT_B_WIDTH = 105,
    CGA_UINT_Y_WIDTH = 106
};

std::string leaf_of(std::string name)
{
    for (char& c : name)
        if (c == '|') c = '/';
    if (name.empty()) name = "_";
    return name;
}

// ---------------------------------------------------------------------------
// The host's own format

struct ORVANE_READER {
    DESIGN_DATA& d;
    uint32_t max_id = 0;

    const json& need(const json& o, const char* key, const std::string& where)
    {
        if (!o.is_object() || !o.contains(key)) fail(where + ": missing \"" + key + "\"");
        return o.at(key);
    }
    template <class T>
    T get(const json& o, const char* key, const std::string& where)
    {
        const json& v = need(o, key, where);
        try {
            return v.get<T>();
        } catch (const json::exception&) {
            fail(where + ": \"" + key + "\" has the wrong type");
        }
    }
    template <class T>
    T get_or(const json& o, const char* key, T dflt, const std::string& where)
    {
        if (!o.contains(key)) return dflt;
        return get<T>(o, key, where);
    }

    struct PENDING {
        CDB_ATOM_OTERM* source;
        json fanout;
        std::string where;
    };

    void read_netlist(const json& jn, CDB_ATOM_NETLIST& n, const std::string& where, CDB_ATOM_BLACKBOX* owner)
    {
        const json& atoms = need(jn, "atoms", where);
        if (!atoms.is_array()) fail(where + ": \"atoms\" is not a list");
        std::unordered_map<uint32_t, CDB_ATOM_NODE*> by_id;
        std::vector<CDB_ATOM_NODE*> order;
        std::vector<PENDING> pending;
        for (size_t k = 0; k < atoms.size(); ++k) {
            const json& ja = atoms[k];
            std::string aw = where + ": atom " + std::to_string(k);
            uint32_t id = get<uint32_t>(ja, "id", aw);
            std::string kind = get<std::string>(ja, "kind", aw);
            std::string name = get_or<std::string>(ja, "name", "", aw);
            if (!name.empty()) aw += " '" + name + "'";
            CDB_ATOM_NODE* atom = nullptr;
            if (kind == "hier_port") {
                uint32_t port = get<uint32_t>(ja, "port", aw);
                if (!owner || port >= owner->get_number_of_ports()) fail(aw + ": boundary port " + std::to_string(port) + " has no box port");
                atom = owner->get_port(port).inner;
            } else {
                atom = CDB_ATOM_FACTORY::create_node(kind, false);
                if (!atom) fail(aw + ": unknown atom kind \"" + kind + "\"");
                CDB_ATOM_MUTATOR::add_atom(&n, atom);
            }
            if (!by_id.emplace(id, atom).second || !CDB_ATOM_MUTATOR::set_id(atom, id)) fail(aw + ": id " + std::to_string(id) + " is used twice");
            if (id > max_id) max_id = id;
            order.push_back(atom);
            if (!name.empty()) {
                HDB_INSTANCE_NAME* in = d.names->use_path(name);
                if (!in) fail(aw + ": bad name");
                CDB_ATOM_MUTATOR::set_name(atom, in);
            }
            read_data(ja, atom, aw);
            if (kind == "blackbox") read_box(ja, static_cast<CDB_ATOM_BLACKBOX*>(atom), aw);
            read_terms(ja, atom, aw, pending);
        }
        for (CDB_ATOM_NODE* a : order) CDB_ATOM_MUTATOR::move_to_end(a); // file order
        for (PENDING& p : pending) {
            if (!p.fanout.is_array()) fail(p.where + ": \"fanout\" is not a list");
            for (const json& f : p.fanout) {
                if (!f.is_array() || f.size() != 2 || !f[0].is_number_unsigned() || !f[1].is_number_unsigned())
                    fail(p.where + ": a fanout is not [atom id, slot]");
                auto it = by_id.find(f[0].get<uint32_t>());
                if (it == by_id.end()) fail(p.where + ": fanout to unknown atom " + f[0].dump());
                CDB_ATOM_ITERM* sink = it->second->get_iterm_slot(f[1].get<uint32_t>());
                if (!sink) fail(p.where + ": fanout to a missing input slot " + f.dump());
                if (sink->is_connected()) fail(p.where + ": input " + f.dump() + " has two drivers");
                CDB_ATOM_MUTATOR::connect(p.source, sink);
            }
        }
        bool modifiable = get_or<bool>(jn, "modifiable", true, where);
        if (!modifiable) n.set_modifiable(false);
    }

    void read_data(const json& ja, CDB_ATOM_NODE* atom, const std::string& aw)
    {
        CDB_ATOM_MUTATOR::set_mode(atom, get_or<uint16_t>(ja, "mode", 0, aw));
        uint64_t bits = get_or<uint64_t>(ja, "bits", 0, aw);
        for (uint32_t b = 0; b < 64; ++b)
            if ((bits >> b) & 1u) CDB_ATOM_MUTATOR::set_bit(atom, b, true);
        if (ja.contains("location")) {
            std::vector<uint32_t> loc = get<std::vector<uint32_t>>(ja, "location", aw);
            if (loc.size() != 2 || loc[0] > 0xFFFF) fail(aw + ": \"location\" is not [element, gid]");
            CDB_ATOM_MUTATOR::set_location(atom, static_cast<uint16_t>(loc[0]), loc[1]);
        }
        if (ja.contains("xy")) {
            std::vector<float> xy = get<std::vector<float>>(ja, "xy", aw);
            if (xy.size() != 2) fail(aw + ": \"xy\" is not [x, y]");
            CDB_ATOM_MUTATOR::set_prior_xy(atom, xy[0], xy[1]);
        }
        if (ja.contains("mask")) {
            if (!atom->is_lcell_comb()) fail(aw + ": only combinational cells have a mask");
            std::string hex = get<std::string>(ja, "mask", aw);
            char* end = nullptr;
            unsigned long long m = std::strtoull(hex.c_str(), &end, 16);
            if (hex.empty() || hex.size() > 16 || *end) fail(aw + ": \"mask\" is not a 64-bit hex number");
            CDB_ATOM_MUTATOR::set_lutmask(static_cast<CDB_ATOM_LCELL_COMB*>(atom), CDB_LUTMASK(m));
        }
        if (ja.contains("contents")) {
            if (!atom->is_ram() && !atom->is_lutram()) fail(aw + ": only memories have contents");
            CDB_ATOM_MUTATOR::set_contents(static_cast<CDB_ATOM_RAM*>(atom), get<std::vector<uint64_t>>(ja, "contents", aw));
        }
        if (ja.contains("params")) {
            const json& ps = ja.at("params");
            if (!ps.is_array()) fail(aw + ": \"params\" is not a list");
            for (const json& p : ps) {
                CGA_PARAM_KIND kind;
                if (!cga_param_kind_from_name(get<std::string>(p, "kind", aw), &kind)) fail(aw + ": unknown parameter kind " + p.dump());
                CDB_ATOM_PARAM_VALUE v;
                v.number = get_or<int64_t>(p, "value", 0, aw);
                v.text = get_or<std::string>(p, "text", "", aw);
                CDB_ATOM_MUTATOR::set_parameter(atom, kind, get<uint32_t>(p, "id", aw), &v);
            }
        }
        if (ja.contains("metadata")) {
            for (const auto& kv : get<std::vector<std::pair<std::string, std::string>>>(ja, "metadata", aw))
                CDB_ATOM_MUTATOR::set_metadata(atom, symbol_from_text(kv.first, aw), symbol_from_text(kv.second, aw));
        }
        if (ja.contains("mappings")) {
            for (const auto& kv : get<std::vector<std::pair<uint32_t, std::string>>>(ja, "mappings", aw))
                CDB_ATOM_MUTATOR::set_term_mapping(atom, kv.first, symbol_from_text(kv.second, aw));
        }
    }

    void read_box(const json& ja, CDB_ATOM_BLACKBOX* box, const std::string& aw)
    {
        if (ja.contains("ports"))
            for (const json& p : ja.at("ports")) {
                std::string name = get<std::string>(p, "name", aw);
                std::string dir = get<std::string>(p, "dir", aw);
                if (dir != "in" && dir != "out") fail(aw + ": port '" + name + "' has direction \"" + dir + "\"");
                if (CDB_ATOM_MUTATOR::add_box_port(box, YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, name), dir == "in") == CDB_NO_PORT)
                    fail(aw + ": port '" + name + "' is given twice");
            }
        if (!ja.contains("child")) {
            if (box->get_number_of_ports() != 0) fail(aw + ": a box with ports needs a child netlist");
            box->set_child_netlist(nullptr);
            return;
        }
        box->get_child_netlist()->set_namespace(d.names.get());
        read_netlist(ja.at("child"), *box->get_child_netlist(), aw, box);
    }

    void read_terms(const json& ja, CDB_ATOM_NODE* atom, const std::string& aw, std::vector<PENDING>& pending)
    {
        bool fixed = atom->is_hierarchical(); // terms made with the box port
        for (const json& t : ja.value("inputs", json::array())) {
            uint32_t slot = get<uint32_t>(t, "slot", aw);
            auto type = static_cast<DB_INPUT_PORT_TYPE>(get<uint16_t>(t, "type", aw));
            uint16_t index = get<uint16_t>(t, "index", aw);
            std::string tw = aw + ": input slot " + std::to_string(slot);
            CDB_ATOM_ITERM* term = fixed ? atom->get_iterm_slot(slot) : CDB_ATOM_MUTATOR::create_iterm(atom, type, index);
            if (!term || term->get_slot() != slot || term->get_port_type() != type) fail(tw + ": no such port on a " + CDB_ATOM_FACTORY::get_kind_name(atom));
            std::string tie = get_or<std::string>(t, "tie", "", tw);
            if (tie == "vcc") CDB_ATOM_MUTATOR::set_tie(term, CDB_ATOM_ITERM::TIE_VCC);
            else if (tie == "gnd") CDB_ATOM_MUTATOR::set_tie(term, CDB_ATOM_ITERM::TIE_GND);
            else if (!tie.empty()) fail(tw + ": tie \"" + tie + "\" is neither vcc nor gnd");
            CDB_ATOM_MUTATOR::set_inverted(term, get_or<bool>(t, "inverted", false, tw));
            CDB_ATOM_MUTATOR::set_connection_kind(term, get_or<uint8_t>(t, "kind", 0, tw));
            CDB_ATOM_MUTATOR::set_usage(term, static_cast<DB_INPUT_PORT_TYPE>(get_or<uint16_t>(t, "usage", type, tw)));
            CDB_ATOM_MUTATOR::set_may_stay_unconnected(term, get_or<bool>(t, "may_open", false, tw));
        }
        for (const json& t : ja.value("outputs", json::array())) {
            uint32_t slot = get<uint32_t>(t, "slot", aw);
            auto type = static_cast<DB_OUTPUT_PORT_TYPE>(get<uint16_t>(t, "type", aw));
            uint16_t index = get<uint16_t>(t, "index", aw);
            std::string tw = aw + ": output slot " + std::to_string(slot);
            CDB_ATOM_OTERM* term = fixed ? atom->get_oterm_slot(slot) : CDB_ATOM_MUTATOR::create_oterm(atom, type, index);
            if (!term || term->get_slot() != slot || term->get_port_type() != type) fail(tw + ": no such port on a " + CDB_ATOM_FACTORY::get_kind_name(atom));
            if (t.contains("name")) {
                HDB_INSTANCE_NAME* in = d.names->use_path(get<std::string>(t, "name", tw));
                if (!in) fail(tw + ": bad name");
                CDB_ATOM_MUTATOR::set_oterm_name(term, in);
            }
            CDB_ATOM_MUTATOR::set_usage(term, static_cast<DB_OUTPUT_PORT_TYPE>(get_or<uint16_t>(t, "usage", type, tw)));
            if (t.contains("fanout")) pending.push_back(PENDING{term, t.at("fanout"), tw});
        }
    }

    void read(const json& root, const std::string& label)
    {
        if (get<int>(root, "version", label) != FORMAT_VERSION) fail(label + ": unsupported version " + root.at("version").dump());
        d.name = get_or<std::string>(root, "name", "", label);
        d.netlist->set_namespace(d.names.get());
        read_netlist(need(root, "netlist", label), *d.netlist, label, nullptr);
        for (const json& c : root.value("clocks", json::array())) {
            DESIGN_CLOCK k;
            k.name = get<std::string>(c, "name", label + ": clock");
            k.period_ps = get<long long>(c, "period_ps", label + ": clock '" + k.name + "'");
            k.target = get_or<std::string>(c, "target", "", label + ": clock '" + k.name + "'");
            if (k.period_ps <= 0) fail(label + ": clock '" + k.name + "' has a period that is not positive");
            d.clocks.push_back(k);
        }
        for (const json& a : root.value("assignments", json::array())) {
            DESIGN_ASSIGNMENT x;
            x.instance = get_or<std::string>(a, "instance", "", label + ": assignment");
            x.name = get<std::string>(a, "name", label + ": assignment");
            x.value = get<std::string>(a, "value", label + ": assignment '" + x.name + "'");
            d.assignments.push_back(x);
        }
        if (CDB_ATOM_NODE::s_next_id <= max_id) CDB_ATOM_NODE::s_next_id = max_id + 1;
    }
};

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
                ps.push_back(jp);
            }
            ja["params"] = ps;
        }
        if (!a->get_metadata().empty()) {
            json ms = json::array();
            for (const auto& m : a->get_metadata()) ms.push_back({m.first.get_full_name(), m.second.get_full_name()});
            ja["metadata"] = ms;
        }
        if (!a->get_term_mappings().empty()) {
            json ms = json::array();
            for (const auto& m : a->get_term_mappings()) ms.push_back({m.first, m.second.get_full_name()});
            ja["mappings"] = ms;
        }
        json ins = json::array();
        for (const CDB_ATOM_ITERM* t : a->citerms()) {
            json jt = {{"slot", t->get_slot()}, {"type", t->get_port_type()}, {"index", t->get_port_index()}};
            if (t->is_tied()) jt["tie"] = t->is_tied_to_vcc() ? "vcc" : "gnd";
            if (t->is_inverted()) jt["inverted"] = true;
            if (t->get_connection_kind()) jt["kind"] = t->get_connection_kind();
            if (t->get_usage() != t->get_port_type()) jt["usage"] = t->get_usage();
            if (t->may_stay_unconnected()) jt["may_open"] = true;
            ins.push_back(jt);
        }
        if (!ins.empty()) ja["inputs"] = ins;
        json outs = json::array();
        for (const CDB_ATOM_OTERM* t : a->coterms()) {
            json jt = {{"slot", t->get_slot()}, {"type", t->get_port_type()}, {"index", t->get_port_index()}};
            if (t->get_instance_name() && t->get_instance_name() != a->get_instance_name()) jt["name"] = t->get_string_hpath();
            if (t->get_any_usage_as() != t->get_port_type()) jt["usage"] = t->get_any_usage_as();
            if (t->has_fanout()) {
                json f = json::array();
                for (const CDB_ATOM_ITERM* s = t->get_first_fanout(); s; s = s->get_next_fanout())
                    f.push_back({s->get_my_node()->get_id(), s->get_slot()});
                jt["fanout"] = f;
            }
            outs.push_back(jt);
        }
        if (!outs.empty()) ja["outputs"] = outs;
        if (a->is_box()) {
            auto* box = static_cast<const CDB_ATOM_BLACKBOX*>(a);
            json ps = json::array();
            for (uint32_t i = 0; i < box->get_number_of_ports(); ++i)
                ps.push_back({{"name", box->get_port(i).name.cname()}, {"dir", box->get_port(i).is_input ? "in" : "out"}});
            ja["ports"] = ps;
            if (box->get_child_netlist()) ja["child"] = netlist_to_json(*box->get_child_netlist());
        }
        atoms.push_back(ja);
    }
    json jn = {{"atoms", atoms}};
    if (!n.is_modifiable()) jn["modifiable"] = false;
    return jn;
}

// ---------------------------------------------------------------------------
// yosys write_json

struct YOSYS_READER {
    DESIGN_DATA& d;
    std::string label;
    std::unordered_map<long long, CDB_ATOM_OTERM*> driver;
    std::unordered_map<long long, std::string> driver_what;
    std::unordered_map<long long, std::string> net_name;

    static long long to_int(const json& v, const std::string& where)
    {
        if (v.is_number_integer()) return v.get<long long>();
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            if (s.empty() || s.size() > 62 || s.find_first_not_of("01") != std::string::npos) fail(where + " is not a binary number");
            return std::stoll(s, nullptr, 2);
        }
        fail(where + " is not a number");
    }

    CDB_ATOM_NODE* make(const std::string& kind, const std::string& name)
    {
        CDB_ATOM_NODE* a = CDB_ATOM_FACTORY::create_node(kind, true);
        CDB_ATOM_MUTATOR::set_name(a, d.names->use_unique(nullptr, leaf_of(name)));
        CDB_ATOM_MUTATOR::add_atom(d.netlist.get(), a);
        return a;
    }

    void drive(long long bit, CDB_ATOM_OTERM* o, const std::string& what)
    {
        auto ins = driver.emplace(bit, o);
        if (!ins.second) fail(label + ": net " + std::to_string(bit) + " has two drivers: " + driver_what[bit] + " and " + what);
        driver_what[bit] = what;
    }

    // Connects an input to what drives `bit` ("0"/"1" ties; "x"/"z" leave it
    // open, marked as allowed to stay so).
    void sink(const json& bit, CDB_ATOM_ITERM* t, const std::string& what, bool invert = false)
    {
        if (bit.is_string()) {
            const std::string& s = bit.get_ref<const std::string&>();
            if (s == "0" || s == "1") {
                bool high = (s == "1") != invert;
                CDB_ATOM_MUTATOR::set_tie(t, high ? CDB_ATOM_ITERM::TIE_VCC : CDB_ATOM_ITERM::TIE_GND);
            } else if (s == "x" || s == "z") {
                CDB_ATOM_MUTATOR::set_may_stay_unconnected(t, true); // a don't-care
            } else {
                fail(what + ": bit \"" + s + "\" is not a net or a constant");
            }
            return;
        }
        if (!bit.is_number_integer()) fail(what + ": bit " + bit.dump() + " is not a net or a constant");
        auto it = driver.find(bit.get<long long>());
        if (it == driver.end()) fail(what + ": net " + bit.dump() + " has no driver");
        CDB_ATOM_MUTATOR::connect(it->second, t);
        if (invert) CDB_ATOM_MUTATOR::set_inverted(t, true);
    }

    static const json& bits_of(const json& cell, const char* port, const std::string& what, size_t width)
    {
        const json& conns = cell.at("connections");
        if (!conns.contains(port)) fail(what + ": port " + port + " is not connected");
        const json& b = conns.at(port);
        if (!b.is_array() || (width && b.size() != width)) fail(what + ": port " + port + " has the wrong width");
        return b;
    }

    struct FF_TYPE {
        bool ok = false;
        bool clk_neg = false;
        bool has_en = false, en_neg = false;
        char reset = 0; // 0 none, 'a' asynchronous, 's' synchronous, 'c' synchronous under enable
        bool rst_neg = false, rst_value = false;
    };

    // $_DFF_P_, $_DFF_PN0_, $_DFFE_PP_, $_DFFE_PN1P_, $_SDFF_PN0_, $_SDFFE_PN0P_, $_SDFFCE_PP1N_ ...
    static FF_TYPE parse_ff(const std::string& type)
    {
        FF_TYPE f;
        std::string fam, code;
        size_t a = type.find('_', 2);
        if (type.compare(0, 2, "$_") != 0 || a == std::string::npos || type.back() != '_') return f;
        fam = type.substr(2, a - 2);
        code = type.substr(a + 1, type.size() - a - 2);
        auto pol = [](char c, bool* neg) {
            if (c != 'P' && c != 'N') return false;
            *neg = c == 'N';
            return true;
        };
        auto val = [](char c, bool* v) {
            if (c != '0' && c != '1') return false;
            *v = c == '1';
            return true;
        };
        if (fam == "DFF" || fam == "DFFE") {
            f.has_en = fam == "DFFE";
            size_t want = (f.has_en ? 2 : 1);
            if (code.size() == want) {
                f.ok = pol(code[0], &f.clk_neg) && (!f.has_en || pol(code[1], &f.en_neg));
            } else if (code.size() == want + 2) {
                f.reset = 'a';
                f.ok = pol(code[0], &f.clk_neg) && pol(code[1], &f.rst_neg) && val(code[2], &f.rst_value) &&
                       (!f.has_en || pol(code[3], &f.en_neg));
            }
        } else if (fam == "SDFF" || fam == "SDFFE" || fam == "SDFFCE") {
            f.has_en = fam != "SDFF";
            f.reset = fam == "SDFFCE" ? 'c' : 's';
            if (code.size() == (f.has_en ? 4u : 3u))
                f.ok = pol(code[0], &f.clk_neg) && pol(code[1], &f.rst_neg) && val(code[2], &f.rst_value) &&
                       (!f.has_en || pol(code[3], &f.en_neg));
        }
        return f;
    }

    void read(const json& root)
    {
        const json& modules = member(root, "modules");
        if (!modules.is_object() || modules.empty()) fail(label + ": no modules");
        const json* top = nullptr;
        std::string top_name;
        for (auto it = modules.begin(); it != modules.end(); ++it) {
            const json& attrs = member(it.value(), "attributes");
            if (attrs.is_object() && attrs.contains("top") && to_int(attrs.at("top"), label + ": module '" + it.key() + "' attribute top") != 0) {
                if (top) fail(label + ": two top modules, '" + top_name + "' and '" + it.key() + "'");
                top = &it.value();
                top_name = it.key();
            }
        }
        if (!top) {
            if (modules.size() != 1) fail(label + ": no module is marked top");
            top = &modules.begin().value();
            top_name = modules.begin().key();
        }
        d.name = top_name;
        const std::string where = label + ": module '" + top_name + "'";
        const json& ports = member(*top, "ports");
        const json& cells = member(*top, "cells");
        const json& netnames = member(*top, "netnames");
        if (!ports.is_null() && !ports.is_object()) fail(where + ": \"ports\" is not an object");
        if (!cells.is_null() && !cells.is_object()) fail(where + ": \"cells\" is not an object");
        for (auto it = netnames.begin(); netnames.is_object() && it != netnames.end(); ++it) {
            if (it.value().value("hide_name", 0) != 0) continue;
            const json& b = member(it.value(), "bits");
            if (!b.is_array()) continue;
            for (size_t k = 0; k < b.size(); ++k)
                if (b[k].is_number_integer())
                    net_name.emplace(b[k].get<long long>(), b.size() == 1 ? it.key() : it.key() + "[" + std::to_string(k) + "]");
        }

        struct OUT_PORT {
            std::string name;
            json bit;
        };
        std::vector<OUT_PORT> out_ports;
        for (auto it = ports.begin(); it != ports.end(); ++it) {
            std::string dir = it.value().value("direction", "");
            const json& b = member(it.value(), "bits");
            std::string pw = where + ": port '" + it.key() + "'";
            if (dir != "input" && dir != "output") fail(pw + ": direction \"" + dir + "\" is not supported");
            if (!b.is_array()) fail(pw + ": no bits");
            for (size_t k = 0; k < b.size(); ++k) {
                std::string pin = b.size() == 1 ? it.key() : it.key() + "[" + std::to_string(k) + "]";
                if (dir == "input") {
                    if (!b[k].is_number_integer()) fail(pw + ": an input bit is a constant");
                    CDB_ATOM_NODE* pad = make("io_pad_in", pin);
                    CDB_ATOM_NODE* buf = make("io_ibuf", pin + "~ibuf");
                    CDB_ATOM_MUTATOR::connect(pad->get_output_term_by_type(DB_OPORT_PADOUT), buf->get_input_term_by_type(DB_IPORT_I));
                    drive(b[k].get<long long>(), buf->get_output_term_by_type(DB_OPORT_DATAOUT), "input port " + pin);
                } else {
                    out_ports.push_back(OUT_PORT{pin, b[k]});
                }
            }
        }

        // Cells first (outputs become drivers), inputs connected after.
        struct CELL_SINKS {
            std::string what;
            std::vector<std::pair<json, CDB_ATOM_ITERM*>> sinks;
            std::vector<bool> invert;
        };
        std::vector<CELL_SINKS> pending;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const json& cell = it.value();
            std::string type = cell.value("type", "");
            std::string cw = where + ": cell '" + it.key() + "' (" + type + ")";
            if (!cell.contains("connections") || !cell.at("connections").is_object()) fail(cw + ": no connections");
            const json& params = member(cell, "parameters");
            auto param = [&](const char* p) -> long long {
                if (!params.contains(p)) fail(cw + ": parameter " + p + " is missing");
                return to_int(params.at(p), cw + ": parameter " + p);
            };
            // The atom's name: the cell's when shown, else its output net's.
            auto name_for = [&](const char* out_port) {
                if (cell.value("hide_name", 0) == 0) return it.key();
                const json& c = cell.at("connections");
                if (c.contains(out_port) && c.at(out_port).is_array() && !c.at(out_port).empty() && c.at(out_port)[0].is_number_integer()) {
                    auto n = net_name.find(c.at(out_port)[0].get<long long>());
                    if (n != net_name.end()) return n->second;
                }
                return it.key();
            };
            CELL_SINKS cs;
            cs.what = cw;
            auto add_sink = [&](const json& bit, CDB_ATOM_ITERM* t, bool inv = false) {
                cs.sinks.emplace_back(bit, t);
                cs.invert.push_back(inv);
            };
            if (type == "$lut") {
                long long width = param("WIDTH");
                if (width < 1 || width > CDB_LUTMASK::max_num_inputs) fail(cw + ": " + std::to_string(width) + " inputs do not fit a 6-input LUT");
                const json& lut = params.contains("LUT") ? params.at("LUT") : json();
                if (!lut.is_string() || lut.get_ref<const std::string&>().size() != (size_t(1) << width) ||
                    lut.get_ref<const std::string&>().find_first_not_of("01") != std::string::npos)
                    fail(cw + ": parameter LUT is not a table of " + std::to_string(1 << width) + " bits");
                const std::string& s = lut.get_ref<const std::string&>();
                uint64_t table = 0;
                for (size_t i = 0; i < s.size(); ++i)
                    if (s[s.size() - 1 - i] == '1') table |= uint64_t(1) << i;
                const json& a = bits_of(cell, "A", cw, static_cast<size_t>(width));
                const json& y = bits_of(cell, "Y", cw, 1);
                auto* l = static_cast<CDB_ATOM_LCELL_COMB*>(make("lcell_comb", name_for("Y")));
                CDB_ATOM_MUTATOR::set_lutmask(l, CDB_LUTMASK::from_table(table, static_cast<int>(width)));
                for (long long k = 0; k < width; ++k)
                    add_sink(a[k], l->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k)));
                if (!y[0].is_number_integer()) fail(cw + ": output Y is a constant");
                drive(y[0].get<long long>(), l->get_output_term_by_type(DB_OPORT_COMBOUT), "cell '" + it.key() + "' Y");
            } else if (type == "$__MUL18X18") {
                long long aw = param("A_WIDTH"), bw = param("B_WIDTH"), yw = param("Y_WIDTH");
                if (aw < 1 || aw > 18 || bw < 1 || bw > 18 || yw < 1 || yw > 36) fail(cw + ": widths do not fit an 18x18 multiplier");
                const json& a = bits_of(cell, "A", cw, static_cast<size_t>(aw));
                const json& b = bits_of(cell, "B", cw, static_cast<size_t>(bw));
                const json& y = bits_of(cell, "Y", cw, static_cast<size_t>(yw));
                CDB_ATOM_NODE* m = make("mac", name_for("Y"));
                set_number(m, CGA_PARAM_KIND::BOOL, CGA_BOOL_A_SIGNED, param("A_SIGNED") != 0);
                set_number(m, CGA_PARAM_KIND::BOOL, CGA_BOOL_B_SIGNED, param("B_SIGNED") != 0);
                set_number(m, CGA_PARAM_KIND::UINT, CGA_UINT_A_WIDTH, aw);
                set_number(m, CGA_PARAM_KIND::UINT, CGA_UINT_B_WIDTH, bw);
                set_number(m, CGA_PARAM_KIND::UINT, CGA_UINT_Y_WIDTH, yw);
                for (long long k = 0; k < aw; ++k) add_sink(a[k], m->get_input_term_by_type(DB_IPORT_AX, static_cast<uint16_t>(k)));
                for (long long k = 0; k < bw; ++k) add_sink(b[k], m->get_input_term_by_type(DB_IPORT_AY, static_cast<uint16_t>(k)));
                for (long long k = 0; k < yw; ++k) {
                    if (!y[k].is_number_integer()) fail(cw + ": output Y is a constant");
                    drive(y[k].get<long long>(), m->get_output_term_by_type(DB_OPORT_DATAOUT, static_cast<uint16_t>(k)),
                          "cell '" + it.key() + "' Y[" + std::to_string(k) + "]");
                }
            } else if (FF_TYPE f = parse_ff(type); f.ok) {
                const json& c = bits_of(cell, "C", cw, 1);
                const json& dd = bits_of(cell, "D", cw, 1);
                const json& q = bits_of(cell, "Q", cw, 1);
                auto* r = static_cast<CDB_ATOM_FF*>(make("ff", name_for("Q")));
                add_sink(c[0], r->get_input_term_by_type(DB_IPORT_CLK), f.clk_neg);
                add_sink(dd[0], r->get_input_term_by_type(DB_IPORT_D));
                if (f.has_en) add_sink(bits_of(cell, "E", cw, 1)[0], r->get_input_term_by_type(DB_IPORT_ENA), f.en_neg);
                if (f.reset) {
                    const json& rb = bits_of(cell, "R", cw, 1)[0];
                    if (f.reset == 'a') {
                        add_sink(rb, r->get_input_term_by_type(f.rst_value ? DB_IPORT_APRESET : DB_IPORT_ACLR), f.rst_neg);
                    } else {
                        add_sink(rb, r->get_input_term_by_type(DB_IPORT_SCLR), f.rst_neg);
                        set_number(r, CGA_PARAM_KIND::BOOL, CGA_BOOL_SCLR_VALUE, f.rst_value);
                        if (f.reset == 'c') set_number(r, CGA_PARAM_KIND::BOOL, CGA_BOOL_SCLR_NEEDS_ENA, 1);
                    }
                }
                if (!q[0].is_number_integer()) fail(cw + ": output Q is a constant");
                drive(q[0].get<long long>(), r->get_output_term_by_type(DB_OPORT_Q), "cell '" + it.key() + "' Q");
            } else {
                fail(cw + ": unknown cell type");
            }
            pending.push_back(std::move(cs));
        }
        for (CELL_SINKS& cs : pending)
            for (size_t k = 0; k < cs.sinks.size(); ++k) {
                CDB_ATOM_ITERM* t = cs.sinks[k].second;
                sink(cs.sinks[k].first, t, cs.what + " input " + t->get_wysiwyg_port_name() + "[" + std::to_string(t->get_port_index()) + "]", cs.invert[k]);
            }
        for (const OUT_PORT& p : out_ports) {
            CDB_ATOM_NODE* buf = make("io_obuf", p.name + "~obuf");
            CDB_ATOM_NODE* pad = make("io_pad_out", p.name);
            sink(p.bit, buf->get_input_term_by_type(DB_IPORT_I), where + ": output port bit '" + p.name + "'");
            CDB_ATOM_MUTATOR::connect(buf->get_output_term_by_type(DB_OPORT_DATAOUT), pad->get_input_term_by_type(DB_IPORT_D));
        }
        // Output names of nets the user named.
        for (auto& dr : driver) {
            auto n = net_name.find(dr.first);
            if (n != net_name.end() && !dr.second->get_my_node()->is_io_ibuf())
                CDB_ATOM_MUTATOR::set_oterm_name(dr.second, d.names->use(nullptr, leaf_of(n->second)));
        }
    }
};

std::unique_ptr<DESIGN_DATA> s_current;

} // namespace

nlohmann::json design_to_json(const DESIGN_DATA& design)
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
        clocks.push_back(jc);
    }
    root["clocks"] = clocks;
    json as = json::array();
    for (const DESIGN_ASSIGNMENT& a : design.assignments) {
        json ja = {{"name", a.name}, {"value", a.value}};
        if (!a.instance.empty()) ja["instance"] = a.instance;
        as.push_back(ja);
    }
    root["assignments"] = as;
    if (!design.routing.is_null()) root["routing"] = design.routing;
    return root;
}

bool read_design_text(const std::string& text, const std::string& label, DESIGN_DATA& out, std::string& error)
{
    journal("read_design_text", label);
    uint32_t next_id = CDB_ATOM_NODE::s_next_id;
    DESIGN_DATA d;
    d.names.reset(new HDB_NAMESPACE(""));
    d.netlist.reset(new CDB_ATOM_NETLIST(d.names.get()));
    try {
        // A file is read as is, never recorded into an active undo log.
        CDB_UNDO_SCOPE no_undo(nullptr);
        json root;
        try {
            root = json::parse(text);
        } catch (const json::parse_error& e) {
            fail(label + ": not valid JSON: " + e.what());
        }
        if (!root.is_object()) fail(label + ": not a design (the top level is not an object)");
        try {
            if (root.contains("format")) {
                if (root.at("format") != FORMAT_TAG) fail(label + ": unknown format " + root.at("format").dump());
                d.source_format = "orvane";
                ORVANE_READER{d}.read(root, label);
                if (root.contains("routing")) {
                    const json& r = root.at("routing");
                    if (!r.is_object() || !r.contains("trees") || !r.contains("tepi"))
                        fail(label + ": routing is not an object with \"trees\" and \"tepi\"");
                    d.routing = r;
                }
            } else if (root.contains("modules")) {
                d.source_format = "yosys";
                YOSYS_READER{d, label, {}, {}, {}}.read(root);
            } else {
                fail(label + ": not a design (neither \"format\" nor \"modules\")");
            }
        } catch (const json::exception& e) {
            fail(label + ": malformed design: " + e.what());
        }
        std::string problems;
        if (!cdb_check_netlist(*d.netlist, &problems)) fail(label + ": inconsistent netlist: " + problems);
        if (!d.routing.is_null()) {
            // Read it once aside, so a routing that names what the netlist
            // lacks refuses the whole file.
            CDB_RE_ROUTING check;
            check.attach_atom_netlist(d.netlist.get());
            try {
                ROUTING_READER{check, routing_atoms_by_id(*d.netlist), {}}.read(d.routing);
            } catch (const std::exception& e) {
                fail(label + ": " + e.what());
            }
        }
    } catch (const LOAD_ERROR& e) {
        error = e.what();
        d.netlist.reset();
        CDB_ATOM_NODE::s_next_id = next_id;
        return false;
    }
    out = std::move(d);
    return true;
}

bool read_design_file(const std::string& path, DESIGN_DATA& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return read_design_text(text.str(), path, out, error);
}

bool write_design_file(const std::string& path, const DESIGN_DATA& design, std::string& error)
{
    journal("write_design_file", path);
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = path + ": cannot be written";
            return false;
        }
        out << design_to_json(design).dump(1) << '\n';
        if (!out) {
            error = path + ": writing failed";
            return false;
        }
    }
    // Replace the old file only once the new one is complete.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        error = path + ": cannot be replaced";
        return false;
    }
    return true;
}

namespace {
bool apply_assignments(const DESIGN_DATA& d, std::string& error)
{
    for (const DESIGN_ASSIGNMENT& a : d.assignments) {
        std::string why;
        bool ok = a.instance.empty() ? assignment_set_global(a.name, a.value, &why)
                                     : assignment_set_instance(a.instance, a.name, a.value, &why);
        if (!ok) {
            error = "assignment " + a.name + (a.instance.empty() ? "" : " on " + a.instance) + ": " + why;
            return false;
        }
    }
    return true;
}
} // namespace

bool load_design(const std::string& path, std::string& error)
{
    journal("load_design", path);
    std::unique_ptr<DESIGN_DATA> d(new DESIGN_DATA());
    if (!read_design_file(path, *d, error)) return false;
    assignment_reset();
    std::string why;
    if (!apply_assignments(*d, why)) {
        error = path + ": " + why;
        assignment_reset();
        if (s_current) apply_assignments(*s_current, why);
        return false;
    }
    s_current = std::move(d);
    return true;
}

bool save_design(const std::string& path, std::string& error)
{
    journal("save_design", path);
    if (!s_current) {
        error = path + ": no design is loaded";
        return false;
    }
    return write_design_file(path, *s_current, error);
}

DESIGN_DATA* current_design() { return s_current.get(); }
void clear_current_design() { s_current.reset(); }

} // namespace HOST

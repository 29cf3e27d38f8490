// The host's own design format (docs/design-format.md): atoms with their
// terms, parameters and names, nested black-box netlists, clocks,
// assignments and the routing of a fitted design, read into a fresh design.
#include <algorithm>
#include <cstdlib>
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
    // The split is at the first "::", so "NS::a::b" gives namespace "NS" and text "a::b"; the text
    // may hold further separators but the namespace may not.
    size_t sep = full.find("::");
    if (sep == std::string::npos) fail(where + ": symbol \"" + full + "\" has no namespace");
    YSYM ns = YSYM::use_namespace(full.substr(0, sep).c_str());
    if (ns.is_null()) fail(where + ": symbol \"" + full + "\" has an unknown namespace");
    return YSYM::use(ns, full.substr(sep + 2).c_str());
}

// Fills `d` in one pass over the parsed JSON. read() drives it: read_netlist() builds each atom,
// calls read_data(), read_box() and read_terms() for it, and comes back through read_box() for a
// nested netlist. Failures throw out of the middle of this, so `d` can be left partly filled.
struct ORVANE_READER {
    DESIGN_DATA& d;
    // Highest atom id met in the whole netlist hierarchy, not just in one netlist; read() uses it
    // at the end to move the id counter past the file's ids.
    uint32_t max_id = 0;

    // Returns a reference into the parsed document, so the result is valid only while that
    // document lives. The object test comes first so that a list or number in place of an object
    // gives a message with its location.
    const json& need(const json& o, const char* key, const std::string& where)
    {
        if (!o.is_object() || !o.contains(key)) fail(where + ": missing \"" + key + "\"");
        return o.at(key);
    }
    // Turns the JSON library's own conversion exception into a load error that names the object
    // and the key. Call sites therefore need no try block of their own.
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
    // The default stands in for an absent key only. A key that is present with a value of the
    // wrong type, null included, still goes through get() and fails.
    template <class T>
    T get_or(const json& o, const char* key, T dflt, const std::string& where)
    {
        if (!o.contains(key)) return dflt;
        return get<T>(o, key, where);
    }

    // A fanout list put aside until every atom of its netlist exists, because a sink may come
    // later in the file than its driver. It holds its own copy of the list and the message prefix
    // of the output it belongs to.
    struct PENDING {
        CDB_ATOM_OTERM* source;
        json fanout;
        std::string where;
    };

    // Reads one netlist in two passes: first the atoms with their terms, then the connections.
    // `owner` is the box whose child this is, or null for the top netlist, where a "hier_port"
    // atom is therefore an error. read_box() must have added the owner's ports before this runs.
    void read_netlist(const json& jn, CDB_ATOM_NETLIST& n, const std::string& where, CDB_ATOM_BLACKBOX* owner)
    {
        const json& atoms = need(jn, "atoms", where);
        if (!atoms.is_array()) fail(where + ": \"atoms\" is not a list");
        // Local to this netlist, so a fanout can only name an atom of the same netlist. Signals
        // cross into a box through its terms and the "hier_port" atoms inside.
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
                // The inner atom of a port was made along with the box port, so it is looked up
                // here, not created. The file's entry only adds its id, name, data and terms.
                atom = owner->get_port(port).inner;
            } else {
                atom = CDB_ATOM_FACTORY::create_node(kind, false);
                if (!atom) fail(aw + ": unknown atom kind \"" + kind + "\"");
                // The file's id first: the id a new atom is born with may be
                // one the file gave an atom read before.
                if (by_id.count(id) != 0) {
                    // The atom has not been added to the netlist yet, so nothing else would free
                    // it when fail() throws.
                    delete atom;
                    fail(aw + ": id " + std::to_string(id) + " is used twice");
                }
                CDB_ATOM_MUTATOR::set_id(atom, id);
                CDB_ATOM_MUTATOR::add_atom(&n, atom);
            }
            // Covers both branches. A "hier_port" atom gets its id only here, and its duplicate
            // check too; for a created atom the call repeats the id set above, this time with the
            // result checked. An id that set_id refuses is reported the same way as one repeated
            // within this netlist.
            if (!by_id.emplace(id, atom).second || !CDB_ATOM_MUTATOR::set_id(atom, id)) fail(aw + ": id " + std::to_string(id) + " is used twice");
            if (id > max_id) max_id = id;
            order.push_back(atom);
            // A pin's assignments and messages name it.
            if (name.empty() && atom->is_io_pad()) fail(aw + ": a pin needs a name");
            if (!name.empty()) {
                HDB_INSTANCE_NAME* in = d.names->use_path(name);
                if (!in) fail(aw + ": bad name");
                CDB_ATOM_MUTATOR::set_name(atom, in);
            }
            // The order of these three calls matters for a box: read_terms() looks up the terms
            // that came with the ports, so read_box() has to add the ports first.
            read_data(ja, atom, aw);
            if (kind == "blackbox") read_box(ja, static_cast<CDB_ATOM_BLACKBOX*>(atom), aw);
            read_terms(ja, atom, aw, pending);
        }
        // Moving each atom to the end in turn leaves them in the order of the file. Without it the
        // port atoms, made before the child's list was read, would keep the place they got at
        // creation.
        for (CDB_ATOM_NODE* a : order) CDB_ATOM_MUTATOR::move_to_end(a); // file order
        // All atoms and input terms of this netlist exist now, so forward references and loops
        // resolve like any other fanout. An entry [7, 2] connects the pending output to input slot
        // 2 of the atom with file id 7.
        for (PENDING& p : pending) {
            if (!p.fanout.is_array()) fail(p.where + ": \"fanout\" is not a list");
            for (const json& f : p.fanout) {
                if (!f.is_array() || f.size() != 2 || !f[0].is_number_unsigned() || !f[1].is_number_unsigned())
                    fail(p.where + ": a fanout is not [atom id, slot]");
                auto it = by_id.find(f[0].get<uint32_t>());
                if (it == by_id.end()) fail(p.where + ": fanout to unknown atom " + f[0].dump());
                CDB_ATOM_ITERM* sink = it->second->get_iterm_slot(f[1].get<uint32_t>());
                if (!sink) fail(p.where + ": fanout to a missing input slot " + f.dump());
                // An input takes one driver. This also catches the same [atom id, slot] pair given
                // twice in one fanout list.
                if (sink->is_connected()) fail(p.where + ": input " + f.dump() + " has two drivers");
                CDB_ATOM_MUTATOR::connect(p.source, sink);
            }
        }
        // Frozen last, once the atoms, terms and connections are in place. A missing flag means
        // modifiable, and the flag covers this netlist alone: a child netlist carries its own.
        bool modifiable = get_or<bool>(jn, "modifiable", true, where);
        if (!modifiable) n.set_modifiable(false);
    }

    void read_data(const json& ja, CDB_ATOM_NODE* atom, const std::string& aw)
    {
        CDB_ATOM_MUTATOR::set_mode(atom, get_or<uint16_t>(ja, "mode", 0, aw));
        uint64_t bits = get_or<uint64_t>(ja, "bits", 0, aw);
        // Bit k of the number stands for atom bit k, so 5 (binary 101) sets bits 0 and 2. Bits
        // that are zero are not written, and a set bit the atom does not allow fails the load
        // instead of being dropped.
        for (uint32_t b = 0; b < 64; ++b) {
            if (!((bits >> b) & 1u)) continue;
            if (!atom->bit_is_legal(b))
                fail(aw + ": bit " + std::to_string(b) + " is not legal for a " + CDB_ATOM_FACTORY::get_kind_name(atom));
            CDB_ATOM_MUTATOR::set_bit(atom, b, true);
        }
        if (ja.contains("location")) {
            std::vector<uint32_t> loc = get<std::vector<uint32_t>>(ja, "location", aw);
            // The element is narrowed to 16 bits below, so a larger one is refused here; otherwise
            // 65537 would quietly become element 1. The gid keeps its full 32 bits.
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
            // Sixteen hex digits are 64 bits, so the length limit keeps the value in range. `end`
            // points at the first character that was not parsed: "F0G" stops at the G and fails,
            // while "F0" ends at the terminator and gives 240.
            if (hex.empty() || hex.size() > 16 || *end) fail(aw + ": \"mask\" is not a 64-bit hex number");
            CDB_ATOM_MUTATOR::set_lutmask(static_cast<CDB_ATOM_LCELL_COMB*>(atom), CDB_LUTMASK(m));
        }
        if (ja.contains("contents")) {
            // This test and the one for the mask guard the static casts that follow them: the cast
            // itself checks nothing, so a new memory kind must be admitted here first.
            if (!atom->is_ram() && !atom->is_lutram()) fail(aw + ": only memories have contents");
            CDB_ATOM_MUTATOR::set_contents(static_cast<CDB_ATOM_RAM*>(atom), get<std::vector<uint64_t>>(ja, "contents", aw));
        }
        if (ja.contains("params")) {
            const json& ps = ja.at("params");
            if (!ps.is_array()) fail(aw + ": \"params\" is not a list");
            for (const json& p : ps) {
                CGA_PARAM_KIND kind;
                if (!cga_param_kind_from_name(get<std::string>(p, "kind", aw), &kind)) fail(aw + ": unknown parameter kind " + p.dump());
                // Both the number and the text are optional and are passed on together; one that
                // is absent arrives as 0 or as empty text.
                CDB_ATOM_PARAM_VALUE v;
                v.number = get_or<int64_t>(p, "value", 0, aw);
                v.text = get_or<std::string>(p, "text", "", aw);
                CDB_ATOM_MUTATOR::set_parameter(atom, kind, get<uint32_t>(p, "id", aw), &v);
            }
        }
        if (ja.contains("metadata")) {
            // Each entry is a two-element list [key, value], and both halves are symbols that need
            // their "NS::" prefix.
            for (const auto& kv : get<std::vector<std::pair<std::string, std::string>>>(ja, "metadata", aw))
                CDB_ATOM_MUTATOR::set_metadata(atom, symbol_from_text(kv.first, aw), symbol_from_text(kv.second, aw));
        }
        if (ja.contains("mappings")) {
            for (const auto& kv : get<std::vector<std::pair<uint32_t, std::string>>>(ja, "mappings", aw))
                CDB_ATOM_MUTATOR::set_term_mapping(atom, kv.first, symbol_from_text(kv.second, aw));
        }
    }

    // Adds the ports first and then reads the child, because the child's "hier_port" atoms refer
    // to those ports by number.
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
            // Each port has an inner atom that lives in the child netlist, so a box may go without
            // a child only if it has no ports. The null then replaces the netlist the box was
            // created with.
            if (box->get_number_of_ports() != 0) fail(aw + ": a box with ports needs a child netlist");
            box->set_child_netlist(nullptr);
            return;
        }
        // Every level uses the design's one name space, the same as the top netlist, and it is set
        // before the child's atoms are read and named.
        box->get_child_netlist()->set_namespace(d.names.get());
        read_netlist(ja.at("child"), *box->get_child_netlist(), aw, box);
    }

    void read_terms(const json& ja, CDB_ATOM_NODE* atom, const std::string& aw, std::vector<PENDING>& pending)
    {
        // For these atoms the terms are fetched by slot; for others they are created from type and
        // index. In both cases "index" must be present, though only creation uses it.
        bool fixed = atom->is_hierarchical(); // terms made with the box port
        for (const json& t : ja.value("inputs", json::array())) {
            uint32_t slot = get<uint32_t>(t, "slot", aw);
            auto type = static_cast<DB_INPUT_PORT_TYPE>(get<uint16_t>(t, "type", aw));
            uint16_t index = get<uint16_t>(t, "index", aw);
            std::string tw = aw + ": input slot " + std::to_string(slot);
            CDB_ATOM_ITERM* term = fixed ? atom->get_iterm_slot(slot) : CDB_ATOM_MUTATOR::create_iterm(atom, type, index);
            // The slot of a created term follows from its type and index, so the slot in the file
            // serves as a cross-check. If the file says slot 3 and the atom puts that port at slot
            // 2, the load fails here; otherwise fanouts, which go by slot, would reach the wrong
            // input.
            if (!term || term->get_slot() != slot || term->get_port_type() != type) fail(tw + ": no such port on a " + CDB_ATOM_FACTORY::get_kind_name(atom));
            std::string tie = get_or<std::string>(t, "tie", "", tw);
            if (tie == "vcc") CDB_ATOM_MUTATOR::set_tie(term, CDB_ATOM_ITERM::TIE_VCC);
            else if (tie == "gnd") CDB_ATOM_MUTATOR::set_tie(term, CDB_ATOM_ITERM::TIE_GND);
            else if (!tie.empty()) fail(tw + ": tie \"" + tie + "\" is neither vcc nor gnd");
            CDB_ATOM_MUTATOR::set_inverted(term, get_or<bool>(t, "inverted", false, tw));
            CDB_ATOM_MUTATOR::set_connection_kind(term, get_or<uint8_t>(t, "kind", 0, tw));
            // The usage defaults to the port's own type, so a file gives it only where the two
            // differ.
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
            // Only noted here; read_netlist() connects it after its last atom. The term pointer
            // has to stay valid until then.
            if (t.contains("fanout")) pending.push_back(PENDING{term, t.at("fanout"), tw});
        }
    }

    // The name space is set before the netlist is read, since atoms and outputs take their names
    // from it. Clocks come before the I/O delays, which are checked against them.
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
            k.uncertainty_ps = get_or<long long>(c, "uncertainty_ps", 0, label + ": clock '" + k.name + "'");
            if (k.uncertainty_ps < 0) fail(label + ": clock '" + k.name + "' has a negative uncertainty");
            d.clocks.push_back(k);
        }
        for (const json& x : root.value("io_delays", json::array())) {
            DESIGN_IO_DELAY io;
            io.port = get<std::string>(x, "port", label + ": io delay");
            const std::string what = label + ": io delay of '" + io.port + "'";
            io.clock = get<std::string>(x, "clock", what);
            const std::string dir = get<std::string>(x, "direction", what);
            if (dir != "input" && dir != "output") fail(what + ": direction '" + dir + "' is neither input nor output");
            io.output = dir == "output";
            io.max_ps = get<long long>(x, "max_ps", what);
            // Without "min_ps" the delay is a single value: "max_ps" 2000 alone gives 2000 for
            // both. A given minimum may equal the maximum but not exceed it.
            io.min_ps = get_or<long long>(x, "min_ps", io.max_ps, what);
            if (io.min_ps > io.max_ps) fail(what + ": min_ps is larger than max_ps");
            bool known = false;
            // Compares with the clocks already in `d`, so a delay for a clock the file does not
            // define stops the load.
            for (const DESIGN_CLOCK& k : d.clocks) known = known || k.name == io.clock;
            if (!known) fail(what + ": no clock named '" + io.clock + "'");
            d.io_delays.push_back(io);
        }
        for (const json& a : root.value("assignments", json::array())) {
            DESIGN_ASSIGNMENT x;
            x.instance = get_or<std::string>(a, "instance", "", label + ": assignment");
            x.name = get<std::string>(a, "name", label + ": assignment");
            x.value = get<std::string>(a, "value", label + ": assignment '" + x.name + "'");
            d.assignments.push_back(x);
        }
        // The counter is static, shared beyond this design, so it is only ever raised. With a
        // highest file id of 41 and a counter at 10, the next new atom gets 42; a counter already
        // at 100 stays there.
        if (CDB_ATOM_NODE::s_next_id <= max_id) CDB_ATOM_NODE::s_next_id = max_id + 1;
    }
};

// The partitions of a netlist hierarchy as the design database names them
// (every box with a child netlist and a name), with their netlists.
void collect_partitions(CDB_ATOM_NETLIST& n, std::unordered_map<std::string, CDB_ATOM_NETLIST*>& out)
{
    // Visits only the atoms of this level; the recursion below goes down one box at a time.
    for (CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::LOCAL)) {
        if (!a->is_box()) continue;
        CDB_ATOM_NETLIST* child = static_cast<CDB_ATOM_BLACKBOX*>(a)->get_child_netlist();
        // A box skipped here is not entered either, so named boxes inside an unnamed one are not
        // collected.
        if (!child || !a->get_instance_name()) continue;
        // The key is the short hierarchical path, and that is the spelling the file's partition
        // lists must use. The pointers stay owned by their boxes.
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
    // "|" stands for the top netlist, which collect_partitions() does not add because it has no
    // box of its own.
    std::unordered_map<std::string, CDB_ATOM_NETLIST*> partitions{{"|", d.netlist.get()}};
    collect_partitions(*d.netlist, partitions);
    for (const json& e : list) {
        if (!e.is_string()) fail(where + ": " + e.dump() + " is not a partition name");
        const std::string name = e.get<std::string>();
        auto it = partitions.find(name);
        if (it == partitions.end()) fail(where + ": '" + name + "' is no partition (a black box with a child netlist)");
        // Applies to "|" as well: the top netlist can be listed only if it is itself marked as not
        // modifiable.
        if (it->second->is_modifiable())
            fail(where + ": '" + name + "' is not preserved (its netlist is not marked \"modifiable\": false)");
        if (std::find(d.blackboxed_partitions.begin(), d.blackboxed_partitions.end(), name) != d.blackboxed_partitions.end())
            fail(where + ": '" + name + "' is listed twice");
        d.blackboxed_partitions.push_back(name);
    }
}

// "regions": placement regions with their boxes and members. A member must
// name an instance of the netlist and belongs to one region only.
void read_regions(const json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("regions")) return;
    // Used for its typed getters and their messages only; it reads no atoms, so its `max_id` stays
    // 0 and is of no interest.
    ORVANE_READER rd{d};
    const json& list = root.at("regions");
    if (!list.is_array()) fail(label + ": regions is not a list");
    std::unordered_map<std::string, std::string> region_of_member;
    std::unordered_set<std::string> names, paths;
    for (CDB_ATOM_NODE* a : d.netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        // Every atom's path and the hierarchy above it can be a member.
        std::string p = a->get_string_hpath();
        // Strips one level at a time: "a|b|c" enters "a|b|c", "a|b" and "a". A path already in the
        // set had its parents entered with it, so the walk can stop there, which keeps this cheap
        // for many atoms under one hierarchy.
        while (!p.empty()) {
            if (!paths.insert(p).second) break;
            const std::size_t bar = p.rfind('|');
            if (bar == std::string::npos) break;
            p.resize(bar);
        }
    }
    for (const json& r : list) {
        if (!r.is_object()) fail(label + ": regions: " + r.dump() + " is not a region");
        DESIGN_REGION x;
        x.name = rd.get<std::string>(r, "name", label + ": region");
        const std::string where = label + ": region '" + x.name + "'";
        if (x.name.empty()) fail(label + ": region without a name");
        if (!names.insert(x.name).second) fail(where + " is listed twice");
        x.floating = rd.get_or<bool>(r, "floating", false, where);
        // The key is required, but the list may be empty; such a region is kept with no boxes.
        const json& boxes = rd.need(r, "boxes", where);
        if (!boxes.is_array()) fail(where + ": boxes is not a list");
        for (const json& b : boxes) {
            if (!b.is_array() || b.size() != 4) fail(where + ": box " + b.dump() + " is not [x0, y0, x1, y1]");
            std::array<int, 4> v{};
            for (int k = 0; k < 4; ++k) {
                if (!b[k].is_number_integer()) fail(where + ": box " + b.dump() + " is not [x0, y0, x1, y1]");
                const long long c = b[k].get<long long>();
                // Tested on the wide value, before the cast to int, so a huge number cannot wrap
                // into the valid range.
                if (c < 0 || c > 32767) fail(where + ": box " + b.dump() + " has a coordinate outside 0 to 32767");
                v[k] = static_cast<int>(c);
            }
            // Equal corners pass, so [3, 4, 3, 4] is accepted, while [5, 0, 4, 9] fails because x1
            // is less than x0.
            if (v[2] < v[0] || v[3] < v[1]) fail(where + ": box " + b.dump() + " has a corner below its other corner");
            x.boxes.push_back(v);
        }
        for (const json& m : r.value("members", json::array())) {
            if (!m.is_string()) fail(where + ": member " + m.dump() + " is not an instance path");
            const std::string path = m.get<std::string>();
            if (!paths.count(path)) fail(where + ": member '" + path + "' names no instance");
            // One map serves all regions, so a repeat is caught across regions and within one; the
            // message names the region that took the path first. Only the exact path is compared:
            // a parent and its child may be in different regions.
            auto ins = region_of_member.emplace(path, x.name);
            if (!ins.second) fail(where + ": member '" + path + "' is a member of region '" + ins.first->second + "' too");
            x.members.push_back(path);
        }
        // Stored only after all its boxes and members have passed. `x` is empty of use after the
        // move, so nothing below may read it.
        d.regions.push_back(std::move(x));
    }
}

// "clock_routing_partitions": partitions whose clock routing is the design's.
void read_clock_routing_partitions(const json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("clock_routing_partitions")) return;
    const std::string where = label + ": clock_routing_partitions";
    const json& list = root.at("clock_routing_partitions");
    if (!list.is_array()) fail(where + " is not a list");
    std::unordered_map<std::string, CDB_ATOM_NETLIST*> partitions{{"|", d.netlist.get()}};
    collect_partitions(*d.netlist, partitions);
    for (const json& e : list) {
        if (!e.is_string()) fail(where + ": " + e.dump() + " is not a partition name");
        const std::string name = e.get<std::string>();
        // Unlike the black-boxed list, a modifiable partition is accepted here; only its existence
        // and a repeat are checked.
        if (partitions.count(name) == 0) fail(where + ": '" + name + "' is no partition (a black box with a child netlist)");
        if (std::find(d.clock_routing_partitions.begin(), d.clock_routing_partitions.end(), name) !=
            d.clock_routing_partitions.end())
            fail(where + ": '" + name + "' is listed twice");
        d.clock_routing_partitions.push_back(name);
    }
}

// "ip_instances": [{"instance": path, "ip": name}], each path an instance
// name of the design.
void read_ip_instances(const json& root, const std::string& label, DESIGN_DATA& d)
{
    if (!root.contains("ip_instances")) return;
    const std::string where = label + ": ip_instances";
    const json& list = root.at("ip_instances");
    if (!list.is_array()) fail(where + " is not a list");
    for (const json& e : list) {
        if (!e.is_object()) fail(where + ": " + e.dump() + " is not an object with text \"instance\" and \"ip\"");
        if (!e.contains("instance") || !e.at("instance").is_string() || !e.contains("ip") || !e.at("ip").is_string())
            fail(where + ": " + e.dump() + " is not an object with text \"instance\" and \"ip\"");
        const std::string path = e.at("instance").get<std::string>();
        const std::string ip = e.at("ip").get<std::string>();
        // Looks the path up without adding it, so a misspelt one is reported. The names must have
        // been filled by the netlist read before.
        if (d.names->find_path(path) == nullptr) fail(where + ": '" + path + "' names no instance of the design");
        d.ip_instances.emplace_back(path, ip);
    }
}

} // namespace

// The netlist has to be read first: the lists after it are checked against its partitions, atom
// paths and names. Those four readers do nothing when their key is absent.
void read_orvane_design(const json& root, const std::string& label, DESIGN_DATA& d)
{
    ORVANE_READER{d}.read(root, label);
    read_blackboxed_partitions(root, label, d);
    read_regions(root, label, d);
    read_clock_routing_partitions(root, label, d);
    read_ip_instances(root, label, d);
    if (root.contains("routing")) {
        const json& r = root.at("routing");
        // Only the outer shape is checked. The trees and pairs are copied as JSON, and their
        // contents are not examined here; a design without this key leaves `d.routing` as it was.
        if (!r.is_object() || !r.contains("trees") || !r.contains("tepi"))
            fail(label + ": routing is not an object with \"trees\" and \"tepi\"");
        d.routing = r;
    }
}

} // namespace DESIGN_FILE
} // namespace HOST

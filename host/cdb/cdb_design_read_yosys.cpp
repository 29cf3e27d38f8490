// The JSON netlist that yosys writes (`write_json`) for designs mapped to
// LUTs and flip-flops: the top module's ports become pads with their IO
// buffers, $lut cells combinational cells, the flip-flop cells registers
// and $__MUL18X18 multipliers; nets become connections.
#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "cdb/cdb_design_format.h"
#include "cdb/cdb_mac_model.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cga_interface.h"

namespace HOST {
namespace DESIGN_FILE {

namespace {

using json = nlohmann::json;

// A member of an object, or an empty value, without copying.
const json& member(const json& o, const char* key)
{
    // Built once and shared by every miss, so a reference to it stays valid after the call. It
    // holds null, and callers go on to test the type of what they get.
    static const json empty;
    // On a value that is not an object, find gives end(). Lookups can therefore be chained, as in
    // member(member(net, "attributes"), "init"), and a missing step ends in null.
    auto it = o.find(key);
    return it == o.end() ? empty : *it;
}

// Flags, enum values and widths all travel in the same integer member; a flag that is true arrives
// here as 1.
void set_number(CDB_ATOM_NODE* atom, CGA_PARAM_KIND kind, uint32_t id, int64_t value)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = value;
    CDB_ATOM_MUTATOR::set_parameter(atom, kind, id, &v);
}

// Turns '|' into '/' and an empty name into "_", so "a|b" gives "a/b". Two different names can
// come out equal; unique_name and the owner check in read settle that.
std::string leaf_of(std::string name)
{
    for (char& c : name)
        if (c == '|') c = '/';
    if (name.empty()) name = "_";
    return name;
}

using namespace JSON_CHECKED;

// A net's number: yosys numbers nets from 2 ("0" and "1" are constants).
constexpr long long MAX_NET = (1LL << 62);

struct YOSYS_READER {
    DESIGN_DATA& d;
    std::string label;
    // Net number to the output terminal that drives it. Input buffers and cell outputs fill it
    // through drive, and it is complete before sink looks anything up.
    std::unordered_map<long long, CDB_ATOM_OTERM*> driver;
    // Describes each driver for the two-driver message, under the same keys as `driver`.
    std::unordered_map<long long, std::string> driver_what;
    // Shown names of nets by number; hidden nets are absent. It must be filled before the cells
    // are read, because hidden cells borrow their names from it.
    std::unordered_map<long long, std::string> net_name;
    // Who holds each name the importer gave (null: kept for an output pad).
    std::unordered_map<const HDB_INSTANCE_NAME*, const CDB_ATOM_NODE*> owner;
    // Last suffix tried for each base name, so many repeats of one name do not restart the search
    // at ~1.
    std::unordered_map<std::string, uint32_t> next_suffix;

    // Accepts a JSON number or a string of binary digits, the form yosys uses for parameters:
    // "0110" gives 6. The limit of 62 digits keeps the result inside a signed 64-bit integer, so
    // stoll cannot overflow. Empty strings and digits such as x fail.
    static long long to_int(const json& v, const std::string& where)
    {
        if (v.is_number_integer()) return whole(v, where, "", std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            if (s.empty() || s.size() > 62 || s.find_first_not_of("01") != std::string::npos)
                fail(where + " is " + excerpt(v) + ", not a binary number of at most 62 bits");
            return std::stoll(s, nullptr, 2);
        }
        fail(where + " is " + excerpt(v) + ", not a number");
    }

    // A missing hide_name counts as shown; a present one has to be 0 or 1.
    static bool hidden(const json& o, const std::string& where)
    {
        return has(o, "hide_name") && whole(o.at("hide_name"), where, "hide_name", 0, 1) != 0;
    }

    static long long net_of(const json& bit, const std::string& where)
    {
        return whole(bit, where, "bit", 0, MAX_NET);
    }

    // A name no other object of the design has: `base`, or "base~1", "base~2", ...
    HDB_INSTANCE_NAME* unique_name(const std::string& base)
    {
        // Uniqueness is judged among the root's children, so names that read takes directly
        // through `use` count as well as those handed out here.
        HDB_INSTANCE_NAME* root = d.names->get_root();
        if (!root->find_child(base)) return d.names->use(nullptr, base);
        // With "n" taken, the first call gives "n~1" and the next "n~2". The counter lives in the
        // map and steps past suffixes that already exist, such as a cell really called "n~1".
        uint32_t& k = next_suffix[base];
        for (;;) {
            const std::string leaf = base + "~" + std::to_string(++k);
            if (!root->find_child(leaf)) return d.names->use(nullptr, leaf);
        }
    }

    // Expects a name that is already reserved, and records the new atom as its owner, replacing
    // the null left for output pads. The atom joins the design's netlist at once.
    CDB_ATOM_NODE* make(const std::string& kind, HDB_INSTANCE_NAME* name)
    {
        CDB_ATOM_NODE* a = CDB_ATOM_FACTORY::create_node(kind, true);
        CDB_ATOM_MUTATOR::set_name(a, name);
        owner[name] = a;
        CDB_ATOM_MUTATOR::add_atom(d.netlist.get(), a);
        return a;
    }
    // For names straight from the JSON: they are cleaned and made unique first, so the atom may
    // end up with a suffix.
    CDB_ATOM_NODE* make(const std::string& kind, const std::string& name) { return make(kind, unique_name(leaf_of(name))); }

    void drive(long long bit, CDB_ATOM_OTERM* o, const std::string& what)
    {
        // emplace leaves an existing entry alone, so on a clash driver_what still describes the
        // first driver and `what` the second.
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
                // The inversion is folded into the constant, and no inverted flag is set on the
                // terminal. An active-low reset tied to "1" gives high = (true != true) = false, a
                // tie to ground, so the reset stays inactive.
                bool high = (s == "1") != invert;
                CDB_ATOM_MUTATOR::set_tie(t, high ? CDB_ATOM_ITERM::TIE_VCC : CDB_ATOM_ITERM::TIE_GND);
            } else if (s == "x" || s == "z") {
                CDB_ATOM_MUTATOR::set_may_stay_unconnected(t, true); // a don't-care
            } else {
                fail(what + ": bit " + excerpt(bit) + " is not a net or a constant");
            }
            return;
        }
        if (!bit.is_number_integer()) fail(what + ": bit " + excerpt(bit) + " is not a net or a constant");
        const long long net = net_of(bit, what);
        // The driver must already be recorded, so sink may run only after the input ports and
        // cells have called drive.
        auto it = driver.find(net);
        if (it == driver.end()) fail(what + ": net " + std::to_string(net) + " has no driver");
        CDB_ATOM_MUTATOR::connect(it->second, t);
        if (invert) CDB_ATOM_MUTATOR::set_inverted(t, true);
    }

    // Returns a reference into the parsed JSON, from which callers keep pointers to single bits. A
    // width of 0 would accept a list of any length.
    static const json& bits_of(const json& cell, const char* port, const std::string& what, size_t width)
    {
        const json& conns = cell.at("connections");
        if (!conns.contains(port)) fail(what + ": port " + port + " is not connected");
        const json& b = conns.at(port);
        if (!b.is_array()) fail(what + ": port " + port + " is " + excerpt(b) + ", not a list of bits");
        if (width && b.size() != width)
            fail(what + ": port " + port + " has " + std::to_string(b.size()) + " bits, not " + std::to_string(width));
        return b;
    }

    // An output bit of a cell: a net (never a constant).
    static long long out_net(const json& bit, const std::string& what, const char* port)
    {
        // A cell cannot drive a constant, so the strings "0", "1", "x" and "z" are refused here.
        if (!bit.is_number_integer()) fail(what + ": output " + port + " is " + excerpt(bit) + ", not a net");
        return net_of(bit, what + ": output " + port);
    }

    // What the type name of a flip-flop cell says. The other fields count only when ok is true:
    // parse_ff may set has_en or reset before it finds the code invalid.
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
        if (type.size() < 4) return f;
        // Finds the underscore that ends the family. In "$_SDFFE_PN0P_" it is at position 7, which
        // gives the family "SDFFE" and the code "PN0P".
        size_t a = type.find('_', 2);
        // "$_DFF_" has no code: the underscore found is also the last character, so a + 1 equals
        // the size. Returning here keeps the length size - a - 2 from wrapping below zero.
        if (type.compare(0, 2, "$_") != 0 || a == std::string::npos || a + 1 >= type.size() || type.back() != '_') return f;
        fam = type.substr(2, a - 2);
        code = type.substr(a + 1, type.size() - a - 2);
        // P means rising edge or active high, N the opposite. Another letter leaves *neg alone and
        // makes the type invalid.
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
            // The code's length tells the forms apart: DFF has 1 letter, or 3 with a reset; DFFE
            // has 2, or 4 with a reset. The enable's letter comes last, so "PN1P" is a rising
            // clock, an active-low reset to 1 and an active-high enable.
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
            // These families have a reset in every form, so each has one valid length. In SDFFE
            // the reset acts even with the enable off; in SDFFCE it waits for the enable.
            f.reset = fam == "SDFFCE" ? 'c' : 's';
            if (code.size() == (f.has_en ? 4u : 3u))
                f.ok = pol(code[0], &f.clk_neg) && pol(code[1], &f.rst_neg) && val(code[2], &f.rst_value) &&
                       (!f.has_en || pol(code[3], &f.en_neg));
        }
        return f;
    }

    // The order of the steps matters: net names first, then ports, cells, cell inputs, output
    // pads, output names and power-up values. Names are given first come, first served, and
    // connections need the drivers recorded by the earlier steps.
    void read(const json& root)
    {
        const json& modules = member(root, "modules");
        if (!modules.is_object()) fail(label + ": \"modules\" is " + excerpt(modules) + ", not an object");
        if (modules.empty()) fail(label + ": no modules");
        const json* top = nullptr;
        std::string top_name;
        for (auto it = modules.begin(); it != modules.end(); ++it) {
            const std::string mw = label + ": module " + excerpt(json(it.key()));
            if (!it.value().is_object()) fail(mw + " is " + excerpt(it.value()) + ", not an object");
            const json& attrs = member(it.value(), "attributes");
            // An attribute that is present but zero does not mark the module. The loop goes on
            // after a match so that a second marked module is reported.
            if (attrs.is_object() && attrs.contains("top") && to_int(attrs.at("top"), mw + ": attribute top") != 0) {
                if (top) fail(label + ": two top modules, '" + clip(top_name) + "' and '" + clip(it.key()) + "'");
                top = &it.value();
                top_name = it.key();
            }
        }
        if (!top) {
            // A lone module needs no mark; with several, guessing one is refused.
            if (modules.size() != 1) fail(label + ": no module is marked top");
            top = &modules.begin().value();
            top_name = modules.begin().key();
        }
        d.name = top_name;
        const std::string where = label + ": module '" + clip(top_name) + "'";
        const json& ports = member(*top, "ports");
        const json& cells = member(*top, "cells");
        const json& netnames = member(*top, "netnames");
        // A missing section is null and counts as empty, since iterating over null yields nothing.
        // A section of another type is an error.
        if (!ports.is_null() && !ports.is_object()) fail(where + ": \"ports\" is " + excerpt(ports) + ", not an object");
        if (!cells.is_null() && !cells.is_object()) fail(where + ": \"cells\" is " + excerpt(cells) + ", not an object");
        if (!netnames.is_null() && !netnames.is_object()) fail(where + ": \"netnames\" is " + excerpt(netnames) + ", not an object");
        for (auto it = netnames.begin(); netnames.is_object() && it != netnames.end(); ++it) {
            const std::string nw = where + ": net " + excerpt(json(it.key()));
            object(it.value(), nw, "");
            if (hidden(it.value(), nw)) continue;
            const json& b = member(it.value(), "bits");
            if (!b.is_array()) continue;
            // A one-bit net keeps its plain name, while bit 3 of a wider "bus" becomes "bus[3]".
            // Constant bits are skipped. emplace keeps the first name, and the JSON object
            // iterates in key order, so of several names for one net the one that sorts first
            // wins.
            for (size_t k = 0; k < b.size(); ++k)
                if (b[k].is_number_integer())
                    net_name.emplace(net_of(b[k], nw), b.size() == 1 ? it.key() : it.key() + "[" + std::to_string(k) + "]");
        }

        // The pads keep the ports' names: an output pad's name (and its
        // buffer's) is taken now, before any cell or net is named.
        struct OUT_PORT {
            std::string name;
            const json* bit;
            // Both names are reserved in the design before the atoms that will carry them exist.
            HDB_INSTANCE_NAME* pad;
            HDB_INSTANCE_NAME* buf;
        };
        std::vector<OUT_PORT> out_ports;
        for (auto it = ports.begin(); it != ports.end(); ++it) {
            const std::string pw = where + ": port " + excerpt(json(it.key()));
            object(it.value(), pw, "");
            const std::string dir = text_or(it.value(), "direction", "", pw);
            const json& b = member(it.value(), "bits");
            if (dir != "input" && dir != "output")
                fail(pw + ": direction " + excerpt(json(dir)) + " is not supported (input or output)");
            if (!b.is_array()) fail(pw + ": \"bits\" is " + excerpt(b) + ", not a list");
            for (size_t k = 0; k < b.size(); ++k) {
                std::string pin = b.size() == 1 ? it.key() : it.key() + "[" + std::to_string(k) + "]";
                if (dir == "input") {
                    if (!b[k].is_number_integer()) fail(pw + ": input bit " + std::to_string(k) + " is " + excerpt(b[k]) + ", not a net");
                    const long long net = net_of(b[k], pw);
                    CDB_ATOM_NODE* pad = make("io_pad_in", pin);
                    CDB_ATOM_NODE* buf = make("io_ibuf", leaf_of(pin) + "~ibuf");
                    // The net's driver is the buffer, not the pad, so logic sees the port through
                    // pad, buffer and net in that order.
                    CDB_ATOM_MUTATOR::connect(pad->get_output_term_by_type(DB_OPORT_PADOUT), buf->get_input_term_by_type(DB_IPORT_I));
                    drive(net, buf->get_output_term_by_type(DB_OPORT_DATAOUT), "input port " + clip(pin));
                } else {
                    // A cell called "q" that is read later finds the port's name taken and becomes
                    // "q~1", while the pad stays "q".
                    HDB_INSTANCE_NAME* pad = unique_name(leaf_of(pin));
                    owner[pad] = nullptr;
                    HDB_INSTANCE_NAME* buf = unique_name(pad->get_leaf_name() + "~obuf");
                    owner[buf] = nullptr;
                    out_ports.push_back(OUT_PORT{pin, &b[k], pad, buf});
                }
            }
        }

        // Cells first (outputs become drivers), inputs connected after.
        struct CELL_SINKS {
            std::string what;
            // Runs in parallel with `invert`: entry k of one belongs to entry k of the other. The
            // pointers lead into the parsed JSON and to terminals of atoms, so moving the struct
            // into `pending` leaves them valid.
            std::vector<std::pair<const json*, CDB_ATOM_ITERM*>> sinks;
            std::vector<bool> invert;
        };
        std::vector<CELL_SINKS> pending;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const json& cell = it.value();
            const std::string cw = where + ": cell '" + clip(it.key()) + "'";
            object(cell, cw, "");
            const std::string type = text_or(cell, "type", "", cw);
            const std::string cwhat = cw + " (" + clip(type) + ")";
            if (!cell.contains("connections") || !cell.at("connections").is_object()) fail(cwhat + ": no connections");
            const json& params = member(cell, "parameters");
            auto param = [&](const char* p) -> long long {
                if (!params.is_object() || !params.contains(p)) fail(cwhat + ": parameter " + p + " is missing");
                return to_int(params.at(p), cwhat + ": parameter " + p);
            };
            const bool cell_hidden = hidden(cell, cwhat);
            // The atom's name: the cell's when shown, else its output net's.
            auto name_for = [&](const char* out_port) {
                // A hidden LUT whose Y is the net "count[2]" is called "count[2]". If that net has
                // no shown name, the cell's own key is used after all.
                if (!cell_hidden) return it.key();
                const json& c = cell.at("connections");
                // The first bit stands for the whole port, so a hidden multiplier is named after
                // the net on Y[0].
                if (c.contains(out_port) && c.at(out_port).is_array() && !c.at(out_port).empty() && c.at(out_port)[0].is_number_integer()) {
                    auto n = net_name.find(c.at(out_port)[0].get<long long>());
                    if (n != net_name.end()) return n->second;
                }
                return it.key();
            };
            CELL_SINKS cs;
            cs.what = cwhat;
            auto add_sink = [&](const json& bit, CDB_ATOM_ITERM* t, bool inv = false) {
                // Keeps the address of the bit, so callers must pass an element of the parsed JSON
                // and not a temporary.
                cs.sinks.emplace_back(&bit, t);
                cs.invert.push_back(inv);
            };
            const std::string shown = "cell '" + clip(it.key()) + "'";
            if (type == "$lut") {
                long long width = param("WIDTH");
                // Must come before the shifts by `width` below, which need a small, non-negative
                // count.
                if (width < 1 || width > CDB_LUTMASK::max_num_inputs) fail(cwhat + ": " + std::to_string(width) + " inputs do not fit a 6-input LUT");
                // If LUT is missing, the reference keeps a null temporary alive for this branch,
                // and the string test then rejects it.
                const json& lut = params.contains("LUT") ? params.at("LUT") : json();
                if (!lut.is_string() || lut.get_ref<const std::string&>().size() != (size_t(1) << width) ||
                    lut.get_ref<const std::string&>().find_first_not_of("01") != std::string::npos)
                    fail(cwhat + ": parameter LUT is " + excerpt(lut) + ", not a table of " + std::to_string(1 << width) + " bits");
                const std::string& s = lut.get_ref<const std::string&>();
                // The string has its highest entry first, so entry i is the i-th character from
                // the right. With WIDTH 2, "1000" sets bit 3 and gives the table 0x8, the AND of
                // both inputs.
                uint64_t table = 0;
                for (size_t i = 0; i < s.size(); ++i)
                    if (s[s.size() - 1 - i] == '1') table |= uint64_t(1) << i;
                const json& a = bits_of(cell, "A", cwhat, static_cast<size_t>(width));
                const json& y = bits_of(cell, "Y", cwhat, 1);
                const long long ynet = out_net(y[0], cwhat, "Y");
                auto* l = static_cast<CDB_ATOM_LCELL_COMB*>(make("lcell_comb", name_for("Y")));
                CDB_ATOM_MUTATOR::set_lutmask(l, CDB_LUTMASK::from_table(table, static_cast<int>(width)));
                // A[0] is the lowest bit of the table index and goes to the first data input. The
                // sum relies on the data ports' enumerators being consecutive from DB_IPORT_DATAA.
                for (long long k = 0; k < width; ++k)
                    add_sink(a[k], l->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k)));
                drive(ynet, l->get_output_term_by_type(DB_OPORT_COMBOUT), shown + " Y");
            } else if (type == "$__MUL18X18") {
                long long aw = param("A_WIDTH"), bw = param("B_WIDTH"), yw = param("Y_WIDTH");
                // 18 by 18 bits give at most 36 product bits. The limits also keep the bit indices
                // below well inside 16 bits.
                if (aw < 1 || aw > 18 || bw < 1 || bw > 18 || yw < 1 || yw > 36) fail(cwhat + ": widths do not fit an 18x18 multiplier");
                const json& a = bits_of(cell, "A", cwhat, static_cast<size_t>(aw));
                const json& b = bits_of(cell, "B", cwhat, static_cast<size_t>(bw));
                const json& y = bits_of(cell, "Y", cwhat, static_cast<size_t>(yw));
                const bool a_signed = param("A_SIGNED") != 0, b_signed = param("B_SIGNED") != 0;
                // Collected before the atom is made, so a constant on Y fails first.
                std::vector<long long> ynets;
                for (long long k = 0; k < yw; ++k) ynets.push_back(out_net(y[k], cwhat, "Y"));
                // One multiplier of a mode-2 block: A on x, B on y, Y on the first result.
                CDB_ATOM_NODE* m = make("mac", name_for("Y"));
                set_number(m, CGA_PARAM_KIND::ENUM, CGA_ENUM_MAC_MODE, CDB_MAC_MODE_M18X18_FULL);
                set_number(m, CGA_PARAM_KIND::BOOL, HOST::cga_mac_input_signed(DB_IPORT_MAC_AX), a_signed);
                set_number(m, CGA_PARAM_KIND::BOOL, HOST::cga_mac_input_signed(DB_IPORT_MAC_AY), b_signed);
                // These are the cell's real widths, not the maximum: a 12 by 9 cell stores 12 and
                // 9 and gets sinks for just those input bits.
                set_number(m, CGA_PARAM_KIND::UINT, HOST::cga_mac_input_width(DB_IPORT_MAC_AX), aw);
                set_number(m, CGA_PARAM_KIND::UINT, HOST::cga_mac_input_width(DB_IPORT_MAC_AY), bw);
                set_number(m, CGA_PARAM_KIND::UINT, HOST::cga_mac_output_width(DB_OPORT_MAC_RESULTA), yw);
                for (long long k = 0; k < aw; ++k) add_sink(a[k], m->get_input_term_by_type(DB_IPORT_MAC_AX, static_cast<uint16_t>(k)));
                for (long long k = 0; k < bw; ++k) add_sink(b[k], m->get_input_term_by_type(DB_IPORT_MAC_AY, static_cast<uint16_t>(k)));
                for (long long k = 0; k < yw; ++k)
                    drive(ynets[static_cast<size_t>(k)], m->get_output_term_by_type(DB_OPORT_MAC_RESULTA, static_cast<uint16_t>(k)),
                          shown + " Y[" + std::to_string(k) + "]");
            } else if (FF_TYPE f = parse_ff(type); f.ok) {
                // The ports are checked before the atom is made. C, D and Q are required; E and R
                // are looked up only when the type has them.
                const json& c = bits_of(cell, "C", cwhat, 1);
                const json& dd = bits_of(cell, "D", cwhat, 1);
                const json& q = bits_of(cell, "Q", cwhat, 1);
                const json* e = f.has_en ? &bits_of(cell, "E", cwhat, 1)[0] : nullptr;
                const json* rb = f.reset ? &bits_of(cell, "R", cwhat, 1)[0] : nullptr;
                const long long qnet = out_net(q[0], cwhat, "Q");
                auto* r = static_cast<CDB_ATOM_FF*>(make("ff", name_for("Q")));
                // A falling-edge clock becomes an inverted clock input. Active-low enables and
                // resets are inverted at their terminals in the same way.
                add_sink(c[0], r->get_input_term_by_type(DB_IPORT_CLK), f.clk_neg);
                add_sink(dd[0], r->get_input_term_by_type(DB_IPORT_D));
                if (e) add_sink(*e, r->get_input_term_by_type(DB_IPORT_ENA), f.en_neg);
                if (rb) {
                    if (f.reset == 'a') {
                        // The reset value picks the terminal, preset for 1 and clear for 0; the
                        // other one gets no sink.
                        add_sink(*rb, r->get_input_term_by_type(f.rst_value ? DB_IPORT_APRESET : DB_IPORT_ACLR), f.rst_neg);
                    } else {
                        // A synchronous reset uses this one terminal for both values, so the value
                        // itself goes into a parameter.
                        add_sink(*rb, r->get_input_term_by_type(DB_IPORT_SCLR), f.rst_neg);
                        set_number(r, CGA_PARAM_KIND::BOOL, CGA_BOOL_SCLR_VALUE, f.rst_value);
                        // Set for the SDFFCE types, where the reset waits for the enable; for SDFF
                        // and SDFFE the flag is left unset.
                        if (f.reset == 'c') set_number(r, CGA_PARAM_KIND::BOOL, CGA_BOOL_SCLR_NEEDS_ENA, 1);
                    }
                }
                drive(qnet, r->get_output_term_by_type(DB_OPORT_Q), shown + " Q");
            } else {
                fail(cwhat + ": unknown cell type");
            }
            pending.push_back(std::move(cs));
        }
        for (CELL_SINKS& cs : pending)
            for (size_t k = 0; k < cs.sinks.size(); ++k) {
                // Every cell has recorded its outputs by now, so cells may refer to each other in
                // any order, and a register may feed logic that leads back to its own D.
                CDB_ATOM_ITERM* t = cs.sinks[k].second;
                sink(*cs.sinks[k].first, t, cs.what + " input " + t->get_wysiwyg_port_name() + "[" + std::to_string(t->get_port_index()) + "]", cs.invert[k]);
            }
        for (const OUT_PORT& p : out_ports) {
            // Takes the names reserved while the ports were read; make replaces their null owners
            // with the new atoms.
            CDB_ATOM_NODE* buf = make("io_obuf", p.buf);
            CDB_ATOM_NODE* pad = make("io_pad_out", p.pad);
            // The bit may come from a cell or straight from an input port, or be a constant, which
            // ties the buffer's input.
            sink(*p.bit, buf->get_input_term_by_type(DB_IPORT_I), where + ": output port bit '" + clip(p.name) + "'");
            CDB_ATOM_MUTATOR::connect(buf->get_output_term_by_type(DB_OPORT_DATAOUT), pad->get_input_term_by_type(DB_IPORT_D));
        }
        // Output names of nets the user named. A name another atom holds (an
        // output pad keeps its port's name) leaves the output with its own
        // atom's name, so no two atoms' outputs share a name.
        std::vector<std::pair<long long, CDB_ATOM_OTERM*>> named(driver.begin(), driver.end());
        // An unordered_map has no defined order, and the first net to claim a name gets it.
        // Sorting by net number makes the outcome repeatable.
        std::sort(named.begin(), named.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& dr : named) {
            auto n = net_name.find(dr.first);
            const CDB_ATOM_NODE* atom = dr.second->get_my_node();
            // Input buffers keep the name made from their port, such as "a~ibuf" for port "a".
            if (n == net_name.end() || atom->is_io_ibuf()) continue;
            const std::string leaf = leaf_of(n->second);
            HDB_INSTANCE_NAME* name = d.names->get_root()->find_child(leaf);
            if (name) {
                auto o = owner.find(name);
                // The name may belong to this very atom, as with a hidden cell named after its
                // output net; then the output takes it too. A name with another owner, or with
                // none on record, is left alone.
                if (o == owner.end() || o->second != atom) continue;
            } else {
                name = d.names->use(nullptr, leaf);
            }
            // Recorded so that a net of another atom whose name comes to the same leaf, such as
            // "a|b" after "a/b", finds it taken.
            owner[name] = atom;
            CDB_ATOM_MUTATOR::set_oterm_name(dr.second, name);
        }
        // Power-up values: a net's `init` attribute (a binary string, most
        // significant bit first, or a number) on the registers driving it;
        // 0 and x leave the default, 0.
        for (auto it = netnames.begin(); netnames.is_object() && it != netnames.end(); ++it) {
            // Hidden nets are read here too, unlike for net_name, so an init on an unnamed
            // register still counts.
            const json& init = member(member(it.value(), "attributes"), "init");
            const json& b = member(it.value(), "bits");
            if (!b.is_array() || !(init.is_string() || init.is_number_unsigned() || init.is_number_integer())) continue;
            for (size_t k = 0; k < b.size(); ++k) {
                bool one;
                if (init.is_string()) {
                    const std::string& s = init.get_ref<const std::string&>();
                    // For "0100" on a 4-bit net, k = 2 reads s[1], the '1', so bit 2 powers up
                    // high. Bits beyond the string's length count as 0.
                    one = k < s.size() && s[s.size() - 1 - k] == '1';
                } else {
                    // The limit keeps the shift within a 64-bit integer; bits from 63 up count as
                    // 0.
                    one = k < 63 && ((init.get<long long>() >> k) & 1) != 0;
                }
                if (!one || !b[k].is_number_integer()) continue;
                auto dr = driver.find(b[k].get<long long>());
                // An init on a net that has no driver, or is driven by a LUT, a multiplier or an
                // input buffer, has no effect.
                if (dr != driver.end() && dr->second->get_my_node()->is_ff())
                    set_number(dr->second->get_my_node(), CGA_PARAM_KIND::BOOL, CGA_BOOL_POWER_UP_HIGH, 1);
            }
        }
    }
};

} // namespace

// d.names and d.netlist must exist beforehand, since the reader uses both and creates neither.
// Atoms are added while reading, so a failure part-way leaves d partly filled.
void read_yosys_design(const json& root, const std::string& label, DESIGN_DATA& d)
{
    // The braces fill the fields in the order they are declared, with the five maps empty, so
    // reordering the fields affects this line.
    YOSYS_READER{d, label, {}, {}, {}, {}, {}}.read(root);
}

} // namespace DESIGN_FILE
} // namespace HOST

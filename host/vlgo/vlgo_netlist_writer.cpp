// The structural Verilog writer (see h/vlgo_netlist_writer.h).
//
// One net per output term that drives something, named after the term
// (with the port name appended when its atom drives from several outputs). Input pins
// are module inputs whose net is the port itself; output pins are module
// outputs assigned from the net that drives them.
#include "vlgo_netlist_writer.h"
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "gen/gen_write_aside.h"
#include "gen/host_journal.h"

namespace {

// An escaped identifier: a backslash, the name with white space replaced,
// and the space that ends it.
std::string escaped(const std::string& name)
{
    std::string out = "\\";
    for (char c : name) out += (c == ' ' || c == '\t' || c == '\n' || c == '\r') ? '_' : c;
    if (out.size() == 1) out += "unnamed";
    return out + ' ';
}

// The name becomes a single component of the output path, so separators and the directory names
// "." and ".." are refused, while "top.v1" passes.
bool is_safe_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// The constructor names the net of every driving output before write() emits anything, so an
// instance can refer to a net whose driver comes later in the list. The members hold raw pointers
// into the netlist, which must outlive this object and stay unchanged while it is used.
class WRITER {
public:
    explicit WRITER(const CDB_ATOM_NETLIST& netlist)
    {
        for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN))
            if (!a->is_hierarchical()) m_atoms.push_back(a);
        for (const CDB_ATOM_NODE* a : m_atoms) name_outputs(a);
    }

    void write(std::ostream& out, const std::string& module) const
    {
        // Ports, declarations and body are collected apart because the module header needs the
        // whole port list first and the declarations must stand ahead of the instances.
        std::vector<std::string> ports;
        std::ostringstream decls, body;
        for (const CDB_ATOM_NODE* a : m_atoms) {
            if (!a->is_pin()) continue;
            const std::string port = escaped(a->get_string_hpath());
            ports.push_back(port);
            if (a->is_input()) {
                decls << "  input " << port << ";\n";
            } else {
                decls << "  " << (a->is_output() ? "output " : "inout ") << port << ";\n";
                // The pin's data input carries what the design drives out.
                for (const CDB_ATOM_ITERM* i : a->citerms()) {
                    // Only the first connected input is assigned, hence the break below; with none
                    // connected the port is declared but gets no assign.
                    if (!i->is_connected()) continue;
                    body << "  assign " << port << " = " << value_of(i) << ";\n";
                    break;
                }
            }
        }
        for (const auto& net : m_wires) decls << "  wire " << net << ";\n";
        for (const CDB_ATOM_NODE* a : m_atoms)
            if (!a->is_pin()) write_instance(body, a);

        out << "// Structural netlist written by the fitter.\n";
        out << "module " << escaped(module) << "(";
        for (std::size_t k = 0; k < ports.size(); ++k) out << (k ? ", " : "") << ports[k];
        out << ");\n" << decls.str() << body.str() << "endmodule\n";
    }

private:
    // Nets for the outputs that drive something; an input or bidirectional
    // pin's net is its port, an output pin drives nothing in the design.
    void name_outputs(const CDB_ATOM_NODE* a)
    {
        if (a->is_pin() && a->is_output()) return;
        // Collected before naming because the suffix depends on how many outputs drive something.
        // A lone output of term "u1" gives "u1"; with two, port "q" at index 2 gives "u1~q[2]" and
        // at index 0 just "u1~q".
        std::vector<const CDB_ATOM_OTERM*> outputs;
        for (const CDB_ATOM_OTERM* o : a->coterms())
            if (o->has_fanout()) outputs.push_back(o);
        for (const CDB_ATOM_OTERM* o : outputs) {
            if (a->is_pin()) {
                // The pin's port is declared by write(), so it stays out of m_wires and no second
                // declaration appears.
                m_nets[o] = escaped(a->get_string_hpath());
                continue;
            }
            std::string name = o->get_string_hpath();
            if (outputs.size() > 1) {
                name += "~";
                name += o->get_wysiwyg_port_name();
                if (o->get_port_index()) name += "[" + std::to_string(o->get_port_index()) + "]";
            }
            m_nets[o] = escaped(name);
            m_wires.push_back(m_nets[o]);
        }
    }

    // A tie is tested ahead of the source, and a source without a named net reads as high
    // impedance. Inversion comes last, so an inverted input tied to vcc gives ~1'b1.
    std::string value_of(const CDB_ATOM_ITERM* i) const
    {
        std::string v;
        if (i->is_tied()) {
            v = i->is_tied_to_vcc() ? "1'b1" : "1'b0";
        } else {
            const CDB_ATOM_OTERM* src = i->get_source(CDB_TRAVERSE::FLATTEN);
            auto it = src ? m_nets.find(src) : m_nets.end();
            v = it != m_nets.end() ? it->second : std::string("1'bz");
        }
        return i->is_inverted() ? "~" + v : v;
    }

    void write_instance(std::ostream& out, const CDB_ATOM_NODE* a) const
    {
        out << "  " << a->get_definition()->get_name();
        if (a->is_lcell_comb()) {
            // Four prefix characters, sixteen digits and the terminator need 21 of the 32 bytes.
            char mask[32];
            std::snprintf(mask, sizeof mask, "64'h%016" PRIx64,
                          static_cast<const CDB_ATOM_LCELL_COMB*>(a)->get_lutmask().bits);
            out << " #(.lut_mask(" << mask << "))";
        }
        out << ' ' << escaped(a->get_string_hpath()) << '(';
        bool first = true;
        auto pin = [&](const char* port, uint16_t index, const std::string& value) {
            out << (first ? "" : ",") << "\n    ." << port;
            // Index 0 leaves the port name bare, while index 3 adds "_3".
            if (index) out << "_" << index;
            out << '(' << value << ')';
            first = false;
        };
        for (const CDB_ATOM_ITERM* i : a->citerms())
            if (i->is_connected()) pin(i->get_wysiwyg_port_name(), i->get_port_index(), value_of(i));
        for (const CDB_ATOM_OTERM* o : a->coterms()) {
            // Outputs without fanout have no entry and are left out of the instance.
            auto net = m_nets.find(o);
            if (net != m_nets.end()) pin(o->get_wysiwyg_port_name(), o->get_port_index(), net->second);
        }
        out << ");\n";
    }

    std::vector<const CDB_ATOM_NODE*> m_atoms;
    std::map<const CDB_ATOM_OTERM*, std::string> m_nets;
    std::vector<std::string> m_wires;
};

} // namespace

std::string VLGO_NETLIST_WRITER::file_path(const std::string& directory, const std::string& name)
{
    // An empty directory with the name "top" gives "./top.vo".
    return (directory.empty() ? std::string(".") : directory) + "/" + name + ".vo";
}

bool VLGO_NETLIST_WRITER::write(const CDB_ATOM_NETLIST* netlist, const std::string& directory, const std::string& name)
{
    HOST::journal("VLGO_NETLIST_WRITER::write", name);
    if (!HOST::verdict("VLGO_NETLIST_WRITER::write", netlist != nullptr && is_safe_name(name))) return false;
    // The whole text is built in memory before the disk is touched.
    std::ostringstream text;
    WRITER(*netlist).write(text, name);
    std::error_code ignored;
    // The error code form keeps a failure here from throwing; the file write below then decides
    // the result.
    if (!directory.empty()) std::filesystem::create_directories(directory, ignored);
    std::string error;
    return HOST::write_file_aside(file_path(directory, name), text.str(), error);
}

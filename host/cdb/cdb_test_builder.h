#pragma once
// Builds small atom netlists in a few lines, for tests of every area:
//
//   HOST::NETLIST_BUILDER b;
//   auto* a = b.input("a");                        // pad + input buffer
//   auto* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
//   auto* r = b.reg("r", b.out(l), b.out(b.input("clk")));
//   auto* box = b.box("sub", {"i"}, {"o"});
//   HOST::NETLIST_BUILDER in = b.child(box);      // builds inside the box
//   in.lut("inner", CDB_LUTMASK::buffer(), {in.box_input("i")});
//
// Edits go through the mutators (no undo log is involved unless the test
// activates one).
#include <memory>
#include <string>
#include <vector>
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"

namespace HOST {

class NETLIST_BUILDER {
public:
    // A new top netlist with its own name space.
    NETLIST_BUILDER()
        : m_own_ns(new HDB_NAMESPACE("")), m_own(new CDB_ATOM_NETLIST(m_own_ns.get())), m_netlist(m_own.get()),
          m_ns(m_own_ns.get())
    {
    }
    // Builds into an existing netlist (a child, or one made elsewhere).
    NETLIST_BUILDER(CDB_ATOM_NETLIST* netlist, HDB_NAMESPACE* ns, HDB_INSTANCE_NAME* parent)
        : m_netlist(netlist), m_ns(ns), m_parent(parent)
    {
    }

    CDB_ATOM_NETLIST& netlist() { return *m_netlist; }
    HDB_NAMESPACE& names() { return *m_ns; }
    // Hands the top netlist over (the builder keeps the name space).
    std::unique_ptr<CDB_ATOM_NETLIST> release() { return std::move(m_own); }
    std::unique_ptr<HDB_NAMESPACE> release_names() { return std::move(m_own_ns); }

    // An atom of a kind name with every term, named `name` below the
    // builder's parent name.
    CDB_ATOM_NODE* atom(const std::string& kind, const std::string& name)
    {
        CDB_ATOM_NODE* a = CDB_ATOM_FACTORY::create_node(kind, true);
        if (!a) INTERNAL_FAIL("unknown atom kind", "HOST");
        CDB_ATOM_MUTATOR::set_name(a, m_ns->use(m_parent, name));
        CDB_ATOM_MUTATOR::add_atom(m_netlist, a);
        return a;
    }

    // A combinational cell; `inputs` drive dataa, datab, ... in order (null
    // entries stay unconnected).
    CDB_ATOM_LCELL_COMB* lut(const std::string& name, CDB_LUTMASK mask = CDB_LUTMASK::buffer(),
                             const std::vector<CDB_ATOM_OTERM*>& inputs = {})
    {
        auto* l = static_cast<CDB_ATOM_LCELL_COMB*>(atom("lcell_comb", name));
        CDB_ATOM_MUTATOR::set_lutmask(l, mask);
        for (size_t k = 0; k < inputs.size(); ++k)
            if (inputs[k]) connect(inputs[k], in(l, static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k)));
        return l;
    }

    CDB_ATOM_FF* reg(const std::string& name, CDB_ATOM_OTERM* d = nullptr, CDB_ATOM_OTERM* clk = nullptr,
                     CDB_ATOM_OTERM* ena = nullptr)
    {
        auto* r = static_cast<CDB_ATOM_FF*>(atom("ff", name));
        if (d) connect(d, in(r, DB_IPORT_D));
        if (clk) connect(clk, in(r, DB_IPORT_CLK));
        if (ena) connect(ena, in(r, DB_IPORT_ENA));
        return r;
    }

    // An input pin: a pad driving an input buffer; answers the buffer, whose
    // output drives the core.
    CDB_ATOM_NODE* input(const std::string& name)
    {
        CDB_ATOM_NODE* pad = atom("io_pad_in", name);
        CDB_ATOM_NODE* buf = atom("io_ibuf", name + "~ibuf");
        connect(out(pad), in(buf, DB_IPORT_I));
        return buf;
    }
    // An output pin driven by `source`: an output buffer feeding a pad;
    // answers the pad.
    CDB_ATOM_NODE* output(const std::string& name, CDB_ATOM_OTERM* source)
    {
        CDB_ATOM_NODE* buf = atom("io_obuf", name + "~obuf");
        CDB_ATOM_NODE* pad = atom("io_pad_out", name);
        if (source) connect(source, in(buf, DB_IPORT_I));
        connect(out(buf), in(pad, DB_IPORT_D));
        return pad;
    }

    // A black box with named input and output ports.
    CDB_ATOM_BLACKBOX* box(const std::string& name, const std::vector<std::string>& inputs,
                           const std::vector<std::string>& outputs)
    {
        auto* b = static_cast<CDB_ATOM_BLACKBOX*>(atom("blackbox", name));
        for (const std::string& p : inputs) CDB_ATOM_MUTATOR::add_box_port(b, YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, p), true);
        for (const std::string& p : outputs) CDB_ATOM_MUTATOR::add_box_port(b, YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, p), false);
        return b;
    }
    // A builder for the box's child netlist; names go below the box's.
    NETLIST_BUILDER child(CDB_ATOM_BLACKBOX* b)
    {
        return NETLIST_BUILDER(b->get_child_netlist(), m_ns, b->get_instance_name());
    }
    // Inside a child builder: the output that carries the box input `port`,
    // and the input that feeds the box output `port`.
    CDB_ATOM_OTERM* box_input(const std::string& port)
    {
        CDB_ATOM_BLACKBOX* b = m_netlist->get_owner();
        uint32_t i = b->find_port(YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, port));
        return b->get_port(i).inner->get_output_term_by_type(DB_OPORT_HIER_OUT);
    }
    CDB_ATOM_ITERM* box_output(const std::string& port)
    {
        CDB_ATOM_BLACKBOX* b = m_netlist->get_owner();
        uint32_t i = b->find_port(YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, port));
        return b->get_port(i).inner->get_input_term_by_type(DB_IPORT_HIER_IN);
    }
    // Outside: the box's own terms of a port.
    static CDB_ATOM_ITERM* box_in(CDB_ATOM_BLACKBOX* b, const std::string& port)
    {
        return b->find_input_term(port.c_str());
    }
    static CDB_ATOM_OTERM* box_out(CDB_ATOM_BLACKBOX* b, const std::string& port)
    {
        return b->find_output_term(port.c_str());
    }

    // The first occupied output of an atom (its naming output).
    static CDB_ATOM_OTERM* out(CDB_ATOM_NODE* a)
    {
        auto r = a->oterms();
        return r.empty() ? nullptr : *r.begin();
    }
    static CDB_ATOM_ITERM* in(CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE type, uint16_t index = 0)
    {
        return a->get_input_term_by_type(type, index);
    }
    static void connect(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink) { CDB_ATOM_MUTATOR::connect(source, sink); }

private:
    std::unique_ptr<HDB_NAMESPACE> m_own_ns;
    std::unique_ptr<CDB_ATOM_NETLIST> m_own;
    CDB_ATOM_NETLIST* m_netlist;
    HDB_NAMESPACE* m_ns;
    HDB_INSTANCE_NAME* m_parent = nullptr;
};

} // namespace HOST

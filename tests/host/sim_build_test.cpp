// Building the simulator's model: combinational loops are refused with the
// atoms on them (at once, not by hanging), a register breaks a loop, and
// whatever the simulator does not model is refused by name.
#include "sim_fixture.h"

namespace {

using HOST::NETLIST_BUILDER;
using SIM_TEST::in;
using SIM_TEST::out;

// Bit i of the table is the output for input pattern i: 0x8 sets only bit 3 (binary 11), so the
// output is 1 only when both inputs are 1. It sits at namespace scope so that the captureless
// lambdas below can use it.
const CDB_LUTMASK AND2 = CDB_LUTMASK::from_table(0x8, 2);

TEST(SimBuild, CombinationalLoopsAreRefusedNamingTheirAtoms)
{
    struct CASE {
        const char* what;
        // A plain function pointer, so a case's lambda may capture nothing and must build
        // everything from the builder it is given.
        void (*make)(NETLIST_BUILDER&);
        std::vector<std::string> on_loop;
    };
    const CASE cases[] = {
        {"two cells",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_LCELL_COMB* x = b.lut("x", AND2, {b.out(b.input("a"))});
             CDB_ATOM_LCELL_COMB* y = b.lut("y", AND2, {b.out(x), b.out(b.input("c"))});
             // The loop can only be closed afterwards: x has to exist before y can read it, so x
             // starts with its first input alone and gets y on DATAB here.
             b.connect(b.out(y), in(x, DB_IPORT_DATAB));
             b.output("o", b.out(y));
         },
         {"x", "y"}},
        {"through a black box",
         [](NETLIST_BUILDER& b) {
             // The loop crosses the hierarchy twice: outer drives box input i, inner buffers it to
             // box output o, and o feeds outer again. The atom inside the box is expected under
             // its path, sub|inner.
             CDB_ATOM_BLACKBOX* box = b.box("sub", {"i"}, {"o"});
             NETLIST_BUILDER inside = b.child(box);
             CDB_ATOM_LCELL_COMB* inner = inside.lut("inner", CDB_LUTMASK::buffer(), {inside.box_input("i")});
             inside.connect(inside.out(inner), inside.box_output("o"));
             CDB_ATOM_LCELL_COMB* outer =
                 b.lut("outer", AND2, {NETLIST_BUILDER::box_out(box, "o"), b.out(b.input("a"))});
             b.connect(b.out(outer), NETLIST_BUILDER::box_in(box, "i"));
             b.output("o", b.out(outer));
         },
         {"sub|inner", "outer"}},
        {"a carry out into its own carry in",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_LCELL_COMB* c = b.lut("c", AND2, {b.out(b.input("a"))});
             // The shortest loop, one cell whose carry output is its own carry input. The design's
             // output reads the sum, which hangs off the loop.
             b.connect(out(c, DB_OPORT_COUT), in(c, DB_IPORT_CIN));
             b.output("o", out(c, DB_OPORT_SUMOUT));
         },
         {"c"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        NETLIST_BUILDER b;
        c.make(b);
        const std::string error = SIM_TEST::refusal(b.netlist());
        // A position of 0 means that the message starts with this text, not merely that it
        // contains it.
        EXPECT_EQ(error.rfind("combinational loop: ", 0), 0u) << error;
        for (const std::string& atom : c.on_loop) EXPECT_NE(error.find(atom), std::string::npos) << error;
        // Input a feeds a cell of the loop in all three cases but has no path back from it, so
        // listing its buffer would mean that fan-in is reported as part of the loop.
        EXPECT_EQ(error.find(" a~ibuf"), std::string::npos) << "the loop names only its own atoms: " << error;
    }
}

TEST(SimBuild, ARegisterBreaksALoop)
{
    // A toggle register: its output feeds back through an inverter.
    NETLIST_BUILDER b;
    // The data input stays open at first because the inverter that drives it needs this register's
    // output; it is connected two lines down.
    CDB_ATOM_FF* r = b.reg("r", nullptr, b.out(b.input("clk")));
    // Table 0x1 over one input sets only bit 0, so the output is 1 when the input is 0: an
    // inverter.
    CDB_ATOM_LCELL_COMB* n = b.lut("n", CDB_LUTMASK::from_table(0x1, 1), {b.out(r)});
    b.connect(b.out(n), in(r, DB_IPORT_D));
    b.output("q", b.out(r));
    auto sim = SIM_TEST::simulate(b.netlist());
    ASSERT_TRUE(sim);
    // Starting from 0, the inverter offers 1, so the first clock step loads 1, the second 0 and
    // the third 1.
    for (bool expected : {true, false, true}) {
        ASSERT_TRUE(sim->step("clk"));
        EXPECT_EQ(sim->output("q"), expected);
    }
}

TEST(SimBuild, WhatIsNotModelledIsRefusedByName)
{
    struct CASE {
        const char* what;
        void (*make)(NETLIST_BUILDER&);
        std::string refusal;
    };
    const CASE cases[] = {
        {"shared arithmetic",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_LCELL_COMB* x = b.lut("x", AND2, {b.out(b.input("a"))});
             CDB_ATOM_LCELL_COMB* y = b.lut("y", AND2, {b.out(b.input("a"))});
             b.connect(out(x, DB_OPORT_SHAREOUT), in(y, DB_IPORT_SHAREIN));
             b.output("o", out(y, DB_OPORT_SUMOUT));
         },
         "x (lcell_comb): shared arithmetic"},
        {"a multiply chain input",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* m = SIM_TEST::mac(b, "m");
             // One connected bit of the chain input is enough for the refusal.
             b.connect(b.out(b.input("a")), in(m, DB_IPORT_MAC_CHAININ, 3));
             b.output("o", out(m, DB_OPORT_MAC_RESULTA));
         },
         "m (mac): chain-in and chain-out are not modelled"},
        {"a multiply block without a mode",
         [](NETLIST_BUILDER& b) {
             // Made directly rather than through the mac helper, so no mode is set and the refusal
             // reports mode 0.
             CDB_ATOM_NODE* m = b.atom("mac", "m");
             b.output("o", out(m, DB_OPORT_MAC_RESULTA));
         },
         "m (mac): mode 0 is not modelled"},
        {"a multiply wider than the block",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* m = SIM_TEST::mac(b, "m");
             // 20 bits against the 18 that mode 2 allows.
             SIM_TEST::set_uint(m, HOST::cga_mac_input_width(DB_IPORT_MAC_AX), 20);
             b.output("o", out(m, DB_OPORT_MAC_RESULTA));
         },
         "m (mac): input 408 is 20 bits wide; mode 2 takes at most 18"},
        {"a clock pulse generator that drives logic",
         [](NETLIST_BUILDER& b) {
             CDB_ATOM_NODE* p = b.atom("clk_pulse", "p");
             b.connect(b.out(b.input("clk")), in(p, DB_IPORT_DIRECT_IN));
             b.reg("r", b.out(b.input("d")), out(p, DB_OPORT_PULSE));
         },
         "p (clk_pulse): this kind of atom is not modelled"},
        {"memory contents longer than the block",
         [](NETLIST_BUILDER& b) {
             auto* r = static_cast<CDB_ATOM_RAM*>(b.atom("lutram", "l"));
             // 33 words, each of value 1: one more than the block's 32.
             CDB_ATOM_MUTATOR::set_contents(r, std::vector<uint64_t>(33, 1));
         },
         "l (lutram): 33 words of contents; the block holds 32"},
        {"two input pins of one name",
         [](NETLIST_BUILDER& b) {
             b.atom("io_pad_in", "a");
             // The second pad is created as b and then renamed, which leaves two distinct pins
             // that share the name a.
             CDB_ATOM_MUTATOR::set_name(b.atom("io_pad_in", "b"), b.names().use(nullptr, "a"));
         },
         "a second input pin named 'a'"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        NETLIST_BUILDER b;
        c.make(b);
        const std::string error = SIM_TEST::refusal(b.netlist());
        // Searched for anywhere in the message, so text around the expected part may change
        // freely.
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
}

TEST(SimBuild, OnlyTopNetlistsAreSimulated)
{
    NETLIST_BUILDER b;
    CDB_ATOM_BLACKBOX* box = b.box("sub", {"i"}, {"o"});
    NETLIST_BUILDER inside = b.child(box);
    // The child is a bare wire from input to output, with nothing in it that the cases above
    // refuse, so the refusal has to come from its not being a top netlist.
    inside.connect(inside.box_input("i"), inside.box_output("o"));
    EXPECT_NE(SIM_TEST::refusal(*box->get_child_netlist()).find("top netlist"), std::string::npos);
}

} // namespace

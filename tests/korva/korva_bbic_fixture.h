#pragma once
// The design the keep-set tests share: a preserved top "|", a preserved
// partition p1 that asks for preservation and a recompiled partition p2,
// both boxes in the top.
//
//   top:  pins a, clk -> p1 (i, c); p1.o -> p2.i2; p1.co -> p2.ck; p2.o2 -> pin q;
//         a PLL on clk, a register treg (a, clk on a global network), a DSP
//         block, and an IP instance "emif" (atoms ctl, carrying the memory-
//         interface metadata, and phy) beside an atom "other".
//   p1:   i -> LUT x -> register r -> LUT y -> o; c -> clock buffer cb, which
//         clocks r and r1 on a global network and feeds the wire LUT w -> co;
//         a hidden loop r1 -> z -> r1 with two LUTRAMs m1, m2, a three-atom
//         carry chain ch0..ch2 and a DSP block dsp1 behind it; a constant-0
//         cell gnd1; a preserved box sub (input si from i, LUT s inside).
//   p2:   i2 -> LUT n -> o2; register r2 clocked from ck on a global network.
#include <string>
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "ysym_sys.h"

namespace KORVA_BBIC_FIXTURE {

using HOST::NETLIST_BUILDER;

// The connection kind of a global (non-routed) network.
const uint8_t GLOBAL = 2;

inline void make_global(CDB_ATOM_ITERM* sink) { CDB_ATOM_MUTATOR::set_connection_kind(sink, GLOBAL); }

inline void build(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* pll = b.atom("iopll", "pll");
    b.connect(b.out(clk), NETLIST_BUILDER::in(pll, DB_IPORT_REFCLK));
    CDB_ATOM_FF* treg = b.reg("treg", b.out(a), b.out(clk));
    make_global(NETLIST_BUILDER::in(treg, DB_IPORT_CLK));
    b.connect(b.out(a), NETLIST_BUILDER::in(b.atom("mac", "topdsp"), DB_IPORT_MAC_AX));
    {
        HDB_INSTANCE_NAME* emif = b.names().use(nullptr, "emif");
        CDB_ATOM_LCELL_COMB* ctl = b.lut("ctl_tmp", CDB_LUTMASK::buffer(), {b.out(a)});
        CDB_ATOM_MUTATOR::set_name(ctl, b.names().use(emif, "ctl"));
        CDB_ATOM_MUTATOR::set_metadata(ctl, YSYM::use(4, "VR_CLOUD"), YSYM::use(4, "EMIF"));
        CDB_ATOM_LCELL_COMB* phy = b.lut("phy_tmp", CDB_LUTMASK::buffer(), {b.out(ctl)});
        CDB_ATOM_MUTATOR::set_name(phy, b.names().use(emif, "phy"));
        b.lut("other", CDB_LUTMASK::buffer(), {b.out(phy)});
    }

    CDB_ATOM_BLACKBOX* p1 = b.box("p1", {"i", "c"}, {"o", "co"});
    b.connect(b.out(a), NETLIST_BUILDER::box_in(p1, "i"));
    b.connect(b.out(clk), NETLIST_BUILDER::box_in(p1, "c"));
    {
        NETLIST_BUILDER in = b.child(p1);
        CDB_ATOM_NODE* cb = in.atom("clkbuf", "cb");
        in.connect(in.box_input("c"), NETLIST_BUILDER::in(cb, DB_IPORT_CLK));
        CDB_ATOM_LCELL_COMB* x = in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")});
        CDB_ATOM_FF* r = in.reg("r", in.out(x), NETLIST_BUILDER::out(cb));
        make_global(NETLIST_BUILDER::in(r, DB_IPORT_CLK));
        in.connect(in.out(in.lut("y", CDB_LUTMASK::buffer(), {in.out(r)})), in.box_output("o"));
        CDB_ATOM_LCELL_COMB* w = in.lut("w", CDB_LUTMASK::buffer(), {NETLIST_BUILDER::out(cb)});
        in.connect(in.out(w), in.box_output("co"));
        // The hidden loop and what hangs off it.
        CDB_ATOM_FF* r1 = in.reg("r1", nullptr, NETLIST_BUILDER::out(cb));
        make_global(NETLIST_BUILDER::in(r1, DB_IPORT_CLK));
        CDB_ATOM_LCELL_COMB* z = in.lut("z", CDB_LUTMASK(0x1), {in.out(r1)});
        in.connect(in.out(z), NETLIST_BUILDER::in(r1, DB_IPORT_D));
        for (const char* m : {"m1", "m2"}) in.connect(in.out(r1), NETLIST_BUILDER::in(in.atom("lutram", m), DB_IPORT_PORTADATAIN));
        CDB_ATOM_NODE* prev = nullptr;
        for (const char* c : {"ch0", "ch1", "ch2"}) {
            CDB_ATOM_NODE* link = in.atom("lcell_comb_arith", c);
            if (prev) in.connect(prev->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(link, DB_IPORT_CIN));
            else in.connect(in.out(r1), NETLIST_BUILDER::in(link, DB_IPORT_DATAA));
            prev = link;
        }
        in.connect(in.out(r1), NETLIST_BUILDER::in(in.atom("mac", "dsp1"), DB_IPORT_MAC_AX));
        in.lut("gnd1", CDB_LUTMASK(0));
        CDB_ATOM_BLACKBOX* sub = in.box("sub", {"si"}, {});
        in.connect(in.box_input("i"), NETLIST_BUILDER::box_in(sub, "si"));
        NETLIST_BUILDER inner = in.child(sub);
        inner.lut("s", CDB_LUTMASK::buffer(), {inner.box_input("si")});
        sub->get_child_netlist()->set_modifiable(false);
    }
    CDB_ATOM_BLACKBOX* p2 = b.box("p2", {"i2", "ck"}, {"o2"});
    b.connect(NETLIST_BUILDER::box_out(p1, "o"), NETLIST_BUILDER::box_in(p2, "i2"));
    b.connect(NETLIST_BUILDER::box_out(p1, "co"), NETLIST_BUILDER::box_in(p2, "ck"));
    {
        NETLIST_BUILDER in = b.child(p2);
        CDB_ATOM_LCELL_COMB* n = in.lut("n", CDB_LUTMASK(0x1), {in.box_input("i2")});
        in.connect(in.out(n), in.box_output("o2"));
        CDB_ATOM_FF* r2 = in.reg("r2", in.out(n), in.box_input("ck"));
        make_global(NETLIST_BUILDER::in(r2, DB_IPORT_CLK));
    }
    b.output("q", NETLIST_BUILDER::box_out(p2, "o2"));
    p1->get_child_netlist()->set_modifiable(false);
    b.netlist().set_modifiable(false);
}

} // namespace KORVA_BBIC_FIXTURE

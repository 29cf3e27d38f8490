#pragma once
// A two-register design with hand-computed slacks for tests of timing
// analysis and of what reads it: r1 -> l1 -> l2 -> r2 and r1 -> l3 -> r3,
// built straight into the host's timing manager (no fitter environment).
#include <gtest/gtest.h>
#include <vector>
#include "cdb/cdb_test_builder.h"
#include "sta_analysis.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tdb_timing_model.h"

namespace TDB_TIMING_TEST {

using B = HOST::NETLIST_BUILDER;

// Slow-corner delays of the stand-in's table (ps) and the hand-computed
// minimum (70 %) and fast (60 %) values.
constexpr int TCO = 140, LUT_A = 190, SETUP = 70, HOLD = 40, WIRE = 250; // unplaced interconnect
inline int pct(int v, int p) { return (v * p + 50) / 100; }

// r1 -> l1 -> l2 -> r2 (the long path) and r1 -> l3 -> r3 (the short one),
// every register on the clock `clk`; r1 takes its data from a pad.
struct FIXTURE {
    B b;
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* clk2 = nullptr;
    CDB_ATOM_FF* r1;
    CDB_ATOM_LCELL_COMB *l1, *l2, *l3;
    CDB_ATOM_FF *r2, *r3;

    explicit FIXTURE(bool second_clock = false)
    {
        if (second_clock) clk2 = b.input("clk2");
        r1 = b.reg("r1", B::out(b.input("a")), B::out(clk));
        l1 = b.lut("l1", CDB_LUTMASK::buffer(), {B::out(r1)});
        l2 = b.lut("l2", CDB_LUTMASK::buffer(), {B::out(l1)});
        r2 = b.reg("r2", B::out(l2), B::out(second_clock ? clk2 : clk));
        l3 = b.lut("l3", CDB_LUTMASK::buffer(), {B::out(r1)});
        r3 = b.reg("r3", B::out(l3), B::out(clk));
        TDB_MANAGER::get().reset();
    }
    TDB_NETLIST* build(const std::vector<TDB_CLOCK_DEFINITION>& clocks = {})
    {
        TDB_BUILD_INPUT in;
        in.netlist = &b.netlist();
        in.clocks = clocks;
        TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(in);
        EXPECT_TRUE(sta_full_update_timing(true));
        return nl;
    }
    static const TDB_NODE* d_of(const TDB_NETLIST* nl, CDB_ATOM_NODE* reg) { return nl->get_tdb_node_from_iterm(B::in(reg, DB_IPORT_D)); }
    static const TDB_NODE* a_of(const TDB_NETLIST* nl, CDB_ATOM_NODE* lut) { return nl->get_tdb_node_from_iterm(B::in(lut, DB_IPORT_DATAA)); }
    static const TDB_NODE* out_of(const TDB_NETLIST* nl, CDB_ATOM_NODE* a) { return nl->get_tdb_node_from_oterm(B::out(a)); }
    static const TDB_CORNER* corner(const TDB_NETLIST* nl, int kind)
    {
        return nl->get_corner_manager()->get_internal_corner(TDB_TIMING_MODEL::create_default_timing_model(nullptr, kind));
    }
};

struct EXPECTED {
    int setup, hold;
};
// The long path at a corner of `p` percent, with setup relation `period`.
inline EXPECTED long_path(int p, int period)
{
    const int tco = pct(TCO, p), wire = pct(WIRE, p), lut = pct(LUT_A, p);
    const int arr_max = tco + wire + lut + wire + lut + wire;
    const int arr_min = pct(tco, 70) + 3 * pct(wire, 70) + 2 * pct(lut, 70);
    return {period - (arr_max + pct(SETUP, p)), arr_min - pct(HOLD, p)};
}
// The short path r1 -> l3 -> r3 at a corner of `p` percent.
inline EXPECTED short_path(int p, int period)
{
    const int tco = pct(TCO, p), wire = pct(WIRE, p), lut = pct(LUT_A, p);
    const int arr_max = tco + wire + lut + wire;
    const int arr_min = pct(tco, 70) + 2 * pct(wire, 70) + pct(lut, 70);
    return {period - (arr_max + pct(SETUP, p)), arr_min - pct(HOLD, p)};
}


} // namespace TDB_TIMING_TEST

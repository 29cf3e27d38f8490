#pragma once
// A small placed design on the small part for the router and checker tests:
//
//   pad a -> ibuf a -> l1 -> r1 -> l2 -> r2 -> obuf q -> pad q
//                  \_________________/^
//   pad clk -> ibuf clk -> r1.clk, r2.clk
//
// l1 and r1 share the LAB at (2, 5), l2 and r2 the LAB at (6, 9); a and clk
// sit on the left IO column (clk on pad 0, which reaches a global clock),
// q on the right one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "route/route.h"
#include "route/routing_check.h"

namespace ROUTE_TEST {

using B = HOST::NETLIST_BUILDER;

inline DYGR_DIE_INFO& small_die()
{
    DEV_DEVICE* d = DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string("VN1S"));
    if (!d) ADD_FAILURE() << "no part VN1S";
    return *d->get_die_info();
}

inline std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& t : v) s += t + "\n";
    return s;
}

inline bool mentions(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// The raw forest as text, for comparing two routings.
inline std::string dump(const CDB_RE_ROUTING& r)
{
    std::ostringstream os;
    r.debug_dump(os);
    return os.str();
}

// The routing GIDs of a net's tree.
inline std::vector<uint32_t> tree_elements(const CDB_RE_ROUTING& r, const CDB_ATOM_OTERM* driver)
{
    std::vector<uint32_t> out;
    std::vector<int> stack{r.get_oterm_mapping(driver)};
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        if (id < 0) continue;
        if (cdb_re_routing_is_routing_element(r.get_payload(id))) out.push_back(cdb_re_routing_gid(r.get_payload(id)));
        for (int c = r.get_first_child(id); c != -1; c = r.get_next_sibling(c)) stack.push_back(c);
    }
    return out;
}

class PLACED_BUILDER {
public:
    explicit PLACED_BUILDER(DYGR_DIE_INFO& die) : m_die(die) {}
    HOST::NETLIST_BUILDER b;

    void place(CDB_ATOM_NODE* atom, DEV_ELEMENT_ENUM kind, int x, int y, int z)
    {
        const uint32_t gid = m_die.get_place_info()->get_gid_of_type(kind, x, y, z);
        ASSERT_NE(gid, DEV_ILLEGAL_GLOBAL_ID) << "no site of kind " << kind << " at " << x << "," << y << "," << z;
        CDB_ATOM_MUTATOR::set_location(atom, static_cast<uint16_t>(kind), gid);
    }
    // An input pin on pad p of the IO tile (x, y); answers the buffer.
    CDB_ATOM_NODE* input(const std::string& name, int x, int y, int p)
    {
        CDB_ATOM_NODE* buf = b.input(name);
        place(B::in(buf, DB_IPORT_I)->get_source()->get_my_node(), DEV_ELEMENT_IO_PAD, x, y, 5 * p);
        place(buf, DEV_ELEMENT_IO_IBUF, x, y, 5 * p + 1);
        return buf;
    }
    CDB_ATOM_NODE* output(const std::string& name, CDB_ATOM_OTERM* source, int x, int y, int p)
    {
        CDB_ATOM_NODE* pad = b.output(name, source);
        place(pad, DEV_ELEMENT_IO_PAD, x, y, 5 * p);
        place(B::in(pad, DB_IPORT_D)->get_source()->get_my_node(), DEV_ELEMENT_IO_OBUF, x, y, 5 * p + 2);
        return pad;
    }

private:
    DYGR_DIE_INFO& m_die;
};

struct SMALL_DESIGN {
    DYGR_DIE_INFO& die = small_die();
    PLACED_BUILDER pb{die};
    CDB_ATOM_NODE *a, *clk, *l1, *r1, *l2, *r2, *q;

    SMALL_DESIGN()
    {
        a = pb.input("a", 0, 5, 1);
        clk = pb.input("clk", 0, 7, 0);
        l1 = pb.b.lut("l1", CDB_LUTMASK::buffer(), {B::out(a)});
        r1 = pb.b.reg("r1", B::out(l1), B::out(clk));
        l2 = pb.b.lut("l2", CDB_LUTMASK::buffer(), {B::out(r1), B::out(a)});
        r2 = pb.b.reg("r2", B::out(l2), B::out(clk));
        q = pb.output("q", B::out(r2), 15, 9, 1);
        pb.place(l1, DEV_ELEMENT_LCELL_COMB, 2, 5, 0);
        pb.place(r1, DEV_ELEMENT_FF, 2, 5, 1);
        pb.place(l2, DEV_ELEMENT_LCELL_COMB, 6, 9, 0);
        pb.place(r2, DEV_ELEMENT_FF, 6, 9, 1);
    }
    CDB_ATOM_NETLIST& netlist() { return pb.b.netlist(); }
    HOST::ROUTER_RESULT route(CDB_RE_ROUTING& routing, const HOST::ROUTER_OPTIONS& o = {})
    {
        return HOST::route_design(netlist(), die, routing, o);
    }
    std::vector<std::string> check(const CDB_RE_ROUTING& routing, std::size_t limit = 20)
    {
        return HOST::check_routing(netlist(), routing, die, limit);
    }
};

// A clock through a clock gate on the small part:
//
//   pad clk -> ibuf clk -> gate g (clock control at the corner (0, 0)) -> r1.clk, r2.clk
//   pad en  -> ibuf en  -> g.ena
//   pad a -> ibuf a -> r1 -> l2 -> r2 -> obuf q -> pad q
//
// clk sits on pad 0 of the left IO column (a clock-capable pad); r1 in the
// LAB at (2, 2), l2 and r2 in the LAB at (2, 11): both clock pins hang on
// the spine of column 2, nine rows apart.
struct GATED_DESIGN {
    DYGR_DIE_INFO& die = small_die();
    PLACED_BUILDER pb{die};
    CDB_ATOM_NODE *clk, *en, *a, *gate, *r1, *l2, *r2, *q;

    GATED_DESIGN()
    {
        clk = pb.input("clk", 0, 8, 0);
        en = pb.input("en", 0, 5, 1);
        a = pb.input("a", 0, 3, 1);
        gate = pb.b.atom("clk_gate", "g");
        B::connect(B::out(clk), B::in(gate, DB_IPORT_CLK));
        B::connect(B::out(en), B::in(gate, DB_IPORT_ENA));
        r1 = pb.b.reg("r1", B::out(a), B::out(gate));
        l2 = pb.b.lut("l2", CDB_LUTMASK::buffer(), {B::out(r1)});
        r2 = pb.b.reg("r2", B::out(l2), B::out(gate));
        q = pb.output("q", B::out(r2), 15, 9, 1);
        pb.place(gate, DEV_ELEMENT_CLKCTRL, 0, 0, 1);
        pb.place(r1, DEV_ELEMENT_FF, 2, 2, 1);
        pb.place(l2, DEV_ELEMENT_LCELL_COMB, 2, 11, 0);
        pb.place(r2, DEV_ELEMENT_FF, 2, 11, 1);
    }
    CDB_ATOM_NETLIST& netlist() { return pb.b.netlist(); }
    HOST::ROUTER_RESULT route(CDB_RE_ROUTING& routing) { return HOST::route_design(netlist(), die, routing); }
    std::vector<std::string> check(const CDB_RE_ROUTING& routing) { return HOST::check_routing(netlist(), routing, die); }
};

// One LUT at (6, 6) of a medium part driving a LUT in each of eight LABs
// around it, one step and four steps away in each direction: the fabric's
// cheapest tree branches six ways at the LAB output, more than family 48
// allows there.
struct FANOUT_STAR {
    DYGR_DIE_INFO& die;
    PLACED_BUILDER pb;
    CDB_ATOM_NODE* hub;
    std::vector<CDB_ATOM_NODE*> sinks;

    explicit FANOUT_STAR(const char* part_name)
        : die(*DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string(part_name))->get_die_info()), pb(die)
    {
        hub = pb.b.lut("hub");
        pb.place(hub, DEV_ELEMENT_LCELL_COMB, 6, 6, 0);
        const int at[][2] = {{7, 6}, {5, 6}, {6, 7}, {6, 5}, {10, 6}, {2, 6}, {6, 10}, {6, 2}};
        for (const auto& xy : at) {
            CDB_ATOM_NODE* l = pb.b.lut("s_" + std::to_string(xy[0]) + "_" + std::to_string(xy[1]), CDB_LUTMASK::buffer(), {B::out(hub)});
            // Column 5 is an MLAB column.
            pb.place(l, xy[0] == 5 ? DEV_ELEMENT_LUTRAM : DEV_ELEMENT_LCELL_COMB, xy[0], xy[1], 0);
            sinks.push_back(l);
        }
    }
    // The routing elements of the hub's net directly below its source.
    std::size_t source_branches(const CDB_RE_ROUTING& r) const
    {
        const int pin = r.get_first_child(r.get_oterm_mapping(B::out(hub)));
        std::size_t n = 0;
        for (int c = r.get_first_child(pin); c != -1; c = r.get_next_sibling(c)) n += cdb_re_routing_is_routing_element(r.get_payload(c));
        return n;
    }
};

// Clears the shared device's blacklist after a test that sets one.
struct BLACKLIST_GUARD {
    DYGR_DIE_INFO& die;
    ~BLACKLIST_GUARD() { die.get_blacklisting()->clear(); }
    void set(const std::vector<uint32_t>& gids)
    {
        die.get_blacklisting()->set_routing_blacklist(die.get_route_info()->get_num_elements(), gids);
    }
};

} // namespace ROUTE_TEST

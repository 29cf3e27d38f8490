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

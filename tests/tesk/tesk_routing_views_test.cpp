// Routing lookups of the ECO code: output- and input-terminal mappings in
// the skip and the split view (pipeline-register nodes dropped or kept,
// the stored logical port compared), the root of an element, sibling
// chains as ranges, the checked port table, and the hierarchical fanout
// walks the ECO engine collects terms from.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "cdb_re_routing_views_sys.h"
#include "support/test_support.h"
#include "ytl_small_vector_sys.h"

namespace {

// Builds small netlists by hand, routes one of them, and compares lookup results with node ids
// worked out from the drawing of that routing. The Routed tests share one routing that SetUp
// fills, and ask the same question of the skip view, which hides the register's RI and RO nodes,
// and of the split view, which returns them. A result of -1 stands for no mapping. The Hier tests
// need no routing: they walk the fanout of a driver through box boundaries and compare the order
// of the terms reached.
constexpr CDB_RE_ROUTING_TEPI_SKIP SKIP{};
using B = HOST::NETLIST_BUILDER;
using LPORT = CDB_ATOM_LOGICAL_PORT;

// Source S(a) - W - [b, RI(t.d), c]; the register output RO(t.q) is a root
// listed before S and drives [d, e]. RI and RO are the tepi site.
struct Routed : ::testing::Test {
    // The builder must be declared before the node pointers, because members are initialised in
    // declaration order and each initialiser below calls it or uses a node made earlier.
    HOST::NETLIST_BUILDER nb;
    CDB_ATOM_NODE* a = nb.lut("a");
    CDB_ATOM_NODE* t = nb.reg("t", B::out(a));
    CDB_ATOM_NODE* lb = nb.lut("b", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* lc = nb.lut("c", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* ld = nb.lut("d", CDB_LUTMASK::buffer(), {B::out(t)});
    CDB_ATOM_NODE* le = nb.lut("e", CDB_LUTMASK::buffer(), {B::out(t)});
    // Connected to a in the netlist but not inserted as a sink in SetUp, so it has a driver and
    // still no routing node.
    CDB_ATOM_NODE* lu = nb.lut("unrouted", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_RE_ROUTING r;
    int RO, D, E, S, W, Bn, RI, C;

    static CDB_ATOM_ITERM* in(CDB_ATOM_NODE* x) { return B::in(x, DB_IPORT_DATAA); }
    CDB_ATOM_ITERM* t_in() const { return B::in(t, DB_IPORT_D); }

    void SetUp() override
    {
        // The netlist is attached before any terminal is inserted. The insertion order below then
        // fixes the sibling order the tests expect: D before E under RO, and Bn, RI, C under W.
        r.attach_atom_netlist(&nb.netlist());
        RO = r.insert_source(B::out(t)).first;
        D = r.insert_sink(RO, in(ld));
        E = r.insert_sink(RO, in(le));
        S = r.insert_source(B::out(a)).first;
        W = r.append_child(S, 7);
        Bn = r.insert_sink(W, in(lb));
        RI = r.insert_sink(W, t_in());
        C = r.insert_sink(W, in(lc));
        // This link joins the two trees. With it the skip view passes from RI to the children of
        // RO, so D and E count as descendants of W and S.
        r.set_tepi_partners(RI, RO);
    }
};

LPORT with_index(LPORT p, uint16_t index)
{
    p.index = index;
    return p;
}

// Checks that an output is found only when the port passed in matches the stored one, and that RO
// shows up in the split view alone.
TEST_F(Routed, OutputMappingComparesThePortAndDropsRegisterNodes)
{
    const LPORT pa(B::out(a)), pt(B::out(t));
    struct CASE {
        const char* what;
        const CDB_ATOM_OTERM* oterm;
        LPORT lport;
        int skip, split;
    } cases[] = {
        {"plain source", B::out(a), pa, S, S},
        {"other port index", B::out(a), with_index(pa, 1), -1, -1},
        {"port of another node", B::out(a), pt, -1, -1},
        {"register output", B::out(t), pt, -1, RO},
        {"unrouted output", B::out(lb), LPORT(B::out(lb)), -1, -1},
    };
    CDB_RE_ROUTING_TEPI_SPLIT_VIEW split(r);
    for (const CASE& c : cases) {
        EXPECT_EQ(cdb_re_routing_get_oterm_mapping(r, c.oterm, c.lport, SKIP), c.skip) << c.what;
        // The split view's lookup takes no port argument, so only rows whose port is the
        // terminal's own can be compared. The rows "other port index" and "port of another node"
        // test the skip lookup alone.
        if (c.lport == LPORT(c.oterm)) {
            EXPECT_EQ(split.get_oterm_mapping(c.oterm), c.split) << c.what;
        }
    }
}

// Runs one table through the free function with both policies and through the routing's own
// method. The leaf RI separates the policies: -1 when skipping, RI when splitting.
TEST_F(Routed, FirstInputMappingOfBothViews)
{
    struct CASE {
        const char* what;
        const CDB_ATOM_ITERM* iterm;
        LPORT lport;
        int skip, split;
    } cases[] = {
        {"plain sink", in(lb), LPORT(in(lb)), Bn, Bn},
        {"register input leaf", t_in(), LPORT(t_in()), -1, RI},
        {"stored port differs", in(lb), with_index(LPORT(in(lb)), 2), -1, -1},
        {"sink without routing", in(lu), LPORT(in(lu)), -1, -1},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(cdb_re_routing_get_first_iterm_mapping<CDB_RE_ROUTING_TEPI_SKIP>(r, c.iterm, c.lport), c.skip) << c.what;
        EXPECT_EQ(cdb_re_routing_get_first_iterm_mapping<CDB_RE_ROUTING_TEPI_SPLIT>(r, c.iterm, c.lport), c.split) << c.what;
        // The skip variant agrees with the routing's own lookup.
        EXPECT_EQ(r.get_first_iterm_mapping(c.iterm, c.lport, SKIP), c.skip) << c.what;
    }
    CDB_RE_ROUTING_TEPI_SPLIT_VIEW split(r);
    EXPECT_EQ(split.get_first_iterm_mapping(t_in()), RI);
    EXPECT_EQ(split.get_first_iterm_mapping(in(le)), E);
}

TEST_F(Routed, LookupsNeedAnAttachedNetlist)
{
    // Detaching is done on a second routing object, so the routing nodes are still there and the
    // missing netlist is what makes the lookups fail.
    CDB_RE_ROUTING detached = r;
    detached.attach_atom_netlist(nullptr);
    CDB_RE_ROUTING_TEPI_SPLIT_VIEW split(detached);
    // Takes any callable, runs it, and requires the internal error raised by the netlist check. A
    // normal return is recorded as a failure, so a lookup that quietly answers -1 does not pass.
    const auto expect_detached = [](auto f) {
        try {
            f();
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "m_atom_netlist");
            EXPECT_EQ(e.tag, "TESK");
        }
    };
    expect_detached([&] { cdb_re_routing_get_oterm_mapping(detached, B::out(a), LPORT(B::out(a)), SKIP); });
    expect_detached([&] { cdb_re_routing_get_first_iterm_mapping<CDB_RE_ROUTING_TEPI_SPLIT>(detached, in(lb), LPORT(in(lb))); });
    expect_detached([&] { split.get_oterm_mapping(B::out(a)); });
    expect_detached([&] { split.get_first_iterm_mapping(in(lb)); });
}

TEST_F(Routed, RootIsReachedThroughRegisterSites)
{
    // D and E hang under RO, yet their root is S: the climb goes from RO over to its partner RI,
    // then to W and S. S is its own root.
    for (int id : {S, W, Bn, C, D, E}) EXPECT_EQ(YGL::get_root_id(r, id), S) << id;
    // A register output's own root has no parent in the skip view.
    int S2 = r.insert_source(B::out(lb)).first;
    // The new source has neither a parent nor a partner, so the climb ends where it began.
    EXPECT_EQ(YGL::get_root_id(r, S2), S2);
}

// Checks the chain both as a range and as input to the vector's append. RI does not appear itself;
// the children of RO stand in its place, which turns Bn, RI, C into Bn, D, E, C.
TEST_F(Routed, SiblingChainAppendsInOrderAcrossTheRegister)
{
    YTL_SMALL_VECTOR<int> got;
    got.append_from_range(cdb_re_routing_siblings_begin(r, Bn), cdb_re_routing_siblings_end(r));
    EXPECT_EQ(std::vector<int>(got.begin(), got.end()), (std::vector<int>{Bn, D, E, C}));
    // Starting from -1 gives an empty range, so the vector keeps its four entries.
    got.append_from_range(cdb_re_routing_siblings_begin(r, -1), cdb_re_routing_siblings_end(r));
    EXPECT_EQ(got.size(), 4u);
    // E is the last child of RO, and the chain still goes on to C, the sibling after RI. Starting
    // in the middle thus adds two entries to the four already there.
    got.append_from_range(cdb_re_routing_siblings_begin(r, E), cdb_re_routing_siblings_end(r));
    EXPECT_EQ(std::vector<int>(got.begin(), got.end()), (std::vector<int>{Bn, D, E, C, E, C}));
}

TEST_F(Routed, NodesAndPortTableAnswerByPortTypeNamespace)
{
    EXPECT_TRUE(CDB_RE_ROUTING_NODE(r, S).is_output_atom_port());
    EXPECT_FALSE(CDB_RE_ROUTING_NODE(r, S).is_input_atom_port());
    EXPECT_TRUE(CDB_RE_ROUTING_NODE(r, Bn).is_input_atom_port());
    EXPECT_FALSE(CDB_RE_ROUTING_NODE(r, W).is_input_atom_port()); // a wire
    EXPECT_FALSE(CDB_RE_ROUTING_NODE(r, W).is_output_atom_port());

    const CDB_RE_ROUTING_ATOM_PORTS& ports = r.get_atom_ports();
    // The payload of a terminal node is its index in the port table, which is what the checked
    // accessors take.
    const int s_port = r.get_payload(S), b_port = r.get_payload(Bn);
    EXPECT_EQ(cdb_re_routing_get_oterm(ports, s_port), B::out(a));
    EXPECT_EQ(cdb_re_routing_get_iterm(ports, b_port), in(lb));

    struct CASE {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    // Shortens one of the two parallel lists only. The expected text shows that the length check
    // is the one that fires for this table.
    CDB_RE_ROUTING_ATOM_PORTS uneven = ports;
    uneven.ports.pop_back();
    const CASE cases[] = {
        {"input asked as output", [&] { cdb_re_routing_get_oterm(ports, b_port); }, "port_info[port_id].is_output_atom_port()"},
        {"output asked as input", [&] { cdb_re_routing_get_iterm(ports, s_port); }, "port_info[port_id].is_input_atom_port()"},
        {"lists of unequal length", [&] { cdb_re_routing_get_iterm(uneven, b_port); }, "ports.size() == port_info.size()"},
        {"index past the table", [&] { cdb_re_routing_get_oterm(ports, static_cast<int>(ports.size())); }, "port_id < port_info.size()"},
    };
    for (const CASE& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what;
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, c.text) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// Hierarchical fanout: a driver feeding a box whose input reaches two
// inner sinks, plus a box input with no inner fanout at all.

struct Hier : ::testing::Test {
    HOST::NETLIST_BUILDER top;
    CDB_ATOM_NODE* drv = top.lut("drv");
    CDB_ATOM_BLACKBOX* box = top.box("sub", {"i", "dead"}, {"o"});
    CDB_ATOM_BLACKBOX* empty_box = top.box("sub2", {"dead"}, {});
    CDB_ATOM_NODE* after = nullptr;
    CDB_ATOM_NODE* in1 = nullptr;
    CDB_ATOM_NODE* in2 = nullptr;

    void SetUp() override
    {
        // The inner builder works inside the box, where the input i acts as a driver. in1 is
        // connected before in2, which gives their order in the flattened walk.
        B inner = top.child(box);
        in1 = inner.lut("in1", CDB_LUTMASK::buffer(), {inner.box_input("i")});
        in2 = inner.lut("in2", CDB_LUTMASK::buffer(), {inner.box_input("i")});
        B::connect(B::out(drv), B::box_in(box, "i"));
        // Created here and not in an initialiser, because its connection has to come after the box
        // input i. The driver's fanout order is then i, after, and the two dead inputs.
        after = top.lut("after", CDB_LUTMASK::buffer(), {B::out(drv)});
        B::connect(B::out(drv), B::box_in(box, "dead"));
        B::connect(B::out(drv), B::box_in(empty_box, "dead"));
    }
    static CDB_ATOM_ITERM* data(CDB_ATOM_NODE* x) { return B::in(x, DB_IPORT_DATAA); }
};

TEST_F(Hier, FlattenWalkEntersBoxesAndSkipsDeadBoundaries)
{
    using IT = CDB_ATOM_FANOUT_ITERATOR<false>;
    // A default-constructed iterator serves as the end of the range in both modes.
    auto collect = [&](CDB_TRAVERSE mode) {
        std::vector<CDB_ATOM_ITERM*> got(IT(B::out(drv), mode), IT());
        return got;
    };
    // Flattening replaces the box input i by in1 and in2 and drops both dead inputs, leaving three
    // terms. The local walk stops at the box pins and returns all four direct fanouts.
    EXPECT_EQ(collect(CDB_TRAVERSE::FLATTEN), (std::vector<CDB_ATOM_ITERM*>{data(in1), data(in2), data(after)}));
    EXPECT_EQ(collect(CDB_TRAVERSE::LOCAL),
              (std::vector<CDB_ATOM_ITERM*>{B::box_in(box, "i"), data(after), B::box_in(box, "dead"),
                                            B::box_in(empty_box, "dead")}));
    // The copy of the first iterator used for counting advances apart.
    IT first(B::out(drv), CDB_TRAVERSE::FLATTEN);
    // The vector measures the range before filling it, so the range is walked twice. A capacity of
    // exactly 3 shows that it was measured first, and first still standing on in1 shows that only
    // copies moved.
    std::vector<CDB_ATOM_ITERM*> v(first, IT());
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 3u);
    EXPECT_EQ(*first, data(in1));
}

TEST_F(Hier, FlattenWalkOfOnlyADeadBoundaryYieldsNothing)
{
    CDB_ATOM_NODE* lonely = top.lut("lonely");
    B::connect(B::out(lonely), B::box_in(empty_box, "dead"));
    using IT = CDB_ATOM_FANOUT_ITERATOR<false>;
    // The constructor itself has to step over the dead input, since a begin iterator resting on it
    // would differ from the end and be dereferenced.
    EXPECT_TRUE(IT(B::out(lonely), CDB_TRAVERSE::FLATTEN) == IT());
    EXPECT_EQ(B::out(lonely)->get_number_of_fanouts(CDB_TRAVERSE::FLATTEN), 0u);
}

} // namespace

// Routing-tree access: the skip view over pipeline-register sites, the
// partner lookup, the iterators, input-terminal mappings, the subtree move,
// copy, dump and the routing model.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>
#include "cdb/cdb_re_routing_edit.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_re_network_sys.h"
#include "host/cdb_re_routing_checker.h"
#include "support/test_support.h"

namespace {

// Passing this tag selects the skip view, in which paired register nodes are hidden. The same call
// without it reads the stored forest, and many checks below compare the two.
constexpr CDB_RE_ROUTING_TEPI_SKIP SKIP{};
using B = HOST::NETLIST_BUILDER;

// A driver a, sinks b..f, and a pipeline register t (data in, q out).
struct NETLIST {
    // Members are initialised in declaration order, and the order matters: the builder must exist
    // before a, a before the cells that read it, and t before d and e, which read its output.
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* a = b.lut("a");
    CDB_ATOM_NODE* t = b.reg("t", B::out(a));
    CDB_ATOM_NODE* lb = b.lut("b", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* lc = b.lut("c", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* ld = b.lut("d", CDB_LUTMASK::buffer(), {B::out(t)});
    CDB_ATOM_NODE* le = b.lut("e", CDB_LUTMASK::buffer(), {B::out(t)});
    CDB_ATOM_NODE* lf = b.lut("f", CDB_LUTMASK::buffer(), {B::out(a)});

    static CDB_ATOM_ITERM* in(CDB_ATOM_NODE* x) { return B::in(x, DB_IPORT_DATAA); }
    CDB_ATOM_ITERM* t_in() const { return B::in(t, DB_IPORT_D); }
    CDB_ATOM_OTERM* t_out() const { return B::out(t); }
};

std::vector<int> children(const CDB_RE_ROUTING& r, int id)
{
    std::vector<int> out;
    for (int c = r.get_first_child(id, SKIP); c != -1; c = r.get_next_sibling(c, SKIP)) out.push_back(c);
    return out;
}

template <class RANGE>
std::vector<int> ids(const RANGE& range)
{
    std::vector<int> out;
    for (int id : range) out.push_back(id);
    return out;
}

// The skip-view example: a wire W under source S with children
// [B, register input RI, C]; the register output RO (a root, listed before
// S) drives [D, E].
class SkipView : public ::testing::Test {
protected:
    // The register output's tree is inserted before the tree of S, so RO comes ahead of the
    // visible nodes. Walks over ids and roots then have to skip a hidden node at their very start.
    void SetUp() override
    {
        r.attach_atom_netlist(&n.b.netlist());
        RO = r.insert_source(n.t_out()).first;
        D = r.insert_sink(RO, n.in(n.ld));
        E = r.insert_sink(RO, n.in(n.le));
        S = r.insert_source(B::out(n.a)).first;
        W = r.append_child(S, 7);
        Bn = r.insert_sink(W, n.in(n.lb));
        RI = r.insert_sink(W, n.t_in());
        C = r.insert_sink(W, n.in(n.lc));
        // Pairing comes last because both nodes must exist. From here on the skip view hides RI
        // and RO and hangs D and E under W.
        r.set_tepi_partners(RI, RO);
    }

    NETLIST n;
    CDB_RE_ROUTING r;
    int RO, D, E, S, W, Bn, RI, C;
};

TEST_F(SkipView, RegisterInputStandsForTheOutputsChildren)
{
    // W stores three children: Bn, RI and C. RI is replaced in place by RO's children D and E, so
    // the skip view counts four and keeps C last. The parent step undoes this: D is stored under
    // RO, RO leads to RI, and RI's parent is W.
    EXPECT_EQ(children(r, W), (std::vector<int>{Bn, D, E, C}));
    EXPECT_EQ(r.get_num_children(W, SKIP), 4);
    EXPECT_EQ(r.get_num_children(W), 3);
    for (int x : {Bn, D, E, C}) EXPECT_EQ(r.get_parent(x, SKIP), W) << x;
    EXPECT_EQ(r.get_parent(W, SKIP), S);
    EXPECT_EQ(r.get_num_children(C, SKIP), 0);
    EXPECT_EQ(r.get_num_children(C), 0);
    EXPECT_EQ(r.get_corresponding_tepi_id(RI), RO);
    EXPECT_EQ(r.get_corresponding_tepi_id(RO), RI);
    EXPECT_ROUTING_CONSISTENT(r);
}

TEST_F(SkipView, MarkedRootsAndNodesAreLeftOut)
{
    EXPECT_EQ(ids(r.root_ids()), (std::vector<int>{RO, S}));
    // RO is a root in the stored forest but half of a pair, so S is the single root of the skip
    // view. The same filter makes the terminal lookup below answer -1, the value for no node.
    EXPECT_EQ(ids(r.root_ids<CDB_RE_ROUTING_TEPI_SKIP>()), (std::vector<int>{S}));
    EXPECT_EQ(r.get_oterm_mapping(n.t_out()), RO);
    EXPECT_EQ(r.get_oterm_mapping(n.t_out(), SKIP), -1);

    std::vector<int> all = ids(r.node_ids(SKIP));
    EXPECT_EQ(all, (std::vector<int>{D, E, S, W, Bn, C}));
    // Walking back from the end gives the same ids in reverse.
    std::vector<int> back;
    // The end position names no node, so the loop steps back before it reads. Going backwards must
    // pass over RI and RO as well, and begin is D, not RO's slot.
    auto it = r.end_node_ids(SKIP);
    while (it != r.begin_node_ids(SKIP)) back.insert(back.begin(), *--it);
    EXPECT_EQ(back, all);
}

TEST_F(SkipView, LeafAndPostOrderWalks)
{
    EXPECT_EQ(ids(r.leaf_ids(S, SKIP)), (std::vector<int>{Bn, D, E, C}));
    EXPECT_EQ(ids(r.post_order_ids(S, SKIP)), (std::vector<int>{Bn, D, E, C, W, S}));
    // A leaf is its own one-leaf subtree.
    EXPECT_EQ(ids(r.leaf_ids(C, SKIP)), (std::vector<int>{C}));

    // A second net after S: the whole-forest walk runs on into it.
    int S2 = r.insert_source(B::out(n.lb)).first;
    int F = r.insert_sink(S2, n.in(n.lf));
    // Starting at S does not confine the post-order walk to S's tree; it goes on into later roots.
    // A caller who wants one net has to stop at its root.
    EXPECT_EQ(ids(r.post_order_ids(S, SKIP)), (std::vector<int>{Bn, D, E, C, W, S, F, S2}));
    // The third argument bounds the leaf walk. With -1 it is open, so the walk continues past C
    // into the second net and ends after F.
    CDB_RE_ROUTING::leaf_id_iterator all(&r, r.get_leftmost_leaf(S, SKIP), -1), end(&r, -1, -1);
    std::vector<int> leaves;
    for (; all != end; ++all) leaves.push_back(*all);
    EXPECT_EQ(leaves, (std::vector<int>{Bn, D, E, C, F}));
}

TEST_F(SkipView, RegisterInputFirstAndRegisterOutputEmpty)
{
    // RI first among W's children: the first child is RO's first child.
    CDB_RE_ROUTING_MODIFIER m(r, "test");
    m.erase(Bn);
    EXPECT_EQ(r.get_first_child(W, SKIP), D);
    EXPECT_EQ(children(r, W), (std::vector<int>{D, E, C}));

    // With RO childless the skip view assumes otherwise: the first child
    // reads -1 and C vanishes from it. The walks still end.
    m.erase(D);
    m.erase(E);
    EXPECT_EQ(r.get_first_child(W, SKIP), -1);
    EXPECT_EQ(r.get_num_children(W, SKIP), 0);
    std::vector<int> leaves = ids(r.leaf_ids(S, SKIP));
    EXPECT_LE(leaves.size(), 2u);
    std::vector<int> post = ids(r.post_order_ids(S, SKIP));
    EXPECT_LE(post.size(), 3u);
    EXPECT_ROUTING_CONSISTENT(r);
}

// Two registers side by side under one wire: the children of the first
// register's output run on into the second register's output's children,
// never into the second register's hidden input.
TEST(SkipViewTwoRegisters, LastChildOfOneRegisterOutputContinuesWithTheNextRegister)
{
    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* a = b.lut("a");
    CDB_ATOM_NODE* t1 = b.reg("t1", B::out(a));
    CDB_ATOM_NODE* t2 = b.reg("t2", B::out(a));
    CDB_ATOM_NODE* ld = b.lut("d", CDB_LUTMASK::buffer(), {B::out(t1)});
    CDB_ATOM_NODE* le = b.lut("e", CDB_LUTMASK::buffer(), {B::out(t2)});
    CDB_ATOM_NODE* lf = b.lut("f", CDB_LUTMASK::buffer(), {B::out(t2)});
    CDB_RE_ROUTING r;
    r.attach_atom_netlist(&b.netlist());
    const int RO1 = r.insert_source(B::out(t1)).first;
    const int D = r.insert_sink(RO1, B::in(ld, DB_IPORT_DATAA));
    const int RO2 = r.insert_source(B::out(t2)).first;
    const int E = r.insert_sink(RO2, B::in(le, DB_IPORT_DATAA));
    const int F = r.insert_sink(RO2, B::in(lf, DB_IPORT_DATAA));
    const int S = r.insert_source(B::out(a)).first;
    const int W = r.append_child(S, 7);
    const int RI1 = r.insert_sink(W, B::in(t1, DB_IPORT_D));
    const int RI2 = r.insert_sink(W, B::in(t2, DB_IPORT_D));
    r.set_tepi_partners(RI1, RO1);
    r.set_tepi_partners(RI2, RO2);

    // D is the last child of RO1. The step goes from RO1 to its input RI1, on to the stored
    // sibling RI2 and, as that is hidden too, to RO2's first child E. After F, RI2 has no further
    // sibling, which ends the list.
    EXPECT_EQ(r.get_next_sibling(D, SKIP), E);
    EXPECT_EQ(children(r, W), (std::vector<int>{D, E, F}));
    EXPECT_EQ(r.get_num_children(W, SKIP), 3);
    for (int x : {D, E, F}) EXPECT_EQ(r.get_parent(x, SKIP), W) << x;
    EXPECT_EQ(ids(r.leaf_ids(S, SKIP)), (std::vector<int>{D, E, F}));
    EXPECT_EQ(ids(r.post_order_ids(S, SKIP)), (std::vector<int>{D, E, F, W, S}));
    EXPECT_ROUTING_CONSISTENT(r);
}

TEST(SkipViewEmpty, EmptyForestGivesEmptyRanges)
{
    CDB_RE_ROUTING r;
    EXPECT_TRUE(r.root_ids<CDB_RE_ROUTING_TEPI_SKIP>().empty());
    EXPECT_TRUE(r.begin_node_ids(SKIP) == r.end_node_ids(SKIP));
    // Reading the end position gives an id rather than an error; with no nodes it is 0.
    EXPECT_EQ(*r.end_node_ids(SKIP), 0);
    EXPECT_TRUE(r.post_order_ids(-1, SKIP).empty());
}

// ---------------------------------------------------------------------------
// Partner lookup: the 16-bit offset when it fits and the record is the
// node's own, else -32768 and the partner map.

enum class PARTNER_CASE { NEAR, FAR, SHARED_INPUT };

class PartnerEncoding : public ::testing::TestWithParam<PARTNER_CASE> {};

TEST_P(PartnerEncoding, LookupAndSkipViewAgree)
{
    NETLIST n;
    CDB_RE_ROUTING r;
    r.attach_atom_netlist(&n.b.netlist());
    int S = r.insert_source(B::out(n.a)).first;
    int W = r.append_child(S, 3);
    // A second node on the same input terminal shares its port record, so a single offset stored
    // there could not be right for both nodes.
    if (GetParam() == PARTNER_CASE::SHARED_INPUT) r.insert_sink(S, n.t_in());
    int RI = r.insert_sink(W, n.t_in());
    // The offset is a signed 16-bit number, at most 32767. Placing 33000 nodes between the pair
    // makes RO - RI too large for it.
    if (GetParam() == PARTNER_CASE::FAR)
        for (int i = 0; i < 33000; ++i) r.insert_virtual_sink(S);
    int RO = r.insert_source(n.t_out()).first;
    int D = r.insert_sink(RO, n.in(n.ld));
    r.set_tepi_partners(RI, RO);

    int16_t in_offset = r.get_port_info(RI).partner_offset;
    int16_t out_offset = r.get_port_info(RO).partner_offset;
    switch (GetParam()) {
    case PARTNER_CASE::NEAR:
        // Each side stores the distance to the other, so the offsets have opposite signs. If RI
        // were 2 and RO 3, RI would store 1 and RO -1.
        EXPECT_EQ(in_offset, RO - RI);
        EXPECT_EQ(out_offset, RI - RO);
        break;
    case PARTNER_CASE::FAR:
        EXPECT_GT(RO - RI, 32767);
        EXPECT_EQ(in_offset, CDB_RE_ROUTING_PARTNER_IN_MAP);
        EXPECT_EQ(out_offset, CDB_RE_ROUTING_PARTNER_IN_MAP);
        break;
    case PARTNER_CASE::SHARED_INPUT:
        EXPECT_EQ(in_offset, CDB_RE_ROUTING_PARTNER_IN_MAP);
        // The output terminal still has a single node, so RO keeps a direct offset while RI's
        // partner is in the map. The two sides choose their encoding separately.
        EXPECT_EQ(out_offset, RI - RO);
        break;
    }
    EXPECT_EQ(r.get_corresponding_tepi_id(RI), RO);
    EXPECT_EQ(r.get_corresponding_tepi_id(RO), RI);
    EXPECT_EQ(r.get_first_child(W, SKIP), D);
    EXPECT_EQ(r.get_parent(D, SKIP), W);
    EXPECT_ROUTING_CONSISTENT(r);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartnerEncoding,
                         ::testing::Values(PARTNER_CASE::NEAR, PARTNER_CASE::FAR, PARTNER_CASE::SHARED_INPUT));

TEST_F(SkipView, MissingPartnerThrowsKeyNotFoundAndChangesNothing)
{
    // A second node on the register input moves its partner into the map.
    r.insert_sink(S, n.t_in());
    ASSERT_EQ(r.get_port_info(RI).partner_offset, CDB_RE_ROUTING_PARTNER_IN_MAP);
    // Removes RI's map entry directly, so its marker now refers to an entry that is gone. The copy
    // is taken after this, so the comparison at the end shows just what the failing calls did.
    CDB_RE_ROUTING_EDIT::partners(r).erase(RI);
    CDB_RE_ROUTING before = r;

    auto expect_key_not_found = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Key not found");
        }
    };
    expect_key_not_found([&] { r.get_corresponding_tepi_id(RI); });
    // Bn's stored sibling is RI, so this step needs RI's partner to go on. The leaf walk in the
    // next check reaches RI from Bn in the same way.
    expect_key_not_found([&] { r.get_next_sibling(Bn, SKIP); });
    expect_key_not_found([&] { ids(r.leaf_ids(S, SKIP)); });
    EXPECT_TRUE(r.get_forest() == before.get_forest());
    EXPECT_EQ(r.get_num_node_slots(), before.get_num_node_slots());
}

// ---------------------------------------------------------------------------

TEST_F(SkipView, ItermMappingsFilterByMarkAndPort)
{
    // Bound by reference, because the loop below compares addresses: a query without a result must
    // return this very list.
    const CDB_RE_ROUTING::ITERM_LIST& none = r.get_iterm_mappings(n.in(n.lf), CDB_ATOM_LOGICAL_PORT(n.in(n.lf)), SKIP);
    EXPECT_TRUE(none.empty());
    struct CASE {
        const char* what;
        CDB_ATOM_ITERM* iterm;
        CDB_ATOM_LOGICAL_PORT lport;
        std::vector<int> expected;
    } cases[] = {
        {"no entry", n.in(n.lf), CDB_ATOM_LOGICAL_PORT(n.in(n.lf)), {}},
        {"first node marked", n.t_in(), CDB_ATOM_LOGICAL_PORT(n.t_in()), {}},
        {"other port", n.in(n.lb), CDB_ATOM_LOGICAL_PORT(n.in(n.lc)), {}},
        {"other index", n.in(n.lb),
         CDB_ATOM_LOGICAL_PORT(n.lb->get_id(), CDB_ATOM_LOGICAL_PORT(n.in(n.lb)).type, 1), {}},
        {"match", n.in(n.lb), CDB_ATOM_LOGICAL_PORT(n.in(n.lb)), {Bn}},
    };
    // The terminal selects the entry and the logical port filters it: b's terminal with c's port,
    // or with index 1, finds nothing. The register input does have a node, RI, but the skip view
    // hides it.
    for (const CASE& c : cases) {
        const CDB_RE_ROUTING::ITERM_LIST& got = r.get_iterm_mappings(c.iterm, c.lport, SKIP);
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), c.expected) << c.what;
        if (c.expected.empty()) {
            EXPECT_EQ(&got, &none) << c.what << ": one shared empty list";
        }
        EXPECT_EQ(r.get_first_iterm_mapping(c.iterm, c.lport, SKIP), c.expected.empty() ? -1 : c.expected[0]);
    }
    // The raw lookup includes the tepi node.
    EXPECT_EQ(r.get_iterm_mappings(n.t_in()).size(), 1u);
}

TEST(ItermMappings, WithoutNetlistIsAnInternalError)
{
    NETLIST n;
    CDB_RE_ROUTING r;
    try {
        r.get_iterm_mappings(n.in(n.lb), CDB_ATOM_LOGICAL_PORT(n.in(n.lb)), SKIP);
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "m_atom_netlist");
        EXPECT_EQ(e.file, "cdb_re_routing_sys");
        EXPECT_EQ(e.line, 297);
    }
}

// ---------------------------------------------------------------------------
// The subtree move.

TEST_F(SkipView, MoveTreeUnderCountsAndFlags)
{
    int W2 = r.append_child(S, 9);
    int X = r.append_child(W2, 11);
    // The cases share one routing, so each starts from what the previous one left. D already has W
    // as its skip parent, so nothing changes and its stored parent stays RO. Moving W under itself
    // keeps parent S but still counts as a wire change. Moving wire X flags wires; moving sink Bn
    // flags ports.
    struct CASE {
        const char* what;
        int new_parent, node;
        int count_delta;
        bool wires, ports;
        int parent_after;
    } cases[] = {
        {"already the skip parent", W, D, 0, false, false, RO},
        {"under itself", W, W, 1, true, false, S},
        {"wire under wire", W, X, 1, true, false, W},
        {"port under wire below a port", W2, Bn, 1, false, true, W2},
    };
    for (const CASE& c : cases) {
        CDB_RE_ROUTING_MODIFIER m(r, "move");
        int before = r.get_modification_count();
        m.move_tree_under(c.new_parent, c.node);
        EXPECT_EQ(r.get_modification_count() - before, c.count_delta) << c.what;
        EXPECT_EQ(m.is_routing_changed(), c.wires) << c.what;
        EXPECT_EQ(m.is_ports_changed(), c.ports) << c.what;
        EXPECT_EQ(r.get_parent(c.node), c.parent_after) << c.what;
        EXPECT_ROUTING_CONSISTENT(r);
    }
    // Appended as the last child, its subtree with it.
    EXPECT_EQ(r.get_last_child(W), X);
    EXPECT_EQ(r.get_last_child(W2), Bn);
}

TEST_F(SkipView, MoveIntoOwnSubtreeIsAnInternalError)
{
    int W2 = r.append_child(W, 9);
    int X = r.append_child(W2, 11);
    CDB_RE_ROUTING before = r;
    CDB_RE_ROUTING_MODIFIER m(r, "move");
    // Below in the stored forest, and below only through the register (D
    // hangs from RO, whose input RI sits under W).
    for (std::pair<int, int> move : {std::pair<int, int>{X, W}, {X, S}, {D, W}, {E, S}}) {
        // Each pair is new parent, then node. D and E are stored under RO, in a separate tree, so
        // a check along stored parents alone would accept them. It has to follow the pair from RO
        // to RI and on up to W and S.
        EXPECT_THROW(m.move_tree_under(move.first, move.second), TEST::INTERNAL_ERROR)
            << move.first << " under " << move.second;
        EXPECT_TRUE(r.get_forest() == before.get_forest());
        EXPECT_ROUTING_CONSISTENT(r);
    }
}

// ---------------------------------------------------------------------------

TEST_F(SkipView, CopyIsDeepAndSharesTheNetlist)
{
    CDB_RE_ROUTING copy;
    copy = r;
    EXPECT_EQ(copy.get_atom_netlist(), r.get_atom_netlist());
    EXPECT_EQ(children(copy, W), children(r, W));
    EXPECT_EQ(copy.get_corresponding_tepi_id(RI), RO);
    EXPECT_EQ(copy.get_iterm_mappings(n.in(n.lb)).size(), 1u);

    CDB_RE_ROUTING_MODIFIER m(copy, "edit copy");
    // Erasing W takes its subtree along, so b's terminal loses its node in the copy while r keeps
    // both tree and mapping. Storage shared between the two would show up here.
    m.erase(W);
    EXPECT_EQ(children(r, W), (std::vector<int>{Bn, D, E, C}));
    EXPECT_EQ(r.get_iterm_mappings(n.in(n.lb)).size(), 1u);
    EXPECT_TRUE(copy.get_iterm_mappings(n.in(n.lb)).empty());
    EXPECT_ROUTING_CONSISTENT(copy);

    CDB_RE_ROUTING& self = r;
    r = self;
    EXPECT_EQ(children(r, W), (std::vector<int>{Bn, D, E, C}));
    EXPECT_ROUTING_CONSISTENT(r);

    // Swapping twice gives each routing back its own contents.
    r.swap(copy);
    EXPECT_TRUE(r.get_iterm_mappings(n.in(n.lb)).empty());
    EXPECT_EQ(children(copy, W), (std::vector<int>{Bn, D, E, C}));
    EXPECT_EQ(copy.get_corresponding_tepi_id(RO), RI);
    copy.swap(r);
    EXPECT_EQ(children(r, W), (std::vector<int>{Bn, D, E, C}));
    EXPECT_ROUTING_CONSISTENT(r);
    EXPECT_ROUTING_CONSISTENT(copy);
    int x = r.insert_virtual_sink(S); // the swapped-in maps still take insertions
    EXPECT_TRUE(r.is_valid_id(x));
    copy.insert_sink(copy.get_first_root(), n.in(n.lf));
    EXPECT_ROUTING_CONSISTENT(copy);
}

TEST_F(SkipView, DumpToFileShowsTheSkipView)
{
    std::string path = ::testing::TempDir() + "routing_dump_test.rt";
    r.debug_dump<CDB_RE_ROUTING_TEPI_SKIP>(path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string dump = text.str();
    // The searched texts include the blank after the id, so #1 does not match inside #12. D needs
    // at least four blanks before it, as it lies two levels below S once RI and RO are hidden.
    EXPECT_NE(dump.find("#" + std::to_string(S) + " oterm a "), std::string::npos) << dump;
    EXPECT_NE(dump.find("    #" + std::to_string(D) + " iterm d DB_IPORT_DATAA[0]"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("#" + std::to_string(RI) + " "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("#" + std::to_string(RO) + " "), std::string::npos) << dump;
    std::remove(path.c_str());

    // A file that cannot be opened gets nothing, and nothing fails.
    EXPECT_NO_THROW(r.debug_dump<CDB_RE_ROUTING_TEPI_SKIP>("/nonexistent-dir/x/routing.rt"));
}

// ---------------------------------------------------------------------------

TEST(RoutingModel, NeedsExactlyThreeNetworks)
{
    YGL::FOREST<int, int> a, b, c;
    CDB_ROUTING_MODEL model({&a, &b, &c});
    EXPECT_EQ(model.get_type(), CDB_ROUTING_MODEL::s_model_type_string);
    // The position in the list decides a network's role: the third one is returned as the FCD
    // network.
    EXPECT_EQ(model.get_network(CDB_RE_FCD_NETWORK), &c);
    EXPECT_EQ(model.get_header().get_numeric_field(), 6);
    EXPECT_TRUE(model.get_routing().empty());

    // One list is too short and the other too long, so a check for a minimum of three would not
    // pass this test.
    for (std::vector<YGL::FOREST<int, int>*> networks :
         {std::vector<YGL::FOREST<int, int>*>{&a, &b}, std::vector<YGL::FOREST<int, int>*>{&a, &b, &c, &a}}) {
        try {
            CDB_ROUTING_MODEL bad(networks);
            FAIL() << "no internal error for " << networks.size();
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "m_networks.size() == NUM_NETWORK_TYPES");
            EXPECT_EQ(e.file, "cdb_re_network_sys");
            EXPECT_EQ(e.line, 314);
        }
    }
}

} // namespace

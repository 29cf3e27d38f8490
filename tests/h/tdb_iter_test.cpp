// Timing-graph iterators, node lookups and the timing-model comparison.
#include <gtest/gtest.h>
#include <vector>
#include "support/test_support.h"
#include "tdb_edge_compound_iter_sys.h"
#include "tdb_netlist_sys.h"

namespace {

constexpr uint32_t kind_flags(int kind) { return static_cast<uint32_t>(kind) << TDB_EDGE_KIND_SHIFT; }

// A sequential node `reg` with incoming edges of kinds 1, 1, 2, 0 (grouped
// that way by add_edge), a plain node `comb` with three incoming edges of
// mixed kinds, and one outgoing edge of each.
struct GRAPH {
    TDB_NETLIST nl;
    int32_t reg, comb, src[4];
    std::vector<int32_t> reg_in, comb_in;
    int32_t reg_out = -1;
    GRAPH()
    {
        for (int32_t& s : src) s = nl.add_node(TDB_NODE());
        TDB_NODE r;
        r.m_flags = TDB_NODE_FLAG_REG_INPUT;
        reg = nl.add_node(r);
        comb = nl.add_node(TDB_NODE());
        // Created out of kind order: the list keeps kinds together.
        reg_in.push_back(nl.add_edge(src[0], reg, kind_flags(0)));
        reg_in.push_back(nl.add_edge(src[1], reg, kind_flags(1)));
        reg_in.push_back(nl.add_edge(src[2], reg, kind_flags(2)));
        reg_in.push_back(nl.add_edge(src[3], reg, kind_flags(1)));
        for (int k : {2, 0, 1}) comb_in.push_back(nl.add_edge(src[k], comb, kind_flags(k)));
        reg_out = nl.add_edge(reg, comb, kind_flags(1));
        comb_in.push_back(reg_out);
    }
    template <class IT>
    std::vector<int32_t> walk(IT it) const
    {
        std::vector<int32_t> out;
        for (int guard = 0; !it.at_end() && guard < 100; ++guard, ++it) out.push_back(it.get_edge_id());
        return out;
    }
};

TEST(TdbNodeLookup, NullForEveryIdThatNamesNoNode)
{
    TDB_NETLIST nl;
    const int32_t a = nl.add_node(TDB_NODE());
    const int32_t b = nl.add_node(TDB_NODE());
    const int32_t e = nl.add_edge(a, b, kind_flags(1));
    ASSERT_TRUE(nl.delete_node(nl.add_node(TDB_NODE()))); // an empty slot at id 2
    const TDB_EDGE* edge = nl.get_edge(e);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->get_src_node(&nl), nl.get_node(a));
    EXPECT_EQ(edge->get_dst_node(&nl), nl.get_node(b));

    // A copy of the edge pointing at ids that name nothing.
    for (int32_t id : {-1, 2, 3, TDB_PAGE_SIZE, 5 * TDB_PAGE_SIZE + 7}) {
        TDB_EDGE probe = *edge;
        probe.m_dst = id;
        probe.m_src = id;
        EXPECT_EQ(probe.get_dst_node(&nl), nullptr) << id;
        EXPECT_EQ(probe.get_src_node(&nl), nullptr) << id;
    }
    EXPECT_EQ(nl.get_node_count(), 3);
    EXPECT_EQ(nl.get_num_live_nodes(), 2);
}

TEST(TdbNodeLookup, IdsSpanPages)
{
    TDB_NETLIST nl;
    int32_t last = -1;
    for (int i = 0; i < TDB_PAGE_SIZE + 3; ++i) last = nl.add_node(TDB_NODE());
    ASSERT_EQ(last, TDB_PAGE_SIZE + 2);
    ASSERT_NE(nl.get_node(last), nullptr);
    EXPECT_EQ(nl.get_node(last)->get_id(), last);
    EXPECT_EQ(nl.get_node(TDB_PAGE_SIZE + 3), nullptr);
}

TEST(TdbEdgeIter, WalksListsAndStopsAtAnotherKind)
{
    GRAPH g;
    const TDB_NODE* reg = g.nl.get_node(g.reg);
    // Incoming list order: the two kind-1 edges, then kind 2, then kind 0.
    const std::vector<int32_t> all = {g.reg_in[1], g.reg_in[3], g.reg_in[2], g.reg_in[0]};
    EXPECT_EQ(g.walk(TDB_EDGE_ITER(&g.nl, reg->get_first_incoming_edge(), TDB_EDGE_KIND_ANY, true)), all);
    EXPECT_EQ(g.walk(TDB_EDGE_ITER(&g.nl, reg->get_first_incoming_edge(), 1, true)),
              (std::vector<int32_t>{g.reg_in[1], g.reg_in[3]}));
    EXPECT_EQ(g.walk(g.nl.begin_fanin(reg)), (std::vector<int32_t>{g.reg_in[1], g.reg_in[3]}));
    EXPECT_EQ(g.walk(g.nl.begin_clock_edges(reg)), (std::vector<int32_t>{g.reg_in[0]}));
    EXPECT_EQ(g.walk(g.nl.begin_fanout(reg)), (std::vector<int32_t>{g.reg_out}));

    // A run is walked as one: a kind-1 edge after a kind-0 edge is not reached.
    TDB_EDGE* first = g.nl.get_edge(g.reg_in[1]);
    TDB_EDGE* clock = g.nl.get_edge(g.reg_in[0]);
    TDB_EDGE* second = g.nl.get_edge(g.reg_in[3]);
    first->m_next_in = clock->get_id();
    clock->m_next_in = second->get_id();
    second->m_next_in = -1;
    EXPECT_EQ(g.walk(TDB_EDGE_ITER(&g.nl, first->get_id(), 1, true)), (std::vector<int32_t>{first->get_id()}));

    TDB_EDGE_ITER end;
    ++end;
    EXPECT_TRUE(end.at_end());
}

// Fanouts keep their creation order while edges at the tail, the head and
// the middle go and new ones are appended (the list's tail is kept, not
// searched for).
TEST(TdbEdgeIter, FanoutKeepsCreationOrderThroughDeletes)
{
    TDB_NETLIST nl;
    const int32_t src = nl.add_node(TDB_NODE());
    std::vector<int32_t> sink;
    for (int i = 0; i < 6; ++i) sink.push_back(nl.add_node(TDB_NODE()));
    std::vector<int32_t> edge(6, -1);
    auto add = [&](int i) { edge[i] = nl.add_edge(src, sink[i], kind_flags(1)); };
    auto fanout = [&] {
        std::vector<int32_t> out;
        for (int32_t e = nl.get_node(src)->get_first_outgoing_edge(); e != -1 && out.size() < 20;
             e = nl.get_edge(e)->get_next_outgoing_edge())
            for (int i = 0; i < 6; ++i)
                if (sink[i] == nl.get_edge(e)->get_dst_node_id()) out.push_back(i);
        return out;
    };
    struct STEP {
        const char* what;
        int remove, append;
        std::vector<int32_t> expected;
    };
    for (int i : {0, 1, 2}) add(i);
    const STEP steps[] = {
        {"tail", 2, 3, {0, 1, 3}},
        {"middle", 1, 4, {0, 3, 4}},
        {"head", 0, 5, {3, 4, 5}},
        {"new tail", 5, 0, {3, 4, 0}},
        {"head again", 3, 1, {4, 0, 1}},
    };
    for (const STEP& st : steps) {
        ASSERT_TRUE(nl.delete_edge(edge[st.remove])) << st.what;
        add(st.append);
        EXPECT_EQ(fanout(), st.expected) << st.what;
    }
    // Emptied (the last edge is head and tail at once), then filled again.
    for (int i : {4, 0, 1}) ASSERT_TRUE(nl.delete_edge(edge[i]));
    EXPECT_EQ(nl.get_node(src)->get_first_outgoing_edge(), -1);
    add(2);
    add(5);
    EXPECT_EQ(fanout(), (std::vector<int32_t>{2, 5}));
}

TEST(TdbEdgeCompoundIter, MasksSelectEdgesOfSequentialNodes)
{
    GRAPH g;
    const TDB_NODE* reg = g.nl.get_node(g.reg);
    struct ROW {
        int mask;
        std::vector<int32_t> edges;
    };
    const std::vector<ROW> rows = {
        {1, {g.reg_in[1], g.reg_in[3]}},
        {3, {g.reg_in[1], g.reg_in[3], g.reg_in[2]}},
        {4, {g.reg_in[0]}},
        {0, {}},
        {8, {g.reg_out}},
    };
    for (const ROW& r : rows) {
        TDB_EDGE_COMPOUND_ITER it(&g.nl, reg, r.mask);
        EXPECT_EQ(it.get_mask(), r.mask);
        EXPECT_EQ(g.walk(it), r.edges) << "mask " << r.mask;
    }
    // Mask 0 is at its end at once.
    EXPECT_TRUE(TDB_EDGE_COMPOUND_ITER(&g.nl, reg, 0).at_end());
}

TEST(TdbEdgeCompoundIter, PlainNodeWalksEveryIncomingEdge)
{
    GRAPH g;
    const TDB_NODE* comb = g.nl.get_node(g.comb);
    std::vector<int32_t> expected;
    for (TDB_EDGE_ITER it(&g.nl, comb->get_first_incoming_edge(), TDB_EDGE_KIND_ANY, true); !it.at_end(); ++it)
        expected.push_back(it.get_edge_id());
    ASSERT_EQ(expected.size(), 4u);
    for (int mask : {0, 1, 3, 4, 5, 99}) {
        TDB_EDGE_COMPOUND_ITER it(&g.nl, comb, mask);
        EXPECT_EQ(it.get_mask(), 7) << mask;
        EXPECT_EQ(g.walk(it), expected) << mask;
    }
}

TEST(TdbEdgeCompoundIter, UnsupportedMaskIsAnInternalError)
{
    GRAPH g;
    const TDB_NODE* reg = g.nl.get_node(g.reg);
    try {
        TDB_EDGE_COMPOUND_ITER it(&g.nl, reg, 5);
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "Unsupported 'edge_list_mask'");
        EXPECT_EQ(e.file, "tdb_edge_compound_iter_sys");
        EXPECT_EQ(e.line, 182);
    }
    // Without incoming edges the mask is never looked at.
    TDB_NODE lone;
    lone.m_flags = TDB_NODE_FLAG_REG_OUTPUT;
    const TDB_NODE* n = g.nl.get_node(g.nl.add_node(lone));
    EXPECT_TRUE(TDB_EDGE_COMPOUND_ITER(&g.nl, n, 5).at_end());
}

TEST(TdbTimingModel, UnequalWhenAnyComparedFieldDiffers)
{
    const TDB_TIMING_MODEL base(48, 2, DAT_TIMING_MODEL_SLOW, DEV_TIMING_MODEL_SLOW);
    EXPECT_FALSE(base != base);
    for (int f = 0; f < TDB_TIMING_MODEL::NUM_COMPARED_FIELDS; ++f) {
        TDB_TIMING_MODEL other = base;
        other.set_field(f, base.get_field(f) + 1);
        EXPECT_TRUE(base != other) << "field " << f;
        EXPECT_TRUE(other != base) << "field " << f;
    }
    // The flag after the six fields takes no part.
    TDB_TIMING_MODEL flagged = base;
    flagged.set_hold_only_corner(true);
    EXPECT_FALSE(base != flagged);
}

TEST(TdbTimingModel, DebugStrings)
{
    TDB_TIMING_MODEL slow(48, 2, DAT_TIMING_MODEL_SLOW, DEV_TIMING_MODEL_SLOW);
    EXPECT_EQ(slow.get_debug_string(), "2_slow_900mv_100c");
    TDB_TIMING_MODEL fast(48, 2, DAT_TIMING_MODEL_FAST, DEV_TIMING_MODEL_FAST);
    fast.set_field(TDB_TIMING_MODEL::TEMPERATURE, -40);
    EXPECT_EQ(fast.get_debug_string(), "MIN_fast_900mv_-40c");
    slow.set_field(TDB_TIMING_MODEL::VOLTAGE, -3);
    slow.set_field(TDB_TIMING_MODEL::SPEED, 3);
    EXPECT_EQ(slow.get_debug_string(), "3_slow_vid3a_100c");
}

} // namespace

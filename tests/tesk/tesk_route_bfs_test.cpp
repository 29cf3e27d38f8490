// Breadth-first search over the route graph: paths from the found vertex
// back to the start in both directions, the write-back on a cycle through
// the start, no path, the vertex bound, reuse after a reset, starts that
// keep no predecessor, and the fanin iterator's virtual-edge rule in the
// unified flavour.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "dygr/dygr_host.h"
#include "support/test_support.h"
#include "ygl_bfs_detail_sys.h"

namespace {

using NODE = DYGR_ROUTE_GRAPH_BUILDER::NODE;
using FANOUT_BFS = YGL::DETAIL::BFS_ENGINE<DYGR_ROUTE_GRAPH, YGL::DETAIL::BFS_FANOUT_WAVEFRONT>;
using FANIN_BFS = YGL::DETAIL::BFS_ENGINE<DYGR_ROUTE_GRAPH, YGL::DETAIL::BFS_FANIN_WAVEFRONT>;

// V=0 (its only fanout is virtual in the unified flavour) -> T
// S=1 -> A;  A=2 -> B, T;  B=3 -> S (back to the start);  T=4;  X=5 alone
enum : int { V = 0, S = 1, A = 2, Bv = 3, T = 4, X = 5 };

class RouteBfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<NODE> nodes(6);
        for (int i = 0; i < 6; ++i) {
            nodes[i].x = i + 1;
            nodes[i].y = 1;
            nodes[i].element = DEV_ELEMENT_H1;
            nodes[i].length = 1;
            nodes[i].direction = DEV_DIRECTION_RIGHT;
        }
        DYGR_ROUTE_GRAPH_BUILDER::build(die.graph(), nodes, {0, 1, 2, 4, 5, 5, 5}, {T, A, Bv, T, S});
        DYGR_ROUTE_GRAPH_BUILDER::set_virtual_only(die.graph(), V);
        die.index_nodes();
        die.activate(DYGR_MODE_INTERNAL);
    }
    void TearDown() override { DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(nullptr, 0); }

    // The caller's loop: stop at the target or when the wavefront empties.
    template <class ENGINE>
    static std::vector<int> search(ENGINE& bfs, int start, int target)
    {
        bfs.seed(start);
        run(bfs, target);
        std::vector<int> path;
        bfs.write_result_to_output_itr(std::back_inserter(path));
        return path;
    }
    template <class ENGINE>
    static void run(ENGINE& bfs, int target)
    {
        for (int guard = 0; guard < 100 && !bfs.get_wavefront().empty() && bfs.get_wavefront().front() != target; ++guard) {
            int v = bfs.get_wavefront().front();
            bfs.get_wavefront().pop_front();
            bfs.add_valid_neighbors_to_wavefront(v);
        }
    }

    HOST::TEST_DIE die{8, 8};
};

TEST_F(RouteBfs, PathRunsFromTheFoundVertexBackToTheStart)
{
    struct CASE {
        int start, target;
        bool fanin;
        std::vector<int> path;
    } cases[] = {
        {S, A, false, {A, S}},        // direct neighbour
        {S, T, false, {T, A, S}},     // B's edge back to S gives S a predecessor
        {S, Bv, false, {Bv, A, S}},
        {T, S, true, {S, A, T}},      // backwards along fanins
        {S, X, false, {}},            // no path
    };
    for (const CASE& c : cases) {
        std::vector<int> got;
        if (c.fanin) {
            FANIN_BFS bfs(die.graph());
            got = search(bfs, c.start, c.target);
        } else {
            FANOUT_BFS bfs(die.graph());
            got = search(bfs, c.start, c.target);
        }
        EXPECT_EQ(got, c.path) << c.start << " -> " << c.target;
    }
}

TEST_F(RouteBfs, WriteBackWithoutAKnownStartIsBoundedByTheVisitedMap)
{
    FANOUT_BFS bfs(die.graph());
    bfs.add_valid_neighbors_to_wavefront(S); // seeded by hand: the start is unknown
    run(bfs, T);
    ASSERT_EQ(bfs.get_wavefront().front(), T);
    // S now has predecessor B, so S -> B -> A -> S is a cycle behind the head.
    EXPECT_EQ(bfs.get_visited().find(S)->second, Bv);
    std::vector<int> path;
    bfs.write_result_to_output_itr(std::back_inserter(path));
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(std::vector<int>(path.begin(), path.begin() + 3), (std::vector<int>{T, A, S}));
    EXPECT_LE(path.size(), bfs.get_visited().size() + 1);
}

TEST_F(RouteBfs, EngineStartsFreshAndResetKeepsItsStorage)
{
    FANOUT_BFS bfs(die.graph());
    EXPECT_TRUE(bfs.is_fresh_start());
    EXPECT_EQ(bfs.get_vertex_bound(), 6u);
    EXPECT_EQ(bfs.get_visited().bucket_count(), 61u);
    EXPECT_EQ(search(bfs, S, T), (std::vector<int>{T, A, S}));
    EXPECT_FALSE(bfs.is_fresh_start());
    const std::size_t pool = bfs.get_wavefront().pool_size();
    bfs.reset();
    EXPECT_TRUE(bfs.is_fresh_start());
    EXPECT_TRUE(bfs.get_wavefront().empty());
    EXPECT_EQ(bfs.get_visited().size(), 0u);
    EXPECT_TRUE(bfs.get_visited().has_bucket_array());
    EXPECT_EQ(bfs.get_wavefront().pool_size(), pool);
    EXPECT_EQ(search(bfs, S, A), (std::vector<int>{A, S}));
}

TEST_F(RouteBfs, SmallerVertexBoundDropsEntriesAtOrAboveIt)
{
    FANOUT_BFS bfs(die.graph());
    search(bfs, S, T);
    ASSERT_TRUE(bfs.get_visited().exists(Bv) && bfs.get_visited().exists(T));
    bfs.set_vertex_bound(3);
    EXPECT_FALSE(bfs.get_visited().exists(Bv));
    EXPECT_FALSE(bfs.get_visited().exists(T));
    EXPECT_TRUE(bfs.get_visited().exists(A));
    EXPECT_THROW(bfs.add_valid_neighbors_to_wavefront(T), TEST::INTERNAL_ERROR);
}

TEST_F(RouteBfs, FaninIteratorSkipsAVirtualOnlyFaninAtTheStart)
{
    auto fanins = [&](uint32_t id) {
        std::vector<uint32_t> out;
        for (auto it = die.graph().begin_fanin(id), end = die.graph().end_fanin(id); it != end; ++it)
            out.push_back((*it).src);
        return out;
    };
    for (int mode : {DYGR_MODE_INTERNAL, DYGR_MODE_UDM, DYGR_MODE_UDM_HIER, DYGR_MODE_UDM_TG}) {
        SCOPED_TRACE(mode);
        die.activate(mode);
        // The built-in tables carry no virtual edges; the unified modes step
        // over V, whose only edge is virtual.
        const std::vector<uint32_t> want =
            mode == DYGR_MODE_INTERNAL ? std::vector<uint32_t>{V, A} : std::vector<uint32_t>{A};
        EXPECT_EQ(fanins(T), want);
        const DYGR_ROUTE_GRAPH::const_fanin_iterator begin = die.graph().begin_fanin(T);
        EXPECT_EQ(begin.get_count(), 2u);
        EXPECT_EQ(begin.get_position(), mode == DYGR_MODE_INTERNAL ? 0 : 1);
        // An element without fanins begins at its end.
        EXPECT_TRUE(fanins(V).empty());
        EXPECT_TRUE(die.graph().begin_fanin(V).is_end());
        FANIN_BFS bfs(die.graph());
        EXPECT_EQ(search(bfs, T, S), (std::vector<int>{S, A, T}));
        EXPECT_EQ(bfs.get_visited().exists(V), mode == DYGR_MODE_INTERNAL);
    }
    EXPECT_TRUE(DYGR_ROUTE_GRAPH::const_fanin_iterator(&die.graph(), T, 2, true).is_end());
}

// Fanouts, and from -1 a set of starts: S and the lone X.
struct FROM_STARTS_WAVEFRONT {
    static uint32_t vertex_count(const DYGR_ROUTE_GRAPH& g) { return g.get_num_elements(); }
    template <class F>
    static void for_each_neighbor(const DYGR_ROUTE_GRAPH& g, uint32_t v, F f)
    {
        if (static_cast<int>(v) == -1) {
            f(S);
            f(X);
            return;
        }
        YGL::DETAIL::BFS_FANOUT_WAVEFRONT::for_each_neighbor(g, v, f);
    }
};

// Neighbours added with the predecessor -1 keep no visited entry: they are
// starts, and the path written back ends at one.
TEST_F(RouteBfs, PredecessorMinusOneLeavesNoVisitedEntry)
{
    YGL::DETAIL::BFS_ENGINE<DYGR_ROUTE_GRAPH, FROM_STARTS_WAVEFRONT> bfs(die.graph());
    bfs.add_valid_neighbors_to_wavefront(-1);
    EXPECT_EQ(bfs.get_wavefront().size(), 2u);
    EXPECT_EQ(bfs.get_visited().size(), 0u);
    run(bfs, Bv);
    ASSERT_EQ(bfs.get_wavefront().front(), Bv);
    EXPECT_FALSE(bfs.get_visited().exists(S));
    EXPECT_FALSE(bfs.get_visited().exists(X));
    std::vector<int> path;
    bfs.write_result_to_output_itr(std::back_inserter(path));
    EXPECT_EQ(path, (std::vector<int>{Bv, A, S}));

    // The built-in policies: -1 names no vertex and has no neighbours.
    FANOUT_BFS plain(die.graph());
    plain.add_valid_neighbors_to_wavefront(-1);
    EXPECT_TRUE(plain.get_wavefront().empty());
    EXPECT_THROW(plain.add_valid_neighbors_to_wavefront(-2), TEST::INTERNAL_ERROR);
}

TEST_F(RouteBfs, NeighboursNeedAnActiveRouteInformation)
{
    FANOUT_BFS bfs(die.graph());
    DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(nullptr, 0);
    try {
        bfs.add_valid_neighbors_to_wavefront(S);
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "m_active.is_valid()");
    }
}

} // namespace

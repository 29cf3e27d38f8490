// Breadth-first search over the route graph: paths from the found vertex
// back to the start in both directions, the write-back on a cycle through
// the start, no path, the vertex bound, reuse after a reset, and the fanin
// walk's virtual-edge rule in the unified flavour.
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

TEST_F(RouteBfs, FaninWalkSkipsAVirtualOnlyFaninAtTheStart)
{
    std::vector<uint32_t> raw;
    for (auto it = die.graph().begin_fanin(T), end = die.graph().end_fanin(T); it != end; ++it) raw.push_back((*it).src);
    ASSERT_EQ(raw, (std::vector<uint32_t>{V, A}));

    for (int mode : {DYGR_MODE_INTERNAL, DYGR_MODE_UDM, DYGR_MODE_UDM_HIER, DYGR_MODE_UDM_TG}) {
        die.activate(mode);
        std::vector<uint32_t> walked;
        for (YGL::DETAIL::DYGR_FANIN_WALK w(die.graph(), T, 0, false); !w.at_end(); ++w) walked.push_back(*w);
        // The built-in tables carry no virtual edges.
        EXPECT_EQ(walked, mode == DYGR_MODE_INTERNAL ? raw : std::vector<uint32_t>{A}) << mode;
        FANIN_BFS bfs(die.graph());
        EXPECT_EQ(search(bfs, T, S), (std::vector<int>{S, A, T})) << mode;
        EXPECT_EQ(bfs.get_visited().exists(V), mode == DYGR_MODE_INTERNAL) << mode;
    }
    EXPECT_TRUE(YGL::DETAIL::DYGR_FANIN_WALK(die.graph(), T, 2, true).at_end());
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

// Adjacency list (ids, free lists, edge order, finalizing) and the
// depth-first search over it (edge classes, counts, trees, topological
// order), on small graphs and on random graphs checked against Kahn's
// algorithm.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include "support/test_support.h"
#include "ygl_dfs_detail_sys.h"

namespace {

// Builds small graphs by hand and random ones from seeds, runs the search over them and compares
// what it reports. The hand-made cases go through make_graph, whose fresh ids count up from 0, so
// expected lists can be written as plain id literals. A search is made from pointers to a graph
// and, if wanted, a node order; init() must come before run(), and the results are read after
// that. Misuse is checked by catching TEST::INTERNAL_ERROR. Random graphs have no literal answers,
// so check_search tests properties that must hold for whatever graph was drawn.
struct EDGE_DATA {
    int weight = 0;
    double slack = 0.0;
};
using GRAPH = YGL::ADJACENCY_LIST<int, const void*, EDGE_DATA, YGL::DIRECTED_EDGE_T, YGL::DENSE_MAP_T>;
using DFS = YGL::DETAIL::DFS_ALGORITHM<GRAPH>;
using YGL::DETAIL::EDGE_TYPE;
using YGL::DETAIL::NODE_COLOR;

// Each edge's weight is its index in the list, which on a fresh graph is also its id, so a test
// can tell whether an id still carries its own data: edge 2 has weight 2.
GRAPH make_graph(int nodes, const std::vector<std::pair<int, int>>& edges)
{
    GRAPH g;
    for (int i = 0; i < nodes; ++i) g.add_node(nullptr);
    for (std::size_t i = 0; i < edges.size(); ++i) g.add_edge(edges[i].first, edges[i].second, EDGE_DATA{int(i), 0.5});
    return g;
}

// Keeps the order of the linked list, not id order, so a comparison also checks where an edge was
// inserted.
std::vector<int> out_list(const GRAPH& g, int node)
{
    std::vector<int> edges;
    for (int e : g.out_edges(node)) edges.push_back(e);
    return edges;
}
std::vector<int> in_list(const GRAPH& g, int node)
{
    std::vector<int> edges;
    for (int e : g.in_edges(node)) edges.push_back(e);
    return edges;
}

// Kahn's algorithm over the valid ids: true when every node can be ordered.
bool kahn_finishes(const GRAPH& g)
{
    // Sized by slots, not by valid nodes, because erased ids leave gaps: five nodes with id 1
    // erased are four valid nodes, yet id 4 is still used as an index.
    std::vector<int> in_degree(g.get_num_node_slots(), 0);
    // Parallel edges count once each here and are taken off once each below, so they balance.
    for (int e : g.edge_ids()) ++in_degree[g.get_destination(e)];
    std::vector<int> ready;
    for (int n : g.node_ids())
        if (in_degree[n] == 0) ready.push_back(n);
    int done = 0;
    while (!ready.empty()) {
        // Taking from the back makes this a stack; which ready node goes first does not change how
        // many are done in the end.
        int n = ready.back();
        ready.pop_back();
        ++done;
        for (int e : g.out_edges(n))
            if (--in_degree[g.get_destination(e)] == 0) ready.push_back(g.get_destination(e));
    }
    // A node on a cycle, or reachable from one, never gets down to in-degree 0, so the count falls
    // short. A self-loop does the same to its own node. A graph without nodes gives 0 == 0, which
    // is true.
    return done == g.get_num_valid_node_ids();
}

// types is indexed by edge id; counts holds the totals in the order tree, back, forward, cross,
// the same order the expected tables use.
struct RESULT {
    std::vector<EDGE_TYPE> types;
    std::vector<int> counts;
};
RESULT classify(const GRAPH& g, const DFS& dfs)
{
    RESULT r;
    // Runs over slots, so a freed edge id would get an entry too; the graphs passed in have had no
    // erases, which keeps types in step with the list of edges.
    for (int e = 0; e < g.get_num_edge_slots(); ++e) r.types.push_back(dfs.get_edge_type(e));
    for (EDGE_TYPE t : {EDGE_TYPE::TREE, EDGE_TYPE::BACK, EDGE_TYPE::FORWARD, EDGE_TYPE::CROSS})
        r.counts.push_back(dfs.get_num_edges_of_type(t));
    return r;
}

// A search whose colour bits a test may set directly.
struct POKING_DFS : DFS {
    using DFS::DFS;
    // A node's colour takes two neighbouring bits, at 2 * node and 2 * node + 1. That gives four
    // patterns for fewer colours, and this lets a test write the one that is no colour.
    void set_raw_colour_bits(int node, bool bit0, bool bit1)
    {
        m_node_colors[2 * node] = bit0;
        m_node_colors[2 * node + 1] = bit1;
    }
};

} // namespace

// ------------------------------------------------------------- the graph

TEST(AdjacencyList, EdgeListsKeepInsertionOrderAcrossErasesAndReuse)
{
    // Edge 4 is a self-loop, so it must show up in both the outgoing and the incoming list of node
    // 1.
    GRAPH g = make_graph(3, {{0, 1}, {0, 2}, {0, 1}, {2, 0}, {1, 1}});
    EXPECT_EQ(out_list(g, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(in_list(g, 1), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(out_list(g, 1), (std::vector<int>{4}));
    EXPECT_EQ(g.get_edge_data(2).weight, 2);

    g.erase_edge(1); // the middle of 0's outgoing list
    g.erase_edge(0); // the head
    EXPECT_EQ(out_list(g, 0), (std::vector<int>{2}));
    EXPECT_EQ(in_list(g, 1), (std::vector<int>{2, 4}));
    EXPECT_EQ(in_list(g, 2), (std::vector<int>{}));
    EXPECT_EQ(g.get_num_valid_edge_ids(), 3);
    EXPECT_FALSE(g.is_valid_edge_id(0));

    // The last erased edge id comes back first; new edges go to the ends.
    EXPECT_EQ(g.add_edge(2, 1, EDGE_DATA{7, 0}), 0);
    EXPECT_EQ(g.add_edge(0, 2, EDGE_DATA{8, 0}), 1);
    // Ids 0 and 1 have both been taken again, so this edge needs a new slot after 0 to 4.
    EXPECT_EQ(g.add_edge(0, 0, EDGE_DATA{9, 0}), 5);
    // Edge 1 now follows edge 2: a reused id takes its place by time of insertion, not by its
    // number.
    EXPECT_EQ(out_list(g, 0), (std::vector<int>{2, 1, 5}));
    EXPECT_EQ(in_list(g, 1), (std::vector<int>{2, 4, 0}));
    EXPECT_EQ(g.get_prev_out_edge(5), 1);
    EXPECT_EQ(g.get_last_out_edge(0), 5);
    EXPECT_EQ(g.get_edge_data(0).weight, 7);
    // Unlike the per-node lists, edge_ids() runs in ascending id order, whatever the order of
    // reuse.
    std::vector<int> edges(g.edge_ids().begin(), g.edge_ids().end());
    EXPECT_EQ(edges, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(AdjacencyList, FreeNodeIdsCarryTheirCountAndAreReusedLastFirst)
{
    // Every edge touches node 1, so erasing that node must remove all four. The self-loop 1→1 is
    // in both of its lists and still has to be freed once.
    GRAPH g = make_graph(5, {{0, 1}, {1, 2}, {3, 1}, {1, 1}});
    g.erase_node(1);
    EXPECT_EQ(g.get_num_valid_edge_ids(), 0);
    EXPECT_TRUE(out_list(g, 0).empty());
    EXPECT_TRUE(in_list(g, 2).empty());
    g.erase_node(3);
    g.erase_node(4);
    EXPECT_EQ(g.get_num_free_node_ids(), 3);
    EXPECT_EQ(g.get_num_valid_node_ids(), 2);
    // The head's mark is −2 minus the free count.
    EXPECT_EQ(g.get_free_node_head(), 4);
    // A free node's first-outgoing-edge field holds the mark: three free ids give -5. Marks for
    // free ids thus stay clear of -1, which a live node without edges has in the same field.
    EXPECT_EQ(g.get_first_out_edge(4), -2 - 3);
    std::vector<int> valid(g.node_ids().begin(), g.node_ids().end());
    EXPECT_EQ(valid, (std::vector<int>{0, 2}));

    int payload = 0;
    // Ids were freed in the order 1, 3, 4, so they return as 4, 3, 1; after that the next node
    // gets the new id 5.
    EXPECT_EQ(g.add_node(&payload), 4);
    EXPECT_EQ(g.get_num_free_node_ids(), 2);
    EXPECT_EQ(g.add_node(nullptr), 3);
    EXPECT_EQ(g.add_node(nullptr), 1);
    EXPECT_EQ(g.add_node(nullptr), 5);
    EXPECT_EQ(g.get_num_free_node_ids(), 0);
    EXPECT_EQ(g.get_node_data(4), &payload);
    // Reused ids must have lost their free-list marks and the links of their former edges, or list
    // walks would start from stale values.
    for (int n : {1, 3, 4}) {
        EXPECT_EQ(g.get_first_out_edge(n), -1);
        EXPECT_EQ(g.get_first_in_edge(n), -1);
        EXPECT_EQ(g.get_last_out_edge(n), -1);
    }
    g.add_edge(4, 1, EDGE_DATA{});
    EXPECT_EQ(out_list(g, 4).size(), 1u);
}

TEST(AdjacencyList, FinalizedGraphsAndBadIdsAreInternalErrors)
{
    static const char* const HEADER = "h/ygl_adjacency_list_detail_sys.h";
    struct CASE {
        const char* what;
        std::function<void(GRAPH&)> act;
        const char* text; // "" when any text will do
        // The file is compared for every case; text and line are compared just for those that give
        // one.
        int line;         // 0 when any line will do
        const char* file; // the fixed source of a fixed line, else the header
    } cases[] = {
        {"add_node after finalize", [](GRAPH& g) { g.finalize(); g.add_node(nullptr); }, "!is_finalized()", 431,
         "ygl_adjacency_list_detail_sys"},
        {"add_edge after finalize", [](GRAPH& g) { g.finalize(); g.add_edge(0, 1, EDGE_DATA{}); }, "!is_finalized()",
         498, "ygl_adjacency_list_detail_sys"},
        {"edge from an unknown node", [](GRAPH& g) { g.add_edge(5, 1, EDGE_DATA{}); }, "", 0, HEADER},
        {"edge to a free node", [](GRAPH& g) { g.erase_node(2); g.add_edge(0, 2, EDGE_DATA{}); }, "", 0, HEADER},
        {"erase a free edge", [](GRAPH& g) { g.erase_edge(0); g.erase_edge(0); }, "", 0, HEADER},
        {"erase a free node", [](GRAPH& g) { g.erase_node(1); g.erase_node(1); }, "", 0, HEADER},
    };
    for (const CASE& c : cases) {
        // A new graph for each case, since finalizing and erasing would otherwise carry over into
        // the next one.
        GRAPH g = make_graph(3, {{0, 1}});
        try {
            c.act(g);
            ADD_FAILURE() << c.what << ": no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.file, c.file) << c.what;
            if (*c.text) {
                EXPECT_EQ(e.text, c.text) << c.what;
            }
            if (c.line) {
                EXPECT_EQ(e.line, c.line) << c.what;
            }
        }
    }
    // finalize() on a graph without nodes leaves it open, so a first node can still be added and
    // gets id 0.
    GRAPH empty;
    empty.finalize();
    EXPECT_FALSE(empty.is_finalized());
    EXPECT_EQ(empty.add_node(nullptr), 0);
}

// ------------------------------------------------------ small searches

TEST(DepthFirstSearch, ClassifiesSelfLoopsCyclesAndDiamonds)
{
    const int a = 0, b = 1, c = 2, d = 3;
    struct CASE {
        const char* name;
        int nodes;
        std::vector<std::pair<int, int>> edges;
        // Indexed by edge id. Both parallel edges a→b are expected as TREE, so the tree count can
        // exceed the number of nodes that have a parent: here 2 edges for 1 such node.
        std::vector<EDGE_TYPE> types;
        std::vector<int> counts; // tree, back, forward, cross
        // -1 when the graph has no back edge; the loop also derives the expected has_back_edge()
        // from it.
        int first_back_source;
    } cases[] = {
        {"self-loop", 1, {{a, a}}, {EDGE_TYPE::BACK}, {0, 1, 0, 0}, a},
        {"two-node cycle", 2, {{a, b}, {b, a}}, {EDGE_TYPE::TREE, EDGE_TYPE::BACK}, {1, 1, 0, 0}, b},
        {"diamond",
         4,
         {{a, b}, {a, c}, {b, d}, {c, d}},
         {EDGE_TYPE::TREE, EDGE_TYPE::TREE, EDGE_TYPE::CROSS, EDGE_TYPE::TREE},
         {3, 0, 0, 1},
         -1},
        {"parallel edges", 2, {{a, b}, {a, b}}, {EDGE_TYPE::TREE, EDGE_TYPE::TREE}, {2, 0, 0, 0}, -1},
    };
    for (const CASE& k : cases) {
        GRAPH g = make_graph(k.nodes, k.edges);
        std::vector<int> order;
        // The ascending order makes node a the root. The default order would start from the
        // highest id, and in the two-node cycle that would swap the tree edge and the back edge.
        for (int i = 0; i < k.nodes; ++i) order.push_back(i);
        DFS dfs(&g, &order);
        dfs.init();
        dfs.run();
        RESULT r = classify(g, dfs);
        EXPECT_EQ(r.types, k.types) << k.name;
        EXPECT_EQ(r.counts, k.counts) << k.name;
        EXPECT_EQ(dfs.get_first_edge_source_of_type(EDGE_TYPE::BACK), k.first_back_source) << k.name;
        EXPECT_EQ(dfs.has_back_edge(), k.first_back_source != -1) << k.name;
        // Every node is reachable from a, so there is one tree, and the clock gives its root the
        // time 1.
        EXPECT_EQ(dfs.get_tree_start_times(), std::vector<int>{1}) << k.name;
    }
}

TEST(DepthFirstSearch, DiamondTimesParentsAndOrder)
{
    GRAPH g = make_graph(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
    std::vector<int> order{0, 1, 2, 3};
    DFS dfs(&g, &order);
    dfs.init();
    dfs.run();
    // a, then c (pushed last), d through c, then b.
    EXPECT_EQ(dfs.get_pre_order(), (std::vector<int>{0, 2, 3, 1}));
    // This is descending finish time: 8, 7, 5, 4 for nodes 0, 1, 2, 3.
    EXPECT_EQ(dfs.get_topological_order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(dfs.get_parent(3), 2);
    // Node 3 has two incoming edges, 2 and 3; its parent edge is the one from node 2, through
    // which it was reached.
    EXPECT_EQ(dfs.get_parent_edge(3), 3);
    EXPECT_EQ(dfs.get_parent(0), -1);
    std::vector<int> times;
    for (int n = 0; n < 4; ++n) {
        times.push_back(dfs.get_discovery_time(n));
        times.push_back(dfs.get_finish_time(n));
    }
    // Discovery and finish in pairs, one clock for both: node 0 has 1 and 8, node 1 has 6 and 7,
    // node 2 has 2 and 5, node 3 has 3 and 4. Nested pairs mean descent.
    EXPECT_EQ(times, (std::vector<int>{1, 8, 6, 7, 2, 5, 3, 4}));
    // Node 3 finished at 4, before node 1 was discovered at 6, and does not lie below it, so edge
    // 2 (1→3) is a cross edge.
    EXPECT_EQ(dfs.get_first_edge_of_type(EDGE_TYPE::CROSS), 2);
    EXPECT_EQ(dfs.get_first_edge_source_of_type(EDGE_TYPE::CROSS), 1);
    EXPECT_EQ(dfs.get_first_edge_of_type(EDGE_TYPE::TREE), 0);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(dfs.get_node_color(n), NODE_COLOR::BLACK);
}

TEST(DepthFirstSearch, DefaultOrderStartsFromTheHighestIdAndTimesEachTree)
{
    // Without edges each node is a tree of its own and uses two ticks, hence roots at 1, 3 and 5.
    GRAPH none = make_graph(3, {});
    DFS dfs(&none);
    dfs.init();
    dfs.run();
    EXPECT_EQ(dfs.get_pre_order(), (std::vector<int>{2, 1, 0}));
    // One start per tree: the discovery time of its root.
    EXPECT_EQ(dfs.get_tree_start_times(), (std::vector<int>{1, 3, 5}));

    // 4 alone, then 3 with 2 below it, then 1 and 0 each as a root of its
    // own (1 lies above 0 on the stack, so 0 → 1 ends up a cross edge).
    GRAPH g = make_graph(5, {{0, 1}, {3, 2}});
    DFS two(&g);
    two.init();
    two.run();
    EXPECT_EQ(two.get_pre_order(), (std::vector<int>{4, 3, 2, 1, 0}));
    // Node 4 takes times 1 and 2, node 3 takes 3 to 6 with node 2 inside it, node 1 takes 7 and 8,
    // and node 0 starts at 9.
    EXPECT_EQ(two.get_tree_start_times(), (std::vector<int>{1, 3, 7, 9}));
    EXPECT_EQ(two.get_edge_type(0), EDGE_TYPE::CROSS);
    for (int start : two.get_tree_start_times()) {
        auto root = std::find_if(two.get_pre_order().begin(), two.get_pre_order().end(),
                                 [&](int n) { return two.get_discovery_time(n) == start; });
        ASSERT_NE(root, two.get_pre_order().end());
        EXPECT_EQ(two.get_parent(*root), -1);
    }

    GRAPH empty;
    DFS nothing(&empty);
    nothing.init();
    nothing.run();
    EXPECT_TRUE(nothing.get_pre_order().empty());
    EXPECT_TRUE(nothing.get_post_order().empty());
    EXPECT_TRUE(nothing.get_tree_start_times().empty());
    EXPECT_EQ(nothing.get_time(), 0);
}

TEST(DepthFirstSearch, ContractViolationsAreInternalErrors)
{
    GRAPH g = make_graph(3, {{0, 1}});
    // Leaves two valid nodes, 0 and 1, and one freed id. The order cases below depend on that
    // count.
    g.erase_node(2);
    struct CASE {
        const char* what;
        std::function<void()> act;
        const char* text;
        int line;
    } cases[] = {
        {"no graph", [] { DFS dfs(nullptr); dfs.init(); }, "m_ptr != 0", 318},
        {"short order",
         [&] {
             std::vector<int> order{0};
             DFS dfs(&g, &order);
             dfs.init();
             dfs.run();
         },
         "ID(m_node_processing_order->size()) == m_ptr->get_num_valid_node_ids()", 349},
        {"free id in order",
         [&] {
             // Two entries match the two valid nodes, so the size check passes and the id check is
             // the one that fails, on the freed id 2.
             std::vector<int> order{0, 2};
             DFS dfs(&g, &order);
             dfs.init();
             dfs.run();
         },
         "m_ptr->is_valid_node_id( node_id )", 353},
        {"unknown id in order",
         [&] {
             // Again the right length, but 9 was never a slot of this graph.
             std::vector<int> order{1, 9};
             DFS dfs(&g, &order);
             dfs.init();
             dfs.run();
         },
         "m_ptr->is_valid_node_id( node_id )", 353},
        {"invalid colour",
         [&] {
             POKING_DFS dfs(&g);
             dfs.init();
             // Sets elements 2 and 3 for node 1 to false and true, a pair get_node_color() must
             // refuse.
             dfs.set_raw_colour_bits(1, false, true);
             dfs.get_node_color(1);
         },
         "Invalid NODE_COLOR", 227},
    };
    for (const CASE& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.what << ": no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, c.text) << c.what;
            EXPECT_EQ(e.file, "ygl_dfs_detail_sys") << c.what;
            EXPECT_EQ(e.line, c.line) << c.what;
        }
    }
    DFS without_init(&g);
    EXPECT_THROW(without_init.run(), TEST::INTERNAL_ERROR);
}

// ------------------------------------------------------ random graphs

namespace {

// Draws without the standard distributions, so every library gives the same
// graphs for a seed.
struct DRAW {
    std::mt19937 rng;
    explicit DRAW(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1. n must be above zero, as the remainder by zero is undefined.
    int below(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
};

// A random graph; acyclic ones only draw edges forward in a hidden order.
GRAPH random_graph(DRAW& draw, bool acyclic)
{
    int nodes = 1 + draw.below(40);
    std::vector<int> rank(nodes);
    for (int i = 0; i < nodes; ++i) rank[i] = i;
    // Fisher-Yates shuffle: rank ends up a permutation, so two different nodes never share a rank.
    for (int i = nodes - 1; i > 0; --i) std::swap(rank[i], rank[draw.below(i + 1)]);
    GRAPH g;
    for (int i = 0; i < nodes; ++i) g.add_node(nullptr);
    int edges = draw.below(3 * nodes + 1);
    for (int i = 0; i < edges; ++i) {
        // Two separate initializers run left to right, so the draws come in a fixed order. As
        // arguments of one call their order would be unspecified and a seed could give different
        // graphs.
        int s = draw.below(nodes), d = draw.below(nodes);
        // Every edge kept must climb in rank, which rules out cycles. With rank[s] = 5 and rank[d]
        // = 2 the ends are swapped; equal ranks mean s == d, a self-loop, which is dropped.
        if (acyclic && rank[s] >= rank[d]) {
            if (s == d) continue;
            std::swap(s, d);
        }
        g.add_edge(s, d, EDGE_DATA{i, 0});
    }
    // Free a few ids so the search meets free slots.
    if (nodes > 3 && draw.below(2) == 0) g.erase_node(draw.below(nodes));
    if (g.get_num_valid_edge_ids() > 0 && draw.below(2) == 0) {
        int e = draw.below(g.get_num_edge_slots());
        // The slot drawn may already be free, because erasing a node above takes its edges along;
        // erasing it again would be an internal error.
        if (g.is_valid_edge_id(e)) g.erase_edge(e);
    }
    return g;
}

// The ASSERT checks need a void function and leave just this one when they fail, so the caller
// goes on with its next search.
void check_search(const GRAPH& g, const DFS& dfs, const std::string& where)
{
    const int n = g.get_num_valid_node_ids();
    // Every valid node once in each list; discovery before finish.
    std::vector<int> position(g.get_num_node_slots(), -1);
    // The right length, valid ids and no id twice together prove that the list is a permutation of
    // the valid nodes.
    ASSERT_EQ(static_cast<int>(dfs.get_topological_order().size()), n) << where;
    ASSERT_EQ(static_cast<int>(dfs.get_pre_order().size()), n) << where;
    for (std::size_t i = 0; i < dfs.get_topological_order().size(); ++i) {
        int node = dfs.get_topological_order()[i];
        ASSERT_TRUE(g.is_valid_node_id(node)) << where;
        ASSERT_EQ(position[node], -1) << where << " node twice";
        // Serves twice: -1 shows that a node has not been seen yet, and the index is compared for
        // every edge further down.
        position[node] = static_cast<int>(i);
        EXPECT_LT(dfs.get_discovery_time(node), dfs.get_finish_time(node)) << where;
        EXPECT_EQ(dfs.get_node_color(node), NODE_COLOR::BLACK) << where;
    }
    // Each node moves the clock twice, at discovery and at finish.
    EXPECT_EQ(dfs.get_time(), 2 * n) << where;

    // A cycle is reported exactly when Kahn's algorithm cannot finish.
    EXPECT_EQ(dfs.has_back_edge(), !kahn_finishes(g)) << where;

    int counted = 0, roots = 0;
    for (EDGE_TYPE t : {EDGE_TYPE::TREE, EDGE_TYPE::BACK, EDGE_TYPE::FORWARD, EDGE_TYPE::CROSS})
        counted += dfs.get_num_edges_of_type(t);
    // Each valid edge has exactly one class, and freed edge ids must not be counted.
    EXPECT_EQ(counted, g.get_num_valid_edge_ids()) << where;
    for (int e : g.edge_ids()) {
        int s = g.get_source(e), d = g.get_destination(e);
        if (dfs.get_edge_type(e) == EDGE_TYPE::BACK) {
            // The target is an ancestor of the source through parent links.
            int x = s;
            while (x != -1 && x != d) x = dfs.get_parent(x);
            // x stops at d, or at -1 once it has passed the root, which fails here. A self-loop
            // matches at once, as s == d.
            EXPECT_EQ(x, d) << where << " back edge " << e;
        } else if (!dfs.has_back_edge()) {
            // Checked just for searches without a back edge, since a graph with a cycle has no
            // order in which all edges go forward.
            EXPECT_LT(position[s], position[d]) << where << " edge " << e << " goes backwards";
        }
    }
    for (int node : g.node_ids()) {
        int p = dfs.get_parent(node);
        if (p == -1) {
            ++roots;
            continue;
        }
        // With parallel edges several may join p to this node; the recorded one must have these
        // very ends and be a tree edge.
        int e = dfs.get_parent_edge(node);
        EXPECT_EQ(g.get_source(e), p) << where;
        EXPECT_EQ(g.get_destination(e), node) << where;
        EXPECT_EQ(dfs.get_edge_type(e), EDGE_TYPE::TREE) << where;
        EXPECT_LT(dfs.get_discovery_time(p), dfs.get_discovery_time(node)) << where;
    }
    // One start time per tree, increasing, each a root's discovery time.
    ASSERT_EQ(static_cast<int>(dfs.get_tree_start_times().size()), roots) << where;
    EXPECT_TRUE(std::is_sorted(dfs.get_tree_start_times().begin(), dfs.get_tree_start_times().end())) << where;
    for (int start : dfs.get_tree_start_times()) {
        bool is_root_time = false;
        for (int node : g.node_ids())
            is_root_time |= dfs.get_parent(node) == -1 && dfs.get_discovery_time(node) == start;
        EXPECT_TRUE(is_root_time) << where << " start " << start;
    }
}

} // namespace

TEST(DepthFirstSearch, RandomGraphsAgreeWithKahnAndOrderEveryEdgeForward)
{
    int cyclic = 0, acyclic = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        DRAW draw(seed);
        // Even seeds ask for acyclic graphs; odd seeds draw freely and may give either kind.
        GRAPH g = random_graph(draw, seed % 2 == 0);
        (kahn_finishes(g) ? acyclic : cyclic)++;

        DFS plain(&g);
        plain.init();
        plain.run();
        check_search(g, plain, "seed " + std::to_string(seed) + " default order");

        // A given order must name each valid node, so it starts from node_ids(), which leaves out
        // the freed ones, and is then shuffled with the same generator to stay repeatable per
        // seed.
        std::vector<int> order(g.node_ids().begin(), g.node_ids().end());
        for (int i = static_cast<int>(order.size()) - 1; i > 0; --i) std::swap(order[i], order[draw.below(i + 1)]);
        DFS ordered(&g, &order);
        ordered.init();
        ordered.run();
        check_search(g, ordered, "seed " + std::to_string(seed) + " shuffled order");
        // The first node of the order is the first root. The empty() tests keep front() from being
        // called on an empty vector.
        EXPECT_EQ(ordered.get_pre_order().empty() ? -1 : ordered.get_pre_order().front(),
                  order.empty() ? -1 : order.front());
    }
    // Both kinds of graph were exercised.
    EXPECT_GT(cyclic, 50);
    // The 150 even seeds are all acyclic, so passing 150 takes at least one odd seed whose free
    // draw happened to have no cycle.
    EXPECT_GT(acyclic, 150);
}

TEST(DepthFirstSearch, DeepChainsNeedNoRecursion)
{
    const int n = 200000;
    GRAPH g;
    for (int i = 0; i < n; ++i) g.add_node(nullptr);
    for (int i = 0; i + 1 < n; ++i) g.add_edge(i, i + 1, EDGE_DATA{});
    DFS dfs(&g);
    dfs.init();
    dfs.run();
    EXPECT_FALSE(dfs.has_back_edge());
    // The default order begins at n - 1, which has no outgoing edge, and goes down from there, so
    // node 0 finishes last and comes first in the topological order.
    EXPECT_EQ(dfs.get_topological_order().front(), 0);
    EXPECT_EQ(dfs.get_topological_order().back(), n - 1);
    // Closes the chain into a ring. The search now goes from n - 1 to 0 and down through all the
    // nodes to n - 2, whose edge to n - 1 is the single back edge; one call frame per level would
    // mean 200000 of them.
    g.add_edge(n - 1, 0, EDGE_DATA{});
    DFS cyclic(&g);
    cyclic.init();
    cyclic.run();
    EXPECT_EQ(cyclic.get_num_edges_of_type(EDGE_TYPE::BACK), 1);
}

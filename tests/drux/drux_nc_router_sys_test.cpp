// The negotiated-congestion router on small hand-made graphs: what each
// iteration records on a shared element, how the penalty steers the next
// one, the distance term, branching from a net's tree, the failures, the
// ignore-congestion run, a net whose source another net can reach, and the
// shape of a converged forest.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cfg.h"
#include "h/drux_nc_router_sys.h"
#include "support/test_support.h"

namespace {

// Elements with fanout lists and coordinates.
struct TEST_GRAPH {
    std::vector<std::vector<int>> out;
    std::vector<int> x, y;

    int add(int px = 0, int py = 0)
    {
        out.emplace_back();
        x.push_back(px);
        y.push_back(py);
        return static_cast<int>(out.size() - 1);
    }
    void edge(int a, int b) { out[static_cast<size_t>(a)].push_back(b); }
    void chain(std::vector<int> ids)
    {
        for (size_t i = 0; i + 1 < ids.size(); ++i) edge(ids[i], ids[i + 1]);
    }
    uint32_t get_num_elements() const { return static_cast<uint32_t>(out.size()); }
    template <class F>
    void for_each_fanout(int id, F&& f) const
    {
        for (int t : out[static_cast<size_t>(id)]) f(t);
    }
    int get_x(int id) const { return x[static_cast<size_t>(id)]; }
    int get_y(int id) const { return y[static_cast<size_t>(id)]; }
};

using ROUTER = DRUX_NC_ROUTER<TEST_GRAPH, COST_NODE<TEST_GRAPH>>;
using FOREST = ROUTER::FOREST;

ROUTER::SEGMENT seg(int s, int t)
{
    ROUTER::SEGMENT x;
    x.source = s;
    x.sink = t;
    return x;
}

ROUTER::STATE fresh_state(const TEST_GRAPH& g)
{
    ROUTER::STATE s;
    s.init(g.get_num_elements());
    return s;
}

// One iteration as do_route runs it, on a kept state.
bool iterate(const ROUTER& r, ROUTER::STATE& s, const TEST_GRAPH& g, const ROUTER::NETLIST& nl)
{
    s.begin_iteration();
    const bool converged = r.perform_routing_iteration(s, g, nl);
    s.present_factor += r.present_increment;
    return converged;
}

// Every tree of the forest: its root and its elements in pre-order.
std::vector<std::pair<int, std::vector<int>>> trees(const FOREST& f)
{
    std::vector<std::pair<int, std::vector<int>>> out;
    for (int r = f.get_first_root(); r != -1; r = f.get_next_sibling(r)) {
        std::vector<int> elements, todo{r};
        while (!todo.empty()) {
            const int n = todo.back();
            todo.pop_back();
            elements.push_back(f.get_payload(n));
            std::vector<int> kids;
            for (int c = f.get_first_child(n); c != -1; c = f.get_next_sibling(c)) kids.push_back(c);
            todo.insert(todo.end(), kids.rbegin(), kids.rend());
        }
        out.emplace_back(f.get_payload(r), elements);
    }
    return out;
}

// One tree per net rooted at its source, roots ascending, every element
// at most once in the whole forest, every sink of a net in its tree.
void expect_converged_shape(const FOREST& f, const ROUTER::NETLIST& nl)
{
    std::map<int, std::set<int>> sinks_of;
    for (const auto& net : nl)
        for (const auto& s : net) sinks_of[s.source].insert(s.sink);
    const auto t = trees(f);
    ASSERT_EQ(t.size(), sinks_of.size());
    std::set<int> seen;
    int last_root = -1;
    for (const auto& tree : t) {
        EXPECT_GT(tree.first, last_root) << "roots ascend";
        last_root = tree.first;
        ASSERT_TRUE(sinks_of.count(tree.first)) << "root " << tree.first << " is a net's source";
        for (int e : tree.second) EXPECT_TRUE(seen.insert(e).second) << "element " << e << " used twice";
        const std::set<int> in(tree.second.begin(), tree.second.end());
        for (int sink : sinks_of[tree.first]) EXPECT_TRUE(in.count(sink)) << "sink " << sink;
    }
}

// Nets 0 and 1 can only both reach their sinks through m, net 1 also
// through a chain of ten elements: dearer than the penalty of the first
// iteration, cheaper than that of the second.
struct SHARED_ONE {
    TEST_GRAPH g;
    int s1, s2, m, t1, t2;
    std::vector<int> alt;
    ROUTER::NETLIST nl;
    SHARED_ONE()
    {
        s1 = g.add(), s2 = g.add(), m = g.add(), t1 = g.add(), t2 = g.add();
        g.edge(s1, m);
        g.edge(s2, m);
        g.edge(m, t1);
        g.edge(m, t2);
        for (int i = 0; i < 10; ++i) alt.push_back(g.add());
        std::vector<int> c{s2};
        c.insert(c.end(), alt.begin(), alt.end());
        c.push_back(t2);
        g.chain(c);
        nl = {{seg(s1, t1)}, {seg(s2, t2)}};
    }
};

TEST(DruxNcRouter, SharedElementIsRecordedThenAvoidedUnderThePenalty)
{
    SHARED_ONE d;
    ROUTER r;
    ROUTER::STATE s = fresh_state(d.g);
    // Iteration 0: both nets take m; it ends shared.
    EXPECT_FALSE(iterate(r, s, d.g, d.nl));
    EXPECT_DOUBLE_EQ(s.cost_of(d.m).present_cost, 2.0);
    EXPECT_DOUBLE_EQ(s.cost_of(d.m).history_cost, 5.0);
    EXPECT_DOUBLE_EQ(s.present_factor, 6.0);
    // Iteration 1: net 0 takes m again (its only way); entering it would
    // cost net 1 the penalty 6 + 5 on top of m's cost 6, so it goes round.
    EXPECT_TRUE(iterate(r, s, d.g, d.nl));
    EXPECT_DOUBLE_EQ(s.cost_of(d.m).present_cost, 1.0);
    EXPECT_DOUBLE_EQ(s.cost_of(d.m).history_cost, 5.0) << "no overlap, no more history";
    const auto t = trees(s.routed_forest);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].second, (std::vector<int>{d.s1, d.m, d.t1}));
    std::vector<int> round{d.s2};
    round.insert(round.end(), d.alt.begin(), d.alt.end());
    round.push_back(d.t2);
    EXPECT_EQ(t[1].second, round);
    // do_route does the same: converged after two iterations.
    ROUTER::RUN_STATS stats;
    const auto f = r.do_route(d.g, d.nl, &stats);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(stats.iterations, 2u);
    expect_converged_shape(*f, d.nl);
}

TEST(DruxNcRouter, ThreeNetsOnOneElementRaiseItsPresentCostTwiceAndHistoryOnce)
{
    TEST_GRAPH g;
    const int m = g.add();
    ROUTER::NETLIST nl;
    for (int k = 0; k < 3; ++k) {
        const int s = g.add(), t = g.add();
        g.edge(s, m);
        g.edge(m, t);
        nl.push_back({seg(s, t)});
    }
    ROUTER r;
    ROUTER::STATE s = fresh_state(g);
    EXPECT_FALSE(iterate(r, s, g, nl));
    EXPECT_DOUBLE_EQ(s.cost_of(m).present_cost, 1.0 + 2 * 1.0);
    EXPECT_DOUBLE_EQ(s.cost_of(m).history_cost, 5.0);
    // Second iteration at factor 6: 1 + 2 x 6, history once more.
    EXPECT_FALSE(iterate(r, s, g, nl));
    EXPECT_DOUBLE_EQ(s.cost_of(m).present_cost, 1.0 + 2 * 6.0);
    EXPECT_DOUBLE_EQ(s.cost_of(m).history_cost, 10.0);
    // With no way round, the limit ends the run without a result.
    r.max_iterations = 4;
    ROUTER::RUN_STATS stats;
    EXPECT_FALSE(r.do_route(g, nl, &stats).has_value());
    EXPECT_EQ(stats.iterations, 4u);
    ASSERT_EQ(stats.per_iteration.size(), 4u);
    for (const ROUTER::ITERATION_STATS& it : stats.per_iteration) {
        EXPECT_EQ(it.nets_routed, 3u);
        EXPECT_EQ(it.shared, 1u) << "the one element, once however many nets use it";
        EXPECT_GE(it.expanded, 3u * 3u) << "each search takes at least its source, the middle element and its sink";
    }
}

// What one segment's search returns, case by case.
struct SEARCH_CASE {
    const char* name;
    double distance_weight;
    std::vector<int> expected;   // [sink, ..., source]
};

TEST(DruxNcRouter, DistanceWeightOrdersTheSearch)
{
    // s -> a -> t is one hop shorter; a lies far from t, b and c beside it.
    TEST_GRAPH g;
    const int s = g.add(0, 0), a = g.add(10, 0), b = g.add(0, 1), c = g.add(0, 2), t = g.add(0, 3);
    g.edge(s, a);
    g.edge(s, b);
    g.chain({a, t});
    g.chain({b, c, t});
    const SEARCH_CASE cases[] = {
        {"distance steers towards the sink", 0.5, {t, c, b, s}},
        {"without it the cheaper path wins", 0.0, {t, a, s}},
    };
    for (const SEARCH_CASE& k : cases) {
        ROUTER r;
        r.distance_weight = k.distance_weight;
        ROUTER::STATE st = fresh_state(g);
        EXPECT_EQ(r.route_segment(st, g, seg(s, t), FOREST()), k.expected) << k.name;
    }
}

TEST(DruxNcRouter, SecondSegmentBranchesFromTheNetsTree)
{
    TEST_GRAPH g;
    const int s = g.add(), a = g.add(), b = g.add(), t1 = g.add(), t2 = g.add();
    g.chain({s, a, b, t1});
    g.edge(b, t2);
    g.edge(s, t2);   // a direct way exists, but the tree is closer to t2's branch
    g.x = {0, 1, 2, 3, 2};
    ROUTER r;
    const ROUTER::NETLIST nl{{seg(s, t1), seg(s, t2)}};
    const auto f = r.do_route(g, nl);
    ASSERT_TRUE(f.has_value());
    const auto t = trees(*f);
    ASSERT_EQ(t.size(), 1u);
    // Pre-order: the branch point b carries both sinks, nothing repeats.
    EXPECT_EQ(t[0].second, (std::vector<int>{s, a, b, t1, t2}));
    expect_converged_shape(*f, nl);
}

TEST(DruxNcRouter, UnreachableSinksThrowWithTheirSegment)
{
    TEST_GRAPH g;
    const int s = g.add(), a = g.add(), t = g.add(), lone = g.add();
    g.chain({s, a, t});
    struct CASE {
        const char* name;
        ROUTER::NET net;
        int failing_sink;
    };
    const CASE cases[] = {
        {"no path", {seg(s, lone)}, lone},
        {"sink is the source", {seg(s, s)}, s},
        {"sink already in the net's tree", {seg(s, t), seg(s, a)}, a},
    };
    for (const CASE& k : cases) {
        ROUTER r;
        try {
            (void)r.do_route(g, {k.net});
            ADD_FAILURE() << k.name << ": routed";
        } catch (const ROUTER::NO_ROUTE_EXCEPTION& e) {
            EXPECT_EQ(e.segment.source, s) << k.name;
            EXPECT_EQ(e.segment.sink, k.failing_sink) << k.name;
        }
    }
}

TEST(DruxNcRouter, EmptyNetlistAndZeroIterations)
{
    TEST_GRAPH g;
    g.add();
    ROUTER r;
    ROUTER::RUN_STATS stats;
    const auto f = r.do_route(g, {}, &stats);
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(f->empty());
    EXPECT_EQ(stats.iterations, 1u);
    r.max_iterations = 0;
    stats = {};
    EXPECT_FALSE(r.do_route(g, {{seg(0, 0)}}, &stats).has_value()) << "nothing routed, so no failure either";
    EXPECT_EQ(stats.iterations, 0u);
}

TEST(DruxNcRouter, IgnoringCongestionRunsOneIteration)
{
    cfg_set_on("drux_ignore_congestion");
    // The setting is the process's: later cases in this process route with congestion.
    struct RESTORE {
        ~RESTORE() { cfg_set_off("drux_ignore_congestion"); }
    } restore;
    SHARED_ONE d;
    ROUTER r;
    r.present_increment = 0.0;
    r.ignore_congestion = true;
    ROUTER::RUN_STATS stats;
    const auto f = r.do_route(d.g, d.nl, &stats);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(stats.iterations, 1u);
    // Both trees run through m: the overlap is accepted.
    const auto t = trees(*f);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].second[1], d.m);
    EXPECT_EQ(t[1].second[1], d.m);

    // A net whose source an earlier net runs through cannot converge.
    TEST_GRAPH g;
    const int s1 = g.add(), s2 = g.add(), t1 = g.add(), t2 = g.add();
    g.chain({s1, s2, t1});
    g.edge(s2, t2);
    try {
        (void)r.do_route(g, {{seg(s1, t1)}, {seg(s2, t2)}});
        ADD_FAILURE() << "converged";
    } catch (const ROUTER::NOT_CONVERGED_EXCEPTION& e) {
        EXPECT_STREQ(e.what(), "Router did not converge on first iteration in ignore_congestion mode - fail!");
    }
}

TEST(DruxNcRouter, NetWhoseSourceAnotherNetReachesConverges)
{
    // Net 0's cheapest way runs through net 1's source s2; a way round
    // exists. The collision makes s2 dearer, so the next iteration differs.
    TEST_GRAPH g;
    const int s1 = g.add(), s2 = g.add(), x1 = g.add(), x2 = g.add(), t1 = g.add(), t2 = g.add();
    g.edge(s1, s2);
    g.edge(s1, x1);
    g.chain({s2, t1});
    g.chain({x1, x2, t1});
    g.edge(s2, t2);
    const ROUTER::NETLIST nl{{seg(s1, t1)}, {seg(s2, t2)}};
    ROUTER r;
    ROUTER::STATE st = fresh_state(g);
    EXPECT_FALSE(iterate(r, st, g, nl));
    EXPECT_DOUBLE_EQ(st.cost_of(s2).history_cost, 5.0);
    ROUTER::RUN_STATS stats;
    const auto f = r.do_route(g, nl, &stats);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(stats.iterations, 2u);
    expect_converged_shape(*f, nl);
}

TEST(DruxNcRouter, NetsOnAGridWithEdgesBothWaysConvergeIntoDisjointTrees)
{
    // Edges both ways lead back into every source; three nets side by side,
    // two of them with two sinks, compete for the rows between them.
    TEST_GRAPH g;
    const int n = 6;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < n; ++x) g.add(x, y);
    auto at = [&](int x, int y) { return y * n + x; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < n; ++x) {
            if (x + 1 < n) g.edge(at(x, y), at(x + 1, y)), g.edge(at(x + 1, y), at(x, y));
            if (y + 1 < 4) g.edge(at(x, y), at(x, y + 1)), g.edge(at(x, y + 1), at(x, y));
        }
    // Sinks are pins off the grid (a sink inside a tree could not be
    // reached again); sources are grid elements, entered from their
    // neighbours.
    auto pin = [&](int x, int y) {
        const int p = g.add(x, y);
        g.edge(at(x, y), p);
        return p;
    };
    const ROUTER::NETLIST nl{{seg(at(0, 0), pin(5, 1)), seg(at(0, 0), pin(5, 0))},
                             {seg(at(0, 1), pin(5, 2))},
                             {seg(at(0, 3), pin(5, 3)), seg(at(0, 3), pin(2, 3))}};
    ROUTER r;
    const auto f = r.do_route(g, nl);
    ASSERT_TRUE(f.has_value());
    expect_converged_shape(*f, nl);
}

} // namespace

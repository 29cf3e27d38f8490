#pragma once
// Breadth-first search over the route graph, in the direction of a
// wavefront policy: fanouts (BFS_FANOUT_WAVEFRONT) or fanins
// (BFS_FANIN_WAVEFRONT). The engine keeps the visited map (vertex ->
// predecessor) and the FIFO wavefront; the search loop is the caller's:
//
//   BFS_ENGINE<DYGR_ROUTE_GRAPH, BFS_FANOUT_WAVEFRONT> bfs(graph);
//   bfs.seed(start);                              // neighbours of start
//   while (!bfs.get_wavefront().empty() && !is_target(bfs.get_wavefront().front())) {
//       int v = bfs.get_wavefront().front();
//       bfs.get_wavefront().pop_front();
//       bfs.add_valid_neighbors_to_wavefront(v);
//   }
//   bfs.write_result_to_output_itr(std::back_inserter(path)); // target .. start
//
// The start vertex has no visited entry of its own, so on a cycle back to
// it the start gains a predecessor; the write-back therefore ends at the
// start vertex (when seeded through seed) and never takes more steps than
// the visited map has entries.
#include <cstdint>
#include <vector>
#include "dygr_route_graph_sys.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_sl_list_sys.h"

namespace YGL {
namespace DETAIL {

// The built-in policies: a vertex id that names no element (-1) has no
// neighbours.
struct BFS_FANOUT_WAVEFRONT {
    static uint32_t vertex_count(const DYGR_ROUTE_GRAPH& g) { return g.get_num_elements(); }
    template <class F>
    static void for_each_neighbor(const DYGR_ROUTE_GRAPH& g, uint32_t v, F f)
    {
        if (v >= g.get_num_elements()) return;
        for (auto it = g.begin_fanout(v), end = g.end_fanout(v); it != end; ++it) f((*it).dst);
    }
};

struct BFS_FANIN_WAVEFRONT {
    static uint32_t vertex_count(const DYGR_ROUTE_GRAPH& g) { return g.get_num_elements(); }
    template <class F>
    static void for_each_neighbor(const DYGR_ROUTE_GRAPH& g, uint32_t v, F f)
    {
        if (v >= g.get_num_elements()) return;
        for (auto it = g.begin_fanin(v), end = g.end_fanin(v); it != end; ++it) f((*it).src);
    }
};

template <class GRAPH, class W>
class BFS_ENGINE;

template <class W>
class BFS_ENGINE<DYGR_ROUTE_GRAPH, W> {
public:
    using VISITED = YTL_HASH_LITE<int, int>;

    explicit BFS_ENGINE(const DYGR_ROUTE_GRAPH& graph, W policy = W())
        : m_graph(&graph), m_policy(policy), m_fresh_start(true), m_vertex_bound(W::vertex_count(graph))
    {
    }
    BFS_ENGINE(const BFS_ENGINE&) = delete;
    BFS_ENGINE& operator=(const BFS_ENGINE&) = delete;
    ~BFS_ENGINE()
    {
        m_visited.clear(false, false);
        m_wavefront.clear(false);
    }

    const DYGR_ROUTE_GRAPH& get_graph() const { return *m_graph; }
    bool is_fresh_start() const { return m_fresh_start; }
    uint32_t get_vertex_bound() const { return m_vertex_bound; }
    const VISITED& get_visited() const { return m_visited; }
    YTL_SL_LIST<int>& get_wavefront() { return m_wavefront; }
    const YTL_SL_LIST<int>& get_wavefront() const { return m_wavefront; }
    int get_start_vertex() const { return m_start; }

    // A smaller bound drops the visited entries at or above it.
    void set_vertex_bound(uint32_t bound)
    {
        if (bound < m_vertex_bound) {
            std::vector<int> drop;
            for (const auto& e : m_visited)
                if (e.first >= 0 && static_cast<uint32_t>(e.first) >= bound) drop.push_back(e.first);
            for (int v : drop) m_visited.erase(v);
        }
        m_vertex_bound = bound;
    }

    // Forgets the last search; the buckets and both pools stay for the next.
    void reset()
    {
        m_visited.clear(true, true);
        m_wavefront.clear(true);
        m_start = -1;
        m_fresh_start = true;
    }

    // Starts a search: empties the engine, remembers the start vertex and
    // puts its neighbours on the wavefront.
    void seed(int start)
    {
        reset();
        m_start = start;
        add_valid_neighbors_to_wavefront(start);
    }

    // Appends each neighbour u of v that has no predecessor yet, recording
    // v as u's predecessor. A predecessor of -1 is none: u keeps no visited
    // entry (a policy whose neighbours of -1 are a set of starts seeds a
    // search from all of them, each ending the path written back).
    void add_valid_neighbors_to_wavefront(int v)
    {
        if (v < -1 || (v >= 0 && static_cast<uint32_t>(v) >= m_vertex_bound))
            INTERNAL_FAIL("v >= -1 && v < vertex bound", FITTER_MODULE_TAG);
        m_fresh_start = false;
        W::for_each_neighbor(*m_graph, static_cast<uint32_t>(v), [&](uint32_t n) {
            int u = static_cast<int>(n);
            auto it = m_visited.find(u);
            if (it != m_visited.end() && it->second != -1) return;
            if (v == -1) {
                if (it != m_visited.end()) m_visited.erase(u);
            } else if (it != m_visited.end()) {
                it->second = v;
            } else {
                m_visited.insert(u, v);
            }
            m_wavefront.push_back(u);
        });
    }

    // Writes the head vertex of the wavefront and then its predecessors:
    // the path from the found vertex back to the start. Stops after the
    // start vertex, at a vertex without a predecessor, on a return to the
    // head, and after as many steps as there are visited entries, so a
    // cycle through the start cannot loop.
    template <class OUT>
    OUT write_result_to_output_itr(OUT out) const
    {
        if (m_wavefront.empty()) return out;
        const int head = m_wavefront.front();
        int v = head;
        *out++ = v;
        for (uint32_t steps = 0; steps < m_visited.size(); ++steps) {
            if (v == m_start) break;
            auto it = m_visited.find(v);
            if (it == m_visited.end() || it->second == -1) break;
            v = it->second;
            if (v == head) break;
            *out++ = v;
        }
        return out;
    }

private:
    const DYGR_ROUTE_GRAPH* m_graph;
    W m_policy;
    bool m_fresh_start;
    uint32_t m_vertex_bound;
    VISITED m_visited; // default size: 60 requested, 61 buckets
    YTL_SL_LIST<int> m_wavefront;
    int m_start = -1;
};

} // namespace DETAIL
} // namespace YGL

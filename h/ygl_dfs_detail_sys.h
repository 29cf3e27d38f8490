#pragma once
// Depth-first search over an ADJACENCY_LIST: discovery and finish times,
// parents, pre-order and post-order lists, one start time per search tree,
// edge classes with per-class counts, and a topological order.
//
// The search is iterative (an explicit stack of node ids), so deep graphs
// never exhaust the call stack. A node is white until discovered, grey
// while its descendants are searched, black when finished; 2 bits per node.
// A node's outgoing edges are classified when it is discovered, by the
// target's colour at that moment: white a tree edge (the target is pushed
// and records this node as its parent), grey a back edge (a cycle), black a
// forward edge when this node was discovered first, otherwise a cross edge.
// A white target pushed twice keeps the parent of the later push; its older
// copy is dropped as black when it reaches the top. Since a black target
// was always discovered earlier, forward edges are in practice reported as
// tree edges. Back edges are found exactly when the graph has a cycle, and
// without one the reversed post-order lists every edge's source before its
// destination.
//
// Use: construct on a graph (optionally with a processing order), init(),
// run(), then read the results.
#include <algorithm>
#include <vector>
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ygl_adjacency_list_detail_sys.h"

// Checks of the search's contract and the colour decoding report a fixed
// source and line: they name the check whatever this file's layout.

namespace YGL {
namespace DETAIL {

enum class NODE_COLOR { WHITE = 0, GREY = 1, BLACK = 2 };
enum class EDGE_TYPE { TREE = 0, BACK = 1, FORWARD = 2, CROSS = 3 };
constexpr int NUM_EDGE_TYPES = 4;

template <class Graph>
class DFS_ALGORITHM {
public:
    using ID = typename Graph::id_type;

    // Without a processing order trees start from every valid node, the
    // highest id first; with one, from its ids in order. Neither the graph
    // nor the order is owned; both must outlive the search.
    explicit DFS_ALGORITHM(const Graph* graph, const std::vector<ID>* node_processing_order = nullptr)
        : m_ptr(graph), m_node_processing_order(node_processing_order)
    {
    }

    // Sizes the search state to the graph. Existing entries keep their
    // values: one search object serves one run.
    void init()
    {
        if (m_ptr == 0) MSG_INTERNAL_ERROR::report("m_ptr != 0", FITTER_MODULE_TAG, "ygl_dfs_detail_sys", 318);
        m_time = 0;
        std::size_t slots = static_cast<std::size_t>(m_ptr->get_num_node_slots());
        m_discovery_time.resize(slots, -1);
        m_finish_time.resize(slots, -1);
        m_parent.resize(slots, -1);
        m_parent_edge.resize(slots, -1);
        m_pre_order.reserve(static_cast<std::size_t>(m_ptr->get_num_valid_node_ids()));
        m_post_order.reserve(static_cast<std::size_t>(m_ptr->get_num_valid_node_ids()));
        m_node_colors.resize(2 * slots, false);
        m_edge_types.resize(2 * static_cast<std::size_t>(m_ptr->get_num_edge_slots()), false);
        m_edge_type_count.resize(NUM_EDGE_TYPES, 0);
        m_first_edge_of_type.resize(NUM_EDGE_TYPES, -1);
        m_first_edge_source.resize(NUM_EDGE_TYPES, -1);
    }

    // Searches every valid node once, then turns the post-order list into
    // decreasing finish time: a topological order when no back edge exists.
    void run()
    {
        INTERNAL_CHECK(m_ptr != 0 && m_node_colors.size() == 2 * static_cast<std::size_t>(m_ptr->get_num_node_slots())
                           && m_edge_types.size() == 2 * static_cast<std::size_t>(m_ptr->get_num_edge_slots()),
                       "m_ptr != 0 && m_node_colors.size() == 2 * static_cast<std::size_t>(m_ptr->get_num_node_slots()) "
                       "&& m_edge_types.size() == 2 * static_cast<std::size_t>(m_ptr->get_num_edge_slots())",
                       FITTER_MODULE_TAG);
        std::vector<ID> stack;
        if (m_node_processing_order) {
            if (ID(m_node_processing_order->size()) != m_ptr->get_num_valid_node_ids())
                MSG_INTERNAL_ERROR::report("ID(m_node_processing_order->size()) == m_ptr->get_num_valid_node_ids()",
                                           FITTER_MODULE_TAG, "ygl_dfs_detail_sys", 349);
            for (ID node_id : *m_node_processing_order) {
                if (!m_ptr->is_valid_node_id(node_id))
                    MSG_INTERNAL_ERROR::report("m_ptr->is_valid_node_id( node_id )", FITTER_MODULE_TAG, "ygl_dfs_detail_sys",
                                               353);
                if (get_node_color(node_id) != NODE_COLOR::WHITE) continue;
                stack.clear();
                stack.push_back(node_id);
                visit(stack);
            }
        } else {
            stack.reserve(static_cast<std::size_t>(m_ptr->get_num_valid_node_ids()));
            for (ID id : m_ptr->node_ids()) stack.push_back(id);
            visit(stack);
        }
        std::reverse(m_post_order.begin(), m_post_order.end());
    }

    // Searches from the nodes on the stack (the top first) until it is empty.
    void visit(std::vector<ID>& stack)
    {
        for (;;) {
            while (!stack.empty() && get_node_color(stack.back()) == NODE_COLOR::BLACK) stack.pop_back();
            if (stack.empty()) return;
            ID v = stack.back();
            if (get_node_color(v) == NODE_COLOR::GREY) {
                stack.pop_back();
                set_node_color(v, NODE_COLOR::BLACK);
                m_finish_time[v] = ++m_time;
                m_post_order.push_back(v);
                continue;
            }
            discover(v, stack);
        }
    }

    NODE_COLOR get_node_color(ID node) const
    {
        bool bit0 = m_node_colors[2 * static_cast<std::size_t>(node)];
        bool bit1 = m_node_colors[2 * static_cast<std::size_t>(node) + 1];
        if (bit0) return bit1 ? NODE_COLOR::BLACK : NODE_COLOR::GREY;
        if (bit1) MSG_INTERNAL_ERROR::report("Invalid NODE_COLOR", FITTER_MODULE_TAG, "ygl_dfs_detail_sys", 227);
        return NODE_COLOR::WHITE;
    }

    // Records an edge's class and counts it; the first edge of each class
    // is kept with its source node.
    void set_edge_type(ID edge, EDGE_TYPE type, ID source)
    {
        int t = static_cast<int>(type);
        m_edge_types[2 * static_cast<std::size_t>(edge)] = (t & 1) != 0;
        m_edge_types[2 * static_cast<std::size_t>(edge) + 1] = (t & 2) != 0;
        if (m_edge_type_count[t] == 0) {
            m_first_edge_of_type[t] = edge;
            m_first_edge_source[t] = source;
        }
        ++m_edge_type_count[t];
    }

    EDGE_TYPE get_edge_type(ID edge) const
    {
        int t = (m_edge_types[2 * static_cast<std::size_t>(edge)] ? 1 : 0)
                | (m_edge_types[2 * static_cast<std::size_t>(edge) + 1] ? 2 : 0);
        return static_cast<EDGE_TYPE>(t);
    }

    // ---- results
    ID get_discovery_time(ID node) const { return m_discovery_time[node]; }
    ID get_finish_time(ID node) const { return m_finish_time[node]; }
    ID get_parent(ID node) const { return m_parent[node]; }
    ID get_parent_edge(ID node) const { return m_parent_edge[node]; }
    ID get_time() const { return m_time; }
    // One entry per search tree, in the order the trees were searched: the
    // discovery time of the tree's root.
    const std::vector<ID>& get_tree_start_times() const { return m_tree_start_times; }
    const std::vector<ID>& get_pre_order() const { return m_pre_order; }
    // After run: nodes in decreasing finish time.
    const std::vector<ID>& get_post_order() const { return m_post_order; }
    const std::vector<ID>& get_topological_order() const { return m_post_order; }
    ID get_num_edges_of_type(EDGE_TYPE type) const { return m_edge_type_count[static_cast<int>(type)]; }
    ID get_first_edge_of_type(EDGE_TYPE type) const { return m_first_edge_of_type[static_cast<int>(type)]; }
    ID get_first_edge_source_of_type(EDGE_TYPE type) const { return m_first_edge_source[static_cast<int>(type)]; }
    bool has_back_edge() const { return get_num_edges_of_type(EDGE_TYPE::BACK) > 0; }

protected:
    void set_node_color(ID node, NODE_COLOR color)
    {
        int c = static_cast<int>(color);
        m_node_colors[2 * static_cast<std::size_t>(node)] = c != 0;
        m_node_colors[2 * static_cast<std::size_t>(node) + 1] = c == 2;
    }

    // Colours v grey, times it and classifies its outgoing edges. A node
    // discovered without a parent is the root of a new search tree.
    void discover(ID v, std::vector<ID>& stack)
    {
        set_node_color(v, NODE_COLOR::GREY);
        m_discovery_time[v] = ++m_time;
        m_pre_order.push_back(v);
        if (m_parent[v] == -1) m_tree_start_times.push_back(m_discovery_time[v]);
        for (ID e = m_ptr->get_first_out_edge(v); e != -1; e = m_ptr->get_next_out_edge(e)) {
            ID t = m_ptr->get_destination(e);
            switch (get_node_color(t)) {
            case NODE_COLOR::WHITE:
                set_edge_type(e, EDGE_TYPE::TREE, v);
                m_parent[t] = v;
                m_parent_edge[t] = e;
                stack.push_back(t);
                break;
            case NODE_COLOR::GREY:
                set_edge_type(e, EDGE_TYPE::BACK, v);
                break;
            case NODE_COLOR::BLACK:
                set_edge_type(e, m_discovery_time[v] < m_discovery_time[t] ? EDGE_TYPE::FORWARD : EDGE_TYPE::CROSS, v);
                break;
            }
        }
    }

    const Graph* m_ptr;
    const std::vector<ID>* m_node_processing_order;
    ID m_time = 0;
    std::vector<ID> m_discovery_time;
    std::vector<ID> m_finish_time;
    std::vector<ID> m_parent;
    std::vector<ID> m_parent_edge;
    std::vector<ID> m_tree_start_times;
    std::vector<ID> m_pre_order;
    std::vector<ID> m_post_order;
    std::vector<bool> m_node_colors;
    std::vector<bool> m_edge_types;
    std::vector<ID> m_edge_type_count;
    std::vector<ID> m_first_edge_of_type;
    std::vector<ID> m_first_edge_source;
};

} // namespace DETAIL
} // namespace YGL

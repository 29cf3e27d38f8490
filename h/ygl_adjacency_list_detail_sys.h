#pragma once
// Directed graph of the graph library with a payload on every node and on
// every edge; the depth-first search over it is in ygl_dfs_detail_sys.h.
//
// Eight tables, in this order: node payloads; edge records (source,
// destination, payload); per node its first outgoing and first incoming
// edge; per edge the next outgoing edge of its source and the next incoming
// edge of its destination; per node its last outgoing and last incoming
// edge; per edge the previous ones; the heads of the free lists of node ids
// and of edge ids. A node's outgoing and incoming edges are doubly linked
// lists in the order they were added.
//
// Free node ids are chained through their last-outgoing field; their
// first-outgoing field holds a mark below −1: a node's mark is −2 minus the
// number of free ids from it to the end of the chain, so the head's mark
// gives the free count and popping the head leaves the next mark right.
// Free edge ids are chained through their previous-outgoing field and hold
// source and destination −1.
//
// A graph with node slots but an empty last-edge table is finalized: it
// answers queries and accepts no change.
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>
#include "module_tag.h"
#include "msg_internal_error.h"

// The finalized checks of add_node and add_edge report a fixed source and
// line: they name the check whatever this file's layout.

namespace YGL {

// Edge kinds and id-map kinds of ADJACENCY_LIST; only directed edges over
// dense id tables are built.
struct DIRECTED_EDGE_T {};
struct DENSE_MAP_T {};

template <class Id, class NodeData, class EdgeData, class EdgeKind = DIRECTED_EDGE_T, class MapKind = DENSE_MAP_T>
class ADJACENCY_LIST {
    static_assert(std::is_same<EdgeKind, DIRECTED_EDGE_T>::value, "ADJACENCY_LIST holds directed edges only");
    static_assert(std::is_same<MapKind, DENSE_MAP_T>::value, "ADJACENCY_LIST keeps dense id tables only");

public:
    using id_type = Id;
    using node_data_type = NodeData;
    using edge_data_type = EdgeData;

    struct EDGE_RECORD {
        Id source;
        Id destination;
        EdgeData data;
    };
    // One entry of the per-node and per-edge link tables.
    struct LINKS {
        Id out;
        Id in;
    };

    // Walks ids with a step function: valid node ids, valid edge ids, or a
    // node's edge lists. The end is −1, or the slot count for id walks.
    template <class Step>
    class ID_ITERATOR {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Id;
        using difference_type = std::ptrdiff_t;
        using reference = Id;
        using pointer = void;

        ID_ITERATOR(const ADJACENCY_LIST* graph, Id id) : m_graph(graph), m_id(id) {}
        Id operator*() const { return m_id; }
        ID_ITERATOR& operator++()
        {
            m_id = Step::next(*m_graph, m_id);
            return *this;
        }
        bool operator==(const ID_ITERATOR& other) const { return m_id == other.m_id; }
        bool operator!=(const ID_ITERATOR& other) const { return m_id != other.m_id; }

    private:
        const ADJACENCY_LIST* m_graph;
        Id m_id;
    };
    template <class Step>
    struct RANGE {
        ID_ITERATOR<Step> m_begin, m_end;
        ID_ITERATOR<Step> begin() const { return m_begin; }
        ID_ITERATOR<Step> end() const { return m_end; }
    };
    struct NEXT_NODE {
        static Id next(const ADJACENCY_LIST& g, Id id) { return g.next_valid_node_id(id + 1); }
    };
    struct NEXT_EDGE {
        static Id next(const ADJACENCY_LIST& g, Id id) { return g.next_valid_edge_id(id + 1); }
    };
    struct NEXT_OUT {
        static Id next(const ADJACENCY_LIST& g, Id e) { return g.get_next_out_edge(e); }
    };
    struct NEXT_IN {
        static Id next(const ADJACENCY_LIST& g, Id e) { return g.get_next_in_edge(e); }
    };

    ADJACENCY_LIST() = default;

    // ---- building
    Id add_node(const NodeData& data)
    {
        if (is_finalized())
            MSG_INTERNAL_ERROR::report("!is_finalized()", FITTER_MODULE_TAG, "ygl_adjacency_list_detail_sys", 431);
        if (m_free_node_head != -1) {
            Id id = m_free_node_head;
            m_node_data[id] = data;
            m_free_node_head = m_node_last[id].out;
            m_node_first[id] = LINKS{-1, -1};
            m_node_last[id] = LINKS{-1, -1};
            return id;
        }
        Id id = static_cast<Id>(m_node_data.size());
        m_node_data.push_back(data);
        m_node_first.push_back(LINKS{-1, -1});
        m_node_last.push_back(LINKS{-1, -1});
        return id;
    }

    // Adds an edge at the end of the source's outgoing and the destination's
    // incoming list. Parallel edges and self-loops are kept like any other.
    Id add_edge(Id source, Id destination, const EdgeData& data)
    {
        if (is_finalized())
            MSG_INTERNAL_ERROR::report("!is_finalized()", FITTER_MODULE_TAG, "ygl_adjacency_list_detail_sys", 498);
        // An edge on a free or unknown node would overwrite its free-list
        // mark or write past the tables.
        INTERNAL_CHECK(is_valid_node_id(source) && is_valid_node_id(destination),
                       "is_valid_node_id(source) && is_valid_node_id(destination)", FITTER_MODULE_TAG);
        Id id;
        if (m_free_edge_head != -1) {
            id = m_free_edge_head;
            m_edges[id] = EDGE_RECORD{source, destination, data};
            m_free_edge_head = m_edge_prev[id].out;
            m_edge_next[id] = LINKS{-1, -1};
            m_edge_prev[id] = LINKS{-1, -1};
        } else {
            id = static_cast<Id>(m_edges.size());
            m_edges.push_back(EDGE_RECORD{source, destination, data});
            m_edge_next.push_back(LINKS{-1, -1});
            m_edge_prev.push_back(LINKS{-1, -1});
        }
        Id last_out = m_node_last[source].out;
        if (last_out == -1) {
            m_node_first[source].out = id;
        } else {
            m_edge_next[last_out].out = id;
            m_edge_prev[id].out = last_out;
        }
        m_node_last[source].out = id;
        Id last_in = m_node_last[destination].in;
        if (last_in == -1) {
            m_node_first[destination].in = id;
        } else {
            m_edge_next[last_in].in = id;
            m_edge_prev[id].in = last_in;
        }
        m_node_last[destination].in = id;
        return id;
    }

    // Removes an edge from both lists and frees its id.
    void erase_edge(Id edge)
    {
        INTERNAL_CHECK(!is_finalized(), "!is_finalized()", FITTER_MODULE_TAG);
        INTERNAL_CHECK(is_valid_edge_id(edge), "is_valid_edge_id(edge)", FITTER_MODULE_TAG);
        EDGE_RECORD& record = m_edges[edge];
        LINKS next = m_edge_next[edge];
        LINKS prev = m_edge_prev[edge];
        if (prev.out != -1)
            m_edge_next[prev.out].out = next.out;
        else
            m_node_first[record.source].out = next.out;
        if (next.out != -1)
            m_edge_prev[next.out].out = prev.out;
        else
            m_node_last[record.source].out = prev.out;
        if (prev.in != -1)
            m_edge_next[prev.in].in = next.in;
        else
            m_node_first[record.destination].in = next.in;
        if (next.in != -1)
            m_edge_prev[next.in].in = prev.in;
        else
            m_node_last[record.destination].in = prev.in;
        record = EDGE_RECORD{-1, -1, EdgeData{}};
        m_edge_next[edge] = LINKS{-1, -1};
        m_edge_prev[edge] = LINKS{m_free_edge_head, -1};
        m_free_edge_head = edge;
    }

    // Removes a node with every edge into or out of it and frees its id.
    void erase_node(Id node)
    {
        INTERNAL_CHECK(!is_finalized(), "!is_finalized()", FITTER_MODULE_TAG);
        INTERNAL_CHECK(is_valid_node_id(node), "is_valid_node_id(node)", FITTER_MODULE_TAG);
        while (m_node_first[node].out != -1) erase_edge(m_node_first[node].out);
        while (m_node_first[node].in != -1) erase_edge(m_node_first[node].in);
        Id free_count = get_num_free_node_ids();
        m_node_data[node] = NodeData{};
        m_node_first[node] = LINKS{static_cast<Id>(-2 - (free_count + 1)), -1};
        m_node_last[node] = LINKS{m_free_node_head, -1};
        m_free_node_head = node;
    }

    // Drops the last-edge table; the graph then takes no more changes.
    void finalize()
    {
        if (m_node_data.empty()) return;
        std::vector<LINKS>().swap(m_node_last);
    }
    bool is_finalized() const { return !m_node_data.empty() && m_node_last.empty(); }

    // ---- sizes and validity
    Id get_num_node_slots() const { return static_cast<Id>(m_node_data.size()); }
    Id get_num_edge_slots() const { return static_cast<Id>(m_edges.size()); }
    Id get_num_free_node_ids() const
    {
        return m_free_node_head == -1 ? Id(0) : static_cast<Id>(-2 - m_node_first[m_free_node_head].out);
    }
    Id get_num_valid_node_ids() const { return static_cast<Id>(get_num_node_slots() - get_num_free_node_ids()); }
    Id get_num_valid_edge_ids() const
    {
        Id free_count = 0;
        for (Id e = m_free_edge_head; e != -1; e = m_edge_prev[e].out) ++free_count;
        return static_cast<Id>(get_num_edge_slots() - free_count);
    }
    bool is_valid_node_id(Id id) const { return id >= 0 && id < get_num_node_slots() && m_node_first[id].out >= -1; }
    bool is_valid_edge_id(Id id) const { return id >= 0 && id < get_num_edge_slots() && m_edges[id].source >= 0; }
    Id get_free_node_head() const { return m_free_node_head; }
    Id get_free_edge_head() const { return m_free_edge_head; }

    // ---- accessors (ids must be valid)
    const NodeData& get_node_data(Id node) const { return m_node_data[node]; }
    NodeData& get_node_data(Id node) { return m_node_data[node]; }
    const EdgeData& get_edge_data(Id edge) const { return m_edges[edge].data; }
    EdgeData& get_edge_data(Id edge) { return m_edges[edge].data; }
    Id get_source(Id edge) const { return m_edges[edge].source; }
    Id get_destination(Id edge) const { return m_edges[edge].destination; }
    Id get_first_out_edge(Id node) const { return m_node_first[node].out; }
    Id get_first_in_edge(Id node) const { return m_node_first[node].in; }
    Id get_next_out_edge(Id edge) const { return m_edge_next[edge].out; }
    Id get_next_in_edge(Id edge) const { return m_edge_next[edge].in; }
    Id get_prev_out_edge(Id edge) const { return m_edge_prev[edge].out; }
    Id get_prev_in_edge(Id edge) const { return m_edge_prev[edge].in; }
    // Not kept once the graph is finalized.
    Id get_last_out_edge(Id node) const
    {
        INTERNAL_CHECK(!is_finalized(), "!is_finalized()", FITTER_MODULE_TAG);
        return m_node_last[node].out;
    }
    Id get_last_in_edge(Id node) const
    {
        INTERNAL_CHECK(!is_finalized(), "!is_finalized()", FITTER_MODULE_TAG);
        return m_node_last[node].in;
    }

    // ---- walks
    RANGE<NEXT_NODE> node_ids() const
    {
        return {{this, next_valid_node_id(0)}, {this, get_num_node_slots()}};
    }
    RANGE<NEXT_EDGE> edge_ids() const
    {
        return {{this, next_valid_edge_id(0)}, {this, get_num_edge_slots()}};
    }
    RANGE<NEXT_OUT> out_edges(Id node) const { return {{this, get_first_out_edge(node)}, {this, -1}}; }
    RANGE<NEXT_IN> in_edges(Id node) const { return {{this, get_first_in_edge(node)}, {this, -1}}; }

    Id next_valid_node_id(Id id) const
    {
        while (id < get_num_node_slots() && !is_valid_node_id(id)) ++id;
        return id;
    }
    Id next_valid_edge_id(Id id) const
    {
        while (id < get_num_edge_slots() && !is_valid_edge_id(id)) ++id;
        return id;
    }

private:
    std::vector<NodeData> m_node_data;
    std::vector<EDGE_RECORD> m_edges;
    std::vector<LINKS> m_node_first;
    std::vector<LINKS> m_edge_next;
    std::vector<LINKS> m_node_last;
    std::vector<LINKS> m_edge_prev;
    Id m_free_node_head = -1;
    Id m_free_edge_head = -1;
};

} // namespace YGL

#pragma once
// A walk over the edges of a timing node chosen by an edge-list mask:
// 8 the outgoing list; otherwise the incoming list, filtered by kind on a
// sequential node (bit 15 or 16): 1 data edges, 3 data and asynchronous
// edges, 4 clock edges, 0 nothing. On any other node every incoming edge
// passes (the mask becomes 7).
#include <cstdint>
#include "module_tag.h"
#include "msg_internal_error.h"
#include "tdb_netlist_sys.h"

class TDB_EDGE_COMPOUND_ITER {
public:
    TDB_EDGE_COMPOUND_ITER(const TDB_NETLIST* netlist, const TDB_NODE* node, int edge_list_mask)
        : m_netlist(netlist), m_edge(-1), m_mask(edge_list_mask)
    {
        if (m_mask == 8) {
            m_edge = node->get_first_outgoing_edge();
            return;
        }
        m_edge = node->get_first_incoming_edge();
        if ((node->get_flags() & ((1u << 15) | (1u << 16))) == 0) m_mask = 7;
        if (m_edge == -1 || m_mask == 7) return;
        skip_rejected();
    }

    const TDB_EDGE* operator*() const { return m_netlist->get_edge(m_edge); }
    int32_t get_edge_id() const { return m_edge; }
    int get_mask() const { return m_mask; }
    bool at_end() const { return m_edge == -1; }

    // The next edge of the same list that the mask accepts.
    TDB_EDGE_COMPOUND_ITER& operator++()
    {
        if (m_edge == -1) return *this;
        const TDB_EDGE* e = m_netlist->get_edge(m_edge);
        if (!e) INTERNAL_FAIL("edge", FITTER_MODULE_TAG);
        if (m_mask == 8) {
            m_edge = e->get_next_outgoing_edge();
            return *this;
        }
        m_edge = e->get_next_incoming_edge();
        if (m_edge != -1 && m_mask != 7) skip_rejected();
        return *this;
    }

private:
    bool accepts(int kind) const
    {
        switch (m_mask) {
            case 1: return kind == 1;
            case 3: return kind == 1 || kind == 2;
            case 4: return kind == 0;
            case 0: return false;
            default: MSG_INTERNAL_ERROR::report("Unsupported 'edge_list_mask'", FITTER_MODULE_TAG, "tdb_edge_compound_iter_sys", 182);
        }
    }
    void skip_rejected()
    {
        while (m_edge != -1) {
            const TDB_EDGE* e = m_netlist->get_edge(m_edge);
            if (!e) INTERNAL_FAIL("edge", FITTER_MODULE_TAG);
            if (accepts(e->get_kind())) return;
            m_edge = e->get_next_incoming_edge();
        }
    }

    const TDB_NETLIST* m_netlist;
    int32_t m_edge;
    int m_mask;
};

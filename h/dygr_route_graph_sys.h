/*
 * Walks the edges of a route graph in both directions, turning a position in a node's edge list
 * into a neighbour's id under the active route mode. The built-in mode reads relative offsets from
 * the graph's own per-type tables; the three unified modes load an offset array for the element
 * when a begin iterator is built. The begin and end calls create the iterators, and a pair should
 * be made under the same mode, because comparison does not look at the mode. Iterators keep a bare
 * pointer to the graph, so the graph must outlive them.
 */
#pragma once
// The route graph of one die: its routing elements, element types and the
// packed fanout and fanin tables, with the fanout and fanin iterators.
//
// Iterators yield node ids (bit 31 clear): a fanout element is (source id,
// destination id, redundant); fanins are never redundant. Node ids are
// positions in the element array; a routing GID is the node id with bit 31
// set (dev_routing_gid).
#include <cstdint>
#include <limits>
#include <vector>
#include "dev_enums.h"
#include "dygr_route_objects_sys.h"
#include "host_api.h"

class DYGR_ROUTE_INFO;
class DYGR_ROUTE_GRAPH_BUILDER;

// A fanout iterator keeps src fixed at the node it was asked about and varies dst; a fanin
// iterator does the reverse, so an edge reads the same way round from either side.
struct DYGR_FANOUT_ELEMENT {
    uint32_t src;
    uint32_t dst;
    bool redundant;
    bool operator==(const DYGR_FANOUT_ELEMENT& o) const { return src == o.src && dst == o.dst && redundant == o.redundant; }
};

class HOST_API DYGR_ROUTE_GRAPH {
public:
    // The mode is read once, at construction. In the unified modes a begin iterator then works
    // from the offsets it loaded, while in built-in mode it goes back to the graph's tables at
    // each dereference.
    class const_fanout_iterator {
    public:
        const_fanout_iterator(const DYGR_ROUTE_GRAPH* graph, uint32_t id, int position, bool end)
            : m_graph(graph), m_id(id), m_pos(position), m_end(end)
        {
            m_mode = DYGR_DETAIL::active_mode();
            if (m_end || m_mode == DYGR_MODE_INTERNAL) {
                // 0xFFFF means "no count held". End iterators and built-in mode stop here with no
                // offsets loaded, so an end iterator must not be dereferenced, and a built-in walk
                // ends only by matching the position of the end iterator.
                m_count = 0xFFFF;
                return;
            }
            if (m_mode < 0 || m_mode > DYGR_MODE_UDM_TG)
                MSG_INTERNAL_ERROR::report("Unhandled mode", FITTER_MODULE_TAG, "dygr_route_graph_sys", 147);
            const DYGR_ROUTE_ELEMENT* e = graph->checked_element(id);
            bool virtual_only = false;
            switch (m_mode) {
            case DYGR_MODE_UDM:
                m_offsets = DYGR_ROUTE_ELEMENT_UDM::get_udm_offset_array(e);
                virtual_only = DYGR_ROUTE_ELEMENT_UDM::has_only_virtual_edge(e);
                break;
            case DYGR_MODE_UDM_HIER:
                m_offsets = DYGR_ROUTE_ELEMENT_UDM_HIER::get_udm_offset_array(e);
                virtual_only = DYGR_ROUTE_ELEMENT_UDM_HIER::has_only_virtual_edge(e);
                break;
            // Of the valid modes only DYGR_MODE_UDM_TG is left for this branch.
            default:
                m_offsets = DYGR_ROUTE_ELEMENT_UDM_TG::get_udm_offset_array(e);
                virtual_only = DYGR_ROUTE_ELEMENT_UDM_TG::has_only_virtual_edge(e);
                break;
            }
            m_count = graph->includes_purely_redundant_edges() ? m_offsets.count_incl_redundant : m_offsets.regular_count;
            // A lone edge that is only virtual counts as no fanout: the count drops from 1 to 0,
            // so a walk from position 0 is at its end at once.
            if (m_count == 1 && virtual_only) m_count = 0;
            m_end = m_pos == static_cast<int>(m_count);
        }

        DYGR_FANOUT_ELEMENT operator*() const
        {
            const uint32_t p = static_cast<uint32_t>(m_pos);
            const bool with_redundant = m_graph->includes_purely_redundant_edges();
            uint32_t dst = 0;
            bool redundant = false;
            switch (m_mode) {
            case DYGR_MODE_UDM:
                dst = m_offsets.base_id + static_cast<uint32_t>(m_offsets.offsets[p]);
                // Regular edges come first and the purely redundant ones follow. With 3 regular
                // edges and 5 in all, positions 0 to 2 are regular and 3 and 4 are redundant.
                redundant = with_redundant && p >= m_offsets.regular_count;
                break;
            case DYGR_MODE_UDM_HIER:
                dst = m_offsets.base_id + static_cast<uint32_t>(m_offsets.offsets[p]);
                // Ids below top_boundary_id are used as they are; one at or above it stands for a
                // boundary node and must be translated first, or the caller would get an id that
                // is not the real destination.
                if (dst >= m_offsets.top_boundary_id)
                    dst = DYGR_ROUTE_ELEMENT_UDM_HIER::push_boundary_node_up_hierarchy(m_graph->get_route_info(), m_offsets, dst);
                redundant = with_redundant && p >= m_offsets.regular_count;
                break;
            case DYGR_MODE_UDM_TG:
                dst = m_offsets.tg_iter.follow_to_node_id(m_pos);
                redundant = with_redundant && p >= m_offsets.regular_count;
                break;
            case DYGR_MODE_INTERNAL: {
                const DYGR_ROUTE_ELEMENT* e = m_graph->checked_element(m_id);
                // The active mode is asked for again here, so an iterator built in built-in mode
                // resolves its position through whichever mode is active at the time of the read.
                switch (DYGR_DETAIL::active_mode()) {
                case DYGR_MODE_UDM: dst = DYGR_ROUTE_ELEMENT_UDM::get_fanout_incl_purely_redundant_edges(e, m_pos); break;
                case DYGR_MODE_UDM_HIER: dst = DYGR_ROUTE_ELEMENT_UDM_HIER::get_fanout_incl_purely_redundant_edges(e, m_pos); break;
                case DYGR_MODE_UDM_TG: dst = DYGR_ROUTE_ELEMENT_UDM_TG::get_fanout_incl_purely_redundant_edges(e, m_pos); break;
                default: {
                    const DYGR_ROUTE_ELEMENT_TYPE& ty = DYGR_ROUTE_ELEMENT_INTERNAL::type_of(e);
                    // A position past the list would read another type's list.
                    if (ty.fanout_entry == DYGR_NO_FANOUT_ENTRY || m_pos < 0 || m_pos >= DYGR_ROUTE_ELEMENT_INTERNAL::get_fanout_size(e))
                        INTERNAL_FAIL("position < fanout size", FITTER_MODULE_TAG);
                    // Offsets start two slots after the type's entry: with entry 40, position 3
                    // reads slot 45. They are signed and relative to this node, and the unsigned
                    // sum wraps as intended: node 100 with offset -3 gives 97 once the mask below
                    // has removed bit 31.
                    dst = (DYGR_ROUTE_ELEMENT_INTERNAL::node_id_of(e) | DEV_ROUTING_GID_BIT) +
                          static_cast<uint32_t>(m_graph->m_fanout_table[ty.fanout_entry + 2 + p]);
                    break;
                }
                }
                dst &= DEV_GID_INDEX_MASK;
                redundant = with_redundant && m_pos >= e->get_fanout_size();
                break;
            }
            default: MSG_INTERNAL_ERROR::report("Unhandled mode", FITTER_MODULE_TAG, "dygr_route_graph_sys", 147);
            }
            return DYGR_FANOUT_ELEMENT{m_id, dst, redundant};
        }

        const_fanout_iterator& operator++()
        {
            ++m_pos;
            // Without a held count the end flag must stay clear; 0xFFFF is a marker here, not a
            // length to compare with.
            if (m_count != 0xFFFF && m_pos >= static_cast<int>(m_count)) m_end = true;
            return *this;
        }
        // Two iterators flagged as ended are equal whatever their positions; otherwise the
        // positions decide. Iterators of different graphs or nodes are never equal.
        bool operator==(const const_fanout_iterator& o) const
        {
            if (m_graph != o.m_graph || m_id != o.m_id) return false;
            if (m_end && o.m_end) return true;
            return m_pos == o.m_pos;
        }
        bool operator!=(const const_fanout_iterator& o) const { return !(*this == o); }

        uint32_t get_id() const { return m_id; }
        int get_position() const { return m_pos; }
        // Callers must test for 0xFFFF before using this as a length, as end_fanout does.
        uint16_t get_count() const { return m_count; }
        bool is_end() const { return m_end; }
        int get_mode() const { return m_mode; }

    private:
        const DYGR_ROUTE_GRAPH* m_graph;
        uint32_t m_id;
        int m_pos;
        DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID m_offsets;
        uint16_t m_count = 0xFFFF;
        bool m_end;
        int m_mode = 0;
    };

    // Fanins in the active mode. A begin iterator holds the fanin count of
    // the element (built-in mode: its type's fanin list, which must stay
    // below 65535 entries; the unified modes: its input offset array) and
    // steps over the fanin at its start position when that fanin has only
    // virtual edges. It is at its end when the position reaches the count;
    // an iterator built with the end flag is the end iterator.
    class const_fanin_iterator {
    public:
        const_fanin_iterator(const DYGR_ROUTE_GRAPH* graph, uint32_t id, int position, bool end)
            : m_graph(graph), m_id(id), m_pos(position), m_end(end)
        {
            m_mode = DYGR_DETAIL::active_mode();
            if (m_end) {
                m_count = 0xFFFF;
                return;
            }
            if (m_mode < 0 || m_mode > DYGR_MODE_UDM_TG)
                MSG_INTERNAL_ERROR::report("Unhandled mode", FITTER_MODULE_TAG, "dygr_route_graph_sys", 359);
            const DYGR_ROUTE_ELEMENT* e = graph->checked_element(id);
            switch (m_mode) {
            case DYGR_MODE_INTERNAL: {
                const int fanin_size = DYGR_ROUTE_ELEMENT_INTERNAL::get_fanin_size(e);
                // The count is kept in 16 bits, where 65535 is the "no count" marker and a larger
                // size would wrap: 65537 fanins would be stored as 1 and the walk would stop
                // early.
                if (!(fanin_size < static_cast<int>(std::numeric_limits<uint16_t>::max())))
                    INTERNAL_FAIL("fanin_size < std::numeric_limits<uint16_t>::max()", FITTER_MODULE_TAG);
                m_count = static_cast<uint16_t>(fanin_size);
                break;
            }
            case DYGR_MODE_UDM: m_offsets = DYGR_ROUTE_ELEMENT_UDM::get_udm_fanin_offset_array(e); break;
            case DYGR_MODE_UDM_HIER: m_offsets = DYGR_ROUTE_ELEMENT_UDM_HIER::get_udm_fanin_offset_array(e); break;
            default: m_offsets = DYGR_ROUTE_ELEMENT_UDM_TG::get_udm_fanin_offset_array(e); break;
            }
            // Only the regular count is used, whether or not the graph includes redundant edges.
            if (m_mode != DYGR_MODE_INTERNAL) m_count = m_offsets.regular_count;
            if (m_pos >= 0 && m_pos < static_cast<int>(m_count)) {
                // This dereferences the iterator while it is still being built, so the mode and
                // the offsets must already be set. The end flag is worked out afterwards because
                // the skip may use up the list: a single fanin that is only virtual moves the
                // position from 0 to 1, which equals the count.
                const DYGR_ROUTE_ELEMENT* in = graph->get_dygr_route_element((**this).src);
                if (in && in->has_only_virtual_edge()) ++m_pos;
            }
            m_end = m_pos >= static_cast<int>(m_count);
        }

        DYGR_FANOUT_ELEMENT operator*() const
        {
            uint32_t src = 0;
            switch (m_mode) {
            case DYGR_MODE_UDM: src = m_offsets.base_id + static_cast<uint32_t>(m_offsets.offsets[m_pos]); break;
            case DYGR_MODE_UDM_HIER:
                src = m_offsets.base_id + static_cast<uint32_t>(m_offsets.offsets[m_pos]);
                if (src >= m_offsets.top_boundary_id)
                    src = DYGR_ROUTE_ELEMENT_UDM_HIER::push_boundary_node_up_hierarchy(m_graph->get_route_info(), m_offsets, src);
                break;
            case DYGR_MODE_UDM_TG: src = m_offsets.tg_iter.follow_to_node_id(m_pos); break;
            case DYGR_MODE_INTERNAL: {
                const DYGR_ROUTE_ELEMENT* e = m_graph->checked_element(m_id);
                const DYGR_ROUTE_ELEMENT_TYPE& ty = DYGR_ROUTE_ELEMENT_INTERNAL::type_of(e);
                if (ty.fanin_entry == DYGR_NO_FANOUT_ENTRY || m_pos < 0 || m_pos >= DYGR_ROUTE_ELEMENT_INTERNAL::get_fanin_size(e))
                    INTERNAL_FAIL("position < fanin size", FITTER_MODULE_TAG);
                // Same layout as the fanout table, with offsets from the driven node back to its
                // drivers; node 100 with offset 7 has driver 107.
                src = (DYGR_ROUTE_ELEMENT_INTERNAL::node_id_of(e) +
                       static_cast<uint32_t>(m_graph->m_fanin_table[ty.fanin_entry + 2 + static_cast<uint32_t>(m_pos)])) &
                      DEV_GID_INDEX_MASK;
                break;
            }
            default: MSG_INTERNAL_ERROR::report("Unhandled mode", FITTER_MODULE_TAG, "dygr_route_graph_sys", 359);
            }
            return DYGR_FANOUT_ELEMENT{src, m_id, false};
        }

        const_fanin_iterator& operator++()
        {
            ++m_pos;
            if (m_pos >= static_cast<int>(m_count)) m_end = true;
            return *this;
        }
        bool operator==(const const_fanin_iterator& o) const
        {
            if (m_graph != o.m_graph || m_id != o.m_id) return false;
            // Needed because the end iterator takes its position from the element's fanin size,
            // while a begin iterator ends at its own count; the flags match even if those numbers
            // differ.
            if (m_end && o.m_end) return true;
            return m_pos == o.m_pos;
        }
        bool operator!=(const const_fanin_iterator& o) const { return !(*this == o); }

        uint16_t get_count() const { return m_count; }
        int get_position() const { return m_pos; }
        bool is_end() const { return m_end; }

    private:
        const DYGR_ROUTE_GRAPH* m_graph;
        uint32_t m_id;
        int m_pos;
        DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID m_offsets;
        uint16_t m_count = 0xFFFF;
        bool m_end;
        int m_mode = 0;
    };

    // The element of a node id, or null when the id names none.
    const DYGR_ROUTE_ELEMENT* get_dygr_route_element(uint32_t id) const
    {
        // A routing GID passed with bit 31 still set lies far past the array and gives null, so
        // callers must strip that bit first.
        return id < m_elements.size() ? &m_elements[id] : nullptr;
    }
    uint32_t get_num_elements() const { return static_cast<uint32_t>(m_elements.size()); }
    uint32_t get_num_element_types() const { return static_cast<uint32_t>(m_types.size()); }
    bool includes_purely_redundant_edges() const { return m_includes_redundant; }
    const DYGR_ROUTE_INFO* get_route_info() const { return m_route_info; }

    // The fanouts (fanins) of a node id under the active mode.
    const_fanout_iterator begin_fanout(uint32_t id) const { return const_fanout_iterator(this, id, 0, false); }
    const_fanout_iterator end_fanout(uint32_t id) const
    {
        const DYGR_ROUTE_ELEMENT* e = checked_element(id);
        const_fanout_iterator b = begin_fanout(id);
        // Using the begin iterator's count keeps both ends in step when a lone virtual edge has
        // been dropped to 0. Built-in mode holds no count, so the element's own fanout size is
        // used. Each call builds a full begin iterator, so a loop should keep the result.
        int n = b.get_count() != 0xFFFF ? b.get_count() : e->get_fanout_size();
        return const_fanout_iterator(this, id, n, true);
    }
    const_fanin_iterator begin_fanin(uint32_t id) const { return const_fanin_iterator(this, id, 0, false); }
    const_fanin_iterator end_fanin(uint32_t id) const
    {
        const DYGR_ROUTE_ELEMENT* e = checked_element(id);
        return const_fanin_iterator(this, id, e->get_fanin_size(), true);
    }

    // The built-in tables, as the manager reads them in mode 0.
    DYGR_ROUTE_TABLES get_tables() const;
    const std::vector<DYGR_ROUTE_ELEMENT_TYPE>& get_types() const { return m_types; }
    const std::vector<int32_t>& get_fanout_table() const { return m_fanout_table; }
    const std::vector<int32_t>& get_fanin_table() const { return m_fanin_table; }
    // Bytes held by the tables.
    std::size_t memory_bytes() const;

    DYGR_ROUTE_GRAPH() = default;
    // A copy would share the m_udm_view pointer with the original, and iterators refer to one
    // particular graph object. Declaring these also rules out implicit moves.
    DYGR_ROUTE_GRAPH(const DYGR_ROUTE_GRAPH&) = delete;
    DYGR_ROUTE_GRAPH& operator=(const DYGR_ROUTE_GRAPH&) = delete;
    ~DYGR_ROUTE_GRAPH();

private:
    friend class DYGR_ROUTE_GRAPH_BUILDER;
    friend struct DYGR_UDM_VIEW_ACCESS;

    // For callers that need a real element: a bad id is reported as an internal failure instead of
    // giving null.
    const DYGR_ROUTE_ELEMENT* checked_element(uint32_t id) const
    {
        if (id >= m_elements.size())
            INTERNAL_FAIL("id < number of route elements", FITTER_MODULE_TAG);
        return &m_elements[id];
    }

    std::vector<DYGR_ROUTE_ELEMENT> m_elements;
    std::vector<DYGR_ROUTE_ELEMENT_TYPE> m_types;
    // Offsets are relative to the source node, so elements of one type share a single list, found
    // through the type's fanout_entry.
    std::vector<int32_t> m_fanout_table;
    std::vector<int32_t> m_fanin_table;
    // Decides whether fanout walks in the unified modes run on past the regular edges and whether
    // any edge can be marked redundant.
    bool m_includes_redundant = false;
    // Passed along when hierarchical mode translates a boundary node.
    const DYGR_ROUTE_INFO* m_route_info = nullptr;
    // The flavour view of modes 1 to 3, built by the host on first use.
    mutable void* m_udm_view = nullptr;
};

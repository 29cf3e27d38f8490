#pragma once
// The design's routing: a forest with one tree per driving output port (or
// virtual source), its port table, the terminal maps and the pipeline-
// register (tepi) sites on routed paths; and its editor.
//
// Start here: a node's payload says what it is (cdb_re_routing_is_atom_port,
// ..._is_routing_element, ..._is_virtual). The raw accessors read the forest
// as stored; the overloads taking CDB_RE_ROUTING_TEPI_SKIP read the skip
// view, in which each tepi site (a marked register-input leaf and the marked
// root of the register output's tree) is stepped over so a net that passes
// through a pipeline register reads as one tree. Edits go through
// CDB_RE_ROUTING_MODIFIER, which counts them and flags what changed; the
// host implements the insertions, erasures and merges (host/cdb).
//
// The accessors, iterators, construction and copy are header code compiled
// into every library: the member layout below is shared with them.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <oneapi/tbb/mutex.h>
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ygl_forest_detail_sys.h"
#include "ytl_dense_hash_sys.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_hash_set_lite_sys.h"
#include "ytl_small_vector_sys.h"
#include "ysym_sys.h"

class DYGR_ROUTE_INFO;

// ---------------------------------------------------------------------------
// Payloads: 0 or more indexes the port table, -2 or less is a routing GID
// (bit 31 set), -1 is a virtual node.

using CDB_RE_ROUTING_PAYLOAD = int32_t;

inline constexpr CDB_RE_ROUTING_PAYLOAD CDB_RE_ROUTING_VIRTUAL = -1;
inline constexpr uint32_t CDB_RE_ROUTING_GID_BIT = 0x80000000u;

inline constexpr bool cdb_re_routing_is_atom_port(CDB_RE_ROUTING_PAYLOAD p) { return p >= 0; }
inline constexpr bool cdb_re_routing_is_routing_element(CDB_RE_ROUTING_PAYLOAD p) { return p <= -2; }
inline constexpr bool cdb_re_routing_is_virtual(CDB_RE_ROUTING_PAYLOAD p) { return p == CDB_RE_ROUTING_VIRTUAL; }
// The routing GID a routing-element payload holds.
inline constexpr uint32_t cdb_re_routing_gid(CDB_RE_ROUTING_PAYLOAD p) { return static_cast<uint32_t>(p); }
// The payload of the routing element whose GID or index form is given.
inline constexpr CDB_RE_ROUTING_PAYLOAD cdb_re_routing_payload_of(uint32_t gid_or_index)
{
    return static_cast<CDB_RE_ROUTING_PAYLOAD>(gid_or_index | CDB_RE_ROUTING_GID_BIT);
}

// Selects the skip view of the accessors; carries nothing.
struct CDB_RE_ROUTING_TEPI_SKIP {};

// ---------------------------------------------------------------------------
// Port table.

// A partner offset of this value: the partner is kept in the partner map.
inline constexpr int16_t CDB_RE_ROUTING_PARTNER_IN_MAP = -32768;

// One port: its logical port (atom node id, port type symbol, port index)
// and the partner offset used when the port's node is a tepi node.
struct CDB_RE_ROUTING_PORT_INFO {
    uint32_t node = 0;
    uint32_t type = 0;
    uint16_t index = 0;
    int16_t partner_offset = 0;

    CDB_ATOM_LOGICAL_PORT get_logical_port() const { return CDB_ATOM_LOGICAL_PORT(node, type, index); }
    bool is_input_atom_port() const { return YSYM(type).get_namespace().get_id() == DB_INPUT_PORT_TYPE_NAMESPACE; }
    bool is_output_atom_port() const { return YSYM(type).get_namespace().get_id() == DB_OUTPUT_PORT_TYPE_NAMESPACE; }
};

// The offset sits in what would be the record's padding: 12 bytes a port.
static_assert(sizeof(CDB_RE_ROUTING_PORT_INFO) == 12, "port record layout");

// The terminal of a port: one of the two is set.
struct CDB_RE_ROUTING_TERM {
    CDB_ATOM_ITERM* iterm = nullptr;
    CDB_ATOM_OTERM* oterm = nullptr;
};

// Two parallel arrays indexed by an atom-port payload.
struct CDB_RE_ROUTING_ATOM_PORTS {
    std::vector<CDB_RE_ROUTING_PORT_INFO> port_info;
    std::vector<CDB_RE_ROUTING_TERM> ports;

    std::size_t size() const { return port_info.size(); }
    bool is_input_atom_port(int port) const { return ports[port].iterm != nullptr; }
    bool is_output_atom_port(int port) const { return ports[port].oterm != nullptr; }
    CDB_ATOM_ITERM* get_iterm(int port) const { return ports[port].iterm; }
    CDB_ATOM_OTERM* get_oterm(int port) const { return ports[port].oterm; }
};

// ---------------------------------------------------------------------------
// An iterator over the elements of a base iterator that a filter keeps. It
// knows its begin and end and steps over rejected elements both ways.

template <class FILTER, class IT, class VALUE, class DIFF, class PTR>
class YTL_FILTER_BIDIR_ITER {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = VALUE;
    using difference_type = DIFF;
    using pointer = PTR;
    using reference = VALUE;

    YTL_FILTER_BIDIR_ITER() = default;
    YTL_FILTER_BIDIR_ITER(FILTER filter, IT current, IT begin, IT end)
        : m_filter(filter), m_current(current), m_begin(begin), m_end(end)
    {
        skip_to_next_unfiltered_elem();
    }

    VALUE operator*() const { return *m_current; }
    YTL_FILTER_BIDIR_ITER& operator++()
    {
        ++m_current;
        skip_to_next_unfiltered_elem();
        return *this;
    }
    YTL_FILTER_BIDIR_ITER operator++(int)
    {
        YTL_FILTER_BIDIR_ITER before = *this;
        ++*this;
        return before;
    }
    // Before the first kept element the iterator stays where it is.
    YTL_FILTER_BIDIR_ITER& operator--()
    {
        IT at = m_current;
        while (at != m_begin) {
            --at;
            if (m_filter(*at)) {
                m_current = at;
                break;
            }
        }
        return *this;
    }
    YTL_FILTER_BIDIR_ITER operator--(int)
    {
        YTL_FILTER_BIDIR_ITER before = *this;
        --*this;
        return before;
    }
    bool operator==(const YTL_FILTER_BIDIR_ITER& o) const { return m_current == o.m_current; }
    bool operator!=(const YTL_FILTER_BIDIR_ITER& o) const { return m_current != o.m_current; }

    const IT& base() const { return m_current; }

    void skip_to_next_unfiltered_elem()
    {
        while (m_current != m_end && !m_filter(*m_current)) ++m_current;
    }

private:
    FILTER m_filter{};
    IT m_current{}, m_begin{}, m_end{};
};

// The default id mapping of CDB_RE_ROUTING::merge_partition.
struct CDB_RE_ROUTING_IDENTITY_ID_MAP {
    unsigned operator()(unsigned id) const { return id; }
};

// ---------------------------------------------------------------------------

class HOST_API CDB_RE_ROUTING {
public:
    using FOREST = YGL::FOREST<int, CDB_RE_ROUTING_PAYLOAD>;
    using NETWORK = YGL::FOREST<int, int>;
    using ITERM_LIST = YTL_TINY_VECTOR<int>;
    static constexpr int NUM_FURTHER_FORESTS = 3;

    // Keeps an id unless it lies within the tepi marks and is marked.
    struct TEPI_SKIP_FILTER {
        const std::vector<bool>* m_marks = nullptr;
        bool operator()(int id) const
        {
            return id < 0 || static_cast<std::size_t>(id) >= m_marks->size() || !(*m_marks)[id];
        }
    };

    using node_id_iterator =
        YTL_FILTER_BIDIR_ITER<TEPI_SKIP_FILTER, FOREST::id_iterator_wrapper<FOREST::const_node_iterator>, int, int,
                              int*>;
    using root_id_iterator =
        YTL_FILTER_BIDIR_ITER<TEPI_SKIP_FILTER, FOREST::id_iterator_wrapper<FOREST::const_sibling_iterator>, int, int,
                              int*>;
    template <class IT>
    struct RANGE {
        IT m_begin, m_end;
        IT begin() const { return m_begin; }
        IT end() const { return m_end; }
        bool empty() const { return m_begin == m_end; }
    };
    using node_id_range = RANGE<node_id_iterator>;
    using root_id_range = RANGE<root_id_iterator>;

    // Leaves of a subtree (skip view), left to right; ends at -1.
    class leaf_id_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;

        leaf_id_iterator() = default;
        leaf_id_iterator(const CDB_RE_ROUTING* routing, int id, int stop) : m_routing(routing), m_id(id), m_stop(stop) {}
        int operator*() const { return m_id; }
        leaf_id_iterator& operator++();
        leaf_id_iterator operator++(int)
        {
            leaf_id_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const leaf_id_iterator& o) const { return m_id == o.m_id; }
        bool operator!=(const leaf_id_iterator& o) const { return m_id != o.m_id; }

    private:
        const CDB_RE_ROUTING* m_routing = nullptr;
        int m_id = -1;
        int m_stop = -1;
    };

    // Nodes in post-order (skip view), from a leftmost leaf to the last
    // root; ends at -1.
    class post_order_id_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;

        post_order_id_iterator() = default;
        post_order_id_iterator(const CDB_RE_ROUTING* routing, int id) : m_routing(routing), m_id(id) {}
        int operator*() const { return m_id; }
        post_order_id_iterator& operator++();
        post_order_id_iterator operator++(int)
        {
            post_order_id_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const post_order_id_iterator& o) const { return m_id == o.m_id; }
        bool operator!=(const post_order_id_iterator& o) const { return m_id != o.m_id; }

    private:
        const CDB_RE_ROUTING* m_routing = nullptr;
        int m_id = -1;
    };
    using leaf_id_range = RANGE<leaf_id_iterator>;
    using post_order_id_range = RANGE<post_order_id_iterator>;

    CDB_RE_ROUTING() : m_modification_count(0), m_flag(false), m_atom_netlist(nullptr) {}
    CDB_RE_ROUTING(const CDB_RE_ROUTING& other) : CDB_RE_ROUTING() { *this = other; }
    ~CDB_RE_ROUTING() = default;
    CDB_RE_ROUTING& operator=(const CDB_RE_ROUTING& other);
    // Exchanges the contents of two routings (the mutexes stay), so a held
    // state can be switched in without copying.
    void swap(CDB_RE_ROUTING& other);

    // ---- raw view
    const FOREST& get_forest() const { return m_forest; }
    int get_num_node_slots() const { return m_forest.get_num_node_slots(); }
    int get_num_nodes() const { return m_forest.get_num_nodes(); }
    bool empty() const { return m_forest.empty(); }
    bool is_valid_id(int id) const { return m_forest.is_valid_id(id); }
    CDB_RE_ROUTING_PAYLOAD get_payload(int id) const { return m_forest.get_payload(id); }
    int get_parent(int id) const { return m_forest.get_parent(id); }
    int get_first_child(int id) const { return m_forest.get_first_child(id); }
    int get_last_child(int id) const { return m_forest.get_last_child(id); }
    int get_next_sibling(int id) const { return m_forest.get_next_sibling(id); }
    int get_prev_sibling(int id) const { return m_forest.get_prev_sibling(id); }
    int get_num_children(int id) const { return m_forest.get_num_children(id); }
    int get_first_root() const { return m_forest.get_first_root(); }
    int get_last_root() const { return m_forest.get_last_root(); }
    FOREST::sibling_id_range root_ids() const { return m_forest.root_ids(); }
    FOREST::node_id_range node_ids() const { return m_forest.node_ids(); }

    // A port node of a pipeline-register site.
    bool is_tepi_node(int id) const
    {
        return id >= 0 && static_cast<std::size_t>(id) < m_tepi_marks.size() && m_tepi_marks[id];
    }
    const std::vector<bool>& get_tepi_marks() const { return m_tepi_marks; }
    // The partner of a marked node; "Key not found" when the partner map
    // lacks it.
    int get_corresponding_tepi_id(int id) const
    {
        int16_t offset = m_atom_ports.port_info[m_forest.get_payload(id)].partner_offset;
        if (offset != CDB_RE_ROUTING_PARTNER_IN_MAP) return id + offset;
        return m_tepi_partners.at(id);
    }

    // ---- skip view
    int get_first_child(int id, CDB_RE_ROUTING_TEPI_SKIP) const
    {
        int c = m_forest.get_first_child(id);
        if (c == -1 || !is_tepi_node(c)) return c;
        return m_forest.get_first_child(get_corresponding_tepi_id(c));
    }
    int get_parent(int id, CDB_RE_ROUTING_TEPI_SKIP) const
    {
        int p = m_forest.get_parent(id);
        if (p == -1 || !is_tepi_node(p)) return p;
        return m_forest.get_parent(get_corresponding_tepi_id(p));
    }
    int get_next_sibling(int id, CDB_RE_ROUTING_TEPI_SKIP) const;
    int get_num_children(int id, CDB_RE_ROUTING_TEPI_SKIP tag) const
    {
        int c = get_first_child(id, tag);
        if (c == -1) return 0;
        int count = 1;
        while ((c = get_next_sibling(c, tag)) != -1) ++count;
        return count;
    }
    // From id down through skip-view first children while the node has a
    // stored child; stops where the skip view has none (a register output
    // without children), so nothing outside the node table is read.
    int get_leftmost_leaf(int id, CDB_RE_ROUTING_TEPI_SKIP tag) const
    {
        while (id != -1 && m_forest.get_first_child(id) != -1) {
            int c = get_first_child(id, tag);
            if (c == -1) break;
            id = c;
        }
        return id;
    }

    node_id_iterator begin_node_ids(CDB_RE_ROUTING_TEPI_SKIP) const
    {
        auto b = FOREST::id_iterator_wrapper<FOREST::const_node_iterator>(m_forest.nodes_begin());
        auto e = FOREST::id_iterator_wrapper<FOREST::const_node_iterator>(m_forest.nodes_end());
        return node_id_iterator(TEPI_SKIP_FILTER{&m_tepi_marks}, b, b, e);
    }
    node_id_iterator end_node_ids(CDB_RE_ROUTING_TEPI_SKIP) const
    {
        auto b = FOREST::id_iterator_wrapper<FOREST::const_node_iterator>(m_forest.nodes_begin());
        auto e = FOREST::id_iterator_wrapper<FOREST::const_node_iterator>(m_forest.nodes_end());
        return node_id_iterator(TEPI_SKIP_FILTER{&m_tepi_marks}, e, b, e);
    }
    node_id_range node_ids(CDB_RE_ROUTING_TEPI_SKIP tag) const { return {begin_node_ids(tag), end_node_ids(tag)}; }

    template <class TAG>
    root_id_range root_ids() const;

    // The leaves under root (root itself when it is a leaf), skip view.
    leaf_id_range leaf_ids(int root, CDB_RE_ROUTING_TEPI_SKIP tag) const
    {
        return {leaf_id_iterator(this, get_leftmost_leaf(root, tag), root), leaf_id_iterator(this, -1, -1)};
    }
    // Every node from the leftmost leaf of `first` on, in post-order.
    post_order_id_range post_order_ids(int first, CDB_RE_ROUTING_TEPI_SKIP tag) const
    {
        return {post_order_id_iterator(this, first == -1 ? -1 : get_leftmost_leaf(first, tag)),
                post_order_id_iterator(this, -1)};
    }

    // ---- ports and terminals
    const CDB_RE_ROUTING_ATOM_PORTS& get_atom_ports() const { return m_atom_ports; }
    // The port record of an atom-port node.
    const CDB_RE_ROUTING_PORT_INFO& get_port_info(int id) const
    {
        return m_atom_ports.port_info[m_forest.get_payload(id)];
    }
    // The terminal of a node (null when it is no such port).
    CDB_ATOM_ITERM* get_iterm(int id) const
    {
        CDB_RE_ROUTING_PAYLOAD p = m_forest.get_payload(id);
        return p >= 0 ? m_atom_ports.ports[p].iterm : nullptr;
    }
    CDB_ATOM_OTERM* get_oterm(int id) const
    {
        CDB_RE_ROUTING_PAYLOAD p = m_forest.get_payload(id);
        return p >= 0 ? m_atom_ports.ports[p].oterm : nullptr;
    }
    // The root of an output terminal's routing, or -1; the skip view also
    // answers -1 for a register output's marked root.
    int get_oterm_mapping(const CDB_ATOM_OTERM* oterm) const
    {
        auto it = m_oterm_map.find(oterm);
        return it == m_oterm_map.end() ? -1 : it->second;
    }
    int get_oterm_mapping(const CDB_ATOM_OTERM* oterm, CDB_RE_ROUTING_TEPI_SKIP) const
    {
        int root = get_oterm_mapping(oterm);
        return is_tepi_node(root) ? -1 : root;
    }
    // Every node at which an input terminal is reached, tepi nodes included.
    const ITERM_LIST& get_iterm_mappings(const CDB_ATOM_ITERM* iterm) const
    {
        auto it = m_iterm_map.find(iterm);
        return it == m_iterm_map.end() ? m_empty_iterm_list : it->second;
    }
    const ITERM_LIST& get_iterm_mappings(const CDB_ATOM_ITERM* iterm, CDB_ATOM_LOGICAL_PORT lport,
                                         CDB_RE_ROUTING_TEPI_SKIP) const;
    int get_first_iterm_mapping(const CDB_ATOM_ITERM* iterm, CDB_ATOM_LOGICAL_PORT lport,
                                CDB_RE_ROUTING_TEPI_SKIP tag) const
    {
        const ITERM_LIST& list = get_iterm_mappings(iterm, lport, tag);
        return list.empty() ? -1 : list[0];
    }
    // Number of output terminals and input terminals with routing.
    uint32_t get_num_routed_oterms() const { return m_oterm_map.size(); }
    uint32_t get_num_routed_iterms() const { return m_iterm_map.size(); }
    template <class F>
    void for_each_oterm_mapping(F f) const
    {
        for (auto it = m_oterm_map.begin(); it != m_oterm_map.end(); ++it) f(it->first, it->second);
    }
    template <class F>
    void for_each_iterm_mapping(F f) const
    {
        for (auto it = m_iterm_map.begin(); it != m_iterm_map.end(); ++it) f(it->first, it->second);
    }

    int get_modification_count() const { return m_modification_count; }
    void increment_modification_count() { ++m_modification_count; }
    CDB_ATOM_NETLIST* get_atom_netlist() const { return m_atom_netlist; }

    // Writes the host's dump of the routing to a file; a file that cannot be
    // opened gets nothing.
    template <class TAG>
    void debug_dump(const std::string& file_name) const
    {
        std::ofstream out(file_name, std::ios::out | std::ios::trunc);
        debug_dump(out, TAG());
        out.close();
    }

    // ---- host operations
    // The root of the output terminal's routing: the existing one, or a new
    // root; the flag says whether it is new.
    std::pair<int, bool> insert_source(CDB_ATOM_OTERM* oterm);
    // A new root with the virtual payload.
    int insert_virtual_source();
    // A new last child of parent reaching the input terminal.
    int insert_sink(int parent, CDB_ATOM_ITERM* iterm);
    // A new last child of parent with the virtual payload.
    int insert_virtual_sink(int parent);
    // A new routing element (GID in index form, bit 31 clear) put between
    // node and its parent, in node's place; node becomes its only child.
    int insert_wire_as_parent(int node, uint32_t index);
    // A new routing element (index form) as the last child of parent.
    int append_child(int parent, uint32_t index);
    // Erases a node with its subtree; the terminal maps, tepi marks and
    // partners follow. A tepi node's partner is unmarked with it.
    void erase(int id);
    // Empties everything but the attached netlist.
    void clear();
    void attach_atom_netlist(CDB_ATOM_NETLIST* netlist);
    // Copies every tree of another routing in; its port atoms are found in
    // this routing's netlist by id after the mapping.
    void merge_partition(const CDB_RE_ROUTING& other,
                         const std::function<unsigned(unsigned)>& id_map = CDB_RE_ROUTING_IDENTITY_ID_MAP());
    // The route information of the current device's die (null: none).
    const DYGR_ROUTE_INFO* get_dygr_route_info() const;
    // Marks a pipeline-register site: in_node a leaf reaching the register's
    // input, out_node the root of its output; each becomes the other's partner.
    void set_tepi_partners(int in_node, int out_node);
    // Unmarks a tepi node and its partner.
    void clear_tepi_partners(int node);
    void debug_dump(std::ostream& out, CDB_RE_ROUTING_TEPI_SKIP) const;
    void debug_dump(std::ostream& out) const;

private:
    friend class CDB_RE_ROUTING_MODIFIER;
    friend struct CDB_RE_ROUTING_EDIT;

    FOREST m_forest;
    CDB_RE_ROUTING_ATOM_PORTS m_atom_ports;
    int m_modification_count;
    YTL_HASH_LITE<const CDB_ATOM_OTERM*, int> m_oterm_map;
    YTL_HASH_LITE<const CDB_ATOM_ITERM*, ITERM_LIST> m_iterm_map;
    std::vector<std::string> m_strings;
    NETWORK m_further_forests[NUM_FURTHER_FORESTS];
    bool m_flag;
    tbb::mutex m_mutex;
    CDB_ATOM_NETLIST* m_atom_netlist;
    std::vector<bool> m_tepi_marks;
    YTL::DENSE_HASH<int, int> m_tepi_partners;
    ITERM_LIST m_empty_iterm_list;
    YTL_HASH_SET_LITE<int> m_further_set;
};

inline CDB_RE_ROUTING& CDB_RE_ROUTING::operator=(const CDB_RE_ROUTING& other)
{
    if (this == &other) return *this;
    m_forest = other.m_forest;
    m_atom_ports = other.m_atom_ports;
    m_modification_count = other.m_modification_count;
    m_oterm_map = other.m_oterm_map;
    m_iterm_map = other.m_iterm_map;
    m_strings = other.m_strings;
    for (int i = 0; i < NUM_FURTHER_FORESTS; ++i) m_further_forests[i] = other.m_further_forests[i];
    m_flag = other.m_flag;
    m_atom_netlist = other.m_atom_netlist;
    m_tepi_marks = other.m_tepi_marks;
    m_tepi_partners = other.m_tepi_partners;
    m_empty_iterm_list = other.m_empty_iterm_list;
    m_further_set = other.m_further_set;
    return *this;
}

inline void CDB_RE_ROUTING::swap(CDB_RE_ROUTING& other)
{
    if (this == &other) return;
    std::swap(m_forest, other.m_forest);
    std::swap(m_atom_ports, other.m_atom_ports);
    std::swap(m_modification_count, other.m_modification_count);
    std::swap(m_oterm_map, other.m_oterm_map);
    std::swap(m_iterm_map, other.m_iterm_map);
    std::swap(m_strings, other.m_strings);
    for (int i = 0; i < NUM_FURTHER_FORESTS; ++i) std::swap(m_further_forests[i], other.m_further_forests[i]);
    std::swap(m_flag, other.m_flag);
    std::swap(m_atom_netlist, other.m_atom_netlist);
    std::swap(m_tepi_marks, other.m_tepi_marks);
    std::swap(m_tepi_partners, other.m_tepi_partners);
    std::swap(m_empty_iterm_list, other.m_empty_iterm_list);
    std::swap(m_further_set, other.m_further_set);
}

inline int CDB_RE_ROUTING::get_next_sibling(int id, CDB_RE_ROUTING_TEPI_SKIP) const
{
    int s = m_forest.get_next_sibling(id);
    if (s != -1) {
        if (!is_tepi_node(s)) return s;
        // A register input among siblings stands for its output's children.
        if (m_forest.get_parent(s) != -1) return m_forest.get_first_child(get_corresponding_tepi_id(s));
        // A register output in the root list.
        while (s != -1 && is_tepi_node(s)) s = m_forest.get_next_sibling(s);
        return s;
    }
    int p = m_forest.get_parent(id);
    if (p == -1 || !is_tepi_node(p)) return -1;
    // id is the last child of a register output: go on after the input.
    int q = get_corresponding_tepi_id(p);
    for (int x = m_forest.get_next_sibling(q);; x = m_forest.get_next_sibling(x)) {
        if (x == -1 || static_cast<std::size_t>(x) >= m_tepi_marks.size()) return x;
        if (!m_tepi_marks[x]) return x;
        int y = get_corresponding_tepi_id(x);
        if (y != p) return m_forest.get_first_child(y);
    }
}

template <>
inline CDB_RE_ROUTING::root_id_range CDB_RE_ROUTING::root_ids<CDB_RE_ROUTING_TEPI_SKIP>() const
{
    using BASE = FOREST::id_iterator_wrapper<FOREST::const_sibling_iterator>;
    BASE b(m_forest.roots_begin());
    BASE e(m_forest.siblings_end());
    return {root_id_iterator(TEPI_SKIP_FILTER{&m_tepi_marks}, b, b, e),
            root_id_iterator(TEPI_SKIP_FILTER{&m_tepi_marks}, e, b, e)};
}

inline const CDB_RE_ROUTING::ITERM_LIST& CDB_RE_ROUTING::get_iterm_mappings(const CDB_ATOM_ITERM* iterm,
                                                                            CDB_ATOM_LOGICAL_PORT lport,
                                                                            CDB_RE_ROUTING_TEPI_SKIP) const
{
    if (m_atom_netlist == nullptr) MSG_INTERNAL_ERROR::report("m_atom_netlist", FITTER_MODULE_TAG, "cdb_re_routing_sys", 297);
    auto it = m_iterm_map.find(iterm);
    if (it == m_iterm_map.end()) return m_empty_iterm_list;
    const ITERM_LIST& list = it->second;
    int first = list[0];
    if (is_tepi_node(first)) return m_empty_iterm_list;
    const CDB_RE_ROUTING_PORT_INFO& info = m_atom_ports.port_info[m_forest.get_payload(first)];
    if (info.node != lport.node || info.type != lport.type || info.index != lport.index) return m_empty_iterm_list;
    return list;
}

inline CDB_RE_ROUTING::leaf_id_iterator& CDB_RE_ROUTING::leaf_id_iterator::operator++()
{
    const CDB_RE_ROUTING_TEPI_SKIP tag{};
    const FOREST& f = m_routing->m_forest;
    if (m_id == m_stop) {
        m_id = -1;
        return *this;
    }
    int leaf = m_routing->get_leftmost_leaf(m_id, tag);
    int n = m_routing->get_next_sibling(leaf, tag);
    if (n != -1)
        n = m_routing->get_leftmost_leaf(n, tag);
    else
        n = m_routing->get_parent(leaf, tag);
    for (;;) {
        if (n == m_stop || n == -1) {
            m_id = -1;
            return *this;
        }
        if (f.get_first_child(n) == -1) {
            m_id = n;
            return *this;
        }
        int next = m_routing->get_next_sibling(n, tag);
        n = next != -1 ? m_routing->get_leftmost_leaf(next, tag) : m_routing->get_parent(n, tag);
    }
}

inline CDB_RE_ROUTING::post_order_id_iterator& CDB_RE_ROUTING::post_order_id_iterator::operator++()
{
    const CDB_RE_ROUTING_TEPI_SKIP tag{};
    int n = m_routing->get_next_sibling(m_id, tag);
    m_id = n != -1 ? m_routing->get_leftmost_leaf(n, tag) : m_routing->get_parent(m_id, tag);
    return *this;
}

// ---------------------------------------------------------------------------
// The editing handle. Every edit of an operation goes through one modifier,
// named after the operation; it counts each change in the routing and
// flags whether wires or terminals changed. Its destructor ends the edit.

class HOST_API CDB_RE_ROUTING_MODIFIER {
public:
    CDB_RE_ROUTING_MODIFIER(CDB_RE_ROUTING& routing, const char* name);
    CDB_RE_ROUTING_MODIFIER(CDB_RE_ROUTING* routing, const char* name);
    ~CDB_RE_ROUTING_MODIFIER();
    CDB_RE_ROUTING_MODIFIER(const CDB_RE_ROUTING_MODIFIER&) = delete;
    CDB_RE_ROUTING_MODIFIER& operator=(const CDB_RE_ROUTING_MODIFIER&) = delete;

    CDB_RE_ROUTING& get_routing() const { return *m_routing; }
    bool is_routing_changed() const { return m_routing_changed; }
    bool is_ports_changed() const { return m_ports_changed; }
    bool is_modified() const { return m_routing_changed || m_ports_changed; }
    void set_routing_changed() { m_routing_changed = true; }
    void set_ports_changed() { m_ports_changed = true; }

    // Insertions: each counts one change and flags terminals or wires (a
    // source only when it is new).
    std::pair<int, bool> insert_source(CDB_ATOM_OTERM* oterm)
    {
        std::pair<int, bool> root = m_routing->insert_source(oterm);
        if (root.second) count_change(false);
        return root;
    }
    int insert_virtual_source()
    {
        count_change(false);
        return m_routing->insert_virtual_source();
    }
    int insert_sink(int parent, CDB_ATOM_ITERM* iterm)
    {
        count_change(false);
        return m_routing->insert_sink(parent, iterm);
    }
    int insert_virtual_sink(int parent)
    {
        count_change(false);
        return m_routing->insert_virtual_sink(parent);
    }
    int insert_wire_as_parent(int node, uint32_t index)
    {
        count_change(true);
        return m_routing->insert_wire_as_parent(node, index);
    }
    int append_child(int parent, uint32_t index)
    {
        count_change(true);
        return m_routing->append_child(parent, index);
    }

    // Moves node's subtree under new_parent as its last child.
    void move_tree_under(int new_parent, int node);

    // Erasures (host): a node with its subtree; a leaf, pruning the wires
    // and virtual nodes above it that are left without children; an output
    // terminal's whole tree; every node of an atom's terminals.
    void erase(int id);
    void erase_leaf(int leaf);
    void erase(const CDB_ATOM_OTERM* oterm);
    void erase(const CDB_ATOM_ITERM* iterm);
    void erase(const CDB_ATOM_NODE* atom);

    // Dissolves the pipeline-register site of (iterm, oterm): the output's
    // children take the input node's place and both tepi nodes go.
    void merge_at_routing_register(const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM* oterm);
    // Puts a pipeline-register site at node: node's children move under a
    // new root for oterm, and a new leaf for iterm becomes node's only
    // child; answers (input node, output root). The skip view is unchanged.
    std::pair<int, int> split_at_routing_register(int node, CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm);

private:
    void count_change(bool wires)
    {
        if (wires)
            m_routing_changed = true;
        else
            m_ports_changed = true;
        m_routing->increment_modification_count();
    }

    CDB_RE_ROUTING* m_routing;
    bool m_routing_changed;
    bool m_ports_changed;
};

inline void CDB_RE_ROUTING_MODIFIER::move_tree_under(int new_parent, int node)
{
    CDB_RE_ROUTING& r = *m_routing;
    const CDB_RE_ROUTING_TEPI_SKIP tag{};
    INTERNAL_CHECK(r.is_valid_id(node), "r.is_valid_id(node)", FITTER_MODULE_TAG);
    INTERNAL_CHECK(r.is_valid_id(new_parent), "r.is_valid_id(new_parent)", FITTER_MODULE_TAG);
    if (r.get_parent(node, tag) == new_parent) return;
    bool wires = false;
    if (cdb_re_routing_is_routing_element(r.get_payload(new_parent))) {
        int pp = r.get_parent(new_parent, tag);
        wires = cdb_re_routing_is_routing_element(r.get_payload(node)) ||
                (pp != -1 && cdb_re_routing_is_routing_element(r.get_payload(pp)));
    }
    count_change(wires);
    if (node == new_parent || r.get_parent(node) == new_parent) return;
    // A move into the node's own subtree would cut a loop out of the forest
    // (or, through a pipeline register, out of the skip view): walk up from
    // new_parent, crossing from a register output's root to its input.
    int steps = r.get_num_node_slots();
    for (int a = new_parent; a != -1 && steps-- >= 0;) {
        if (a == node)
            INTERNAL_FAIL("new_parent is not inside the subtree of node", FITTER_MODULE_TAG);
        int up = r.get_parent(a);
        if (up == -1 && r.is_tepi_node(a)) up = r.get_corresponding_tepi_id(a);
        a = up;
    }
    int old_parent = r.get_parent(node);
    int old_next = r.get_next_sibling(node);
    r.m_forest.unlink(node);
    r.m_forest.link_as_last_child(new_parent, node);
    if (CDB_UNDO_LOG::recording()) {
        CDB_RE_ROUTING* routing = m_routing;
        CDB_UNDO_LOG::active()->record([routing, node, old_parent, old_next] {
            routing->m_forest.unlink(node);
            if (old_next != -1)
                routing->m_forest.link_before(old_next, node);
            else
                routing->m_forest.link_as_last_child(old_parent, node);
        });
    }
}

#pragma once
// Terminal lookups of the design routing that check what they read: the
// output-terminal mapping of the skip view compared with a logical port,
// the first input-terminal mapping of the skip and the split view, the
// split view (pipeline-register nodes kept, the register's own terminals
// visible), the root of an element, the sibling chain as a range, and the
// checked terminal accessors of the port table.
//
// The skip view steps over pipeline-register (tepi) nodes; the split view
// reads the forest as stored.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include "cdb_atom_netlist_sys.h"
#include "cdb_re_routing_sys.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"

// Selects the split view; carries nothing.
struct CDB_RE_ROUTING_TEPI_SPLIT {};

namespace CDB_RE_ROUTING_VIEWS_DETAIL {
inline void check_attached(const CDB_RE_ROUTING& routing)
{
    if (routing.get_atom_netlist() == nullptr)
        INTERNAL_FAIL("m_atom_netlist", FITTER_MODULE_TAG);
}
// Whether an atom-port node stands for exactly this logical port.
inline bool payload_is(const CDB_RE_ROUTING& routing, int id, const CDB_ATOM_LOGICAL_PORT& lport)
{
    CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
    if (!cdb_re_routing_is_atom_port(p) || static_cast<std::size_t>(p) >= routing.get_atom_ports().size()) return false;
    const CDB_RE_ROUTING_PORT_INFO& info = routing.get_atom_ports().port_info[p];
    return info.node == lport.node && info.type == lport.type && info.index == lport.index;
}
} // namespace CDB_RE_ROUTING_VIEWS_DETAIL

// The root of an output terminal's routing when it stands for `lport` and
// is no pipeline-register node; -1 otherwise.
inline int cdb_re_routing_get_oterm_mapping(const CDB_RE_ROUTING& routing, const CDB_ATOM_OTERM* oterm,
                                            const CDB_ATOM_LOGICAL_PORT& lport, CDB_RE_ROUTING_TEPI_SKIP)
{
    CDB_RE_ROUTING_VIEWS_DETAIL::check_attached(routing);
    int id = routing.get_oterm_mapping(oterm);
    if (id == -1 || routing.is_tepi_node(id)) return -1;
    return CDB_RE_ROUTING_VIEWS_DETAIL::payload_is(routing, id, lport) ? id : -1;
}

// The first node at which an input terminal is reached, or -1. The
// terminal's list is used when its first leaf stands for `lport` (and, in
// the skip view, is no pipeline-register node); otherwise the routing's
// list for an unmapped input, which is empty.
template <class TAG>
int cdb_re_routing_get_first_iterm_mapping(const CDB_RE_ROUTING& routing, const CDB_ATOM_ITERM* iterm,
                                           const CDB_ATOM_LOGICAL_PORT& lport);

template <>
inline int cdb_re_routing_get_first_iterm_mapping<CDB_RE_ROUTING_TEPI_SKIP>(const CDB_RE_ROUTING& routing,
                                                                           const CDB_ATOM_ITERM* iterm,
                                                                           const CDB_ATOM_LOGICAL_PORT& lport)
{
    CDB_RE_ROUTING_VIEWS_DETAIL::check_attached(routing);
    const CDB_RE_ROUTING::ITERM_LIST& list = routing.get_iterm_mappings(iterm);
    if (list.empty() || routing.is_tepi_node(list[0]) || !CDB_RE_ROUTING_VIEWS_DETAIL::payload_is(routing, list[0], lport))
        return -1;
    return list[0];
}

template <>
inline int cdb_re_routing_get_first_iterm_mapping<CDB_RE_ROUTING_TEPI_SPLIT>(const CDB_RE_ROUTING& routing,
                                                                            const CDB_ATOM_ITERM* iterm,
                                                                            const CDB_ATOM_LOGICAL_PORT& lport)
{
    CDB_RE_ROUTING_VIEWS_DETAIL::check_attached(routing);
    const CDB_RE_ROUTING::ITERM_LIST& list = routing.get_iterm_mappings(iterm);
    if (list.empty() || !CDB_RE_ROUTING_VIEWS_DETAIL::payload_is(routing, list[0], lport)) return -1;
    return list[0];
}

// The routing as stored: pipeline-register nodes are kept, so a
// register's input and output terminals have nodes of their own.
class CDB_RE_ROUTING_TEPI_SPLIT_VIEW {
public:
    explicit CDB_RE_ROUTING_TEPI_SPLIT_VIEW(const CDB_RE_ROUTING& routing) : m_routing(&routing) {}
    const CDB_RE_ROUTING& get_routing() const { return *m_routing; }

    int get_first_iterm_mapping(const CDB_ATOM_ITERM* iterm) const
    {
        return cdb_re_routing_get_first_iterm_mapping<CDB_RE_ROUTING_TEPI_SPLIT>(*m_routing, iterm,
                                                                                 CDB_ATOM_LOGICAL_PORT(iterm));
    }
    int get_oterm_mapping(const CDB_ATOM_OTERM* oterm) const
    {
        CDB_ATOM_LOGICAL_PORT lport(oterm);
        CDB_RE_ROUTING_VIEWS_DETAIL::check_attached(*m_routing);
        if (m_routing->get_num_routed_oterms() == 0) return -1;
        int id = m_routing->get_oterm_mapping(oterm);
        if (id == -1) return -1;
        return CDB_RE_ROUTING_VIEWS_DETAIL::payload_is(*m_routing, id, lport) ? id : -1;
    }

private:
    const CDB_RE_ROUTING* m_routing;
};

namespace YGL {
// The root above an element in the skip view: the element itself when it
// has no parent there. The walk is bounded by the node table, so a damaged
// forest is an internal error rather than a hang.
inline int get_root_id(const CDB_RE_ROUTING& routing, int id)
{
    const CDB_RE_ROUTING_TEPI_SKIP skip{};
    int steps = routing.get_num_node_slots();
    for (int p = routing.get_parent(id, skip); p != -1; p = routing.get_parent(id, skip)) {
        if (steps-- < 0)
            INTERNAL_FAIL("parent links form a cycle", FITTER_MODULE_TAG);
        id = p;
    }
    return id;
}
} // namespace YGL

// The sibling chain from an element on, in the skip view; ends at -1.
class CDB_RE_ROUTING_SIBLING_ID_ITERATOR {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = int;

    CDB_RE_ROUTING_SIBLING_ID_ITERATOR() = default;
    CDB_RE_ROUTING_SIBLING_ID_ITERATOR(const CDB_RE_ROUTING* routing, int id) : m_routing(routing), m_id(id) {}
    int operator*() const { return m_id; }
    CDB_RE_ROUTING_SIBLING_ID_ITERATOR& operator++()
    {
        m_id = m_routing->get_next_sibling(m_id, CDB_RE_ROUTING_TEPI_SKIP());
        return *this;
    }
    CDB_RE_ROUTING_SIBLING_ID_ITERATOR operator++(int)
    {
        CDB_RE_ROUTING_SIBLING_ID_ITERATOR old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CDB_RE_ROUTING_SIBLING_ID_ITERATOR& o) const { return m_id == o.m_id; }
    bool operator!=(const CDB_RE_ROUTING_SIBLING_ID_ITERATOR& o) const { return m_id != o.m_id; }

private:
    const CDB_RE_ROUTING* m_routing = nullptr;
    int m_id = -1;
};

// The chain starting at `first` (nothing for -1) as an iterator pair.
inline CDB_RE_ROUTING_SIBLING_ID_ITERATOR cdb_re_routing_siblings_begin(const CDB_RE_ROUTING& routing, int first)
{
    return CDB_RE_ROUTING_SIBLING_ID_ITERATOR(&routing, first);
}
inline CDB_RE_ROUTING_SIBLING_ID_ITERATOR cdb_re_routing_siblings_end(const CDB_RE_ROUTING& routing)
{
    return CDB_RE_ROUTING_SIBLING_ID_ITERATOR(&routing, -1);
}

// One node of the routing, asked what its payload stands for.
class CDB_RE_ROUTING_NODE {
public:
    CDB_RE_ROUTING_NODE(const CDB_RE_ROUTING& routing, int id) : m_routing(&routing), m_id(id) {}
    int get_id() const { return m_id; }
    CDB_RE_ROUTING_PAYLOAD get_element_value() const { return m_routing->get_payload(m_id); }
    bool is_output_atom_port() const { return port_namespace() == DB_OUTPUT_PORT_TYPE_NAMESPACE; }
    bool is_input_atom_port() const { return port_namespace() == DB_INPUT_PORT_TYPE_NAMESPACE; }

private:
    uint32_t port_namespace() const
    {
        CDB_RE_ROUTING_PAYLOAD p = get_element_value();
        if (p < 0 || static_cast<std::size_t>(p) >= m_routing->get_atom_ports().size()) return YSYM_NO_NAMESPACE;
        return YSYM(m_routing->get_atom_ports().port_info[p].type).get_namespace().get_id();
    }

    const CDB_RE_ROUTING* m_routing;
    int m_id;
};

// The terminal stored for a port of the table, after checking that the
// port's type is an output (input) port type and that the two lists agree.
inline CDB_ATOM_OTERM* cdb_re_routing_get_oterm(const CDB_RE_ROUTING_ATOM_PORTS& ports, int port_id)
{
    if (!(ports.ports.size() == ports.port_info.size()))
        INTERNAL_FAIL("ports.size() == port_info.size()", FITTER_MODULE_TAG);
    if (port_id < 0 || static_cast<std::size_t>(port_id) >= ports.port_info.size())
        INTERNAL_FAIL("port_id < port_info.size()", FITTER_MODULE_TAG);
    if (!ports.port_info[port_id].is_output_atom_port())
        INTERNAL_FAIL("port_info[port_id].is_output_atom_port()", FITTER_MODULE_TAG);
    return ports.ports[port_id].oterm;
}

inline CDB_ATOM_ITERM* cdb_re_routing_get_iterm(const CDB_RE_ROUTING_ATOM_PORTS& ports, int port_id)
{
    if (!(ports.ports.size() == ports.port_info.size()))
        INTERNAL_FAIL("ports.size() == port_info.size()", FITTER_MODULE_TAG);
    if (port_id < 0 || static_cast<std::size_t>(port_id) >= ports.port_info.size())
        INTERNAL_FAIL("port_id < port_info.size()", FITTER_MODULE_TAG);
    if (!ports.port_info[port_id].is_input_atom_port())
        INTERNAL_FAIL("port_info[port_id].is_input_atom_port()", FITTER_MODULE_TAG);
    return ports.ports[port_id].iterm;
}

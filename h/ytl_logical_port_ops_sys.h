#pragma once
// Key policy of the atom netlist's logical ports (node id, port type,
// 16-bit port index) for the hash containers.
//
// The port type is defined by the netlist; the policy reads the three fields
// through CDB_ATOM_LOGICAL_PORT_FIELDS, whose default asks the port for
// node_id(), port_type_id() and port_index(). A port type with other
// accessors specialises the traits beside its definition.
#include <cstdint>

inline uint32_t cdb_atom_logical_port_hash(uint32_t node_id, uint32_t port_type, uint16_t port_index)
{
    uint32_t t = node_id + 0x100f0f1u;
    uint32_t h = t * 257u + port_type;
    return h * 257u + port_index;
}

template <class PORT>
struct CDB_ATOM_LOGICAL_PORT_FIELDS {
    static uint32_t node_id(const PORT& p) { return static_cast<uint32_t>(p.node_id()); }
    static uint32_t port_type(const PORT& p) { return static_cast<uint32_t>(p.port_type_id()); }
    static uint16_t port_index(const PORT& p) { return static_cast<uint16_t>(p.port_index()); }
};

struct CDB_ATOM_LOGICAL_PORT_OPS {
    template <class PORT>
    static uint32_t hash(const PORT& p)
    {
        using F = CDB_ATOM_LOGICAL_PORT_FIELDS<PORT>;
        return cdb_atom_logical_port_hash(F::node_id(p), F::port_type(p), F::port_index(p));
    }
    template <class PORT>
    static bool equal(const PORT& a, const PORT& b)
    {
        using F = CDB_ATOM_LOGICAL_PORT_FIELDS<PORT>;
        return F::node_id(a) == F::node_id(b) && F::port_type(a) == F::port_type(b) &&
               F::port_index(a) == F::port_index(b);
    }
};

#pragma once
// U2B2 port maps: for an atom port (a logical port), its physical ports
// (DBCM_CHIP, h/dbcm_chip.h), by map kind. A physical port's id is the
// route-graph node id of a block pin; CUT_DEV_DYGR_DBCM_UTIL turns it into
// a GID.
//
// Map kind 1 is placement-based for the ports of atoms placed in hard
// blocks (IO pads, DSP and RAM blocks, PLLs): each such port that connects
// outside its block maps to one pin of the block, from the netlist and
// the placement, whether routed or not, and the host router routes it
// through that pin. The ports of atoms in other blocks (logic blocks,
// clock controls) map, while the design has no routing yet, to the pins
// the same placement-based assignment gives them (what a router that needs
// fixed terminals routes to); once the design is routed they map to the
// pins their routing uses (an output port to the output pins its routing
// leaves through, an input port to the pins its routing arrives on), since
// the host router picks those pins freely. The
// placement part is cached and made again when the netlist or the
// placement changes. Journal: "U2B2_PORT_MAP_DB::get(PORT, TYPE, COUNT)".
#include <cstdint>
#include <string>
#include <vector>
#include "host_api.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class CDB_CHIP_DB_ENTRY;

enum U2B2_PORT_MAP_TYPE_ENUM : int {
    U2B2_PORT_MAP_TYPE_NONE = 0,
    U2B2_PORT_MAP_TYPE_ROUTING = 1,
};

// One atom port, input or output.
class HOST_API U2B2_LOGICAL_PORT {
public:
    const CDB_ATOM_ITERM* get_iterm() const { return m_iterm; }
    const CDB_ATOM_OTERM* get_oterm() const { return m_oterm; }
    // "<atom>:<port type>:<index>" with "in" or "out" before the type.
    std::string get_name() const;

private:
    friend class U2B2_LOGICAL_PORT_FACTORY;
    const CDB_ATOM_ITERM* m_iterm = nullptr;
    const CDB_ATOM_OTERM* m_oterm = nullptr;
};

class HOST_API U2B2_LOGICAL_PORT_FACTORY {
public:
    static U2B2_LOGICAL_PORT create(const CDB_ATOM_ITERM* iterm);
    static U2B2_LOGICAL_PORT create(const CDB_ATOM_OTERM* oterm);
};

// The stored port maps of one logical port: each stored value carries a
// map kind and a physical port id. A container of one value answers that
// value whatever its kind; a larger one is read value by value through
// has_type and storage_to_value.
class HOST_API U2B2_PORT_MAP_CONTAINER {
public:
    using STORAGE = uint64_t;
    static STORAGE make_storage(uint32_t physical_port, U2B2_PORT_MAP_TYPE_ENUM type)
    {
        return (static_cast<STORAGE>(static_cast<uint32_t>(type)) << 32) | physical_port;
    }
    static bool has_type(STORAGE value, U2B2_PORT_MAP_TYPE_ENUM type)
    {
        return static_cast<uint32_t>(value >> 32) == static_cast<uint32_t>(type);
    }
    static uint32_t storage_to_value(STORAGE value) { return static_cast<uint32_t>(value & 0xFFFFFFFFu); }

    std::size_t size() const { return m_storage.size(); }
    bool empty() const { return m_storage.empty(); }
    const std::vector<STORAGE>& storage() const { return m_storage; }
    void push_back(STORAGE value) { m_storage.push_back(value); }
    // The physical ports of a kind, in storage order (the single value of
    // a container of one, whatever its kind).
    std::vector<uint32_t> values(U2B2_PORT_MAP_TYPE_ENUM type) const;

private:
    std::vector<STORAGE> m_storage;
};

class HOST_API U2B2_PORT_MAP_DB {
public:
    explicit U2B2_PORT_MAP_DB(const CDB_CHIP_DB_ENTRY* entry) : m_entry(entry) {}
    // The physical port ids of a port in a map, each once: the placement
    // pin of a hard-block port, else the pins of its routing.
    std::vector<uint32_t> get(const U2B2_LOGICAL_PORT& port, U2B2_PORT_MAP_TYPE_ENUM type) const;
    // The same, as the stored container of the port.
    U2B2_PORT_MAP_CONTAINER get_container(const U2B2_LOGICAL_PORT& port, U2B2_PORT_MAP_TYPE_ENUM type) const;

private:
    const CDB_CHIP_DB_ENTRY* m_entry;
};

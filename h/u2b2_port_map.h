#pragma once
// U2B2 port maps: for an atom port (a logical port), the ids of the
// route-graph elements it is joined to. Map type 1 is the routing map:
// an output port maps to the output pins its routing leaves through, an
// input port to the input pins its routing arrives on. A port-map id is
// a route-graph node id; CUT_DEV_DYGR_DBCM_UTIL turns it into a GID.
//
// The stand-in's map is a view of the chip database entry's routing, so
// it always agrees with the routing as it stands; an unrouted port maps
// to nothing. Journal: "U2B2_PORT_MAP_DB::get(PORT, TYPE, COUNT)".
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

class HOST_API U2B2_PORT_MAP_DB {
public:
    explicit U2B2_PORT_MAP_DB(const CDB_CHIP_DB_ENTRY* entry) : m_entry(entry) {}
    // The port-map ids of a port in a map, in routing order, each once.
    std::vector<uint32_t> get(const U2B2_LOGICAL_PORT& port, U2B2_PORT_MAP_TYPE_ENUM type) const;

private:
    const CDB_CHIP_DB_ENTRY* m_entry;
};

#pragma once
// The U2B2 port-map interface: for an atom input port, the block input
// pins of the current device that a route to it may end on (port-map
// ids, route-graph node ids). It answers from the placement, not from the
// routing, so it names the pins of a port that is not routed yet; a port
// carried inside its driver's block, or on an unplaced atom, has none.
//
// get_instance makes the interface for a port-map database (null when
// there is none or no device or netlist to map); the directives are the
// host's and the stand-in takes none. The interface is a snapshot of the
// placement when it was made; the next get_instance makes it again.
// Journal: "U2B2_PORT_MAP_INTERFACE::get_instance(PORTS)", where PORTS is
// the number of input ports with pins.
#include <cstdint>
#include <map>
#include <vector>
#include "host_api.h"

class CDB_ATOM_ITERM;
class U2B2_PORT_MAP_DB;

class HOST_API U2B2_PORT_MAP_INTERFACE {
public:
    static U2B2_PORT_MAP_INTERFACE* get_instance(const U2B2_PORT_MAP_DB* db, const void* directives);
    // Destroys the instance made last (nothing when there is none).
    // Journal: "U2B2_PORT_MAP_INTERFACE::destroy_instance(HAD_ONE)".
    static void destroy_instance();
    // The candidate pins of an input port (empty: none).
    std::vector<uint32_t> get_port_ids(const CDB_ATOM_ITERM* iterm) const;

private:
    std::map<const CDB_ATOM_ITERM*, std::vector<uint32_t>> m_pins;
};

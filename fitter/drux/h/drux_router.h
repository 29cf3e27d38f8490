#pragma once
// The scripted flow's router driver: turns the placed atom netlist into the
// negotiated-congestion router's nets (one per output port whose fanout
// leaves its block, one segment per distinct input pin), routes them, and
// commits the result as the design's routing. Also routes one source
// element to listed destinations for drux_print_route, and finds a routing
// element's GID by name.
//
// Failures a design or script can reach (no route, no convergence, routing
// already present, the host not in routing-element mode, an input port in
// another block with no usable port map, a conversion the host refuses)
// end the operation with DRUX::STOP and commit nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cut_dev_dygr_dbcm_util.h"
#include "dbcm_db_manager.h"
#include "dygr_die_info.h"
#include "h/drux_nc_router_sys.h"
#include "u2b2_port_map.h"

class DRUX_ROUTER {
public:
    using NC_ROUTER = DRUX_NC_ROUTER<DYGR_ROUTE_GRAPH, COST_NODE<DYGR_ROUTE_GRAPH>>;
    using FOREST = NC_ROUTER::FOREST;

    // Takes the current environment, device and chip model, and sets the
    // environment's rebuild flag.
    DRUX_ROUTER();

    // Routes and commits the whole design.
    void route();
    // Routes `src_gid` to each destination (repeats once), printing the
    // routes with `print`. A GID that names no routing element is a STOP
    // before routing; a missing route prints the no-route line and gives
    // nothing with `print`, and is a STOP without it.
    std::optional<FOREST> route(unsigned src_gid, const std::vector<unsigned>& dst_gids, bool print);

    void populate_nc_router_netlist(const CDB_ATOM_NETLIST* netlist, NC_ROUTER::NETLIST& out) const;
    std::optional<unsigned> get_gid_for_term(const CDB_ATOM_ITERM* iterm) const;
    std::optional<unsigned> get_gid_for_term(const CDB_ATOM_OTERM* oterm) const;

    // The router with the settings both route operations use.
    static NC_ROUTER make_nc_router();

private:
    std::optional<unsigned> gid_of_port(const U2B2_LOGICAL_PORT& port) const;
    uint32_t block_gid(const CDB_ATOM_NODE* atom) const;
    std::string name_of(uint32_t gid) const;
    std::string no_route_text(const NC_ROUTER::SEGMENT& s) const;
    void check_routing_gid(uint32_t gid, const char* what) const;

    CDB_ATOM_NETLIST* m_netlist = nullptr;
    const DYGR_DIE_INFO* m_die = nullptr;
    const DYGR_PLACE_INFO* m_place_info = nullptr;
    const DYGR_ROUTE_INFO* m_route_info = nullptr;
    CDB_CHIP_DB_ENTRY* m_chip_db_entry = nullptr;
    const DBCM_CHIP_RECORD* m_chip = nullptr;
    std::shared_ptr<CUT_DEV_DYGR_DBCM_UTIL> m_dbcm_util;
    U2B2_PORT_MAP_DB* m_port_map_db = nullptr;
};

namespace DRUX {
namespace RE_UTIL {
// The GID of the routing element named `name` on the current device, or
// DEV_ILLEGAL_GLOBAL_ID.
unsigned get_re_gid(std::string name);
} // namespace RE_UTIL
} // namespace DRUX

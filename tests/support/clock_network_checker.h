#pragma once
// Counts the clock sinks of a routing and those that take the clock
// network: the element above the sink's clock pin is a clock-network
// element (a global, sector or spine clock, a clock mux) or the output pin
// of a clock source that feeds the pin straight (a clock-capable pad or a
// PLL feeding a clock control). Read from the routing forest and the route
// graph's element kinds only.
#include <cstddef>
#include "cdb_re_routing_sys.h"
#include "dygr_die_info.h"

namespace TEST {

struct CLOCK_SINKS {
    std::size_t total = 0, on_network = 0;
};

inline CLOCK_SINKS count_clock_sinks(const CDB_RE_ROUTING& routing, const DYGR_ROUTE_INFO& info)
{
    auto kind_of = [&](int id) {
        const CDB_RE_ROUTING_PAYLOAD p = id < 0 ? 0 : routing.get_payload(id);
        return cdb_re_routing_is_routing_element(p) ? info.get_dev_element_from_gid(cdb_re_routing_gid(p)) : DEV_ELEMENT_INVALID;
    };
    CLOCK_SINKS c;
    for (int n : routing.node_ids()) {
        const CDB_ATOM_ITERM* t = routing.get_iterm(n);
        if (!t || t->get_port_type() != DB_IPORT_CLK) continue;
        const int pin = routing.get_parent(n);
        if (kind_of(pin) == DEV_ELEMENT_INVALID) continue;   // carried inside a block
        ++c.total;
        switch (kind_of(routing.get_parent(pin))) {
        case DEV_ELEMENT_GCLK:
        case DEV_ELEMENT_SECTOR_CLK:
        case DEV_ELEMENT_SPINE_TAP:
        case DEV_ELEMENT_PMUX:
        case DEV_ELEMENT_TEPI_CLKMUX:
        case DEV_ELEMENT_IO_RE:
        case DEV_ELEMENT_PLL_OUT:
        case DEV_ELEMENT_CLKCTRL_OUT: ++c.on_network; break;
        default: break;
        }
    }
    return c;
}

} // namespace TEST

#pragma once
// Pipeline-register sites on a block's output pins (family 48: every LAB
// output carries one). A register waiting in no site that feeds a LUTRAM
// must end on the site nearest upstream of the LUTRAM's data pin, which
// the wires into an MLAB never carry: so the router carries it on one of
// the MLAB's own outputs, and fixes the data pin that output feeds.
#include <cstdint>
#include <functional>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"
#include "route/route_nets.h"

namespace HOST {
namespace ROUTE {

// The site of the first element carrying one, searching against the
// fan-in breadth-first from `start` (a GID), at most `depth` hops away;
// DEV_ILLEGAL_GLOBAL_ID when none is that near.
uint32_t nearest_upstream_tepi_site(const DYGR_ROUTE_INFO& info, uint32_t start, int depth);

struct OUTPUT_SITE {
    uint32_t site = DEV_ILLEGAL_GLOBAL_ID;   // placement GID of the site
    uint32_t block = DEV_ILLEGAL_GLOBAL_ID;  // the block whose output pin carries it
    uint32_t pin = 0;                        // node id of that output pin
    uint32_t data_pin = 0;                   // node id of the input pin the load takes
    const CDB_ATOM_ITERM* load = nullptr;
};

// For an unplaced pipeline register whose only load is an input of a
// placed LUTRAM: the first data pin of the LUTRAM's block (in pin order)
// whose nearest upstream site sits on an output pin of that same block,
// where `usable(site, pin node, data pin node)` agrees. False otherwise.
bool lutram_input_site(const CDB_ATOM_NODE* reg, const DYGR_DIE_INFO& die, const GRAPH& graph,
                       const std::function<bool(uint32_t, uint32_t, uint32_t)>& usable, OUTPUT_SITE& out);

} // namespace ROUTE
} // namespace HOST

#pragma once
// The independent routing checker: it reads the routing forest, the
// netlist and the die's public lookups, never the router's bookkeeping,
// and shares no code with the router (tests and the program run it after
// routing).
//
// It checks that every net of the netlist (an output port with fanouts)
// has a tree that reaches every sink and nothing else; that the first
// element under a source is an output pin of the driver's block and the
// element above each routed sink an input pin of the sink's block (a
// clock pin for a clock port, a data pin otherwise); that a sink
// hanging straight under its source sits in the driver's block or on a
// dedicated chain port; that each element under another is one of its
// route-graph fanouts; that no element is used twice, by one net or two;
// that no element is blacklisted; that only nets reaching a clock port use
// the clock network; that no wire of a tree ends without a sink; that a
// tree ends at a wire that carries a pipeline register (the register's
// output is all that leaves the wire); and that no element drives more
// core-fabric fanouts than the route information's limit for its kind
// (a carried register's branches count toward its wire's). Clock buffers and gates count as blocks like any
// other: a clock control's output pin under the source, its clock input a
// clock pin, its enable a data pin.
#include <cstddef>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_re_routing_sys.h"
#include "dygr_die_info.h"

namespace HOST {

// The problems found (empty: the routing is legal and complete); at most
// `limit` are kept, the last line then says how many more there were.
std::vector<std::string> check_routing(const CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing,
                                       const DYGR_DIE_INFO& die, std::size_t limit = 20);

} // namespace HOST

#pragma once
// The placement-based port map of hard blocks (map kind 1): every port of
// an atom placed in an IO pad, a DSP block, a RAM block or a PLL whose
// connection leaves the block is given one pin of that block, from the
// netlist and the placement alone. The router routes such a port through
// exactly that pin, and the U2B2 port map answers it, so routing reads the
// map and never the other way round.
//
// Assignment, block by block, atoms in netlist order, ports in port order:
//   - an output port with a sink outside its block takes the next free
//     output pin;
//   - a clock input takes the clock pin of its driver's net in the block
//     (the next free clock pin for a new net);
//   - any other input whose driver sits outside the block takes the data
//     pin of its driver's net in the block, or the next free one; on an IO
//     pad an output enable takes the pad's "oe" pin when it is free.
// Ports on dedicated chains, ports carried inside the block, and ports
// left over when the block's pins run out get no pin (the router then
// picks a free one, as for any core block).
//
// The same assignment is made for the other blocks (logic blocks and
// clock controls) into separate tables, which the router does not read:
// they are the pins a design without routing yet takes for those ports
// (the U2B2 port map answers them until the design is routed, and a
// router of the scripted flow routes through them). A clock control's
// clock input counts as a clock pin.
//
// The map is kept for the last netlist, placement and die it was made for
// and made again when the netlist's cookie (which every netlist and
// placement edit changes) or the die changes.
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"

class CDB_CHIP_DB_ENTRY;
class U2B2_LOGICAL_PORT;

namespace HOST {

struct U2B2_PLACEMENT_PINS {
    std::unordered_map<const CDB_ATOM_ITERM*, uint32_t> iterm_pin;   // route-graph node ids
    std::unordered_map<const CDB_ATOM_OTERM*, uint32_t> oterm_pin;
    // Whether an atom sits in a hard block (its ports are mapped here, or
    // have no pin at all).
    std::unordered_map<const CDB_ATOM_NODE*, uint32_t> hard_block_of;
    // The other blocks' ports, assigned the same way.
    std::unordered_map<const CDB_ATOM_ITERM*, uint32_t> core_iterm_pin;
    std::unordered_map<const CDB_ATOM_OTERM*, uint32_t> core_oterm_pin;
    uint64_t builds = 0;   // how many times the map was made (tests of the cache)
};

// Whether a top-level block kind is a hard block of the port map.
bool u2b2_is_hard_block(DEV_ELEMENT_ENUM element);

// The map for a netlist on a die, made again only when either changed.
const U2B2_PLACEMENT_PINS& u2b2_placement_pins(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die);

// The routing port map's answer for a port of the entry (port-map ids),
// as U2B2_PORT_MAP_DB gives it but without its journal line.
std::vector<uint32_t> u2b2_port_map_pins(const CDB_CHIP_DB_ENTRY* entry, const U2B2_LOGICAL_PORT& port);

// Brings the map of a netlist on the current device up to date (nothing
// without a netlist or device): what a U2B2 run does.
void u2b2_refresh_current(const CDB_ATOM_NETLIST* netlist);

} // namespace HOST

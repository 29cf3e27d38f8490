#pragma once
// The host's post-fit U2B2 checks: that the fitted netlist, its placement
// and its routing agree with the chip model. The stand-in checks what it
// models:
//   - the port maps against the placement and the routing: every pin a
//     port maps to is an input (output) pin of the block its atom sits in,
//     an unplaced atom maps to none, no pin is mapped for two nets, and
//     the routing of a port enters (leaves) its block only through the
//     pins its map names (a port the map gives no pin may use any);
//   - every net routed, over wires of the route graph that connect, with
//     no wire shared between nets (the host's routing checker).
// Pipeline registers, which sit on routing elements, have no port map to
// check.
//
// Journal: "U2B2_CHECK_OP::work(PROBLEMS, OK)"; fails by fault injection
// under "U2B2_CHECK_OP::work".
#include <string>
#include <vector>
#include "host_api.h"

class DBCM_BUNDLE;
class CDB_CHIP_DB_ENTRY;

class HOST_API U2B2_CHECK_OP {
public:
    explicit U2B2_CHECK_OP(DBCM_BUNDLE* bundle) : m_bundle(bundle) {}
    // True when the entry's netlist and routing pass.
    bool work(CDB_CHIP_DB_ENTRY* entry);
    // What the last work() found wrong.
    const std::vector<std::string>& get_problems() const { return m_problems; }

private:
    DBCM_BUNDLE* m_bundle;
    std::vector<std::string> m_problems;
};

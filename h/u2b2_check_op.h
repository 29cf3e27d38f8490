#pragma once
// The host's post-fit U2B2 checks: that the fitted netlist, its placement
// and its routing agree with the chip model. The stand-in checks what it
// models: every net routed, over wires of the route graph that connect,
// with no wire shared between nets (the host's routing checker).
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

#pragma once
// The host's incremental router (MORWEN): connection requests with their
// delay budgets, routed later in one pass. Requests name a source output
// term and arcs to sink input terms; the budgets bound each arc's delay.
#include <cstdint>
#include <limits>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

namespace MORWEN {

// The minimum and maximum delay (ps) a route must meet for one port;
// INT32_MAX in either means no bound.
struct DELAY_BUDGET {
    static constexpr int32_t NO_BOUND = std::numeric_limits<int32_t>::max();
    int32_t min_delay = NO_BOUND;
    int32_t max_delay = NO_BOUND;

    DELAY_BUDGET() = default;
    DELAY_BUDGET(int32_t min_ps, int32_t max_ps) : min_delay(min_ps), max_delay(max_ps) {}
    bool operator==(const DELAY_BUDGET& o) const { return min_delay == o.min_delay && max_delay == o.max_delay; }
    bool operator!=(const DELAY_BUDGET& o) const { return !(*this == o); }
};

// One arc of a connection request: the sink and two fields the router
// interprets (the convenience request passes -1 and 0).
struct CONNECTION_ARC {
    const CDB_ATOM_ITERM* sink = nullptr;
    int32_t field_a = -1;
    uint32_t field_b = 0;
};

class HOST_API INCREMENTAL_ROUTER {
public:
    struct REQUEST {
        const CDB_ATOM_OTERM* source;
        std::vector<CONNECTION_ARC> arcs;
        std::vector<DELAY_BUDGET> budgets;
    };

    INCREMENTAL_ROUTER();
    ~INCREMENTAL_ROUTER();
    INCREMENTAL_ROUTER(const INCREMENTAL_ROUTER&) = delete;
    INCREMENTAL_ROUTER& operator=(const INCREMENTAL_ROUTER&) = delete;

    // Queues a request; answers 1 when it was taken, 0 when the source or
    // a sink is missing or the sink is not in the source's fanout.
    int add_connection(const CDB_ATOM_OTERM* source, const std::vector<CONNECTION_ARC>& arcs,
                       const std::vector<DELAY_BUDGET>& budgets);
    // One arc to one sink with no budget.
    int add_connection(const CDB_ATOM_OTERM* source, const CDB_ATOM_ITERM* sink)
    {
        std::vector<CONNECTION_ARC> arcs{CONNECTION_ARC{sink, -1, 0}};
        std::vector<DELAY_BUDGET> budgets;
        return add_connection(source, arcs, budgets);
    }

    const std::vector<REQUEST>& get_requests() const { return m_requests; }

private:
    std::vector<REQUEST> m_requests;
};

} // namespace MORWEN

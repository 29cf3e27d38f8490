// The incremental router's request queue. Routing the queued requests comes
// with the router facade; here a request is checked and kept.
#include "morwen_incremental_router_sys.h"

#include "gen/host_journal.h"

namespace MORWEN {

INCREMENTAL_ROUTER::INCREMENTAL_ROUTER() = default;
INCREMENTAL_ROUTER::~INCREMENTAL_ROUTER() = default;

int INCREMENTAL_ROUTER::add_connection(const CDB_ATOM_OTERM* source, const std::vector<CONNECTION_ARC>& arcs,
                                       const std::vector<DELAY_BUDGET>& budgets)
{
    HOST::journal("MORWEN::INCREMENTAL_ROUTER::add_connection", source ? source->get_string_hpath() : std::string("null"),
                  arcs.size(), budgets.size());
    bool ok = source != nullptr && !arcs.empty();
    for (const CONNECTION_ARC& a : arcs)
        if (a.sink == nullptr || (a.sink->get_source(CDB_TRAVERSE::LOCAL) != source &&
                                  a.sink->get_source(CDB_TRAVERSE::FLATTEN) != source))
            ok = false;
    if (!HOST::verdict("MORWEN::INCREMENTAL_ROUTER::add_connection", ok)) return 0;
    m_requests.push_back(REQUEST{source, arcs, budgets});
    return 1;
}

} // namespace MORWEN

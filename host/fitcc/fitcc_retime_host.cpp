// The retimer's side of the timing utility (the retimer-mode scope and the
// preparation for retiming) and the design's disconnection of one input
// from its driver and connection of an input to a driver.
#include "fitcc/fitcc_retime_host.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc/fitcc_tdb_build_input.h"
#include "fitcc_tdc_retimer_mode.h"
#include "gen/host_journal.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"

namespace {

// Counts the FITCC_TDC_RETIMER_MODE objects alive now, so scopes may nest: with two open the depth
// is 2, and destroying the inner one leaves 1, which still counts as active.
int s_retimer_mode_depth = 0;

} // namespace

FITCC_TDC_RETIMER_MODE::FITCC_TDC_RETIMER_MODE()
{
    HOST::journal("FITCC_TDC_RETIMER_MODE::begin");
    ++s_retimer_mode_depth;
}

FITCC_TDC_RETIMER_MODE::~FITCC_TDC_RETIMER_MODE()
{
    --s_retimer_mode_depth;
    HOST::journal("FITCC_TDC_RETIMER_MODE::end");
}

bool FITCC_TDC_RETIMER_MODE::is_active() { return s_retimer_mode_depth > 0; }

void HOST::tdc_retimer_mode_after_request(FITCC_ENV& env, int request_type)
{
    if (!FITCC_TDC_RETIMER_MODE::is_active()) return;
    CDB_ATOM_NETLIST* netlist = env.get_atom_netlist();
    if (!netlist) return;
    TDB_MANAGER& manager = HOST::tdb_manager();
    TDB_NETLIST* tdb = manager.get_tdb_netlist();
    // A timing netlist can be kept only if it is already in retimer mode and was built from this
    // same atom netlist; the manager's current one may belong to another.
    const bool reusable = tdb && tdb->is_retimer_mode() && manager.get_build_input().netlist == netlist;
    // Type 2 is the one request that may keep a reusable timing netlist; other types rebuild even
    // when it matches.
    if (request_type != 2 || !reusable) tdb = manager.build_tdb_netlist(HOST::tdb_build_input_of_env(env, netlist));
    // Marking the netlist here is what lets a later type 2 request pass the reuse test above.
    if (tdb) tdb->set_retimer_mode(true);
}

void FITCC_TDC_UTILITY::prepare_for_retiming() { HOST::journal("FITCC_TDC_UTILITY::prepare_for_retiming"); }

bool FITCC_DESIGN::break_connection_between_iterm_and_oterm(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm)
{
    const CDB_ATOM_NODE* sink = iterm ? iterm->get_my_node() : nullptr;
    const CDB_ATOM_NODE* source = oterm ? oterm->get_my_node() : nullptr;
    HOST::journal("FITCC_DESIGN::break_connection_between_iterm_and_oterm", sink ? sink->get_id() : 0u,
                  source ? source->get_id() : 0u);
    if (!sink || !source) return false;
    // It is enough that one of the two traversals, local or flattened, gives this oterm as the
    // source.
    const bool driven = iterm->get_source(CDB_TRAVERSE::LOCAL) == oterm || iterm->get_source(CDB_TRAVERSE::FLATTEN) == oterm;
    if (!HOST::verdict("FITCC_DESIGN::break_connection_between_iterm_and_oterm", driven && sink->is_modifiable()))
        return false;
    CDB_ATOM_MUTATOR::disconnect(iterm);
    return true;
}

bool FITCC_DESIGN::insert_fanout(CDB_ATOM_ITERM* iterm, CDB_ATOM_OTERM* oterm)
{
    CDB_ATOM_NODE* sink = iterm ? iterm->get_my_node() : nullptr;
    CDB_ATOM_NODE* source = oterm ? oterm->get_my_node() : nullptr;
    HOST::journal("FITCC_DESIGN::insert_fanout", sink ? sink->get_id() : 0u, source ? source->get_id() : 0u);
    if (!sink || !source) return false;
    // The input must have no local source yet, so a driven one has to be disconnected first. Both
    // atoms must sit in the same netlist and the sink must be modifiable; the source is not tested
    // for that.
    const bool ok = iterm->get_source(CDB_TRAVERSE::LOCAL) == nullptr && sink->get_parent_netlist() == source->get_parent_netlist() &&
                    sink->is_modifiable();
    if (!HOST::verdict("FITCC_DESIGN::insert_fanout", ok)) return false;
    oterm->insert_fanout(iterm);
    return true;
}

// The timing accessories: prepare, annotate and release runs on the timing
// netlist of TDB_MANAGER.
#include "tdc_accessories.h"
#include "cmp_facade.h"
#include "gen/host_journal.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "sta_analysis.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"

namespace {

// The host's accessories: timing-analyser commands run in the host's
// interpreter, where the analyser's commands are bound.
class HOST_TDC_ACCESSORIES : public TDC_ACCESSORIES {
public:
    void run_sta_tcl_cmd(const std::string& command) override
    {
        HOST::journal("TDC_ACCESSORIES::run_sta_tcl_cmd", command);
        Tcl_Interp* interp = HOST::ktcl_interpreter();
        if (interp == nullptr) interp = HOST::ktcl_create_interpreter();
        // A failing command prints its error; the caller goes on.
        if (interp != nullptr) ktcl_tcl_eval(interp, command, true);
    }
    bool runs_sta_tcl_cmd() const override { return true; }
};

} // namespace

TDC_ACCESSORIES* tdc_get_accessories()
{
    static HOST_TDC_ACCESSORIES s_accessories;
    HOST::journal("tdc_get_accessories");
    return &s_accessories;
}

void TDC_ACCESSORIES::checkpoint(const std::string& label, bool flag)
{
    HOST::journal("TDC_ACCESSORIES::checkpoint", label, flag);
    m_checkpoints.push_back(label);
}

bool TDC_ACCESSORIES::prepare()
{
    const bool ok = HOST::verdict("TDC_ACCESSORIES::prepare", HOST::tdb_manager().get_tdb_netlist() != nullptr);
    HOST::journal("TDC_ACCESSORIES::prepare", ok);
    m_prepared = ok;
    return ok;
}

bool TDC_ACCESSORIES::run_delay_annotation(int mode, const TDC_DELAY_ANNOTATION_OPTIONS& options, bool flag)
{
    bool ok = m_prepared && HOST::tdb_manager().get_tdb_netlist() != nullptr;
    if (ok && options.m_annotate_interconnect) ok = HOST::tdb_manager().reannotate_interconnect_delays();
    ok = HOST::verdict("TDC_ACCESSORIES::run_delay_annotation", ok);
    HOST::journal("TDC_ACCESSORIES::run_delay_annotation", mode, options.m_annotate_interconnect,
                  options.m_annotate_cells, options.m_incremental, options.m_router_mode, flag, ok);
    if (ok) ++m_annotations;
    return ok;
}

void TDC_ACCESSORIES::release()
{
    HOST::journal("TDC_ACCESSORIES::release", m_prepared);
    m_prepared = false;
}

bool TDC_ACCESSORIES::has_tdb_netlist_loaded() const
{
    HOST::journal("TDC_ACCESSORIES::has_tdb_netlist_loaded");
    return HOST::answer("TDC_ACCESSORIES::has_tdb_netlist_loaded", HOST::tdb_manager().is_tdb_netlist_in_memory());
}

TDB_NETLIST* TDC_ACCESSORIES::get_tdb_netlist() const { return HOST::tdb_manager().get_tdb_netlist(); }

void TDC_ACCESSORIES::delete_wta_utility_nodes_and_assignments()
{
    HOST::journal("TDC_ACCESSORIES::delete_wta_utility_nodes_and_assignments");
}

void TDC_ACCESSORIES::begin_tcl_reporting(const CMP_FACADE* cmp)
{
    HOST::journal("TDC_ACCESSORIES::begin_tcl_reporting", cmp ? cmp->get_revision_name() : std::string("null"));
    m_reporting_revision = cmp ? cmp->get_revision_name() : std::string();
    if (HOST::tdb_manager().is_tdb_netlist_in_memory() && !sta_is_timing_up_to_date()) sta_full_update_timing(false);
}

bool TDC_ACCESSORIES::report_fmax_summary(const std::string& title, bool flag)
{
    const bool loaded = HOST::tdb_manager().is_tdb_netlist_in_memory();
    HOST::journal("TDC_ACCESSORIES::report_fmax_summary", title, flag, loaded);
    if (loaded && !sta_is_timing_up_to_date()) sta_full_update_timing(false);
    return loaded;
}

void TDC_ACCESSORIES::end_tcl_reporting(const CMP_FACADE* cmp)
{
    HOST::journal("TDC_ACCESSORIES::end_tcl_reporting", cmp ? cmp->get_revision_name() : std::string("null"));
    m_reporting_revision.clear();
}

void TDC_ACCESSORIES::reset()
{
    m_options = TDC_DELAY_ANNOTATION_OPTIONS();
    m_prepared = false;
    m_annotations = 0;
    m_checkpoints.clear();
    m_reporting_revision.clear();
    m_marked_edges.clear();
    m_rtm.reset();
    m_analysis_params = TDC_ANALYSIS_PARAMS();
    m_report_analysis.clear();
}

void TDC_ACCESSORIES::setup_rtm_utility()
{
    const bool loaded = HOST::tdb_manager().get_tdb_netlist() != nullptr;
    if (loaded && !m_rtm) m_rtm = std::make_shared<TDC_RTM_UTILITY>();
    HOST::journal("TDC_ACCESSORIES::setup_rtm_utility", m_rtm != nullptr);
}

void TDC_ACCESSORIES::drop_rtm_utility()
{
    HOST::journal("TDC_ACCESSORIES::drop_rtm_utility", m_rtm != nullptr);
    if (m_rtm && m_rtm->is_prepared()) m_rtm->release(true, false);
    m_rtm.reset();
}

bool TDC_ACCESSORIES::run_analysis(int mode, const TDC_ANALYSIS_PARAMS& params, bool flag)
{
    bool ok = HOST::tdb_manager().get_tdb_netlist() != nullptr;
    ok = HOST::verdict("TDC_ACCESSORIES::run_analysis", ok);
    HOST::journal("TDC_ACCESSORIES::run_analysis", mode, params.m_retimer_aware, params.m_hold, params.m_incremental,
                  flag, ok);
    return ok && sta_perform_quick_timing_analysis(params.m_hold);
}

void TDC_ACCESSORIES::begin_analysis_report()
{
    HOST::journal("TDC_ACCESSORIES::begin_analysis_report");
    if (HOST::tdb_manager().is_tdb_netlist_in_memory() && !sta_is_timing_up_to_date()) sta_full_update_timing(false);
}

void TDC_ACCESSORIES::name_analysis_report(const std::string& analysis, int flags)
{
    HOST::journal("TDC_ACCESSORIES::name_analysis_report", analysis, flags);
    m_report_analysis = analysis;
}

void TDC_RTM_UTILITY::prepare()
{
    HOST::journal("TDC_RTM_UTILITY::prepare");
    m_prepared = true;
    m_balanced = false;
}

void TDC_RTM_UTILITY::balance_slacks()
{
    HOST::journal("TDC_RTM_UTILITY::balance_slacks");
    m_balanced = true;
}

void TDC_RTM_UTILITY::finalize_preparation() { HOST::journal("TDC_RTM_UTILITY::finalize_preparation"); }

void TDC_RTM_UTILITY::release(bool flush, bool keep_results)
{
    HOST::journal("TDC_RTM_UTILITY::release", flush, keep_results);
    m_prepared = false;
    m_balanced = false;
}

TDB_NETLIST* TDC_ACCESSORIES::get_current_netlist() const { return HOST::tdb_manager().get_tdb_netlist(); }

bool TDC_ACCESSORIES::is_ready_for_edge_registration() const
{
    const bool ready = HOST::answer("TDC_ACCESSORIES::is_ready_for_edge_registration",
                                    HOST::tdb_manager().is_tdb_netlist_in_memory());
    HOST::journal("TDC_ACCESSORIES::is_ready_for_edge_registration", ready);
    return ready;
}

void TDC_ACCESSORIES::prepare_edge_registration()
{
    HOST::journal("TDC_ACCESSORIES::prepare_edge_registration", static_cast<int>(m_marked_edges.size()));
    m_marked_edges.clear();
}

void TDC_ACCESSORIES::register_edges_for_update(const std::vector<TDB_EDGE*>& edges)
{
    HOST::journal("TDC_ACCESSORIES::register_edges_for_update", static_cast<int>(edges.size()));
    for (const TDB_EDGE* e : edges)
        if (e) m_marked_edges.push_back(e->get_id());
}

bool TDC_CLOCK_UTIL::is_clock_node(const TDB_NODE* node) const
{
    const TDB_NETLIST* nl = HOST::tdb_manager().get_tdb_netlist();
    if (!node || !nl) return false;
    if (node->get_flags() & TDB_NODE_FLAG_CLOCK_SOURCE) return true;
    for (const TDB_EDGE* e = nl->get_edge(node->get_first_incoming_edge()); e; e = nl->get_edge(e->get_next_incoming_edge()))
        if (e->is_clock_network()) return true;
    for (const TDB_EDGE* e = nl->get_edge(node->get_first_outgoing_edge()); e; e = nl->get_edge(e->get_next_outgoing_edge())) {
        if (e->is_clock_network()) return true;
        const TDB_NODE* dst = e->get_dst_node(nl);
        if (e->is_cell_arc() && dst && (dst->get_flags() & TDB_NODE_FLAG_CLOCK_SOURCE)) return true;
    }
    return false;
}

const TDC_CLOCK_UTIL* tdc_get_clock_util()
{
    static const TDC_CLOCK_UTIL s_util;
    HOST::journal("tdc_get_clock_util");
    return &s_util;
}

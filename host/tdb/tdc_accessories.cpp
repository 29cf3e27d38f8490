// The timing accessories: prepare, annotate and release runs on the timing
// netlist of TDB_MANAGER.
#include "tdc_accessories.h"
#include "cmp_facade.h"
#include "gen/host_journal.h"
#include "sta_analysis.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"

TDC_ACCESSORIES* tdc_get_accessories()
{
    static TDC_ACCESSORIES s_accessories;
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
}

// The timing accessories: prepare, annotate and release runs on the timing
// netlist of TDB_MANAGER.
#include "tdc_accessories.h"
#include "gen/host_journal.h"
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

void TDC_ACCESSORIES::reset()
{
    m_options = TDC_DELAY_ANNOTATION_OPTIONS();
    m_prepared = false;
    m_annotations = 0;
    m_checkpoints.clear();
}

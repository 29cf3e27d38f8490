// The delay annotator and the timing-model loads.
#include <unordered_set>
#include "fdi_timing_model.h"
#include "gen/host_journal.h"
#include "pti_delay_annotator.h"
#include "tdb/tdb_build.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"

PTI_DELAY_ANNOTATOR::PTI_DELAY_ANNOTATOR(const void* cmp, bool flag)
{
    (void)cmp;
    HOST::journal("PTI_DELAY_ANNOTATOR::PTI_DELAY_ANNOTATOR", flag);
}

bool PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms(const std::vector<CDB_ATOM_NODE*>& atoms,
                                                    const std::vector<CDB_ATOM_NODE*>& more_atoms,
                                                    const std::vector<uint32_t>& atom_ids,
                                                    const std::vector<CDB_ATOM_ITERM*>& iterms,
                                                    const std::vector<CDB_ATOM_OTERM*>& oterms, int* num_edges)
{
    // The output ports are named: they say which connections the caller
    // found changed.
    std::string named;
    for (const CDB_ATOM_OTERM* t : oterms) named += (named.empty() ? "" : " ") + (t ? t->get_string_hpath() : std::string("null"));
    if (oterms.empty())
        HOST::journal("PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms", atoms.size(), more_atoms.size(), atom_ids.size(),
                      iterms.size(), oterms.size());
    else
        HOST::journal("PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms", atoms.size(), more_atoms.size(), atom_ids.size(),
                      iterms.size(), oterms.size(), "{" + named + "}");
    if (num_edges) *num_edges = 0;
    TDB_MANAGER& m = HOST::tdb_manager();
    TDB_NETLIST* nl = m.get_tdb_netlist();
    if (!HOST::verdict("PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms", nl != nullptr)) return false;
    std::unordered_set<uint32_t> ids(atom_ids.begin(), atom_ids.end());
    for (const CDB_ATOM_NODE* a : atoms) ids.insert(a->get_id());
    for (const CDB_ATOM_NODE* a : more_atoms) ids.insert(a->get_id());
    std::unordered_set<int32_t> nodes;
    for (const CDB_ATOM_ITERM* t : iterms)
        if (const TDB_NODE* n = nl->get_tdb_node_from_iterm(t)) nodes.insert(n->get_id());
    for (const CDB_ATOM_OTERM* t : oterms)
        if (const TDB_NODE* n = nl->get_tdb_node_from_oterm(t)) nodes.insert(n->get_id());
    for (int32_t id = 0; id < nl->get_node_count(); ++id)
        if (const TDB_NODE* n = nl->get_node(id))
            if (ids.count(n->get_atom_id())) nodes.insert(id);
    std::vector<int32_t> edges;
    for (int32_t id = 0; id < nl->get_edge_count(); ++id)
        if (const TDB_EDGE* e = nl->get_edge(id))
            if (nodes.count(e->get_src_node_id()) || nodes.count(e->get_dst_node_id())) edges.push_back(id);
    for (const auto& c : nl->get_corner_manager()->get_corners()) HOST::tdb_annotate_edges(*nl, m.get_build_input(), *c, edges);
    if (num_edges) *num_edges = static_cast<int>(edges.size());
    return true;
}

bool PTI_DELAY_ANNOTATOR::is_unload_all_models_allowed() const
{
    HOST::journal("PTI_DELAY_ANNOTATOR::is_unload_all_models_allowed");
    return HOST::answer("PTI_DELAY_ANNOTATOR::is_unload_all_models_allowed", true);
}

void PTI_DELAY_ANNOTATOR::unload_all_models(bool flag) { HOST::journal("PTI_DELAY_ANNOTATOR::unload_all_models", flag); }

void PTI_DELAY_ANNOTATOR::force_unload_all_models(bool flag)
{
    HOST::journal("PTI_DELAY_ANNOTATOR::force_unload_all_models", flag);
}

namespace {
int s_async_loads = 0;
}

bool FDI_TIMING_MODEL::get_timing_model_async(DEV_DEVICE_ENUM device, int model_set, DEV_TIMING_MODEL_ENUM model, bool a, bool b)
{
    HOST::journal("FDI_TIMING_MODEL::get_timing_model_async", static_cast<int>(device), model_set, static_cast<int>(model), a, b);
    if (!HOST::verdict("FDI_TIMING_MODEL::get_timing_model_async", true)) return false;
    ++s_async_loads;
    return true;
}

void FDI_TIMING_MODEL::preload_persistant_default_timing_model()
{
    HOST::journal("FDI_TIMING_MODEL::preload_persistant_default_timing_model");
}

void FDI_TIMING_MODEL::fdi_allow_timing_model_unload(int a, uint32_t mask, int b, bool c, bool d)
{
    HOST::journal("FDI_TIMING_MODEL::fdi_allow_timing_model_unload", a, mask, b, c, d);
}

int FDI_TIMING_MODEL::get_num_async_loads() { return s_async_loads; }

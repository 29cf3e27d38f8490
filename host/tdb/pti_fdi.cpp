// The delay annotator and the timing-model loads.
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_set>
#include "dev_device.h"
#include "fdi_timing_model.h"
#include "tdb_delay_model.h"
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

// Picks the existing edges that touch the given atoms or ports and has their delays annotated
// again. Atoms and ports are first turned into one set of node ids, then the edges are scanned
// against that set. Without a netlist it returns false.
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
    // Zeroed before the netlist test, so a caller that gets false still reads a count of 0.
    if (num_edges) *num_edges = 0;
    TDB_MANAGER& m = HOST::tdb_manager();
    TDB_NETLIST* nl = m.get_tdb_netlist();
    if (!HOST::verdict("PTI_DELAY_ANNOTATOR::rebuild_netlist_for_atoms", nl != nullptr)) return false;
    std::unordered_set<uint32_t> ids(atom_ids.begin(), atom_ids.end());
    // Entries of both atom lists are dereferenced here, so they must not be null.
    for (const CDB_ATOM_NODE* a : atoms) ids.insert(a->get_id());
    for (const CDB_ATOM_NODE* a : more_atoms) ids.insert(a->get_id());
    // A set, because a port's node may also belong to a listed atom; it must count once.
    std::unordered_set<int32_t> nodes;
    for (const CDB_ATOM_ITERM* t : iterms)
        if (const TDB_NODE* n = nl->get_tdb_node_from_iterm(t)) nodes.insert(n->get_id());
    for (const CDB_ATOM_OTERM* t : oterms)
        if (const TDB_NODE* n = nl->get_tdb_node_from_oterm(t)) nodes.insert(n->get_id());
    // Ids can have gaps, so each lookup is tested before use.
    for (int32_t id = 0; id < nl->get_node_count(); ++id)
        if (const TDB_NODE* n = nl->get_node(id))
            if (ids.count(n->get_atom_id())) nodes.insert(id);
    std::vector<int32_t> edges;
    // One touched end is enough, and an edge is taken once even if both ends match. With nodes
    // {4}, edges 2->4 and 4->7 are taken and 2->7 is not.
    for (int32_t id = 0; id < nl->get_edge_count(); ++id)
        if (const TDB_EDGE* e = nl->get_edge(id))
            if (nodes.count(e->get_src_node_id()) || nodes.count(e->get_dst_node_id())) edges.push_back(id);
    for (const auto& c : nl->get_corner_manager()->get_corners()) HOST::tdb_annotate_edges(*nl, m.get_build_input(), *c, edges);
    // Counts edges, not edge and corner pairs: 5 edges annotated in 3 corners report 5.
    if (num_edges) *num_edges = static_cast<int>(edges.size());
    return true;
}

bool PTI_DELAY_ANNOTATOR::is_unload_all_models_allowed() const
{
    HOST::journal("PTI_DELAY_ANNOTATOR::is_unload_all_models_allowed");
    return HOST::answer("PTI_DELAY_ANNOTATOR::is_unload_all_models_allowed", true);
}

// Journals the call; the models cached by get_timing_model stay in their map.
void PTI_DELAY_ANNOTATOR::unload_all_models(bool flag) { HOST::journal("PTI_DELAY_ANNOTATOR::unload_all_models", flag); }

void PTI_DELAY_ANNOTATOR::force_unload_all_models(bool flag)
{
    HOST::journal("PTI_DELAY_ANNOTATOR::force_unload_all_models", flag);
}

namespace {
int s_async_loads = 0;
}

// Counts an accepted request and builds no model; get_timing_model does that when it is called. A
// failing verdict leaves the count as it was.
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

// ---- the device timing model of a device ---------------------------------------
namespace {

// The stand-in's model: the cell delays of the host's delay model for the
// device's family and speed grade at the corner of the timing-model set.
// The LUTs of a LAB and of an MLAB are alike, and a fractured LUT's inputs
// are as fast as the same inputs of the whole LUT.
class STANDIN_FDI_TIMING_MODEL : public FDI_TIMING_MODEL {
public:
    explicit STANDIN_FDI_TIMING_MODEL(const TDB_TIMING_MODEL& model) : m_model(model) {}

    // Turns the delay model's picoseconds into seconds, so 250 ps becomes 2.5e-10. A kind that is
    // no LUT input, or a LAB kind out of range, returns the default-constructed delay.
    FDI_CELL_DELAY get_cell_delay(int kind, int lab_kind) const override
    {
        FDI_CELL_DELAY d;
        const int input = lut_input(kind);
        int32_t ps[4] = {0, 0, 0, 0};
        // The test for a negative input stands before the lookup, so the -1 of lut_input never
        // reaches the delay model.
        if (lab_kind < FDI_LAB_KIND_ALL || lab_kind > FDI_LAB_KIND_MLAB || input < 0 ||
            !tdb_get_lut_input_delay(input, m_model, ps))
            return d;
        // A LUT passes either edge to either edge; the slower maximum is
        // the rise, the fall the other.
        d.rise_rise = d.fall_rise = static_cast<float>(ps[0]) * 1.0e-12f;
        d.rise_fall = d.fall_fall = static_cast<float>(ps[1]) * 1.0e-12f;
        return d;
    }

private:
    // Gives the same index to an input of the whole and of the fractured LUT. The fractured one
    // has no F input here, so index 5 has a single case.
    static int lut_input(int kind)
    {
        switch (kind) {
        case FDI_CELL_DELAY_6LUT_A: case FDI_CELL_DELAY_5LUT_A: return 0;
        case FDI_CELL_DELAY_6LUT_B: case FDI_CELL_DELAY_5LUT_B: return 1;
        case FDI_CELL_DELAY_6LUT_C: case FDI_CELL_DELAY_5LUT_C: return 2;
        case FDI_CELL_DELAY_6LUT_D: case FDI_CELL_DELAY_5LUT_D: return 3;
        case FDI_CELL_DELAY_6LUT_E: case FDI_CELL_DELAY_5LUT_E: return 4;
        case FDI_CELL_DELAY_6LUT_F: return 5;
        default: return -1;
        }
    }

    TDB_TIMING_MODEL m_model;
};

} // namespace

// Returns one shared model per device, set and model number. The first request sets loaded, a
// repeated one sets cached, and a refused one returns null with both flags false.
std::shared_ptr<FDI_TIMING_MODEL> FDI_TIMING_MODEL::get_timing_model(DEV_DEVICE_ENUM device, int model_set,
                                                                     DEV_TIMING_MODEL_ENUM model, bool* loaded, bool* cached,
                                                                     bool a, bool b, bool c)
{
    HOST::journal("FDI_TIMING_MODEL::get_timing_model", static_cast<int>(device), model_set, static_cast<int>(model), a, b, c);
    if (loaded) *loaded = false;
    if (cached) *cached = false;
    // A stand-in device is named by its part.
    const DEV_PART_ENUM part = static_cast<DEV_PART_ENUM>(device);
    // Tested before the map is touched, so a refused device leaves no empty entry behind.
    if (HOST::injected("FDI_TIMING_MODEL::get_timing_model") || !dstr_is_valid_dev_part_enum(part)) return nullptr;
    static std::mutex s_lock;
    static std::map<std::tuple<int, int, int>, std::shared_ptr<FDI_TIMING_MODEL>> s_models;
    // Held until the model is stored, so two threads asking for the same key cannot both build it.
    std::lock_guard<std::mutex> hold(s_lock);
    // A reference into the map: a new key starts as a null pointer, and the assignment below fills
    // the entry itself.
    std::shared_ptr<FDI_TIMING_MODEL>& m = s_models[std::make_tuple(static_cast<int>(device), model_set, static_cast<int>(model))];
    if (m) {
        if (cached) *cached = true;
        return m;
    }
    // Set 1 is the fast model and any other number the slow one. The key keeps the raw number, so
    // sets 0 and 2 get separate entries.
    const int kind = model_set == 1 ? DAT_TIMING_MODEL_FAST : DAT_TIMING_MODEL_SLOW;
    m = std::make_shared<STANDIN_FDI_TIMING_MODEL>(TDB_TIMING_MODEL(DEV_PART_MANAGER::get_family_of(part),
                                                                    DEV_PART_MANAGER::get_speed_of(part), kind, model));
    if (loaded) *loaded = true;
    return m;
}

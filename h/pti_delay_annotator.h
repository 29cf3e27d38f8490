#pragma once
// The delay annotator: recomputes the delays of the timing netlist where
// atoms changed (placement or routing moved), at every loaded corner.
// The stand-in's delay models are small tables that stay loaded, so the
// unload calls only record that they were made.
#include <cstdint>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class HOST_API PTI_DELAY_ANNOTATOR {
public:
    PTI_DELAY_ANNOTATOR(const void* cmp, bool flag);
    // Recomputes the delay of every edge at a listed atom (both lists), an
    // atom with a listed id, or a listed term. False without a timing
    // netlist. Answers through `num_edges` (when given) how many edges
    // were recomputed.
    bool rebuild_netlist_for_atoms(const std::vector<CDB_ATOM_NODE*>& atoms, const std::vector<CDB_ATOM_NODE*>& more_atoms,
                                   const std::vector<uint32_t>& atom_ids, const std::vector<CDB_ATOM_ITERM*>& iterms,
                                   const std::vector<CDB_ATOM_OTERM*>& oterms, int* num_edges = nullptr);
    bool is_unload_all_models_allowed() const;
    void unload_all_models(bool flag);
    static void force_unload_all_models(bool flag);
};

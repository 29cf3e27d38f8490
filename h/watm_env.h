#pragma once
// The resynthesis engine's environment on an atom netlist: statistics of
// the netlist, and a small timing-driven re-mapping of its combinational
// cells.
//
// Start here: export_netlist hands the engine the timing utility and the
// fit information (which atoms it must not touch, skews, locations);
// resynthesize(type) plans the changes without editing anything; and
// import_netlist makes them through the modification utility and reports
// the atoms it created, the atoms left for the caller to delete (their
// fanouts moved away; the caller deletes them) and the atoms whose inputs
// it changed. The changes keep the netlist's function:
//   - every mapping removes wire cells: a combinational cell whose only
//     connected input passes through unchanged (buffer mask, no
//     inversion, no carry) hands its fanouts to that input's source;
//   - with area recovery (WATM_MAP_WITH_AREA_RECOVERY and WATM_FSYN_RESYN)
//     a cell whose combinational output feeds one other combinational
//     cell only is merged with it when the merged function has at most
//     CDB_LUTMASK::max_num_inputs inputs: a new cell computes it and takes
//     the fanouts of the second; both old cells are left to delete.
// Atoms marked don't-touch in the fit information are never changed,
// moved from or rewired; neither are atoms of a netlist that may not
// change. One resynthesize call plans each atom into one change at most;
// a further call (the next iteration) goes on from the result.
//
// Journal: "WATM_ENV::WATM_ENV(netlist|null)",
// "WATM_ENV::report_stats(TITLE, ATOMS)",
// "WATM_ENV::export_netlist(tdc|null, RECORDS)",
// "WATM_ENV::resynthesize(TYPE, ok)" (fails by fault injection under its
// name, planning nothing) and
// "WATM_ENV::import_netlist(INSERTED, DELETED, CHANGED)".
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>
#include "host_api.h"
#include "ytl_hash_lite_sys.h"

class CMP_FACADE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class AMM_ATOM_MOD_UTILITY;
class FITCC_TDC_UTILITY;
class PTI_DEM;

// What the caller tells the engine of one atom.
struct WATM_FIT_INFO {
    bool dont_touch = false;
    int32_t skew = 0; // clock skew, timing-netlist delay unit
    float x = -1.0f;
    float y = -1.0f;
};
using WATM_FIT_INFO_TABLE = YTL_HASH_LITE<CDB_ATOM_NODE*, WATM_FIT_INFO>;

enum WATM_RESYN_TYPE : int {
    WATM_MAP_WITH_AREA_RECOVERY = 0,
    WATM_MAP_FOR_TIMING = 1,
    WATM_FSYN_RESYN = 2,
};

class HOST_API WATM_ENV {
public:
    // Any pointer may be null; the environment borrows them. Without a
    // netlist or a modification utility nothing is ever changed.
    WATM_ENV(CMP_FACADE* cmp, CDB_ATOM_NETLIST* netlist, AMM_ATOM_MOD_UTILITY* amu, PTI_DEM* delay_model);
    ~WATM_ENV();
    WATM_ENV(const WATM_ENV&) = delete;
    WATM_ENV& operator=(const WATM_ENV&) = delete;

    // Counts the netlist's atoms (black boxes' contents included) by kind,
    // writes one debug line per kind under the title, and keeps the counts.
    void report_stats(const std::string& title);
    // The counts of the last report, by kind name.
    const std::map<std::string, std::size_t>& get_last_stats() const { return m_stats; }

    // Takes the timing utility (may be null) and the atoms' fit
    // information for the next resynthesize; drops an earlier plan.
    void export_netlist(FITCC_TDC_UTILITY* tdc, const WATM_FIT_INFO_TABLE& fit);
    // Plans the changes of one mapping; false (nothing planned) without
    // a netlist or modification utility, or by fault injection.
    bool resynthesize(WATM_RESYN_TYPE type);
    // Makes the planned changes and appends the atoms created, left to
    // delete and changed (any list may be null). The plan is used up.
    void import_netlist(std::vector<CDB_ATOM_NODE*>* inserted, std::vector<CDB_ATOM_NODE*>* deleted,
                        std::vector<CDB_ATOM_NODE*>* changed);

    // What the plan of the last resynthesize holds.
    std::size_t planned_wire_removals() const { return m_wires.size(); }
    std::size_t planned_merges() const { return m_merges.size(); }

    // A planned merge: `first` feeds only `second`; the new cell computes
    // `mask` of `inputs` (its data inputs in order).
    struct MERGE_INPUT {
        CDB_ATOM_OTERM* source = nullptr;
        bool inverted = false;
    };
    struct MERGE {
        CDB_ATOM_NODE* first = nullptr;
        CDB_ATOM_NODE* second = nullptr;
        std::vector<MERGE_INPUT> inputs;
        uint64_t mask = 0;
    };

private:
    bool is_restricted(const CDB_ATOM_NODE* atom) const;
    bool plan_wire_removal(CDB_ATOM_NODE* cell, std::unordered_set<const CDB_ATOM_NODE*>& touched);
    bool plan_merge(CDB_ATOM_NODE* cell, std::unordered_set<const CDB_ATOM_NODE*>& touched);

    CMP_FACADE* m_cmp;
    CDB_ATOM_NETLIST* m_netlist;
    AMM_ATOM_MOD_UTILITY* m_amu;
    PTI_DEM* m_dem;
    FITCC_TDC_UTILITY* m_tdc = nullptr;
    std::map<std::string, std::size_t> m_stats;
    std::unordered_set<const CDB_ATOM_NODE*> m_dont_touch;
    std::vector<CDB_ATOM_NODE*> m_wires;
    std::vector<MERGE> m_merges;
};

// Whether the engine's debugging is on (setting "watm_debug", default off).
HOST_API bool watm_debug_is_on();
// The delay the engine adds for a driver's fanout (picoseconds): 10 for
// each sink beyond the first, across hierarchy; 0 for a null port.
HOST_API int watm_get_fanout_delay_penalty(const CDB_ATOM_OTERM* oterm);

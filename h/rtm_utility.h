#pragma once
// The retimer engine of the run-time library "mesk_rtm" and the
// environment a caller hands it.
//
// Binding: load "mesk_rtm" with thr_drl_load, find "rtm_utility_factory"
// (an RTM_UTILITY_FACTORY_FN) and call it with the environment. The caller
// owns the engine, deletes it through its virtual destructor, and keeps
// the environment alive until then.
#include <unordered_map>
#include <vector>
#include "host_api.h"
#include "tdb_timing_model.h"
#include "ytl_hash_set_lite_sys.h"

class CMP_FACADE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_ITERM;
class CDB_RE_ROUTING_MODIFIER;
class RDB_TABLE_OBJECT;
class TDC_ATOM_NETLIST_TAINT_MANAGER;

// What the engine asks of its caller. Slot order is fixed: destructor,
// get_cmp_facade, get_atom_netlist, get_atom_mod_utility, get_bool_data,
// copy_atom_location_constraints.
class HOST_API RTM_ENV {
public:
    enum BOOL_DATA : int {
        EXPAND_LABS_FOR_RETIMER = 0, // widen the timing view to whole logic blocks
        FINALIZE_RETIMED_SNAPSHOT = 1,
        FINALIZE_FINAL_SNAPSHOT = 2,
        NUM_BOOL_DATA = 3
    };
    virtual ~RTM_ENV();
    virtual CMP_FACADE* get_cmp_facade() = 0;
    virtual CDB_ATOM_NETLIST* get_atom_netlist() = 0;
    virtual AMM_ATOM_MOD_UTILITY* get_atom_mod_utility() = 0;
    virtual bool get_bool_data(BOOL_DATA code) const = 0;
    virtual bool copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2) = 0;
};

// The engine. Slot order is fixed: destructor, early_retime, depopulate,
// collect_candidates, write_restriction_report, depopulate_registers,
// repopulate, repopulate_periphery_transfers, repopulate_uib_esram_c2p,
// prepare_depopulation_update, then retime and get_timing_models.
class HOST_API RTM_UTILITY {
public:
    using ITERM_SET = YTL_HASH_SET_LITE<const CDB_ATOM_ITERM*>;
    using ATOMS = std::vector<CDB_ATOM_NODE*>;
    using PORT_MAP = std::unordered_map<const CDB_ATOM_NODE*, unsigned>;

    virtual ~RTM_UTILITY();
    // Retimes the netlist before placement; on true `created` holds the
    // atoms the caller hands to the design's early-retime update.
    virtual bool early_retime(const ITERM_SET& set_a, const ITERM_SET& set_b, ATOMS& created) = 0;
    // Moves the engine's own candidates into pipeline-register sites.
    virtual bool depopulate(TDC_ATOM_NETLIST_TAINT_MANAGER* taints) = 0;
    // Lists the registers the engine would depopulate.
    virtual bool collect_candidates(TDC_ATOM_NETLIST_TAINT_MANAGER* taints, ATOMS* candidates) = 0;
    // One row per pipeline register with its state.
    virtual void write_restriction_report(RDB_TABLE_OBJECT* table) = 0;
    // Moves the listed registers into pipeline-register sites; a register
    // the routing cannot carry on a site (not a plain register without
    // enable, or with more than one sink) stays as it is. False, moving nothing, when the list
    // holds anything but registers.
    virtual bool depopulate_registers(const ATOMS& registers, TDC_ATOM_NETLIST_TAINT_MANAGER* taints) = 0;
    // Puts depopulated registers back on sites; `created` gets the atoms
    // the caller inserts into the design. False: no location was found.
    virtual bool repopulate(ATOMS* created) = 0;
    // Places the periphery-transfer registers on the sites nearest their
    // periphery ports (route-graph port GIDs).
    virtual bool repopulate_periphery_transfers(const ATOMS& p2c, const PORT_MAP& p2c_ports, const ATOMS& c2p,
                                                const PORT_MAP& c2p_ports) = 0;
    // Places the listed registers on sites of the routing `modifier` edits;
    // answers the atoms it created.
    virtual ATOMS repopulate_uib_esram_c2p(const ATOMS& registers, CDB_RE_ROUTING_MODIFIER& modifier) = 0;
    // Called before repopulation.
    virtual void prepare_depopulation_update() = 0;
    // Retimes the design in place; true when retiming succeeded (moving
    // nothing is a success).
    virtual bool retime() = 0;
    // Appends the timing models the retimer wants analysed.
    virtual void get_timing_models(std::vector<TDB_TIMING_MODEL>& models) = 0;
};

extern "C" {
using RTM_UTILITY_FACTORY_FN = RTM_UTILITY* (*)(RTM_ENV* env);
}

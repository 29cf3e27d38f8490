#pragma once
// The retimer engine of the run-time library "mesk_rtm" and the
// environment a caller hands it.
//
// Binding: load "mesk_rtm" with thr_drl_load, find "rtm_utility_factory"
// (an RTM_UTILITY_FACTORY_FN) and call it with the environment. The caller
// owns the engine, deletes it through its virtual destructor, and keeps
// the environment alive until then.
#include <vector>
#include "host_api.h"
#include "tdb_timing_model.h"

class CMP_FACADE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class AMM_ATOM_MOD_UTILITY;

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

class HOST_API RTM_UTILITY {
public:
    virtual ~RTM_UTILITY();
    // Retimes the design in place; true when retiming succeeded (moving
    // nothing is a success).
    virtual bool retime() = 0;
    // Appends the timing models the retimer wants analysed.
    virtual void get_timing_models(std::vector<TDB_TIMING_MODEL>& models) = 0;
    // Registers moved by the last retime (0 before any).
    virtual int get_num_moved_registers() const = 0;
};

extern "C" {
using RTM_UTILITY_FACTORY_FN = RTM_UTILITY* (*)(RTM_ENV* env);
}

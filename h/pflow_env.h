#pragma once
// The environment of the host's periphery placement flow: the services a
// library installs for it while it places periphery blocks (dynamic
// router constraints, a DSP usage estimator, a RAM usage estimator), and
// the host's own RAM usage estimate that a RAM estimator may answer with.
//
// The slots only hold pointers (setting one neither deletes the old
// object nor takes the new one over). Estimators and the router-constraint
// utility are interface objects (fmain_env.h); one destroyed while a slot
// still names it clears that slot. Slot writes are journaled
// ("PFLOW_ENV::set_<slot>"), as are the RAM estimator's life and answers.
#include <list>
#include <string>
#include <utility>
#include "fmain_env.h"
#include "host_api.h"

class CDB_ATOM_NODE;
class RCF_WRAPPER;

// How many DSP blocks a group of atoms needs once compatible multiply
// atoms are merged.
class HOST_API PFLOW_MAC_MERGE_ESTIMATOR : public FMAIN_INTERFACE_OBJECT {
public:
    ~PFLOW_MAC_MERGE_ESTIMATOR() override;
    virtual int estimate_mac_count_after_merging(const std::list<CDB_ATOM_NODE*>& atoms) = 0;

protected:
    explicit PFLOW_MAC_MERGE_ESTIMATOR(std::string kind) : FMAIN_INTERFACE_OBJECT(std::move(kind)) {}
};

// How many RAM blocks a group of atoms needs.
class HOST_API PFLOW_RAM_ESTIMATOR : public FMAIN_INTERFACE_OBJECT {
public:
    ~PFLOW_RAM_ESTIMATOR() override;
    virtual int estimate_num_rams_required(const std::list<CDB_ATOM_NODE*>& atoms) = 0;

protected:
    explicit PFLOW_RAM_ESTIMATOR(std::string kind) : FMAIN_INTERFACE_OBJECT(std::move(kind)) {}
};

// The owner of the hard router constraints a library keeps for the
// fitter's router; a library derives its own.
class HOST_API FMAIN_TRZ_DYNAMIC_RCF_UTILITY : public FMAIN_INTERFACE_OBJECT {
public:
    virtual RCF_WRAPPER* get_hard_constraints() const = 0;

protected:
    explicit FMAIN_TRZ_DYNAMIC_RCF_UTILITY(std::string kind) : FMAIN_INTERFACE_OBJECT(std::move(kind)) {}
};

class HOST_API PFLOW_ENV {
public:
    // The one environment of the process.
    static PFLOW_ENV* get();

    RCF_WRAPPER* get_dynamic_router_constraints() const { return m_dynamic_router_constraints; }
    void set_dynamic_router_constraints(RCF_WRAPPER* constraints);
    PFLOW_MAC_MERGE_ESTIMATOR* get_mac_merge_estimator() const { return m_mac_merge_estimator; }
    void set_mac_merge_estimator(PFLOW_MAC_MERGE_ESTIMATOR* estimator);
    PFLOW_RAM_ESTIMATOR* get_ram_estimator() const { return m_ram_estimator; }
    void set_ram_estimator(PFLOW_RAM_ESTIMATOR* estimator);

    // What the periphery flow asks while it places: the installed
    // estimator's answer (an internal error when none is installed).
    int estimate_mac_count(const std::list<CDB_ATOM_NODE*>& atoms);
    int estimate_num_rams(const std::list<CDB_ATOM_NODE*>& atoms);

    // Clears a slot that names `object` (called as it is destroyed).
    void forget(const void* object);

private:
    RCF_WRAPPER* m_dynamic_router_constraints = nullptr;
    PFLOW_MAC_MERGE_ESTIMATOR* m_mac_merge_estimator = nullptr;
    PFLOW_RAM_ESTIMATOR* m_ram_estimator = nullptr;
};

// The host's RAM usage estimate: initialised once before use, released
// after. A block-RAM atom of the group needs as many RAM sites as its
// words times its bits per word take of the part's site size
// (DEV_ELEMENT_INT_RAM_BITS), at least one; LUTRAMs sit in logic blocks
// and need none. Its words are 2 to the power of its wider port's address
// width (CUT_RAM_UTIL::get_address_width), or its contents' words when
// more; its bits per word are the highest connected data input or used
// data output. Without a current device a RAM atom counts one site.
// Estimating while uninitialised is an internal error; so is initialising
// twice.
HOST_API void fsac_init_ram_estimator();
HOST_API int fsac_estimate_num_rams_required(const std::list<CDB_ATOM_NODE*>& atoms);
HOST_API void fsac_uninit_ram_estimator();
HOST_API bool fsac_ram_estimator_is_initialized();

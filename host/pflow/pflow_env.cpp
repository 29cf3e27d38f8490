// The periphery placement flow's environment and its slots.
#include "pflow_env.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "rcf_drl.h"

namespace {
// A null pointer gives "null" here, so emptying a slot can be journaled without dereferencing
// anything.
std::string kind_of(const FMAIN_INTERFACE_OBJECT* o) { return o ? o->get_interface_kind() : std::string("null"); }
} // namespace

// Empties the slot if it still points here, so the environment keeps no dangling estimator.
PFLOW_MAC_MERGE_ESTIMATOR::~PFLOW_MAC_MERGE_ESTIMATOR() { PFLOW_ENV::get()->forget(this); }

PFLOW_RAM_ESTIMATOR::~PFLOW_RAM_ESTIMATOR() { PFLOW_ENV::get()->forget(this); }

PFLOW_ENV* PFLOW_ENV::get()
{
    static PFLOW_ENV* env = new PFLOW_ENV; // outlives objects destroyed at exit
    return env;
}

// The slot borrows the object: replacing or clearing it deletes nothing.
void PFLOW_ENV::set_dynamic_router_constraints(RCF_WRAPPER* constraints)
{
    HOST::journal("PFLOW_ENV::set_dynamic_router_constraints", kind_of(constraints));
    m_dynamic_router_constraints = constraints;
}

void PFLOW_ENV::set_mac_merge_estimator(PFLOW_MAC_MERGE_ESTIMATOR* estimator)
{
    HOST::journal("PFLOW_ENV::set_mac_merge_estimator", kind_of(estimator));
    m_mac_merge_estimator = estimator;
}

void PFLOW_ENV::set_ram_estimator(PFLOW_RAM_ESTIMATOR* estimator)
{
    HOST::journal("PFLOW_ENV::set_ram_estimator", kind_of(estimator));
    m_ram_estimator = estimator;
}

int PFLOW_ENV::estimate_mac_count(const std::list<CDB_ATOM_NODE*>& atoms)
{
    // An estimator has to be set before this query; an empty slot is an internal error, not a
    // count of zero.
    if (m_mac_merge_estimator == nullptr)
        INTERNAL_FAIL("m_mac_merge_estimator", "HOST");
    return m_mac_merge_estimator->estimate_mac_count_after_merging(atoms);
}

int PFLOW_ENV::estimate_num_rams(const std::list<CDB_ATOM_NODE*>& atoms)
{
    if (m_ram_estimator == nullptr)
        INTERNAL_FAIL("m_ram_estimator", "HOST");
    return m_ram_estimator->estimate_num_rams_required(atoms);
}

// Compares addresses without dereferencing, so a destructor may call it. If B has replaced A,
// destroying A matches nothing and B stays.
void PFLOW_ENV::forget(const void* object)
{
    if (object == nullptr) return;
    if (m_dynamic_router_constraints == object) m_dynamic_router_constraints = nullptr;
    // The address must be that of the slot's own pointer type; another base of the same object
    // could differ.
    if (m_mac_merge_estimator == object) m_mac_merge_estimator = nullptr;
    if (m_ram_estimator == object) m_ram_estimator = nullptr;
}

// The utility the periphery placement flow works with: it gives the flow's
// environment its dynamic router constraints and its DSP and RAM usage
// estimators for the life of the fit.
#include <list>
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "h/korva_mac_merge_op.h"
#include "h/korva_periphery_placement_util.h"
#include "h/korva_trz_dynamic_rcf_utility.h"
#include "h/korva_util.h"
#include "pflow_env.h"
#include "rcf_drl.h"

// The DSP blocks a group of atoms needs. It keeps an estimate-only merge
// operation made with the environment current at start-up.
class PFLOW_MAC_MERGE_ESTIMATOR_IMPL : public PFLOW_MAC_MERGE_ESTIMATOR {
public:
    explicit PFLOW_MAC_MERGE_ESTIMATOR_IMPL(KORVA_MAC_MERGE_OP* op)
        : PFLOW_MAC_MERGE_ESTIMATOR("PFLOW_MAC_MERGE_ESTIMATOR_IMPL"), m_mac_merge_op(op)
    {
    }
    ~PFLOW_MAC_MERGE_ESTIMATOR_IMPL() override { delete m_mac_merge_op; }

    // Asked about an empty group, the operation stops with an internal error.
    int estimate_mac_count_after_merging(const std::list<CDB_ATOM_NODE*>& atoms) override
    {
        return static_cast<int>(m_mac_merge_op->estimate_min_macs_required(&atoms));
    }

private:
    KORVA_MAC_MERGE_OP* m_mac_merge_op;
};

// The RAM blocks a group of atoms needs, as the host estimates them.
class PFLOW_RAM_ESTIMATOR_IMPL : public PFLOW_RAM_ESTIMATOR {
public:
    PFLOW_RAM_ESTIMATOR_IMPL() : PFLOW_RAM_ESTIMATOR("PFLOW_RAM_ESTIMATOR_IMPL") {}
    ~PFLOW_RAM_ESTIMATOR_IMPL() override { fsac_uninit_ram_estimator(); }

    int estimate_num_rams_required(const std::list<CDB_ATOM_NODE*>& atoms) override
    {
        return fsac_estimate_num_rams_required(atoms);
    }
};

KORVA_PERIPHERY_PLACEMENT_UTIL::KORVA_PERIPHERY_PLACEMENT_UTIL()
    : FITCC_PERIPHERY_FLOW("KORVA_PERIPHERY_PLACEMENT_UTIL")
{
    PFLOW_ENV* env = PFLOW_ENV::get();
    // A refused installation takes down what it made (the destructor does
    // not run for an object whose constructor did not finish).
    try {
        RCF_WRAPPER* constraints = KORVA_TRZ_DYNAMIC_RCF_UTILITY::get_instance()->create_hard_constraints();
        INTERNAL_CHECK(env->get_dynamic_router_constraints() == nullptr, "!m_dynamic_router_constraints", "KORVA");
        env->set_dynamic_router_constraints(constraints);

        // Each slot is checked before its estimator is made, so nothing is
        // made that the host would not hold.
        INTERNAL_CHECK(env->get_mac_merge_estimator() == nullptr, "!m_mac_merge_estimator", "KORVA");
        m_mac_merge_estimator = new PFLOW_MAC_MERGE_ESTIMATOR_IMPL(new KORVA_MAC_MERGE_OP(FITCC_ENV::s_env, true));
        env->set_mac_merge_estimator(m_mac_merge_estimator);

        INTERNAL_CHECK(env->get_ram_estimator() == nullptr, "m_ram_estimator == NULL", "KORVA");
        m_ram_estimator = new PFLOW_RAM_ESTIMATOR_IMPL;
        fsac_init_ram_estimator();
        env->set_ram_estimator(m_ram_estimator);
    } catch (...) {
        release_services();
        throw;
    }
}

KORVA_PERIPHERY_PLACEMENT_UTIL::~KORVA_PERIPHERY_PLACEMENT_UTIL() { release_services(); }

void KORVA_PERIPHERY_PLACEMENT_UTIL::release_services()
{
    // Each estimator and the router constraints clear their environment
    // slot as they go, so a later start-up finds the slots empty.
    delete m_mac_merge_estimator;
    m_mac_merge_estimator = nullptr;
    delete m_ram_estimator;
    m_ram_estimator = nullptr;
    KORVA_TRZ_DYNAMIC_RCF_UTILITY::destroy_instance();
}

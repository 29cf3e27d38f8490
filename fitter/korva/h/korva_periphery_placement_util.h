#pragma once
// Installed at start-up: registers the dynamic router constraints and the
// DSP and RAM usage estimators with the host's periphery-flow environment,
// and takes them down again when it goes. Its netlist-modification report
// is the base's (flush_atom_mod_report is inherited).
#include "fsac_utilities.h"

class PFLOW_MAC_MERGE_ESTIMATOR_IMPL;
class PFLOW_RAM_ESTIMATOR_IMPL;

class KORVA_PERIPHERY_PLACEMENT_UTIL : public FITCC_PERIPHERY_FLOW {
public:
    KORVA_PERIPHERY_PLACEMENT_UTIL();
    ~KORVA_PERIPHERY_PLACEMENT_UTIL() override;

private:
    // Deletes the estimators, then the router constraints' owner.
    void release_services();

    // The estimators installed into the periphery-flow environment (owned).
    PFLOW_RAM_ESTIMATOR_IMPL* m_ram_estimator = nullptr;
    PFLOW_MAC_MERGE_ESTIMATOR_IMPL* m_mac_merge_estimator = nullptr;
};

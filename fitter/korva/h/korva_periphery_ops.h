#pragma once
// Periphery-core register placement: the operations the flow driver calls
// or installs.
#include "fitcc_env.h"
#include "fsac_utilities.h"

class FITCC_RDB_TABLE;
class PFLOW_MAC_MERGE_ESTIMATOR_IMPL;
class PFLOW_RAM_ESTIMATOR_IMPL;

// Installed at start-up: registers the dynamic router constraints and the
// DSP and RAM usage estimators with the host's periphery-flow environment.
class KORVA_PERIPHERY_PLACEMENT_UTIL : public FITCC_PERIPHERY_FLOW {
public:
    KORVA_PERIPHERY_PLACEMENT_UTIL();
    ~KORVA_PERIPHERY_PLACEMENT_UTIL() override;
    void flush_atom_mod_report() override;

private:
    FITCC_RDB_TABLE* m_atom_mod_table = nullptr;
    // The estimators installed into the periphery-flow environment (owned).
    PFLOW_RAM_ESTIMATOR_IMPL* m_ram_estimator = nullptr;
    PFLOW_MAC_MERGE_ESTIMATOR_IMPL* m_mac_merge_estimator = nullptr;
};

class KORVA_PORT_TRANSLATION_MGR {
public:
    explicit KORVA_PORT_TRANSLATION_MGR(FITCC_ENV* env) : m_env(env) {}
    bool perform_port_translation();

private:
    FITCC_ENV* m_env;
};

class KORVA_PERIPHERY_CORE_PLACEMENT {
public:
    explicit KORVA_PERIPHERY_CORE_PLACEMENT(FITCC_ENV* env) : m_env(env) {}
    ~KORVA_PERIPHERY_CORE_PLACEMENT();
    bool UIB_ESRAM_C2P_core_register_placement();
    bool periphery_to_core_register_placement();

private:
    FITCC_ENV* m_env;
};

void korva_delete_dangling_lpclk_routing(FITCC_ENV* env);

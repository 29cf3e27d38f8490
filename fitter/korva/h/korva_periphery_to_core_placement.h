#pragma once
// Periphery-core register placement: the passes the post-plan stage runs,
// and the removal of dangling low-power clock routing that finalize runs.
class FITCC_ENV;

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

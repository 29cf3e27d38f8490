#pragma once
// The host's programmable clock-skew operation: applies the user's clock
// delay-chain settings or optimises the programmable clock skew.
//
// The stand-in's clock network has no programmable delay chains, so each
// operation type checks that there is a netlist to work on and changes
// nothing. Journal: "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(TYPE, OK)";
// fails by fault injection under "FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work".
#include "host_api.h"

class FITCC_ENV;

class HOST_API FSAC_PROGRAMMABLE_CLOCK_SKEW_OP {
public:
    // Operation types, the host's codes.
    enum OPERATION_TYPE : int {
        APPLY_CLK_DELAY_CHAIN_SETTINGS = 0,
        APPLY_YSF_CLK_DELAY_CHAIN_SETTINGS = 1,
        OPTIMIZE_CLOCK_SKEW = 3,
    };

    explicit FSAC_PROGRAMMABLE_CLOCK_SKEW_OP(FITCC_ENV* env) : m_env(env) {}
    bool work(int operation_type);

private:
    FITCC_ENV* m_env;
};

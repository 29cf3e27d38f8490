#pragma once
// The host's device-independent netlist operations that the flow runs
// before placement: register power-up processing, the pre-fit netlist
// adjustments, the global assignments and the conversion of metastability
// registers. Each is built with the fitter environment, run once and
// destroyed.
//
// The stand-in does not model what these operations change in a real
// compile; each checks what it can know (there is an environment with an
// atom netlist to work on) and answers that. Every run journals one line
// "<CLASS>::work(...)" with its verdict, and fails by fault injection
// under that name.
#include "host_api.h"

class FITCC_ENV;

// Register power-up values. Steps are the host's: 0 before placement,
// 1 after routing.
class HOST_API FSAC_FF_POWER_UP_OP {
public:
    explicit FSAC_FF_POWER_UP_OP(FITCC_ENV* env) : m_env(env) {}
    bool work(int step);

private:
    FITCC_ENV* m_env;
};

class HOST_API FSAC_PRE_FIT_NETLIST_ADJUST_OP {
public:
    explicit FSAC_PRE_FIT_NETLIST_ADJUST_OP(FITCC_ENV* env) : m_env(env) {}
    bool work();

private:
    FITCC_ENV* m_env;
};

// The project's global assignments that act on the netlist.
class HOST_API FSAC_GLOBAL_ASGN_OP {
public:
    explicit FSAC_GLOBAL_ASGN_OP(FITCC_ENV* env) : m_env(env) {}
    bool work();

private:
    FITCC_ENV* m_env;
};

// Holds only the environment; built on the caller's stack.
class HOST_API FSAC_METASTABLE_FF_CONVERSION_OP {
public:
    explicit FSAC_METASTABLE_FF_CONVERSION_OP(FITCC_ENV* env) : m_env(env) {}
    bool work() const;

private:
    FITCC_ENV* m_env;
};

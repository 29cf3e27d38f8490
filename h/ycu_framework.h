#pragma once
// The compile framework of the process: it knows the compile that is
// running and hands out its compiler facade.
//
// In the stand-in a compile runs while a CMP_FACADE lives (the program's
// fit, a loaded fitter stage, a test's environment); the facade made last
// is the running compile's. Journal: "YCU_FRAMEWORK::get_ycu_instance()"
// and "YCU_FRAMEWORK::get_facade()".
#include "host_api.h"

class CMP_FACADE;

class HOST_API YCU_FRAMEWORK {
public:
    // The framework of the process; it always exists.
    static YCU_FRAMEWORK* get_ycu_instance();
    // The running compile's facade, or null when no compile runs.
    CMP_FACADE* get_facade() const;

private:
    YCU_FRAMEWORK() = default;
};

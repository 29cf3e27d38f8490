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

// A stand-alone fitter environment on a part when no compile runs (for
// tools that work on a device alone): the part's device becomes current,
// a compiler facade on it becomes the running compile's, and a fitter
// environment with no design is published when none is. Both stay with the
// host for the rest of the process; asking again for the same part gives
// the same facade, another part replaces them. Null for an unknown part,
// or by fault injection under "ycu_create_fake_fitter_environment".
// Journal: "ycu_create_fake_fitter_environment(part)".
HOST_API CMP_FACADE* ycu_create_fake_fitter_environment(const char* part_name);

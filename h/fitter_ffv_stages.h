#pragma once
// Stages of the fitter's formal-verification flow (FFV): each brackets a
// netlist change that the outside equivalence checker is asked to prove.
// The stand-in records the bracket only.
//
// Journal: "FITTER::FFV::PLAN_EARLY_RETIME_STAGE::initialize" and
// "...::finalize(OK)".
#include <memory>
#include "host_api.h"

namespace FITTER {
namespace FFV {

class HOST_API PLAN_EARLY_RETIME_STAGE {
public:
    // The stage of the running compile (one per process).
    static std::shared_ptr<PLAN_EARLY_RETIME_STAGE> get_instance();
    void initialize();
    // `ok`: the change succeeded and is to be verified.
    void finalize(bool ok);
    bool is_open() const { return m_open; }

private:
    bool m_open = false;
};

} // namespace FFV
} // namespace FITTER

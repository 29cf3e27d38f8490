#pragma once
// The script for the outside formal equivalence checker, written after a
// snapshot stage when the project and the settings ask for it: the
// exported entry point the host calls with the stage's snapshot kind.
#include "host_api.h"
#include "yhd_enum_sys.h"

extern "C" {

// Writes verification/<state>/onespin.tcl in the output folder after the
// planned, placed, routed or retimed snapshot, when the assignment
// ENABLE_FORMAL_VERIFICATION is on and the setting fitter_write_onespin_for_<stage>
// is on; removes the folders of that stage and every later one first.
FITTER_EXPORT void korva_write_formal_verification_flow(YHD_ENUM_IMPL<YHD_SNAPSHOT_BASE> stage);

} // extern "C"

#pragma once
// The host's drive of the flow library's placement-aware DSP merge
// (KORVA_MAC_MERGE_PHYSICAL_OP), which nothing in the libraries builds:
// the placer runs it between its global placement and annealing when the
// setting "use_physical_mac_merge" is on (trz_facade.cpp), so that exactly
// one of the two merge operations runs in a fit (the floorplan merge steps
// aside under that setting).
//
// The operation is reached by the entry points the library exports, looked
// up in the process like the flow functions; without the library loaded
// there is nothing to run and the step succeeds. Journal lines:
// "KORVA_MAC_MERGE_PHYSICAL_OP::KORVA_MAC_MERGE_PHYSICAL_OP()", then
// "KORVA_MAC_MERGE_PHYSICAL_OP::~KORVA_MAC_MERGE_PHYSICAL_OP()"; or
// "KORVA_MAC_MERGE_PHYSICAL_OP(not loaded)".
#include "place/place.h"

class FITCC_ENV;

namespace HOST {

PLACER_STEP_RESULT drive_physical_mac_merge(FITCC_ENV* env);

} // namespace HOST

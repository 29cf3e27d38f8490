// The delay-estimation model's shutdown: nothing is held, the call is recorded.
#include "pti_dem.h"
#include "gen/host_journal.h"

void PTI_DEM::shutdown() { HOST::journal("PTI_DEM::shutdown"); }

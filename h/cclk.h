#pragma once
// The clock legality data of the placer and router: the clock regions and
// sectors of the current device, which the engine reads to keep clock
// nets on legal clock resources.
//
// Journaled as "CCLK::<op>"; init_pr can be failed by name.
#include "host_api.h"

class HOST_API CCLK {
public:
    // Readies the clock legality data of the current device; false when
    // there is no device or it has no clock regions.
    static bool init_pr();
};

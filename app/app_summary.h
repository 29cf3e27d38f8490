#pragma once
// The summary the host program prints at the end of a fit.
#include <string>
#include <utility>
#include <vector>
#include "dev_enums.h"

namespace APP {

struct STAGE_TIME {
    std::string stage;
    double seconds = 0;
    bool ok = true;
};

// Device and utilisation, wire use, worst setup and hold slack per clock,
// messages by severity and time per stage, as text. Needs the placed and
// routed design of the live fitter environment (empty text without one).
std::string fit_summary(DEV_PART_ENUM part, const std::vector<STAGE_TIME>& stages);

} // namespace APP

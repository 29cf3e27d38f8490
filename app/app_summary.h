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

// How far the fit got: figures of a stage that did not complete belong to
// no fit and are left out.
struct FIT_REACHED {
    bool placed = false; // the placement stage succeeded
    bool routed = false; // the routing stage succeeded
    bool fitted = false; // every stage succeeded
};

struct FIT_SUMMARY {
    std::string text;  // printed and written into the report
    std::string paths; // the report only: worst paths of clocks that fail timing
};

// Device and utilisation, wire use, worst setup and hold slack per clock,
// messages by severity and time per stage. Reads the design of the live
// fitter environment; posts the timing warnings before it counts messages.
FIT_SUMMARY fit_summary(DEV_PART_ENUM part, const std::vector<STAGE_TIME>& stages, const FIT_REACHED& reached);

} // namespace APP

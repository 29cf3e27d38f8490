#pragma once
// Host-side view of the placer and router facade (trz_facade.cpp), which
// the libraries never call: tests read which flows are still open.
#include <vector>

namespace HOST {

// The open flows of the registry's facade (empty without one), in the
// order they were begun.
std::vector<int> trz_open_flows();

} // namespace HOST

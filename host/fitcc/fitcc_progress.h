#pragma once
// Who hears the fit's progress: the host program prints it on the
// terminal; tests and the Tcl modes leave it unset.
#include <functional>

namespace HOST {

using FITTER_STATUS_LISTENER = std::function<void(int percent, int stage)>;

void set_fitter_status_listener(FITTER_STATUS_LISTENER listener);
void notify_fitter_status(int percent, int stage);

} // namespace HOST

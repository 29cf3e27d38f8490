#pragma once
#include "app_options.h"

namespace APP {

// Fits the design of the options; the exit status of the program.
int run_fit(const OPTIONS& options);

} // namespace APP

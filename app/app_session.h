#pragma once
#include "app_options.h"

namespace APP {
// Sets up the host (settings, messages, interpreter, libraries) and runs
// the chosen mode; returns the exit status.
int run(int argc, char** argv, const OPTIONS& options);
} // namespace APP

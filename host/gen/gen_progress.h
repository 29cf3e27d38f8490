#pragma once
// Progress of the host's own long-running engines (the placer's annealing,
// the router's passes), for whoever shows it: the host program prints it;
// tests and the Tcl modes leave it unset, and then a report costs one test.
#include <functional>
#include <string>

namespace HOST {

// `task` names the engine ("placement", "routing"), `percent` how far it
// is (0 to 100, an estimate), `detail` what it is doing now.
using ENGINE_PROGRESS_LISTENER = std::function<void(const char* task, int percent, const std::string& detail)>;

void set_engine_progress_listener(ENGINE_PROGRESS_LISTENER listener);
bool engine_progress_wanted();
void report_engine_progress(const char* task, int percent, const std::string& detail);

} // namespace HOST

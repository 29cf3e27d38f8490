#pragma once
// Host-side controls of the general services (profile bins, process
// facts, memory accounting, the netlist-cookie log), which the libraries
// never call. The program sets the process facts at start; tests read the
// checks.
#include <string>
#include <utility>
#include <vector>

namespace HOST {

// ---- process facts -----------------------------------------------------
void gen_set_command_line(int argc, const char* const* argv);
void gen_set_project_output_directory(const std::string& folder);
// The design's folder; "" (the default) means the current folder.
void gen_set_project_directory(const std::string& folder);

// ---- profile bins ------------------------------------------------------
// True when every opened bin was closed and no close went wrong.
bool profile_bins_balanced();
// Names of the bins still open, outermost first.
std::vector<std::string> profile_bins_open();
// What went wrong: closes of bins that were not open, and bins closed
// while bins opened inside them were still open.
std::vector<std::string> profile_bin_errors();
// Forgets open bins and errors.
void profile_bins_reset();

// ---- netlist cookies ---------------------------------------------------
std::vector<std::pair<std::string, unsigned long long>> logged_cookies();
void logged_cookies_clear();

// ---- memory accounting -------------------------------------------------
// Live MEM_INITIALIZER objects of a module tag.
int mem_registrations(const std::string& module_tag);

// ---- run-time libraries ------------------------------------------------
// The folder the loader takes libraries from (the host library's own).
std::string drl_library_folder();

} // namespace HOST

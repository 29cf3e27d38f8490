#pragma once
// Command line of orvane_fit.
#include <string>
#include <utility>
#include <vector>

namespace APP {

enum class MODE { FIT, TCL, SHELL, LIST_PARTS, HELP };

struct OPTIONS {
    MODE mode = MODE::HELP;
    std::string design;                 // FIT
    std::string script;                 // TCL
    std::vector<std::string> script_args;
    std::string project;                // TCL, SHELL: a design file or an output folder
    std::string part;
    std::string out_dir = "out";
    std::vector<std::string> ini_files;
    std::vector<std::string> settings;  // NAME=VALUE, in command-line order
    std::string journal;
};

// Parses argv; on a bad argument returns false with one line in *error.
bool parse_options(int argc, const char* const* argv, OPTIONS* options, std::string* error);

const char* usage_text();

} // namespace APP

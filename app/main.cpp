// orvane_fit: the host program. It loads the three fitter libraries (so
// their static initialisers register packages and message ids), then
// fits a design, runs a Tcl script, or opens a Tcl shell.
#include "app_options.h"
#include "app_session.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    APP::OPTIONS options;
    std::string error;
    if (!APP::parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), APP::usage_text());
        return 2;
    }
    if (options.mode == APP::MODE::HELP) {
        std::fputs(APP::usage_text(), stdout);
        return 0;
    }
    return APP::run(argc, argv, options);
}

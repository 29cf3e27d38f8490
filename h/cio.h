#pragma once
// The host's IO settings: translation of the IO current-strength
// assignments into the IO buffers' parameters.
//
// The stand-in's designs carry no current-strength assignments, so a
// translation checks that there is a netlist to translate for and changes
// nothing. Journal: "CIO::translate_current_strengths(FLAG, OK)"; fails
// by fault injection under "CIO::translate_current_strengths".
#include "host_api.h"

class HOST_API CIO {
public:
    // `post_fit` true: the translation after the fit (the flow always passes true).
    static bool translate_current_strengths(bool post_fit);
    // --- IO rules report after the fit
    // Checks that every IO buffer and pad of the fitter's netlist is placed
    // on an IO site and writes one line per breach to the debug channel;
    // answers whether all passed. Journal: "CIO::report_io_rules(IO_ATOMS,
    // OK)"; fails by fault injection under "CIO::report_io_rules".
    static bool report_io_rules();
};

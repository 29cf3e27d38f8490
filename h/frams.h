#pragma once
// The host's RAM services of the post-plan stage. The LUTRAM conversion
// marks every LUTRAM that fits the LUTRAM sites of the part's MLAB
// columns (the prefit LUTRAM rules) for placement there (its mode becomes
// DEV_PHYS_IMPL_LUTRAM) and answers whether all could be: every LUTRAM
// fits and there are sites enough for them. The RAM power optimisation
// is a recorded step that succeeds when there is a netlist.
//
// Journal and fault injection: "FRAMS::perform_lutram_conversion",
// "FRAMS::perform_ram_power_opt".
#include "host_api.h"

class FITCC_ENV;

class HOST_API FRAMS {
public:
    FRAMS() = default;
    bool perform_lutram_conversion(FITCC_ENV* env);
    static bool perform_ram_power_opt(FITCC_ENV* env);
};

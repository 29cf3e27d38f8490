#pragma once
// The host's RAM services of the post-plan stage: the conversion of
// LUTRAMs and the RAM power optimisation. The stand-in keeps LUTRAMs and
// RAMs as the design has them; each operation checks what it can know
// (the environment has an atom netlist) and answers that.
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

#pragma once
// The design hash: a digest of the fitted netlist, placement and routing
// that the host keeps with the compile, so two compiles of one design can
// be compared. Same netlist, placement and routing give the same hash.
#include <cstdint>
#include "host_api.h"

class HOST_API FITCC_DESIGN_HASH_UTILITY {
public:
    // Computes the hash of the live environment's design and keeps it;
    // journaled "FITCC_DESIGN_HASH_UTILITY::apply_design_hash()".
    static void apply_design_hash();
    // The hash kept by the last apply_design_hash (0 before any).
    static uint64_t get_applied_design_hash();
};

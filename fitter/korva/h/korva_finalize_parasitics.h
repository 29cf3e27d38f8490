#pragma once
// Hold repair with free routing wires and the incremental timing update
// after the re-routing hold repair; has_written_out_tdb tells whether this
// finalize has written the timing netlist out yet.
#include <vector>
#include "tdb_timing_model.h"

class FITCC_ENV;

class KORVA_FINALIZE_PARASITICS {
public:
    static bool has_written_out_tdb;
    static bool run_incremental_dat_after_spar(FITCC_ENV* env);
    static void run(FITCC_ENV* env, const std::vector<TDB_TIMING_MODEL>& models, int mode);
};

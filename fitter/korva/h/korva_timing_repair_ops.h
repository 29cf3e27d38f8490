/*
 * Declares an abstract repair object handed out by a factory, and static timing steps that need no
 * object.
 */
#pragma once
// Post-route timing repair: the operations the flow driver calls.
#include <memory>
#include <vector>
#include "fitcc_env.h"
#include "tdb_timing_model.h"

class KORVA_SPAR {
public:
    static std::shared_ptr<KORVA_SPAR> create();
    virtual ~KORVA_SPAR();
    virtual bool run() = 0;
};

class KORVA_FINALIZE_PARASITICS {
public:
    // One copy serves the whole process, so a value set in one run persists into the next until
    // reassigned.
    static bool has_written_out_tdb;
    static bool run_incremental_dat_after_spar(FITCC_ENV* env);
    static void run(FITCC_ENV* env, const std::vector<TDB_TIMING_MODEL>& models, int mode);
};

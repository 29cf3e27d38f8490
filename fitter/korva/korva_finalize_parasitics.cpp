// Hold repair with free routing wires, the incremental timing update after
// the re-routing hold repair, and the time-borrowing optimisation.
#include <vector>
#include "cfg.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fitter_profile_bins.h"
#include "h/korva_finalize_parasitics.h"
#include "h/korva_main.h"
#include "msg_base.h"
#include "pti_delay_annotator.h"

bool KORVA_FINALIZE_PARASITICS::has_written_out_tdb = false;

bool KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar(FITCC_ENV* env)
{
    if (!VELL_RECOMPILE_OP::enable_post_spar_incremental_dat()) return false;
    FITTER_PROFILE_BIN(bin, "KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar");
    msg_vdebug_impl(MSG_D_LEVEL_2, "Incremental DAT after SPAR.");
    // The atoms the hold repair touched are the ones told modified since
    // the timing was built; only their delays are annotated again.
    const std::vector<uint32_t> ids = env->get_modified_atom_ids();
    if (!ids.empty()) {
        PTI_DELAY_ANNOTATOR annotator(env->get_cmp(), false);
        annotator.rebuild_netlist_for_atoms({}, {}, ids, {}, {});
    }
    return true;
}

void KORVA_FINALIZE_PARASITICS::run(FITCC_ENV* env, const std::vector<TDB_TIMING_MODEL>& models, int mode)
{
    (void)env;
    (void)models;
    (void)mode;
    // No hold repair with free routing wires in this build: the timing
    // netlist is not written here, so has_written_out_tdb stays as it is.
}

extern "C" FITTER_EXPORT void korva_optimize_tbff(FITCC_ENV* env)
{
    (void)env;
    // No time-borrowing register is retuned in this build: every pulse
    // width stays as the design set it.
}

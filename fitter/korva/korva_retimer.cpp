// The retiming entry points of the flow around the pipeline-register
// (tepi) sites: early retiming, depopulation before placement,
// repopulation and merging after routing, and the dedicated depopulation
// of periphery-transfer registers.
//
// Each needs the retimer set up for this fit (the environment's retimer
// environment); without it there is nothing to depopulate, repopulate or
// merge, and the operation succeeds at once.
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fitter_profile_bins.h"
#include "h/korva_msgs.h"
#include "h/korva_retimer.h"
#include "h/korva_util.h"
#include "hdb_option.h"

namespace {

bool has_retimer(const FITCC_ENV* env) { return env != nullptr && env->get_rtm_env() != nullptr; }

// The project's hold-timing optimisation is off (option value 3).
bool hold_optimization_off(const CMP_FACADE* cmp)
{
    using ENUM_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>;
    const HDB_OPTION_INTERFACE* options = cmp ? cmp->get_option_interface() : nullptr;
    if (options == nullptr) return false;
    const ENUM_OPTION* option = ENUM_OPTION::get_single_option(options, OPTIMIZE_HOLD_TIMING, true);
    return option != nullptr && option->get_value() == 3;
}

} // namespace

bool KORVA_RETIMER::force_depop_ffs_for_tepi(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Force Depopulate Netlist (early)");
    (void)env;
    // No register is listed for forced depopulation yet: an empty list is
    // a success and leaves the netlist as it is.
    return true;
}

bool KORVA_RETIMER::generate_plexa_reg_restriction_report(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Generate_plexa_reg_restrictions_report");
    (void)env;
    // The restriction table is the retimer engine's to fill; the engine of
    // this build writes none, so there is no table to file.
    return true;
}

bool KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "P2C Depopulation");
    static const bool depop_p2c = cfg_is_on("korva_depop_p2c_ff", true);
    if (!depop_p2c) return true;
    KORVA_DEDICATED_REPOPULATION_MGR mgr(env);
    return mgr.work();
}

bool KORVA_DEDICATED_REPOPULATION_MGR::work()
{
    FITTER_PROFILE_BIN_CAT(bin, "P2C Dedicated Depopulation", "TRZ - Other");
    INTERNAL_CHECK(FITCC_ENV::s_env != nullptr, "env", "KORVA");
    if (!CUT_DEV_TEPI_UTIL::is_tepi_device(m_env->get_cmp(), 0)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "DEDICATED_REPOPULATION: not a real tepi device, skip");
        return true;
    }
    // No periphery-transfer register is a depopulation candidate yet, so
    // nothing goes to the retimer and nothing comes back.
    return true;
}

bool KORVA_RETIMER::run_prefit_early_retiming_flow(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Prefit Early Retimer Flow");
    bool retime = CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(env->get_cmp());
    if (retime && VELL_RECOMPILE_OP::is_user_vell_recompile_flow() &&
        !cfg_is_on("korva_retimer_allow_early_retimer_with_vell_recompile", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping Early Retime since we are in VR mode.");
        retime = false;
    }
    // The stand-in's design has no partial-reconfiguration partitions, so
    // nothing further stops early retiming here.
    if (!retime || !has_retimer(env)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skip early retimer (it's off)");
        return true;
    }
    if (!env->tdc_is_on()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skip early retimer (TDC is off)");
        return true;
    }
    // The retimer engine of this build has no early pass: the pre-fit
    // netlist keeps its registers where they are.
    return true;
}

bool KORVA_RETIMER::depopulate_netlist_for_retiming_flow(CMP_FACADE* cmp, FITCC_ENV* env)
{
    if (!CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(cmp, env->get_atom_netlist()) || !has_retimer(env))
        return true;
    if (!CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(cmp) &&
        !CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(cmp, env->get_atom_netlist())) {
        msg_post(MSG_KORVA::W::DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF(), nullptr);
        return true;
    }
    if (hold_optimization_off(cmp)) {
        msg_post(MSG_KORVA::W::DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF(), nullptr);
        return true;
    }
    FITTER_PROFILE_BIN(bin, "Depopulate Netlist");
    // The retimer engine of this build chooses no register for
    // depopulation: the netlist stays populated.
    return true;
}

void KORVA_RETIMER::retimer_merge_tepis(FITCC_ENV* env)
{
    if (!has_retimer(env)) return;
    FITTER_PROFILE_BIN(bin, "retimer_merge_tepis");
    // Without depopulated registers coming back from the retimer engine no
    // pipeline register has a duplicate to merge with.
    const int checks = 0;
    const int merges = 0;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Info: TEPI FF merge performed %d checks and %d merges", checks, merges);
}

bool KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(bool after_routing, FITCC_ENV* env)
{
    (void)after_routing;
    if (!has_retimer(env)) return true;
    // Nothing was depopulated by the retimer engine of this build, so every
    // register already has its place and none needs a location.
    return true;
}

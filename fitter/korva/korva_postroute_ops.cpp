// The operations that finish the route stage, in their fixed order. The
// host calls run_route_stage_ops after the routing stage has returned; it
// works on the host's published environment, not on the flow expert.
#include "h/korva_postroute_ops.h"

#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cio.h"
#include "cut_tepi_util.h"
#include "fitcc_env.h"
#include "fitcc_pll_delay_chains_op.h"
#include "fitcc_vell_recompile.h"
#include "fsac_netlist_ops.h"
#include "fsac_programmable_clock_skew_op.h"
#include "h/korva_delay_chain_op.h"
#include "h/korva_pll_delay_chains_op.h"
#include "h/korva_retimer.h"
#include "h/korva_util.h"
#include "hssi_tx_deskew.h"
#include "msg_base.h"

namespace {

// Clock delay-chain settings or the programmable skew optimisation: the
// first setting that is on picks the one operation that runs.
void run_clock_skew_step(FITCC_ENV* env, FSAC_PROGRAMMABLE_CLOCK_SKEW_OP& op)
{
    if (cfg_is_on("korva_post_fit_apply_clk_delay_chain_settings", false))
        op.work(FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::APPLY_CLK_DELAY_CHAIN_SETTINGS);
    else if (cfg_is_on("korva_post_fit_apply_ysf_clk_delay_chain_settings", false))
        op.work(FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::APPLY_YSF_CLK_DELAY_CHAIN_SETTINGS);
    else if (cfg_is_on("korva_run_prog_clk_skew_optimization", false) && env->tdc_is_on())
        op.work(FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::OPTIMIZE_CLOCK_SKEW);
}

void run_auto_delay_chains(FITCC_ENV* env)
{
    bool eco = env->get_eco()->is_eco_compile();
    if (eco && cfg_is_on("force_auto_delay_chain_in_eco", false)) eco = false;
    if (!cfg_is_on("fitcc_run_auto_delay_chain", false) || eco) return;
    KORVA_DELAY_CHAIN_OP op(env);
    if (op.work(KORVA_DELAY_CHAIN_OP::DC_STEP_AUTO_DELAY_CHAIN))
        msg_vdebug_impl(MSG_D_LEVEL_2, "* END Auto Delay Chain : SUCCESS!!!");
    else
        msg_vdebug_impl(MSG_D_LEVEL_2, "* END Auto Delay Chain : FAILED");
}

void run_pll_delay_chains(FITCC_ENV* env)
{
    if (!cfg_is_on("fitcc_pll_delay_chain_opt_post_fit", true) || cfg_is_on("orvane_compile_with_router_fixup", false))
        return;
    KORVA_PLL_DELAY_CHAINS_OP op(env);
    static_cast<FITCC_PLL_DELAY_CHAINS_OP&>(op).work(FITCC_PLL_DELAY_CHAINS_OP::PLL_OPTIMIZATION_MODE_DEFAULT);
}

// The transceiver transmitter deskew: the KD operation on the gorsel
// family, the KF operation elsewhere (and on gorsel when KD is off), none
// on the selvanecrest family.
void run_tx_deskew(FITCC_ENV* env)
{
    bool kf_default = true;
    if (VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow()) {
        KORVA_HACK_NOTICE("Consider turning on hssi_tx_deskew_op in route fixup in PR");
        kf_default = VELL_RECOMPILE_OP::get_previous_routing_networks().size() == 1;
    }
    const bool kf = cfg_is_on("korva_enable_hssi_kf_tx_deskew_op", kf_default);
    const bool kd = cfg_is_on("korva_enable_hssi_kd_tx_deskew_op", true);
    const int family = env->get_base_family_code();

    if (family == DEV_FAMILY_GORSEL && kd) {
        HSSI_KD_TX_DESKEW_OP op(env->get_chip_db_entry(), env->get_atom_netlist());
        if (op.init()) op.work();
    } else if (family != DEV_FAMILY_SELVANECREST && kf) {
        HSSI_KF_TX_DESKEW_OP op(env->get_atom_netlist());
        if (op.init()) {
            env->get_tdc_utility_or_create_if_necessary(0, 3, 0, false, false, false, false, nullptr, false, false);
            op.work();
        }
    }
}

} // namespace

bool KORVA_POSTROUTE_OPS::run_route_stage_ops(bool skip_register_steps)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "m_env", "KORVA");
    bool result = skip_register_steps;
    const bool tepi = CUT_DEV_TEPI_UTIL::is_tepi_device(env->get_cmp(), 0);

    if (!skip_register_steps) {
        if (cfg_is_on("korva_router_repop", tepi)) KORVA_RETIMER::retimer_merge_tepis(env);
        result = KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, env);
    }

    env->indicate_that_atom_netlist_is_modified();

    FSAC_PROGRAMMABLE_CLOCK_SKEW_OP clock_skew(env);
    run_clock_skew_step(env, clock_skew);

    run_auto_delay_chains(env);

    KORVA_HACK_NOTICE("Process RAM physical modes for KF");
    CIO::translate_current_strengths(true);

    run_pll_delay_chains(env);

    FSAC_FF_POWER_UP_OP power_up(env);
    power_up.work(1); // the step after routing

    if (env->tdc_is_on()) run_tx_deskew(env);
    return result;
}

bool KORVA_POSTROUTE_OPS::reset_vell_recompile_to_current()
{
    return VELL_RECOMPILE_OP::reset_vell_recompile_to_current();
}

// Whether LUTRAMs are converted in the post-plan stage or left to RAM
// clustering in the placement stage, and the RAM power optimisation that
// follows on the selvanecrest family.
#include "cfg.h"
#include "fitcc_env.h"
#include "fitter_profile_bins.h"
#include "frams.h"
#include "h/korva_lutram_conversion.h"
#include "msg_base.h"

KORVA_LUTRAM_CONVERSION_MGR::KORVA_LUTRAM_CONVERSION_MGR(FITCC_ENV* env)
    : m_env(env), m_convert_at_plan(cfg_is_on("korva_perform_lutram_conversion_at_plan", true))
{
}

bool KORVA_LUTRAM_CONVERSION_MGR::work()
{
    FITTER_PROFILE_BIN(bin, "Lutram Conversion");
    const int family = m_env->get_base_family_code();
    bool skip = false;
    if (!m_convert_at_plan) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "Skipping lutram conversion in plan, will run it during ram clustering in place stage");
        skip = true;
    } else if (family == 50) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "For vintrel, Skipping lutram conversion in plan, will run it during ram "
                                       "clustering in place stage");
        skip = true;
    }
    static const bool ram_power_opt = cfg_is_on("korva_perform_km_ram_power_opt", true);

    FRAMS frams;
    bool result = skip ? true : frams.perform_lutram_conversion(m_env);
    if (ram_power_opt && family == 28 && m_env->tdc_is_on() && result) result = FRAMS::perform_ram_power_opt(m_env);
    return result;
}

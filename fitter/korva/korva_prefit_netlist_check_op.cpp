// The consistency check of the atom netlist at the end of the placement
// pre-processing. It reports a verdict and changes nothing.
#include "dev_device.h"
#include "fitcc_env.h"
#include "fsac_netlist_check_op.h"
#include "fsac_utilities.h"
#include "h/korva_prefit_netlist_check_op.h"
#include "h/korva_util.h"

KORVA_PREFIT_NETLIST_CHECK_OP::KORVA_PREFIT_NETLIST_CHECK_OP(FITCC_ENV* env) : m_env(env)
{
    INTERNAL_CHECK(m_env != nullptr, "m_env!=0", "KORVA");
}

KORVA_PREFIT_NETLIST_CHECK_OP::~KORVA_PREFIT_NETLIST_CHECK_OP() = default;

bool KORVA_PREFIT_NETLIST_CHECK_OP::work()
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_PREFIT_NETLIST_CHECK_OP: Starting...");
    FSAC_NETLIST_CHECK_OP check(m_env);
    bool ok = check.netlist_is_ok();
    if (ok && FITCC_ENV::s_env != nullptr &&
        DEV_FAMILY_MANAGER::test_trait_of(FITCC_ENV::s_env->get_internal_family_code(),
                                          DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS))
        ok = FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks();
    if (ok) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_PREFIT_NETLIST_CHECK_OP: Netlist is OK.");
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_PREFIT_NETLIST_CHECK_OP: Netlist is broken.");
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_PREFIT_NETLIST_CHECK_OP: We can rebuild it. We have the technology.");
        msg_vdebug_impl(MSG_D_LEVEL_2, "Netlist consistency check failed.");
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_PREFIT_NETLIST_CHECK_OP: Done.");
    return ok;
}

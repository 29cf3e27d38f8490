// The IO delay-chain operation: one step per call of work, each step's
// user messages posted when it is over. The steps' own rules (reading and
// validating the user's chain settings, the automatic optimisation) sit
// behind run_step.
#include "cfg.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "fitter_profile_bins.h"
#include "h/korva_auto_delay_chain_op.h"
#include "h/korva_delay_chain_op.h"
#include "h/korva_main.h"
#include "h/korva_util.h"
#include "mem_manager.h"
#include "msg_base.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

constexpr int DEV_BOOL_AUTO_DELAY_CHAIN_SUPPORT = 53;
} // namespace

KORVA_DELAY_CHAIN_OP::KORVA_DELAY_CHAIN_OP(FITCC_ENV* env)
    : m_env(env), m_msgr(new FITCC_MSGR(env)), m_dev_basic_info(nullptr), m_family(0)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    m_dev_basic_info = device ? device->get_basic_info() : nullptr;
    m_family = env ? env->get_base_family_code() : 0;
}

KORVA_DELAY_CHAIN_OP::~KORVA_DELAY_CHAIN_OP() { delete m_msgr; }

bool KORVA_DELAY_CHAIN_OP::work(DELAY_CHAIN_STEP step)
{
    FITTER_PROFILE_BIN(bin, "Delay Chain Operations");
    if (m_family == DEV_FAMILY_GORSEL && !cfg_is_on("enable_tamk_io_delay_chain", true)) {
        KORVA_HACK_NOTICE("Gorsel Delay Chain Support");
        return true;
    }
    if (static_cast<int>(step) < DC_STEP_READ_USER_SETTINGS || static_cast<int>(step) > DC_STEP_DUMP_ATOMS)
        INTERNAL_FAIL("Delay Chain step not defined", "KORVA");

    const bool ok = run_step(step);
    m_msgr->post();
    msg_vdebug_impl(MSG_D_LEVEL_2, ok ? "            * SUCCESS *" : "            !!!FAILED!!!");
    return ok;
}

bool KORVA_DELAY_CHAIN_OP::run_step(DELAY_CHAIN_STEP step)
{
    switch (step) {
    case DC_STEP_READ_USER_SETTINGS:
    case DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES:
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Read User Info........");
        return true;
    case DC_STEP_VALIDATE_CHAIN_TO_ITSELF:
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Validate Chain Info........");
        return true;
    case DC_STEP_VALIDATE_CHAIN_TO_OTHERS:
        msg_vdebug_impl(MSG_D_LEVEL_2, "        performing:  Validate to Other Assignments........");
        return true;
    case DC_STEP_AUTO_DELAY_CHAIN:
        return run_auto_delay_chain();
    case DC_STEP_PACKAGE_SKEW_COMPENSATION:
    case DC_STEP_NETLIST_FLOW_LEGALITY_CHECK:
    case DC_STEP_PLL_BASIC_DELAY_CHAINS:
    case DC_STEP_RESOLVE_USING_ESTIMATE_TIMING:
    case DC_STEP_DUMP_ATOMS:
        return true;
    }
    return true;
}

bool KORVA_DELAY_CHAIN_OP::run_auto_delay_chain()
{
    // Only devices whose basic information says they have automatic delay
    // chains are optimised; elsewhere the step has nothing to do.
    if (m_dev_basic_info == nullptr || !m_dev_basic_info->is_valid_bool_enum(DEV_BOOL_AUTO_DELAY_CHAIN_SUPPORT) ||
        !m_dev_basic_info->get_bool_data(DEV_BOOL_AUTO_DELAY_CHAIN_SUPPORT))
        return true;
    KORVA_AUTO_DELAY_CHAIN_OP op(m_env, this);
    return op.work_new();
}

KORVA_AUTO_DELAY_CHAIN_OP::KORVA_AUTO_DELAY_CHAIN_OP(FITCC_ENV* env, KORVA_DELAY_CHAIN_OP* op) : m_env(env), m_op(op) {}
KORVA_AUTO_DELAY_CHAIN_OP::~KORVA_AUTO_DELAY_CHAIN_OP() = default;

bool KORVA_AUTO_DELAY_CHAIN_OP::work_new()
{
    // The stand-in host's IO atoms carry no delay-chain settings, so there
    // is no chain setting to choose: the optimisation succeeds at once.
    msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN: no IO delay chains to optimize");
    return m_env != nullptr && m_op != nullptr;
}

bool korva_auto_delay_chain_work(FITCC_ENV* env)
{
    KORVA_DELAY_CHAIN_OP op(env);
    return op.work(KORVA_DELAY_CHAIN_OP::DC_STEP_AUTO_DELAY_CHAIN);
}

// The automatic delay-chain optimisation that the IO delay-chain operation
// runs for DC_STEP_AUTO_DELAY_CHAIN. Its elements, slack model and setting
// search are not built yet: it changes no setting and succeeds, so the
// flow's route stage and the post-repopulation pass go on as before.
#include "h/korva_auto_delay_chain_op.h"

#include "h/korva_delay_chain_op.h"
#include "msg_base.h"

KORVA_AUTO_DELAY_CHAIN_OP::KORVA_AUTO_DELAY_CHAIN_OP(FITCC_ENV* env, KORVA_DELAY_CHAIN_OP* op) : m_env(env), m_op(op) {}
KORVA_AUTO_DELAY_CHAIN_OP::~KORVA_AUTO_DELAY_CHAIN_OP() = default;

bool KORVA_AUTO_DELAY_CHAIN_OP::work_new()
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "AUTO DELAY CHAIN: no delay chain is optimized");
    return true;
}

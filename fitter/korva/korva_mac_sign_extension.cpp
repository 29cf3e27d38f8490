// Sign extension of signed DSP inputs before placement. The stand-in
// host's DSP cells carry no signedness, so no input needs extending; the
// operation posts what its messenger gathered and succeeds.
#include "fitcc_msgr.h"
#include "h/korva_mac_sign_extension.h"
#include "mem_manager.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);
} // namespace

KORVA_MAC_SIGN_EXTENSION::KORVA_MAC_SIGN_EXTENSION(FITCC_ENV* env) : m_env(env), m_msgr(new FITCC_MSGR(env)) {}

KORVA_MAC_SIGN_EXTENSION::~KORVA_MAC_SIGN_EXTENSION() { delete m_msgr; }

bool KORVA_MAC_SIGN_EXTENSION::work()
{
    m_msgr->post();
    return true;
}

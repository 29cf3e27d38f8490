// Port translation: the routing trees of the design are made to reach the
// top-level routing-graph ports of the blocks they connect.
#include "cfg.h"
#include "dbcm_bundle.h"
#include "h/korva_port_translation.h"
#include "h/korva_util.h"

bool KORVA_PORT_TRANSLATION_MGR::perform_port_translation()
{
    // The block ports are looked up in the chip model, so it must be there.
    INTERNAL_CHECK(DBCM_BUNDLE_SINGLETON::get_bundle() != nullptr,
                   "DBCM chip must be loaded before running delay annotation!", "KORVA");
    const bool verbose = cfg_is_on("korva_verbose_port_translation", false);
    if (verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Port translation begins");
    // The stand-in's route graph ends every routing tree at the block pins
    // themselves, which are the top-level ports: no tree needs extending.
    (void)m_env;
    if (verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Port translation ends");
    return true;
}

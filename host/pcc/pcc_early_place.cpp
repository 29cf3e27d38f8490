// The periphery flow's early placement load before placement
// pre-processing. The stand-in places no periphery blocks early; the
// load succeeds when there is a netlist to place.
#include "pcc_periph_flow.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

bool PCC_PERIPH_FLOW::early_place_load()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    const bool result = HOST::verdict("PCC_PERIPH_FLOW::early_place_load", env != nullptr && env->get_atom_netlist() != nullptr);
    HOST::journal("PCC_PERIPH_FLOW::early_place_load", result);
    return result;
}

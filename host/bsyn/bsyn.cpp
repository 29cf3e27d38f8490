// The resynthesis driver of the stand-in: nothing to resynthesise, only the
// check that there is a fitted netlist.
#include "bsyn.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

bool bsyn(int strategy)
{
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const bool ok = HOST::verdict("bsyn", env != nullptr && env->get_atom_netlist() != nullptr);
    HOST::journal("bsyn", strategy, ok);
    return ok;
}

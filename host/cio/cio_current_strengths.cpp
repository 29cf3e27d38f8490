// IO current-strength translation of the stand-in: nothing to translate,
// only the check that there is a netlist.
#include "cio.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

bool CIO::translate_current_strengths(bool post_fit)
{
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const bool ok = HOST::verdict("CIO::translate_current_strengths", env != nullptr && env->get_atom_netlist() != nullptr);
    HOST::journal("CIO::translate_current_strengths", post_fit, ok);
    return ok;
}

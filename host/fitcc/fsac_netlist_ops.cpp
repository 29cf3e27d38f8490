// The host's device-independent netlist operations. Their work in a real
// compile is not modelled: each answers whether there is a netlist to work
// on, journaled and open to fault injection.
#include "fsac_netlist_ops.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {

bool has_netlist(const FITCC_ENV* env) { return env != nullptr && env->get_atom_netlist() != nullptr; }

bool verdict(const char* name, const FITCC_ENV* env)
{
    const bool ok = HOST::verdict(name, has_netlist(env));
    HOST::journal(name, ok);
    return ok;
}

} // namespace

bool FSAC_FF_POWER_UP_OP::work(int step)
{
    const bool ok = HOST::verdict("FSAC_FF_POWER_UP_OP::work", has_netlist(m_env));
    HOST::journal("FSAC_FF_POWER_UP_OP::work", step, ok);
    return ok;
}

bool FSAC_PRE_FIT_NETLIST_ADJUST_OP::work() { return verdict("FSAC_PRE_FIT_NETLIST_ADJUST_OP::work", m_env); }

bool FSAC_GLOBAL_ASGN_OP::work() { return verdict("FSAC_GLOBAL_ASGN_OP::work", m_env); }

bool FSAC_METASTABLE_FF_CONVERSION_OP::work() const
{
    return verdict("FSAC_METASTABLE_FF_CONVERSION_OP::work", m_env);
}

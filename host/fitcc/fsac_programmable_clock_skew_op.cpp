// The programmable clock-skew operation of the stand-in: no programmable
// clock delays to set, only the check that there is a netlist.
#include "fsac_programmable_clock_skew_op.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

bool FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work(int operation_type)
{
    const bool ok = HOST::verdict("FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work", m_env != nullptr && m_env->get_atom_netlist() != nullptr);
    HOST::journal("FSAC_PROGRAMMABLE_CLOCK_SKEW_OP::work", operation_type, ok);
    return ok;
}

// U2B2 runs of the fitter environment. The stand-in has no block-level
// netlist to build; a run checks that there is an atom netlist to build it
// from and records how many atoms it was asked to bring up to date.
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "tdc_taint_manager.h"

bool FITCC_ENV::run_u2b2(TDC_ATOM_NETLIST_TAINT_MANAGER* taints)
{
    const bool ok = HOST::verdict("FITCC_ENV::run_u2b2", get_atom_netlist() != nullptr);
    if (taints) HOST::journal("FITCC_ENV::run_u2b2", taints->get_num_tainted_atom_ids(), ok);
    else HOST::journal("FITCC_ENV::run_u2b2", nullptr, ok);
    return ok;
}

bool FITCC_ENV::run_u2b2_postfit()
{
    const bool ok = HOST::verdict("FITCC_ENV::run_u2b2_postfit", get_atom_netlist() != nullptr);
    HOST::journal("FITCC_ENV::run_u2b2_postfit", ok);
    return ok;
}

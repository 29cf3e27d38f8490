// U2B2 runs of the fitter environment. The stand-in has no block-level
// netlist to build; a run checks that there is an atom netlist, brings the
// placement-based port map of the hard blocks up to date from the netlist
// and the placement, and records how many atoms it was asked to bring up
// to date.
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "tdc_taint_manager.h"
#include "u2b2/u2b2_placement_pins.h"

bool FITCC_ENV::run_u2b2(TDC_ATOM_NETLIST_TAINT_MANAGER* taints)
{
    const bool ok = HOST::verdict("FITCC_ENV::run_u2b2", get_atom_netlist() != nullptr);
    if (ok) HOST::u2b2_refresh_current(get_atom_netlist());
    if (taints) HOST::journal("FITCC_ENV::run_u2b2", taints->get_num_tainted_atom_ids(), ok);
    else HOST::journal("FITCC_ENV::run_u2b2", nullptr, ok);
    return ok;
}

bool FITCC_ENV::run_u2b2_postfit()
{
    const bool ok = HOST::verdict("FITCC_ENV::run_u2b2_postfit", get_atom_netlist() != nullptr);
    if (ok) HOST::u2b2_refresh_current(get_atom_netlist());
    HOST::journal("FITCC_ENV::run_u2b2_postfit", ok);
    return ok;
}

// The RAM services of the post-plan stage.
#include "frams.h"
#include <string>
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "dev_device.h"
#include "fitcc/fsac_lutram_rules.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {

bool verdict(const char* name, bool ok)
{
    const bool result = HOST::verdict(name, ok);
    HOST::journal(name, result);
    return result;
}

// Marks the LUTRAMs that fit the MLAB columns; true when every one does
// and the part has sites for all of them.
bool mark_lutrams(CDB_ATOM_NETLIST* netlist)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    bool all = true;
    unsigned count = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_lutram()) continue;
        ++count;
        if (!HOST::lutram_fits_mlab_columns(atom, device)) {
            all = false;
            continue;
        }
        if (atom->get_atom_mode() != DEV_PHYS_IMPL_LUTRAM) CDB_ATOM_MUTATOR::set_mode(atom, DEV_PHYS_IMPL_LUTRAM);
    }
    return all && count <= HOST::lutram_site_count(device);
}

} // namespace

bool FRAMS::perform_lutram_conversion(FITCC_ENV* env)
{
    CDB_ATOM_NETLIST* netlist = env != nullptr ? env->get_atom_netlist() : nullptr;
    return verdict("FRAMS::perform_lutram_conversion", netlist != nullptr && mark_lutrams(netlist));
}

bool FRAMS::perform_ram_power_opt(FITCC_ENV* env)
{
    return verdict("FRAMS::perform_ram_power_opt", env != nullptr && env->get_atom_netlist() != nullptr);
}

// The record of atoms the router's hold fix-up changed, and the
// netlist-reuse utility's note of unrouted post-fit tap connections.
#include "fitcc/fitcc_vell_recompile_host.h"
#include "fitcc_incremental_utility.h"
#include "fitcc_vell_recompile.h"
#include "gen/host_journal.h"

namespace {
std::vector<uint32_t>& spar_modified_ids()
{
    // Built on first use, so a call made during another file's static initialization finds a
    // constructed list.
    static std::vector<uint32_t> s_ids;
    return s_ids;
}
} // namespace

// Replaces the earlier list instead of adding to it.
void HOST::set_spar_modified_atom_ids(std::vector<uint32_t> ids) { spar_modified_ids() = std::move(ids); }

// The result refers to the shared list itself, so a later set or clear changes what the caller
// sees; copy it to keep the ids.
const std::vector<uint32_t>& VELL_RECOMPILE_OP::get_spar_modified_atom_ids()
{
    HOST::journal("VELL_RECOMPILE_OP::get_spar_modified_atom_ids", spar_modified_ids().size());
    return spar_modified_ids();
}

void VELL_RECOMPILE_OP::clear_spar_modified_atom_ids()
{
    HOST::journal("VELL_RECOMPILE_OP::clear_spar_modified_atom_ids", spar_modified_ids().size());
    spar_modified_ids().clear();
}

void FITCC_INCREMENTAL_UTILITY::set_has_unrouted_postfit_vistrel_connections(bool unrouted)
{
    HOST::journal("FITCC_INCREMENTAL_UTILITY::set_has_unrouted_postfit_vistrel_connections", unrouted);
    m_unrouted_postfit = unrouted;
}

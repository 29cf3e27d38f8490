// The host's netlist check and prefit LUTRAM checks as the stand-in models
// them: real checks of what it knows, journaled.
#include "cdb/cdb_netlist_check.h"
#include "cdb_atom_netlist_sys.h"
#include "fitcc_env.h"
#include "fsac_netlist_check_op.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"

namespace {

CDB_ATOM_NETLIST* live_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    return env ? env->get_atom_netlist() : nullptr;
}

bool verdict(const char* name, bool ok)
{
    const bool result = HOST::verdict(name, ok);
    HOST::journal(name, result);
    return result;
}

// A LUTRAM is written unless its write enable is off for good.
bool can_be_written(const CDB_ATOM_NODE* lutram)
{
    const CDB_ATOM_ITERM* we = lutram->get_input_term_by_type(DB_IPORT_PORTAWE);
    return we != nullptr && (we->has_source() || (we->is_tied() && !we->is_logical_gnd()));
}

} // namespace

// ---- netlist check ------------------------------------------------------------------

bool FSAC_NETLIST_CHECK_OP::netlist_is_ok()
{
    m_problems.clear();
    const CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    bool ok = false;
    if (netlist == nullptr)
        m_problems = "no atom netlist\n";
    else
        ok = HOST::cdb_check_netlist(*netlist, &m_problems, true);
    return verdict("FSAC_NETLIST_CHECK_OP::netlist_is_ok", ok);
}

// ---- prefit LUTRAM checks -----------------------------------------------------------

bool FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks()
{
    CDB_ATOM_NETLIST* netlist = live_netlist();
    bool ok = netlist != nullptr;
    if (ok) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_lutram() || !can_be_written(atom)) continue;
            const CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK);
            if (clk == nullptr || !clk->has_source()) {
                ok = false;
                break;
            }
        }
    }
    return verdict("FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks", ok);
}

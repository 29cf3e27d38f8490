/*
 * Sets up the environment from the pointers it is given and reports how many atoms of each
 * definition the netlist holds. A null netlist is accepted: the constructor journals it as such
 * and the report then counts zero atoms.
 */
#include "watm_env.h"

#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"
#include "msg_base.h"

WATM_ENV::WATM_ENV(CMP_FACADE* cmp, CDB_ATOM_NETLIST* netlist, AMM_ATOM_MOD_UTILITY* amu, PTI_DEM* delay_model)
    : m_cmp(cmp), m_netlist(netlist), m_amu(amu), m_dem(delay_model)
{
    HOST::journal("WATM_ENV::WATM_ENV", netlist ? "netlist" : "null");
}

WATM_ENV::~WATM_ENV() = default;

void WATM_ENV::report_stats(const std::string& title)
{
    // Counts from an earlier report would otherwise add to these.
    m_stats.clear();
    std::size_t total = 0;
    if (m_netlist) {
        for (const CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            const CDB_ATOM_DEFINITION* def = atom->get_definition();
            ++m_stats[def && def->get_name() ? def->get_name() : "unknown"];
            ++total;
        }
    }
    HOST::journal("WATM_ENV::report_stats", title, total);
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s: %zu atoms", title.c_str(), total);
    for (const auto& kind : m_stats) msg_vdebug_impl(MSG_D_LEVEL_2, "    %s: %zu", kind.first.c_str(), kind.second);
}

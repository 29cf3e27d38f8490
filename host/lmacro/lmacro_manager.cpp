// The user-macro manager. Loading checks the netlist with the host's own
// consistency checker, which is written apart from the mutators it checks.
#include "lmacro_manager.h"
#include <cstdio>
#include "cdb/cdb_netlist_check.h"
#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"

namespace LMACRO {

MANAGER* MANAGER::get()
{
    static MANAGER* manager = new MANAGER; // outlives libraries unloaded at exit
    return manager;
}

bool MANAGER::initialize(const CDB_ATOM_NETLIST* netlist)
{
    HOST::journal("LMACRO::MANAGER::initialize", netlist ? "CDB_ATOM_NETLIST" : "null");
    m_problems.clear();
    bool ok = netlist != nullptr;
    if (!ok) m_problems = "no atom netlist to load user macros onto\n";
    else ok = HOST::cdb_check_netlist(*netlist, &m_problems, true);
    ok = HOST::verdict("LMACRO::MANAGER::initialize", ok);
    if (!ok && m_problems.empty()) m_problems = "loading user macros failed\n";
    if (!ok) {
        std::printf("LMACRO::MANAGER::initialize: %s", m_problems.c_str());
        if (m_problems.back() != '\n') std::printf("\n");
        std::fflush(stdout);
    }
    m_initialized = ok;
    return ok;
}

} // namespace LMACRO

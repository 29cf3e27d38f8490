// The host's RAM usage estimate for the periphery placement flow.
#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "pflow_env.h"

namespace {
bool s_initialized = false;
}

void fsac_init_ram_estimator()
{
    HOST::journal("fsac_init_ram_estimator");
    if (s_initialized)
        INTERNAL_FAIL("!s_initialized", "HOST");
    s_initialized = true;
}

int fsac_estimate_num_rams_required(const std::list<CDB_ATOM_NODE*>& atoms)
{
    if (!s_initialized) INTERNAL_FAIL("s_initialized", "HOST");
    int rams = 0;
    for (const CDB_ATOM_NODE* atom : atoms)
        if (atom != nullptr && atom->is_ram()) ++rams;
    HOST::journal("fsac_estimate_num_rams_required", atoms.size(), rams);
    return rams;
}

void fsac_uninit_ram_estimator()
{
    HOST::journal("fsac_uninit_ram_estimator");
    s_initialized = false;
}

bool fsac_ram_estimator_is_initialized() { return s_initialized; }

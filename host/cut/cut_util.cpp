// The latch sanity check and the migration IO report of the stand-in.
#include "cut_util.h"
#include "cdb_atom_netlist_sys.h"
#include "gen/host_journal.h"

bool cut_sanity_check_latch_info(const CDB_ATOM_NETLIST* netlist, bool full)
{
    const bool ok = HOST::verdict("cut_sanity_check_latch_info", netlist != nullptr);
    HOST::journal("cut_sanity_check_latch_info", netlist ? "netlist" : "null", full, ok);
    return ok;
}

void CUT_UTIL::report_migration_io_info() { HOST::journal("CUT_UTIL::report_migration_io_info"); }

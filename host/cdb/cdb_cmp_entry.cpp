// The compile's databases by name space: the loaded design's chip
// database entry.
#include "cdb_cmp_entry.h"

#include <memory>

#include "cdb/cdb_design_file.h"
#include "gen/host_journal.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

// Wraps the loaded design's chip database entry for callers, but only when ns is the very name
// space that design owns.
CDB_DB_ENTRIES* CDB_CMP_ENTRY::get_db_entries(HDB_NAMESPACE* ns)
{
    static std::unique_ptr<CDB_DB_ENTRIES> s_entries;
    const HOST::DESIGN_DATA* d = HOST::current_design();
    YHD_DESIGN* design = HOST::yhd_design();
    const bool found = ns && d && d->names.get() == ns && design;
    HOST::journal("CDB_CMP_ENTRY::get_db_entries", found);
    if (!found) return nullptr;
    // Destroys the object returned earlier, so a result lasts only until the next successful call.
    s_entries.reset(new CDB_DB_ENTRIES(design->get_state().get_chip_db_entry()));
    return s_entries.get();
}

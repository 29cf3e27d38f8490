// Row-clock routing of the stand-in: none is built, so none is removed.
#include "lchip_rowclocks.h"
#include "gen/host_journal.h"

void lchip_unroute_rowclocks(CDB_CHIP_DB_ENTRY* entry) { HOST::journal("lchip_unroute_rowclocks", entry ? "entry" : "null"); }

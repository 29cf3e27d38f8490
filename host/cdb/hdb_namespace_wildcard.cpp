// Wildcard assignments: the stand-in's assignments name instances exactly.
#include "gen/host_journal.h"
#include "hdb_instance_name.h"

void HDB_NAMESPACE::post_process_wildcard(bool flag)
{
    HOST::journal("HDB_NAMESPACE::post_process_wildcard", flag);
}

#include "hssi_legality_checker.h"
#include "gen/host_journal.h"

bool HSSI::hssi_legality_checker_are_coreclk_connections_valid()
{
    const bool ok = HOST::verdict("HSSI::hssi_legality_checker_are_coreclk_connections_valid", true);
    HOST::journal("HSSI::hssi_legality_checker_are_coreclk_connections_valid", ok);
    return ok;
}

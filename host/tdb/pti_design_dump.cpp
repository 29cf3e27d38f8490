/*
 * Writes the timing netlist to a text file when a setting asks for it, and journals the path with
 * the outcome.
 */
#include "tdb/pti_design_dump.h"
#include "cfg.h"
#include "cut/cut_dump_files.h"
#include "gen/host_journal.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"

namespace HOST {

void pti_write_design_dump_if_requested()
{
    if (!cfg_is_on("pti_dump_design_snapshot", false)) return;
    const TDB_NETLIST* netlist = tdb_manager().get_tdb_netlist();
    const std::string file = dump_file_path("pti_design_dump.txt");
    bool ok = false;
    if (netlist) {
        std::ofstream probe;
        // Makes the folder; the netlist writes the file itself.
        if (open_dump_file(file, probe)) {
            probe.close();
            ok = netlist->dump_to_file(file, false);
        }
    }
    // Reached without a netlist or an openable file too; ok is then still false.
    journal("PTI::write_design_dump", file, ok);
}

} // namespace HOST

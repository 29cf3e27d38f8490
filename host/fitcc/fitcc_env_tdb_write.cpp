// The environment's write of the timing netlist (see FITCC_ENV in
// h/fitcc_env.h): what is written always matches the atom netlist as far
// as the taint manager knows. Its build input serves the retimer mode too.
#include <filesystem>
#include "cdb/cdb_design_file.h"
#include "fitcc_env.h"
#include "dev_device.h"
#include "fitcc/fitcc_tdb_build_input.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "tdc_taint_manager.h"

TDB_BUILD_INPUT HOST::tdb_build_input_of_env(FITCC_ENV& env, CDB_ATOM_NETLIST* netlist)
{
    const CDB_CHIP_DB_ENTRY* entry = env.get_chip_db_entry();
    const CDB_RE_ROUTING* routing = entry ? entry->get_routing() : nullptr;
    FITCC_DEVICE* device = env.get_device();
    const DEV_DEVICE* dev = device ? device->get_dev_device() : nullptr;
    const HOST::DESIGN_DATA* design = HOST::current_design();
    // The loaded design's clock definitions belong to its netlist only.
    if (design && design->netlist.get() == netlist) return HOST::tdb_build_input_for_design(*design, routing, dev);
    TDB_BUILD_INPUT input;
    input.netlist = netlist;
    input.routing = routing;
    input.device = dev;
    return input;
}

bool FITCC_ENV::write_out_tdb_netlist(bool flag)
{
    HOST::journal("FITCC_ENV::write_out_tdb_netlist", flag);
    CDB_ATOM_NETLIST* netlist = get_atom_netlist();
    if (!HOST::verdict("FITCC_ENV::write_out_tdb_netlist", netlist != nullptr)) return false;

    TDB_MANAGER& manager = HOST::tdb_manager();
    const TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    if (!manager.is_tdb_netlist_in_memory() || manager.get_build_input().netlist != netlist) {
        if (!manager.build_tdb_netlist(HOST::tdb_build_input_of_env(*this, netlist))) return false;
    } else if (!taints->tdc_reflects_atom_netlist_exactly() || taints->get_num_tainted_atom_ids() != 0) {
        if (!manager.rebuild_tdb_netlist()) return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(gen_get_project_output_directory(), ignored);
    return manager.write_tdb_netlist_to_disk();
}

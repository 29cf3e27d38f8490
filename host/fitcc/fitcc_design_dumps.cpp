// Debug dumps of the fitter design: the atom netlist file and the
// placement echo file.
#include <filesystem>
#include <fstream>
#include "cdb/cdb_design_file.h"
#include "cdb_atom_netlist_sys.h"
#include "cut/cut_dump_files.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

bool FITCC_DESIGN::dump_current_atom_netlist_to_atm_file(const std::string& file_name)
{
    const std::string path = HOST::dump_file_path(file_name);
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    bool ok = false;
    if (netlist && HOST::verdict("FITCC_DESIGN::dump_current_atom_netlist_to_atm_file", true)) {
        std::error_code ignored;
        const std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
        std::string error;
        HOST::DESIGN_DATA* loaded = HOST::current_design();
        if (loaded && loaded->netlist.get() == netlist) {
            ok = HOST::write_design_file(path, *loaded, error);
        } else {
            // A netlist the loaded design does not hold: write a copy of it.
            HOST::DESIGN_DATA d;
            d.name = loaded ? loaded->name : std::string("netlist");
            d.netlist = netlist->clone();
            ok = HOST::write_design_file(path, d, error);
        }
    }
    HOST::journal("FITCC_DESIGN::dump_current_atom_netlist_to_atm_file", file_name, ok);
    return ok;
}

bool FITCC_DESIGN::dump_locations_annotated_on_atoms(const std::string& file_name)
{
    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    bool ok = false;
    if (netlist && HOST::verdict("FITCC_DESIGN::dump_locations_annotated_on_atoms", true)) {
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
        std::ofstream out;
        if (HOST::open_dump_file(file_name, out)) {
            for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
                std::string where = "unplaced";
                if (a->is_placed()) {
                    where = die ? die->get_gid_name(a->get_location_index()) : std::string();
                    if (where.empty()) where = "gid " + std::to_string(a->get_location_index());
                }
                out << a->get_string_hpath() << " : " << where << '\n';
            }
            out.flush();
            ok = out.good();
        }
    }
    HOST::journal("FITCC_DESIGN::dump_locations_annotated_on_atoms", file_name, ok);
    return ok;
}

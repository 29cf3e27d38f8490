// Debug dumps of the fitter design (the atom netlist file and the
// placement echo file), and the compile's atom netlist as a whole: its
// cookie and its text and design-file dumps.
#include <filesystem>
#include <fstream>
#include "cdb/cdb_design_file.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cut/cut_dump_files.h"
#include "cut_atom_dumper.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_atom_netlist_utils.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

namespace {

// Writes a netlist in the host's design format below the output folder:
// the loaded design when it holds that netlist, else a copy of it.
bool write_atm(const CDB_ATOM_NETLIST& netlist, const std::string& file_name)
{
    const std::string path = HOST::dump_file_path(file_name);
    std::error_code ignored;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
    std::string error;
    HOST::DESIGN_DATA* loaded = HOST::current_design();
    if (loaded && loaded->netlist.get() == &netlist) return HOST::write_design_file(path, *loaded, error);
    HOST::DESIGN_DATA d;
    d.name = loaded ? loaded->name : std::string("netlist");
    d.netlist = netlist.clone();
    return HOST::write_design_file(path, d, error);
}

// The chip database entry of the design the compile works on, or null.
CDB_CHIP_DB_ENTRY* compile_entry(const CMP_FACADE* cmp)
{
    YHD_DESIGN* d = cmp ? HOST::yhd_design() : nullptr;
    return d ? d->get_state().get_chip_db_entry() : nullptr;
}

CDB_ATOM_NETLIST* compile_netlist(const CMP_FACADE* cmp)
{
    CDB_CHIP_DB_ENTRY* e = compile_entry(cmp);
    return e ? e->get_atom_netlist() : nullptr;
}

} // namespace

bool FITCC_DESIGN::dump_current_atom_netlist_to_atm_file(const std::string& file_name)
{
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    bool ok = false;
    if (netlist && HOST::verdict("FITCC_DESIGN::dump_current_atom_netlist_to_atm_file", true)) ok = write_atm(*netlist, file_name);
    HOST::journal("FITCC_DESIGN::dump_current_atom_netlist_to_atm_file", file_name, ok);
    return ok;
}

uint64_t fitcc_get_atom_netlist_cookie(const CMP_FACADE* cmp)
{
    const CDB_ATOM_NETLIST* netlist = compile_netlist(cmp);
    const uint64_t cookie = netlist ? netlist->get_cookie() : 0;
    HOST::journal("fitcc_get_atom_netlist_cookie", cookie);
    return cookie;
}

bool fitcc_dump_atom_netlist_to_txt_file(const CMP_FACADE* cmp, const std::string& file_name)
{
    CDB_CHIP_DB_ENTRY* entry = compile_entry(cmp);
    bool ok = false;
    if (entry && entry->get_atom_netlist() && HOST::verdict("fitcc_dump_atom_netlist_to_txt_file", true)) {
        // The dumper journals its own line; this one is the request's.
        CUT_ATOM_DUMPER dumper(entry);
        ok = dumper.dump_current_atom_netlist(FIO_PATH(file_name), false);
    }
    HOST::journal("fitcc_dump_atom_netlist_to_txt_file", file_name, ok);
    return ok;
}

bool fitcc_dump_atom_netlist_to_atm_file(const CMP_FACADE* cmp, const std::string& file_name)
{
    const CDB_ATOM_NETLIST* netlist = compile_netlist(cmp);
    bool ok = false;
    if (netlist && HOST::verdict("fitcc_dump_atom_netlist_to_atm_file", true)) ok = write_atm(*netlist, file_name);
    HOST::journal("fitcc_dump_atom_netlist_to_atm_file", file_name, ok);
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

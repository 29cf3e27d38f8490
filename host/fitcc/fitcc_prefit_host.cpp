// The pre-fit host steps: recorded no-ops where the stand-in keeps no
// model, and the pre-fit U2B2 run of the fitter environment.
#include "fitcc_prefit_host.h"
#include "cdb_chip_db_entry.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "u2b2/u2b2_placement_pins.h"

void U2B2_CONFIG_CREATOR_MODULE::set_atom_locations(CDB_CHIP_DB_ENTRY* entry)
{
    HOST::journal("U2B2_CONFIG_CREATOR_MODULE::set_atom_locations", entry ? "CDB_CHIP_DB_ENTRY" : "null");
}

void lale_initialize_threads() { HOST::journal("lale_initialize_threads"); }

void lab_dummy() { HOST::journal("lab_dummy"); }

// The stand-in keeps no block-level netlist: the run checks that there is
// an atom netlist to build one from and brings the port map up to date.
bool FITCC_ENV::run_u2b2_prefit()
{
    const bool ok = HOST::verdict("FITCC_ENV::run_u2b2_prefit", get_atom_netlist() != nullptr);
    if (ok) HOST::u2b2_refresh_current(get_atom_netlist());
    HOST::journal("FITCC_ENV::run_u2b2_prefit", ok);
    return ok;
}

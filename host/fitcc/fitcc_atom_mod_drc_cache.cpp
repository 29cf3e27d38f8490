// The modification checker's cache write at the end of pre-fitting.
#include "fitcc_atom_mod_drc.h"
#include "gen/host_journal.h"

void FITCC_ATOM_MOD_DRC::write_cached_atom_mod_info(const char* text)
{
    HOST::journal("FITCC_ATOM_MOD_DRC::write_cached_atom_mod_info", text);
}

// Configuration values of the atom-modification utility's algorithm.
#include "amm_atom_mod_utility.h"
#include "gen/host_journal.h"

void AMM_ATOM_MOD_UTILITY::configure(int key, int value)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::configure", m_algorithm, key, value);
}

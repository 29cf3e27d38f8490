// Configuration values of the atom-modification utility and its algorithm.
#include "amm_atom_mod_utility.h"
#include "gen/host_journal.h"

// Only journals the pair together with the algorithm number; no member changes.
void AMM_ATOM_MOD_UTILITY::configure(int key, int value)
{
    HOST::journal("AMM_ATOM_MOD_UTILITY::configure", m_algorithm, key, value);
}

void AMM_ATOM_MOD_UTILITY::end_batch() { HOST::journal("AMM_ATOM_MOD_UTILITY::end_batch", m_algorithm); }

void AMM_ATOM_MOD_UTILITY::set_record_in_report(bool on)
{
    // Journalled before the member is set, so the entry appears even when the value is unchanged.
    HOST::journal("AMM_ATOM_MOD_UTILITY::set_record_in_report", m_algorithm, on);
    m_record_in_report = on;
}

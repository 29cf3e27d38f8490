// The DSP merge rules of base family codes 48: as base family codes 15 and 50, with equal clear types; a scan chain that moves inside leaves the second y operand without a width.
#include "h/korva_mac_merge_util_kd.h"
#include "cfg.h"
#include "mem_manager.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The coefficient tables: the absorbed MAC's first multiplier's entries
// (A) become the kept MAC's second multiplier's (B).
constexpr const CGA_INT_DATA_ENUM (&KD_MAC_MERGE_COEF_A_CGA)[8] = CGA_INT_MAC_COEF_A;
// The references fix the length at eight, so a table of another size fails to compile. Both tables
// share one type, so the compiler can't catch a swap of the two.
constexpr const CGA_INT_DATA_ENUM (&KD_MAC_MERGE_COEF_B_CGA)[8] = CGA_INT_MAC_COEF_B;
} // namespace

void KORVA_YDSP_MERGE_UTIL_KD::get_params_for_family(int num_merge_types, int* max_macs_per_dsp_loc,
                                                      int* num_dsp_locs_per_merge_type, int* mac_mode_per_merge_type)
{
    fill_family_params(num_merge_types, max_macs_per_dsp_loc, num_dsp_locs_per_merge_type, mac_mode_per_merge_type);
}

CDB_MAC_MODE_ENUM KORVA_YDSP_MERGE_UTIL_KD::get_mergeable_mode_of_atom(CDB_ATOM_NODE* mac_atom)
{
    // The check is bound to the full 18x18 mode here, the same mode that is_valid_mode_for_merging
    // accepts; widening one without the other would leave the two answers inconsistent.
    return mergeable_mode(mac_atom, [this](CDB_ATOM_NODE* a) {
        return check_for_unsupported_mac_features(a, CDB_MAC_MODE_M18X18_FULL);
    });
}

bool KORVA_YDSP_MERGE_UTIL_KD::is_valid_mode_for_merging(CDB_MAC_MODE_ENUM mode)
{
    return mode == CDB_MAC_MODE_M18X18_FULL;
}

int KORVA_YDSP_MERGE_UTIL_KD::get_new_atom_size_and_check_old_size(CDB_MAC_MODE_ENUM mode, int old_atom_size)
{
    return new_size_for_18x18_full(mode, old_atom_size);
}

bool KORVA_YDSP_MERGE_UTIL_KD::check_or_modify_clock_usage_on_mac(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                                   CDB_MAC_MODE_ENUM mode, bool check_only)
{
    return clock_usage_by_clocks(mac1, mac2, mode, check_only);
}

bool KORVA_YDSP_MERGE_UTIL_KD::check_misc_mac_settings(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode)
{
    return misc_settings_match(mac1, mac2, mode, true);
}

bool KORVA_YDSP_MERGE_UTIL_KD::check_scan_chain_settings(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode)
{
    return scan_chain_settings_match(mac1, mac2, mode);
}

void KORVA_YDSP_MERGE_UTIL_KD::perform_atom_modifications(MAC_ATOMS* mac_atoms, CDB_MAC_MODE_ENUM mode)
{
    // The mode check stands ahead of the steps that edit the pair, so keep it first when adding a
    // step.
    check_18x18_full(mode);
    move_mac_data_input_and_output_for_18x18_full(mac_atoms);
    set_mac_params_for_18x18_full(mac_atoms);
    move_mac_observable_oterms(mac_atoms);
}

// The mode has no effect on the answer, which rests on the atom and the scan chain setting alone.
bool KORVA_YDSP_MERGE_UTIL_KD::check_for_unsupported_mac_features(CDB_ATOM_NODE* mac_atom, CDB_MAC_MODE_ENUM mode)
{
    (void)mode;
    // A function-local static is initialised on the first call, so the setting is read once per
    // process and later changes go unnoticed. Scan chains are allowed by default.
    static const bool s_enable_scanchains = cfg_is_on("korva_mac_merge_enable_scanchains", true);
    return supported_features(mac_atom, s_enable_scanchains);
}

void KORVA_YDSP_MERGE_UTIL_KD::move_mac_data_input_and_output_for_18x18_full(MAC_ATOMS* mac_atoms)
{
    move_data_18x18_full(mac_atoms, true);
}

void KORVA_YDSP_MERGE_UTIL_KD::set_mac_params_for_18x18_full(MAC_ATOMS* mac_atoms)
{
    // Order matters: the A table goes first, as the source of the entries, and the B table second,
    // as their destination.
    set_params_18x18_full(mac_atoms, KD_MAC_MERGE_COEF_A_CGA, KD_MAC_MERGE_COEF_B_CGA);
}

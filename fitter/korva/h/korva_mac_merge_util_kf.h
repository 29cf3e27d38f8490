#pragma once
// The DSP merge rules of base family codes 15 and 50: clocks (up to four, a free one claimed for the absorbed MAC), the stage clocks of the device's pipeline.
#include "h/korva_ydsp_merge_util.h"

class KORVA_YDSP_MERGE_UTIL_KF : public KORVA_YDSP_MERGE_UTIL_INTERFACE {
public:
    explicit KORVA_YDSP_MERGE_UTIL_KF(FITCC_ENV* env) : KORVA_YDSP_MERGE_UTIL_INTERFACE(env) {}

    void get_params_for_family(int num_merge_types, int* max_macs_per_dsp_loc, int* num_dsp_locs_per_merge_type,
                               int* mac_mode_per_merge_type) override;
    CDB_MAC_MODE_ENUM get_mergeable_mode_of_atom(CDB_ATOM_NODE* mac_atom) override;
    bool is_valid_mode_for_merging(CDB_MAC_MODE_ENUM mode) override;
    int get_new_atom_size_and_check_old_size(CDB_MAC_MODE_ENUM mode, int old_atom_size) override;
    bool check_or_modify_clock_usage_on_mac(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode,
                                            bool check_only) override;
    bool check_misc_mac_settings(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode) override;
    bool check_scan_chain_settings(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode) override;
    void perform_atom_modifications(MAC_ATOMS* mac_atoms, CDB_MAC_MODE_ENUM mode) override;
    // True when the atom uses nothing the merge cannot carry over (the mode
    // is not read).
    virtual bool check_for_unsupported_mac_features(CDB_ATOM_NODE* mac_atom, CDB_MAC_MODE_ENUM mode);

private:
    void move_mac_data_input_and_output_for_18x18_full(MAC_ATOMS* mac_atoms);
    void set_mac_params_for_18x18_full(MAC_ATOMS* mac_atoms);
};

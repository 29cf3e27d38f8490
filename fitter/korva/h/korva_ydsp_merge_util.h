#pragma once
// The rule book and netlist editor of the DSP merges: whether two multiply
// (MAC) atoms that each use one 18x18 multiplier may share one DSP site,
// and the edit that turns such a pair into one atom. The tests and edits
// that every family shares live here; KORVA_YDSP_MERGE_UTIL_KF, _KD and _KM
// (korva_mac_merge_util_kf.h, _kd.h, _km.h) supply what differs. A merge
// operation builds one for the design's base family code and keeps it for
// its own lifetime.
//
// Calling order: get_params_for_family(3, ...) once; get_mergeable_mode_of_atom
// and get_usage_estimation per atom; mac_atoms_are_compatible per candidate
// pair (no netlist change); merge_mac_atoms per chosen pair. In an atom
// vector element 0 is mac1, the one kept, and element 1 mac2, the one
// absorbed.
//
// Clock maps are indexed by the absorbed MAC's clock (enable) number and
// hold the kept MAC's: entry 0 is 0, the others start at -1 (not mapped).
#include <array>
#include <vector>
#include "cdb_atom_netlist_sys.h"

class AMM_ATOM_MOD_UTILITY;
class CGA_INTERFACE;
class CUT_MAC_UNIFIED_UTIL;
class FITCC_ENV;
class FITCC_RDB_TABLE;

// The mode of an atom no family merges.
inline constexpr CDB_MAC_MODE_ENUM KORVA_MAC_MODE_NOT_MERGEABLE = static_cast<CDB_MAC_MODE_ENUM>(-1);
// An unmapped entry of a clock (enable) map, and a clock (enable) not found.
inline constexpr CDB_MAC_CLK_ENUM KORVA_MAC_NO_CLK = static_cast<CDB_MAC_CLK_ENUM>(-1);
inline constexpr CDB_MAC_CLKEN_ENUM KORVA_MAC_NO_CLKEN = static_cast<CDB_MAC_CLKEN_ENUM>(-1);

class KORVA_YDSP_MERGE_UTIL_INTERFACE {
public:
    using MAC_ATOMS = std::vector<CDB_ATOM_NODE*>;
    using ENABLE_MAP = std::array<CDB_MAC_CLKEN_ENUM, CDB_MAC_CLKEN_MAX>;

    explicit KORVA_YDSP_MERGE_UTIL_INTERFACE(FITCC_ENV* env);
    // Flushes the report rows of every merge.
    virtual ~KORVA_YDSP_MERGE_UTIL_INTERFACE();
    KORVA_YDSP_MERGE_UTIL_INTERFACE(const KORVA_YDSP_MERGE_UTIL_INTERFACE&) = delete;
    KORVA_YDSP_MERGE_UTIL_INTERFACE& operator=(const KORVA_YDSP_MERGE_UTIL_INTERFACE&) = delete;

    // Turns the pair into one atom: the MAC whose scan-out drives the
    // other's scan-in is kept (it becomes element 0), the other's data,
    // clocks and settings move onto its second multiplier, one report row
    // names the absorbed MAC, and it is deleted; its element becomes null.
    // Always true; only pairs that passed mac_atoms_are_compatible may come.
    virtual bool merge_mac_atoms(MAC_ATOMS* mac_atoms, CDB_MAC_MODE_ENUM mode);
    // Whether the pair may share a site, tested in the order the merge
    // uses. `modes` (both entries) stands for the atoms' mergeable modes.
    virtual bool mac_atoms_are_compatible(MAC_ATOMS* mac_atoms, const std::vector<CDB_MAC_MODE_ENUM>* modes);
    // The share of a DSP site the atom needs.
    virtual double get_usage_estimation(const CDB_ATOM_NODE* atom);
    virtual void get_params_for_family(int num_merge_types, int* max_macs_per_dsp_loc, int* num_dsp_locs_per_merge_type,
                                       int* mac_mode_per_merge_type) = 0;
    // CDB_MAC_MODE_M18X18_FULL, or KORVA_MAC_MODE_NOT_MERGEABLE.
    virtual CDB_MAC_MODE_ENUM get_mergeable_mode_of_atom(CDB_ATOM_NODE* mac_atom) = 0;
    // Whether src's scan-out drives the last used term of dest's scan-in.
    virtual bool src_scanout_to_dest(CDB_ATOM_NODE* src, CDB_ATOM_NODE* dest);
    virtual bool do_all_iterms_on_bus_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, DB_INPUT_PORT_TYPE port);
    // `last_used_index` (0 first) receives the index of the last used term.
    virtual bool is_input_port_used(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int* last_used_index);
    // `used_width` (0 first) receives one more than the last used term's index.
    virtual bool is_output_port_used(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, int* used_width);
    virtual bool do_clocks_match(CDB_ATOM_NODE* mac1, CDB_MAC_CLK_ENUM clk1, CDB_ATOM_NODE* mac2, CDB_MAC_CLK_ENUM clk2);
    virtual bool do_clock_enables_match(CDB_ATOM_NODE* mac1, CDB_MAC_CLKEN_ENUM ena1, CDB_ATOM_NODE* mac2,
                                        CDB_MAC_CLKEN_ENUM ena2);
    // mac1's first clock (enable) that matches mac2's, or -1.
    virtual CDB_MAC_CLK_ENUM find_clk_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_CLK_ENUM mac2_clk);
    virtual CDB_MAC_CLKEN_ENUM find_clk_enable_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2,
                                                     CDB_MAC_CLKEN_ENUM mac2_ena);
    // mac's first clock whose clock and enable terms are both unconnected
    // and that the map does not name yet, or -1.
    virtual CDB_MAC_CLK_ENUM find_unused_and_unclaimed_clk(CDB_ATOM_NODE* mac, CDB_MAC_CLK_ENUM* clock_map);
    // Always -1: an enable is never claimed afresh.
    virtual CDB_MAC_CLKEN_ENUM find_unused_and_unclaimed_clk_enable(CDB_ATOM_NODE* mac, const ENABLE_MAP& enable_map);
    // Gives mac_to's clock (enable) to_clk the drivers of mac_from's
    // from_clk, unless mac_to already has a clock (enable) that matches it.
    virtual void copy_clk(CDB_ATOM_NODE* mac_to, CDB_ATOM_NODE* mac_from, CDB_MAC_CLK_ENUM mac_to_clk,
                          CDB_MAC_CLK_ENUM mac_from_clk);
    virtual void copy_clk_enable(CDB_ATOM_NODE* mac_to, CDB_ATOM_NODE* mac_from, CDB_MAC_CLKEN_ENUM mac_to_ena,
                                 CDB_MAC_CLKEN_ENUM mac_from_ena);
    virtual void move_mac_observable_oterms(MAC_ATOMS* mac_atoms);
    virtual void move_mac_observable_oterms_for_type(DB_INPUT_PORT_TYPE src_port, DB_INPUT_PORT_TYPE dst_port,
                                                     CDB_ATOM_NODE* kept, CDB_ATOM_NODE* absorbed, unsigned short stage);
    virtual bool is_valid_mode_for_merging(CDB_MAC_MODE_ENUM mode) = 0;
    virtual int get_new_atom_size_and_check_old_size(CDB_MAC_MODE_ENUM mode, int old_atom_size) = 0;
    // mac1 stays, mac2 is absorbed: with check_only, whether their clocks
    // (enables) fit on mac1; otherwise the rewiring of mac1.
    virtual bool check_or_modify_clock_usage_on_mac(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode,
                                                    bool check_only) = 0;
    virtual bool check_misc_mac_settings(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode) = 0;
    virtual bool check_scan_chain_settings(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode) = 0;
    virtual void perform_atom_modifications(MAC_ATOMS* mac_atoms, CDB_MAC_MODE_ENUM mode) = 0;

protected:
    // What the families share; each family's virtual operations call them.
    void fill_family_params(int num_merge_types, int* max_macs_per_dsp_loc, int* num_dsp_locs_per_merge_type,
                            int* mac_mode_per_merge_type) const;
    int new_size_for_18x18_full(CDB_MAC_MODE_ENUM mode, int old_atom_size) const;
    // The mergeable mode with the family's test of unsupported features.
    template <class UNSUPPORTED_TEST>
    CDB_MAC_MODE_ENUM mergeable_mode(CDB_ATOM_NODE* mac_atom, UNSUPPORTED_TEST supported)
    {
        if (!mergeable_before_features(mac_atom) || !supported(mac_atom)) return KORVA_MAC_MODE_NOT_MERGEABLE;
        return mergeable_after_features(mac_atom);
    }
    bool supported_features(CDB_ATOM_NODE* atom, bool scan_chains_enabled);
    bool clock_usage_by_clocks(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode, bool check_only);
    bool clock_usage_by_enables(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode, bool check_only);
    bool misc_settings_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode, bool clear_type_too);
    bool scan_chain_settings_match(CDB_ATOM_NODE* mac1, CDB_ATOM_NODE* mac2, CDB_MAC_MODE_ENUM mode);
    // The data moves of an 18x18 pair; `no_by_width` leaves the kept MAC's
    // second y operand without a width after a scan chain moves inside.
    void move_data_18x18_full(MAC_ATOMS* mac_atoms, bool no_by_width);
    void set_params_18x18_full(MAC_ATOMS* mac_atoms, const CGA_INT_DATA_ENUM (&coef_a)[8],
                               const CGA_INT_DATA_ENUM (&coef_b)[8]);
    void check_18x18_full(CDB_MAC_MODE_ENUM mode) const;

    FITCC_ENV* m_env;
    AMM_ATOM_MOD_UTILITY* m_atom_mod_util;
    FITCC_RDB_TABLE* m_rdb_table;
    CGA_INTERFACE* m_cga_interface;
    CUT_MAC_UNIFIED_UTIL* m_mac_util;

private:
    bool mergeable_before_features(CDB_ATOM_NODE* mac_atom);
    CDB_MAC_MODE_ENUM mergeable_after_features(CDB_ATOM_NODE* mac_atom);
    // The DSP stage count of the current device (element 1336, datum 24),
    // or -1 without one.
    int device_stage_count() const;
    AMM_ATOM_MOD_UTILITY* atom_mod_util() const;
    // Moves (copies) an input term's driver, tie and inversion onto another.
    void move_input(CDB_ATOM_ITERM* from, CDB_ATOM_ITERM* to);
    void copy_input(CDB_ATOM_ITERM* from, CDB_ATOM_ITERM* to);
    void move_inputs(CDB_ATOM_NODE* from, DB_INPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to, DB_INPUT_PORT_TYPE to_port,
                     int count);
};

#pragma once
// The placement-aware merge of multiply blocks. The host builds it with
// the fitter environment once its global placement has left a prior
// position in every multiply atom, runs it once and destroys it; nothing
// in the libraries builds it. It steps aside when the setting
// "korva_force_disable_physical_mac_merge" is on.
//
// Construction reads the device's DSP data and builds a floorplan of the
// die (one list of cells per column, empty for a column without DSP
// sites; a cell holds at most two MACs). gather_mac_info then makes one
// node per multiply atom, in collection order, with the DSP column and row
// nearest its prior position, finds region boxes, DSP chains and groups of
// atoms that may share a site, and sorts each group by column and row.
// make_mergeable_pairs pairs row neighbours within each column of a group
// and sorts the pairs and singles into placement order (the least free
// first).
#include <set>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"
#include "h/korva_mac_merge_op.h"
#include "ytl_bbox_sys.h"
#include "ytl_hash_lite_sys.h"

class DYGR_DIE_INFO;
class DYGR_PLACE_INFO;
class FITCC_DESIGN;
class FITCC_ENV;
class KORVA_YDSP_MERGE_UTIL_INTERFACE;

// One multiply atom. A plain value: it owns nothing.
struct KORVA_MAC_MERGE_NODE {
    bool placed = false;
    int mode = -1;               // mergeable mode, -1 = not mergeable
    int index = -1;              // own position among the nodes
    int compatible_group = -1;
    int chain_id = -1;           // -1 = not in a chain
    int pmr_id = -1;             // region of the location constraint, -1 = none
    int apl_x = -1;              // DSP column nearest the prior position, -1 = none
    int apl_y = -1;              // row of the prior position, -1 = none
    KORVA_MAC_BOX location_constraint{1, 1, 0, 0};   // empty: unconstrained
    CDB_ATOM_NODE* atom = nullptr;
};

// A pair to place on one site, or a single (second -1).
struct KORVA_MAC_MERGE_INDEX_PAIR {
    int first = -1;
    int second = -1;
};

// One grid position of a floorplan column: up to two node indices (second
// only while first is set); both set is a shared site, merged in the end.
struct KORVA_MAC_MERGE_FLOORPLAN_CELL {
    int first = -1;
    int second = -1;
    bool is_dsp = false;
};

class FITTER_EXPORT KORVA_MAC_MERGE_PHYSICAL_OP {
public:
    explicit KORVA_MAC_MERGE_PHYSICAL_OP(FITCC_ENV* env);
    ~KORVA_MAC_MERGE_PHYSICAL_OP();
    KORVA_MAC_MERGE_PHYSICAL_OP(const KORVA_MAC_MERGE_PHYSICAL_OP&) = delete;
    KORVA_MAC_MERGE_PHYSICAL_OP& operator=(const KORVA_MAC_MERGE_PHYSICAL_OP&) = delete;

    // False when "korva_force_disable_physical_mac_merge" is on.
    static bool merge_enabled();

    // Collection: nodes, region boxes, chains, groups sorted by column and
    // row. True unless an invariant breaks (an internal error).
    bool gather_mac_info();
    // Pairs and singles of every group, sorted into placement order.
    bool make_mergeable_pairs();

    // Collection steps, in the order gather_mac_info runs them.
    bool collect_mac_atoms(YTL_HASH_LITE<int, int>& atom_to_node, std::set<int>& pmr_ids);
    bool collect_floating_pmr_bboxes(const std::set<int>& pmr_ids);
    bool collect_chain_info(const YTL_HASH_LITE<int, int>& atom_to_node);
    bool group_compatible_nodes();
    bool compatible(const KORVA_MAC_MERGE_NODE& a, const KORVA_MAC_MERGE_NODE& b) const;
    bool sort_groups_by_column();
    // The DSP column nearest x; at equal distance the left one.
    int find_closest_dsp_column(int x) const;

    // Pairing steps.
    void pair_within_column(const std::vector<int>& run);
    void pair_within_column_even_odd_macs(const std::vector<int>& run, int skip);
    // The member of an odd run to leave single: the one whose skipping
    // keeps the largest row distance of the pairs around it least.
    int find_index_to_skip(const std::vector<int>& run) const;
    void sort_merging_pairs();
    // Grid points where the entry may go (the size the sort orders by).
    int sort_merging_pairs_helper_get_size(const KORVA_MAC_MERGE_INDEX_PAIR& entry) const;

    // The boxes share at least one grid point (both valid).
    static bool has_bbox_overlap(const KORVA_MAC_BOX& a, const KORVA_MAC_BOX& b);

    // With "korva_mac_merge_debug" on: the info and placement files in the
    // output folder.
    void dump_debug_info_to_file();
    void print_constraints_on_atom_for_debug(CDB_ATOM_NODE* atom);

    // Read access, and the floorplan and nodes for the placement.
    bool is_enabled() const { return m_enabled != 0; }
    const std::vector<KORVA_MAC_MERGE_NODE>& get_mac_atom_info() const { return m_mac_atom_info; }
    std::vector<KORVA_MAC_MERGE_NODE>& mac_atom_info() { return m_mac_atom_info; }
    const std::vector<std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>>& get_dsp_floorplan() const { return m_dsp_floorplan; }
    std::vector<std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>>& dsp_floorplan() { return m_dsp_floorplan; }
    const std::vector<KORVA_MAC_BOX>& get_dsp_column_bboxes() const { return m_dsp_column_bboxes; }
    const std::vector<std::vector<KORVA_MAC_BOX>>& get_pmr_dsp_bboxes() const { return m_pmr_dsp_bboxes; }
    const std::vector<std::vector<int>>& get_compatible_groups() const { return m_compatible_groups; }
    const std::vector<KORVA_MAC_MERGE_INDEX_PAIR>& get_merging_pairs() const { return m_merging_pairs; }
    int get_num_dsp_locations() const { return m_num_dsp_locations; }
    int get_num_virtual_dsps() const { return m_num_virtual_dsps; }
    int get_num_rows() const { return m_num_rows; }
    int get_num_cols() const { return m_num_cols; }
    int get_dsp_site_height() const { return m_dsp_site_height; }
    int get_num_chains() const { return m_num_chains; }
    int get_grid_size() const { return m_grid_size; }
    int get_max_dsps_to_list() const { return m_max_dsps_to_list; }
    int get_distance_threshold() const { return m_distance_threshold; }
    bool is_debug() const { return m_debug; }
    KORVA_YDSP_MERGE_UTIL_INTERFACE* get_merge_util() const { return m_merge_util; }

private:
    void alloc_2d_array_of_dsp_floorplan();

    FITCC_ENV* m_env = nullptr;
    FITCC_DESIGN* m_design = nullptr;
    const DYGR_DIE_INFO* m_die_info = nullptr;
    const DYGR_PLACE_INFO* m_place_info = nullptr;
    KORVA_YDSP_MERGE_UTIL_INTERFACE* m_merge_util = nullptr;
    std::vector<std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>> m_dsp_floorplan;
    std::vector<KORVA_MAC_BOX> m_dsp_column_bboxes;
    std::vector<std::vector<KORVA_MAC_BOX>> m_pmr_dsp_bboxes;
    std::vector<std::vector<int>> m_compatible_groups;
    std::vector<KORVA_MAC_MERGE_NODE> m_mac_atom_info;
    std::vector<KORVA_MAC_MERGE_INDEX_PAIR> m_merging_pairs;
    uint16_t m_dsp_element_type = 0;
    int m_enabled = 0;
    int m_num_dsp_locations = 0;
    int m_num_virtual_dsps = 0;
    int m_num_rows = 0;
    int m_num_cols = 0;
    int m_dsp_site_height = 1;
    int m_num_chains = 0;
    int m_grid_size = 0;
    int m_max_dsps_to_list = 10;
    int m_distance_threshold = -1;
    bool m_debug = false;
    bool m_debug_verbose = false;
};

// The host reaches the operation by symbol in the process (it links against
// no fitter library), as it reaches the flow functions: these build and
// free it for the host alone.
extern "C" {
FITTER_EXPORT KORVA_MAC_MERGE_PHYSICAL_OP* korva_mac_merge_physical_op_new(FITCC_ENV* env);
FITTER_EXPORT void korva_mac_merge_physical_op_delete(KORVA_MAC_MERGE_PHYSICAL_OP* op);
}

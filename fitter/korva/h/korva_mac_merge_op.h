#pragma once
// The merge of multiply blocks into shared DSP sites. Built on the stack
// with the fitter environment, run once and destroyed; the periphery
// flow's DSP usage estimator keeps one in estimate mode (no floorplan).
//
// Construction reads the device's DSP data and builds the floorplan: one
// cell per DSP site, in a table of columns (a column without DSP sites is
// null, as is every row of a column that is no DSP site). gather_mac_info
// then makes one record per multiply atom, finds DSP chains and groups of
// atoms that may share a site, and sorts the records into placement order.
//
// work() places the records first-fit (an occupied site is tried like a
// free one, so compatible MACs pack densely), checks the floorplan against
// the device's totals, chains and regions, moves sharers back to free sites
// while spare sites remain, and merges the atoms of every site still
// shared into one block.
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "ytl_bbox_sys.h"

class DYGR_DIE_INFO;
class DYGR_PLACE_INFO;
class FITCC_DESIGN;
class FITCC_ENV;
class FMAIN_LOCATION_CONSTRAINT;
struct FMAIN_XACTO_REGION;
class MSG_POST;
class KORVA_YDSP_MERGE_UTIL_INTERFACE;

using KORVA_MAC_BOX = YTL::BBOX<2, int>;

struct KORVA_MAC_MERGE_MAC_INFO {
    bool has_been_placed = false;
    int mode = -1;             // mergeable mode, -1 = not mergeable
    int logical_group = -1;    // compatibility group
    int chain_id = -1;         // DSP chain, -1 = none
    int pmr_id = -1;           // region of the location constraint, -1 = none
    KORVA_MAC_BOX location_constraint{1, 1, 0, 0};   // empty: no locked box
    CDB_ATOM_NODE* atom = nullptr;
};

// One DSP site: slot 0 the first occupant, slots 1 and 2 sharers.
struct KORVA_MAC_TRIO {
    KORVA_MAC_MERGE_MAC_INFO* macs[3] = {nullptr, nullptr, nullptr};
};

class KORVA_MAC_MERGE_OP {
public:
    // `estimate_only` asks only whether the design would fit (the periphery
    // flow's usage estimate); placement passes false.
    KORVA_MAC_MERGE_OP(FITCC_ENV* env, bool estimate_only);
    ~KORVA_MAC_MERGE_OP();
    KORVA_MAC_MERGE_OP(const KORVA_MAC_MERGE_OP&) = delete;
    KORVA_MAC_MERGE_OP& operator=(const KORVA_MAC_MERGE_OP&) = delete;

    // True when the placement-aware merge is selected, when the device has
    // no DSP location, or when the MACs fit and every shared site was
    // merged; false after posting why the MACs do not fit (nothing merged).
    bool work();
    // From the last work(): DSP sites in use and the sites the device (or
    // the cap) allows.
    int get_num_dsp_blocks_used() const { return m_used; }
    int get_num_dsp_blocks_available() const { return m_num_dsp_locations; }

    // The DSP blocks the atoms need once compatible MACs share sites: the
    // MACs are paired greedily in list order, each against the first atom
    // of every open site of its merge type; a MAC no family merges takes a
    // block of its own, atoms that are no MAC take none. Asked only of an
    // estimate-only operation, about a non-empty list. Changes nothing.
    int64_t estimate_min_macs_required(const std::list<CDB_ATOM_NODE*>* atom_list);

    // Placement. `first_placement` false (spreading) tries free sites only.
    // Stores the answer in the record's has_been_placed.
    bool find_placement_for_given_mac(KORVA_MAC_MERGE_MAC_INFO* mac_info, bool first_placement);
    // Puts the record into the cell at (x, y) when its box, its region and
    // the site's first occupant allow it.
    bool place_mac_at_xy_location_if_legal(KORVA_MAC_MERGE_MAC_INFO* mac_info, int x, int y);
    // Moves sharers of unchained sites to free sites while fewer than the
    // allowed sites are in use. Always true.
    bool spread_macs(int num_dsp_locations_used);
    // Merges the atoms of every shared site; true when each merge did.
    bool perform_merges();

    // Floorplan checks: totals, chain lengths and region capacities; posts
    // the errors and warnings. Writes the used sites (slot 0 occupied) also
    // when it fails.
    bool check_floorplan(int* num_dsp_locations_used);
    // The error naming the MACs no site took; at least one must be unplaced.
    void print_user_nofit_message();
    // DSP sites of the region and its longest contiguous run of sites.
    void get_pmr_dsp_capacity(int pmr_id, int& capacity, int& longest);
    bool is_dsp_location_in_pmr(int x, int y, int pmr_id) const;
    // The same for any list of one-column boxes, site height and address
    // row (-1 none). The run above the address row leaves out the row
    // after it, and the run below is exact.
    static void pmr_dsp_capacity_of(const std::vector<KORVA_MAC_BOX>& boxes, int site_height, int address_row,
                                    int& capacity, int& longest);
    // The longest DSP chain a grid of `rows` rows allows: a chain may not
    // cross the address row, nor use the row on either side of it.
    static int max_chain_length(int rows, int address_row, int site_height);

    // Makes the records (once), the region boxes, chains and groups, and
    // sorts the records into placement order. Always true.
    bool gather_mac_info();
    // Placement order: smaller constraint area, then mergeable after
    // non-mergeable, then group, then atom id.
    static bool mac_info_sort(const KORVA_MAC_MERGE_MAC_INFO* a, const KORVA_MAC_MERGE_MAC_INFO* b);
    // The maximal vertical runs of DSP sites in column x whose sites start
    // at `rows` (increasing), each site `site_height` rows high.
    static std::vector<KORVA_MAC_BOX> column_runs(int x, const std::vector<int>& rows, int site_height);
    // Fills the region boxes of the given region ids.
    void get_pmr_dsp_boxes(const std::set<int>& pmr_ids);
    // A region's share of the DSP runs (all of them for a floating
    // region), joined per column where pieces meet or overlap, in column
    // and row order. Shared with the placement-aware merge.
    static std::vector<KORVA_MAC_BOX> region_dsp_boxes(const FMAIN_XACTO_REGION& region,
                                                       const std::vector<KORVA_MAC_BOX>& dsp_runs);
    // The box of a locked location constraint; the empty box (1, 1, 0, 0)
    // when there is none.
    static KORVA_MAC_BOX locked_constraint_box(const FMAIN_LOCATION_CONSTRAINT& lc);
    // The debug text about an atom's location constraint.
    static void constraint_debug_text(FITCC_DESIGN* design, const CDB_ATOM_NODE* atom);

    // With "korva_mac_merge_debug" on: the info and placement files in the
    // output folder.
    void dump_debug_info_to_file();
    void print_constraints_on_atom_for_debug(CDB_ATOM_NODE* atom);

    // Read access for the checks and the placement.
    const std::vector<KORVA_MAC_MERGE_MAC_INFO*>& get_mac_infos() const { return m_mac_infos; }
    const std::vector<KORVA_MAC_BOX>& get_dsp_column_bboxes() const { return m_dsp_column_bboxes; }
    const std::vector<std::vector<KORVA_MAC_BOX>>& get_pmr_dsp_bboxes() const { return m_pmr_dsp_bboxes; }
    KORVA_MAC_TRIO*** get_dsp_floorplan() const { return m_dsp_floorplan; }
    int get_num_dsp_locations() const { return m_num_dsp_locations; }
    int get_num_virtual_dsps() const { return m_num_virtual_dsps; }
    int get_num_rows() const { return m_num_rows; }
    int get_num_cols() const { return m_num_cols; }
    int get_dsp_site_height() const { return m_dsp_site_height; }
    int get_num_chains() const { return m_num_chains; }
    int get_address_register_row() const { return m_address_register_row; }
    bool is_debug() const { return m_debug; }
    KORVA_YDSP_MERGE_UTIL_INTERFACE* get_merge_util() const { return m_merge_util; }

private:
    KORVA_MAC_TRIO*** alloc_2d_array_of_dsp_floorplan();
    void destroy_2d_array_of_dsp_floorplan(KORVA_MAC_TRIO*** floorplan);
    // Marks with `chain` every MAC reached from `start` through the chain
    // ports; true when a connection was followed.
    bool walk_chain(CDB_ATOM_NODE* start, bool backward, int chain);
    // Appends the names of the records `match` selects, up to the listing
    // threshold, and the count of the rest.
    template <class MATCH>
    void add_node_list(MSG_POST* msg, MATCH match) const;
    // Attaches the region's DSP boxes as a location list titled from
    // `title` (one %s: the region's name) and the sub-message naming them.
    void add_region_location_list(MSG_POST* msg, int pmr_id, const char* title) const;
    std::string region_name(int pmr_id) const;

    FITCC_ENV* m_env = nullptr;
    FITCC_DESIGN* m_design = nullptr;
    const DYGR_DIE_INFO* m_die_info = nullptr;
    const DYGR_PLACE_INFO* m_place_info = nullptr;
    KORVA_YDSP_MERGE_UTIL_INTERFACE* m_merge_util = nullptr;
    KORVA_MAC_TRIO*** m_dsp_floorplan = nullptr;
    std::vector<KORVA_MAC_BOX> m_dsp_column_bboxes;
    std::vector<std::vector<KORVA_MAC_BOX>> m_pmr_dsp_bboxes;
    std::vector<KORVA_MAC_MERGE_MAC_INFO*> m_mac_infos;
    std::unordered_map<uint32_t, KORVA_MAC_MERGE_MAC_INFO*> m_mac_by_id;
    uint16_t m_dsp_element_type = 0;
    int m_num_dsp_locations = 0;
    int m_num_virtual_dsps = 0;
    int m_num_rows = 0;
    int m_num_cols = 0;
    int m_dsp_site_height = 1;
    int m_num_chains = 0;
    int m_address_register_row = -1;
    bool m_estimate_only = false;
    bool m_debug = false;
    bool m_gathered = false;

    int m_used = 0;
};

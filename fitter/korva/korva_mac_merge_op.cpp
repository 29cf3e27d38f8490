// The DSP merge of placement pre-processing: multiply blocks that share
// their clock, enable and clear signals can share one DSP site (each site
// holds two multipliers), so the design fits when the sites it needs after
// pairing them are no more than the device has.
//
// Set-up models the device's DSP sites as a floorplan grid; gathering
// records every multiply atom with its constraint box, region, DSP chain
// and compatibility group, in placement order.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_set>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cut_atom_dumper.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitter_files.h"
#include "gen_profile_bins.h"
#include "h/korva_mac_merge_op.h"
#include "h/korva_mac_merge_util_kd.h"
#include "h/korva_mac_merge_util_kf.h"
#include "h/korva_mac_merge_util_km.h"
#include "h/korva_msgs.h"
#include "hdb_instance_name.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "msg_location.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Merge types 0..2: the MAC mode of each, the DSP sites one merged block
// of it takes, and how many MACs may share a site. Every construction
// rewrites them with the family's (equal) values.
int max_macs_per_dsp_loc[3] = {0, 0, 0};
int num_dsp_locs_per_merge_type[3] = {0, 0, 0};
int mac_mode_per_merge_type[3] = {0, 0, 0};
// Re-read from the configuration by each constructor and shared by all instances, like the tables
// above. add_node_list names at most this many atoms in one message and sums up the rest in a
// single line.
int skip_names_threshold = 10;

const char* const INFO_FILE = "korva_mac_merge_info.echo";
const char* const PLACEMENT_FILE = "korva_mac_placement_dump.echo";
const char* const PRE_MERGE_FILE = "korva_mac_pre_merge.echo";
const char* const POST_MERGE_FILE = "korva_mac_post_merge.echo";

// Chain ports, in the order a walk tries them.
const DB_INPUT_PORT_TYPE CHAIN_INPUTS[] = {DB_IPORT_SCANIN, DB_IPORT_MAC_CHAININ, DB_IPORT_CIN};
// The two tables run in parallel: index k names the same kind of chain in both, seen from the
// input side and from the output side. walk_chain uses one index for either direction, so entries
// must be added or reordered in both tables together.
const DB_OUTPUT_PORT_TYPE CHAIN_OUTPUTS[] = {DB_OPORT_SCANOUT, DB_OPORT_MAC_CHAINOUT, DB_OPORT_COUT};

// The grid size of the current device, for the size of an unconstrained MAC.
int64_t grid_area()
{
    // A missing device, die or placement grid gives 0 instead of a crash. The ordering of the MACs
    // refuses a size of 0, so an unconstrained MAC still needs a real grid by the time
    // gather_mac_info sorts.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const DYGR_PLACE_INFO* place = die ? die->get_dygr_die_info()->get_place_info() : nullptr;
    return place ? int64_t(place->get_nx()) * place->get_ny() : 0;
}

// How many grid points the MAC may choose from, used as its freedom when ordering. An invalid box
// means no constraint, so such a MAC counts as free over the whole grid: on a 100 by 80 grid it
// gets 8000, while a MAC locked to one point gets 1.
int64_t record_size(const KORVA_MAC_MERGE_MAC_INFO* r)
{
    const KORVA_MAC_BOX& b = r->location_constraint;
    return b.is_valid() ? b.get_num_points() : grid_area();
}

// Turns a MAC mode into the index of the merge-type tables. The tables hold only zeros until a
// constructor has filled them, so the answer means something only after that. -1 marks a mode that
// belongs to no merge type, and such a MAC can't join an occupied site.
int mode_rank(int mode)
{
    for (int k = 0; k < 3; ++k)
        if (mac_mode_per_merge_type[k] == mode) return k;
    return -1;
}

// A null atom or one without an instance name gives an empty string, so messages and dumps can use
// the result without a test of their own.
std::string atom_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom ? atom->get_instance_name() : nullptr;
    std::string out;
    if (name) name->get_short_hpath(out, HDB_HPATH_SHORT);
    return out;
}

} // namespace

KORVA_MAC_MERGE_OP::KORVA_MAC_MERGE_OP(FITCC_ENV* env, bool estimate_only)
    : m_env(env), m_estimate_only(estimate_only)
{
    // The order of the steps below matters: the null checks come before the pointers are used, and
    // the grid size, site height and element type must be set before the floorplan is built from
    // them.
    INTERNAL_CHECK(m_env != nullptr, "m_env != nullptr", FITTER_MODULE_TAG);
    skip_names_threshold = cfg_get_int_value("korva_max_dsps_to_list_in_errors", 10);
    m_design = m_env->get_design();
    INTERNAL_CHECK(m_design != nullptr, "m_design != nullptr", FITTER_MODULE_TAG);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // Without a current device this stays null and the check below stops the constructor, which is
    // why the later code can use the device pointer without testing it again.
    m_die_info = device ? device->get_die_info() : nullptr;
    INTERNAL_CHECK(m_die_info != nullptr, "m_die_info != nullptr", FITTER_MODULE_TAG);
    m_place_info = m_die_info->get_dygr_die_info()->get_place_info();
    INTERNAL_CHECK(m_place_info != nullptr, "m_place_info != nullptr", FITTER_MODULE_TAG);

    // The family decides which helper judges whether MACs are compatible and carries out the
    // merges. Two families share the KF helper. An unknown family fails here, before anything has
    // been allocated.
    switch (m_env->get_base_family_code()) {
    case 28: m_merge_util = new KORVA_YDSP_MERGE_UTIL_KM(m_env); break;
    case 48: m_merge_util = new KORVA_YDSP_MERGE_UTIL_KD(m_env); break;
    case 15:
    case 50: m_merge_util = new KORVA_YDSP_MERGE_UTIL_KF(m_env); break;
    default: INTERNAL_FAIL("unsupported family", FITTER_MODULE_TAG);
    }

    m_dsp_element_type = DEV_ELEMENT_DSP;
    // Fills the three file-level tables that mode_rank, the placement and the estimate read. It
    // has to run before any of them, also for an object that only estimates.
    m_merge_util->get_params_for_family(3, max_macs_per_dsp_loc, num_dsp_locs_per_merge_type, mac_mode_per_merge_type);
    m_num_cols = m_place_info->get_nx();
    m_num_rows = m_place_info->get_ny();

    const DEV_BASIC_INFO* basic = device->get_basic_info();
    const DEV_ELEMENT_DESC* dsp = basic ? basic->get_element_by_enum(DEV_ELEMENT_DSP) : nullptr;
    m_num_dsp_locations = dsp && dsp->is_valid_int_enum(DEV_ELEMENT_INT_SITE_COUNT) ? dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT) : 0;
    // The virtual count starts as the physical site count, so a device that describes no virtual
    // DSPs is held to the same number in both capacity tests of check_floorplan.
    m_num_virtual_dsps = m_num_dsp_locations;
    const DEV_ELEMENT_DESC* virt = basic ? basic->get_element_by_enum(DEV_ELEMENT_VIRTUAL_DSP) : nullptr;
    if (virt && virt->is_valid_int_enum(1)) {
        m_num_virtual_dsps = virt->get_int_data(1);
        // The second value is a fallback, read only when the first one is zero or negative. If the
        // device lacks it too, the non-positive count stays in force.
        if (m_num_virtual_dsps <= 0 && virt->is_valid_int_enum(2)) {
            m_num_virtual_dsps = virt->get_int_data(2);
            msg_vdebug_impl(MSG_D_LEVEL_2, "virtual dsp avail=%d", m_num_virtual_dsps);
        }
    }
    m_dsp_site_height = m_die_info->get_block_height(DEV_ELEMENT_DSP);

    // The cap can only lower the site count: with 100 sites, a cap of 40 leaves 40, while 150 or
    // the default -1 leaves 100. Zero is accepted as a cap and makes work() return at once. The
    // virtual count was taken before this point and is not lowered.
    const int cap = cfg_get_int_value("korva_max_dsp_locations_to_use", -1);
    if (cap >= 0 && cap < m_num_dsp_locations) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "KORVA_MAC_MERGE: Limiting number of DSP locations available to %d, instead of default %d", cap,
                        m_num_dsp_locations);
        m_num_dsp_locations = cap;
    }

    // -1 means that no row splits the columns. It stays so when the device has no address register
    // row or when the setting lets chains cross it; the chain limits for the device and for
    // regions both test for this value.
    m_address_register_row = -1;
    if (basic && basic->is_valid_int_enum(DEV_INT_ADDRESS_REGISTER_ROW) &&
        !cfg_is_on("trz_bn_allow_ydsps_to_cross_address_register_row", false))
        m_address_register_row = basic->get_int_data(DEV_INT_ADDRESS_REGISTER_ROW);
    m_debug = cfg_is_on("korva_mac_merge_debug", false);
    // Last: a check above that fails throws before the destructor could free it.
    if (!m_estimate_only) m_dsp_floorplan = alloc_2d_array_of_dsp_floorplan();
}

KORVA_MAC_MERGE_OP::~KORVA_MAC_MERGE_OP()
{
    // The cells only point at the MAC records and don't own them; the records are freed through
    // m_mac_infos in the next loop. An object that only estimates has no floorplan, hence the
    // test.
    if (m_dsp_floorplan) destroy_2d_array_of_dsp_floorplan(m_dsp_floorplan);
    for (KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) delete r;
    delete m_merge_util;
}

// Joins the DSP sites of one column into boxes without gaps. The rows are the sites' bottom rows
// and must be in ascending order. With height 2, rows 0, 2, 4 and 8 give the boxes 0 to 5 and 8 to
// 9: 2 and 4 each start right above the run so far, 8 does not and starts a new one. No rows give
// no boxes.
std::vector<KORVA_MAC_BOX> KORVA_MAC_MERGE_OP::column_runs(int x, const std::vector<int>& rows, int site_height)
{
    std::vector<KORVA_MAC_BOX> runs;
    bool open = false;
    KORVA_MAC_BOX run;
    for (int y : rows) {
        const int top = y + site_height - 1;
        if (!open) {
            run = KORVA_MAC_BOX(x, y, x, top);
            open = true;
        } else if (y == run.get_max_point()[1] + 1) {
            run = KORVA_MAC_BOX(x, run.get_min_point()[1], x, top);
        } else {
            runs.push_back(run);
            run = KORVA_MAC_BOX(x, y, x, top);
        }
    }
    // The loop stores a run only when the next one starts, so the last run is still pending here.
    if (open) runs.push_back(run);
    return runs;
}

// Builds the grid as columns of cell pointers. A column without DSP sites stays a null pointer,
// and so does a row where no site starts, so users must test both levels before reading a cell.
// The column runs that the regions are later cut from are collected on the way.
KORVA_MAC_TRIO*** KORVA_MAC_MERGE_OP::alloc_2d_array_of_dsp_floorplan()
{
    INTERNAL_CHECK((m_num_rows > 0) && (m_num_cols > 0), "(m_num_rows > 0) && (m_num_cols > 0)", FITTER_MODULE_TAG);
    // The empty parentheses set the pointers to null. Readers and the destroying method rely on
    // null for a column or cell that was never created.
    KORVA_MAC_TRIO*** grid = new KORVA_MAC_TRIO**[m_num_cols]();
    const DEV_ELEMENT_ENUM dsp = static_cast<DEV_ELEMENT_ENUM>(m_dsp_element_type);
    for (int x = 0; x < m_num_cols; ++x) {
        std::vector<int> rows;
        // Walking y upwards leaves the rows sorted, as column_runs needs them.
        for (int y = 0; y < m_num_rows; ++y)
            if (m_place_info->get_gid_of_type(dsp, x, y, 0) != DEV_ILLEGAL_GLOBAL_ID) rows.push_back(y);
        if (rows.empty()) continue;
        grid[x] = new KORVA_MAC_TRIO*[m_num_rows]();
        for (int y : rows) grid[x][y] = new KORVA_MAC_TRIO();
        for (const KORVA_MAC_BOX& run : column_runs(x, rows, m_dsp_site_height)) m_dsp_column_bboxes.push_back(run);
    }
    return grid;
}

// Must see the same column and row counts the grid was built with, since they are its only record
// of size. Deleting a null cell is harmless, so rows without a site need no test.
void KORVA_MAC_MERGE_OP::destroy_2d_array_of_dsp_floorplan(KORVA_MAC_TRIO*** floorplan)
{
    INTERNAL_CHECK(floorplan != nullptr, "floorplan != nullptr", FITTER_MODULE_TAG);
    INTERNAL_CHECK((m_num_rows > 0) && (m_num_cols > 0), "(m_num_rows > 0) && (m_num_cols > 0)", FITTER_MODULE_TAG);
    for (int x = 0; x < m_num_cols; ++x) {
        if (!floorplan[x]) continue;
        for (int y = 0; y < m_num_rows; ++y) {
            delete floorplan[x][y];
            floorplan[x][y] = nullptr;
        }
        delete[] floorplan[x];
    }
    delete[] floorplan;
}

// The part of the DSP columns that a region covers, as boxes that don't overlap. Overlap has to go
// because pmr_dsp_capacity_of adds the boxes up and would count a shared site twice; boxes that
// meet must be joined so that the longest chain is measured over the whole run.
std::vector<KORVA_MAC_BOX> KORVA_MAC_MERGE_OP::region_dsp_boxes(const FMAIN_XACTO_REGION& region,
                                                             const std::vector<KORVA_MAC_BOX>& dsp_runs)
{
    std::vector<KORVA_MAC_BOX> boxes;
    // A region whose place or origin is not settled yet could end up anywhere, so its rectangles
    // say nothing and it gets all the DSP columns.
    if (region.floating || region.floating_origin) {
        boxes = dsp_runs;
    } else {
        for (const KORVA_MAC_BOX& s : dsp_runs)
            for (const FMAIN_XACTO_REGION::RECT& q : region.rects) {
                // The intersection of a column run and a rectangle. The run (4, 0) to (4, 9) and
                // the rectangle (2, 3) to (6, 12) give (4, 3) to (4, 9). Where the two don't meet,
                // a minimum exceeds its maximum and the box is invalid, so it is dropped.
                const KORVA_MAC_BOX cut(std::max(s.get_min_point()[0], q.get_min_point()[0]),
                                        std::max(s.get_min_point()[1], q.get_min_point()[1]),
                                        std::min(s.get_max_point()[0], q.get_max_point()[0]),
                                        std::min(s.get_max_point()[1], q.get_max_point()[1]));
                if (cut.is_valid()) boxes.push_back(cut);
            }
    }
    // Sorted by column and bottom row, so boxes that meet or overlap in
    // a column join whatever order the rectangles were listed in.
    std::sort(boxes.begin(), boxes.end(), [](const KORVA_MAC_BOX& a, const KORVA_MAC_BOX& b) {
        const int ka[3] = {a.get_min_point()[0], a.get_max_point()[0], a.get_min_point()[1]};
        const int kb[3] = {b.get_min_point()[0], b.get_max_point()[0], b.get_min_point()[1]};
        return std::lexicographical_compare(ka, ka + 3, kb, kb + 3);
    });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size();) {
            KORVA_MAC_BOX& a = boxes[i];
            const KORVA_MAC_BOX& b = boxes[j];
            const bool same_x = a.get_min_point()[0] == b.get_min_point()[0] && a.get_max_point()[0] == b.get_max_point()[0];
            // The + 1 joins boxes that merely touch: rows 0 to 3 and 4 to 7 become 0 to 7, while 0
            // to 3 and 5 to 7 stay apart because row 4 is missing.
            if (same_x && b.get_min_point()[1] <= a.get_max_point()[1] + 1) {
                a = KORVA_MAC_BOX(a.get_min_point()[0], std::min(a.get_min_point()[1], b.get_min_point()[1]),
                                  a.get_max_point()[0], std::max(a.get_max_point()[1], b.get_max_point()[1]));
                // Erasing moves the next box to index j, so j must not advance here. The grown box
                // is then compared with that one.
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    return boxes;
}

// The result is indexed by region id and sized for all regions, but only regions that some MAC
// names are filled; the others keep an empty list. It needs m_dsp_column_bboxes, which exist only
// after the floorplan has been built.
void KORVA_MAC_MERGE_OP::get_pmr_dsp_boxes(const std::set<int>& pmr_ids)
{
    const FMAIN_XACTO_REGION_LIST* regions = m_env->get_xacto_region_list();
    if (!regions) {
        INTERNAL_CHECK(m_pmr_dsp_bboxes.size() == 0, "m_pmr_dsp_bboxes.size() == 0", FITTER_MODULE_TAG);
        return;
    }
    m_pmr_dsp_bboxes.resize(static_cast<std::size_t>(regions->get_num_xacto_regions()));
    for (int r : pmr_ids) {
        const FMAIN_XACTO_REGION* region = regions->get_xr(r);
        if (!region) continue;
        m_pmr_dsp_bboxes[static_cast<std::size_t>(r)] = region_dsp_boxes(*region, m_dsp_column_bboxes);
    }
}

// Follows a DSP chain from one MAC, towards its sources or its sinks, and gives the MACs it
// reaches the chain number. The starting MAC is not marked: the caller does that once both
// directions are known. True means that at least one other MAC was reached. In a chain A, B, C
// walked from B, the backward walk marks A and the forward walk marks C.
bool KORVA_MAC_MERGE_OP::walk_chain(CDB_ATOM_NODE* start, bool backward, int chain)
{
    bool followed = false;
    // The start counts as visited, so a chain that loops back to it ends the walk instead of
    // running for ever.
    std::unordered_set<const CDB_ATOM_NODE*> visited = {start};
    CDB_ATOM_NODE* curr = start;
    auto next_atom = [&](CDB_ATOM_NODE* atom, int kind) -> CDB_ATOM_NODE* {
        if (backward) {
            const DB_INPUT_PORT_TYPE t = CHAIN_INPUTS[kind];
            if (!atom->implements(t)) return nullptr;
            const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(t, 0);
            const CDB_ATOM_OTERM* src = in ? in->get_source() : nullptr;
            return src ? src->get_my_node() : nullptr;
        }
        const DB_OUTPUT_PORT_TYPE t = CHAIN_OUTPUTS[kind];
        if (!atom->implements(t)) return nullptr;
        const CDB_ATOM_OTERM* out = atom->get_output_term_by_type(t, 0);
        if (!out || !cdb_is_connected(out, CDB_TRAVERSE::LOCAL)) return nullptr;
        // Forward, only the first sink of the output is followed, so the walk stays on a single
        // path even if the signal fans out further.
        const CDB_ATOM_ITERM* sink = out->get_first_fanout();
        return sink ? sink->get_my_node() : nullptr;
    };
    int kind = -1;
    // The first kind of chain port that leads to an atom is chosen here and kept for the whole
    // walk. The walk doesn't switch from one kind of chain to another midway.
    for (int k = 0; k < 3 && kind < 0; ++k)
        if (next_atom(curr, k)) kind = k;
    if (kind < 0) return false;
    for (CDB_ATOM_NODE* next = next_atom(curr, kind); next; next = next_atom(curr, kind)) {
        INTERNAL_CHECK(next != nullptr, "curr_mac_atom != nullptr", FITTER_MODULE_TAG);
        if (!visited.insert(next).second) break;   // a looped chain
        auto it = m_mac_by_id.find(next->get_id());
        if (it == m_mac_by_id.end()) {
            // A chain port fed by (or feeding) an atom that is no MAC: the
            // chain ends here.
            msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_MERGE: chain of %s ends at %s, which is not a MAC",
                            atom_name(curr).c_str(), atom_name(next).c_str());
            break;
        }
        it->second->chain_id = chain;
        followed = true;
        curr = next;
    }
    return followed;
}

bool KORVA_MAC_MERGE_OP::gather_mac_info()
{
    // Gathering runs once per object. A repeat would add the same atoms again, so later calls
    // return with the records as they are, including their placement marks.
    if (m_gathered) return true;
    m_gathered = true;
    std::set<int> pmr_ids;
    if (CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist()) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            // Every MAC gets a record, mergeable or not, because one that can't share still takes
            // up a site.
            if (!atom->is_mac() && !atom->is_fp_mac()) continue;
            auto* r = new KORVA_MAC_MERGE_MAC_INFO();
            r->atom = atom;
            r->mode = m_merge_util->get_mergeable_mode_of_atom(atom);
            FMAIN_LOCATION_CONSTRAINT lc;
            m_design->get_atom_location_constraint(atom->get_id(), lc);
            r->location_constraint = locked_constraint_box(lc);
            if (lc.get_region_id() != -1) {
                // Ids are collected while the atoms are read, so that the boxes are worked out
                // once per region and not once per MAC.
                r->pmr_id = lc.get_region_id();
                pmr_ids.insert(r->pmr_id);
            }
            m_mac_infos.push_back(r);
            m_mac_by_id[atom->get_id()] = r;
        }
    }
    // This has to wait until the atoms have been read, since only then are the needed regions
    // known. The chain walks below likewise need the complete m_mac_by_id map, or a chain would
    // seem to end at a MAC not yet recorded.
    get_pmr_dsp_boxes(pmr_ids);

    int chain = 0;
    for (KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) {
        // A MAC already reached from another member of its chain keeps that number, so each walk
        // starts from a MAC that no earlier walk has marked.
        if (r->chain_id != -1) continue;
        const bool back = walk_chain(r->atom, true, chain);
        const bool fwd = walk_chain(r->atom, false, chain);
        // A number is used up only when a neighbour was found. A MAC on its own keeps -1, and the
        // numbers stay without gaps, which lets check_floorplan use them as vector indices.
        if (back || fwd) {
            r->chain_id = chain;
            ++chain;
        }
    }
    m_num_chains = chain;

    // Groups are formed greedily: the first MAC without a group opens one and takes in each later
    // ungrouped MAC that is compatible with it. If A fits C but not B, A and C get group 0 and B
    // gets group 1. Members are compared with the opener only, not with each other, so placement
    // has to test the actual pair again.
    int group = 0;
    for (std::size_t i = 0; i < m_mac_infos.size(); ++i) {
        KORVA_MAC_MERGE_MAC_INFO* r = m_mac_infos[i];
        if (r->logical_group != -1) continue;
        r->logical_group = group;
        // A MAC of this kind opens a group but takes no others into it.
        if (!r->atom->is_fp_mac()) {
            for (std::size_t j = i + 1; j < m_mac_infos.size(); ++j) {
                KORVA_MAC_MERGE_MAC_INFO* t = m_mac_infos[j];
                if (t->logical_group != -1) continue;
                std::vector<CDB_ATOM_NODE*> atoms = {r->atom, t->atom};
                const std::vector<CDB_MAC_MODE_ENUM> modes = {static_cast<CDB_MAC_MODE_ENUM>(r->mode),
                                                              static_cast<CDB_MAC_MODE_ENUM>(t->mode)};
                if (m_merge_util->mac_atoms_are_compatible(&atoms, &modes)) t->logical_group = group;
            }
        }
        ++group;
    }
    // Sorting comes last because the order depends on the boxes and groups set above. work()
    // places the MACs in exactly this order.
    std::stable_sort(m_mac_infos.begin(), m_mac_infos.end(), mac_info_sort);
    return true;
}

// Puts the MACs with the fewest possible locations first, so that a MAC locked to one site isn't
// kept out by one that could go anywhere. Ties go to the lower merge type, then the lower group,
// which brings MACs that can share next to each other. The atom id comes last and makes the order
// repeatable from run to run.
bool KORVA_MAC_MERGE_OP::mac_info_sort(const KORVA_MAC_MERGE_MAC_INFO* a, const KORVA_MAC_MERGE_MAC_INFO* b)
{
    INTERNAL_CHECK(a != nullptr, "a != nullptr", FITTER_MODULE_TAG);
    INTERNAL_CHECK(b != nullptr, "b != nullptr", FITTER_MODULE_TAG);
    const int64_t sa = record_size(a), sb = record_size(b);
    // A size of 0 would come from an unconstrained MAC on a device without a known grid, and it
    // would sort ahead of the truly locked ones.
    INTERNAL_CHECK(sa > 0 && sb > 0, "sizea > 0 && sizeb > 0", FITTER_MODULE_TAG);
    if (sa != sb) return sa < sb;
    const int ra = mode_rank(a->mode), rb = mode_rank(b->mode);
    if (ra != rb) return ra < rb;
    if (a->logical_group != b->logical_group) return a->logical_group < b->logical_group;
    return a->atom->get_id() < b->atom->get_id();
}

// Writes two files: a readable report and a list of placed MACs in JSON form. It reads the
// floorplan as placed, so work() calls it after placement and spreading but before perform_merges
// changes the netlist.
void KORVA_MAC_MERGE_OP::dump_debug_info_to_file()
{
    const std::string place_path = FITTER_FILES::output_file_path(PLACEMENT_FILE);
    std::error_code ignored;
    // The error code overload keeps a folder that can't be created from throwing; the outcome
    // shows when the files are opened.
    std::filesystem::create_directories(std::filesystem::path(place_path).parent_path(), ignored);
    std::ofstream place(place_path, std::ios::trunc);
    place << "[\n";
    INTERNAL_CHECK(m_debug, "m_debug", FITTER_MODULE_TAG);
    for (int i = 0; i < 3; ++i)
        INTERNAL_CHECK(max_macs_per_dsp_loc[i] <= 3, "max_macs_per_dsp_loc[i] <= 3", FITTER_MODULE_TAG);
    const std::string info_path = FITTER_FILES::output_file_path(INFO_FILE);
    std::ofstream info(info_path, std::ios::trunc);
    if (!info) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Error opening %s", info_path.c_str());
        return;
    }
    info << "----- Info on MAC atoms -----\n\n" << std::endl;
    for (const KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) {
        info << "MAC " << r->atom->get_id() << ": " << atom_name(r->atom) << std::endl;
        if (r->mode == -1) info << "\tmode: Non Mergeable" << std::endl;
        info << (r->has_been_placed ? "\tplaced: YES" : "\tplaced: NOE") << std::endl;
        info << "\tlogical_group: " << r->logical_group << std::endl;
        if (r->chain_id != -1) info << "\tchain_id: " << r->chain_id << std::endl;
        info << "\tlocation_constraint: ";
        const KORVA_MAC_BOX& b = r->location_constraint;
        if (!b.is_valid())
            info << "unconstrained";
        else
            info << "(" << b.get_min_point()[0] << ", " << b.get_min_point()[1] << ") -> (" << b.get_max_point()[0]
                 << ", " << b.get_max_point()[1] << ")";
        info << std::endl;
    }
    info << "\n\n----- Info on Floorplan Placement -----\n\n" << std::endl;
    INTERNAL_CHECK(m_dsp_floorplan != nullptr, "m_dsp_floorplan != nullptr", FITTER_MODULE_TAG);
    for (int x = 0; x < m_num_cols; ++x) info << "\t" << x;
    info << "\n";
    for (int y = 0; y < m_num_rows; ++y) {
        info << y << "\t";
        for (int x = 0; x < m_num_cols; ++x) {
            const KORVA_MAC_TRIO* cell = m_dsp_floorplan[x] ? m_dsp_floorplan[x][y] : nullptr;
            if (!cell) {
                info << "--\t";
                continue;
            }
            // Slot 0 is filled first and spreading takes MACs only from the higher slots, so an
            // empty slot 0 means the whole site is free.
            if (!cell->macs[0]) {
                info << "OPEN, OPEN, OPEN\t";
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                info << (k ? ", " : "");
                if (cell->macs[k])
                    info << cell->macs[k]->atom->get_id();
                else
                    info << "OPEN";
            }
            info << "\t";
            // A separator follows every record of slots 0 and 1; with two
            // MACs a site at most, that is every record.
            for (int k = 0; k < 3; ++k) {
                if (k > 0 && cell->macs[k - 1]) place << "\t,\n";
                if (!cell->macs[k]) continue;
                place << "\t{\n"
                      << "\t\t\"id\" : " << cell->macs[k]->atom->get_id() << ",\n"
                      << "\t\t\"name\" : \"" << atom_name(cell->macs[k]->atom) << "\",\n"
                      << "\t\t\"loc\" : [" << x << ", " << y << ", " << k << "]\n"
                      << "\t}\n";
            }
        }
        info << std::endl;
    }
    info << "\n\n----- Info on MAC merges -----\n" << std::endl;
    for (int x = 0; x < m_num_cols; ++x) {
        if (!m_dsp_floorplan[x]) continue;
        for (int y = 0; y < m_num_rows; ++y) {
            const KORVA_MAC_TRIO* cell = m_dsp_floorplan[x][y];
            // Only sites with at least two MACs are merges, so single MACs are left out of this
            // section.
            if (!cell || !cell->macs[0] || !cell->macs[1]) continue;
            INTERNAL_CHECK(mode_rank(cell->macs[0]->mode) != -1, "merge_mode != -1", FITTER_MODULE_TAG);
            info << cell->macs[0]->atom->get_id() << "\t" << cell->macs[1]->atom->get_id();
            if (cell->macs[2]) info << "\t" << cell->macs[2]->atom->get_id();
            info << std::endl;
        }
    }
    info << std::endl;
    // Each record above is followed by a comma, so an empty object closes the list and keeps the
    // last comma valid. With no MAC placed, the list holds just this object.
    place << "\t{ }\n]\n";
}

// Reduces an atom's location constraint to one box. (1, 1) to (0, 0) is invalid on purpose and
// stands for "no constraint", which record_size and the placement test recognise through
// is_valid(). Only the placement source counts: an atom locked by some other source alone is
// treated as unconstrained here.
KORVA_MAC_BOX KORVA_MAC_MERGE_OP::locked_constraint_box(const FMAIN_LOCATION_CONSTRAINT& lc)
{
    if (!lc.has_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_ANY_LOCKED)) return KORVA_MAC_BOX(1, 1, 0, 0);
    const FMAIN_LOCKED_CONSTRAINT* c = lc.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_PLACEMENT);
    if (!c) return KORVA_MAC_BOX(1, 1, 0, 0);
    // An exact location becomes a box of a single point, so later code needs no separate case for
    // it.
    return c->is_specified_exactly() ? KORVA_MAC_BOX(c->get_x(), c->get_y(), c->get_x(), c->get_y())
                                     : KORVA_MAC_BOX(c->get_xmin(), c->get_ymin(), c->get_xmax(), c->get_ymax());
}

void KORVA_MAC_MERGE_OP::print_constraints_on_atom_for_debug(CDB_ATOM_NODE* atom)
{
    constraint_debug_text(m_env->get_design(), atom);
}

// Takes the design as an argument and changes nothing, so it can be called at any point; a null
// atom or design prints nothing. It looks at the same constraint source as locked_constraint_box,
// so the text matches the box the placement used.
void KORVA_MAC_MERGE_OP::constraint_debug_text(FITCC_DESIGN* design, const CDB_ATOM_NODE* atom)
{
    if (!atom || !design) return;
    FMAIN_LOCATION_CONSTRAINT lc;
    design->get_atom_location_constraint(atom->get_id(), lc);
    const int id = static_cast<int>(atom->get_id());
    const FMAIN_LOCKED_CONSTRAINT* c = lc.has_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_PLACEMENT)
                                           ? lc.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_PLACEMENT)
                                           : nullptr;
    if (!c)
        msg_vdebug_impl(MSG_D_LEVEL_2, "\tAtom %d was not constrained!", id);
    else if (c->is_specified_exactly())
        msg_vdebug_impl(MSG_D_LEVEL_2, "\tAtom %d was constrained to (%d, %d)", id, c->get_x(), c->get_y());
    else
        msg_vdebug_impl(MSG_D_LEVEL_2, "\tAtom %d was constrained to region (%d, %d) to (%d, %d)", id, c->get_xmin(),
                        c->get_ymin(), c->get_xmax(), c->get_ymax());
}

// ---------------------------------------------------------------------
// Floorplan checks and no-fit messages
// ---------------------------------------------------------------------

int KORVA_MAC_MERGE_OP::max_chain_length(int rows, int address_row, int site_height)
{
    // A chain may not cross the address row, nor use the row on either
    // side of it.
    const int usable = address_row != -1 ? std::max(address_row - 1, rows - address_row - 2) : rows;
    // With 100 rows, the address row at 40 and sites 2 rows high, the larger side has max(39, 58)
    // = 58 usable rows, so a chain may have 29 sites. Without an address row it would be 100 / 2 =
    // 50. The lower limit of 1 avoids a division by zero when no site height is known.
    return usable / std::max(site_height, 1);
}

// Works out two numbers for a region: how many DSP sites it holds in total, and the longest chain
// that fits. Capacity is added up over the boxes, but a chain needs one unbroken piece of a
// column, so the longest run is a maximum. An empty list gives 0 for both.
void KORVA_MAC_MERGE_OP::pmr_dsp_capacity_of(const std::vector<KORVA_MAC_BOX>& boxes, int site_height,
                                              int address_row, int& capacity, int& longest)
{
    capacity = 0;
    longest = 0;
    const int h_site = site_height;
    for (const KORVA_MAC_BOX& box : boxes) {
        // The boxes come from single columns; a wider one would make the row arithmetic below
        // count too few sites.
        INTERNAL_CHECK(box.get_width(0) == 1, "bbox.get_width(0) == 1", FITTER_MODULE_TAG);
        for (unsigned idim = 0; idim < 2; ++idim)
            INTERNAL_CHECK(box.get_max_point().at(idim) >= box.get_min_point().at(idim),
                           "m_max_point.at(idim) >= m_min_point.at(idim)", FITTER_MODULE_TAG);
        const int b = box.get_min_point()[1];
        const int t = box.get_max_point()[1];
        const int h = t - b + 1;
        // The offset allows for a box that starts in the middle of a site. With sites 2 rows high,
        // rows 5 to 8 give o = 1 and n = (4 - 1 + 1) / 2 = 2, the sites that start at rows 6 and
        // 8.
        const int o = h_site > 1 ? b % h_site : 0;
        const int n = h_site <= 1 ? h : (h - o + h_site - 1) / h_site;
        int run = n;
        // The address row splits the box for chains but doesn't reduce its capacity. Rows 10 to 29
        // with height 2 and address row 16 hold n = 10 sites, with 3 below the row and 6 above, so
        // the longest chain is 6.
        if (address_row != -1 && b <= address_row && address_row <= t) {
            int below, above;
            if (h_site <= 1) {
                below = address_row - b;
                above = t - address_row - 1;   // rows A + 1 to t, less one
            } else {
                below = std::max(0, (address_row - b - o + h_site - 1) / h_site);
                above = (t - address_row - 1 - o + h_site - 1) / h_site;
            }
            run = above > 0 && above > below ? above : below;
        }
        capacity += n;
        longest = std::max(longest, run);
    }
}

void KORVA_MAC_MERGE_OP::get_pmr_dsp_capacity(int pmr_id, int& capacity, int& longest)
{
    INTERNAL_CHECK(pmr_id >= 0 && pmr_id < static_cast<int>(m_pmr_dsp_bboxes.size()),
                   "pmr_id >= 0 && pmr_id < m_pmr_dsp_bboxes.size()", FITTER_MODULE_TAG);
    pmr_dsp_capacity_of(m_pmr_dsp_bboxes[static_cast<std::size_t>(pmr_id)], m_dsp_site_height,
                        m_address_register_row, capacity, longest);
}

// Both ends of a box are inside it. Only the site's own row y is tested, not the rows above it
// that the site also covers. A region without boxes contains no location.
bool KORVA_MAC_MERGE_OP::is_dsp_location_in_pmr(int x, int y, int pmr_id) const
{
    INTERNAL_CHECK(pmr_id >= 0 && pmr_id < static_cast<int>(m_pmr_dsp_bboxes.size()),
                   "pmr_id >= 0 && pmr_id < m_pmr_dsp_bboxes.size()", FITTER_MODULE_TAG);
    for (const KORVA_MAC_BOX& b : m_pmr_dsp_bboxes[static_cast<std::size_t>(pmr_id)])
        if (b.get_min_point()[0] <= x && x <= b.get_max_point()[0] && b.get_min_point()[1] <= y &&
            y <= b.get_max_point()[1])
            return true;
    return false;
}

// A missing region list or an unknown id gives an empty name, so a message can still be built.
std::string KORVA_MAC_MERGE_OP::region_name(int pmr_id) const
{
    const FMAIN_XACTO_REGION_LIST* regions = m_env->get_xacto_region_list();
    const FMAIN_XACTO_REGION* region = regions ? regions->get_xr(pmr_id) : nullptr;
    return region ? region->name : std::string();
}

// Adds the names of the matching MACs to a message, in the order of m_mac_infos. All matches are
// counted even after the limit: with a limit of 10 and 13 matches, ten names appear, followed by
// one line for the other 3.
template <class MATCH>
void KORVA_MAC_MERGE_OP::add_node_list(MSG_POST* msg, MATCH match) const
{
    int count = 0;
    for (const KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) {
        if (!match(r)) continue;
        ++count;
        if (count <= skip_names_threshold) msg->add_sub_message(MSG_KORVA::I::FSV_ATOM_NAME(atom_name(r->atom)));
    }
    if (count > skip_names_threshold)
        msg->add_sub_message(MSG_KORVA::I::FSV_ATOM_NAMES_OMITTED(count - skip_names_threshold));
}

void KORVA_MAC_MERGE_OP::add_region_location_list(MSG_POST* msg, int pmr_id, const char* title) const
{
    const std::string name = region_name(pmr_id);
    // The title must contain "%s", which is replaced here by the region's name. Without it find()
    // returns npos and replace() throws.
    const std::string heading = std::string(title).replace(std::string(title).find("%s"), 2, name);
    auto* list = new MSG_GEN_LOC_NODE_LIST(heading.c_str());
    for (const KORVA_MAC_BOX& b : m_pmr_dsp_bboxes[static_cast<std::size_t>(pmr_id)])
        list->add_gen_loc_obj(new MSG_GEN_LOC_CHIP_AREA(b.get_min_point()[0], b.get_min_point()[1],
                                                        b.get_max_point()[0], b.get_max_point()[1]));
    msg_add_gen_loc_obj_to_msg(msg, list);
    msg->add_sub_message(MSG_KORVA::I::FSV_LOCATE_DSP_BLOCKS_IN_PMR(name));
}

// Counts the placed MACs afresh from the floorplan on each call, then tests chains, device totals
// and regions in that order, posting a message for what fails. It places nothing, so work() can
// call it both before and after spreading. The count of used sites is set even when the answer is
// false.
bool KORVA_MAC_MERGE_OP::check_floorplan(int* num_dsp_locations_used)
{
    INTERNAL_CHECK(num_dsp_locations_used != nullptr, "num_dsp_locations_used != nullptr", FITTER_MODULE_TAG);
    const FMAIN_XACTO_REGION_LIST* regions = m_env->get_xacto_region_list();
    const int num_regions = regions ? regions->get_num_xacto_regions() : 0;
    std::vector<int> pmr_used(static_cast<std::size_t>(num_regions), 0);
    std::vector<int> pmr_capacity(static_cast<std::size_t>(num_regions), -1);
    std::vector<int> pmr_longest(static_cast<std::size_t>(num_regions), -1);
    std::vector<int> chain_length(static_cast<std::size_t>(m_num_chains), 0);
    std::vector<int> chain_region(static_cast<std::size_t>(m_num_chains), -1);

    *num_dsp_locations_used = 0;
    // Kept as a fraction because one MAC may take only part of a virtual DSP; the sum is compared
    // with the virtual count, separately from the number of sites.
    double usage = 0.0;
    for (int x = 0; m_dsp_floorplan && x < m_num_cols; ++x) {
        if (!m_dsp_floorplan[x]) continue;
        for (int y = 0; y < m_num_rows; ++y) {
            const KORVA_MAC_TRIO* cell = m_dsp_floorplan[x][y];
            if (!cell) continue;
            if (const KORVA_MAC_MERGE_MAC_INFO* m = cell->macs[0]) {
                ++*num_dsp_locations_used;
                usage += m_merge_util->get_usage_estimation(m->atom);
                // Length is counted in sites: only the first MAC of a site adds to its chain.
                if (m->chain_id != -1) ++chain_length[static_cast<std::size_t>(m->chain_id)];
                const int r = m->pmr_id;
                if (r >= 0 && r < num_regions) {
                    const std::size_t ri = static_cast<std::size_t>(r);
                    ++pmr_used[ri];
                    // -1 marks a region not measured yet, so the boxes are evaluated once per
                    // region however many MACs it holds. The chain test further down reads
                    // pmr_longest without a check, which works because a chain gets its region
                    // only after this call.
                    if (pmr_capacity[ri] == -1) get_pmr_dsp_capacity(r, pmr_capacity[ri], pmr_longest[ri]);
                    if (m->chain_id != -1) {
                        // A chain's region starts at -1 for none, takes the first region met and
                        // turns to -2 once another one appears. MACs outside any region don't
                        // change it.
                        int& cr = chain_region[static_cast<std::size_t>(m->chain_id)];
                        if (cr == -1) cr = r;
                        else if (cr != r) cr = -2;
                    }
                }
            }
            if (const KORVA_MAC_MERGE_MAC_INFO* s = cell->macs[1]) usage += m_merge_util->get_usage_estimation(s->atom);
        }
    }

    const int max_chain = max_chain_length(m_num_rows, m_address_register_row, m_dsp_site_height);
    bool chains_ok = true;
    // Stops at the first chain that can't fit, so at most one chain error is posted per call. A
    // chain spread over several regions only gets a warning, and the loop goes on.
    for (int c = 0; c < m_num_chains && chains_ok; ++c) {
        const int length = chain_length[static_cast<std::size_t>(c)];
        const int region = chain_region[static_cast<std::size_t>(c)];
        auto in_chain = [c](const KORVA_MAC_MERGE_MAC_INFO* r) { return r->chain_id == c; };
        if (length > max_chain) {
            MSG_POST* msg = MSG_KORVA::E::FSV_MAC_CHAIN_LENGTH_TOO_LONG(length, max_chain);
            add_node_list(msg, in_chain);
            msg_post(msg, nullptr);
            chains_ok = false;
        } else if (region == -2) {
            MSG_POST* msg = MSG_KORVA::W::FSV_MAC_CHAIN_SPANS_MULTIPLE_PMR(length);
            add_node_list(msg, in_chain);
            msg_post(msg, nullptr);
        } else if (region >= 0 && pmr_longest[static_cast<std::size_t>(region)] < length) {
            MSG_POST* msg = MSG_KORVA::E::FSV_MAC_CHAIN_TOO_LONG_FOR_PMR(length, region_name(region),
                                                                         pmr_longest[static_cast<std::size_t>(region)]);
            add_region_location_list(msg, region, "DSP locations in Perimark region \"%s\"");
            add_node_list(msg, in_chain);
            msg_post(msg, nullptr);
            chains_ok = false;
        }
    }

    // The error names the pair of the test that failed: the sites against
    // the location count (which the cap may lower), else the usage against
    // the virtual count.
    const bool too_many_sites = *num_dsp_locations_used > m_num_dsp_locations;
    if (too_many_sites || usage > static_cast<double>(m_num_virtual_dsps)) {
        // Usage is rounded up so that the message shows the excess: 10.25 against 10 is reported
        // as 11 of 10, where cutting off the fraction would say 10 of 10.
        const int used = too_many_sites ? *num_dsp_locations_used : static_cast<int>(std::ceil(usage));
        const int available = too_many_sites ? m_num_dsp_locations : m_num_virtual_dsps;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Error: design uses too many MAC blocks (even after merging): %d of %d", used,
                        available);
        msg_post(MSG_KORVA::E::FSV_MAC_TOO_MANY_MAC_BLOCKS(used, available), nullptr);
        return false;
    }
    // The device totals are tested even after a chain error, so both can be reported. The region
    // totals are tested only when the chains are in order.
    if (num_regions == 0 || !chains_ok) return chains_ok;

    for (int r = 0; r < num_regions; ++r) {
        const std::size_t ri = static_cast<std::size_t>(r);
        // Regions without a placed MAC were never measured and still have capacity -1, so they
        // must be skipped before the check below.
        if (pmr_used[ri] < 1) continue;
        INTERNAL_CHECK(pmr_capacity[ri] >= 0, "pmr_dsp_capacity[i] >= 0", FITTER_MODULE_TAG);
        if (pmr_used[ri] <= pmr_capacity[ri]) continue;
        MSG_POST* msg = MSG_KORVA::E::FSV_MAC_TOO_MANY_DSPS_IN_PMR(pmr_used[ri], region_name(r), pmr_capacity[ri]);
        add_region_location_list(msg, r, "DSP locations in PMR \"%s\"");
        add_node_list(msg, [r](const KORVA_MAC_MERGE_MAC_INFO* m) { return m->pmr_id == r; });
        msg_post(msg, nullptr);
        return false;
    }
    return true;
}

// To be called only when a MAC was left without a site; with all of them placed the check fails.
void KORVA_MAC_MERGE_OP::print_user_nofit_message()
{
    int unplaced = 0;
    for (const KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) unplaced += r->has_been_placed ? 0 : 1;
    INTERNAL_CHECK(unplaced > 0, "num_unplaced_macs > 0", FITTER_MODULE_TAG);
    MSG_POST* msg = MSG_KORVA::E::FSV_MAC_COULD_NOT_PLACE_MACS(unplaced);
    add_node_list(msg, [](const KORVA_MAC_MERGE_MAC_INFO* r) { return !r->has_been_placed; });
    msg_post(msg, nullptr);
}

// ---------------------------------------------------------------------
// Placement, spreading and merging
// ---------------------------------------------------------------------

bool KORVA_MAC_MERGE_OP::place_mac_at_xy_location_if_legal(KORVA_MAC_MERGE_MAC_INFO* mac_info, int x, int y)
{
    // Puts one MAC on one site if its box, its region and the MACs already there allow it. The
    // site must exist, so callers skip null cells first. On false, neither the cell nor the record
    // has changed. On true only the cell is filled, and the caller sets has_been_placed.
    INTERNAL_CHECK(mac_info != nullptr, "mac_info != nullptr", FITTER_MODULE_TAG);
    KORVA_MAC_TRIO* cell = m_dsp_floorplan && x >= 0 && x < m_num_cols && y >= 0 && y < m_num_rows &&
                                   m_dsp_floorplan[x]
                               ? m_dsp_floorplan[x][y]
                               : nullptr;
    INTERNAL_CHECK(cell != nullptr, "m_dsp_floorplan[ix][iy] != nullptr", FITTER_MODULE_TAG);
    const KORVA_MAC_BOX& box = mac_info->location_constraint;
    if (box.is_valid() && (x < box.get_min_point()[0] || x > box.get_max_point()[0] || y < box.get_min_point()[1] ||
                           y > box.get_max_point()[1]))
        return false;
    if (mac_info->pmr_id >= 0 && !is_dsp_location_in_pmr(x, y, mac_info->pmr_id)) return false;
    // The first MAC on a site needs no merge type and no compatibility test, which is how MACs
    // that can't be merged still get a site.
    if (!cell->macs[0]) {
        cell->macs[0] = mac_info;
        return true;
    }
    const int k = mode_rank(mac_info->mode);
    if (k == -1) return false;
    const KORVA_MAC_MERGE_MAC_INFO* first = cell->macs[0];
    // A cheap test that spares most calls of the helper. Equal groups alone are not enough, since
    // members were only compared with the MAC that opened the group, so the pair is tested below
    // as well.
    if (mac_info->logical_group != first->logical_group) return false;
    std::vector<CDB_ATOM_NODE*> atoms = {first->atom, mac_info->atom};
    const std::vector<CDB_MAC_MODE_ENUM> modes = {static_cast<CDB_MAC_MODE_ENUM>(first->mode),
                                                  static_cast<CDB_MAC_MODE_ENUM>(mac_info->mode)};
    if (!m_merge_util->mac_atoms_are_compatible(&atoms, &modes)) return false;
    // The newcomer's own merge type sets the limit. With 2 MACs per site only slot 1 is tried;
    // with 1 the loop doesn't run and the MAC can't share.
    for (int slot = 1; slot < std::min(max_macs_per_dsp_loc[k], 3); ++slot) {
        if (cell->macs[slot]) continue;
        cell->macs[slot] = mac_info;
        return true;
    }
    return false;
}

// Takes the first site that accepts the MAC, by column and then by row. In the first pass occupied
// sites are offered too, so compatible MACs pack together near the start of the grid. In the
// spreading pass only empty sites are tried, and a failure there is not reported because the MAC
// still has its old site.
bool KORVA_MAC_MERGE_OP::find_placement_for_given_mac(KORVA_MAC_MERGE_MAC_INFO* mac_info, bool first_placement)
{
    INTERNAL_CHECK(mac_info != nullptr, "mac_info != nullptr", FITTER_MODULE_TAG);
    if (mac_info->has_been_placed) return true;
    for (int x = 0; x < m_num_cols && !mac_info->has_been_placed; ++x) {
        if (!m_dsp_floorplan[x]) continue;
        for (int y = 0; y < m_num_rows && !mac_info->has_been_placed; ++y) {
            const KORVA_MAC_TRIO* cell = m_dsp_floorplan[x][y];
            if (!cell || (!first_placement && cell->macs[0])) continue;
            mac_info->has_been_placed = place_mac_at_xy_location_if_legal(mac_info, x, y);
        }
    }
    if (!mac_info->has_been_placed && first_placement) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Warning: Could not place block %s", atom_name(mac_info->atom).c_str());
        print_constraints_on_atom_for_debug(mac_info->atom);
    }
    return mac_info->has_been_placed;
}

// Uses spare sites to undo sharing that isn't needed. Each move empties one sharing slot and fills
// one free site. With 10 locations and 6 in use, up to 4 sharers move out before the limit ends
// the search. The first MAC of a site stays where it is.
bool KORVA_MAC_MERGE_OP::spread_macs(int num_dsp_locations_used)
{
    int used = num_dsp_locations_used;
    for (int x = 0; x < m_num_cols; ++x) {
        if (!m_dsp_floorplan[x]) continue;
        for (int y = 0; y < m_num_rows; ++y) {
            KORVA_MAC_TRIO* cell = m_dsp_floorplan[x][y];
            // Sites whose first MAC is chained keep their sharers.
            if (!cell || !cell->macs[1] || cell->macs[0]->chain_id != -1) continue;
            for (int slot = 2; slot >= 1; --slot) {
                if (used >= m_num_dsp_locations) return true;
                KORVA_MAC_MERGE_MAC_INFO* m = cell->macs[slot];
                if (!m) continue;
                // find_placement_for_given_mac returns at once for a MAC marked as placed, so the
                // mark is cleared for the search. If no empty site is legal the mark is set again,
                // since the MAC has not left its slot.
                m->has_been_placed = false;
                if (find_placement_for_given_mac(m, false)) {
                    cell->macs[slot] = nullptr;
                    ++used;
                } else {
                    m->has_been_placed = true;
                }
            }
        }
    }
    return true;
}

// Carries the floorplan over to the netlist: each site with a second MAC becomes one merge, in the
// mode of its first MAC. After a failed merge no further ones are tried and false is returned;
// merges already made are not undone here.
bool KORVA_MAC_MERGE_OP::perform_merges()
{
    INTERNAL_CHECK(m_dsp_floorplan != nullptr, "m_dsp_floorplan != nullptr", FITTER_MODULE_TAG);
    bool result = true;
    for (int x = 0; x < m_num_cols; ++x) {
        if (!m_dsp_floorplan[x]) continue;
        for (int y = 0; y < m_num_rows; ++y) {
            const KORVA_MAC_TRIO* cell = m_dsp_floorplan[x][y];
            if (!cell || !cell->macs[1]) continue;
            const int k = mode_rank(cell->macs[0]->mode);
            INTERNAL_CHECK(k != -1, "merge_mode != -1", FITTER_MODULE_TAG);
            std::vector<CDB_ATOM_NODE*> atoms;
            for (const KORVA_MAC_MERGE_MAC_INFO* m : cell->macs)
                if (m) atoms.push_back(m->atom);
            if (result)
                result = m_merge_util->merge_mac_atoms(&atoms, static_cast<CDB_MAC_MODE_ENUM>(cell->macs[0]->mode));
        }
    }
    return result;
}

// Estimates the DSP sites a list of atoms needs, without a floorplan. It goes by mode and
// compatibility alone; location boxes, regions and chains play no part. With two MACs per site,
// where A fits B but not C: A opens a site, B completes it and counts 1, C opens another that
// counts at the end, so the result is 2.
int64_t KORVA_MAC_MERGE_OP::estimate_min_macs_required(const std::list<CDB_ATOM_NODE*>* atom_list)
{
    INTERNAL_CHECK(m_estimate_only, "m_estimate_only", FITTER_MODULE_TAG);
    INTERNAL_CHECK(atom_list != nullptr, "atom_list != nullptr", FITTER_MODULE_TAG);
    INTERNAL_CHECK(!atom_list->empty(), "!atom_list->empty()", FITTER_MODULE_TAG);
    // Every profiling level but level 8.
    const GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "KORVA_MAC_MERGE_OP::estimate_min_macs_required", nullptr,
                                    2147483391);

    // Open sites per merge type, oldest first; a site's first atom stands
    // for it in the compatibility test.
    using BUCKET = std::list<CDB_ATOM_NODE*>;
    std::list<BUCKET> open[3];
    int64_t count = 0;
    for (CDB_ATOM_NODE* atom : *atom_list) {
        if (atom == nullptr || (!atom->is_mac() && !atom->is_fp_mac())) continue;
        const int mode = m_merge_util->get_mergeable_mode_of_atom(atom);
        // An atom that can't be merged fills a site by itself. It has to be counted here, because
        // the check below accepts only modes with a merge type.
        if (mode == KORVA_MAC_MODE_NOT_MERGEABLE) {
            ++count;
            continue;
        }
        const int k = mode_rank(mode);
        INTERNAL_CHECK(k >= 0, "imerge_type >= 0", FITTER_MODULE_TAG);
        const int capacity = max_macs_per_dsp_loc[k];
        INTERNAL_CHECK(capacity > 0, "max_macs_per_dsp_loc[imerge_type] > 0", FITTER_MODULE_TAG);
        // With one MAC per site there is nothing to pair, so the search through the open sites is
        // skipped.
        if (capacity == 1) {
            ++count;
            continue;
        }
        std::list<BUCKET>& buckets = open[k];
        bool taken = false;
        for (auto it = buckets.begin(); it != buckets.end(); ++it) {
            std::vector<CDB_ATOM_NODE*> pair = {it->front(), atom};
            if (!m_merge_util->mac_atoms_are_compatible(&pair, nullptr)) continue;
            INTERNAL_CHECK(static_cast<int>(it->size()) < capacity,
                           "dsp_bucket.size() < max_macs_per_dsp_loc[imerge_type]", FITTER_MODULE_TAG);
            if (static_cast<int>(it->size()) == capacity - 1) {
                // Full: one block. The newest open site takes its place in
                // the order.
                ++count;
                auto last = std::prev(buckets.end());
                // The newest site must not be moved onto itself when it is the one just filled.
                // Leaving the loop right after this is needed too, because the iterator may point
                // to the erased element.
                if (last != it) *it = std::move(*last);
                buckets.erase(last);
            } else {
                it->push_back(atom);
            }
            taken = true;
            break;
        }
        if (!taken) buckets.push_back(BUCKET{atom});
    }
    // Sites still open hold at least one atom each, so each of them costs a whole site although it
    // isn't full.
    for (const std::list<BUCKET>& buckets : open) count += static_cast<int64_t>(buckets.size());
    return count;
}

// Runs the whole merge: gather, place, check, spread, check again, merge. False means that the
// MACs didn't fit or that a merge failed. With the physical merge switched on, it returns true and
// leaves the netlist alone.
bool KORVA_MAC_MERGE_OP::work()
{
    if (cfg_is_on("use_physical_mac_merge", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_MERGE: Physical MAC merging is ON. Normal merge won't run.");
        return true;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_MERGE: Performing MAC Merging.");
    CUT_ATOM_DUMPER dumper(m_env->get_chip_db_entry());
    int used = 0;
    m_used = 0;
    INTERNAL_CHECK(!m_estimate_only, "!m_estimate_only", FITTER_MODULE_TAG);
    if (m_debug) dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(PRE_MERGE_FILE)), true);
    // Nothing is gathered, placed or checked in this case, and m_used stays 0.
    if (m_num_dsp_locations == 0) return true;

    gather_mac_info();
    bool fits = false;
    if (m_mac_infos.empty()) {
        fits = check_floorplan(&used);
    } else {
        bool all_placed = true;
        for (KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) {
            // Gathering happens only once and placement marks are kept, so a second run over MACs
            // that were already placed stops here.
            INTERNAL_CHECK(!r->has_been_placed, "!mac_info->has_been_placed", FITTER_MODULE_TAG);
            if (m_debug) msg_vdebug_impl(MSG_D_LEVEL_2, "\tKORVA_MAC_DEBUG: Placing MAC %d", static_cast<int>(r->atom->get_id()));
            // The loop goes on after a failure so that the message below can list all the MACs
            // without a site, not just the first.
            if (!find_placement_for_given_mac(r, true)) all_placed = false;
        }
        if (all_placed) {
            fits = check_floorplan(&used);
        } else {
            print_user_nofit_message();
            fits = false;
        }
    }
    if (m_debug) msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_DEBUG: Initial floorplan check uses %d MACs", used);

    bool result = false;
    // For density the packed floorplan from the first pass is merged as it is. Otherwise the
    // sharers are spread out first, so that only the sharing the device needs remains.
    if (cfg_is_on("korva_mac_merge_for_density", false)) {
        if (m_debug) dump_debug_info_to_file();
        result = fits ? perform_merges() : false;
    } else if (fits) {
        spread_macs(used);
        // Spreading takes up more sites, so the count must be renewed before it is reported. It
        // stops at the location limit and respects boxes and regions, so a floorplan that fitted
        // before is required to fit still.
        const bool refit = check_floorplan(&used);
        INTERNAL_CHECK(refit, "check_floorplan(&num_dsp_locations_used)", FITTER_MODULE_TAG);
        if (m_debug) dump_debug_info_to_file();
        result = perform_merges();
    } else {
        if (m_debug) dump_debug_info_to_file();
        result = false;
    }
    // The number of occupied sites, not of MACs. It is still 0 when a MAC found no place, because
    // the floorplan check was skipped then.
    m_used = used;
    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_MERGE: MAC Merging finished with %d MAC atoms (down from %d)", used,
                    static_cast<int>(m_mac_infos.size()));
    if (m_debug) dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(POST_MERGE_FILE)), true);
    return result;
}

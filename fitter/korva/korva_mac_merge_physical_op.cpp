// The placement-aware DSP merge: collection, grouping and pairing, column
// placement, the floorplan checks, spreading and the merges, and the two
// debug dumps. Where the floorplan merge places multiply blocks
// first-fit in a fixed order, this one starts from the prior placement the
// host left in every atom: compatible blocks in the same DSP column at
// nearby rows are paired, so that a pair shares one site near where the
// placement wanted both.
//
// Outline: the constructor reads the device and builds the floorplan;
// gather_mac_info collects the nodes, the region boxes, the chains and the
// compatible groups (each sorted by column and row); make_mergeable_pairs
// cuts every group into column runs, pairs row neighbours (an odd run
// leaves the member single whose absence keeps the pairs tightest) and
// sorts the entries so that the least free are placed first;
// do_transformation places them outward from their prior rows, checks the
// floorplan, splits far-apart sharers and merges what still shares a site.
#include "h/korva_mac_merge_physical_op.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include "cfg.h"
#include "cut_atom_dumper.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_location_checks.h"
#include "fitter_files.h"
#include "gen_profile_bins.h"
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

// All four dump files are written only while korva_mac_merge_debug is on, which the constructor
// reads into m_debug.
const char* const INFO_FILE = "korva_physical_mac_merge_info.echo";
const char* const PLACEMENT_FILE = "korva_physical_mac_placement_dump.echo";
const char* const PRE_MERGE_FILE = "korva_physical_mac_pre_merge.echo";
const char* const POST_MERGE_FILE = "korva_physical_mac_post_merge.echo";

// Chain inputs, in the order the walk tries them.
const DB_INPUT_PORT_TYPE CHAIN_INPUTS[] = {DB_IPORT_SCANIN, DB_IPORT_MAC_CHAININ, DB_IPORT_CIN};

// A null atom or one without an instance name gives an empty string, so message code can call this
// without testing first.
std::string atom_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom ? atom->get_instance_name() : nullptr;
    std::string out;
    if (name) name->get_short_hpath(out, HDB_HPATH_SHORT);
    return out;
}

// This is the netlist id, not the position in m_mac_atom_info; the two must not be mixed. A null
// atom gives -1.
int atom_id(const CDB_ATOM_NODE* atom) { return atom ? static_cast<int>(atom->get_id()) : -1; }

// The chain input of `atom` of that type when it has a driver.
const CDB_ATOM_ITERM* driven_chain_input(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE type)
{
    // The port type must be implemented before its terminal is fetched. A terminal without a
    // source counts as absent, so whatever is returned has a driver, and the chain walk relies on
    // that when it asks for the source.
    if (!atom->implements(type)) return nullptr;
    const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(type, 0);
    return in && in->get_source(CDB_TRAVERSE::FLATTEN) ? in : nullptr;
}

} // namespace

// ---------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------

bool KORVA_MAC_MERGE_PHYSICAL_OP::merge_enabled()
{
    // The variable disables, and its default is off, so merging runs unless somebody sets it.
    return !cfg_is_on("korva_force_disable_physical_mac_merge", false);
}

// A disabled op returns early, before it has a design, a floorplan or a merge utility. That is why
// do_transformation tests m_enabled before anything else and gather_mac_info insists on it.
KORVA_MAC_MERGE_PHYSICAL_OP::KORVA_MAC_MERGE_PHYSICAL_OP(FITCC_ENV* env) : m_env(env)
{
    INTERNAL_CHECK(m_env != nullptr, "m_env != nullptr", FITTER_MODULE_TAG);
    m_enabled = merge_enabled() ? 1 : 0;
    if (!m_enabled) return;

    m_max_dsps_to_list = cfg_get_int_value("korva_max_dsps_to_list_in_errors", 10);
    // Distances are sums of absolute differences, so the default of -1 lies below all of them and
    // even sharers at distance 0 may be split. In density mode a negative value means instead that
    // no threshold was given, and spreading is left out.
    m_distance_threshold = cfg_get_int_value("korva_physical_merge_distance_threshold", -1);

    m_design = m_env->get_design();
    INTERNAL_CHECK(m_design != nullptr, "m_design != nullptr", FITTER_MODULE_TAG);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    m_die_info = device ? device->get_die_info() : nullptr;
    INTERNAL_CHECK(m_die_info != nullptr, "m_die_info != nullptr", FITTER_MODULE_TAG);
    m_place_info = m_die_info->get_dygr_die_info()->get_place_info();
    INTERNAL_CHECK(m_place_info != nullptr, "m_place_info != nullptr", FITTER_MODULE_TAG);
    // Counts every grid point, not just DSP sites. It serves as the size of an entry without a
    // location constraint when the entries are sorted by freedom.
    m_grid_size = m_place_info->get_nx() * m_place_info->get_ny();

    m_dsp_element_type = DEV_ELEMENT_DSP;
    // Held here until the set-up is through, so a failed check leaks nothing.
    std::unique_ptr<KORVA_YDSP_MERGE_UTIL_INTERFACE> util;
    switch (m_env->get_base_family_code()) {
    case 28: util = std::make_unique<KORVA_YDSP_MERGE_UTIL_KM>(m_env); break;
    case 48: util = std::make_unique<KORVA_YDSP_MERGE_UTIL_KD>(m_env); break;
    case 15:
    case 50: util = std::make_unique<KORVA_YDSP_MERGE_UTIL_KF>(m_env); break;
    default: INTERNAL_FAIL("unsupported family", FITTER_MODULE_TAG);
    }

    m_num_cols = m_place_info->get_nx();
    m_num_rows = m_place_info->get_ny();
    m_debug = cfg_is_on("korva_mac_merge_debug", false);
    m_debug_verbose = cfg_is_on("korva_mac_merge_debug_verbose", false);
    if (m_debug_verbose) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "m_num_cols=%d", m_num_cols);
        msg_vdebug_impl(MSG_D_LEVEL_2, "m_num_rows=%d", m_num_rows);
    }

    const DEV_BASIC_INFO* basic = device->get_basic_info();
    const DEV_ELEMENT_DESC* dsp = basic ? basic->get_element_by_enum(DEV_ELEMENT_DSP) : nullptr;
    m_num_dsp_locations =
        dsp && dsp->is_valid_int_enum(DEV_ELEMENT_INT_SITE_COUNT) ? dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT) : 0;
    // The site count stands in when the device describes no virtual DSPs. The virtual count limits
    // the summed usage estimate in check_floorplan, while the site count limits the occupied
    // sites.
    m_num_virtual_dsps = m_num_dsp_locations;
    const DEV_ELEMENT_DESC* virt = basic ? basic->get_element_by_enum(DEV_ELEMENT_VIRTUAL_DSP) : nullptr;
    if (virt && virt->is_valid_int_enum(1)) {
        m_num_virtual_dsps = virt->get_int_data(1);
        // A first value of zero or less is no usable count, so the second one replaces it when the
        // device has it.
        if (m_num_virtual_dsps <= 0 && virt->is_valid_int_enum(2)) {
            m_num_virtual_dsps = virt->get_int_data(2);
            msg_vdebug_impl(MSG_D_LEVEL_2, "virtual dsp avail=%d", m_num_virtual_dsps);
        }
    }
    // The height is used as a divisor for region capacity and chain length, so it is held at one
    // or more.
    m_dsp_site_height = std::max(1, m_die_info->get_block_height(DEV_ELEMENT_DSP));

    // The cap comes after the virtual count, which never sees it.
    const int cap = cfg_get_int_value("korva_max_dsp_locations_to_use", -1);
    // A negative cap means no cap, and a cap at or above the site count changes nothing: with 100
    // sites, a cap of 40 leaves 40 and a cap of 200 leaves 100. A cap of 0 is accepted and makes
    // do_transformation return before it collects a single MAC.
    if (cap >= 0 && cap < m_num_dsp_locations) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "KORVA_MAC_MERGE: Limiting number of DSP locations available to %d, instead of default %d", cap,
                        m_num_dsp_locations);
        m_num_dsp_locations = cap;
    }

    // Reads the grid dimensions, the element type and the site height, so it has to follow all of
    // those assignments.
    alloc_2d_array_of_dsp_floorplan();
    // Ownership moves to the raw member here, as the last step; from now on the destructor frees
    // the utility.
    m_merge_util = util.release();
}

KORVA_MAC_MERGE_PHYSICAL_OP::~KORVA_MAC_MERGE_PHYSICAL_OP() { delete m_merge_util; }

// Builds the floorplan indexed as [x][y]. A column with DSP sites gets one cell for each grid row,
// so y indexes it directly and is_dsp marks the usable rows. A column without DSP sites stays an
// empty vector, and the rest of the op takes empty() as the sign for that.
void KORVA_MAC_MERGE_PHYSICAL_OP::alloc_2d_array_of_dsp_floorplan()
{
    INTERNAL_CHECK((m_num_rows > 0) && (m_num_cols > 0), "(m_num_rows > 0) && (m_num_cols > 0)", FITTER_MODULE_TAG);
    const FITCC_DEVICE* device = m_env->get_device();
    INTERNAL_CHECK(device != nullptr, "m_env->get_device() != nullptr", FITTER_MODULE_TAG);
    const auto dsp = static_cast<DEV_ELEMENT_ENUM>(m_dsp_element_type);
    for (int x = 0; x < m_num_cols; ++x) {
        std::vector<int> rows;
        for (int y = 0; y < m_num_rows; ++y)
            if (device->get_physical_location_type(x, y, 0) == dsp) rows.push_back(y);
        // The entry is added before the test for rows, so that a column without DSP sites still
        // takes its place. Skipping it would shift all later columns and break the match between
        // index and x.
        m_dsp_floorplan.emplace_back();
        if (rows.empty()) continue;
        INTERNAL_CHECK(m_dsp_floorplan.size() == static_cast<std::size_t>(x + 1), "m_dsp_floorplan.size() == (i + 1)",
                       FITTER_MODULE_TAG);
        std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>& column = m_dsp_floorplan.back();
        column.resize(static_cast<std::size_t>(m_num_rows));
        for (int y : rows) {
            INTERNAL_CHECK(column.size() == static_cast<std::size_t>(m_num_rows),
                           "m_dsp_floorplan[i].size() == m_num_rows", FITTER_MODULE_TAG);
            column[static_cast<std::size_t>(y)].is_dsp = true;
        }
        // These boxes cover the DSP rows of the column. collect_floating_pmr_bboxes later cuts the
        // regions down to them.
        for (const KORVA_MAC_BOX& run : KORVA_MAC_MERGE_OP::column_runs(x, rows, m_dsp_site_height))
            m_dsp_column_bboxes.push_back(run);
    }
}

// An invalid box stands for "no constraint", and the answer is then false. False therefore does
// not prove that two MACs are kept apart; callers who need that also test that both boxes are
// valid.
bool KORVA_MAC_MERGE_PHYSICAL_OP::has_bbox_overlap(const KORVA_MAC_BOX& a, const KORVA_MAC_BOX& b)
{
    if (!a.is_valid() || !b.is_valid()) return false;
    return a.overlaps_with(b);
}

// ---------------------------------------------------------------------
// Collection
// ---------------------------------------------------------------------

bool KORVA_MAC_MERGE_PHYSICAL_OP::gather_mac_info()
{
    // Needs an enabled op, because the merge utility decides modes and compatibility during
    // collection.
    INTERNAL_CHECK(m_enabled && m_merge_util != nullptr, "m_enabled", FITTER_MODULE_TAG);
    // Collection grows in one direction and runs once.
    INTERNAL_CHECK(m_mac_atom_info.empty() && m_compatible_groups.empty(), "m_mac_atom_info.empty()",
                   FITTER_MODULE_TAG);
    YTL_HASH_LITE<int, int> atom_to_node;
    std::set<int> pmr_ids;
    // The order matters: the first step fills the atom map and the region ids that the next two
    // consume, grouping needs the modes and boxes of all nodes, and sorting needs the groups. The
    // first step to fail ends the sequence.
    return collect_mac_atoms(atom_to_node, pmr_ids) && collect_floating_pmr_bboxes(pmr_ids) &&
           collect_chain_info(atom_to_node) && group_compatible_nodes() && sort_groups_by_column();
}

// Makes one node for each fixed-point or floating-point MAC in the flattened netlist, and fills
// the two lookup sets for the later steps. Without a netlist the node list stays empty, which
// do_transformation treats as nothing to do and not as an error.
bool KORVA_MAC_MERGE_PHYSICAL_OP::collect_mac_atoms(YTL_HASH_LITE<int, int>& atom_to_node, std::set<int>& pmr_ids)
{
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    if (!netlist) return true;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_mac() && !atom->is_fp_mac()) continue;
        KORVA_MAC_MERGE_NODE node;
        // Prior placement; a coordinate below zero (or not a number) is none.
        const float px = atom->get_x(), py = atom->get_y();
        // An atom that fails this test keeps the initial apl_x and apl_y of the node type, and the
        // placement search starts from those.
        if (px >= 0.0f && py >= 0.0f) {
            // Rounds to the nearest row, with halves going up. In a grid of 100 rows, 41.5 becomes
            // row 42, 99.4 becomes row 99, and 99.5 becomes 100 and stops at the check below.
            // Unlike the column, the row is not pulled back into the grid.
            const float ry = std::roundf(py);
            INTERNAL_CHECK(ry < static_cast<float>(m_num_rows), "new_mac_node.apl_y < m_num_rows && new_mac_node.apl_y >= 0",
                           FITTER_MODULE_TAG);
            node.apl_y = static_cast<int>(ry);
            // A column off the grid would start the search outside the
            // floorplan: the nearest grid column stands in.
            const float rx = std::roundf(px);
            // The limit is applied while the value is still a float, so a huge coordinate cannot
            // overflow the conversion to int. With 120 columns, 130.2 rounds to 130 and is taken
            // as 119.
            int x = static_cast<int>(std::min(rx, static_cast<float>(m_num_cols - 1)));
            if (rx > static_cast<float>(m_num_cols - 1)) {
                msg_vdebug_impl(MSG_D_LEVEL_2,
                                "KORVA_MAC_MERGE: prior x %g of %s lies outside the grid; column %d is taken", px,
                                atom_name(atom).c_str(), x);
            }
            // The node stores the nearest column that holds DSPs, not the raw column. With DSP
            // columns 10 and 20, a prior x of 14 gives 10 and 16 gives 20, so MACs from
            // neighbouring columns can end up in one run for pairing.
            node.apl_x = find_closest_dsp_column(x);
            INTERNAL_CHECK(node.apl_x < m_num_cols && node.apl_x >= 0,
                           "new_mac_node.apl_x < m_num_cols && new_mac_node.apl_x >= 0", FITTER_MODULE_TAG);
        }
        // A mode of -1 marks a MAC that cannot be merged. The mode goes along into the
        // compatibility test, and it breaks ties when the entries are sorted.
        node.mode = m_merge_util->get_mergeable_mode_of_atom(atom);
        FMAIN_LOCATION_CONSTRAINT lc;
        m_design->get_atom_location_constraint(atom->get_id(), lc);
        node.location_constraint = KORVA_MAC_MERGE_OP::locked_constraint_box(lc);
        // -1 means the atom belongs to no region. The ids are collected so that DSP boxes are
        // worked out just for regions that contain a MAC.
        node.pmr_id = lc.get_region_id();
        if (node.pmr_id != -1) pmr_ids.insert(node.pmr_id);
        // The index equals the position in m_mac_atom_info. Groups, pairs and floorplan cells
        // store this number and not a pointer, so the vector must not be reordered or shortened
        // once collection is done.
        const int index = static_cast<int>(m_mac_atom_info.size());
        node.index = index;
        node.atom = atom;
        m_mac_atom_info.push_back(node);
        INTERNAL_CHECK(m_mac_atom_info.size() == static_cast<std::size_t>(index + 1),
                       "m_mac_atom_info.size() == (mac_node_vector_index + 1)", FITTER_MODULE_TAG);
        atom_to_node[atom_id(atom)] = index;
    }
    return true;
}

// Fills m_pmr_dsp_bboxes, which is indexed by region id and sized for all regions. Regions that no
// MAC uses keep an empty list.
bool KORVA_MAC_MERGE_PHYSICAL_OP::collect_floating_pmr_bboxes(const std::set<int>& pmr_ids)
{
    const FMAIN_XACTO_REGION_LIST* regions = m_env->get_xacto_region_list();
    if (!regions) {
        INTERNAL_CHECK(m_pmr_dsp_bboxes.size() == 0, "m_pmr_dsp_bboxes.size() == 0", FITTER_MODULE_TAG);
        return true;
    }
    m_pmr_dsp_bboxes.resize(static_cast<std::size_t>(regions->get_num_xacto_regions()));
    for (int r : pmr_ids) {
        const FMAIN_XACTO_REGION* region = regions->get_xr(r);
        // A missing region keeps an empty box list, and is_dsp_location_in_pmr then rejects every
        // site for its MACs.
        if (!region) continue;
        // The pieces are sorted before they are joined, so the order of the
        // region's rectangles does not matter.
        m_pmr_dsp_bboxes[static_cast<std::size_t>(r)] = KORVA_MAC_MERGE_OP::region_dsp_boxes(*region, m_dsp_column_bboxes);
    }
    return true;
}

// Gives the MACs of a chain a common id by walking upstream from each node that has none yet.
// Suppose A drives B and B drives C, and they are visited in that order. A has no driven input and
// is passed over. B's walk gives A and B id 0. C's walk then gives all three id 1. Id 0 is left
// without members, so m_num_chains counts the ids handed out, not the chains that remain.
bool KORVA_MAC_MERGE_PHYSICAL_OP::collect_chain_info(const YTL_HASH_LITE<int, int>& atom_to_node)
{
    int chain = 0;
    for (KORVA_MAC_MERGE_NODE& node : m_mac_atom_info) {
        if (node.chain_id != -1) continue;
        const CDB_ATOM_ITERM* in = nullptr;
        DB_INPUT_PORT_TYPE type = DB_IPORT_SCANIN;
        // The first driven input settles the chain type, and the walk follows that type alone. A
        // MAC with both a driven scan-in and a driven chain-in is followed along its scan chain.
        for (DB_INPUT_PORT_TYPE t : CHAIN_INPUTS) {
            if ((in = driven_chain_input(node.atom, t))) {
                type = t;
                break;
            }
        }
        // A MAC without a driven chain input starts no walk. If it heads a chain, it gets its id
        // from the walk of a member further down; otherwise it stays at -1.
        if (!in) continue;
        // Upstream only. The walk ends at a loop and at the first atom that
        // is no collected MAC: only MACs of this op get chain ids.
        std::set<int> upstream;
        while (in) {
            const CDB_ATOM_OTERM* src = in->get_source(CDB_TRAVERSE::FLATTEN);
            const CDB_ATOM_NODE* curr_mac_atom = src ? src->get_my_node() : nullptr;
            INTERNAL_CHECK(curr_mac_atom != nullptr, "curr_mac_atom", FITTER_MODULE_TAG);
            const int id = atom_id(curr_mac_atom);
            if (atom_to_node.find(id) == atom_to_node.end()) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_MERGE: chain of %s ends at %s, which is not a MAC",
                                atom_name(node.atom).c_str(), atom_name(curr_mac_atom).c_str());
                break;
            }
            // A failed insert means this atom was visited before, so the chain closes on itself;
            // without the break the walk would never end.
            if (!upstream.insert(id).second) break;
            in = driven_chain_input(curr_mac_atom, type);
        }
        // A later walk overwrites the ids an earlier one gave upstream.
        for (int id : upstream) m_mac_atom_info[static_cast<std::size_t>(atom_to_node.at(id))].chain_id = chain;
        node.chain_id = chain;
        ++chain;
    }
    m_num_chains = chain;
    return true;
}

// The two vectors run in parallel: the mode at each position belongs to the atom at the same
// position. Region and location constraints play no part here and must be tested by the caller.
bool KORVA_MAC_MERGE_PHYSICAL_OP::compatible(const KORVA_MAC_MERGE_NODE& a, const KORVA_MAC_MERGE_NODE& b) const
{
    std::vector<CDB_ATOM_NODE*> atoms = {a.atom, b.atom};
    const std::vector<CDB_MAC_MODE_ENUM> modes = {static_cast<CDB_MAC_MODE_ENUM>(a.mode),
                                                  static_cast<CDB_MAC_MODE_ENUM>(b.mode)};
    return m_merge_util->mac_atoms_are_compatible(&atoms, &modes);
}

// Greedy grouping: the first node without a group leads a new one, and later nodes are compared
// with that leader only. Two followers need not suit each other. If the leader's box covers rows 0
// to 20 and two followers cover rows 0 to 5 and 10 to 15 of the same column, all three share a
// group although the followers never meet. find_placement_for_given_pair therefore tests each pair
// again.
bool KORVA_MAC_MERGE_PHYSICAL_OP::group_compatible_nodes()
{
    int group = 0;
    for (std::size_t i = 0; i < m_mac_atom_info.size(); ++i) {
        KORVA_MAC_MERGE_NODE& a = m_mac_atom_info[i];
        if (a.compatible_group != -1) continue;
        a.compatible_group = group;
        std::vector<int> members = {a.index};
        // A floating-point MAC that comes up as leader gathers no followers and ends up as a group
        // of one.
        if (!a.atom->is_fp_mac()) {
            for (std::size_t j = i + 1; j < m_mac_atom_info.size(); ++j) {
                KORVA_MAC_MERGE_NODE& b = m_mac_atom_info[j];
                if (b.compatible_group != -1 || !compatible(a, b)) continue;
                // Two constrained MACs whose boxes do not meet never share a site.
                if (a.location_constraint.is_valid() && b.location_constraint.is_valid() &&
                    !has_bbox_overlap(a.location_constraint, b.location_constraint))
                    continue;
                b.compatible_group = group;
                members.push_back(b.index);
            }
        }
        m_compatible_groups.push_back(std::move(members));
        ++group;
    }
    return true;
}

// Ordering by column first makes the members of a column adjacent, which is what lets
// make_mergeable_pairs cut runs in a single pass. Ordering by row next makes neighbours in a run
// the closest candidates for sharing.
bool KORVA_MAC_MERGE_PHYSICAL_OP::sort_groups_by_column()
{
    for (std::vector<int>& group : m_compatible_groups) {
        // Equal positions keep node order, so runs repeat.
        std::sort(group.begin(), group.end(), [this](int a, int b) {
            const KORVA_MAC_MERGE_NODE& na = m_mac_atom_info[static_cast<std::size_t>(a)];
            const KORVA_MAC_MERGE_NODE& nb = m_mac_atom_info[static_cast<std::size_t>(b)];
            if (na.apl_x != nb.apl_x) return na.apl_x < nb.apl_x;
            if (na.apl_y != nb.apl_y) return na.apl_y < nb.apl_y;
            return a < b;
        });
        if (!m_debug) continue;
        for (int i : group) {
            const KORVA_MAC_MERGE_NODE& n = m_mac_atom_info[static_cast<std::size_t>(i)];
            msg_vdebug_impl(MSG_D_LEVEL_2, "Column %d: mac %d has x = %d, y = %d.", n.apl_x, atom_id(n.atom), n.apl_x,
                            n.apl_y);
        }
    }
    return true;
}

// Searches outward from x and returns x itself when that column holds DSPs. Left is tried first,
// so with DSP columns 10 and 20 an x of 15 gives 10. An x outside the grid works too: from -1 the
// right side reaches column 0 at distance 1.
int KORVA_MAC_MERGE_PHYSICAL_OP::find_closest_dsp_column(int x) const
{
    auto holds_dsp = [this](long c) {
        return c >= 0 && c < m_num_cols && !m_dsp_floorplan[static_cast<std::size_t>(c)].empty();
    };
    for (long d = 0;; ++d) {
        const long left = static_cast<long>(x) - d, right = static_cast<long>(x) + d;
        if (holds_dsp(left)) return static_cast<int>(left);
        if (holds_dsp(right)) return static_cast<int>(right);
        // Reached when both sides have left the grid, which means that no column holds a DSP.
        if (left < 0 && right >= m_num_cols) INTERNAL_FAIL("Could not find closest dsp column", FITTER_MODULE_TAG);
    }
}

// ---------------------------------------------------------------------
// Pairing
// ---------------------------------------------------------------------

bool KORVA_MAC_MERGE_PHYSICAL_OP::make_mergeable_pairs()
{
    // Pairs are formed inside one group and one column, never across either. This relies on the
    // order that sort_groups_by_column left: a group with columns 10, 10, 10, 20 is cut into a run
    // of three and a run of one.
    for (const std::vector<int>& group : m_compatible_groups) {
        std::size_t start = 0;
        while (start < group.size()) {
            const int column = m_mac_atom_info[static_cast<std::size_t>(group[start])].apl_x;
            std::size_t end = start;
            while (end < group.size() && m_mac_atom_info[static_cast<std::size_t>(group[end])].apl_x == column) ++end;
            const std::vector<int> run(group.begin() + static_cast<std::ptrdiff_t>(start),
                                       group.begin() + static_cast<std::ptrdiff_t>(end));
            if (m_debug_verbose) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "Make mergeable pairs: column: %d", column);
                for (int i : run)
                    msg_vdebug_impl(MSG_D_LEVEL_2, "Adding mac %d to column %d",
                                    atom_id(m_mac_atom_info[static_cast<std::size_t>(i)].atom), column);
                msg_vdebug_impl(MSG_D_LEVEL_2, "About to pair within column %d", column);
            }
            // The member at start matches its own column, so end moves at least one step. That
            // keeps the run non-empty and makes the outer loop advance.
            INTERNAL_CHECK(!run.empty(), "!dsp_column_to_pair.empty()", FITTER_MODULE_TAG);
            pair_within_column(run);
            start = end;
        }
    }
    // Sorting waits until all groups are paired, because the placement order is global and not
    // kept per group.
    sort_merging_pairs();
    if (m_debug_verbose) {
        for (const KORVA_MAC_MERGE_INDEX_PAIR& p : m_merging_pairs) {
            const int first = atom_id(m_mac_atom_info[static_cast<std::size_t>(p.first)].atom);
            if (p.second == -1)
                msg_vdebug_impl(MSG_D_LEVEL_2, "Pair: mac %d | mac None", first);
            else
                msg_vdebug_impl(MSG_D_LEVEL_2, "Pair: mac %d | mac %d", first,
                                atom_id(m_mac_atom_info[static_cast<std::size_t>(p.second)].atom));
        }
    }
    return true;
}

// An even run is paired straight through, with -1 for "skip nobody". An odd run must leave one
// member single, and find_index_to_skip chooses it; a run of one yields just that single.
void KORVA_MAC_MERGE_PHYSICAL_OP::pair_within_column(const std::vector<int>& run)
{
    if (run.size() % 2 == 0) {
        if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Even number of macs");
        pair_within_column_even_odd_macs(run, -1);
        return;
    }
    if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Odd number of macs");
    const int skip = find_index_to_skip(run);
    if (m_debug_verbose)
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping mac %d",
                        atom_id(m_mac_atom_info[static_cast<std::size_t>(run[static_cast<std::size_t>(skip)])].atom));
    pair_within_column_even_odd_macs(run, skip);
}

// Walks the run in row order and takes neighbours two at a time. Five members with skip 2 give the
// entries (0, 1), (2, none) and (3, 4).
void KORVA_MAC_MERGE_PHYSICAL_OP::pair_within_column_even_odd_macs(const std::vector<int>& run, int skip)
{
    const std::size_t n = run.size();
    std::size_t i = 0;
    while (i < n) {
        // The skip index is -1 or even, so only the skipped member is left
        // alone; the test of the last member keeps an odd skip in bounds.
        if (static_cast<int>(i) == skip || i + 1 == n) {
            // A second index of -1 marks a single, and the sort, the placement and the dumps all
            // test for it.
            m_merging_pairs.push_back({run[i], -1});
            ++i;
            continue;
        }
        if (m_debug_verbose)
            msg_vdebug_impl(MSG_D_LEVEL_2, "Pairing mac %d and mac %d",
                            atom_id(m_mac_atom_info[static_cast<std::size_t>(run[i])].atom),
                            atom_id(m_mac_atom_info[static_cast<std::size_t>(run[i + 1])].atom));
        m_merging_pairs.push_back({run[i], run[i + 1]});
        i += 2;
    }
}

// Returns the position whose removal makes the largest row distance among the remaining pairs as
// small as possible. Only even positions qualify, since an odd one would leave an odd number of
// members on both sides. The columns need no look, because all members of a run share one.
int KORVA_MAC_MERGE_PHYSICAL_OP::find_index_to_skip(const std::vector<int>& run) const
{
    const int n = static_cast<int>(run.size());
    INTERNAL_CHECK(n % 2 == 1, "dsp_column.size() % 2 == 1", FITTER_MODULE_TAG);
    auto distance = [&](int i) {   // of the pair (i, i + 1)
        const int mac_index = run[static_cast<std::size_t>(i)];
        const int next_mac_index = run[static_cast<std::size_t>(i + 1)];
        INTERNAL_CHECK(mac_index >= 0, "mac_index >= 0", FITTER_MODULE_TAG);
        INTERNAL_CHECK(next_mac_index >= 0, "next_mac_index >= 0", FITTER_MODULE_TAG);
        return std::abs(m_mac_atom_info[static_cast<std::size_t>(mac_index)].apl_y -
                        m_mac_atom_info[static_cast<std::size_t>(next_mac_index)].apl_y);
    };
    // A run of five has three candidates, the members 0, 2 and 4.
    const int candidates = (n - 1) / 2 + 1;
    // before[k]: the largest distance of the pairs below member 2k; after[k]
    // that of the pairs above it.
    std::vector<int> before(static_cast<std::size_t>(candidates), 0), after(static_cast<std::size_t>(candidates), 0);
    // Running maxima from both ends give every candidate's cost in one pass each, without pairing
    // the run anew per candidate. For rows 0, 1, 10, 11, 12, before becomes 0, 1, 1 and after
    // becomes 9, 1, 0, so the costs are 9, 1 and 1.
    for (int k = 1; k < candidates; ++k)
        before[static_cast<std::size_t>(k)] = std::max(before[static_cast<std::size_t>(k - 1)], distance(2 * k - 2));
    for (int k = candidates - 2; k >= 0; --k)
        after[static_cast<std::size_t>(k)] = std::max(after[static_cast<std::size_t>(k + 1)], distance(2 * k + 1));
    int best = 0;
    int best_cost = std::max(before[0], after[0]);
    for (int k = 1; k < candidates; ++k) {
        const int cost = std::max(before[static_cast<std::size_t>(k)], after[static_cast<std::size_t>(k)]);
        // The strict comparison keeps the earliest of equal candidates. With costs 9, 1 and 1,
        // candidate 1 wins: member 2 at row 10 stays single, and rows 0 and 1 and rows 11 and 12
        // are paired.
        if (cost < best_cost) {
            best = k;
            best_cost = cost;
        }
    }
    // Turns the candidate number into a position in the run. It is always even, as
    // pair_within_column_even_odd_macs requires.
    return 2 * best;
}

// Estimates how many grid points an entry may choose from; a small number means little freedom and
// an early turn in placement. Only location constraints count here, so a MAC limited by its region
// alone is scored like a free one.
int KORVA_MAC_MERGE_PHYSICAL_OP::sort_merging_pairs_helper_get_size(const KORVA_MAC_MERGE_INDEX_PAIR& entry) const
{
    if (entry.first < 0) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Something is wrong: first one in pair should always be valid");
        return 0;
    }
    const KORVA_MAC_MERGE_NODE& a = m_mac_atom_info[static_cast<std::size_t>(entry.first)];
    const KORVA_MAC_BOX& b1 = a.location_constraint;
    if (entry.second < 0) {
        const int size = b1.is_valid() ? static_cast<int>(b1.get_num_points()) : m_grid_size;
        if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Merging size: MAC %d. Single mac: size=%d", atom_id(a.atom), size);
        return size;
    }
    const KORVA_MAC_MERGE_NODE& b = m_mac_atom_info[static_cast<std::size_t>(entry.second)];
    const KORVA_MAC_BOX& b2 = b.location_constraint;
    if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Merging size: MAC %d and %d", atom_id(a.atom), atom_id(b.atom));
    int size = 0;
    if (has_bbox_overlap(b1, b2)) {
        // The ratio takes grid points where b2 is one column or row thin,
        // so the product stays finite; the margin keeps a product that is
        // a whole count in exact arithmetic (15 / 22 * 22) from truncating
        // one below it.
        const double ratio = b1.overlap_ratio(b2);
        const int points = static_cast<int>(b2.get_num_points());
        size = static_cast<int>(static_cast<double>(points) * ratio + 1e-9);
        if (m_debug_verbose)
            msg_vdebug_impl(MSG_D_LEVEL_2, "Overlap: size=%d, bbox2 points=%d, ratio=%lf", size, points, ratio);
        return size;
    }
    // Both boxes can be valid without meeting, because group members are matched with their leader
    // only. Such a pair will be placed as two singles, so the tighter box sets its urgency: boxes
    // of 12 and 30 points give 12. If just one MAC is constrained, its box counts for the pair,
    // and with none the whole grid does.
    if (b1.is_valid() && b2.is_valid())
        size = static_cast<int>(std::min(b1.get_num_points(), b2.get_num_points()));
    else if (b1.is_valid())
        size = static_cast<int>(b1.get_num_points());
    else if (b2.is_valid())
        size = static_cast<int>(b2.get_num_points());
    else
        size = m_grid_size;
    if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "No Overlap: size=%d", size);
    return size;
}

// Sets the order in which trial_placement hands out sites. An entry that has been placed is not
// moved for a later one during that pass, so tightly constrained entries must come before flexible
// ones that could take their few sites.
void KORVA_MAC_MERGE_PHYSICAL_OP::sort_merging_pairs()
{
    // Holds the keys computed once per entry, so the comparisons need not work out the size again
    // and again.
    struct KEYED {
        int size, mode;
        KORVA_MAC_MERGE_INDEX_PAIR entry;
    };
    std::vector<KEYED> keyed;
    keyed.reserve(m_merging_pairs.size());
    for (const KORVA_MAC_MERGE_INDEX_PAIR& p : m_merging_pairs) {
        const int mode = p.first >= 0 ? m_mac_atom_info[static_cast<std::size_t>(p.first)].mode : -1;
        keyed.push_back({sort_merging_pairs_helper_get_size(p), mode, p});
    }
    // Least free first; at equal size the non-mergeable first; then node order.
    std::sort(keyed.begin(), keyed.end(), [](const KEYED& a, const KEYED& b) {
        // Each MAC appears in exactly one entry, so the first index differs between entries and
        // settles every remaining tie. The order is therefore fully determined although std::sort
        // is not stable.
        if (a.size != b.size) return a.size < b.size;
        if (a.mode != b.mode) return a.mode < b.mode;
        return a.entry.first < b.entry.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) m_merging_pairs[i] = keyed[i].entry;
}

// ---------------------------------------------------------------------
// The transformation
// ---------------------------------------------------------------------

bool KORVA_MAC_MERGE_PHYSICAL_OP::do_transformation()
{
    const GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "Physical DSP merging op: main");
    if (!m_enabled) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Physical DSP merging disabled");
        return true;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_MAC_MERGE_PHYSICAL: Performing Physical MAC Merging.");
    CUT_ATOM_DUMPER dumper(m_env->get_chip_db_entry());
    if (m_debug) dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(PRE_MERGE_FILE)), true);

    int used = 0;
    // Without sites, or with a cap of 0, the op succeeds and leaves the netlist as it is.
    if (m_num_dsp_locations == 0) return true;
    bool ok = gather_mac_info();
    if (m_mac_atom_info.empty()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "No MAC atom. Skipping physical DSP merging.");
        return true;
    }
    // trial_placement only fills the floorplan with indices; the netlist stays unchanged until
    // perform_merges.
    if (ok) ok = make_mergeable_pairs() && trial_placement();
    // This sets used to the number of occupied sites. Spreading needs that number as its starting
    // point, so the check has to come first.
    if (ok) ok = check_floorplan(used);

    // Packing for density keeps every shared site, unless a threshold
    // names the distance beyond which sharers are split anyway.
    const bool density = cfg_is_on("korva_mac_merge_for_density", false);
    // Without density mode, spreading always runs. With it, an unset threshold leaves all shared
    // sites alone, while a threshold of 5 still splits sharers whose prior positions lie more than
    // 5 apart.
    if (ok && !(density && m_distance_threshold < 0)) spread_overlap_macs(used);
    // Must run before perform_merges, which clears the atom of each absorbed node; the dump reads
    // the id of every node's atom. It also runs after a failed placement or check, so the
    // floorplan can be studied then.
    if (m_debug) dump_debug_info_to_file();

    const bool result = ok && perform_merges();
    msg_vdebug_impl(MSG_D_LEVEL_2,
                    "KORVA_MAC_PHYSICAL_MERGE: Using %d DSP blocks whereas the total number of DSPs coming in is %d.",
                    used, static_cast<int>(m_mac_atom_info.size()));
    if (m_debug) dumper.dump_current_atom_netlist(FIO_PATH(FITTER_FILES::output_file_path(POST_MERGE_FILE)), true);
    if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Whole operation is %d", result ? 1 : 0);
    if (!result) return false;

    if (!cfg_is_on("korva_mac_location_check_skip", false)) {
        FITCC_MAC_LOCATION_CHECK check(m_env, "physical");
        // A failed location check is only logged. The merges are done by now, and the op still
        // reports success.
        if (!check.work(true)) msg_vdebug_impl(MSG_D_LEVEL_2, "MAC_LOCATION_CHECK after Physical DSP Merging failed");
    }
    return true;
}

// ---------------------------------------------------------------------
// Column placement
// ---------------------------------------------------------------------

bool KORVA_MAC_MERGE_PHYSICAL_OP::is_legal(const KORVA_MAC_MERGE_NODE& node, int x, int y, bool exclusive) const
{
    // Tells whether the node may join the site at this point of the floorplan. Column x must hold
    // DSPs, since other columns have no cells to index. That row y is a DSP row is tested by the
    // caller, try_row, and not here. The box edges count as inside.
    const KORVA_MAC_BOX& box = node.location_constraint;
    if (box.is_valid() && (x < box.get_min_point()[0] || x > box.get_max_point()[0] || y < box.get_min_point()[1] ||
                           y > box.get_max_point()[1]))
        return false;
    // The region limits the node in addition to its box; a site must satisfy both.
    if (node.pmr_id != -1 && !is_dsp_location_in_pmr(x, y, node.pmr_id)) return false;
    const KORVA_MAC_MERGE_FLOORPLAN_CELL& cell =
        m_dsp_floorplan[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
    // An empty site is legal whether or not exclusive is set.
    if (cell.first == -1) return true;
    // Exclusive callers accept empty sites only. For the others, a site that already holds two
    // MACs is full.
    if (exclusive || cell.second != -1) return false;
    // The resident passed its own box and region tests when it was placed, and the newcomer passed
    // them above. Compatibility is all that remains to be settled between the two.
    return compatible(node, node_at(cell.first));
}

// Places a single or a pair in column x and records it in the floorplan at once; a false return
// leaves the floorplan and the nodes unchanged. The exclusive flag matters to singles only,
// because a pair needs an empty site anyway.
bool KORVA_MAC_MERGE_PHYSICAL_OP::find_placement_in_column(int x, const KORVA_MAC_MERGE_INDEX_PAIR& entry,
                                                            bool exclusive)
{
    INTERNAL_CHECK(x >= 0 && x < static_cast<int>(m_dsp_floorplan.size()) &&
                       !m_dsp_floorplan[static_cast<std::size_t>(x)].empty(),
                   "!m_dsp_floorplan[dsp_column_index].empty()", FITTER_MODULE_TAG);
    std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>& column = m_dsp_floorplan[static_cast<std::size_t>(x)];
    KORVA_MAC_MERGE_NODE& a = node_at(entry.first);
    KORVA_MAC_MERGE_NODE* b = entry.second == -1 ? nullptr : &node_at(entry.second);

    auto try_row = [&](int y) {
        KORVA_MAC_MERGE_FLOORPLAN_CELL& cell = column[static_cast<std::size_t>(y)];
        // The column has a cell for every grid row, so rows without a DSP must be passed over
        // here.
        if (!cell.is_dsp) return false;
        if (!b) {
            if (!is_legal(a, x, y, exclusive)) return false;
            // An empty site takes the MAC as first, and an occupied one as second. This keeps the
            // rule that second is never filled while first is empty. The legality test has already
            // ruled out a site with both slots taken.
            if (cell.first == -1) {
                cell.first = a.index;
                if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Placing mac %d", atom_id(a.atom));
            } else {
                cell.second = a.index;
                if (m_debug_verbose) msg_vdebug_impl(MSG_D_LEVEL_2, "Placing mac %d with some other dsp", atom_id(a.atom));
            }
            a.placed = true;
            return true;
        }
        // The site must be empty and admit both MACs. On an empty site is_legal never compares the
        // two with each other, so the caller must have checked that they are compatible.
        if (cell.first != -1 || !is_legal(a, x, y, false) || !is_legal(*b, x, y, false)) return false;
        cell.first = a.index;
        cell.second = b->index;
        a.placed = b->placed = true;
        if (m_debug_verbose)
            msg_vdebug_impl(MSG_D_LEVEL_2, "Placing mac %d and mac %d", atom_id(a.atom), atom_id(b->atom));
        return true;
    };
    // Outward from the prior row; at equal distance the lower row first.
    const long y0 = a.apl_y;
    for (long d = 0;; ++d) {
        const long below = y0 - d, above = y0 + d;
        // The search ends only when both directions have left the grid; near an edge the other
        // side carries on alone. From prior row 2 the order is 2, 1, 3, 0, 4, 5 and so on upward.
        if (below < 0 && above >= m_num_rows) return false;
        if (below >= 0 && below < m_num_rows && try_row(static_cast<int>(below))) return true;
        // At distance 0 both directions name the same row, so the upper one is left out there.
        if (d > 0 && above >= 0 && above < m_num_rows && try_row(static_cast<int>(above))) return true;
    }
}

// Scans the DSP columns from the left and takes the first one that works, which need not be the
// nearest. Within each column the search still starts at the prior row of the entry's first MAC.
bool KORVA_MAC_MERGE_PHYSICAL_OP::find_placement_without_apl_info(const KORVA_MAC_MERGE_INDEX_PAIR& entry,
                                                                   bool exclusive)
{
    for (std::size_t x = 0; x < m_dsp_floorplan.size(); ++x)
        if (!m_dsp_floorplan[x].empty() && find_placement_in_column(static_cast<int>(x), entry, exclusive)) return true;
    return false;
}

// Tries the prior column first, then all DSP columns. The second pass meets the prior column
// again, which costs time but finds nothing new there. spread_overlap_macs calls this with
// exclusive set, so that a MAC leaving a shared site lands on an empty one.
bool KORVA_MAC_MERGE_PHYSICAL_OP::find_placement_for_given_mac(KORVA_MAC_MERGE_NODE& node, bool exclusive)
{
    // For a node with a prior position this returns apl_x itself, which was moved to a DSP column
    // during collection. For a node without one it supplies a column that can be searched.
    const int x = find_closest_dsp_column(node.apl_x);
    INTERNAL_CHECK(!m_dsp_floorplan[static_cast<std::size_t>(x)].empty(), "!m_dsp_floorplan[dsp_column_index].empty()",
                   FITTER_MODULE_TAG);
    const KORVA_MAC_MERGE_INDEX_PAIR entry{node.index, -1};
    if (find_placement_in_column(x, entry, exclusive)) return true;
    if (m_debug_verbose)
        msg_vdebug_impl(MSG_D_LEVEL_2, "NOTICE: Can't find placement in its apl dsp column. MAC=%d", atom_id(node.atom));
    return find_placement_without_apl_info(entry, exclusive);
}

// Tries to keep the pair on one site, first in its prior column and then in any DSP column, before
// it gives up sharing. The column of the first MAC is enough, since pairs are made from runs
// within one column.
bool KORVA_MAC_MERGE_PHYSICAL_OP::find_placement_for_given_pair(const KORVA_MAC_MERGE_INDEX_PAIR& entry)
{
    KORVA_MAC_MERGE_NODE& a = node_at(entry.first);
    KORVA_MAC_MERGE_NODE& b = node_at(entry.second);
    // Two unconstrained MACs, or one constrained and one free, are not kept apart; it takes two
    // valid boxes that do not meet.
    const bool kept_apart = a.location_constraint.is_valid() && b.location_constraint.is_valid() &&
                            !has_bbox_overlap(a.location_constraint, b.location_constraint);
    if (compatible(a, b) && !kept_apart) {
        const int x = find_closest_dsp_column(a.apl_x);
        if (find_placement_in_column(x, entry, false) || find_placement_without_apl_info(entry, false)) return true;
    }
    // As two singles, each possibly beside some other compatible MAC.
    if (!find_placement_for_given_mac(a, false)) return false;
    // When the first MAC finds no site, the second is not tried and also counts as unplaced. When
    // only the second fails, the first keeps its site.
    return find_placement_for_given_mac(b, false);
}

// Goes through the entries in sorted order and carries on after a failure, so that the one error
// message covers all MACs left without a site and not just the first.
bool KORVA_MAC_MERGE_PHYSICAL_OP::trial_placement()
{
    bool all = true;
    for (const KORVA_MAC_MERGE_INDEX_PAIR& entry : m_merging_pairs) {
        const bool placed = entry.second == -1 ? find_placement_for_given_mac(node_at(entry.first), false)
                                               : find_placement_for_given_pair(entry);
        all = all && placed;
    }
    if (!all) print_user_nofit_message();
    return all;
}

// ---------------------------------------------------------------------
// Floorplan checks and no-fit messages
// ---------------------------------------------------------------------

std::string KORVA_MAC_MERGE_PHYSICAL_OP::region_name(int pmr_id) const
{
    // An unknown region, or a design without regions, gives an empty name instead of an error.
    const FMAIN_XACTO_REGION_LIST* regions = m_env->get_xacto_region_list();
    const FMAIN_XACTO_REGION* region = regions ? regions->get_xr(pmr_id) : nullptr;
    return region ? region->name : std::string();
}

// Adds the names of the matching MACs up to the limit, then one line with the number left out.
// With a limit of 10 and 14 matches, ten names and an omitted count of 4 appear.
template <class MATCH>
void KORVA_MAC_MERGE_PHYSICAL_OP::add_node_list(MSG_POST* msg, MATCH match) const
{
    int count = 0;
    for (const KORVA_MAC_MERGE_NODE& n : m_mac_atom_info) {
        if (!match(n)) continue;
        ++count;
        if (count <= m_max_dsps_to_list) msg->add_sub_message(MSG_KORVA::I::FSV_ATOM_NAME(atom_name(n.atom)));
    }
    // A negative limit is treated as zero here: 14 matches under a limit of -1 give 14 omitted,
    // not 15.
    if (count > m_max_dsps_to_list)
        msg->add_sub_message(MSG_KORVA::I::FSV_ATOM_NAMES_OMITTED(count - std::max(m_max_dsps_to_list, 0)));
}

// Attaches the DSP areas of a region to a message so that the user can locate them. The id is used
// as an index without a test; check_floorplan passes only regions whose capacity it has worked
// out, and that step checked the range.
void KORVA_MAC_MERGE_PHYSICAL_OP::add_region_location_list(MSG_POST* msg, int pmr_id, const char* title) const
{
    const std::string name = region_name(pmr_id);
    const std::string heading = std::string(title) + "\"" + name + "\"";
    auto* list = new MSG_GEN_LOC_NODE_LIST(heading.c_str());
    for (const KORVA_MAC_BOX& b : m_pmr_dsp_bboxes[static_cast<std::size_t>(pmr_id)])
        list->add_gen_loc_obj(new MSG_GEN_LOC_CHIP_AREA(b.get_min_point()[0], b.get_min_point()[1],
                                                        b.get_max_point()[0], b.get_max_point()[1]));
    msg_add_gen_loc_obj_to_msg(msg, list);
    msg->add_sub_message(MSG_KORVA::I::FSV_LOCATE_DSP_BLOCKS_IN_PMR(name));
}

// May be called only when at least one MAC is unplaced. Both the count and the list come from the
// placed flags that the column search sets.
void KORVA_MAC_MERGE_PHYSICAL_OP::print_user_nofit_message()
{
    int unplaced = 0;
    for (const KORVA_MAC_MERGE_NODE& n : m_mac_atom_info) unplaced += n.placed ? 0 : 1;
    INTERNAL_CHECK(unplaced > 0, "num_unplaced_macs > 0", FITTER_MODULE_TAG);
    MSG_POST* msg = MSG_KORVA::E::FSV_MAC_COULD_NOT_PLACE_MACS(unplaced);
    add_node_list(msg, [](const KORVA_MAC_MERGE_NODE& n) { return !n.placed; });
    msg_post(msg, nullptr);
}

// Returns the number of DSP sites in the region and the largest number within one of its boxes.
// The second value bounds a chain, which cannot be spread over several boxes the way independent
// MACs can. A region without boxes gives zero for both.
void KORVA_MAC_MERGE_PHYSICAL_OP::get_pmr_dsp_capacity(int pmr_id, int& capacity, int& longest) const
{
    INTERNAL_CHECK(pmr_id >= 0 && pmr_id < static_cast<int>(m_pmr_dsp_bboxes.size()),
                   "pmr_id >= 0 && pmr_id < m_pmr_dsp_bboxes.size()", FITTER_MODULE_TAG);
    capacity = 0;
    longest = 0;
    const int h = m_dsp_site_height;
    for (const KORVA_MAC_BOX& box : m_pmr_dsp_bboxes[static_cast<std::size_t>(pmr_id)]) {
        for (unsigned idim = 0; idim < 2; ++idim)
            INTERNAL_CHECK(box.get_max_point().at(idim) >= box.get_min_point().at(idim),
                           "m_max_point.at(idim) >= m_min_point.at(idim)", FITTER_MODULE_TAG);
        // The count below looks at rows only, so a box more than one column wide would be counted
        // too low.
        INTERNAL_CHECK(box.get_width(0) == 1, "bbox.get_width(0) == 1", FITTER_MODULE_TAG);
        const int ymin = box.get_min_point()[1];
        const int rows = box.get_max_point()[1] - ymin + 1;
        // Turns grid rows into sites when a site is taller than one row. With height 2, rows 3 to
        // 8 give (1 + 6 - 1) / 2 = 3, and rows 4 to 8 give (1 + 5 - 0) / 2 = 3; both spans contain
        // three even rows. With height 1 every row is a site.
        const int n = h <= 1 ? rows : (h - 1 + rows - (ymin % h)) / h;
        capacity += n;
        longest = std::max(longest, n);
    }
}

// Box edges count as inside. A region whose box list is empty contains no location at all.
bool KORVA_MAC_MERGE_PHYSICAL_OP::is_dsp_location_in_pmr(int x, int y, int pmr_id) const
{
    INTERNAL_CHECK(pmr_id >= 0 && pmr_id < static_cast<int>(m_pmr_dsp_bboxes.size()),
                   "pmr_id >= 0 && pmr_id < m_pmr_dsp_bboxes.size()", FITTER_MODULE_TAG);
    for (const KORVA_MAC_BOX& b : m_pmr_dsp_bboxes[static_cast<std::size_t>(pmr_id)])
        if (b.get_min_point()[0] <= x && x <= b.get_max_point()[0] && b.get_min_point()[1] <= y &&
            y <= b.get_max_point()[1])
            return true;
    return false;
}

// Measures the trial floorplan in one pass over the sites, then tests chains, device totals and
// regions in that order. It returns the occupied sites in used, which spreading goes on counting
// from.
bool KORVA_MAC_MERGE_PHYSICAL_OP::check_floorplan(int& used)
{
    const FMAIN_XACTO_REGION_LIST* regions = m_env->get_xacto_region_list();
    const int num_regions = regions ? regions->get_num_xacto_regions() : 0;
    std::vector<int> pmr_used(static_cast<std::size_t>(num_regions), 0);
    // -1 means not worked out yet. The capacity of a region is computed when its first occupied
    // site turns up, so unused regions cost nothing.
    std::vector<int> pmr_capacity(static_cast<std::size_t>(num_regions), -1);
    std::vector<int> pmr_longest(static_cast<std::size_t>(num_regions), -1);
    std::vector<int> chain_length(static_cast<std::size_t>(m_num_chains), 0);
    // Holds -1 while no member with a region has been seen, the region id while all such members
    // agree, and -2 once two regions differ. Members without a region do not change it.
    std::vector<int> chain_region(static_cast<std::size_t>(m_num_chains), -1);

    used = 0;
    // Usage sums the estimates of all placed MACs, both on a shared site, while used counts the
    // site once. Two MACs on one site add 1 to used and two estimates to usage.
    double usage = 0.0;
    for (const std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>& column : m_dsp_floorplan) {
        for (const KORVA_MAC_MERGE_FLOORPLAN_CELL& cell : column) {
            if (!cell.is_dsp) continue;
            if (cell.first != -1) {
                const KORVA_MAC_MERGE_NODE& m = node_at(cell.first);
                ++used;
                usage += m_merge_util->get_usage_estimation(m.atom);
                if (m.chain_id != -1) ++chain_length[static_cast<std::size_t>(m.chain_id)];
                const int r = m.pmr_id;
                if (r >= 0 && r < num_regions) {
                    const std::size_t ri = static_cast<std::size_t>(r);
                    ++pmr_used[ri];
                    if (pmr_capacity[ri] == -1) get_pmr_dsp_capacity(r, pmr_capacity[ri], pmr_longest[ri]);
                    if (m.chain_id != -1) {
                        // Once set to -2 the entry stays there, since -2 equals neither -1 nor a
                        // region id.
                        int& cr = chain_region[static_cast<std::size_t>(m.chain_id)];
                        if (cr == -1) cr = r;
                        else if (cr != r) cr = -2;
                    }
                }
            }
            // The second MAC of a shared site counts for neither chains nor regions.
            if (cell.second != -1) usage += m_merge_util->get_usage_estimation(node_at(cell.second).atom);
        }
    }

    // Only the grid height bounds a chain here; the address-register row
    // plays no part in this merge.
    const int max_chain = m_num_rows / std::max(m_dsp_site_height, 1);
    bool ok = true;
    // Stops at the first chain with an error; a warning lets the loop go on. Ids that a later walk
    // took over completely have length 0 and no region, and they pass all three tests.
    for (int c = 0; c < m_num_chains && ok; ++c) {
        const int length = chain_length[static_cast<std::size_t>(c)];
        const int region = chain_region[static_cast<std::size_t>(c)];
        auto in_chain = [c](const KORVA_MAC_MERGE_NODE& n) { return n.chain_id == c; };
        // With 100 rows and a site height of 2 the limit is 50 sites, so a chain of 50 passes and
        // one of 51 is an error.
        if (length > max_chain) {
            MSG_POST* msg = MSG_KORVA::E::FSV_MAC_CHAIN_LENGTH_TOO_LONG(length, max_chain);
            add_node_list(msg, in_chain);
            msg_post(msg, nullptr);
            ok = false;
        } else if (region == -2) {
            // A chain over several regions draws only a warning. The length test against a region
            // is skipped for it, as there is no single region to compare with.
            MSG_POST* msg = MSG_KORVA::W::FSV_MAC_CHAIN_SPANS_MULTIPLE_PMR(length);
            add_node_list(msg, in_chain);
            msg_post(msg, nullptr);
        } else if (region >= 0 && pmr_longest[static_cast<std::size_t>(region)] < length) {
            MSG_POST* msg = MSG_KORVA::E::FSV_MAC_CHAIN_TOO_LONG_FOR_PMR(length, region_name(region),
                                                                         pmr_longest[static_cast<std::size_t>(region)]);
            add_region_location_list(msg, region, "DSP locations in Perimark region ");
            add_node_list(msg, in_chain);
            msg_post(msg, nullptr);
            ok = false;
        }
    }

    // The error names the pair of the test that failed: the sites against
    // the location count (which the cap may lower), else the usage against
    // the virtual count.
    const bool too_many_sites = used > m_num_dsp_locations;
    if (too_many_sites || usage > static_cast<double>(m_num_virtual_dsps)) {
        // The usage is rounded up for the message. An estimate of 100.3 against 100 is shown as
        // 101 of 100; cutting it off would print 100 of 100 and hide the excess.
        const int shown = too_many_sites ? used : static_cast<int>(std::ceil(usage));
        const int available = too_many_sites ? m_num_dsp_locations : m_num_virtual_dsps;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Error: design uses too many MAC blocks (even after merging): %d of %d", shown,
                        available);
        msg_post(MSG_KORVA::E::FSV_MAC_TOO_MANY_MAC_BLOCKS(shown, available), nullptr);
        ok = false;
    }
    // Region totals are tested only when the chains and the device totals have passed.
    if (!ok || num_regions == 0) return ok;

    for (int r = 0; r < num_regions; ++r) {
        const std::size_t ri = static_cast<std::size_t>(r);
        // Unused regions still have a capacity of -1 and must be passed over before the check
        // below.
        if (pmr_used[ri] < 1) continue;
        INTERNAL_CHECK(pmr_capacity[ri] >= 0, "pmr_dsp_capacity[i] >= 0", FITTER_MODULE_TAG);
        if (pmr_used[ri] <= pmr_capacity[ri]) continue;
        MSG_POST* msg = MSG_KORVA::E::FSV_MAC_TOO_MANY_DSPS_IN_PMR(pmr_used[ri], region_name(r), pmr_capacity[ri]);
        add_region_location_list(msg, r, "DSP locations in PMR ");
        // Lists every MAC of the region, including those in second position, whereas the reported
        // number counts sites. The list can therefore be longer than that number.
        add_node_list(msg, [r](const KORVA_MAC_MERGE_NODE& n) { return n.pmr_id == r; });
        msg_post(msg, nullptr);
        // Only the first overfull region is reported.
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------
// Spreading and merging
// ---------------------------------------------------------------------

bool KORVA_MAC_MERGE_PHYSICAL_OP::spread_overlap_macs(int& used)
{
    // Splits shared sites while free sites remain, going column by column with rising rows. It
    // reads and updates used, so check_floorplan must have set it. A site that cannot be split is
    // no failure; the function returns true in all cases.
    if (m_dsp_floorplan.empty()) return true;
    for (std::size_t x = 0; x < m_dsp_floorplan.size(); ++x) {
        for (std::size_t y = 0; y < m_dsp_floorplan[x].size(); ++y) {
            // Tested before every split, so the sites in use never pass the
            // sites allowed.
            if (used >= m_num_dsp_locations) return true;
            KORVA_MAC_MERGE_FLOORPLAN_CELL& cell = m_dsp_floorplan[x][y];
            if (!cell.is_dsp || cell.first == -1 || cell.second == -1) continue;
            KORVA_MAC_MERGE_NODE& first = node_at(cell.first);
            KORVA_MAC_MERGE_NODE& second = node_at(cell.second);
            // A site whose first MAC belongs to a chain is left as it is.
            if (first.chain_id != -1) continue;
            // Compares the prior positions, not the present sites. Priors at (10, 40) and (10, 47)
            // are 7 apart: a threshold of 5 splits them, and a threshold of 7 leaves them
            // together.
            const int distance = std::abs(second.apl_y - first.apl_y) + std::abs(second.apl_x - first.apl_x);
            if (distance <= m_distance_threshold) continue;
            // Either MAC moves to an empty site; when neither can, the site
            // stays shared.
            if (find_placement_for_given_mac(second, true)) {
                // The search has already written the second MAC into its new site, so the old slot
                // must be cleared or the MAC would occupy two sites. A site filled this way holds
                // one MAC, so the scan passes over it if it comes to it later.
                cell.second = -1;
                ++used;
            } else if (find_placement_for_given_mac(first, true)) {
                // The remaining MAC moves up to first, because the other functions read a site
                // with an empty first slot as unoccupied.
                cell.first = cell.second;
                cell.second = -1;
                ++used;
            }
        }
    }
    return true;
}

// Turns each site that still holds two MACs into one merged atom. From here on the netlist is
// changed, and nodes of absorbed MACs no longer have an atom, so code that reads a node's atom
// must run earlier.
bool KORVA_MAC_MERGE_PHYSICAL_OP::perform_merges()
{
    for (const std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>& column : m_dsp_floorplan) {
        for (const KORVA_MAC_MERGE_FLOORPLAN_CELL& cell : column) {
            if (!cell.is_dsp || cell.first == -1 || cell.second == -1) continue;
            KORVA_MAC_MERGE_NODE& a = m_mac_atom_info[static_cast<std::size_t>(cell.first)];
            KORVA_MAC_MERGE_NODE& b = m_mac_atom_info[static_cast<std::size_t>(cell.second)];
            if (m_debug) msg_vdebug_impl(MSG_D_LEVEL_2, "Merging MAC %d and MAC %d", atom_id(a.atom), atom_id(b.atom));
            std::vector<CDB_ATOM_NODE*> atoms = {a.atom, b.atom};
            // The vector is passed by pointer and read again afterwards: its first element then
            // names the atom that was kept. A failed merge is an internal error, because the pair
            // was found compatible before it was placed.
            const bool result = m_merge_util->merge_mac_atoms(&atoms, static_cast<CDB_MAC_MODE_ENUM>(a.mode));
            INTERNAL_CHECK(result, "result", FITTER_MODULE_TAG);
            // The absorbed atom is deleted: its record must not keep it.
            KORVA_MAC_MERGE_NODE& absorbed = a.atom == atoms[0] ? b : a;
            absorbed.atom = nullptr;
        }
    }
    return true;
}

// ---------------------------------------------------------------------
// Debug dumps
// ---------------------------------------------------------------------

void KORVA_MAC_MERGE_PHYSICAL_OP::dump_debug_info_to_file()
{
    // Writes two files: a readable report on nodes and floorplan, and a JSON list of the placed
    // MACs. It reads the atom of every node and must therefore run before the merges.
    const std::string place_path = FITTER_FILES::output_file_path(PLACEMENT_FILE);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(place_path).parent_path(), ignored);
    std::ofstream place(place_path, std::ios::trunc);
    place << "[\n";
    INTERNAL_CHECK(m_debug, "m_debug", FITTER_MODULE_TAG);
    const std::string info_path = FITTER_FILES::output_file_path(INFO_FILE);
    std::ofstream info(info_path, std::ios::trunc);
    if (!info) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Error opening %s", info_path.c_str());
        return;
    }
    auto node_of = [this](int i) -> const KORVA_MAC_MERGE_NODE& { return m_mac_atom_info[static_cast<std::size_t>(i)]; };

    info << "----- Info on MAC atoms -----\n\n" << std::endl;
    for (const KORVA_MAC_MERGE_NODE& n : m_mac_atom_info) {
        info << "MAC " << n.atom->get_id() << ": " << atom_name(n.atom) << std::endl;
        if (n.mode == -1) info << "\tmode: Non Mergeable" << std::endl;
        else if (n.mode == CDB_MAC_MODE_M18X18_FULL) info << "\tmode: 18x18 FULL" << std::endl;
        info << (n.placed ? "\tplaced: YES" : "\tplaced: NOE") << std::endl;
        info << "\tx: " << n.apl_x << ", y: " << n.apl_y << std::endl;
        info << "\tcompatible_group: " << n.compatible_group << std::endl;
        if (n.chain_id != -1) info << "\tchain_id: " << n.chain_id << std::endl;
        info << "\tlocation_constraint: ";
        const KORVA_MAC_BOX& b = n.location_constraint;
        if (!b.is_valid())
            info << "unconstrained";
        else
            info << "(" << b.get_min_point()[0] << ", " << b.get_min_point()[1] << ") -> (" << b.get_max_point()[0]
                 << ", " << b.get_max_point()[1] << ")";
        info << std::endl;
    }
    info << "\n\n----- Info on Floorplan Placement -----\n\n" << std::endl;
    INTERNAL_CHECK(!m_dsp_floorplan.empty(), "!m_dsp_floorplan.empty()", FITTER_MODULE_TAG);
    // Every record ends with a comma, whether or not another follows; the empty object written at
    // the end of the dump takes up the last one. The third location number is the slot on the
    // site, 0 for first and 1 for second.
    auto record = [&](int i, int x, int y, int slot) {
        const KORVA_MAC_MERGE_NODE& n = node_of(i);
        place << "\t{\n"
              << "\t\t\"id\" : " << n.atom->get_id() << ",\n"
              << "\t\t\"name\" : \"" << atom_name(n.atom) << "\",\n"
              << "\t\t\"loc\" : [" << x << ", " << y << ", " << slot << "]\n"
              << "\t}\n"
              << "\t,\n";
    };
    for (int x = 0; x < m_num_cols; ++x) info << "\t" << x;
    info << "\n";
    for (int y = 0; y < m_num_rows; ++y) {
        info << y << "\t";
        for (int x = 0; x < m_num_cols; ++x) {
            const std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>& column = m_dsp_floorplan[static_cast<std::size_t>(x)];
            // In the table, "--" is a point without a DSP, "||" an empty site, an id followed by
            // "|" a site with one MAC, and two ids a shared site.
            if (column.empty() || !column[static_cast<std::size_t>(y)].is_dsp) {
                info << "--\t";
                continue;
            }
            const KORVA_MAC_MERGE_FLOORPLAN_CELL& cell = column[static_cast<std::size_t>(y)];
            if (cell.first == -1) {
                info << "||\t";
                continue;
            }
            info << node_of(cell.first).atom->get_id() << ", ";
            if (cell.second == -1)
                info << "|\t";
            else
                info << node_of(cell.second).atom->get_id() << "\t";
            record(cell.first, x, y, 0);
            if (cell.second != -1) record(cell.second, x, y, 1);
        }
        info << std::endl;
    }
    info << std::endl;

    // How far apart the prior positions of the MACs of each shared site lie.
    std::vector<int> distances;
    for (int y = 0; y < m_num_rows; ++y) {
        for (int x = 0; x < m_num_cols; ++x) {
            const std::vector<KORVA_MAC_MERGE_FLOORPLAN_CELL>& column = m_dsp_floorplan[static_cast<std::size_t>(x)];
            if (column.empty()) continue;
            const KORVA_MAC_MERGE_FLOORPLAN_CELL& cell = column[static_cast<std::size_t>(y)];
            if (!cell.is_dsp || cell.first == -1 || cell.second == -1) continue;
            const KORVA_MAC_MERGE_NODE& a = node_of(cell.first);
            const KORVA_MAC_MERGE_NODE& b = node_of(cell.second);
            // Uses the same measure as spread_overlap_macs. Since the dump follows spreading,
            // these are the distances of the pairs about to be merged.
            const int d = std::abs(a.apl_x - b.apl_x) + std::abs(a.apl_y - b.apl_y);
            distances.push_back(d);
            info << "Distance between MAC " << a.atom->get_id() << " and MAC " << b.atom->get_id() << " is " << d
                 << ". " << std::endl;
        }
    }
    // Without shared sites there is no last element to read, and the average would divide by zero.
    if (!distances.empty()) {
        std::sort(distances.begin(), distances.end());
        const int worst = distances.back();
        const double average =
            static_cast<double>(std::accumulate(distances.begin(), distances.end(), 0LL)) / static_cast<double>(distances.size());
        // For an even count this is the upper of the two middle values: distances 1, 2, 5 and 9
        // give 5.
        const int median = distances[distances.size() / 2];
        info << "Worst distance among all merged pairs: " << worst << std::endl;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Worst distance among all merged pairs: %d", worst);
        info << "Average distance among all merged pairs: " << average << std::endl;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Average distance among all merged pairs: %lf", average);
        info << "Median distance among all merged pairs: " << median << std::endl;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Median distance among all merged pairs: %d", median);
    }
    info << std::endl;
    // The empty object closes the list after the last comma and keeps it valid JSON. With no MAC
    // placed it is the only element.
    place << "\t{ }\n]\n";
}

void KORVA_MAC_MERGE_PHYSICAL_OP::print_constraints_on_atom_for_debug(CDB_ATOM_NODE* atom)
{
    KORVA_MAC_MERGE_OP::constraint_debug_text(m_env->get_design(), atom);
}

// ---------------------------------------------------------------------
// The host's entry points
// ---------------------------------------------------------------------

KORVA_MAC_MERGE_PHYSICAL_OP* korva_mac_merge_physical_op_new(FITCC_ENV* env)
{
    // The caller owns the returned op and must hand it back to korva_mac_merge_physical_op_delete.
    // An op is returned even when merging is disabled; its transformation then does nothing and
    // reports success.
    return new KORVA_MAC_MERGE_PHYSICAL_OP(env);
}

bool korva_mac_merge_physical_op_do_transformation(KORVA_MAC_MERGE_PHYSICAL_OP* op)
{
    // A null op is an internal error here, whereas the delete function accepts null, as delete
    // does nothing with a null pointer.
    INTERNAL_CHECK(op != nullptr, "op != nullptr", FITTER_MODULE_TAG);
    return op->do_transformation();
}

void korva_mac_merge_physical_op_delete(KORVA_MAC_MERGE_PHYSICAL_OP* op) { delete op; }

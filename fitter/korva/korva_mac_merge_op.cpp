// The DSP merge of placement pre-processing: multiply blocks that share
// their clock, enable and clear signals can share one DSP site (each site
// holds two multipliers), so the design fits when the sites it needs after
// pairing them are no more than the device has.
//
// Set-up models the device's DSP sites as a floorplan grid; gathering
// records every multiply atom with its constraint box, region, DSP chain
// and compatibility group, in placement order.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <unordered_set>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_msgr.h"
#include "fitter_files.h"
#include "h/korva_mac_merge_op.h"
#include "h/korva_mac_merge_util_kd.h"
#include "h/korva_mac_merge_util_kf.h"
#include "h/korva_mac_merge_util_km.h"
#include "h/korva_msgs.h"
#include "hdb_instance_name.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Merge types 0..2: the MAC mode of each, the DSP sites one merged block
// of it takes, and how many MACs may share a site. Every construction
// rewrites them with the family's (equal) values.
int max_macs_per_dsp_loc[3] = {0, 0, 0};
int num_dsp_locs_per_merge_type[3] = {0, 0, 0};
int mac_mode_per_merge_type[3] = {0, 0, 0};
int skip_names_threshold = 10;

const char* const INFO_FILE = "korva_mac_merge_info.echo";
const char* const PLACEMENT_FILE = "korva_mac_placement_dump.echo";

// Chain ports, in the order a walk tries them.
const DB_INPUT_PORT_TYPE CHAIN_INPUTS[] = {DB_IPORT_SCANIN, DB_IPORT_MAC_CHAININ, DB_IPORT_CIN};
const DB_OUTPUT_PORT_TYPE CHAIN_OUTPUTS[] = {DB_OPORT_SCANOUT, DB_OPORT_MAC_CHAINOUT, DB_OPORT_COUT};

// The grid size of the current device, for the size of an unconstrained MAC.
int64_t grid_area()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const DYGR_PLACE_INFO* place = die ? die->get_dygr_die_info()->get_place_info() : nullptr;
    return place ? int64_t(place->get_nx()) * place->get_ny() : 0;
}

int64_t record_size(const KORVA_MAC_MERGE_MAC_INFO* r)
{
    const KORVA_MAC_BOX& b = r->location_constraint;
    return b.is_valid() ? b.get_num_points() : grid_area();
}

int mode_rank(int mode)
{
    for (int k = 0; k < 3; ++k)
        if (mac_mode_per_merge_type[k] == mode) return k;
    return -1;
}

std::string atom_name(const CDB_ATOM_NODE* atom)
{
    const HDB_INSTANCE_NAME* name = atom ? atom->get_instance_name() : nullptr;
    std::string out;
    if (name) name->get_short_hpath(out, HDB_HPATH_SHORT);
    return out;
}

// The signals a DSP site shares between its two multipliers: the sources
// (or ties) of every clock, enable and clear input, in slot order.
std::vector<const void*> control_signature(CDB_ATOM_NODE* mac)
{
    std::vector<const void*> sig;
    for (CDB_ATOM_ITERM* in : mac->iterms()) {
        const DB_INPUT_PORT_TYPE t = in->get_port_type();
        if (t != DB_IPORT_CLK && t != DB_IPORT_ENA && t != DB_IPORT_ACLR) continue;
        sig.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(in->get_slot())));
        sig.push_back(in->get_source(CDB_TRAVERSE::FLATTEN));
        sig.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(in->get_tie() + (in->is_inverted() ? 4 : 0))));
    }
    return sig;
}

int dsp_sites_of_device(FITCC_ENV* env)
{
    FITCC_DEVICE* device = env->get_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    const DEV_ELEMENT_DESC* dsp = info ? info->get_element_by_enum(DEV_ELEMENT_DSP) : nullptr;
    return dsp && dsp->is_valid_int_enum(DEV_ELEMENT_INT_SITE_COUNT) ? dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT) : 0;
}
} // namespace

KORVA_MAC_MERGE_OP::KORVA_MAC_MERGE_OP(FITCC_ENV* env, bool estimate_only)
    : m_env(env), m_estimate_only(estimate_only)
{
    INTERNAL_CHECK(m_env != nullptr, "m_env != nullptr", FITTER_MODULE_TAG);
    m_msgr = new FITCC_MSGR(env);
    skip_names_threshold = cfg_get_int_value("korva_max_dsps_to_list_in_errors", 10);
    m_design = m_env->get_design();
    INTERNAL_CHECK(m_design != nullptr, "m_design != nullptr", FITTER_MODULE_TAG);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    m_die_info = device ? device->get_die_info() : nullptr;
    INTERNAL_CHECK(m_die_info != nullptr, "m_die_info != nullptr", FITTER_MODULE_TAG);
    m_place_info = m_die_info->get_dygr_die_info()->get_place_info();
    INTERNAL_CHECK(m_place_info != nullptr, "m_place_info != nullptr", FITTER_MODULE_TAG);

    switch (m_env->get_base_family_code()) {
    case 28: m_merge_util = new KORVA_YDSP_MERGE_UTIL_KM(m_env); break;
    case 48: m_merge_util = new KORVA_YDSP_MERGE_UTIL_KD(m_env); break;
    case 15:
    case 50: m_merge_util = new KORVA_YDSP_MERGE_UTIL_KF(m_env); break;
    default: INTERNAL_FAIL("unsupported family", FITTER_MODULE_TAG);
    }

    m_dsp_element_type = DEV_ELEMENT_DSP;
    m_merge_util->get_params_for_family(3, max_macs_per_dsp_loc, num_dsp_locs_per_merge_type, mac_mode_per_merge_type);
    m_num_cols = m_place_info->get_nx();
    m_num_rows = m_place_info->get_ny();

    const DEV_BASIC_INFO* basic = device->get_basic_info();
    const DEV_ELEMENT_DESC* dsp = basic ? basic->get_element_by_enum(DEV_ELEMENT_DSP) : nullptr;
    m_num_dsp_locations = dsp && dsp->is_valid_int_enum(DEV_ELEMENT_INT_SITE_COUNT) ? dsp->get_int_data(DEV_ELEMENT_INT_SITE_COUNT) : 0;
    m_num_virtual_dsps = m_num_dsp_locations;
    const DEV_ELEMENT_DESC* virt = basic ? basic->get_element_by_enum(DEV_ELEMENT_VIRTUAL_DSP) : nullptr;
    if (virt && virt->is_valid_int_enum(1)) {
        m_num_virtual_dsps = virt->get_int_data(1);
        if (m_num_virtual_dsps <= 0 && virt->is_valid_int_enum(2)) {
            m_num_virtual_dsps = virt->get_int_data(2);
            msg_vdebug_impl(MSG_D_LEVEL_2, "virtual dsp avail=%d", m_num_virtual_dsps);
        }
    }
    m_dsp_site_height = m_die_info->get_block_height(DEV_ELEMENT_DSP);

    const int cap = cfg_get_int_value("korva_max_dsp_locations_to_use", -1);
    if (cap >= 0 && cap < m_num_dsp_locations) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "KORVA_MAC_MERGE: Limiting number of DSP locations available to %d, instead of default %d", cap,
                        m_num_dsp_locations);
        m_num_dsp_locations = cap;
    }

    m_address_register_row = -1;
    if (basic && basic->is_valid_int_enum(DEV_INT_ADDRESS_REGISTER_ROW) &&
        !cfg_is_on("trz_bn_allow_ydsps_to_cross_address_register_row", false))
        m_address_register_row = basic->get_int_data(DEV_INT_ADDRESS_REGISTER_ROW);
    m_debug = cfg_is_on("korva_mac_merge_debug", false);
    if (!m_estimate_only) m_dsp_floorplan = alloc_2d_array_of_dsp_floorplan();
}

KORVA_MAC_MERGE_OP::~KORVA_MAC_MERGE_OP()
{
    if (m_dsp_floorplan) destroy_2d_array_of_dsp_floorplan(m_dsp_floorplan);
    for (KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) delete r;
    delete m_merge_util;
    delete m_msgr;
}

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
    if (open) runs.push_back(run);
    return runs;
}

KORVA_MAC_TRIO*** KORVA_MAC_MERGE_OP::alloc_2d_array_of_dsp_floorplan()
{
    INTERNAL_CHECK((m_num_rows > 0) && (m_num_cols > 0), "(m_num_rows > 0) && (m_num_cols > 0)", FITTER_MODULE_TAG);
    KORVA_MAC_TRIO*** grid = new KORVA_MAC_TRIO**[m_num_cols]();
    const DEV_ELEMENT_ENUM dsp = static_cast<DEV_ELEMENT_ENUM>(m_dsp_element_type);
    for (int x = 0; x < m_num_cols; ++x) {
        std::vector<int> rows;
        for (int y = 0; y < m_num_rows; ++y)
            if (m_place_info->get_gid_of_type(dsp, x, y, 0) != DEV_ILLEGAL_GLOBAL_ID) rows.push_back(y);
        if (rows.empty()) continue;
        grid[x] = new KORVA_MAC_TRIO*[m_num_rows]();
        for (int y : rows) grid[x][y] = new KORVA_MAC_TRIO();
        for (const KORVA_MAC_BOX& run : column_runs(x, rows, m_dsp_site_height)) m_dsp_column_bboxes.push_back(run);
    }
    return grid;
}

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
        std::vector<KORVA_MAC_BOX> boxes;
        if (region->floating || region->floating_origin) {
            boxes = m_dsp_column_bboxes;
        } else {
            for (const KORVA_MAC_BOX& s : m_dsp_column_bboxes)
                for (const FMAIN_XACTO_REGION::RECT& q : region->rects) {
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
                if (same_x && b.get_min_point()[1] <= a.get_max_point()[1] + 1) {
                    a = KORVA_MAC_BOX(a.get_min_point()[0], std::min(a.get_min_point()[1], b.get_min_point()[1]),
                                      a.get_max_point()[0], std::max(a.get_max_point()[1], b.get_max_point()[1]));
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                } else {
                    ++j;
                }
            }
        }
        m_pmr_dsp_bboxes[static_cast<std::size_t>(r)] = boxes;
    }
}

bool KORVA_MAC_MERGE_OP::walk_chain(CDB_ATOM_NODE* start, bool backward, int chain)
{
    bool followed = false;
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
        const CDB_ATOM_ITERM* sink = out->get_first_fanout();
        return sink ? sink->get_my_node() : nullptr;
    };
    int kind = -1;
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
    if (m_gathered) return true;
    m_gathered = true;
    std::set<int> pmr_ids;
    if (CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist()) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_mac() && !atom->is_fp_mac()) continue;
            auto* r = new KORVA_MAC_MERGE_MAC_INFO();
            r->atom = atom;
            r->mode = m_merge_util->get_mergeable_mode_of_atom(atom);
            FMAIN_LOCATION_CONSTRAINT lc;
            m_design->get_atom_location_constraint(atom->get_id(), lc);
            if (lc.has_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_ANY_LOCKED)) {
                if (const FMAIN_LOCKED_CONSTRAINT* c = lc.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_PLACEMENT)) {
                    r->location_constraint = c->is_specified_exactly()
                                                 ? KORVA_MAC_BOX(c->get_x(), c->get_y(), c->get_x(), c->get_y())
                                                 : KORVA_MAC_BOX(c->get_xmin(), c->get_ymin(), c->get_xmax(), c->get_ymax());
                }
            }
            if (lc.get_region_id() != -1) {
                r->pmr_id = lc.get_region_id();
                pmr_ids.insert(r->pmr_id);
            }
            m_mac_infos.push_back(r);
            m_mac_by_id[atom->get_id()] = r;
        }
    }
    get_pmr_dsp_boxes(pmr_ids);

    int chain = 0;
    for (KORVA_MAC_MERGE_MAC_INFO* r : m_mac_infos) {
        if (r->chain_id != -1) continue;
        const bool back = walk_chain(r->atom, true, chain);
        const bool fwd = walk_chain(r->atom, false, chain);
        if (back || fwd) {
            r->chain_id = chain;
            ++chain;
        }
    }
    m_num_chains = chain;

    int group = 0;
    for (std::size_t i = 0; i < m_mac_infos.size(); ++i) {
        KORVA_MAC_MERGE_MAC_INFO* r = m_mac_infos[i];
        if (r->logical_group != -1) continue;
        r->logical_group = group;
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
    std::stable_sort(m_mac_infos.begin(), m_mac_infos.end(), mac_info_sort);
    return true;
}

bool KORVA_MAC_MERGE_OP::mac_info_sort(const KORVA_MAC_MERGE_MAC_INFO* a, const KORVA_MAC_MERGE_MAC_INFO* b)
{
    INTERNAL_CHECK(a != nullptr, "a != nullptr", FITTER_MODULE_TAG);
    INTERNAL_CHECK(b != nullptr, "b != nullptr", FITTER_MODULE_TAG);
    const int64_t sa = record_size(a), sb = record_size(b);
    INTERNAL_CHECK(sa > 0 && sb > 0, "sizea > 0 && sizeb > 0", FITTER_MODULE_TAG);
    if (sa != sb) return sa < sb;
    const int ra = mode_rank(a->mode), rb = mode_rank(b->mode);
    if (ra != rb) return ra < rb;
    if (a->logical_group != b->logical_group) return a->logical_group < b->logical_group;
    return a->atom->get_id() < b->atom->get_id();
}

void KORVA_MAC_MERGE_OP::dump_debug_info_to_file()
{
    const std::string place_path = FITTER_FILES::output_file_path(PLACEMENT_FILE);
    std::error_code ignored;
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
            if (!cell || !cell->macs[0] || !cell->macs[1]) continue;
            INTERNAL_CHECK(mode_rank(cell->macs[0]->mode) != -1, "merge_mode != -1", FITTER_MODULE_TAG);
            info << cell->macs[0]->atom->get_id() << "\t" << cell->macs[1]->atom->get_id();
            if (cell->macs[2]) info << "\t" << cell->macs[2]->atom->get_id();
            info << std::endl;
        }
    }
    info << std::endl;
    place << "\t{ }\n]\n";
}

void KORVA_MAC_MERGE_OP::print_constraints_on_atom_for_debug(CDB_ATOM_NODE* atom)
{
    if (!atom) return;
    FMAIN_LOCATION_CONSTRAINT lc;
    m_env->get_design()->get_atom_location_constraint(atom->get_id(), lc);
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

bool KORVA_MAC_MERGE_OP::work()
{
    m_used = 0;
    m_available = 0;
    CDB_ATOM_NETLIST* netlist = m_env ? m_env->get_atom_netlist() : nullptr;
    if (netlist == nullptr) return true;
    if (m_debug && m_dsp_floorplan) {
        gather_mac_info();
        dump_debug_info_to_file();
    }

    // Multiply blocks grouped by what their site would share; each group
    // fills sites two at a time.
    std::map<std::vector<const void*>, int> groups;
    int macs = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->is_mac()) {
            ++groups[control_signature(atom)];
            ++macs;
        }
    if (macs == 0) return true;
    for (const auto& g : groups) m_used += (g.second + 1) / 2;
    m_available = dsp_sites_of_device(m_env);
    msg_vdebug_impl(MSG_D_LEVEL_2, "MAC merge: %d DSP cells need %d of %d DSP blocks", macs, m_used, m_available);
    if (m_used <= m_available) return true;

    msg_vdebug_impl(MSG_D_LEVEL_2, "Error: design uses too many MAC blocks (even after merging): %d of %d", m_used,
                    m_available);
    if (!m_estimate_only) {
        m_msgr->add_msg(MSG_KORVA::E::FSV_MAC_TOO_MANY_MAC_BLOCKS(m_used, m_available));
        m_msgr->post();
    }
    return false;
}

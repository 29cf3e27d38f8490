// The device, placement and delay inspection commands of
// ::orvane::fitter_utilities. Each handler runs the package's frame
// (tesk_utils_frame: parse, open-project check) and then its work: the GID
// and block queries, the block's inter-block ports, the placement request
// echo and the sector report live here; the commands whose work has not
// landed yet answer "not available in this build" after the frame.
#include <algorithm>
#include <string>
#include <vector>

#include "dsym_dev_element_enum_sys.h"
#include "dygr_die_info.h"
#include "h/tesk_dev_utils.h"
#include "h/tesk_tcl_frame.h"
#include "mem_manager.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

constexpr TESK_PROJECT_CHECK REQUIRED = TESK_PROJECT_CHECK::REQUIRED;
constexpr TESK_PROJECT_CHECK EXEMPT = TESK_PROJECT_CHECK::EXEMPT;

// Port types of a block's inter-block connection ports.
constexpr int PORT_INPUT = 1;
constexpr int PORT_OUTPUT = 2;

bool is_routing(uint32_t gid) { return (gid & DEV_ROUTING_GID_BIT) != 0; }

std::string u(uint32_t v) { return std::to_string(v); }

// The lines of a GID that names no placement block; true when it is one.
bool report_not_a_place_block(uint32_t gid)
{
    if (gid != DEV_ILLEGAL_GLOBAL_ID && !is_routing(gid)) return false;
    tesk_print_line("Gid " + u(gid) + " is not a placeBlock");
    if (gid != DEV_ILLEGAL_GLOBAL_ID) tesk_print_line("Gid " + u(gid) + " is actually a route Id");
    return true;
}

// Appends a text to a list; on failure the failing status.
int append(Tcl_Interp* interp, Tcl_Obj* list, const std::string& text)
{
    return Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
}

// A fresh list that the caller owns until it becomes the result.
struct LIST {
    Tcl_Obj* obj;
    LIST() : obj(Tcl_NewListObj(0, nullptr)) { Tcl_IncrRefCount(obj); }
    ~LIST() { Tcl_DecrRefCount(obj); }
    LIST(const LIST&) = delete;
    LIST& operator=(const LIST&) = delete;
};

// ---- fit_rpt_gid -------------------------------------------------------------

// The routing element of a GID for a flag that needs one; without one the
// line "Gid <gid> has no routing element", also as the error.
const DYGR_ROUTE_ELEMENT* element_for(Tcl_Interp* interp, const DYGR_ROUTE_INFO* route, uint32_t gid)
{
    const DYGR_ROUTE_ELEMENT* e = route->get_dygr_route_element(gid);
    if (!e) {
        const std::string line = "Gid " + u(gid) + " has no routing element";
        tesk_print_line(line);
        tesk_set_result(interp, line);
    }
    return e;
}

int rpt_routing_gid(Tcl_Interp* interp, const KTCL_ARGS& args, const TESK_DIE& d, uint32_t gid)
{
    const DYGR_ROUTE_INFO* route = d.route;
    // Exactly one branch, in this order of precedence.
    if (args.get_no_arg_option(TESK_AUTO_ARGUMENT_TLPNAME)) {
        tesk_set_result(interp, TESK_UTILS::getTlpname(route, gid));
        return TCL_OK;
    }
    if (args.get_no_arg_option(TESK_AUTO_ARGUMENT_NAME)) {
        tesk_set_result(interp, route->get_gid_name(gid) + " alt_name:'" + d.die->get_alternative_gid_name(gid) + "'");
        return TCL_OK;
    }
    if (args.get_no_arg_option(TESK_AUTO_ARGUMENT_MUX_LOC)) {
        const DYGR_ROUTE_ELEMENT* e = element_for(interp, route, gid);
        if (!e) return TCL_ERROR;
        int mx = 0, my = 0;
        TESK_UTILS::getMuxLoc(e, mx, my);
        LIST list;
        int rc = append(interp, list.obj, std::to_string(mx));
        if (rc == TCL_OK) rc = append(interp, list.obj, std::to_string(my));
        if (rc != TCL_OK) return rc;
        Tcl_SetObjResult(interp, list.obj);
        return TCL_OK;
    }
    if (args.get_no_arg_option(TESK_AUTO_ARGUMENT_TYPE)) {
        const DYGR_ROUTE_ELEMENT* e = element_for(interp, route, gid);
        if (!e) return TCL_ERROR;
        tesk_set_result(interp, dstr_get_debug_string(e->get_element_enum()));
        return TCL_OK;
    }
    if (args.get_no_arg_option(TESK_AUTO_ARGUMENT_DNHILL)) {
        LIST list;
        // A GID that names no element has no fanouts.
        if (route->get_dygr_route_element(gid)) {
            for (auto it = route->begin_fanout_gids(gid), end = route->end_fanout_gids(gid); it != end; ++it) {
                const int rc = append(interp, list.obj, u(*it | DEV_ROUTING_GID_BIT));
                if (rc != TCL_OK) return rc;
            }
        }
        Tcl_SetObjResult(interp, list.obj);
        return TCL_OK;
    }
    TESK_UTILS::printNodeInfo(route, gid);
    return TCL_OK;
}

// ---- fit_rpt_sectors ---------------------------------------------------------

constexpr DEV_ELEMENT_ENUM LAB = DEV_ELEMENT_LAB;
constexpr int TYPE_ROW = 3;   // the row whose blocks name each column's type

// The first block at (x, y) that has no parent, or null.
const DYGR_PLACE_BLOCK* first_top_block(const DYGR_PLACE_INFO* place, int x, int y)
{
    for (uint32_t g : place->get_gids_at(x, y)) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(g);
        if (b && b->is_top_level()) return b;
    }
    return nullptr;
}

void rpt_sectors(const DYGR_PLACE_INFO* place)
{
    const int columns = place->get_nx(), rows = place->get_ny();
    const DYGR_CLOCK_REGION_INFO* info = place->get_clock_region_info();
    static const std::vector<DYGR_CLOCK_REGION> none;
    const std::vector<DYGR_CLOCK_REGION>& regions =
        info ? info->get_clock_region_list(DYGR_CLOCK_REGION_INFO::REGION_SECTOR) : none;

    for (std::size_t i = 0; i < regions.size(); ++i) {
        const DYGR_POINT ll = regions[i].get_lower_left_corner(), ur = regions[i].get_upper_right_corner();
        tesk_print_line("Region [" + std::to_string(i) + "] : (" + std::to_string(ll.x) + "," + std::to_string(ll.y) +
                        ") -> (" + std::to_string(ur.x) + "," + std::to_string(ur.y) + ")");
    }
    for (int x = 0; x < columns; ++x)
        if (const DYGR_PLACE_BLOCK* b = first_top_block(place, x, TYPE_ROW))
            tesk_print_line(std::to_string(x) + " : " + dstr_get_debug_string(b->get_element_enum()));

    // Columns that a sector covers; a corner off the grid covers up to its edge.
    std::vector<int> mask(columns, 0);
    for (const DYGR_CLOCK_REGION& r : regions)
        for (int x = std::max(0, r.get_lower_left_corner().x); x <= std::min(columns - 1, r.get_upper_right_corner().x); ++x)
            mask[x] = 1;
    std::string line;
    for (int m : mask) line += std::to_string(m) + ",";
    tesk_print_line(line);

    // The uncovered column farthest from both edges; the lowest on a tie.
    int seam = -1, best = -1;
    for (int x = 0; x < columns; ++x)
        if (mask[x] == 0 && std::min(columns - x, x) > best) {
            best = std::min(columns - x, x);
            seam = x;
        }
    tesk_print_line("Sniffed Zipper at " + std::to_string(seam));

    std::vector<int> count(rows, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (uint32_t g : place->get_gids_at(x, y)) {
                const DYGR_PLACE_BLOCK* b = place->get_place_block(g);
                if (b && b->is_top_level() && b->get_element_enum() == LAB) ++count[y];
            }
    const int most = rows > 0 ? *std::max_element(count.begin(), count.end()) : 0;
    const std::string labs = " with " + std::to_string(most) + " LABs";

    // First estimate: the middle row of a sector.
    for (const DYGR_CLOCK_REGION& r : regions) {
        const int lly = r.get_lower_left_corner().y, d = r.get_upper_right_corner().y - lly;
        const int middle = lly + d / 2 + d % 2;
        if (middle >= 0 && middle < rows && count[middle] == most) {
            tesk_print_line("Sniffed maximal LAB row at " + std::to_string(middle) + labs);
            return;
        }
    }
    // Second estimate: the middle of the longest run of fullest rows (the
    // first on a tie).
    int run_first = -1, run_length = 0;
    for (int y = 0; y < rows;) {
        if (count[y] != most) {
            ++y;
            continue;
        }
        int end = y;
        while (end < rows && count[end] == most) ++end;
        if (end - y > run_length) {
            run_first = y;
            run_length = end - y;
        }
        y = end;
    }
    const int row = run_first < 0 ? -1 : run_first + run_length / 2;
    tesk_print_line("Sniffed (#2) maximal LAB row at " + std::to_string(row) + labs);
}

// ---- fit_rpt_block_icd_ports ---------------------------------------------------

void print_ports(const DYGR_ROUTE_INFO* route, uint32_t block, int type, const char* prefix, const std::string& only)
{
    for (const std::string& p : route->get_block_icd_port_names(block, type)) {
        if (!only.empty() && only != p) continue;
        const uint32_t g = route->get_block_icd_port_gid(block, type, p);
        tesk_print_line(prefix + p + " " + u(g) + " " + (g == DEV_ILLEGAL_GLOBAL_ID ? std::string("INVALID") : route->get_gid_name(g)));
    }
}

} // namespace

int tesk_rpt_gid(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_gid, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t gid = 0;
        if (!tesk_read_gid(interp, args.get_one_arg_option(TESK_AUTO_ARGUMENT_GID), gid)) return TCL_ERROR;
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_gid_cmd_def, d)) return TCL_ERROR;
        if (gid == DEV_ILLEGAL_GLOBAL_ID) {
            tesk_print_line("Gid " + u(gid) + " is illegal.");
            return TCL_OK;
        }
        if (!is_routing(gid)) {
            tesk_print_line("Gid " + u(gid) + " represents a PLACE_BLOCK");
            TESK_UTILS::printBlockInfo(d.place, d.place->get_place_block(gid));
            return TCL_OK;
        }
        return rpt_routing_gid(interp, args, d, gid);
    });
}

int tesk_rpt_block(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_block, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t gid = 0;
        if (!tesk_read_gid(interp, args.get_one_arg_option(TESK_AUTO_ARGUMENT_GID), gid)) return TCL_ERROR;
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_block_cmd_def, d)) return TCL_ERROR;
        tesk_print_line("tesk_rpt_block " + u(gid));
        if (!report_not_a_place_block(gid)) TESK_UTILS::printBlockInfo(d.place, d.place->get_place_block(gid));
        return TCL_OK;
    });
}

int tesk_rpt_blocks(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_blocks, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t x = 0, y = 0, z = 0;
        bool has_z = false;
        if (!tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_X, x) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Y, y) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Z, z, &has_z))
            return TCL_ERROR;
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_blocks_cmd_def, d)) return TCL_ERROR;
        const std::vector<uint32_t> gids = d.place->get_gids_at(static_cast<int>(x), static_cast<int>(y));
        tesk_print_line("Found " + std::to_string(gids.size()) + " blocks at (" + u(x) + "," + u(y) + ")");
        for (uint32_t g : gids) {
            const DYGR_PLACE_BLOCK* b = d.place->get_place_block(g);
            if (has_z && (!b || static_cast<uint32_t>(b->get_subloc()) != z)) continue;
            TESK_UTILS::printBlockInfo(d.place, b);
            tesk_print_line("Top Level block gid: " + u(d.place->get_top_level_block_gid(g)));
        }
        return TCL_OK;
    });
}

int tesk_rpt_route_nodes(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_route_nodes, REQUIRED, [&](const KTCL_ARGS& args) {
        int32_t x = 0, y = 0;
        if (!tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_X, x) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_Y, y))
            return TCL_ERROR;
        const bool use_mux_loc = args.get_no_arg_option(TESK_AUTO_ARGUMENT_USE_MUX_LOC);
        const bool details = args.get_no_arg_option(TESK_AUTO_ARGUMENT_PRINT_DETAILS);
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_route_nodes_cmd_def, d)) return TCL_ERROR;
        const std::vector<uint32_t> gids = TESK_UTILS::getNodesAtLoc(d.route, x, y, use_mux_loc);
        if (details)
            for (uint32_t g : gids) TESK_UTILS::printNodeInfo(d.route, g);
        LIST list;
        for (uint32_t g : gids) {
            const int rc = append(interp, list.obj, u(g));
            if (rc != TCL_OK) {
                tesk_print_line("Error occurred when adding to Tcl list.");
                return rc;
            }
        }
        Tcl_SetObjResult(interp, list.obj);
        return TCL_OK;
    });
}

int tesk_rpt_block_icd_ports(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_block_icd_ports, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t x = 0, y = 0, z = 0;
        if (!tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_X, x) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Y, y) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Z, z))
            return TCL_ERROR;
        const std::string only = args.get_one_arg_option(TESK_AUTO_ARGUMENT_PORT);
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_block_icd_ports_cmd_def, d)) return TCL_ERROR;
        const std::vector<uint32_t> gids = d.place->get_gids_at(static_cast<int>(x), static_cast<int>(y));
        tesk_print_line("Found " + std::to_string(gids.size()) + " blocks at (" + u(x) + "," + u(y) + ")");
        bool found = false;
        for (uint32_t g : gids) {
            const DYGR_PLACE_BLOCK* b = d.place->get_place_block(g);
            if (!b || static_cast<uint32_t>(b->get_subloc()) != z) continue;
            found = true;
            const DYGR_PHYS_IMPL* impl = d.place->get_phys_impl(g);
            tesk_print_line("Block " + b->get_name() + " " + (impl ? impl->get_block_type().get_name() : std::string("NULL")) +
                            " " + (impl ? impl->get_name() : std::string("NULL")));
            print_ports(d.route, g, PORT_OUTPUT, "  OUT ", only);
            print_ports(d.route, g, PORT_INPUT, "  IN  ", only);
        }
        if (!found) tesk_print_line("Failed to find block at (" + u(x) + "," + u(y) + "," + u(z) + ")");
        return TCL_OK;
    });
}

int tesk_place_atom(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_place_atom, REQUIRED, [&](const KTCL_ARGS& args) {
        const std::string atom = args.get_one_arg_option(TESK_AUTO_ARGUMENT_ATOM);
        uint32_t gid = 0;
        if (!tesk_read_gid(interp, args.get_one_arg_option(TESK_AUTO_ARGUMENT_GID), gid)) return TCL_ERROR;
        // A request is only checked and echoed; nothing is placed.
        tesk_print_line("tesk_place_atom " + atom + " at " + u(gid));
        return report_not_a_place_block(gid) ? TCL_ERROR : TCL_OK;
    });
}

int tesk_rpt_sectors(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_sectors, REQUIRED, [&](const KTCL_ARGS&) {
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_sectors_cmd_def, d)) return TCL_ERROR;
        rpt_sectors(d.place);
        return TCL_OK;
    });
}

// fit_debug checks for a project only on its routing-delay path (without
// -device).
int tesk_fit_debug(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_fit_debug, EXEMPT, [&](const KTCL_ARGS& args) {
        if (!*args.get_one_arg_option(TESK_AUTO_ARGUMENT_DEVICE) && !tesk_project_is_open(interp)) return TCL_ERROR;
        return tesk_not_available(interp, tesk_auto_fit_debug_cmd_def);
    });
}

TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_summary, rpt_summary, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_find_gid, find_gid, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_find_node_loc, find_node_loc, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_opt_dly, rpt_opt_dly, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_opt_dly_path, rpt_opt_dly_path, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_connectivity, rpt_connectivity, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_dem_dly, rpt_dem_dly, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_dem_cmp, rpt_dem_cmp, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_report_routing_delays, report_routing_delays, EXEMPT)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_portmap, rpt_portmap, REQUIRED)
TESK_UTILS_UNAVAILABLE_HANDLER(tesk_rpt_bcm_atoms, rpt_bcm_atoms, REQUIRED)

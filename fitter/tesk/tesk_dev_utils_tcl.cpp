// The device, placement and delay inspection commands of
// ::orvane::fitter_utilities. Each handler runs the package's frame
// (tesk_utils_frame: parse, open-project check) and then its work: the GID
// and block queries, the block's inter-block ports, the placement request
// echo and the sector report live here; the commands whose work has not
// landed yet answer "not available in this build" after the frame.
#include <algorithm>
#include <cctype>
#include <memory>
#include <charconv>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_chip_db_entry.h"
#include "cdb_cmp_entry.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "msg_internal_error.h"
#include "pti_routing_annotator.h"
#include "tdb_re_hop.h"
#include "tdb_timing_model.h"
#include "ycu_framework.h"
#include "dstr_dev_element_lookup_sys.h"
#include "dsym_dev_element_enum_sys.h"
#include "dygr_die_info.h"
#include "h/tesk_dev_utils.h"
#include "h/tesk_tcl_frame.h"
#include "h/tesk_u2b_wrapper.h"
#include "cdb_atom_netlist_sys.h"
#include "place_db.h"
#include "mem_manager.h"

namespace {

// Built during static initialisation with the same FITTER_MODULE_TAG that the internal checks in
// debug_die report under.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Short names for the frame's project check: REQUIRED makes the frame insist on an open project,
// EXEMPT leaves that decision to the handler, as tesk_fit_debug does.
constexpr TESK_PROJECT_CHECK REQUIRED = TESK_PROJECT_CHECK::REQUIRED;
constexpr TESK_PROJECT_CHECK EXEMPT = TESK_PROJECT_CHECK::EXEMPT;

// Port types of a block's inter-block connection ports.
constexpr int PORT_INPUT = 1;
// Both values go unchanged to the route info's port queries as the type argument, so they must
// stay equal to the numbers those queries expect.
constexpr int PORT_OUTPUT = 2;

// One bit separates the two kinds of GID: set means a routing element, clear means a placement
// block. DEV_ILLEGAL_GLOBAL_ID has to be tested apart from this, because the bit says nothing
// about whether the id is legal.
bool is_routing(uint32_t gid) { return (gid & DEV_ROUTING_GID_BIT) != 0; }

std::string u(uint32_t v) { return std::to_string(v); }

// The lines of a GID that names no placement block; true when it is one.
bool report_not_a_place_block(uint32_t gid)
{
    // The illegal id is tested first so that it is reported as no block whatever its routing bit
    // says. The second line below is then printed for real routing ids but not for the illegal
    // one.
    if (gid != DEV_ILLEGAL_GLOBAL_ID && !is_routing(gid)) return false;
    tesk_print_line("Gid " + u(gid) + " is not a placeBlock");
    if (gid != DEV_ILLEGAL_GLOBAL_ID) tesk_print_line("Gid " + u(gid) + " is actually a route Id");
    return true;
}

// Appends a text to a list; on failure the failing status.
int append(Tcl_Interp* interp, Tcl_Obj* list, const std::string& text)
{
    // The new string object starts with no references and the list takes one when the append
    // succeeds, so the caller has nothing to release. The length is passed explicitly, so the text
    // is not cut at an embedded zero byte.
    return Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
}

// A fresh list that the caller owns until it becomes the result.
struct LIST {
    // Holds one reference for the lifetime of the struct. Tcl_SetObjResult adds the interpreter's
    // own reference, so a list that became the result survives this holder.
    Tcl_Obj* obj;
    // A new Tcl object has a reference count of zero; raising it to one here is what gives the
    // destructor a reference to drop.
    LIST() : obj(Tcl_NewListObj(0, nullptr)) { Tcl_IncrRefCount(obj); }
    // On an early return this is the last reference and frees the half-built list; after
    // Tcl_SetObjResult the count goes from two to one and the list lives on.
    ~LIST() { Tcl_DecrRefCount(obj); }
    // A copy would share the pointer without raising the count, and the two destructors would then
    // drop the reference twice.
    LIST(const LIST&) = delete;
    LIST& operator=(const LIST&) = delete;
};

// The GIDs as the command's result, a list of unsigned decimals; a failed
// append says so and gives its status.
int set_gid_list_result(Tcl_Interp* interp, const std::vector<uint32_t>& gids)
{
    // The result is set after the last append, so a failure midway leaves no partial list as the
    // command's result. An empty vector gives an empty list and TCL_OK.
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
}

// ---- fit_rpt_gid -------------------------------------------------------------

// The routing element of a GID for a flag that needs one; without one the
// line "Gid <gid> has no routing element", also as the error.
const DYGR_ROUTE_ELEMENT* element_for(Tcl_Interp* interp, const DYGR_ROUTE_INFO* route, uint32_t gid)
{
    // Null tells the caller to return TCL_ERROR; the message has been printed and stored by then,
    // so callers add none of their own.
    const DYGR_ROUTE_ELEMENT* e = route->get_dygr_route_element(gid);
    if (!e) {
        const std::string line = "Gid " + u(gid) + " has no routing element";
        tesk_print_line(line);
        tesk_set_result(interp, line);
    }
    return e;
}

// Answers one question about a routing GID. tesk_rpt_gid has already ruled out the illegal id and
// placement blocks, so the gid here carries the routing bit. The flag branches set a Tcl result;
// with no flag the node's details are printed and the result is left alone.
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
        // The location is read from the element itself, so a GID without one is an error here,
        // unlike the fanout branch below, which answers with an empty list.
        const DYGR_ROUTE_ELEMENT* e = element_for(interp, route, gid);
        if (!e) return TCL_ERROR;
        int mx = 0, my = 0;
        TESK_UTILS::getMuxLoc(e, mx, my);
        LIST list;
        int rc = append(interp, list.obj, std::to_string(mx));
        if (rc == TCL_OK) rc = append(interp, list.obj, std::to_string(my));
        // The status of the failed append is passed on and the result is not set; the list's
        // destructor frees what was built.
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
                // The routing bit is set on each fanout before it is printed, so the ids in the
                // list can be given back to these commands and pass is_routing.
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
    // GIDs without a block and blocks that have a parent are skipped, so the answer depends on the
    // order in which get_gids_at lists the location.
    for (uint32_t g : place->get_gids_at(x, y)) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(g);
        if (b && b->is_top_level()) return b;
    }
    return nullptr;
}

// Prints the report in a fixed order: sector rectangles, the type of each column, the mask of
// covered columns, the seam column, and last an estimate of the row with the most LABs. It works
// from the placement info alone and sets no Tcl result.
void rpt_sectors(const DYGR_PLACE_INFO* place)
{
    const int columns = place->get_nx(), rows = place->get_ny();
    // Clock region info may be missing. The empty list then stands in for it: no region is
    // printed, the mask stays zero, and the row estimate falls through to the second method.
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
    // Both ends are clamped to the grid before mask is indexed. With 10 columns, a sector from x =
    // -2 to x = 12 marks columns 0 to 9; without the clamp it would write outside the vector.
    for (const DYGR_CLOCK_REGION& r : regions)
        for (int x = std::max(0, r.get_lower_left_corner().x); x <= std::min(columns - 1, r.get_upper_right_corner().x); ++x)
            mask[x] = 1;
    std::string line;
    // One digit per column with a comma after each, the last included: a mask of 1, 0, 1 prints as
    // "1,0,1,".
    for (int m : mask) line += std::to_string(m) + ",";
    tesk_print_line(line);

    // The uncovered column farthest from both edges; the lowest on a tie.
    int seam = -1, best = -1;
    // The measure is the smaller of x and columns - x. With 10 columns and uncovered columns 2, 3
    // and 7 the values are 2, 3 and 3, and the strict comparison keeps column 3. Starting best at
    // -1 lets column 0, whose value is 0, be chosen when nothing else is uncovered. If every
    // column is covered, seam stays -1 and is printed so.
    for (int x = 0; x < columns; ++x)
        if (mask[x] == 0 && std::min(columns - x, x) > best) {
            best = std::min(columns - x, x);
            seam = x;
        }
    tesk_print_line("Sniffed Zipper at " + std::to_string(seam));

    // Counts LAB blocks per row over the whole width. Blocks with a parent are left out, so a LAB
    // is not counted again through blocks nested in it.
    std::vector<int> count(rows, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            for (uint32_t g : place->get_gids_at(x, y)) {
                const DYGR_PLACE_BLOCK* b = place->get_place_block(g);
                if (b && b->is_top_level() && b->get_element_enum() == LAB) ++count[y];
            }
    // max_element on an empty range returns its end, which must not be dereferenced, hence the
    // guard for a grid without rows. If the grid has no LABs, most is 0 and every row counts as
    // fullest.
    const int most = rows > 0 ? *std::max_element(count.begin(), count.end()) : 0;
    const std::string labs = " with " + std::to_string(most) + " LABs";

    // First estimate: the middle row of a sector.
    for (const DYGR_CLOCK_REGION& r : regions) {
        // The halving rounds up: a sector from y = 10 to y = 15 has d = 5 and gives 10 + 2 + 1 =
        // 13, one from 10 to 14 gives 12.
        const int lly = r.get_lower_left_corner().y, d = r.get_upper_right_corner().y - lly;
        const int middle = lly + d / 2 + d % 2;
        // Sector corners may lie off the grid, so the row is range-checked before count is read.
        // The first sector whose middle row reaches the maximum decides, and the return keeps the
        // second estimate from printing as well.
        if (middle >= 0 && middle < rows && count[middle] == most) {
            tesk_print_line("Sniffed maximal LAB row at " + std::to_string(middle) + labs);
            return;
        }
    }
    // Second estimate: the middle of the longest run of fullest rows (the
    // first on a tie).
    int run_first = -1, run_length = 0;
    // Walks the rows run by run. Each pass either steps over one row below the maximum or measures
    // a whole run and jumps past it, so y grows on every pass and the loop ends.
    for (int y = 0; y < rows;) {
        if (count[y] != most) {
            ++y;
            continue;
        }
        // The inner loop leaves end one past the run, which makes end - y its length. The strict
        // comparison below keeps the earlier of two equally long runs.
        int end = y;
        while (end < rows && count[end] == most) ++end;
        if (end - y > run_length) {
            run_first = y;
            run_length = end - y;
        }
        y = end;
    }
    // With counts 5, 7, 7, 7, 5, 7 the longest run starts at row 1 with length 3, which gives row
    // 1 + 3 / 2 = 2. For an even length this picks the upper of the two middle rows. The -1 arises
    // when there are no rows, since otherwise at least one row holds the maximum.
    const int row = run_first < 0 ? -1 : run_first + run_length / 2;
    tesk_print_line("Sniffed (#2) maximal LAB row at " + std::to_string(row) + labs);
}

// ---- delay searches and estimates ----------------------------------------------

std::string real(double v)
{
    // The stream's default format gives six significant digits and drops trailing zeros, so
    // 1234.5678 becomes "1234.57" and 45.0 becomes "45"; std::to_string would print six decimals
    // instead.
    std::ostringstream os;
    os << v;
    return os.str();
}

// The routing element a search or tree starts from; without one the error
// "no routing element for gid <gid>".
bool routing_element(Tcl_Interp* interp, const DYGR_ROUTE_INFO* route, uint32_t gid)
{
    // The failure text goes to the interpreter's result and is not printed, which is the
    // difference from element_for. Callers return TCL_ERROR on false.
    if (route->get_dygr_route_element(gid)) return true;
    tesk_set_result(interp, "no routing element for gid " + u(gid));
    return false;
}

// ---- fit_rpt_block_icd_ports ---------------------------------------------------

void print_ports(const DYGR_ROUTE_INFO* route, uint32_t block, int type, const char* prefix, const std::string& only)
{
    // An empty filter lets every port through; otherwise the name must match exactly, letter case
    // included. A filter that matches nothing prints nothing.
    for (const std::string& p : route->get_block_icd_port_names(block, type)) {
        if (!only.empty() && only != p) continue;
        // A port can exist by name and still have no routing GID. Its name is then shown as
        // INVALID, and get_gid_name is not asked about the illegal id.
        const uint32_t g = route->get_block_icd_port_gid(block, type, p);
        tesk_print_line(prefix + p + " " + u(g) + " " + (g == DEV_ILLEGAL_GLOBAL_ID ? std::string("INVALID") : route->get_gid_name(g)));
    }
}

} // namespace

// Sorts a GID into illegal, placement block or routing element, in that order. The flags for tlp
// name, name, mux location, type and fanouts take effect for routing elements alone; the other two
// cases print their text and ignore them.
int tesk_rpt_gid(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_gid, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t gid = 0;
        // The same pattern runs through these handlers: options are read first, and a false return
        // from a reader ends the command with TCL_ERROR before the device is touched.
        if (!tesk_read_gid(interp, args.get_one_arg_option(TESK_AUTO_ARGUMENT_GID), gid)) return TCL_ERROR;
        TESK_DIE d;
        // Fills d with the die and its place and route info. A handler must not use d before this
        // has returned true.
        if (!tesk_current_die(interp, tesk_auto_rpt_gid_cmd_def, d)) return TCL_ERROR;
        // An illegal GID is a reported answer and not a command failure, so a script that loops
        // over GIDs is not stopped by it. The test precedes the routing-bit test, which would
        // otherwise file the illegal id under one of the two kinds.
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

// Prints the block behind a GID. A GID that names no block gets the lines of
// report_not_a_place_block and still returns TCL_OK; tesk_place_atom uses the same check but fails
// the command.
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
        // Tells an omitted sub-location from an explicit 0. Without it, leaving the option out
        // would look like a request for sub-location 0.
        bool has_z = false;
        if (!tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_X, x) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Y, y) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Z, z, &has_z))
            return TCL_ERROR;
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_blocks_cmd_def, d)) return TCL_ERROR;
        const std::vector<uint32_t> gids = d.place->get_gids_at(static_cast<int>(x), static_cast<int>(y));
        // The count covers the whole location and is taken before the sub-location filter. With 20
        // blocks there and a request for sub-location 4, the line still says 20.
        tesk_print_line("Found " + std::to_string(gids.size()) + " blocks at (" + u(x) + "," + u(y) + ")");
        for (uint32_t g : gids) {
            const DYGR_PLACE_BLOCK* b = d.place->get_place_block(g);
            // The sub-location is cast to unsigned to compare like with like. A GID without a
            // block has no sub-location and cannot match, so it is dropped whenever the filter is
            // on.
            if (has_z && (!b || static_cast<uint32_t>(b->get_subloc()) != z)) continue;
            TESK_UTILS::printBlockInfo(d.place, b);
            tesk_print_line("Top Level block gid: " + u(d.place->get_top_level_block_gid(g)));
        }
        return TCL_OK;
    });
}

// Returns the routing GIDs at a location as a Tcl list, and with the details option prints each
// node as well. Unlike the block queries, the coordinates are read as signed integers.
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
        // use_mux_loc is handed on to getNodesAtLoc, which does the matching; nothing is filtered
        // afterwards, so the printed nodes and the returned list hold the same GIDs in the same
        // order.
        const std::vector<uint32_t> gids = TESK_UTILS::getNodesAtLoc(d.route, x, y, use_mux_loc);
        if (details)
            for (uint32_t g : gids) TESK_UTILS::printNodeInfo(d.route, g);
        return set_gid_list_result(interp, gids);
    });
}

int tesk_rpt_block_icd_ports(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_block_icd_ports, REQUIRED, [&](const KTCL_ARGS& args) {
        // No "was given" flag is taken for z here: the sub-location test below is applied on every
        // call, whereas tesk_rpt_blocks applies it on request.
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
        // Tracks whether some block matched the sub-location, which the count printed above cannot
        // show because it is taken before that test.
        bool found = false;
        for (uint32_t g : gids) {
            const DYGR_PLACE_BLOCK* b = d.place->get_place_block(g);
            // The loop goes on after a match, so if several GIDs share the sub-location, each is
            // reported with its own ports.
            if (!b || static_cast<uint32_t>(b->get_subloc()) != z) continue;
            found = true;
            // A block need not have a physical implementation. The type and the name are then both
            // printed as NULL, and impl is not dereferenced.
            const DYGR_PHYS_IMPL* impl = d.place->get_phys_impl(g);
            tesk_print_line("Block " + b->get_name() + " " + (impl ? impl->get_block_type().get_name() : std::string("NULL")) +
                            " " + (impl ? impl->get_name() : std::string("NULL")));
            print_ports(d.route, g, PORT_OUTPUT, "  OUT ", only);
            print_ports(d.route, g, PORT_INPUT, "  IN  ", only);
        }
        // A location without the block is reported in the output, but the command still returns
        // TCL_OK; scripts have to look at the text.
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
        // A routing or illegal GID makes the command fail, after the echo and the explaining lines
        // are out. The atom name is echoed as given and not looked up.
        return report_not_a_place_block(gid) ? TCL_ERROR : TCL_OK;
    });
}

// Ties the sector report to the current die. The report goes to the output, so the command
// succeeds as soon as a die is available.
int tesk_rpt_sectors(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_sectors, REQUIRED, [&](const KTCL_ARGS&) {
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_sectors_cmd_def, d)) return TCL_ERROR;
        rpt_sectors(d.place);
        return TCL_OK;
    });
}

namespace {

// ---- fit_debug -----------------------------------------------------------------

// The wire types fit_debug lists, by name in any letter case.
struct WIRE_TYPE {
    // Must be in lower case: wire_type_of lowers the user's text but not the table entry, so an
    // entry with a capital would not be found.
    const char* name;
    // Kept as a plain integer and cast to DEV_ELEMENT_ENUM on a match, so the number must agree
    // with the enum of the device library in use.
    int element;
};
// To offer another wire type, add a row here; both the check in tesk_fit_debug and the scan in
// get_rtgid_details go through this table.
constexpr WIRE_TYPE WIRE_TYPES[] = {{"h1", 3239}, {"h2", 271}, {"h4", 273}, {"h6", 274}, {"h12", 3240},
                                    {"v1", 3237}, {"v4", 294}, {"v8", 297}, {"labre", 282}};

bool wire_type_of(const std::string& name, DEV_ELEMENT_ENUM& element)
{
    // Works on a copy, so the caller keeps the user's spelling for messages. "LABRE" and "LabRe"
    // both become "labre".
    std::string lower(name);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char holding a non-ASCII byte can have.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const WIRE_TYPE& w : WIRE_TYPES)
        if (lower == w.name) {
            element = static_cast<DEV_ELEMENT_ENUM>(w.element);
            return true;
        }
    // On false, element is left as the caller set it, which is why callers start it at
    // DEV_ELEMENT_INVALID.
    return false;
}

// Gets the die of the current device, checking each pointer before the next one is reached through
// it. Callers rely on these checks and use the die, its route info and the device's basic info
// without testing them again, so a current device must exist before the call.
const DYGR_DIE_INFO* debug_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device != NULL", FITTER_MODULE_TAG);
    INTERNAL_CHECK(device->get_basic_info() != nullptr, "basic_info != NULL", FITTER_MODULE_TAG);
    const DYGR_DIE_INFO* die = device->get_die_info();
    INTERNAL_CHECK(die != nullptr, "dygr_die_info != NULL", FITTER_MODULE_TAG);
    INTERNAL_CHECK(die->get_route_info() != nullptr, "routeInfo != NULL", FITTER_MODULE_TAG);
    return die;
}

// The device summary of a part, which becomes the current device.
int debug_device(Tcl_Interp* interp, const std::string& name)
{
    // Unknown names are turned away before a device is created, so a misspelt part leaves the
    // current device as it was.
    const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string(name.c_str());
    if (!dstr_is_valid_dev_part_enum(part)) {
        const std::string line = "ERROR: Unknown part " + name;
        tesk_print_line(line);
        tesk_set_result(interp, line);
        return TCL_ERROR;
    }
    // This has to come before debug_die, which reads the current device and checks that there is
    // one.
    if (!DMGR_UTILITY::create_device(part)) {
        const std::string line = "ERROR: Failed to create the device of part " + name;
        tesk_print_line(line);
        tesk_set_result(interp, line);
        return TCL_ERROR;
    }
    tesk_print_line(std::string("Device ") + dstr_get_user_string(part) + " (" + dstr_get_debug_string(part) + ")");
    const DYGR_DIE_INFO* die = debug_die();
    // The die data is loaded before the column, row and element counts are read from the route
    // info below.
    for (int kind : {1, 4, 2}) die->load_die_data(kind, "");
    const DYGR_ROUTE_INFO* route = die->get_route_info();
    tesk_print_line(" Cols:" + std::to_string(route->get_nx()) + " Rows:" + std::to_string(route->get_ny()) +
                    " REs: " + u(route->get_num_elements()));
    // The upper bound is exclusive. Element types that do not occur on the part are left out, so
    // the listing has lines for non-zero counts alone.
    for (int e = 0; e < dsym_get_max_dev_element_enum(); ++e) {
        const DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(e);
        const uint32_t n = route->get_num_elements(element);
        if (n != 0) tesk_print_line(std::string("Count of ") + dstr_get_debug_string(element) + " :" + u(n));
    }
    return TCL_OK;
}

// Follows facade, database entries and chip entry, giving null as soon as one is missing. The
// caller hands the result to the annotator without a test, so null here means no chip entry and
// not an error.
CDB_CHIP_DB_ENTRY* design_chip_db_entry(CMP_FACADE* facade)
{
    if (!facade) return nullptr;
    CDB_DB_ENTRIES* entries = CDB_CMP_ENTRY::get_db_entries(facade->get_design_namespace());
    return entries ? entries->get_chip_db_entry() : nullptr;
}

} // namespace

// Scans every routing GID and prints one line for each element of the wanted type. With detail it
// adds a line for each pair of fan-in and fan-out, so a wire with 12 fan-ins and 8 fan-outs gives
// 96 lines. The annotator is read in the detail part alone.
void get_rtgid_details(const DYGR_ROUTE_INFO* route, const PTI_ROUTING_ANNOTATOR* annotator, const std::string& wire_type,
                       bool detail)
{
    DEV_ELEMENT_ENUM type = DEV_ELEMENT_INVALID;
    // An unknown name ends the scan without a message. tesk_fit_debug makes the same check
    // beforehand and reports the error there.
    if (!wire_type_of(wire_type, type)) return;
    for (uint32_t gid : route->gids()) {
        const DYGR_ROUTE_ELEMENT* e = route->get_dygr_route_element(gid);
        // The type test comes before the printing work, because the loop visits the routing
        // elements of the whole device.
        if (!e || e->get_element_enum() != type) continue;
        int mx = 0, my = 0;
        TESK_UTILS::getMuxLoc(e, mx, my);
        // X and Y are the mux location from getMuxLoc, not the element's own get_x and get_y,
        // which tesk_find_gid compares against.
        tesk_print_line(std::string(dstr_get_debug_string(type)) + " gid:" + u(gid) + " X:" + std::to_string(mx) +
                        " Y:" + std::to_string(my) + " L:" + std::to_string(e->get_length()) +
                        " M:" + std::to_string(e->get_metal_layer()) + " D:" + TESK_UTILS::getDirString(e->get_direction()) +
                        " FO:" + std::to_string(e->get_fanout_size()));
        // The summary form stops here and leaves out the fan-in and fan-out walk, which is by far
        // the longer output.
        if (!detail) continue;
        const std::string name = route->get_gid_name(gid);
        for (auto f = route->begin_fanin_gids(gid), fend = route->end_fanin_gids(gid); f != fend; ++f)
            for (auto o = route->begin_fanout_gids(gid), oend = route->end_fanout_gids(gid); o != oend; ++o) {
                TDB_RE_HOP wire, child;
                // The GIDs are passed as wire, fan-out, fan-in, while the line below prints them
                // in signal order: fan-in, wire, fan-out. Take care not to swap them.
                annotator->get_gid_to_gid_delay(wire, child, gid, *o, *f);
                // The two hop delays are added in double and scaled by 1e12, which turns seconds
                // into picoseconds: 3e-11 and 1.5e-11 print as 45.
                const double rise = (static_cast<double>(wire.max_rise) + child.max_rise) * 1e12;
                const double fall = (static_cast<double>(wire.max_fall) + child.max_fall) * 1e12;
                tesk_print_line("\t" + route->get_gid_name(*f) + " - " + name + " - " + route->get_gid_name(*o) +
                                " R=" + real(rise) + " F=" + real(fall));
            }
    }
}

// fit_debug checks for a project only on its routing-delay path (without
// -device).
int tesk_fit_debug(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    // One command with several modes. A device name takes precedence and returns at once;
    // otherwise a wire-type option leads to the routing delay listing.
    return tesk_utils_frame(interp, objc, objv, &tesk_init_fit_debug, EXEMPT, [&](const KTCL_ARGS& args) {
        const std::string device = args.get_one_arg_option(TESK_AUTO_ARGUMENT_DEVICE);
        const std::string summary = args.get_one_arg_option(TESK_AUTO_ARGUMENT_RT_SUMMARY);
        const std::string detail = args.get_one_arg_option(TESK_AUTO_ARGUMENT_RT_DETAIL);
        // The other options have no effect when a device is named, and no project is needed
        // because debug_device sets up the device itself.
        if (!device.empty()) return debug_device(interp, device);
        if (!summary.empty() || !detail.empty()) {
            // The frame was told to skip this check, so it is made here, where the delay path
            // starts to need a project.
            if (!tesk_project_is_open(interp)) return TCL_ERROR;
            // The summary option wins if both are given, and the detail argument further down is
            // derived from it as well: summary "h4" with detail "v4" lists h4 wires without the
            // delay lines.
            const std::string wire_type = summary.empty() ? detail : summary;
            DEV_ELEMENT_ENUM type = DEV_ELEMENT_INVALID;
            // A name outside the table is refused rather than read as one of it.
            if (!wire_type_of(wire_type, type)) {
                tesk_set_result(interp, "unknown wire type '" + wire_type + "'");
                return TCL_ERROR;
            }
            // Must come before the next line: its checks on the current device and the basic info
            // are what allow both to be dereferenced there without a test.
            const DYGR_DIE_INFO* die = debug_die();
            const DEV_BASIC_INFO* basic = DMGR_UTILITY::get_current_device()->get_basic_info();
            // The timing model follows the current device: family, speed grade of the part, and
            // the timing model that is loaded at index 0.
            const TDB_TIMING_MODEL model(basic->get_family_enum(), DEV_PART_MANAGER::get_speed_of(basic->get_part_enum()), 0,
                                         DMGR_UTILITY::get_loaded_timing_model_enum(0));
            CMP_FACADE* facade = YCU_FRAMEWORK::get_ycu_instance()->get_facade();
            tesk_print_line("Building PTI_ROUTING_ANNOTATOR...");
            PTI_ROUTING_ANNOTATOR::FLAGS flags;
            flags.route_graph_delays = true;
            // The pointer owns the annotator for this block. get_rtgid_details borrows it through
            // get() and must not keep it.
            const std::unique_ptr<PTI_ROUTING_ANNOTATOR> annotator(
                new PTI_ROUTING_ANNOTATOR(design_chip_db_entry(facade), {model}, facade, flags));
            get_rtgid_details(die->get_route_info(), annotator.get(), wire_type, summary.empty());
        }
        if (args.get_no_arg_option(TESK_AUTO_ARGUMENT_TD_SUMMARY)) tesk_print_line("Td_summary");
        return TCL_OK;
    });
}

// Searches the placement blocks and the routing elements at (x, y) and returns one list, blocks
// first. With neither sub-location nor index, or with both, the two sides are searched; one of
// them alone leaves out the other side. No match gives an empty list and TCL_OK.
int tesk_find_gid(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_find_gid, REQUIRED, [&](const KTCL_ARGS& args) {
        int32_t x = 0, y = 0, z = 0, i = 0;
        bool has_z = false, has_i = false;
        if (!tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_X, x) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_Y, y) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_Z, z, &has_z) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_I, i, &has_i))
            return TCL_ERROR;
        const std::string type_name = args.get_one_arg_option(TESK_AUTO_ARGUMENT_T);
        const bool has_type = !type_name.empty();
        const bool want_out = args.get_no_arg_option(TESK_AUTO_ARGUMENT_OUT);
        // The output option wins if both directions are asked for, so want_out and want_in are not
        // true together, which the direction test further down relies on.
        const bool want_in = !want_out && args.get_no_arg_option(TESK_AUTO_ARGUMENT_IN);
        const DEV_ELEMENT_ENUM type = has_type ? dstr_get_dev_element_enum_by_string(type_name.c_str()) : DEV_ELEMENT_INVALID;
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_find_gid_cmd_def, d)) return TCL_ERROR;

        std::vector<uint32_t> found;
        // An index names a routing element and a sub-location a block: one
        // of them alone narrows the search to its side.
        if (!(has_i && !has_z)) {
            // Type and sub-location together name one block, so a direct lookup giving at most one
            // GID replaces the walk over the location.
            if (has_type && has_z) {
                const uint32_t g = d.place->get_gid_of_type(type, x, y, z);
                if (g != DEV_ILLEGAL_GLOBAL_ID) found.push_back(g);
            } else {
                for (uint32_t g : d.place->get_gids_at(x, y)) {
                    if (g == DEV_ILLEGAL_GLOBAL_ID) continue;
                    const DYGR_PLACE_BLOCK* b = d.place->get_place_block(g);
                    if (!b) continue;
                    // The sub-location is compared as a signed value here, since this command
                    // reads its numbers as signed integers.
                    if (has_z && b->get_subloc() != z) continue;
                    if (has_type && b->get_element_enum() != type) continue;
                    found.push_back(g);
                }
            }
        }
        if (!(has_z && !has_i)) {
            // Routing GIDs are gathered apart from the blocks so that the direction filter below
            // applies to them and leaves the blocks in found alone.
            std::vector<uint32_t> routing;
            if (has_type && has_i) {
                // Type and index allow a direct lookup. The fourth argument, where
                // tesk_find_node_loc passes the N field of a node name, is fixed at 0.
                const uint32_t g = d.route->get_gid(type, x, y, 0, i);
                if (g != DEV_ILLEGAL_GLOBAL_ID) routing.push_back(g);
            } else {
                // Without both values the routing GIDs of the whole die are walked and matched on
                // the element's own coordinates, which takes much longer than the lookup above.
                for (uint32_t g : d.route->gids()) {
                    const DYGR_ROUTE_ELEMENT* e = d.route->get_dygr_route_element(g);
                    if (!e || e->get_x() != x || e->get_y() != y) continue;
                    if (has_type && e->get_element_enum() != type) continue;
                    routing.push_back(g);
                }
            }
            for (uint32_t g : routing) {
                if (want_out || want_in) {
                    // With a direction asked for, a node must be a tlp and point the right way.
                    // For the input option want_out is false, so the test keeps nodes whose is_out
                    // is false.
                    bool is_out = false, is_tlp = false;
                    TESK_UTILS::getIsTlpAndOut(d.route, g, is_out, is_tlp);
                    if (!is_tlp || is_out != want_out) continue;
                }
                found.push_back(g);
            }
        }
        return set_gid_list_result(interp, found);
    });
}

// Turns a wire name from a timing report into the mux location of its routing element. For
// "R4_X12_Y7_N0_I3" the element becomes "H4" with x = 12, y = 7, n = 0 and i = 3; the GID of that
// tuple leads to the element, whose mux location is returned as a list of two integers.
int tesk_find_node_loc(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_find_node_loc, REQUIRED, [&](const KTCL_ARGS& args) {
        const std::string name = args.get_one_arg_option(TESK_AUTO_ARGUMENT_NAME);
        const bool tepi_mux = args.get_no_arg_option(TESK_AUTO_ARGUMENT_TEPI_CLK_MUX);
        // Static, so the expression is compiled on the first call and reused. regex_match requires
        // the whole name to fit, so text before or after the pattern is refused.
        static const std::regex pattern("([RC][0-9]+|LAB_RE)_X([0-9]+)_Y([0-9]+)_N([0-9]+)_I([0-9]+)");
        std::smatch m;
        if (!std::regex_match(name, m, pattern)) {
            tesk_print_line("ERROR: Failed to parse node_name " + name + " to valid node.");
            return TCL_ERROR;
        }
        // Timing reports name wires by row (R) and column (C); the device
        // calls them horizontal and vertical.
        int v[4] = {0, 0, 0, 0};
        // Group 1 is the element name, so the four numbers are groups 2 to 5 in the order X, Y, N,
        // I.
        for (int k = 0; k < 4; ++k) {
            const std::string digits = m[k + 2].str();
            const char* end = digits.data() + digits.size();
            // The pattern limits the characters but not the length. A number such as 99999999999
            // does not fit an int; from_chars reports that as an error, and the command fails
            // instead of looking up a wrong location.
            const auto r = std::from_chars(digits.data(), end, v[k]);
            if (r.ec != std::errc() || r.ptr != end) {
                tesk_set_result(interp, "invalid node name '" + name + "'");
                return TCL_ERROR;
            }
        }
        std::string element = m[1].str();
        // Only the first letter changes, so the wire length is kept: "C4" becomes "V4". LAB_RE
        // starts with neither letter and passes through unchanged.
        if (element[0] == 'R') element[0] = 'H';
        else if (element[0] == 'C') element[0] = 'V';
        const int x = v[0], y = v[1], n = v[2], i = v[3];
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_find_node_loc_cmd_def, d)) return TCL_ERROR;
        uint32_t gid = d.route->get_gid(dstr_get_dev_element_enum_by_string(element.c_str()), x, y, n, i);
        if (gid == DEV_ILLEGAL_GLOBAL_ID) {
            tesk_print_line("ERROR: Failed to find gid for tuple (" + element + "," + std::to_string(x) + "," +
                            std::to_string(y) + "," + std::to_string(n) + "," + std::to_string(i) + ")");
            return TCL_ERROR;
        }
        // Remembers the refusal so that the element lookup below still runs and can print its own
        // error. Both messages may appear before the command fails.
        bool refused = false;
        if (tepi_mux) {
            // From here on the GID is that of the clock mux, so the location returned is the mux's
            // and not the named wire's.
            if (d.route->is_tepi_capable(gid)) gid = d.route->get_tepi_clock_mux_gid(gid);
            else {
                tesk_print_line("ERROR: Routing Node is not TePi capable. Please try without -tepi_clk_mux option");
                refused = true;
            }
        }
        // Looked up after the possible switch to the clock mux, so that e matches the final GID.
        const DYGR_ROUTE_ELEMENT* e = d.route->get_dygr_route_element(gid);
        if (!e) {
            tesk_print_line("ERROR: Failed to get rtElem for gid " + u(gid));
            return TCL_ERROR;
        }
        if (refused) return TCL_ERROR;
        int mx = 0, my = 0;
        TESK_UTILS::getMuxLoc(e, mx, my);
        LIST list;
        // The coordinates are stored as integer objects, while the mux location of tesk_rpt_gid is
        // built from strings; to a script both read as a two-element list.
        int rc = Tcl_ListObjAppendElement(interp, list.obj, Tcl_NewIntObj(mx));
        if (rc == TCL_OK) rc = Tcl_ListObjAppendElement(interp, list.obj, Tcl_NewIntObj(my));
        if (rc != TCL_OK) return rc;
        Tcl_SetObjResult(interp, list.obj);
        return TCL_OK;
    });
}

namespace {

// The wrapper, re-bound to the current design; without a chip-model
// bundle: null, and the error in the interpreter.
TESK_U2B_WRAPPER* u2b_wrapper(Tcl_Interp* interp)
{
    // The instance is shared and reached by reference, so the pointer returned below must not be
    // deleted. It is re-bound on each call because the design may have changed since the last
    // command.
    TESK_U2B_WRAPPER& w = TESK_U2B_WRAPPER_INST();
    if (w.rebind()) return &w;
    tesk_set_result(interp, "no chip-model bundle is loaded");
    return nullptr;
}

} // namespace

// Resolves an atom's terminal to routing nodes and prints them. The wrapper and its port-map
// database are checked before the die, so a missing database is reported under its own name and
// not as a failed lookup.
int tesk_rpt_portmap(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_portmap, REQUIRED, [&](const KTCL_ARGS& args) {
        const std::string atom = args.get_one_arg_option(TESK_AUTO_ARGUMENT_ATOM);
        const std::string term = args.get_one_arg_option(TESK_AUTO_ARGUMENT_TERM);
        const bool out = args.get_no_arg_option(TESK_AUTO_ARGUMENT_OUT);
        int32_t idx = 0;
        if (!tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_IDX, idx)) return TCL_ERROR;
        TESK_U2B_WRAPPER* w = u2b_wrapper(interp);
        if (!w) return TCL_ERROR;
        // Without the database every port would look unmapped.
        if (!w->hasPortMapDb()) {
            tesk_set_result(interp, "no port-map database is loaded");
            return TCL_ERROR;
        }
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_portmap_cmd_def, d)) return TCL_ERROR;
        std::vector<uint32_t> gids;
        // gids is filled by the call and is read only after it has returned true.
        if (!w->getTermNodes(atom, term, out, idx, gids)) {
            tesk_print_line("fit_rpt_portmap failed to resolve u2b");
            return TCL_ERROR;
        }
        for (uint32_t g : gids) TESK_UTILS::printNodeInfo(d.route, g);
        return TCL_OK;
    });
}

// Works in one of two modes: with a GID it lists the atoms placed in that block, without one it
// verifies the placement database if asked to. With neither option the command fails and points to
// the help.
int tesk_rpt_bcm_atoms(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_bcm_atoms, REQUIRED, [&](const KTCL_ARGS& args) {
        const char* gid_text = args.get_one_arg_option(TESK_AUTO_ARGUMENT_GID);
        const bool verify = args.get_no_arg_option(TESK_AUTO_ARGUMENT_VERIFY);
        // An empty text is taken as no GID given; this is tested before tesk_read_gid so that the
        // verify mode does not trip over it.
        if (!*gid_text) {
            if (!verify) {
                tesk_print_line("Specify one of the options. See -help");
                return TCL_ERROR;
            }
            TESK_U2B_WRAPPER* w = u2b_wrapper(interp);
            if (!w) return TCL_ERROR;
            const bool passed = w->verify_placedb();
            tesk_print_line(std::string("PlaceDB verification completed. Status ") + (passed ? "PASSED" : "FAILED"));
            // A failed verification also fails the command, so a script can catch it without
            // reading the printed status.
            return passed ? TCL_OK : TCL_ERROR;
        }
        // A GID lists its block's atoms; -verify is not looked at then.
        uint32_t gid = 0;
        if (!tesk_read_gid(interp, gid_text, gid)) return TCL_ERROR;
        tesk_print_line("tesk_rpt_bcm_atoms for gid " + u(gid));
        const std::vector<CDB_ATOM_NODE*> atoms = PLACE_DB::get()->get_atoms_in_bcm(gid);
        std::string line = "Atoms " + std::to_string(atoms.size()) + " : ";
        // The separator goes before each path except the first, so three atoms print as "Atoms 3 :
        // a, b, c" and none as "Atoms 0 : ".
        for (std::size_t k = 0; k < atoms.size(); ++k) line += (k ? ", " : "") + atoms[k]->get_string_hpath();
        tesk_print_line(line);
        return TCL_OK;
    });
}

// Runs a delay search from one routing element and counts what it reaches. The search object is
// shared with tesk_rpt_opt_dly_path, which reads paths back from it, so this command has to run
// first.
int tesk_rpt_opt_dly(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_opt_dly, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t begid = 0;
        int32_t wx = 0, wy = 0;
        if (!tesk_read_gid(interp, args.get_one_arg_option(TESK_AUTO_ARGUMENT_BEGID), begid) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_WX, wx) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_WY, wy))
            return TCL_ERROR;
        const bool print = args.get_no_arg_option(TESK_AUTO_ARGUMENT_PRINT);
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_opt_dly_cmd_def, d) || !routing_element(interp, d.route, begid))
            return TCL_ERROR;
        // The argument is false here and in the path command; tesk_rpt_connectivity passes the
        // opposite of its delay option. The two commands must pass the same value to work on the
        // same search.
        TESK_OPTDLY& search = TESK_OPTDLY_INST(false);
        search.start(begid, wx, wy);
        tesk_print_line("tesk_rpt_opt_dly from " + TESK_UTILS::getGidDetails(d.route, begid));
        unsigned count = 0;
        TESK_OPTDLY::Dly dly;
        uint32_t id = 0;
        // Each call overwrites dly and id with the next element reached, and false ends the
        // search. The loop runs to the end even when nothing is printed, because the total is
        // reported.
        while (search.getNext(dly, id)) {
            ++count;
            if (print) tesk_print_line("  " + TESK_OPTDLY::dlyText(dly) + " " + u(id) + " " + TESK_UTILS::getGidDetails(d.route, id));
        }
        tesk_print_line("tesk_rpt_opt_dly found " + std::to_string(count) +
                        " reachable leims. Use rpt_opt_dly_path to get path+delay");
        return TCL_OK;
    });
}

// Reads a path back from the shared search and returns the first entry's pair of delay values as a
// list of two doubles. It starts no search of its own, so it depends on what an earlier
// tesk_rpt_opt_dly left there.
int tesk_rpt_opt_dly_path(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_opt_dly_path, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t endid = 0;
        int32_t dx = 0, dy = 0;
        bool has_dx = false, has_dy = false;
        if (!tesk_read_gid(interp, args.get_one_arg_option(TESK_AUTO_ARGUMENT_ENDID), endid) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_DX, dx, &has_dx) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_DY, dy, &has_dy))
            return TCL_ERROR;
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_opt_dly_path_cmd_def, d)) return TCL_ERROR;
        tesk_print_line("tesk_rpt_opt_dly_path to " + u(endid));
        TESK_OPTDLY& search = TESK_OPTDLY_INST(false);
        TESK_OPTDLY::Path path;
        // One offset is enough to ask for a translated path; the other then counts as 0. The flags
        // are tested and not the values, so an explicit offset of 0 also takes this way.
        const bool found = (has_dx || has_dy) ? search.xlatePath(endid, dx, dy, path) : search.getPath(endid, path);
        // A missing path is printed as an error, yet the command returns TCL_OK with no list, so a
        // script must expect the result to lack the two values.
        if (!found) {
            tesk_print_line("ERROR: failed to find stored-path");
            return TCL_OK;
        }
        search.printPath(path);
        LIST list;
        // path.front() needs a path with at least one entry, which is why this comes after the
        // test of found.
        for (double v : {static_cast<double>(path.front().first.first), static_cast<double>(path.front().first.second)}) {
            const int rc = Tcl_ListObjAppendElement(interp, list.obj, Tcl_NewDoubleObj(v));
            if (rc != TCL_OK) return rc;
        }
        Tcl_SetObjResult(interp, list.obj);
        return TCL_OK;
    });
}

int tesk_rpt_connectivity(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_connectivity, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t gid = 0, levels = 0;
        if (!tesk_read_gid(interp, args.get_one_arg_option(TESK_AUTO_ARGUMENT_GID), gid) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_LEVELS, levels))
            return TCL_ERROR;
        const bool delay = args.get_no_arg_option(TESK_AUTO_ARGUMENT_DELAY);
        // Downhill is the default and also wins if both directions are given; uphill needs its
        // option alone.
        const bool up = args.get_no_arg_option(TESK_AUTO_ARGUMENT_UPHILL) && !args.get_no_arg_option(TESK_AUTO_ARGUMENT_DOWNHILL);
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_connectivity_cmd_def, d) || !routing_element(interp, d.route, gid))
            return TCL_ERROR;
        // The flag is the inverse of the delay option: asking for delays requests the same kind of
        // search object that the delay search commands use.
        const TESK_OPTDLY& search = TESK_OPTDLY_INST(!delay);
        if (up) search.printUpConnectivity(gid, levels, delay);
        else search.printDnConnectivity(gid, levels, delay);
        return TCL_OK;
    });
}

// Estimates the delay between two locations for one input terminal of an atom. A missing terminal
// or a failed estimate is printed as an error, while the command itself returns TCL_OK.
int tesk_rpt_dem_dly(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_dem_dly, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t sx = 0, sy = 0, sz = 0, dx = 0, dy = 0, dz = 0, p2p = 0;
        bool has_p2p = false;
        if (!tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_SRCX, sx) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_SRCY, sy) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_SRCZ, sz) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_DSTX, dx) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_DSTY, dy) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_DSTZ, dz) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_P2P, p2p, &has_p2p))
            return TCL_ERROR;
        const std::string atom = args.get_one_arg_option(TESK_AUTO_ARGUMENT_ATOM);
        const std::string port = args.get_one_arg_option(TESK_AUTO_ARGUMENT_ITERM);
        const bool dbg = args.get_no_arg_option(TESK_AUTO_ARGUMENT_DBG);
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_dem_dly_cmd_def, d)) return TCL_ERROR;
        TESK_DEM_WRAPPER& dem = TESK_DEM_WRAPPER_INST();
        // Three cases: an omitted option leaves the wrapper's setting as it is, 0 clears it and
        // another number sets it. The change is made on the wrapper before the terminal is looked
        // up, so it is not undone if the lookup fails.
        if (has_p2p) {
            if (p2p == 0) dem.clrP2p();
            else dem.setP2p();
        }
        CDB_ATOM_ITERM* term = dem.getIterm(atom, port);
        if (!term) {
            tesk_print_line("ERROR: failed to find iterm " + atom + "|" + port);
            return TCL_OK;
        }
        tesk_print_line("DEM: " + atom + "|" + port + " src (" + u(sx) + "," + u(sy) + "," + u(sz) + ") dst (" + u(dx) + "," +
                        u(dy) + "," + u(dz) + ")");
        // Filled by getEstDly and read only if that succeeds. The values are printed as they come,
        // rise before fall and maximum before minimum, without the scaling that get_rtgid_details
        // applies.
        TESK_DEM_WRAPPER::IC_DELAY ic;
        if (dem.getEstDly(ic, term, static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sz), static_cast<int>(dx),
                          static_cast<int>(dy), static_cast<int>(dz), dbg))
            tesk_print_line("DEM Dly: Max (" + real(ic.max_rise) + "," + real(ic.max_fall) + ") Min (" + real(ic.min_rise) +
                            "," + real(ic.min_fall) + ")");
        else tesk_print_line("ERROR: DEM getEstDly failed");
        return TCL_OK;
    });
}

int tesk_rpt_dem_cmp(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_dem_cmp, REQUIRED, [&](const KTCL_ARGS& args) {
        uint32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int32_t wx = 0, wy = 0;
        bool has_wx = false, has_wy = false;
        if (!tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_X1, x1) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_X2, x2) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Y1, y1) ||
            !tesk_read_uint_option(interp, args, TESK_AUTO_ARGUMENT_Y2, y2) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_WX, wx, &has_wx) ||
            !tesk_read_int_option(interp, args, TESK_AUTO_ARGUMENT_WY, wy, &has_wy))
            return TCL_ERROR;
        // The default of 4 applies when the option is left out; an explicit 0 is kept, which is
        // why the flag is tested and not the value.
        if (!has_wx) wx = 4;
        if (!has_wy) wy = 4;
        const bool dbg = args.get_no_arg_option(TESK_AUTO_ARGUMENT_DBG);
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_dem_cmp_cmd_def, d)) return TCL_ERROR;
        TESK_DLY_COMP comp;
        // If the comparison object is not ready, nothing is compared and the command still returns
        // TCL_OK.
        if (comp.ready()) comp.compareDem(x1, x2, y1, y2, wx, wy, dbg);
        return TCL_OK;
    });
}

// Prints the current part, the number of routing elements and the result of looking up the LAB
// element by name; the netlist option adds a dump of the atoms. The output is text, and no Tcl
// result is set.
int tesk_rpt_summary(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_rpt_summary, REQUIRED, [&](const KTCL_ARGS& args) {
        TESK_DIE d;
        if (!tesk_current_die(interp, tesk_auto_rpt_summary_cmd_def, d)) return TCL_ERROR;
        const DEV_PART_ENUM part = DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum();
        tesk_print_line(std::string("Device ") + dstr_get_user_string(part) + " (" + dstr_get_debug_string(part) + ")");
        tesk_print_line("  Num routing elements: " + std::to_string(static_cast<int>(d.route->get_num_elements())));
        const DEV_ELEMENT_ENUM lab = dstr_get_dev_element_enum_by_string("LAB");
        // A failed lookup may show as the invalid element or as the generic one, so both are
        // tested before the value is used.
        if (lab == DEV_ELEMENT_INVALID || lab == dsym_get_generic_dev_element_enum()) tesk_print_line("Failed to find enum for LAB");
        else if (lab == 226) tesk_print_line(std::string("Found lab enum ") + dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(226)));
        // The atoms come from the shared delay wrapper, so it is fetched only when the netlist is
        // asked for.
        if (args.get_no_arg_option(TESK_AUTO_ARGUMENT_NETLIST)) {
            tesk_print_line("Netlist Summary:");
            TESK_DEM_WRAPPER_INST().dbgDumpAtoms();
        }
        return TCL_OK;
    });
}

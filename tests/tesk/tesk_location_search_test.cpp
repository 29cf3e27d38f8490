// The location searches and route-graph summaries of
// ::orvane::fitter_utilities through Tcl: the GIDs at a grid point
// narrowed by kind, sub-location, index and port direction, a routing node
// named as in timing reports turned into its multiplexer point, and
// fit_debug's device summary and wire listings. Expected GIDs and counts
// come from the die's own tables, walked apart from the commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dsym_dev_element_enum_sys.h"
#include "dygr/dygr_impl.h"
#include "dygr_die_info.h"
#include "h/tesk_dev_utils.h"
#include "cdb_chip_db_entry.h"
#include "cdb_cmp_entry.h"
#include "cmp_facade.h"
#include "pti_routing_annotator.h"
#include "tdb_re_hop.h"
#include "tdb_timing_model.h"
#include "ycu_framework.h"
#include "tesk/tesk_dev_utils_fixture.h"

namespace {

using TESK_TEST::CALL;
using TESK_TEST::run;
using V = std::vector<std::string>;

// 16x13 with an MLAB at 3, a DSP at 6 and a RAM at 10; the tepi family
// puts pipeline-register sites on medium wires.
HOST::DEV_TEST_DEVICE_DESC desc()
{
    // The columns string has 14 letters for 16 columns, because its first letter describes x = 1
    // and both edge columns are left out. The third letter, M, is therefore x = 3, the sixth, D,
    // is x = 6, and the tenth, R, is x = 10. Keep the length at nx - 2 when changing either value.
    // The point (4, 2) used below falls on an L column.
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_LOCATE_TEPI";
    s.family = DEV_FAMILY_GORSEL;
    s.nx = 16;
    s.ny = 13;
    s.columns = "LLMLLDLLLRLLLL";
    return s;
}

// These three helpers look up the current device again at every call and keep no pointer. That
// matters in the fit_debug -device test, where the command swaps the current device and the
// expected counts must then come from the new die.
const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }
const DYGR_ROUTE_INFO* route() { return die()->get_route_info(); }
const DYGR_PLACE_INFO* place() { return die()->get_place_info(); }
std::string u(uint32_t v) { return std::to_string(v); }

// Each test starts from a freshly opened project on the small device, so the searches have a
// current die to look at.
class Locate : public TESK_TEST::INSPECTION_TEST {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because open_project relies on what it prepares.
        TESK_TEST::INSPECTION_TEST::SetUp();
        open_project(HOST::dev_test_device(desc()));
    }
};

// Splits a command result into its GIDs. Runs of blanks give no empty words, and an empty result
// gives an empty vector, which is how "nothing found" compares equal to an empty expectation.
// Plain splitting is enough for a Tcl list here because the elements are bare numbers that need no
// braces.
std::vector<std::string> words_of(const std::string& result)
{
    std::vector<std::string> out;
    std::string w;
    for (char c : result) {
        if (c == ' ') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    // The last word has no blank after it, so it is added here.
    if (!w.empty()) out.push_back(w);
    return out;
}

// ---- fit_find_gid ------------------------------------------------------------------

struct WANT {
    // The defaults describe a search with nothing but a point. blocks and routing switch off a
    // whole side of the answer, while the other fields narrow it. z is applied to blocks, index
    // and port to routing elements, and type to both.
    bool blocks = true, routing = true;
    int z = -1;                                  // -1: any sub-location
    DEV_ELEMENT_ENUM type = DEV_ELEMENT_INVALID; // INVALID: any kind
    int index = -1;                              // -1: any index
    int port = 0;                                // 0 any, 1 top-level input, 2 top-level output
};

// The GIDs at (x, y) by a walk of every placement GID and of the route
// graph's nodes; blocks sorted (the command keeps the host's order, which
// the walk does not know), routing GIDs in node order.
std::vector<std::string> expected(int x, int y, const WANT& w)
{
    // Block GIDs are collected as numbers and turned into text after sorting, since a sort of the
    // strings would put "10" before "9".
    std::vector<uint32_t> blocks;
    if (w.blocks)
        for (uint32_t g = 0; g < place()->get_num_elements(); ++g) {
            // A GID in the range may have no block behind it, so the null test has to come before
            // the coordinates are read.
            const DYGR_PLACE_BLOCK* b = place()->get_place_block(g);
            if (!b || b->get_x() != x || b->get_y() != y) continue;
            // The sub-location is a property of blocks, and the routing walk below does not look
            // at z. A case that sets z and leaves routing on still expects every routing element
            // that passes the other filters.
            if (w.z >= 0 && b->get_subloc() != w.z) continue;
            if (w.type != DEV_ELEMENT_INVALID && b->get_element_enum() != w.type) continue;
            blocks.push_back(g);
        }
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::string> out;
    for (uint32_t g : blocks) out.push_back(u(g));
    if (!w.routing) return out;
    const DYGR_DIE_IMPL& d = *die()->impl();
    // The loop variable is a bare node index. It becomes a GID when DEV_ROUTING_GID_BIT is set on
    // it, so both numberings run in the same order.
    for (uint32_t n = 0; n < d.graph.get_num_elements(); ++n) {
        const DYGR_ROUTE_ELEMENT* e = d.graph.get_dygr_route_element(n);
        const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(n);
        if (e->m_x != x || e->m_y != y) continue;
        // The node's type record holds the kind as a plain number, which is cast so that one
        // WANT::type can be compared with blocks and routing elements alike.
        const DEV_ELEMENT_ENUM kind = static_cast<DEV_ELEMENT_ENUM>(t.element);
        if (w.type != DEV_ELEMENT_INVALID && kind != w.type) continue;
        if (w.index >= 0 && static_cast<int>(t.index) != w.index) continue;
        if (w.port) {
            // A node that is no top-level port is dropped as soon as a direction is asked for.
            // Port type 2 counts as output and any other value as input: with w.port 1, a node of
            // port type 2 gives true != false and is skipped, while with w.port 2 it gives true !=
            // true and stays.
            uint16_t block_type = 0;
            int port_type = 0;
            std::string name;
            if (!route()->get_top_level_port_info(kind, t.index, block_type, port_type, name)) continue;
            if ((port_type == 2) != (w.port == 2)) continue;
        }
        out.push_back(u(n | DEV_ROUTING_GID_BIT));
    }
    return out;
}

// The command's answer with its block GIDs sorted, as `expected` gives them.
std::vector<std::string> found(const CALL& r)
{
    // The answer is cut at the first GID that carries the routing bit. Everything before the cut
    // is sorted by number, and everything after it is left as the command gave it, so the
    // comparison with the expected list still checks the node order of the routing elements.
    std::vector<std::string> w = words_of(r.result);
    auto routing = std::find_if(w.begin(), w.end(), [](const std::string& s) { return (std::stoul(s) & DEV_ROUTING_GID_BIT) != 0; });
    // Without this check a block GID behind the first routing GID would stay unsorted in the tail
    // and show up merely as a confusing list mismatch.
    EXPECT_TRUE(std::all_of(routing, w.end(), [](const std::string& s) { return (std::stoul(s) & DEV_ROUTING_GID_BIT) != 0; }))
        << "block GIDs after routing GIDs: " << r.result;
    std::sort(w.begin(), routing, [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    return w;
}

TEST_F(Locate, FindGidNarrowsTheBlocksAndRoutingElementsAtAPoint)
{
    // The kind that the command is expected to fall back to when it does not know the name after
    // -t.
    const DEV_ELEMENT_ENUM generic = dsym_get_generic_dev_element_enum();
    struct CASE {
        const char* what;
        V options;
        WANT want;
    };
    // Each WANT below is the answer expected for one set of options. Where an option makes the
    // command look at one side, the other side is switched off explicitly.
    WANT all;
    WANT z0;
    z0.routing = false;
    z0.z = 0;
    WANT i95_any;   // an index without a kind narrows nothing but the side
    i95_any.blocks = false;
    WANT labre;
    labre.type = DEV_ELEMENT_LAB_RE;
    WANT lab_z0;
    lab_z0.routing = false;
    lab_z0.type = DEV_ELEMENT_LAB;
    lab_z0.z = 0;
    // With kind, index and sub-location all given, both sides stay on: z narrows the blocks of the
    // kind and index narrows its routing elements. At this point the outcome is a single routing
    // GID, which is checked by name after the loop.
    WANT labre_i95_z0;
    labre_i95_z0.type = DEV_ELEMENT_LAB_RE;
    labre_i95_z0.z = 0;
    labre_i95_z0.index = 95;
    WANT unknown;
    unknown.type = generic;
    WANT out;
    out.port = 2;
    WANT in;
    in.port = 1;
    const std::vector<CASE> cases = {
        {"point only", {}, all},
        {"-z alone: blocks of the sub-location", {"-z", "0"}, z0},
        {"-i alone: routing elements", {"-i", "95"}, i95_any},
        {"-t known kind", {"-t", "lab_re"}, labre},
        {"-t with -z: the block of that kind", {"-t", "LAB", "-z", "0"}, lab_z0},
        {"-t with -i and -z: both lookups", {"-t", "LAB_RE", "-i", "95", "-z", "0"}, labre_i95_z0},
        {"-t unknown kind: the generic kind", {"-t", "NO_SUCH_KIND"}, unknown},
        {"-out", {"-out"}, out},
        {"-in", {"-in"}, in},
        {"-out wins over -in", {"-in", "-out"}, out},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share the point (4, 2) and differ just in the options appended to this call.
        V call = {"fit_find_gid", "-x", "4", "-y", "2"};
        call.insert(call.end(), c.options.begin(), c.options.end());
        const CALL r = run(call);
        EXPECT_EQ(r.status, TCL_OK) << r.result;
        // The GIDs are the Tcl result, and nothing may be printed beside them.
        EXPECT_TRUE(r.lines.empty());
        EXPECT_EQ(found(r), expected(4, 2, c.want));
    }
    // The cases are not vacuous: the point holds both sides and both port kinds.
    EXPECT_GT(expected(4, 2, z0).size(), 0u);
    EXPECT_GT(expected(4, 2, out).size(), 0u);
    EXPECT_GT(expected(4, 2, in).size(), 0u);
    // Ties the table walk to the name lookup: the one GID that the walk finds must be the one that
    // the route tables give for this name. It also shows that no block is of kind LAB_RE at
    // sub-location 0.
    EXPECT_EQ(expected(4, 2, labre_i95_z0), V{u(route()->get_gid_from_name("LAB_RE_X4_Y2_N0_I95"))});

    // Nothing at the point: an empty list; a bad number is refused.
    CALL r = run({"fit_find_gid", "-x", "99", "-y", "99"});
    // x = 99 and y = 99 lie outside the 16x13 grid, and the command treats that as an empty find
    // and not as an error.
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "");
    r = run({"fit_find_gid", "-x", "4", "-y", "2", "-z", "zero"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "invalid value 'zero' for -z");
}

// ---- fit_find_node_loc ---------------------------------------------------------------

TEST_F(Locate, FindNodeLocAnswersTheMuxPointOfTheNamedNode)
{
    // Gives the "x y" text that the command should return. The point comes from the library's own
    // getMuxLoc, so these cases check how a name is turned into a node and which node is chosen,
    // not the arithmetic of the point itself.
    auto mux_of = [](uint32_t gid) {
        int x = -1, y = -1;
        TESK_UTILS::getMuxLoc(route()->get_dygr_route_element(gid), x, y);
        return std::to_string(x) + " " + std::to_string(y);
    };
    // The two -tepi_clk_mux cases need one wire that is capable and one that is not. Indices 8 and
    // 9 of the same wire group provide them, and the assertions stop the test if the device's
    // tables no longer do.
    const uint32_t tepi_wire = route()->get_gid_from_name("H4_X7_Y5_N0_I8");
    ASSERT_TRUE(route()->is_tepi_capable(tepi_wire));
    ASSERT_FALSE(route()->is_tepi_capable(route()->get_gid_from_name("H4_X7_Y5_N0_I9")));
    const uint32_t clock_mux = route()->get_tepi_clock_mux_gid(tepi_wire);

    // result is the Tcl result and lines the printed messages. They are kept apart because most
    // failures here print an error and leave the result empty.
    struct CASE {
        V options;
        int status;
        std::string result;
        V lines;
    };
    // The index 99999999999 does not fit in 32 bits (the largest value is 4294967295). This
    // failure differs from an index that is merely absent, such as 999: the message is the Tcl
    // result and no line is printed.
    const std::string too_large = "R4_X7_Y5_N0_I99999999999";
    const std::vector<CASE> cases = {
        // Row wires are the horizontal kind, column wires the vertical one.
        {{"-name", "R4_X7_Y5_N0_I8"}, TCL_OK, mux_of(tepi_wire), {}},
        {{"-name", "C4_X6_Y1_N0_I8"}, TCL_OK, mux_of(route()->get_gid_from_name("V4_X6_Y1_N0_I8")), {}},
        {{"-name", "LAB_RE_X4_Y2_N0_I95"}, TCL_OK, mux_of(route()->get_gid_from_name("LAB_RE_X4_Y2_N0_I95")), {}},
        {{"-name", "R4_X7_Y5_N0_I8", "-tepi_clk_mux"}, TCL_OK, mux_of(clock_mux), {}},
        {{"-name", "R4_X7_Y5_N0_I9", "-tepi_clk_mux"}, TCL_ERROR, "",
         {"ERROR: Routing Node is not TePi capable. Please try without -tepi_clk_mux option"}},
        {{"-name", "R4_X7_Y5_N0_I8_extra"}, TCL_ERROR, "",
         {"ERROR: Failed to parse node_name R4_X7_Y5_N0_I8_extra to valid node."}},
        {{"-name", "H4_X7_Y5_N0_I8"}, TCL_ERROR, "", {"ERROR: Failed to parse node_name H4_X7_Y5_N0_I8 to valid node."}},
        {{"-name", "R4_X7_Y5_N0_I999"}, TCL_ERROR, "", {"ERROR: Failed to find gid for tuple (H4,7,5,0,999)"}},
        {{"-name", too_large}, TCL_ERROR, "invalid node name '" + too_large + "'", {}},
    };
    for (const CASE& c : cases) {
        // Every case starts with -name, so element 1 is the node name and labels the failure.
        SCOPED_TRACE(c.options[1]);
        V call = {"fit_find_node_loc"};
        call.insert(call.end(), c.options.begin(), c.options.end());
        const CALL r = run(call);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.lines, c.lines);
    }
}

// ---- fit_debug ----------------------------------------------------------------------

// Per element kind, the number of route-graph nodes of the die's tables.
std::map<int, uint32_t> node_counts()
{
    // The map is ordered by kind number, and the device test relies on this for the order of the
    // "Count of" lines. Kinds without nodes get no entry, and so no line is expected for them.
    std::map<int, uint32_t> out;
    const DYGR_DIE_IMPL& d = *die()->impl();
    for (uint32_t n = 0; n < d.graph.get_num_elements(); ++n) ++out[d.node_type(n).element];
    return out;
}

TEST_F(Locate, DebugDeviceMakesThePartCurrentAndCountsItsRoutingElementsByKind)
{
    // The part must differ from the current one, or the test could not tell whether the command
    // switched devices.
    const DEV_PART_ENUM other = HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL);
    ASSERT_NE(DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum(), other);
    // The device path runs alone: the routing options are not looked at.
    CALL r = run({"fit_debug", "-device", dstr_get_user_string(other), "-rt_summary", "h4", "-td_summary"});
    EXPECT_EQ(r.status, TCL_OK) << r.result;
    // This has to hold before the expectation is built, because route(), die() and node_counts()
    // read the tables of whatever device is current.
    ASSERT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum(), other);
    V want = {std::string("Device ") + dstr_get_user_string(other) + " (" + dstr_get_debug_string(other) + ")",
              " Cols:" + std::to_string(route()->get_nx()) + " Rows:" + std::to_string(route()->get_ny()) +
                  " REs: " + u(die()->impl()->graph.get_num_elements())};
    for (const auto& [kind, n] : node_counts())
        want.push_back(std::string("Count of ") + dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(kind)) + " :" + u(n));
    // Comparing the whole list also proves that -rt_summary and -td_summary added nothing,
    // although both were given.
    EXPECT_EQ(r.lines, want);

    r = run({"fit_debug", "-device", "NO_SUCH_PART"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.lines, V{"ERROR: Unknown part NO_SUCH_PART"});
    // Unlike the failures of fit_find_node_loc, this error appears both as a printed line and as
    // the result.
    EXPECT_EQ(r.result, "ERROR: Unknown part NO_SUCH_PART");
    // A refused name leaves the part chosen by the previous call current.
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum(), other);

    // Given without -device, the option is honoured and prints its title line.
    r = run({"fit_debug", "-td_summary"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines, V{"Td_summary"});
}

// The listing line of a wire, from the die's tables: its mux point is its
// driving end (the high end of a LEFT or DOWN wire).
std::string wire_line(const char* kind, uint32_t n)
{
    // The parameter n is a node index without the routing bit, as used by the graph. The GID
    // needed for printing and for the fan-out lookup is formed further down.
    const DYGR_DIE_IMPL& d = *die()->impl();
    const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(n);
    const DYGR_ROUTE_ELEMENT* e = d.graph.get_dygr_route_element(n);
    // The direction is kept above the low four bits. A stored value of 0x30, for example, shifts
    // down to 3 and is printed as UP.
    const int dir = t.direction >> 4;
    // The element's own coordinate is its low end. A LEFT wire of length 4 at m_x = 7 is driven
    // from x = 11, while a RIGHT wire at the same place keeps 7.
    const int mx = e->m_x + (dir == DEV_DIRECTION_LEFT ? t.length : 0);
    const int my = e->m_y + (dir == DEV_DIRECTION_DOWN ? t.length : 0);
    // Indexed by the shifted direction. The range test in the return statement comes before the
    // lookup, so a value outside 1 to 4 prints NODIR and does not read past the table.
    static const char* const dirs[] = {"NODIR", "LEFT", "RIGHT", "UP", "DOWN"};
    const uint32_t gid = n | DEV_ROUTING_GID_BIT;
    return std::string(kind) + " gid:" + u(gid) + " X:" + std::to_string(mx) + " Y:" + std::to_string(my) +
           " L:" + std::to_string(t.length) + " M:" + std::to_string(e->get_metal_layer()) + " D:" +
           (dir >= 1 && dir <= 4 ? dirs[dir] : "NODIR") + " FO:" + u(static_cast<uint32_t>(route()->get_fanout_gids(gid).size()));
}

TEST_F(Locate, DebugRoutingSummaryListsEveryWireOfTheTypeInGidOrder)
{
    const DYGR_DIE_IMPL& d = *die()->impl();
    // The command announces the annotator before it lists a wire, so this line comes first even
    // when no wire follows.
    V want = {"Building PTI_ROUTING_ANNOTATOR..."};
    for (uint32_t n = 0; n < d.graph.get_num_elements(); ++n)
        if (d.node_type(n).element == 273) want.push_back(wire_line("H4", n));
    // The banner alone makes the size 1. Anything larger means that the device has wires to list
    // and the comparison is not empty.
    ASSERT_GT(want.size(), 1u);
    // The type name is accepted in either case, and the listing prints it in capitals both times.
    for (const char* name : {"h4", "H4"}) {
        SCOPED_TRACE(name);
        const CALL r = run({"fit_debug", "-rt_summary", name});
        EXPECT_EQ(r.status, TCL_OK) << r.result;
        EXPECT_EQ(r.lines, want);
    }
    // A kind the device does not build lists nothing; a name outside the
    // table is refused.
    CALL r = run({"fit_debug", "-rt_summary", "h6", "-td_summary"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines, (V{"Building PTI_ROUTING_ANNOTATOR...", "Td_summary"}));
    // The name is checked before the annotator is built, which is why not even the banner is
    // expected here.
    r = run({"fit_debug", "-rt_summary", "h5"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "unknown wire type 'h5'");
    EXPECT_TRUE(r.lines.empty());
}

TEST_F(Locate, DebugRoutingDetailGivesTheAnnotatorsDelayOfEveryHopThroughEachWire)
{
    const CALL r = run({"fit_debug", "-rt_detail", "V8"});
    // The comparison below needs a listing, so a failed command ends the test here with its
    // message.
    ASSERT_EQ(r.status, TCL_OK) << r.result;

    // The annotator the command builds, made here the same way.
    const DEV_BASIC_INFO* basic = DMGR_UTILITY::get_current_device()->get_basic_info();
    // The delays are compared as printed text, so the model, the chip entry and the flags all have
    // to match what the command uses. A different speed or timing model would change the numbers
    // on every hop line.
    const TDB_TIMING_MODEL model(basic->get_family_enum(), DEV_PART_MANAGER::get_speed_of(basic->get_part_enum()), 0,
                                 DMGR_UTILITY::get_loaded_timing_model_enum(0));
    CMP_FACADE* facade = YCU_FRAMEWORK::get_ycu_instance()->get_facade();
    // There may be no database entries, in which case the annotator is given a null chip entry.
    CDB_DB_ENTRIES* entries = CDB_CMP_ENTRY::get_db_entries(facade->get_design_namespace());
    PTI_ROUTING_ANNOTATOR::FLAGS flags;
    flags.route_graph_delays = true;
    const PTI_ROUTING_ANNOTATOR annotator(entries ? entries->get_chip_db_entry() : nullptr, {model}, facade, flags);
    // Formats like a default output stream, with six significant digits: 123.456789 becomes
    // 123.457. std::to_string would print six decimals and would not match the listing.
    auto num = [](double v) {
        std::ostringstream os;
        os << v;
        return os.str();
    };

    const DYGR_DIE_IMPL& d = *die()->impl();
    V want = {"Building PTI_ROUTING_ANNOTATOR..."};
    std::size_t hops = 0;
    for (uint32_t n = 0; n < d.graph.get_num_elements(); ++n) {
        if (d.node_type(n).element != 297) continue;
        const uint32_t gid = n | DEV_ROUTING_GID_BIT;
        want.push_back(wire_line("V8", n));
        // Each wire's line is followed by one line for every pair of fan-in and fan-out, with the
        // fan-in in the outer loop. Two fan-ins and three fan-outs give six lines, the first three
        // sharing the same fan-in.
        for (uint32_t f : route()->get_fanin_gids(gid))
            for (uint32_t o : route()->get_fanout_gids(gid)) {
                TDB_RE_HOP wire, child;
                // The call takes the wire, then its fan-out, then its fan-in, while the printed
                // line runs fan-in, wire, fan-out.
                annotator.get_gid_to_gid_delay(wire, child, gid, o, f);
                // A hop's delay is the wire's share plus the child's, added as doubles and scaled
                // by 1e12. Shares of 2e-11 and 3e-11 print as 50. Rise and fall are summed
                // separately.
                want.push_back("\t" + route()->get_gid_name(f) + " - " + route()->get_gid_name(gid) + " - " +
                               route()->get_gid_name(o) + " R=" + num((double(wire.max_rise) + child.max_rise) * 1e12) +
                               " F=" + num((double(wire.max_fall) + child.max_fall) * 1e12));
                ++hops;
            }
    }
    // Without a single hop the listing would still compare equal, yet no delay would have been
    // checked.
    ASSERT_GT(hops, 0u);
    EXPECT_EQ(r.lines, want);
    // The delays are real ones, not the no-delay mark.
    EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.find("R=-") != std::string::npos; }), 0);
}

} // namespace

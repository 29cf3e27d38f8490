// The inspection commands of tesk_dev_utils_tcl through Tcl: the frame
// every command runs (no project, help, the commands still to come), the
// placement request echo, the GID and block queries, the routing elements
// at a point, a block's inter-block ports and the sector report. Expected
// lines follow the commands' formats; the device values in them come from
// the die, read apart from the commands (locations, names, lookups by
// kind and index, the generator's tile tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dygr/dygr_impl.h"
#include "dygr_die_info.h"
#include "tesk/tesk_inspection_fixture.h"

namespace {

using TESK_TEST::CALL;
using TESK_TEST::COMMAND;
using TESK_TEST::run;
using V = std::vector<std::string>;

const char* const NO_PROJECT = "ERROR: No project is currently open. Open an existing project or create a new project.";

// 16x13: IO ring; interior columns x = 1..14 with an MLAB at 3, a DSP at
// 6 and a RAM at 10; one sector.
HOST::DEV_TEST_DEVICE_SPEC inspect_spec()
{
    HOST::DEV_TEST_DEVICE_SPEC s;
    s.name = "TEST_INSPECT";
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 16;
    s.ny = 13;
    s.columns = "LLMLLDLLLRLLLL";
    return s;
}

const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }
const DYGR_ROUTE_INFO* route() { return die()->get_route_info(); }
const DYGR_PLACE_INFO* place() { return die()->get_place_info(); }
std::string u(uint32_t v) { return std::to_string(v); }

class Inspection : public TESK_TEST::INSPECTION_TEST {
protected:
    void open() { open_project(HOST::dev_test_device(inspect_spec())); }
};

// ---- the frame ------------------------------------------------------------------

TEST_F(Inspection, WithoutAProjectTheGuardedCommandsFailBeforeAnyOptionIsRead)
{
    const std::set<std::string> exempt = {"fit_get_netlist_cookie", "fit_dump_atom_netlist", "fit_report_routing_delays"};
    int guarded = 0;
    for (const COMMAND* c : TESK_TEST::inspection_commands()) {
        if (exempt.count(c->word)) continue;
        SCOPED_TRACE(c->word);
        ++guarded;
        HOST::journal_clear();
        // Every value is "v": a GID or number read from it would fail otherwise.
        const CALL r = run(TESK_TEST::minimal_call(*c));
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, NO_PROJECT);
        EXPECT_TRUE(r.lines.empty());
        EXPECT_EQ(HOST::journal_filtered({"YHD_ROOT::is_project_open", "ktcl_error_msg_impl", "DMGR_UTILITY::get_current_device"}),
                  (V{"YHD_ROOT::is_project_open()", std::string("ktcl_error_msg_impl(") + NO_PROJECT + ")"}));
    }
    EXPECT_EQ(guarded, 18);
}

TEST_F(Inspection, TheExemptCommandsRunWithoutAProject)
{
    struct CASE {
        V call;
        int status;
        const char* result;
    };
    const CASE cases[] = {
        {{"fit_get_netlist_cookie"}, TCL_OK, "0"},
        {{"fit_dump_atom_netlist", "-name", "n"}, TCL_OK, ""},
        {{"fit_report_routing_delays", "-output_file", "r.csv", "-speedgrade", "6"}, TCL_ERROR,
         "fit_report_routing_delays: not available in this build"},
        // fit_debug asks for a project only on its routing-delay path.
        {{"fit_debug", "-device", "VN1M"}, TCL_ERROR, "fit_debug: not available in this build"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.call[0]);
        HOST::journal_clear();
        const CALL r = run(c.call);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.result, c.result);
        EXPECT_TRUE(HOST::journal_filtered({"YHD_ROOT::is_project_open"}).empty());
    }
}

TEST_F(Inspection, HelpIsTheParsersAnswerAndNothingElseHappens)
{
    for (const COMMAND* c : TESK_TEST::inspection_commands()) {
        SCOPED_TRACE(c->word);
        HOST::journal_clear();
        const CALL r = run({c->word, "-help"});
        EXPECT_EQ(r.status, TCL_OK);
        EXPECT_EQ(r.result.find(std::string("usage: ") + c->word), 0u) << r.result;
        // Outside the shell nobody sees a result: the usage is printed once.
        EXPECT_EQ(r.lines, TESK_TEST::lines_of(r.result));
        const std::vector<std::string> journal = HOST::journal_lines();
        EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [](const std::string& l) {
            return l.rfind("YHD_ROOT::", 0) == 0 || l.rfind("YCU_FRAMEWORK::", 0) == 0 || l.rfind("DMGR_UTILITY::", 0) == 0;
        })) << "the handler went on after the help";
    }
}

TEST_F(Inspection, WithAProjectTheCommandsStillToComeSayTheyAreNotAvailable)
{
    open();
    const std::set<std::string> built = {"fit_get_netlist_cookie", "fit_dump_atom_netlist", "fit_rpt_gid", "fit_rpt_block",
                                         "fit_rpt_blocks", "fit_rpt_route_nodes", "fit_rpt_block_icd_ports",
                                         "fit_place_atom", "fit_rpt_sectors"};
    int waiting = 0;
    for (const COMMAND* c : TESK_TEST::inspection_commands()) {
        if (built.count(c->word)) continue;
        SCOPED_TRACE(c->word);
        ++waiting;
        const CALL r = run(TESK_TEST::minimal_call(*c));
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, std::string(c->word) + ": not available in this build");
    }
    EXPECT_EQ(waiting, 12);
}

// ---- fit_place_atom -------------------------------------------------------------

TEST_F(Inspection, PlaceAtomEchoesTheRequestAndRefusesWhatIsNoPlacementBlock)
{
    open();
    struct CASE {
        const char* gid;
        int status;
        V lines;
        const char* result;
    };
    const CASE cases[] = {
        {"4294967295", TCL_ERROR, {"tesk_place_atom r at 4294967295", "Gid 4294967295 is not a placeBlock"}, ""},
        {"2147483648", TCL_ERROR,
         {"tesk_place_atom r at 2147483648", "Gid 2147483648 is not a placeBlock", "Gid 2147483648 is actually a route Id"},
         ""},
        {"12", TCL_OK, {"tesk_place_atom r at 12"}, ""},
        // The conversion keeps the low 32 bits.
        {"4294967308", TCL_OK, {"tesk_place_atom r at 12"}, ""},
        {"x12", TCL_ERROR, {}, "invalid GID 'x12'"},
        {"", TCL_ERROR, {}, "invalid GID ''"},
        {"123456789012345678901234567890", TCL_ERROR, {}, "invalid GID '123456789012345678901234567890'"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.gid);
        const CALL r = run({"fit_place_atom", "-atom", "r", "-gid", c.gid});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_EQ(r.result, c.result);
    }
    // Nothing was placed.
    EXPECT_FALSE(HOST::FITCC_TEST_ENV::atom("r")->is_placed());
}

// ---- fit_rpt_gid and fit_rpt_block ------------------------------------------------

TEST_F(Inspection, RptGidTakesTheBranchOfItsFirstFlagInPrecedenceOrder)
{
    open();
    // The first output of the LAB at (1, 1): a block port and a top-level port.
    const uint32_t out = route()->get_gid(DEV_ELEMENT_LAB_RE, 1, 1, 0, 94);
    ASSERT_NE(out, DEV_ILLEGAL_GLOBAL_ID);
    const std::string name = "LAB_RE_X1_Y1_N0_I94";
    ASSERT_EQ(route()->get_gid_name(out), name);
    std::string fanouts;
    for (uint32_t f : route()->get_fanout_gids(out)) fanouts += (fanouts.empty() ? "" : " ") + u(f);
    ASSERT_FALSE(fanouts.empty());

    struct CASE {
        V flags;
        const char* branch;
        std::string result;
        V lines;
    };
    const std::string alt = name + " alt_name:'" + die()->get_alternative_gid_name(out) + "'";
    const CASE cases[] = {
        {{"-tlpname", "-name", "-mux_loc", "-type", "-dnhill"}, "tlpname", "laboutt[0]", {}},
        {{"-dnhill", "-type", "-mux_loc", "-name"}, "name", alt, {}},
        {{"-dnhill", "-type", "-mux_loc"}, "mux_loc", "1 1", {}},
        {{"-dnhill", "-type"}, "type", "LAB_RE", {}},
        {{"-dnhill"}, "dnhill", fanouts, {}},
        {{}, "print", "", {"RtElem " + u(out) + " " + name + " L0 NODIR (1,1) LAB_RE  laboutt[0] NoTePi"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.branch);
        V call = {"fit_rpt_gid", "-gid", u(out)};
        call.insert(call.end(), c.flags.begin(), c.flags.end());
        const CALL r = run(call);
        EXPECT_EQ(r.status, TCL_OK);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.lines, c.lines);
    }
    // The illegal GID and a block GID ignore every flag.
    const uint32_t lab = place()->get_gid_of_type(DEV_ELEMENT_LAB, 1, 1, 0);
    for (const V& flags : {V{}, V{"-tlpname", "-name", "-mux_loc", "-type", "-dnhill"}}) {
        V call = {"fit_rpt_gid", "-gid", "4294967295"};
        call.insert(call.end(), flags.begin(), flags.end());
        CALL r = run(call);
        EXPECT_EQ(r.status, TCL_OK);
        EXPECT_EQ(r.lines, V{"Gid 4294967295 is illegal."});
        EXPECT_EQ(r.result, "");
        call[2] = u(lab);
        r = run(call);
        EXPECT_EQ(r.status, TCL_OK);
        ASSERT_GE(r.lines.size(), 2u);
        EXPECT_EQ(r.lines[0], "Gid " + u(lab) + " represents a PLACE_BLOCK");
        EXPECT_EQ(r.lines[1].find("  LAB_X1_Y1_N0 level 0 "), 0u) << r.lines[1];
        EXPECT_EQ(r.result, "");
    }
}

TEST_F(Inspection, RptGidOfElementsWithoutAPortWithoutFanoutsAndWithoutAnElement)
{
    open();
    // A wire is no top-level port.
    const uint32_t wire = route()->get_gid(DEV_ELEMENT_H4, 2, 2, 0, 0);
    CALL r = run({"fit_rpt_gid", "-gid", u(wire), "-tlpname"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "NULL");
    // A LAB input drives nothing in the route graph.
    const uint32_t input = route()->get_gid(DEV_ELEMENT_LEIM, 2, 2, 0, 0);
    ASSERT_TRUE(route()->get_fanout_gids(input).empty());
    r = run({"fit_rpt_gid", "-gid", u(input), "-dnhill"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "");

    // A routing GID past the die's elements.
    const uint32_t none = DEV_ROUTING_GID_BIT | (route()->get_num_elements() + 5);
    const std::string missing = "Gid " + u(none) + " has no routing element";
    struct CASE {
        const char* flag;
        int status;
        std::string result;
        V lines;
    };
    const CASE cases[] = {
        {"-mux_loc", TCL_ERROR, missing, {missing}},
        {"-type", TCL_ERROR, missing, {missing}},
        {"-tlpname", TCL_OK, "NULL", {}},
        {"-name", TCL_OK, " alt_name:''", {}},
        {"-dnhill", TCL_OK, "", {}},
        {nullptr, TCL_OK, "", {"RtElem " + u(none) + " "}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.flag ? c.flag : "no flag");
        V call = {"fit_rpt_gid", "-gid", u(none)};
        if (c.flag) call.push_back(c.flag);
        r = run(call);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.lines, c.lines);
    }
    r = run({"fit_rpt_gid", "-gid", "abc"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "invalid GID 'abc'");
}

TEST_F(Inspection, RptBlockReportsWhatIsNoPlacementBlockAndStillSucceeds)
{
    open();
    struct CASE {
        const char* gid;
        V lines;
    };
    const CASE cases[] = {
        {"2147483648", {"tesk_rpt_block 2147483648", "Gid 2147483648 is not a placeBlock", "Gid 2147483648 is actually a route Id"}},
        {"4294967295", {"tesk_rpt_block 4294967295", "Gid 4294967295 is not a placeBlock"}},
        // GID 0 names no block.
        {"0", {"tesk_rpt_block 0", "NULL BLK"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.gid);
        const CALL r = run({"fit_rpt_block", "-gid", c.gid});
        EXPECT_EQ(r.status, TCL_OK);
        EXPECT_EQ(r.lines, c.lines);
    }
    const uint32_t site = place()->get_gid_of_type(DEV_ELEMENT_FF, 1, 1, 1);
    const CALL r = run({"fit_rpt_block", "-gid", u(site)});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines, (V{"tesk_rpt_block " + u(site),
                          "  FF_X1_Y1_N1 level 1 blkTypName FF Composite? N BlcHandled? Y #BlcReTyps 0 #SubBlks 0 #PortInfos 0",
                          "    Blk is Sub-Blk of LAB_X1_Y1_N0 #subBlks 0", "ERROR: too few sub-blocks"}));
    EXPECT_EQ(run({"fit_rpt_block", "-gid", "-"}).result, "invalid GID '-'");
}

// ---- fit_rpt_blocks ---------------------------------------------------------------

TEST_F(Inspection, RptBlocksListsEveryElementAtThePointOrThoseOfOneSubLocation)
{
    open();
    const uint32_t lab = place()->get_gid_of_type(DEV_ELEMENT_LAB, 1, 1, 0);
    const std::string top = "Top Level block gid: " + u(lab);
    // A LAB and its 60 sites (ten logic modules of six).
    CALL r = run({"fit_rpt_blocks", "-x", "1", "-y", "1"});
    EXPECT_EQ(r.status, TCL_OK);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0], "Found 61 blocks at (1,1)");
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), top), 61);
    EXPECT_EQ(r.result, "");

    // Sub-location 3: the second LUT site only.
    r = run({"fit_rpt_blocks", "-x", "1", "-y", "1", "-z", "3"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines, (V{"Found 61 blocks at (1,1)",
                          "  LCELL_COMB_X1_Y1_N3 level 1 blkTypName LCELL_COMB Composite? N BlcHandled? Y #BlcReTyps 0 "
                          "#SubBlks 0 #PortInfos 0",
                          "    Blk is Sub-Blk of LAB_X1_Y1_N0 #subBlks 0", "ERROR: too few sub-blocks", top}));

    // Sub-location 0: the LAB itself (a top-level block with its sub-blocks),
    // then its first LUT site.
    r = run({"fit_rpt_blocks", "-x", "1", "-y", "1", "-z", "0"});
    EXPECT_EQ(r.status, TCL_OK);
    ASSERT_EQ(r.lines.size(), 1u + 1u + 60u + 1u + 3u + 1u);
    EXPECT_EQ(r.lines[1], "  LAB_X1_Y1_N0 level 0 blkTypName LAB Composite? Y BlcHandled? Y #BlcReTyps 0 #SubBlks 60 #PortInfos 102");
    EXPECT_EQ(r.lines[2], "    Sub-Blk [0] lcell_comb[0] enum LCELL_COMB (ALE_FF) lcell_comb_ale_ff");
    EXPECT_EQ(r.lines[3], "    Sub-Blk [1] ff[1] enum FF (ALE_FF) ff_ale_ff");
    EXPECT_EQ(r.lines[61], "    Sub-Blk [59] ff[59] enum FF (ALE_FF) ff_ale_ff");
    EXPECT_EQ(r.lines[62], top);
    EXPECT_EQ(r.lines[63].find("  LCELL_COMB_X1_Y1_N0 level 1 "), 0u);

    // A point off the grid holds nothing; a text that is no number is refused.
    r = run({"fit_rpt_blocks", "-x", "99", "-y", "1"});
    EXPECT_EQ(r.lines, V{"Found 0 blocks at (99,1)"});
    r = run({"fit_rpt_blocks", "-x", "one", "-y", "1"});
    EXPECT_EQ(r.status, TCL_ERROR);
    EXPECT_EQ(r.result, "invalid value 'one' for -x");
    EXPECT_TRUE(r.lines.empty());
}

// ---- fit_rpt_route_nodes ------------------------------------------------------------

TEST_F(Inspection, RouteNodesAtAPointByTheirOwnPointOrByTheirMuxPoint)
{
    open();
    const int x = 6, y = 5;
    // The die's own tables: each tile holds the wires whose low end lies in
    // it and its pins; a LEFT or DOWN wire is driven from its high end.
    const DYGR_DIE_IMPL& d = *die()->impl();
    std::vector<uint32_t> own, mux;
    for (uint32_t n = 0; n < d.graph.get_num_elements(); ++n) {
        const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(n);
        const DYGR_ROUTE_ELEMENT* e = d.graph.get_dygr_route_element(n);
        const int dir = t.direction >> 4;
        const int mx = e->m_x + (dir == DEV_DIRECTION_LEFT ? t.length : 0);
        const int my = e->m_y + (dir == DEV_DIRECTION_DOWN ? t.length : 0);
        if (e->m_x == x && e->m_y == y) own.push_back(n | DEV_ROUTING_GID_BIT);
        if (mx == x && my == y) mux.push_back(n | DEV_ROUTING_GID_BIT);
    }
    const int ti = d.tile_index(x, y);
    ASSERT_EQ(own.size(), d.tile_node_first[ti + 1] - d.tile_node_first[ti]);
    auto text = [](const std::vector<uint32_t>& gids) {
        std::string s;
        for (uint32_t g : gids) s += (s.empty() ? "" : " ") + u(g);
        return s;
    };
    // Wires known by name: a LEFT H4 with its low end four columns left,
    // a DOWN V4 four rows below, and the RIGHT H4 that starts here.
    const uint32_t left = route()->get_gid_from_name("H4_X2_Y5_N0_I8");
    const uint32_t down = route()->get_gid_from_name("V4_X6_Y1_N0_I8");
    const uint32_t right = route()->get_gid_from_name("H4_X6_Y5_N0_I0");
    auto has = [](const std::vector<uint32_t>& v, uint32_t g) { return std::find(v.begin(), v.end(), g) != v.end(); };
    EXPECT_TRUE(has(mux, left) && has(mux, down) && has(mux, right));
    EXPECT_TRUE(!has(own, left) && !has(own, down) && has(own, right));

    CALL r = run({"fit_rpt_route_nodes", "-x", "6", "-y", "5"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, text(own));
    EXPECT_TRUE(r.lines.empty());
    r = run({"fit_rpt_route_nodes", "-x", "6", "-y", "5", "-use_mux_loc"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, text(mux));

    // With details, one line per GID in the same order.
    r = run({"fit_rpt_route_nodes", "-x", "6", "-y", "5", "-use_mux_loc", "-print_details"});
    ASSERT_EQ(r.lines.size(), mux.size());
    for (std::size_t i = 0; i < mux.size(); ++i)
        EXPECT_EQ(r.lines[i].find("RtElem " + u(mux[i]) + " " + route()->get_gid_name(mux[i]) + " L"), 0u) << r.lines[i];
    const auto at = std::find(mux.begin(), mux.end(), left) - mux.begin();
    EXPECT_EQ(r.lines[at], "RtElem " + u(left) + " H4_X2_Y5_N0_I8 L4 LEFT (6,5) H4  NoTePi");

    // A point without elements.
    r = run({"fit_rpt_route_nodes", "-x", "40", "-y", "40"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "");
}

// ---- fit_rpt_block_icd_ports --------------------------------------------------------

TEST_F(Inspection, BlockIcdPortsListOutputsBeforeInputsAndFilterByPort)
{
    open();
    // The LAB at (1, 1): 40 outputs laboutt[0..19], laboutb[0..19] (indexes
    // 94..133), 60 inputs leima[0]..leimf[9] and two clock inputs.
    auto out_line = [](int k) {
        const uint32_t g = route()->get_gid(DEV_ELEMENT_LAB_RE, 1, 1, 0, 94 + k);
        const std::string port = k < 20 ? "laboutt[" + std::to_string(k) + "]" : "laboutb[" + std::to_string(k - 20) + "]";
        return "  OUT " + port + " " + u(g) + " LAB_RE_X1_Y1_N0_I" + std::to_string(94 + k);
    };
    auto in_line = [](int i) {
        static const char* letters[6] = {"a", "b", "c0", "d0", "e", "f"};
        const uint32_t g = route()->get_gid(DEV_ELEMENT_LEIM, 1, 1, 0, i);
        return std::string("  IN  leim") + letters[i % 6] + "[" + std::to_string(i / 6) + "] " + u(g) + " LEIM_X1_Y1_N0_I" +
               std::to_string(i);
    };
    const std::string found = "Found 61 blocks at (1,1)";
    const std::string lab = "Block LAB_X1_Y1_N0 LAB lab_ale_ff";
    const std::string site = "Block LCELL_COMB_X1_Y1_N0 LCELL_COMB lcell_comb_ale_ff";

    CALL r = run({"fit_rpt_block_icd_ports", "-x", "1", "-y", "1", "-z", "0"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "");
    V want = {found, lab};
    for (int k = 0; k < 40; ++k) want.push_back(out_line(k));
    for (int i = 0; i < 60; ++i) want.push_back(in_line(i));
    for (int c = 0; c < 2; ++c)
        want.push_back("  IN  clk[" + std::to_string(c) + "] " + u(route()->get_gid(DEV_ELEMENT_BLOCK_CLK, 1, 1, 0, c)) +
                       " BLOCK_CLK_X1_Y1_N0_I" + std::to_string(c));
    // The site at sub-location 0 has no ports of its own.
    want.push_back(site);
    EXPECT_EQ(r.lines, want);

    struct CASE {
        const char* port;
        V lines;
    };
    const CASE cases[] = {
        {"laboutb[3]", {found, lab, out_line(23), site}},
        {"leimc0[1]", {found, lab, in_line(8), site}},
        {"nosuch", {found, lab, site}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.port);
        r = run({"fit_rpt_block_icd_ports", "-x", "1", "-y", "1", "-z", "0", "-port", c.port});
        EXPECT_EQ(r.status, TCL_OK);
        EXPECT_EQ(r.lines, c.lines);
    }

    // A port the route graph does not reach.
    HOST::fault_inject("DYGR_ROUTE_INFO::get_block_icd_port_gid");
    r = run({"fit_rpt_block_icd_ports", "-x", "1", "-y", "1", "-z", "0", "-port", "laboutt[0]"});
    EXPECT_EQ(r.lines, (V{found, lab, "  OUT laboutt[0] 4294967295 INVALID", site}));
    HOST::fault_clear();

    // No element at (1, 1) has sub-location 60.
    r = run({"fit_rpt_block_icd_ports", "-x", "1", "-y", "1", "-z", "60"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines, (V{found, "Failed to find block at (1,1,60)"}));
}

// ---- fit_rpt_sectors ----------------------------------------------------------------

// Interior columns: LAB, MLAB, DSP, LAB, LAB, RAM; four LABs in every
// interior row that no empty area cuts.
HOST::DEV_TEST_DEVICE_SPEC sector_spec(const char* name, int ny, std::vector<HOST::DEV_TEST_DEVICE_SPEC::AREA> empty)
{
    HOST::DEV_TEST_DEVICE_SPEC s;
    s.name = name;
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 8;
    s.ny = ny;
    s.columns = "LMDLLR";
    s.empty_areas = std::move(empty);
    return s;
}

// The lines up to the seam, the same on the three parts: at row 3 the DSP
// column holds no block's origin (its blocks start at rows 1 and 5), the
// RAM column does.
V column_lines()
{
    return {"0 : IO_PAD", "1 : LAB", "2 : LAB", "4 : LAB", "5 : LAB", "6 : RAM_BLOCK", "7 : IO_PAD", "1,1,1,1,1,1,1,1,",
            "Sniffed Zipper at -1"};
}

TEST_F(Inspection, SectorsEndAtTheFirstRegionWhoseMiddleRowIsFullest)
{
    open_project(HOST::dev_test_device(sector_spec("TEST_SECTORS_ONE", 8, {})));
    const CALL r = run({"fit_rpt_sectors"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "");
    V want = {"Region [0] : (0,0) -> (7,7)"};
    const V cols = column_lines();
    want.insert(want.end(), cols.begin(), cols.end());
    // The region's middle row: 0 + 7 / 2 + 7 % 2.
    want.push_back("Sniffed maximal LAB row at 4 with 4 LABs");
    EXPECT_EQ(r.lines, want);
}

TEST_F(Inspection, SectorsSkipARegionWhoseMiddleRowIsNotFullest)
{
    // Two sector rows (0..12, 13..25); the first one's middle row 6 loses a LAB.
    open_project(HOST::dev_test_device(sector_spec("TEST_SECTORS_TWO", 26, {{1, 6, 1, 6}})));
    const CALL r = run({"fit_rpt_sectors"});
    EXPECT_EQ(r.status, TCL_OK);
    V want = {"Region [0] : (0,0) -> (7,12)", "Region [1] : (0,13) -> (7,25)"};
    const V cols = column_lines();
    want.insert(want.end(), cols.begin(), cols.end());
    want.push_back("Sniffed maximal LAB row at 19 with 4 LABs");
    EXPECT_EQ(r.lines, want);
}

TEST_F(Inspection, SectorsFallBackToTheMiddleOfTheFirstLongestRunOfFullestRows)
{
    // Rows 1..7; row 4, the region's middle row, loses a LAB: the runs 1..3
    // and 5..7 are equally long and the first one wins.
    open_project(HOST::dev_test_device(sector_spec("TEST_SECTORS_RUNS", 9, {{4, 4, 4, 4}})));
    const CALL r = run({"fit_rpt_sectors"});
    EXPECT_EQ(r.status, TCL_OK);
    V want = {"Region [0] : (0,0) -> (7,8)"};
    const V cols = column_lines();
    want.insert(want.end(), cols.begin(), cols.end());
    want.push_back("Sniffed (#2) maximal LAB row at 2 with 4 LABs");
    EXPECT_EQ(r.lines, want);
}

TEST_F(Inspection, CommandsThatReadTheDieSayWhenNoDeviceIsLoaded)
{
    open();
    DMGR_UTILITY::clear_current_device();
    for (const V& call : {V{"fit_rpt_sectors"}, V{"fit_rpt_gid", "-gid", "12"}, V{"fit_rpt_blocks", "-x", "1", "-y", "1"}}) {
        SCOPED_TRACE(call[0]);
        const CALL r = run(call);
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, call[0] + ": no device is loaded");
        EXPECT_TRUE(r.lines.empty());
    }
}

} // namespace

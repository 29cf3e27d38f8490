// The inspection commands of tesk_dev_utils_tcl through Tcl: the frame
// every command runs (no project, help, the commands still to come), the
// placement request echo, the GID and block queries, the routing elements
// at a point, a block's inter-block ports and the sector report. Expected
// lines follow the commands' formats; the device values in them come from
// the die, read apart from the commands (locations, names, lookups by
// kind and index, the generator's tile tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dygr/dygr_impl.h"
#include "dygr_die_info.h"
#include "h/tesk_dev_utils.h"
#include "pti_dem.h"
#include "tdb_delay_model.h"
#include "cdb/cdb_design_file.h"
#include "fit2/fit2_test_project.h"
#include "ktcl.h"
#include "tesk/tesk_dev_utils_fixture.h"
#include "tesk/tesk_search_support.h"

namespace {

using TESK_TEST::CALL;
using TESK_TEST::COMMAND;
using TESK_TEST::run;
using V = std::vector<std::string>;

// The text is compared as a whole twice, once as the interpreter's result and once inside the
// journal line of the error call. A change of wording in the command has to be made here too, or
// every guarded command fails the test below.
const char* const NO_PROJECT = "ERROR: No project is currently open. Open an existing project or create a new project.";

// 16x13: IO ring; interior columns x = 1..14 with an MLAB at 3, a DSP at
// 6 and a RAM at 10; one sector.
HOST::DEV_TEST_DEVICE_DESC inspect_desc()
{
    // Starts from the descriptor's defaults, so this die has no empty areas named here. The sector
    // tests further down fill in that field as well.
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_INSPECT";
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 16;
    s.ny = 13;
    // Character i describes column x = i + 1, because x = 0 is the ring. So M at index 2 lands on
    // x = 3, D at index 5 on x = 6 and R at index 9 on x = 10. The 14 characters match nx - 2 = 16
    // - 2.
    s.columns = "LLMLLDLLLRLLLL";
    return s;
}

// Looks the device up on each call and keeps no pointer, so a test that opens a second project on
// another part reads the new die at once. A device must be current: call it, route() and place()
// only after a project is open.
const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }
const DYGR_ROUTE_INFO* route() { return die()->get_route_info(); }
const DYGR_PLACE_INFO* place() { return die()->get_place_info(); }
// GIDs are formatted as unsigned decimals, the form the commands take and print. A routing GID
// with the top bit set therefore reads 2147483648 and not a negative number.
std::string u(uint32_t v) { return std::to_string(v); }

// SetUp of the base creates the interpreter and loads the package but opens no project. That lets
// the frame tests run without one; every other test has to call open() itself before it touches
// die(), route() or place().
class Inspection : public TESK_TEST::INSPECTION_TEST {
protected:
    void open() { open_project(HOST::dev_test_device(inspect_desc())); }
};

// ---- the frame ------------------------------------------------------------------

TEST_F(Inspection, WithoutAProjectTheGuardedCommandsFailBeforeAnyOptionIsRead)
{
    // These three words run without a project and have their own test next. The others must all be
    // refused, so a new command that needs no project has to be added here.
    const std::set<std::string> exempt = {"fit_get_netlist_cookie", "fit_dump_atom_netlist", "fit_report_routing_delays"};
    int guarded = 0;
    for (const COMMAND* c : TESK_TEST::inspection_commands()) {
        if (exempt.count(c->word)) continue;
        SCOPED_TRACE(c->word);
        ++guarded;
        // The journal is compared as an exact list for each command, so entries left by the
        // command before would make the next comparison fail.
        HOST::journal_clear();
        // Every value is "v": a GID or number read from it would fail otherwise.
        // fit_debug needs a project on its routing-delay path only.
        const CALL r = run(c->word == std::string("fit_debug") ? V{"fit_debug", "-rt_summary", "v"} : TESK_TEST::minimal_call(*c));
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, NO_PROJECT);
        EXPECT_TRUE(r.lines.empty());
        // The two expected entries fix the order: ask for the project, then report. The device
        // lookup is in the filter although it is not expected, so a command that reads the device
        // before the guard adds a third entry and fails.
        EXPECT_EQ(HOST::journal_filtered({"YHD_ROOT::is_project_open", "ktcl_error_msg_impl", "DMGR_UTILITY::get_current_device"}),
                  (V{"YHD_ROOT::is_project_open()", std::string("ktcl_error_msg_impl(") + NO_PROJECT + ")"}));
    }
    // Keeps the loop from passing on an empty or shortened command list: 21 inspection commands
    // less the 3 exempt ones leave 18.
    EXPECT_EQ(guarded, 18);
}

// Success is not the point for all of these calls: the routing delay report still fails, but with
// its own message about the device. What they share is that the project question is never asked.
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
        // No device is current either: nothing to report on.
        {{"fit_report_routing_delays", "-output_file", "r.csv", "-speedgrade", "6"}, TCL_ERROR, "Need to load a device"},
        // fit_debug asks for a project only on its routing-delay path.
        {{"fit_debug", "-device", "VN1M"}, TCL_OK, ""},
        {{"fit_debug", "-td_summary"}, TCL_OK, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.call[0]);
        // Cleared for each case, so that an empty filtered journal speaks for this call alone.
        HOST::journal_clear();
        const CALL r = run(c.call);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.result, c.result);
        // Shows that the command did not ask at all, which the status alone could not tell from a
        // command that asked and went on regardless.
        EXPECT_TRUE(HOST::journal_filtered({"YHD_ROOT::is_project_open"}).empty());
    }
}

// Runs with no project open, so a handler that carried on after printing help would reach the
// project guard. That would show both as an error status and as a journal entry.
TEST_F(Inspection, HelpIsTheParsersAnswerAndNothingElseHappens)
{
    for (const COMMAND* c : TESK_TEST::inspection_commands()) {
        SCOPED_TRACE(c->word);
        HOST::journal_clear();
        const CALL r = run({c->word, "-help"});
        EXPECT_EQ(r.status, TCL_OK);
        // Position 0 means the result begins with the usage line; what follows it is left open,
        // because it differs from command to command.
        EXPECT_EQ(r.result.find(std::string("usage: ") + c->word), 0u) << r.result;
        // Outside the shell nobody sees a result: the usage is printed once.
        EXPECT_EQ(r.lines, TESK_TEST::lines_of(r.result));
        const std::vector<std::string> journal = HOST::journal_lines();
        // rfind with start 0 can match only at the beginning of the line, so it is a prefix test.
        // Journal entries from other classes are allowed, since parsing the options may leave some
        // of its own.
        EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [](const std::string& l) {
            return l.rfind("YHD_ROOT::", 0) == 0 || l.rfind("YCU_FRAMEWORK::", 0) == 0 || l.rfind("DMGR_UTILITY::", 0) == 0;
        })) << "the handler went on after the help";
    }
}

// The set and the command table must name the same words. A registered command missing from the
// set raises the waiting count and must then give the fixed answer; a set entry that is registered
// nowhere makes the two sizes differ.
TEST_F(Inspection, WithAProjectNoCommandIsStillToCome)
{
    open();
    const std::set<std::string> built = {"fit_get_netlist_cookie", "fit_dump_atom_netlist", "fit_rpt_gid", "fit_rpt_block",
                                         "fit_rpt_blocks", "fit_rpt_route_nodes", "fit_rpt_block_icd_ports",
                                         "fit_place_atom", "fit_rpt_sectors", "fit_rpt_summary", "fit_rpt_opt_dly",
                                         "fit_rpt_opt_dly_path", "fit_rpt_connectivity", "fit_rpt_dem_dly",
                                         "fit_rpt_dem_cmp", "fit_report_routing_delays",
                                         "fit_find_gid", "fit_find_node_loc", "fit_debug",
                                         "fit_rpt_portmap", "fit_rpt_bcm_atoms"};
    int waiting = 0;
    for (const COMMAND* c : TESK_TEST::inspection_commands()) {
        if (built.count(c->word)) continue;
        SCOPED_TRACE(c->word);
        ++waiting;
        const CALL r = run(TESK_TEST::minimal_call(*c));
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, std::string(c->word) + ": not available in this build");
    }
    // Zero means that each registered word was found in the set. The size check after it covers
    // the other direction: one surplus name would give 22 against 21.
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(built.size(), TESK_TEST::inspection_commands().size());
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
    // Two kinds of refusal are kept apart. A number that is no block is echoed and explained on
    // standard output with an empty result, while a text that is no number prints nothing and
    // leaves its reason in the result. 4294967308 is 4294967296 + 12, so it wraps to 12, but the
    // 30-digit text is refused and not wrapped.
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
    // Asserted, not just expected: the name, the fanouts and every case below are built from this
    // GID and would mean nothing without it.
    ASSERT_NE(out, DEV_ILLEGAL_GLOBAL_ID);
    const std::string name = "LAB_RE_X1_Y1_N0_I94";
    ASSERT_EQ(route()->get_gid_name(out), name);
    std::string fanouts;
    // Joined with single blanks in the order the graph returns them. The command's result is
    // compared as one string, so it must keep that order too.
    for (uint32_t f : route()->get_fanout_gids(out)) fanouts += (fanouts.empty() ? "" : " ") + u(f);
    ASSERT_FALSE(fanouts.empty());

    struct CASE {
        V flags;
        const char* branch;
        std::string result;
        V lines;
    };
    const std::string alt = name + " alt_name:'" + die()->get_alternative_gid_name(out) + "'";
    // Each case drops the flag that won the case before, which gives the order tlpname, name,
    // mux_loc, type, dnhill, print. From the second case on -dnhill is written first and still
    // loses, so the place on the command line cannot be what decides.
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
    // Both GIDs are tried with no flag and with all five. The result stays empty each time,
    // although a flag such as -name fills it for a routing element.
    for (const V& flags : {V{}, V{"-tlpname", "-name", "-mux_loc", "-type", "-dnhill"}}) {
        V call = {"fit_rpt_gid", "-gid", "4294967295"};
        call.insert(call.end(), flags.begin(), flags.end());
        CALL r = run(call);
        EXPECT_EQ(r.status, TCL_OK);
        EXPECT_EQ(r.lines, V{"Gid 4294967295 is illegal."});
        EXPECT_EQ(r.result, "");
        // Slot 2 is the GID value, after the command word and -gid. Only that slot changes, so the
        // second call carries the same flags as the first.
        call[2] = u(lab);
        r = run(call);
        EXPECT_EQ(r.status, TCL_OK);
        // Guards the two index accesses that follow: a shorter output ends the test here and does
        // not read past the vector.
        ASSERT_GE(r.lines.size(), 2u);
        EXPECT_EQ(r.lines[0], "Gid " + u(lab) + " represents a PLACE_BLOCK");
        EXPECT_EQ(r.lines[1].find("  LAB_X1_Y1_N0 level 0 "), 0u) << r.lines[1];
        EXPECT_EQ(r.result, "");
    }
}

// Separates three ways of having nothing to say: an element without a top-level port answers NULL,
// one without fanouts gives an empty result, and a GID with no element behind it depends on the
// flag.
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
    // Confirms the precondition on the graph itself, so the empty result below can only mean no
    // fanouts and not a lookup of the wrong element.
    ASSERT_TRUE(route()->get_fanout_gids(input).empty());
    r = run({"fit_rpt_gid", "-gid", u(input), "-dnhill"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.result, "");

    // A routing GID past the die's elements.
    const uint32_t none = DEV_ROUTING_GID_BIT | (route()->get_num_elements() + 5);
    // On failure the same sentence is expected twice, as the result and as a printed line.
    const std::string missing = "Gid " + u(none) + " has no routing element";
    struct CASE {
        const char* flag;
        int status;
        std::string result;
        V lines;
    };
    // Only the mux location and the type need an element to answer and so fail. The other branches
    // succeed with empty data; the name branch still adds its fixed part, which is why its result
    // starts with a blank where the name would stand.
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
        // A null flag stands for the plain call and must not reach push_back, where a string would
        // be built from a null pointer.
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

// Unlike the placement command, which returns an error for the same GIDs, the report prints its
// complaint and returns TCL_OK. Scripts can tell the difference only by the printed lines.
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
    // An FF site inside the LAB, so it sits at level 1 and is reported with the LAB as its parent.
    // It has no sub-blocks of its own; the command says so with an ERROR line and still succeeds.
    const uint32_t site = place()->get_gid_of_type(DEV_ELEMENT_FF, 1, 1, 1);
    const CALL r = run({"fit_rpt_block", "-gid", u(site)});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines, (V{"tesk_rpt_block " + u(site),
                          "  FF_X1_Y1_N1 level 1 blkTypName FF Composite? N BlcHandled? Y #BlcReTyps 0 #SubBlks 0 #PortInfos 0",
                          "    Blk is Sub-Blk of LAB_X1_Y1_N0 #subBlks 0", "ERROR: too few sub-blocks"}));
    // A lone dash is taken as the value of -gid and not as another option, so the complaint comes
    // from the number conversion.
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
    // Each of the 61 elements closes its report with the GID of its top-level block, and the LAB
    // names itself there: 60 sites + 1 LAB = 61 equal lines.
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), top), 61);
    EXPECT_EQ(r.result, "");

    // Sub-location 3: the second LUT site only.
    r = run({"fit_rpt_blocks", "-x", "1", "-y", "1", "-z", "3"});
    EXPECT_EQ(r.status, TCL_OK);
    // The first line counts all elements at the point even though -z keeps only one of them, so
    // the number found is not the number of reports that follow.
    EXPECT_EQ(r.lines, (V{"Found 61 blocks at (1,1)",
                          "  LCELL_COMB_X1_Y1_N3 level 1 blkTypName LCELL_COMB Composite? N BlcHandled? Y #BlcReTyps 0 "
                          "#SubBlks 0 #PortInfos 0",
                          "    Blk is Sub-Blk of LAB_X1_Y1_N0 #subBlks 0", "ERROR: too few sub-blocks", top}));

    // Sub-location 0: the LAB itself (a top-level block with its sub-blocks),
    // then its first LUT site.
    r = run({"fit_rpt_blocks", "-x", "1", "-y", "1", "-z", "0"});
    EXPECT_EQ(r.status, TCL_OK);
    // Heading, LAB line, 60 sub-block lines, the LAB's closing line, three lines for the LUT site
    // and its closing line: 67 in all. Sub-block i is therefore at index 2 + i, which puts the
    // last one at 61, the closing line at 62 and the site at 63.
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
    // An interior point far enough from the ring for a wire of length 4 to end here from the right
    // or from the top of its span. The literal coordinates in the calls and names below must
    // change together with these.
    const int x = 6, y = 5;
    // The die's own tables: each tile holds the wires whose low end lies in
    // it and its pins; a LEFT or DOWN wire is driven from its high end.
    const DYGR_DIE_IMPL& d = *die()->impl();
    std::vector<uint32_t> own, mux;
    // Walks the whole graph in index order and sorts each element into the two lists. The
    // command's results are compared as text, so its GIDs must come in this same ascending order.
    for (uint32_t n = 0; n < d.graph.get_num_elements(); ++n) {
        const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(n);
        const DYGR_ROUTE_ELEMENT* e = d.graph.get_dygr_route_element(n);
        // The direction is held in the upper bits of the field, so it is shifted down by four
        // before it is compared with the DEV_DIRECTION values.
        const int dir = t.direction >> 4;
        // The stored point is the low end of the wire, so the driving end of a LEFT wire is its
        // low x plus its length. For H4_X2_Y5 that is 2 + 4 = 6; V4_X6_Y1 running DOWN gives 1 + 4
        // = 5 in the same way.
        const int mx = e->m_x + (dir == DEV_DIRECTION_LEFT ? t.length : 0);
        const int my = e->m_y + (dir == DEV_DIRECTION_DOWN ? t.length : 0);
        // The loop index lacks the routing bit that the commands print, so it is added here. An
        // element can enter both lists, as the RIGHT wire that starts at this point does.
        if (e->m_x == x && e->m_y == y) own.push_back(n | DEV_ROUTING_GID_BIT);
        if (mx == x && my == y) mux.push_back(n | DEV_ROUTING_GID_BIT);
    }
    const int ti = d.tile_index(x, y);
    // The tile table stores the first position of each tile, so the difference of two neighbours
    // is the number of elements in the tile. Agreement with the list above shows that the stored
    // point really is the tile the element belongs to.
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
    // Guards the test's own lists before they are used as expected values: the LEFT and DOWN wires
    // must show up only by mux point, the RIGHT wire by both.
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
    // The sizes must agree before lines are matched to GIDs by index; the loop and the lookup of
    // the LEFT wire both depend on it.
    ASSERT_EQ(r.lines.size(), mux.size());
    for (std::size_t i = 0; i < mux.size(); ++i)
        EXPECT_EQ(r.lines[i].find("RtElem " + u(mux[i]) + " " + route()->get_gid_name(mux[i]) + " L"), 0u) << r.lines[i];
    // The position in the list is also the line number of the detail output. The line shows (6,5),
    // the driving end, although the name carries the low end X2.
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
        // Port k of 0..39 has element index 94 + k; from 20 on the name changes to the second
        // group and counts from 0 again. So k = 23 is laboutb[3] with index 117.
        const uint32_t g = route()->get_gid(DEV_ELEMENT_LAB_RE, 1, 1, 0, 94 + k);
        const std::string port = k < 20 ? "laboutt[" + std::to_string(k) + "]" : "laboutb[" + std::to_string(k - 20) + "]";
        return "  OUT " + port + " " + u(g) + " LAB_RE_X1_Y1_N0_I" + std::to_string(94 + k);
    };
    auto in_line = [](int i) {
        // Inputs run through the six letters of one logic module before the next module starts.
        // Index 8 gives 8 % 6 = 2, which is c0, and 8 / 6 = 1, so its port is leimc0[1].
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
    // Built in full and in order, because the comparison is exact: heading, block, 40 outputs, 60
    // logic inputs, 2 clocks, then the site that shares sub-location 0.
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
    // The filter removes port lines only. Both blocks at the sub-location are still named, even if
    // neither has the port, so an unknown name gives no error.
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
    // The injected fault makes the lookup of a port that does exist come back without an element.
    // The line is still printed, with the illegal GID in decimal and INVALID in place of the
    // element name.
    r = run({"fit_rpt_block_icd_ports", "-x", "1", "-y", "1", "-z", "0", "-port", "laboutt[0]"});
    EXPECT_EQ(r.lines, (V{found, lab, "  OUT laboutt[0] 4294967295 INVALID", site}));
    // TearDown would lift the fault too, but the last call in this test has to run with the normal
    // lookup.
    HOST::fault_clear();

    // No element at (1, 1) has sub-location 60.
    r = run({"fit_rpt_block_icd_ports", "-x", "1", "-y", "1", "-z", "60"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines, (V{found, "Failed to find block at (1,1,60)"}));
}

// ---- fit_rpt_sectors ----------------------------------------------------------------

// Interior columns: LAB, MLAB, DSP, LAB, LAB, RAM; four LABs in every
// interior row that no empty area cuts.
HOST::DEV_TEST_DEVICE_DESC sector_desc(const char* name, int ny, std::vector<HOST::DEV_TEST_DEVICE_DESC::AREA> empty)
{
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = name;
    s.family = DEV_FAMILY_VINTREL;
    s.nx = 8;
    s.ny = ny;
    // Six characters for x = 1..6, that is nx - 2. The LABs at x = 1, 4 and 5 and the MLAB at x =
    // 2 make the four that a full row is counted to have.
    s.columns = "LMDLLR";
    s.empty_areas = std::move(empty);
    return s;
}

// The lines up to the seam, the same on the three parts: at row 3 the DSP
// column holds no block's origin (its blocks start at rows 1 and 5), the
// RAM column does.
V column_lines()
{
    // Column 3, the DSP, is missing from the list, and the MLAB column 2 is reported as LAB. None
    // of the three descriptions changes the columns or row 3, so the tests can share these lines
    // and differ only in the regions before them and the row after them.
    return {"0 : IO_PAD", "1 : LAB", "2 : LAB", "4 : LAB", "5 : LAB", "6 : RAM_BLOCK", "7 : IO_PAD", "1,1,1,1,1,1,1,1,",
            "Sniffed Zipper at -1"};
}

// The simple case: 3 + 1 gives row 4, nothing is cut from it, and the first region already
// supplies the answer.
TEST_F(Inspection, SectorsEndAtTheFirstRegionWhoseMiddleRowIsFullest)
{
    open_project(HOST::dev_test_device(sector_desc("TEST_SECTORS_ONE", 8, {})));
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

// Region 0 has middle row 0 + 12 / 2 + 0 = 6, where the empty area at column 1 leaves three LABs
// of four. Region 1 starts at 13 and spans 12 as well, so its middle is 13 + 6 = 19, which is
// full.
TEST_F(Inspection, SectorsSkipARegionWhoseMiddleRowIsNotFullest)
{
    // Two sector rows (0..12, 13..25); the first one's middle row 6 loses a LAB.
    open_project(HOST::dev_test_device(sector_desc("TEST_SECTORS_TWO", 26, {{1, 6, 1, 6}})));
    const CALL r = run({"fit_rpt_sectors"});
    EXPECT_EQ(r.status, TCL_OK);
    V want = {"Region [0] : (0,0) -> (7,12)", "Region [1] : (0,13) -> (7,25)"};
    const V cols = column_lines();
    want.insert(want.end(), cols.begin(), cols.end());
    want.push_back("Sniffed maximal LAB row at 19 with 4 LABs");
    EXPECT_EQ(r.lines, want);
}

// The only region has middle row 0 + 8 / 2 + 0 = 4, which has lost the LAB at column 4, so no
// region qualifies. Rows 1 to 3 then give row 2; had the later run won, the answer would be 6. The
// "(#2)" in the line tells this path from the regular one.
TEST_F(Inspection, SectorsFallBackToTheMiddleOfTheFirstLongestRunOfFullestRows)
{
    // Rows 1..7; row 4, the region's middle row, loses a LAB: the runs 1..3
    // and 5..7 are equally long and the first one wins.
    open_project(HOST::dev_test_device(sector_desc("TEST_SECTORS_RUNS", 9, {{4, 4, 4, 4}})));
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
    // Only the device is cleared; the project stays open. The commands therefore get past the
    // project guard and reach the second check, which puts the command's own name in front of the
    // message.
    DMGR_UTILITY::clear_current_device();
    for (const V& call : {V{"fit_rpt_sectors"}, V{"fit_rpt_gid", "-gid", "12"}, V{"fit_rpt_blocks", "-x", "1", "-y", "1"}}) {
        SCOPED_TRACE(call[0]);
        const CALL r = run(call);
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, call[0] + ": no device is loaded");
        EXPECT_TRUE(r.lines.empty());
    }
}

// ---- best-delay search, paths, connectivity -------------------------------------------

// The lines a command prints once, when it builds the search object.
bool construction_line(const std::string& l)
{
    // Only the building messages are matched. The line about binding to another die is not among
    // them, so it stays visible to comparisons that drop these.
    return l == "Building PTI_ROUTING_ANNOTATOR..." || l == "TESK_OPTDLY ready" || l == "Skipping PTI_ROUTING_ANNOTATOR. NTD mode";
}
// Whether a call prints the building lines depends on what ran before it in the same test.
// Dropping them lets the expected list be the same for a first and a later call.
V without_construction(const V& lines)
{
    V out;
    for (const std::string& l : lines)
        if (!construction_line(l)) out.push_back(l);
    return out;
}
// Uses the default stream format, six significant digits. Expected numbers have to pass through it
// to match printed text exactly; numbers read back from the output need a tolerance instead.
template <class T> std::string txt(T v)
{
    std::ostringstream os;
    os << v;
    return os.str();
}
// k counts the 40 LAB outputs, with the same offset 94 as in the port test. The location must hold
// a LAB of the current die for the GID to be usable.
uint32_t lab_out(int x, int y, int k) { return route()->get_gid(DEV_ELEMENT_LAB_RE, x, y, 0, 94 + k); }
// The wording comes from the utility's own helper, so tests built on it check which element is
// listed and in what order, not how its details are phrased.
std::string details(uint32_t g) { return TESK_UTILS::getGidDetails(route(), g); }
// A driver delay in seconds as the commands print it.
std::string driver_text(uint32_t g, bool fall)
{
    // The die gives picoseconds and the commands print seconds. The product is kept in float,
    // because the text is compared digit by digit and another precision could round differently.
    const DYGR_DELAY d = route()->get_element_type_driver_delay(route()->get_dev_element_from_gid(g));
    return txt((fall ? d.max_fall : d.max_rise) * 1.0e-12f);
}

TEST_F(Inspection, OptDlyListsTheEndPointsOfTheWindowAndThePathCommandAnswersTheirDelay)
{
    open();
    const uint32_t begin = lab_out(7, 6, 3);
    const CALL r = run({"fit_rpt_opt_dly", "-begid", u(begin), "-wx", "2", "-wy", "2", "-print"});
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    EXPECT_EQ(r.result, "");
    // A search written for the tests, apart from the command. It gives the expected end points
    // with their delays in seconds, so the command is not measured against itself.
    const std::map<uint32_t, double> want = TESK_TEST::reference_search(route(), begin, 2, 2, false);
    // Five lines before the list and one after it, hence 6 plus the number of end points. The
    // slices and indexes below rely on this minimum.
    ASSERT_GE(r.lines.size(), 6u + want.size());
    // With the begin element at (7,6) and a half width of 2 in both directions, the window runs
    // from (7 - 2, 6 - 2) = (5,4) to (9,8).
    EXPECT_EQ(V(r.lines.begin(), r.lines.begin() + 5),
              (V{"Building PTI_ROUTING_ANNOTATOR...", "TESK_OPTDLY ready",
                 "Start from " + route()->get_gid_name(begin) + " (7,6) Bbox (5,4 -> (9,8)",
                 "startDly wiredly: 0,0 childdly: " + driver_text(begin, false) + "," + driver_text(begin, true),
                 "tesk_rpt_opt_dly from " + details(begin)}));
    EXPECT_EQ(r.lines.back(), "tesk_rpt_opt_dly found " + std::to_string(want.size()) +
                                  " reachable leims. Use rpt_opt_dly_path to get path+delay");
    // "  [rise,fall]  <id> <details>" for each end point.
    uint32_t last = 0;
    double last_rise = 0;
    // Starts behind the five opening lines and stops one short of the end, which leaves out the
    // closing count.
    for (std::size_t i = 5; i + 1 < r.lines.size(); ++i) {
        const std::string& l = r.lines[i];
        ASSERT_EQ(l.substr(0, 3), "  [") << l;
        // The bracket holds the two delays. After it come two blanks, so close + 3 is where the id
        // starts, and the rest of the line must be exactly the id and its details.
        const std::size_t close = l.find("] ");
        std::istringstream in(l.substr(3, close - 3));
        double rise = 0, fall = 0;
        char comma = 0;
        in >> rise >> comma >> fall;
        uint32_t id = 0;
        std::istringstream(l.substr(close + 3)) >> id;
        // Also protects the lookup that follows: at() would throw for an id the reference search
        // did not reach.
        ASSERT_TRUE(want.count(id)) << l;
        // The tolerance is relative. Six printed digits can be off by at most 5 parts in a
        // million, which stays inside 1e-5.
        EXPECT_NEAR(rise, want.at(id), 1e-5 * want.at(id));
        EXPECT_EQ(l.substr(close + 3), u(id) + " " + details(id));
        // The last end point is kept for the path command, which answers from the search just made
        // and must report the same delay for it.
        last = id;
        last_rise = rise;
    }

    // The path to the last end point: begin element first, its delays the result.
    const CALL p = run({"fit_rpt_opt_dly_path", "-endid", u(last)});
    ASSERT_EQ(p.status, TCL_OK);
    ASSERT_GE(p.lines.size(), 3u);
    EXPECT_EQ(p.lines.front(), "tesk_rpt_opt_dly_path to " + u(last));
    // Only the tail of the line is matched, since the delays in the bracket are not predicted for
    // the steps along the path.
    EXPECT_NE(p.lines[1].find("]  " + u(begin) + " " + details(begin)), std::string::npos) << p.lines[1];
    EXPECT_NE(p.lines.back().find("]  " + u(last) + " " + details(last)), std::string::npos) << p.lines.back();
    std::istringstream res(p.result);
    double rise = 0, fall = 0;
    res >> rise >> fall;
    EXPECT_NEAR(rise, last_rise, 1e-5 * last_rise);
    EXPECT_GT(fall, 0.0);
    EXPECT_LE(fall, rise);

    // The begin element itself: one entry holding its driver delay.
    const CALL b = run({"fit_rpt_opt_dly_path", "-endid", u(begin)});
    EXPECT_EQ(b.lines.size(), 2u);
    // stod stops at the blank after the first number, so this compares the rise delay only. The
    // heading and one entry make up the two lines checked above.
    EXPECT_NEAR(std::stod(b.result), std::stod(driver_text(begin, false)), 1e-15);
}

TEST_F(Inspection, OptDlyPathWithoutAStoredPathPrintsWhyAndSetsNoResult)
{
    open();
    const uint32_t begin = lab_out(7, 6, 3);
    // The window of 1 around (7,6) covers x 6..8 and y 5..7, so the LAB output at (1,1) is certain
    // to lie outside it.
    ASSERT_EQ(run({"fit_rpt_opt_dly", "-begid", u(begin), "-wx", "1", "-wy", "1"}).status, TCL_OK);
    // Far outside the window; an index past the die's elements.
    const uint32_t far = lab_out(1, 1, 0), past = DEV_ROUTING_GID_BIT | route()->get_num_elements();
    // The same element without its routing bit. Both forms lead to the same graph node, but the
    // message repeats the number as it was given. The index equal to the element count is the
    // first one out of range and gets a different reason from a node that was merely not reached.
    const uint32_t idx = far & DEV_GID_INDEX_MASK;
    for (const auto& [endid, why] : std::vector<std::pair<uint32_t, std::string>>{
             {far, "ERROR: Route-graph node " + std::to_string(idx) + " for node " + u(far) + " not popped"},
             {idx, "ERROR: Route-graph node " + std::to_string(idx) + " for node " + u(idx) + " not popped"},
             {past, "ERROR: Route-graph node " + std::to_string(past & DEV_GID_INDEX_MASK) + " for node " + u(past) +
                        " not in expdata"}}) {
        const CALL r = run({"fit_rpt_opt_dly_path", "-endid", u(endid)});
        // A missing path is no Tcl error. A script has to look at the empty result, because the
        // status does not tell.
        EXPECT_EQ(r.status, TCL_OK);
        EXPECT_EQ(r.result, "");
        EXPECT_EQ(r.lines, (V{"tesk_rpt_opt_dly_path to " + u(endid), why, "ERROR: failed to find stored-path"}));
    }
    const CALL x = run({"fit_rpt_opt_dly_path", "-endid", u(far), "-dy", "1"});
    EXPECT_EQ(without_construction(x.lines).back(), "ERROR: failed to find stored-path");
    EXPECT_EQ(x.result, "");
}

TEST_F(Inspection, OptDlyRefusesAGidWithoutARoutingElement)
{
    open();
    // 12 is a valid number but names no routing element, so it fails later than x12, which never
    // gets past the conversion. Both commands must give the same text for each GID.
    for (const auto& [gid, error] : std::vector<std::pair<std::string, std::string>>{
             {"12", "no routing element for gid 12"},
             {"4294967295", "no routing element for gid 4294967295"},
             {"x12", "invalid GID 'x12'"}}) {
        const CALL r = run({"fit_rpt_opt_dly", "-begid", gid, "-wx", "1", "-wy", "1"});
        EXPECT_EQ(r.status, TCL_ERROR);
        EXPECT_EQ(r.result, error);
        const CALL c = run({"fit_rpt_connectivity", "-gid", gid, "-levels", "2"});
        EXPECT_EQ(c.status, TCL_ERROR);
        EXPECT_EQ(c.result, error);
    }
}

// The delay text of one connectivity edge, from the die's delays.
std::string edge_delays(uint32_t from, uint32_t to)
{
    // The wire's share is the whole delay of the driving element less its driver part: 150 ps in
    // all with a 40 ps driver leaves 110 ps. The second group is the driver delay of the element
    // being driven, so the order of the two arguments matters.
    const DEV_ELEMENT_ENUM f = route()->get_dev_element_from_gid(from), t = route()->get_dev_element_from_gid(to);
    const DYGR_DELAY all = route()->get_element_type_delay(f), drv = route()->get_element_type_driver_delay(f);
    const DYGR_DELAY child = route()->get_element_type_driver_delay(t);
    // Two notations alternate in the text: rise values are printed in seconds, fall values as
    // whole picoseconds. 110 ps reads 1.1e-10 as a rise and 110 as a fall.
    auto s = [](float ps) { return ps * 1.0e-12f; };
    auto p = [](float ps) { return txt(static_cast<int>(std::lround(ps))); };
    return " WireDly (" + txt(s(all.max_rise - drv.max_rise)) + "," + p(all.max_fall - drv.max_fall) + "," +
           txt(s(all.min_rise - drv.min_rise)) + "," + p(all.min_fall - drv.min_fall) + ")  CdDly (" + txt(s(child.max_rise)) +
           "," + p(child.max_fall) + "," + txt(s(child.min_rise)) + "," + p(child.min_fall) + ") ";
}

TEST_F(Inspection, ConnectivityTreesByLevelDownhillAndUphillWithEdgeDelays)
{
    open();
    const uint32_t wire = route()->get_gid(DEV_ELEMENT_H4, 5, 6, 0, 0);
    ASSERT_NE(wire, DEV_ILLEGAL_GLOBAL_ID);
    const std::vector<uint32_t> outs = route()->get_fanout_gids(wire), ins = route()->get_fanin_gids(wire);
    ASSERT_FALSE(outs.empty());
    ASSERT_FALSE(ins.empty());

    // Depth 0 prints no tree. The call is also the first of this test and carries -delay, so the
    // search object is built with its annotator; the next test shows that one built without -delay
    // has no edge delays to give.
    EXPECT_TRUE(without_construction(run({"fit_rpt_connectivity", "-gid", u(wire), "-levels", "0", "-delay"}).lines).empty());

    // Level 1: the root and its fanouts; pins have no wire class.
    V want = {"Level 1 " + details(wire)};
    // One line for each fanout in graph order. An element with a negative wire class has no delay
    // group, and a fixed phrase takes its place.
    for (uint32_t f : outs)
        want.push_back("  " + u(f) + " " + details(f) +
                       (route()->get_wire_class(f) < 0 ? std::string(" Child wireclass is illegal") : edge_delays(wire, f)));
    const CALL one = run({"fit_rpt_connectivity", "-gid", u(wire), "-levels", "1", "-delay", "-downhill"});
    EXPECT_EQ(one.status, TCL_OK);
    EXPECT_EQ(without_construction(one.lines), want);

    // Level 2 lists each fanout's own tree in queue order.
    const V two = run({"fit_rpt_connectivity", "-gid", u(wire), "-levels", "2"}).lines;
    // Only the headings of the second level are kept. Their order must follow the fanouts of the
    // root, which shows that the tree is walked level by level and not branch by branch.
    V level2;
    for (const std::string& l : two)
        if (l.rfind("Level 2 ", 0) == 0) level2.push_back(l);
    V want2;
    for (uint32_t f : outs) want2.push_back("Level 2 " + details(f));
    EXPECT_EQ(level2, want2);

    // Uphill, also when both directions are asked: -uphill alone only.
    V up = {"Level 1 " + details(wire)};
    // Going uphill the fanin drives the wire, so it is passed as the first argument and its own
    // delay is the one split up.
    for (uint32_t f : ins)
        up.push_back("  " + u(f) + " " + details(f) +
                     (route()->get_wire_class(f) < 0 ? std::string(" Child wireclass is illegal") : edge_delays(f, wire)));
    EXPECT_EQ(without_construction(run({"fit_rpt_connectivity", "-gid", u(wire), "-levels", "1", "-delay", "-uphill"}).lines), up);
    // With both flags the expected list is the downhill one, so -uphill has an effect only when it
    // stands alone.
    EXPECT_EQ(without_construction(run({"fit_rpt_connectivity", "-gid", u(wire), "-levels", "1", "-delay", "-uphill", "-downhill"}).lines),
              want);

    // A depth of 2^32 - 1 is no limit: a pin drives nothing, so its tree is one line.
    const uint32_t pin = route()->get_gid(DEV_ELEMENT_LEIM, 5, 6, 0, 0);
    EXPECT_EQ(without_construction(run({"fit_rpt_connectivity", "-gid", u(pin), "-levels", "4294967295"}).lines),
              (V{"Level 1 " + details(pin)}));
}

TEST_F(Inspection, AnNtdSearchObjectHasNoEdgeDelays)
{
    open();
    const uint32_t wire = route()->get_gid(DEV_ELEMENT_V4, 5, 6, 0, 1);
    // Leaving out -delay on the first call decides the mode of the object, and the second call has
    // to live with it.
    const CALL first = run({"fit_rpt_connectivity", "-gid", u(wire), "-levels", "1"});
    EXPECT_EQ(first.lines.front(), "Skipping PTI_ROUTING_ANNOTATOR. NTD mode");
    const CALL r = run({"fit_rpt_connectivity", "-gid", u(wire), "-levels", "1", "-delay"});
    // The building lines need no filter here: the object already exists, so the output is the root
    // line and one line for each fanout.
    ASSERT_EQ(r.lines.size(), 1 + route()->get_fanout_gids(wire).size());
    for (std::size_t i = 1; i < r.lines.size(); ++i)
        EXPECT_NE(r.lines[i].find(" Parent wireclass is illegal"), std::string::npos) << r.lines[i];
    // A later search of the NTD object builds the annotator for its begin delay.
    const CALL s = run({"fit_rpt_opt_dly", "-begid", u(lab_out(7, 6, 3)), "-wx", "1", "-wy", "1"});
    EXPECT_EQ(s.status, TCL_OK);
    ASSERT_GE(s.lines.size(), 2u);
    // The annotator that was skipped at first is made up for when a search needs the driver delay
    // of its begin element, so the mode of the first call does not rule out later searches.
    EXPECT_EQ(s.lines[1], "Building PTI_ROUTING_ANNOTATOR...");
}

TEST_F(Inspection, TheSearchObjectFollowsTheCurrentDieToAnotherPart)
{
    open();
    // Binds the search object to the first die. Without this call there would be no old state for
    // the second part of the test to replace.
    ASSERT_EQ(run({"fit_rpt_opt_dly", "-begid", u(lab_out(7, 6, 3)), "-wx", "2", "-wy", "2"}).status, TCL_OK);
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_INSPECT_SMALL";
    s.nx = 9;
    s.ny = 7;
    s.columns = "LLLLLLL";
    // Must come before open_project(), which builds the new environment before its reset() gives
    // up the old one. Without this line two projects would exist at the same time.
    m_project.reset();
    open_project(HOST::dev_test_device(s));
    ASSERT_EQ(route()->get_nx(), 9);
    const uint32_t begin = lab_out(4, 3, 1);
    const CALL r = run({"fit_rpt_opt_dly", "-begid", u(begin), "-wx", "2", "-wy", "2"});
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    ASSERT_GE(r.lines.size(), 4u);
    // The object is kept and bound again, so this line comes in place of the first building
    // message, and the annotator is then built anew for the new die.
    EXPECT_EQ(r.lines[0], "TESK_OPTDLY re-bound to the current die");
    EXPECT_EQ(r.lines[1], "Building PTI_ROUTING_ANNOTATOR...");
    EXPECT_EQ(r.lines[2], "Start from " + route()->get_gid_name(begin) + " (4,3) Bbox (2,1 -> (6,5)");
    EXPECT_EQ(r.lines.back(), "tesk_rpt_opt_dly found " + std::to_string(TESK_TEST::reference_search(route(), begin, 2, 2, false).size()) +
                                  " reachable leims. Use rpt_opt_dly_path to get path+delay");
}

// The same through the host's stage commands: a stage loaded on one part,
// then the project on a smaller part and its stage loaded again.
TEST(InspectionStages, ASearchAfterAStageReloadOntoAnotherPartSearchesTheNewDie)
{
    // A plain TEST has no fixture, so the helper creates the interpreter and loads the package
    // itself. It uses EXPECT because ASSERT returns without a value and cannot stand in a lambda
    // that returns one. The begin GID is looked up after the stage is loaded, as it needs that
    // stage's die.
    auto search = [](int x, int y) {
        Tcl_Interp* interp = HOST::ktcl_create_interpreter();
        EXPECT_EQ(Fitter_utilities_Init(interp), TCL_OK);
        EXPECT_EQ(ktcl_tcl_eval(interp, "create_fitter_netlist -stage plan", false), TCL_OK) << HOST::ktcl_result();
        const uint32_t begin = lab_out(x, y, 1);
        return std::make_pair(begin, run({"fit_rpt_opt_dly", "-begid", u(begin), "-wx", "2", "-wy", "2"}));
    };
    auto found = [](uint32_t begin) {
        // Runs the reference search on whichever die is current, so it must be called while the
        // project that was searched is still alive.
        return "tesk_rpt_opt_dly found " + std::to_string(TESK_TEST::reference_search(route(), begin, 2, 2, false).size()) +
               " reachable leims. Use rpt_opt_dly_path to get path+delay";
    };
    {
        // The inner block ends the life of the first project before the second is created, so the
        // two are never open together.
        HOST::FIT2_TEST_PROJECT p(HOST::FITCC_TEST_ENV::small_design, {}, DEV_FAMILY_VINTREL);
        const auto [begin, r] = search(7, 6);
        ASSERT_EQ(r.status, TCL_OK) << r.result;
        EXPECT_EQ(r.lines.back(), found(begin));
    }
    HOST::DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_INSPECT_STAGE";
    s.nx = 9;
    s.ny = 7;
    s.columns = "LLLLLLL";
    HOST::FIT2_TEST_PROJECT p(HOST::FITCC_TEST_ENV::small_design, {}, DEV_FAMILY_VINTREL, "stages", HOST::dev_test_device(s));
    const auto [begin, r] = search(4, 3);
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    // Makes sure that the stage really put the small die in place; otherwise the checks after it
    // could pass on the old one.
    ASSERT_EQ(route()->get_nx(), 9);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], "TESK_OPTDLY re-bound to the current die");
    EXPECT_EQ(r.lines[2], "Start from " + route()->get_gid_name(begin) + " (4,3) Bbox (2,1 -> (6,5)");
    EXPECT_EQ(r.lines.back(), found(begin));
}

// ---- delay-estimate checks ----------------------------------------------------------------

void dem_design(HOST::NETLIST_BUILDER& b)
{
    std::vector<CDB_ATOM_OTERM*> in;
    // The six inputs are handed over in name order, a to f, and are looked up later as consecutive
    // ports from DATAA on.
    for (const char* n : {"a", "b", "c", "d", "e", "f"}) in.push_back(b.out(b.input(n)));
    // Only entry 63 of the truth table is set, the one where all six inputs are 1, so the LUT is a
    // six-input AND. The comparison command looks for an atom of exactly this name.
    CDB_ATOM_LCELL_COMB* l = b.lut("reduce_and_0", CDB_LUTMASK::from_table(0x8000000000000000ull, 6), in);
    b.output("q", b.out(l));
}

// Uses the same die as its base, but a design that holds the atom the comparison needs. A test
// that wants the atom to be missing calls open() instead of open_dem().
class Dem : public Inspection {
protected:
    void open_dem() { m_project.reset(new HOST::FITCC_TEST_ENV(HOST::dev_test_device(inspect_desc()), dem_design, {}, false)); }
    static CDB_ATOM_ITERM* reference_term(int k)
    {
        // Searches the current design by path name. k runs from 0 to 5 and relies on the data port
        // enumerators following one another; without the atom the answer is null.
        for (CDB_ATOM_NODE* a : HOST::current_design()->netlist->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->get_string_hpath() == "reduce_and_0")
                return a->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k));
        return nullptr;
    }
    // The comparison's bins, worked out here: each top output of the LAB at
    // (x, y), the test's own search one wider than the window, the model's
    // estimate for each logic input reached within the window.
    static std::vector<unsigned> expected_bins(int x, int y, int w)
    {
        // Source z for each top output. The values come in pairs and skip every multiple of 3:
        // output k has 3 * (k / 2) + 1 + k % 2, so 0 gives 1, 2 gives 4 and 19 gives 27 + 1 + 1 =
        // 29.
        static const int z_of[20] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 25, 26, 28, 29};
        // The opening bracket belongs to each pattern, so the index follows directly behind it and
        // no mux name can match as the beginning of a longer one.
        static const std::vector<std::pair<std::string, int>> muxes = {{"leima[", 0}, {"leimb[", 1}, {"leimc0[", 2},
                                                                       {"leimd0[", 3}, {"leime[", 4}, {"leimf[", 5}};
        // Bins 0 to 199 hold whole percentages, and bin 200 collects everything from twice the
        // searched delay upwards.
        std::vector<unsigned> bins(201, 0);
        // Takes the first block at the point as the LAB, so callers must pass a point that holds
        // one. The test uses (7,6) and (8,6).
        const uint32_t lab = place()->get_block_gids_at(x, y).front();
        PTI_DEM* dem = PTI_DEM::get_instance(nullptr, 0);
        // Brings the estimator up to date before the first question; it could otherwise still hold
        // data for an earlier state of the design or die.
        if (dem->is_out_of_date()) dem->refresh();
        for (const std::string& name : route()->get_block_icd_port_names(lab, 2)) {
            if (name.find("laboutt") == std::string::npos) continue;
            const uint32_t o = route()->get_block_icd_port_gid(lab, 2, name);
            // The first 8 characters are "laboutt[", and the conversion stops at the closing
            // bracket, so laboutt[19] gives 19.
            const int z = z_of[std::stoi(name.substr(8))];
            // The search gets one more row and column on each side than the window, so that a path
            // may leave the window on its way. The next check then drops end points outside it:
            // with w = 1 the search reaches 2, but only distances up to 1 count.
            for (const auto& [g, best] : TESK_TEST::reference_search(route(), o, w + 1, w + 1, false)) {
                const DYGR_ROUTE_ELEMENT* e = route()->get_dygr_route_element(g);
                if (std::abs(x - e->get_x()) > w || std::abs(y - e->get_y()) > w) continue;
                uint16_t bt = 0;
                std::string first, port;
                if (!route()->get_block_port_info(e->get_element_enum(), e->get_index(), bt, first, port) || bt != 226) continue;
                int k = -1;
                for (const auto& [pattern, t] : muxes)
                    if (port.find(pattern) != std::string::npos) {
                        k = t;
                        break;
                    }
                if (k < 0) continue;
                // Six sites make up one logic module, so the module number in the port name times
                // 6 gives the target z; leimc0[4] becomes 24.
                const int dz = 6 * std::stoi(port.substr(port.find('[') + 1));
                CDB_ATOM_ITERM* t = reference_term(k);
                // Has to come before the estimate: it tells the model which connection is being
                // asked about.
                dem->set_connection_list({t}, true);
                PTI_DEM::IC_DELAY ic;
                if (!dem->get_ic_delay(ic, t, 0, x, y, x, y, z, e->get_x(), e->get_y(), e->get_x(), e->get_y(), dz, 0, false)) continue;
                // The slower edge of the estimate as a percentage of the searched delay: 150 ps
                // against 120 ps gives 125. The fraction is cut off when the bin is chosen, so
                // 125.9 still counts in bin 125.
                const double r = 100.0 * std::max(ic.max_rise, ic.max_fall) / static_cast<float>(best);
                ++bins[r >= 200 ? 200 : static_cast<int>(r)];
            }
        }
        return bins;
    }
    static std::vector<unsigned> printed_bins(const V& lines)
    {
        std::vector<unsigned> bins;
        EXPECT_GE(lines.size(), 201u);
        // The histogram is the last 201 lines. With fewer lines the unsigned difference wraps to a
        // huge start value, the loop does not run, and the empty vector makes the caller's
        // comparison fail.
        for (std::size_t i = lines.size() - 201; i < lines.size(); ++i) {
            const std::size_t blank = lines[i].find(' ');
            // The number of bins read so far is the label the line must carry, so a missing,
            // doubled or misplaced line is noticed.
            EXPECT_EQ(lines[i].substr(0, blank), std::to_string(bins.size()));
            bins.push_back(static_cast<unsigned>(std::stoul(lines[i].substr(blank + 1))));
        }
        return bins;
    }
};

TEST_F(Dem, TheComparisonBinsEveryEstimateAgainstTheSearchedDelay)
{
    open_dem();
    const CALL r = run({"fit_rpt_dem_cmp", "-x1", "7", "-x2", "8", "-y1", "6", "-y2", "6", "-wx", "1", "-wy", "1"});
    ASSERT_EQ(r.status, TCL_OK) << r.result;
    std::vector<unsigned> want = expected_bins(7, 6, 1);
    const std::vector<unsigned> more = expected_bins(8, 6, 1);
    // The command runs over the rectangle from (7,6) to (8,6) and prints one histogram, so the
    // bins of the two locations are added.
    for (int i = 0; i < 201; ++i) want[i] += more[i];
    unsigned total = 0;
    for (unsigned c : want) total += c;
    // Without this, two histograms full of zeros would agree and the test would prove nothing.
    EXPECT_GT(total, 0u);
    EXPECT_EQ(printed_bins(r.lines), want);
    // Each top output's source z comes from the table: output 0 is z 1.
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "getLaboutZ laboutt[0] z: 1"), r.lines.end());
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "getLaboutZ laboutt[19] z: 29"), r.lines.end());
}

TEST_F(Dem, ALocationWithoutALogicBlockAndAnEmptyRectangle)
{
    open_dem();
    // Column 0 is the IO ring; bounds past the grid stop at its edge.
    const CALL r = run({"fit_rpt_dem_cmp", "-x1", "0", "-x2", "0", "-y1", "6", "-y2", "6"});
    EXPECT_EQ(without_construction(r.lines).size() >= 2, true);
    const V l = r.lines;
    EXPECT_NE(std::find(l.begin(), l.end(), "getCompBlkOuts blkId -1 NULL"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "getCompBlkOuts failed to find blk at (0,6)"), l.end());
    // Nothing was compared at this point, yet the histogram is printed in full, with 201 zero
    // lines.
    EXPECT_EQ(printed_bins(l), std::vector<unsigned>(201, 0));

    // The grid ends at (15,12), so both upper bounds shrink to the lower ones and a single
    // location remains. That is why exactly one failure line is expected below.
    const CALL wide = run({"fit_rpt_dem_cmp", "-x1", "15", "-x2", "4294967295", "-y1", "12", "-y2", "4294967295"});
    EXPECT_EQ(wide.status, TCL_OK);
    EXPECT_EQ(std::count_if(wide.lines.begin(), wide.lines.end(),
                            [](const std::string& s) { return s.rfind("getCompBlkOuts failed", 0) == 0; }),
              1);
    // The first x lies past the last, so no location is visited. This is no error either: the zero
    // histogram still appears.
    const CALL none = run({"fit_rpt_dem_cmp", "-x1", "8", "-x2", "7", "-y1", "6", "-y2", "6"});
    EXPECT_EQ(printed_bins(none.lines), std::vector<unsigned>(201, 0));
}

TEST_F(Dem, WithoutTheReferenceAtomNothingIsCompared)
{
    // The small design has no atom reduce_and_0. The command looks it up as the load of every
    // estimate, so it stops with this message but keeps the status TCL_OK.
    open();
    const CALL r = run({"fit_rpt_dem_cmp", "-x1", "7", "-x2", "7", "-y1", "6", "-y2", "6"});
    EXPECT_EQ(r.status, TCL_OK);
    EXPECT_EQ(r.lines.back(), "ERROR: failed to find iterm reduce_and_0|DATAA");
}

TEST_F(Dem, OneEstimateByAtomAndPortName)
{
    open_dem();
    const CALL r = run({"fit_rpt_dem_dly", "-atom", "reduce_and_0", "-iterm", "DATAC", "-srcx", "2", "-srcy", "3", "-dstx", "5",
                        "-dsty", "7", "-dstz", "4"});
    ASSERT_EQ(r.status, TCL_OK);
    int32_t ps[4];
    // 7 is the distance between the two points, |5 - 2| + |7 - 3| = 3 + 4. The expected values
    // come from the delay model directly, not through the estimator.
    tdb_estimate_interconnect_delay(7, TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0), ps);
    // The model gives whole picoseconds, in the order max rise, max fall, min rise, min fall. They
    // are scaled in float to match the printed digits.
    auto s = [&](int i) { return txt(static_cast<float>(ps[i]) * 1.0e-12f); };
    ASSERT_GE(r.lines.size(), 2u);
    // Counted from the end, since a first call may print other lines before these two.
    EXPECT_EQ(V(r.lines.end() - 2, r.lines.end()),
              (V{"DEM: reduce_and_0|DATAC src (2,3,0) dst (5,7,4)", "DEM Dly: Max (" + s(0) + "," + s(1) + ") Min (" + s(2) + "," + s(3) + ")"}));
    EXPECT_EQ(run({"fit_rpt_dem_dly", "-atom", "reduce_and_0", "-iterm", "DATAG", "-srcx", "2", "-srcy", "3", "-dstx", "5",
                   "-dsty", "7"})
                  .lines,
              (V{"ERROR: failed to find iterm reduce_and_0|DATAG"}));
    // Off the grid the model gives no estimate.
    EXPECT_EQ(run({"fit_rpt_dem_dly", "-atom", "reduce_and_0", "-iterm", "dataa", "-srcx", "2", "-srcy", "3", "-dstx", "50",
                   "-dsty", "7"})
                  .lines.back(),
              "ERROR: DEM getEstDly failed");
    // The point-to-point switch: on prints its notice, off prints nothing.
    HOST::journal_clear();
    // Atom x does not exist, so no estimate is made and only the effect of the switch remains: its
    // notice, and the mode entry in the journal.
    const V on = run({"fit_rpt_dem_dly", "-atom", "x", "-iterm", "y", "-srcx", "0", "-srcy", "0", "-dstx", "0", "-dsty", "0", "-p2p", "3"}).lines;
    const V off = run({"fit_rpt_dem_dly", "-atom", "x", "-iterm", "y", "-srcx", "0", "-srcy", "0", "-dstx", "0", "-dsty", "0", "-p2p", "0"}).lines;
    EXPECT_EQ(on, (V{"Error: This p2p support in dem is WIP.", "ERROR: failed to find iterm x|y"}));
    EXPECT_EQ(off, (V{"ERROR: failed to find iterm x|y"}));
    // Over the two calls the mode is set exactly twice, to -2 and then to -3. The order follows
    // the calls, first on and then off.
    EXPECT_EQ(HOST::journal_filtered({"PTI_DEM::set_mode"}), (V{"PTI_DEM::set_mode(-2, true)", "PTI_DEM::set_mode(-3, true)"}));
}

TEST_F(Dem, TheSummaryNamesTheDeviceAndWithNetlistDumpsEveryAtom)
{
    open_dem();
    const DEV_PART_ENUM part = DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum();
    const CALL r = run({"fit_rpt_summary", "-netlist"});
    ASSERT_EQ(r.status, TCL_OK);
    ASSERT_GE(r.lines.size(), 8u);
    // The first three lines are the whole output without -netlist, as the last check of this test
    // confirms. The option adds the fourth line and the atoms after it.
    EXPECT_EQ(V(r.lines.begin(), r.lines.begin() + 4),
              (V{std::string("Device ") + dstr_get_user_string(part) + " (" + dstr_get_debug_string(part) + ")",
                 "  Num routing elements: " + std::to_string(route()->get_num_elements()), "Found lab enum LAB",
                 "Netlist Summary:"}));
    // The blanks around the kind and the name keep the search from stopping at a line that only
    // contains the name as part of a longer one, such as a port or net.
    const auto lut = std::find_if(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.find(" LUT reduce_and_0 ") != std::string::npos; });
    ASSERT_NE(lut, r.lines.end());
    EXPECT_NE(lut->find(" (-1,-1)"), std::string::npos) << *lut;   // unplaced
    EXPECT_EQ(*(lut + 1), "Iterms ");
    EXPECT_EQ(*(lut + 2), "  Term [0] dataa 0 DATAA");
    EXPECT_EQ(run({"fit_rpt_summary"}).lines.size(), 3u);
}

} // namespace

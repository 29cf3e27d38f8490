// ECO scripts through `eco process_script`: the lines the driver evaluates
// around a script (batch mode, the package), a failing line reported with
// Tcl's error trace and its line number, the node tests after the script,
// nested scripts, a script that leaves ECO mode, and the routing pass that
// replaces the timing update under the legacy legalisation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "dbcm_bundle.h"
#include "dygr_die_info.h"
#include "h/tesk_eco_tcl.h"
#include "route/routing_check.h"
#include "tesk/tesk_eco_vcm_fixture.h"
#include "u2b2_check_op.h"

namespace {

using LINES = std::vector<std::string>;

// The expected lines are whole journal entries, a function name followed by its arguments in
// brackets, and the tests compare them by equality. A changed argument in the driver therefore
// fails these tests just as a missing call would.
const std::string k_begin = "ktcl_tcl_eval(eco begin_batch_mode, false)";
const std::string k_end = "ktcl_tcl_eval(eco end_batch_mode, false)";
const std::string k_package = "ktcl_tcl_eval(load_package eco, false)";
const std::string k_timing = "TDC_ACCESSORIES::report_fmax_summary(ECO update_timing, true, true)";

// Adds three things to the base fixture: a scratch folder for script files, a placed small design
// to run them on, and readers that pull the driver's calls and errors out of the host journal and
// the captured messages.
class EcoScript : public TESK_TEST::ECO_VCM_TEST {
protected:
    void SetUp() override
    {
        ECO_VCM_TEST::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder.
        // Clearing it first drops leftovers from an earlier process that had the same id.
        m_dir = (std::filesystem::temp_directory_path() / ("orvane_eco_script_" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // Tests below switch these on one at a time. Starting from off means that a test sees only
        // the settings it turned on itself.
        for (const char* s : {"eco_batch_mode_incr_updates", "eco_mimic_legacy_legalize", "vell_eco_suppress_errors",
                              "tesk_eco_suppress_errors", "vell_eco_debug"})
            cfg_set_off(s);
    }
    void TearDown() override
    {
        // The base is torn down first and the folder goes last. The error_code overload keeps a
        // failed removal from throwing out of the teardown.
        ECO_VCM_TEST::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // The small design placed, unrouted, in ECO mode.
    void load_placed()
    {
        // A failed ASSERT returns from this helper only, not from the test that called it. Callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE so that they stop too.
        load_small(DEV_FAMILY_GORSEL, "routed");
        DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        const HOST::PLACER_RESULT placed = HOST::place_design(netlist(), *die);
        ASSERT_TRUE(placed.ok) << placed.error;
        // Loading and placing may leave journal entries of their own; clearing here lets the tests
        // compare the journal with exact lists.
        HOST::journal_clear();
    }
    std::string script(const std::string& name, const std::string& text)
    {
        // A second script of the same name in one test replaces the first. The unnamed stream
        // closes at the end of its statement, so the text is on disk before the path is returned.
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // The driver's evaluated lines and the posted messages, in order.
    static LINES steps()
    {
        // All three names go into one filter call so that their relative order survives; separate
        // calls could not show that the timing report comes after the batch end.
        return HOST::journal_filtered({"ktcl_tcl_eval", "post_message", "TDC_ACCESSORIES::report_fmax_summary"});
    }
    static LINES evaluated() { return HOST::journal_filtered({"ktcl_tcl_eval"}); }
    static LINES posted() { return HOST::journal_filtered({"post_message"}); }
    // The errors posted, in order (the trace lines and the library's own).
    static bool posted_line(const std::string& text)
    {
        // Looks for the exact journal form, for example "post_message(error, bad)" for the text
        // "bad". It proves that the text went through the Tcl command as a single argument, which
        // errors() cannot tell.
        const LINES all = posted();
        return std::find(all.begin(), all.end(), "post_message(error, " + text + ")") != all.end();
    }
    static LINES errors()
    {
        // Reads the captured messages and not the journal, keeping the text alone and dropping
        // messages of other types.
        LINES out;
        for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
            if (m.type == MSG_POST_TYPE_ERROR) out.push_back(m.text);
        return out;
    }
    static std::string fail_line(int line, const std::string& file)
    {
        return "ECO: Failed to process the ECO command at line " + std::to_string(line) + " of the TCL script " + file;
    }
    // Runs another eco command, which replaces the interpreter's result. Check result() of the
    // script before calling this.
    bool loaded() { return eco({"check_design_loaded"}) == TCL_OK && result() == "1"; }
    int eval_plain(const std::string& text) { return Tcl_Eval(m_interp, text.c_str()); }

    std::string m_dir;
};

TEST_F(EcoScript, AMissingFileFailsQuietlyBetweenTheBatchLines)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    const std::string file = m_dir + "/none.tcl";
    EXPECT_EQ(eco({"process_script", file}), TCL_ERROR);
    EXPECT_EQ(result(), "0");
    // The exact list also proves what is absent: the runner's own package load, an error message
    // and the timing update. Batch mode is still closed although nothing ran.
    EXPECT_EQ(steps(), (LINES{k_package, k_begin, k_end}));
    EXPECT_TRUE(TEST::debug_has("File " + file + " doesn't exist"));
    EXPECT_EQ(HOST::journal_filtered({"VELL_RECOMPILE_OP::parse_recompile_argument"}),
              (LINES{"VELL_RECOMPILE_OP::parse_recompile_argument(final -eco " + file + ")"}));
}

TEST_F(EcoScript, SuccessfulScriptsRunToTheirEndOrTheirReturn)
{
    // A top-level return ends a Tcl script with success, so the second row expects TCL_OK with
    // s_two still off. The third row expects the batch begin and end lines to disappear while both
    // package loads and the timing update stay.
    const struct {
        const char* name;
        const char* text;
        bool incremental; // eco_batch_mode_incr_updates
        LINES flags_on, flags_off;
    } cases[] = {
        {"plain", "eco set_ini_on s_one\neco set_ini_on s_two\n", false, {"s_one", "s_two"}, {}},
        {"return", "eco set_ini_on s_one\nreturn\neco set_ini_on s_two\n", false, {"s_one"}, {"s_two"}},
        {"incremental", "eco set_ini_on s_one\n", true, {"s_one"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, so each pass closes the current fixture
        // and opens a new one. The last one opened is closed by the framework's own TearDown.
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_placed());
        if (c.incremental) cfg_set_on("eco_batch_mode_incr_updates");
        // The rows share these flag names. Turning them off first means that a flag found on was
        // set by this row's script.
        for (const char* f : {"s_one", "s_two"}) cfg_set_off(f);
        const std::string file = script(std::string(c.name) + ".tcl", c.text);
        EXPECT_EQ(eco({"process_script", file}), TCL_OK) << result();
        EXPECT_EQ(result(), "1");
        const LINES want = c.incremental ? LINES{k_package, "ktcl_tcl_eval(load_package ::orvane::eco, false)",
                                                 k_timing}
                                         : LINES{k_package, k_begin, "ktcl_tcl_eval(load_package ::orvane::eco, false)",
                                                 k_end, k_timing};
        EXPECT_EQ(steps(), want);
        for (const std::string& f : c.flags_on) EXPECT_TRUE(cfg_is_on(f.c_str(), false)) << f;
        for (const std::string& f : c.flags_off) EXPECT_FALSE(cfg_is_on(f.c_str(), false)) << f;
        EXPECT_TRUE(loaded());
    }
}

TEST_F(EcoScript, AFailingLineStopsTheScriptAfterItsTraceAndLineNumber)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    for (const char* f : {"s_one", "s_two", "s_four"}) cfg_set_off(f);
    const std::string file = script("fail.tcl",
                                    "eco set_ini_on s_one\n"
                                    "eco set_ini_on s_two\n"
                                    "eco __legacy_make_connection no_such_node\n"
                                    "eco set_ini_on s_four\n");
    EXPECT_EQ(eco({"process_script", file}), TCL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_TRUE(cfg_is_on("s_one", false));
    EXPECT_TRUE(cfg_is_on("s_two", false));
    EXPECT_FALSE(cfg_is_on("s_four", false)) << "the script stops at its failing line";

    // Every line of the trace is posted, then the failure naming line 3;
    // no timing update follows.
    const LINES messages = errors();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.back(), fail_line(3, file));
    // The four trace lines sit just before the closing failure line. With seven messages, for
    // instance, this takes indices 2 to 5 and leaves out 6, the failure line. The first of the
    // four, "0", is the failing command's own result, which Tcl puts at the head of its trace.
    const LINES trace(messages.end() - 5, messages.end() - 1);
    EXPECT_EQ(trace, (LINES{"0", "    while executing", "\"eco __legacy_make_connection no_such_node\"",
                            "    (file \"" + file + "\" line 3)"}));
    for (const std::string& t : trace) EXPECT_TRUE(posted_line(t)) << t;
    // The failure must not leave batch mode open: its end is the last line evaluated, after the
    // error trace has been posted.
    EXPECT_EQ(evaluated().back(), k_end);
    EXPECT_TRUE(TEST::debug_has("ERROR in " + file + " (line 3)"));
}

TEST_F(EcoScript, TraceLinesArriveLiterally)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    // After the C++ escapes the file holds backslashes before the brackets, the dollar and the
    // brace, and Tcl removes them when it raises the error. Were the message then pasted unquoted
    // into a post_message command, Tcl would substitute it again: exit 3 would end the test
    // process and $no_var would be an unknown variable.
    const std::string file = script("literal.tcl", "error \"bad \\[exit 3\\] \\$no_var \\{\"\n");
    EXPECT_EQ(eco({"process_script", file}), TCL_ERROR);
    const LINES messages = errors();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "bad [exit 3] $no_var {");
    EXPECT_TRUE(posted_line("bad [exit 3] $no_var {")) << "one literal word to post_message";
    EXPECT_EQ(messages.back(), fail_line(1, file));
}

TEST_F(EcoScript, AnUnplacedModifiedNodeFailsTheScriptButEndsBatchMode)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    // An earlier edit left r unplaced; the script itself succeeds.
    ASSERT_TRUE(TESK_ECO_VCM_IMPL::get()->move_node(T_ENV::atom("r"), VCM::UNPLACED));
    const std::string file = script("unplace.tcl", "eco set_ini_on s_one\n");
    EXPECT_EQ(eco({"process_script", file}), TCL_ERROR);
    // The exact list shows a heading followed by the one node, and no message with a script line
    // number, since no line of the script failed.
    EXPECT_EQ(errors(), (LINES{"ECO: ECO-modified nodes must be placed before committing the design. See error "
                               "messages below for a list of unplaced ECO-modified nodes.",
                               "ECO: Detected unplaced ECO-modified node: r"}));
    const LINES all = posted();
    EXPECT_TRUE(std::find(all.begin(), all.end(), k_timing) == all.end()) << "no timing update";
    EXPECT_EQ(evaluated().back(), k_end);
    // Out of batch mode the timing switches take effect again: the
    // delay annotation stays on while the analysis goes off.
    EXPECT_EQ(eco({"disable_ista"}), TCL_OK);
    EXPECT_TRUE(TEST::debug_has("run_idat=1, run_sta=0"));
}

TEST_F(EcoScript, ANestedScriptLeavesTheOuterOneStoppingAtItsFailure)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    cfg_set_off("s_after");
    cfg_set_off("s_inner");
    const std::string inner = script("inner.tcl", "eco set_ini_on s_inner\n");
    // The braces make the path one literal Tcl word, so a space or a special character in the
    // temporary folder's name does no harm.
    const std::string outer = script("outer.tcl", "eco process_script {" + inner +
                                                      "}\n"
                                                      "eco __legacy_make_connection no_such_node\n"
                                                      "eco set_ini_on s_after\n");
    EXPECT_EQ(eco({"process_script", outer}), TCL_ERROR);
    EXPECT_TRUE(cfg_is_on("s_inner", false));
    EXPECT_FALSE(cfg_is_on("s_after", false)) << "the outer script still stops";
    EXPECT_EQ(errors().back(), fail_line(2, outer));
}

TEST_F(EcoScript, AScriptThatLeavesEcoModeIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    const std::string file = script("unload.tcl", "eco unload_design\n");
    EXPECT_EQ(eco({"process_script", file}), TCL_ERROR);
    EXPECT_EQ(errors(), (LINES{"ECO: Design is unloaded during ECO processing. Remove commands that unload the "
                               "project, and try again."}));
    // Here the batch end is not the last line evaluated, unlike after a failing line or an
    // unplaced node.
    EXPECT_NE(evaluated().back(), k_end);
}

TEST_F(EcoScript, TheSuppressionSettingsAreReadAtEveryRun)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    const std::string file = script("empty.tcl", "\n");
    // Row order matters. The first three rows expect the two settings combined by "or", and the
    // third leaves the value false. In the fourth both are on, so a false result can only mean
    // that the earlier value was kept; placed after the first row it would expect true.
    const struct {
        bool vell, tesk, legacy, want;
    } cases[] = {
        {true, false, false, true},
        {false, true, false, true},
        {false, false, false, false},
        {true, true, true, false}, // the legacy legalisation keeps the last value
    };
    for (const auto& c : cases) {
        // Each setting is written in both directions, so nothing carries over from the row before
        // except the value under test.
        c.vell ? cfg_set_on("vell_eco_suppress_errors") : cfg_set_off("vell_eco_suppress_errors");
        c.tesk ? cfg_set_on("tesk_eco_suppress_errors") : cfg_set_off("tesk_eco_suppress_errors");
        c.legacy ? cfg_set_on("eco_mimic_legacy_legalize") : cfg_set_off("eco_mimic_legacy_legalize");
        EXPECT_EQ(eco({"process_script", file}), TCL_OK) << result();
        EXPECT_EQ(tesk_eco_errors_suppressed(), c.want) << c.vell << c.tesk << c.legacy;
    }
}

TEST_F(EcoScript, TheDebugSettingDumpsBeforeAndAfterIntoTheCurrentFolder)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    // The current folder belongs to the whole process, so it is put back before the checks;
    // otherwise TearDown would delete the folder the process stands in. The run is checked with
    // EXPECT because a failing ASSERT would return before the restore.
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    cfg_set_on("vell_eco_debug");
    EXPECT_EQ(eco({"process_script", script("empty.tcl", "\n")}), TCL_OK) << result();
    cfg_set_off("vell_eco_debug");
    std::filesystem::current_path(was);
    for (const char* f : {"vr_pre_eco.netlist.dump", "vr_pre_eco.routing.dump", "vr_post_eco.netlist.dump",
                          "vr_post_eco.routing.dump"})
        EXPECT_TRUE(std::filesystem::exists(m_dir + "/" + f)) << f;
}

TEST_F(EcoScript, WithoutAnEnvironmentTheScriptRunsThenIsRefused)
{
    // No design is loaded in this test. The flag shows that the script's line really ran, and the
    // refusal comes only from the check made afterwards.
    cfg_set_off("s_one");
    EXPECT_EQ(eco({"process_script", script("alone.tcl", "eco set_ini_on s_one\n")}), TCL_ERROR);
    EXPECT_TRUE(cfg_is_on("s_one", false)) << "no loaded-design test before the script";
    EXPECT_EQ(errors(), (LINES{"ECO: Design is unloaded during ECO processing. Remove commands that unload the "
                               "project, and try again."}));
}

// The driver asks for the package by its short name, the runner by its
// full one; either alone makes the user commands available to the script.
TEST_F(EcoScript, EitherPackageNameLoadsTheUserCommandsForTheScript)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "runner's full name only" : "driver's short name first");
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_placed());
        // In Tcl, package present fails for a package that is not loaded and never loads it. This
        // establishes the starting state, and the same command as the script's only line makes the
        // script itself fail unless the package was loaded before it.
        ASSERT_NE(eval_plain("package present ::orvane::eco"), TCL_OK) << "not loaded before the script";
        if (legacy) cfg_set_on("eco_mimic_legacy_legalize");
        const std::string file =
            script("package.tcl", "package present ::orvane::eco\n");
        EXPECT_EQ(eco({"process_script", file}), TCL_OK) << result();
        cfg_set_off("eco_mimic_legacy_legalize");
        LINES loads;
        // Batch and message lines would differ between the two passes for other reasons, so only
        // the package loads are compared. With the legacy setting on, the short name is not
        // requested at all.
        for (const std::string& l : evaluated())
            if (l.find("load_package") != std::string::npos) loads.push_back(l);
        EXPECT_EQ(loads, legacy ? LINES{"ktcl_tcl_eval(load_package ::orvane::eco, false)"}
                                : (LINES{k_package, "ktcl_tcl_eval(load_package ::orvane::eco, false)"}));
    }
}

// Three LUT inputs of crc32, each reached through an input pin of its
// block by a net from another block with no other sink there, on three
// different nets (a source in the same block reaches the pin directly,
// without a wire).
std::vector<CDB_ATOM_ITERM*> three_lone_lut_inputs(CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING& routing)
{
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    // Two atoms count as being in the same block when their locations map to the same top-level
    // block id.
    auto block_of = [&](const CDB_ATOM_NODE* a) {
        return die.get_place_info()->get_top_level_block_gid(a->get_location_index());
    };
    std::vector<CDB_ATOM_ITERM*> out;
    // Grows in step with out and keeps the three nets distinct, so that removing one route cannot
    // touch a net that another chosen input also uses.
    std::vector<const CDB_ATOM_OTERM*> nets;
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        // Once three are found, the remaining atoms are skipped here. An atom gives at most one
        // input because of the break below.
        if (!atom->is_lcell_comb() || out.size() == 3) continue;
        for (CDB_ATOM_ITERM* t : atom->iterms()) {
            const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE::FLATTEN);
            const auto& leaves = routing.get_iterm_mappings(t);
            // The input needs a driver and exactly one routed leaf, since leaves[0] is read next
            // and stands for the whole connection.
            if (!source || leaves.size() != 1 || std::find(nets.begin(), nets.end(), source) != nets.end()) continue;
            // A negative parent means the leaf has nothing before it in the route. That test comes
            // first because the payload lookups after it need a valid index.
            const int parent = routing.get_parent(leaves[0]);
            if (parent < 0 || !cdb_re_routing_is_routing_element(routing.get_payload(parent)) ||
                die.get_route_info()->get_dev_element_from_gid(cdb_re_routing_gid(routing.get_payload(parent))) !=
                    DEV_ELEMENT_LEIM)
                continue;
            // The count includes the input itself, so 1 means that it is the net's only sink in
            // this block. With 2, another sink there could share the wires, and removing this
            // route would not leave the block cut off from the net.
            int in_block = 0;
            for (const CDB_ATOM_ITERM* f : source->fanout(CDB_TRAVERSE::FLATTEN))
                if (f && block_of(f->get_my_node()) == block_of(atom)) ++in_block;
            if (in_block != 1 || block_of(source->get_my_node()) == block_of(atom)) continue;
            out.push_back(t);
            nets.push_back(source);
            break;
        }
    }
    return out;
}

TEST_F(EcoScript, TheLegacyRoutingPassRoutesTheConnectionsLeftUnrouted)
{
    const struct {
        const char* name;
        bool blacklist_wires; // every wire into the three sinks' blocks
    } cases[] = {{"routable", false}, {"the wires into the blocks blacklisted", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_crc32());
        DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        // The routing has to be clean at the start, or a problem found after the pass could not be
        // blamed on the pass.
        ASSERT_TRUE(HOST::check_routing(netlist(), routing(), die).empty());
        const std::vector<CDB_ATOM_ITERM*> sinks = three_lone_lut_inputs(netlist(), routing());
        ASSERT_EQ(sinks.size(), 3u);
        {
            // The inner braces end the modifier's lifetime once the three routes are erased,
            // before the snapshot is taken and the script runs.
            CDB_RE_ROUTING_MODIFIER rip(routing(), "unroute three inputs");
            for (CDB_ATOM_ITERM* t : sinks) rip.erase(t);
        }
        if (c.blacklist_wires) {
            // The pins stay usable (the port map still names them); nothing
            // reaches them.
            const DYGR_ROUTE_INFO& info = *die.get_route_info();
            // Collects what feeds each pin of the three blocks, not just the three pins in use, so
            // the router cannot get in by another pin. A wire may be listed more than once, as two
            // pins can share it.
            std::vector<uint32_t> wires;
            for (CDB_ATOM_ITERM* t : sinks)
                for (uint32_t pin :
                     info.get_block_pins(die.get_place_info()->get_top_level_block_gid(t->get_my_node()->get_location_index())))
                    for (uint32_t w : info.get_fanin_gids(pin))
                        // A block's own outputs feed its input pins directly:
                        // they are pins of the block, not wires into it.
                        if (info.get_dev_element_from_gid(w) != DEV_ELEMENT_LAB_RE) wires.push_back(w);
            die.get_blacklisting()->set_routing_blacklist(info.get_num_elements(), wires);
        }
        // Taken after the three routes were removed, so the failing case must return to this
        // partly unrouted state and not to the design as loaded.
        const std::string before = saved();
        // Cleared beforehand so that its value after the run tells whether this pass asked for a
        // rebuild.
        FITCC_ENV::s_env->m_full_rebuild_required = false;
        cfg_set_on("eco_mimic_legacy_legalize");
        HOST::journal_clear();
        // The script holds only a newline, so any change to the routing comes from the pass after
        // it. The status is kept because the two settings are undone before anything is checked.
        const int status = eco({"process_script", script("legacy.tcl", "\n")});
        cfg_set_off("eco_mimic_legacy_legalize");
        die.get_blacklisting()->clear();

        // The count is the three inputs unrouted above, and it is reported in both cases, whether
        // or not the routing then succeeds.
        EXPECT_TRUE(TEST::debug_has("ECO will re-route 3 connections"));
        EXPECT_TRUE(HOST::journal_filtered({"TDC_ACCESSORIES::report_fmax_summary"}).empty()) << "no timing update";
        if (!c.blacklist_wires) {
            EXPECT_EQ(status, TCL_OK) << result();
            EXPECT_EQ(result(), "1");
            EXPECT_TRUE(errors().empty());
            for (CDB_ATOM_ITERM* t : sinks) EXPECT_EQ(routing().get_iterm_mappings(t).size(), 1u);
            const std::vector<std::string> problems = HOST::check_routing(netlist(), routing(), die);
            // The front() call is evaluated only when the expectation fails, which is when the
            // list has an element.
            EXPECT_TRUE(problems.empty()) << problems.front();
            U2B2_CHECK_OP maps(DBCM_BUNDLE_SINGLETON::get_bundle());
            EXPECT_TRUE(maps.work(FITCC_ENV::s_env->get_chip_db_entry())) << "the new routes use the mapped pins";
            EXPECT_TRUE(FITCC_ENV::s_env->m_full_rebuild_required);
            EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::run_u2b2_postfit"}).size(), 1u);
        } else {
            EXPECT_EQ(status, TCL_ERROR);
            EXPECT_EQ(result(), "0");
            // One error covers all three connections; the failure is reported for the pass as a
            // whole.
            EXPECT_EQ(errors(), (LINES{"ECO: re-routing of 3 connections failed."}));
            EXPECT_EQ(saved(), before) << "the routing stays as it was";
            EXPECT_FALSE(FITCC_ENV::s_env->m_full_rebuild_required);
            EXPECT_TRUE(HOST::journal_filtered({"FITCC_ENV::run_u2b2_postfit"}).empty());
        }
    }
}

} // namespace

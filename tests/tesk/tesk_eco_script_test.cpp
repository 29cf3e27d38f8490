// ECO scripts through `eco process_script`: the lines the driver evaluates
// around a script (batch mode, the package), a failing line reported with
// Tcl's error trace and its line number, the node tests after the script,
// nested scripts, and a script that leaves ECO mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "h/tesk_eco_tcl.h"
#include "tesk/tesk_eco_vcm_fixture.h"

namespace {

using LINES = std::vector<std::string>;

const std::string k_begin = "ktcl_tcl_eval(eco begin_batch_mode, false)";
const std::string k_end = "ktcl_tcl_eval(eco end_batch_mode, false)";
const std::string k_package = "ktcl_tcl_eval(load_package eco, false)";
const std::string k_timing = "TDC_ACCESSORIES::report_fmax_summary(ECO update_timing, true, true)";

class EcoScript : public TESK_TEST::ECO_VCM_TEST {
protected:
    void SetUp() override
    {
        ECO_VCM_TEST::SetUp();
        m_dir = (std::filesystem::temp_directory_path() / ("orvane_eco_script_" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        for (const char* s : {"eco_batch_mode_incr_updates", "eco_mimic_legacy_legalize", "vell_eco_suppress_errors",
                              "tesk_eco_suppress_errors", "vell_eco_debug"})
            cfg_set_off(s);
    }
    void TearDown() override
    {
        ECO_VCM_TEST::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // The small design placed, unrouted, in ECO mode.
    void load_placed()
    {
        load_small(DEV_FAMILY_GORSEL, "routed");
        DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
        const HOST::PLACER_RESULT placed = HOST::place_design(netlist(), *die);
        ASSERT_TRUE(placed.ok) << placed.error;
        HOST::journal_clear();
    }
    std::string script(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // The driver's evaluated lines and the posted messages, in order.
    static LINES steps()
    {
        return HOST::journal_filtered({"ktcl_tcl_eval", "post_message", "TDC_ACCESSORIES::report_fmax_summary"});
    }
    static LINES evaluated() { return HOST::journal_filtered({"ktcl_tcl_eval"}); }
    static LINES posted() { return HOST::journal_filtered({"post_message"}); }
    // The errors posted, in order (the trace lines and the library's own).
    static bool posted_line(const std::string& text)
    {
        const LINES all = posted();
        return std::find(all.begin(), all.end(), "post_message(error, " + text + ")") != all.end();
    }
    static LINES errors()
    {
        LINES out;
        for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
            if (m.type == MSG_POST_TYPE_ERROR) out.push_back(m.text);
        return out;
    }
    static std::string fail_line(int line, const std::string& file)
    {
        return "ECO: Failed to process the ECO command at line " + std::to_string(line) + " of the TCL script " + file;
    }
    bool loaded() { return eco({"check_design_loaded"}) == TCL_OK && result() == "1"; }

    std::string m_dir;
};

TEST_F(EcoScript, AMissingFileFailsQuietlyBetweenTheBatchLines)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    const std::string file = m_dir + "/none.tcl";
    EXPECT_EQ(eco({"process_script", file}), TCL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(steps(), (LINES{k_package, k_begin, k_end}));
    EXPECT_TRUE(TEST::debug_has("File " + file + " doesn't exist"));
    EXPECT_EQ(HOST::journal_filtered({"VELL_RECOMPILE_OP::parse_recompile_argument"}),
              (LINES{"VELL_RECOMPILE_OP::parse_recompile_argument(final -eco " + file + ")"}));
}

TEST_F(EcoScript, SuccessfulScriptsRunToTheirEndOrTheirReturn)
{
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
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_placed());
        if (c.incremental) cfg_set_on("eco_batch_mode_incr_updates");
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
    const LINES trace(messages.end() - 5, messages.end() - 1);
    EXPECT_EQ(trace, (LINES{"0", "    while executing", "\"eco __legacy_make_connection no_such_node\"",
                            "    (file \"" + file + "\" line 3)"}));
    for (const std::string& t : trace) EXPECT_TRUE(posted_line(t)) << t;
    EXPECT_EQ(evaluated().back(), k_end);
    EXPECT_TRUE(TEST::debug_has("ERROR in " + file + " (line 3)"));
}

TEST_F(EcoScript, TraceLinesArriveLiterally)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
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
    EXPECT_NE(evaluated().back(), k_end);
}

TEST_F(EcoScript, TheSuppressionSettingsAreReadAtEveryRun)
{
    ASSERT_NO_FATAL_FAILURE(load_placed());
    const std::string file = script("empty.tcl", "\n");
    const struct {
        bool vell, tesk, legacy, want;
    } cases[] = {
        {true, false, false, true},
        {false, true, false, true},
        {false, false, false, false},
        {true, true, true, false}, // the legacy legalisation keeps the last value
    };
    for (const auto& c : cases) {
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
    cfg_set_off("s_one");
    EXPECT_EQ(eco({"process_script", script("alone.tcl", "eco set_ini_on s_one\n")}), TCL_ERROR);
    EXPECT_TRUE(cfg_is_on("s_one", false)) << "no loaded-design test before the script";
    EXPECT_EQ(errors(), (LINES{"ECO: Design is unloaded during ECO processing. Remove commands that unload the "
                               "project, and try again."}));
}

} // namespace

// The post-fit tap flow `eco vistrel_fitter_flow` as the finalize stage
// evaluates it: whether taps are needed (the project's tap file), and the
// eco lines it evaluates, in order, against the host journal. The eco
// sub-commands it calls are stood in by a Tcl wrapper around `eco` that
// passes the flow itself on to the real command.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "cfg/cfg_host.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "msg/msg_host.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using LINES = std::vector<std::string>;

// Loading the package again is part of the evaluated text, so a test runs the same two commands
// whether or not make() has already loaded it.
const char* const k_flow = "load_package eco_advanced; eco vistrel_fitter_flow";

// `eco` records its sub-command; process_vsr answers ::process_result or
// fails when ::process_fails is set.
const char* const k_wrapper = R"(
rename eco eco_real
set ::process_result 1
set ::process_fails 0
proc eco {sub args} {
    if {$sub eq "vistrel_fitter_flow"} { return [eco_real vistrel_fitter_flow] }
    if {$sub eq "process_vsr"} {
        if {$::process_fails} { error "tap processing failed" }
        return $::process_result
    }
    return ""
}
)";

using TEST::debug_has;

// Each test drives one interpreter and one project environment. The order is SetUp, make, optional
// Tcl or settings changes, then eval of k_flow; the outcome is read from the Tcl result, the
// journal and the debug messages.
class VistrelFlow : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        m_interp = HOST::ktcl_create_interpreter();
    }
    // Also called by hand at the top of the case loops, before make() has run, so it must cope
    // with an empty m_t. m_interp is stale afterwards until SetUp replaces it.
    void TearDown() override
    {
        HOST::fault_clear();
        HOST::ktcl_delete_interpreter();
        m_t.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    // With taps true the project carries a VSR_FILE assignment; with false the assignment list
    // stays empty.
    void make(bool taps)
    {
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        if (taps) assignments.push_back({"", "VSR_FILE", "taps.vsr"});
        m_t.reset(new T_ENV(T_ENV::small_part(DEV_FAMILY_GORSEL), T_ENV::small_design, assignments));
        ASSERT_EQ(Tcl_Eval(m_interp, "load_package eco_advanced"), TCL_OK) << Tcl_GetStringResult(m_interp);
        // The wrapper renames the existing eco command, and Tcl's rename fails on an unknown name,
        // so the package has to be loaded first.
        ASSERT_EQ(Tcl_Eval(m_interp, k_wrapper), TCL_OK) << Tcl_GetStringResult(m_interp);
        // Drops what the setup above journalled, so that later comparisons see the flow's own
        // entries.
        HOST::journal_clear();
    }
    int eval(const char* text) { return Tcl_Eval(m_interp, text); }
    std::string result() const { return Tcl_GetStringResult(m_interp); }
    // Entries come back in call order with their arguments as text, for example "ktcl_tcl_eval(eco
    // init_design, false)", so comparing lists checks order and wording together.
    static LINES evaluated() { return HOST::journal_filtered({"ktcl_tcl_eval"}); }

    Tcl_Interp* m_interp = nullptr;
    std::unique_ptr<T_ENV> m_t;
};

} // namespace

TEST_F(VistrelFlow, WithoutATapFileNothingIsNeededAndTheVerdictIsOne)
{
    struct CASE {
        const char* what;
        bool taps;
        std::vector<std::string> settings;
        const char* trace;
    };
    const CASE cases[] = {
        {"no tap file", false, {}, "KLOP says not needed!"},
        {"a tap file, but early taps switched off", true, {"tesk_enable_early_vsr=off"},
         "Defer KLOP to finalize stage due to INI!"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest has already run SetUp once, so each case first tears that state down and builds a
        // fresh interpreter and environment.
        TearDown();
        SetUp();
        make(c.taps);
        for (const std::string& s : c.settings) {
            std::string error;
            ASSERT_TRUE(HOST::cfg_set_from_text(s, &error)) << error;
        }
        ASSERT_EQ(eval(k_flow), TCL_OK) << result();
        EXPECT_EQ(result(), "1");
        EXPECT_TRUE(evaluated().empty());
        EXPECT_TRUE(debug_has(c.trace));
        EXPECT_TRUE(debug_has("TESK_ECO_VISTREL says not needed!"));
        // The journalled argument follows the tap file, not the setting: the second case logs true
        // and still ends in the not-needed verdict.
        EXPECT_EQ(HOST::journal_filtered({"KLOP_FACTORY::is_klop_needed"}),
                  LINES{std::string("KLOP_FACTORY::is_klop_needed(") + (c.taps ? "true" : "false") + ")"});
    }
}

TEST_F(VistrelFlow, WithTapsTheSubCommandsRunInOrderAndTheirVerdictDecides)
{
    struct CASE {
        const char* what;
        const char* setup;
        const char* verdict;
        LINES lines;
    };
    // These two lines are common to every case, since the verdict is known only once process_vsr
    // has answered.
    const LINES head = {"ktcl_tcl_eval(eco init_design, false)", "ktcl_tcl_eval(eco process_vsr, false)"};
    const CASE cases[] = {
        {"taps made: report, then unload the design the flow loaded", "set ::process_result 1", "1",
         {head[0], head[1], "ktcl_tcl_eval(eco report_vsr, false)", "ktcl_tcl_eval(eco unload_design;, false)"}},
        {"no taps made: no report and no unload", "set ::process_result 0", "0", head},
        {"a result that is no integer counts as none made", "set ::process_result {not a number}", "0", head},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        make(true);
        ASSERT_EQ(eval(c.setup), TCL_OK);
        // Clears again after the case's own setup script, leaving the flow's lines alone to be
        // compared.
        HOST::journal_clear();
        ASSERT_EQ(eval(k_flow), TCL_OK) << result();
        // The verdict travels in the Tcl result; the return code stays TCL_OK even when the
        // verdict is 0.
        EXPECT_EQ(result(), c.verdict);
        EXPECT_EQ(evaluated(), c.lines);
        EXPECT_TRUE(debug_has("check_design_loaded: 0"));
        EXPECT_FALSE(debug_has("TESK_ECO_VISTREL says not needed!"));
    }
}

TEST_F(VistrelFlow, FailedTapProcessingIsAFailedFlow)
{
    // Inside a script a failed dispatched word answers TCL_ERROR: the flow
    // fails (verdict 0) with the reason posted, and nothing more is run.
    make(true);
    // Makes the wrapper raise a Tcl error instead of returning a value, unlike the result 0 of the
    // previous test, which is a normal answer.
    ASSERT_EQ(eval("set ::process_fails 1"), TCL_OK);
    ASSERT_EQ(eval(k_flow), TCL_OK) << result();
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(evaluated(), (LINES{"ktcl_tcl_eval(eco init_design, false)", "ktcl_tcl_eval(eco process_vsr, false)"}));
    // The text after the last colon is the wrapper's own error message, which shows that the Tcl
    // reason reaches the posted error.
    EXPECT_EQ(HOST::journal_filtered({"post_message"}),
              LINES{"post_message(error, ECO: the post-fit tap flow failed: tap processing failed)"});
}

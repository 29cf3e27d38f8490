// The `eco` sub-command dispatcher: the undo stack on crc32 placed and
// routed (each restored state compared byte for byte), `legalize` and its
// failures, the timing and batch modes against the engine options the
// journal records, words whose handlers come later, the help pages against
// golden files written from the help text, and exceptions of host calls
// inside a handler.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_netlist_sys.h"
#include "tesk/tesk_eco_vcm_fixture.h"

namespace {

using TESK_TEST::ECO_VCM_TEST;

// Sends sub-command words through the dispatcher and checks the answer text, the depth of the undo
// stack, the saved netlist and the journaled engine calls. Edit words, and words it does not know,
// push an entry before their handler runs; control words and queries push none. Undo, a failed
// legalize and an exception in a handler go back to an entry and remove it. The timing and batch
// modes belong to TESK_ECO_VCM and outlive the wrapper, so tests tear it down to see them applied
// to the next one. Most tests use `answer`, which yields the answer text, while the help tests use
// `eco`, which yields the Tcl status.
class EcoDispatcher : public ECO_VCM_TEST {
protected:
    static std::vector<std::string> engine_options()
    {
        // Both option setters are filtered in one call, so the tests compare the order of the
        // calls as well as their values.
        return HOST::journal_filtered({"VCM::set_implement_sta_option", "VCM::set_implement_skip_iu2b2"});
    }
    static std::vector<std::string> implements() { return HOST::journal_filtered({"VCM::implement"}); }
    static bool posted_error(const std::string& text)
    {
        // The whole journal line is compared, so a message that merely contains the text does not
        // count.
        for (const std::string& l : HOST::journal_filtered({"post_message"}))
            if (l == "post_message(error, " + text + ")") return true;
        return false;
    }
};

// Reads in binary mode so that newlines arrive as stored. A file that cannot be opened gives an
// empty string and no error; the caller has to check for that.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// ---- undo ------------------------------------------------------------------------------

TEST_F(EcoDispatcher, UndoTakesTheDesignBackToEachRecordedDepth)
{
    SKIP_WITHOUT_DESIGNS();
    ASSERT_NO_FATAL_FAILURE(load_crc32());
    const std::vector<CDB_ATOM_NODE*> luts = placed_atoms<CDB_ATOM_LCELL_COMB>();
    ASSERT_GE(luts.size(), 3u);
    // With no entries the word `checkpoint` answers 0, and it pushes nothing itself.
    EXPECT_EQ(answer({"checkpoint"}), "0");

    // Three entries pushed by words that change nothing, with a change made
    // through the wrapper after each.
    std::vector<std::string> states{saved()};
    const std::vector<std::vector<std::string>> pushes = {{"create_iterm"}, {"no_such_word", "x"}, {"create_oterm"}};
    // An entry is pushed before the move, so it holds the state from before that move: the first
    // holds states[0], the second states[1]. Undoing to depth n therefore has to give states[n].
    for (size_t k = 0; k < pushes.size(); ++k) {
        EXPECT_EQ(answer(pushes[k]), "0") << pushes[k][0];
        EXPECT_EQ(depth(), k + 1);
        ASSERT_TRUE(TESK_ECO_VCM_IMPL::get()->move_node(luts[k], VCM::UNPLACED));
        states.push_back(saved());
        // If a move left the saved netlist unchanged, the later comparisons could not tell two
        // depths apart.
        ASSERT_NE(states[k + 1], states[k]);
    }
    EXPECT_TRUE(TEST::debug_has("Unsupported command: no_such_word x"));
    EXPECT_EQ(answer({"checkpoint"}), "3");
    EXPECT_TRUE(TEST::debug_has("current checkpoint is 3"));

    struct CASE {
        std::vector<std::string> words;
        const char* answer;
        size_t depth;     // afterwards
        size_t state;     // index into states
        const char* debug;
    };
    // Each case continues from the depth the one before it left. Naming the current depth succeeds
    // and does nothing; a depth above it or a word that is no number is refused; a bare `undo`
    // removes one entry, from 1 to 0, and answers 0 once the stack is empty.
    const CASE cases[] = {
        {{"undo", "3"}, "1", 3, 3, "Already at checkpoint 3, nothing to do"},
        {{"undo", "4"}, "0", 3, 3, "Invalid undo checkpoint 4"},
        {{"undo", "abc"}, "0", 3, 3, "Invalid undo checkpoint abc"},
        {{"undo", "1"}, "1", 1, 1, nullptr},
        {{"undo"}, "1", 0, 0, nullptr},
        {{"undo"}, "0", 0, 0, nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.words.size() > 1 ? "undo " + c.words[1] : std::string("undo"));
        EXPECT_EQ(answer(c.words), c.answer);
        EXPECT_EQ(depth(), c.depth);
        EXPECT_EQ(saved(), states[c.state]);
        // A null debug text means that the case makes no claim about debug lines.
        if (c.debug) {
            EXPECT_TRUE(TEST::debug_has(c.debug));
        }
    }
    // The translator was built again from the restored netlist.
    ASSERT_TRUE(TESK_ECO_TRANSLATOR::has_maps());
    // The very same atom object must be found, not merely one of that name.
    EXPECT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name(luts[0]->get_string_hpath()), luts[0]);
}

TEST_F(EcoDispatcher, UndoRestoresADeletedNodeWithItsName)
{
    SKIP_WITHOUT_DESIGNS();
    ASSERT_NO_FATAL_FAILURE(load_crc32());
    CDB_ATOM_NODE* lut = placed_atoms<CDB_ATOM_LCELL_COMB>().at(0);
    const std::string name = lut->get_string_hpath();
    const std::string before = saved();
    // This word changes nothing in the netlist and is used only for the entry it pushes, which the
    // undo below goes back to.
    EXPECT_EQ(answer({"create_iterm"}), "0");
    TESK_ECO_VCM_IMPL::get()->delete_node(lut);
    EXPECT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name(name), nullptr);
    EXPECT_EQ(answer({"undo"}), "1");
    EXPECT_EQ(saved(), before);
    // The deleted atom returns as the same object, so a pointer taken before the deletion is valid
    // again after the undo.
    EXPECT_EQ(TESK_ECO_TRANSLATOR::get_node_by_name(name), lut);
}

// ---- legalize --------------------------------------------------------------------------

TEST_F(EcoDispatcher, LegalizeOptionsSetTheImplementFlags)
{
    SKIP_WITHOUT_DESIGNS();
    ASSERT_NO_FATAL_FAILURE(load_crc32());
    struct CASE {
        bool forced;          // the aggressive-routability setting
        const char* options;  // arg1
        const char* implement;
    };
    // The first two flags of the journaled call are aggressive routability and report-no-routes.
    // Options are split at commas; an empty field and an unknown word such as x are ignored, and
    // case matters, so REPORT_NO_ROUTES sets nothing. The last case shows that the setting alone
    // turns the first flag on, with no option given.
    const CASE cases[] = {
        {false, "report_no_routes,,aggressive_routability", "VCM::implement(true, true, false, 3, false)"},
        {false, "", "VCM::implement(false, false, false, 3, false)"},
        {false, "report_no_routes", "VCM::implement(false, true, false, 3, false)"},
        {false, "aggressive_routability,REPORT_NO_ROUTES,x", "VCM::implement(true, false, false, 3, false)"},
        {true, "", "VCM::implement(true, false, false, 3, false)"},
    };
    size_t pushed = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.options);
        // The setting is written in both branches, so that no case inherits it from the one
        // before.
        if (c.forced)
            cfg_set_on("eco_morwen_aggressive_routability_mode");
        else
            cfg_set_off("eco_morwen_aggressive_routability_mode");
        HOST::journal_clear();
        EXPECT_EQ(answer({"legalize", c.options}), "1");
        EXPECT_EQ(implements(), std::vector<std::string>{c.implement});
        // A successful legalize keeps its entry.
        EXPECT_EQ(depth(), ++pushed);
    }
    // These lines are looked for after the loop because no message reset takes place between the
    // cases.
    EXPECT_TRUE(TEST::debug_has("VCM_ARGS: report_no_routes=1"));
    EXPECT_TRUE(TEST::debug_has("VCM_ARGS: aggressive_routability=1"));
    EXPECT_TRUE(TEST::debug_has("VCM implement result: success!"));
}

TEST_F(EcoDispatcher, AFailedLegalizeRestoresAndPopsItsEntry)
{
    SKIP_WITHOUT_DESIGNS();
    ASSERT_NO_FATAL_FAILURE(load_crc32());
    const std::string before = saved();
    const int no_route = static_cast<int>(VCM_IMPLEMENT_STATUS::NO_ROUTE);

    // Outside batch mode: the answer 0, no failure text.
    HOST::fault_inject_counted("VCM::implement", 1, no_route);
    // The fault is armed for one call, so this legalize fails and a later one needs it armed
    // again.
    EXPECT_EQ(answer({"legalize"}), "0");
    EXPECT_EQ(depth(), 0u);
    EXPECT_EQ(saved(), before);
    // The restore takes back the netlist but not the result record, so the reason for the failure
    // can still be read.
    EXPECT_EQ(TESK_ECO_VCM::get_last_vcm_result()->status, VCM_IMPLEMENT_STATUS::NO_ROUTE);

    // In batch mode the failure text is the result; only the legalize's own
    // entry goes.
    EXPECT_EQ(answer({"begin_batch_mode"}), "1");
    // An unrelated entry is put below the one of the failing legalize. The depth goes from 1 to 2
    // and back to 1, which shows that exactly one entry is removed.
    EXPECT_EQ(answer({"create_iterm"}), "0");
    HOST::fault_inject_counted("VCM::implement", 1, no_route);
    EXPECT_EQ(answer({"legalize"}), "eco legalize: failed (no-route)");
    EXPECT_EQ(depth(), 1u);
    // The remaining entry comes from a word that changes nothing, so the netlist still equals the
    // one from the start.
    EXPECT_EQ(saved(), before);

    // The short text in a customer build.
    HOST::fault_inject("gen_debug_is_customer_build");
    HOST::fault_inject_counted("VCM::implement", 1, no_route);
    // Batch mode is still on, so the failure text is again the answer, this time without the
    // status name in brackets.
    EXPECT_EQ(answer({"legalize"}), "eco legalize: failed");
    EXPECT_EQ(depth(), 1u);
}

TEST_F(EcoDispatcher, LegalizeDefersWhileAModifiedAtomIsUnplaced)
{
    SKIP_WITHOUT_DESIGNS();
    ASSERT_NO_FATAL_FAILURE(load_crc32());
    CDB_ATOM_NODE* lut = placed_atoms<CDB_ATOM_LCELL_COMB>().at(0);
    VCM_RESULT* last = TESK_ECO_VCM::get_last_vcm_result();
    EXPECT_EQ(last->status, VCM_IMPLEMENT_STATUS::OK);
    // Marker values put into the shared result record. They would be lost if legalize wrote a new
    // result, so finding them afterwards proves that the record was left alone.
    last->list = {7, 8};
    // Moving the atom through the wrapper marks it as modified and leaves it without a site, the
    // two conditions for a deferral.
    ASSERT_TRUE(TESK_ECO_VCM_IMPL::get()->move_node(lut, VCM::UNPLACED));
    HOST::journal_clear();
    // A deferred legalize counts as a success: it answers 1 and keeps its entry, although the
    // engine was never asked to implement.
    EXPECT_EQ(answer({"legalize"}), "1");
    EXPECT_TRUE(implements().empty());
    EXPECT_EQ(last->list, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(depth(), 1u);
    EXPECT_TRUE(TEST::debug_has("Deferring legalization until the following nodes have been placed:"));
    EXPECT_TRUE(TEST::debug_has("\t" + lut->get_string_hpath()));
}

// ---- timing and batch modes --------------------------------------------------------------

TEST_F(EcoDispatcher, TimingModesApplyTheirEngineOptionsAndBatchModeFreezesThem)
{
    load_small();
    EXPECT_EQ(answer({"checkpoint"}), "0"); // the wrapper with the initial modes
    // Making the wrapper passes both options to the engine; the initial modes are 3 for ista and
    // idat on.
    EXPECT_EQ(engine_options(), (std::vector<std::string>{"VCM::set_implement_sta_option(3)",
                                                          "VCM::set_implement_skip_iu2b2(false)"}));
    struct CASE {
        std::vector<std::string> words;
        std::vector<std::string> options; // journaled engine options
        bool idat;
        int ista;
        bool batch;
        const char* debug; // a debug line of the call, or null
    };
    // The cases run in order and each starts from the modes left by the last. The four upper-case
    // words give 1 to 4; a missing or lower-case word gives 3. Turning idat off also drops ista to
    // 0, and turning it on again leaves ista at 0 until `enable_ista` is called. Entering batch
    // mode switches both off, and leaving it sets idat on and ista to 3, whatever they were
    // before.
    const CASE cases[] = {
        {{"disable_ista"}, {"VCM::set_implement_sta_option(0)"}, true, 0, false, "run_idat=1, run_sta=0"},
        {{"enable_ista", "INCR_ONLY"}, {"VCM::set_implement_sta_option(1)"}, true, 1, false, "STA_MODE: 1 (INCR_ONLY)"},
        {{"enable_ista", "PERFORM_ANALYSIS"}, {"VCM::set_implement_sta_option(2)"}, true, 2, false, nullptr},
        {{"enable_ista", "PERFORM_ANALYSIS_ONLY"}, {"VCM::set_implement_sta_option(3)"}, true, 3, false, nullptr},
        {{"enable_ista", "INCREMENTAL"}, {"VCM::set_implement_sta_option(4)"}, true, 4, false, "run_idat=1, run_sta=4"},
        {{"enable_ista", "incremental"}, {"VCM::set_implement_sta_option(3)"}, true, 3, false, "STA_MODE: 3 (incremental)"},
        {{"disable_idat"}, {"VCM::set_implement_skip_iu2b2(true)"}, false, 0, false, "run_idat=0, run_sta=0"},
        {{"enable_idat"}, {"VCM::set_implement_skip_iu2b2(false)"}, true, 0, false, "run_idat=1, run_sta=0"},
        {{"enable_ista"}, {"VCM::set_implement_sta_option(3)"}, true, 3, false, "run_idat=1, run_sta=3"},
        {{"begin_batch_mode"}, {"VCM::set_implement_skip_iu2b2(true)"}, false, 0, true, nullptr},
        // Frozen in batch mode, each still answering 1 with its debug line.
        {{"enable_ista", "INCREMENTAL"}, {}, false, 0, true, "run_idat=0, run_sta=0"},
        {{"enable_idat"}, {}, false, 0, true, nullptr},
        {{"disable_ista"}, {}, false, 0, true, nullptr},
        {{"disable_idat"}, {}, false, 0, true, nullptr},
        {{"begin_batch_mode"}, {"VCM::set_implement_skip_iu2b2(true)"}, false, 0, true, nullptr},
        {{"end_batch_mode"}, {"VCM::set_implement_sta_option(3)"}, true, 3, false, nullptr},
        {{"end_batch_mode"}, {"VCM::set_implement_sta_option(3)"}, true, 3, false, nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : std::string()));
        HOST::journal_clear();
        // The captured messages are dropped for every case, so the expected debug line must come
        // from this very call and not from an earlier one.
        HOST::msg_reset();
        HOST::msg_initialize();
        EXPECT_EQ(answer(c.words), "1");
        EXPECT_EQ(engine_options(), c.options);
        EXPECT_EQ(TESK_ECO_VCM::is_idat_enabled(), c.idat);
        EXPECT_EQ(TESK_ECO_VCM::get_ista_mode(), c.ista);
        // The enabled state follows from the mode: 0 is off and any other value is on.
        EXPECT_EQ(TESK_ECO_VCM::is_ista_enabled(), c.ista != 0);
        EXPECT_EQ(TESK_ECO_VCM::is_batch_mode(), c.batch);
        if (c.debug) {
            EXPECT_TRUE(TEST::debug_has(c.debug)) << c.debug;
        }
        EXPECT_EQ(depth(), 0u) << "control words push nothing";
    }
    // Without a word no mode line is written.
    HOST::msg_reset();
    HOST::msg_initialize();
    EXPECT_EQ(answer({"enable_ista"}), "1");
    // The absence of a line can only be shown by looking at all of them, which is why the capture
    // was reset just before the call.
    for (const HOST::CAPTURED_DEBUG_LINE& d : HOST::msg_debug_lines()) EXPECT_EQ(d.text.find("STA_MODE"), std::string::npos);
}

// The modes are kept outside the wrapper, so tearing it down does not lose them and the next one
// passes them to its engine while being made.
TEST_F(EcoDispatcher, AWrapperMadeAfterTearDownGetsTheCurrentModes)
{
    load_small();
    struct CASE {
        std::vector<std::vector<std::string>> setup;
        std::vector<std::string> options; // at the next creation
    };
    // The modes carry over from case to case. After `disable_idat` has left ista 0 and idat off,
    // `enable_ista INCREMENTAL` gives 4 and also brings idat back, hence the false for skipping. A
    // wrapper made in batch mode sends the skip option a second time.
    const CASE cases[] = {
        {{{"disable_ista"}}, {"VCM::set_implement_sta_option(0)", "VCM::set_implement_skip_iu2b2(false)"}},
        {{{"disable_idat"}}, {"VCM::set_implement_sta_option(0)", "VCM::set_implement_skip_iu2b2(true)"}},
        {{{"enable_ista", "INCREMENTAL"}}, {"VCM::set_implement_sta_option(4)", "VCM::set_implement_skip_iu2b2(false)"}},
        {{{"begin_batch_mode"}},
         {"VCM::set_implement_sta_option(0)", "VCM::set_implement_skip_iu2b2(true)", "VCM::set_implement_skip_iu2b2(true)"}},
        {{{"end_batch_mode"}}, {"VCM::set_implement_sta_option(3)", "VCM::set_implement_skip_iu2b2(false)"}},
    };
    for (const CASE& c : cases) {
        for (const auto& w : c.setup) EXPECT_EQ(answer(w), "1");
        TESK_ECO_VCM::tear_down();
        EXPECT_FALSE(TESK_ECO_VCM_IMPL::exists());
        // The setup words may have sent options to the old engine; they are dropped here so that
        // only those sent during creation are compared.
        HOST::journal_clear();
        // The word `checkpoint` is used because it needs a wrapper, and so makes one, without
        // pushing an entry.
        EXPECT_EQ(answer({"checkpoint"}), "0");
        EXPECT_EQ(HOST::journal_filtered({"VCM::create"}), std::vector<std::string>{"VCM::create(1, true)"});
        EXPECT_EQ(engine_options(), c.options) << c.setup[0][0];
    }
    TESK_ECO_VCM::tear_down();
    TESK_ECO_VCM::tear_down(); // with no wrapper it does nothing
}

// ---- words whose handlers come later, queries, unsupported words --------------------------

TEST_F(EcoDispatcher, LaterWordsAnswerZeroAndEditsKeepTheirEntry)
{
    load_small();
    struct CASE {
        std::vector<std::string> words;
        const char* answer;
        size_t pushed;
        bool not_available;
    };
    // An edit word keeps its entry even when its answer is 0, while the queries `get_info`,
    // `report_unplaced_nodes` and `check_netlist_structure` push none. Words are matched with case
    // and in full: `Undo` and `__legacy` count as unsupported, push an entry and post no error,
    // whereas `__legacy_make_connection` is known and posts one.
    const CASE cases[] = {
        {{"connect", "a", "b"}, "0", 1, false},
        {{"vell_recompile_fitter_flow"}, "0", 1, true},
        {{"__legacy_make_connection", "a"}, "0", 1, true},
        {{"check_vsr"}, "0", 1, true},
        {{"run", "reroute"}, "0", 1, true},
        {{"get_info", "gid", "a"}, "0", 0, true},
        {{"report_unplaced_nodes", "1"}, "0", 0, true},
        {{"check_netlist_structure"}, "1", 0, false},
        {{"create_oterm"}, "0", 1, false},
        {{"Undo"}, "0", 1, false},
        {{"__legacy"}, "0", 1, false},
    };
    size_t expected = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.words[0]);
        HOST::journal_clear();
        EXPECT_EQ(answer(c.words), c.answer);
        // The entries are never undone in this test, so the expected depth is the running sum of
        // the pushed column.
        expected += c.pushed;
        EXPECT_EQ(depth(), expected);
        // Comparing with the flag checks both directions: the error must be posted where it is
        // expected and must be missing elsewhere.
        EXPECT_EQ(posted_error("eco " + c.words[0] + ": not available in this build"), c.not_available);
    }
    // The debug line puts a space between the word and its arguments, so a word without arguments
    // is followed by a bare space.
    EXPECT_TRUE(TEST::debug_has("Unsupported command: Undo "));
}

TEST_F(EcoDispatcher, AutomaticLegalizationFollowsItsSwitch)
{
    load_small();
    const struct {
        const char* word; // arg1 of set_auto_legalize; null: none
        // Only the exact word `on` turns the switch on; `On` or no word at all turns it off. Each
        // of the off cases follows an `on`, so a call that did nothing would be noticed.
        bool on;
    } cases[] = {{"on", true}, {"off", false}, {"on", true}, {"On", false}, {"on", true}, {nullptr, false}};
    for (const auto& c : cases) {
        std::vector<std::string> words{"set_auto_legalize"};
        if (c.word) words.push_back(c.word);
        EXPECT_EQ(answer(words), "1");
        EXPECT_EQ(TESK_ECO_VCM::is_legalize_immediately(), c.on) << (c.word ? c.word : "(none)");
    }
    EXPECT_TRUE(TEST::debug_has("set_auto_legalize: 1"));
    EXPECT_TRUE(TEST::debug_has("set_auto_legalize: 0"));
}

TEST_F(EcoDispatcher, WithoutADesignOnlyHelpIsAnswered)
{
    // No fitter environment: `eco` refuses before the dispatcher.
    EXPECT_EQ(eco({"checkpoint"}), TCL_ERROR);
    EXPECT_TRUE(TEST::debug_has("check_design_loaded: 0"));
    EXPECT_FALSE(TESK_ECO_VCM_IMPL::exists());
    EXPECT_EQ(eco({"help"}), TCL_OK);
    EXPECT_FALSE(TESK_ECO_VCM_IMPL::exists()) << "help makes no wrapper";
}

// ---- help ------------------------------------------------------------------------------

TEST_F(EcoDispatcher, HelpPagesArePostedLineByLineAsWritten)
{
    // The last page puts Tcl's own special characters into the word. The text has to come back
    // unchanged, which shows that the brackets were not evaluated and the variable not substituted
    // on the way to the message.
    const struct {
        std::vector<std::string> words;
        std::string golden; // the lines, each ended by a newline
    } pages[] = {
        {{"help"}, read_file(std::string(ORVANE_SOURCE_DIR) + "/tests/tesk/eco_help/general.txt")},
        {{"help", "get_info"}, read_file(std::string(ORVANE_SOURCE_DIR) + "/tests/tesk/eco_help/get_info.txt")},
        {{"help", "connect"}, "Unsupported command: connect\n"},
        {{"help", "[exit 3] $x {"}, "Unsupported command: [exit 3] $x {\n"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.words.size() > 1 ? p.words[1] : std::string("general"));
        // A golden file that could not be read arrives as an empty string; without this check a
        // help page that posts nothing would pass against it.
        ASSERT_FALSE(p.golden.empty());
        HOST::journal_clear();
        EXPECT_EQ(eco(p.words), TCL_OK) << result();
        std::string posted;
        for (const std::string& l : HOST::journal_filtered({"post_message"})) {
            const std::string head = "post_message(info, ";
            ASSERT_EQ(l.compare(0, head.size(), head), 0) << l;
            // Cuts the call name and the closing parenthesis from the journal line. For
            // post_message(info, abc), which is 23 characters long, the head takes 19 and the
            // parenthesis 1, leaving the 3 of abc.
            posted += l.substr(head.size(), l.size() - head.size() - 1) + "\n";
        }
        EXPECT_EQ(posted, p.golden);
    }
    EXPECT_FALSE(TESK_ECO_VCM_IMPL::exists());
}

// ---- the fast recompile's glue ------------------------------------------------------------

bool g_driver_ok = false;
// The flow takes its driver as a plain function pointer, which cannot carry a captured value, so
// the wanted result is passed through the variable above.
bool fake_driver(Tcl_Interp*, KTCL_ARGS&) { return g_driver_ok; }

// The flow calls its driver first. On failure it unloads the design, deletes the fitter netlist
// and unloads the delay models. On success it runs the tap step if `vr` reports skipped items or
// the setting demands it, and then commits.
TEST_F(EcoDispatcher, TheFastRecompileFlowRunsTapAndCommitStepsAroundItsDriver)
{
    load_small();
    // Stand-ins for the commands the flow evaluates, recording each call.
    ASSERT_EQ(Tcl_Eval(m_interp, "rename eco {}; set ::calls {};"
                                 "proc eco {args} {lappend ::calls \"eco $args\"; if {[lindex $args 0] eq {process_vsr}} {return $::vsr}; return 1};"
                                 "proc vr {args} {lappend ::calls \"vr $args\"; return $::skipped};"
                                 "proc delete_fitter_netlist {} {lappend ::calls delete}"),
              TCL_OK)
        << result();
    struct CASE {
        const char* what;
        bool driver_ok, skipped, vsr, klop, skip_tbff;
        int answer;
        const char* calls;
    };
    // The expected calls are written as the Tcl list that `lappend` builds: an element with spaces
    // stands in braces, while the single word delete stands bare. In the third case the tap step
    // runs because of skipped items, and its failure ends the flow with 0 and no commit. In the
    // fourth nothing was skipped and the setting alone triggers it.
    const CASE cases[] = {
        {"the driver failed", false, false, false, true, true, 0, "{eco unload_design} delete"},
        {"no tap step", true, false, false, false, true, 1,
         "{vr get_info ysyn_skipped} {eco commit_design include_fit_rpt,skip_tbff}"},
        {"the tap step failed", true, true, false, false, true, 0, "{vr get_info ysyn_skipped} {eco process_vsr}"},
        {"tap step by the setting, full commit", true, false, true, true, false, 1,
         "{vr get_info ysyn_skipped} {eco process_vsr} {eco report_vsr} {eco commit_design include_fit_rpt}"},
    };
    KTCL_ARGS args;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        g_driver_ok = c.driver_ok;
        Tcl_SetVar(m_interp, "skipped", c.skipped ? "1" : "0", TCL_GLOBAL_ONLY);
        Tcl_SetVar(m_interp, "vsr", c.vsr ? "1" : "0", TCL_GLOBAL_ONLY);
        Tcl_SetVar(m_interp, "calls", "", TCL_GLOBAL_ONLY);
        c.klop ? cfg_set_on("vr_eco_always_run_klop") : cfg_set_off("vr_eco_always_run_klop");
        c.skip_tbff ? cfg_set_on("eco_vr_skip_tbff") : cfg_set_off("eco_vr_skip_tbff");
        HOST::journal_clear();
        EXPECT_EQ(TESK_ECO_VCM::run_fast_recompile_flow(m_interp, args, &fake_driver), c.answer);
        // The answer is given twice, as the return value and as the interpreter's result, and both
        // must agree.
        EXPECT_EQ(result(), std::to_string(c.answer));
        EXPECT_EQ(std::string(Tcl_GetVar(m_interp, "calls", TCL_GLOBAL_ONLY)), c.calls);
        // The delay models are unloaded once when the driver fails and left in place otherwise.
        EXPECT_EQ(HOST::journal_filtered({"PTI_DELAY_ANNOTATOR::force_unload_all_models"}).size(), c.driver_ok ? 0u : 1u);
    }
}

// ---- exceptions --------------------------------------------------------------------------

TEST_F(EcoDispatcher, AnExceptionInsideAHandlerTakesItsEditBack)
{
    SKIP_WITHOUT_DESIGNS();
    ASSERT_NO_FATAL_FAILURE(load_crc32());
    // Two registers swapped: legalising them erases their stale routing
    // before the router starts, which then throws.
    const std::vector<CDB_ATOM_NODE*> ffs = placed_atoms<CDB_ATOM_FF>();
    ASSERT_GE(ffs.size(), 2u);
    const uint32_t a = ffs[0]->get_location_index(), b = ffs[1]->get_location_index();
    TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
    // The second register is taken off its site first, so that site b is free when the first one
    // arrives; a is then free for the second.
    ASSERT_TRUE(impl->move_node(ffs[1], VCM::UNPLACED));
    ASSERT_TRUE(impl->move_node(ffs[0], b));
    ASSERT_TRUE(impl->move_node(ffs[1], a));
    // Saved after the swap, because the exception must take back only what legalize did. The three
    // moves were made before its entry was pushed and have to remain.
    const std::string before = saved();
    HOST::fault_inject_throw("MORWEN::INCREMENTAL_ROUTER::add_connection");
    HOST::journal_clear();
    EXPECT_EQ(answer({"legalize"}), "0");
    // Without this check the test could pass although legalize had stopped before the router, with
    // no routing erased and so nothing to restore.
    EXPECT_FALSE(HOST::journal_filtered({"MORWEN::INCREMENTAL_ROUTER::add_connection"}).empty())
        << "the router was reached";
    EXPECT_EQ(depth(), 0u);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(posted_error("eco legalize: injected exception in MORWEN::INCREMENTAL_ROUTER::add_connection"));
}

// An internal error raised inside a handler is not turned into an answer
// (called directly: the test's internal error must not cross the
// interpreter).
TEST_F(EcoDispatcher, AnInternalErrorPassesAsItIs)
{
    load_small();
    // The wrapper derives its engine state from the snapshot name, so a name outside the known
    // ones makes its creation fail inside the handler. It has to be set before the first word that
    // needs a wrapper.
    YHD_ROOT::get()->get_design("")->get_state().get_ydb_state().set_snapshot_name("bogus");
    KTCL_ARGS args;
    bool stop = false;
    Tcl_Obj* words[2] = {Tcl_NewStringObj("eco", -1), Tcl_NewStringObj("checkpoint", -1)};
    // A new Tcl object starts with a reference count of zero, so a reference is held while the
    // words are parsed and given back afterwards.
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    ASSERT_EQ(tesk_init_eco_command(&args, &stop, 2, words), TCL_OK);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    try {
        TESK_ECO_VCM::process_command("checkpoint", m_interp, args);
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        // The text is that of the enum parser itself, with nothing put before it, unlike the host
        // exception, whose text is posted after the name of the sub-command.
        EXPECT_EQ(e.text, "Parse error: invalid enum string 'bogus'.");
    }
}

} // namespace

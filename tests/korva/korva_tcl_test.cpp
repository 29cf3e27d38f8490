// The handler frame of the flow library's Tcl commands: aliases share one
// definition and one command object, help and parse errors stop before
// the work, the command manager's slots, and the handlers' answer while
// their work is not in this build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/host_journal.h"
#include "h/korva_tcl.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"

namespace {

// One row for each command object, where the handler's callback words share a slot, a definition
// and a parse entry.
struct DEFINITION {
    int slot;
    const KTCL_CMD_DEFINITION* def;
    // Normally handed to korva_tcl_frame, which runs it before the body; one test calls it
    // directly with a null parser.
    KORVA_TCL_PARSE_ENTRY parse;
    // The last word is the one call() uses as the command name.
    std::vector<std::string> words; // the callback words bound to its handler
};

// The words come last because their number varies; the variadic tail becomes the braced list that
// fills the vector.
#define KORVA_DEFINITION(slot, def, ...) \
    DEFINITION { slot, &korva_auto_##def##_cmd_def, &korva_init_##def, { __VA_ARGS__ } }

const std::vector<DEFINITION>& definitions()
{
    // Rows must stay in slot order, because a test picks commands by position: index 3 is
    // test_retiming and index 8 test_remove_wireluts.
    static const std::vector<DEFINITION> table = {
        KORVA_DEFINITION(0, do_dsp_sign_ext, "korva_do_dsp_sign_ext"),
        KORVA_DEFINITION(1, do_prefit_ram_op, "korva_do_ram_op"),
        KORVA_DEFINITION(2, test_resynthesis, "bsyn_resynthesis", "test_resynthesis"),
        KORVA_DEFINITION(3, test_retiming, "bsyn_retiming", "test_retiming"),
        KORVA_DEFINITION(4, test_reroute, "bsyn_reroute", "test_reroute"),
        KORVA_DEFINITION(5, test_replace, "bsyn_replace", "test_replace"),
        KORVA_DEFINITION(6, test_bypass_removal, "bsyn_bypass_removal", "test_bypass_removal"),
        KORVA_DEFINITION(7, test_useful_skew, "bsyn_useful_skew", "test_useful_skew"),
        KORVA_DEFINITION(8, test_remove_wireluts, "bsyn_remove_wireluts", "test_remove_wireluts"),
        KORVA_DEFINITION(9, test_route_hold_fixup, "korva_irspar", "test_route_hold_fixup"),
        KORVA_DEFINITION(10, test_tbff, "optimize_tbff", "test_tbff"),
        KORVA_DEFINITION(11, clear_tbff, "clear_tbff"),
        KORVA_DEFINITION(12, port_translation, "port_translation"),
    };
    return table;
}

// A new Tcl object starts with no references, so each one is given a reference here. Without it,
// code that takes and drops its own reference would free the object while the vector still points
// to it. Every result must go to release().
std::vector<Tcl_Obj*> words(const std::vector<std::string>& texts)
{
    std::vector<Tcl_Obj*> out;
    for (const std::string& t : texts) {
        out.push_back(Tcl_NewStringObj(t.c_str(), static_cast<int>(t.size())));
        Tcl_IncrRefCount(out.back());
    }
    return out;
}
void release(std::vector<Tcl_Obj*>& objs)
{
    for (Tcl_Obj* o : objs) Tcl_DecrRefCount(o);
    objs.clear();
}

// One call through the frame with a body that records what it saw.
struct CALL {
    // Neither TCL_OK nor TCL_ERROR, so a status that was never assigned cannot pass for an answer.
    int status = -1;
    // Counts how often the body ran; it stays 0 when help or a parse error ends the call first.
    int work = 0;
    std::string setup_guard, hold_guard;
};
CALL call(const DEFINITION& d, std::vector<std::string> texts)
{
    // Tcl passes the command's own name as the first word, so the options start at index 1.
    texts.insert(texts.begin(), d.words.back());
    std::vector<Tcl_Obj*> objv = words(texts);
    CALL c;
    // The body stands in for the handler's real work, so a call that parses ends in TCL_OK here,
    // whereas evaluating the same word as a command ends in "not available in this build".
    c.status = korva_tcl_frame(d.parse, static_cast<int>(objv.size()), objv.data(), [&](const KTCL_ARGS& args) {
        ++c.work;
        c.setup_guard = args.get_one_arg_option(KORVA_AUTO_ARGUMENT_SETUP_GUARD);
        c.hold_guard = args.get_one_arg_option(KORVA_AUTO_ARGUMENT_HOLD_GUARD);
        return TCL_OK;
    });
    release(objv);
    return c;
}

int eval(const std::string& text) { return ktcl_tcl_eval(HOST::ktcl_create_interpreter(), text.c_str(), false); }
std::string result() { return HOST::ktcl_result(); }

class KorvaTclFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::ktcl_create_interpreter();
        // Loading korva brings in eco_fitter too, so the words of both packages are available to
        // every test.
        ASSERT_EQ(eval("load_package korva"), TCL_OK) << result();
        HOST::journal_clear();
    }
    void TearDown() override { HOST::ktcl_delete_interpreter(); }
};

TEST_F(KorvaTclFrame, AliasesParseAgainstOneDefinitionAndShareOneCommandObject)
{
    for (const DEFINITION& d : definitions()) {
        SCOPED_TRACE(d.def->command);
        HOST::journal_clear();
        for (const std::string& w : d.words) {
            EXPECT_EQ(eval(w + " -h"), TCL_OK) << result();
            // The usage text names the word that was typed, so bsyn_retiming gets its own name and
            // not test_retiming.
            EXPECT_EQ(result().find("usage: " + w), 0u) << result();
            // This call parses, and the error comes from the missing work. It adds the one-word
            // parse expected below.
            EXPECT_EQ(eval(w), TCL_ERROR);
        }
        // One object, built at the first call, parses every call of every word.
        EXPECT_EQ(HOST::journal_filtered({"KTCL_CMD::KTCL_CMD"}),
                  std::vector<std::string>{std::string("KTCL_CMD::KTCL_CMD(") + d.def->command + ")"});
        // The number is the count of words, the command included: 2 for the word with -h, then 1
        // for the word alone. A definition with two words therefore leaves four parse lines, all
        // under the definition's name.
        std::vector<std::string> parses;
        for (size_t k = 0; k < d.words.size(); ++k) {
            parses.push_back(std::string("KTCL_ARGS::process_tcl_command_arguments(") + d.def->command + ", 2)");
            parses.push_back(std::string("KTCL_ARGS::process_tcl_command_arguments(") + d.def->command + ", 1)");
        }
        EXPECT_EQ(HOST::journal_filtered({"KTCL_ARGS::process_tcl_command_arguments"}), parses);
        // The slot keeps that object, whatever definition a later call names.
        KTCL_CMD* cmd = KORVA_AUTO_MANAGER::get_instance().register_command(d.slot, &korva_auto_clear_tbff_cmd_def);
        EXPECT_EQ(cmd->get_definition(), d.def);
    }
}

TEST_F(KorvaTclFrame, HelpAndItsPrefixesDoNoWork)
{
    for (const DEFINITION& d : definitions()) {
        SCOPED_TRACE(d.def->command);
        // Three full names and four prefixes. They hold for test_remove_wireluts as well, where -h
        // also begins -hold_guard, because a full name wins over a prefix.
        for (const char* help : {"-h", "-help", "-long_help", "-he", "-hel", "-long", "-l"}) {
            const CALL c = call(d, {help});
            EXPECT_EQ(c.status, TCL_OK) << help;
            EXPECT_EQ(c.work, 0) << help;
        }
        const CALL plain = call(d, {});
        EXPECT_EQ(plain.status, TCL_OK);
        EXPECT_EQ(plain.work, 1);
        // Options not given read as empty texts.
        EXPECT_EQ(plain.setup_guard, "");
        EXPECT_EQ(plain.hold_guard, "");
    }
}

TEST_F(KorvaTclFrame, ParseErrorsStopBeforeTheWorkWithOneSentence)
{
    const DEFINITION& retiming = definitions()[3];
    const DEFINITION& wireluts = definitions()[8];
    struct CASE {
        const DEFINITION* d;
        std::vector<std::string> words;
        std::string message_start;
    };
    // Prefixes are resolved before the checks: "-ho" and "-hold_guard" are the same option, so the
    // pair counts as given twice and the message uses the full name. "-s" is unknown to
    // test_retiming because that command has no setup_guard to shorten.
    const CASE cases[] = {
        {&retiming, {"-hold_guard", "5"}, "unknown option -hold_guard of command test_retiming"},
        {&retiming, {"-s"}, "unknown option -s of command test_retiming"},
        {&retiming, {"-"}, "missing option name after \"-\" in command test_retiming"},
        {&retiming, {"-helpx"}, "unknown option -helpx of command test_retiming"},
        {&wireluts, {"-setup_guard"}, "missing value for option -setup_guard of command test_remove_wireluts"},
        {&wireluts, {"-ho", "1", "-hold_guard", "2"}, "option -hold_guard of command test_remove_wireluts is given twice"},
        {&wireluts, {"7"}, "unexpected value \"7\" for command test_remove_wireluts"},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.message_start);
        const CALL c = call(*k.d, k.words);
        EXPECT_EQ(c.status, TCL_ERROR);
        EXPECT_EQ(c.work, 0);
        const std::string message = result();
        // Only the start is fixed, so the message may go on after it, but it has to remain a
        // single line.
        EXPECT_EQ(message.find(k.message_start), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    // The process lives on and the next call parses.
    EXPECT_EQ(eval("test_retiming -hold_guard 5"), TCL_ERROR);
    EXPECT_EQ(eval("bsyn_retiming -"), TCL_ERROR);
    EXPECT_EQ(call(retiming, {}).work, 1);
    // The guard options by full name and by prefix reach the work.
    const CALL given = call(wireluts, {"-setup_g", "50", "-ho", "-3"});
    EXPECT_EQ(given.status, TCL_OK) << result();
    EXPECT_EQ(given.setup_guard, "50");
    // The word after an option is taken as its value even when it begins with a dash, so "-3" is
    // not read as an option.
    EXPECT_EQ(given.hold_guard, "-3");
}

TEST_F(KorvaTclFrame, AConstructionThatThrowsLeavesTheSlotEmpty)
{
    // A copy with its id-to-name function removed, which makes the construction of the command
    // object throw.
    KTCL_CMD_DEFINITION broken = korva_auto_test_tbff_cmd_def;
    broken.arg_id_to_name = nullptr;
    KORVA_AUTO_MANAGER& manager = KORVA_AUTO_MANAGER::get_instance();
    EXPECT_THROW(manager.register_command(KORVA_AUTO_SLOT_TEST_TBFF, &broken), TEST::INTERNAL_ERROR);
    // The next call builds the object from the command's own definition.
    EXPECT_EQ(eval("optimize_tbff -help"), TCL_OK) << result();
    // The same broken definition no longer throws, because the slot is filled by now and the
    // definition passed in is not used.
    EXPECT_EQ(manager.register_command(KORVA_AUTO_SLOT_TEST_TBFF, &broken)->get_definition(), &korva_auto_test_tbff_cmd_def);
    // Two constructions: the one that threw, which reached the journal before failing, and the one
    // that succeeded.
    EXPECT_EQ(HOST::journal_filtered({"KTCL_CMD::KTCL_CMD"}),
              (std::vector<std::string>{"KTCL_CMD::KTCL_CMD(test_tbff)", "KTCL_CMD::KTCL_CMD(test_tbff)"}));
}

TEST_F(KorvaTclFrame, AParseEntryWithoutAParserIsAnInternalError)
{
    // One word serves all thirteen entries, because the check for the missing parser fires before
    // the word could matter.
    std::vector<Tcl_Obj*> objv = words({"test_tbff"});
    for (const DEFINITION& d : definitions()) {
        bool help = false;
        try {
            d.parse(nullptr, &help, 1, objv.data());
            ADD_FAILURE() << d.def->command << " returned";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "args != 0");
            EXPECT_EQ(e.tag, "KORVA");
        }
    }
    // Reached once for all the calls, since each expected error is caught inside the loop.
    release(objv);
}

TEST_F(KorvaTclFrame, EveryWordParsesThenAnswersThatItsWorkIsNotAvailable)
{
    for (const DEFINITION& d : definitions())
        for (const std::string& w : d.words) {
            SCOPED_TRACE(w);
            EXPECT_EQ(eval(w), TCL_ERROR);
            EXPECT_EQ(result(), w + ": not available in this build");
            EXPECT_EQ(eval(w + " -bogus"), TCL_ERROR);
            // The comparison stops before the command's name, so the same expectation serves every
            // alias.
            EXPECT_EQ(result().find("unknown option -bogus of command "), 0u) << result();
        }
    EXPECT_EQ(eval("::orvane::eco_fitter::korva_irspar"), TCL_ERROR);
    // The answer uses the bare word even when the command was called by its qualified name.
    EXPECT_EQ(result(), "korva_irspar: not available in this build");
    // Valid guard options get through the parser, so this error too comes from the missing work
    // and not from the options.
    EXPECT_EQ(eval("test_remove_wireluts -setup_guard 50 -hold_guard 20"), TCL_ERROR);
    EXPECT_EQ(result(), "test_remove_wireluts: not available in this build");
}

} // namespace

// The flow library's generated Tcl layer: option translation through the
// C functions the definitions hold, the definitions and their prefix
// tables, the two packages in the host interpreter (load, the sibling
// rule, provide failures, unregistration, the registrars) and the exit.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gen/host_journal.h"
#include "h/korva_tcl_args_auto.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"

namespace {

// Reports, after the library's registrars are gone at exit, the package
// setups that ran since it was armed. Built before every object of default
// priority (the registrars among them), so destroyed after them; it uses
// the journal once here so the journal outlives it.
struct EXIT_REPORT {
    // Stays false in ordinary runs, so the destructor prints nothing; the exit test sets it in its
    // child process just before calling std::exit.
    bool armed = false;
    EXIT_REPORT() { HOST::journal_lines(); }
    ~EXIT_REPORT()
    {
        if (!armed) return;
        // Printed even when no setup ran, so the exit test can tell an empty report from a
        // destructor that never got this far. The death test matches what the child writes to
        // stderr.
        std::fprintf(stderr, "exit report:\n");
        // An unregistration journals one begin line, so the report holds one line for each
        // unloaded package, in the order they unloaded.
        for (const std::string& l : HOST::journal_filtered({"ktcl_begin_package_setup"}))
            std::fprintf(stderr, "%s\n", l.c_str());
        std::fflush(stderr);
    }
};
// Lower priorities are constructed first and destroyed last. GCC keeps the numbers up to 100 for
// the implementation, so 101 is the earliest a program may ask for.
__attribute__((init_priority(101))) EXIT_REPORT s_exit_report;

// Ties one command's generated pieces to the package and word they are expected to carry, so a
// test can loop over the rows and run the same checks on all thirteen commands.
struct COMMAND {
    int slot;
    const KTCL_CMD_DEFINITION* def;
    // Takes an option name without its dash. It answers 1 to 5 for an option or an unambiguous
    // prefix, 6 for null or empty text and 0 for anything else.
    int (*name_to_id)(const char*);
    const char* package;
    // The word in the definition, which need not match the C name: the definition do_prefit_ram_op
    // goes by korva_do_ram_op.
    const char* word;
    // A function and not a reference, so building a row does not fetch the translator;
    // get_instance() runs when a test asks. Each command has its own translator class, and the
    // lambda returns it as the shared base so that one field type fits all rows.
    std::function<const KORVA_AUTO_PREFIX_TRANSLATOR_BASE&()> prefixes;
    bool guards; // -hold_guard and -setup_guard
};

// Pasting def into both symbol names keeps a row from mixing two commands. For test_tbff it gives
// korva_auto_test_tbff_cmd_def and korva_auto_get_test_tbff_argument_enum_by_string. The
// preprocessor cannot change case, so the class name part, TEST_TBFF, has to be passed separately
// as upper.
#define KORVA_COMMAND(slot, def, package, word, upper, guards)                                              \
    COMMAND                                                                                                 \
    {                                                                                                       \
        slot, &korva_auto_##def##_cmd_def, &korva_auto_get_##def##_argument_enum_by_string, package, word, \
            []() -> const KORVA_AUTO_PREFIX_TRANSLATOR_BASE& { return KORVA_AUTO_##upper##_TRANSLATOR::get_instance(); }, \
            guards                                                                                          \
    }

// The command table, in slot order.
const std::vector<COMMAND>& commands()
{
    // Built at the first call and kept, so the reference handed out stays valid for the rest of
    // the run.
    static const std::vector<COMMAND> table = {
        KORVA_COMMAND(0, do_dsp_sign_ext, "korva", "korva_do_dsp_sign_ext", DO_DSP_SIGN_EXT, false),
        KORVA_COMMAND(1, do_prefit_ram_op, "korva", "korva_do_ram_op", DO_PREFIT_RAM_OP, false),
        KORVA_COMMAND(2, test_resynthesis, "eco_fitter", "test_resynthesis", TEST_RESYNTHESIS, false),
        KORVA_COMMAND(3, test_retiming, "eco_fitter", "test_retiming", TEST_RETIMING, false),
        KORVA_COMMAND(4, test_reroute, "eco_fitter", "test_reroute", TEST_REROUTE, false),
        KORVA_COMMAND(5, test_replace, "eco_fitter", "test_replace", TEST_REPLACE, false),
        KORVA_COMMAND(6, test_bypass_removal, "eco_fitter", "test_bypass_removal", TEST_BYPASS_REMOVAL, false),
        KORVA_COMMAND(7, test_useful_skew, "eco_fitter", "test_useful_skew", TEST_USEFUL_SKEW, false),
        KORVA_COMMAND(8, test_remove_wireluts, "eco_fitter", "test_remove_wireluts", TEST_REMOVE_WIRELUTS, true),
        KORVA_COMMAND(9, test_route_hold_fixup, "eco_fitter", "test_route_hold_fixup", TEST_ROUTE_HOLD_FIXUP, false),
        KORVA_COMMAND(10, test_tbff, "eco_fitter", "test_tbff", TEST_TBFF, false),
        KORVA_COMMAND(11, clear_tbff, "eco_fitter", "clear_tbff", CLEAR_TBFF, false),
        KORVA_COMMAND(12, port_translation, "eco_fitter", "port_translation", PORT_TRANSLATION, false),
    };
    return table;
}

// The callback tables' words, in their order.
const std::vector<std::string> ECO_FITTER_WORDS = {
    "bsyn_resynthesis",    "test_resynthesis",     "bsyn_retiming",    "test_retiming",
    "bsyn_reroute",        "test_reroute",         "bsyn_replace",     "test_replace",
    "bsyn_bypass_removal", "test_bypass_removal",  "bsyn_useful_skew", "test_useful_skew",
    "bsyn_remove_wireluts", "test_remove_wireluts", "korva_irspar",    "test_route_hold_fixup",
    "optimize_tbff",       "test_tbff",            "clear_tbff",       "port_translation"};
// Both word lists also serve as the expected answer of ktcl_package_commands, so their order
// matters to the load tests as well as to the callback table test.
const std::vector<std::string> KORVA_WORDS = {"korva_do_dsp_sign_ext", "korva_do_ram_op"};

// Runs the call and gives back the text of the internal error it throws. A call that comes back
// normally yields "(returned)", which then shows up as a plain text mismatch at the caller. Other
// exception types are not caught here and fail the test through gtest.
std::string internal_error_text(const std::function<void()>& call)
{
    try {
        call();
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.tag, "KORVA");
        return e.text;
    }
    return "(returned)";
}

// ---- translation ----------------------------------------------------------

TEST(KorvaTranslation, EachCommandsFunctionAnswersItsOptionsTheirPrefixesAndNothingElse)
{
    struct CASE {
        const char* word;
        int id;
    };
    // An exact name beats a prefix: "h" is option 1 although "help" starts with it too, while "he"
    // can only be "help", id 2. Matching minds case, so "H" gives 0, and the dash must be gone
    // already, so "-help" gives 0. A prefix has to match to its end, so "long_hx" fails although
    // "long_h" works.
    const CASE every[] = {{"h", 1},       {"he", 2},     {"hel", 2},      {"help", 2},      {"l", 3},
                          {"long", 3},    {"long_h", 3}, {"long_help", 3}, {nullptr, 6},    {"", 6},
                          {"helpx", 0},   {"hx", 0},     {"long_hx", 0},  {"long_helpx", 0}, {"H", 0},
                          {"-help", 0},   {"x", 0}};
    // "ho" is the shortest form of hold_guard because "h" is an option of its own; setup_guard
    // shares no first letter with another option, so "s" is enough.
    const CASE guards[] = {{"ho", 4},         {"hol", 4},          {"hold_guar", 4}, {"hold_guard", 4},
                           {"s", 5},          {"setup_g", 5},      {"setup_guard", 5}, {"hold_guardx", 0},
                           {"setup_guardx", 0}, {"hold_x", 0},     {"sx", 0}};
    // Without guard options a command must reject even their full names, although the lookup
    // common to every command knows them.
    const CASE help_only[] = {{"hold_guard", 0}, {"setup_guard", 0}, {"ho", 0}, {"s", 0}};
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        for (const CASE& k : every) EXPECT_EQ(c.name_to_id(k.word), k.id) << (k.word ? k.word : "(null)");
        if (c.guards)
            for (const CASE& k : guards) EXPECT_EQ(c.name_to_id(k.word), k.id) << k.word;
        else
            for (const CASE& k : help_only) EXPECT_EQ(c.name_to_id(k.word), k.id) << k.word;
    }
}

TEST(KorvaTranslation, FullNamesAreCommonToEveryCommandAndOnlyTheFiveHaveNames)
{
    // The entry at index i has id i + 1, so names[3], "hold_guard", is id 4. The loop checks the
    // translation in both directions.
    const char* const names[] = {"h", "help", "long_help", "hold_guard", "setup_guard"};
    for (int id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        EXPECT_STREQ(korva_auto_get_string_by_argument_enum(id), names[id - 1]);
        EXPECT_EQ(korva_auto_get_argument_enum_by_string(names[id - 1]), id);
        EXPECT_TRUE(korva_auto_exists_argument_enum_by_string(names[id - 1]));
    }
    EXPECT_STREQ(KORVA_AUTO_ARG_HOLD_GUARD, "hold_guard");
    EXPECT_STREQ(KORVA_AUTO_ARG_SETUP_GUARD, "setup_guard");
    // Exact names only: a prefix is no full name.
    EXPECT_EQ(korva_auto_get_argument_enum_by_string("he"), 0);
    // "hold" would do as a prefix in the wire LUT removal's own lookup, but this one has no prefix
    // step.
    EXPECT_EQ(korva_auto_get_argument_enum_by_string("hold"), 0);
    EXPECT_EQ(korva_auto_get_argument_enum_by_string(""), 6);
    EXPECT_EQ(korva_auto_get_argument_enum_by_string(nullptr), 6);
    // The lookup answers 6 for empty text, which is not 0, yet that does not count as an existing
    // name.
    EXPECT_FALSE(korva_auto_exists_argument_enum_by_string(""));
    EXPECT_FALSE(korva_auto_exists_argument_enum_by_string("setup_g"));
    // Ids without a name stop in an internal error.
    for (int id : {0, 6, -1, 7}) {
        SCOPED_TRACE(id);
        // The lookups answer 0 for unknown and 6 for empty text, so handing a failed lookup's
        // result back to get its name ends here; -1 and 7 lie just outside that range.
        EXPECT_EQ(internal_error_text([id] { korva_auto_get_string_by_argument_enum(id); }),
                  "The calling function has passed an illegal KORVA_AUTO_ARGUMENT_ENUM");
    }
    // The static table behind them: "" then the five names.
    KORVA_AUTO_TRANSLATOR::MAP map;
    const char* const table[] = {"", "h", "help", "long_help", "hold_guard", "setup_guard"};
    // The last argument counts the names after the leading empty entry, not the array's length.
    // With 0 nothing is added; with 5 the entries 1 to 5 go in and the empty text at index 0 stays
    // out, although the array has six elements.
    KORVA_AUTO_TRANSLATOR::init_hash_from_table(map, table, 0);
    EXPECT_EQ(map.size(), 0u);
    KORVA_AUTO_TRANSLATOR::init_hash_from_table(map, table, 5);
    EXPECT_EQ(map.size(), 5u);
    EXPECT_FALSE(map.exists(""));
}

// ---- definitions and prefix tables --------------------------------------------

// The two prefix tables, as the rule gives them: every proper prefix of
// an option name that is neither an option name nor shared by two.
const std::map<std::string, int> HELP_PREFIXES = {{"he", 2},    {"hel", 2},    {"l", 3},      {"lo", 3},
                                                  {"lon", 3},   {"long", 3},   {"long_", 3},  {"long_h", 3},
                                                  {"long_he", 3}, {"long_hel", 3}};
// Adds eight prefixes of hold_guard and ten of setup_guard to the ten help ones. "h" is missing
// because it is an option name itself, and the help prefixes carry over unchanged because "he" and
// "ho" already differ at the second letter.
std::map<std::string, int> guard_prefixes()
{
    std::map<std::string, int> out = HELP_PREFIXES;
    for (const char* p : {"ho", "hol", "hold", "hold_", "hold_g", "hold_gu", "hold_gua", "hold_guar"}) out[p] = 4;
    for (const char* p : {"s", "se", "set", "setu", "setup", "setup_", "setup_g", "setup_gu", "setup_gua", "setup_guar"})
        out[p] = 5;
    return out;
}

TEST(KorvaDefinitions, GeneratedPrefixTablesAreExactlyTheTwoTables)
{
    // Checks the expectations before they are used. "help" gives 2 prefixes and "long_help" 8,
    // which makes 10; "hold_guard" adds 8 and "setup_guard" 10, which makes 28.
    ASSERT_EQ(HELP_PREFIXES.size(), 10u);
    ASSERT_EQ(guard_prefixes().size(), 28u);
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        const std::map<std::string, int> want = c.guards ? guard_prefixes() : HELP_PREFIXES;
        const KORVA_AUTO_PREFIX_TRANSLATOR_BASE& t = c.prefixes();
        // Equal sizes and every wanted key present with its id: the same table.
        EXPECT_EQ(t.size(), want.size());
        for (const auto& p : want) EXPECT_EQ(t.get_argument_enum_by_substring(p.first.c_str()), p.second) << p.first;
        // Full names are not in the prefix table and get 0 here; a command's own lookup must
        // therefore find them by another step than this one.
        for (const char* absent : {"h", "help", "long_help", "hold_guard", "setup_guard", "x"})
            EXPECT_EQ(t.get_argument_enum_by_substring(absent), 0) << absent;
        EXPECT_EQ(t.get_argument_enum_by_substring(""), 6);
        EXPECT_EQ(t.get_argument_enum_by_substring(nullptr), 6);
    }
    // The keys are the named prefix texts.
    EXPECT_STREQ(KORVA_AUTO_SUBARG_HE, "he");
    EXPECT_STREQ(KORVA_AUTO_SUBARG_LONG_HEL, "long_hel");
    EXPECT_STREQ(KORVA_AUTO_SUBARG_HOLD_GUAR, "hold_guar");
    EXPECT_STREQ(KORVA_AUTO_SUBARG_SETUP_GUAR, "setup_guar");
}

TEST(KorvaDefinitions, NineFieldsAndOptionRowsOnlyForTheWireLutRemoval)
{
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        const KTCL_CMD_DEFINITION& d = *c.def;
        EXPECT_STREQ(d.package, c.package);
        EXPECT_STREQ(d.command, c.word);
        // One id-to-name function serves every command, while the name-to-id function differs by
        // command because the accepted options and prefixes do.
        EXPECT_EQ(d.arg_id_to_name, &korva_auto_get_string_by_argument_enum);
        EXPECT_EQ(d.arg_name_to_id, c.name_to_id);
        EXPECT_EQ(d.value_id_to_name, nullptr);
        EXPECT_EQ(d.value_name_to_id, nullptr);
        EXPECT_EQ(d.exclusive_groups, nullptr);
        EXPECT_EQ(d.require_one_of_groups, nullptr);
        ASSERT_NE(d.args, nullptr);
        // The loop below runs to r == rows inclusive, so it also covers the row that ends the
        // table.
        const size_t rows = c.guards ? 2 : 0;
        for (size_t r = 0; r <= rows; ++r) {
            // The row is compared as raw bytes, so a stray value is noticed even where no field is
            // named here. Going through memcpy avoids reading the row through pointers of the
            // wrong type.
            unsigned char bytes[32];
            std::memcpy(bytes, &d.args[r], sizeof bytes);
            uint32_t id, kind;
            std::memcpy(&id, bytes, 4);
            std::memcpy(&kind, bytes + 4, 4);
            // Row 0 carries id 4 for hold_guard and row 1 id 5 for setup_guard. The closing row
            // must be zero in all 32 bytes; for the twelve commands without guards that is row 0.
            EXPECT_EQ(id, r == rows ? 0u : 4u + r);
            EXPECT_EQ(kind, r == rows ? 0u : 1u);
            EXPECT_EQ(bytes[8], 0);
            EXPECT_EQ(bytes[9], r == rows ? 0 : 1);
            for (int b : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31})
                EXPECT_EQ(bytes[b], 0) << "row " << r << " byte " << b;
        }
    }
    EXPECT_STREQ(KORVA_AUTO_SHORT_PKG_ECO_FITTER, "eco_fitter");
    EXPECT_STREQ(KORVA_AUTO_LONG_PKG_ECO_FITTER, "::orvane::eco_fitter");
    EXPECT_STREQ(KORVA_AUTO_SHORT_PKG_KORVA, "korva");
    EXPECT_STREQ(KORVA_AUTO_LONG_PKG_KORVA, "::orvane::korva");
}

TEST(KorvaDefinitions, CallbackTablesBindTheWordsInOrderAndEndWithAZeroRow)
{
    struct TABLE {
        const KTCL_CALLBACK* rows;
        const std::vector<std::string>* words;
    };
    for (const TABLE& t : {TABLE{korva_eco_fitter_tcl_callbacks, &ECO_FITTER_WORDS}, TABLE{korva_korva_tcl_callbacks, &KORVA_WORDS}}) {
        for (size_t r = 0; r < t.words->size(); ++r) {
            EXPECT_EQ(t.rows[r].flags, 0u);
            // The right side is a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(t.rows[r].command, (*t.words)[r]);
            EXPECT_NE(t.rows[r].handler, nullptr);
        }
        // The closing row sits just past the last word: index 20 for eco_fitter, index 2 for
        // korva.
        const KTCL_CALLBACK& end = t.rows[t.words->size()];
        EXPECT_EQ(end.flags, 0u);
        EXPECT_EQ(end.command, nullptr);
        EXPECT_EQ(end.handler, nullptr);
    }
    // Each pair of words shares its handler.
    for (size_t r = 0; r + 1 < 18; r += 2)
        EXPECT_EQ(korva_eco_fitter_tcl_callbacks[r].handler, korva_eco_fitter_tcl_callbacks[r + 1].handler)
            << korva_eco_fitter_tcl_callbacks[r].command;
    // Equal handlers within a pair would still hold if two pairs were swapped, so some rows are
    // pinned to a function. Row 14 is korva_irspar and row 16 optimize_tbff; rows 18 and 19,
    // clear_tbff and port_translation, have a single word each, which is why the pair loop stops
    // at 18.
    EXPECT_EQ(korva_eco_fitter_tcl_callbacks[0].handler, &korva_test_resynthesis);
    EXPECT_EQ(korva_eco_fitter_tcl_callbacks[14].handler, &korva_test_route_hold_fixup);
    EXPECT_EQ(korva_eco_fitter_tcl_callbacks[16].handler, &korva_test_tbff);
    EXPECT_EQ(korva_korva_tcl_callbacks[1].handler, &korva_do_prefit_ram_op);
}

// ---- packages -------------------------------------------------------------------

struct PACKAGE {
    const char* short_name;
    // Serves both as the name given to Tcl's package command and as the namespace that holds the
    // package's commands.
    const char* name_space;
    // Appears in the journal only when the package is unregistered; registration passes null in
    // its place.
    const char* module;
    const std::vector<std::string>* words;
    // Has the shape Tcl expects of an unload procedure. The tests pass a null interpreter, since
    // the function asks the host for the current one.
    int (*unload)(Tcl_Interp*, int);
    // Answers a Tcl status, and raises an internal error when the host has no interpreter.
    int (*register_tcl)();
    int (*unregister_tcl)();
};
const PACKAGE ECO_FITTER = {"eco_fitter", "::orvane::eco_fitter", "korva_eco_fitter", &ECO_FITTER_WORDS,
                            &Eco_fitter_Unload, &korva_eco_fitter_register_tcl, &korva_eco_fitter_unregister_tcl};
const PACKAGE KORVA = {"korva", "::orvane::korva", "korva_korva", &KORVA_WORDS, &Korva_Unload, &korva_korva_register_tcl,
                       &korva_korva_unregister_tcl};

// Asking again while an interpreter exists gives the same one, which is how state carries over
// from one eval() to the next. A test that needs the interpreter to be absent must therefore stay
// away from eval().
Tcl_Interp* interp() { return HOST::ktcl_create_interpreter(); }
int eval(const std::string& text) { return ktcl_tcl_eval(interp(), text.c_str(), false); }
// Holds the outcome of the latest eval(), so read it before the next one. Streamed into an
// assertion it is evaluated only on failure, after the eval() under test has run.
std::string result() { return HOST::ktcl_result(); }

// The journal lines one registration leaves, with 20 callbacks for eco_fitter and 2 for korva. The
// interpreter is fetched last, once the setup has ended, so a missing interpreter or a failed
// provide step shows up only after the commands are registered.
std::vector<std::string> registration(const PACKAGE& p)
{
    return {std::string("ktcl_begin_package_setup(") + p.name_space + ", 1.0, null, null, false)",
            "ktcl_register_callbacks(" + std::to_string(p.words->size()) + ")", "ktcl_end_package_setup()",
            "ktcl_get_interpreter()"};
}

// Here the interpreter is fetched first, the reverse of registration, so without one no setup is
// even begun. The begin line also names the module and ends in true where registration has false.
std::vector<std::string> unregistration(const PACKAGE& p)
{
    return {"ktcl_get_interpreter()",
            std::string("ktcl_begin_package_setup(") + p.name_space + ", 1.0, fitter_korva, " + p.module + ", true)",
            "ktcl_unregister_package(interp)", "ktcl_end_package_setup()"};
}

// Keeps just the calls that make up a registration, in their journal order, so that other host
// calls made during a load do not disturb the comparison.
std::vector<std::string> setup_lines()
{
    return HOST::journal_filtered(
        {"ktcl_begin_package_setup", "ktcl_register_callbacks", "ktcl_end_package_setup", "ktcl_get_interpreter"});
}

class KorvaPackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::ktcl_create_interpreter();
        // Cleared after the interpreter exists, so a test's journal starts with its own calls.
        HOST::journal_clear();
    }
    void TearDown() override
    {
        // An injected fault would otherwise outlast the test and change the Qt answer for later
        // ones. Deleting the interpreter matters too: the test of registration without an
        // interpreter asserts that none is left.
        HOST::fault_clear();
        HOST::ktcl_delete_interpreter();
    }
};

TEST(KorvaPackageLoad, LoadingEitherPackageRegistersBoth)
{
    struct CASE {
        const char* load;
        const PACKAGE* first;
        const PACKAGE* second;
    };
    // The package named in the command registers first and its sibling after it. The short name,
    // the qualified name and a different case of the letters are all accepted.
    const CASE cases[] = {{"load_package korva", &KORVA, &ECO_FITTER},
                          {"load_package ::orvane::korva", &KORVA, &ECO_FITTER},
                          {"load_package eco_fitter", &ECO_FITTER, &KORVA},
                          {"load_package Eco_Fitter", &ECO_FITTER, &KORVA}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.load);
        HOST::ktcl_create_interpreter();
        HOST::journal_clear();
        // Tcl calls the procedure "unknown" for a word it cannot resolve. Its body is noted before
        // the load and compared afterwards, which would reveal a hook put in by the packages.
        const std::string unknown_before = eval("info body unknown") == TCL_OK ? result() : "(none)";
        ASSERT_EQ(eval(c.load), TCL_OK) << result();
        EXPECT_EQ(result(), "");
        std::vector<std::string> want = registration(*c.first);
        for (const std::string& l : registration(*c.second)) want.push_back(l);
        // The expected lines are two whole registrations end to end, so a sibling loaded in the
        // middle of the first one's setup would fail here.
        EXPECT_EQ(setup_lines(), want);
        EXPECT_EQ(HOST::ktcl_registered_packages(), (std::vector<std::string>{"::orvane::eco_fitter", "::orvane::korva"}));
        EXPECT_EQ(HOST::ktcl_package_commands("::orvane::eco_fitter"), ECO_FITTER_WORDS);
        EXPECT_EQ(HOST::ktcl_package_commands("::orvane::korva"), KORVA_WORDS);
        for (const PACKAGE* p : {c.first, c.second}) {
            ASSERT_EQ(eval(std::string("package present ") + p->name_space), TCL_OK) << result();
            EXPECT_EQ(result(), "1.0");
        }
        // All 22 words answer by their bare names and their qualified ones.
        for (const PACKAGE* p : {&KORVA, &ECO_FITTER})
            for (const std::string& w : *p->words) {
                // Help is asked for because it is the call that succeeds: without it these
                // handlers answer TCL_ERROR, as their work is not in this build.
                EXPECT_EQ(eval(w + " -h"), TCL_OK) << w << ": " << result();
                EXPECT_EQ(eval(std::string(p->name_space) + "::" + w + " -h"), TCL_OK) << w << ": " << result();
            }
        // Loading either again loads nothing twice.
        HOST::journal_clear();
        ASSERT_EQ(eval("load_package korva; load_package eco_fitter"), TCL_OK) << result();
        EXPECT_TRUE(HOST::journal_filtered({"ktcl_begin_package_setup"}).empty());
        // No unknown hook: the commands exist, and an unknown word is still an error.
        EXPECT_EQ(eval("info body unknown") == TCL_OK ? result() : "(none)", unknown_before);
        EXPECT_EQ(eval("no_such_flow_command"), TCL_ERROR);
        EXPECT_EQ(result(), "invalid command name \"no_such_flow_command\"");
        // The next case must start with neither package loaded, or its load would register
        // nothing.
        HOST::ktcl_delete_interpreter();
    }
}

TEST_F(KorvaPackages, TheEcoToolsPortTranslationTextReachesTheHandler)
{
    // The text loads korva and calls a command of eco_fitter by its bare name.
    EXPECT_EQ(eval("load_package korva; port_translation"), TCL_ERROR);
    // This is the handler's own message; a word that did not resolve would give "invalid command
    // name" instead.
    EXPECT_EQ(result(), "port_translation: not available in this build");
    // Follows the bare word back to the command it stands for, which shows that it is a link into
    // the package's namespace and not a second command.
    ASSERT_EQ(eval("namespace origin port_translation"), TCL_OK) << result();
    EXPECT_EQ(result(), "::orvane::eco_fitter::port_translation");
    // Tcl's own load is no host rule: it loads the one package.
    HOST::ktcl_delete_interpreter();
    HOST::ktcl_create_interpreter();
    // Without a file name, Tcl's load runs the init function of a package already linked into the
    // program. That bypasses load_package, and with it the step that brings in the sibling.
    ASSERT_EQ(eval("load {} Korva"), TCL_OK) << result();
    EXPECT_EQ(HOST::ktcl_registered_packages(), std::vector<std::string>{"::orvane::korva"});
    EXPECT_EQ(eval("port_translation"), TCL_ERROR);
    EXPECT_EQ(result(), "invalid command name \"port_translation\"");
    ASSERT_EQ(eval("load_package eco_fitter; port_translation -help"), TCL_OK) << result();
}

TEST_F(KorvaPackages, AFailedProvideStepFailsTheLoadWithTclsMessage)
{
    // Another version of the package is present already.
    ASSERT_EQ(eval("package provide ::orvane::korva 2.0"), TCL_OK);
    // Tcl allows one version of a package in an interpreter, so providing 1.0 after 2.0 is refused
    // and the refusal becomes the result of the load.
    EXPECT_EQ(eval("load_package korva"), TCL_ERROR);
    EXPECT_EQ(result(), "conflicting versions provided for package \"::orvane::korva\": 2.0, then 1.0");
    // Its commands were registered before the provide step and stay.
    EXPECT_EQ(HOST::ktcl_package_commands("::orvane::korva"), KORVA_WORDS);
    // The init functions answer their registration's status.
    EXPECT_EQ(Korva_Init(interp()), TCL_ERROR);
    // No other version of eco_fitter is present, so korva's conflict does not affect it.
    EXPECT_EQ(Eco_fitter_Init(interp()), TCL_OK);
    EXPECT_EQ(HOST::ktcl_package_commands("::orvane::eco_fitter"), ECO_FITTER_WORDS);
}

TEST_F(KorvaPackages, UnloadingRemovesThePackagesCommandsAndLeavesTheOther)
{
    ASSERT_EQ(eval("load_package korva"), TCL_OK) << result();
    // Korva goes first, so the check at the end of its round can still find eco_fitter's commands
    // in place.
    for (const PACKAGE* p : {&KORVA, &ECO_FITTER}) {
        SCOPED_TRACE(p->name_space);
        HOST::journal_clear();
        EXPECT_EQ(p->unload(nullptr, 0), TCL_OK);
        // The whole journal is compared, unfiltered, so any further host call made by the unload
        // would show.
        EXPECT_EQ(HOST::journal_lines(), unregistration(*p));
        EXPECT_TRUE(HOST::ktcl_package_commands(p->name_space).empty());
        for (const std::string& w : *p->words) {
            EXPECT_EQ(eval(w + " -h"), TCL_ERROR) << w;
            EXPECT_EQ(result().find("invalid command name"), 0u) << result();
        }
        EXPECT_EQ(eval(std::string("package present ") + p->name_space), TCL_ERROR);
        if (p == &KORVA) {
            EXPECT_EQ(HOST::ktcl_package_commands("::orvane::eco_fitter"), ECO_FITTER_WORDS);
        }
    }
    EXPECT_TRUE(HOST::ktcl_registered_packages().empty());
    // Unregistering answers the setup's status; registering brings them back.
    EXPECT_EQ(KORVA.unregister_tcl(), TCL_OK);
    EXPECT_EQ(KORVA.register_tcl(), TCL_OK);
    EXPECT_EQ(HOST::ktcl_package_commands("::orvane::korva"), KORVA_WORDS);
}

TEST(KorvaPackageLoad, RegistrationWithoutAnInterpreterStopsAfterTheSetup)
{
    // Holds only if every earlier test deleted its interpreter. From here on the test calls the C
    // functions directly, because eval() would create one.
    ASSERT_EQ(ktcl_get_interpreter(), nullptr);
    for (const PACKAGE* p : {&ECO_FITTER, &KORVA}) {
        SCOPED_TRACE(p->name_space);
        HOST::journal_clear();
        EXPECT_EQ(internal_error_text([p] { p->register_tcl(); }),
                  std::string("A Tcl interpreter must exist before registering ") + p->name_space + "!");
        // All four lines are there, the failed interpreter lookup last: the error comes after the
        // setup has been completed, not in place of it.
        EXPECT_EQ(setup_lines(), registration(*p));
        EXPECT_EQ(internal_error_text([p] { p->unregister_tcl(); }),
                  std::string("A Tcl interpreter must exist before unregistering ") + p->name_space + "!");
        EXPECT_EQ(internal_error_text([p] { p->unload(nullptr, 0); }),
                  std::string("A Tcl interpreter must exist before unregistering ") + p->name_space + "!");
    }
    EXPECT_EQ(internal_error_text([] { Korva_Init(nullptr); }),
              "A Tcl interpreter must exist before registering ::orvane::korva!");
}

// A registrar built and destroyed in the test behaves as the library's
// own do at load and at exit.
template <class REGISTRAR>
std::vector<std::string> registrar_lifetime()
{
    // Clearing first leaves only the registrar's own calls, and the inner scope ends its life
    // before the journal is read.
    HOST::journal_clear();
    { REGISTRAR r; }
    return HOST::journal_lines();
}

TEST_F(KorvaPackages, RegistrarsUnloadOnlyUnderTheQtInterface)
{
    ASSERT_EQ(eval("load_package korva"), TCL_OK) << result();
    // Two questions to the host and nothing more: with the Qt answer off, no interpreter is looked
    // up and the package stays registered.
    EXPECT_EQ(registrar_lifetime<KORVA_AUTO_KORVA_TCL_INIT>(),
              (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()"}));
    EXPECT_EQ(HOST::ktcl_package_commands("::orvane::korva"), KORVA_WORDS);

    // Turns the host's Qt answer on. It stays on for the rest of the test, until TearDown clears
    // the faults.
    HOST::fault_inject("gen_get_is_qt");
    // The interpreter is looked up twice: once by the registrar to see whether there is one, and
    // once as the first step of the unregistration. The first lookup lets the registrar stop
    // quietly where unregistering would raise an internal error.
    std::vector<std::string> want = {"ktcl_is_dynamically_loading()", "gen_get_is_qt()", "ktcl_get_interpreter()"};
    for (const std::string& l : unregistration(ECO_FITTER)) want.push_back(l);
    EXPECT_EQ(registrar_lifetime<KORVA_AUTO_ECO_FITTER_TCL_INIT>(), want);
    EXPECT_TRUE(HOST::ktcl_package_commands("::orvane::eco_fitter").empty());
    EXPECT_EQ(HOST::ktcl_package_commands("::orvane::korva"), KORVA_WORDS);

    // With no interpreter left there is nothing to unregister from.
    HOST::ktcl_delete_interpreter();
    EXPECT_EQ(registrar_lifetime<KORVA_AUTO_KORVA_TCL_INIT>(),
              (std::vector<std::string>{"ktcl_is_dynamically_loading()", "gen_get_is_qt()", "ktcl_get_interpreter()"}));
}

TEST(KorvaPackageExit, UnderTheQtInterfaceBothPackagesUnloadAtExitKorvaFirst)
{
    // In this style the child starts the test binary afresh, so it goes through static
    // construction itself and its registrars do not inherit the state earlier tests left behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string korva = "ktcl_begin_package_setup(::orvane::korva, 1.0, fitter_korva, korva_korva, true)\n";
    const std::string eco_fitter =
        "ktcl_begin_package_setup(::orvane::eco_fitter, 1.0, fitter_korva, korva_eco_fitter, true)\n";
    struct CASE {
        bool qt, keep_interpreter;
        std::string report;
    };
    // An unload at exit needs both the Qt answer and a live interpreter; with either one missing
    // the report is just its heading.
    const CASE cases[] = {{true, true, "exit report:\n" + korva + eco_fitter},
                          {false, true, "exit report:\n"},
                          {true, false, "exit report:\n"}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.qt ? "qt" : "no qt") + (c.keep_interpreter ? ", interpreter kept" : ", interpreter gone"));
        // The block runs in the child. Exit code 5 marks a failed load, apart from the expected 0.
        // The journal is cleared before arming so that the load's own setups stay out of the
        // report, and std::exit runs the static destructors that unload and then report. EndsWith
        // tolerates other output before the report but nothing after it, so an unwanted unload
        // fails the two cases with a bare heading.
        EXPECT_EXIT(
            {
                HOST::ktcl_create_interpreter();
                if (eval("load_package korva") != TCL_OK) std::exit(5);
                if (c.qt) HOST::fault_inject("gen_get_is_qt");
                if (!c.keep_interpreter) HOST::ktcl_delete_interpreter();
                HOST::journal_clear();
                s_exit_report.armed = true;
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), ::testing::EndsWith(c.report));
    }
}

} // namespace

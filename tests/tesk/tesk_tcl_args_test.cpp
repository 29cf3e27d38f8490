// The ECO library's generated Tcl command layer: the option and value
// vocabularies, the 44 definition records against the command tables, the
// option-word lookup of every command against a brute-force oracle, the
// parse entries with the host parser (errors, groups, value lists, help)
// and the command manager.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"
#include "tesk/tesk_commands_fixture.h"

namespace {

using TESK_TEST::COMMAND;
using TESK_TEST::commands;

// Checks the command layer from its tables upwards: words to ids, definition records, option
// lookup per command, full parses, and the objects the manager keeps. The fixture's command table
// ties a command word to its slot, package, definition record and parse entry, and most tests loop
// over it or pick an entry by word. Expected lookup answers are recomputed here from the
// definition records, so the generated lookups are not checked against themselves. Parsing goes
// through one helper that builds the Tcl words, calls the entry and copies the message out. The
// vocabulary and lookup tests need no interpreter, while those that parse do. Command objects
// outlive a test, so the manager tests depend on what ran earlier in the process.
const COMMAND& command(const std::string& word)
{
    for (const COMMAND& c : commands())
        if (word == c.word) return c;
    throw std::runtime_error("no command " + word);
}

// The option words a command accepts, read from its definition record.
std::map<std::string, int> option_words(const COMMAND& c)
{
    // The three help words are accepted by every command and are not taken from its record, so
    // they are put in first with their ids 1 to 3.
    std::map<std::string, int> out = {{"h", 1}, {"help", 2}, {"long_help", 3}};
    // The record ends at the entry with id 0. Positional arguments are left out because a caller
    // gives them without a word, which is why -command is unknown to eco although it has an
    // argument of that name.
    for (const KTCL_ARG_DEFINITION* r = c.def->args; r->id != 0; ++r)
        if (!r->positional) out[tesk_auto_get_string_by_argument_enum(static_cast<int>(r->id))] = static_cast<int>(r->id);
    return out;
}

// What the lookup must answer, by brute force over the accepted words.
int oracle(const std::map<std::string, int>& accepted, const std::string& word)
{
    if (word.empty()) return TESK_AUTO_ARGUMENT_NONE;
    auto exact = accepted.find(word);
    // An exact word has to win before prefixes are counted. The word h is also a prefix of help,
    // so counting alone would find two matches and answer 0.
    if (exact != accepted.end()) return exact->second;
    int found = 0, count = 0;
    for (const auto& a : accepted)
        if (a.first.compare(0, word.size(), word) == 0) {
            // This keeps the id of the latest match, which means something only when the count
            // ends at one. For make_connection, ti matches tieoff alone and gives 72, while t fits
            // both to and tieoff and gives 0.
            found = a.second;
            ++count;
        }
    return count == 1 ? found : 0;
}

// Parses a call through the command's parse entry.
struct PARSED {
    // Starts at a value that is neither TCL_OK nor TCL_ERROR, so a result that was not filled in
    // cannot pass for either.
    int status = -1;
    bool stop = false;
    std::string message;
};
// Runs a parse entry the way Tcl would call it. The argument object belongs to the caller, who can
// read the option values from it afterwards.
PARSED parse(const COMMAND& c, std::vector<std::string> texts, KTCL_ARGS* args)
{
    // Tcl passes the command name as word 0, so it is put in front of the arguments. The list is
    // taken by value, and the caller's table row stays unchanged.
    texts.insert(texts.begin(), c.word);
    std::vector<Tcl_Obj*> objv = TESK_TEST::words(texts);
    PARSED p;
    p.status = c.parse(args, &p.stop, static_cast<int>(objv.size()), objv.data());
    // The message is copied into the result, since the other overload destroys its argument object
    // on return.
    p.message = args->get_message();
    TESK_TEST::release(objv);
    return p;
}
// For tests that need only the status, the stop flag and the message. The parsed values are lost
// with the local argument object.
PARSED parse(const std::string& word, const std::vector<std::string>& texts)
{
    KTCL_ARGS args;
    return parse(command(word), texts, &args);
}

// Tcl objects need the Tcl library set up, and the parser puts its
// messages into the host's interpreter.
class TeskParse : public ::testing::Test {
protected:
    void SetUp() override { HOST::ktcl_create_interpreter(); }
    void TearDown() override { HOST::ktcl_delete_interpreter(); }
};
using TeskManager = TeskParse;

// Returns the text of the internal error so that callers can compare it in one line. It takes a
// plain function pointer, so only lambdas without captures can be passed.
std::string internal_error_text(void (*call)())
{
    try {
        call();
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.tag, "TESK");
        return e.text;
    }
    // A call that does not throw yields this marker, which matches no expected text and makes the
    // caller's comparison fail.
    return "(returned)";
}

TEST(TeskVocabulary, IdsAndNamesRoundTrip)
{
    const std::vector<std::string> names = TESK_TEST::option_names();
    // This has to stop the test on a mismatch, because the loop below indexes the list up to entry
    // 87.
    ASSERT_EQ(names.size(), 88u);
    // Ids start at 1 and the list at 0, hence the subtraction. Each id goes to its name and back,
    // so two ids sharing a name or a swapped pair would show up.
    for (int id = 1; id <= 88; ++id) {
        SCOPED_TRACE(names[id - 1]);
        EXPECT_EQ(tesk_auto_get_string_by_argument_enum(id), names[id - 1]);
        EXPECT_EQ(tesk_auto_get_argument_enum_by_string(names[id - 1].c_str()), id);
        EXPECT_TRUE(tesk_auto_exists_argument_enum_by_string(names[id - 1].c_str()));
    }
    const std::vector<std::string> values = TESK_TEST::value_names();
    for (int id = 1; id <= 7; ++id) {
        SCOPED_TRACE(values[id - 1]);
        EXPECT_EQ(tesk_auto_get_string_by_value_enum(id), values[id - 1]);
        EXPECT_EQ(tesk_auto_get_value_enum_by_string(values[id - 1].c_str()), id);
        EXPECT_TRUE(tesk_auto_exists_value_enum_by_string(values[id - 1].c_str()));
    }
    // No match, and the "none" answers for a missing word.
    struct CASE {
        const char* word;
        int option, value;
        bool option_exists, value_exists;
    };
    // A null or empty word gives 89 for options and 8 for values, one past the last id, whereas an
    // unknown word gives 0. The other rows show that these lookups want the exact word: a prefix,
    // upper case, a leading dash or a trailing blank does not match. The word lut is a value only,
    // and h an option only.
    const CASE cases[] = {
        {nullptr, 89, 8, false, false}, {"", 89, 8, false, false}, {"gi", 0, 0, false, false},
        {"GID", 0, 0, false, false},    {"latch", 0, 0, false, false}, {"-gid", 0, 0, false, false},
        {"gid ", 0, 0, false, false},   {"lut", 0, 5, false, true},    {"h", 1, 0, true, false},
    };
    for (const CASE& k : cases) {
        // The null row needs a substitute text here, because the trace message cannot be built
        // from a null pointer.
        SCOPED_TRACE(k.word ? k.word : "(null)");
        EXPECT_EQ(tesk_auto_get_argument_enum_by_string(k.word), k.option);
        EXPECT_EQ(tesk_auto_get_value_enum_by_string(k.word), k.value);
        EXPECT_EQ(tesk_auto_exists_argument_enum_by_string(k.word), k.option_exists);
        EXPECT_EQ(tesk_auto_exists_value_enum_by_string(k.word), k.value_exists);
    }
    // The class gives the same answers as the free functions.
    const TESK_AUTO_TRANSLATOR& t = TESK_AUTO_TRANSLATOR::get_instance();
    EXPECT_EQ(t.get_argument_enum_by_string("timing_driven"), TESK_AUTO_ARGUMENT_TIMING_DRIVEN);
    EXPECT_EQ(t.get_value_enum_by_string("oe"), TESK_AUTO_VALUE_OE);
    EXPECT_STREQ(t.get_string_by_argument_enum(TESK_AUTO_ARGUMENT_Z), "z");
    EXPECT_STREQ(t.get_string_by_value_enum(TESK_AUTO_VALUE_OUTPUT), "output");
}

TEST(TeskVocabulary, IdsOutsideTheVocabularyAreInternalErrors)
{
    const std::string bad_arg = "The calling function has passed an illegal TESK_AUTO_ARGUMENT_ENUM";
    const std::string bad_value = "The calling function has passed an illegal TESK_AUTO_VALUE_ENUM";
    // The string lookups can return 0 and 89, but neither has a name, so passing such an answer
    // straight back is an error. 90 and -1 test the far side of both ends.
    EXPECT_EQ(internal_error_text([] { tesk_auto_get_string_by_argument_enum(0); }), bad_arg);
    EXPECT_EQ(internal_error_text([] { tesk_auto_get_string_by_argument_enum(89); }), bad_arg);
    EXPECT_EQ(internal_error_text([] { tesk_auto_get_string_by_argument_enum(-1); }), bad_arg);
    EXPECT_EQ(internal_error_text([] { tesk_auto_get_string_by_argument_enum(90); }), bad_arg);
    EXPECT_EQ(internal_error_text([] { tesk_auto_get_string_by_value_enum(0); }), bad_value);
    // The value vocabulary has the same edges with 7 entries: 0 and 8 are possible lookup answers
    // without a name.
    EXPECT_EQ(internal_error_text([] { tesk_auto_get_string_by_value_enum(8); }), bad_value);
    EXPECT_EQ(internal_error_text([] { tesk_auto_get_string_by_value_enum(-3); }), bad_value);
}

TEST(TeskVocabulary, TextConstantsNameTheirOptionsAndPackages)
{
    // Several constants share one word, such as the three that all read to, so the text alone does
    // not tell which constant was used.
    const std::pair<const char*, const char*> cases[] = {
        {TESK_AUTO_ARG_OTERM_NAME, "from"},       {TESK_AUTO_ARG_DEST_ATOM_NAME, "to"},
        {TESK_AUTO_ARG_DEST_PIN_NAME, "to"},      {TESK_AUTO_ARG_IOPLL_NAME, "to"},
        {TESK_AUTO_ARG_DEST_ATOM_PORT, "port"},   {TESK_AUTO_ARG_NODE_NAME, "name"},
        {TESK_AUTO_ARG_NODE_TYPE, "type"},        {TESK_AUTO_ARG_IO_TYPE, "type"},
        {TESK_AUTO_ARG_LUTMASK, "mask"},          {TESK_AUTO_ARG_EQUATION, "eqn"},
        {TESK_AUTO_ARG_NUM_OF_INPUT, "num"},      {TESK_AUTO_ARG_REFCLK_FREQ, "refclk"},
        {TESK_AUTO_ARG_GID, "gid"},               {TESK_AUTO_ARG_ARG1, "arg1"},
        {TESK_AUTO_ARG_TEPI_CLK_MUX, "tepi_clk_mux"}, {TESK_AUTO_ARG_Z, "z"},
        {TESK_AUTO_ARG_TIEOFF, "tieoff"},         {TESK_AUTO_ARG_SLEW_RATE, "slew_rate"},
        {TESK_AUTO_SHORT_PKG_ECO, "eco"},         {TESK_AUTO_SHORT_PKG_ECO_ADVANCED, "eco_advanced"},
        {TESK_AUTO_SHORT_PKG_FITTER_UTILITIES, "fitter_utilities"},
        {TESK_AUTO_LONG_PKG_ECO, "::orvane::eco"}, {TESK_AUTO_LONG_PKG_ECO_ADVANCED, "::orvane::eco_advanced"},
        {TESK_AUTO_LONG_PKG_FITTER_UTILITIES, "::orvane::fitter_utilities"},
        {TESK_AUTO_FITTER_UTILITIES_ERROR_NO_OPEN_PROJECT,
         "ERROR: No project is currently open. Open an existing project or create a new project."},
    };
    for (const auto& k : cases) EXPECT_STREQ(k.first, k.second);
}

TEST(TeskDefinitions, RecordsMatchTheCommandTables)
{
    ASSERT_EQ(commands().size(), 44u);
    // Collects the address of each command's lookup function. A set drops duplicates, so two
    // commands sharing a lookup would leave fewer than 44 entries.
    std::set<KTCL_ARG_NAME_TO_ID> lookups;
    for (size_t k = 0; k < commands().size(); ++k) {
        const COMMAND& c = commands()[k];
        SCOPED_TRACE(c.word);
        // The slot number must equal the position in the table.
        EXPECT_EQ(c.slot, static_cast<int>(k));
        const KTCL_CMD_DEFINITION& d = *c.def;
        EXPECT_STREQ(d.package, c.package);
        EXPECT_STREQ(d.command, c.word);
        EXPECT_EQ(d.arg_id_to_name, &tesk_auto_get_string_by_argument_enum);
        ASSERT_NE(d.arg_name_to_id, nullptr);
        lookups.insert(d.arg_name_to_id);

        const std::vector<TESK_TEST::ROW> rows = TESK_TEST::rows_of(c);
        bool any_values = false;
        size_t n = 0;
        // The counter lives outside the loop because it is used twice afterwards: to detect a
        // record shorter than the expected rows, and to reach the terminating entry.
        for (; d.args[n].id != 0; ++n) {
            // Stops the test before the expected rows are read past their end, as would happen
            // with a record that has too many entries.
            ASSERT_LT(n, rows.size());
            const KTCL_ARG_DEFINITION& got = d.args[n];
            const TESK_TEST::ROW& want = rows[n];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(tesk_auto_get_string_by_argument_enum(static_cast<int>(got.id)), want.name);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.positional, want.positional ? 1 : 0);
            EXPECT_EQ(got.optional, want.optional ? 1 : 0);
            EXPECT_EQ(got.reserved, nullptr);
            std::vector<std::string> values;
            // A value list ends with id 0, and a null pointer means that the argument has no list.
            // Both cases give a plain list of names to compare.
            for (const uint32_t* v = got.allowed_values; v && *v; ++v)
                values.push_back(tesk_auto_get_string_by_value_enum(static_cast<int>(*v)));
            EXPECT_EQ(values, want.values);
            if (got.allowed_values) any_values = true;
        }
        EXPECT_EQ(n, rows.size());
        const KTCL_ARG_DEFINITION& end = d.args[n];
        // The id is already known to be 0 here; the remaining fields of the terminator must be
        // empty as well.
        EXPECT_TRUE(end.kind == 0 && end.positional == 0 && end.optional == 0 && !end.allowed_values && !end.reserved);

        // The two value translators must be present exactly when some argument has a value list.
        // The check further down pins that to two commands.
        if (any_values) {
            EXPECT_EQ(d.value_id_to_name, &tesk_auto_get_string_by_value_enum);
            EXPECT_EQ(d.value_name_to_id, &tesk_auto_get_value_enum_by_string);
        } else {
            EXPECT_EQ(d.value_id_to_name, nullptr);
            EXPECT_EQ(d.value_name_to_id, nullptr);
        }
        EXPECT_EQ(any_values, c.word == std::string("create_new_node") || c.word == std::string("modify_io_delay_chain"));

        // Only two commands have groups: one pair, in both lists.
        std::vector<std::string> pair;
        if (c.word == std::string("make_connection")) pair = {"from", "tieoff"};
        if (c.word == std::string("modify_lutmask")) pair = {"eqn", "mask"};
        // A group list is an array of pointers ending in null, and each pointer leads to ids
        // ending in 0. The same pair stands in both lists: one forbids giving both options, the
        // other forbids giving neither, so together they demand exactly one.
        for (KTCL_GROUP_LIST list : {d.exclusive_groups, d.require_one_of_groups}) {
            if (pair.empty()) {
                EXPECT_EQ(list, nullptr);
                continue;
            }
            ASSERT_NE(list, nullptr);
            ASSERT_NE(list[0], nullptr);
            EXPECT_EQ(list[1], nullptr);
            std::vector<std::string> got;
            for (const uint32_t* id = list[0]; *id; ++id) got.push_back(tesk_auto_get_string_by_argument_enum(static_cast<int>(*id)));
            EXPECT_EQ(got, pair);
        }
    }
    EXPECT_EQ(lookups.size(), 44u) << "every command has its own option lookup";
}

TEST(TeskOptionLookup, EveryCommandAgreesWithBruteForce)
{
    // Every option name, every prefix of one, and words near them.
    std::set<std::string> probes = {"zz", "hh", "help_", "long_helpx", "H", "HELP", "-", "-h", "to_", "xx1"};
    // For the option gid this adds g, gi and gid. The probes come from all option names, so a
    // command is also asked about words that belong only to others.
    for (const std::string& n : TESK_TEST::option_names())
        for (size_t k = 1; k <= n.size(); ++k) probes.insert(n.substr(0, k));
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        const std::map<std::string, int> accepted = option_words(c);
        // Null and empty words are checked apart from the oracle, which takes a std::string and so
        // cannot be given a null pointer.
        EXPECT_EQ(c.def->arg_name_to_id(nullptr), 89);
        EXPECT_EQ(c.def->arg_name_to_id(""), 89);
        for (const std::string& p : probes) EXPECT_EQ(c.def->arg_name_to_id(p.c_str()), oracle(accepted, p)) << p;
    }
}

TEST(TeskOptionLookup, ExamplesOfTheCommandTables)
{
    struct CASE {
        const char* command;
        const char* word;
        int id;
    };
    // The rows for fit_find_gid show the order of the rules: i is an exact name and gives 34,
    // although in gives 36 and also starts with i. For fit_rpt_dem_dly, dst still fits more than
    // one option and gives 0, while dstz is complete and gives 24. The word slew_rate fails for
    // modify_io_slew_rate because that argument is positional.
    const CASE cases[] = {
        {"fit_place_atom", "to", 0},      // exact name of other commands only
        {"fit_place_atom", "a", 9},       {"fit_place_atom", "ato", 9},     {"fit_place_atom", "gi", 32},
        {"fit_place_atom", "h", 1},       {"fit_place_atom", "he", 2},      {"fit_place_atom", "long", 3},
        {"fit_place_atom", "long_hel", 3}, {"fit_place_atom", "long_help", 3},
        {"place_node", "t", 73},          // a unique prefix wins over another command's exact name
        {"place_node", "timing_driven", 73},
        {"fit_find_gid", "i", 34},        {"fit_find_gid", "in", 36},       {"fit_find_gid", "o", 46},
        {"fit_find_gid", "ou", 46},       {"fit_find_gid", "t", 69},
        {"eco", "command", 0},            {"eco", "arg1", 0},               {"eco", "c", 0},
        {"eco", "he", 2},
        {"fit_rpt_dem_dly", "d", 0},      {"fit_rpt_dem_dly", "ds", 0},     {"fit_rpt_dem_dly", "dst", 0},
        {"fit_rpt_dem_dly", "db", 16},    {"fit_rpt_dem_dly", "dstz", 24},
        {"fit_rpt_sectors", "g", 0},      {"fit_rpt_sectors", "l", 3},
        {"modify_io_slew_rate", "slew_rate", 0}, {"modify_io_slew_rate", "t", 75},
        {"make_connection", "t", 0},      {"make_connection", "ti", 72},    {"make_connection", "f", 31},
    };
    for (const CASE& k : cases)
        EXPECT_EQ(command(k.command).def->arg_name_to_id(k.word), k.id) << k.command << " " << k.word;

    // The prefix maps hold exactly the unique prefixes.
    EXPECT_EQ(TESK_AUTO_PLACE_ATOM_TRANSLATOR::get_instance().size(), 15u);
    EXPECT_EQ(TESK_AUTO_FIND_GID_TRANSLATOR::get_instance().size(), 12u);
    EXPECT_EQ(TESK_AUTO_RPT_SECTORS_TRANSLATOR::get_instance().size(), 10u);
    EXPECT_EQ(TESK_AUTO_ECO_COMMAND_TRANSLATOR::get_instance().size(), 10u);
    // The prefix map alone does not know i, since it starts more than one option. The full lookup
    // still answers 34 because the exact name is tried as well.
    EXPECT_EQ(TESK_AUTO_FIND_GID_TRANSLATOR::get_instance().get_argument_enum_by_substring("i"), 0);
    EXPECT_EQ(TESK_AUTO_FIND_GID_TRANSLATOR::get_instance().get_argument_enum_by_substring(nullptr), 89);
}

TEST_F(TeskParse, WordsThatFitNoOptionFailWithTheParsersMessage)
{
    // Only the start of the message is compared, so a row can leave out the part that lists option
    // names. The make_connection and modify_lutmask rows try both ways of breaking the pair rule:
    // no option of the pair, and both.
    struct CASE {
        const char* command;
        std::vector<std::string> words;
        const char* message_start;
    };
    const CASE cases[] = {
        {"fit_rpt_dem_dly", {"-d", "1"}, "ambiguous option -d of command fit_rpt_dem_dly: could be "},
        {"fit_place_atom", {"-to", "x"}, "unknown option -to of command fit_place_atom"},
        {"fit_place_atom", {"-atomx", "x", "-gid", "1"}, "unknown option -atomx of command fit_place_atom"},
        {"eco", {"-command", "x"}, "unknown option -command of command eco"},
        {"eco", {"a", "b", "c", "d", "e", "f", "g"}, "too many positional values for command eco"},
        {"fit_rpt_sectors", {"-x", "1"}, "unknown option -x of command fit_rpt_sectors"},
        {"make_connection", {"-to", "a", "-port", "d"}, "command make_connection needs exactly one of the options"},
        {"make_connection", {"-to", "a", "-port", "d", "-from", "b", "-tieoff", "vcc"}, "options "},
        {"modify_lutmask", {"-to", "a"}, "command modify_lutmask needs exactly one of the options"},
        {"modify_lutmask", {"-to", "a", "-eqn", "A", "-mask", "1"}, "options "},
        {"modify_lutmask", {"-to", "a", "-mask", "1", "-num", "-2"}, "option -num of command modify_lutmask"},
        {"create_new_node", {"-name", "n", "-type", "latch"}, "option -type of command create_new_node does not accept"},
        {"modify_io_delay_chain", {"-to", "p", "-type", "lut", "3"}, "option -type of command modify_io_delay_chain"},
        {"modify_io_slew_rate", {"-to", "p", "fast"}, "positional value"},
        {"remove_connection", {"-from", "a", "-to", "b"}, "missing required option -port of command remove_connection"},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.command);
        const PARSED p = parse(k.command, k.words);
        EXPECT_EQ(p.status, TCL_ERROR);
        // A failed parse is reported through the status alone; the stop flag stays clear because
        // it marks a help request.
        EXPECT_FALSE(p.stop);
        EXPECT_EQ(p.message.find(k.message_start), 0u) << p.message;
    }
}

TEST_F(TeskParse, ValuesAreReadBackByTheirIds)
{
    struct CASE {
        const char* command;
        std::vector<std::string> words;
        int option;
        int value;
    };
    const CASE cases[] = {
        {"create_new_node", {"-name", "n", "-type", "lut"}, TESK_AUTO_ARGUMENT_TYPE, TESK_AUTO_VALUE_LUT},
        {"create_new_node", {"-ty", "ff", "-na", "n"}, TESK_AUTO_ARGUMENT_TYPE, TESK_AUTO_VALUE_FF},
        {"modify_io_delay_chain", {"-to", "p", "-type", "input", "3"}, TESK_AUTO_ARGUMENT_TYPE, TESK_AUTO_VALUE_INPUT},
        {"modify_io_delay_chain", {"-to", "p", "-type", "output", "3"}, TESK_AUTO_ARGUMENT_TYPE, TESK_AUTO_VALUE_OUTPUT},
        {"modify_io_delay_chain", {"-to", "p", "-type", "oe", "3"}, TESK_AUTO_ARGUMENT_TYPE, TESK_AUTO_VALUE_OE},
        {"modify_io_delay_chain", {"-to", "p", "-type", "io_12_lane_input_data", "3"}, TESK_AUTO_ARGUMENT_TYPE,
         TESK_AUTO_VALUE_IO_12_LANE_INPUT_DATA},
        {"modify_io_delay_chain", {"-to", "p", "-type", "io_12_lane_input_strobe", "3"}, TESK_AUTO_ARGUMENT_TYPE,
         TESK_AUTO_VALUE_IO_12_LANE_INPUT_STROBE},
    };
    for (const CASE& k : cases) {
        // Reading the fourth word requires every row to have at least four. In the row with
        // shortened options it is the node name, not the type.
        SCOPED_TRACE(k.words[3]);
        KTCL_ARGS args;
        const PARSED p = parse(command(k.command), k.words, &args);
        ASSERT_EQ(p.status, TCL_OK) << p.message;
        EXPECT_FALSE(p.stop);
        EXPECT_EQ(args.get_enum_arg_option(k.option), k.value);
    }

    // One argument object serves the four calls below in turn, so the values of a call are read
    // before the next parse.
    KTCL_ARGS args;
    // The positional value -2 starts with a dash, yet it must be read as a number and not as an
    // option word.
    ASSERT_EQ(parse(command("modify_io_slew_rate"), {"-to", "p|q", "-2"}, &args).status, TCL_OK);
    EXPECT_STREQ(args.get_one_arg_option(TESK_AUTO_ARGUMENT_TO), "p|q");
    EXPECT_EQ(args.get_int_arg_pos_option(TESK_AUTO_ARGUMENT_SLEW_RATE), -2);
    // The options are shortened to unique prefixes: t for to, m for mask and nu for num. The
    // values are then read under the full option ids.
    ASSERT_EQ(parse(command("modify_lutmask"), {"-t", "n", "-m", "0xF0", "-nu", "4"}, &args).status, TCL_OK);
    EXPECT_STREQ(args.get_one_arg_option(TESK_AUTO_ARGUMENT_MASK), "0xF0");
    EXPECT_EQ(args.get_uint_arg_option(TESK_AUTO_ARGUMENT_NUM), 4u);
    ASSERT_EQ(parse(command("eco"), {"load_design", "routed", "x"}, &args).status, TCL_OK);
    EXPECT_STREQ(args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_COMMAND), "load_design");
    EXPECT_STREQ(args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG1), "routed");
    EXPECT_STREQ(args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG2), "x");
    // A trailing positional argument that was not given reads as an empty string.
    EXPECT_STREQ(args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_ARG3), "");
    ASSERT_EQ(parse(command("place_node"), {"-name", "n", "-t", "-f"}, &args).status, TCL_OK);
    // These options take no value. Reading one that was not given must answer false, which the
    // last check does with the sample option.
    EXPECT_TRUE(args.get_no_arg_option(TESK_AUTO_ARGUMENT_TIMING_DRIVEN));
    EXPECT_TRUE(args.get_no_arg_option(TESK_AUTO_ARGUMENT_FORCE));
    EXPECT_FALSE(args.get_no_arg_option(TESK_AUTO_ARGUMENT_SAMPLE));
}

TEST_F(TeskParse, HelpWorksOnEveryCommand)
{
    for (const COMMAND& c : commands()) {
        // The last two words are prefixes, so no command may have another option starting with he
        // or long.
        for (const char* help : {"-h", "-help", "-long_help", "-he", "-long"}) {
            SCOPED_TRACE(std::string(c.word) + " " + help);
            const PARSED p = parse(c.word, {help});
            EXPECT_EQ(p.status, TCL_OK) << p.message;
            // The status is TCL_OK for help as well, so only the stop flag tells a caller that the
            // command itself should not run.
            EXPECT_TRUE(p.stop);
            EXPECT_EQ(p.message.find(std::string("usage: ") + c.word), 0u) << p.message;
        }
    }
}

TEST_F(TeskParse, EveryCommandAcceptsItsMinimalCall)
{
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        std::vector<std::string> call = TESK_TEST::minimal_call(c);
        // The minimal call already contains the command word, and the parse helper adds it again,
        // so it is removed here.
        call.erase(call.begin());
        const PARSED p = parse(c.word, call);
        EXPECT_EQ(p.status, TCL_OK) << p.message;
        EXPECT_FALSE(p.stop);
    }
}

TEST_F(TeskManager, AParseEntryBuildsItsCommandObjectOnceInItsOwnSlot)
{
    HOST::journal_clear();
    EXPECT_EQ(parse("fit_place_atom", {"-atom", "a", "-gid", "1"}).status, TCL_OK);
    EXPECT_EQ(parse("fit_place_atom", {"-h"}).status, TCL_OK);
    // A failing parse still goes through the command object, so it is included to show that it
    // does not build a second one.
    EXPECT_EQ(parse("fit_place_atom", {"-bogus"}).status, TCL_ERROR);
    // Needs a fresh process (as ctest runs it): the objects live until exit.
    ASSERT_EQ(HOST::journal_filtered({"KTCL_CMD::KTCL_CMD"}),
              std::vector<std::string>{"KTCL_CMD::KTCL_CMD(fit_place_atom)"});

    // Every command builds its own object, once.
    for (int round = 0; round < 2; ++round)
        for (const COMMAND& c : commands()) parse(c.word, {"-h"});
    std::vector<std::string> want;
    for (const COMMAND& c : commands())
        if (c.word != std::string("fit_place_atom")) want.push_back(std::string("KTCL_CMD::KTCL_CMD(") + c.word + ")");
    std::vector<std::string> built = HOST::journal_filtered({"KTCL_CMD::KTCL_CMD"});
    // The journal was not cleared in between, so its first entry is the fit_place_atom object from
    // above and is dropped before comparing.
    built.erase(built.begin());
    EXPECT_EQ(built, want);

    // A built slot keeps its object whatever definition is passed.
    TESK_AUTO_MANAGER& m = TESK_AUTO_MANAGER::get_instance();
    std::set<KTCL_CMD*> objects;
    for (const COMMAND& c : commands()) {
        KTCL_CMD* cmd = m.register_command(c.slot, c.def);
        EXPECT_EQ(cmd->get_definition(), c.def) << c.word;
        // A different definition is passed for a filled slot. The same pointer must come back, so
        // the definition matters only on the call that builds the object.
        EXPECT_EQ(m.register_command(c.slot, &tesk_auto_eco_command_cmd_def), cmd) << c.word;
        objects.insert(cmd);
    }
    EXPECT_EQ(objects.size(), 44u);
    // 44 is the first slot past the end and -1 the last one before the start; both must be
    // rejected before the slot array is indexed.
    EXPECT_THROW(m.register_command(44, &tesk_auto_eco_command_cmd_def), TEST::INTERNAL_ERROR);
    EXPECT_THROW(m.register_command(-1, &tesk_auto_eco_command_cmd_def), TEST::INTERNAL_ERROR);
}

TEST_F(TeskManager, AnEmptySlotStaysEmptyWhenItsObjectCannotBeBuilt)
{
    // A definition the host refuses (no translators) is an internal error
    // while building; the slot must not keep a half-built object.
    static const KTCL_CMD_DEFINITION broken = {"eco", "broken", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    TESK_AUTO_MANAGER& m = TESK_AUTO_MANAGER::get_instance();
    // The slot has to be empty at this point. Had an earlier test in the same process filled it,
    // the stored object would be returned and nothing would be thrown, so this test needs a
    // process of its own too.
    EXPECT_THROW(m.register_command(TESK_AUTO_SLOT_RPT_SECTORS, &broken), TEST::INTERNAL_ERROR);
    // A second attempt with a good definition must build the object. The name check shows that
    // nothing of the refused definition stayed in the slot.
    KTCL_CMD* cmd = m.register_command(TESK_AUTO_SLOT_RPT_SECTORS, &tesk_auto_rpt_sectors_cmd_def);
    ASSERT_NE(cmd, nullptr);
    EXPECT_STREQ(cmd->get_name(), "fit_rpt_sectors");
}

TEST_F(TeskManager, ANullArgumentObjectIsAnInternalError)
{
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        bool stop = false;
        try {
            // The word count is 0 and the word array null as well, so the expected text shows that
            // the argument object is checked before the words are used.
            c.parse(nullptr, &stop, 0, nullptr);
            ADD_FAILURE() << "returned";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, "args != 0");
            EXPECT_EQ(e.tag, "TESK");
        }
    }
}

} // namespace

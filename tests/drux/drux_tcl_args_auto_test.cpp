// The scripted flow's generated Tcl command layer: the option vocabulary,
// the 13 definition records against the command table, every command's
// option lookup against the unique-prefix rule, the parse entries with the
// host parser and the command manager.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "drux/drux_commands_fixture.h"
#include "gen/host_journal.h"
#include "ktcl/ktcl_host.h"
#include "support/test_support.h"

namespace {

using DRUX_TEST::COMMAND;
using DRUX_TEST::command;
using DRUX_TEST::commands;

// The number a lookup gives for a null or empty word. It is one past the 18 option numbers and
// differs from 0, the answer for a word that is unknown or ambiguous, so the tests can tell "no
// word" from "wrong word".
const int NONE = 19;

// The option words a command accepts: the help words and its rows.
std::map<std::string, int> accepted_words(const COMMAND& c)
{
    // The help words hold the numbers 1 to 3 in every command, so they are seeded before the
    // command's own rows. A row's number is its place in the vocabulary counted from 1: "stage" at
    // names[14] becomes 15.
    std::map<std::string, int> out = {{"h", 1}, {"help", 2}, {"long_help", 3}};
    const std::vector<std::string> names = DRUX_TEST::option_names();
    for (const DRUX_TEST::ROW& r : DRUX_TEST::rows_of(c))
        for (size_t id = 1; id <= names.size(); ++id)
            if (names[id - 1] == r.name) out[r.name] = static_cast<int>(id);
    return out;
}

// The lookup rule: null or empty gives 19; an accepted word its number; a
// proper prefix of exactly one accepted word that word's number; else 0.
int oracle(const std::map<std::string, int>& accepted, const char* word)
{
    // Tested before the string is built, because a std::string made from a null pointer is
    // undefined. An empty word would also count as a prefix of every accepted word in the loop
    // below.
    if (!word || !*word) return NONE;
    const std::string w = word;
    auto exact = accepted.find(w);
    // A whole word wins before any prefix is counted. In drux_place_atom "atom" also begins
    // "atom_id", so counting alone would give two matches and 0 instead of 4.
    if (exact != accepted.end()) return exact->second;
    int found = 0, count = 0;
    for (const auto& a : accepted)
        if (a.first.compare(0, w.size(), w) == 0) {
            found = a.second;
            ++count;
        }
    // The loop leaves the last match in `found`, which means something only when it was the sole
    // match. In drux_place_atom "lo" begins both "location" and "long_help" and gives 0, while
    // "loc" begins one word and gives 11.
    return count == 1 ? found : 0;
}

// Runs a call that is expected to stop with an internal error and hands back its text. The
// parameter is a plain function pointer, so a lambda passed here can capture nothing. A call that
// comes back normally yields "(returned)", which matches no expected text and so fails the
// caller's comparison.
std::string internal_error_text(void (*call)())
{
    try {
        call();
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.tag, "DRUX");
        return e.text;
    }
    return "(returned)";
}

TEST(DruxVocabulary, NumbersAndNamesRoundTrip)
{
    const std::vector<std::string> names = DRUX_TEST::option_names();
    // An assertion and not an expectation, because the loop below indexes names up to 17.
    ASSERT_EQ(names.size(), 18u);
    for (int id = 1; id <= 18; ++id) {
        SCOPED_TRACE(names[id - 1]);
        EXPECT_EQ(drux_auto_get_string_by_argument_enum(id), names[id - 1]);
        EXPECT_EQ(drux_auto_get_argument_enum_by_string(names[id - 1].c_str()), id);
        EXPECT_TRUE(drux_auto_exists_argument_enum_by_string(names[id - 1].c_str()));
    }
    EXPECT_STREQ(drux_auto_get_string_by_argument_enum(18), "z");
    struct CASE {
        const char* word;
        int id;
        bool exists;
    };
    // This lookup wants the whole word in its exact spelling: "stag" gives 0 here although
    // drux_load_stage accepts it as a prefix of "stage". Capitals, a leading dash and a trailing
    // blank each make another word.
    const CASE cases[] = {{nullptr, NONE, false}, {"", NONE, false}, {"stag", 0, false}, {"STAGE", 0, false},
                          {"-stage", 0, false},   {"stage ", 0, false}, {"stage", 15, true}};
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.word ? k.word : "(null)");
        EXPECT_EQ(drux_auto_get_argument_enum_by_string(k.word), k.id);
        EXPECT_EQ(drux_auto_exists_argument_enum_by_string(k.word), k.exists);
    }
    const std::pair<const char*, const char*> texts[] = {
        {DRUX_AUTO_ARG_ATOM, "atom"},       {DRUX_AUTO_ARG_DST_RE_GIDS, "dst_re_gids"}, {DRUX_AUTO_ARG_Z, "z"},
        {DRUX_AUTO_SUBARG_ATOM_, "atom_"},  {DRUX_AUTO_SUBARG_DEV_ELEMEN, "dev_elemen"},
        {DRUX_AUTO_SHORT_PKG_DRUX, "drux"}, {DRUX_AUTO_LONG_PKG_DRUX, "::orvane::drux"},
    };
    for (const auto& t : texts) EXPECT_STREQ(t.first, t.second);
}

TEST(DruxVocabulary, NumbersOutsideOneToEighteenAreInternalErrors)
{
    const std::string bad = "The calling function has passed an illegal DRUX_AUTO_ARGUMENT_ENUM";
    EXPECT_EQ(internal_error_text([] { drux_auto_get_string_by_argument_enum(0); }), bad);
    // 19 is what the lookups answer for an empty word, so a caller that passes that answer
    // straight back to the name function stops here.
    EXPECT_EQ(internal_error_text([] { drux_auto_get_string_by_argument_enum(19); }), bad);
    EXPECT_EQ(internal_error_text([] { drux_auto_get_string_by_argument_enum(-1); }), bad);
}

TEST(DruxDefinitions, RecordsMatchTheCommandTable)
{
    ASSERT_EQ(commands().size(), 13u);
    // Collects the address of each command's lookup function. The set drops duplicates, so its
    // size equals the number of commands only if no two records share a lookup.
    std::set<KTCL_ARG_NAME_TO_ID> lookups;
    for (size_t k = 0; k < commands().size(); ++k) {
        const COMMAND& c = commands()[k];
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.slot, static_cast<int>(k));
        const KTCL_CMD_DEFINITION& d = *c.def;
        EXPECT_STREQ(d.package, "drux");
        EXPECT_STREQ(d.command, c.word);
        // The way from number to name is one function shared by all the records; the way from word
        // to number belongs to the command, since the accepted words differ.
        EXPECT_EQ(d.arg_id_to_name, &drux_auto_get_string_by_argument_enum);
        ASSERT_NE(d.arg_name_to_id, nullptr);
        lookups.insert(d.arg_name_to_id);
        EXPECT_EQ(d.value_id_to_name, nullptr);
        EXPECT_EQ(d.value_name_to_id, nullptr);
        EXPECT_EQ(d.exclusive_groups, nullptr);
        EXPECT_EQ(d.require_one_of_groups, nullptr);

        const std::vector<DRUX_TEST::ROW> rows = DRUX_TEST::rows_of(c);
        size_t n = 0;
        for (; d.args[n].id != 0; ++n) {
            // Stops the test before rows[n] is read past its end when a record has more options
            // than the table. A record with fewer is caught after the loop, where n is compared
            // with the row count.
            ASSERT_LT(n, rows.size());
            const KTCL_ARG_DEFINITION& got = d.args[n];
            SCOPED_TRACE(rows[n].name);
            EXPECT_EQ(drux_auto_get_string_by_argument_enum(static_cast<int>(got.id)), rows[n].name);
            EXPECT_EQ(got.kind, rows[n].kind);
            EXPECT_EQ(got.positional, 0);
            EXPECT_EQ(got.optional, rows[n].optional ? 1 : 0);
            EXPECT_EQ(got.allowed_values, nullptr);
            EXPECT_EQ(got.reserved, nullptr);
        }
        EXPECT_EQ(n, rows.size());
        // The loop ended at the entry with id 0. The rest of that entry has to be zero too.
        const KTCL_ARG_DEFINITION& end = d.args[n];
        EXPECT_TRUE(end.kind == 0 && end.positional == 0 && end.optional == 0 && !end.allowed_values && !end.reserved);
    }
    EXPECT_EQ(lookups.size(), 13u) << "every command has its own option lookup";
}

TEST(DruxOptionLookup, EveryCommandAgreesWithTheUniquePrefixRule)
{
    // Every option name and every prefix of one, and words near them.
    std::set<std::string> probes = {"H", "HELP", "Help", "-", "-h", "-stage", "stage ", " stage", "zz", "hh",
                                    "help_", "long_helpx", "atom_idx", "dst_res_", "x1"};
    // Takes every prefix from one letter to the whole name. All of them go to all commands, also
    // to those without the option: "stage" has to give 0 in drux_place_atom.
    for (const std::string& n : DRUX_TEST::option_names())
        for (size_t k = 1; k <= n.size(); ++k) probes.insert(n.substr(0, k));
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        const std::map<std::string, int> accepted = accepted_words(c);
        // Null has its own check because a set of strings cannot hold it.
        EXPECT_EQ(c.def->arg_name_to_id(nullptr), NONE);
        for (const std::string& p : probes) EXPECT_EQ(c.def->arg_name_to_id(p.c_str()), oracle(accepted, p.c_str())) << p;
    }
}

TEST(DruxOptionLookup, NamedCasesAndPrefixTableSizes)
{
    struct CASE {
        const char* command;
        const char* word;
        int id;
    };
    // The numbers are written out here so that the test does not rest on the oracle alone. In
    // drux_print_route "dst_re" begins both "dst_re_gids" and "dst_res" and gives 0, one letter
    // more decides it, and "src_re" is a whole word although "src_re_gid" starts with it. In
    // drux_mark_as_tepi "a" is enough for 4, because that command has no "atom_id".
    const CASE cases[] = {
        {"drux_place_atom", "atom", 4},       {"drux_place_atom", "atom_", 5},   {"drux_place_atom", "atom_i", 5},
        {"drux_place_atom", "a", 0},          {"drux_place_atom", "ato", 0},     {"drux_place_atom", "l", 0},
        {"drux_place_atom", "lo", 0},         {"drux_place_atom", "loc", 11},    {"drux_place_atom", "lon", 3},
        {"drux_place_atom", "i", 10},         {"drux_place_atom", "gi", 9},      {"drux_place_atom", "d", 6},
        {"drux_place_atom", "stage", 0},      {"drux_place_atom", "", 19},       {"drux_place_atom", nullptr, 19},
        {"drux_load_stage", "s", 15},         {"drux_load_stage", "st", 15},     {"drux_load_stage", "sta", 15},
        {"drux_load_stage", "stag", 15},      {"drux_load_stage", "stage", 15},  {"drux_load_stage", "l", 3},
        {"drux_load_stage", "h", 1},          {"drux_load_stage", "he", 2},      {"drux_load_stage", "mode", 0},
        {"drux_commit_stage", "s", 15},       {"drux_run_u2b", "m", 12},         {"drux_run_u2b", "mo", 12},
        {"drux_run_u2b", "mod", 12},          {"drux_run_u2b", "mode", 12},      {"drux_print_route", "src_re", 13},
        {"drux_print_route", "src_re_", 14},  {"drux_print_route", "src_r", 0},  {"drux_print_route", "dst_re", 0},
        {"drux_print_route", "dst_res", 8},   {"drux_print_route", "dst_re_gid", 7},
        {"drux_print_route", "dst_re_gids", 7}, {"drux_mark_as_tepi", "a", 4},  {"drux_mark_as_tepi", "atom_", 0},
    };
    for (const CASE& k : cases)
        EXPECT_EQ(command(k.command).def->arg_name_to_id(k.word), k.id) << k.command << " " << (k.word ? k.word : "(null)");
    for (const COMMAND& c : commands()) {
        SCOPED_TRACE(c.word);
        // The help words in every command; capitals are another word.
        EXPECT_EQ(c.def->arg_name_to_id("help"), 2);
        // "long" is enough in every command, even beside "location" in drux_place_atom, which
        // parts from it at the third letter.
        EXPECT_EQ(c.def->arg_name_to_id("long"), 3);
        EXPECT_EQ(c.def->arg_name_to_id("long_help"), 3);
        EXPECT_EQ(c.def->arg_name_to_id("HELP"), 0);
        c.def->arg_name_to_id("h"); // builds the command's prefix map
    }
    // Listed in the order of the command table, since the loop below pairs them by index. A new
    // command needs its entry at the same position in both.
    const size_t sizes[] = {
        DRUX_AUTO_LOAD_STAGE_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_COMMIT_STAGE_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_APPLY_ATOM_SETTINGS_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_RUN_U2B_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_CHECK_IP_AVAILABLE_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_PLACE_CONSTRAINED_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_PLACE_ATOM_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_ROUTE_AUTO_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_PRINT_ROUTE_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_PLACE_UNPLACED_AUTO_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_INSERT_VIRTUAL_IOS_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_POPULATE_A2C_CARRY_CHAINS_TRANSLATOR::get_instance().size(),
        DRUX_AUTO_MARK_AS_TEPI_TRANSLATOR::get_instance().size(),
    };
    for (size_t k = 0; k < commands().size(); ++k) EXPECT_EQ(sizes[k], commands()[k].prefix_keys) << commands()[k].word;
    // The prefix translators alone: a whole name is no key of theirs.
    EXPECT_EQ(DRUX_AUTO_PLACE_ATOM_TRANSLATOR::get_instance().get_argument_enum_by_substring("atom"), 0);
    // Null and empty give 19 from the translator itself too, the same answer as from the full
    // lookup.
    EXPECT_EQ(DRUX_AUTO_PLACE_ATOM_TRANSLATOR::get_instance().get_argument_enum_by_substring(""), NONE);
    EXPECT_EQ(DRUX_AUTO_PLACE_ATOM_TRANSLATOR::get_instance().get_argument_enum_by_substring(nullptr), NONE);
}

// Parses a call through the command's parse entry.
struct PARSED {
    // Neither TCL_OK nor TCL_ERROR, so a status that was not filled in passes no comparison.
    int status = -1;
    bool stop = false;
    std::string message;
};
PARSED parse(const COMMAND& c, std::vector<std::string> texts, KTCL_ARGS& args)
{
    // The command word goes in front as the first argument, as Tcl passes it. `texts` is taken by
    // value so that this insertion does not reach the caller's list.
    texts.insert(texts.begin(), c.word);
    std::vector<Tcl_Obj*> objv = DRUX_TEST::words(texts);
    PARSED p;
    p.status = c.parse(&args, &p.stop, static_cast<int>(objv.size()), objv.data());
    // Copied out as a string before the words are released. The parsed options stay in the
    // caller's `args`, which is why it is passed in and not created here.
    p.message = args.get_message();
    DRUX_TEST::release(objv);
    return p;
}

class DruxParse : public ::testing::Test {
protected:
    // Each test has an interpreter of its own, and TearDown deletes it even when an assertion
    // ended the test early.
    void SetUp() override { HOST::ktcl_create_interpreter(); }
    void TearDown() override { HOST::ktcl_delete_interpreter(); }
};

TEST_F(DruxParse, ListsCollectEveryRepetitionAndTextsReadAsNumbers)
{
    KTCL_ARGS args;
    const PARSED p = parse(command("drux_print_route"),
                           {"-dst_res", "a", "-dst_re", "x", "-dst_res", "{b c}", "-dst_re_gids", "5 7", "-src_re_", "9"},
                           args);
    // "-dst_re" is ambiguous (dst_re_gids, dst_res).
    EXPECT_EQ(p.status, TCL_ERROR);
    KTCL_ARGS ok;
    ASSERT_EQ(parse(command("drux_print_route"),
                    {"-dst_res", "a", "-dst_res", "{b c}", "-dst_re_gids", "5 7", "-src_re_", "9", "-src_re", "r"}, ok)
                  .status,
              TCL_OK);
    const std::vector<std::string>* res = ok.get_mult_arg_option(DRUX_AUTO_ARGUMENT_DST_RES);
    ASSERT_NE(res, nullptr);
    // Each value is read as a Tcl list and its elements are appended: "a" and then "{b c}" give
    // the two entries "a" and "b c", while the single value "5 7" gives two entries.
    EXPECT_EQ(*res, (std::vector<std::string>{"a", "b c"}));
    const std::vector<std::string>* gids = ok.get_mult_arg_option(DRUX_AUTO_ARGUMENT_DST_RE_GIDS);
    ASSERT_NE(gids, nullptr);
    EXPECT_EQ(*gids, (std::vector<std::string>{"5", "7"}));
    bool given = false;
    // "-src_re_" was given as a prefix and is stored under the number of the full option, so it is
    // read back as src_re_gid.
    EXPECT_EQ(ok.get_uint_arg_option(DRUX_AUTO_ARGUMENT_SRC_RE_GID, &given), 9u);
    EXPECT_TRUE(given);
    EXPECT_STREQ(ok.get_one_arg_option(DRUX_AUTO_ARGUMENT_SRC_RE), "r");

    KTCL_ARGS place;
    ASSERT_EQ(parse(command("drux_place_atom"), {"-atom", "top|r", "-x", "3", "-y", "-2", "-gid", "zz"}, place).status,
              TCL_OK);
    EXPECT_EQ(place.get_int_arg_option(DRUX_AUTO_ARGUMENT_X, &given), 3);
    EXPECT_TRUE(given);
    // A value that starts with a dash is still a value: "-2" after "-y" is not looked up as an
    // option.
    EXPECT_EQ(place.get_int_arg_option(DRUX_AUTO_ARGUMENT_Y, &given), -2);
    EXPECT_TRUE(given);
    // The parse accepted "zz" for a number. The getter finds the fault and reports it through
    // `given`, while the option still counts as specified, so a caller needs both answers to tell
    // a bad number from a missing option.
    place.get_uint_arg_option(DRUX_AUTO_ARGUMENT_GID, &given);
    EXPECT_FALSE(given) << "a text that is no number";
    EXPECT_TRUE(place.is_option_specified_by_user(DRUX_AUTO_ARGUMENT_GID));
    EXPECT_FALSE(place.is_option_specified_by_user(DRUX_AUTO_ARGUMENT_Z));
    // A list option that was not given reads as null and not as an empty list.
    EXPECT_EQ(place.get_mult_arg_option(DRUX_AUTO_ARGUMENT_DST_RES), nullptr);
}

TEST_F(DruxParse, RequiredOptionsHelpAndUnknownWords)
{
    // These commands each have a required option, so a call without words fails to parse.
    for (const char* word : {"drux_load_stage", "drux_commit_stage", "drux_run_u2b", "drux_mark_as_tepi"}) {
        SCOPED_TRACE(word);
        KTCL_ARGS missing;
        PARSED p = parse(command(word), {}, missing);
        EXPECT_EQ(p.status, TCL_ERROR);
        EXPECT_FALSE(p.stop);
        EXPECT_NE(p.message.find("missing"), std::string::npos) << p.message;
        KTCL_ARGS help;
        // Help outranks the missing option: the status is TCL_OK, and `stop` tells the handler to
        // do no work.
        p = parse(command(word), {"-he"}, help);
        EXPECT_EQ(p.status, TCL_OK);
        EXPECT_TRUE(p.stop);
        EXPECT_EQ(p.message.find(std::string("usage: ") + word), 0u) << p.message;
    }
    KTCL_ARGS args;
    const PARSED p = parse(command("drux_load_stage"), {"-st", "plan"}, args);
    ASSERT_EQ(p.status, TCL_OK);
    EXPECT_FALSE(p.stop);
    EXPECT_STREQ(args.get_one_arg_option(DRUX_AUTO_ARGUMENT_STAGE), "plan");
    KTCL_ARGS other;
    EXPECT_EQ(parse(command("drux_load_stage"), {"-stage", "plan", "-mode", "prefit"}, other).status, TCL_ERROR);
}

TEST_F(DruxParse, EachCommandObjectIsBuiltOnceAndTheArgumentObjectIsRequired)
{
    // The objects live as long as the process: earlier tests of this
    // process may have built some. Each is built at its first parse, in
    // the order of the first parses, and never again.
    HOST::journal_clear();
    // The first round may build objects and the second must add none, because the journal is read
    // after both.
    for (int k = 0; k < 2; ++k)
        for (const COMMAND& c : commands()) {
            KTCL_ARGS args;
            parse(c, {"-h"}, args);
        }
    const std::vector<std::string> built = HOST::journal_filtered({"KTCL_CMD::KTCL_CMD"});
    size_t in_order = 0;
    // Walks the table and steps through `built` on each match. A command built by an earlier test
    // is not in the journal and is passed over. One built twice or out of order stays unmatched,
    // which leaves in_order short of the size.
    for (const COMMAND& c : commands())
        if (in_order < built.size() && built[in_order] == std::string("KTCL_CMD::KTCL_CMD(") + c.word + ")") ++in_order;
    EXPECT_EQ(in_order, built.size()) << "each built once, in command order: " << ::testing::PrintToString(built);
    HOST::journal_clear();
    DRUX_AUTO_MANAGER& m = DRUX_AUTO_MANAGER::get_instance();
    KTCL_CMD* place = m.register_command(DRUX_AUTO_SLOT_PLACE_ATOM, &drux_auto_place_atom_cmd_def);
    // Registering a filled slot again returns the object already there. The journal was cleared
    // just before, so the check below proves that nothing was constructed on the way.
    EXPECT_EQ(m.register_command(DRUX_AUTO_SLOT_PLACE_ATOM, &drux_auto_place_atom_cmd_def), place);
    EXPECT_EQ(place->get_definition(), &drux_auto_place_atom_cmd_def);
    EXPECT_EQ(HOST::journal_filtered({"KTCL_CMD::KTCL_CMD"}).size(), 0u);

    EXPECT_EQ(internal_error_text([] {
                  bool stop = false;
                  drux_init_place_atom(nullptr, &stop, 0, nullptr);
              }),
              "args != 0");
}

} // namespace

// The Tcl argument parser on small fixture definitions with their own
// exact-plus-prefix translator.
#include <gtest/gtest.h>
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "msg_internal_error.h"
#include "support/test_support.h"

#include <cstring>
#include <map>
#include <set>

namespace {

// The fixture vocabulary: ids 1 to 3 are the help options, 18 is "none".
enum : int {
    // Counting on from DBG = 4 gives FROM 8, NAME 11, TO 16 and COUNT 17, so NONE_ID comes out as
    // 18. An id added before NONE_ID needs its word at the same index of ARG_NAMES, since arg_name
    // indexes that array directly.
    DBG = 4, DSTX, DSTY, DSTZ, FROM, TIEOFF, TYPE, NAME, ITEMS, MODE, LEVEL, EXTRA, TO, COUNT, NONE_ID
};
// The empty string at index 0 only fills the slot: 0 is the translators' answer for an unknown
// word and also the id that ends a definition table, so it can never name an option.
const char* const ARG_NAMES[] = {"", "h", "help", "long_help", "dbg", "dstx", "dsty", "dstz", "from", "tieoff",
                                 "type", "name", "items", "mode", "level", "extra", "to", "count"};
enum : int { LUT = 1, FF, LATCH, NONE_VALUE };
const char* const VALUE_NAMES[] = {"", "lut", "ff", "latch"};

// Like the libraries' translators, asking for any other id is an internal
// error: the parser must ask only for ids of its rows.
const char* arg_name(int id)
{
    // The range check also guards the array: 17 is the last index of ARG_NAMES and NONE_ID is one
    // past it. INTERNAL_FAIL reaches these tests as an exception, so a wrong id from the parser
    // fails the running test.
    if (id < 1 || id >= NONE_ID) INTERNAL_FAIL("illegal fixture option id", "HOST");
    return ARG_NAMES[id];
}
const char* value_name(int id)
{
    if (id < 1 || id >= NONE_VALUE) INTERNAL_FAIL("illegal fixture value id", "HOST");
    return VALUE_NAMES[id];
}
// Values match exactly and by case, with no prefixes: "ff" gives 2, while "LUT" and "f" give 0. It
// answers for the whole vocabulary, so "latch" gives 3 even for an option whose own list leaves it
// out, and the parser has to check the list as well.
int value_id(const char* w)
{
    if (!w || !*w) return NONE_VALUE;
    for (int id = 1; id < NONE_VALUE; ++id)
        if (std::strcmp(w, VALUE_NAMES[id]) == 0) return id;
    return 0;
}

// Exact names first, then unique prefixes, over the help options and the
// command's named options; 0 for unknown or ambiguous, NONE_ID for empty.
int translate(std::initializer_list<int> named, const char* w)
{
    if (!w || !*w) return NONE_ID;
    std::vector<int> accepted = {1, 2, 3};
    accepted.insert(accepted.end(), named.begin(), named.end());
    // The exact pass has to finish before prefixes are tried. "h" is also a prefix of "help", so a
    // prefix pass alone would find two matches for -h and call it ambiguous.
    for (int id : accepted)
        if (std::strcmp(ARG_NAMES[id], w) == 0) return id;
    int found = 0;
    for (int id : accepted) {
        // Only as many characters as the word has are compared, so "he" matches "help" but not
        // "h", whose end differs from the "e". A word longer than the name never matches.
        if (std::strncmp(ARG_NAMES[id], w, std::strlen(w)) != 0) continue;
        // A second match ends the search with 0: among the OPTS rows "ds" meets dstx and then
        // dsty. Unknown words give 0 too, so the parser must find out for itself which of the two
        // messages applies and which names to list.
        if (found) return 0;
        found = id;
    }
    return found;
}
int opts_id(const char* w) { return translate({DBG, DSTX, DSTY, DSTZ, FROM, TIEOFF, TYPE, NAME, ITEMS}, w); }
// Only the named option is listed. MODE, LEVEL and EXTRA are positional rows, so "mode" translates
// to 0 here, and the parser needs its rows to explain that mode is given by position.
int pos_id(const char* w) { return translate({TO}, w); }
int bare_id(const char* w) { return translate({}, w); }
int groups_id(const char* w) { return translate({DSTX, DSTY, DSTZ}, w); }

// Zero ends the list, which is why value ids start at 1.
const uint32_t TYPE_VALUES[] = {LUT, FF, 0};
// In each row the third field marks a positional value and the fourth an optional one, so NAME
// with 0, 0 is a required named option. The fifth field is the list of accepted values, or null
// for free text. The row with id 0 ends the table. Row order matters to the tests, because
// messages and usage list the options in this order.
const KTCL_ARG_DEFINITION OPTS_ARGS[] = {
    {DBG, KTCL_ARG_KIND_FLAG, 0, 1, nullptr, nullptr},        {DSTX, KTCL_ARG_KIND_UINT, 0, 1, nullptr, nullptr},
    {DSTY, KTCL_ARG_KIND_UINT, 0, 1, nullptr, nullptr},       {DSTZ, KTCL_ARG_KIND_INT, 0, 1, nullptr, nullptr},
    {FROM, KTCL_ARG_KIND_TEXT, 0, 1, nullptr, nullptr},       {TIEOFF, KTCL_ARG_KIND_TEXT, 0, 1, nullptr, nullptr},
    {TYPE, KTCL_ARG_KIND_TEXT, 0, 1, TYPE_VALUES, nullptr},   {NAME, KTCL_ARG_KIND_TEXT, 0, 0, nullptr, nullptr},
    {ITEMS, KTCL_ARG_KIND_TEXT_LIST, 0, 1, nullptr, nullptr}, {0, 0, 0, 0, nullptr, nullptr}};
const uint32_t FROM_TIEOFF[] = {FROM, TIEOFF, 0};
// A group is a list of ids ended by 0, and a command's groups are a list of pointers ended by
// nullptr.
const uint32_t* const OPTS_GROUPS[] = {FROM_TIEOFF, nullptr};
// The same group list is passed as the exclusive groups and as the required groups. The two rules
// together mean that exactly one of -from and -tieoff must be given, and the messages say so in
// one phrase.
const KTCL_CMD_DEFINITION OPTS_DEF = {"fixture", "fix_opts", arg_name, opts_id, value_name, value_id,
                                      OPTS_ARGS, OPTS_GROUPS, OPTS_GROUPS};

const KTCL_ARG_DEFINITION POS_ARGS[] = {{TO, KTCL_ARG_KIND_TEXT, 0, 1, nullptr, nullptr},
                                        {MODE, KTCL_ARG_KIND_TEXT, 1, 0, nullptr, nullptr},
                                        {LEVEL, KTCL_ARG_KIND_UINT, 1, 1, nullptr, nullptr},
                                        {EXTRA, KTCL_ARG_KIND_TEXT, 1, 1, nullptr, nullptr},
                                        {0, 0, 0, 0, nullptr, nullptr}};
// The value translators may be null here because no row of POS_ARGS carries a value list. The two
// last nulls mean that the command has no groups.
const KTCL_CMD_DEFINITION POS_DEF = {"fixture", "fix_pos", arg_name, pos_id, nullptr, nullptr, POS_ARGS, nullptr, nullptr};

// Just the end row: the command takes no options, yet the help words still work because translate
// puts ids 1 to 3 in front of the empty list.
const KTCL_ARG_DEFINITION BARE_ARGS[] = {{0, 0, 0, 0, nullptr, nullptr}};
const KTCL_CMD_DEFINITION BARE_DEF = {"fixture", "fix_bare", arg_name, bare_id, nullptr, nullptr, BARE_ARGS, nullptr, nullptr};

const KTCL_ARG_DEFINITION GROUPS_ARGS[] = {{DSTX, KTCL_ARG_KIND_UINT, 0, 1, nullptr, nullptr},
                                           {DSTY, KTCL_ARG_KIND_UINT, 0, 1, nullptr, nullptr},
                                           {DSTZ, KTCL_ARG_KIND_INT, 0, 1, nullptr, nullptr},
                                           {0, 0, 0, 0, nullptr, nullptr}};
const uint32_t XYZ[] = {DSTX, DSTY, DSTZ, 0};
const uint32_t XY[] = {DSTX, DSTY, 0};
const uint32_t* const GROUPS_EXCLUSIVE[] = {XYZ, nullptr};
const uint32_t* const GROUPS_REQUIRED[] = {XY, nullptr};
// The exclusive and the required group differ here, unlike in OPTS_DEF. A lone -dstz keeps the
// rule of XYZ but breaks that of XY, and -dstx with -dstz does the reverse, so a call passes only
// with exactly one of -dstx and -dsty and without -dstz.
const KTCL_CMD_DEFINITION GROUPS_DEF = {"fixture", "fix_groups", arg_name, groups_id, nullptr, nullptr,
                                        GROUPS_ARGS, GROUPS_EXCLUSIVE, GROUPS_REQUIRED};

// Holds everything a parse refers to until the test is over. Tests read a KTCL_ARGS after parse
// has returned, so the word objects and the KTCL_CMD must outlive that call; both are kept in
// members and let go only after the test body, when its local KTCL_ARGS are already destroyed.
class KtclArgs : public ::testing::Test {
protected:
    void SetUp() override { m_interp = HOST::ktcl_create_interpreter(); }
    void TearDown() override
    {
        // Gives back the one reference that obj took for each entry.
        for (Tcl_Obj* o : m_objs) Tcl_DecrRefCount(o);
        HOST::ktcl_delete_interpreter();
    }

    // Builds one KTCL_CMD for each definition and finds it again by the definition's address, so
    // repeated parses share the command as real callers do with a static one. The list holds
    // pointers, so a reference returned earlier stays valid when the vector grows.
    const KTCL_CMD& cmd(const KTCL_CMD_DEFINITION* def)
    {
        for (auto& c : m_cmds)
            if (c->get_definition() == def) return *c;
        m_cmds.push_back(std::make_unique<KTCL_CMD>(def));
        return *m_cmds.back();
    }

    // Parses the words after the command word; the result text is read
    // from the interpreter.
    int parse(KTCL_ARGS& args, const KTCL_CMD_DEFINITION* def, const std::vector<std::string>& words, bool* stop)
    {
        // Word 0 is the command word, as Tcl passes it, and the count given to the parser includes
        // it. The vector itself is gone when parse returns, but the objects it points to stay in
        // m_objs.
        std::vector<Tcl_Obj*> objv;
        objv.push_back(obj(def->command));
        for (const std::string& w : words) objv.push_back(obj(w));
        *stop = false;
        return args.process_tcl_command_arguments(&cmd(def), stop, static_cast<int>(objv.size()), objv.data());
    }

    Tcl_Obj* obj(const std::string& text)
    {
        // A new Tcl object has a reference count of 0. Without the increment below, a callee that
        // takes and drops a reference would free the word while the test still uses it.
        Tcl_Obj* o = Tcl_NewStringObj(text.c_str(), -1);
        Tcl_IncrRefCount(o);
        m_objs.push_back(o);
        return o;
    }

    std::string result() const { return Tcl_GetStringResult(m_interp); }
    std::string error_code() const
    {
        // The parser is called straight from C++ here, with no Tcl command around it, so the error
        // code is read from the interpreter's return options. The dictionary comes back without a
        // reference of its own and is held while it is searched.
        Tcl_Obj* options = Tcl_GetReturnOptions(m_interp, TCL_ERROR);
        Tcl_IncrRefCount(options);
        Tcl_Obj* key = Tcl_NewStringObj("-errorcode", -1);
        Tcl_IncrRefCount(key);
        Tcl_Obj* code = nullptr;
        // A key that is not there still gives TCL_OK but leaves code null, hence both tests. The
        // text is copied into out before the dictionary is released, because code is only borrowed
        // from it.
        std::string out = Tcl_DictObjGet(nullptr, options, key, &code) == TCL_OK && code ? Tcl_GetString(code) : "";
        Tcl_DecrRefCount(key);
        Tcl_DecrRefCount(options);
        return out;
    }

    Tcl_Interp* m_interp = nullptr;
    std::vector<std::unique_ptr<KTCL_CMD>> m_cmds;
    std::vector<Tcl_Obj*> m_objs;
};

// One failing call with the complete sentence it must leave; the text is compared whole, not
// searched for a part.
struct ERROR_CASE {
    const KTCL_CMD_DEFINITION* def;
    std::vector<std::string> words;
    const char* message;
};

TEST_F(KtclArgs, EveryParseErrorLeavesOneSentenceAndTclError)
{
    // Most OPTS_DEF rows carry "-name n" and "-from a" so that the required option and the
    // required group are already satisfied and only the fault in question is left to report. The
    // number rows sit right at the limits: 2147483648 is one more than the largest signed 32-bit
    // value, and 4294967296 one more than the largest unsigned one.
    const ERROR_CASE cases[] = {
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-bogus", "1"},
         "unknown option -bogus of command fix_opts: its options are -dbg, -dstx, -dsty, -dstz, -from, -tieoff, -type, "
         "-name, -items"},
        // An exact name of another command's option is unknown here.
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-to", "x"},
         "unknown option -to of command fix_opts: its options are -dbg, -dstx, -dsty, -dstz, -from, -tieoff, -type, "
         "-name, -items"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-d"}, "ambiguous option -d of command fix_opts: could be -dbg, -dstx, -dsty, -dstz"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-ds", "1"}, "ambiguous option -ds of command fix_opts: could be -dstx, -dsty, -dstz"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-"}, "missing option name after \"-\" in command fix_opts"},
        {&OPTS_DEF, {"-from", "a", "-name"}, "missing value for option -name of command fix_opts"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-dstz", "abc"}, "option -dstz of command fix_opts expects an integer, got \"abc\""},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-dstz", "12x"}, "option -dstz of command fix_opts expects an integer, got \"12x\""},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-dstx", "1.5"},
         "option -dstx of command fix_opts expects an unsigned integer, got \"1.5\""},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-dstx", "-3"},
         "option -dstx of command fix_opts expects an unsigned integer, got the negative value -3"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-dstz", "2147483648"},
         "option -dstz of command fix_opts expects a 32-bit integer, got the out-of-range value 2147483648"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-dstx", "4294967296"},
         "option -dstx of command fix_opts expects a 32-bit unsigned integer, got the out-of-range value 4294967296"},
        // "latch" is a word of the value vocabulary but not of this list.
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-type", "latch"},
         "option -type of command fix_opts does not accept \"latch\": use one of lut, ff"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-type", "LUT"},
         "option -type of command fix_opts does not accept \"LUT\": use one of lut, ff"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-type", ""}, "option -type of command fix_opts does not accept \"\": use one of lut, ff"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-items", "{a b"}, "option -items of command fix_opts expects a Tcl list, got \"{a b\""},
        {&OPTS_DEF, {"-from", "a"}, "missing required option -name of command fix_opts"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-dbg", "-db"}, "option -dbg of command fix_opts is given twice"},
        {&OPTS_DEF, {"-name", "n", "-na", "m", "-from", "a"}, "option -name of command fix_opts is given twice"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "-tieoff", "b"},
         "options -from and -tieoff of command fix_opts exclude each other: give exactly one of -from, -tieoff"},
        {&OPTS_DEF, {"-name", "n"}, "command fix_opts needs exactly one of the options -from, -tieoff"},
        {&OPTS_DEF, {"-name", "n", "-from", "a", "stray"}, "unexpected value \"stray\" for command fix_opts, which takes no positional values"},
        {&POS_DEF, {"-to", "x"}, "missing required positional value <mode> of command fix_pos"},
        {&POS_DEF, {"m", "1", "e", "f"}, "too many positional values for command fix_pos: it takes at most 3, \"f\" is extra"},
        {&POS_DEF, {"-mode", "m"}, "unknown option -mode of command fix_pos: mode is given by position, without an option word"},
        {&POS_DEF, {"m", "x"}, "positional value <level> of command fix_pos expects an unsigned integer, got \"x\""},
        // A lone "-" is a value only while a positional row is free.
        {&POS_DEF, {"m", "1", "e", "-"}, "missing option name after \"-\" in command fix_pos"},
        {&BARE_DEF, {"-x"}, "unknown option -x of command fix_bare, which takes no options"},
        {&GROUPS_DEF, {"-dstx", "1", "-dstz", "2"},
         "options -dstx and -dstz of command fix_groups exclude each other: give at most one of -dstx, -dsty, -dstz"},
        {&GROUPS_DEF, {"-dstz", "2"}, "command fix_groups needs at least one of the options -dstx, -dsty"},
    };
    for (const ERROR_CASE& c : cases) {
        SCOPED_TRACE(c.message);
        KTCL_ARGS args;
        bool stop = false;
        EXPECT_EQ(parse(args, c.def, c.words, &stop), TCL_ERROR);
        // An error must not look like a help request: a caller that tests the stop flag would
        // otherwise treat the call as answered.
        EXPECT_FALSE(stop);
        // The sentence has to be in both places, the interpreter's result for Tcl callers and the
        // argument object for callers without an interpreter.
        EXPECT_EQ(result(), c.message);
        EXPECT_EQ(args.get_message(), c.message);
        EXPECT_EQ(error_code(), "KTCL ARGS");
        // Nothing of a failed parse can be read.
        EXPECT_FALSE(args.is_option_specified_by_user(NAME));
        // MODE covers the POS_DEF rows, such as "m x", where mode had its value before level
        // failed. Both ids can be asked for every row, since an id that a command does not have
        // reads as not given.
        EXPECT_FALSE(args.is_option_specified_by_user(MODE));
    }
}

// One call mixes full names, prefixes and all the kinds. "-fr" leaves only from and "-ty" only
// type, because tieoff starts with "ti". The number texts show the accepted forms: "0x10" reads as
// 16 and " 7 " as 7 with its blanks.
TEST_F(KtclArgs, NamedOptionsReadByIdWithPrefixesKindsAndLists)
{
    KTCL_ARGS args;
    bool stop = false;
    ASSERT_EQ(parse(args, &OPTS_DEF,
                    {"-name", "n1", "-fr", "42", "-db", "-dstx", "0x10", "-dsty", " 7 ", "-dstz", "-12", "-ty", "ff",
                     "-items", "a b", "-items", "{c d} e"},
                    &stop),
              TCL_OK)
        << result();
    EXPECT_FALSE(stop);
    EXPECT_STREQ(args.get_one_arg_option(NAME), "n1");
    EXPECT_STREQ(args.get_one_arg_option(FROM), "42");
    EXPECT_TRUE(args.get_no_arg_option(DBG));
    bool given = false;
    EXPECT_EQ(args.get_uint_arg_option(DSTX, &given), 16u);
    EXPECT_TRUE(given);
    // The flag pointer may be left out.
    EXPECT_EQ(args.get_uint_arg_option(DSTY), 7u);
    EXPECT_EQ(args.get_int_arg_option(DSTZ, &given), -12);
    EXPECT_TRUE(given);
    // A negative value does not read as unsigned.
    EXPECT_EQ(args.get_uint_arg_option(DSTZ, &given), 0u);
    EXPECT_FALSE(given);
    // A text option reads as a number when its text is one.
    EXPECT_EQ(args.get_int_arg_option(FROM, &given), 42);
    EXPECT_TRUE(given);
    // The flag tells whether a number could be read, not whether the option was in the call: -name
    // was given, but "n1" is no number, so the result is 0 with the flag false.
    EXPECT_EQ(args.get_int_arg_option(NAME, &given), 0);
    EXPECT_FALSE(given);
    EXPECT_EQ(args.get_enum_arg_option(TYPE, &given), FF);
    EXPECT_TRUE(given);
    ASSERT_NE(args.get_mult_arg_option(ITEMS), nullptr);
    // A list option may be repeated, where other kinds report "given twice". Its lists are joined
    // in call order: "a b" adds two elements, and "{c d} e" adds "c d" and "e".
    EXPECT_EQ(*args.get_mult_arg_option(ITEMS), (std::vector<std::string>{"a", "b", "c d", "e"}));
    ASSERT_NE(args.get_tcl_obj_one_arg_option(NAME), nullptr);
    EXPECT_STREQ(Tcl_GetString(args.get_tcl_obj_one_arg_option(NAME)), "n1");
    EXPECT_EQ(args.get_message(), "");
}

// Absent options differ by getter. Text reads as an empty string, so callers can use it without a
// null check, while the Tcl object and the list getters return nullptr and do need one.
TEST_F(KtclArgs, OptionsNotGivenReadAsEmptyNeverNull)
{
    KTCL_ARGS args;
    bool stop = false;
    ASSERT_EQ(parse(args, &OPTS_DEF, {"-name", "n", "-tieoff", "t"}, &stop), TCL_OK) << result();
    bool given = true;
    ASSERT_NE(args.get_one_arg_option(FROM), nullptr);
    EXPECT_STREQ(args.get_one_arg_option(FROM), "");
    EXPECT_FALSE(args.get_no_arg_option(DBG));
    EXPECT_EQ(args.get_int_arg_option(DSTZ, &given), 0);
    EXPECT_FALSE(given);
    // The flag is set to true again before each getter, so one that left it untouched would be
    // noticed.
    given = true;
    EXPECT_EQ(args.get_uint_arg_option(DSTX, &given), 0u);
    EXPECT_FALSE(given);
    given = true;
    EXPECT_EQ(args.get_enum_arg_option(TYPE, &given), 0);
    EXPECT_FALSE(given);
    EXPECT_EQ(args.get_tcl_obj_one_arg_option(FROM), nullptr);
    EXPECT_EQ(args.get_mult_arg_option(ITEMS), nullptr);
    EXPECT_FALSE(args.is_option_specified_by_user(FROM));
    EXPECT_TRUE(args.is_option_specified_by_user(TIEOFF));
    // Ids the command does not have read as not given.
    EXPECT_STREQ(args.get_one_arg_option(TO), "");
    EXPECT_STREQ(args.get_one_arg_pos_option(MODE), "");
}

// Once an option that takes a value is recognised, the next word is consumed without being looked
// at as an option. So "-help" does not set the stop flag here, and "-3" both fills -tieoff and
// satisfies the required group.
TEST_F(KtclArgs, ValuesAfterAnOptionWordAreTakenAsTheyAre)
{
    KTCL_ARGS args;
    bool stop = false;
    // A value that begins with "-", even a help word, is the option's value.
    ASSERT_EQ(parse(args, &OPTS_DEF, {"-name", "-help", "-tieoff", "-3"}, &stop), TCL_OK) << result();
    EXPECT_FALSE(stop);
    EXPECT_STREQ(args.get_one_arg_option(NAME), "-help");
    bool given = false;
    EXPECT_EQ(args.get_int_arg_option(TIEOFF, &given), -3);
    EXPECT_TRUE(given);
}

// Expected reads after one successful parse; a row that was not filled has an empty text, or level
// 0 with level_given false.
struct POSITIONAL_CASE {
    std::vector<std::string> words;
    const char* mode;
    bool level_given;
    uint32_t level;
    const char* extra;
    const char* to;
};

TEST_F(KtclArgs, PositionalValuesFillTheRowsInOrder)
{
    // Option words may stand before or between the values: in "m -to t 4" the pair is taken out,
    // and 4 still goes to level. With "-- -to 2 -x" the first "--" is dropped and the rest fill
    // mode, level and extra in turn. A second "--" is an ordinary value.
    const POSITIONAL_CASE cases[] = {
        {{"m"}, "m", false, 0, "", ""},
        {{"m", "3", "e"}, "m", true, 3, "e", ""},
        {{"-to", "t", "m", "3"}, "m", true, 3, "", "t"},
        {{"m", "-to", "t", "4"}, "m", true, 4, "", "t"},
        // Negative numbers and a lone "-" are values while a row is free.
        {{"-7"}, "-7", false, 0, "", ""},
        {{"m", "5", "-"}, "m", true, 5, "-", ""},
        // After "--" every word is a value.
        {{"--", "-to", "2", "-x"}, "-to", true, 2, "-x", ""},
        {{"-to", "t", "--", "--"}, "--", false, 0, "", "t"},
    };
    for (const POSITIONAL_CASE& c : cases) {
        SCOPED_TRACE(c.mode);
        KTCL_ARGS args;
        bool stop = false;
        ASSERT_EQ(parse(args, &POS_DEF, c.words, &stop), TCL_OK) << result();
        EXPECT_STREQ(args.get_one_arg_pos_option(MODE), c.mode);
        // Starts as the opposite of what is expected, so the getter has to write the flag in both
        // cases.
        bool given = !c.level_given;
        EXPECT_EQ(args.get_uint_arg_pos_option(LEVEL, &given), c.level);
        EXPECT_EQ(given, c.level_given);
        EXPECT_EQ(args.get_int_arg_pos_option(LEVEL), static_cast<int32_t>(c.level));
        EXPECT_STREQ(args.get_one_arg_pos_option(EXTRA), c.extra);
        EXPECT_STREQ(args.get_one_arg_option(TO), c.to);
    }
}

TEST_F(KtclArgs, HelpPutsTheUsageInTheResultAndSetsTheStopFlag)
{
    // "-he" and "-lo" are unique prefixes of the two longer help words. The last row puts an
    // option before the help word, to show that help takes over wherever it is met as an option.
    const std::vector<std::string> helps[] = {{"-h"}, {"-help"}, {"-he"}, {"-long_help"}, {"-lo"}, {"-dbg", "-help"}};
    for (const auto& words : helps) {
        SCOPED_TRACE(words.back());
        KTCL_ARGS args;
        bool stop = false;
        // The required -name and the group are not asked for with help.
        ASSERT_EQ(parse(args, &OPTS_DEF, words, &stop), TCL_OK) << result();
        EXPECT_TRUE(stop);
        const std::string usage = result();
        EXPECT_EQ(usage, args.get_message());
        // Finding the text at position 0 checks that the usage begins with it. Optional options
        // stand in brackets, and the required -name does not.
        EXPECT_EQ(usage.find("usage: fix_opts [-dbg] [-dstx <unsigned>] [-dsty <unsigned>] [-dstz <integer>] [-from <text>] "
                             "[-tieoff <text>] [-type <text>] -name <text> [-items <list>]\noptions:\n"),
                  0u);
        EXPECT_NE(usage.find("\n  -name <text>      required\n"), std::string::npos) << usage;
        EXPECT_NE(usage.find("\n  -dbg              optional flag\n"), std::string::npos) << usage;
        EXPECT_NE(usage.find("\n  -type <text>      optional, one of: lut, ff\n"), std::string::npos) << usage;
        EXPECT_NE(usage.find("\nexactly one of -from, -tieoff must be given\n"), std::string::npos) << usage;
        const bool long_help = words.back() == "-long_help" || words.back() == "-lo";
        EXPECT_EQ(usage.find("option names may be shortened to any unique prefix") != std::string::npos, long_help);
        // Matters for the row with -dbg before -help: a call answered with help leaves no options
        // to read, just like a failed one.
        EXPECT_FALSE(args.is_option_specified_by_user(DBG));
    }
    KTCL_ARGS args;
    bool stop = false;
    ASSERT_EQ(parse(args, &POS_DEF, {"-help"}, &stop), TCL_OK);
    EXPECT_TRUE(stop);
    EXPECT_EQ(result().find("usage: fix_pos [-to <text>] <mode> [<level>] [<extra>]\n"), 0u) << result();
    EXPECT_NE(result().find("\n  <level>     optional, positional <unsigned>\n"), std::string::npos) << result();
    ASSERT_EQ(parse(args, &GROUPS_DEF, {"-h"}, &stop), TCL_OK);
    // With differing groups each rule gets its own sentence, at most one and at least one, instead
    // of the single "exactly one of" that OPTS_DEF shows.
    EXPECT_NE(result().find("\nat most one of -dstx, -dsty, -dstz may be given\nat least one of -dstx, -dsty must be given\n"),
              std::string::npos)
        << result();
}

TEST_F(KtclArgs, AnArgumentObjectParsedAgainForgetsThePreviousCall)
{
    KTCL_ARGS args;
    bool stop = false;
    ASSERT_EQ(parse(args, &OPTS_DEF, {"-name", "a", "-from", "f", "-dbg", "-items", "x"}, &stop), TCL_OK);
    ASSERT_EQ(parse(args, &OPTS_DEF, {"-name", "b", "-tieoff", "t", "-items", "y"}, &stop), TCL_OK);
    EXPECT_STREQ(args.get_one_arg_option(NAME), "b");
    EXPECT_FALSE(args.get_no_arg_option(DBG));
    EXPECT_FALSE(args.is_option_specified_by_user(FROM));
    // Lists are joined within one call but not across calls, so the "x" of the first parse must be
    // gone.
    EXPECT_EQ(*args.get_mult_arg_option(ITEMS), std::vector<std::string>{"y"});
    // The command word as typed names the command in messages and usage
    // (an alias shares its definition).
    Tcl_Obj* objv[] = {obj("::some::alias"), obj("-q")};
    // Called directly, because parse would pass the definition's own command name as word 0. Only
    // the part after the last "::" appears in the message.
    EXPECT_EQ(args.process_tcl_command_arguments(&cmd(&BARE_DEF), &stop, 2, objv), TCL_ERROR);
    EXPECT_EQ(result(), "unknown option -q of command alias, which takes no options");
    objv[1] = obj("-h");
    EXPECT_EQ(args.process_tcl_command_arguments(&cmd(&BARE_DEF), &stop, 2, objv), TCL_OK);
    EXPECT_EQ(result(), "usage: alias\nhelp: -h, -help or -long_help");
}

// The KTCL_CMD constructor checks the definition, so a broken table is reported when the command
// is built and not when a user calls it. No interpreter is needed for that.
TEST(KtclCmd, BrokenDefinitionsAreInternalErrors)
{
    const KTCL_ARG_DEFINITION positional_flag[] = {{DBG, KTCL_ARG_KIND_FLAG, 1, 1, nullptr, nullptr}, {0, 0, 0, 0, nullptr, nullptr}};
    const KTCL_ARG_DEFINITION unknown_kind[] = {{DBG, 2, 0, 1, nullptr, nullptr}, {0, 0, 0, 0, nullptr, nullptr}};
    const KTCL_ARG_DEFINITION twice[] = {{DBG, KTCL_ARG_KIND_FLAG, 0, 1, nullptr, nullptr},
                                         {DBG, KTCL_ARG_KIND_TEXT, 0, 1, nullptr, nullptr},
                                         {0, 0, 0, 0, nullptr, nullptr}};
    // Id 2 is a help option, which every command has already; a row of its own for it must be
    // refused.
    const KTCL_ARG_DEFINITION help_row[] = {{2, KTCL_ARG_KIND_FLAG, 0, 1, nullptr, nullptr}, {0, 0, 0, 0, nullptr, nullptr}};
    // XY names dstx and dsty, and the definition that uses this group has no rows at all.
    const uint32_t* const unknown_group[] = {XY, nullptr};
    const KTCL_CMD_DEFINITION broken[] = {
        {"fixture", "no_translator", arg_name, nullptr, nullptr, nullptr, BARE_ARGS, nullptr, nullptr},
        {"fixture", "no_names", nullptr, bare_id, nullptr, nullptr, BARE_ARGS, nullptr, nullptr},
        {"fixture", nullptr, arg_name, bare_id, nullptr, nullptr, BARE_ARGS, nullptr, nullptr},
        {"fixture", "positional_flag", arg_name, bare_id, nullptr, nullptr, positional_flag, nullptr, nullptr},
        {"fixture", "unknown_kind", arg_name, bare_id, nullptr, nullptr, unknown_kind, nullptr, nullptr},
        {"fixture", "twice", arg_name, bare_id, nullptr, nullptr, twice, nullptr, nullptr},
        {"fixture", "help_row", arg_name, bare_id, nullptr, nullptr, help_row, nullptr, nullptr},
        // A value list needs the value translators.
        {"fixture", "no_values", arg_name, opts_id, nullptr, nullptr, OPTS_ARGS, nullptr, nullptr},
        // Groups name options of the command.
        {"fixture", "unknown_group", arg_name, bare_id, nullptr, nullptr, BARE_ARGS, unknown_group, nullptr},
    };
    // Each check reports its own line of the command code: the File and
    // Line of a report are what a user sends back.
    std::map<std::string, int> line_of_text;
    std::set<int> lines;
    for (const KTCL_CMD_DEFINITION& def : broken) {
        SCOPED_TRACE(def.command ? def.command : "null");
        try {
            KTCL_CMD c(&def);
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.file, "host/ktcl/ktcl_args.cpp");
            line_of_text.emplace(e.text, e.line);
            lines.insert(e.line);
        }
    }
    // Nine definitions need only seven different texts, as some may fail the same check.
    EXPECT_GE(line_of_text.size(), 7u);
    // Two different checks reported from one line would leave fewer lines than texts, and one text
    // raised from two lines would leave more.
    EXPECT_EQ(lines.size(), line_of_text.size());
    EXPECT_THROW(KTCL_CMD c(nullptr), TEST::INTERNAL_ERROR);
    KTCL_ARGS args;
    EXPECT_THROW(args.process_tcl_command_arguments(nullptr, nullptr, 0, nullptr), TEST::INTERNAL_ERROR);
}

TEST(KtclArgsWithoutInterpreter, ParsesAndKeepsItsMessage)
{
    ASSERT_EQ(ktcl_get_interpreter(), nullptr);
    // Sets up the Tcl library itself. Normally creating an interpreter does that, but here objects
    // are made without one.
    Tcl_FindExecutable(nullptr);
    KTCL_CMD c(&BARE_DEF);
    KTCL_ARGS args;
    Tcl_Obj* w[] = {Tcl_NewStringObj("fix_bare", -1), Tcl_NewStringObj("-zz", -1)};
    for (Tcl_Obj* o : w) Tcl_IncrRefCount(o);
    // The stop pointer may be null, and with no interpreter to hold a result, the message can be
    // read only from the argument object.
    EXPECT_EQ(args.process_tcl_command_arguments(&c, nullptr, 2, w), TCL_ERROR);
    EXPECT_EQ(args.get_message(), "unknown option -zz of command fix_bare, which takes no options");
    for (Tcl_Obj* o : w) Tcl_DecrRefCount(o);
}

} // namespace

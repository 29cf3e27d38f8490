// Snapshot kinds and their parser; database paths (components, checks).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/test_support.h"
#include "ydb_model_sys.h"
#include "ydb_path_sys.h"
#include "yhd_enum_sys.h"

namespace {

// Position is meaning: entry i must be the name of enum value i. A new kind needs its name at the
// same index, and "_all" keeps its leading underscore.
const char* const k_names[] = {"none",   "source",  "elaborated", "partitioned", "wysiwyg", "synthesized",
                               "planned", "early_placed", "placed", "routed", "retimed", "leapfold",
                               "final",  "_all",    "legacy",     "live",        "invalid"};

TEST(YhdSnapshotEnum, EveryNameParsesToItsIndexAndBack)
{
    // A count mismatch ends the test before the loop can read past the end of the table.
    ASSERT_EQ(sizeof k_names / sizeof *k_names, static_cast<size_t>(YHD_SNAPSHOT_BASE::NUM_VALUES));
    for (int i = 0; i < YHD_SNAPSHOT_BASE::NUM_VALUES; ++i) {
        YHD_SNAPSHOT_ENUM e;
        EXPECT_TRUE(e.set_from_str(k_names[i])) << k_names[i];
        EXPECT_EQ(e.as_int(), i) << k_names[i];
        EXPECT_STREQ(e.to_str(), k_names[i]);
        EXPECT_EQ(YHD_SNAPSHOT_ENUM(std::string(k_names[i])).as_int(), i);
    }
    // The indices the stages compare with.
    EXPECT_EQ(YHD_SNAPSHOT_ENUM(std::string("routed")), YHD_SNAPSHOT::ROUTED);
    EXPECT_EQ(YHD_SNAPSHOT::ROUTED, 9);
    EXPECT_EQ(YHD_SNAPSHOT::LEAPFOLD, 11);
    EXPECT_EQ(YHD_SNAPSHOT::FINAL, 12);
    EXPECT_EQ(YHD_SNAPSHOT::INVALID, 16);
}

TEST(YhdSnapshotEnum, UnknownNamesAreInternalErrorsWithoutAFlag)
{
    // Case, blanks and near misses are not snapshot kinds.
    for (const char* bad : {"Routed", "FINAL", " final", "final ", "all", "early-placed", "routed\n"}) {
        // Starts from a value that none of the names stands for, so an unwanted assignment would
        // show. The same object goes through the throwing call first, so the last check covers
        // both ways of failing.
        YHD_SNAPSHOT_ENUM e(YHD_SNAPSHOT::PLACED);
        try {
            e.set_from_str(bad);
            // ADD_FAILURE records the error and lets the loop go on to the remaining names.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const TEST::INTERNAL_ERROR& ie) {
            EXPECT_EQ(ie.text, std::string("Parse error: invalid enum string '") + bad + "'.");
            EXPECT_EQ(ie.file, "h/yhd_enum_sys.h");
        }
        // With a success flag the value stays and the flag says no.
        bool ok = true;
        EXPECT_FALSE(e.set_from_str(bad, &ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(e, YHD_SNAPSHOT::PLACED);
    }
}

TEST(YhdSnapshotEnum, EmptyNameIsAnInternalErrorEvenWithAFlag)
{
    YHD_SNAPSHOT_ENUM e;
    bool ok = true;
    try {
        // An empty name breaks a precondition instead of being a failed parse, so the flag does
        // not hold back the error.
        e.set_from_str("", &ok);
        ADD_FAILURE() << "accepted the empty name";
    } catch (const TEST::INTERNAL_ERROR& ie) {
        EXPECT_EQ(ie.text, "!str.empty()");
    }
    // A very long name is reported, cut to the buffer, without overrunning it.
    std::string long_name(10000, 'x');
    EXPECT_THROW(e.set_from_str(long_name), TEST::INTERNAL_ERROR);
}

TEST(YdbPath, JoinsComponentsWithSlashesOnlyBetween)
{
    struct CASE {
        std::vector<std::string> parts;
        const char* joined;
    };
    // Empty components still get their separators, so three parts always give two slashes: "",
    // "x", "" becomes "/x/". No parts at all give an empty string.
    const CASE cases[] = {{{"a"}, "a"}, {{"a", "b", "c"}, "a/b/c"}, {{"", "x", ""}, "/x/"}, {{}, ""}};
    for (const CASE& c : cases) {
        EXPECT_EQ(YDB_PATH(c.parts).as_string(), c.joined);
        YDB_PATH::TRIE t(c.parts);
        EXPECT_EQ(t.as_string(), c.joined);
        // The length includes the separators: 5 for "a/b/c".
        EXPECT_EQ(t.total_length, std::string(c.joined).size());
    }
}

TEST(YdbPath, IterationMustBeNumericAndModelMustNotBe)
{
    struct CASE {
        YDB_PATH::NAMESPACE part;
        const char* value;
        const char* error; // null: accepted
    };
    // Both rules share one idea of numeric, in which a leading zero does not count. So "012" is
    // refused as an iteration but accepted as a model, and "12" the other way round. An iteration
    // may also be "*" or empty, and a snapshot has no such check.
    const CASE cases[] = {
        {YDB_PATH::ITERATION, "0", nullptr},   {YDB_PATH::ITERATION, "12", nullptr},
        {YDB_PATH::ITERATION, "*", nullptr},   {YDB_PATH::ITERATION, "", nullptr},
        {YDB_PATH::ITERATION, "012", "Iteration is not numeric: \"012\""},
        {YDB_PATH::ITERATION, "a1", "Iteration is not numeric: \"a1\""},
        {YDB_PATH::ITERATION, "1a", "Iteration is not numeric: \"1a\""},
        {YDB_PATH::MODEL, "012", nullptr},     {YDB_PATH::MODEL, "m1", nullptr},
        {YDB_PATH::MODEL, "*", nullptr},       {YDB_PATH::MODEL, "12", "Cannot have numeric model: \"12\""},
        {YDB_PATH::MODEL, "0", "Cannot have numeric model: \"0\""},
        {YDB_PATH::SNAPSHOT, "12", nullptr},
    };
    for (const CASE& c : cases) {
        // Each case gets a new path, so a refused value can be compared with the known starting
        // values "0" and "netlist".
        YDB_PATH p = YDB_PATH::make("db", "d", "|", "default", "placed", "0", "netlist");
        if (!c.error) {
            EXPECT_NO_THROW(p.set(c.part, c.value)) << c.value;
            EXPECT_EQ(p.get(c.part), c.value);
            continue;
        }
        try {
            p.set(c.part, c.value);
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const TEST::INTERNAL_ERROR& ie) {
            EXPECT_EQ(ie.text, c.error);
        }
        EXPECT_EQ(p.get(c.part), c.part == YDB_PATH::MODEL ? "netlist" : "0") << "a refused value is not kept";
    }
}

TEST(YdbPath, FifthComponentIsTheSnapshotAndSeventhTheModelName)
{
    YDB_PATH p = YDB_PATH::make("orvane", "top", "|", "default", "routed", "0", "timing_netlist");
    p.set_tag(77);
    EXPECT_EQ(p.get_snapshot(), "routed");
    EXPECT_EQ(p.components()[4], "routed");
    EXPECT_EQ(p.get_model_name(), "timing_netlist");
    // Replaces one component and must leave the other six and the tag alone.
    p.set(YDB_PATH::SNAPSHOT, "leapfold");
    EXPECT_EQ(p.as_string(), "orvane/top/|/default/leapfold/0/timing_netlist");
    EXPECT_EQ(p.get_tag(), 77u) << "the further field travels unchanged";

    // A model's name and path come from its header.
    struct MODEL : YDB_MODEL {};
    MODEL m;
    m.set_path(p);
    EXPECT_EQ(m.get_name(), "timing_netlist");
    EXPECT_EQ(m.get_path(), p);
    // Assigning plain components replaces the path but not the tag, which still holds the 77 that
    // came with p.
    m.set_path(std::vector<std::string>{"short"});
    EXPECT_EQ(m.get_name(), "") << "a short path has no model name";
    EXPECT_EQ(m.get_path().get_tag(), 77u);
}

} // namespace

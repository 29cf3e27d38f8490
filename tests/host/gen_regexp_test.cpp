// The host's regular expressions: search anywhere, match the whole text,
// the groups of the last successful call, and a pattern that does not
// compile.
#include <gtest/gtest.h>

#include <string>
#include "ytl_regexp.h"

namespace {

TEST(Regexp, SearchMatchAndGroups)
{
    YTL_REGEXP split("^(.+)[:/]([a-zA-Z0-9_]+[\\[0-9\\]]*)$", true);
    ASSERT_TRUE(split.is_valid()) << split.get_error();
    struct CASE {
        const char* text;
        bool found;
        const char* g1;
        const char* g2;
    };
    const CASE cases[] = {
        {"reg1:d", true, "reg1", "d"},
        {"top|a/b:datain[3]", true, "top|a/b", "datain[3]"},
        {"x:y:z", true, "x:y", "z"},
        {"reg1/d.q", false, "", ""},
        {"reg1", false, "", ""},
        {":d", false, "", ""},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(split.search(c.text), c.found) << c.text;
        EXPECT_EQ(split.groups(), c.found ? 2U : 0U) << c.text;
        EXPECT_EQ(split.group_string(1), c.g1) << c.text;
        EXPECT_EQ(split.group_string(2), c.g2) << c.text;
    }

    YTL_REGEXP bus("([_a-zA-Z0-9]*)\\[(\\d+)\\]", true);
    EXPECT_TRUE(bus.match("datain[12]"));
    size_t pos = 9, len = 9;
    EXPECT_TRUE(bus.group(2, pos, len));
    EXPECT_EQ(pos, 7U);
    EXPECT_EQ(len, 2U);
    EXPECT_FALSE(bus.group(3, pos, len));
    EXPECT_EQ(pos, 0U);
    // match covers the whole text; search finds a part.
    EXPECT_FALSE(bus.match("datain[12]x"));
    EXPECT_TRUE(bus.search("a datain[12]x"));
    EXPECT_EQ(bus.group_string(0), "datain[12]");
    EXPECT_EQ(bus.group_string(1), "datain");
}

TEST(Regexp, GroupsOfAnOptionalPartThatDidNotTakePart)
{
    YTL_REGEXP r("X(\\d+)(Y(\\d+))?", true);
    ASSERT_TRUE(r.search("at X12 only"));
    EXPECT_EQ(r.groups(), 3U);
    size_t pos, len;
    EXPECT_TRUE(r.group(1, pos, len));
    EXPECT_FALSE(r.group(3, pos, len));
    EXPECT_EQ(r.group_string(3), "");
}

TEST(Regexp, APatternThatDoesNotCompileMatchesNothing)
{
    YTL_REGEXP bad("([a-z]", true);
    EXPECT_FALSE(bad.is_valid());
    EXPECT_FALSE(bad.get_error().empty());
    EXPECT_FALSE(bad.search("abc"));
    EXPECT_FALSE(bad.match("a"));
    EXPECT_EQ(bad.groups(), 0U);
    // POSIX syntax has no \d; the same idea in its own words works.
    YTL_REGEXP posix("([0-9]+)-([0-9]+)", false);
    ASSERT_TRUE(posix.is_valid());
    EXPECT_TRUE(posix.match("10-20"));
    EXPECT_EQ(posix.group_string(2), "20");
}

} // namespace

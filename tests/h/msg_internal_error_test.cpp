// The one internal-error check: the text is data, and File and Line are the
// caller's, with the file relative to the project root.
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include "msg/msg_host.h"
#include "msg_internal_error.h"
#include "support/test_support.h"

namespace {

const char* const THIS_FILE = "tests/h/msg_internal_error_test.cpp";

TEST::INTERNAL_ERROR caught(void (*act)())
{
    try {
        act();
    } catch (const TEST::INTERNAL_ERROR& e) {
        return e;
    }
    ADD_FAILURE() << "no internal error";
    return TEST::INTERNAL_ERROR("", "", "", 0);
}

// Each check sits on the line it names.
const int CHECK_LINE = __LINE__ + 1;
void failing_check() { INTERNAL_CHECK(1 + 1 == 3, "1 + 1 == 3", "HOST"); }
const int FAIL_LINE = __LINE__ + 1;
void failing_fail() { INTERNAL_FAIL("100% %s %n", "KORVA"); }

TEST(InternalErrorCheck, TwoChecksReportTheirOwnLinesInThisFile)
{
    const TEST::INTERNAL_ERROR a = caught(&failing_check);
    const TEST::INTERNAL_ERROR b = caught(&failing_fail);
    EXPECT_EQ(a.text, "1 + 1 == 3");
    EXPECT_EQ(a.tag, "HOST");
    EXPECT_EQ(a.file, THIS_FILE);
    EXPECT_EQ(a.line, CHECK_LINE);
    // The text is passed on as it stands, never formatted.
    EXPECT_EQ(b.text, "100% %s %n");
    EXPECT_EQ(b.tag, "KORVA");
    EXPECT_EQ(b.file, THIS_FILE);
    EXPECT_EQ(b.line, FAIL_LINE);
    EXPECT_NE(a.line, b.line);
}

TEST(InternalErrorCheck, AHoldingConditionIsEvaluatedOnceAndReportsNothing)
{
    const unsigned long before = HOST::internal_error_count();
    int evaluated = 0;
    INTERNAL_CHECK(++evaluated == 1, "evaluated once", "HOST");
    EXPECT_EQ(evaluated, 1);
    EXPECT_EQ(HOST::internal_error_count(), before);
}

// The report a user sends back: without a handler the host prints it and
// ends the process. Both checks print their own line.
TEST(InternalErrorCheck, ThePrintedReportNamesTheCallersFileAndLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct CASE {
        void (*act)();
        const char* tag;
        int line;
        const char* text;
    } cases[] = {{&failing_check, "HOST", CHECK_LINE, "1 \\+ 1 == 3"}, {&failing_fail, "KORVA", FAIL_LINE, "100% %s %n"}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string printed = std::string("Internal Error: Sub-system: ") + c.tag + ", File: " + THIS_FILE +
                                    ", Line: " + std::to_string(c.line) + "\n" + c.text + "\n";
        EXPECT_EXIT(
            {
                // The report goes to stdout; the death test reads stderr.
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                HOST::set_internal_error_handler(nullptr);
                c.act();
            },
            ::testing::ExitedWithCode(3), printed);
    }
}

} // namespace

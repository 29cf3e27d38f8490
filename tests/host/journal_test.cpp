/*
 * Checks the call journal together with the faults that hook into it, and then the internal error
 * report and the growth of hash sizes. A call is journaled by name, and a fault set for that name
 * changes its result or makes the journal call throw. Journal and faults are shared state, so
 * tests clear or restore what later ones rely on.
 */
#include <gtest/gtest.h>
#include "gen/host_journal.h"
#include "msg_internal_error.h"
#include "support/test_support.h"
#include "ytl_growth.h"

TEST(Journal, RecordsCallsWithArgumentsInOrder)
{
    HOST::journal_clear();
    HOST::journal("open", "a", 3, true);
    HOST::journal("close");
    HOST::journal("other", nullptr);
    ASSERT_EQ(HOST::journal_lines().size(), 3u);
    EXPECT_EQ(HOST::journal_lines()[0], "open(a, 3, true)");
    EXPECT_EQ(HOST::journal_lines()[1], "close()");
    EXPECT_EQ(HOST::journal_filtered({"close", "other"}), (std::vector<std::string>{"close()", "other(null)"}));
}

TEST(FaultInjection, VerdictsFailAndQueriesFlipByName)
{
    // Spaces around names and empty entries between commas are ignored.
    HOST::fault_inject_list(" run_u2b2 , is_tepi_device,,");
    EXPECT_FALSE(HOST::verdict("run_u2b2", true));
    EXPECT_TRUE(HOST::verdict("place", true));
    // A verdict under a fault is forced to false, while an answer is inverted, so both starting
    // values are tried.
    EXPECT_FALSE(HOST::answer("is_tepi_device", true));
    EXPECT_TRUE(HOST::answer("is_tepi_device", false));
    HOST::fault_remove("run_u2b2");
    EXPECT_TRUE(HOST::verdict("run_u2b2", true));
}

TEST(FaultInjection, TheThrowingFormThrowsAfterTheCallIsRecorded)
{
    HOST::journal_clear();
    HOST::fault_inject_throw("VCM::implement");
    // A name that merely begins with the faulted one must not throw.
    HOST::journal("VCM::implement_other");
    try {
        HOST::journal("VCM::implement", true, 3);
        FAIL() << "no exception";
    } catch (const HOST::INJECTED_EXCEPTION& e) {
        EXPECT_STREQ(e.what(), "injected exception in VCM::implement");
    }
    EXPECT_EQ(HOST::journal_lines(), (std::vector<std::string>{"VCM::implement_other()", "VCM::implement(true, 3)"}));
    HOST::fault_remove("VCM::implement");
    EXPECT_NO_THROW(HOST::journal("VCM::implement"));
    HOST::fault_inject_throw("a");
    HOST::fault_clear();
    EXPECT_NO_THROW(HOST::journal("a"));
}

TEST(FaultInjection, WorksWhileTheJournalDropsItsLines)
{
    HOST::journal_clear();
    HOST::journal_set_keeping(false);
    HOST::fault_inject("place");
    HOST::fault_inject_throw("VCM::implement");
    HOST::journal("open", "a");
    EXPECT_FALSE(HOST::verdict("place", true));
    EXPECT_THROW(HOST::journal("VCM::implement", true), HOST::INJECTED_EXCEPTION);
    HOST::fault_clear();
    EXPECT_TRUE(HOST::journal_lines().empty());
    // Keeping is switched back on for the tests that follow. The lines dropped meanwhile do not
    // come back.
    HOST::journal_set_keeping(true);
    HOST::journal("close");
    EXPECT_EQ(HOST::journal_lines(), (std::vector<std::string>{"close()"}));
}

TEST(InternalError, CountsItsReports)
{
    // The count runs on across tests, so only the difference is checked.
    const unsigned long before = MSG_INTERNAL_ERROR::get_report_count();
    EXPECT_THROW(MSG_INTERNAL_ERROR::report("x", "KORVA", "file.cpp", 1), TEST::INTERNAL_ERROR);
    EXPECT_EQ(MSG_INTERNAL_ERROR::get_report_count(), before + 1);
}

TEST(InternalError, ReachesTheHandlerWithItsTextUnformatted)
{
    try {
        // The per cent signs must arrive untouched; treated as a format, they would read arguments
        // that do not exist.
        MSG_INTERNAL_ERROR::report("100%s %d %n", "KORVA", "file.cpp", 12);
        FAIL() << "report returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "100%s %d %n");
        EXPECT_EQ(e.tag, "KORVA");
        EXPECT_EQ(e.file, "file.cpp");
        EXPECT_EQ(e.line, 12);
    }
}

TEST(Growth, PrimesGrowByHalf)
{
    EXPECT_EQ(ytl_hash_lite_get_next_prime(60), 61u);
    // 61 + 30 is 91, which is 7 * 13, so the next prime is 97.
    EXPECT_EQ(ytl_hash_lite_50_percent_increase_size(61), 97u); // 91 -> 97
    for (uint32_t b = 61; b < 1000000; b = ytl_hash_lite_50_percent_increase_size(b))
        EXPECT_GE(ytl_hash_lite_50_percent_increase_size(b), b + b / 2);
}

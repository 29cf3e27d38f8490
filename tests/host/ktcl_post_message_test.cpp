// The host command post_message: type words, the text as the last word
// whatever it holds, usage errors, and what the host prints and records.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "gen/host_journal.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "msg/msg_host.h"
#include "support/msg_test_support.h"

namespace {

// Runs post_message in a Tcl interpreter and compares the traces a call leaves: the Tcl host's
// list of posted messages, the messages captured from the message system, and the journal. Each
// test builds its commands as lists of words and hands them to post(), which returns the Tcl
// result code and leaves the result string in the interpreter. The interpreter lives for one test,
// inside the set-up and tear-down of the message fixture, and the journal is cleared once it
// exists.
class PostMessage : public TEST::MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::MESSAGE_TEST::SetUp();
        m_interp = HOST::ktcl_create_interpreter();
        HOST::journal_clear();
    }
    void TearDown() override
    {
        HOST::ktcl_delete_interpreter();
        TEST::MESSAGE_TEST::TearDown();
    }
    // Evaluates the words as a list, so none is substituted.
    int post(const std::vector<std::string>& words)
    {
        Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
        // Evaluation takes and drops references of its own; without this one the list could be
        // freed inside Tcl_EvalObjEx, before the release below.
        Tcl_IncrRefCount(list);
        for (const std::string& w : words)
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(w.c_str(), static_cast<int>(w.size())));
        const int rc = Tcl_EvalObjEx(m_interp, list, TCL_EVAL_GLOBAL);
        Tcl_DecrRefCount(list);
        return rc;
    }
    Tcl_Interp* m_interp = nullptr;
};

TEST_F(PostMessage, TypesAndTexts)
{
    struct CASE {
        std::vector<std::string> words;
        const char* type;
        const char* text;
        // Coarser than the type word: critical_warning arrives as a warning and extra_info as
        // info, while the Tcl host's record keeps the word itself.
        MSG_POST_TYPE posted_as;
    };
    const CASE cases[] = {
        {{"post_message", "-type", "error", "bad [exec rm] $x"}, "error", "bad [exec rm] $x", MSG_POST_TYPE_ERROR},
        {{"post_message", "-type", "warning", "-type"}, "warning", "-type", MSG_POST_TYPE_WARNING},
        {{"post_message", "-type", "critical_warning", "w"}, "critical_warning", "w", MSG_POST_TYPE_WARNING},
        {{"post_message", "-type", "extra_info", "-- x"}, "extra_info", "-- x", MSG_POST_TYPE_INFO},
        {{"post_message", "-type", "info", "--", "-5 left"}, "info", "-5 left", MSG_POST_TYPE_INFO},
        {{"post_message", "plain"}, "info", "plain", MSG_POST_TYPE_INFO},
        {{"post_message", "-x"}, "info", "-x", MSG_POST_TYPE_INFO},
    };
    for (const CASE& c : cases) {
        // Emptied for each row, so one entry is expected below. The captured messages pile up
        // instead: a row reads the back, and the front stays the first row's.
        HOST::ktcl_clear_posted_messages();
        ASSERT_EQ(post(c.words), TCL_OK) << Tcl_GetStringResult(m_interp);
        EXPECT_STREQ(Tcl_GetStringResult(m_interp), "");
        const auto got = HOST::ktcl_posted_messages();
        ASSERT_EQ(got.size(), 1U) << c.text;
        EXPECT_EQ(got[0].type, c.type);
        EXPECT_EQ(got[0].text, c.text);
        EXPECT_EQ(HOST::msg_captured().back().type, c.posted_as) << c.text;
        EXPECT_EQ(HOST::msg_captured().back().text, c.text);
        EXPECT_EQ(HOST::msg_captured().back().id, 0U);
    }
    EXPECT_EQ(HOST::journal_lines().front(), "post_message(error, bad [exec rm] $x)");
    EXPECT_EQ(HOST::msg_captured().front().line, "Error: bad [exec rm] $x");
    int errors = 0;
    // One of the seven rows is an error; the critical warning must not add to this count.
    msg_get_default_report()->get_message_count(MSG_POST_TYPE_ERROR, &errors);
    EXPECT_EQ(errors, 1);
}

TEST_F(PostMessage, UsageErrorsPostNothing)
{
    const std::vector<std::vector<std::string>> bad = {
        {"post_message"},
        {"post_message", "-type", "fatal", "x"},
        {"post_message", "-type", "info", "extra", "x"},
        {"post_message", "--", "-type", "info", "x"},
    };
    // The rows fail for, in order, no text, an unknown type, two words left after the type, and
    // three words left after the -- that ends the options.
    for (const auto& words : bad) {
        EXPECT_EQ(post(words), TCL_ERROR) << words.size();
        EXPECT_NE(std::string(Tcl_GetStringResult(m_interp)).find("usage: post_message"), std::string::npos);
    }
    EXPECT_TRUE(HOST::ktcl_posted_messages().empty());
    EXPECT_TRUE(HOST::msg_captured().empty());
}

} // namespace

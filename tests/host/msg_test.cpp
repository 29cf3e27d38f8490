// The host's message system and the message base over it: placeholders,
// printed forms and the record, reports, registration, suppression,
// posting and deleting, and the debug channel with its enable test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "msg/msg_host.h"
#include "msg_base.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t ID_E = 990001;
constexpr uint32_t ID_I = 990002;
constexpr uint32_t ID_W = 990003;
const uint32_t s_ids[] = {ID_E, ID_I, ID_W};
const MSG_POST_TYPE s_types[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING};

class MsgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::msg_reset();
        HOST::cfg_reset();
        HOST::msg_set_echo(false);
    }
    void TearDown() override
    {
        HOST::msg_set_echo(true);
        HOST::cfg_reset();
    }

    static int errors_in(MSG_REPORT* report, MSG_POST_TYPE type = MSG_POST_TYPE_ERROR)
    {
        int n = -1;
        report->get_message_count(type, &n);
        return n;
    }

    // Posts an information message of the registered id with three
    // arguments of the three kinds and answers its record.
    static HOST::CAPTURED_MESSAGE post_info(const char* format)
    {
        MSG_I* msg = new MSG_I(nullptr);
        msg->fill_args(format, "alpha", -7, 4000000000u);
        msg->set_id(ID_I);
        size_t before = HOST::msg_captured().size();
        EXPECT_EQ(msg_post(msg, nullptr), 1);
        std::vector<HOST::CAPTURED_MESSAGE> all = HOST::msg_captured();
        EXPECT_EQ(all.size(), before + 1);
        return all.empty() ? HOST::CAPTURED_MESSAGE() : all.back();
    }

    MSG_ID_REGISTRAR m_registrar{s_ids, s_types, 3};
};

// A message whose destruction a test can see.
struct COUNTED_I : MSG_I {
    explicit COUNTED_I(int* deleted) : MSG_I(nullptr), m_deleted(deleted) {}
    ~COUNTED_I() override { ++*m_deleted; }
    int* m_deleted;
};

// ---------------------------------------------------------------------------
// Placeholders and the key suffix

TEST_F(MsgTest, PositionalPlaceholdersAreFilledByNumberAndType)
{
    struct ROW {
        const char* format;
        const char* text;
        const char* key;
    };
    const ROW rows[] = {
        {"%1!s! %2!d! %3!u!", "alpha -7 4000000000", ""},
        {"%3!u! then %1!s! then %2!d!", "4000000000 then alpha then -7", ""},
        {"node %1!s! and node %1!s! via %3!u! (%2!d!)", "node alpha and node alpha via 4000000000 (-7)", ""},
        {"%1!s!%2!d!%3!u!", "alpha-74000000000", ""},
        {"%2!d!% of %1!s! %3!u!", "-7% of alpha 4000000000", ""},
        {"100%% %1!s! %x %2!d! %3!u!!", "100%% alpha %x -7 4000000000!", ""},
        {"%1!s! %2!d! %3!u!/IKORVA_THING", "alpha -7 4000000000", "KORVA_THING"},
        {"clock and/or enables %1!s! %2!d! %3!u!/EKORVA_A_2", "clock and/or enables alpha -7 4000000000", "KORVA_A_2"},
        {"only: %1!s! %2!d! %3!u! /WKORVA_SPACE", "only: alpha -7 4000000000 ", "KORVA_SPACE"},
        {"%1!s! %2!d! %3!u! a/b", "alpha -7 4000000000 a/b", ""},
        {"%1!s! %2!d! %3!u!/XKORVA_X", "alpha -7 4000000000/XKORVA_X", ""},
        {"%1!s! %2!d! %3!u! /Wall flags", "alpha -7 4000000000 /Wall flags", ""},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.format);
        HOST::CAPTURED_MESSAGE c = post_info(row.format);
        EXPECT_EQ(c.text, row.text);
        EXPECT_EQ(c.key, row.key);
        std::string suffix = *row.key ? std::string(row.format).substr(std::string(row.format).rfind('/')) : "";
        EXPECT_EQ(c.full_text, row.text + suffix);
    }
}

TEST_F(MsgTest, UnreadableFormatsAreInternalErrorsBeforeAnyArgumentIsRead)
{
    const char* formats[] = {
        "%1!x!",            // unknown type
        "%2!s!",            // argument 1 has no placeholder
        "%1!s! and %1!d!",  // one argument, two types
        "%0!s!",            // arguments count from 1
    };
    for (const char* f : formats) {
        SCOPED_TRACE(f);
        MSG_E msg(nullptr);
        try {
            msg.fill_args(f, "alpha");
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.tag, "HOST");
            EXPECT_NE(e.text.find(f), std::string::npos) << e.text;
        }
    }
}

TEST_F(MsgTest, NullStringArgumentPrintsAMarkerInsteadOfCrashing)
{
    MSG_W* msg = new MSG_W(nullptr);
    msg->fill_args("pin %1!s!/WKORVA_X", static_cast<const char*>(nullptr));
    msg->set_id(ID_W);
    msg_post(msg, nullptr);
    EXPECT_EQ(HOST::msg_captured().at(0).text, "pin (null)");
}

// ---------------------------------------------------------------------------
// Printed form, record and reports

TEST_F(MsgTest, PrintedLinesLeaveTheKeyOffAndTheRecordKeepsIt)
{
    HOST::msg_set_echo(true);
    testing::internal::CaptureStdout();
    MSG_E* e = new MSG_E(nullptr);
    e->fill_args("Can't fit %1!s!/EKORVA_FAIL", "top");
    e->set_id(ID_E);
    MSG_W* w = new MSG_W(nullptr);
    w->fill_args("Changed %1!d! to %2!u!/WKORVA_CHANGED", -1, 2u);
    w->set_id(ID_W);
    w->set_severity_level(1);
    MSG_I* i = new MSG_I(nullptr);
    i->fill_args("Elapsed %1!s!/IKORVA_END", "00:00:01");
    i->set_id(ID_I);
    EXPECT_EQ(msg_post(e, nullptr), 1);
    EXPECT_EQ(msg_post(w, nullptr), 1);
    EXPECT_EQ(msg_post(i, nullptr), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error (990001): Can't fit top\n"
                   "Warning (990003): Changed -1 to 2\n"
                   "Info (990002): Elapsed 00:00:01\n");

    std::vector<HOST::CAPTURED_MESSAGE> c = HOST::msg_captured();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].line, "Error (990001): Can't fit top");
    EXPECT_EQ(c[0].type, MSG_POST_TYPE_ERROR);
    EXPECT_EQ(c[0].key, "KORVA_FAIL");
    EXPECT_EQ(c[0].full_text, "Can't fit top/EKORVA_FAIL");
    EXPECT_EQ(c[0].severity_level, MSG_DEFAULT_SEVERITY_LEVEL);
    EXPECT_EQ(c[0].report, "default");
    EXPECT_EQ(c[1].type, MSG_POST_TYPE_WARNING);
    EXPECT_EQ(c[1].severity_level, 1);
    EXPECT_EQ(c[2].id, ID_I);
    EXPECT_TRUE(c[2].locations.empty());
}

TEST_F(MsgTest, ReportsCountEachTypeWhereTheMessageWent)
{
    MSG_REPORT own("own");
    auto post = [](MSG_POST* m, uint32_t id, MSG_REPORT* r) {
        m->fill_args("x");
        m->set_id(id);
        msg_post(m, r);
    };
    post(new MSG_E(nullptr), ID_E, nullptr);
    post(new MSG_E(nullptr), ID_E, nullptr);
    post(new MSG_W(nullptr), ID_W, nullptr);
    post(new MSG_E(nullptr), ID_E, &own);
    post(new MSG_I(nullptr), ID_I, &own);
    // A message built for a report and posted with none goes to the default.
    post(new MSG_E(&own), ID_E, nullptr);
    post(new MSG_I_NULL, 0, nullptr);

    MSG_REPORT* def = msg_get_default_report();
    EXPECT_EQ(errors_in(def, MSG_POST_TYPE_ERROR), 3);
    EXPECT_EQ(errors_in(def, MSG_POST_TYPE_WARNING), 1);
    EXPECT_EQ(errors_in(def, MSG_POST_TYPE_INFO), 0);
    EXPECT_EQ(errors_in(&own, MSG_POST_TYPE_ERROR), 1);
    EXPECT_EQ(errors_in(&own, MSG_POST_TYPE_INFO), 1);
    EXPECT_EQ(HOST::msg_captured().at(3).report, "own");

    EXPECT_THROW(def->get_message_count(MSG_POST_TYPE_ERROR, nullptr), TEST::INTERNAL_ERROR);
    int n = 0;
    EXPECT_THROW(def->get_message_count(static_cast<MSG_POST_TYPE>(3), &n), TEST::INTERNAL_ERROR);
    HOST::msg_reset();
    EXPECT_EQ(errors_in(def), 0);
}

TEST_F(MsgTest, ChangedPostTypeIsPrintedAndCountedWithTheNewType)
{
    MSG_E* e = new MSG_E(nullptr);
    e->fill_args("Node %1!s! not found/ETESK_NOT_FOUND", "a|b");
    e->set_id(ID_E);
    e->set_type(MSG_POST_TYPE_WARNING);
    msg_post(e, nullptr);
    ASSERT_EQ(HOST::msg_captured().size(), 1u);
    EXPECT_EQ(HOST::msg_captured()[0].line, "Warning (990001): Node a|b not found");
    EXPECT_EQ(errors_in(msg_get_default_report(), MSG_POST_TYPE_WARNING), 1);
    EXPECT_EQ(errors_in(msg_get_default_report(), MSG_POST_TYPE_ERROR), 0);

    MSG_I* i = new MSG_I(nullptr);
    EXPECT_THROW(i->set_type(static_cast<MSG_POST_TYPE>(3)), TEST::INTERNAL_ERROR);
    delete i;
}

// ---------------------------------------------------------------------------
// Posting, deleting, registration

TEST_F(MsgTest, MsgPostDeletesTheMessageAlsoWhenPostingFails)
{
    int deleted = 0;
    COUNTED_I* ok = new COUNTED_I(&deleted);
    ok->fill_args("fine");
    ok->set_id(ID_I);
    EXPECT_EQ(msg_post(ok, nullptr), 1);
    EXPECT_EQ(deleted, 1);

    COUNTED_I* bad = new COUNTED_I(&deleted);
    bad->fill_args("never registered");
    bad->set_id(123456789);
    EXPECT_THROW(msg_post(bad, nullptr), TEST::INTERNAL_ERROR);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(HOST::msg_captured().size(), 1u);

    EXPECT_THROW(msg_post(nullptr, nullptr), TEST::INTERNAL_ERROR);
}

TEST_F(MsgTest, RegistrationLastsAsLongAsARegistrarHoldsTheId)
{
    const uint32_t ids[] = {990100, 990101};
    const MSG_POST_TYPE types[] = {MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR};
    {
        MSG_ID_REGISTRAR first(ids, types, 2);
        {
            MSG_ID_REGISTRAR again(ids, types, 2); // the same table loaded twice
        }
        MSG_POST_TYPE t = MSG_POST_TYPE_ERROR;
        EXPECT_TRUE(HOST::msg_is_registered(990100, &t));
        EXPECT_EQ(t, MSG_POST_TYPE_WARNING);
    }
    EXPECT_FALSE(HOST::msg_is_registered(990100));
    MSG_E* late = new MSG_E(nullptr);
    late->set_id(990101);
    EXPECT_THROW(msg_post(late, nullptr), TEST::INTERNAL_ERROR);
}

TEST_F(MsgTest, ARegistrarThatContradictsATypeChangesNothing)
{
    const uint32_t ids[] = {990200, ID_W};
    const MSG_POST_TYPE types[] = {MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR}; // ID_W is a warning
    std::vector<std::pair<uint32_t, MSG_POST_TYPE>> before = HOST::msg_registered_ids();
    EXPECT_THROW(MSG_ID_REGISTRAR bad(ids, types, 2), TEST::INTERNAL_ERROR);
    EXPECT_EQ(HOST::msg_registered_ids(), before);
    EXPECT_FALSE(HOST::msg_is_registered(990200));
}

// ---------------------------------------------------------------------------
// Suppression

TEST_F(MsgTest, SuppressedIdsAnswerTheIndexAndDoNothingMessagesPostNothing)
{
    MSG_INDEX* index = MSG_INDEX::get_default_index();
    EXPECT_EQ(index, MSG_INDEX::get_default_index());
    EXPECT_FALSE(index->is_suppressed(ID_I));
    HOST::msg_suppress_id(ID_I);
    EXPECT_TRUE(index->is_suppressed(ID_I));
    EXPECT_FALSE(index->is_suppressed(ID_W));

    HOST::msg_set_echo(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(msg_post(new MSG_I_NULL, nullptr), 0);
    EXPECT_EQ(msg_post(new MSG_W_NULL, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(HOST::msg_captured().empty());
    EXPECT_EQ(errors_in(msg_get_default_report(), MSG_POST_TYPE_INFO), 0);

    HOST::msg_unsuppress_id(ID_I);
    EXPECT_FALSE(index->is_suppressed(ID_I));
}

// ---------------------------------------------------------------------------
// Debug channel

TEST_F(MsgTest, EnableTestNeedsInitialisationTheSettingAndTheLevel)
{
    struct ROW {
        bool initialised;
        const char* debug_messages; // null: not set
        int host_level;             // 0: not set
        MSG_D_LEVEL level;
        bool enabled;
    };
    const ROW rows[] = {
        {false, "on", 0, MSG_D_LEVEL_2, false},
        {true, nullptr, 0, MSG_D_LEVEL_2, false},
        {true, "off", 0, MSG_D_LEVEL_2, false},
        {true, "on", 0, MSG_D_LEVEL_2, true},
        {true, "on", 0, MSG_D_LEVEL_3, false},
        {true, "on", 3, MSG_D_LEVEL_3, true},
        {true, "on", 1, MSG_D_LEVEL_2, false},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(testing::Message() << r.initialised << " " << (r.debug_messages ? r.debug_messages : "-") << " "
                                        << r.host_level << " " << r.level);
        HOST::msg_reset();
        HOST::cfg_reset();
        if (r.initialised) HOST::msg_initialize();
        if (r.debug_messages) cfg_set_value("host_debug_messages", r.debug_messages);
        if (r.host_level) cfg_set_int_value("host_debug_level", r.host_level);
        EXPECT_EQ(msg_vdebug_is_enabled(r.level), r.enabled);

        msg_vdebug_impl(r.level, "line %d", 7);
        std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
        ASSERT_EQ(lines.size(), r.enabled ? 1u : 0u);
        if (r.enabled) {
            EXPECT_EQ(lines[0].module, "HOST");
            EXPECT_EQ(lines[0].level, int(r.level));
            EXPECT_EQ(lines[0].text, "line 7");
        }
    }
}

TEST_F(MsgTest, DebugLinesPrintOnlyWhenEnabledOneLinePerCall)
{
    HOST::msg_set_echo(true);
    HOST::msg_initialize();
    testing::internal::CaptureStdout();
    msg_vdebug_impl(MSG_D_LEVEL_2, "hidden %s", "x");
    cfg_set_on("host_debug_messages");
    msg_vdebug_impl(MSG_D_LEVEL_2, "shown %s %u", "x", 5u);
    msg_vdebug_impl(MSG_D_LEVEL_2, "ends in newline\n");
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "");
    msg_vdebug_impl(MSG_D_LEVEL_3, "too verbose");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown x 5\nends in newline\n\n");
}

TEST_F(MsgTest, GuardedFormEvaluatesItsArgumentsOnlyWhenPrinted)
{
    int built = 0;
    auto costly = [&built]() {
        ++built;
        return "name";
    };
    HOST::msg_initialize();
    MSG_VDEBUG_GUARDED("atom %s", costly());
    EXPECT_EQ(built, 0);
    cfg_set_on("host_debug_messages");
    MSG_VDEBUG_GUARDED("atom %s", costly());
    EXPECT_EQ(built, 1);
    std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "atom name");
    EXPECT_EQ(lines[0].module, "HOST");
}

TEST_F(MsgTest, DebugMessageObjectsPrintWhenTheirModuleAndLevelAreOn)
{
    HOST::msg_initialize();
    cfg_set_on("host_debug_messages");
    auto make = [](MSG_D_LEVEL level, const char* text) {
        MSG_D* d = new MSG_D(nullptr);
        d->fill_args("%s %d%%", text, 5); // printf kind, not positional
        d->set_module_and_level("TESK", level);
        return d;
    };
    EXPECT_EQ(msg_post(make(MSG_D_LEVEL_2, "at two"), nullptr), 1);
    EXPECT_EQ(msg_post(make(MSG_D_LEVEL_3, "at three"), nullptr), 0);
    std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].module, "TESK");
    EXPECT_EQ(lines[0].text, "at two 5%");
    EXPECT_TRUE(HOST::msg_captured().empty());
}

// ---------------------------------------------------------------------------
// Boost assertions

TEST_F(MsgTest, BoostAssertionsBecomeInternalErrorsOfTheModule)
{
    try {
        BOOST_ASSERT(1 + 1 == 3);
        FAIL() << "assertion returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "1 + 1 == 3");
        EXPECT_EQ(e.tag, "HOST");
        EXPECT_NE(e.file.find("msg_test.cpp"), std::string::npos);
    }
    EXPECT_THROW(BOOST_ASSERT_MSG(false, "why"), TEST::INTERNAL_ERROR);
}

} // namespace

// The host's message system and the message base over it: placeholders,
// printed forms and the record, reports, registration, suppression,
// posting and deleting, sub-messages and location lists, and the debug
// channel with its enable test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "msg/msg_host.h"
#include "msg_base.h"
#include "msg_table.h"
#include "support/test_support.h"
#include "ytl_bbox_sys.h"

namespace {

constexpr uint32_t ID_E = 990001;
constexpr uint32_t ID_I = 990002;
constexpr uint32_t ID_W = 990003;
// The two arrays run in parallel: the registrar takes the type at index i for the id at index i,
// so an id added to one needs its type at the same place in the other. ID_W must stay a warning,
// because a later test contradicts exactly that.
const uint32_t s_ids[] = {ID_E, ID_I, ID_W};
const MSG_POST_TYPE s_types[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING};

// GoogleTest builds a new fixture for each test and constructs its members before SetUp runs. The
// ids are therefore registered before msg_reset is called, and the tests can post them only
// because that reset leaves registrations alone. It does clear records, counts and suppressed ids.
class MsgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::msg_reset();
        HOST::cfg_reset();
        // Echo is off so that ordinary posts stay out of the test output. A test that compares
        // stdout switches it back on before it posts.
        HOST::msg_set_echo(false);
    }
    void TearDown() override
    {
        HOST::msg_set_echo(true);
        HOST::cfg_reset();
    }

    // Counts messages of the given type, errors being only the default. The count starts at -1 so
    // that a call which leaves it unwritten can't pass for a count of zero.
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
        // The message has to come from new, because msg_post deletes it. Nothing may use the
        // pointer after the post.
        MSG_I* msg = new MSG_I(nullptr);
        // 4000000000 is above the largest 32-bit int, so it shows whether %3!u! is read as
        // unsigned. Read as signed it would print as -294967296.
        msg->fill_args(format, "alpha", -7, 4000000000u);
        msg->set_id(ID_I);
        size_t before = HOST::msg_captured().size();
        EXPECT_EQ(msg_post(msg, nullptr), 1);
        std::vector<HOST::CAPTURED_MESSAGE> all = HOST::msg_captured();
        EXPECT_EQ(all.size(), before + 1);
        // The expectations above don't stop the function, so an empty record can still reach this
        // line. Calling back() on an empty vector is undefined, hence the blank message in that
        // case.
        return all.empty() ? HOST::CAPTURED_MESSAGE() : all.back();
    }

    // This holds the three registrations for the whole test body. It is destroyed with the
    // fixture, after TearDown.
    MSG_ID_REGISTRAR m_registrar{s_ids, s_types, 3};
};

// A message whose destruction a test can see.
struct COUNTED_I : MSG_I {
    // The counter belongs to the test and is only pointed to, so it must outlive the message. The
    // destructor adds one to it, which shows a deletion made through a base pointer as well.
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
        // The search runs from the end, because a format may hold an earlier slash. For the
        // "and/or" row it finds /EKORVA_A_2, where a search from the front would start at "/or
        // enables".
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
        // This message is never posted, so it can live on the stack. One that goes to msg_post
        // can't, since it would be deleted there.
        MSG_E msg(nullptr);
        try {
            msg.fill_args(f, "alpha");
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.tag, "HOST");
            // The error text must quote the offending format, so that whoever reads it can find
            // the faulty message.
            EXPECT_NE(e.text.find(f), std::string::npos) << e.text;
        }
    }
}

TEST_F(MsgTest, NullStringArgumentPrintsAMarkerInsteadOfCrashing)
{
    MSG_W* msg = new MSG_W(nullptr);
    // The cast gives the argument the type const char*, which is what %1!s! stands for. A bare
    // nullptr has a type of its own.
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
    // Only the warning gets a level of its own, so the record can show both cases below: 1 for
    // this message and the default level for the error.
    w->set_severity_level(1);
    MSG_I* i = new MSG_I(nullptr);
    i->fill_args("Elapsed %1!s!/IKORVA_END", "00:00:01");
    i->set_id(ID_I);
    // The messages were built in the order error, warning, information and are posted the same
    // way. Both the printed lines and the indexes into the record follow the order of posting.
    EXPECT_EQ(msg_post(e, nullptr), 1);
    EXPECT_EQ(msg_post(w, nullptr), 1);
    EXPECT_EQ(msg_post(i, nullptr), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error (990001): Can't fit top\n"
                   "Warning (990003): Changed -1 to 2\n"
                   "Info (990002): Elapsed 00:00:01\n");

    // The messages are deleted by now, so what they held can be checked only through the captured
    // record.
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
    // A local report has to outlive the messages posted to it. Its counts are separate from those
    // of the default report.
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
    // A do-nothing message takes the same calls as a real one but leaves no trace: the information
    // count of the default report is still 0 below.
    post(new MSG_I_NULL, 0, nullptr);

    MSG_REPORT* def = msg_get_default_report();
    // The three errors are the two posted first and the one built for own but posted with a null
    // report. The report given to msg_post decides, not the one given to the constructor.
    EXPECT_EQ(errors_in(def, MSG_POST_TYPE_ERROR), 3);
    EXPECT_EQ(errors_in(def, MSG_POST_TYPE_WARNING), 1);
    EXPECT_EQ(errors_in(def, MSG_POST_TYPE_INFO), 0);
    EXPECT_EQ(errors_in(&own, MSG_POST_TYPE_ERROR), 1);
    EXPECT_EQ(errors_in(&own, MSG_POST_TYPE_INFO), 1);
    // Index 3 is the fourth post, the first one sent to own. Captured messages of all reports
    // share one list.
    EXPECT_EQ(HOST::msg_captured().at(3).report, "own");

    EXPECT_THROW(def->get_message_count(MSG_POST_TYPE_ERROR, nullptr), TEST::INTERNAL_ERROR);
    int n = 0;
    // The cast makes a value that is none of the three message types. It has to be refused even
    // though the output pointer is valid.
    EXPECT_THROW(def->get_message_count(static_cast<MSG_POST_TYPE>(3), &n), TEST::INTERNAL_ERROR);
    HOST::msg_reset();
    // The reset empties the counts but keeps the default report itself, so the pointer fetched
    // earlier can still be used.
    EXPECT_EQ(errors_in(def), 0);
}

TEST_F(MsgTest, ChangedPostTypeIsPrintedAndCountedWithTheNewType)
{
    MSG_E* e = new MSG_E(nullptr);
    e->fill_args("Node %1!s! not found/ETESK_NOT_FOUND", "a|b");
    e->set_id(ID_E);
    // The id stays registered as an error, and neither that nor the E in the key suffix stops the
    // change. The printed word and the count follow the new type, while the number remains 990001.
    e->set_type(MSG_POST_TYPE_WARNING);
    msg_post(e, nullptr);
    ASSERT_EQ(HOST::msg_captured().size(), 1u);
    EXPECT_EQ(HOST::msg_captured()[0].line, "Warning (990001): Node a|b not found");
    EXPECT_EQ(errors_in(msg_get_default_report(), MSG_POST_TYPE_WARNING), 1);
    EXPECT_EQ(errors_in(msg_get_default_report(), MSG_POST_TYPE_ERROR), 0);

    MSG_I* i = new MSG_I(nullptr);
    EXPECT_THROW(i->set_type(static_cast<MSG_POST_TYPE>(3)), TEST::INTERNAL_ERROR);
    // The refused type leaves the message usable and still owned by the test. It is never posted,
    // so it must be deleted here.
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
    // The message is deleted although the call throws, which brings the counter from 1 to 2. A
    // caller that catches the error must not delete the message again.
    EXPECT_THROW(msg_post(bad, nullptr), TEST::INTERNAL_ERROR);
    EXPECT_EQ(deleted, 2);
    // The one record is from the first message. A post that fails adds nothing.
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
            // For a moment two registrars hold each id. When this one goes, the first still holds
            // them, so the ids stay registered until the outer block ends.
            MSG_ID_REGISTRAR again(ids, types, 2); // the same table loaded twice
        }
        // The variable starts with a type other than the expected one, so the warning checked
        // below must have been written by the call.
        MSG_POST_TYPE t = MSG_POST_TYPE_ERROR;
        EXPECT_TRUE(HOST::msg_is_registered(990100, &t));
        EXPECT_EQ(t, MSG_POST_TYPE_WARNING);
    }
    EXPECT_FALSE(HOST::msg_is_registered(990100));
    MSG_E* late = new MSG_E(nullptr);
    late->set_id(990101);
    // The post is refused because of the id, with no text ever filled in. It still deletes the
    // message, so the test has nothing to clean up.
    EXPECT_THROW(msg_post(late, nullptr), TEST::INTERNAL_ERROR);
}

TEST_F(MsgTest, ARegistrarThatContradictsATypeChangesNothing)
{
    // The order matters. The acceptable new id comes first and the contradiction second, so a
    // registrar that added entries as it went would leave 990200 behind.
    const uint32_t ids[] = {990200, ID_W};
    const MSG_POST_TYPE types[] = {MSG_POST_TYPE_INFO, MSG_POST_TYPE_ERROR}; // ID_W is a warning
    std::vector<std::pair<uint32_t, MSG_POST_TYPE>> before = HOST::msg_registered_ids();
    // When a constructor throws, the destructor of that object never runs. Nothing could take back
    // a half-made registration later, so the table must be unchanged at the moment of the throw.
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
    // The index was fetched before the id was suppressed and still gives the new answer, so
    // callers may keep the pointer.
    EXPECT_TRUE(index->is_suppressed(ID_I));
    EXPECT_FALSE(index->is_suppressed(ID_W));

    HOST::msg_set_echo(true);
    testing::internal::CaptureStdout();
    // The result is the number that tells the caller whether something was posted: 1 for a real
    // message, 0 for a do-nothing one. The latter needs no id and no text.
    EXPECT_EQ(msg_post(new MSG_I_NULL, nullptr), 0);
    EXPECT_EQ(msg_post(new MSG_W_NULL, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(HOST::msg_captured().empty());
    EXPECT_EQ(errors_in(msg_get_default_report(), MSG_POST_TYPE_INFO), 0);

    HOST::msg_unsuppress_id(ID_I);
    EXPECT_FALSE(index->is_suppressed(ID_I));
}

// ---------------------------------------------------------------------------
// Sub-messages and location lists

// Builds a message as a library does, through the table steps, so a
// suppressed id gives a do-nothing message.
MSG_POST* make(MSG_POST_TYPE type, const char* text)
{
    switch (type) {
    // Each type is tied to one id, so suppressing ID_I or ID_W affects each message of that type
    // built here afterwards. The caller owns the result until it is posted or added to a parent.
    case MSG_POST_TYPE_ERROR: return MSG_TABLE::make_error(ID_E, text);
    case MSG_POST_TYPE_INFO: return MSG_TABLE::make_info(ID_I, text);
    case MSG_POST_TYPE_WARNING: return MSG_TABLE::make_warning(ID_W, MSG_TABLE::LEVEL_KEPT, text);
    }
    return nullptr;
}

// Joins the lines with a newline after each, the last one included, so the result can be compared
// directly with captured stdout. An empty list gives an empty string.
std::string lines_of(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST_F(MsgTest, SubMessagesAndLocationListsPrintIndentedUnderTheirMessageOnTheTerminalAndInTheReport)
{
    MSG_REPORT fit("fit");
    MSG_POST* top = make(MSG_POST_TYPE_ERROR, "Too many DSP blocks in region r/EKORVA_TOO_MANY");
    MSG_GEN_LOC_NODE_LIST* where = new MSG_GEN_LOC_NODE_LIST("DSP locations in region \"r\"");
    where->add_gen_loc_obj(new MSG_GEN_LOC_CHIP_AREA(4, 1, 4, 9));
    where->add_gen_loc_obj(new MSG_GEN_LOC_CHIP_AREA(YTL::BBOX<2>(8, -2, 10, 3)));
    msg_add_gen_loc_obj_to_msg(top, where);
    // A location added without a list is recorded as a list of its own with an empty title. It
    // therefore prints one level under the message, not two like the chip areas above.
    msg_add_gen_loc_obj_to_msg(top, new MSG_TEXT_LOCATION_SCHEMA("ram.hex", 0, 0)); // by itself: no title
    MSG_POST* names = make(MSG_POST_TYPE_INFO, "Nodes of region r:/IKORVA_NODES");
    names->add_sub_message(make(MSG_POST_TYPE_INFO, "Node \"top|m0\"/IKORVA_NODE"));
    MSG_POST* deep = make(MSG_POST_TYPE_WARNING, "Node \"top|m1\" is one of two/WKORVA_NODE");
    deep->add_sub_message(make(MSG_POST_TYPE_INFO, "three levels down"));
    names->add_sub_message(deep);
    top->add_sub_message(names);
    MSG_POST* hint = make(MSG_POST_TYPE_INFO, "Move them");
    // The empty list prints nothing but is still kept: the record at the end of this test shows
    // one location list for this sub-message.
    msg_add_gen_loc_obj_to_msg(hint, new MSG_GEN_LOC_NODE_LIST("")); // an empty list prints nothing
    top->add_sub_message(hint);
    // Only direct sub-messages count. The three deeper messages and the location lists are not
    // included.
    EXPECT_EQ(top->get_sub_message_count(), 2);
    EXPECT_EQ(names->get_parent(), top);

    HOST::msg_set_echo(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(msg_post(top, &fit), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error (990001): Too many DSP blocks in region r\n"
                   "    DSP locations in region \"r\"\n"
                   "        Chip area (4, 1) to (4, 9)\n"
                   "        Chip area (8, -2) to (10, 3)\n"
                   "    File ram.hex, line 0, column 0\n"
                   "    Info (990002): Nodes of region r:\n"
                   "        Info (990002): Node \"top|m0\"\n"
                   "        Warning (990003): Node \"top|m1\" is one of two\n"
                   "            Info (990002): three levels down\n"
                   "    Info (990002): Move them\n");
    // Terminal and report must match to the letter, indentation included, at four spaces a level.
    EXPECT_EQ(lines_of(HOST::msg_report_lines(&fit)), out);
    EXPECT_TRUE(HOST::msg_report_lines(nullptr).empty()) << "the default report got none of it";

    // The record keeps the tree with the fields of each location.
    const std::vector<HOST::CAPTURED_MESSAGE> c = HOST::msg_captured();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].key, "KORVA_TOO_MANY");
    ASSERT_EQ(c[0].locations.size(), 2u);
    EXPECT_EQ(c[0].locations[0].title, "DSP locations in region \"r\"");
    ASSERT_EQ(c[0].locations[0].items.size(), 2u);
    // The second item is the area built from a box. It must end up with the same four fields in
    // the same order, 8, -2, 10, 3, as one built from four numbers.
    const HOST::CAPTURED_LOCATION& area = c[0].locations[0].items[1];
    EXPECT_EQ(area.kind, HOST::CAPTURED_LOCATION::CHIP_AREA);
    EXPECT_EQ(std::vector<int>(area.area, area.area + 4), (std::vector<int>{8, -2, 10, 3}));
    EXPECT_EQ(c[0].locations[1].title, "");
    EXPECT_EQ(c[0].locations[1].items.at(0).kind, HOST::CAPTURED_LOCATION::TEXT_POSITION);
    EXPECT_EQ(c[0].locations[1].items.at(0).name, "ram.hex");
    ASSERT_EQ(c[0].sub_messages.size(), 2u);
    const HOST::CAPTURED_MESSAGE& n = c[0].sub_messages[0];
    EXPECT_EQ(n.line, "Info (990002): Nodes of region r:");
    EXPECT_EQ(n.key, "KORVA_NODES");
    EXPECT_EQ(n.depth, 1);
    EXPECT_EQ(n.report, "fit");
    ASSERT_EQ(n.sub_messages.size(), 2u);
    EXPECT_EQ(n.sub_messages[1].type, MSG_POST_TYPE_WARNING);
    ASSERT_EQ(n.sub_messages[1].sub_messages.size(), 1u);
    EXPECT_EQ(n.sub_messages[1].sub_messages[0].text, "three levels down");
    // Depth counts the steps down from the posted message: the list of nodes is at 1, the warning
    // under it at 2 and this one at 3.
    EXPECT_EQ(n.sub_messages[1].sub_messages[0].depth, 3);
    EXPECT_EQ(c[0].sub_messages[1].locations.size(), 1u);
}

TEST_F(MsgTest, EverySubMessageIsCountedUnderItsOwnTypeInTheReportOfItsParent)
{
    MSG_REPORT fit("fit");
    MSG_POST* top = make(MSG_POST_TYPE_ERROR, "top");
    MSG_POST* mid = make(MSG_POST_TYPE_WARNING, "mid");
    mid->add_sub_message(make(MSG_POST_TYPE_INFO, "leaf 1"));
    mid->add_sub_message(make(MSG_POST_TYPE_INFO, "leaf 2"));
    top->add_sub_message(mid);
    top->add_sub_message(make(MSG_POST_TYPE_INFO, "beside"));
    top->set_type(MSG_POST_TYPE_WARNING); // a parent turned into a warning leaves its sub-messages' types
    mid->set_report(msg_get_default_report()); // a sub-message goes where its parent goes
    msg_post(top, &fit);
    EXPECT_EQ(errors_in(&fit, MSG_POST_TYPE_ERROR), 0);
    // The two warnings are top, after its change of type, and mid. The three information messages
    // are both leaves and the one beside mid.
    EXPECT_EQ(errors_in(&fit, MSG_POST_TYPE_WARNING), 2);
    EXPECT_EQ(errors_in(&fit, MSG_POST_TYPE_INFO), 3);
    MSG_REPORT* def = msg_get_default_report();
    EXPECT_EQ(errors_in(def, MSG_POST_TYPE_WARNING) + errors_in(def, MSG_POST_TYPE_INFO), 0);
    // The record has one entry for a whole tree. Sub-messages are found inside their parent's
    // entry, though the report counts them one by one.
    EXPECT_EQ(HOST::msg_captured().size(), 1u);
}

TEST_F(MsgTest, ASuppressedMessageTakesItsSubMessagesAndLocationsAlongAtEachLevel)
{
    // top (error) > mid (warning) > leaf (information), and beside
    // (information) under top; each row suppresses some ids before building.
    struct ROW {
        const char* name;
        std::vector<uint32_t> suppressed;
        std::vector<std::string> lines; // after "Error (990001): top"
        int warnings, infos;
    };
    // With nothing suppressed, the information count is 3: leaf, watched and beside. Suppressing
    // information removes all three, watched only because leaf holds it. Suppressing the warning
    // removes mid with its chip area, leaf and watched, and leaves beside as the only information
    // message.
    const ROW rows[] = {
        {"none",
         {},
         {"    Warning (990003): mid", "        Chip area (0, 0) to (1, 1)", "        Info (990002): leaf",
          "            Info (990002): watched", "    Info (990002): beside"},
         1,
         3},
        {"information", {ID_I}, {"    Warning (990003): mid", "        Chip area (0, 0) to (1, 1)"}, 1, 0},
        {"the middle", {ID_W}, {"    Info (990002): beside"}, 0, 1},
        {"both", {ID_I, ID_W}, {}, 0, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a fresh start. Otherwise the ids suppressed for the information row would
        // still be in force in the next one, which expects an information line.
        HOST::msg_reset();
        // Suppression must come before the messages are built, since building is the step that
        // chooses between a real and a do-nothing message.
        for (uint32_t id : row.suppressed) HOST::msg_suppress_id(id);
        int deleted = 0;
        MSG_POST* top = make(MSG_POST_TYPE_ERROR, "top"); // errors are never suppressed
        MSG_POST* mid = make(MSG_POST_TYPE_WARNING, "mid");
        msg_add_gen_loc_obj_to_msg(mid, new MSG_GEN_LOC_CHIP_AREA(0, 0, 1, 1));
        MSG_POST* leaf = make(MSG_POST_TYPE_INFO, "leaf");
        // Built directly, so never suppressed itself: only its parents can.
        COUNTED_I* watched = new COUNTED_I(&deleted);
        watched->fill_args("watched");
        watched->set_id(ID_I);
        leaf->add_sub_message(watched);
        mid->add_sub_message(leaf);
        top->add_sub_message(mid);
        top->add_sub_message(make(MSG_POST_TYPE_INFO, "beside"));
        msg_post(top, nullptr);
        EXPECT_EQ(deleted, 1) << "the parent deletes what it holds, also when it does nothing";

        std::vector<std::string> expected = {"Error (990001): top"};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(lines_of(HOST::msg_report_lines(nullptr)), lines_of(expected));
        MSG_REPORT* def = msg_get_default_report();
        EXPECT_EQ(errors_in(def, MSG_POST_TYPE_ERROR), 1);
        EXPECT_EQ(errors_in(def, MSG_POST_TYPE_WARNING), row.warnings);
        EXPECT_EQ(errors_in(def, MSG_POST_TYPE_INFO), row.infos);
    }

    // A suppressed message posted by itself prints none of what it holds.
    HOST::msg_reset();
    HOST::msg_suppress_id(ID_W);
    MSG_POST* w = make(MSG_POST_TYPE_WARNING, "top");
    // An error under a suppressed warning is lost as well, neither printed nor counted, although
    // its own id isn't suppressed. The parent decides for everything it holds.
    w->add_sub_message(make(MSG_POST_TYPE_ERROR, "under a suppressed warning"));
    msg_add_gen_loc_obj_to_msg(w, new MSG_GEN_LOC_CHIP_AREA(0, 0, 1, 1));
    EXPECT_EQ(msg_post(w, nullptr), 0);
    EXPECT_TRUE(HOST::msg_captured().empty());
    EXPECT_TRUE(HOST::msg_report_lines(nullptr).empty());
    EXPECT_EQ(errors_in(msg_get_default_report(), MSG_POST_TYPE_ERROR), 0);
}

TEST_F(MsgTest, NodesPrintTheirNameAndTheirLocationAsTheyWereWhenListed)
{
    const DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part();
    // The location names and numbers below depend on a current device, so the test stops here if
    // none can be created.
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    DEV_LOCATION loc;
    // The call answers the kind of element and fills in loc, from which the global id is then
    // taken. Loc has no use if the kind is wrong, hence the fatal check.
    ASSERT_EQ(die.parse_location("FF_X1_Y1_N2", loc), DEV_ELEMENT_FF);
    const uint32_t gid = die.get_gid(loc);

    HOST::NETLIST_BUILDER b;
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* r = b.reg("r", b.out(clk), b.out(clk));
    CDB_ATOM_MUTATOR::set_location(r, DEV_ELEMENT_FF, gid);
    MSG_GEN_LOC_NODE_LIST* list = new MSG_GEN_LOC_NODE_LIST("Registers");
    list->add_gen_loc_obj(new MSG_GEN_LOC_NODE(r));
    list->add_gen_loc_obj(new MSG_GEN_LOC_NODE(clk));
    EXPECT_EQ(list->get_count(), 2);
    // The register loses its place after it was listed, but the report must still show
    // FF_X1_Y1_N2. A message can be posted long after it is built, so it may not look the location
    // up again.
    CDB_ATOM_MUTATOR::set_location(r, 0, DEV_ILLEGAL_GLOBAL_ID); // after listing: the message keeps what it saw
    MSG_POST* msg = make(MSG_POST_TYPE_INFO, "Registers checked");
    msg_add_gen_loc_obj_to_msg(msg, list);
    msg_post(msg, nullptr);

    EXPECT_EQ(lines_of(HOST::msg_report_lines(nullptr)), "Info (990002): Registers checked\n"
                                                         "    Registers\n"
                                                         "        Node r at FF_X1_Y1_N2\n"
                                                         "        Node clk~ibuf (not placed)\n");
    const HOST::CAPTURED_LOCATION node = HOST::msg_captured().at(0).locations.at(0).items.at(0);
    EXPECT_EQ(node.kind, HOST::CAPTURED_LOCATION::NODE);
    EXPECT_EQ(node.name, "r");
    EXPECT_EQ(node.location, "FF_X1_Y1_N2");
    EXPECT_EQ(node.gid, gid);
    // A node without a place is recorded with the illegal global id and printed as not placed.
    // This one never had a location set.
    EXPECT_EQ(HOST::msg_captured()[0].locations[0].items.at(1).gid, DEV_ILLEGAL_GLOBAL_ID);
}

TEST_F(MsgTest, MisusedSubMessagesAndLocationObjectsAreInternalErrorsThatLoseNothing)
{
    MSG_POST* top = make(MSG_POST_TYPE_ERROR, "top");
    MSG_POST* mid = make(MSG_POST_TYPE_INFO, "mid");
    MSG_POST* leaf = make(MSG_POST_TYPE_INFO, "leaf");
    mid->add_sub_message(leaf);
    top->add_sub_message(mid);
    MSG_POST* other = make(MSG_POST_TYPE_INFO, "other");
    MSG_D* debug = new MSG_D(nullptr);

    EXPECT_THROW(top->add_sub_message(nullptr), TEST::INTERNAL_ERROR);
    EXPECT_THROW(top->add_sub_message(top), TEST::INTERNAL_ERROR);
    // Leaf is already below top by way of mid, so the check has to look further up than the direct
    // parent.
    EXPECT_THROW(leaf->add_sub_message(top), TEST::INTERNAL_ERROR) << "a cycle";
    EXPECT_THROW(other->add_sub_message(leaf), TEST::INTERNAL_ERROR) << "two parents";
    EXPECT_THROW(top->add_sub_message(debug), TEST::INTERNAL_ERROR);
    EXPECT_THROW(debug->add_sub_message(other), TEST::INTERNAL_ERROR);
    MSG_GEN_LOC_CHIP_AREA* area = new MSG_GEN_LOC_CHIP_AREA(1, 1, 1, 1);
    msg_add_gen_loc_obj_to_msg(top, area);
    EXPECT_TRUE(area->is_attached());
    // A message deletes the locations it holds. With two owners the area would be deleted twice,
    // so an attached object is refused.
    EXPECT_THROW(msg_add_gen_loc_obj_to_msg(other, area), TEST::INTERNAL_ERROR);
    // This object is on the stack, so each of the three calls must refuse it before taking
    // ownership. An owner would try to delete it.
    MSG_GEN_LOC_CHIP_AREA spare(1, 1, 1, 1); // refused each time, so never owned
    EXPECT_THROW(msg_add_gen_loc_obj_to_msg(nullptr, &spare), TEST::INTERNAL_ERROR);
    EXPECT_THROW(msg_add_gen_loc_obj_to_msg(other, nullptr), TEST::INTERNAL_ERROR);
    EXPECT_THROW(msg_add_gen_loc_obj_to_msg(debug, &spare), TEST::INTERNAL_ERROR);
    MSG_GEN_LOC_NODE_LIST list("outer"), inner("inner");
    EXPECT_THROW(list.add_gen_loc_obj(&inner), TEST::INTERNAL_ERROR) << "lists do not nest";
    EXPECT_THROW(list.add_gen_loc_obj(area), TEST::INTERNAL_ERROR);
    EXPECT_FALSE(spare.is_attached());
    EXPECT_EQ(list.get_count(), 0);
    // The constructor is what throws. The language then frees the memory itself, and the delete
    // runs only if the constructor returns.
    EXPECT_THROW(delete new MSG_GEN_LOC_NODE(nullptr), TEST::INTERNAL_ERROR);
    // Both attempts to join the debug message to another one failed, so it has no owner but the
    // test.
    delete debug;

    // A sub-message posted by itself is refused, and deleting it takes it
    // out of its parent, which posts without it.
    EXPECT_THROW(msg_post(leaf, nullptr), TEST::INTERNAL_ERROR);
    EXPECT_EQ(mid->get_sub_message_count(), 0);
    // An index past the last sub-message gives null and is not an error.
    EXPECT_EQ(mid->get_sub_message(0), nullptr);
    EXPECT_TRUE(HOST::msg_captured().empty());

    // An unregistered id anywhere in the tree: nothing is printed or counted.
    MSG_I* stray = new MSG_I(nullptr);
    stray->fill_args("never registered");
    stray->set_id(123456789);
    // The stray id sits two levels below the posted message. It is found only if the whole tree is
    // checked before the first line is printed or counted.
    mid->add_sub_message(stray);
    try {
        msg_post(top, nullptr);
        ADD_FAILURE() << "posted";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_NE(e.text.find("123456789"), std::string::npos) << e.text;
    }
    EXPECT_TRUE(HOST::msg_captured().empty());
    EXPECT_TRUE(HOST::msg_report_lines(nullptr).empty());
    EXPECT_EQ(errors_in(msg_get_default_report()), 0);

    // This message was refused as a parent and as a holder of locations several times above. It
    // still accepts a sub-message and posts normally, giving its own line and one more.
    other->add_sub_message(make(MSG_POST_TYPE_INFO, "fine"));
    EXPECT_EQ(msg_post(other, nullptr), 1);
    EXPECT_EQ(HOST::msg_report_lines(nullptr).size(), 2u);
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
    // The rows change one condition at a time. With no level set, level 2 is printed and level 3
    // is not, so the limit is 2 by default. Setting 3 lets level 3 through, and setting 1 stops
    // level 2.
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
        // Settings are kept apart from the message system, so both are reset. Without this, a row
        // that leaves a setting out would inherit the one before it.
        HOST::cfg_reset();
        if (r.initialised) HOST::msg_initialize();
        if (r.debug_messages) cfg_set_value("host_debug_messages", r.debug_messages);
        if (r.host_level) cfg_set_int_value("host_debug_level", r.host_level);
        EXPECT_EQ(msg_vdebug_is_enabled(r.level), r.enabled);

        // The call is made in the disabled rows too, because msg_vdebug_impl does its own enable
        // test and callers needn't ask first.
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
    // The system is initialised but the setting is still off. The line is dropped, not kept back
    // for when the setting is turned on.
    msg_vdebug_impl(MSG_D_LEVEL_2, "hidden %s", "x");
    cfg_set_on("host_debug_messages");
    msg_vdebug_impl(MSG_D_LEVEL_2, "shown %s %u", "x", 5u);
    // A text that already ends in a newline doesn't get a second one, while the empty text after
    // it gives a blank line. That is why the expected output ends in two newlines.
    msg_vdebug_impl(MSG_D_LEVEL_2, "ends in newline\n");
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s", "");
    msg_vdebug_impl(MSG_D_LEVEL_3, "too verbose");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown x 5\nends in newline\n\n");
}

TEST_F(MsgTest, GuardedFormEvaluatesItsArgumentsOnlyWhenPrinted)
{
    int built = 0;
    // The counter shows whether the argument was evaluated. An ordinary function call would run
    // costly() before the callee could test anything, so the guard has to stand around the call
    // itself.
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
    // Inside this test the lambda hides the function of the same name above, which builds
    // positional messages from the table.
    auto make = [](MSG_D_LEVEL level, const char* text) {
        MSG_D* d = new MSG_D(nullptr);
        // In the printf form %% becomes a single percent sign, so the text ends in 5%. The
        // positional form leaves 100%% as it is.
        d->fill_args("%s %d%%", text, 5); // printf kind, not positional
        d->set_module_and_level("TESK", level);
        return d;
    };
    EXPECT_EQ(msg_post(make(MSG_D_LEVEL_2, "at two"), nullptr), 1);
    EXPECT_EQ(msg_post(make(MSG_D_LEVEL_3, "at three"), nullptr), 0);
    std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    // The record shows the module set on the object, where direct debug calls show HOST. Printing
    // still depends on the host settings.
    EXPECT_EQ(lines[0].module, "TESK");
    EXPECT_EQ(lines[0].text, "at two 5%");
    // Debug messages go to the list of debug lines only, so tests that count captured messages
    // aren't affected by them.
    EXPECT_TRUE(HOST::msg_captured().empty());
}

// ---------------------------------------------------------------------------
// Boost assertions

TEST_F(MsgTest, BoostAssertionsBecomeInternalErrorsOfTheModule)
{
    try {
        // The handler must not return, since code after an assertion relies on its condition. If
        // it did return, the next line would fail the test.
        BOOST_ASSERT(1 + 1 == 3);
        FAIL() << "assertion returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "1 + 1 == 3");
        EXPECT_EQ(e.tag, "HOST");
        // Only part of the path is compared, because the directories in front of the file name
        // depend on how the build names its sources.
        EXPECT_NE(e.file.find("msg_test.cpp"), std::string::npos);
    }
    EXPECT_THROW(BOOST_ASSERT_MSG(false, "why"), TEST::INTERNAL_ERROR);
}

} // namespace

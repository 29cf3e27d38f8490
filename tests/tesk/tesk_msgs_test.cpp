// The ECO library's message table: every constructor builds its message
// with its id, severity, key and text, arguments in their order; the
// registrar's arrays match the table; suppression gives do-nothing
// messages for information and warnings only; the debug constructors.
#include <gtest/gtest.h>
#include "support/msg_table_test_support.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "h/tesk_msgs.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace TEST::MSG_ARG;
using ROW = TEST::MSG_TABLE_ROW;
// Shorthand for the level column, which has the same value in every row of the table.
constexpr int KEPT = TEST::MSG_LEVEL_KEPT;

// The table in registration order.
const std::vector<ROW>& table()
{
    // The columns are name, id, severity letter, level, argument letters, a function that builds
    // the message, and the text template. In the argument letters s is a string and d an integer,
    // one letter per parameter: "ds" goes with a call taking I1 and S2. In the template %1!s!
    // marks the first argument as a string and %2!d! the second as an integer. Rows follow
    // registration order, not id order: 21972 stands between 20874 and 20875. A new message needs
    // a row here, an entry at the same position in the registrar test's list, and new totals in
    // the tests below.
    static const std::vector<ROW> rows = {
        {"CHECK_PLACEMENT_FOUND_ILLEGAL_ALE", 20803, 'E', KEPT, "",
         [] { return MSG_TESK::E::CHECK_PLACEMENT_FOUND_ILLEGAL_ALE(); },
         "The following nodes are in an invalid ALM configuration after applying ECO modifications:"},
        {"ECO_NODE_NOT_FOUND", 20874, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_NODE_NOT_FOUND(S1); },
         "ECO: Node with name %1!s! cannot be found in the netlist."},
        {"ECO_PORT_NOT_FOUND_PLACED_FF_LUT", 21972, 'E', KEPT, "ss",
         [] { return MSG_TESK::E::ECO_PORT_NOT_FOUND_PLACED_FF_LUT(S1, S2); },
         "ECO: Could not find WYSIWYG port %1!s! on the placed node %2!s!. If a new signal needs to be introduced to an FF or LUT, unplace it with unplace_node first, make the connections, and place it with place_node. "},
        {"ECO_PORT_NOT_FOUND", 20875, 'E', KEPT, "ss",
         [] { return MSG_TESK::E::ECO_PORT_NOT_FOUND(S1, S2); },
         "ECO: Could not find WYSIWYG port %1!s! on node %2!s!"},
        {"ECO_OTERM_NOT_FOUND", 20876, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_OTERM_NOT_FOUND(S1); },
         "ECO: Output signal with name %1!s! cannot be found in the netlist."},
        {"ECO_LUTMASK_MOD_FAIL", 20877, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_LUTMASK_MOD_FAIL(S1); },
         "ECO: Unable to modify lutmask on node %1!s!"},
        {"ECO_SCRIPT_FAIL", 20878, 'E', KEPT, "ds",
         [] { return MSG_TESK::E::ECO_SCRIPT_FAIL(I1, S2); },
         "ECO: Failed to process the ECO command at line %1!d! of the TCL script %2!s!"},
        {"ECO_ATOM_NOT_IN_SAME_NETLIST", 20879, 'E', KEPT, "ss",
         [] { return MSG_TESK::E::ECO_ATOM_NOT_IN_SAME_NETLIST(S1, S2); },
         "ECO: Cannot make connection from %1!s! to %2!s! because they are not in the same partition."},
        {"ECO_ROUTE_DOES_NOT_EXIST", 20880, 'E', KEPT, "ss",
         [] { return MSG_TESK::E::ECO_ROUTE_DOES_NOT_EXIST(S1, S2); },
         "ECO: Cannot remove the connection because the path from %1!s! to %2!s! does not exist."},
        {"ECO_DO_NOT_SUPPORT_TEPI", 20881, 'E', KEPT, "",
         [] { return MSG_TESK::E::ECO_DO_NOT_SUPPORT_TEPI(); },
         "ECO: Cannot remove the connection with Plexa-Registers on the path. Use the make_connection command to make connection changes to Plexa-Registers."},
        {"ECO_NOT_LCELL", 20882, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_NOT_LCELL(S1); },
         "ECO: The specified node %1!s! does not have a LUT mask."},
        {"ECO_CANNOT_MODIFY_GLOBAL", 20883, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_CANNOT_MODIFY_GLOBAL(S1); },
         "ECO: Cannot make changes to global signal %1!s!"},
        {"ECO_INVALID_MASK_VALUE", 20884, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_INVALID_MASK_VALUE(S1); },
         "ECO: Invalid LUT mask value %1!s!"},
        {"ECO_CANNOT_REMOVE_TYPE", 21878, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_CANNOT_REMOVE_TYPE(S1); },
         "ECO: Cannot remove node %1!s! since it is neither a LUT nor LAB FF."},
        {"ECO_CANNOT_REMOVE_PLACED_NODE", 21879, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_CANNOT_REMOVE_PLACED_NODE(S1); },
         "ECO: Cannot remove placed node %1!s!"},
        {"ECO_NODE_NOT_PLACED", 21908, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_NODE_NOT_PLACED(S1); },
         "ECO: Node %1!s! is not placed."},
        {"ECO_CANNOT_REMOVE_IO_CONNECTED_NODE", 21913, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_CANNOT_REMOVE_IO_CONNECTED_NODE(S1); },
         "ECO: Cannot remove node %1!s! since it is connected to IO."},
        {"ECO_NO_MIFS_PROCESSED", 20885, 'W', KEPT, "",
         [] { return MSG_TESK::W::ECO_NO_MIFS_PROCESSED(); },
         "Cannot find a valid Memory Initialization File to process."},
        {"ECO_MIF_NOT_FOUND", 20886, 'W', KEPT, "s",
         [] { return MSG_TESK::W::ECO_MIF_NOT_FOUND(S1); },
         "Cannot find the Memory Initialization File %1!s!. Skipped updates for this file."},
        {"ECO_MIFS_PROCESSED", 20887, 'I', KEPT, "",
         [] { return MSG_TESK::I::ECO_MIFS_PROCESSED(); },
         "Processed the following Memory Initialization File(s):"},
        {"ECO_PROCESSED_MIF_CONTENT", 20888, 'I', KEPT, "s",
         [] { return MSG_TESK::I::ECO_PROCESSED_MIF_CONTENT(S1); },
         "Processed Memory Initialization File %1!s!"},
        {"ECO_CANNOT_REROUTE_DEDICATED_CONNECTION", 20889, 'E', KEPT, "ss",
         [] { return MSG_TESK::E::ECO_CANNOT_REROUTE_DEDICATED_CONNECTION(S1, S2); },
         "ECO: Cannot make routing changes on dedicated connections from %1!s! to %2!s!"},
        {"ECO_CANNOT_TIE_TO_GND_VCC", 20890, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_CANNOT_TIE_TO_GND_VCC(S1); },
         "ECO: Cannot tie the specified input port to %1!s!"},
        {"ECO_INVALID_IO_TYPE", 20891, 'E', KEPT, "ss",
         [] { return MSG_TESK::E::ECO_INVALID_IO_TYPE(S1, S2); },
         "ECO: Cannot change the %1!s! setting on a node that is not an %2!s!"},
        {"ECO_INVALID_CURRENT_STRENGTH_VALUE", 20892, 'E', KEPT, "",
         [] { return MSG_TESK::E::ECO_INVALID_CURRENT_STRENGTH_VALUE(); },
         "ECO: The specified Current Strength value is invalid."},
        {"ECO_COMMANDS_INVALID_USAGE", 20893, 'E', KEPT, "",
         [] { return MSG_TESK::E::ECO_COMMANDS_INVALID_USAGE(); },
         "Tcl commands in the ECO package cannot be run in non-ECO mode."},
        {"ECO_MODIFIED_NODES_UNPLACED", 21762, 'E', KEPT, "",
         [] { return MSG_TESK::E::ECO_MODIFIED_NODES_UNPLACED(); },
         "ECO: ECO-modified nodes must be placed before committing the design. See error messages below for a list of unplaced ECO-modified nodes."},
        {"ECO_MODIFIED_NODE_UNPLACED", 21765, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_MODIFIED_NODE_UNPLACED(S1); },
         "ECO: Detected unplaced ECO-modified node: %1!s!"},
        {"ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION", 21952, 'E', KEPT, "sd",
         [] { return MSG_TESK::E::ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION(S1, I2); },
         "The region \"%1!s!\" contains more than %2!d! locations. Searching the region may take longer than desired. Either modify the region or append \"-patient\" to the command to override the region size restriction."},
        {"ECO_COMMAND_FAILED", 20810, 'W', KEPT, "s",
         [] { return MSG_TESK::W::ECO_COMMAND_FAILED(S1); },
         "ECO command failed: %1!s!"},
        {"ECO_MODIFIED_NODE_UNCONNECTED", 21763, 'W', KEPT, "s",
         [] { return MSG_TESK::W::ECO_MODIFIED_NODE_UNCONNECTED(S1); },
         "Detected unconnected ECO-modified node: %1!s!"},
        {"ECO_FAILED_PLACEMENT_TOP", 21934, 'W', KEPT, "ss",
         [] { return MSG_TESK::W::ECO_FAILED_PLACEMENT_TOP(S1, S2); },
         "ECO: Failed to find a valid location for node %1!s! %2!s!."},
        {"ECO_FAILED_PLACEMENT_SUB", 21935, 'W', KEPT, "ds",
         [] { return MSG_TESK::W::ECO_FAILED_PLACEMENT_SUB(I1, S2); },
         "%1!d!% of the locations failed due to %2!s!."},
        {"ECO_CLOCK_FAILURE_SUB", 21959, 'W', KEPT, "ds",
         [] { return MSG_TESK::W::ECO_CLOCK_FAILURE_SUB(I1, S2); },
         "%1!d!% of the clock legality failures are due to %2!s!."},
        {"ECO_FAILED_PLACEMENT", 21943, 'W', KEPT, "ss",
         [] { return MSG_TESK::W::ECO_FAILED_PLACEMENT(S1, S2); },
         "Failed to place node %1!s! due to %2!s!."},
        {"ECO_DISCONNECT_CLK", 21948, 'E', KEPT, "s",
         [] { return MSG_TESK::E::ECO_DISCONNECT_CLK(S1); },
         "ECO: Unable to disconnect clock port on node %1!s!. Use make_connection instead to make a new connection to the clock port."},
        {"ECO_PLACE_NODE_WITHOUT_CLOCK", 21965, 'E', KEPT, "ss",
         [] { return MSG_TESK::E::ECO_PLACE_NODE_WITHOUT_CLOCK(S1, S2); },
         "ECO: Unable to %1!s! flip-flop %2!s! without CLK port. Use make_connection to connect to the CLK port and try again."},
        {"ILLEGAL_ALE_NODE", 20804, 'I', KEPT, "s",
         [] { return MSG_TESK::I::ILLEGAL_ALE_NODE(S1); },
         "Node %1!s!"},
        {"PLACED_NODE", 21987, 'I', KEPT, "ss",
         [] { return MSG_TESK::I::PLACED_NODE(S1, S2); },
         "Successfully placed node %1!s! at %2!s!"},
    };
    // The rows are built at the first call and shared by all later ones, so a test must not depend
    // on having its own copy. The reference stays valid until the program ends.
    return rows;
}

// Adds nothing to the shared message fixture. The name just groups this library's tests.
class TeskMsgsTest : public TEST::MESSAGE_TEST {};

TEST_F(TeskMsgsTest, EveryConstructorBuildsItsMessage)
{
    // The tag is the library's name as the messages carry it. 39 is the number of rows, the sum of
    // 27 errors, 4 information messages and 8 warnings, so a row that is added or lost without
    // changing this number is noticed.
    TEST::expect_every_constructor_builds_its_message(table(), "TESK", 39);
}

// The table test works with the placeholder arguments S1, S2, I1 and I2. This one uses realistic
// values for the texts where swapped arguments, literal percent signs, quotes or trailing blanks
// could go wrong unnoticed.
TEST_F(TeskMsgsTest, TextsThatNeedCareReadAsWritten)
{
    // make is a function and not a finished message, so each message is built in the loop, just
    // before it is posted. text is the complete expected text with the arguments filled in.
    struct CASE {
        std::function<MSG_POST*()> make;
        const char* text;
    };
    // The last entry has a second use: the check after the loop reads the line captured for it. A
    // new case therefore belongs above it, or that check must be changed as well.
    const CASE cases[] = {
        // The line number comes first, the script second.
        {[] { return MSG_TESK::E::ECO_SCRIPT_FAIL(12, "fix.tcl"); },
         "ECO: Failed to process the ECO command at line 12 of the TCL script fix.tcl"},
        // The region first, the location limit second; the quotes are text.
        {[] { return MSG_TESK::E::ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION("X1_Y1_X9_Y9", 5000); },
         "The region \"X1_Y1_X9_Y9\" contains more than 5000 locations. Searching the region may take longer than "
         "desired. Either modify the region or append \"-patient\" to the command to override the region size "
         "restriction."},
        // The percent sign after the number is text.
        {[] { return MSG_TESK::W::ECO_FAILED_PLACEMENT_SUB(40, "congestion"); },
         "40% of the locations failed due to congestion."},
        {[] { return MSG_TESK::W::ECO_CLOCK_FAILURE_SUB(100, "clock regions"); },
         "100% of the clock legality failures are due to clock regions."},
        // The trailing blank stays.
        {[] { return MSG_TESK::E::ECO_PORT_NOT_FOUND_PLACED_FF_LUT("d", "r|q"); },
         "ECO: Could not find WYSIWYG port d on the placed node r|q. If a new signal needs to be introduced to an FF "
         "or LUT, unplace it with unplace_node first, make the connections, and place it with place_node. "},
        // Names are data: a percent or placeholder in them is not expanded.
        {[] { return MSG_TESK::E::ECO_NODE_NOT_FOUND("a%1!s!%d|b"); },
         "ECO: Node with name a%1!s!%d|b cannot be found in the netlist."},
    };
    for (const CASE& k : cases) {
        // The expected text labels the failure, as the cases have no names of their own.
        SCOPED_TRACE(k.text);
        // A return of 1 means that the message was posted. This is an assertion because the next
        // line reads the last captured message, which would be absent or left from an earlier case
        // if the post had failed.
        ASSERT_EQ(msg_post(k.make(), nullptr), 1);
        // Compares the text alone, without the severity and id that the finished line puts in
        // front of it.
        EXPECT_EQ(HOST::msg_captured().back().text, k.text);
    }
    // The finished line is severity word, id in brackets, then the text. Checking it on the name
    // with percent signs shows that the name is not expanded in this second formatting step
    // either.
    EXPECT_EQ(HOST::msg_captured().back().line,
              "Error (20874): ECO: Node with name a%1!s!%d|b cannot be found in the netlist.");
}

// Three sources must agree: the registrar's arrays, the list written out here and table(). The
// list is not derived from the table, so a wrong id or severity in one of them shows up against
// the other.
TEST_F(TeskMsgsTest, RegistrarArraysMatchTheTableAndTheHost)
{
    // Local names for the severity letters, so that the list below can be read as pairs of id and
    // letter.
    constexpr char E = 'E', I = 'I', W = 'W';
    // The order counts as much as the content, because the entries are compared by position. The
    // fourth and fifth entries of the last full row, for instance, are 20892 and 20893 at
    // positions 32 and 33 only if all 32 entries before them are present.
    const std::vector<TEST::MSG_REGISTERED> expected = {
        {20803, E}, {20874, E}, {21972, E}, {20875, E}, {20876, E}, {20877, E}, {20878, E}, {20879, E},
        {20880, E}, {20881, E}, {20882, E}, {20883, E}, {20884, E}, {21878, E}, {21879, E}, {21908, E},
        {21913, E}, {20885, W}, {20886, W}, {20887, I}, {20888, I}, {20889, E}, {20890, E}, {20891, E},
        {20892, E}, {20893, E}, {21762, E}, {21765, E}, {21952, E}, {20810, W}, {21763, W}, {21934, W},
        {21935, W}, {21959, W}, {21943, W}, {21948, E}, {21965, E}, {20804, I}, {21987, I},
    };
    // The arrays and their count come from the library, while the last three numbers are the
    // expected totals of errors, information messages and warnings: 27 + 4 + 8 = 39. A message
    // that changes severity alters two of these totals but not the sum.
    TEST::expect_registrar_matches(tesk_msg_ids, tesk_msg_id_types, TESK_MSG_COUNT, expected, table(), 27, 4, 8);
    // The table is in registration order.
    for (int k = 0; k < TESK_MSG_COUNT; ++k) {
        // The position labels the failure, which leads straight to the row in both lists.
        SCOPED_TRACE(k);
        // Position k must hold the same message in both lists. The first three are 20803, 20874
        // and 21972, so sorting either list by id would already break the comparison at the third
        // one.
        EXPECT_EQ(table()[k].id, expected[k].id);
        EXPECT_EQ(table()[k].severity, expected[k].severity);
    }
}

// Suppression is decided when a message is built: the constructor function returns a do-nothing
// object in place of the real one. Errors are exempt, so a suppressed id has no effect on them.
TEST_F(TeskMsgsTest, SuppressionGivesDoNothingInfoAndWarningsButNeverTouchesErrors)
{
    // The helper goes through the whole table and expects 27 messages, the errors, to be spared.
    // It leaves the information and warning ids suppressed, and the checks after it depend on that
    // state.
    TEST::expect_suppression_spares_errors(table(), 27);

    // Lifting one id brings back just that message.
    HOST::msg_unsuppress_id(21987);
    // Both messages are built after the id was lifted, since an object made earlier would keep the
    // kind it was given then. They are not posted, so the unique_ptrs hold and delete them.
    std::unique_ptr<MSG_POST> back(MSG_TESK::I::PLACED_NODE("n", "X1_Y2"));
    std::unique_ptr<MSG_POST> still(MSG_TESK::I::ILLEGAL_ALE_NODE("n"));
    // The object's dynamic type tells the two kinds apart: 21987 was lifted and gives a real
    // information message, while 20804 is still suppressed and gives the do-nothing one.
    EXPECT_NE(dynamic_cast<MSG_I*>(back.get()), nullptr);
    EXPECT_NE(dynamic_cast<MSG_I_NULL*>(still.get()), nullptr);
}

TEST_F(TeskMsgsTest, DebugMessagesCarryTheLibrarysTagAndLevel)
{
    // Initialisation comes before the settings, so that the debug switch and level set next apply
    // to the posts that follow.
    HOST::msg_initialize();
    cfg_set_on("host_debug_messages");
    // Level 3 is the highest that still gets through. The three posts below lie under, on and
    // above this limit.
    cfg_set_int_value("host_debug_level", 3);
    // The form without a level is posted at level 2, as the captured line shows further down. The
    // arguments are formatted in printf style, unlike the numbered placeholders in the table.
    EXPECT_EQ(msg_post(MSG_TESK::DEBUG_MSG("plain %d", 1), nullptr), 1);
    EXPECT_EQ(msg_post(MSG_TESK::DEBUG_MSG(MSG_D_LEVEL_3, "deep %s", "x"), nullptr), 1);
    // Level 4 is above the limit of 3, so the post returns 0 and leaves no line behind.
    EXPECT_EQ(msg_post(MSG_TESK::DEBUG_MSG(MSG_D_LEVEL_4, "deeper"), nullptr), 0);
    const std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
    // Two lines for three posts. The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].module, "TESK");
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "plain 1");
    EXPECT_EQ(lines[1].module, "TESK");
    EXPECT_EQ(lines[1].level, 3);
    EXPECT_EQ(lines[1].text, "deep x");
    // Debug output has its own capture, and none of it may appear among the ordinary messages.
    EXPECT_TRUE(HOST::msg_captured().empty());
}

} // namespace

// The ECO library's message table: every constructor builds its message
// with its id, severity, key and text, arguments in their order; the
// registrar's arrays match the table; suppression gives do-nothing
// messages for information and warnings only; the debug constructors.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "h/tesk_msgs.h"
#include "msg/msg_host.h"
#include "msg/msg_host_msgs.h"
#include "support/test_support.h"

namespace {

// Each position has its own value, so a text that reads the wrong
// argument, or none, shows.
const std::string S1 = "<s1>", S2 = "<s2>";
const int I1 = -101, I2 = -202;

struct ROW {
    const char* name;
    uint32_t id;
    char severity;
    const char* args;   // kinds in order: s text, d integer
    const char* format; // the format text without its key
    std::function<MSG_POST*()> make;
};

// The table in registration order.
const std::vector<ROW>& table()
{
    static const std::vector<ROW> rows = {
        {"CHECK_PLACEMENT_FOUND_ILLEGAL_ALE", 20803, 'E', "",
         "The following nodes are in an invalid ALM configuration after applying ECO modifications:",
         [] { return MSG_TESK::E::CHECK_PLACEMENT_FOUND_ILLEGAL_ALE(); }},
        {"ECO_NODE_NOT_FOUND", 20874, 'E', "s",
         "ECO: Node with name %1!s! cannot be found in the netlist.",
         [] { return MSG_TESK::E::ECO_NODE_NOT_FOUND(S1); }},
        {"ECO_PORT_NOT_FOUND_PLACED_FF_LUT", 21972, 'E', "ss",
         "ECO: Could not find WYSIWYG port %1!s! on the placed node %2!s!. If a new signal needs to be introduced to an FF or LUT, unplace it with unplace_node first, make the connections, and place it with place_node. ",
         [] { return MSG_TESK::E::ECO_PORT_NOT_FOUND_PLACED_FF_LUT(S1, S2); }},
        {"ECO_PORT_NOT_FOUND", 20875, 'E', "ss",
         "ECO: Could not find WYSIWYG port %1!s! on node %2!s!",
         [] { return MSG_TESK::E::ECO_PORT_NOT_FOUND(S1, S2); }},
        {"ECO_OTERM_NOT_FOUND", 20876, 'E', "s",
         "ECO: Output signal with name %1!s! cannot be found in the netlist.",
         [] { return MSG_TESK::E::ECO_OTERM_NOT_FOUND(S1); }},
        {"ECO_LUTMASK_MOD_FAIL", 20877, 'E', "s",
         "ECO: Unable to modify lutmask on node %1!s!",
         [] { return MSG_TESK::E::ECO_LUTMASK_MOD_FAIL(S1); }},
        {"ECO_SCRIPT_FAIL", 20878, 'E', "ds",
         "ECO: Failed to process the ECO command at line %1!d! of the TCL script %2!s!",
         [] { return MSG_TESK::E::ECO_SCRIPT_FAIL(I1, S2); }},
        {"ECO_ATOM_NOT_IN_SAME_NETLIST", 20879, 'E', "ss",
         "ECO: Cannot make connection from %1!s! to %2!s! because they are not in the same partition.",
         [] { return MSG_TESK::E::ECO_ATOM_NOT_IN_SAME_NETLIST(S1, S2); }},
        {"ECO_ROUTE_DOES_NOT_EXIST", 20880, 'E', "ss",
         "ECO: Cannot remove the connection because the path from %1!s! to %2!s! does not exist.",
         [] { return MSG_TESK::E::ECO_ROUTE_DOES_NOT_EXIST(S1, S2); }},
        {"ECO_DO_NOT_SUPPORT_TEPI", 20881, 'E', "",
         "ECO: Cannot remove the connection with Plexa-Registers on the path. Use the make_connection command to make connection changes to Plexa-Registers.",
         [] { return MSG_TESK::E::ECO_DO_NOT_SUPPORT_TEPI(); }},
        {"ECO_NOT_LCELL", 20882, 'E', "s",
         "ECO: The specified node %1!s! does not have a LUT mask.",
         [] { return MSG_TESK::E::ECO_NOT_LCELL(S1); }},
        {"ECO_CANNOT_MODIFY_GLOBAL", 20883, 'E', "s",
         "ECO: Cannot make changes to global signal %1!s!",
         [] { return MSG_TESK::E::ECO_CANNOT_MODIFY_GLOBAL(S1); }},
        {"ECO_INVALID_MASK_VALUE", 20884, 'E', "s",
         "ECO: Invalid LUT mask value %1!s!",
         [] { return MSG_TESK::E::ECO_INVALID_MASK_VALUE(S1); }},
        {"ECO_CANNOT_REMOVE_TYPE", 21878, 'E', "s",
         "ECO: Cannot remove node %1!s! since it is neither a LUT nor LAB FF.",
         [] { return MSG_TESK::E::ECO_CANNOT_REMOVE_TYPE(S1); }},
        {"ECO_CANNOT_REMOVE_PLACED_NODE", 21879, 'E', "s",
         "ECO: Cannot remove placed node %1!s!",
         [] { return MSG_TESK::E::ECO_CANNOT_REMOVE_PLACED_NODE(S1); }},
        {"ECO_NODE_NOT_PLACED", 21908, 'E', "s",
         "ECO: Node %1!s! is not placed.",
         [] { return MSG_TESK::E::ECO_NODE_NOT_PLACED(S1); }},
        {"ECO_CANNOT_REMOVE_IO_CONNECTED_NODE", 21913, 'E', "s",
         "ECO: Cannot remove node %1!s! since it is connected to IO.",
         [] { return MSG_TESK::E::ECO_CANNOT_REMOVE_IO_CONNECTED_NODE(S1); }},
        {"ECO_NO_MIFS_PROCESSED", 20885, 'W', "",
         "Cannot find a valid Memory Initialization File to process.",
         [] { return MSG_TESK::W::ECO_NO_MIFS_PROCESSED(); }},
        {"ECO_MIF_NOT_FOUND", 20886, 'W', "s",
         "Cannot find the Memory Initialization File %1!s!. Skipped updates for this file.",
         [] { return MSG_TESK::W::ECO_MIF_NOT_FOUND(S1); }},
        {"ECO_MIFS_PROCESSED", 20887, 'I', "",
         "Processed the following Memory Initialization File(s):",
         [] { return MSG_TESK::I::ECO_MIFS_PROCESSED(); }},
        {"ECO_PROCESSED_MIF_CONTENT", 20888, 'I', "s",
         "Processed Memory Initialization File %1!s!",
         [] { return MSG_TESK::I::ECO_PROCESSED_MIF_CONTENT(S1); }},
        {"ECO_CANNOT_REROUTE_DEDICATED_CONNECTION", 20889, 'E', "ss",
         "ECO: Cannot make routing changes on dedicated connections from %1!s! to %2!s!",
         [] { return MSG_TESK::E::ECO_CANNOT_REROUTE_DEDICATED_CONNECTION(S1, S2); }},
        {"ECO_CANNOT_TIE_TO_GND_VCC", 20890, 'E', "s",
         "ECO: Cannot tie the specified input port to %1!s!",
         [] { return MSG_TESK::E::ECO_CANNOT_TIE_TO_GND_VCC(S1); }},
        {"ECO_INVALID_IO_TYPE", 20891, 'E', "ss",
         "ECO: Cannot change the %1!s! setting on a node that is not an %2!s!",
         [] { return MSG_TESK::E::ECO_INVALID_IO_TYPE(S1, S2); }},
        {"ECO_INVALID_CURRENT_STRENGTH_VALUE", 20892, 'E', "",
         "ECO: The specified Current Strength value is invalid.",
         [] { return MSG_TESK::E::ECO_INVALID_CURRENT_STRENGTH_VALUE(); }},
        {"ECO_COMMANDS_INVALID_USAGE", 20893, 'E', "",
         "Tcl commands in the ECO package cannot be run in non-ECO mode.",
         [] { return MSG_TESK::E::ECO_COMMANDS_INVALID_USAGE(); }},
        {"ECO_MODIFIED_NODES_UNPLACED", 21762, 'E', "",
         "ECO: ECO-modified nodes must be placed before committing the design. See error messages below for a list of unplaced ECO-modified nodes.",
         [] { return MSG_TESK::E::ECO_MODIFIED_NODES_UNPLACED(); }},
        {"ECO_MODIFIED_NODE_UNPLACED", 21765, 'E', "s",
         "ECO: Detected unplaced ECO-modified node: %1!s!",
         [] { return MSG_TESK::E::ECO_MODIFIED_NODE_UNPLACED(S1); }},
        {"ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION", 21952, 'E', "sd",
         "The region \"%1!s!\" contains more than %2!d! locations. Searching the region may take longer than desired. Either modify the region or append \"-patient\" to the command to override the region size restriction.",
         [] { return MSG_TESK::E::ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION(S1, I2); }},
        {"ECO_COMMAND_FAILED", 20810, 'W', "s",
         "ECO command failed: %1!s!",
         [] { return MSG_TESK::W::ECO_COMMAND_FAILED(S1); }},
        {"ECO_MODIFIED_NODE_UNCONNECTED", 21763, 'W', "s",
         "Detected unconnected ECO-modified node: %1!s!",
         [] { return MSG_TESK::W::ECO_MODIFIED_NODE_UNCONNECTED(S1); }},
        {"ECO_FAILED_PLACEMENT_TOP", 21934, 'W', "ss",
         "ECO: Failed to find a valid location for node %1!s! %2!s!.",
         [] { return MSG_TESK::W::ECO_FAILED_PLACEMENT_TOP(S1, S2); }},
        {"ECO_FAILED_PLACEMENT_SUB", 21935, 'W', "ds",
         "%1!d!% of the locations failed due to %2!s!.",
         [] { return MSG_TESK::W::ECO_FAILED_PLACEMENT_SUB(I1, S2); }},
        {"ECO_CLOCK_FAILURE_SUB", 21959, 'W', "ds",
         "%1!d!% of the clock legality failures are due to %2!s!.",
         [] { return MSG_TESK::W::ECO_CLOCK_FAILURE_SUB(I1, S2); }},
        {"ECO_FAILED_PLACEMENT", 21943, 'W', "ss",
         "Failed to place node %1!s! due to %2!s!.",
         [] { return MSG_TESK::W::ECO_FAILED_PLACEMENT(S1, S2); }},
        {"ECO_DISCONNECT_CLK", 21948, 'E', "s",
         "ECO: Unable to disconnect clock port on node %1!s!. Use make_connection instead to make a new connection to the clock port.",
         [] { return MSG_TESK::E::ECO_DISCONNECT_CLK(S1); }},
        {"ECO_PLACE_NODE_WITHOUT_CLOCK", 21965, 'E', "ss",
         "ECO: Unable to %1!s! flip-flop %2!s! without CLK port. Use make_connection to connect to the CLK port and try again.",
         [] { return MSG_TESK::E::ECO_PLACE_NODE_WITHOUT_CLOCK(S1, S2); }},
        {"ILLEGAL_ALE_NODE", 20804, 'I', "s",
         "Node %1!s!",
         [] { return MSG_TESK::I::ILLEGAL_ALE_NODE(S1); }},
        {"PLACED_NODE", 21987, 'I', "ss",
         "Successfully placed node %1!s! at %2!s!",
         [] { return MSG_TESK::I::PLACED_NODE(S1, S2); }},
    };
    return rows;
}

// The format with the dummy argument of each placeholder filled in.
std::string rendered(const ROW& r)
{
    std::string out = r.format;
    for (int k = 0; r.args[k]; ++k) {
        const std::string n = std::to_string(k + 1);
        const std::string placeholder = "%" + n + "!" + r.args[k] + "!";
        const std::string value = r.args[k] == 's' ? "<s" + n + ">" : std::to_string(-101 * (k + 1));
        const size_t at = out.find(placeholder);
        EXPECT_NE(at, std::string::npos) << r.name << " lacks " << placeholder;
        if (at != std::string::npos) out.replace(at, placeholder.size(), value);
    }
    return out;
}

using TEST::type_of;

class TeskMsgsTest : public TEST::MESSAGE_TEST {};

TEST_F(TeskMsgsTest, EveryConstructorBuildsItsMessage)
{
    ASSERT_EQ(table().size(), 39u);
    std::set<std::string> names;
    for (const ROW& r : table()) {
        SCOPED_TRACE(r.name);
        names.insert(r.name);
        std::unique_ptr<MSG_POST> built(r.make());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->get_id(), r.id);
        const bool is_right_class = r.severity == 'E'   ? dynamic_cast<MSG_E*>(built.get()) != nullptr
                                    : r.severity == 'I' ? dynamic_cast<MSG_I*>(built.get()) != nullptr
                                                        : dynamic_cast<MSG_W*>(built.get()) != nullptr;
        EXPECT_TRUE(is_right_class);

        const size_t before = HOST::msg_captured().size();
        ASSERT_EQ(msg_post(r.make(), nullptr), 1);
        const std::vector<HOST::CAPTURED_MESSAGE> all = HOST::msg_captured();
        ASSERT_EQ(all.size(), before + 1);
        const HOST::CAPTURED_MESSAGE& c = all.back();
        const std::string key = std::string("TESK_") + r.name;
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(c.type, type_of(r.severity));
        EXPECT_EQ(c.key, key);
        EXPECT_EQ(c.text, rendered(r));
        EXPECT_EQ(c.full_text, rendered(r) + "/" + r.severity + key);
    }
    EXPECT_EQ(names.size(), 39u);
}

TEST_F(TeskMsgsTest, TextsThatNeedCareReadAsWritten)
{
    struct CASE {
        std::function<MSG_POST*()> make;
        const char* text;
    };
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
        SCOPED_TRACE(k.text);
        ASSERT_EQ(msg_post(k.make(), nullptr), 1);
        EXPECT_EQ(HOST::msg_captured().back().text, k.text);
    }
    EXPECT_EQ(HOST::msg_captured().back().line,
              "Error (20874): ECO: Node with name a%1!s!%d|b cannot be found in the netlist.");
}

TEST_F(TeskMsgsTest, RegistrarArraysMatchTheTableAndTheHost)
{
    struct ENTRY {
        uint32_t id;
        MSG_POST_TYPE type;
    };
    constexpr MSG_POST_TYPE E = MSG_POST_TYPE_ERROR, I = MSG_POST_TYPE_INFO, W = MSG_POST_TYPE_WARNING;
    const ENTRY expected[] = {
        {20803, E}, {20874, E}, {21972, E}, {20875, E}, {20876, E}, {20877, E}, {20878, E}, {20879, E},
        {20880, E}, {20881, E}, {20882, E}, {20883, E}, {20884, E}, {21878, E}, {21879, E}, {21908, E},
        {21913, E}, {20885, W}, {20886, W}, {20887, I}, {20888, I}, {20889, E}, {20890, E}, {20891, E},
        {20892, E}, {20893, E}, {21762, E}, {21765, E}, {21952, E}, {20810, W}, {21763, W}, {21934, W},
        {21935, W}, {21959, W}, {21943, W}, {21948, E}, {21965, E}, {20804, I}, {21987, I},
    };
    ASSERT_EQ(sizeof expected / sizeof expected[0], size_t(TESK_MSG_COUNT));
    int counts[3] = {0, 0, 0};
    for (int k = 0; k < TESK_MSG_COUNT; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tesk_msg_ids[k], expected[k].id);
        EXPECT_EQ(tesk_msg_id_types[k], expected[k].type);
        // The table's row of the same order has the same id and severity.
        EXPECT_EQ(table()[k].id, expected[k].id);
        EXPECT_EQ(type_of(table()[k].severity), expected[k].type);
        ++counts[tesk_msg_id_types[k]];
    }
    EXPECT_EQ(counts[MSG_POST_TYPE_ERROR], 27);
    EXPECT_EQ(counts[MSG_POST_TYPE_INFO], 4);
    EXPECT_EQ(counts[MSG_POST_TYPE_WARNING], 8);

    // Registered at load, exactly these and the host's own.
    std::vector<std::pair<uint32_t, MSG_POST_TYPE>> want;
    for (const ENTRY& e : expected) want.emplace_back(e.id, e.type);
    // The host's own table is registered by libfitter_host, beside it.
    for (const auto& h : MSG_HOST::registered_ids()) want.push_back(h);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(HOST::msg_registered_ids(), want);
}

TEST_F(TeskMsgsTest, SuppressionGivesDoNothingInfoAndWarningsButNeverTouchesErrors)
{
    for (const ROW& r : table()) HOST::msg_suppress_id(r.id);
    for (const ROW& r : table()) {
        SCOPED_TRACE(r.name);
        MSG_POST* m = r.make();
        if (r.severity == 'E') {
            EXPECT_NE(dynamic_cast<MSG_E*>(m), nullptr);
            EXPECT_EQ(m->get_id(), r.id);
            EXPECT_EQ(msg_post(m, nullptr), 1);
        } else {
            if (r.severity == 'I')
                EXPECT_NE(dynamic_cast<MSG_I_NULL*>(m), nullptr);
            else
                EXPECT_NE(dynamic_cast<MSG_W_NULL*>(m), nullptr);
            EXPECT_EQ(m->get_id(), 0u);
            EXPECT_EQ(msg_post(m, nullptr), 0);
        }
    }
    const std::vector<HOST::CAPTURED_MESSAGE> c = HOST::msg_captured();
    ASSERT_EQ(c.size(), 27u);
    for (const HOST::CAPTURED_MESSAGE& m : c) EXPECT_EQ(m.type, MSG_POST_TYPE_ERROR);

    // Lifting one id brings back just that message.
    HOST::msg_unsuppress_id(21987);
    std::unique_ptr<MSG_POST> back(MSG_TESK::I::PLACED_NODE("n", "X1_Y2"));
    std::unique_ptr<MSG_POST> still(MSG_TESK::I::ILLEGAL_ALE_NODE("n"));
    EXPECT_NE(dynamic_cast<MSG_I*>(back.get()), nullptr);
    EXPECT_NE(dynamic_cast<MSG_I_NULL*>(still.get()), nullptr);
}

TEST_F(TeskMsgsTest, DebugMessagesCarryTheLibrarysTagAndLevel)
{
    HOST::msg_initialize();
    cfg_set_on("host_debug_messages");
    cfg_set_int_value("host_debug_level", 3);
    EXPECT_EQ(msg_post(MSG_TESK::DEBUG_MSG("plain %d", 1), nullptr), 1);
    EXPECT_EQ(msg_post(MSG_TESK::DEBUG_MSG(MSG_D_LEVEL_3, "deep %s", "x"), nullptr), 1);
    EXPECT_EQ(msg_post(MSG_TESK::DEBUG_MSG(MSG_D_LEVEL_4, "deeper"), nullptr), 0);
    const std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].module, "TESK");
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "plain 1");
    EXPECT_EQ(lines[1].module, "TESK");
    EXPECT_EQ(lines[1].level, 3);
    EXPECT_EQ(lines[1].text, "deep x");
    EXPECT_TRUE(HOST::msg_captured().empty());
}

} // namespace

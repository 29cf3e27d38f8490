#pragma once
// The message table of the ECO library: one constructor per message id,
// grouped by severity. A constructor returns a new message that the caller
// posts and deletes (msg_post does both; the ECO engine also posts through
// its name translator, which may turn errors into warnings). Information
// and warning constructors return a do-nothing message when the host's
// message index suppresses their id; error constructors always build the
// message.
//
// Arguments are numbered as the parameters: s a string, i an int.
#include <cstdint>
#include <string>
#include "msg_base.h"
#include "msg_table.h"

namespace MSG_TESK {

namespace E {
MSG_POST* CHECK_PLACEMENT_FOUND_ILLEGAL_ALE();
MSG_POST* ECO_NODE_NOT_FOUND(const std::string& s1);
MSG_POST* ECO_PORT_NOT_FOUND_PLACED_FF_LUT(const std::string& s1, const std::string& s2);
MSG_POST* ECO_PORT_NOT_FOUND(const std::string& s1, const std::string& s2);
MSG_POST* ECO_OTERM_NOT_FOUND(const std::string& s1);
MSG_POST* ECO_LUTMASK_MOD_FAIL(const std::string& s1);
MSG_POST* ECO_SCRIPT_FAIL(int i1, const std::string& s2);
MSG_POST* ECO_ATOM_NOT_IN_SAME_NETLIST(const std::string& s1, const std::string& s2);
MSG_POST* ECO_ROUTE_DOES_NOT_EXIST(const std::string& s1, const std::string& s2);
MSG_POST* ECO_DO_NOT_SUPPORT_TEPI();
MSG_POST* ECO_NOT_LCELL(const std::string& s1);
MSG_POST* ECO_CANNOT_MODIFY_GLOBAL(const std::string& s1);
MSG_POST* ECO_INVALID_MASK_VALUE(const std::string& s1);
MSG_POST* ECO_CANNOT_REMOVE_TYPE(const std::string& s1);
MSG_POST* ECO_CANNOT_REMOVE_PLACED_NODE(const std::string& s1);
MSG_POST* ECO_NODE_NOT_PLACED(const std::string& s1);
MSG_POST* ECO_CANNOT_REMOVE_IO_CONNECTED_NODE(const std::string& s1);
MSG_POST* ECO_CANNOT_REROUTE_DEDICATED_CONNECTION(const std::string& s1, const std::string& s2);
MSG_POST* ECO_CANNOT_TIE_TO_GND_VCC(const std::string& s1);
MSG_POST* ECO_INVALID_IO_TYPE(const std::string& s1, const std::string& s2);
MSG_POST* ECO_INVALID_CURRENT_STRENGTH_VALUE();
MSG_POST* ECO_COMMANDS_INVALID_USAGE();
MSG_POST* ECO_MODIFIED_NODES_UNPLACED();
MSG_POST* ECO_MODIFIED_NODE_UNPLACED(const std::string& s1);
MSG_POST* ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION(const std::string& s1, int i2);
MSG_POST* ECO_DISCONNECT_CLK(const std::string& s1);
MSG_POST* ECO_PLACE_NODE_WITHOUT_CLOCK(const std::string& s1, const std::string& s2);
} // namespace E

namespace I {
MSG_POST* ECO_MIFS_PROCESSED();
MSG_POST* ECO_PROCESSED_MIF_CONTENT(const std::string& s1);
MSG_POST* ILLEGAL_ALE_NODE(const std::string& s1);
MSG_POST* PLACED_NODE(const std::string& s1, const std::string& s2);
} // namespace I

namespace W {
MSG_POST* ECO_NO_MIFS_PROCESSED();
MSG_POST* ECO_MIF_NOT_FOUND(const std::string& s1);
MSG_POST* ECO_COMMAND_FAILED(const std::string& s1);
MSG_POST* ECO_MODIFIED_NODE_UNCONNECTED(const std::string& s1);
MSG_POST* ECO_FAILED_PLACEMENT_TOP(const std::string& s1, const std::string& s2);
MSG_POST* ECO_FAILED_PLACEMENT_SUB(int i1, const std::string& s2);
MSG_POST* ECO_CLOCK_FAILURE_SUB(int i1, const std::string& s2);
MSG_POST* ECO_FAILED_PLACEMENT(const std::string& s1, const std::string& s2);
} // namespace W
// A debug message of this library at the level (level 2 in the second
// form), printf-formatted.
using MSG_TABLE::DEBUG_MSG;

} // namespace MSG_TESK

// The registered ids and their post types, in registration order.
constexpr int TESK_MSG_COUNT = 39;
extern const uint32_t tesk_msg_ids[TESK_MSG_COUNT];
extern const MSG_POST_TYPE tesk_msg_id_types[TESK_MSG_COUNT];

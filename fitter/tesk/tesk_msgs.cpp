// The message table of the ECO library and its registration at load.
#include "h/tesk_msgs.h"
#include "mem_manager.h"
#include "msg_table.h"

#include <string>

namespace {
using MSG_TABLE::make_error;
using MSG_TABLE::make_info;
using MSG_TABLE::make_warning;

constexpr MSG_POST_TYPE ERR = MSG_POST_TYPE_ERROR;
constexpr MSG_POST_TYPE INF = MSG_POST_TYPE_INFO;
constexpr MSG_POST_TYPE WRN = MSG_POST_TYPE_WARNING;
} // namespace

// The position in this list ties an id to its severity in the next table, so an entry must be
// added or removed at the same place in both. The ids are not in ascending order, and a binary
// search over them would fail.
const uint32_t tesk_msg_ids[TESK_MSG_COUNT] = {
    20803, 20874, 21972, 20875, 20876, 20877, 20878, 20879, 20880, 20881,
    20882, 20883, 20884, 21878, 21879, 21908, 21913, 20885, 20886, 20887,
    20888, 20889, 20890, 20891, 20892, 20893, 21762, 21765, 21952, 20810,
    21763, 21934, 21935, 21959, 21943, 21948, 21965, 20804, 21987,
};

// The fourth entry from the end belongs to 21948 and is an error, although the entries before it
// are warnings. Too many entries for TESK_MSG_COUNT do not compile, but too few are filled with
// zero without complaint, so the count must be kept in step by hand.
const MSG_POST_TYPE tesk_msg_id_types[TESK_MSG_COUNT] = {
    ERR, ERR, ERR, ERR, ERR, ERR, ERR, ERR, ERR, ERR,
    ERR, ERR, ERR, ERR, ERR, ERR, ERR, WRN, WRN, INF,
    INF, ERR, ERR, ERR, ERR, ERR, ERR, ERR, ERR, WRN,
    WRN, WRN, WRN, WRN, WRN, ERR, ERR, INF, INF,
};

namespace {
// Built when the library loads, before any of its code can build a
// message; destroyed when it unloads.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);
// Objects in one source file are built from top to bottom, so this must stay below the memory
// initializer to be built after it and destroyed before it. The tables hold constants only and are
// ready before either.
const MSG_ID_REGISTRAR tesk_msg_id_registrar(tesk_msg_ids, tesk_msg_id_types, TESK_MSG_COUNT);
} // namespace

namespace MSG_TESK {

namespace E {

// The text ends in a colon and names no node. The names come as separate ILLEGAL_ALE_NODE
// messages, which are of info severity. As in all builders here, the text closes with a slash and
// a key made of the severity letter, TESK_ and the function name, so renaming a builder means
// changing its key too.
MSG_POST* CHECK_PLACEMENT_FOUND_ILLEGAL_ALE()
{
    return make_error(20803, "The following nodes are in an invalid ALM configuration after applying ECO "
        "modifications:/ETESK_CHECK_PLACEMENT_FOUND_ILLEGAL_ALE");
}

MSG_POST* ECO_NODE_NOT_FOUND(const std::string& s1)
{
    return make_error(20874, "ECO: Node with name %1!s! cannot be found in the netlist./ETESK_ECO_NODE_NOT_FOUND", s1.c_str());
}

// The variant for a node that is already placed. It takes the same port and node as
// ECO_PORT_NOT_FOUND but adds the way out: unplace, connect, place again.
MSG_POST* ECO_PORT_NOT_FOUND_PLACED_FF_LUT(const std::string& s1, const std::string& s2)
{
    return make_error(21972, "ECO: Could not find WYSIWYG port %1!s! on the placed node %2!s!. If a new signal needs "
        "to be introduced to an FF or LUT, unplace it with unplace_node first, make the "
        "connections, and place it with place_node. /ETESK_ECO_PORT_NOT_FOUND_PLACED_FF_LUT", s1.c_str(), s2.c_str());
}

MSG_POST* ECO_PORT_NOT_FOUND(const std::string& s1, const std::string& s2)
{
    return make_error(20875, "ECO: Could not find WYSIWYG port %1!s! on node %2!s!/ETESK_ECO_PORT_NOT_FOUND", s1.c_str(), s2.c_str());
}

MSG_POST* ECO_OTERM_NOT_FOUND(const std::string& s1)
{
    return make_error(20876, "ECO: Output signal with name %1!s! cannot be found in the "
        "netlist./ETESK_ECO_OTERM_NOT_FOUND", s1.c_str());
}

MSG_POST* ECO_LUTMASK_MOD_FAIL(const std::string& s1)
{
    return make_error(20877, "ECO: Unable to modify lutmask on node %1!s!/ETESK_ECO_LUTMASK_MOD_FAIL", s1.c_str());
}

MSG_POST* ECO_SCRIPT_FAIL(int i1, const std::string& s2)
{
    return make_error(20878, "ECO: Failed to process the ECO command at line %1!d! of the TCL script "
        "%2!s!/ETESK_ECO_SCRIPT_FAIL", i1, s2.c_str());
}

// The order of the arguments is source first, then destination, as in the other messages that
// speak of a path from one to the other. Swapped arguments would compile without a warning, since
// both are strings.
MSG_POST* ECO_ATOM_NOT_IN_SAME_NETLIST(const std::string& s1, const std::string& s2)
{
    return make_error(20879, "ECO: Cannot make connection from %1!s! to %2!s! because they are not in the same "
        "partition./ETESK_ECO_ATOM_NOT_IN_SAME_NETLIST", s1.c_str(), s2.c_str());
}

MSG_POST* ECO_ROUTE_DOES_NOT_EXIST(const std::string& s1, const std::string& s2)
{
    return make_error(20880, "ECO: Cannot remove the connection because the path from %1!s! to %2!s! does not "
        "exist./ETESK_ECO_ROUTE_DOES_NOT_EXIST", s1.c_str(), s2.c_str());
}

MSG_POST* ECO_DO_NOT_SUPPORT_TEPI()
{
    return make_error(20881, "ECO: Cannot remove the connection with Plexa-Registers on the path. Use the "
        "make_connection command to make connection changes to "
        "Plexa-Registers./ETESK_ECO_DO_NOT_SUPPORT_TEPI");
}

MSG_POST* ECO_NOT_LCELL(const std::string& s1)
{
    return make_error(20882, "ECO: The specified node %1!s! does not have a LUT mask./ETESK_ECO_NOT_LCELL", s1.c_str());
}

MSG_POST* ECO_CANNOT_MODIFY_GLOBAL(const std::string& s1)
{
    return make_error(20883, "ECO: Cannot make changes to global signal %1!s!/ETESK_ECO_CANNOT_MODIFY_GLOBAL", s1.c_str());
}

MSG_POST* ECO_INVALID_MASK_VALUE(const std::string& s1)
{
    return make_error(20884, "ECO: Invalid LUT mask value %1!s!/ETESK_ECO_INVALID_MASK_VALUE", s1.c_str());
}

MSG_POST* ECO_CANNOT_REMOVE_TYPE(const std::string& s1)
{
    return make_error(21878, "ECO: Cannot remove node %1!s! since it is neither a LUT nor LAB "
        "FF./ETESK_ECO_CANNOT_REMOVE_TYPE", s1.c_str());
}

MSG_POST* ECO_CANNOT_REMOVE_PLACED_NODE(const std::string& s1)
{
    return make_error(21879, "ECO: Cannot remove placed node %1!s!/ETESK_ECO_CANNOT_REMOVE_PLACED_NODE", s1.c_str());
}

MSG_POST* ECO_NODE_NOT_PLACED(const std::string& s1)
{
    return make_error(21908, "ECO: Node %1!s! is not placed./ETESK_ECO_NODE_NOT_PLACED", s1.c_str());
}

MSG_POST* ECO_CANNOT_REMOVE_IO_CONNECTED_NODE(const std::string& s1)
{
    return make_error(21913, "ECO: Cannot remove node %1!s! since it is connected to "
        "IO./ETESK_ECO_CANNOT_REMOVE_IO_CONNECTED_NODE", s1.c_str());
}

// Its id 20889 is lower than those of the builders just above. The order of the functions carries
// no meaning, as only the id links a builder to the tables.
MSG_POST* ECO_CANNOT_REROUTE_DEDICATED_CONNECTION(const std::string& s1, const std::string& s2)
{
    return make_error(20889, "ECO: Cannot make routing changes on dedicated connections from %1!s! to "
        "%2!s!/ETESK_ECO_CANNOT_REROUTE_DEDICATED_CONNECTION", s1.c_str(), s2.c_str());
}

// The argument stands at the end of the sentence as the thing tied to, so it is the name of the
// constant level and not the port.
MSG_POST* ECO_CANNOT_TIE_TO_GND_VCC(const std::string& s1)
{
    return make_error(20890, "ECO: Cannot tie the specified input port to %1!s!/ETESK_ECO_CANNOT_TIE_TO_GND_VCC", s1.c_str());
}

// The first argument names the setting and the second the kind of IO it needs. The fixed "an"
// before the second asks for a word that begins with a vowel sound, such as "output".
MSG_POST* ECO_INVALID_IO_TYPE(const std::string& s1, const std::string& s2)
{
    return make_error(20891, "ECO: Cannot change the %1!s! setting on a node that is not an "
        "%2!s!/ETESK_ECO_INVALID_IO_TYPE", s1.c_str(), s2.c_str());
}

MSG_POST* ECO_INVALID_CURRENT_STRENGTH_VALUE()
{
    return make_error(20892, "ECO: The specified Current Strength value is "
        "invalid./ETESK_ECO_INVALID_CURRENT_STRENGTH_VALUE");
}

MSG_POST* ECO_COMMANDS_INVALID_USAGE()
{
    return make_error(20893, "Tcl commands in the ECO package cannot be run in non-ECO "
        "mode./ETESK_ECO_COMMANDS_INVALID_USAGE");
}

// The heading for a list: it points to error messages below, which are ECO_MODIFIED_NODE_UNPLACED,
// one for a node. It has to be issued before them for the wording to hold.
MSG_POST* ECO_MODIFIED_NODES_UNPLACED()
{
    return make_error(21762, "ECO: ECO-modified nodes must be placed before committing the design. See error messages "
        "below for a list of unplaced ECO-modified nodes./ETESK_ECO_MODIFIED_NODES_UNPLACED");
}

MSG_POST* ECO_MODIFIED_NODE_UNPLACED(const std::string& s1)
{
    return make_error(21765, "ECO: Detected unplaced ECO-modified node: %1!s!/ETESK_ECO_MODIFIED_NODE_UNPLACED", s1.c_str());
}

// The second argument is the limit that was exceeded, not the number of locations found. The text
// quotes the option "-patient", so it must change together with that option's name.
MSG_POST* ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION(const std::string& s1, int i2)
{
    return make_error(21952, "The region \"%1!s!\" contains more than %2!d! locations. Searching the region may take "
        "longer than desired. Either modify the region or append \"-patient\" to the command to "
        "override the region size "
        "restriction./ETESK_ECO_REPORT_LEGAL_LOCATION_LARGE_SEARCH_REGION", s1.c_str(), i2);
}

MSG_POST* ECO_DISCONNECT_CLK(const std::string& s1)
{
    return make_error(21948, "ECO: Unable to disconnect clock port on node %1!s!. Use make_connection instead to make "
        "a new connection to the clock port./ETESK_ECO_DISCONNECT_CLK", s1.c_str());
}

// The first argument is a verb that completes "Unable to", for example "place", and the second is
// the flip-flop. A name in first position would break the sentence.
MSG_POST* ECO_PLACE_NODE_WITHOUT_CLOCK(const std::string& s1, const std::string& s2)
{
    return make_error(21965, "ECO: Unable to %1!s! flip-flop %2!s! without CLK port. Use make_connection to connect to "
        "the CLK port and try again./ETESK_ECO_PLACE_NODE_WITHOUT_CLOCK", s1.c_str(), s2.c_str());
}

} // namespace E

namespace I {

// A heading that ends in a colon, to be followed by an ECO_PROCESSED_MIF_CONTENT message for a
// file. When there is no file to list, ECO_NO_MIFS_PROCESSED in the warnings is the counterpart.
MSG_POST* ECO_MIFS_PROCESSED()
{
    return make_info(20887, "Processed the following Memory Initialization File(s):/ITESK_ECO_MIFS_PROCESSED");
}

MSG_POST* ECO_PROCESSED_MIF_CONTENT(const std::string& s1)
{
    return make_info(20888, "Processed Memory Initialization File %1!s!/ITESK_ECO_PROCESSED_MIF_CONTENT", s1.c_str());
}

MSG_POST* ILLEGAL_ALE_NODE(const std::string& s1)
{
    return make_info(20804, "Node %1!s!/ITESK_ILLEGAL_ALE_NODE", s1.c_str());
}

// The node comes first and the location second, giving "Successfully placed node A at B".
MSG_POST* PLACED_NODE(const std::string& s1, const std::string& s2)
{
    return make_info(21987, "Successfully placed node %1!s! at %2!s!/ITESK_PLACED_NODE", s1.c_str(), s2.c_str());
}

} // namespace I

namespace W {

// Warnings take one argument more than errors and infos: LEVEL_KEPT sits between the id and the
// text.
MSG_POST* ECO_NO_MIFS_PROCESSED()
{
    return make_warning(20885, MSG_TABLE::LEVEL_KEPT, "Cannot find a valid Memory Initialization File to process./WTESK_ECO_NO_MIFS_PROCESSED");
}

MSG_POST* ECO_MIF_NOT_FOUND(const std::string& s1)
{
    return make_warning(20886, MSG_TABLE::LEVEL_KEPT, "Cannot find the Memory Initialization File %1!s!. Skipped updates for this "
        "file./WTESK_ECO_MIF_NOT_FOUND", s1.c_str());
}

MSG_POST* ECO_COMMAND_FAILED(const std::string& s1)
{
    return make_warning(20810, MSG_TABLE::LEVEL_KEPT, "ECO command failed: %1!s!/WTESK_ECO_COMMAND_FAILED", s1.c_str());
}

MSG_POST* ECO_MODIFIED_NODE_UNCONNECTED(const std::string& s1)
{
    return make_warning(21763, MSG_TABLE::LEVEL_KEPT, "Detected unconnected ECO-modified node: %1!s!/WTESK_ECO_MODIFIED_NODE_UNCONNECTED", s1.c_str());
}

// The second argument follows the node name with only a blank between, so it must be a phrase that
// carries on the sentence by itself. ECO_FAILED_PLACEMENT differs here, as it supplies "due to".
MSG_POST* ECO_FAILED_PLACEMENT_TOP(const std::string& s1, const std::string& s2)
{
    return make_warning(21934, MSG_TABLE::LEVEL_KEPT, "ECO: Failed to find a valid location for node %1!s! "
        "%2!s!./WTESK_ECO_FAILED_PLACEMENT_TOP", s1.c_str(), s2.c_str());
}

// A share of the failures as a whole number. The percent sign after %1!d! is part of the text, so
// 40 and "congestion" give "40% of the locations failed due to congestion."
MSG_POST* ECO_FAILED_PLACEMENT_SUB(int i1, const std::string& s2)
{
    return make_warning(21935, MSG_TABLE::LEVEL_KEPT, "%1!d!% of the locations failed due to %2!s!./WTESK_ECO_FAILED_PLACEMENT_SUB", i1, s2.c_str());
}

// Breaks down the clock legality failures alone, so its percentages have another base than those
// of ECO_FAILED_PLACEMENT_SUB and the two must not be added up.
MSG_POST* ECO_CLOCK_FAILURE_SUB(int i1, const std::string& s2)
{
    return make_warning(21959, MSG_TABLE::LEVEL_KEPT, "%1!d!% of the clock legality failures are due to %2!s!./WTESK_ECO_CLOCK_FAILURE_SUB", i1, s2.c_str());
}

// The reason must be a noun phrase without a final period, since the text puts "due to" before it
// and a period after it.
MSG_POST* ECO_FAILED_PLACEMENT(const std::string& s1, const std::string& s2)
{
    return make_warning(21943, MSG_TABLE::LEVEL_KEPT, "Failed to place node %1!s! due to %2!s!./WTESK_ECO_FAILED_PLACEMENT", s1.c_str(), s2.c_str());
}

} // namespace W

} // namespace MSG_TESK

// The message table of the flow library and its registration at load.
#include "h/korva_msgs.h"
#include "mem_manager.h"
#include "msg_table.h"

#include <string>

namespace {
using MSG_TABLE::make_error;
using MSG_TABLE::make_info;
using MSG_TABLE::make_warning;
using MSG_TABLE::LEVEL_KEPT;
using MSG_TABLE::LEVEL_0;
using MSG_TABLE::LEVEL_1;
} // namespace

// Paired by position with korva_msg_id_types: index 4 holds 11166 here and ERR there, which
// matches make_error(11166) in IWAP_FIT_FAILED. The ids are not sorted, for example 16607 stands
// before 16557. A new message needs an entry at the same index in both tables and a larger
// KORVA_MSG_COUNT. Too many entries do not compile, but a missing one silently becomes 0.
const uint32_t korva_msg_ids[KORVA_MSG_COUNT] = {
    11164, 11165, 16607, 16557, 11166, 11167, 11168, 11169, 11877, 12474,
    12475, 16142, 16143, 16144, 16145, 16146, 16147, 16148, 16149, 16150,
    16151, 16152, 16153, 16154, 16155, 16156, 16157, 16158, 16159, 16160,
    16161, 16162, 16163, 16164, 16165, 16245, 20368, 20369, 20370, 16199,
    16293, 16237, 16238, 16239, 16246, 16240, 18268, 18269, 18270, 16656,
    16657, 18276, 18881, 16658, 18327, 19256, 19257, 18419, 18774, 18967,
    18968, 18561, 18821, 18822, 18864, 19306, 20777, 20776, 19492, 19493,
    20734, 21911, 20800, 20572, 21645, 21646, 20273, 184035, 184036, 184037,
    184038, 184060, 14704, 18728, 18797, 18729, 18730, 18798, 20483, 21756,
};

namespace {
// The three-letter names let the type table keep ten entries to a row, so that each row lines up
// with the same row of ids.
constexpr MSG_POST_TYPE ERR = MSG_POST_TYPE_ERROR;
constexpr MSG_POST_TYPE INF = MSG_POST_TYPE_INFO;
constexpr MSG_POST_TYPE WRN = MSG_POST_TYPE_WARNING;
} // namespace

// The type at an index must agree with the maker that the message's function calls: ERR with
// make_error, INF with make_info, WRN with make_warning. For instance, the last row starts with
// ERR for 184038 and ends with WRN for 21756.
const MSG_POST_TYPE korva_msg_id_types[KORVA_MSG_COUNT] = {
    ERR, INF, INF, INF, ERR, INF, INF, WRN, INF, ERR,
    ERR, WRN, WRN, WRN, WRN, WRN, WRN, WRN, WRN, WRN,
    WRN, WRN, WRN, WRN, WRN, ERR, WRN, ERR, WRN, INF,
    WRN, ERR, INF, INF, WRN, WRN, ERR, INF, INF, ERR,
    ERR, INF, INF, INF, INF, INF, INF, INF, INF, WRN,
    WRN, WRN, WRN, INF, ERR, WRN, WRN, ERR, ERR, WRN,
    WRN, ERR, INF, INF, ERR, ERR, ERR, ERR, INF, INF,
    INF, INF, WRN, ERR, WRN, WRN, INF, ERR, ERR, INF,
    ERR, ERR, ERR, ERR, INF, WRN, ERR, INF, ERR, WRN,
};

namespace {
// Built when the library loads, before any of its code can build a
// message; destroyed when it unloads.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);
// Declared after the memory initializer, so it is constructed after it and destroyed before it.
// Both tables are constant data and are therefore filled in before this constructor reads them.
const MSG_ID_REGISTRAR korva_msg_id_registrar(korva_msg_ids, korva_msg_id_types, KORVA_MSG_COUNT);
} // namespace

namespace MSG_KORVA {

namespace E {

MSG_POST* FAIL()
{
    return make_error(11164, "Can't fit design in device/EKORVA_FAIL");
}

MSG_POST* IWAP_FIT_FAILED()
{
    return make_error(11166,
        "Previous compilation results are reused as part of this compilation and may cause the error on this "
        "compilation./EKORVA_IWAP_FIT_FAILED");
}

// A placeholder gives the position of its value and, between exclamation marks, its printf type.
// %1!s! therefore takes the first value after the text as a C string, which is why c_str() is
// passed and not the std::string.
MSG_POST* KORVA_COEF_SEL_CLK_MISMATCH(const std::string& s1)
{
    return make_error(12474,
        "DSP \"%1!s!\" in 27x27 mode has mismatching Coefficient Select clock and/or "
        "enables/EKORVA_KORVA_COEF_SEL_CLK_MISMATCH", s1.c_str());
}

// FSV_ILLEGAL_DSP_ATOM carries the same wording under id 184038. The two differ only in id and
// tag, so a change of wording has to be made in both.
MSG_POST* KORVA_ILLEGAL_DSP_ATOM(const std::string& s1)
{
    return make_error(12475,
        "Illegal DSP atom %1!s! with unconnected inputs/EKORVA_KORVA_ILLEGAL_DSP_ATOM", s1.c_str());
}

// The error form for an option that the pin does not use. When a replacement value is applied
// instead, KORVA_DELAY_CHAIN_NOT_USED_SET_TO_ZERO is the matching warning.
MSG_POST* KORVA_DELAY_CHAIN_NOT_USED(const std::string& s1, int i2, const std::string& s3)
{
    return make_error(16156,
        "Can't set option %1!s! to %2!d! -- option is not used on pin %3!s!/EKORVA_KORVA_DELAY_CHAIN_NOT_USED",
        s1.c_str(), i2, s3.c_str());
}

// i3 is the rejected setting, and i4 and i5 are the lowest and highest legal ones. With 20, 0 and
// 15 the text reads "to 20 -- legal setting range is from 0 to 15". The range is only printed
// here; the caller has already compared the values.
MSG_POST* KORVA_INVALID_DELAY_CHAIN_VALUE(const std::string& s1, const std::string& s2, int i3, int i4, int i5)
{
    return make_error(16158,
        "Can't set option %1!s! on pin %2!s! to %3!d! -- legal setting range is from %4!d! to "
        "%5!d!/EKORVA_KORVA_INVALID_DELAY_CHAIN_VALUE", s1.c_str(), s2.c_str(), i3, i4, i5);
}

// i2 is the number of receivers the pin drives. The wording makes sense only for 2 or more,
// because one receiver is allowed.
MSG_POST* KORVA_PIN_DRIVES_TOO_MANY_RX_SERDES(const std::string& s1, int i2)
{
    return make_error(16162,
        "Input pin %1!s! drives %2!d! SERDES receivers, but must drive only one SERDES "
        "receiver/EKORVA_KORVA_PIN_DRIVES_TOO_MANY_RX_SERDES", s1.c_str(), i2);
}

// The text points to submessages. These are built by
// KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_LIST for a region and by the matching NODE_NAME
// function for each register listed.
MSG_POST* KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT()
{
    return make_error(20368,
        "One or more registers required for periphery IP timing closure are constrained by an unsupported "
        "placement constraint. Remove location constraints from the registers listed in the Submessages, and "
        "ensure that any Place Region or Clock Region constraints fully cover the periphery interface these "
        "registers connect to. Refer to submessages for a list of affected "
        "registers./EKORVA_KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT");
}

// The maximum comes first and the minimum second. Values 3 and 5 print "a maximum of 3 wires and a
// minimum of 5 wires". By the text the minimum must be strictly smaller, so equal values are a
// conflict as well.
MSG_POST* KORVA_P2C_WRONG_MAX_WIRE_VALUE(int i1, int i2)
{
    return make_error(16199,
        "You specified a maximum of %1!d! wires and a minimum of %2!d! wires for periphery-core transfer on "
        "an atom. The minimum number of wires must be less than the maximum number of wires. Update either "
        "the Max Wires for Periphery Core Transfer or Min Wires for Periphery Core Transfer assignment to "
        "correct the conflict./EKORVA_KORVA_P2C_WRONG_MAX_WIRE_VALUE", i1, i2);
}

// The same order as the wire message, maximum before minimum, but the delays arrive as finished
// text. The caller chooses the unit and the precision.
MSG_POST* KORVA_P2C_WRONG_MAX_DELAY_VALUE(const std::string& s1, const std::string& s2)
{
    return make_error(16293,
        "You specified maximum delay of %1!s! and minimum delay of %2!s! for periphery-core transfer on an "
        "atom. The minimum delay must be less than the maximum delay. Update either the Max Delay for "
        "Periphery Core Transfer or Min Delay for Periphery Core Transfer assignment to correct the "
        "conflict./EKORVA_KORVA_P2C_WRONG_MAX_DELAY_VALUE", s1.c_str(), s2.c_str());
}

MSG_POST* KORVA_ILLEGAL_RAW_IOPLL(const std::string& s1)
{
    return make_error(18327,
        "Illegal IOPLL WYSIWYG found: %1!s!. No raw user-instantiated IOPLL WYSIWYGs are allowed for the "
        "current part./EKORVA_KORVA_ILLEGAL_RAW_IOPLL", s1.c_str());
}

MSG_POST* KORVA_PLEXA_RETIMER_UNSUPPORTED_DEVICE(const std::string& s1)
{
    return make_error(18419,
        "The Plexa-Retimer is not supported for device %1!s!. This feature is only available for device "
        "families with Varlume architectures./EKORVA_KORVA_PLEXA_RETIMER_UNSUPPORTED_DEVICE", s1.c_str());
}

// The counterpart of the retimer error above, with its own id, so that the two unsupported
// features can be told apart.
MSG_POST* KORVA_PLEXA_LEAPFOLD_UNSUPPORTED_DEVICE(const std::string& s1)
{
    return make_error(18774,
        "Leap Fold Timing Closure Recommendations is not supported for device %1!s!. This feature is only "
        "available for device families with Varlume "
        "architectures./EKORVA_KORVA_PLEXA_LEAPFOLD_UNSUPPORTED_DEVICE", s1.c_str());
}

MSG_POST* KORVA_PLEXA_RETIMER_FAILED_RETMING_PREPERATION()
{
    return make_error(18561,
        "The Fitter failed to successfully place Plexa-Registers along a "
        "path./EKORVA_KORVA_PLEXA_RETIMER_FAILED_RETMING_PREPERATION");
}

MSG_POST* KORVA_APL_NOT_ENABLED()
{
    return make_error(18864,
        "ADVANCED_PHYSICAL_OPTIMIZATION must be enabled to run fitter in Vantor "
        "Edition./EKORVA_KORVA_APL_NOT_ENABLED");
}

// s1 is the register and s2 the clock signal that drives it. Both are strings, so swapping them
// would compile and give a misleading message.
MSG_POST* CANNOT_DEPOP_TEPI_DUE_TO_GLOBAL(const std::string& s1, const std::string& s2)
{
    return make_error(19306,
        "Plexa-Register %1!s! must be driven by a global clock. Its clock signal is "
        "%2!s!./EKORVA_CANNOT_DEPOP_TEPI_DUE_TO_GLOBAL", s1.c_str(), s2.c_str());
}

// One register name is enough, because both conflicting assignments are spelled out in the text.
// The next function covers a conflict with a location constraint and takes the assignment's name
// as s2.
MSG_POST* FORCED_PLEXA_REGISTER_HAS_C2P_AND_P2C_CONSTRAINT(const std::string& s1)
{
    return make_error(20777,
        "Register %1!s! is targeted with both FORCE_PLEXA_REGISTER_FOR_PERIPHERY_CORE_TRANSFER and "
        "FORCE_PLEXA_REGISTER_FOR_CORE_PERIPHERY_TRANSFER assignments.  A core register can only be "
        "implemented as a Plexa-Register for a single periphery transfer.  Remove at least one of these "
        "assignments./EKORVA_FORCED_PLEXA_REGISTER_HAS_C2P_AND_P2C_CONSTRAINT", s1.c_str());
}

MSG_POST* FORCED_PLEXA_REGISTER_HAS_LOCATION_ASSIGNMENT(const std::string& s1, const std::string& s2)
{
    return make_error(20776,
        "Register %1!s! is targeted with a %2!s! assignment, but also has an incompatible core location "
        "constraint.  Remove at least one of these "
        "assignments./EKORVA_FORCED_PLEXA_REGISTER_HAS_LOCATION_ASSIGNMENT", s1.c_str(), s2.c_str());
}

// s1 is inserted between "because" and "during compilation", so it must be a clause without a
// closing full stop, such as "a setting requested them".
MSG_POST* BBIC_WRITE_INTERMEDIATE_SNAPSHOT_NOT_ALLOWED(const std::string& s1)
{
    return make_error(20572,
        "Fast Preservation cannot be enabled if intermediate Fitter snapshots are being committed. "
        "Intermediate snapshots were committed because %1!s! during "
        "compilation./EKORVA_BBIC_WRITE_INTERMEDIATE_SNAPSHOT_NOT_ALLOWED", s1.c_str());
}

// i1 is the number of blocks the design uses and i2 the number the device has. The message fits
// only when i1 is larger, for example 120 used and 100 available.
MSG_POST* FSV_MAC_TOO_MANY_MAC_BLOCKS(int i1, int i2)
{
    return make_error(184035,
        "Design uses %1!d! DSP blocks, but only %2!d! DSP blocks are available in the "
        "device/EKORVA_FSV_MAC_TOO_MANY_MAC_BLOCKS", i1, i2);
}

// i1 announces how many cells follow. The names are separate messages, for which FSV_ATOM_NAME
// supplies the line format.
MSG_POST* FSV_MAC_COULD_NOT_PLACE_MACS(int i1)
{
    return make_error(184036,
        "Cannot place the following %1!d! DSP cells -- a legal placement which satisfies all the DSP "
        "requirements could not be found/EKORVA_FSV_MAC_COULD_NOT_PLACE_MACS", i1);
}

MSG_POST* FSV_ILLEGAL_DSP_ATOM(const std::string& s1)
{
    return make_error(184038,
        "Illegal DSP atom %1!s! with unconnected inputs/EKORVA_FSV_ILLEGAL_DSP_ATOM", s1.c_str());
}

// Close to KORVA_COEF_SEL_CLK_MISMATCH, but this text speaks of clocks only, while the other also
// covers enables. The two are therefore not interchangeable.
MSG_POST* FSV_COEF_SEL_CLK_MISMATCH(const std::string& s1)
{
    return make_error(184060,
        "DSP \"%1!s!\" in 27x27 mode has mismatching Coefficient Select "
        "clocks/EKORVA_FSV_COEF_SEL_CLK_MISMATCH", s1.c_str());
}

// i1 is the length of the chain found and i2 the device limit. The limit here is that of the whole
// device; the next function deals with a limit set by a region.
MSG_POST* FSV_MAC_CHAIN_LENGTH_TOO_LONG(int i1, int i2)
{
    return make_error(14704,
        "The following DSP blocks form a DSP chain of length %1!d!. Maximum allowed DSP chain length on the "
        "current device is %2!d!./EKORVA_FSV_MAC_CHAIN_LENGTH_TOO_LONG", i1, i2);
}

// i3 is the longest unbroken run of DSP locations in the region, not its total. A chain that needs
// 6 locations does not fit a region with two separate groups of 4: the values are then 6 and 4,
// although the region holds 8.
MSG_POST* FSV_MAC_CHAIN_TOO_LONG_FOR_PMR(int i1, const std::string& s2, int i3)
{
    return make_error(18728,
        "The following DSP nodes form a DSP chain that requires %1!d! contiguous DSP locations. These DSP "
        "nodes are constrained to the Perimark region %2!s!, where the longest contiguous group of DSP "
        "locations has length %3!d!./EKORVA_FSV_MAC_CHAIN_TOO_LONG_FOR_PMR", i1, s2.c_str(), i3);
}

// Here i3 is the total number of DSP locations in the region, unlike in the chain message above.
// Ten nodes confined to a region of 8 give the values 10 and 8, however the locations are grouped.
MSG_POST* FSV_MAC_TOO_MANY_DSPS_IN_PMR(int i1, const std::string& s2, int i3)
{
    return make_error(18730,
        "The following DSP nodes require %1!d! DSP locations, but they are all confined to Perimark region "
        "%2!s! which only contains %3!d! DSP locations./EKORVA_FSV_MAC_TOO_MANY_DSPS_IN_PMR", i1, s2.c_str(), i3);
}

MSG_POST* KORVA_VR_ECO_TCL_EVALUATION_FAILED()
{
    return make_error(20483, "Evaluation of ECO TCL script failed./EKORVA_KORVA_VR_ECO_TCL_EVALUATION_FAILED");
}

} // namespace E

namespace I {

// The elapsed time arrives already formatted, since the placeholder takes a string. The other
// messages that report the end of a stage work the same way.
MSG_POST* FITTER_PREPARATION_END(const std::string& s1)
{
    return make_info(11165,
        "Fitter preparation operations ending: elapsed time is %1!s!/IKORVA_FITTER_PREPARATION_END", s1.c_str());
}

MSG_POST* FITTER_ROUTING_END(const std::string& s1)
{
    return make_info(16607,
        "Fitter routing operations ending: elapsed time is %1!s!/IKORVA_FITTER_ROUTING_END", s1.c_str());
}

MSG_POST* FITTER_POST_OPERATION_END(const std::string& s1)
{
    return make_info(16557,
        "Fitter post-fit operations ending: elapsed time is %1!s!/IKORVA_FITTER_POST_OPERATION_END", s1.c_str());
}

// A heading that ends in a colon. The assignments follow as separate messages from
// IO_SMART_RECOMPILE_SINGLE_ASSIGNMENT, so the heading has to come first.
MSG_POST* IO_SMART_RECOMPILE_ASSIGNMENTS()
{
    return make_info(11167,
        "io_smart_recompile option processes the following assignments only: "
        "/IKORVA_IO_SMART_RECOMPILE_ASSIGNMENTS");
}

MSG_POST* IO_SMART_RECOMPILE_SINGLE_ASSIGNMENT(const std::string& s1)
{
    return make_info(11168, "Assignment %1!s!/IKORVA_IO_SMART_RECOMPILE_SINGLE_ASSIGNMENT", s1.c_str());
}

MSG_POST* FITCC_ECO_SKIP_TRZ_ON()
{
    return make_info(11877,
        "Engineering Change Order (ECO) Fitter is skipping Place and Route/IKORVA_FITCC_ECO_SKIP_TRZ_ON");
}

// Information only: the chain setting of this pin is left as it was. When the pin's timing
// requirements also conflict with the PLL mode, W has a separate warning, 16161.
MSG_POST* KORVA_AUTO_DELAY_CHAIN_CANT_OPTIMIZE_IO_TIMING_ON_PLL_COMPENSATED_PIN(const std::string& s1)
{
    return make_info(16160,
        "Auto delay chain can't change the delay chain setting on I/O pin %1!s! since it's a PLL compensated "
        "pin/IKORVA_KORVA_AUTO_DELAY_CHAIN_CANT_OPTIMIZE_IO_TIMING_ON_PLL_COMPENSATED_PIN", s1.c_str());
}

// One line per changed setting, under the heading built by KORVA_PACKAGE_SKEW_COMPENSATION. s1
// names the setting, i2 is the old value, i3 the new value and s4 the place it applies to.
MSG_POST* KORVA_PACKAGE_SKEW_COMPENSATION_SWITCH_SETTING(const std::string& s1, int i2, int i3, const std::string& s4)
{
    return make_info(16163,
        "%1!s! setting has changed from %2!d! to %3!d! on "
        "%4!s!./IKORVA_KORVA_PACKAGE_SKEW_COMPENSATION_SWITCH_SETTING", s1.c_str(), i2, i3, s4.c_str());
}

MSG_POST* KORVA_PACKAGE_SKEW_COMPENSATION()
{
    return make_info(16164,
        "The following delay chain settings have been changed for package skew "
        "compensation./IKORVA_KORVA_PACKAGE_SKEW_COMPENSATION");
}

// The corners are passed as x and y of the bottom left, then x and y of the top right: 1, 2, 9, 8
// prints (1, 2) and (9, 8). The limit of 10 registers exists only in the wording, so the caller
// must stop listing after the tenth.
MSG_POST* KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_LIST(int i1, int i2, int i3, int i4)
{
    return make_info(20369,
        "List of registers constrained to region with bottom-left corner (%1!d!, %2!d!) and top-right corner "
        "(%3!d!, %4!d!): (Only the first 10 registers are "
        "listed)/IKORVA_KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_LIST", i1, i2, i3, i4);
}

MSG_POST* KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_NODE_NAME(const std::string& s1)
{
    return make_info(20370, "%1!s!/IKORVA_KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_NODE_NAME", s1.c_str());
}

// There is no space between the placeholder and "for", so a non-empty s1 must end with one. "again
// " gives "placement again for periphery-core transfers", and an empty string still reads
// correctly. The C2P start message and both finish messages share this rule.
MSG_POST* KORVA_P2C_START_INFO(const std::string& s1)
{
    return make_info(16237,
        "Starting register placement %1!s!for periphery-core transfers/IKORVA_KORVA_P2C_START_INFO", s1.c_str());
}

MSG_POST* KORVA_C2P_START_INFO(const std::string& s1)
{
    return make_info(16238,
        "Starting register placement %1!s!for core-periphery transfers/IKORVA_KORVA_C2P_START_INFO", s1.c_str());
}

// s1 should be the text that was given to the start message, so that the two lines can be matched
// in the log. s2 is the elapsed time.
MSG_POST* KORVA_P2C_FINISH_INFO(const std::string& s1, const std::string& s2)
{
    return make_info(16239,
        "Register placement %1!s!for periphery-core transfers ending: elapsed time is "
        "%2!s!/IKORVA_KORVA_P2C_FINISH_INFO", s1.c_str(), s2.c_str());
}

MSG_POST* KORVA_C2P_FINISH_INFO(const std::string& s1, const std::string& s2)
{
    return make_info(16246,
        "Register placement %1!s!for core-periphery transfers ending: elapsed time is "
        "%2!s!/IKORVA_KORVA_C2P_FINISH_INFO", s1.c_str(), s2.c_str());
}

// s1, i2 and s3 are printed with nothing between them, so any spacing has to come from the
// strings. An empty s1, 5, " of 8" and "in region A" give "Placed 5 of 8 core register(s) in
// region A".
MSG_POST* KORVA_P2C_RESULT_INFO(const std::string& s1, int i2, const std::string& s3, const std::string& s4)
{
    return make_info(16240,
        "Placed %1!s!%2!d!%3!s! core register(s) %4!s!/IKORVA_KORVA_P2C_RESULT_INFO",
        s1.c_str(), i2, s3.c_str(), s4.c_str());
}

// i1 is the number of registers placed and i2 the number considered. The three total messages
// exclude one another: placed only, placed and routed, or nothing done.
MSG_POST* KORVA_P2C_TOTAL_RESULT_PLACE_ONLY_INFO(int i1, int i2)
{
    return make_info(18268,
        "Placed (but not routed) %1!d! of %2!d! core "
        "register(s)/IKORVA_KORVA_P2C_TOTAL_RESULT_PLACE_ONLY_INFO", i1, i2);
}

MSG_POST* KORVA_P2C_TOTAL_RESULT_PLACE_ROUTE_INFO(int i1, int i2)
{
    return make_info(18269,
        "Placed and routed %1!d! of %2!d! core register(s)/IKORVA_KORVA_P2C_TOTAL_RESULT_PLACE_ROUTE_INFO", i1, i2);
}

MSG_POST* KORVA_P2C_TOTAL_NO_OPTIMIZATION_INFO()
{
    return make_info(18270, "No core registers were placed or routed/IKORVA_KORVA_P2C_TOTAL_NO_OPTIMIZATION_INFO");
}

// Gives one register as an example. It goes with the P2C and C2P warnings in W, which state how
// many registers failed but name none.
MSG_POST* KORVA_P2C_UNSUCCESSFUL_EXAMPLE_NODE(const std::string& s1)
{
    return make_info(16658, "Example Register Name: %1!s!/IKORVA_KORVA_P2C_UNSUCCESSFUL_EXAMPLE_NODE", s1.c_str());
}

MSG_POST* FITTER_PLEXA_RETIMER_END(const std::string& s1)
{
    return make_info(18821,
        "Fitter Plexa-Retimer operations ending: elapsed time is %1!s!/IKORVA_FITTER_PLEXA_RETIMER_END", s1.c_str());
}

MSG_POST* FITTER_ROUTE_FIXUP_END(const std::string& s1)
{
    return make_info(18822,
        "Fitter post-routing fixup operations ending: elapsed time is %1!s!/IKORVA_FITTER_ROUTE_FIXUP_END",
        s1.c_str());
}

// A heading without values. BBIC_PARTITION then supplies one line for each partition.
MSG_POST* BBIC_ENABLED_FOR_PARTITIONS()
{
    return make_info(19492,
        "Fast Preservation is enabled for the following partitions./IKORVA_BBIC_ENABLED_FOR_PARTITIONS");
}

MSG_POST* BBIC_PARTITION(const std::string& s1)
{
    return make_info(19493, "Partition: %1!s!/IKORVA_BBIC_PARTITION", s1.c_str());
}

MSG_POST* BBIC_SPLIT_FIT_NOT_ALLOWED()
{
    return make_info(20734,
        "Fast Preservation will not be enabled while performing an Incremental Optimization "
        "flow./IKORVA_BBIC_SPLIT_FIT_NOT_ALLOWED");
}

MSG_POST* BBIC_LEAP_FOLD_NOT_ALLOWED()
{
    return make_info(21911,
        "Fast Preservation will not be enabled while performing a Leap Fold "
        "compile./IKORVA_BBIC_LEAP_FOLD_NOT_ALLOWED");
}

// s1 completes "will" and s2 completes "because", so the caller passes sentence parts: "be
// committed" and "a setting requested them" give one full sentence. A bare yes or no would not
// read correctly.
MSG_POST* INTERMEDIATE_FIT_SNAPSHOT(const std::string& s1, const std::string& s2)
{
    return make_info(20273,
        "Intermediate fitter snapshots will %1!s! because %2!s! during "
        "compilation./IKORVA_INTERMEDIATE_FIT_SNAPSHOT", s1.c_str(), s2.c_str());
}

MSG_POST* FSV_ATOM_NAME(const std::string& s1)
{
    return make_info(184037, "Node \"%1!s!\"/IKORVA_FSV_ATOM_NAME", s1.c_str());
}

// The text refers to the previous error message, so this must be posted directly after the error
// it belongs to. Another error in between would send the user to the wrong blocks.
MSG_POST* FSV_LOCATE_DSP_BLOCKS_IN_PMR(const std::string& s1)
{
    return make_info(18797,
        "Use the context menu (right click) on the previous error message to locate the DSP block locations "
        "contained in Perimark region \"%1!s!\" in Tilescope./IKORVA_FSV_LOCATE_DSP_BLOCKS_IN_PMR", s1.c_str());
}

// i1 counts the nodes left out, not the total. If 25 nodes are affected and 10 were listed with
// FSV_ATOM_NAME, the value to pass is 15.
MSG_POST* FSV_ATOM_NAMES_OMITTED(int i1)
{
    return make_info(18798,
        "And %1!d! more similar nodes (full list omitted for brevity)/IKORVA_FSV_ATOM_NAMES_OMITTED", i1);
}

} // namespace I

namespace W {

// Warnings take a level between the id and the text. This is the only one that uses LEVEL_0.
MSG_POST* FSV_MISSING_TIMING_INFO()
{
    return make_warning(11169, LEVEL_0,
        "PLL compensation delay chain reconfiguration operation is skipped - no timing information is "
        "available/WKORVA_FSV_MISSING_TIMING_INFO");
}

// %1!s! appears twice, so the three values fill four places. s1 is the node whose assignment is
// ignored, s2 the node that shares the delay chain and s3 the pin that feeds both.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_CONFLICT(const std::string& s1, const std::string& s2, const std::string& s3)
{
    return make_warning(16142, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment on node %1!s! because node "
        "%1!s! and node %2!s! are fed by the same delay chain from input or bidirectional pin %3!s! but have "
        "different assignment values/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_CONFLICT",
        s1.c_str(), s2.c_str(), s3.c_str());
}

// i2 is the requested value, i3 the one used instead, and i4 and i5 the valid range. A request for
// 20 with a range of 0 to 15 might be passed as 20, 15, 0, 15. Here a value was changed, and the
// level is LEVEL_KEPT; the neighbouring PAD_TO_CORE messages about ignored assignments use
// LEVEL_1.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_BAD_VALUE(const std::string& s1, int i2, int i3, int i4, int i5)
{
    return make_warning(16143, LEVEL_KEPT,
        "Changed Input Delay from Pin to Internal Cells option assignment on pin %1!s! from %2!d! to %3!d! "
        "-- valid range is from %4!d! to %5!d!/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_BAD_VALUE",
        s1.c_str(), i2, i3, i4, i5);
}

// Settings in this group are unsigned and printed with !u!. The type in the placeholder has to
// match the parameter, because the value is formatted according to the text.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_INPUT_REG(const std::string& s1, unsigned int u2)
{
    return make_warning(16144, LEVEL_1,
        "Too many Input Delay from Pin to Internal Cells logic option assignments to input pin %1!s! and its "
        "fan-outs because pin uses input register -- honoring only one assignment (setting = "
        "%2!u!)/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_INPUT_REG", s1.c_str(), u2);
}

// The numbers in the placeholders decide the match, not their order in the sentence: %2 appears
// before %1 here. u2 is the ignored setting of the pin and u3 the setting its fan-outs already
// have.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM(const std::string& s1, unsigned int u2, unsigned int u3)
{
    return make_warning(16145, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment (setting = %2!u!) to input "
        "or bidirectional pin %1!s! because all of its fan-outs already have assignments of a different "
        "delay value (setting = %3!u!)/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM", s1.c_str(), u2, u3);
}

// Used when some fan-outs are reached through global or regional clocks. No single conflicting
// setting covers that case, so unlike the message above it prints only the ignored one.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM2(const std::string& s1, unsigned int u2)
{
    return make_warning(16146, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells option assignment (setting = %2!u!) to input or "
        "bidirectional pin %1!s! -- all fan-out already have assignments of a different delay value or are "
        "fed by the pin through global or regional clocks/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM2",
        s1.c_str(), u2);
}

MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_DQS(const std::string& s1)
{
    return make_warning(16147, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment to input or bidirectional "
        "pin %1!s! because pin is a DQS I/O pin/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_DQS", s1.c_str());
}

MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_RX(const std::string& s1, const std::string& s2)
{
    return make_warning(16148, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment to input or bidirectional "
        "pin %1!s! because pin fans out to SERDES receiver %2!s!/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_RX",
        s1.c_str(), s2.c_str());
}

MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_PLL(const std::string& s1, const std::string& s2)
{
    return make_warning(16149, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment on input or bidirectional "
        "pin %1!s! because pin fans out to PLL %2!s!/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_PLL",
        s1.c_str(), s2.c_str());
}

MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_VREF(const std::string& s1, const std::string& s2)
{
    return make_warning(16150, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment to input or bidirectional "
        "pin %1!s! because pin assigned to VREF pad %2!s!/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_VREF",
        s1.c_str(), s2.c_str());
}

// i2 is the number of assignments honoured and u3 the setting that is dropped. Several dropped
// settings need several messages, because the text has room for one.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED(const std::string& s1, int i2, unsigned int u3)
{
    return make_warning(16151, LEVEL_1,
        "Too many Input Delay from Pin to Internal Cells logic option assignments to input pin %1!s! and its "
        "fan-outs -- honoring only %2!d! assignment(s) (ignored setting = "
        "%3!u!)/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED", s1.c_str(), i2, u3);
}

MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK(const std::string& s1, const std::string& s2)
{
    return make_warning(16152, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment to input or bidirectional "
        "pin %1!s! because pin is assigned to global clock %2!s!/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK",
        s1.c_str(), s2.c_str());
}

// Narrower than the GCLK message above: besides being on a global clock, the pin has no non-global
// destination left to which the delay could apply.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK_NO_GL_DEST(const std::string& s1, const std::string& s2)
{
    return make_warning(16153, LEVEL_1,
        "Ignored Decrease Input Delay to Internal Cells logic option assignment to input or bidirectional "
        "pin \"%1!s!\" because pin is assigned to global clock \"%2!s!\" and has no non-global "
        "destinations/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK_NO_GL_DEST", s1.c_str(), s2.c_str());
}

// s1 is the source pin and s2 the destination cell. u3 is the last argument but the first value
// printed, since %3 opens the sentence's bracket.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_ON_GLOBAL_DESTINATION(const std::string& s1, const std::string& s2,
                                                                      unsigned int u3)
{
    return make_warning(16154, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment (setting = %3!u!) from input "
        "or bidirectional pin %1!s! to destination logic cell %2!s! because it is a global "
        "destination/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_ON_GLOBAL_DESTINATION", s1.c_str(), s2.c_str(), u3);
}

// Takes the same arguments as the global destination message but gives another reason: the path to
// the cell passes through no delay chain, so there is nothing to set.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_UNCONNECTED(const std::string& s1, const std::string& s2,
                                                            unsigned int u3)
{
    return make_warning(16155, LEVEL_1,
        "Ignored Input Delay from Pin to Internal Cells logic option assignment (setting = %3!u!) from input "
        "or bidirectional pin %1!s! to destination logic cell %2!s! because the routing path does not go "
        "through a delay chain/WKORVA_KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_UNCONNECTED", s1.c_str(), s2.c_str(), u3);
}

// The replacement printed is whatever i4 holds. The zero in the function's name is not enforced
// here, so the caller must pass the value it really applied.
MSG_POST* KORVA_DELAY_CHAIN_NOT_USED_SET_TO_ZERO(const std::string& s1, int i2, const std::string& s3, int i4)
{
    return make_warning(16157, LEVEL_KEPT,
        "Can't set option %1!s! to %2!d! -- option is not used in pin %3!s! -- changed to "
        "%4!d!/WKORVA_KORVA_DELAY_CHAIN_NOT_USED_SET_TO_ZERO", s1.c_str(), i2, s3.c_str(), i4);
}

// The warning form of KORVA_INVALID_DELAY_CHAIN_VALUE: the first five values are the same, and i6
// adds the default that replaced the rejected setting. Use the error form when no default was
// applied.
MSG_POST* KORVA_CHANGED_INVALID_DELAY_CHAIN_VALUE_TO_DEFAULT(const std::string& s1, const std::string& s2, int i3,
                                                             int i4, int i5, int i6)
{
    return make_warning(16159, LEVEL_KEPT,
        "Can't set option %1!s! on pin %2!s! to %3!d! -- legal setting range is from %4!d! to %5!d! -- "
        "changed to the default %6!d!/WKORVA_KORVA_CHANGED_INVALID_DELAY_CHAIN_VALUE_TO_DEFAULT",
        s1.c_str(), s2.c_str(), i3, i4, i5, i6);
}

MSG_POST* KORVA_AUTO_DELAY_CHAIN_FIND_CONFLICT_REQUIREMENTS_ON_PLL_COMPENSATED_PIN(const std::string& s1)
{
    return make_warning(16161, LEVEL_KEPT,
        "The I/O pin %1!s! cannot meet the timing constraints due to conflicting requirements. The I/O pin "
        "is a PLL compensated I/O, but the setup/hold requirements are in conflict with the source PLL "
        "mode(source synchronous or "
        "ZDB)./WKORVA_KORVA_AUTO_DELAY_CHAIN_FIND_CONFLICT_REQUIREMENTS_ON_PLL_COMPENSATED_PIN", s1.c_str());
}

// i2 is the pin's fan-out count and i3 the threshold. The text says the count is larger, so it
// fits 150 against 100 but not 100 against 100.
MSG_POST* KORVA_AUTO_DELAY_CHAIN_DISABLE_HIGH_INPUT_PIN_OPTIMIZATION(const std::string& s1, int i2, int i3)
{
    return make_warning(16165, LEVEL_KEPT,
        "Input pin %1!s! has too many fanouts (number of fanouts is %2!d! which is larger than the threshold "
        "value of %3!d!) -- the delay chains of the input pin will not be "
        "optimized/WKORVA_KORVA_AUTO_DELAY_CHAIN_DISABLE_HIGH_INPUT_PIN_OPTIMIZATION", s1.c_str(), i2, i3);
}

MSG_POST* KORVA_P2C_WRONG_CORE_REGISTER(const std::string& s1)
{
    return make_warning(16245, LEVEL_KEPT,
        "Illegal constraints of performing periphery to core register paths optimization on register "
        "%1!s!./WKORVA_KORVA_P2C_WRONG_CORE_REGISTER", s1.c_str());
}

// i1 of i2 registers failed, while i4 counts connections and may differ from both. s3 follows
// "constrained" and is itself followed by a full stop, so it should carry no punctuation at its
// end.
MSG_POST* KORVA_P2C_UNSUCCESSFUL(int i1, int i2, const std::string& s3, int i4)
{
    return make_warning(16656, LEVEL_KEPT,
        "Could not find solution for %1!d! of %2!d! core registers(s) constrained %3!s!. Placement and "
        "routing for these %4!d! connection(s) were not committed -- please relax the "
        "constraint./WKORVA_KORVA_P2C_UNSUCCESSFUL", i1, i2, s3.c_str(), i4);
}

// Takes the same arguments as the P2C warning above. The text names no direction itself, so the
// id, the tag and the wording of s3 are what tell the two apart.
MSG_POST* KORVA_C2P_UNSUCCESSFUL(int i1, int i2, const std::string& s3, int i4)
{
    return make_warning(16657, LEVEL_KEPT,
        "Could not find solution for %1!d! of %2!d! core register(s) constrained %3!s!. Placement and "
        "routing for these %4!d! connection(s) were not committed -- please relax the "
        "constraint./WKORVA_KORVA_C2P_UNSUCCESSFUL", i1, i2, s3.c_str(), i4);
}

MSG_POST* DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF()
{
    return make_warning(18276, LEVEL_KEPT,
        "The fitter will not perform Plexa Aware Register Chain Optimization because hold timing "
        "optimization has been disabled./WKORVA_DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF");
}

// The optimization can be skipped for two separate reasons, each with its own id: the retimer
// being off, as here, or hold optimization being off, as above.
MSG_POST* DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF()
{
    return make_warning(18881, LEVEL_KEPT,
        "The fitter will not perform Plexa Aware Register Chain Optimization because the Plexa Retimer has "
        "been disabled and optimization depends on that feature./WKORVA_DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF");
}

MSG_POST* KORVA_PLEXA_RETIMER_NOT_ENABLED()
{
    return make_warning(19256, LEVEL_KEPT,
        "Fitter Plexa-Retiming optimizations are disabled.  Check the 'Optimize Timing' setting to ensure "
        "retiming optimizations and analysis are permitted, and re-run the Orvane Fitter to fully take "
        "advantage of the Varlume architecture./WKORVA_KORVA_PLEXA_RETIMER_NOT_ENABLED");
}

MSG_POST* KORVA_LEAPFOLD_NOT_ENABLED()
{
    return make_warning(19257, LEVEL_KEPT,
        "Leap Fold Timing Closure Recommendations analysis is disabled.  Check the 'Optimize Timing' setting "
        "to ensure retiming optimizations and analysis are permitted, and re-run the Orvane Fitter to fully "
        "take advantage of the Varlume architecture./WKORVA_KORVA_LEAPFOLD_NOT_ENABLED");
}

// The setting is written out in the text, so the wording has to follow if the setting is renamed.
// The same name appears in the Finalize variant below.
MSG_POST* KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_RETIME()
{
    return make_warning(18967, LEVEL_KEPT,
        "Cannot run Fitter Retime stage with Leap Fold Emulate INI "
        "(rtm_enable_leap_fold_emulate=on)/WKORVA_KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_RETIME");
}

MSG_POST* KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE()
{
    return make_warning(18968, LEVEL_KEPT,
        "Cannot run Fitter Finalize stage with Leap Fold Emulate INI "
        "(rtm_enable_leap_fold_emulate=on)/WKORVA_KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE");
}

MSG_POST* BBIC_UNSUPPORTED_FAMILY_WARNING(const std::string& s1)
{
    return make_warning(20800, LEVEL_KEPT,
        "Fast Preservation will not be enabled for %1!s! device "
        "family./WKORVA_BBIC_UNSUPPORTED_FAMILY_WARNING", s1.c_str());
}

// This and the next warning mark opposite limits: the top-level partition has to be preserved, yet
// not every partition may be.
MSG_POST* BBIC_DISABLED_TOP_PARTITION_NOT_PRESERVED()
{
    return make_warning(21645, LEVEL_KEPT,
        "Fast Preservation was not enabled. Fast preservation can only be enabled in Partial Reconfiguration "
        "and Reserved Core flows, and only when the top-level partition is "
        "preserved./WKORVA_BBIC_DISABLED_TOP_PARTITION_NOT_PRESERVED");
}

MSG_POST* BBIC_DISABLED_ALL_PARTITIONS_PRESERVED()
{
    return make_warning(21646, LEVEL_KEPT,
        "Fast Preservation cannot be enabled if all partitions are "
        "preserved./WKORVA_BBIC_DISABLED_ALL_PARTITIONS_PRESERVED");
}

// A warning, although the other DSP chain messages are errors: the text reports constraints spread
// over several regions and does not say that placement failed.
MSG_POST* FSV_MAC_CHAIN_SPANS_MULTIPLE_PMR(int i1)
{
    return make_warning(18729, LEVEL_KEPT,
        "The following DSP nodes form a chain of length %1!d!, however these DSP blocks are constrained to "
        "more than one Perimark region./WKORVA_FSV_MAC_CHAIN_SPANS_MULTIPLE_PMR", i1);
}

// i1 and i2 are the setup and hold defaults now in use, not the arguments that were rejected. Both
// are printed even if only one argument had the wrong type.
MSG_POST* KORVA_REMOVEWIRELUT_ECO_TCL_ARG_TYPE_FAILED(int i1, int i2)
{
    return make_warning(21756, LEVEL_KEPT,
        "Illegal argument type for setup guardband or hold guardband. The Fitter is using the default value "
        "for setup guardband (%1!d!) and hold guardband "
        "(%2!d!)./WKORVA_KORVA_REMOVEWIRELUT_ECO_TCL_ARG_TYPE_FAILED", i1, i2);
}

} // namespace W

} // namespace MSG_KORVA

#pragma once
// The message table of the flow library: one constructor per message id,
// grouped by severity. A constructor returns a new message that the caller
// posts and deletes (msg_post does both). Information and warning
// constructors return a do-nothing message when the host's message index
// suppresses their id; error constructors always build the message.
//
// Arguments are numbered as the parameters: s a string, i an int, u an
// unsigned int.
#include <cstdint>
#include <string>
#include "msg_base.h"
#include "msg_table.h"

namespace MSG_KORVA {

namespace E {
MSG_POST* FAIL();
MSG_POST* IWAP_FIT_FAILED();
// The string parameters also accept a char pointer, and building a std::string from a null pointer
// is undefined behaviour. A name that may be null has to be tested before the call.
MSG_POST* KORVA_COEF_SEL_CLK_MISMATCH(const std::string& s1);
MSG_POST* KORVA_ILLEGAL_DSP_ATOM(const std::string& s1);
MSG_POST* KORVA_DELAY_CHAIN_NOT_USED(const std::string& s1, int i2, const std::string& s3);
// The three trailing ints share one type, so the compiler accepts them in any order. The order has
// to match the places the message text gives them.
MSG_POST* KORVA_INVALID_DELAY_CHAIN_VALUE(const std::string& s1, const std::string& s2, int i3, int i4, int i5);
MSG_POST* KORVA_PIN_DRIVES_TOO_MANY_RX_SERDES(const std::string& s1, int i2);
// Takes no arguments. The numbers and node names on the same subject have constructors of their
// own in namespace I, and those can be suppressed while this error is still built.
MSG_POST* KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT();
MSG_POST* KORVA_P2C_WRONG_MAX_WIRE_VALUE(int i1, int i2);
MSG_POST* KORVA_P2C_WRONG_MAX_DELAY_VALUE(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_ILLEGAL_RAW_IOPLL(const std::string& s1);
MSG_POST* KORVA_PLEXA_RETIMER_UNSUPPORTED_DEVICE(const std::string& s1);
MSG_POST* KORVA_PLEXA_LEAPFOLD_UNSUPPORTED_DEVICE(const std::string& s1);
MSG_POST* KORVA_PLEXA_RETIMER_FAILED_RETMING_PREPERATION();
MSG_POST* KORVA_APL_NOT_ENABLED();
MSG_POST* CANNOT_DEPOP_TEPI_DUE_TO_GLOBAL(const std::string& s1, const std::string& s2);
MSG_POST* FORCED_PLEXA_REGISTER_HAS_C2P_AND_P2C_CONSTRAINT(const std::string& s1);
MSG_POST* FORCED_PLEXA_REGISTER_HAS_LOCATION_ASSIGNMENT(const std::string& s1, const std::string& s2);
MSG_POST* BBIC_WRITE_INTERMEDIATE_SNAPSHOT_NOT_ALLOWED(const std::string& s1);
MSG_POST* FSV_MAC_TOO_MANY_MAC_BLOCKS(int i1, int i2);
MSG_POST* FSV_MAC_COULD_NOT_PLACE_MACS(int i1);
// A separate id from KORVA_ILLEGAL_DSP_ATOM, with the same parameter list. Using one for the other
// compiles, but reports under the other id. The two COEF_SEL_CLK_MISMATCH errors form the same
// kind of pair.
MSG_POST* FSV_ILLEGAL_DSP_ATOM(const std::string& s1);
MSG_POST* FSV_COEF_SEL_CLK_MISMATCH(const std::string& s1);
MSG_POST* FSV_MAC_CHAIN_LENGTH_TOO_LONG(int i1, int i2);
MSG_POST* FSV_MAC_CHAIN_TOO_LONG_FOR_PMR(int i1, const std::string& s2, int i3);
MSG_POST* FSV_MAC_TOO_MANY_DSPS_IN_PMR(int i1, const std::string& s2, int i3);
MSG_POST* KORVA_VR_ECO_TCL_EVALUATION_FAILED();
} // namespace E

namespace I {
// Arguments are evaluated before the constructor can find its id suppressed, so costly strings are
// built either way. The do-nothing message is still a new object that has to be deleted.
MSG_POST* FITTER_PREPARATION_END(const std::string& s1);
MSG_POST* FITTER_ROUTING_END(const std::string& s1);
MSG_POST* FITTER_POST_OPERATION_END(const std::string& s1);
MSG_POST* IO_SMART_RECOMPILE_ASSIGNMENTS();
MSG_POST* IO_SMART_RECOMPILE_SINGLE_ASSIGNMENT(const std::string& s1);
MSG_POST* FITCC_ECO_SKIP_TRZ_ON();
MSG_POST* KORVA_AUTO_DELAY_CHAIN_CANT_OPTIMIZE_IO_TIMING_ON_PLL_COMPENSATED_PIN(const std::string& s1);
MSG_POST* KORVA_PACKAGE_SKEW_COMPENSATION_SWITCH_SETTING(const std::string& s1, int i2, int i3,
                                                         const std::string& s4);
MSG_POST* KORVA_PACKAGE_SKEW_COMPENSATION();
MSG_POST* KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_LIST(int i1, int i2, int i3, int i4);
MSG_POST* KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_NODE_NAME(const std::string& s1);
// The P2C and C2P forms of the start and finish messages have identical parameters, so only the
// name chosen at the call keeps the two directions apart.
MSG_POST* KORVA_P2C_START_INFO(const std::string& s1);
MSG_POST* KORVA_C2P_START_INFO(const std::string& s1);
MSG_POST* KORVA_P2C_FINISH_INFO(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_C2P_FINISH_INFO(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_P2C_RESULT_INFO(const std::string& s1, int i2, const std::string& s3, const std::string& s4);
MSG_POST* KORVA_P2C_TOTAL_RESULT_PLACE_ONLY_INFO(int i1, int i2);
MSG_POST* KORVA_P2C_TOTAL_RESULT_PLACE_ROUTE_INFO(int i1, int i2);
MSG_POST* KORVA_P2C_TOTAL_NO_OPTIMIZATION_INFO();
MSG_POST* KORVA_P2C_UNSUCCESSFUL_EXAMPLE_NODE(const std::string& s1);
MSG_POST* FITTER_PLEXA_RETIMER_END(const std::string& s1);
MSG_POST* FITTER_ROUTE_FIXUP_END(const std::string& s1);
MSG_POST* BBIC_ENABLED_FOR_PARTITIONS();
MSG_POST* BBIC_PARTITION(const std::string& s1);
MSG_POST* BBIC_SPLIT_FIT_NOT_ALLOWED();
MSG_POST* BBIC_LEAP_FOLD_NOT_ALLOWED();
MSG_POST* INTERMEDIATE_FIT_SNAPSHOT(const std::string& s1, const std::string& s2);
// Holds a single name, so a list of atoms takes one of these messages per atom.
// FSV_ATOM_NAMES_OMITTED takes only a number, which lets a caller cut a long list short.
MSG_POST* FSV_ATOM_NAME(const std::string& s1);
MSG_POST* FSV_LOCATE_DSP_BLOCKS_IN_PMR(const std::string& s1);
MSG_POST* FSV_ATOM_NAMES_OMITTED(int i1);
} // namespace I

namespace W {
MSG_POST* FSV_MISSING_TIMING_INFO();
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_CONFLICT(const std::string& s1, const std::string& s2, const std::string& s3);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_BAD_VALUE(const std::string& s1, int i2, int i3, int i4, int i5);
// An int passed for an unsigned parameter converts silently. With a 32-bit unsigned int, a -1 used
// as "none" would arrive as 4294967295, so such markers need handling before the call.
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_INPUT_REG(const std::string& s1, unsigned int u2);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM(const std::string& s1, unsigned int u2, unsigned int u3);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM2(const std::string& s1, unsigned int u2);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_DQS(const std::string& s1);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_RX(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_PLL(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_VREF(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED(const std::string& s1, int i2, unsigned int u3);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK_NO_GL_DEST(const std::string& s1, const std::string& s2);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_ON_GLOBAL_DESTINATION(const std::string& s1, const std::string& s2,
                                                                      unsigned int u3);
MSG_POST* KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_UNCONNECTED(const std::string& s1, const std::string& s2,
                                                            unsigned int u3);
// Close to the error KORVA_DELAY_CHAIN_NOT_USED but with a fourth argument, i4. Unlike that error,
// this warning can be suppressed.
MSG_POST* KORVA_DELAY_CHAIN_NOT_USED_SET_TO_ZERO(const std::string& s1, int i2, const std::string& s3, int i4);
// Takes the five arguments of the error KORVA_INVALID_DELAY_CHAIN_VALUE in the same type order,
// then one more int, i6.
MSG_POST* KORVA_CHANGED_INVALID_DELAY_CHAIN_VALUE_TO_DEFAULT(const std::string& s1, const std::string& s2, int i3,
                                                             int i4, int i5, int i6);
MSG_POST* KORVA_AUTO_DELAY_CHAIN_FIND_CONFLICT_REQUIREMENTS_ON_PLL_COMPENSATED_PIN(const std::string& s1);
MSG_POST* KORVA_AUTO_DELAY_CHAIN_DISABLE_HIGH_INPUT_PIN_OPTIMIZATION(const std::string& s1, int i2, int i3);
MSG_POST* KORVA_P2C_WRONG_CORE_REGISTER(const std::string& s1);
MSG_POST* KORVA_P2C_UNSUCCESSFUL(int i1, int i2, const std::string& s3, int i4);
MSG_POST* KORVA_C2P_UNSUCCESSFUL(int i1, int i2, const std::string& s3, int i4);
MSG_POST* DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF();
MSG_POST* DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF();
MSG_POST* KORVA_PLEXA_RETIMER_NOT_ENABLED();
MSG_POST* KORVA_LEAPFOLD_NOT_ENABLED();
MSG_POST* KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_RETIME();
MSG_POST* KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE();
MSG_POST* BBIC_UNSUPPORTED_FAMILY_WARNING(const std::string& s1);
MSG_POST* BBIC_DISABLED_TOP_PARTITION_NOT_PRESERVED();
MSG_POST* BBIC_DISABLED_ALL_PARTITIONS_PRESERVED();
MSG_POST* FSV_MAC_CHAIN_SPANS_MULTIPLE_PMR(int i1);
MSG_POST* KORVA_REMOVEWIRELUT_ECO_TCL_ARG_TYPE_FAILED(int i1, int i2);
} // namespace W

// A debug message of this library at the level (level 2 in the second
// form), printf-formatted.
using MSG_TABLE::DEBUG_MSG;

} // namespace MSG_KORVA

// The registered ids and their post types, in registration order.
constexpr int KORVA_MSG_COUNT = 90;
extern const uint32_t korva_msg_ids[KORVA_MSG_COUNT];
// Runs parallel to korva_msg_ids: entry i is the post type of id i, so an insertion in one array
// needs the same position in the other. Too many initializers fail to compile, but too few leave
// the last entries zero without an error.
extern const MSG_POST_TYPE korva_msg_id_types[KORVA_MSG_COUNT];

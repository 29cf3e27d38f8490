// The flow library's message table: every constructor builds its message
// with the right id, severity, level, key and filled placeholders; the
// registrar's arrays match the table; suppression gives do-nothing
// messages for information and warnings only.
#include <gtest/gtest.h>
#include "support/msg_table_test_support.h"
// The table has a constructor named FAIL; the test uses GTEST_FAIL.
#undef FAIL

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "h/korva_msgs.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using namespace TEST::MSG_ARG;
using ROW = TEST::MSG_TABLE_ROW;
// Checks the KORVA messages against a hand-written table with one row per constructor. Shared
// helpers walk the table to build the messages, compare them with the registrar's arrays and try
// them under suppression; the remaining tests post chosen messages and compare the finished text,
// and cover debug output and assertions. The expected numbers are written out apart from the
// table, so adding a message means a new row, a new entry in the registrar list and new totals: 90
// in all, made up of 27 errors, 30 informations and 33 warnings. KEPT marks the rows that expect
// no severity level of their own.
constexpr int KEPT = TEST::MSG_LEVEL_KEPT;

// Built on the first call and kept for the rest of the program, so references to its rows stay
// valid. A row stores a function, not a message, which lets a check build the message when it
// needs it, for instance after suppression has been switched on.
const std::vector<ROW>& table()
{
    // A row gives name, id, severity letter, level, argument kinds and the call. The kinds have
    // one letter per argument: s for a string, d for a signed and u for an unsigned integer. The
    // sample arguments are numbered by position, so "sds" goes with S1, I2, S3. The rows stand in
    // three blocks, errors, informations, warnings. A level other than KEPT appears on warnings
    // alone: 0 for FSV_MISSING_TIMING_INFO and 1 for most of the pad-to-core delay chain rows.
    static const std::vector<ROW> rows = {
        {"FAIL", 11164, 'E', KEPT, "", [] { return MSG_KORVA::E::FAIL(); }},
        {"IWAP_FIT_FAILED", 11166, 'E', KEPT, "", [] { return MSG_KORVA::E::IWAP_FIT_FAILED(); }},
        {"KORVA_COEF_SEL_CLK_MISMATCH", 12474, 'E', KEPT, "s",
         [] { return MSG_KORVA::E::KORVA_COEF_SEL_CLK_MISMATCH(S1); }},
        {"KORVA_ILLEGAL_DSP_ATOM", 12475, 'E', KEPT, "s", [] { return MSG_KORVA::E::KORVA_ILLEGAL_DSP_ATOM(S1); }},
        {"KORVA_DELAY_CHAIN_NOT_USED", 16156, 'E', KEPT, "sds",
         [] { return MSG_KORVA::E::KORVA_DELAY_CHAIN_NOT_USED(S1, I2, S3); }},
        {"KORVA_INVALID_DELAY_CHAIN_VALUE", 16158, 'E', KEPT, "ssddd",
         [] { return MSG_KORVA::E::KORVA_INVALID_DELAY_CHAIN_VALUE(S1, S2, I3, I4, I5); }},
        {"KORVA_PIN_DRIVES_TOO_MANY_RX_SERDES", 16162, 'E', KEPT, "sd",
         [] { return MSG_KORVA::E::KORVA_PIN_DRIVES_TOO_MANY_RX_SERDES(S1, I2); }},
        {"KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT", 20368, 'E', KEPT, "",
         [] { return MSG_KORVA::E::KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT(); }},
        {"KORVA_P2C_WRONG_MAX_WIRE_VALUE", 16199, 'E', KEPT, "dd",
         [] { return MSG_KORVA::E::KORVA_P2C_WRONG_MAX_WIRE_VALUE(I1, I2); }},
        {"KORVA_P2C_WRONG_MAX_DELAY_VALUE", 16293, 'E', KEPT, "ss",
         [] { return MSG_KORVA::E::KORVA_P2C_WRONG_MAX_DELAY_VALUE(S1, S2); }},
        {"KORVA_ILLEGAL_RAW_IOPLL", 18327, 'E', KEPT, "s", [] { return MSG_KORVA::E::KORVA_ILLEGAL_RAW_IOPLL(S1); }},
        {"KORVA_PLEXA_RETIMER_UNSUPPORTED_DEVICE", 18419, 'E', KEPT, "s",
         [] { return MSG_KORVA::E::KORVA_PLEXA_RETIMER_UNSUPPORTED_DEVICE(S1); }},
        {"KORVA_PLEXA_LEAPFOLD_UNSUPPORTED_DEVICE", 18774, 'E', KEPT, "s",
         [] { return MSG_KORVA::E::KORVA_PLEXA_LEAPFOLD_UNSUPPORTED_DEVICE(S1); }},
        {"KORVA_PLEXA_RETIMER_FAILED_RETMING_PREPERATION", 18561, 'E', KEPT, "",
         [] { return MSG_KORVA::E::KORVA_PLEXA_RETIMER_FAILED_RETMING_PREPERATION(); }},
        {"KORVA_APL_NOT_ENABLED", 18864, 'E', KEPT, "", [] { return MSG_KORVA::E::KORVA_APL_NOT_ENABLED(); }},
        {"CANNOT_DEPOP_TEPI_DUE_TO_GLOBAL", 19306, 'E', KEPT, "ss",
         [] { return MSG_KORVA::E::CANNOT_DEPOP_TEPI_DUE_TO_GLOBAL(S1, S2); }},
        {"FORCED_PLEXA_REGISTER_HAS_C2P_AND_P2C_CONSTRAINT", 20777, 'E', KEPT, "s",
         [] { return MSG_KORVA::E::FORCED_PLEXA_REGISTER_HAS_C2P_AND_P2C_CONSTRAINT(S1); }},
        {"FORCED_PLEXA_REGISTER_HAS_LOCATION_ASSIGNMENT", 20776, 'E', KEPT, "ss",
         [] { return MSG_KORVA::E::FORCED_PLEXA_REGISTER_HAS_LOCATION_ASSIGNMENT(S1, S2); }},
        {"BBIC_WRITE_INTERMEDIATE_SNAPSHOT_NOT_ALLOWED", 20572, 'E', KEPT, "s",
         [] { return MSG_KORVA::E::BBIC_WRITE_INTERMEDIATE_SNAPSHOT_NOT_ALLOWED(S1); }},
        {"FSV_MAC_TOO_MANY_MAC_BLOCKS", 184035, 'E', KEPT, "dd",
         [] { return MSG_KORVA::E::FSV_MAC_TOO_MANY_MAC_BLOCKS(I1, I2); }},
        {"FSV_MAC_COULD_NOT_PLACE_MACS", 184036, 'E', KEPT, "d",
         [] { return MSG_KORVA::E::FSV_MAC_COULD_NOT_PLACE_MACS(I1); }},
        {"FSV_ILLEGAL_DSP_ATOM", 184038, 'E', KEPT, "s", [] { return MSG_KORVA::E::FSV_ILLEGAL_DSP_ATOM(S1); }},
        {"FSV_COEF_SEL_CLK_MISMATCH", 184060, 'E', KEPT, "s",
         [] { return MSG_KORVA::E::FSV_COEF_SEL_CLK_MISMATCH(S1); }},
        {"FSV_MAC_CHAIN_LENGTH_TOO_LONG", 14704, 'E', KEPT, "dd",
         [] { return MSG_KORVA::E::FSV_MAC_CHAIN_LENGTH_TOO_LONG(I1, I2); }},
        {"FSV_MAC_CHAIN_TOO_LONG_FOR_PMR", 18728, 'E', KEPT, "dsd",
         [] { return MSG_KORVA::E::FSV_MAC_CHAIN_TOO_LONG_FOR_PMR(I1, S2, I3); }},
        {"FSV_MAC_TOO_MANY_DSPS_IN_PMR", 18730, 'E', KEPT, "dsd",
         [] { return MSG_KORVA::E::FSV_MAC_TOO_MANY_DSPS_IN_PMR(I1, S2, I3); }},
        {"KORVA_VR_ECO_TCL_EVALUATION_FAILED", 20483, 'E', KEPT, "",
         [] { return MSG_KORVA::E::KORVA_VR_ECO_TCL_EVALUATION_FAILED(); }},
        {"FITTER_PREPARATION_END", 11165, 'I', KEPT, "s", [] { return MSG_KORVA::I::FITTER_PREPARATION_END(S1); }},
        {"FITTER_ROUTING_END", 16607, 'I', KEPT, "s", [] { return MSG_KORVA::I::FITTER_ROUTING_END(S1); }},
        {"FITTER_POST_OPERATION_END", 16557, 'I', KEPT, "s",
         [] { return MSG_KORVA::I::FITTER_POST_OPERATION_END(S1); }},
        {"IO_SMART_RECOMPILE_ASSIGNMENTS", 11167, 'I', KEPT, "",
         [] { return MSG_KORVA::I::IO_SMART_RECOMPILE_ASSIGNMENTS(); }},
        {"IO_SMART_RECOMPILE_SINGLE_ASSIGNMENT", 11168, 'I', KEPT, "s",
         [] { return MSG_KORVA::I::IO_SMART_RECOMPILE_SINGLE_ASSIGNMENT(S1); }},
        {"FITCC_ECO_SKIP_TRZ_ON", 11877, 'I', KEPT, "", [] { return MSG_KORVA::I::FITCC_ECO_SKIP_TRZ_ON(); }},
        {"KORVA_AUTO_DELAY_CHAIN_CANT_OPTIMIZE_IO_TIMING_ON_PLL_COMPENSATED_PIN", 16160, 'I', KEPT, "s",
         [] { return MSG_KORVA::I::KORVA_AUTO_DELAY_CHAIN_CANT_OPTIMIZE_IO_TIMING_ON_PLL_COMPENSATED_PIN(S1); }},
        {"KORVA_PACKAGE_SKEW_COMPENSATION_SWITCH_SETTING", 16163, 'I', KEPT, "sdds",
         [] { return MSG_KORVA::I::KORVA_PACKAGE_SKEW_COMPENSATION_SWITCH_SETTING(S1, I2, I3, S4); }},
        {"KORVA_PACKAGE_SKEW_COMPENSATION", 16164, 'I', KEPT, "",
         [] { return MSG_KORVA::I::KORVA_PACKAGE_SKEW_COMPENSATION(); }},
        {"KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_LIST", 20369, 'I', KEPT, "dddd",
         [] { return MSG_KORVA::I::KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_LIST(I1, I2, I3, I4); }},
        {"KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_NODE_NAME", 20370, 'I', KEPT, "s",
         [] { return MSG_KORVA::I::KORVA_P2C_C2P_TEPI_INVALID_REGION_CONSTRAINT_NODE_NAME(S1); }},
        {"KORVA_P2C_START_INFO", 16237, 'I', KEPT, "s", [] { return MSG_KORVA::I::KORVA_P2C_START_INFO(S1); }},
        {"KORVA_C2P_START_INFO", 16238, 'I', KEPT, "s", [] { return MSG_KORVA::I::KORVA_C2P_START_INFO(S1); }},
        {"KORVA_P2C_FINISH_INFO", 16239, 'I', KEPT, "ss", [] { return MSG_KORVA::I::KORVA_P2C_FINISH_INFO(S1, S2); }},
        {"KORVA_C2P_FINISH_INFO", 16246, 'I', KEPT, "ss", [] { return MSG_KORVA::I::KORVA_C2P_FINISH_INFO(S1, S2); }},
        {"KORVA_P2C_RESULT_INFO", 16240, 'I', KEPT, "sdss",
         [] { return MSG_KORVA::I::KORVA_P2C_RESULT_INFO(S1, I2, S3, S4); }},
        {"KORVA_P2C_TOTAL_RESULT_PLACE_ONLY_INFO", 18268, 'I', KEPT, "dd",
         [] { return MSG_KORVA::I::KORVA_P2C_TOTAL_RESULT_PLACE_ONLY_INFO(I1, I2); }},
        {"KORVA_P2C_TOTAL_RESULT_PLACE_ROUTE_INFO", 18269, 'I', KEPT, "dd",
         [] { return MSG_KORVA::I::KORVA_P2C_TOTAL_RESULT_PLACE_ROUTE_INFO(I1, I2); }},
        {"KORVA_P2C_TOTAL_NO_OPTIMIZATION_INFO", 18270, 'I', KEPT, "",
         [] { return MSG_KORVA::I::KORVA_P2C_TOTAL_NO_OPTIMIZATION_INFO(); }},
        {"KORVA_P2C_UNSUCCESSFUL_EXAMPLE_NODE", 16658, 'I', KEPT, "s",
         [] { return MSG_KORVA::I::KORVA_P2C_UNSUCCESSFUL_EXAMPLE_NODE(S1); }},
        {"FITTER_PLEXA_RETIMER_END", 18821, 'I', KEPT, "s", [] { return MSG_KORVA::I::FITTER_PLEXA_RETIMER_END(S1); }},
        {"FITTER_ROUTE_FIXUP_END", 18822, 'I', KEPT, "s", [] { return MSG_KORVA::I::FITTER_ROUTE_FIXUP_END(S1); }},
        {"BBIC_ENABLED_FOR_PARTITIONS", 19492, 'I', KEPT, "",
         [] { return MSG_KORVA::I::BBIC_ENABLED_FOR_PARTITIONS(); }},
        {"BBIC_PARTITION", 19493, 'I', KEPT, "s", [] { return MSG_KORVA::I::BBIC_PARTITION(S1); }},
        {"BBIC_SPLIT_FIT_NOT_ALLOWED", 20734, 'I', KEPT, "", [] { return MSG_KORVA::I::BBIC_SPLIT_FIT_NOT_ALLOWED(); }},
        {"BBIC_LEAP_FOLD_NOT_ALLOWED", 21911, 'I', KEPT, "", [] { return MSG_KORVA::I::BBIC_LEAP_FOLD_NOT_ALLOWED(); }},
        {"INTERMEDIATE_FIT_SNAPSHOT", 20273, 'I', KEPT, "ss",
         [] { return MSG_KORVA::I::INTERMEDIATE_FIT_SNAPSHOT(S1, S2); }},
        {"FSV_ATOM_NAME", 184037, 'I', KEPT, "s", [] { return MSG_KORVA::I::FSV_ATOM_NAME(S1); }},
        {"FSV_LOCATE_DSP_BLOCKS_IN_PMR", 18797, 'I', KEPT, "s",
         [] { return MSG_KORVA::I::FSV_LOCATE_DSP_BLOCKS_IN_PMR(S1); }},
        {"FSV_ATOM_NAMES_OMITTED", 18798, 'I', KEPT, "d", [] { return MSG_KORVA::I::FSV_ATOM_NAMES_OMITTED(I1); }},
        {"FSV_MISSING_TIMING_INFO", 11169, 'W', 0, "", [] { return MSG_KORVA::W::FSV_MISSING_TIMING_INFO(); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_CONFLICT", 16142, 'W', 1, "sss",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_CONFLICT(S1, S2, S3); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_BAD_VALUE", 16143, 'W', KEPT, "sdddd",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_BAD_VALUE(S1, I2, I3, I4, I5); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_INPUT_REG", 16144, 'W', 1, "su",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_INPUT_REG(S1, U2); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM", 16145, 'W', 1, "suu",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM(S1, U2, U3); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM2", 16146, 'W', 1, "su",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM2(S1, U2); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_DQS", 16147, 'W', 1, "s",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_DQS(S1); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_RX", 16148, 'W', 1, "ss",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_RX(S1, S2); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_PLL", 16149, 'W', 1, "ss",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_PLL(S1, S2); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_VREF", 16150, 'W', 1, "ss",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_VREF(S1, S2); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED", 16151, 'W', 1, "sdu",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED(S1, I2, U3); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK", 16152, 'W', 1, "ss",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK(S1, S2); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK_NO_GL_DEST", 16153, 'W', 1, "ss",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_GCLK_NO_GL_DEST(S1, S2); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_ON_GLOBAL_DESTINATION", 16154, 'W', 1, "ssu",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_ON_GLOBAL_DESTINATION(S1, S2, U3); }},
        {"KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_UNCONNECTED", 16155, 'W', 1, "ssu",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_IGNORED_UNCONNECTED(S1, S2, U3); }},
        {"KORVA_DELAY_CHAIN_NOT_USED_SET_TO_ZERO", 16157, 'W', KEPT, "sdsd",
         [] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_NOT_USED_SET_TO_ZERO(S1, I2, S3, I4); }},
        {"KORVA_CHANGED_INVALID_DELAY_CHAIN_VALUE_TO_DEFAULT", 16159, 'W', KEPT, "ssdddd",
         [] { return MSG_KORVA::W::KORVA_CHANGED_INVALID_DELAY_CHAIN_VALUE_TO_DEFAULT(S1, S2, I3, I4, I5, I6); }},
        {"KORVA_AUTO_DELAY_CHAIN_FIND_CONFLICT_REQUIREMENTS_ON_PLL_COMPENSATED_PIN", 16161, 'W', KEPT, "s",
         [] { return MSG_KORVA::W::KORVA_AUTO_DELAY_CHAIN_FIND_CONFLICT_REQUIREMENTS_ON_PLL_COMPENSATED_PIN(S1); }},
        {"KORVA_AUTO_DELAY_CHAIN_DISABLE_HIGH_INPUT_PIN_OPTIMIZATION", 16165, 'W', KEPT, "sdd",
         [] { return MSG_KORVA::W::KORVA_AUTO_DELAY_CHAIN_DISABLE_HIGH_INPUT_PIN_OPTIMIZATION(S1, I2, I3); }},
        {"KORVA_P2C_WRONG_CORE_REGISTER", 16245, 'W', KEPT, "s",
         [] { return MSG_KORVA::W::KORVA_P2C_WRONG_CORE_REGISTER(S1); }},
        {"KORVA_P2C_UNSUCCESSFUL", 16656, 'W', KEPT, "ddsd",
         [] { return MSG_KORVA::W::KORVA_P2C_UNSUCCESSFUL(I1, I2, S3, I4); }},
        {"KORVA_C2P_UNSUCCESSFUL", 16657, 'W', KEPT, "ddsd",
         [] { return MSG_KORVA::W::KORVA_C2P_UNSUCCESSFUL(I1, I2, S3, I4); }},
        {"DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF", 18276, 'W', KEPT, "",
         [] { return MSG_KORVA::W::DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF(); }},
        {"DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF", 18881, 'W', KEPT, "",
         [] { return MSG_KORVA::W::DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF(); }},
        {"KORVA_PLEXA_RETIMER_NOT_ENABLED", 19256, 'W', KEPT, "",
         [] { return MSG_KORVA::W::KORVA_PLEXA_RETIMER_NOT_ENABLED(); }},
        {"KORVA_LEAPFOLD_NOT_ENABLED", 19257, 'W', KEPT, "", [] { return MSG_KORVA::W::KORVA_LEAPFOLD_NOT_ENABLED(); }},
        {"KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_RETIME", 18967, 'W', KEPT, "",
         [] { return MSG_KORVA::W::KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_RETIME(); }},
        {"KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE", 18968, 'W', KEPT, "",
         [] { return MSG_KORVA::W::KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE(); }},
        {"BBIC_UNSUPPORTED_FAMILY_WARNING", 20800, 'W', KEPT, "s",
         [] { return MSG_KORVA::W::BBIC_UNSUPPORTED_FAMILY_WARNING(S1); }},
        {"BBIC_DISABLED_TOP_PARTITION_NOT_PRESERVED", 21645, 'W', KEPT, "",
         [] { return MSG_KORVA::W::BBIC_DISABLED_TOP_PARTITION_NOT_PRESERVED(); }},
        {"BBIC_DISABLED_ALL_PARTITIONS_PRESERVED", 21646, 'W', KEPT, "",
         [] { return MSG_KORVA::W::BBIC_DISABLED_ALL_PARTITIONS_PRESERVED(); }},
        {"FSV_MAC_CHAIN_SPANS_MULTIPLE_PMR", 18729, 'W', KEPT, "d",
         [] { return MSG_KORVA::W::FSV_MAC_CHAIN_SPANS_MULTIPLE_PMR(I1); }},
        {"KORVA_REMOVEWIRELUT_ECO_TCL_ARG_TYPE_FAILED", 21756, 'W', KEPT, "dd",
         [] { return MSG_KORVA::W::KORVA_REMOVEWIRELUT_ECO_TCL_ARG_TYPE_FAILED(I1, I2); }},
    };
    return rows;
}

// Adds a lookup by name to the shared message fixture, so that a test can pick out one row without
// depending on its position.
class KorvaMsgsTest : public TEST::MESSAGE_TEST {
protected:
    // A linear search that returns a reference into the static table. An unknown name throws, so a
    // misspelt one ends the test with that name in the error instead of handing back some other
    // row.
    static const ROW& row(const std::string& name)
    {
        for (const ROW& r : table())
            if (name == r.name) return r;
        throw std::runtime_error("no row " + name);
    }
};

// Covers the constructors one by one through the table: a swapped argument or a wrong id in a
// single constructor shows up against its own row.
TEST_F(KorvaMsgsTest, EveryConstructorBuildsItsMessage)
{
    // 90 is the number of rows, the sum of the 27, 30 and 33 given to the registrar check. It is a
    // literal, not table().size(), so a row lost from the table does not go unnoticed.
    TEST::expect_every_constructor_builds_its_message(table(), "KORVA", 90);
}

// Compares three statements of the same facts: the library's arrays, the list below and the table.
// An id or severity changed in one place alone breaks the agreement.
TEST_F(KorvaMsgsTest, RegistrarArraysMatchTheTableAndTheHost)
{
    // The order here is not that of the table, which groups by severity: 11165, 16607 and 16557
    // come between 11164 and 11166. Nor is it sorted by number, so a new entry cannot simply be
    // placed by its id.
    const std::vector<TEST::MSG_REGISTERED> expected = {
        {11164, 'E'}, {11165, 'I'}, {16607, 'I'}, {16557, 'I'}, {11166, 'E'}, {11167, 'I'}, {11168, 'I'},
        {11169, 'W'}, {11877, 'I'}, {12474, 'E'}, {12475, 'E'}, {16142, 'W'}, {16143, 'W'}, {16144, 'W'},
        {16145, 'W'}, {16146, 'W'}, {16147, 'W'}, {16148, 'W'}, {16149, 'W'}, {16150, 'W'}, {16151, 'W'},
        {16152, 'W'}, {16153, 'W'}, {16154, 'W'}, {16155, 'W'}, {16156, 'E'}, {16157, 'W'}, {16158, 'E'},
        {16159, 'W'}, {16160, 'I'}, {16161, 'W'}, {16162, 'E'}, {16163, 'I'}, {16164, 'I'}, {16165, 'W'},
        {16245, 'W'}, {20368, 'E'}, {20369, 'I'}, {20370, 'I'}, {16199, 'E'}, {16293, 'E'}, {16237, 'I'},
        {16238, 'I'}, {16239, 'I'}, {16246, 'I'}, {16240, 'I'}, {18268, 'I'}, {18269, 'I'}, {18270, 'I'},
        {16656, 'W'}, {16657, 'W'}, {18276, 'W'}, {18881, 'W'}, {16658, 'I'}, {18327, 'E'}, {19256, 'W'},
        {19257, 'W'}, {18419, 'E'}, {18774, 'E'}, {18967, 'W'}, {18968, 'W'}, {18561, 'E'}, {18821, 'I'},
        {18822, 'I'}, {18864, 'E'}, {19306, 'E'}, {20777, 'E'}, {20776, 'E'}, {19492, 'I'}, {19493, 'I'},
        {20734, 'I'}, {21911, 'I'}, {20800, 'W'}, {20572, 'E'}, {21645, 'W'}, {21646, 'W'}, {20273, 'I'},
        {184035, 'E'}, {184036, 'E'}, {184037, 'I'}, {184038, 'E'}, {184060, 'E'}, {14704, 'E'}, {18728, 'E'},
        {18797, 'I'}, {18729, 'W'}, {18730, 'E'}, {18798, 'I'}, {20483, 'E'}, {21756, 'W'},
    };
    // The ids and their types come as two arrays with one shared count. The closing numbers are
    // the errors, informations and warnings, 27 + 30 + 33 = 90, the same as the entries listed
    // above. A message that changes severity moves one from one total to another.
    TEST::expect_registrar_matches(korva_msg_ids, korva_msg_id_types, KORVA_MSG_COUNT, expected, table(), 27, 30, 33);
}

// Errors must come through suppression unchanged, while informations and warnings turn into
// do-nothing messages. The second half then checks that lifting suppression works per id and not
// for the table as a whole.
TEST_F(KorvaMsgsTest, SuppressionGivesDoNothingInfoAndWarningsButNeverTouchesErrors)
{
    // 27 is the number of error rows, the ones to be spared. The code below depends on the
    // suppression still being in force when this returns: `still` has to come out as a do-nothing
    // message without any further set-up.
    TEST::expect_suppression_spares_errors(table(), 27);

    // Lifting the suppression of one id brings back just that message.
    HOST::msg_unsuppress_id(16142);
    // Built after its id was released, because the outcome shows in the type of the object the
    // constructor returns. Neither message is posted, so the unique_ptr frees it.
    std::unique_ptr<MSG_POST> back(row("KORVA_DELAY_CHAIN_PAD_TO_CORE_CONFLICT").make());
    // The neighbouring id, 16143, was not released. It guards against an unsuppress call that
    // clears more than the id it was given.
    std::unique_ptr<MSG_POST> still(row("KORVA_DELAY_CHAIN_PAD_TO_CORE_BAD_VALUE").make());
    EXPECT_NE(dynamic_cast<MSG_W*>(back.get()), nullptr);
    // The revived message must have its level back too, the 1 in its table row, and not just the
    // right type.
    EXPECT_EQ(back->get_severity_level(), 1);
    EXPECT_NE(dynamic_cast<MSG_W_NULL*>(still.get()), nullptr);
}

// The table check works with sample arguments, so it says little about how a sentence reads. Here
// the full text is compared for wordings where an argument is used twice, where fragments are
// joined, or where spaces come from the arguments.
TEST_F(KorvaMsgsTest, TextsWithRepeatsJoinsAndSpacesReadAsWritten)
{
    struct CASE {
        // A function, so that each message is built in the loop right before it is posted.
        std::function<MSG_POST*()> make;
        const char* text;
    };
    // What the arguments bring out: "a|reg" is passed once but printed twice; "all " and " of 20"
    // carry their own spaces, so an empty prefix, as in the start message, leaves no double space;
    // 4000000000 is above the signed 32-bit limit of 2147483647 and would print as a negative
    // number if taken as signed; -3 shows that the range limits do keep their sign. The FAIL case
    // has to stay last, because the check after the loop reads the last message captured.
    const CASE cases[] = {
        {[] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_CONFLICT("a|reg", "b|reg", "pin_x"); },
         "Ignored Input Delay from Pin to Internal Cells logic option assignment on node a|reg because node a|reg "
         "and node b|reg are fed by the same delay chain from input or bidirectional pin pin_x but have different "
         "assignment values"},
        {[] { return MSG_KORVA::I::KORVA_P2C_RESULT_INFO("all ", 12, " of 20", "successfully"); },
         "Placed all 12 of 20 core register(s) successfully"},
        {[] { return MSG_KORVA::I::KORVA_P2C_START_INFO(""); },
         "Starting register placement for periphery-core transfers"},
        {[] { return MSG_KORVA::I::KORVA_C2P_FINISH_INFO("(phase 2) ", "00:00:03"); },
         "Register placement (phase 2) for core-periphery transfers ending: elapsed time is 00:00:03"},
        {[] { return MSG_KORVA::I::IO_SMART_RECOMPILE_ASSIGNMENTS(); },
         "io_smart_recompile option processes the following assignments only: "},
        {[] { return MSG_KORVA::I::FSV_ATOM_NAME("dsp|m0"); }, "Node \"dsp|m0\""},
        {[] { return MSG_KORVA::W::KORVA_DELAY_CHAIN_PAD_TO_CORE_NO_ITERM("p", 3u, 4000000000u); },
         "Ignored Input Delay from Pin to Internal Cells logic option assignment (setting = 3) to input or "
         "bidirectional pin p because all of its fan-outs already have assignments of a different delay value "
         "(setting = 4000000000)"},
        {[] { return MSG_KORVA::E::KORVA_INVALID_DELAY_CHAIN_VALUE("D1", "pin", 99, -3, 7); },
         "Can't set option D1 on pin pin to 99 -- legal setting range is from -3 to 7"},
        {[] { return MSG_KORVA::E::FAIL(); }, "Can't fit design in device"},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.text);
        // The raw pointer goes straight to msg_post and is not wrapped in a unique_ptr, unlike the
        // messages above that are built but not posted.
        msg_post(k.make(), nullptr);
        // Captured messages pile up over the loop, so the one just posted is at the back.
        EXPECT_EQ(HOST::msg_captured().back().text, k.text);
    }
    // Relies on FAIL being the last case. The text alone has neither severity nor number; the full
    // line puts "Error (11164): " in front of it.
    EXPECT_EQ(HOST::msg_captured().back().line, "Error (11164): Can't fit design in device");
}

// Debug messages are filtered by a level set in the configuration and are recorded apart from the
// ordinary messages. Both ways of issuing one, a DEBUG_MSG object and a direct msg_vdebug_impl
// call, must carry the module name KORVA.
TEST_F(KorvaMsgsTest, DebugMessagesCarryTheModuleAndTheirLevel)
{
    HOST::msg_initialize();
    // Debug output is switched on and its limit set to 3 before anything is posted. The limit is
    // inclusive: levels up to 3 are recorded and level 4 is dropped.
    cfg_set_on("host_debug_messages");
    cfg_set_int_value("host_debug_level", 3);
    // No level is given here; the recorded line is expected to show 2, the default, which passes
    // the limit of 3.
    EXPECT_EQ(msg_post(MSG_KORVA::DEBUG_MSG("plain %d", 1), nullptr), 1);
    // Level 3 equals the limit and still passes. A return value of 1 goes with a recorded line.
    EXPECT_EQ(msg_post(MSG_KORVA::DEBUG_MSG(MSG_D_LEVEL_3, "deep %s", "x"), nullptr), 1);
    // One above the limit: msg_post returns 0 and no line is recorded, which is why four calls
    // leave three lines.
    EXPECT_EQ(msg_post(MSG_KORVA::DEBUG_MSG(MSG_D_LEVEL_4, "deeper"), nullptr), 0);
    // Does not go through msg_post, so there is no result to check. Its line, the third, is what
    // proves that it arrived and bears the module name.
    msg_vdebug_impl(MSG_D_LEVEL_2, "channel %u", 9u);
    std::vector<HOST::CAPTURED_DEBUG_LINE> lines = HOST::msg_debug_lines();
    // Ends the test on a wrong count, since the lines below read entries 0 to 2.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].module, "KORVA");
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "plain 1");
    EXPECT_EQ(lines[1].level, 3);
    EXPECT_EQ(lines[1].text, "deep x");
    EXPECT_EQ(lines[2].module, "KORVA");
    EXPECT_EQ(lines[2].text, "channel 9");
    // Debug lines must stay out of the list of ordinary messages, otherwise tests that count
    // captured messages would depend on the debug settings.
    EXPECT_TRUE(HOST::msg_captured().empty());
}

// A failed BOOST_ASSERT inside this library has to become an INTERNAL_ERROR that carries the
// library's tag, and not the default abort, which would take the whole test program down.
TEST_F(KorvaMsgsTest, BoostAssertionsReportTheLibrarysTag)
{
    try {
        // The condition is false on any platform, as a type never has size 0, so the assertion
        // must fire.
        BOOST_ASSERT(sizeof(int) == 0);
        // Reached only if the assertion came back. GTEST_FAIL is the long form of the macro FAIL,
        // which was undefined at the top of the file.
        GTEST_FAIL() << "assertion returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        // The tag tells which library failed. The text must be the condition as written in the
        // source, spaces included, so an edit of the condition above has to be repeated in the
        // next line.
        EXPECT_EQ(e.tag, "KORVA");
        EXPECT_EQ(e.text, "sizeof(int) == 0");
    }
}

} // namespace

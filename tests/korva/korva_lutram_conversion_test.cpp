// LUTRAM conversion at plan: where it converts, where it leaves the work
// to RAM clustering, and the RAM power optimisation after it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cfg.h"
#include "gen/host_journal.h"
#include "h/korva_lutram_conversion.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

// Carries no state of its own; it names the suite for the plain TEST_F below and is the base of
// the table-driven fixture, so both get the same environment helpers.
class KorvaLutramConversion : public OPERATION_TEST {};

// The vintrel text ends with this one, so a plain substring search for SKIP_TEXT would match both
// lines. Each table row therefore names the exact text it expects.
const char* const SKIP_TEXT = "Skipping lutram conversion in plan, will run it during ram clustering in place stage";
const char* const SKIP_VINTREL_TEXT =
    "For vintrel, Skipping lutram conversion in plan, will run it during ram clustering in place stage";

// One row of the table: the family and setting to run with, an optional host call to make fail
// (null for none), and the expected return value, host calls and debug line.
struct LUTRAM_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    bool convert_at_plan;
    const char* fault;
    bool result;
    LINES frams;     // the host's RAM services called, in order
    const char* why; // the debug line of a skipped conversion, or null
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct when a case fails.
void PrintTo(const LUTRAM_CASE& c, std::ostream* os) { *os << c.name; }

class LutramConversion : public KorvaLutramConversion, public ::testing::WithParamInterface<LUTRAM_CASE> {};

TEST_P(LutramConversion, ConvertsAtPlanOnlyWhereDue)
{
    const LUTRAM_CASE& c = GetParam();
    FITCC_ENV* env = make(c.family);
    if (!c.convert_at_plan) cfg_set_off("korva_perform_lutram_conversion_at_plan");
    // The fault has to be in place before work() runs, since the host calls it affects are made
    // from there.
    if (c.fault) HOST::fault_inject(c.fault);
    KORVA_LUTRAM_CONVERSION_MGR mgr(env);
    EXPECT_EQ(mgr.work(), c.result);
    // The whole list is compared, so an extra, missing or reordered RAM call fails the case, and
    // an empty list means that neither service may be called.
    EXPECT_EQ(journal_with_prefixes({"FRAMS::"}), c.frams);
    const LINES debug = debug_texts();
    if (c.why) {
        EXPECT_TRUE(has_line(debug, c.why)) << c.why;
    } else {
        EXPECT_FALSE(has_line(debug, SKIP_TEXT) || has_line(debug, SKIP_VINTREL_TEXT));
    }
    // Exactly one profile bin is expected in each row, including those where the conversion is
    // skipped or fails.
    EXPECT_EQ(journal_with_prefixes({"GEN_PROFILE_BINS::open_with_tag(KORVA, Lutram Conversion"}).size(), 1u);
}

const LUTRAM_CASE LUTRAM_CASES[] = {
    {"vintrel_converts", DEV_FAMILY_VINTREL, true, nullptr, true, {"FRAMS::perform_lutram_conversion(true)"}, nullptr},
    {"vintrel_conversion_fails", DEV_FAMILY_VINTREL, true, "FRAMS::perform_lutram_conversion", false,
     {"FRAMS::perform_lutram_conversion(false)"}, nullptr},
    {"vintrel_ii_leaves_it_to_placement", DEV_FAMILY_VINTREL_II, true, nullptr, true, {}, SKIP_VINTREL_TEXT},
    {"setting_off_leaves_it_to_placement", DEV_FAMILY_VINTREL, false, nullptr, true, {}, SKIP_TEXT},
    {"selvanecrest_converts_then_saves_power", DEV_FAMILY_SELVANECREST, true, nullptr, true,
     {"FRAMS::perform_lutram_conversion(true)", "FRAMS::perform_ram_power_opt(true)"}, nullptr},
    {"selvanecrest_power_opt_result_is_the_result", DEV_FAMILY_SELVANECREST, true, "FRAMS::perform_ram_power_opt",
     false, {"FRAMS::perform_lutram_conversion(true)", "FRAMS::perform_ram_power_opt(false)"}, nullptr},
    {"selvanecrest_failed_conversion_saves_nothing", DEV_FAMILY_SELVANECREST, true, "FRAMS::perform_lutram_conversion",
     false, {"FRAMS::perform_lutram_conversion(false)"}, nullptr},
    {"selvanecrest_skipped_conversion_still_saves_power", DEV_FAMILY_SELVANECREST, false, nullptr, true,
     {"FRAMS::perform_ram_power_opt(true)"}, SKIP_TEXT},
    {"selvanecrest_without_timing_saves_nothing", DEV_FAMILY_SELVANECREST, true, "FITCC_ENV::tdc_is_on", true,
     {"FRAMS::perform_lutram_conversion(true)"}, nullptr},
};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LutramConversion, ::testing::ValuesIn(LUTRAM_CASES),
                         [](const ::testing::TestParamInfo<LUTRAM_CASE>& i) { return std::string(i.param.name); });

TEST_F(KorvaLutramConversion, RamPowerOptSettingOffSkipsIt)
{
    FITCC_ENV* env = make(DEV_FAMILY_SELVANECREST);
    cfg_set_off("korva_perform_km_ram_power_opt");
    KORVA_LUTRAM_CONVERSION_MGR mgr(env);
    EXPECT_TRUE(mgr.work());
    // The conversion still runs with the power setting off; the missing second entry is what shows
    // that the optimisation was left out.
    EXPECT_EQ(journal_with_prefixes({"FRAMS::"}), LINES{"FRAMS::perform_lutram_conversion(true)"});
}

} // namespace

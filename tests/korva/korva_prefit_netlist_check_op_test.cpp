// The prefit netlist check: the host checks it runs per family and their
// verdict on the debug channel.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/korva_prefit_netlist_check_op.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

class KorvaPrefitNetlistCheck : public OPERATION_TEST {};

const LINES CHECK_OK = {"KORVA_PREFIT_NETLIST_CHECK_OP: Starting...", "KORVA_PREFIT_NETLIST_CHECK_OP: Netlist is OK.",
                        "KORVA_PREFIT_NETLIST_CHECK_OP: Done."};
const LINES CHECK_BROKEN = {"KORVA_PREFIT_NETLIST_CHECK_OP: Starting...",
                            "KORVA_PREFIT_NETLIST_CHECK_OP: Netlist is broken.",
                            "KORVA_PREFIT_NETLIST_CHECK_OP: We can rebuild it. We have the technology.",
                            "Netlist consistency check failed.", "KORVA_PREFIT_NETLIST_CHECK_OP: Done."};

// A LUTRAM written through its write enable; its write clock is driven
// only when asked.
T_ENV::BUILD lutram_design(bool clocked)
{
    return [clocked](B& b) {
        T_ENV::small_design(b);
        CDB_ATOM_NODE* ram = b.atom("lutram", "mem");
        B::connect(B::out(b.input("we")), B::in(ram, DB_IPORT_PORTAWE));
        B::connect(B::out(b.input("wd")), B::in(ram, DB_IPORT_PORTADATAIN));
        if (clocked) B::connect(B::out(b.input("wclk")), B::in(ram, DB_IPORT_CLK));
        b.output("rd", B::out(ram));
    };
}

struct CHECK_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    bool clocked_lutram;
    const char* fault;
    bool result;
    LINES host; // the host checks run, with their verdicts
};

void PrintTo(const CHECK_CASE& c, std::ostream* os) { *os << c.name; }

class PrefitNetlistCheck : public KorvaPrefitNetlistCheck, public ::testing::WithParamInterface<CHECK_CASE> {};

TEST_P(PrefitNetlistCheck, ReportsTheVerdictOnTheDebugChannel)
{
    const CHECK_CASE& c = GetParam();
    FITCC_ENV* env = make(c.family, lutram_design(c.clocked_lutram));
    if (c.fault) HOST::fault_inject(c.fault);
    KORVA_PREFIT_NETLIST_CHECK_OP check(env);
    EXPECT_EQ(check.work(), c.result);
    EXPECT_EQ(journal_with_prefixes({"FSAC_NETLIST_CHECK_OP::", "FSAC_LUT_RAM_CONVERSION_UTIL::"}), c.host);
    EXPECT_EQ(debug_texts(), c.result ? CHECK_OK : CHECK_BROKEN);
}

const char* const NETLIST_OK = "FSAC_NETLIST_CHECK_OP::netlist_is_ok(true)";
const char* const LUTRAM_OK = "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks(true)";
const char* const LUTRAM_BAD = "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks(false)";

const CHECK_CASE CHECK_CASES[] = {
    // Vintrel has no prefit LUTRAM rules: an unclocked LUTRAM passes.
    {"consistent_without_lutram_rules", DEV_FAMILY_VINTREL, false, nullptr, true, {NETLIST_OK}},
    {"lutram_rules_pass", DEV_FAMILY_VINTREL_II, true, nullptr, true, {NETLIST_OK, LUTRAM_OK}},
    {"written_lutram_without_clock", DEV_FAMILY_VINTREL_II, false, nullptr, false, {NETLIST_OK, LUTRAM_BAD}},
    {"broken_netlist_skips_lutram_rules", DEV_FAMILY_SELVANECREST, true, "FSAC_NETLIST_CHECK_OP::netlist_is_ok", false,
     {"FSAC_NETLIST_CHECK_OP::netlist_is_ok(false)"}},
    {"lutram_rules_fail_by_injection", DEV_FAMILY_SELVANECREST, true,
     "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks", false, {NETLIST_OK, LUTRAM_BAD}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrefitNetlistCheck, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CHECK_CASE>& i) { return std::string(i.param.name); });

TEST_F(KorvaPrefitNetlistCheck, PrefitNetlistCheckNeedsAnEnvironment)
{
    try {
        KORVA_PREFIT_NETLIST_CHECK_OP check(nullptr);
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "m_env!=0");
    }
}

} // namespace

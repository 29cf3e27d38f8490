// The flow's PLL delay-chain operation: the host base drives its
// operations in slot order, and only the vintrel-II family overrides a PLL
// with compensation mode 6.
#include <gtest/gtest.h>

#include <string>

#include "fitcc/fitcc_test_env.h"
#include "fitcc_pll_delay_chains_op.h"
#include "gen/host_journal.h"
#include "h/korva_pll_delay_chains_op.h"
#include "korva/korva_test_support.h"
#include "support/test_support.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// Checks the PLL delay-chain operation in two ways: a full work() run on a one-PLL design,
// compared call by call through the journal, and direct calls of the override decision for
// selected families and modes. Both build a small netlist with make() and then create the
// operation on that environment. The delay models have to be constructed before they can be read;
// work() does this itself, while the second test asks for it.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

class KorvaPllDelayChainsOp : public OPERATION_TEST {};

TEST_F(KorvaPllDelayChainsOp, PllWorkCallsTheFlowsOperationsInSlotOrder)
{
    make(DEV_FAMILY_VINTREL_II, [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* ref = b.input("ref");
        CDB_ATOM_NODE* pll = b.atom("iopll", "pll");
        HOST::NETLIST_BUILDER::connect(b.out(ref), b.in(pll, DB_IPORT_REFCLK));
        // One register on the clock output gives the PLL exactly one used output, which is the
        // single required terminal expected further down.
        b.reg("r", nullptr, b.out(pll));
    });
    KORVA_PLL_DELAY_CHAINS_OP op(env());
    EXPECT_TRUE(op.work(FITCC_PLL_DELAY_CHAINS_OP::PLL_OPTIMIZATION_MODE_DEFAULT));
    LINES calls;
    for (const std::string& l : HOST::journal_lines())
        if (starts_with(l, "FITCC_PLL_DELAY_CHAINS_OP::")) calls.push_back(l);
    // The whole list is compared, so an extra, missing or reordered call fails. The models come
    // first and the counters next, before any work on the PLL itself.
    EXPECT_EQ(calls, (LINES{"FITCC_PLL_DELAY_CHAINS_OP::work(0)",
                            "FITCC_PLL_DELAY_CHAINS_OP::construct_delay_models()",
                            "FITCC_PLL_DELAY_CHAINS_OP::fill_in_lvds_port_type_and_index_for_c_counter(0)",
                            "FITCC_PLL_DELAY_CHAINS_OP::fill_in_lvds_port_type_and_index_for_c_counter(1)",
                            "FITCC_PLL_DELAY_CHAINS_OP::fill_in_lvds_port_type_and_index_for_c_counter(2)",
                            "FITCC_PLL_DELAY_CHAINS_OP::fill_in_lvds_port_type_and_index_for_c_counter(3)",
                            "FITCC_PLL_DELAY_CHAINS_OP::fill_in_lvds_port_type_and_index_for_c_counter(4)",
                            "FITCC_PLL_DELAY_CHAINS_OP::get_delay_model_index(pll)",
                            "FITCC_PLL_DELAY_CHAINS_OP::get_required_outclk_oterms(pll)",
                            "FITCC_PLL_DELAY_CHAINS_OP::corner_case_override_done(pll)"}));
    ASSERT_EQ(op.get_delay_models().size(), 2u);
    EXPECT_EQ(op.get_num_plls_with_model(), 1);
    // The direct-compensated PLL needs no override.
    EXPECT_EQ(op.get_num_plls_overridden(), 0);
    const auto& lvds = op.get_lvds_counter_ports();
    ASSERT_EQ(lvds.size(), 4u);
    // The port index is not the counter number: counter 1 has index 0 and counter 2 has index 1.
    EXPECT_EQ(static_cast<int>(lvds[1].port_type), 4379);
    EXPECT_EQ(lvds[1].port_index, 0);
    EXPECT_EQ(static_cast<int>(lvds[2].port_type), 11343);
    EXPECT_EQ(lvds[2].port_index, 1);
    EXPECT_EQ(op.get_required_outclk_oterms(T_ENV::atom("pll")).size(), 1u);
    // A null PLL has to raise an internal error instead of answering some index.
    EXPECT_THROW(op.get_delay_model_index(nullptr), TEST::INTERNAL_ERROR);
}

// Only the vintrel-II family overrides a PLL with compensation mode 6.
TEST_F(KorvaPllDelayChainsOp, PllOverrideIsTheVintrelIiModeSixCase)
{
    struct CASE {
        DEV_FAMILY_ENUM family;
        int mode;
        bool with_atom;
        bool done;
    };
    // The first case meets all conditions. Each of the others breaks just one: no atom, mode 0
    // instead of 6, or another family.
    for (const CASE& c : {CASE{DEV_FAMILY_VINTREL_II, 6, true, true}, CASE{DEV_FAMILY_VINTREL_II, 6, false, false},
                          CASE{DEV_FAMILY_VINTREL_II, 0, true, false}, CASE{DEV_FAMILY_GORSEL, 6, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.family << " mode " << c.mode);
        make(c.family, [](HOST::NETLIST_BUILDER& b) { b.atom("iopll", "pll"); });
        KORVA_PLL_DELAY_CHAINS_OP op(env());
        // work() is not run here, so without this call there would be no model at index 0 to pass
        // on.
        op.construct_delay_models();
        YTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> mode;
        mode.set_int(c.mode);
        EXPECT_EQ(op.corner_case_override_done(c.with_atom ? T_ENV::atom("pll") : nullptr, mode,
                                               op.get_delay_models()[0]),
                  c.done);
        // The journal has to agree with the answer: a refused override must leave the delay chains
        // alone, not just return false.
        EXPECT_EQ(HOST::journal_filtered({"FITCC_PLL_CONFIGURABLE_DELAY_MODEL::set_delay_chains_to_engineering_value"}),
                  c.done ? LINES{"FITCC_PLL_CONFIGURABLE_DELAY_MODEL::set_delay_chains_to_engineering_value(IOPLL, "
                                 "pll, -400ps)"}
                         : LINES{});
    }
}

} // namespace

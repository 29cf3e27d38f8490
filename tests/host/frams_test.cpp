// The host's post-plan RAM services: the LUTRAM conversion marks the
// LUTRAMs that fit the part's MLAB columns and says whether all did.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cdb_atom_mutator.h"
#include "fitcc/fitcc_test_env.h"
#include "frams.h"
#include "gen/host_journal.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// LUTRAMs "m0" and "m1" on one write clock, holding the words given.
T_ENV::BUILD lutrams(size_t words0, size_t words1)
{
    // The word counts are captured by value because the builder function runs later, inside the
    // T_ENV constructor, when the parameters of lutrams() are gone.
    return [words0, words1](B& b) {
        CDB_ATOM_NODE* clk = b.input("clk");
        const size_t words[] = {words0, words1};
        for (int k = 0; k < 2; ++k) {
            const std::string n = "m" + std::to_string(k);
            CDB_ATOM_NODE* ram = b.atom("lutram", n);
            B::connect(B::out(clk), B::in(ram, DB_IPORT_CLK));
            B::connect(B::out(b.input("we" + std::to_string(k))), B::in(ram, DB_IPORT_PORTAWE));
            // The depth of a LUTRAM is the number of words in its contents, so a count of 33 gives
            // 33 words, each holding 1.
            CDB_ATOM_MUTATOR::set_contents(static_cast<CDB_ATOM_RAM*>(ram), std::vector<uint64_t>(words[k], 1));
            b.output("q" + std::to_string(k), B::out(ram));
        }
    };
}

TEST(Frams, LutramConversionMarksTheLutramsThatFitTheMlabColumns)
{
    struct CASE {
        const char* what;
        size_t words0, words1;
        bool result;
        bool m0, m1; // marked for the MLAB columns
    };
    // 32 and 33 words lie on either side of the depth limit. In the second row m0 is still marked
    // although the result is false: a LUTRAM that does not fit does not undo the others.
    const CASE cases[] = {
        {"both fit", 32, 4, true, true, true},
        {"one is deeper than a site", 32, 33, false, true, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL), lutrams(c.words0, c.words1));
        // Building the environment may journal lines too; they are dropped before the call under
        // test.
        HOST::journal_clear();
        FRAMS frams;
        EXPECT_EQ(frams.perform_lutram_conversion(t.env()), c.result);
        // Checked for each LUTRAM apart, since the single result cannot tell which one was left
        // out.
        EXPECT_EQ(T_ENV::atom("m0")->get_atom_mode() == DEV_PHYS_IMPL_LUTRAM, c.m0);
        EXPECT_EQ(T_ENV::atom("m1")->get_atom_mode() == DEV_PHYS_IMPL_LUTRAM, c.m1);
        EXPECT_EQ(HOST::journal_filtered({"FRAMS::perform_lutram_conversion"}),
                  std::vector<std::string>{std::string("FRAMS::perform_lutram_conversion(") +
                                           (c.result ? "true" : "false") + ")"});
    }
}

TEST(Frams, ServicesNeedANetlist)
{
    FRAMS frams;
    // Without an environment both services answer false instead of reading through the null
    // pointer.
    EXPECT_FALSE(frams.perform_lutram_conversion(nullptr));
    EXPECT_FALSE(FRAMS::perform_ram_power_opt(nullptr));
    T_ENV t(T_ENV::small_part(DEV_FAMILY_SELVANECREST));
    // With the default design the power step has to answer true; only its result is checked here,
    // not what it did to the netlist.
    EXPECT_TRUE(FRAMS::perform_ram_power_opt(t.env()));
}

} // namespace

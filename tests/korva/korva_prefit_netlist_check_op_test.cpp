// The prefit netlist check: the host checks it runs per family and their
// verdict on the debug channel.
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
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
// only when asked, and it holds `words` words of contents.
T_ENV::BUILD lutram_design(bool clocked, size_t words = 32)
{
    return [clocked, words](B& b) {
        T_ENV::small_design(b);
        CDB_ATOM_NODE* ram = b.atom("lutram", "mem");
        B::connect(B::out(b.input("we")), B::in(ram, DB_IPORT_PORTAWE));
        B::connect(B::out(b.input("wd")), B::in(ram, DB_IPORT_PORTADATAIN));
        if (clocked) B::connect(B::out(b.input("wclk")), B::in(ram, DB_IPORT_CLK));
        CDB_ATOM_MUTATOR::set_contents(static_cast<CDB_ATOM_RAM*>(ram), std::vector<uint64_t>(words, 1));
        b.output("rd", B::out(ram));
    };
}

struct CHECK_CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    bool clocked_lutram;
    size_t lutram_words;
    const char* fault;
    bool result;
    LINES host; // the host checks run, with their verdicts
};

void PrintTo(const CHECK_CASE& c, std::ostream* os) { *os << c.name; }

class PrefitNetlistCheck : public KorvaPrefitNetlistCheck, public ::testing::WithParamInterface<CHECK_CASE> {};

TEST_P(PrefitNetlistCheck, ReportsTheVerdictOnTheDebugChannel)
{
    const CHECK_CASE& c = GetParam();
    FITCC_ENV* env = make(c.family, lutram_design(c.clocked_lutram, c.lutram_words));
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
    {"consistent_without_lutram_rules", DEV_FAMILY_VINTREL, false, 32, nullptr, true, {NETLIST_OK}},
    {"lutram_rules_pass", DEV_FAMILY_VINTREL_II, true, 32, nullptr, true, {NETLIST_OK, LUTRAM_OK}},
    {"written_lutram_without_clock", DEV_FAMILY_VINTREL_II, false, 32, nullptr, false, {NETLIST_OK, LUTRAM_BAD}},
    // Deeper than an MLAB's LUTRAM site.
    {"lutram_too_deep_for_the_mlab_columns", DEV_FAMILY_SELVANECREST, true, 33, nullptr, false,
     {NETLIST_OK, LUTRAM_BAD}},
    {"broken_netlist_skips_lutram_rules", DEV_FAMILY_SELVANECREST, true, 32, "FSAC_NETLIST_CHECK_OP::netlist_is_ok",
     false, {"FSAC_NETLIST_CHECK_OP::netlist_is_ok(false)"}},
    {"lutram_rules_fail_by_injection", DEV_FAMILY_SELVANECREST, true, 32,
     "FSAC_LUT_RAM_CONVERSION_UTIL::perform_prefit_lutram_netlist_checks", false, {NETLIST_OK, LUTRAM_BAD}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PrefitNetlistCheck, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CHECK_CASE>& i) { return std::string(i.param.name); });

// The small design (LUT "l", register "r" on clock buffer "cb") beside a
// black box "sub" whose register "sub|ri" is clocked and fed through the
// box's inputs.
void design_with_box(B& b)
{
    CDB_ATOM_NODE* clk = b.atom("clkbuf", "cb");
    B::connect(B::out(b.input("clk")), B::in(clk, DB_IPORT_CLK));
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {B::out(b.input("a"))});
    b.output("q", B::out(b.reg("r", B::out(l), B::out(clk))));
    CDB_ATOM_BLACKBOX* box = b.box("sub", {"c", "d"}, {});
    B::connect(B::out(clk), B::box_in(box, "c"));
    B::connect(B::out(b.input("d")), B::box_in(box, "d"));
    B in = b.child(box);
    in.reg("ri", in.box_input("d"), in.box_input("c"));
}

// The loaded design's top netlist.
CDB_ATOM_NETLIST& env_netlist() { return *FITCC_ENV::s_env->get_atom_netlist(); }

// The atom list of the black box's child netlist.
CDB_ATOM_NETLIST::ATOM_LIST& child_list()
{
    return static_cast<CDB_ATOM_BLACKBOX*>(T_ENV::atom("sub"))->get_child_netlist()->get_atom_list();
}

// Netlists broken after loading: the host's check finds each, and the
// prefit check reports it as broken. The host's mutators keep both ends
// of a connection in one netlist, so a connection across the boundary is
// made by listing the top's LUT "l" (which drives "r") in the child netlist.
TEST_F(KorvaPrefitNetlistCheck, InconsistentNetlistsAreBroken)
{
    struct CASE {
        const char* what;
        void (*corrupt)();
        void (*mend)();
    };
    const CASE cases[] = {
        {"a connection across the black box's boundary",
         [] {
             CDB_ATOM_NETLIST::ATOM_LIST& top = env_netlist().get_atom_list();
             for (auto it = top.begin(); it != top.end(); ++it)
                 if (*it == T_ENV::atom("l")) {
                     child_list().splice(child_list().end(), top, it);
                     return;
                 }
         },
         [] { env_netlist().get_atom_list().splice(env_netlist().get_atom_list().end(), child_list(),
                                                   std::prev(child_list().end())); }},
        {"a clock buffer without its input clock",
         [] { CDB_ATOM_MUTATOR::disconnect(B::in(T_ENV::atom("cb"), DB_IPORT_CLK)); }, [] {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        FITCC_ENV* env = make(DEV_FAMILY_VINTREL, design_with_box);
        KORVA_PREFIT_NETLIST_CHECK_OP before(env);
        ASSERT_TRUE(before.work());
        clear_records();
        c.corrupt();
        KORVA_PREFIT_NETLIST_CHECK_OP check(env);
        EXPECT_FALSE(check.work());
        EXPECT_EQ(journal_with_prefixes({"FSAC_NETLIST_CHECK_OP::", "FSAC_LUT_RAM_CONVERSION_UTIL::"}),
                  LINES{"FSAC_NETLIST_CHECK_OP::netlist_is_ok(false)"});
        EXPECT_EQ(debug_texts(), CHECK_BROKEN);
        c.mend();
    }
}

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

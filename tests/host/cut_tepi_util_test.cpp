// The pipeline-register switches of the compile: they answer from the
// device's family, the settings and the instance assignments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "cut_tepi_util.h"
#include "cdb/cdb_test_builder.h"
#include "fitcc/fitcc_test_env.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

struct ANSWERS {
    bool early, depop, by_instance, retimer;
};

ANSWERS ask(const T_ENV& t)
{
    const CDB_ATOM_NETLIST* n = t.env()->get_atom_netlist();
    return {CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(t.cmp()), CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(t.cmp(), n),
            CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(t.cmp(), n),
            CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(t.cmp())};
}

struct CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    std::vector<std::string> settings;
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    ANSWERS expected;
};

TEST(CutTepiUtil, SwitchesAnswerFromFamilySettingsAndAssignments)
{
    const CASE cases[] = {
        {"defaults", DEV_FAMILY_GORSEL, {}, {}, {false, true, false, true}},
        {"no sites", DEV_FAMILY_VINTREL, {"host_early_retiming=on"}, {{"r", "PLEXA_REGISTER_DEPOPULATION", "421"}},
         {false, false, false, false}},
        {"early retiming", DEV_FAMILY_GORSEL, {"host_early_retiming=on"}, {}, {true, true, false, true}},
        {"switched off", DEV_FAMILY_GORSEL, {"host_tepi_depopulation=off", "host_plexa_retimer=off"}, {},
         {false, false, false, false}},
        {"by instance", DEV_FAMILY_GORSEL, {}, {{"r", "PLEXA_REGISTER_DEPOPULATION", "421"}}, {false, true, true, true}},
        {"other value", DEV_FAMILY_GORSEL, {}, {{"r", "PLEXA_REGISTER_DEPOPULATION", "420"}}, {false, true, false, true}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        HOST::cfg_reset();
        for (const std::string& s : c.settings) ASSERT_TRUE(HOST::cfg_set_from_text(s, nullptr));
        T_ENV t(T_ENV::small_part(c.family), T_ENV::small_design, c.assignments);
        const ANSWERS a = ask(t);
        EXPECT_EQ(a.early, c.expected.early);
        EXPECT_EQ(a.depop, c.expected.depop);
        EXPECT_EQ(a.by_instance, c.expected.by_instance);
        EXPECT_EQ(a.retimer, c.expected.retimer);
    }
    HOST::cfg_reset();
}

} // namespace

TEST(CutLcellUtil, ChainsRunThroughArithmeticCellsAndLogicModulesFromStartToEnd)
{
    HOST::NETLIST_BUILDER b;
    std::vector<CDB_ATOM_NODE*> chain;
    for (const char* kind : {"lcell_comb_arith", "logic_module", "lcell_comb_arith", "logic_module"}) {
        CDB_ATOM_NODE* link = b.atom(kind, "c" + std::to_string(chain.size()));
        if (!chain.empty())
            b.connect(chain.back()->get_output_term_by_type(DB_OPORT_COUT), HOST::NETLIST_BUILDER::in(link, DB_IPORT_CIN));
        chain.push_back(link);
    }
    CDB_ATOM_LCELL_COMB* alone = b.lut("alone", CDB_LUTMASK::buffer());
    // A LUT output on a carry input does not make a chain.
    CDB_ATOM_NODE* fed = b.atom("lcell_comb_arith", "fed");
    b.connect(b.out(alone), HOST::NETLIST_BUILDER::in(fed, DB_IPORT_CIN));
    for (CDB_ATOM_NODE* link : chain) {
        EXPECT_TRUE(CUT_LCELL_UTIL::is_atom_part_of_chain(link));
        EXPECT_EQ(CUT_LCELL_UTIL::get_atoms_in_chain(link), chain);
    }
    EXPECT_FALSE(CUT_LCELL_UTIL::is_atom_part_of_chain(alone));
    EXPECT_FALSE(CUT_LCELL_UTIL::is_atom_part_of_chain(fed));
    EXPECT_EQ(CUT_LCELL_UTIL::get_atoms_in_chain(alone), std::vector<CDB_ATOM_NODE*>{alone});
    // A carry loop ends where it comes round.
    b.connect(chain.back()->get_output_term_by_type(DB_OPORT_COUT), HOST::NETLIST_BUILDER::in(chain.front(), DB_IPORT_CIN));
    EXPECT_EQ(CUT_LCELL_UTIL::get_atoms_in_chain(chain[2]).size(), 4u);
}

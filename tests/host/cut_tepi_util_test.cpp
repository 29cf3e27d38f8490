// The pipeline-register switches of the compile: they answer from the
// device's family, the settings and the instance assignments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "cut_tepi_util.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "cdb/cdb_test_builder.h"
#include "fitcc/fitcc_test_env.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

// Both ask and the rows of the case table fill this by position, so the order of the fields must
// stay in step with them.
struct ANSWERS {
    bool early, depop, by_instance, retimer;
};

// The two depopulation questions also need the netlist, while the other two are answered from the
// compile alone.
ANSWERS ask(const T_ENV& t)
{
    const CDB_ATOM_NETLIST* n = t.env()->get_atom_netlist();
    return {CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(t.cmp()), CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(t.cmp(), n),
            CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(t.cmp(), n),
            CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(t.cmp())};
}

// One scenario: settings are texts of the form name=value, and assignments are attached to
// instances of the small design.
struct CASE {
    const char* name;
    DEV_FAMILY_ENUM family;
    std::vector<std::string> settings;
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    ANSWERS expected;
};

// Each case builds a whole environment from its family, settings and assignments and compares all
// four answers at once, so a switch that affects another one by accident is caught too.
TEST(CutTepiUtil, SwitchesAnswerFromFamilySettingsAndAssignments)
{
    // Without settings, depopulation and the retimer are on and early retiming is off. The family
    // comes first: in the "no sites" case every answer is false although a setting and an
    // assignment ask for more. By-instance depopulation needs exactly the value 421; with 420 the
    // answers are those of the defaults.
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
        // Settings are global, so each case starts from a reset, and they are applied before the
        // environment is built.
        HOST::cfg_reset();
        for (const std::string& s : c.settings) ASSERT_TRUE(HOST::cfg_set_from_text(s, nullptr));
        T_ENV t(T_ENV::small_part(c.family), T_ENV::small_design, c.assignments);
        const ANSWERS a = ask(t);
        EXPECT_EQ(a.early, c.expected.early);
        EXPECT_EQ(a.depop, c.expected.depop);
        EXPECT_EQ(a.by_instance, c.expected.by_instance);
        EXPECT_EQ(a.retimer, c.expected.retimer);
    }
    // Leaves the default settings behind for whichever test runs next in the same process.
    HOST::cfg_reset();
}

} // namespace

// Builds a carry chain c0 to c3 of alternating atom kinds, COUT to CIN, and asks for it from each
// link.
TEST(CutLcellUtil, ChainsRunThroughArithmeticCellsAndLogicModulesFromStartToEnd)
{
    HOST::NETLIST_BUILDER b;
    std::vector<CDB_ATOM_NODE*> chain;
    for (const char* kind : {"lcell_comb_arith", "logic_module", "lcell_comb_arith", "logic_module"}) {
        CDB_ATOM_NODE* link = b.atom(kind, "c" + std::to_string(chain.size()));
        // The first link gets no carry input, which makes it the start of the chain.
        if (!chain.empty())
            b.connect(chain.back()->get_output_term_by_type(DB_OPORT_COUT), HOST::NETLIST_BUILDER::in(link, DB_IPORT_CIN));
        chain.push_back(link);
    }
    CDB_ATOM_LCELL_COMB* alone = b.lut("alone", CDB_LUTMASK::buffer());
    // A LUT output on a carry input does not make a chain.
    CDB_ATOM_NODE* fed = b.atom("lcell_comb_arith", "fed");
    // The arithmetic cell has a connected CIN here, yet its driver is a LUT's ordinary output and
    // not a COUT, so neither atom counts as part of a chain.
    b.connect(b.out(alone), HOST::NETLIST_BUILDER::in(fed, DB_IPORT_CIN));
    for (CDB_ATOM_NODE* link : chain) {
        EXPECT_TRUE(CUT_LCELL_UTIL::is_atom_part_of_chain(link));
        // Whichever link is asked, the answer is the whole chain in order from its start, so the
        // walk must first go back to c0 and then forward.
        EXPECT_EQ(CUT_LCELL_UTIL::get_atoms_in_chain(link), chain);
    }
    EXPECT_FALSE(CUT_LCELL_UTIL::is_atom_part_of_chain(alone));
    EXPECT_FALSE(CUT_LCELL_UTIL::is_atom_part_of_chain(fed));
    // An atom outside any chain is returned as a list of just itself, not as an empty list.
    EXPECT_EQ(CUT_LCELL_UTIL::get_atoms_in_chain(alone), std::vector<CDB_ATOM_NODE*>{alone});
    // A carry loop ends where it comes round.
    b.connect(chain.back()->get_output_term_by_type(DB_OPORT_COUT), HOST::NETLIST_BUILDER::in(chain.front(), DB_IPORT_CIN));
    // With c3 feeding c0 there is no start to walk back to. Asked from c2, the walk must still
    // stop and give the 4 links once each; only the count is checked, not the order.
    EXPECT_EQ(CUT_LCELL_UTIL::get_atoms_in_chain(chain[2]).size(), 4u);
}

namespace {

constexpr DEV_PART_ENUM k_gs1m = static_cast<DEV_PART_ENUM>(482);

const DYGR_DIE_INFO* gs1m_die() { return DMGR_UTILITY::get_device(k_gs1m)->get_die_info(); }

// Searches the pipeline-register sites one by one and returns the first at the given grid
// position, or DEV_ILLEGAL_GLOBAL_ID when there is none.
uint32_t tepi_site_at(int x, int y)
{
    for (uint32_t gid : gs1m_die()->get_place_info()->get_gids_of_type(DEV_ELEMENT_LAB_RE)) {
        const DYGR_PLACE_BLOCK* b = gs1m_die()->get_place_info()->get_place_block(gid);
        if (b->get_x() == x && b->get_y() == y) return gid;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

} // namespace

// The good names are read from the die itself, so the test relies on no spelling of its own for
// them. A site's own name and the name of its routing wire must both lead to the same placement
// id.
TEST(CutDevTepiConstraintUtil, TranslatesSiteAndWireNamesAndRefusesTheRest)
{
    const DYGR_DIE_INFO* die = gs1m_die();
    const uint32_t site = tepi_site_at(22, 6);
    ASSERT_NE(site, DEV_ILLEGAL_GLOBAL_ID);
    const std::string site_name = die->get_gid_name(site);
    const std::string wire_name = die->get_route_info()->get_gid_name(die->get_route_info()->get_tepi_route_gid(site));
    // The parent block's name is valid on this die but belongs to another kind of element, so it
    // has to be refused like the malformed ones.
    const std::string lab_name = die->get_gid_name(die->get_place_info()->get_place_block(site)->get_parent_gid());
    const CUT_DEV_TEPI_CONSTRAINT_UTIL util(k_gs1m, true);
    EXPECT_EQ(util.translate_location_string_to_gid(site_name), site);
    EXPECT_EQ(util.translate_location_string_to_gid(wire_name), site);
    for (const std::string& bad : {lab_name, std::string(""), std::string("LAB_RE_X999_Y6_N160"), std::string("garbage")})
        EXPECT_EQ(util.translate_location_string_to_gid(bad), DEV_ILLEGAL_GLOBAL_ID) << bad;
    // A family without pipeline-register sites has none to name.
    const CUT_DEV_TEPI_CONSTRAINT_UTIL other(static_cast<DEV_PART_ENUM>(152), true);
    // This is the very name accepted above; only the part has changed.
    EXPECT_EQ(other.translate_location_string_to_gid(site_name), DEV_ILLEGAL_GLOBAL_ID);
}

TEST(CutAtomUtil, OnlyIoRegistersArePeripheryRegisters)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(CUT_ATOM_UTIL::is_periphery_ff(r));
    // The same register is switched from mode to mode, so the answer must follow the current mode
    // and not the kind of atom.
    for (DEV_PHYS_IMPL_ENUM mode : {DEV_PHYS_IMPL_IO_FF, DEV_PHYS_IMPL_RAM_FF, DEV_PHYS_IMPL_TEPI}) {
        CDB_ATOM_MUTATOR::set_mode(r, mode);
        EXPECT_EQ(CUT_ATOM_UTIL::is_periphery_ff(r), mode == DEV_PHYS_IMPL_IO_FF) << mode;
    }
    // A pad must be in the periphery but is no register.
    EXPECT_FALSE(CUT_ATOM_UTIL::is_periphery_ff(T_ENV::atom("a")));
    EXPECT_FALSE(CUT_ATOM_UTIL::is_periphery_ff(nullptr));
}

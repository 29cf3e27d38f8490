// Atom settings from per-instance assignments and location assignments,
// on small designs whose assignments come from the design file: atoms at
// the top and inside a black box, a failed write and what it stops, atoms
// without assignments and without names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cga_interface.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/drux_hdb_util.h"
#include "support/test_support.h"

namespace {

using DRUX::HDB_UTIL::apply_atom_settings;
using DRUX::HDB_UTIL::get_node_location_string;
using HOST::DESIGN_ASSIGNMENT;
using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

DEV_PART_ENUM part() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL); }

// A black box "sub" (listed first) around a register "sub|inner", then a
// register "r" and a LUT "l" at the top; `frozen` makes the box's netlist
// unmodifiable, as a preserved partition's is.
FITCC_TEST_ENV::BUILD boxed_design(bool frozen)
{
    return [frozen](NETLIST_BUILDER& b) {
        CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {"o"});
        NETLIST_BUILDER in = b.child(sub);
        CDB_ATOM_FF* inner = in.reg("inner", in.box_input("i"));
        in.connect(in.out(inner), in.box_output("o"));
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
        b.connect(b.out(l), NETLIST_BUILDER::box_in(sub, "i"));
        CDB_ATOM_FF* r = b.reg("r", NETLIST_BUILDER::box_out(sub, "o"));
        b.output("q", b.out(r));
        if (frozen) sub->get_child_netlist()->set_modifiable(false);
    };
}

// The atom's bypass parameter: nothing when it has none.
std::optional<bool> bypass(const std::string& hpath)
{
    CDB_ATOM_NODE* atom = FITCC_TEST_ENV::atom(hpath);
    EXPECT_NE(atom, nullptr) << hpath;
    bool value = false;
    if (!atom || !cga_current_interface()->get_bool_data(atom, CGA_BOOL_BYPASS, &value)) return std::nullopt;
    return value;
}

TEST(DruxAtomSettings, OnlyTheBooleanSettingIsMapped)
{
    EXPECT_EQ(DRUX::HDB_UTIL::acf_to_cga_bool_map,
              (std::map<ACF_VARIABLE_TYPE_ENUM, CGA_BOOL_DATA_ENUM>{{ATOM_BOOLEAN_SETTING, CGA_BOOL_BYPASS}}));
    EXPECT_EQ(static_cast<int>(ATOM_BOOLEAN_SETTING), 1204);
    EXPECT_EQ(CGA_BOOL_BYPASS, 5u);
    EXPECT_TRUE(DRUX::HDB_UTIL::acf_to_cga_int_map.empty());
    EXPECT_TRUE(DRUX::HDB_UTIL::acf_to_cga_string_map.empty());
    EXPECT_TRUE(DRUX::HDB_UTIL::acf_to_cga_enum_map.empty());
}

TEST(DruxAtomSettings, AssignmentsBecomeBypassParametersAlsoInsideBlackBoxes)
{
    FITCC_TEST_ENV t(part(), boxed_design(false),
                     {{"sub|inner", "ATOM_BOOLEAN_SETTING", "ON"}, {"r", "ATOM_BOOLEAN_SETTING", "OFF"}});
    HOST::journal_clear();
    EXPECT_TRUE(apply_atom_settings(t.env()->get_atom_netlist()));
    EXPECT_EQ(bypass("sub|inner"), std::optional<bool>(true));
    EXPECT_EQ(bypass("r"), std::optional<bool>(false));
    EXPECT_EQ(bypass("l"), std::nullopt) << "an atom without the assignment is left alone";
    EXPECT_EQ(HOST::journal_filtered({"cga_set_data"}).size(), 2u);
}

TEST(DruxAtomSettings, ADesignWithoutTheAssignmentChangesNothing)
{
    FITCC_TEST_ENV t(part(), boxed_design(false), {{"l", "LCELL_AS_VIO", "ON"}});
    HOST::journal_clear();
    EXPECT_TRUE(apply_atom_settings(t.env()->get_atom_netlist()));
    EXPECT_TRUE(HOST::journal_filtered({"cga_set_data"}).empty());
    for (const char* a : {"sub|inner", "r", "l"}) EXPECT_EQ(bypass(a), std::nullopt) << a;
}

TEST(DruxAtomSettings, AfterTheFirstFailedWriteNothingMoreIsWritten)
{
    // The box's register comes first and cannot change: the top register
    // keeps its old value although it carries the assignment too.
    {
        FITCC_TEST_ENV t(part(), boxed_design(true),
                         {{"sub|inner", "ATOM_BOOLEAN_SETTING", "ON"}, {"r", "ATOM_BOOLEAN_SETTING", "ON"}});
        HOST::journal_clear();
        EXPECT_FALSE(apply_atom_settings(t.env()->get_atom_netlist()));
        EXPECT_EQ(HOST::journal_filtered({"cga_set_data"}).size(), 1u);
        EXPECT_EQ(bypass("sub|inner"), std::nullopt);
        EXPECT_EQ(bypass("r"), std::nullopt);
    }
    // An injected write failure: one write is tried, none is made.
    {
        FITCC_TEST_ENV t(part(), boxed_design(false),
                         {{"sub|inner", "ATOM_BOOLEAN_SETTING", "ON"}, {"r", "ATOM_BOOLEAN_SETTING", "ON"}});
        HOST::fault_inject("cga_set_data");
        HOST::journal_clear();
        EXPECT_FALSE(apply_atom_settings(t.env()->get_atom_netlist()));
        HOST::fault_clear();
        EXPECT_EQ(HOST::journal_filtered({"cga_set_data"}).size(), 1u);
        EXPECT_EQ(bypass("sub|inner"), std::nullopt);
        EXPECT_EQ(bypass("r"), std::nullopt);
        // Once the failure is gone a second run writes both.
        EXPECT_TRUE(apply_atom_settings(t.env()->get_atom_netlist()));
        EXPECT_EQ(bypass("r"), std::optional<bool>(true));
    }
}

TEST(DruxAtomSettings, AnUnnamedAtomCarriesNoAssignmentAndIsPassedBy)
{
    FITCC_TEST_ENV t(part(),
                     [](NETLIST_BUILDER& b) {
                         CDB_ATOM_FF* anonymous = b.reg("anonymous");
                         b.reg("r");
                         CDB_ATOM_MUTATOR::set_name(anonymous, nullptr);
                     },
                     {{"r", "ATOM_BOOLEAN_SETTING", "ON"}});
    int unnamed = 0;
    for (CDB_ATOM_NODE* a : t.env()->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) unnamed += !a->get_instance_name();
    ASSERT_EQ(unnamed, 1) << "the design file keeps the atom without a name";
    EXPECT_TRUE(apply_atom_settings(t.env()->get_atom_netlist()));
    EXPECT_EQ(bypass("r"), std::optional<bool>(true));
}

TEST(DruxAtomLocation, TheLocationAssignmentOrNothing)
{
    FITCC_TEST_ENV t(part(), boxed_design(false),
                     {{"l", "NODE_LOCATION", "LAB_X1_Y1_N0"}, {"sub|inner", "NODE_LOCATION", "FF_X2_Y1_N3"}});
    EXPECT_EQ(get_node_location_string(FITCC_TEST_ENV::atom("l")), std::optional<std::string>("LAB_X1_Y1_N0"));
    EXPECT_EQ(get_node_location_string(FITCC_TEST_ENV::atom("sub|inner")), std::optional<std::string>("FF_X2_Y1_N3"));
    // No assignment is no text at all, not an empty one.
    EXPECT_EQ(get_node_location_string(FITCC_TEST_ENV::atom("r")), std::nullopt);
}

TEST(DruxAtomSettings, NoNetlistOrAtomIsAnInternalError)
{
    try {
        apply_atom_settings(nullptr);
        ADD_FAILURE() << "returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "netlist");
        EXPECT_EQ(e.tag, "DRUX");
    }
    try {
        get_node_location_string(nullptr);
        ADD_FAILURE() << "returned";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "node");
    }
}

} // namespace

// Locations and constrained placement on a small part: texts parsed and
// written and read back, refused GIDs, assignments inside black boxes,
// and two assignments that name one location.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "cfg.h"
#include "h/drux_placer.h"
#include "h/drux_util.h"
#include "msg/msg_host.h"
#include "support/test_support.h"

namespace {

using DRUX::LOCATION;
using namespace DRUX::LOC_UTIL;
using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

DEV_PART_ENUM part() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL); }
const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }
const DYGR_PLACE_INFO* place() { return die()->get_place_info(); }
CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }

// The register site at sub-location `sub` of the n-th LAB of the die.
LOCATION ff_site(std::size_t n, int sub)
{
    const DYGR_PLACE_BLOCK* lab = place()->get_place_block(place()->get_gids_of_type(DEV_ELEMENT_LAB).at(n));
    return LOCATION{place()->get_gid_of_type(DEV_ELEMENT_FF, lab->get_x(), lab->get_y(), sub), DEV_ELEMENT_FF};
}
std::string name_of(const LOCATION& l) { return place()->get_place_block(l.gid)->get_name(); }

// Registers r1, r2, r3 at the top and "sub|inner" inside a black box.
void registers(NETLIST_BUILDER& b)
{
    for (const char* n : {"r1", "r2", "r3"}) b.reg(n);
    CDB_ATOM_BLACKBOX* sub = b.box("sub", {}, {});
    NETLIST_BUILDER in = b.child(sub);
    in.reg("inner");
}

TEST(DruxLocations, ATextIsParsedWrittenAndReadBack)
{
    FITCC_TEST_ENV t(part(), registers);
    const LOCATION site = ff_site(0, 1);
    ASSERT_NE(site.gid, DEV_ILLEGAL_GLOBAL_ID);
    const std::optional<LOCATION> parsed = get_location_from_string(name_of(site), die());
    ASSERT_TRUE(parsed.has_value()) << name_of(site);
    EXPECT_EQ(*parsed, site);
    EXPECT_EQ(get_node_location(atom("r1")), std::nullopt);
    EXPECT_TRUE(set_node_location(atom("r1"), *parsed));
    EXPECT_EQ(get_node_location(atom("r1")), site);
    // Moving it overwrites.
    EXPECT_TRUE(set_node_location(atom("r1"), ff_site(1, 2)));
    EXPECT_EQ(get_node_location(atom("r1")), ff_site(1, 2));

    std::string lower = name_of(site);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& text : {std::string(), std::string("FF_X999_Y1_N1"), lower, name_of(site) + " "})
        EXPECT_EQ(get_location_from_string(text, die()), std::nullopt) << '"' << text << '"';
}

TEST(DruxLocations, HalfSetLocationsReadAsUnplaced)
{
    FITCC_TEST_ENV t(part(), registers);
    CDB_ATOM_MUTATOR::set_location(atom("r1"), DEV_ELEMENT_FF, DEV_ILLEGAL_GLOBAL_ID);
    CDB_ATOM_MUTATOR::set_location(atom("r2"), 0, ff_site(0, 1).gid);
    EXPECT_EQ(get_node_location(atom("r1")), std::nullopt);
    EXPECT_EQ(get_node_location(atom("r2")), std::nullopt);
}

TEST(DruxLocations, AGidThatNamesNoElementOfTheKindIsRefused)
{
    FITCC_TEST_ENV t(part(), registers);
    const LOCATION good = ff_site(0, 1);
    ASSERT_TRUE(set_node_location(atom("r1"), good));
    const uint32_t lab = place()->get_gids_of_type(DEV_ELEMENT_LAB).front();
    for (const LOCATION& bad : {LOCATION{DEV_ILLEGAL_GLOBAL_ID, DEV_ELEMENT_FF}, LOCATION{lab, DEV_ELEMENT_FF},
                                LOCATION{good.gid, DEV_ELEMENT_LCELL_COMB}, LOCATION{dev_routing_gid(5), DEV_ELEMENT_FF},
                                LOCATION{place()->get_num_elements() + 1, DEV_ELEMENT_FF}}) {
        EXPECT_FALSE(set_node_location(atom("r1"), bad)) << bad.gid;
        EXPECT_EQ(get_node_location(atom("r1")), good) << "the atom keeps its place";
    }
    EXPECT_THROW(set_node_location(atom("r1"), LOCATION{good.gid, DEV_ELEMENT_INVALID}), TEST::INTERNAL_ERROR);
    EXPECT_THROW(set_node_location(atom("r1"), LOCATION{good.gid, DEV_ELEMENT_GENERIC}), TEST::INTERNAL_ERROR);
}

TEST(DruxConstrainedPlacement, AssignmentsPlaceAtomsAlsoInsideBlackBoxes)
{
    std::string a, b;
    LOCATION la, lb;
    {
        FITCC_TEST_ENV probe(part(), registers);
        la = ff_site(0, 1);
        lb = ff_site(0, 2);
        a = name_of(la);
        b = name_of(lb);
    }
    FITCC_TEST_ENV t(part(), registers, {{"r2", "NODE_LOCATION", a}, {"sub|inner", "NODE_LOCATION", b},
                                         {"r3", "NODE_LOCATION", "NO_SUCH_PLACE"}});
    EXPECT_EQ(get_assigned_node_location(atom("r2"), die()), la);
    EXPECT_EQ(get_assigned_node_location(atom("r1"), die()), std::nullopt);
    EXPECT_EQ(get_assigned_node_location(atom("r3"), die()), std::nullopt);
    EXPECT_TRUE(DRUX::place_constrained(FITCC_ENV::s_env->get_atom_netlist(), die()));
    EXPECT_EQ(get_node_location(atom("r2")), la);
    EXPECT_EQ(get_node_location(atom("sub|inner")), lb);
    EXPECT_EQ(get_node_location(atom("r1")), std::nullopt);
    EXPECT_EQ(get_node_location(atom("r3")), std::nullopt);
}

TEST(DruxConstrainedPlacement, TwoAssignmentsOfOneLocationPlaceOnlyTheFirst)
{
    std::string a;
    LOCATION la, other;
    {
        FITCC_TEST_ENV probe(part(), registers);
        la = ff_site(0, 1);
        other = ff_site(2, 4);
        a = name_of(la);
    }
    FITCC_TEST_ENV t(part(), registers,
                     {{"r1", "NODE_LOCATION", a}, {"r2", "NODE_LOCATION", a}, {"r3", "NODE_LOCATION", name_of(other)}});
    EXPECT_FALSE(DRUX::place_constrained(FITCC_ENV::s_env->get_atom_netlist(), die()));
    EXPECT_EQ(get_node_location(atom("r1")), la);
    EXPECT_EQ(get_node_location(atom("r2")), std::nullopt) << "the second stays unplaced";
    EXPECT_EQ(get_node_location(atom("r3")), other) << "the rest are placed";
    // Run again: r1 holds its own place, r2 is still refused.
    EXPECT_FALSE(DRUX::place_constrained(FITCC_ENV::s_env->get_atom_netlist(), die()));
    EXPECT_EQ(get_node_location(atom("r1")), la);
    EXPECT_EQ(get_node_location(atom("r2")), std::nullopt);
}

// The debug channel names both atoms of a clash, and only with drux_debug.
TEST(DruxConstrainedPlacement, AClashIsWrittenToTheDebugChannelNamingBothAtoms)
{
    std::string a;
    {
        FITCC_TEST_ENV probe(part(), registers);
        a = name_of(ff_site(0, 1));
    }
    FITCC_TEST_ENV t(part(), registers, {{"r1", "NODE_LOCATION", a}, {"r2", "NODE_LOCATION", a}});
    HOST::msg_initialize();
    cfg_set_on("host_debug_messages");
    auto lines = [] {
        std::vector<std::string> out;
        for (const HOST::CAPTURED_DEBUG_LINE& l : HOST::msg_debug_lines())
            if (l.module == "DRUX") out.push_back(l.text);
        return out;
    };
    drux_debug = false;
    EXPECT_FALSE(DRUX::place_constrained(FITCC_ENV::s_env->get_atom_netlist(), die()));
    EXPECT_TRUE(lines().empty());
    drux_debug = true;
    EXPECT_FALSE(DRUX::place_constrained(FITCC_ENV::s_env->get_atom_netlist(), die()));
    const std::string id1 = std::to_string(atom("r1")->get_id()), id2 = std::to_string(atom("r2")->get_id());
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "Atom r1 (" + id1 + ") placed at location : GID: " + std::to_string(ff_site(0, 1).gid) +
                               " Element FF",
                           "Atom r2 (" + id2 + ") not placed at " + a + ": the location is held by atom r1 (" + id1 + ")"}));
    drux_debug = false;
}

TEST(DruxConstrainedPlacement, AnAtomPlacedThereBeforeKeepsItsLocation)
{
    std::string a;
    LOCATION la;
    {
        FITCC_TEST_ENV probe(part(), registers);
        la = ff_site(0, 1);
        a = name_of(la);
    }
    FITCC_TEST_ENV t(part(), registers, {{"r2", "NODE_LOCATION", a}});
    ASSERT_TRUE(set_node_location(atom("r3"), la));
    EXPECT_FALSE(DRUX::place_constrained(FITCC_ENV::s_env->get_atom_netlist(), die()));
    EXPECT_EQ(get_node_location(atom("r3")), la);
    EXPECT_EQ(get_node_location(atom("r2")), std::nullopt);
}

} // namespace

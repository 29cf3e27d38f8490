// Test devices: a part of any grid and data, built by the generator of the
// listed parts, registered for this process only. The case that matters
// is a die no listed part has (8x8, columns in a chosen order, a RAM block
// with two sites at one grid point, device booleans 77 and 114 both on)
// that places, routes and times like a listed part.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/orvane_run_support.h"
#include "cdb_chip_db_entry.h"
#include "dev/dev_test_device.h"
#include "dev_device.h"
#include "dygr/dygr_host.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "lblk/lblk_host.h"
#include "route/routing_check.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb_manager.h"
#include "trz_facade.h"

namespace {

using HOST::DEV_TEST_DEVICE_DESC;
using T_ENV = HOST::FITCC_TEST_ENV;

// 8x8 on gorsel; interior columns x = 1..6: LAB, MLAB, LAB, DSP, LAB, RAM.
DEV_TEST_DEVICE_DESC tiny(const char* name = "TEST_TINY")
{
    DEV_TEST_DEVICE_DESC s;
    s.name = name;
    s.family = DEV_FAMILY_GORSEL;
    s.nx = s.ny = 8;
    s.columns = "LMLDLR";
    s.ram_sites = 2;
    s.device_bools = {{DEV_BOOL_NEW_IO_TIMING_NODES, true}, {DEV_BOOL_PIN_TO_CORE_CHAINS, true}};
    return s;
}

// a, clk -> r1 -> l -> r2 -> q: one register-to-register path.
void two_registers(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_FF* r1 = b.reg("r1", b.out(a), b.out(clk));
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(r1)});
    CDB_ATOM_FF* r2 = b.reg("r2", b.out(l), b.out(clk));
    b.output("q", b.out(r2));
}

// Places, routes and times the two-register design on a part, with the
// registers held in LABs at opposite corners so the path is routed; the
// setup slack of r2's data input at the slow corner.
int32_t fit_and_time(DEV_PART_ENUM part)
{
    T_ENV t(part, two_registers, {{"r1", "NODE_LOCATION", "LAB_X1_Y1_N0"}, {"r2", "NODE_LOCATION", "LAB_X5_Y6_N0"}});
    TRZ_FACADE f;
    EXPECT_TRUE(f.place());
    EXPECT_TRUE(f.route());
    FITCC_ENV* env = t.env();
    const CDB_ATOM_NETLIST& netlist = *env->get_atom_netlist();
    const DYGR_DIE_INFO& die = *env->get_device()->get_die_info();
    EXPECT_EQ(HOST::check_placement(netlist, die), std::vector<std::string>{});
    EXPECT_EQ(HOST::check_routing(netlist, *env->get_chip_db_entry()->get_routing(), die), std::vector<std::string>{});

    TDB_MANAGER::get().reset();
    TDB_BUILD_INPUT in;
    in.netlist = &netlist;
    in.routing = env->get_chip_db_entry()->get_routing();
    in.device = DMGR_UTILITY::get_device(part);
    const TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(in);
    EXPECT_NE(nl, nullptr);
    if (!nl) return TDB_SLACK_UNCONSTRAINED;
    EXPECT_TRUE(sta_full_update_timing(true));
    const TDB_NODE* d = nl->get_tdb_node_from_iterm(T_ENV::atom("r2")->get_input_term_by_type(DB_IPORT_D));
    const TDB_CORNER* slow = nl->get_corner_manager()->get_internal_corner(
        TDB_TIMING_MODEL::create_default_timing_model(nullptr, DAT_TIMING_MODEL_SLOW));
    const int32_t slack = sta_get_node_setup_slack(d, slow);
    TDB_MANAGER::get().reset();
    return slack;
}

} // namespace

TEST(TestDevice, ChosenGridPlacesRoutesAndTimesLikeAListedPart)
{
    const DEV_PART_ENUM part = HOST::dev_test_device(tiny());
    ASSERT_NE(part, DEV_PART_GENERIC);
    const DEV_DEVICE* dev = DMGR_UTILITY::get_device(part);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(HOST::dygr_check_device(*dev), std::vector<std::string>{});

    // The grid as asked: the block kinds of the columns at row 1.
    const DYGR_PLACE_INFO& pi = *dev->get_die_info()->get_place_info();
    EXPECT_EQ(pi.get_nx(), 8);
    EXPECT_EQ(pi.get_ny(), 8);
    const DEV_ELEMENT_ENUM want[] = {DEV_ELEMENT_LAB, DEV_ELEMENT_LAB, DEV_ELEMENT_LAB, DEV_ELEMENT_DSP, DEV_ELEMENT_LAB, DEV_ELEMENT_RAM_BLOCK};
    for (int x = 1; x <= 6; ++x) {
        const uint32_t block = pi.get_covering_block_gid(x, 1);
        ASSERT_NE(block, DEV_ILLEGAL_GLOBAL_ID) << x;
        EXPECT_EQ(pi.get_element_type(block), want[x - 1]) << x;
        EXPECT_EQ(pi.get_place_block(block)->get_phys_impl_enum() == DEV_PHYS_IMPL_LUTRAM, x == 2) << "the MLAB is column 2";
    }
    // Six interior rows: one DSP block of four rows, three RAM blocks of
    // two, each RAM block with two sites at its own grid point.
    EXPECT_EQ(pi.get_gids_of_type(DEV_ELEMENT_DSP).size(), 1u);
    EXPECT_EQ(pi.get_gids_of_type(DEV_ELEMENT_RAM_BLOCK).size(), 3u);
    const std::vector<uint32_t> rams = pi.get_gids_of_type(DEV_ELEMENT_RAM);
    ASSERT_EQ(rams.size(), 6u);
    for (std::size_t k = 0; k < rams.size(); k += 2) {
        const DYGR_PLACE_BLOCK* a = pi.get_place_block(rams[k]);
        const DYGR_PLACE_BLOCK* b = pi.get_place_block(rams[k + 1]);
        EXPECT_EQ(a->get_x(), b->get_x());
        EXPECT_EQ(a->get_y(), b->get_y());
        EXPECT_NE(a->get_subloc(), b->get_subloc());
        EXPECT_EQ(a->get_parent_gid(), b->get_parent_gid());
    }
    const HOST::DEV_PART_CAPACITY cap = HOST::dev_part_capacity(*HOST::dev_find_part(part));
    EXPECT_EQ(cap.rams, 6);
    EXPECT_EQ(cap.io_pads, static_cast<int>(pi.get_gids_of_type(DEV_ELEMENT_IO_PAD).size()));
    // Both booleans on (the family alone gives 77 only); the rest as the family gives them.
    const DEV_BASIC_INFO* bi = dev->get_basic_info();
    EXPECT_TRUE(bi->get_bool_data(DEV_BOOL_NEW_IO_TIMING_NODES));
    EXPECT_TRUE(bi->get_bool_data(DEV_BOOL_PIN_TO_CORE_CHAINS));
    EXPECT_TRUE(bi->get_bool_data(DEV_BOOL_TEPI_ROUTING));
    // Pipeline-register sites, as on every part of the family.
    const DYGR_ROUTE_INFO& ri = *dev->get_die_info()->get_route_info();
    int tepi = 0;
    for (uint32_t g : ri.gids(DEV_ELEMENT_LAB_RE)) tepi += ri.is_tepi_capable(g) ? 1 : 0;
    for (uint32_t g : ri.gids(DEV_ELEMENT_V4)) tepi += ri.is_tepi_capable(g) ? 1 : 0;
    EXPECT_GT(tepi, 0);

    // Timing follows the generator's delay model: the same design, placed
    // and routed the same way on a slower twin, has less setup slack.
    const int32_t fast = fit_and_time(part);
    DEV_TEST_DEVICE_DESC slow_desc = tiny("TEST_TINY_SLOW");
    slow_desc.speed_grade = 12;
    const int32_t slow = fit_and_time(HOST::dev_test_device(slow_desc));
    ASSERT_NE(fast, TDB_SLACK_UNCONSTRAINED);
    ASSERT_NE(slow, TDB_SLACK_UNCONSTRAINED);
    EXPECT_LT(slow, fast);
}

TEST(TestDevice, NameResolvesInThisProcessButIsNeverListed)
{
    const DEV_PART_ENUM part = HOST::dev_test_device(tiny());
    EXPECT_STREQ(dstr_get_user_string(part), "TEST_TINY");
    EXPECT_EQ(dstr_get_dev_part_enum_by_string("test_tiny"), part);
    EXPECT_TRUE(dstr_is_valid_dev_part_enum(part));
    EXPECT_EQ(DEV_PART_MANAGER::get_family_of(part), DEV_FAMILY_GORSEL);
    EXPECT_EQ(DEV_PART_MANAGER::get_device_of(part), static_cast<DEV_DEVICE_ENUM>(part));
    EXPECT_EQ(DEV_PART_MANAGER::get_speed_of(part), static_cast<DEV_SPEED_ENUM>(6));
    // The timing analyser takes its family and speed like a listed part's.
    for (const TDB_TIMING_MODEL& m : sta_get_relevant_timing_models(nullptr, part))
        EXPECT_EQ(m.get_field(TDB_TIMING_MODEL::FAMILY), DEV_FAMILY_GORSEL);
    // Registering again: the same description gives the same part, another description is refused.
    EXPECT_EQ(HOST::dev_test_device(tiny()), part);
    DEV_TEST_DEVICE_DESC other = tiny();
    other.ny = 9;
    DEV_PART_ENUM again = DEV_PART_GENERIC;
    std::string error;
    EXPECT_FALSE(HOST::dev_register_test_device(other, again, error));
    EXPECT_EQ(error, "test device TEST_TINY is registered already, with another description");

    for (DEV_PART_ENUM p : DEV_PART_MANAGER::get_parts()) EXPECT_NE(p, part);
    for (DEV_PART_ENUM p : DEV_PART_MANAGER::get_parts_of(DEV_FAMILY_GORSEL)) EXPECT_NE(p, part);
    std::ostringstream listing;
    HOST::list_parts(listing);
    EXPECT_EQ(listing.str().find("TEST_"), std::string::npos) << listing.str();

    // orvane_fit is another process, where the name is not registered.
    const TEST::RUN r = TEST::run_fit(std::string(ORVANE_SOURCE_DIR) + "/examples/counter.json --part TEST_TINY --out " +
                                      ::testing::TempDir() + "test_device_refused");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("orvane_fit: 'TEST_TINY' names a test device, which exists only in the test process that registers it"),
              std::string::npos)
        << r.out;
}

TEST(TestDevice, TraitsAndDataAreTheDescriptionsAnswers)
{
    DEV_TEST_DEVICE_DESC s = tiny("TEST_TRAITS");
    s.family = DEV_FAMILY_VINTREL;
    s.part_traits = {{DEV_PART_TRAIT_PGD, true}};
    s.device_traits = {{DEV_DEVICE_TRAIT_LUTRAM_PORT_A_REGISTER, true}};
    s.family_traits = {{DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS, true}};
    s.device_ints = {{DEV_INT_ADDRESS_REGISTER_ROW, 3}};
    s.element_data = {{DEV_ELEMENT_LAB_RE, DEV_ELEMENT_INT_FANOUT_LIMIT, 5}};
    const DEV_PART_ENUM part = HOST::dev_test_device(s);
    const DEV_PART_ENUM listed = DEV_PART_MANAGER::get_default_part(DEV_FAMILY_VINTREL);

    EXPECT_TRUE(DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_PGD));
    EXPECT_FALSE(DEV_PART_MANAGER::test_part_trait_of(listed, DEV_PART_TRAIT_PGD));
    EXPECT_TRUE(DEV_PART_MANAGER::test_device_trait_of(static_cast<DEV_DEVICE_ENUM>(part), DEV_DEVICE_TRAIT_LUTRAM_PORT_A_REGISTER));
    EXPECT_FALSE(DEV_PART_MANAGER::test_device_trait_of(static_cast<DEV_DEVICE_ENUM>(listed), DEV_DEVICE_TRAIT_LUTRAM_PORT_A_REGISTER));
    // A family trait is the device's answer while it is current.
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_VINTREL, DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS));
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    HOST::journal_clear();
    EXPECT_TRUE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_VINTREL, DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS));
    EXPECT_EQ(HOST::journal_lines(), std::vector<std::string>{"DEV_FAMILY_MANAGER::test_trait_of(15, 152)"});
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_GORSEL, DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS)) << "another family";
    HOST::fault_inject("test_trait_of:152");
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_VINTREL, DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS)) << "injection flips it";
    HOST::fault_clear();
    ASSERT_TRUE(DMGR_UTILITY::create_device(listed));
    EXPECT_FALSE(DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_VINTREL, DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS));

    const DEV_BASIC_INFO* bi = DMGR_UTILITY::get_device(part)->get_basic_info();
    EXPECT_EQ(bi->get_int_data(DEV_INT_ADDRESS_REGISTER_ROW), 3);
    EXPECT_EQ(bi->get_element_by_enum(DEV_ELEMENT_LAB_RE)->get_int_data(DEV_ELEMENT_INT_FANOUT_LIMIT), 5);
    EXPECT_EQ(DMGR_UTILITY::get_device(listed)->get_basic_info()->get_element_by_enum(DEV_ELEMENT_LAB_RE)->get_int_data(
                  DEV_ELEMENT_INT_FANOUT_LIMIT),
              12);
}

TEST(TestDevice, IoRingOfChosenSidesWithoutPlls)
{
    DEV_TEST_DEVICE_DESC s;
    s.name = "TEST_RING";
    s.nx = 10;
    s.ny = 6;
    s.io_sides = HOST::DEV_IO_BOTTOM | HOST::DEV_IO_RIGHT;
    s.corner_plls = false;
    const DEV_PART_ENUM part = HOST::dev_test_device(s);
    const DEV_DEVICE* dev = DMGR_UTILITY::get_device(part);
    const DYGR_PLACE_INFO& pi = *dev->get_die_info()->get_place_info();
    EXPECT_TRUE(pi.get_gids_of_type(DEV_ELEMENT_PLL).empty());
    const std::vector<uint32_t> pads = pi.get_gids_of_type(DEV_ELEMENT_IO_PAD);
    EXPECT_EQ(pads.size(), static_cast<std::size_t>((8 + 4) * 4)) << "bottom: 8 tiles, right: 4, four pads each";
    for (uint32_t g : pads) {
        const DYGR_PLACE_BLOCK* b = pi.get_place_block(g);
        EXPECT_TRUE(b->get_y() == 0 || b->get_x() == 9) << b->get_name();
    }
    EXPECT_EQ(HOST::dev_part_capacity(*HOST::dev_find_part(part)).io_pads, static_cast<int>(pads.size()));
    EXPECT_TRUE(pi.get_gids_at(0, 3).empty()) << "the left edge holds nothing";
    EXPECT_EQ(dev->get_pad_info()->get_num_pads(), static_cast<int>(pads.size()));
    // The first pads of the bottom side drive the global clocks.
    const DYGR_ROUTE_INFO& ri = *dev->get_die_info()->get_route_info();
    int clock_drivers = 0;
    for (uint32_t g : ri.gids(DEV_ELEMENT_IO_RE))
        for (uint32_t f : ri.get_fanout_gids(g)) clock_drivers += ri.get_dev_element_from_gid(f) == DEV_ELEMENT_GCLK ? 1 : 0;
    EXPECT_EQ(clock_drivers, 8);
}

// An area left without blocks: its tiles hold no block and no pin, wires
// still cross it, and the die passes its self-check.
TEST(TestDevice, EmptyAreaHoldsNoBlockAndIsRoutedOver)
{
    DEV_TEST_DEVICE_DESC s = tiny("TEST_HOLE");
    s.empty_areas = {{2, 3, 3, 4}};   // the MLAB and the LAB column, rows 3 and 4
    const DEV_PART_ENUM part = HOST::dev_test_device(s);
    const DEV_DEVICE* dev = DMGR_UTILITY::get_device(part);
    const DYGR_PLACE_INFO& pi = *dev->get_die_info()->get_place_info();
    const DYGR_ROUTE_INFO& ri = *dev->get_die_info()->get_route_info();
    std::size_t labs = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool hole = x >= 2 && x <= 3 && y >= 3 && y <= 4;
            if (hole) {
                EXPECT_TRUE(pi.get_gids_at(x, y).empty()) << x << "," << y;
            }
            if (pi.get_gid_of_type(DEV_ELEMENT_LAB, x, y, 0) != DEV_ILLEGAL_GLOBAL_ID) ++labs;
            int pins = 0, wires = 0;
            for (uint32_t g : ri.gids()) {
                if (ri.get_location(g, 0) != ((int64_t(y) << 32) | uint32_t(x))) continue;
                const DEV_ELEMENT_ENUM e = ri.get_dev_element_from_gid(g);
                if (e == DEV_ELEMENT_H1 || e == DEV_ELEMENT_V1) ++wires;
                else if (e == DEV_ELEMENT_LEIM || e == DEV_ELEMENT_LAB_RE) ++pins;
            }
            if (hole) {
                EXPECT_EQ(pins, 0) << x << "," << y;
                EXPECT_GT(wires, 0) << x << "," << y;
            }
        }
    // Three LAB columns and the MLAB column, six rows each, less the four tiles.
    EXPECT_EQ(labs, 4u * 6u - 4u);
    const HOST::DEV_PART_CAPACITY c = HOST::dev_part_capacity(*HOST::dev_find_part(part));
    EXPECT_EQ(c.labs + c.mlabs, static_cast<int>(labs));
    EXPECT_TRUE(HOST::dygr_check_device(*dev, 5).empty());
}

TEST(TestDevice, UnsoundDescriptionsAreRefusedWithTheReasonAndNothingRegistered)
{
    struct CASE {
        const char* what;
        void (*edit)(DEV_TEST_DEVICE_DESC&);
        const char* error;
    };
    const CASE cases[] = {
        {"a name without the prefix", [](DEV_TEST_DEVICE_DESC& s) { s.name = "VN1X"; },
         "test device 'VN1X': the name must be TEST_ followed by at most 27 letters, digits or '_'"},
        {"a name with a stray character", [](DEV_TEST_DEVICE_DESC& s) { s.name = "TEST_A-B"; },
         "test device 'TEST_A-B': the name holds '-'; only letters, digits and '_' are allowed"},
        {"a grid below the smallest", [](DEV_TEST_DEVICE_DESC& s) { s.nx = 3; },
         "test device 'TEST_BAD': a grid of 3x8 is outside 4x4 to 256x256"},
        {"too few column letters", [](DEV_TEST_DEVICE_DESC& s) { s.columns = "LML"; },
         "test device 'TEST_BAD': 3 column letters for 6 interior columns"},
        {"an unknown column letter", [](DEV_TEST_DEVICE_DESC& s) { s.columns = "LMLXLR"; },
         "test device 'TEST_BAD': column letter 'X' is none of L (LAB), M (MLAB), D (DSP), R (RAM)"},
        {"an unknown family", [](DEV_TEST_DEVICE_DESC& s) { s.family = static_cast<DEV_FAMILY_ENUM>(7); },
         "test device 'TEST_BAD': family 7 does not exist"},
        {"no RAM site", [](DEV_TEST_DEVICE_DESC& s) { s.ram_sites = 0; }, "test device 'TEST_BAD': 0 RAM sites per block (1 to 4)"},
        {"an unknown speed grade", [](DEV_TEST_DEVICE_DESC& s) { s.speed_grade = 7; },
         "test device 'TEST_BAD': speed grade 7 (6 or 12)"},
        {"data of an element kind the device lacks",
         [](DEV_TEST_DEVICE_DESC& s) {
             s.columns = "LLLLLL";
             s.element_data = {{DEV_ELEMENT_DSP, DEV_ELEMENT_INT_STAGE_COUNT, 3}};
         },
         "test device TEST_BAD: element kind 1336 of its element data does not exist on the device"},
        {"an empty area over the IO ring", [](DEV_TEST_DEVICE_DESC& s) { s.empty_areas = {{0, 2, 1, 3}}; },
         "test device 'TEST_BAD': empty area (0, 2) to (1, 3) is not a rectangle inside the IO ring"},
        {"an empty area with its corners swapped", [](DEV_TEST_DEVICE_DESC& s) { s.empty_areas = {{3, 3, 1, 1}}; },
         "test device 'TEST_BAD': empty area (3, 3) to (1, 1) is not a rectangle inside the IO ring"},
        {"an empty area over a DSP column", [](DEV_TEST_DEVICE_DESC& s) { s.empty_areas = {{3, 2, 4, 2}}; },
         "test device 'TEST_BAD': empty area (3, 2) to (4, 2) covers column 4, which is no LAB or MLAB column"},
        {"a test wire of a kind the fabric builds", [](DEV_TEST_DEVICE_DESC& s) { s.test_wires = {{DEV_ELEMENT_H4, 1, 1, 2}}; },
         "test device 'TEST_BAD': test wire at (1, 1) is of element kind 273, which is neither H2 nor H6"},
        {"a test wire without fanouts", [](DEV_TEST_DEVICE_DESC& s) { s.test_wires = {{DEV_ELEMENT_H2, 1, 1, 0}}; },
         "test device 'TEST_BAD': test wire at (1, 1) has 0 fanouts (1 to 8)"},
        {"a test wire into a DSP column", [](DEV_TEST_DEVICE_DESC& s) { s.test_wires = {{DEV_ELEMENT_H2, 2, 1, 2}}; },
         "test device 'TEST_BAD': test wire at (2, 1) does not run from a LAB or MLAB tile to another 2 tiles to its right"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        DEV_TEST_DEVICE_DESC s = tiny("TEST_BAD");
        c.edit(s);
        DEV_PART_ENUM part = static_cast<DEV_PART_ENUM>(1);
        std::string error;
        EXPECT_FALSE(HOST::dev_register_test_device(s, part, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(part, DEV_PART_GENERIC);
        EXPECT_EQ(dstr_get_dev_part_enum_by_string(s.name.c_str()), DEV_PART_GENERIC);
    }
    // The one-liner reports the refusal as an internal error.
    DEV_TEST_DEVICE_DESC bad = tiny("TEST_BAD");
    bad.speed_grade = 7;
    EXPECT_THROW(HOST::dev_test_device(bad), TEST::INTERNAL_ERROR);
    // After the refusals the name is free for a sound description.
    EXPECT_NE(HOST::dev_test_device(tiny("TEST_BAD")), DEV_PART_GENERIC);
}

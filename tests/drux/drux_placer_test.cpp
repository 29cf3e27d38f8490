// Locations and constrained placement on a small part: texts parsed and
// written and read back, refused GIDs, assignments inside black boxes,
// and two assignments that name one location. Automatic placement on a
// design of every kind of atom: the passes in their order, each atom on a
// site of its kind with no site shared, the carry chain in one block,
// assigned and earlier atoms left where they are, the same result on a
// second run, and the greedy step's choices and its stop; the greedy step
// on sites the host's rules refuse (checked by the host's placement
// checker).
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "cfg.h"
#include "h/drux_cluster_engine.h"
#include "h/drux_placer.h"
#include "h/drux_util.h"
#include "lblk/lblk_host.h"
#include "msg/msg_host.h"
#include "support/msg_test_support.h"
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
    HOST::msg_reset(); // only this test's lines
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
    cfg_set_off("host_debug_messages");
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

// Every kind the passes take: a carry chain of four cells, LUTRAMs that
// share a clock and a write enable, two RAM slices, a DSP, logic cells
// and registers between pins, and a PLL for the greedy step.
void every_kind(NETLIST_BUILDER& b)
{
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* prev = nullptr;
    for (int k = 0; k < 4; ++k) {
        CDB_ATOM_NODE* cell = b.atom("lcell_comb_arith", "c" + std::to_string(k));
        if (prev) b.connect(prev->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(cell, DB_IPORT_CIN));
        else b.connect(b.out(a), NETLIST_BUILDER::in(cell, DB_IPORT_DATAA));
        prev = cell;
    }
    CDB_ATOM_OTERM* we = b.out(b.lut("we", CDB_LUTMASK::buffer(), {b.out(a)}));
    for (int k = 0; k < 3; ++k) {
        CDB_ATOM_NODE* m = b.atom("lutram", "m" + std::to_string(k));
        b.connect(clk, NETLIST_BUILDER::in(m, DB_IPORT_CLK));
        b.connect(we, NETLIST_BUILDER::in(m, DB_IPORT_PORTAWE));
    }
    for (int k = 0; k < 2; ++k) b.atom("ram", "s" + std::to_string(k));
    b.atom("mac", "dsp");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_FF* r = b.reg("r", b.out(l), clk);
    CDB_ATOM_FF* r2 = b.reg("r2", b.out(r), clk);
    b.output("q", b.out(r2));
    b.atom("iopll", "pll");
}

DEV_PART_ENUM gorsel() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL); }
CDB_ATOM_NETLIST* netlist() { return FITCC_ENV::s_env->get_atom_netlist(); }
const FITCC_DEVICE* device() { return FITCC_ENV::s_env->get_device(); }

// Path to GID of every atom that is not a pin.
std::map<std::string, uint32_t> placement()
{
    std::map<std::string, uint32_t> out;
    for (const CDB_ATOM_NODE* n : netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (!n->is_port()) out[n->get_string_hpath()] = n->get_location_index();
    return out;
}

// What a user checks of a placement, asked of the device and not of the
// placer: each non-pin atom on a placement element whose kind the atom's
// type may use (the kind recorded with it), no element shared.
std::vector<std::string> placement_problems()
{
    std::vector<std::string> out;
    std::set<uint32_t> used;
    for (const CDB_ATOM_NODE* n : netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (n->is_port() || n->is_hierarchical()) continue;
        const std::string path = n->get_string_hpath();
        const uint32_t gid = n->get_location_index();
        const DYGR_PLACE_BLOCK* block = gid == DEV_ILLEGAL_GLOBAL_ID ? nullptr : place()->get_place_block(gid);
        if (!block) {
            out.push_back(path + " is not placed");
            continue;
        }
        if (block->get_element_enum() != n->get_location_element()) out.push_back(path + ": element kind differs");
        bool compatible = false;
        for (DEV_ELEMENT_ENUM k : device()->get_compatible_element_enums(n->get_wysiwyg_type()))
            compatible = compatible || k == block->get_element_enum();
        if (!compatible) out.push_back(path + " on an element of kind " + std::to_string(block->get_element_enum()));
        if (!used.insert(gid).second) out.push_back(path + " shares its site");
    }
    return out;
}

std::vector<std::string> pass_lines()
{
    std::vector<std::string> out;
    for (const HOST::CAPTURED_DEBUG_LINE& l : HOST::msg_debug_lines())
        if (l.module == "DRUX" && l.text.rfind("Placement pass: ", 0) == 0) out.push_back(l.text.substr(16));
    return out;
}

class DruxAutoPlacement : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void TearDown() override
    {
        drux_debug = false;
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
};

TEST_F(DruxAutoPlacement, SixPassesInOrderPlaceEveryAtomLegally)
{
    FITCC_TEST_ENV t(gorsel(), every_kind);
    DRUX::NODE_UTIL::populate_a2c_carry_chains(FITCC_ENV::s_env->get_chip_db_entry());
    ASSERT_TRUE(DRUX::CLUSTER_FILTERS::carry_chain_node(atom("c1"))) << "the chain reached the cluster interface";
    drux_debug = true;
    DRUX::auto_cluster_and_place_unplaced_nodes(netlist(), device(), die(), 6);
    EXPECT_EQ(pass_lines(), (std::vector<std::string>{"carry chains", "logic blocks", "LUTRAMs", "RAM slices",
                                                      "DSP blocks", "single logic cells"}));
    const std::vector<std::string> problems = placement_problems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    // The chain in one block, its cells in rising sites in chain order.
    const DYGR_CBE_MAP* cbe = place()->get_cbe_map();
    const uint32_t block = cbe->get_cbe_gid(atom("c0")->get_location_index());
    int last = -1;
    for (const char* c : {"c0", "c1", "c2", "c3"}) {
        EXPECT_EQ(cbe->get_cbe_gid(atom(c)->get_location_index()), block) << c;
        const int sub = place()->get_sub_block_index(atom(c)->get_location_index());
        EXPECT_GT(sub, last) << c;
        last = sub;
    }
    EXPECT_EQ(place()->get_place_block(atom("dsp")->get_location_index())->get_element_enum(), DEV_ELEMENT_DSP);
    EXPECT_EQ(place()->get_place_block(cbe->get_cbe_gid(atom("s0")->get_location_index()))->get_element_enum(),
              DEV_ELEMENT_RAM_BLOCK);
    EXPECT_EQ(place()->get_place_block(atom("m0")->get_location_index())->get_element_enum(), DEV_ELEMENT_LUTRAM);
}

TEST_F(DruxAutoPlacement, PlacedAtomsStayAndTwoRunsAgree)
{
    std::map<std::string, uint32_t> first;
    LOCATION kept;
    {
        FITCC_TEST_ENV t(gorsel(), every_kind);
        DRUX::NODE_UTIL::populate_a2c_carry_chains(FITCC_ENV::s_env->get_chip_db_entry());
        kept = ff_site(3, 2);
        ASSERT_TRUE(set_node_location(atom("r"), kept));
        DRUX::auto_cluster_and_place_unplaced_nodes(netlist(), device(), die(), 6);
        EXPECT_EQ(get_node_location(atom("r")), kept) << "an atom placed before stays";
        first = placement();
        // A second call finds nothing to place and moves nothing.
        DRUX::auto_cluster_and_place_unplaced_nodes(netlist(), device(), die(), 6);
        EXPECT_EQ(placement(), first);
    }
    FITCC_TEST_ENV t(gorsel(), every_kind);
    DRUX::NODE_UTIL::populate_a2c_carry_chains(FITCC_ENV::s_env->get_chip_db_entry());
    ASSERT_TRUE(set_node_location(atom("r"), kept));
    DRUX::auto_cluster_and_place_unplaced_nodes(netlist(), device(), die(), 6);
    EXPECT_EQ(placement(), first) << "the same design places the same way";
}

TEST_F(DruxAutoPlacement, AnAssignedAtomIsLeftForConstrainedPlacementAndItsSiteCountsAsHeld)
{
    std::string text;
    uint32_t gid = 0;
    {
        FITCC_TEST_ENV probe(gorsel(), every_kind);
        const LOCATION l = ff_site(0, 1);
        text = name_of(l);
        gid = l.gid;
    }
    FITCC_TEST_ENV t(gorsel(), every_kind, {{"r2", "NODE_LOCATION", text}});
    DRUX::auto_cluster_and_place_unplaced_nodes(netlist(), device(), die(), 6);
    EXPECT_EQ(get_node_location(atom("r2")), std::nullopt);
    EXPECT_TRUE(DRUX::PLACE_UTIL::get_occupied_ble_gids(netlist(), die()).count(gid));
    for (const auto& [path, at] : placement()) EXPECT_TRUE(path == "r2" || at != gid) << path;
    ASSERT_TRUE(DRUX::place_constrained(netlist(), die()));
    const std::vector<std::string> problems = placement_problems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// PLLs beyond the die's PLL sites: the greedy step places as many as fit,
// first sites first, and leaves the rest; a kind with no site stops it.
void plls(NETLIST_BUILDER& b)
{
    for (int k = 0; k < 12; ++k) b.atom("iopll", "p" + std::to_string(k));
}

TEST_F(DruxAutoPlacement, TheGreedyStepTakesFreeSitesInOrderAndLeavesTheRest)
{
    FITCC_TEST_ENV t(gorsel(), plls);
    const std::vector<uint32_t>& sites = place()->get_gids_of_type(DEV_ELEMENT_PLL);
    ASSERT_FALSE(sites.empty());
    ASSERT_LT(sites.size(), 12u) << "the fixture needs more PLLs than sites";
    ASSERT_TRUE(set_node_location(atom("p5"), LOCATION{sites[0], DEV_ELEMENT_PLL}));
    const DRUX::NODE_PLACEMENT chosen = DRUX::place_unplaced_nodes(netlist(), device(), die());
    EXPECT_EQ(atom("p0")->get_location_index(), DEV_ILLEGAL_GLOBAL_ID) << "nothing is written yet";
    EXPECT_EQ(chosen.size(), sites.size() - 1);
    for (std::size_t k = 1; k < sites.size(); ++k) {
        const std::string want = "p" + std::to_string(k - 1 + (k - 1 >= 5 ? 1 : 0));
        ASSERT_TRUE(chosen.count(sites[k]));
        EXPECT_EQ(chosen.at(sites[k])->get_string_hpath(), want) << "site " << k;
    }
    DRUX::publish_node_placement(chosen, die());
    EXPECT_EQ(DRUX::get_unplaced_nodes(netlist(), die()).size(), 12 - sites.size());
}

void with_pulse(NETLIST_BUILDER& b)
{
    b.lut("l");
    b.atom("clk_pulse", "pulse");
}

TEST_F(DruxAutoPlacement, AnAtomWithoutAnyUsableKindStopsTheGreedyStepBeforeAnythingIsWritten)
{
    FITCC_TEST_ENV t(gorsel(), with_pulse);
    const std::string id = std::to_string(atom("pulse")->get_id());
    try {
        DRUX::place_unplaced_nodes(netlist(), device(), die());
        ADD_FAILURE() << "no stop";
    } catch (const DRUX::STOP& s) {
        EXPECT_EQ(std::string(s.what()), "Could not find a dev element for node pulse (" + id + ") with more than 0 locations");
    }
    EXPECT_EQ(atom("l")->get_location_index(), DEV_ILLEGAL_GLOBAL_ID);
}

// The greedy step walks all locations of a kind, and a kind's locations
// hold sites an atom may not take: the pipeline-register sites of a LAB
// are register sites too, a LAB has two clock pins, and an IO buffer sits
// beside its pad. Each case places the pins, runs the step (alone, or as
// the command runs it after the passes) and asks the host's checker.
void many_registers(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    for (int k = 0; k < 45; ++k) b.reg("r" + std::to_string(k), b.out(a), b.out(clk));
}

void three_clocks(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    for (int k = 0; k < 3; ++k) b.reg("r" + std::to_string(k), b.out(a), b.out(b.input("clk" + std::to_string(k))));
}

struct GREEDY_CASE {
    const char* what;
    DEV_FAMILY_ENUM family;
    FITCC_TEST_ENV::BUILD build;
    bool whole_command; // the passes first, as drux_place_unplaced_auto runs
    bool pins_assigned; // pins by location assignment instead of placed
};

TEST_F(DruxAutoPlacement, TheGreedyStepTakesOnlySitesTheHostsRulesAllow)
{
    const GREEDY_CASE cases[] = {
        {"registers beyond the plain register sites of the first LAB", DEV_FAMILY_GORSEL, many_registers, false, false},
        {"registers of three clocks", DEV_FAMILY_VINTREL, three_clocks, false, false},
        {"IO buffers of placed pins", DEV_FAMILY_GORSEL, FITCC_TEST_ENV::small_design, true, false},
        {"IO buffers of assigned pins", DEV_FAMILY_GORSEL, FITCC_TEST_ENV::small_design, true, true},
    };
    for (const GREEDY_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Pins on pads away from the die's first IO block, every third pad.
        std::vector<HOST::DESIGN_ASSIGNMENT> assigned;
        std::vector<std::pair<std::string, uint32_t>> pins;
        {
            FITCC_TEST_ENV probe(FITCC_TEST_ENV::small_part(c.family), c.build);
            const std::vector<uint32_t>& pads = place()->get_gids_of_type(DEV_ELEMENT_IO_PAD);
            std::size_t next = 5;
            for (const CDB_ATOM_NODE* n : netlist()->nodes(CDB_TRAVERSE::FLATTEN))
                if (n->is_port()) {
                    ASSERT_LT(next, pads.size());
                    pins.emplace_back(n->get_string_hpath(), pads[next]);
                    if (c.pins_assigned)
                        assigned.push_back({n->get_string_hpath(), "NODE_LOCATION", name_of(LOCATION{pads[next], DEV_ELEMENT_IO_PAD})});
                    next += 3;
                }
        }
        FITCC_TEST_ENV t(FITCC_TEST_ENV::small_part(c.family), c.build, assigned);
        if (!c.pins_assigned) {
            for (const auto& [path, gid] : pins) ASSERT_TRUE(set_node_location(atom(path), LOCATION{gid, DEV_ELEMENT_IO_PAD}));
        }
        if (c.whole_command) {
            DRUX::auto_cluster_and_place_unplaced_nodes(netlist(), device(), die(), 6);
        } else {
            const DRUX::NODE_PLACEMENT chosen = DRUX::place_unplaced_nodes(netlist(), device(), die());
            // What the rules allow is chosen as before: the first free site.
            ASSERT_TRUE(chosen.count(ff_site(0, 1).gid));
            EXPECT_EQ(chosen.at(ff_site(0, 1).gid)->get_string_hpath(), "r0");
            DRUX::publish_node_placement(chosen, die());
        }
        if (c.pins_assigned) {
            ASSERT_TRUE(DRUX::place_constrained(netlist(), die()));
        }
        EXPECT_EQ(::testing::PrintToString(HOST::check_placement(*netlist(), *die(), 10)), "{}");
    }
}

} // namespace

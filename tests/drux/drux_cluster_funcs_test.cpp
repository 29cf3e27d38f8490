// The clusterers on small designs: single sites, the LUTRAM sub-location
// order and its limit, RAM-slice capacities by address width with byte
// enables refused, a carry chain in one cluster at its chain
// sub-locations (a refused place taken back before the next is asked),
// and LAB clusters that give every atom a sub-location and lose none.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "cut_ram_util.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/drux_cluster_engine.h"
#include "h/drux_cluster_funcs.h"
#include "h/drux_cluster_heuristics.h"
#include "h/drux_util.h"
#include "lblk_lab.h"
#include "support/test_support.h"

namespace {

using namespace DRUX;
using namespace DRUX::CLUSTER_FUNCS;
using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

DEV_PART_ENUM part() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL); }
CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }
CDB_ATOM_NETLIST* netlist() { return FITCC_ENV::s_env->get_atom_netlist(); }
std::string name(const char* stem, int k) { return stem + std::to_string(k); }

// Grows one cluster from the atoms in order until the clusterer refuses.
CLUSTER grow(const CLUSTERER& clusterer, const std::vector<CDB_ATOM_NODE*>& atoms, std::size_t* refused_at = nullptr)
{
    CLUSTER c;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        std::optional<CLUSTER> next = clusterer(c, atoms[k]);
        if (!next) {
            if (refused_at) *refused_at = k;
            return c;
        }
        c = *next;
    }
    if (refused_at) *refused_at = atoms.size();
    return c;
}

TEST(DruxClusterers, SingleSitesTakeOneAtomAtSubLocationZero)
{
    FITCC_TEST_ENV t(part());
    const std::optional<CLUSTER> one = singular_clusterer<0>(CLUSTER(), atom("l"));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(*one, (CLUSTER{{0, atom("l")}}));
    EXPECT_FALSE(singular_clusterer<0>(*one, atom("r")).has_value());
}

// 22 LUTRAMs sharing a clock and a write enable; "odd" has its own clock.
void lutrams(NETLIST_BUILDER& b)
{
    CDB_ATOM_OTERM* clk = b.out(b.input("clk"));
    CDB_ATOM_OTERM* we = b.out(b.lut("we"));
    for (int k = 0; k < 22; ++k) {
        CDB_ATOM_NODE* m = b.atom("lutram", name("m", k));
        b.connect(clk, NETLIST_BUILDER::in(m, DB_IPORT_CLK));
        b.connect(we, NETLIST_BUILDER::in(m, DB_IPORT_PORTAWE));
        b.connect(b.out(b.lut(name("d", k))), NETLIST_BUILDER::in(m, DB_IPORT_PORTADATAIN));
    }
    CDB_ATOM_NODE* odd = b.atom("lutram", "odd");
    b.connect(b.out(b.input("clk2")), NETLIST_BUILDER::in(odd, DB_IPORT_CLK));
    b.connect(we, NETLIST_BUILDER::in(odd, DB_IPORT_PORTAWE));
}

TEST(DruxClusterers, LutramsFillGroupStartsThenMiddlesAndStopAtTwenty)
{
    FITCC_TEST_ENV t(part(), lutrams);
    std::vector<CDB_ATOM_NODE*> ms;
    for (int k = 0; k < 22; ++k) ms.push_back(atom(name("m", k)));
    std::size_t refused = 0;
    const CLUSTER c = grow(lutram_clusterer, ms, &refused);
    EXPECT_EQ(refused, 20u) << "the twenty-first is refused";
    const std::vector<int> subs = {0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 3, 9, 15, 21, 27, 33, 39, 45, 51, 57};
    ASSERT_EQ(c.size(), subs.size());
    for (std::size_t k = 0; k < subs.size(); ++k) EXPECT_EQ(c.at(subs[k]), ms[k]) << "sub-location " << subs[k];
    // Different data inputs do not matter; a different clock does.
    const CLUSTER two{{0, ms[0]}, {6, ms[1]}};
    EXPECT_FALSE(lutram_clusterer(two, atom("odd")).has_value());
    EXPECT_TRUE(lutram_clusterer(CLUSTER(), atom("odd")).has_value()) << "it may start a cluster";
}

constexpr int RAMS = 42;
void rams(NETLIST_BUILDER& b)
{
    for (int k = 0; k < RAMS; ++k) b.atom("ram", name("s", k));
}

void set_uint(CDB_ATOM_NODE* a, uint32_t param, uint32_t value)
{
    CDB_ATOM_PARAM_VALUE v;
    v.number = value;
    CDB_ATOM_MUTATOR::set_parameter(a, CGA_PARAM_KIND::UINT, param, &v);
}

TEST(DruxClusterers, RamSlicesByAddressWidthWithoutByteEnables)
{
    FITCC_TEST_ENV t(part(), rams);
    std::vector<CDB_ATOM_NODE*> ss;
    for (int k = 0; k < RAMS; ++k) ss.push_back(atom(name("s", k)));
    struct CASE {
        int width0, width1;
        std::size_t capacity;
        unsigned mode0, mode1;
    };
    // Widths below 9 count as 9; the smaller width decides the capacity.
    const std::vector<CASE> cases = {
        {5, 9, 40, 40, 40}, {9, 9, 40, 40, 40}, {10, 10, 20, 20, 20}, {11, 11, 10, 10, 10},
        {12, 10, 20, 0, 20}, {11, 12, 10, 10, 0}, {12, 12, 1, 0, 0}, {13, 20, 1, 0, 0},
    };
    for (const CASE& c : cases) {
        for (CDB_ATOM_NODE* s : ss) {
            set_uint(s, CGA_UINT_RAM_ADDRESS_WIDTH, static_cast<uint32_t>(c.width0));
            set_uint(s, CGA_UINT_RAM_ADDRESS_WIDTH + 1, static_cast<uint32_t>(c.width1));
            for (uint32_t port : {0u, 1u})
                CDB_ATOM_MUTATOR::set_parameter(s, CGA_PARAM_KIND::UINT, CGA_UINT_RAM_DATA_WIDTH_MODE + port, nullptr);
        }
        const CLUSTER cluster = grow(mlab_clusterer, ss);
        ASSERT_EQ(cluster.size(), c.capacity) << c.width0 << "/" << c.width1;
        for (std::size_t k = 0; k < cluster.size(); ++k) {
            EXPECT_EQ(cluster.at(static_cast<int32_t>(k)), ss[k]) << "joining order";
            EXPECT_EQ(CUT_RAM_UTIL::get_data_width_mode(ss[k], 0), c.mode0);
            EXPECT_EQ(CUT_RAM_UTIL::get_data_width_mode(ss[k], 1), c.mode1);
        }
        EXPECT_EQ(CUT_RAM_UTIL::get_data_width_mode(ss[c.capacity], 0), 0u) << "a refused slice is left unchanged";
    }
    // A byte-enable mask on either port keeps a slice out of a non-empty
    // cluster, but it may start one.
    for (uint32_t port : {0u, 1u}) {
        for (CDB_ATOM_NODE* s : ss) {
            set_uint(s, CGA_UINT_RAM_ADDRESS_WIDTH, 9);
            set_uint(s, CGA_UINT_RAM_ADDRESS_WIDTH + 1, 9);
            set_uint(s, CGA_UINT_RAM_BYTE_ENABLE_MASK_WIDTH, 0);
            set_uint(s, CGA_UINT_RAM_BYTE_ENABLE_MASK_WIDTH + 1, 0);
        }
        set_uint(ss[1], CGA_UINT_RAM_BYTE_ENABLE_MASK_WIDTH + port, 4);
        std::size_t refused = 0;
        grow(mlab_clusterer, ss, &refused);
        EXPECT_EQ(refused, 1u) << "port " << port;
        EXPECT_TRUE(mlab_clusterer(CLUSTER(), ss[1]).has_value());
    }
}

// A chain of four arithmetic cells and a lone LUT.
void chain(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* prev = nullptr;
    for (int k = 0; k < 4; ++k) {
        CDB_ATOM_NODE* cell = b.atom("lcell_comb_arith", name("c", k));
        if (prev) b.connect(prev->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(cell, DB_IPORT_CIN));
        prev = cell;
    }
    b.lut("lone");
}

TEST(DruxClusterers, ACarryChainLandsInOneClusterAtItsChainSubLocations)
{
    FITCC_TEST_ENV t(part(), chain);
    NODE_UTIL::populate_a2c_carry_chains(t.env()->get_chip_db_entry());
    const std::vector<CLUSTER> clusters =
        filter_netlist_and_cluster_nodes(netlist(), CLUSTER_FILTERS::carry_chain_node, carry_chain_clusterer,
                                         CLUSTER_HEURISTICS::carry_chain_heuristic, 20);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0], (CLUSTER{{0, atom("c0")}, {3, atom("c1")}, {6, atom("c2")}, {9, atom("c3")}}));
    EXPECT_FALSE(carry_chain_clusterer(CLUSTER(), atom("lone")).has_value()) << "in no chain";
}

// The chains of a stage that is gone are not a later stage's: its atoms
// are freed, and a new atom may take a freed one's address.
TEST(DruxClusterers, ChainsOfADroppedNetlistAreForgotten)
{
    {
        FITCC_TEST_ENV first(part(), chain);
        NODE_UTIL::populate_a2c_carry_chains(first.env()->get_chip_db_entry());
        ASSERT_EQ(A2C_INTERFACE::get_instance()->get_num_clusters(), 1);
    }
    EXPECT_EQ(A2C_INTERFACE::get_instance()->get_num_clusters(), 0);
    FITCC_TEST_ENV second(part(), chain);
    for (const CDB_ATOM_NODE* a : netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        EXPECT_FALSE(CLUSTER_FILTERS::carry_chain_node(a)) << a->get_string_hpath() << ": its chains are not found yet";
}

TEST(DruxClusterers, ARefusedChainPlaceIsTakenBackBeforeTheNext)
{
    FITCC_TEST_ENV t(part(), chain);
    CDB_ATOM_NODE *c0 = atom("c0"), *c1 = atom("c1"), *c2 = atom("c2");
    // c1 is first offered a register site (1), which the LAB refuses, and
    // then its LUT site 3.
    A2C_INTERFACE::get_or_create_instance()->set_clusters({{{c0, 0}, {c1, 1}, {c2, 6}}, {{c1, 3}}});
    const CLUSTER one{{0, c0}};
    HOST::journal_clear();
    const std::optional<CLUSTER> two = carry_chain_clusterer(one, c1);
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(*two, (CLUSTER{{0, c0}, {3, c1}}));
    // Each question held the cluster and the candidate once: the second
    // is what a fresh transaction asks.
    EXPECT_EQ(HOST::journal_filtered({"LBLK_LAB::apply"}),
              (std::vector<std::string>{"LBLK_LAB::apply(2, 0, false)", "LBLK_LAB::apply(2, 0, true)"}));
    LBLK_TX_ON_ATOMS fresh;
    fresh.placed_atoms = {{0, c0}, {3, c1}};
    LBLK_LAB lab;
    EXPECT_TRUE(lab.apply(fresh, lab_options()));
    // c2 after c1 must take the next LUT site, 6; at 9 the chain would break.
    EXPECT_EQ(*carry_chain_clusterer(*two, c2), (CLUSTER{{0, c0}, {3, c1}, {6, c2}}));
    A2C_INTERFACE::get_or_create_instance()->set_clusters({{{c0, 0}, {c1, 3}, {c2, 9}}});
    EXPECT_FALSE(carry_chain_clusterer(*two, c2).has_value());
}

// 12 LUTs and 12 registers, the registers on three clocks (k % 3).
void logic(NETLIST_BUILDER& b)
{
    std::vector<CDB_ATOM_OTERM*> clocks;
    for (int c = 0; c < 3; ++c) clocks.push_back(b.out(b.input(name("clk", c))));
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    for (int k = 0; k < 12; ++k) {
        CDB_ATOM_LCELL_COMB* l = b.lut(name("l", k), CDB_LUTMASK::buffer(), {a});
        b.reg(name("r", k), b.out(l), clocks[k % 3]);
    }
}

TEST(DruxClusterers, LabClustersGiveEveryAtomASubLocationAndLoseNone)
{
    FITCC_TEST_ENV t(part(), logic);
    const FITCC_DEVICE* device = t.env()->get_device();
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const std::vector<CLUSTER> clusters =
        filter_netlist_and_cluster_nodes(netlist(), CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_LAB, device, die),
                                         lab_clusterer, CLUSTER_HEURISTICS::region_heuristic, 6);
    std::set<CDB_ATOM_NODE*> seen;
    for (const CLUSTER& c : clusters) {
        EXPECT_LE(c.size(), 6u);
        EXPECT_EQ(c.count(-1), 0u);
        std::set<const CDB_ATOM_OTERM*> clocks;
        for (const auto& [sub, a] : c) {
            EXPECT_TRUE(seen.insert(a).second) << a->get_string_hpath() << " twice";
            const bool lut_site = sub % 6 == 0 || sub % 6 == 3;
            EXPECT_EQ(lut_site, !a->is_ff()) << a->get_string_hpath() << " at " << sub;
            if (a->is_ff()) clocks.insert(a->get_input_term_by_type(DB_IPORT_CLK)->get_source());
        }
        EXPECT_LE(clocks.size(), 2u) << "two control sets per LAB";
    }
    EXPECT_EQ(seen.size(), 24u);

    // A third clock is refused and the cluster keeps what it had.
    CLUSTER two_clocks = *lab_clusterer(*lab_clusterer(CLUSTER(), atom("r0")), atom("r1"));
    EXPECT_FALSE(lab_clusterer(two_clocks, atom("r2")).has_value());
    const std::optional<CLUSTER> same_clock = lab_clusterer(two_clocks, atom("r3"));
    ASSERT_TRUE(same_clock.has_value());
    EXPECT_EQ(same_clock->size(), 3u);
    for (const auto& e : two_clocks) EXPECT_EQ(same_clock->at(e.first), e.second) << "members keep their places";
}

} // namespace

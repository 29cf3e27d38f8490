// The clustering engine with clusterers and heuristics written here: the
// size limit, closing on an empty score map, the stop when no atom can
// start a cluster, no calls without filtered atoms, the order of tries;
// the element and carry-chain filters; and the LAB pass followed by the
// single-site pass on picorv32.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "h/drux_cluster_engine.h"
#include "h/drux_cluster_funcs.h"
#include "h/drux_cluster_heuristics.h"
#include "h/drux_placer.h"
#include "h/drux_util.h"
#include "lblk_lab.h"
#include "support/test_support.h"

namespace {

using namespace DRUX;
using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

DEV_PART_ENUM part() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL); }
CDB_ATOM_NODE* atom(const std::string& path) { return FITCC_TEST_ENV::atom(path); }
CDB_ATOM_NETLIST* netlist() { return FITCC_ENV::s_env->get_atom_netlist(); }
const DYGR_DIE_INFO* die() { return DMGR_UTILITY::get_current_device()->get_die_info(); }

constexpr int REGS = 7;
void regs(NETLIST_BUILDER& b)
{
    for (int k = 0; k < REGS; ++k) b.reg("r" + std::to_string(k));
}

ATOM_SET all_regs()
{
    ATOM_SET s;
    for (int k = 0; k < REGS; ++k) s.insert(atom("r" + std::to_string(k)));
    return s;
}

// Takes any atom, at the next free key.
std::optional<CLUSTER> accept_any(const CLUSTER& c, CDB_ATOM_NODE* a)
{
    CLUSTER next = c;
    next[static_cast<int32_t>(c.size())] = a;
    return next;
}

std::vector<std::size_t> sizes(const std::vector<CLUSTER>& clusters)
{
    std::vector<std::size_t> out;
    for (const CLUSTER& c : clusters) out.push_back(c.size());
    return out;
}

std::string stop_text(const std::function<void()>& f)
{
    try {
        f();
    } catch (const STOP& stop) {
        return stop.what();
    }
    return "no stop";
}

TEST(DruxClusterEngine, TheLimitBoundsEveryCluster)
{
    FITCC_TEST_ENV t(part(), regs);
    // Limit 1: one cluster per atom, each at sub-location 0.
    const std::vector<CLUSTER> singles =
        cluster_nodes(all_regs(), CLUSTER_FUNCS::singular_clusterer<0>, CLUSTER_HEURISTICS::uniform_heuristic, 1);
    ASSERT_EQ(singles.size(), std::size_t(REGS));
    std::set<CDB_ATOM_NODE*> seen;
    for (const CLUSTER& c : singles) {
        ASSERT_EQ(c.size(), 1u);
        ASSERT_EQ(c.count(0), 1u);
        seen.insert(c.at(0));
    }
    EXPECT_EQ(seen.size(), std::size_t(REGS));
    // A clusterer that takes anything: full clusters, then the rest.
    for (int limit : {2, 3, 7, 100}) {
        const std::vector<CLUSTER> grown = cluster_nodes(all_regs(), accept_any, CLUSTER_HEURISTICS::uniform_heuristic, limit);
        std::size_t total = 0;
        for (const CLUSTER& c : grown) {
            EXPECT_LE(c.size(), std::size_t(limit));
            total += c.size();
        }
        EXPECT_EQ(total, std::size_t(REGS));
        EXPECT_EQ(grown.size(), std::size_t((REGS + limit - 1) / limit)) << "limit " << limit;
    }
}

TEST(DruxClusterEngine, NothingScoredClosesAClusterAndARefusedAtomStartsALaterOne)
{
    FITCC_TEST_ENV t(part(), regs);
    // Scores only for an empty cluster: every cluster closes after one atom.
    auto first_only = [](const CLUSTER& c, const ATOM_SET& s) {
        return c.empty() ? CLUSTER_HEURISTICS::uniform_heuristic(c, s) : SCORE_MAP();
    };
    EXPECT_EQ(sizes(cluster_nodes(all_regs(), accept_any, first_only, 4)), std::vector<std::size_t>(REGS, 1));
    // r0 is refused by every non-empty cluster: the others fill clusters of
    // three and r0, tried first, starts the first one.
    CDB_ATOM_NODE* r0 = atom("r0");
    auto picky = [r0](const CLUSTER& c, CDB_ATOM_NODE* a) -> std::optional<CLUSTER> {
        if (!c.empty() && a == r0) return std::nullopt;
        return accept_any(c, a);
    };
    const std::vector<CLUSTER> grown = cluster_nodes(all_regs(), picky, CLUSTER_HEURISTICS::uniform_heuristic, 3);
    EXPECT_EQ(sizes(grown), (std::vector<std::size_t>{3, 3, 1}));
    EXPECT_EQ(grown[0].at(0), r0);
}

TEST(DruxClusterEngine, AClusterThatCannotStartStops)
{
    FITCC_TEST_ENV t(part(), regs);
    auto refuse = [](const CLUSTER&, CDB_ATOM_NODE*) { return std::optional<CLUSTER>(); };
    auto nothing = [](const CLUSTER&, const ATOM_SET&) { return SCORE_MAP(); };
    EXPECT_EQ(stop_text([&] { cluster_nodes(all_regs(), refuse, CLUSTER_HEURISTICS::uniform_heuristic, 4); }),
              "DRUX::cluster_nodes cannot converge!");
    EXPECT_EQ(stop_text([&] { cluster_nodes(all_regs(), accept_any, nothing, 4); }),
              "DRUX::cluster_nodes cannot converge!");
    // r6 can start nothing: the run stops after the others were clustered.
    CDB_ATOM_NODE* r6 = atom("r6");
    auto no_r6 = [r6](const CLUSTER& c, CDB_ATOM_NODE* a) -> std::optional<CLUSTER> {
        if (a == r6) return std::nullopt;
        return accept_any(c, a);
    };
    EXPECT_EQ(stop_text([&] { cluster_nodes(all_regs(), no_r6, CLUSTER_HEURISTICS::uniform_heuristic, 2); }),
              "DRUX::cluster_nodes cannot converge!");
}

TEST(DruxClusterEngine, NoFilteredAtomMeansNoCall)
{
    FITCC_TEST_ENV t(part(), regs);
    int calls = 0;
    auto counting_clusterer = [&calls](const CLUSTER& c, CDB_ATOM_NODE* a) {
        ++calls;
        return accept_any(c, a);
    };
    auto counting_heuristic = [&calls](const CLUSTER& c, const ATOM_SET& s) {
        ++calls;
        return CLUSTER_HEURISTICS::uniform_heuristic(c, s);
    };
    const std::vector<CLUSTER> none = filter_netlist_and_cluster_nodes(
        netlist(), [](const CDB_ATOM_NODE*) { return false; }, counting_clusterer, counting_heuristic, 3);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(calls, 0);
    // The permissive filter gives every atom of the netlist to the engine.
    const std::vector<CLUSTER> all =
        filter_netlist_and_cluster_nodes(netlist(), CLUSTER_FILTERS::all_nodes, counting_clusterer, counting_heuristic, 100);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].size(), std::size_t(REGS));
}

TEST(DruxClusterEngine, TriesByDescendingScoreAndEqualScoresByAscendingId)
{
    FITCC_TEST_ENV t(part(), regs);
    // Odd ids score 2, even ids 1; nothing is accepted, so one step tries
    // every atom once before the stop.
    auto parity = [](const CLUSTER&, const ATOM_SET& s) {
        SCORE_MAP m;
        for (CDB_ATOM_NODE* a : s) m[a] = a->get_id() % 2 ? 2.0 : 1.0;
        return m;
    };
    std::vector<uint32_t> tried;
    auto record = [&tried](const CLUSTER&, CDB_ATOM_NODE* a) {
        tried.push_back(a->get_id());
        return std::optional<CLUSTER>();
    };
    EXPECT_EQ(stop_text([&] { cluster_nodes(all_regs(), record, parity, 3); }), "DRUX::cluster_nodes cannot converge!");
    std::vector<uint32_t> odd, even;
    for (CDB_ATOM_NODE* a : all_regs()) (a->get_id() % 2 ? odd : even).push_back(a->get_id());
    std::sort(odd.begin(), odd.end());
    std::sort(even.begin(), even.end());
    std::vector<uint32_t> expected = odd;
    expected.insert(expected.end(), even.begin(), even.end());
    EXPECT_EQ(tried, expected);
    // With equal scores the clusters take the atoms in id order.
    const std::vector<CLUSTER> grown = cluster_nodes(all_regs(), accept_any, CLUSTER_HEURISTICS::uniform_heuristic, 3);
    std::vector<uint32_t> order;
    for (const CLUSTER& c : grown)
        for (int32_t k = 0; k < static_cast<int32_t>(c.size()); ++k) order.push_back(c.at(k)->get_id());
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted);
}

// Four LUTs u0..u3 in id order, each reading the pin `wide`, which twenty
// more LUTs read too (more loads than a local signal has); u3 also reads u0.
void linked_luts(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* wide = b.input("wide");
    CDB_ATOM_LCELL_COMB* u0 = b.lut("u0", CDB_LUTMASK::buffer(), {b.out(wide)});
    b.lut("u1", CDB_LUTMASK::buffer(), {b.out(wide)});
    b.lut("u2", CDB_LUTMASK::buffer(), {b.out(wide)});
    b.lut("u3", CDB_LUTMASK::from_table(0x8, 2), {b.out(wide), b.out(u0)});
    for (int k = 0; k < 20; ++k) b.lut("load" + std::to_string(k), CDB_LUTMASK::buffer(), {b.out(wide)});
}

TEST(DruxClusterEngine, AmongEqualScoresTheAtomSharingALocalSignalWithTheClusterJoinsFirst)
{
    FITCC_TEST_ENV t(part(), linked_luts);
    ATOM_SET luts;
    for (const char* n : {"u0", "u1", "u2", "u3"}) luts.insert(atom(n));
    // Uniform scores: u0 (lowest id) starts, u3 (it reads u0) joins before
    // u1 and u2; the pin all of them read has too many loads to count.
    const std::vector<CLUSTER> grown = cluster_nodes(luts, accept_any, CLUSTER_HEURISTICS::uniform_heuristic, 2);
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_EQ(grown[0].at(0), atom("u0"));
    EXPECT_EQ(grown[0].at(1), atom("u3"));
    EXPECT_EQ(grown[1].at(0), atom("u1"));
    EXPECT_EQ(grown[1].at(1), atom("u2"));
}

// Pins a and clk; a LUT l, a register r, a RAM m; p placed and c
// constrained; a chain of three arithmetic cells k0..k2.
void mixed(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    b.reg("r", b.out(l), b.out(b.input("clk")));
    b.atom("ram", "m");
    b.lut("p");
    b.lut("c");
    CDB_ATOM_NODE* prev = nullptr;
    for (int k = 0; k < 3; ++k) {
        CDB_ATOM_NODE* cell = b.atom("lcell_comb_arith", "k" + std::to_string(k));
        if (prev) b.connect(prev->get_output_term_by_type(DB_OPORT_COUT), NETLIST_BUILDER::in(cell, DB_IPORT_CIN));
        prev = cell;
    }
}

TEST(DruxClusterFilters, ElementAndCarryChainFilters)
{
    FITCC_TEST_ENV t(part(), mixed, {{"c", "NODE_LOCATION", "LCELL_COMB_X1_Y1_N0"}});
    const DYGR_PLACE_INFO* place = die()->get_place_info();
    const uint32_t site = place->get_gids_of_type(DEV_ELEMENT_LCELL_COMB).back();
    CDB_ATOM_MUTATOR::set_location(atom("p"), DEV_ELEMENT_LCELL_COMB, site);
    ASSERT_TRUE(LOC_UTIL::get_assigned_node_location(atom("c"), die()).has_value()) << "the constraint names a site";

    const FITCC_DEVICE* device = t.env()->get_device();
    const CLUSTER_FILTER in_lab = CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_LAB, device, die());
    const CLUSTER_FILTER in_ram = CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_RAM, device, die());
    const CLUSTER_FILTER in_hssi = CLUSTER_FILTERS::unplaced_node_in_elem(static_cast<DEV_ELEMENT_ENUM>(4000), device, die());
    struct CASE {
        const char* atom;
        bool lab, ram;
    };
    const std::vector<CASE> cases = {
        {"l", true, false},  {"r", true, false},  {"k1", true, false}, {"m", false, true},
        {"p", false, false}, {"c", false, false}, {"a", false, false},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(in_lab(atom(c.atom)), c.lab) << c.atom;
        EXPECT_EQ(in_ram(atom(c.atom)), c.ram) << c.atom;
        EXPECT_FALSE(in_hssi(atom(c.atom))) << "no element of the kind on the die: " << c.atom;
    }

    for (const char* a : {"k0", "k1", "k2", "l"}) EXPECT_FALSE(CLUSTER_FILTERS::carry_chain_node(atom(a))) << a;
    NODE_UTIL::populate_a2c_carry_chains(t.env()->get_chip_db_entry());
    for (const char* a : {"k0", "k1", "k2"}) EXPECT_TRUE(CLUSTER_FILTERS::carry_chain_node(atom(a))) << a;
    for (const char* a : {"l", "r", "m"}) EXPECT_FALSE(CLUSTER_FILTERS::carry_chain_node(atom(a))) << a;
}

// The stand-in's LAB rule checked from the netlist alone: each atom on a
// LAB site that holds its class, no key twice, at most two control sets,
// input and output pins within the LAB's.
std::string lab_problem(const CLUSTER& c, const DYGR_PLACE_INFO& place)
{
    uint32_t lab = DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : place.get_gids_of_type(DEV_ELEMENT_LAB))
        if (place.get_place_block(g)->get_phys_impl_enum() == DEV_PHYS_IMPL_ALE_FF) {
            lab = g;
            break;
        }
    std::map<int, const DYGR_PLACE_BLOCK*> sites;
    for (uint32_t child : place.get_children(lab)) {
        const DYGR_PLACE_BLOCK* s = place.get_place_block(child);
        if (s->get_phys_impl_enum() != DEV_PHYS_IMPL_TEPI) sites[s->get_z()] = s;
    }
    std::set<std::vector<const void*>> control;
    std::set<const CDB_ATOM_OTERM*> inputs;
    int outputs = 0;
    for (const auto& [sub, a] : c) {
        auto s = sites.find(sub);
        if (s == sites.end()) return "no site " + std::to_string(sub);
        const DEV_ELEMENT_ENUM e = s->second->get_element_enum();
        if (a->is_ff() ? e != DEV_ELEMENT_FF : (a->get_basic_type() != CDB_BASIC_LCELL_COMB || e != DEV_ELEMENT_LCELL_COMB))
            return a->get_string_hpath() + " on a site of another kind";
        for (const CDB_ATOM_ITERM* i : a->citerms()) {
            if (!i->has_source()) continue;
            if (i->get_port_type() != DB_IPORT_CLK) inputs.insert(i->get_source(CDB_TRAVERSE::FLATTEN));
        }
        for (const CDB_ATOM_OTERM* o : a->coterms()) outputs += o->has_fanout(CDB_TRAVERSE::FLATTEN) ? 1 : 0;
        if (a->is_ff()) {
            std::vector<const void*> set;
            for (DB_INPUT_PORT_TYPE p : {DB_IPORT_CLK, DB_IPORT_ENA, DB_IPORT_ACLR, DB_IPORT_SCLR, DB_IPORT_APRESET}) {
                const CDB_ATOM_ITERM* i = a->get_input_term_by_type(p);
                set.push_back(i && i->has_source() ? i->get_source(CDB_TRAVERSE::FLATTEN) : nullptr);
                set.push_back(reinterpret_cast<const void*>(uintptr_t(i ? (i->get_tie() | (i->is_inverted() ? 0x80 : 0)) : 0)));
            }
            control.insert(set);
        }
    }
    if (control.size() > 2) return std::to_string(control.size()) + " control sets";
    if (inputs.size() > 60) return std::to_string(inputs.size()) + " inputs";
    if (outputs > 40) return std::to_string(outputs) + " outputs";
    return "";
}

// The LAB pass and then the single-site pass, as ids by sub-location.
std::vector<std::map<int, uint32_t>> two_passes(FITCC_TEST_ENV& t, std::vector<CLUSTER>* labs)
{
    const FITCC_DEVICE* device = t.env()->get_device();
    std::vector<CLUSTER> lab_clusters = filter_netlist_and_cluster_nodes(
        netlist(), CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_LAB, device, die()), CLUSTER_FUNCS::lab_clusterer,
        CLUSTER_HEURISTICS::region_heuristic, 6);
    std::set<const CDB_ATOM_NODE*> taken;
    for (const CLUSTER& c : lab_clusters)
        for (const auto& e : c) taken.insert(e.second);
    auto rest = [&taken](const CDB_ATOM_NODE* a) { return !a->is_port() && !a->is_hierarchical() && !taken.count(a); };
    std::vector<CLUSTER> singles = filter_netlist_and_cluster_nodes(netlist(), rest, CLUSTER_FUNCS::singular_clusterer<0>,
                                                                    CLUSTER_HEURISTICS::uniform_heuristic, 1);
    std::vector<std::map<int, uint32_t>> out;
    for (const std::vector<CLUSTER>* pass : {&lab_clusters, &singles})
        for (const CLUSTER& c : *pass) {
            std::map<int, uint32_t> ids;
            for (const auto& e : c) ids[e.first] = e.second->get_id();
            out.push_back(ids);
        }
    if (labs) *labs = std::move(lab_clusters);
    return out;
}

TEST(DruxClusterEngineReal, Picorv32LabAndSingleSitePasses)
{
    SKIP_WITHOUT_DESIGNS();
    const std::string path = TEST::design_path("picorv32.json");
    if (path.empty()) GTEST_SKIP() << "picorv32.json is absent";
    const DEV_PART_ENUM medium = static_cast<DEV_PART_ENUM>(482);
    ASSERT_EQ(DEV_PART_MANAGER::get_size_of(medium), DEV_SIZE_MEDIUM);
    FITCC_TEST_ENV t(medium, FITCC_TEST_ENV::FROM_FILE{path});
    std::vector<CLUSTER> labs;
    const std::vector<std::map<int, uint32_t>> first = two_passes(t, &labs);

    // Every non-port atom in exactly one cluster, one atom per key.
    std::map<uint32_t, int> times;
    for (const auto& c : first)
        for (const auto& e : c) ++times[e.second];
    std::size_t atoms = 0;
    for (const CDB_ATOM_NODE* a : netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (a->is_port() || a->is_hierarchical()) continue;
        ++atoms;
        EXPECT_EQ(times[a->get_id()], 1) << a->get_string_hpath();
    }
    EXPECT_EQ(times.size(), atoms);

    // Every LAB cluster holds at most six atoms and keeps the LAB rule.
    ASSERT_FALSE(labs.empty());
    std::size_t in_labs = 0;
    for (const CLUSTER& c : labs) {
        EXPECT_LE(c.size(), 6u);
        EXPECT_EQ(c.count(-1), 0u);
        in_labs += c.size();
        const std::string problem = lab_problem(c, *die()->get_place_info());
        EXPECT_EQ(problem, "");
    }
    EXPECT_GT(in_labs, atoms / 2) << "LUTs and registers go to LABs";

    // A second run gives the same clusters.
    EXPECT_EQ(two_passes(t, nullptr), first);
}

} // namespace

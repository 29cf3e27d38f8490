// Periphery-core register placement: the passes the post-plan stage runs,
// and the removal of dangling low-power clock routing on a real routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/orvane_run_support.h"
#include "cdb/cdb_design_file.h"
#include "cdb_atom_factory.h"
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_periphery_to_core_placement.h"
#include "host/cdb_re_routing_checker.h"
#include "korva/korva_test_support.h"
#include "route/routing_check.h"
#include "support/test_support.h"
#include "yhd/yhd_host.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;
using B = HOST::NETLIST_BUILDER;

// Checks periphery-core placement in three settings: a bare design whose journal shows which
// passes ran, small hand-built routing trees, and a real fitted design. The tests follow one
// pattern: build the environment, clear the journal so that set-up calls drop out, run the code
// under test, then compare the remaining journal lines or the routing with exact text. The routing
// fixtures build on the clock netlist below, in which low-power and global buffers share one
// input. The last fixture runs the fitter itself, reloads its result and plants a dangling branch
// for the clean-up to find.
class KorvaPeripheryToCorePlacement : public OPERATION_TEST {};

// The post-plan stage runs the UIB/ESRAM pass and then, as it succeeded,
// the main periphery-core pass, once, after the chip model is there.
TEST_F(KorvaPeripheryToCorePlacement, PeripheryCorePassesRunInOrder)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL_II);
    KORVA_EXPERT* expert = KORVA_EXPERT::create(env->get_cmp(), env);
    // Cleared after the expert is created, so only calls made by perform_p2c() are compared.
    HOST::journal_clear();
    EXPECT_TRUE(expert->perform_p2c());
    // Destroyed before the first ASSERT, which would otherwise leave the test early with the
    // expert still alive.
    KORVA_EXPERT::destroy();
    // Two markers are enough to show the order: fetching the bundle stands for the chip model,
    // opening the profile bin for the main pass. The count below rules out a second run, and the
    // check of the last entry rules out a bundle fetch after the main pass.
    const LINES seen =
        journal_with_prefixes({"DBCM_BUNDLE_SINGLETON::get_bundle", "GEN_PROFILE_BINS::open_with_tag(KORVA, Periphery"});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "DBCM_BUNDLE_SINGLETON::get_bundle()");
    EXPECT_EQ(std::count(seen.begin(), seen.end(),
                         "GEN_PROFILE_BINS::open_with_tag(KORVA, Periphery Core Transfer Optimization, 2147483647, "
                         "TRZ - Other)"),
              1);
    EXPECT_EQ(seen.back(),
              "GEN_PROFILE_BINS::open_with_tag(KORVA, Periphery Core Transfer Optimization, 2147483647, TRZ - Other)");
}

// ---- dangling low-power clock routing --------------------------------------------------------

// Clock buffers on the input "clk": "lp" drives the low-power clock
// network, "gc" the global one; the black box "sub" holds a low-power
// buffer "lpin" of its own. Each drives a register.
void clock_design(B& b)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* d = b.input("d");
    // The parameter value 7 alone tells the low-power buffers apart: "lp" and "lpin" get it, while
    // "gc" is the same kind of atom without it.
    const CDB_ATOM_PARAM_VALUE lpclk{7, ""};
    CDB_ATOM_NODE* lp = b.atom("clkbuf", "lp");
    B::connect(B::out(clk), B::in(lp, DB_IPORT_CLK));
    CDB_ATOM_MUTATOR::set_parameter(lp, CGA_PARAM_KIND::ENUM, CGA_ENUM_CLOCK_TYPE, &lpclk);
    CDB_ATOM_NODE* gc = b.atom("clkbuf", "gc");
    B::connect(B::out(clk), B::in(gc, DB_IPORT_CLK));
    b.reg("r_lp", B::out(d), B::out(lp));
    b.reg("r_gc", B::out(d), B::out(gc));

    // The box has inputs only. Its "c" and "d" are connected here in the parent and picked up
    // again inside through box_input(), so "lpin" hangs on the same clock as "lp" but one
    // hierarchy level down.
    CDB_ATOM_BLACKBOX* box = b.box("sub", {"c", "d"}, {});
    B::connect(B::out(clk), B::box_in(box, "c"));
    B::connect(B::out(d), B::box_in(box, "d"));
    // Atoms made through the child builder belong to the box, so the tests look them up by path,
    // as in "sub|lpin".
    B in = b.child(box);
    CDB_ATOM_NODE* lpin = in.atom("clkbuf", "lpin");
    B::connect(in.box_input("c"), B::in(lpin, DB_IPORT_CLK));
    CDB_ATOM_MUTATOR::set_parameter(lpin, CGA_PARAM_KIND::ENUM, CGA_ENUM_CLOCK_TYPE, &lpclk);
    in.reg("r_in", in.box_input("d"), B::out(lpin));
}

// The routing tree of a clock buffer as text: wires by index, "V" for a
// virtual element, "K" for a sink; children in order.
std::string tree_text(const CDB_RE_ROUTING& r, int id)
{
    const CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
    // Source and sink are both atom ports, so the parent decides: a port without one is the root
    // "S", any other is "K". For wires the mask drops the top bit of the GID, leaving the plain
    // index that was given to append_child().
    std::string s = cdb_re_routing_is_atom_port(p) ? (r.get_parent(id) == -1 ? "S" : "K")
                    : cdb_re_routing_is_virtual(p) ? "V"
                                                   : std::to_string(cdb_re_routing_gid(p) & 0x7FFFFFFFu);
    // A leaf is printed without parentheses, so an empty pair can't appear in the expected
    // strings.
    if (r.get_first_child(id) == -1) return s;
    s += "(";
    // Recurses over the children in sibling order. A source with wire 10, below it wire 20 and
    // then a sink, gives "S(10(20(K)))".
    for (int c = r.get_first_child(id); c != -1; c = r.get_next_sibling(c))
        s += tree_text(r, c) + (r.get_next_sibling(c) != -1 ? " " : "");
    return s + ")";
}

class DanglingLpclkRouting : public KorvaPeripheryToCorePlacement {
protected:
    // Each buffer's tree: S - 10 - [20 - K, 30 - 31, V] where 30 - 31 and
    // V reach no sink (ids offset per buffer), or only the routed branch.
    void route(bool dangling)
    {
        // Needs make() with clock_design first, since the environment and the named atoms come
        // from there.
        m_routing = env()->get_chip_db_entry()->get_routing();
        // This modifier writes to the journal as well, so a test has to clear the journal after
        // route(), not before it.
        CDB_RE_ROUTING_MODIFIER m(m_routing, "test_routing");
        uint32_t base = 0;
        // The order here fixes the index that tree() takes: 0 is "lp", 1 is "gc", 2 is "sub|lpin".
        // With base growing by 100, the third buffer uses wires 210, 220, 230 and 231, so no wire
        // is shared between trees.
        const std::pair<const char*, const char*> buffers[] = {
            {"lp", "r_lp"}, {"gc", "r_gc"}, {"sub|lpin", "sub|r_in"}};
        for (const auto& [name, reg] : buffers) {
            CDB_ATOM_NODE* buf = T_ENV::atom(name);
            CDB_ATOM_NODE* sink = T_ENV::atom(reg);
            // A failed ASSERT returns from route() only and the test goes on; tree() then throws
            // for the missing root, because it reads m_roots with at().
            ASSERT_TRUE(buf && sink) << name;
            const int s = m.insert_source(buf->get_output_term_by_type(DB_OPORT_CLKOUT)).first;
            const int w = m.append_child(s, base + 10);
            // The routed branch is added first, so it is also the first child in the printed tree.
            m.insert_sink(m.append_child(w, base + 20), sink->get_input_term_by_type(DB_IPORT_CLK));
            if (dangling) {
                // The inner call answers the node of wire 30, which becomes the parent of wire 31.
                // The dead end is thus two wires long, and erasing just its leaf would not be
                // enough.
                m.append_child(m.append_child(w, base + 30), base + 31);
                m.insert_virtual_sink(w);
            }
            m_roots.push_back(s);
            base += 100;
        }
    }
    std::string tree(size_t buffer) const { return tree_text(*m_routing, m_roots.at(buffer)); }

    CDB_RE_ROUTING* m_routing = nullptr;
    std::vector<int> m_roots;
};

TEST_F(DanglingLpclkRouting, ErasesTheDanglingBranchesOfLowPowerClockBuffersOnly)
{
    make(DEV_FAMILY_VINTREL_II, clock_design);
    route(true);
    // Pins the starting shape, so that the shorter text after the call proves a removal and not a
    // branch that was never built.
    ASSERT_EQ(tree(0), "S(10(20(K) 30(31) V))");
    HOST::journal_clear();

    korva_delete_dangling_lpclk_routing(env());

    // Both dead ends must go: the whole chain 30 - 31 and the virtual element, while wire 10 stays
    // because the sink still hangs below it.
    EXPECT_EQ(tree(0), "S(10(20(K)))");
    EXPECT_EQ(tree(1), "S(110(120(K) 130(131) V))"); // the global buffer is left alone
    EXPECT_EQ(tree(2), "S(210(220(K)))");            // inside the black box too
    EXPECT_TRUE(TEST::check_routing(*m_routing).empty());
    // The order matters: the netlist is reported as modified while the modifier is still open, and
    // one modifier covers all the buffers.
    EXPECT_EQ(journal_with_prefixes({"CDB_RE_ROUTING_MODIFIER::", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (LINES{"CDB_RE_ROUTING_MODIFIER::open(korva_kf_dangling_clock_cleanup)",
                     "FITCC_ENV::indicate_that_atom_netlist_is_modified()",
                     "CDB_RE_ROUTING_MODIFIER::close(true, true)"}));
    EXPECT_FALSE(env()->tdc_utility_reflects_atom_netlist_exactly());
}

TEST_F(DanglingLpclkRouting, CleanTreesAreNotTouched)
{
    make(DEV_FAMILY_VINTREL_II, clock_design);
    route(false);
    // Read after route(), whose own edits would otherwise be counted.
    const int count = m_routing->get_modification_count();
    HOST::journal_clear();

    korva_delete_dangling_lpclk_routing(env());

    EXPECT_EQ(tree(0), "S(10(20(K)))");
    EXPECT_EQ(m_routing->get_modification_count(), count);
    // The modifier is opened and closed, and the netlist is not tainted.
    EXPECT_EQ(journal_with_prefixes({"CDB_RE_ROUTING_MODIFIER::", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (LINES{"CDB_RE_ROUTING_MODIFIER::open(korva_kf_dangling_clock_cleanup)",
                     "CDB_RE_ROUTING_MODIFIER::close(false, false)"}));
}

TEST_F(DanglingLpclkRouting, DesignWithoutLowPowerBuffersIsNotTouched)
{
    make(DEV_FAMILY_VINTREL_II);
    // route() is not called, as this design has none of the buffers it looks up. m_routing is
    // therefore still null and the routing is fetched directly.
    CDB_RE_ROUTING* routing = env()->get_chip_db_entry()->get_routing();
    const int count = routing->get_modification_count();
    HOST::journal_clear();

    korva_delete_dangling_lpclk_routing(env());

    EXPECT_EQ(routing->get_modification_count(), count);
    EXPECT_EQ(journal_with_prefixes({"CDB_RE_ROUTING_MODIFIER::", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (LINES{"CDB_RE_ROUTING_MODIFIER::open(korva_kf_dangling_clock_cleanup)",
                     "CDB_RE_ROUTING_MODIFIER::close(false, false)"}));
}

TEST_F(DanglingLpclkRouting, VerboseSettingNamesEachLowPowerBuffer)
{
    make(DEV_FAMILY_VINTREL_II, clock_design);
    route(true);
    // The setting has to be on before the clean-up runs.
    cfg_set_on("korva_verbose_dangling_routing_cleanupaf");
    korva_delete_dangling_lpclk_routing(env());
    const std::string lp = std::to_string(T_ENV::atom("lp")->get_id());
    const std::string lpin = std::to_string(T_ENV::atom("sub|lpin")->get_id());
    // "gc" has a dangling branch too but must not be named, and the buffer of the top level comes
    // before the one in the box.
    EXPECT_EQ(debug_texts(), (LINES{"Processing LPCLK CLKBUF atom: " + lp, "Processing LPCLK CLKBUF atom: " + lpin}));
}

// ---- end to end: crc32 on a vintrel part ---------------------------------------------------------

// crc32 with its clock pin driving a low-power clock buffer "lpbuf" that
// clocks every register, fitted on VN2M; the fitted design is loaded back
// with its routing.
class DanglingLpclkRoutingOnCrc32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string source = TEST::design_path("crc32.json");
        if (source.empty()) GTEST_SKIP() << "crc32.json is absent";
        m_dir = ::testing::TempDir() + "crc32_lpclk";
        // Removes what an earlier run left behind, so the fitted file loaded below can only come
        // from this run.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        HOST::DESIGN_DATA d;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(source, d, error)) << error;
        // The buffer goes in before the design is written out, so the fitter places and routes it
        // like any other atom.
        ASSERT_TRUE(insert_lpclk_buffer(d));
        const std::string design = m_dir + "/crc32_lpclk.json";
        ASSERT_TRUE(HOST::write_design_file(design, d, error)) << error;
        const TEST::RUN r = TEST::run_fit(design + " --part VN2M --out " + m_dir);
        ASSERT_EQ(r.status, 0) << r.out;

        ASSERT_TRUE(HOST::load_design(m_dir + "/crc32_lpclk.fit.json", error)) << error;
        HOST::gen_set_project_output_directory(m_dir);
        const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string("VN2M");
        // The device must exist before the tests run, because they read the die and its route
        // graph through get_current_device().
        ASSERT_TRUE(DMGR_UTILITY::create_device(part));
        m_cmp = std::make_unique<CMP_FACADE>(part);
        m_env = std::make_unique<FITCC_ENV>(m_cmp.get(), 0, fsac_device_factory_fn);
    }
    void TearDown() override
    {
        // The test leaves its expert alive, also when an ASSERT ends it early. It goes first,
        // while the environment and the facade it was created with still exist; the environment in
        // turn goes before the facade it points to.
        if (KORVA_EXPERT::exists()) KORVA_EXPERT::destroy();
        m_env.reset();
        m_cmp.reset();
        HOST::yhd_reset();
        HOST::clear_current_design();
    }

    // Every clock input the clock pin's buffer drives is moved to a new
    // buffer of the low-power clock type.
    static bool insert_lpclk_buffer(HOST::DESIGN_DATA& d)
    {
        CDB_ATOM_NODE* clk = nullptr;
        // Matches an input buffer whose path starts with "clk". If several match, the last one is
        // taken.
        for (CDB_ATOM_NODE* a : d.netlist->nodes(CDB_TRAVERSE::LOCAL))
            if (a->is_io_ibuf() && a->get_string_hpath().rfind("clk", 0) == 0) clk = a;
        if (clk == nullptr) return false;
        CDB_ATOM_OTERM* src = B::out(clk);
        CDB_ATOM_NODE* buf = CDB_ATOM_FACTORY::create_node("clkbuf", true);
        CDB_ATOM_MUTATOR::set_name(buf, d.names->use(nullptr, "lpbuf"));
        CDB_ATOM_MUTATOR::add_atom(d.netlist.get(), buf);
        const CDB_ATOM_PARAM_VALUE lpclk{7, ""};
        CDB_ATOM_MUTATOR::set_parameter(buf, CGA_PARAM_KIND::ENUM, CGA_ENUM_CLOCK_TYPE, &lpclk);
        // The inputs are collected first, because reconnecting them takes them out of the fanout
        // being walked.
        std::vector<CDB_ATOM_ITERM*> sinks;
        for (CDB_ATOM_ITERM* t : src->fanout())
            if (t->get_port_type() == DB_IPORT_CLK) sinks.push_back(t);
        for (CDB_ATOM_ITERM* t : sinks) CDB_ATOM_MUTATOR::connect(B::out(buf), t);
        // Connected last on purpose: this input is a DB_IPORT_CLK itself, so made earlier it would
        // be collected as a sink and the buffer would end up driving itself.
        CDB_ATOM_MUTATOR::connect(src, B::in(buf, DB_IPORT_CLK));
        return !sinks.empty();
    }

    // Hangs two wires below a wire of the buffer's tree that no routing
    // uses (each a route-graph fanout of the one above); answers the GIDs.
    std::vector<uint32_t> add_dangling_branch(CDB_RE_ROUTING& routing, int root)
    {
        // Holds the wires of every net in the forest, not just this one, so the new branch can't
        // short two nets.
        std::set<uint32_t> used;
        for (int id = 0; id < routing.get_forest().get_num_node_slots(); ++id)
            if (!routing.get_forest().is_free_slot(id) && cdb_re_routing_is_routing_element(routing.get_payload(id)))
                used.insert(cdb_re_routing_gid(routing.get_payload(id)));
        const DYGR_ROUTE_INFO& info = *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
        // Picks an unused fanout that itself leads somewhere, since a wire without fanouts could
        // not be extended by a second one. Zero means that none was found.
        auto free_fanout = [&](uint32_t gid) {
            for (uint32_t f : info.get_fanout_gids(gid))
                if (!used.count(f) && !info.get_fanout_gids(f).empty()) return f;
            return 0u;
        };
        CDB_RE_ROUTING_MODIFIER m(&routing, "test_dangling_branch");
        for (int id : routing.post_order_ids(root, CDB_RE_ROUTING_TEPI_SKIP{})) {
            const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
            if (!cdb_re_routing_is_routing_element(p) || cdb_re_routing_is_virtual(p)) continue;
            const uint32_t first = free_fanout(cdb_re_routing_gid(p));
            if (first == 0) continue;
            // Marked as used before the second search, so a loop in the route graph can't give the
            // same wire twice.
            used.insert(first);
            const uint32_t second = free_fanout(first);
            if (second == 0) continue;
            // The tree is changed while its ids are being walked, which works because the function
            // returns right after. The mask applies to the inserted index only; the answered GIDs
            // stay whole for comparison with cdb_re_routing_gid().
            const int w = m.append_child(id, first & 0x7FFFFFFFu);
            m.append_child(w, second & 0x7FFFFFFFu);
            return {first, second};
        }
        return {};
    }

    std::string m_dir;
    std::unique_ptr<CMP_FACADE> m_cmp;
    std::unique_ptr<FITCC_ENV> m_env;
};

// The finalize clean-up erases the added branch and nothing a sink needs:
// the independent checker finds the routing complete and legal again.
TEST_F(DanglingLpclkRoutingOnCrc32, FinalizeRemovesTheDanglingBranchAndKeepsEverySinkRouted)
{
    CDB_RE_ROUTING& routing = *m_env->get_chip_db_entry()->get_routing();
    const CDB_ATOM_NETLIST& netlist = *m_env->get_atom_netlist();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    // The fitted routing must be legal to begin with, or the final check would say nothing about
    // the clean-up.
    ASSERT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
    CDB_ATOM_NODE* buf = T_ENV::atom("lpbuf");
    ASSERT_NE(buf, nullptr);
    const int root = routing.get_oterm_mapping(buf->get_output_term_by_type(DB_OPORT_CLKOUT), CDB_RE_ROUTING_TEPI_SKIP{});
    ASSERT_NE(root, -1) << "the low-power clock net is routed";
    const std::vector<uint32_t> branch = add_dangling_branch(routing, root);
    ASSERT_EQ(branch.size(), 2u);
    // Shows that the checker does notice the branch, which gives its empty answer at the end a
    // meaning.
    EXPECT_FALSE(HOST::check_routing(netlist, routing, die).empty()) << "the branch ends without a sink";

    KORVA_EXPERT* expert = KORVA_EXPERT::create(m_cmp.get(), m_env.get());
    EXPECT_TRUE(expert->perform_dangling_clock_routing_cleanup());

    // The root found earlier is still valid here, as the clean-up erases below it and the net
    // keeps its sinks.
    for (int id : routing.post_order_ids(root, CDB_RE_ROUTING_TEPI_SKIP{})) {
        const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
        if (cdb_re_routing_is_routing_element(p)) {
            EXPECT_TRUE(cdb_re_routing_gid(p) != branch[0] && cdb_re_routing_gid(p) != branch[1]);
        }
    }
    EXPECT_EQ(HOST::check_routing(netlist, routing, die), std::vector<std::string>{});
}

} // namespace

// Timing analysis on small hand-computed netlists: setup and hold slacks at
// both corners, clocks (defaults, definitions, two domains), incremental
// re-analysis after a wire delay changes, rebuilds after atom edits, the
// netlist on disk, and interconnect delays from routed wires.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>
#include "cdb/cdb_test_builder.h"
#include "host/route_fixture.h"
#include "host/tdb_timing_fixture.h"
#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "tdb/tdb_host.h"
#include "pti_delay_annotator.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb_delay_model.h"
#include "tdb_manager.h"
#include "tdc_taint_manager.h"

namespace {

using namespace TDB_TIMING_TEST;

// Checks the timing engine by building small netlists, analysing them and comparing slacks,
// arrivals and delays with sums worked out by hand. A fixture supplies the cells, TDB_MANAGER
// turns them into a timing netlist, and the sta_ functions analyse that netlist and answer queries
// about its nodes and edges. Slacks can be read only after an analysis has followed the build;
// after an edit, either sta_update_timing or another full run must come first. The manager, the
// analysis results, the settings, the taint record and the journal are shared by the whole
// process, so the cases set or clear what they depend on.
TEST(TdbTiming, TwoRegisterPathMatchesHandComputedSlacksAtBothCorners)
{
    FIXTURE f;
    const TDB_NETLIST* nl = f.build();
    ASSERT_NE(nl, nullptr);
    ASSERT_EQ(nl->get_clocks().size(), 1u);
    // The clock is named after the input buffer that drives the registers, not after the pad. With
    // no definition given, its period comes from the default setting, which is what the derived
    // flag records.
    EXPECT_EQ(nl->get_clocks()[0].name, "clk~ibuf");
    EXPECT_EQ(nl->get_clocks()[0].period_ps, 10000);
    EXPECT_TRUE(nl->get_clocks()[0].derived);

    struct ROW {
        int kind, percent;
    };
    // The fast corner scales every delay to 60 percent: a wire of 250 counts 150, a clock-to-out
    // of 140 counts 84 and a setup time of 70 counts 42. The period itself isn't scaled, so the
    // setup slack is larger at the fast corner.
    for (ROW row : {ROW{DAT_TIMING_MODEL_SLOW, 100}, ROW{DAT_TIMING_MODEL_FAST, 60}}) {
        const TDB_CORNER* c = FIXTURE::corner(nl, row.kind);
        ASSERT_NE(c, nullptr);
        const EXPECTED e = long_path(row.percent, 10000);
        const TDB_NODE* d2 = FIXTURE::d_of(nl, f.r2);
        EXPECT_EQ(sta_get_node_setup_slack(d2, c), e.setup) << row.kind;
        EXPECT_EQ(sta_get_node_hold_slack(d2, c), e.hold) << row.kind;
        // Every node of the long path shares its setup slack.
        for (const TDB_NODE* n : {FIXTURE::out_of(nl, f.r1), FIXTURE::a_of(nl, f.l1), FIXTURE::out_of(nl, f.l2)})
            EXPECT_EQ(sta_get_node_setup_slack(n, c), e.setup) << row.kind;
        // The short path.
        const int p = row.percent;
        // From r1 through one cell to r3 there are two wires, one cell arc, the clock-to-out and
        // the setup time. The clock wires to both registers are equal, so they cancel and don't
        // appear in the sum.
        EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r3), c),
                  10000 - (pct(TCO, p) + 2 * pct(WIRE, p) + pct(LUT_A, p) + pct(SETUP, p)));
        // The pad-driven register input is unconstrained.
        EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r1), c), TDB_SLACK_UNCONSTRAINED);
        EXPECT_EQ(sta_get_node_hold_slack(FIXTURE::d_of(nl, f.r1), c), TDB_SLACK_UNCONSTRAINED);
    }
    // The register's own times, as the analysis used them.
    const TDB_CORNER* fast = FIXTURE::corner(nl, 1);
    EXPECT_EQ(FIXTURE::out_of(nl, f.r1)->get_micro_delay(nl, TDB_MICRO_CLOCK_TO_OUT, fast), pct(TCO, 60));
    EXPECT_EQ(FIXTURE::d_of(nl, f.r2)->get_micro_delay(nl, TDB_MICRO_SETUP, fast), pct(SETUP, 60));
    EXPECT_EQ(FIXTURE::d_of(nl, f.r2)->get_micro_delay(nl, TDB_MICRO_HOLD, fast), pct(HOLD, 60));
    // A data pin has setup and hold times but no clock-to-out of its own, so the query answers 0
    // instead of the register's value.
    EXPECT_EQ(FIXTURE::d_of(nl, f.r2)->get_micro_delay(nl, TDB_MICRO_CLOCK_TO_OUT, fast), 0);
    EXPECT_EQ(sta_get_timing_endpoints().size(), 3u);
    // The design's worst slack is taken over both corners. The slow corner decides it here,
    // because the long path has its largest delays there.
    EXPECT_EQ(sta_get_design_wns(), long_path(100, 10000).setup);
    EXPECT_TRUE(sta_get_loop_nodes().empty());
}

TEST(TdbTiming, CombinationalLoopsAreCutAndEverythingElseTimed)
{
    FIXTURE f;
    // l1 feeds itself through datab; l2 and a new cell l5 form a second loop.
    B::connect(B::out(f.l1), B::in(f.l1, DB_IPORT_DATAB));
    CDB_ATOM_LCELL_COMB* l5 = f.b.lut("l5", CDB_LUTMASK::buffer(), {B::out(f.l2)});
    B::connect(B::out(l5), B::in(f.l2, DB_IPORT_DATAB));
    const TDB_NETLIST* nl = f.build();
    const std::vector<int32_t> loops = sta_get_loop_nodes();
    EXPECT_EQ(loops.size(), 2u);
    // One cut in each loop; the cut edges carry only feedback, so the long
    // path through dataa is timed as before.
    std::multiset<const CDB_ATOM_NODE*> owners;
    // The loop through l2 and l5 may be cut at a node of either cell, so a cut at l5 is counted as
    // one at l2. The comparison then needs exactly one cut for each loop and doesn't depend on
    // where the engine enters the second one.
    for (int32_t id : loops) owners.insert(nl->get_node(id)->get_atom() == l5 ? f.l2 : nl->get_node(id)->get_atom());
    EXPECT_EQ(owners, (std::multiset<const CDB_ATOM_NODE*>{f.l1, f.l2}));
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), FIXTURE::corner(nl, 0)), long_path(100, 10000).setup);
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r3), FIXTURE::corner(nl, 0)),
              10000 - (TCO + 2 * WIRE + LUT_A + SETUP));
    // Hold is looked at as well as setup: both registers must still have a checked shortest path
    // at the fast corner after the cuts.
    for (const TDB_NODE* n : {FIXTURE::d_of(nl, f.r2), FIXTURE::d_of(nl, f.r3)})
        EXPECT_NE(sta_get_node_hold_slack(n, FIXTURE::corner(nl, 1)), TDB_SLACK_UNCONSTRAINED);
}

TEST(TdbTiming, ClocksFromSettingAndDefinitions)
{
    struct ROW {
        const char* label;
        int default_period;
        std::vector<TDB_CLOCK_DEFINITION> clocks;
        size_t num_clocks;
        int period; // 0: nothing is constrained
    };
    // A definition finds its clock through its target, or through its own name when the target is
    // empty. The last two rows show that a rejected definition isn't replaced by a derived clock:
    // the default of 10000 is set, yet no clock exists and nothing is constrained.
    const std::vector<ROW> rows = {
        {"setting", 8000, {}, 1, 8000},
        {"definition on the pad", 10000, {{"sys", 5000, "clk"}}, 1, 5000},
        {"definition by name only", 10000, {{"clk", 4000, ""}}, 1, 4000},
        {"unknown target", 10000, {{"sys", 5000, "nowhere"}}, 0, 0},
        {"non-positive period", 10000, {{"sys", 0, "clk"}}, 0, 0},
    };
    for (const ROW& r : rows) {
        // The setting is global and is read by the build, so it must be in place before f.build().
        // Rows that don't test it put 10000 back, so the 8000 of the first row can't leak into
        // them.
        cfg_set_int_value("host_default_clock_period_ps", r.default_period);
        FIXTURE f;
        const TDB_NETLIST* nl = f.build(r.clocks);
        EXPECT_EQ(nl->get_clocks().size(), r.num_clocks) << r.label;
        const int32_t s = sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), FIXTURE::corner(nl, 0));
        if (r.period == 0) {
            EXPECT_EQ(s, TDB_SLACK_UNCONSTRAINED) << r.label;
            // An unusable definition doesn't stop the build. The netlist still comes back, and the
            // warnings are how a caller learns that the clock was dropped.
            EXPECT_FALSE(nl->get_build_warnings().empty()) << r.label;
            EXPECT_TRUE(sta_get_timing_endpoints().empty()) << r.label;
        } else {
            EXPECT_EQ(s, long_path(100, r.period).setup) << r.label;
        }
    }
}

TEST(TdbTiming, ClockBufferSkewShiftsBothChecks)
{
    FIXTURE f;
    // r2 is clocked through a clock buffer: its clock arrives later.
    CDB_ATOM_NODE* cb = f.b.atom("clkbuf", "cb");
    B::connect(B::out(f.clk), B::in(cb, DB_IPORT_CLK));
    // The input has a single source, so the direct clock connection goes before the one from the
    // clock buffer is made. r1 and r3 stay on the direct clock, which is what creates the skew.
    CDB_ATOM_MUTATOR::disconnect(B::in(f.r2, DB_IPORT_CLK));
    B::connect(B::out(cb), B::in(f.r2, DB_IPORT_CLK));
    const TDB_NETLIST* nl = f.build({{"sys", 10000, "clk~ibuf"}});
    // The clock buffer passes the clock on and doesn't start a second one, so launch and capture
    // remain in the same domain.
    ASSERT_EQ(nl->get_clocks().size(), 1u);
    constexpr int CLKBUF = 300;
    struct ROW {
        int kind, p;
    };
    for (ROW r : {ROW{0, 100}, ROW{1, 60}}) {
        const TDB_CORNER* c = FIXTURE::corner(nl, r.kind);
        // The extra capture delay is one buffer and one wire. Setup is helped by their late
        // values, 300 + 250 = 550 at the slow corner and 180 + 150 = 330 at the fast one.
        const int late_skew = pct(CLKBUF, r.p) + pct(WIRE, r.p);
        // Hold is hurt by the early values, which are 70 percent of the late ones, each delay
        // scaled separately. At the slow corner that is 210 + 175 = 385, and at the fast corner
        // 126 + 105 = 231.
        const int early_skew = pct(pct(CLKBUF, r.p), 70) + pct(pct(WIRE, r.p), 70);
        const EXPECTED e = long_path(r.p, 10000);
        EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), c), e.setup + late_skew) << r.kind;
        EXPECT_EQ(sta_get_node_hold_slack(FIXTURE::d_of(nl, f.r2), c), e.hold - early_skew) << r.kind;
        int64_t arrival = 0;
        ASSERT_TRUE(sta_get_clock_arrival(nl->get_tdb_node_from_iterm(B::in(f.r2, DB_IPORT_CLK)), 0, true, arrival, c));
        // The arrival is counted from the output of the input buffer, where the clock is defined:
        // wire, clock buffer, wire, or 250 + 300 + 250 = 800 at the slow corner. The input
        // buffer's own delay is not part of it.
        EXPECT_EQ(arrival, pct(WIRE, r.p) + late_skew);
    }
}

TEST(TdbTiming, DesignClockDefinitionsReachTheBuild)
{
    FIXTURE f;
    HOST::DESIGN_DATA design;
    // Ownership of the atoms passes to the design, which has to stay alive while the timing
    // netlist refers to them. The fixture's pointers such as f.r2 still name the same atoms.
    design.netlist = f.b.release();
    design.clocks.push_back(HOST::DESIGN_CLOCK{"sys", 6000, "clk"});
    const TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(HOST::tdb_build_input_for_design(design, nullptr, nullptr));
    ASSERT_TRUE(sta_full_update_timing(true));
    ASSERT_EQ(nl->get_clocks().size(), 1u);
    // The clock takes the name in the definition, not that of the pad or buffer it sits on, and it
    // no longer counts as derived.
    EXPECT_EQ(nl->get_clocks()[0].name, "sys");
    EXPECT_FALSE(nl->get_clocks()[0].derived);
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), FIXTURE::corner(nl, 0)), long_path(100, 6000).setup);
}

TEST(TdbTiming, TwoClockDomainsUseTheirTightestEdges)
{
    // setup_rel is the smallest positive gap from a launch edge to a capture edge. With periods
    // 10000 and 4000, the launch at 10000 meets the capture at 12000, which gives 2000. The
    // capture edge before that one, at 8000, lies 2000 before the launch, so hold_rel is -2000.
    // With equal periods the values are one full period and 0.
    struct ROW {
        int launch, capture, setup_rel, hold_rel;
    };
    const ROW rows[] = {
        {10000, 10000, 10000, 0}, {10000, 4000, 2000, -2000}, {4000, 10000, 2000, -2000}, {6000, 4000, 2000, -2000},
        {3000, 2000, 1000, -1000},
    };
    for (const ROW& r : rows) {
        FIXTURE f(true);
        // The order of the definitions sets the clock ids: "a" is clock 0 and launches from r1,
        // "b" is clock 1 and captures at r2.
        const TDB_NETLIST* nl = f.build({{"a", r.launch, "clk~ibuf"}, {"b", r.capture, "clk2~ibuf"}});
        const TDB_CORNER* slow = FIXTURE::corner(nl, 0);
        const EXPECTED e = long_path(100, r.setup_rel);
        EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), slow), e.setup) << r.launch << "/" << r.capture;
        // A negative hold relation loosens the check. Subtracting -2000 adds 2000 to the hold
        // slack, because the data is compared with a capture edge that lies before the launch.
        EXPECT_EQ(sta_get_node_hold_slack(FIXTURE::d_of(nl, f.r2), slow), e.hold - r.hold_rel) << r.launch << "/" << r.capture;
        // Worst setup per capture clock: clock 1 captures only r2.
        const auto wns = sta_get_wns_map();
        ASSERT_EQ(wns.count(1), 1u);
        EXPECT_EQ(wns.at(1), e.setup);
    }
}

TEST(TdbTiming, ChangedWireDelayChangesExactlyItsPathsSlacks)
{
    FIXTURE f;
    TDB_NETLIST* nl = f.build();
    const TDB_CORNER* slow = FIXTURE::corner(nl, 0);
    const TDB_CORNER* fast = FIXTURE::corner(nl, 1);
    const int32_t fast_before = sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), fast);
    EXPECT_TRUE(sta_is_timing_up_to_date());

    const TDB_EDGE* wire = nl->get_ic_edge_to_iterm(B::in(f.l2, DB_IPORT_DATAA));
    ASSERT_NE(wire, nullptr);
    // The first two values are the late delays and the last two the early ones. They go from 250
    // to 350 and from 175 to 245, so the late and early changes differ and a mix-up of the two
    // would show in the slacks.
    const int32_t slower[4] = {WIRE + 100, WIRE + 100, pct(WIRE, 70) + 70, pct(WIRE, 70) + 70};
    // Only the slow corner's slot is written, so the fast corner has to keep its slack. Writing a
    // delay also marks the timing as out of date; the slacks stay old until the next update.
    ASSERT_TRUE(nl->set_4_delays(wire->get_id(), slower, slow->get_slot()));
    EXPECT_FALSE(sta_is_timing_up_to_date());

    const STA_CHANGES changes = sta_update_timing();
    EXPECT_FALSE(changes.full);
    EXPECT_TRUE(sta_is_timing_up_to_date());
    const EXPECTED before = long_path(100, 10000);
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), slow), before.setup - 100);
    // A slower wire helps hold: the earliest data arrives 70 later, so this slack rises while the
    // setup slack falls by 100.
    EXPECT_EQ(sta_get_node_hold_slack(FIXTURE::d_of(nl, f.r2), slow), before.hold + 70);
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), fast), fast_before);

    auto in_node = [&](CDB_ATOM_NODE* a) { return nl->get_tdb_node_from_iterm(B::in(a, DB_IPORT_DATAA))->get_id(); };
    // Slacks are carried back from the end of a path, so nodes ahead of the changed wire count as
    // changed too, up to the output of r1. The branch through l3 to r3 doesn't use the wire and
    // must not be reported.
    std::set<int32_t> expected_nodes = {FIXTURE::out_of(nl, f.r1)->get_id(), in_node(f.l1), FIXTURE::out_of(nl, f.l1)->get_id(),
                                        in_node(f.l2), FIXTURE::out_of(nl, f.l2)->get_id(), FIXTURE::d_of(nl, f.r2)->get_id()};
    EXPECT_EQ(std::set<int32_t>(changes.nodes.begin(), changes.nodes.end()), expected_nodes);

    // Edges: the path's data edges, the launch arc of r1 and the check at r2.
    std::set<int32_t> expected_edges;
    for (int32_t id = 0; id < nl->get_edge_count(); ++id) {
        const TDB_EDGE* e = nl->get_edge(id);
        // Edge ids can have gaps, so an id below the edge count may have no edge behind it.
        if (!e) continue;
        const bool data_on_path = expected_nodes.count(e->get_src_node_id()) && expected_nodes.count(e->get_dst_node_id());
        const bool launch = e->is_register_arc() && e->get_dst_node_id() == FIXTURE::out_of(nl, f.r1)->get_id();
        const bool check = e->is_register_arc() && e->get_dst_node_id() == FIXTURE::d_of(nl, f.r2)->get_id();
        if (data_on_path || launch || check) expected_edges.insert(id);
    }
    // Six nodes in a row are joined by five data edges. The launch arc into r1's output and the
    // check arc into r2's data pin bring the total to seven.
    EXPECT_EQ(expected_edges.size(), 7u);
    EXPECT_EQ(std::set<int32_t>(changes.edges.begin(), changes.edges.end()), expected_edges);

    // Nothing changed since: an update reports nothing.
    const STA_CHANGES again = sta_update_timing();
    EXPECT_TRUE(again.nodes.empty());
    EXPECT_TRUE(again.edges.empty());
}

TEST(TdbTiming, QuickAnalysisWritesEdgeSlackFields)
{
    FIXTURE f;
    TDB_NETLIST* nl = f.build();
    const TDB_EDGE* wire = nl->get_ic_edge_to_iterm(B::in(f.r2, DB_IPORT_D));
    // An edge has one slack field, not one for each corner. The quick analysis fills it for the
    // manager's current corner, so changing that corner first is what makes the expected values
    // those of the fast corner.
    ASSERT_TRUE(nl->get_corner_manager()->change_corner(TDB_TIMING_MODEL::create_default_timing_model(nullptr, 1)));
    ASSERT_TRUE(sta_perform_quick_timing_analysis(false));
    EXPECT_EQ(wire->get_slack(), long_path(60, 10000).setup);
    // The argument selects the check: false gives setup and true gives hold. The second run
    // overwrites the setup values in the same fields, so a caller that needs both must read the
    // first ones before running again.
    ASSERT_TRUE(sta_perform_quick_timing_analysis(true));
    EXPECT_EQ(wire->get_slack(), long_path(60, 10000).hold);
    // Clock-network edges carry no data slack.
    const TDB_EDGE* clock_wire = nl->get_ic_edge_to_iterm(B::in(f.r2, DB_IPORT_CLK));
    EXPECT_TRUE(clock_wire->is_clock_network());
    EXPECT_EQ(clock_wire->get_slack(), TDB_SLACK_UNCONSTRAINED);
}

TEST(TdbTiming, AtomEditsAreTaintedAndRebuilt)
{
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    // The taint manager outlives a single test, so both parts of its state are reset: the set of
    // changed ids and the separate flag that says the timing netlist matches the atoms.
    taints->clear_tainted_atom_ids();
    taints->indicate_tdc_reflects_atom_netlist_exactly();
    FIXTURE f;
    f.build();
    // One more cell between l2 and r2.
    CDB_ATOM_LCELL_COMB* l4 = f.b.lut("l4", CDB_LUTMASK::buffer(), {B::out(f.l2)});
    CDB_ATOM_MUTATOR::disconnect(B::in(f.r2, DB_IPORT_D));
    CDB_ATOM_MUTATOR::connect(B::out(l4), B::in(f.r2, DB_IPORT_D));
    // The edits are reported by hand here: the new cell, and the register whose input moved to it.
    // A report does two things, adding the id to the set and dropping the exact-match flag.
    taints->indicate_that_atom_netlist_is_modified(l4->get_id());
    taints->indicate_that_atom_netlist_is_modified(f.r2->get_id());
    EXPECT_FALSE(taints->tdc_reflects_atom_netlist_exactly());
    EXPECT_EQ(taints->get_set_of_tainted_atom_ids(), (std::set<uint32_t>{f.r2->get_id(), l4->get_id()}));
    taints->clear_tainted_atom_ids();
    EXPECT_FALSE(taints->tdc_reflects_atom_netlist_exactly()) << "clearing the set does not make it exact";
    taints->indicate_that_atom_netlist_is_modified(l4->get_id());

    const TDB_NETLIST* nl = TDB_MANAGER::get().rebuild_tdb_netlist();
    ASSERT_NE(nl, nullptr);
    // The rebuild reads the atoms afresh, and so it alone restores the flag here. It also empties
    // the taint set, which still held l4.
    EXPECT_TRUE(taints->tdc_reflects_atom_netlist_exactly());
    EXPECT_EQ(taints->get_num_tainted_atom_ids(), 0u);
    ASSERT_TRUE(sta_full_update_timing(false));
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), FIXTURE::corner(nl, 0)),
              long_path(100, 10000).setup - (LUT_A + WIRE));
}

// Gives a test its own output directory and removes it again at the end. It is declared before the
// fixture, so it is destroyed after it.
struct TEMP_DIR {
    std::string path;
    TEMP_DIR()
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/tdb_test_XXXXXX";
        path = mkdtemp(tmpl);
        HOST::gen_set_project_output_directory(path);
    }
    ~TEMP_DIR()
    {
        // rmdir removes only an empty directory, so the two files a test may have written go
        // first. A file that was never written makes remove fail, and that result is ignored.
        std::remove((path + "/tdb_netlist.tdbx").c_str());
        std::remove((path + "/tdb_corners.tdbx").c_str());
        rmdir(path.c_str());
    }
};

TEST(TdbManager, NetlistGoesToDiskAndComesBack)
{
    TEMP_DIR dir;
    HOST::journal_clear();
    FIXTURE f;
    f.build();
    TDB_MANAGER& m = TDB_MANAGER::get();
    // Two fingerprints are taken before the round trip, one of the timing netlist that goes into
    // the analysis and one of the slacks that come out. Comparing them later covers the whole
    // netlist without listing every delay.
    const uint64_t cookie = sta_debug_compute_incoming_tdb_netlist_cookie();
    const uint64_t slacks = sta_debug_compute_outgoing_slack_cookie();
    EXPECT_FALSE(m.is_tdb_netlist_on_disk());
    EXPECT_FALSE(m.read_tdb_netlist_from_disk(true)) << "nothing on disk yet";
    ASSERT_TRUE(m.write_tdb_netlist_to_disk());
    EXPECT_TRUE(m.is_tdb_netlist_on_disk());
    m.delete_tdb_netlist_in_memory();
    EXPECT_FALSE(m.is_tdb_netlist_in_memory());
    // With no netlist in memory the analysis reports failure instead of answering from the
    // previous run.
    EXPECT_FALSE(sta_full_update_timing(true));

    ASSERT_TRUE(m.read_tdb_netlist_from_disk(true));
    ASSERT_TRUE(m.is_tdb_netlist_in_memory());
    EXPECT_EQ(sta_debug_compute_incoming_tdb_netlist_cookie(), cookie);
    ASSERT_TRUE(sta_full_update_timing(true));
    EXPECT_EQ(sta_debug_compute_outgoing_slack_cookie(), slacks);
    const TDB_NETLIST* nl = m.get_tdb_netlist();
    // Nodes read from disk are tied to the atoms still in memory: the lookup by r2's pin works,
    // and its node points back to the very same atom object.
    EXPECT_EQ(FIXTURE::d_of(nl, f.r2)->get_atom(), f.r2);

    // The structure alone: no delays, so a looser slack.
    ASSERT_TRUE(m.read_tdb_netlist_from_disk(false));
    ASSERT_TRUE(sta_full_update_timing(true));
    // Without delays the clock-to-out, wires, cells and setup time all count as zero, so the full
    // period of 10000 is left as slack.
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(m.get_tdb_netlist(), f.r2), nullptr), 10000);

    // A damaged file is refused and the netlist in memory stays.
    {
        std::ofstream bad(m.get_tdb_netlist_file_path(), std::ios::app);
        bad << "edge 9999 1 2\n";
    }
    std::string text;
    {
        // Each stream sits in its own block, so it is flushed and closed before the next one opens
        // the same file.
        std::ifstream in(m.get_tdb_netlist_file_path());
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    {
        // Half of the text is written back, so the reader meets a file that stops in the middle.
        std::ofstream cut(m.get_tdb_netlist_file_path(), std::ios::trunc);
        cut << text.substr(0, text.size() / 2);
    }
    const TDB_NETLIST* kept = m.get_tdb_netlist();
    EXPECT_FALSE(m.read_tdb_netlist_from_disk(true));
    // Comparing the pointers shows that a refused read leaves the very same netlist object in
    // place, not a copy or a partly filled replacement.
    EXPECT_EQ(m.get_tdb_netlist(), kept);

    EXPECT_TRUE(m.delete_tdb_netlist_from_disk());
    EXPECT_FALSE(m.is_tdb_netlist_on_disk());

    // A write made to fail leaves nothing behind.
    HOST::fault_inject("TDB_MANAGER::write_tdb_netlist_to_disk");
    EXPECT_FALSE(m.write_tdb_netlist_to_disk());
    EXPECT_FALSE(m.is_tdb_netlist_on_disk());
    HOST::fault_clear();
    // The journal records a call when it is made, whatever its result. The first read with nothing
    // on disk, the refused read and the write made to fail are all listed, in call order, next to
    // the ones that worked.
    EXPECT_EQ(HOST::journal_filtered({"TDB_MANAGER::write_tdb_netlist_to_disk", "TDB_MANAGER::read_tdb_netlist_from_disk",
                                      "TDB_MANAGER::delete_tdb_netlist_from_disk", "TDB_MANAGER::delete_tdb_netlist_in_memory"}),
              (std::vector<std::string>{"TDB_MANAGER::read_tdb_netlist_from_disk(true)", "TDB_MANAGER::write_tdb_netlist_to_disk()",
                                        "TDB_MANAGER::delete_tdb_netlist_in_memory()", "TDB_MANAGER::read_tdb_netlist_from_disk(true)",
                                        "TDB_MANAGER::read_tdb_netlist_from_disk(false)", "TDB_MANAGER::read_tdb_netlist_from_disk(true)",
                                        "TDB_MANAGER::delete_tdb_netlist_from_disk()", "TDB_MANAGER::write_tdb_netlist_to_disk()"}));
}

TEST(TdbManager, CornersGoToDiskAndComeBack)
{
    TEMP_DIR dir;
    FIXTURE f;
    TDB_NETLIST* nl = f.build();
    TDB_MANAGER& m = TDB_MANAGER::get();
    const TDB_TIMING_MODEL fast = TDB_TIMING_MODEL::create_default_timing_model(nullptr, 1);
    // A typical corner that the build doesn't load. It serves for both refusals: writing a corner
    // that isn't in memory and reading one that isn't in the file.
    const TDB_TIMING_MODEL other(0, 0, DAT_TIMING_MODEL_TYPICAL, DEV_TIMING_MODEL_SLOW);
    const uint64_t cookie = sta_debug_compute_incoming_tdb_netlist_cookie();
    EXPECT_FALSE(m.write_tdb_corners_to_disk({other})) << "not loaded";
    ASSERT_TRUE(m.write_tdb_corners_to_disk({fast}));
    // The corner is erased so that its later presence can only come from the file. The matching
    // fingerprint at the end then shows that its delays came back unchanged.
    ASSERT_TRUE(nl->get_corner_manager()->erase_corner(fast));
    EXPECT_FALSE(nl->get_corner_manager()->has_corner(fast));
    EXPECT_FALSE(m.read_tdb_corners_from_disk({other})) << "not on disk";
    EXPECT_FALSE(nl->get_corner_manager()->has_corner(other));
    ASSERT_TRUE(m.read_tdb_corners_from_disk({fast}));
    EXPECT_TRUE(nl->get_corner_manager()->has_corner(fast));
    EXPECT_EQ(sta_debug_compute_incoming_tdb_netlist_cookie(), cookie);
}

TEST(TdbTiming, RoutedWiresGiveTheInterconnectDelay)
{
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part()));
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
    const DYGR_ROUTE_INFO* info = dev->get_die_info()->get_route_info();
    // Two wires of different kinds.
    std::vector<uint32_t> wires;
    for (uint32_t gid : info->gids()) {
        if (info->get_wire_class(gid) < 0) continue;
        // The first usable wire is taken as it comes, and the second must be of another element
        // type, so that two different delays are added. A wire with a negative class is passed
        // over.
        if (wires.empty() || info->get_dev_element_from_gid(gid) != info->get_dev_element_from_gid(wires[0])) wires.push_back(gid);
        if (wires.size() == 2) break;
    }
    ASSERT_EQ(wires.size(), 2u);

    FIXTURE f;
    CDB_RE_ROUTING routing;
    routing.attach_atom_netlist(&f.b.netlist());
    {
        // The block ends the modifier's life before the build reads the routing. The tree is one
        // chain: the source at l1, two wires, then the sink at l2's input.
        CDB_RE_ROUTING_MODIFIER mod(routing, "test");
        const int root = mod.insert_source(B::out(f.l1)).first;
        // append_child takes only the index bits of a gid, so the rest is masked off.
        const int w1 = mod.append_child(root, wires[0] & DEV_GID_INDEX_MASK);
        const int w2 = mod.append_child(w1, wires[1] & DEV_GID_INDEX_MASK);
        mod.insert_sink(w2, B::in(f.l2, DB_IPORT_DATAA));
    }
    TDB_BUILD_INPUT in;
    in.netlist = &f.b.netlist();
    in.routing = &routing;
    in.device = dev;
    const TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(in);
    const TDB_EDGE* routed = nl->get_ic_edge_to_iterm(B::in(f.l2, DB_IPORT_DATAA));
    const DYGR_DELAY d0 = info->get_element_delay(wires[0]), d1 = info->get_element_delay(wires[1]);
    // The wire delays are added as fractions and rounded once. Two wires of 10.4 give 20.8 and so
    // 21, whereas rounding each one first would give 20.
    const int sum = static_cast<int>(d0.max_rise + d1.max_rise + 0.5f);
    // No analysis is run in this test, because the build itself puts the delays on the edges.
    EXPECT_EQ(routed->get_delay(nl, true, TDB_RISE, FIXTURE::corner(nl, 0)), sum);
    EXPECT_EQ(routed->get_delay(nl, false, TDB_FALL, FIXTURE::corner(nl, 0)), static_cast<int>(d0.min_fall + d1.min_fall + 0.5f));
    // The fast corner takes 60 percent of the rounded slow sum; the wires aren't added up again
    // for it.
    EXPECT_EQ(routed->get_delay(nl, true, TDB_RISE, FIXTURE::corner(nl, 1)), pct(sum, 60));
    // Connections without routing fall back to the estimate (unplaced here).
    const TDB_EDGE* unrouted = nl->get_ic_edge_to_iterm(B::in(f.l1, DB_IPORT_DATAA));
    EXPECT_EQ(unrouted->get_delay(nl, true, TDB_WORST, FIXTURE::corner(nl, 0)), WIRE);
}

// A clock through a clock gate, routed on the clock network: each register
// sees the insertion delay of its own place on the spine, and the skew
// between launch and capture shows in the slack.
TEST(TdbTiming, ClockNetworkInsertionDelayGivesEachSinkItsOwnArrival)
{
    ROUTE_TEST::GATED_DESIGN g;
    CDB_RE_ROUTING routing;
    ASSERT_TRUE(g.route(routing).ok);
    // Drops the timing netlist and state left by an earlier test, since this one builds without
    // the usual fixture.
    TDB_MANAGER::get().reset();
    TDB_BUILD_INPUT in;
    in.netlist = &g.netlist();
    in.routing = &routing;
    in.device = g.die.get_device();
    in.clocks = {{"clk", 10000, "clk~ibuf"}};
    const TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(in);
    ASSERT_TRUE(sta_full_update_timing(true));
    const TDB_NODE* clk1 = nl->get_tdb_node_from_iterm(B::in(g.r1, DB_IPORT_CLK));
    const TDB_NODE* clk2 = nl->get_tdb_node_from_iterm(B::in(g.r2, DB_IPORT_CLK));
    const TDB_NODE* d2 = FIXTURE::d_of(nl, g.r2);
    struct ROW {
        int kind, skew;
    };
    // r2 sits nine rows further up the spine than r1, at 10 ps a row on
    // this family (60 % of that at the fast corner).
    for (ROW r : {ROW{0, 90}, ROW{1, 54}}) {
        const TDB_CORNER* c = FIXTURE::corner(nl, r.kind);
        int64_t a1 = 0, a2 = 0, data = 0;
        ASSERT_TRUE(sta_get_clock_arrival(clk1, 0, true, a1, c));
        ASSERT_TRUE(sta_get_clock_arrival(clk2, 0, true, a2, c));
        EXPECT_EQ(a2 - a1, r.skew) << r.kind;
        // Both clocks pass the gate (250 ps at the slow corner).
        EXPECT_GT(a1, pct(250, r.kind == 0 ? 100 : 60));
        // The later capture clock gives the path from r1 to r2 that much more time.
        ASSERT_TRUE(sta_get_node_arrival(d2, 0, true, data, c));
        // The data arrival already contains r1's clock arrival, and the required time contains
        // r2's. What remains of the two is their difference, so the path gains 90 ps at the slow
        // corner and 54 ps at the fast one.
        EXPECT_EQ(sta_get_node_setup_slack(d2, c), 10000 + a2 - pct(SETUP, r.kind == 0 ? 100 : 60) - data) << r.kind;
    }
}

TEST(TdbTiming, CornersAndChecksChosenForAnalysis)
{
    FIXTURE f;
    const TDB_NETLIST* nl = f.build();
    const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0);
    const TDB_NODE* d2 = FIXTURE::d_of(nl, f.r2);
    // The corner and check selection is global to the analysis. It is saved here before being
    // narrowed, so that the restore further down brings back both corners and both checks.
    sta_debug_remember_last_traversal_settings();
    sta_set_corners_for_analysis({slow}, {STA_LONG_PATH});
    ASSERT_TRUE(sta_full_update_timing(true));
    EXPECT_EQ(sta_get_corners().size(), 1u);
    EXPECT_EQ(sta_get_long_or_short_path_types(), std::vector<STA_DO_LONG_OR_SHORT_PATH_ANALYSIS>{STA_LONG_PATH});
    EXPECT_EQ(sta_get_node_setup_slack(d2, FIXTURE::corner(nl, 0)), long_path(100, 10000).setup);
    // A check or corner left out of the run reads as unconstrained, not as a value from an earlier
    // analysis.
    EXPECT_EQ(sta_get_node_hold_slack(d2, FIXTURE::corner(nl, 0)), TDB_SLACK_UNCONSTRAINED);
    EXPECT_EQ(sta_get_node_setup_slack(d2, FIXTURE::corner(nl, 1)), TDB_SLACK_UNCONSTRAINED);

    // Restoring also runs the analysis again, so the slacks below are current without another
    // update call.
    ASSERT_TRUE(sta_debug_restore_last_traversal_settings_and_refresh());
    EXPECT_EQ(sta_get_corners().size(), 2u);
    EXPECT_EQ(sta_get_node_hold_slack(d2, FIXTURE::corner(nl, 0)), long_path(100, 10000).hold);
    EXPECT_EQ(sta_get_node_setup_slack(d2, FIXTURE::corner(nl, 1)), long_path(60, 10000).setup);

    for (int32_t v : {TDB_SLACK_UNCONSTRAINED, TDB_SLACK_NONE}) EXPECT_FALSE(STA_KX2::is_valid_slack_for_tdc(v));
    // Zero and negative slacks are real results. Only the two marker values count as having no
    // slack, so a test such as "slack > 0" can't replace this function.
    for (int32_t v : {0, -5, 1234}) EXPECT_TRUE(STA_KX2::is_valid_slack_for_signoff(v));
    const auto defaults = sta_get_default_timing_models(true, nullptr);
    ASSERT_EQ(defaults.size(), 3u);
    EXPECT_TRUE(defaults[2].is_hold_only_corner());
    EXPECT_TRUE(defaults[2] != defaults[1]);
}

// Stores a copy of each helper the calculator hands over, so the tests can look at them after the
// walk has finished.
struct COLLECT : STA_SLACK_CALCULATOR_CALLBACK_BASE {
    std::vector<STA_SLACK_CALCULATOR_HELPER> seen;
    void callback_on_valid_slack(const STA_SLACK_CALCULATOR_HELPER& h) override { seen.push_back(h); }
};

TEST(TdbTiming, SlackCalculatorVisitsEachCornerCheckAndClock)
{
    FIXTURE f;
    const TDB_NETLIST* nl = f.build();
    const TDB_NODE* d2 = FIXTURE::d_of(nl, f.r2);
    STA_SLACK_CALCULATOR calc;
    COLLECT all;
    // The return value is the number of slacks visited: two corners times two checks for the
    // single pair of launch and capture clock.
    EXPECT_EQ(calc.iterate_over_node_slacks(all, d2, false, true), 4);
    for (const STA_SLACK_CALCULATOR_HELPER& h : all.seen) {
        const int p = h.get_timing_model().is_fast() ? 60 : 100;
        const EXPECTED e = long_path(p, 10000);
        EXPECT_EQ(h.compute_slack(2), h.is_long_path() ? e.setup : e.hold);
        EXPECT_EQ(h.get_src_clock_id(), 0);
        EXPECT_EQ(h.get_dst_clock_id(), 0);
        EXPECT_EQ(h.get_dst_node(), d2);
    }
    // Hold only, slow only; through the wire into r2 the same slack.
    const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0);
    calc.set_analysis_types(2, {slow}, true);
    COLLECT hold;
    EXPECT_EQ(calc.iterate_over_node_or_edge_slacks(hold, nl->get_ic_edge_to_iterm(B::in(f.r2, DB_IPORT_D))), 1);
    ASSERT_EQ(hold.seen.size(), 1u);
    EXPECT_EQ(hold.seen[0].get_long_or_short_path(), STA_SHORT_PATH);
    EXPECT_EQ(hold.seen[0].compute_slack(2), long_path(100, 10000).hold);
    EXPECT_EQ(hold.seen[0].get_internal_corner(), FIXTURE::corner(nl, 0));
    // The pad-driven register input has no slack to visit.
    COLLECT none;
    EXPECT_EQ(calc.iterate_over_node_slacks(none, FIXTURE::d_of(nl, f.r1), false, true), 0);
}

TEST(TdbTiming, AnnotatorRecomputesTheDelaysAtMovedAtoms)
{
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part()));
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
    const DYGR_PLACE_INFO* place = dev->get_die_info()->get_place_info();
    const std::vector<uint32_t>& luts = place->get_gids_of_type(DEV_ELEMENT_LCELL_COMB);
    const std::vector<uint32_t>& ffs = place->get_gids_of_type(DEV_ELEMENT_FF);
    // The cells l1, l2 and l3 each take a site from the front of the list, and the last site must
    // be a different one for the move to mean anything.
    ASSERT_GE(luts.size(), 4u);
    FIXTURE f;
    // Everything in the first sites; l2 later moves to the last LUT site.
    size_t li = 0, fi = 0;
    for (CDB_ATOM_NODE* a : f.b.netlist().nodes()) {
        // Cells and registers advance separate counters, so each kind fills its own list of sites
        // whatever the order of the atoms in the netlist.
        if (a->is_lcell_comb()) CDB_ATOM_MUTATOR::set_location(a, DEV_ELEMENT_LCELL_COMB, luts[li++]);
        if (a->is_ff()) CDB_ATOM_MUTATOR::set_location(a, DEV_ELEMENT_FF, ffs[fi++]);
    }
    TDB_BUILD_INPUT in;
    in.netlist = &f.b.netlist();
    in.device = dev;
    TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(in);
    ASSERT_TRUE(sta_full_update_timing(true));
    const TDB_CORNER* slow = FIXTURE::corner(nl, 0);
    auto wire_into = [&](CDB_ATOM_NODE* a, DB_INPUT_PORT_TYPE t) {
        return nl->get_ic_edge_to_iterm(B::in(a, t))->get_delay(nl, true, TDB_WORST, slow);
    };
    const int32_t untouched = wire_into(f.l3, DB_IPORT_DATAA);
    // Once both ends are placed, an unrouted wire is estimated as 80 plus 50 for each unit of
    // distance, so a distance of 3 gives 230. The fixed 250 applies only to unplaced atoms.
    EXPECT_EQ(wire_into(f.l2, DB_IPORT_DATAA), 80 + 50 * tdb_placement_distance(dev, f.l1, f.l2));

    // Moving the atom changes only its location. The timing netlist keeps the old delays until the
    // annotator is run for that atom.
    CDB_ATOM_MUTATOR::set_location(f.l2, DEV_ELEMENT_LCELL_COMB, luts.back());
    const int far_in = tdb_placement_distance(dev, f.l1, f.l2), far_out = tdb_placement_distance(dev, f.l2, f.r2);
    ASSERT_GT(far_in, 1);
    int recomputed = 0;
    PTI_DELAY_ANNOTATOR annotator(nullptr, true);
    ASSERT_TRUE(annotator.rebuild_netlist_for_atoms({}, {f.l2}, {}, {}, {}, &recomputed));
    // The wire in, the wire out and the arcs from dataa to each of the four outputs.
    EXPECT_EQ(recomputed, 6);
    EXPECT_EQ(wire_into(f.l2, DB_IPORT_DATAA), 80 + 50 * far_in);
    EXPECT_EQ(wire_into(f.r2, DB_IPORT_D), 80 + 50 * far_out);
    EXPECT_EQ(wire_into(f.l3, DB_IPORT_DATAA), untouched);
    // The annotator only updates delays, so the slacks need this incremental update. r3 is reached
    // through l3 and not through l2, so its data pin must not be among the changed nodes.
    const STA_CHANGES changes = sta_update_timing();
    EXPECT_FALSE(changes.nodes.empty());
    for (int32_t id : changes.nodes) EXPECT_NE(id, FIXTURE::d_of(nl, f.r3)->get_id());
}

} // namespace

// An IO buffer's cell delay grows by 50 ps per step of its pad's current
// delay-chain settings on that path: the input chains of the pad that
// drives an input buffer, the output or output-enable chains of the pad
// an output buffer drives. Other paths' chains change nothing.
TEST(TdbTiming, IoBuffersAddTheirPadsDelayChainSettings)
{
    B b;
    CDB_ATOM_NODE* in_buf = b.input("a");
    CDB_ATOM_NODE* out_pad = b.output("q", B::out(in_buf));
    // The builder returns the buffer for an input but the pad for an output. The other half of
    // each pair is found by walking back from an input pin to the atom that drives it.
    CDB_ATOM_NODE* in_pad = B::in(in_buf, DB_IPORT_I)->get_source()->get_my_node();
    CDB_ATOM_NODE* out_buf = B::in(out_pad, DB_IPORT_D)->get_source()->get_my_node();
    const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(nullptr, DAT_TIMING_MODEL_SLOW);
    const TDB_TIMING_MODEL fast = TDB_TIMING_MODEL::create_default_timing_model(nullptr, DAT_TIMING_MODEL_FAST);
    // Returns the first of the four delays, the late rising one, for the combinational arc from
    // the given port to the buffer's output.
    auto max_delay = [](CDB_ATOM_NODE* buf, DB_INPUT_PORT_TYPE port, const TDB_TIMING_MODEL& m) {
        int32_t d[4] = {0, 0, 0, 0};
        EXPECT_TRUE(tdb_get_cell_arc_delay(buf, B::in(buf, port), B::out(buf), TDB_ARC_COMBINATIONAL, m, d));
        return d[0];
    };
    CGA_INTERFACE* cga = cga_current_interface();
    // The plain buffer delays are checked before any chain is set, so the sums below are known to
    // grow from 450 and 550.
    EXPECT_EQ(max_delay(in_buf, DB_IPORT_I, slow), 450);
    EXPECT_EQ(max_delay(out_buf, DB_IPORT_I, slow), 550);
    cga->set_uint_data(in_pad, 12, 2);  // pad to core 0
    cga->set_uint_data(in_pad, 13, 1);  // pad to core 1, in series
    // If this setting were counted by mistake, its five steps would add 250 to the input buffer
    // and the 600 expected below would become 850.
    cga->set_uint_data(in_pad, 14, 5);  // an output chain: not on this path
    cga->set_uint_data(out_pad, 430, 3);
    cga->set_uint_data(out_pad, 431, 1);
    EXPECT_EQ(max_delay(in_buf, DB_IPORT_I, slow), 450 + 3 * 50);
    // The chain steps are scaled together with the buffer: 60 percent of 450 + 150 is 360. Adding
    // unscaled steps to a scaled buffer would give 270 + 150 = 420.
    EXPECT_EQ(max_delay(in_buf, DB_IPORT_I, fast), pct(450 + 3 * 50, 60));
    EXPECT_EQ(max_delay(out_buf, DB_IPORT_I, slow), 550 + 3 * 50);
    // The two arcs of the output buffer see different settings. The three steps of 430 show on the
    // data arc, 550 + 150 = 700, and the single step of 431 on the output-enable arc, 550 + 50 =
    // 600.
    EXPECT_EQ(max_delay(out_buf, DB_IPORT_OE, slow), 550 + 50);
}

namespace {

// Input pad "a" -> r1 and r3 -> output pad "q", timed against clock "clk"
// (carried by clk~ibuf) with the given input and output delays.
struct IO_FIXTURE : FIXTURE {
    // The base class is constructed before this member, so b and r3 already exist when the
    // initializer uses them.
    CDB_ATOM_NODE* q = b.output("q", B::out(r3));
    // Can be called once for each fixture, because it gives away the builder's netlist. Each delay
    // entry lists the port, the clock, whether it is an output, and then the largest and smallest
    // delay.
    TDB_NETLIST* build_with(std::vector<HOST::DESIGN_IO_DELAY> delays, long long uncertainty)
    {
        HOST::DESIGN_DATA design;
        design.netlist = b.release();
        design.clocks.push_back(HOST::DESIGN_CLOCK{"clk", 10000, "clk~ibuf", uncertainty});
        design.io_delays = std::move(delays);
        // The design's netlist lives on in `keep` while the analysis reads it.
        TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(HOST::tdb_build_input_for_design(design, nullptr, nullptr));
        // Moving the owning pointer doesn't move the netlist itself, so the address the build was
        // given remains valid after the local design is gone.
        keep = std::move(design.netlist);
        EXPECT_TRUE(sta_full_update_timing(true));
        return nl;
    }
    std::unique_ptr<CDB_ATOM_NETLIST> keep;
};

} // namespace

// Input and output delays make the pins' paths checked against the clock's
// ideal edge; the clock's uncertainty tightens setup and hold of every check
// it captures, register to register included. Slow corner, hand-computed:
// unplaced wires 250 (min 175), input buffer 450 (315), output buffer 550
// (385), register 140/70/40.
TEST(TdbTiming, InputAndOutputDelaysAndClockUncertaintyConstrainThePins)
{
    struct ROW {
        long long in_max, in_min, out_max, out_min, uncertainty;
    };
    // The second row covers negative results and the uncertainty. Its input hold slack is -600 +
    // 450 - 120 = -270, a violated check that must be reported with its sign.
    for (const ROW& r : {ROW{1000, 200, 2000, -300, 0}, ROW{3000, -600, 500, 100, 120}}) {
        SCOPED_TRACE(r.in_max);
        IO_FIXTURE f;
        const TDB_NETLIST* nl = f.build_with({{"a", "clk", false, r.in_max, r.in_min}, {"q", "clk", true, r.out_max, r.out_min}},
                                             r.uncertainty);
        ASSERT_NE(nl, nullptr);
        EXPECT_TRUE(nl->get_build_warnings().empty());
        ASSERT_EQ(nl->get_io_delays().size(), 2u);
        const TDB_CORNER* slow = FIXTURE::corner(nl, DAT_TIMING_MODEL_SLOW);
        const TDB_NODE* d1 = FIXTURE::d_of(nl, f.r1);
        // Setup: 10000 + clock 250 - setup 70 - (input + 250 + 450 + 250).
        EXPECT_EQ(sta_get_node_setup_slack(d1, slow), 9230 - r.in_max - r.uncertainty);
        // Hold: (input + 175 + 315 + 175) - (clock 175 + hold 40).
        EXPECT_EQ(sta_get_node_hold_slack(d1, slow), r.in_min + 450 - r.uncertainty);
        const TDB_NODE* qd = nl->get_tdb_node_from_iterm(B::in(f.q, DB_IPORT_D));
        // Output: clock 250 + 140 + 250 + 550 + 250 late, 175 + 98 + 175 + 385 + 175 early.
        EXPECT_EQ(sta_get_node_setup_slack(qd, slow), 10000 - r.out_max - r.uncertainty - 1440);
        // The smallest output delay is added, so a negative one tightens the check: 1008 - 300 =
        // 708 in the first row. In the second, 1008 + 100 - 120 = 988.
        EXPECT_EQ(sta_get_node_hold_slack(qd, slow), 1008 + r.out_min - r.uncertainty);
        // The register-to-register check pays the uncertainty too.
        EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r2), slow), long_path(100, 10000).setup - r.uncertainty);
        const std::vector<int32_t> ends = sta_get_timing_endpoints();
        EXPECT_NE(std::find(ends.begin(), ends.end(), qd->get_id()), ends.end());
    }
    // A pin or clock the netlist lacks is a build warning, not a constraint.
    IO_FIXTURE f;
    // Two kinds of mismatch: the first port doesn't exist, and the second exists only as an output
    // but is given as an input. Each one costs a warning and is left out of the delay list.
    const TDB_NETLIST* nl = f.build_with({{"nope", "clk", false, 1, 0}, {"q", "clk", false, 1, 0}}, 0);
    EXPECT_EQ(nl->get_io_delays().size(), 0u);
    EXPECT_EQ(nl->get_build_warnings().size(), 2u);
    EXPECT_EQ(sta_get_node_setup_slack(FIXTURE::d_of(nl, f.r1), FIXTURE::corner(nl, 0)), TDB_SLACK_UNCONSTRAINED);
}

// The design file carries the constraints: written and read back the same;
// an unknown clock, a bad direction or min above max refuse the file.
TEST(TdbTiming, DesignFileCarriesClockUncertaintyAndIoDelays)
{
    // The text stops inside the io_delays array. Each use appends its own entries and then closes
    // the array and the object.
    const std::string base = R"({"format": "orvane-design", "version": 1, "name": "t", "netlist": {"atoms": []},
        "clocks": [{"name": "clk", "period_ps": 5000, "uncertainty_ps": 30}], "io_delays": [)";
    HOST::DESIGN_DATA d;
    std::string error;
    ASSERT_TRUE(HOST::read_design_text(base + R"({"port": "a", "clock": "clk", "direction": "input", "max_ps": 900, "min_ps": -50},
        {"port": "q", "clock": "clk", "direction": "output", "max_ps": 400}]})", "t.json", d, error)) << error;
    ASSERT_EQ(d.io_delays.size(), 2u);
    EXPECT_EQ(d.clocks[0].uncertainty_ps, 30);
    EXPECT_EQ(d.io_delays[0].min_ps, -50);
    EXPECT_TRUE(d.io_delays[1].output);
    // The second entry has no min_ps, so it takes the value of max_ps.
    EXPECT_EQ(d.io_delays[1].min_ps, 400);
    HOST::DESIGN_DATA back;
    // The design is written out as text and parsed again, so the writer and the reader have to
    // agree on the field names and on signs such as the -50.
    ASSERT_TRUE(HOST::read_design_text(HOST::design_to_json(d).dump(), "back.json", back, error)) << error;
    ASSERT_EQ(back.io_delays.size(), 2u);
    EXPECT_EQ(back.io_delays[0].port, "a");
    EXPECT_EQ(back.io_delays[0].max_ps, 900);
    EXPECT_EQ(back.io_delays[0].min_ps, -50);
    EXPECT_EQ(back.clocks[0].uncertainty_ps, 30);
    struct BAD {
        const char* entry;
        const char* says;
    };
    // Each entry breaks a single rule and is otherwise well formed, so the expected words in the
    // message show which check refused it.
    for (const BAD& b : {BAD{R"({"port": "a", "clock": "other", "direction": "input", "max_ps": 1})", "no clock named 'other'"},
                         BAD{R"({"port": "a", "clock": "clk", "direction": "inout", "max_ps": 1})", "neither input nor output"},
                         BAD{R"({"port": "a", "clock": "clk", "direction": "input", "max_ps": 1, "min_ps": 2})", "min_ps is larger"}}) {
        HOST::DESIGN_DATA x;
        EXPECT_FALSE(HOST::read_design_text(base + b.entry + "]}", "bad.json", x, error));
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

// Timing-driven resynthesis: the gate that decides what runs (against the
// host journal), the iterations and their mapping modes, the interconnect
// delays handed to the engine, the clock skews kept across its changes, the
// fit information, and the engine on real designs keeping their function.
#include "korva_test_support.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "fitcc_env.h"
#include "fitter_files.h"
#include "h/korva_resynthesis.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tdc_accessories.h"
#include "trz_facade.h"
#include "watm_env.h"

using namespace KORVA_TEST;
using TEST::debug_has;

namespace {

// Looks the atom up afresh in the env's current netlist on each call, so it can be used on both
// sides of a run. It gives null once the atom is gone, which is how the tests see whether the
// engine removed the wire cell "l".
CDB_ATOM_NODE* named(FITCC_ENV* env, const std::string& name) { return atom_named(*env->get_atom_netlist(), name); }

int count_prefix(const LINES& lines, const std::string& prefix)
{
    // rfind with start position 0 can match at the very beginning of the line or not at all, so
    // this is a plain prefix test. A text that holds the prefix further in is not counted.
    int n = 0;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) ++n;
    return n;
}

// The engine's calls, in order.
LINES gate_journal()
{
    // setup_rtm_utility is in the filter although no gate case expects it. As the gate test
    // compares exactly, a run that set up a retimer view which was not there before would fail the
    // case.
    return HOST::journal_filtered({"WATM_ENV::WATM_ENV", "WATM_ENV::resynthesize", "TDC_ACCESSORIES::setup_rtm_utility"});
}

// The timing state a case starts from when several cases share one
// process: no timing netlist of an earlier design, no retimer view.
void forget_timing()
{
    HOST::tdb_manager().reset();
    tdc_get_accessories()->reset();
}

// The current directory for the life of a test (dont_touch.txt is read there).
class SCOPED_CWD {
public:
    // m_old is filled in the initialiser list, before the body changes directory, so it holds the
    // directory to go back to. create_directories accepts a folder that exists already, so files
    // of an earlier run may still lie in it.
    explicit SCOPED_CWD(const std::string& dir) : m_old(std::filesystem::current_path())
    {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests
    // don't start in this test's folder.
    ~SCOPED_CWD() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

class ResynthesisTest : public OPERATION_TEST {
protected:
    // FMAIN_ENV holds a bare pointer to the facade, so it is set to null first and the facade is
    // destroyed after it. In the other order the environment would point at a dead object for a
    // while, and the base class would be torn down with it.
    void TearDown() override
    {
        FMAIN_ENV::set_trz20k_facade(nullptr);
        m_trz.reset();
        OPERATION_TEST::TearDown();
    }
    // The placer facade that physical mode needs.
    void with_placer()
    {
        // The fixture owns the facade and FMAIN_ENV is just told where it is. Physical tests call
        // this before they build a KORVA_RESYN or start the run.
        m_trz = std::make_unique<TRZ_FACADE>();
        FMAIN_ENV::set_trz20k_facade(m_trz.get());
    }
    // A coordinate of -1 stands for no position. The tests rely on this both to read a cleared
    // placement and to make an atom that has one coordinate but not the other.
    static void place(CDB_ATOM_NODE* atom, float x, float y) { CDB_ATOM_MUTATOR::set_prior_xy(atom, x, y); }

    std::unique_ptr<TRZ_FACADE> m_trz;
};

// ---- the gate ------------------------------------------------------------------------------

struct GATE_CASE {
    const char* what;
    DEV_FAMILY_ENUM family;
    bool assignment;
    LINES settings;
    std::string faults;
    // Goes to the wrapper as its last argument and also makes the loop install a placer facade, so
    // forced cases run with a placer and the others without one.
    bool forced;
    bool placed;    // register "r" placed at (2, 2) before the run
    LINES journal;  // gate_journal()
    // Compared for placed cases; in the others the value has no effect.
    bool cleared;   // "r" unplaced after the run
};

// The wrapper returns true in each case, also where nothing runs, so the return value can't tell
// the paths apart. The journal, the position of "r" and the presence of "l" do that.
TEST_F(ResynthesisTest, GateDecidesWhatRuns)
{
    // The first value is the mapping mode: a single iteration is also the last one, so it runs in
    // mode 0. The second is the outcome, which turns to false when the call is made to fail, as in
    // AFailingEngineIterationChangesNothing.
    const LINES engine = {"WATM_ENV::WATM_ENV(netlist)", "WATM_ENV::resynthesize(0, true)"};
    // Many cases differ from another in one condition, so a failing label points at the rule that
    // moved. One case clears the placement: forced, physical mode on, the engine run, and neither
    // watm_resyn_no_phys_data nor korva_resyn_keep_placement set. Take away any of these
    // conditions and the other cases expect "r" to stay at (2, 2) or nothing to run.
    const std::vector<GATE_CASE> cases = {
        {"placed, not forced: skipped", DEV_FAMILY_VINTREL, true, {}, "", false, true, {}, false},
        {"assignment off, defaults: nothing", DEV_FAMILY_VINTREL, false, {}, "", false, false, {}, false},
        {"physical wanted, not forced: fallback", DEV_FAMILY_VINTREL, true, {"watm_resyn_physical=on"}, "", false,
         false, {}, false},
        {"physical wanted, not forced, non-physical forced", DEV_FAMILY_VINTREL, true,
         {"watm_resyn_physical=on", "watm_resyn_force_non_physical=on"}, "", false, false, engine, false},
        {"assignment on, main path", DEV_FAMILY_VINTREL, true, {}, "", false, false, engine, false},
        {"timing off: fallback", DEV_FAMILY_VINTREL, true, {}, "FITCC_ENV::tdc_is_on", false, false, {}, false},
        {"timing off, watm_resyn on", DEV_FAMILY_VINTREL, true, {"watm_resyn=on"}, "FITCC_ENV::tdc_is_on", false,
         false, engine, false},
        {"assignment off, watm_resyn on", DEV_FAMILY_VINTREL, false, {"watm_resyn=on"}, "", false, false, engine,
         false},
        {"timing analysis only", DEV_FAMILY_VINTREL, false, {"watm_resyn_timing_analysis_only=on"}, "", false, false,
         {"WATM_ENV::WATM_ENV(netlist)"}, false},
        {"forced physical run clears the placement", DEV_FAMILY_VINTREL, true, {"watm_resyn_physical=on"}, "", true,
         true, engine, true},
        {"forced, no physical data: placement kept", DEV_FAMILY_VINTREL, true,
         {"watm_resyn_physical=on", "watm_resyn_no_phys_data=on"}, "", true, true, engine, false},
        {"forced with resynthesis off keeps the placement", DEV_FAMILY_VINTREL, false, {}, "", true, true, {}, false},
        {"forced, timing only: placement kept", DEV_FAMILY_VINTREL, false, {"watm_resyn_timing_analysis_only=on"}, "",
         true, true, {"WATM_ENV::WATM_ENV(netlist)"}, false},
        {"forced physical run, placement kept by setting", DEV_FAMILY_VINTREL, true,
         {"watm_resyn_physical=on", "korva_resyn_keep_placement=on"}, "", true, true, engine, false},
    };
    for (const GATE_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are dropped for each case because set adds to what is there. Without this
        // the "watm_resyn=on" of one case would open the gate for the next. The debug messages
        // must therefore be switched on again every time.
        HOST::cfg_reset();
        set({"host_debug_messages=on"});
        set(c.settings);
        // Cleared before the new design is made, so that a fault of the previous case, such as the
        // one on FITCC_ENV::tdc_is_on, can't act on the building of this one.
        HOST::fault_clear();
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        if (c.assignment) assignments.push_back({"", "PHYSICAL_RESYNTHESIS", "ON"});
        // The old design and its timing both go before make builds the next one. A timing netlist
        // left behind would describe atoms of a design that no longer exists.
        m_env.reset();
        forget_timing();
        FITCC_ENV* env = make(c.family, T_ENV::small_design, assignments);
        if (c.forced) with_placer();
        if (c.placed) place(named(env, "r"), 2, 2);
        // Faults are injected and the journal emptied after the design is built and placed. The
        // fault then acts on the run alone, and the exact journal comparison sees no calls from
        // the preparation.
        HOST::fault_inject_list(c.faults);
        HOST::journal_clear();
        EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, c.forced));
        EXPECT_TRUE(journal_matches(gate_journal(), c.journal, JOURNAL_MATCH::EXACT));
        // Compares two truths: "r" is without position exactly when the case says it is cleared.
        // Unplaced cases are left out, since they have no placement to lose.
        if (c.placed) { EXPECT_EQ(named(env, "r")->get_x() == -1.0f, c.cleared); }
        // The engine removed the wire cell "l" exactly when it ran.
        EXPECT_EQ(named(env, "l") == nullptr, count_of(c.journal, "WATM_ENV::resynthesize(0, true)") == 1);
        // TearDown comes after the whole table, so the facade has to go here as well. Otherwise an
        // unforced case that follows a forced one would find a placer.
        FMAIN_ENV::set_trz20k_facade(nullptr);
        m_trz.reset();
    }
}

TEST_F(ResynthesisTest, RetimerTimingIsSetUpAgainWhenItWasThereBefore)
{
    // Retimer-aware timing (a family with pipeline-register sites) removes
    // the accessories' retimer view at the end of the run; it was there
    // before, so the run sets it up again.
    FITCC_ENV* env = make(DEV_FAMILY_GORSEL, T_ENV::small_design, {{"", "PHYSICAL_RESYNTHESIS", "ON"}});
    // The starting state is built by hand: timing first, then the retimer view on the accessories.
    // Without that view the run would have nothing to bring back at its end.
    ASSERT_NE(env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, false, false, nullptr, false, false),
              nullptr);
    TDC_ACCESSORIES* tdc = tdc_get_accessories();
    tdc->setup_rtm_utility();
    ASSERT_NE(tdc->get_rtm_utility(), nullptr);
    // Emptied after the hand-made setup. Otherwise the setup call of the test itself would stay in
    // the journal and could satisfy the check on the last entry.
    HOST::journal_clear();
    EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, false));
    EXPECT_TRUE(debug_has("SYN_TAG: RACAD is ON"));
    EXPECT_TRUE(debug_has("Setting up rtm utility at end of resyn"));
    EXPECT_NE(tdc->get_rtm_utility(), nullptr);
    const LINES rtm = HOST::journal_filtered({"TDC_ACCESSORIES::drop_rtm_utility", "TDC_ACCESSORIES::setup_rtm_utility"});
    // back() on an empty vector is undefined, so the test must stop here when nothing was
    // recorded. The last entry has to be the setup: a drop after it would leave the run without
    // the view.
    ASSERT_FALSE(rtm.empty());
    EXPECT_EQ(rtm.back(), "TDC_ACCESSORIES::setup_rtm_utility(true)");
}

// ---- iterations ----------------------------------------------------------------------------

TEST_F(ResynthesisTest, IterationsChooseTheirMappingMode)
{
    struct CASE {
        const char* what;
        LINES settings;
        LINES modes;
    };
    // By default the last iteration recovers area (mode 0) and those before it map for timing
    // alone (mode 1), so a count of 3 gives 1, 1, 0. Recovering area in all iterations turns this
    // into 0, 0, 0, and korva_fsyn_resyn uses mode 2 throughout.
    const std::vector<CASE> cases = {
        {"three iterations", {"korva_resyn_max_iterations=3"},
         {"WATM_ENV::resynthesize(1, true)", "WATM_ENV::resynthesize(1, true)", "WATM_ENV::resynthesize(0, true)"}},
        {"every iteration recovers area", {"korva_resyn_max_iterations=3", "korva_resyn_all_iterations_recover_area=on"},
         {"WATM_ENV::resynthesize(0, true)", "WATM_ENV::resynthesize(0, true)", "WATM_ENV::resynthesize(0, true)"}},
        {"fsyn-resyn", {"korva_resyn_max_iterations=3", "korva_fsyn_resyn=on"},
         {"WATM_ENV::resynthesize(2, true)", "WATM_ENV::resynthesize(2, true)", "WATM_ENV::resynthesize(2, true)"}},
        {"no iteration", {"korva_resyn_max_iterations=0"}, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::cfg_reset();
        set({"host_debug_messages=on", "watm_resyn=on"});
        set(c.settings);
        m_env.reset();
        forget_timing();
        FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
        EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, false));
        // Compares the whole list, so both the number of iterations and their order are checked. A
        // count of 0 must leave the list empty while the run still succeeds.
        EXPECT_EQ(HOST::journal_filtered({"WATM_ENV::resynthesize"}), c.modes);
        // The initial analysis runs whatever the count.
        EXPECT_GE(count_prefix(debug_texts(), "Set "), 1);
        // The text appears once for the run and not once per iteration: the case with three
        // iterations expects the same count as the one with none.
        EXPECT_EQ(count_prefix(debug_texts(), "before resynthesize_netlist cookie: "), 1);
    }
}

TEST_F(ResynthesisTest, StepNamesAndModeTexts)
{
    set({"watm_resyn=on", "korva_resyn_max_iterations=2"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, false));
    EXPECT_TRUE(debug_has("SYN_TAG: KORVA_RESYN Step RESYN-iter-1 - running map for pure timing"));
    EXPECT_TRUE(debug_has("SYN_TAG: KORVA_RESYN Step RESYN - running map with area recovery"));
    EXPECT_TRUE(debug_has("SYN_TAG: RACAD mapper is running "));
}

TEST_F(ResynthesisTest, DebugDumpsGoIntoTheOutputFolder)
{
    set({"watm_resyn=on", "watm_dump=on"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, false));
    const std::string dumps = FITTER_FILES::output_file_path("synth_dumps");
    // Asked after the run, when the dump folder must be the one below the output folder. The files
    // are then read through that same path.
    EXPECT_EQ(korva_get_synth_dump_path(), dumps);
    // The before dump still has the wire cell the engine removed.
    EXPECT_NE(read_text(dumps + "/before_watm.atom").find("l"), std::string::npos);
    EXPECT_FALSE(read_text(dumps + "/after_watm.atom").empty());
    // Both dumps could exist and still show the same state. As the engine removes a cell between
    // them, equal texts would mean that one was written at the wrong moment.
    EXPECT_NE(read_text(dumps + "/before_watm.atom"), read_text(dumps + "/after_watm.atom"));
    const std::string vo = FITTER_FILES::output_file_path("onespin_vo");
    EXPECT_TRUE(std::filesystem::exists(vo + "/fitcc_test_watm_golden.vo"));
    EXPECT_TRUE(std::filesystem::exists(vo + "/fitcc_test_watm_revised.vo"));
}

TEST_F(ResynthesisTest, AFailingEngineIterationChangesNothing)
{
    set({"watm_resyn=on"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    // The run works on the netlist in place, so a copy must be taken beforehand to have something
    // to compare the size with.
    const std::unique_ptr<CDB_ATOM_NETLIST> before = env->get_atom_netlist()->clone();
    HOST::fault_inject("WATM_ENV::resynthesize");
    // A failing engine call is not a failing run: the wrapper still returns true. What shows the
    // failure is the journal, with false as the outcome and no import_netlist after it, so the
    // engine's result never replaces the netlist.
    EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, false));
    EXPECT_EQ(HOST::journal_filtered({"WATM_ENV::resynthesize"}), LINES{"WATM_ENV::resynthesize(0, false)"});
    EXPECT_TRUE(HOST::journal_filtered({"WATM_ENV::import_netlist"}).empty());
    EXPECT_NE(named(env, "l"), nullptr);
    EXPECT_EQ(env->get_atom_netlist()->size(CDB_TRAVERSE::FLATTEN), before->size(CDB_TRAVERSE::FLATTEN));
}

TEST_F(ResynthesisTest, NegativeIterationCountRunsNoIteration)
{
    // The host refuses the value from a user; one written by code is
    // guarded in the library.
    std::string error;
    EXPECT_FALSE(HOST::cfg_set_from_text("korva_resyn_max_iterations=-1", &error));
    set({"watm_resyn=on"});
    cfg_set_int_value("korva_resyn_max_iterations", -1);
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, false));
    // The message proves that the guard was reached. An empty journal alone would look the same if
    // the gate had stopped the run earlier.
    EXPECT_TRUE(debug_has("korva_resyn_max_iterations < 0"));
    EXPECT_TRUE(HOST::journal_filtered({"WATM_ENV::resynthesize"}).empty());
    EXPECT_NE(named(env, "l"), nullptr);
}

TEST_F(ResynthesisTest, CommandTextLosesItsSurroundingQuotes)
{
    struct CASE {
        const char* setting;
        const char* command;
    };
    // Quotes go when the text both starts and ends with one. A lone quote is its own start and
    // end, so it becomes empty, while "a with just an opening quote stays as it is.
    const std::vector<CASE> cases = {
        {"\"report_clocks\"", "report_clocks"}, {"\"", ""}, {"\"\"", ""}, {"report_clocks", "report_clocks"},
        {"\"a", "\"a"}};
    make(DEV_FAMILY_VINTREL);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.setting);
        cfg_set_value("watm_resyn_sta_cmd", c.setting);
        // A new object for each case, built after the setting is written, so the result holds
        // whether the command is read in the constructor or on the call.
        KORVA_RESYN resyn(m_env->cmp(), env(), false);
        EXPECT_EQ(resyn.get_sta_command(), c.command);
    }
}

TEST_F(ResynthesisTest, CommandRunsInTheHostInterpreterAfterEachAnalysis)
{
    set({"watm_resyn=on", "watm_resyn_sta_cmd=report_clocks"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    EXPECT_TRUE(KORVA_RESYN_WRAPPER::run(m_env->cmp(), env, false));
    // The order is part of the check: the report is begun and named before the command runs, and
    // the accessories then pass the command on to the interpreter. As the match is exact, this run
    // must execute the command once, under "Before RESYN".
    const LINES expected = {"TDC_ACCESSORIES::begin_analysis_report()",
                            "TDC_ACCESSORIES::name_analysis_report(Before RESYN, 0)",
                            "TDC_ACCESSORIES::run_sta_tcl_cmd(report_clocks)", "ktcl_tcl_eval(report_clocks, true)"};
    EXPECT_TRUE(journal_matches(HOST::journal_filtered({"TDC_ACCESSORIES::begin_analysis_report",
                                                        "TDC_ACCESSORIES::name_analysis_report",
                                                        "TDC_ACCESSORIES::run_sta_tcl_cmd", "ktcl_tcl_eval"}),
                                expected, JOURNAL_MATCH::EXACT));
}

// ---- delays --------------------------------------------------------------------------------

// Cells "s" (source) and "t" driven by it, "f" a register on s, and
// `fanouts` - 2 more cells on s.
void delay_design(HOST::NETLIST_BUILDER& b, int fanouts)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* s = b.lut("s", CDB_LUTMASK(0x1), {b.out(a)});
    CDB_ATOM_LCELL_COMB* t = b.lut("t", CDB_LUTMASK(0x1), {b.out(s)});
    CDB_ATOM_FF* f = b.reg("f", b.out(s), b.out(clk));
    b.output("q", b.out(f));
    b.output("p", b.out(t));
    // Starts at 2 because "t" and "f" are already two readers of "s". With 17 fanouts this adds x2
    // to x16, which is 15 cells, and 2 + 15 = 17. With 2 it adds none. Each extra cell gets its
    // own output pin, so it has a reader.
    for (int k = 2; k < fanouts; ++k) b.output("o" + std::to_string(k), b.out(b.lut("x" + std::to_string(k), CDB_LUTMASK(0x1), {b.out(s)})));
}

// The delay the resynthesis estimates for the input of `sink` of this port.
int delay_of(KORVA_RESYN& resyn, FITCC_ENV* env, const char* sink, DB_INPUT_PORT_TYPE port, int* physical, int* table)
{
    // The two counters tell which way the estimate was made: one goes up for a distance estimate,
    // the other for the table. Both may be null when a test looks at the delay alone.
    return resyn.get_ic_delay(named(env, sink)->get_input_term_by_type(port), physical, table);
}

// The host's distance model: 80 ps plus 50 per grid step; the table model
// puts connections between cells and registers at distance 1.
constexpr int k_table_cell_delay = 130;
// At distance 1 this gives 80 + 50 = 130, the same as the table, so such a connection could not
// show which model was used. The tests therefore place their cells at distances 2 to 5, which give
// 180 to 330.
int distance_delay(int d) { return 80 + 50 * d; }

TEST_F(ResynthesisTest, IcDelayZeroGivesZeroEverywhere)
{
    set({"watm_use_ic_delay_zero=on"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 2); });
    // The timing netlist has to exist before the delays are set, because the loop below reads them
    // back from its edges.
    ASSERT_NE(env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, false, false, nullptr, false, false),
              nullptr);
    KORVA_RESYN resyn(m_env->cmp(), env, false);
    resyn.set_or_reset_ic_delays(true, false);
    EXPECT_TRUE(debug_has("Timing analysis using ic delay 0 on atom netlist for RACAD mapper"));
    TDB_NETLIST* netlist = tdc_get_accessories()->get_tdb_netlist();
    int edges = 0;
    for (int32_t id = 0; id < netlist->get_edge_count(); ++id) {
        TDB_EDGE* e = netlist->get_edge(id);
        CDB_ATOM_ITERM* port = get_tdb_edge_iterm(e);
        // Edges without an input port are no interconnect. Global ports are left out because the
        // call above passes false as its second argument, which leaves their delays as they were.
        if (port == nullptr || is_global_iterm(port)) continue;
        int32_t d[4];
        e->get_4_delays(netlist, d);
        // The bitwise or of the four delays is 0 exactly when each of them is 0.
        EXPECT_EQ(d[0] | d[1] | d[2] | d[3], 0);
        ++edges;
    }
    // Without this the test would also pass if the loop had skipped all the edges.
    EXPECT_GT(edges, 0);
}

TEST_F(ResynthesisTest, PhysicalDelaysAndTheTableFallback)
{
    // Mode "all": every placed connection is estimated from its distance;
    // unplaced ones and non-physical runs take the table.
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 2); });
    with_placer();
    place(named(env, "s"), 1, 1);
    place(named(env, "t"), 4, 2);
    int physical = 0, table = 0;
    {
        KORVA_RESYN resyn(m_env->cmp(), env, true);
        ASSERT_TRUE(resyn.is_physical());
        // From (1, 1) to (4, 2) the distance is 3 + 1 = 4 steps, the sum of both directions, so
        // the delay is 80 + 4 * 50 = 280.
        EXPECT_EQ(delay_of(resyn, env, "t", DB_IPORT_DATAA, &physical, &table), distance_delay(4));
        EXPECT_EQ(delay_of(resyn, env, "f", DB_IPORT_D, &physical, &table), k_table_cell_delay); // f unplaced
        EXPECT_EQ(physical, 1);
        EXPECT_EQ(table, 1);
    }
    EXPECT_TRUE(debug_has("KORVA is using physical delays. Mode = all, distance threshold = -1"));
    KORVA_RESYN flat(m_env->cmp(), env, false);
    EXPECT_FALSE(flat.is_physical());
    // Both cells still have their positions and the placer is still there, so the table value
    // comes from the last constructor argument alone.
    EXPECT_EQ(delay_of(flat, env, "t", DB_IPORT_DATAA, nullptr, nullptr), k_table_cell_delay);
}

TEST_F(ResynthesisTest, HardBoundariesSendCellToCellConnectionsToTheTable)
{
    set({"wtim_phys_delay_hard_boundaries=on"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 2); });
    with_placer();
    place(named(env, "s"), 1, 1);
    place(named(env, "t"), 4, 1);
    place(named(env, "f"), 1, 4);
    KORVA_RESYN resyn(m_env->cmp(), env, true);
    int physical = 0, table = 0;
    // Both ends are placed, so the table is used because of the mode and not for want of a
    // position. The connection from "s" to the register "f" is no cell-to-cell one and is still
    // estimated from its distance of 3: 80 + 150 = 230.
    EXPECT_EQ(delay_of(resyn, env, "t", DB_IPORT_DATAA, &physical, &table), k_table_cell_delay);
    EXPECT_EQ(delay_of(resyn, env, "f", DB_IPORT_D, &physical, &table), distance_delay(3));
    EXPECT_EQ(physical, 1);
    EXPECT_EQ(table, 1);
    EXPECT_TRUE(debug_has("KORVA is using physical delays. Mode = hard boundaries, distance threshold = -1"));
}

TEST_F(ResynthesisTest, HighFanoutModeEstimatesSeventeenFanoutsPhysically)
{
    set({"wtim_phys_delay_hard_boundaries_or_high_fanout=on"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 17); });
    with_placer();
    place(named(env, "s"), 1, 1);
    place(named(env, "t"), 3, 1);
    KORVA_RESYN resyn(m_env->cmp(), env, true);
    // With 17 readers on "s" the cell-to-cell connection is estimated physically after all: the
    // distance is 2, so 80 + 100 = 180. Hard boundaries alone would have sent it to the table.
    EXPECT_EQ(delay_of(resyn, env, "t", DB_IPORT_DATAA, nullptr, nullptr), distance_delay(2));
    // 16 fanouts are not more than 16.
    CDB_ATOM_NODE* x = named(env, "x16");
    ASSERT_NE(x, nullptr);
    // Takes one reader away from "s" while the same KORVA_RESYN lives on. The next answer changes
    // to the table value, so the fanout is looked at on each call and not kept from the
    // constructor.
    env->get_algorithm_independent_amu()->disconnect(x->get_input_term_by_type(DB_IPORT_DATAA));
    EXPECT_EQ(delay_of(resyn, env, "t", DB_IPORT_DATAA, nullptr, nullptr), k_table_cell_delay);
}

TEST_F(ResynthesisTest, DistanceThresholdRejectsShorterConnections)
{
    set({"wtim_phys_delay_distance_threshold=5"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 2); });
    with_placer();
    place(named(env, "s"), 1, 1);
    place(named(env, "t"), 4, 2); // distance 4
    place(named(env, "f"), 3, 4); // distance 5
    KORVA_RESYN resyn(m_env->cmp(), env, true);
    EXPECT_EQ(delay_of(resyn, env, "t", DB_IPORT_DATAA, nullptr, nullptr), k_table_cell_delay);
    // The threshold itself still counts as far enough: "f" lies 2 + 3 = 5 steps away and gets 80 +
    // 250 = 330, while "t" at 4 steps falls back to the table.
    EXPECT_EQ(delay_of(resyn, env, "f", DB_IPORT_D, nullptr, nullptr), distance_delay(5));
}

TEST_F(ResynthesisTest, GlobalPortsKeptOrZeroed)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL);
    CDB_ATOM_ITERM* clk = named(env, "r")->get_input_term_by_type(DB_IPORT_CLK);
    CDB_ATOM_MUTATOR::set_connection_kind(clk, CDB_CONN_GCLK);
    ASSERT_TRUE(is_global_iterm(clk));
    ASSERT_NE(env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, false, false, nullptr, false, false),
              nullptr);
    TDB_NETLIST* netlist = tdc_get_accessories()->get_tdb_netlist();
    const TDB_EDGE* edge = netlist->get_ic_edge_to_iterm(clk);
    ASSERT_NE(edge, nullptr);
    // Four different values that no delay model here yields, so an edge that was zeroed, estimated
    // anew or had its entries swapped would show.
    const int32_t known[4] = {321, 322, 323, 324};
    netlist->set_4_delays(edge->get_id(), known);
    KORVA_RESYN resyn(m_env->cmp(), env, false);
    resyn.set_or_reset_ic_delays(true, false);
    int32_t d[4];
    edge->get_4_delays(netlist, d);
    EXPECT_EQ(std::vector<int32_t>(d, d + 4), std::vector<int32_t>(known, known + 4));
    // The data edge into the register got the table's estimate.
    const TDB_EDGE* data = netlist->get_ic_edge_to_iterm(named(env, "r")->get_input_term_by_type(DB_IPORT_D));
    ASSERT_NE(data, nullptr);
    data->get_4_delays(netlist, d);
    EXPECT_EQ(d[0], k_table_cell_delay);
    // The second argument is what decides about global ports: with false the clock edge kept 321
    // to 324 above, and with true the same edge is set to 0.
    resyn.set_or_reset_ic_delays(true, true);
    edge->get_4_delays(netlist, d);
    EXPECT_EQ(d[0] | d[1] | d[2] | d[3], 0);
}

// ---- skews ---------------------------------------------------------------------------------

void two_registers(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_FF* r1 = b.reg("r1", b.out(a), b.out(clk));
    CDB_ATOM_FF* r2 = b.reg("r2", b.out(r1), b.out(clk));
    b.output("q", b.out(r2));
}

// Every clock edge of the timing netlist with the clock port it starts at,
// in node order: the walk the skew table is built from.
std::vector<std::pair<TDB_EDGE*, CDB_ATOM_ITERM*>> clock_edges(TDB_NETLIST* netlist)
{
    std::vector<std::pair<TDB_EDGE*, CDB_ATOM_ITERM*>> out;
    for (int32_t id = 0; id < netlist->get_node_count(); ++id) {
        const TDB_NODE* n = netlist->get_node(id);
        // A node id may have no node behind it, hence the null check. A register brings two
        // sequential nodes, its output and its data input, so its clock port turns up twice in the
        // result.
        if (!n || !n->is_sequential()) continue;
        for (TDB_EDGE_ITER it = netlist->begin_clock_edges(n); !it.at_end(); ++it) {
            TDB_EDGE* e = netlist->get_edge(it.get_edge_id());
            out.emplace_back(e, e->get_src_node(netlist)->get_iterm());
        }
    }
    return out;
}

std::vector<int32_t> delays_of(TDB_NETLIST* netlist, const TDB_EDGE* e)
{
    int32_t d[4];
    e->get_4_delays(netlist, d);
    return std::vector<int32_t>(d, d + 4);
}

TEST_F(ResynthesisTest, SkewsCollectedResetAndRestored)
{
    set({"korva_resyn_show_skews=on"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, two_registers);
    KORVA_RESYN resyn(m_env->cmp(), env, false);
    ASSERT_NE(resyn.create_timing(true), nullptr);
    TDB_NETLIST* netlist = tdc_get_accessories()->get_tdb_netlist();
    const auto edges = clock_edges(netlist);
    ASSERT_EQ(edges.size(), 4u); // each register: clock to output, clock to data input

    // get_skews hands over a table that the caller must delete, so it goes straight into a
    // unique_ptr. It is keyed by clock port, which is why four edges give two entries.
    std::unique_ptr<KORVA_RESYN_SKEW_TABLE> skews(resyn.get_skews());
    ASSERT_EQ(skews->size(), 2u);
    EXPECT_TRUE(debug_has("Saved skew on 2 (4 non zero) clock iterms"));
    // A port on two clock edges keeps the later edge's delays.
    std::map<CDB_ATOM_ITERM*, std::vector<int32_t>> later;
    // Assigning to the map overwrites, so the last edge of a port wins, the same rule as in the
    // table. This must be read before the reset below sets the delays to 0.
    for (const auto& e : edges) later[e.second] = delays_of(netlist, e.first);
    for (const auto& p : later) {
        auto it = skews->find(p.first);
        ASSERT_NE(it, skews->end());
        EXPECT_EQ(std::vector<int32_t>(it->second.delays, it->second.delays + 4), p.second);
    }

    // Reset: every clock edge at 0; the count is of edges, so two edges per
    // port make the answer false.
    EXPECT_FALSE(resyn.set_or_reset_skews(skews.get(), true));
    for (const auto& e : edges) EXPECT_EQ(delays_of(netlist, e.first), std::vector<int32_t>(4, 0));
    EXPECT_TRUE(debug_has("Reset skew on 4 clock iterms"));
    resyn.set_or_reset_skews(skews.get(), false);
    // The table has one set of delays per port, so both edges of a port get the values of its
    // later edge. An edge that had different delays before the reset does not get those back.
    for (const auto& e : edges) EXPECT_EQ(delays_of(netlist, e.first), later[e.second]);
    EXPECT_TRUE(debug_has("Restored skew on 4 clock iterms"));

    // The file: a line per clock edge and a note per port met again.
    const std::string text = read_text(FITTER_FILES::output_file_path("skews.txt"));
    std::istringstream in(text);
    int skew_lines = 0, second_lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Skew (", 0) == 0) ++skew_lines;
        if (line.rfind("Found iterm clk/r", 0) == 0 && line.find("for a second time. Prev delays are ") != std::string::npos)
            ++second_lines;
    }
    EXPECT_EQ(skew_lines, 4);
    // One note per register: each clock port is met on two edges, and the second meeting is the
    // one reported.
    EXPECT_EQ(second_lines, 2);
    EXPECT_NE(text.find("Skew ( "), std::string::npos);
}

TEST_F(ResynthesisTest, SkewsOfAPortNoClockEdgeReaches)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, two_registers);
    KORVA_RESYN resyn(m_env->cmp(), env, false);
    KORVA_RESYN_SKEW_TABLE table;
    // Done after the constructor, so that whatever timing was there by then is gone and the next
    // call really finds no timing netlist.
    forget_timing();
    EXPECT_FALSE(resyn.set_or_reset_skews(&table, true)); // no timing netlist
    ASSERT_NE(resyn.create_timing(false), nullptr);
    // The answer compares the edges reached through the table with the size of the table. An empty
    // table reaches no edge, and 0 equals 0, although the design does have clock edges.
    EXPECT_TRUE(resyn.set_or_reset_skews(&table, true)); // nothing to reach
    // A data input is no port that a clock edge starts at, so this entry is never reached: 0 edges
    // against 1 entry gives false.
    table[named(env, "r1")->get_input_term_by_type(DB_IPORT_D)] = KORVA_RESYN_DELAY_STRUCT();
    EXPECT_FALSE(resyn.set_or_reset_skews(&table, true));
}

// ---- fit information -----------------------------------------------------------------------

TEST_F(ResynthesisTest, FitInformationFromTheDontTouchListAndTheRules)
{
    set({"korva_read_dont_touch_atom_names=on"});
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 3); });
    SCOPED_CWD cwd(::testing::TempDir() + "korva_resyn_dont_touch");
    KORVA_RESYN resyn(m_env->cmp(), env, false);
    WATM_FIT_INFO_TABLE fit;

    // The folder may still hold the list of an earlier run. The first call has to find no file,
    // which must count as an empty list and not as an error.
    std::remove("dont_touch.txt");
    resyn.get_atom_fit_info(&fit, nullptr);
    EXPECT_EQ(fit.size(), 0u);
    EXPECT_TRUE(debug_has("Found 0 don't touch names"));

    { std::ofstream("dont_touch.txt") << "nothing_here  also|not\n"; }
    // The unnamed stream above is closed at the end of its statement, so the text is on disk by
    // now. Names are split at white space and not at "|", which gives 2. Names that match no atom
    // are counted but add nothing to the table.
    resyn.get_atom_fit_info(&fit, nullptr);
    EXPECT_EQ(fit.size(), 0u);
    EXPECT_TRUE(debug_has("Found 2 don't touch names"));

    // A long name continues as the next token.
    { std::ofstream("dont_touch.txt") << "t t " << std::string(1003, 'z') << "\n"; }
    resyn.get_atom_fit_info(&fit, nullptr);
    EXPECT_TRUE(debug_has("Found 3 don't touch names"));
    // "t" stands twice in the list and the long name matches no atom, so a single entry remains.
    ASSERT_EQ(fit.size(), 1u);
    const WATM_FIT_INFO& t = fit.at(named(env, "t"));
    EXPECT_TRUE(t.dont_touch);
    EXPECT_EQ(t.skew, 0);
    // A restricted cell without a placement still gets an entry, with -1 as its coordinates.
    EXPECT_EQ(t.x, -1.0f);
    EXPECT_EQ(t.y, -1.0f);

    // A cell the modification rules refuse is restricted too.
    CDB_ATOM_MUTATOR::set_bit(named(env, "x2"), CDB_BIT_DONT_TOUCH, true);
    // The list on disk has not changed, so the second entry comes from the bit on "x2" alone.
    resyn.get_atom_fit_info(&fit, nullptr);
    ASSERT_EQ(fit.size(), 2u);
    EXPECT_TRUE(fit.at(named(env, "x2")).dont_touch);
}

TEST_F(ResynthesisTest, FitInformationRecordsPlacedAtomsInPhysicalMode)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 2); });
    with_placer();
    place(named(env, "s"), 3, 4);
    place(named(env, "t"), -1, 2); // one coordinate only: not placed
    KORVA_RESYN resyn(m_env->cmp(), env, true);
    WATM_FIT_INFO_TABLE fit;
    resyn.get_atom_fit_info(&fit, nullptr);
    ASSERT_EQ(fit.size(), 1u);
    const WATM_FIT_INFO& s = fit.at(named(env, "s"));
    // Being in the table does not mean being restricted: "s" is there for its position, so a
    // reader of the table has to look at dont_touch.
    EXPECT_FALSE(s.dont_touch);
    EXPECT_EQ(s.x, 3.0f);
    EXPECT_EQ(s.y, 4.0f);
}

TEST_F(ResynthesisTest, ClearPlacementLeavesHalfPlacedAtoms)
{
    FITCC_ENV* env = make(DEV_FAMILY_VINTREL, [](HOST::NETLIST_BUILDER& b) { delay_design(b, 2); });
    place(named(env, "s"), 3, 4);
    place(named(env, "t"), -1, 2);
    EXPECT_TRUE(KORVA_RESYN_WRAPPER::is_netlist_placed(env->get_atom_netlist()));
    KORVA_RESYN_WRAPPER::clear_placement(env->get_atom_netlist());
    EXPECT_EQ(named(env, "s")->get_x(), -1.0f);
    // "t" at (-1, 2) does not count as placed, so clearing passes it by, it is missing from the
    // reported count of 1, and its y stays. The netlist as a whole still answers that it is not
    // placed.
    EXPECT_EQ(named(env, "t")->get_y(), 2.0f);
    EXPECT_EQ(count_prefix(debug_texts(), "Cleared location on 1 nodes"), 1);
    EXPECT_FALSE(KORVA_RESYN_WRAPPER::is_netlist_placed(env->get_atom_netlist()));
}

// ---- the engine on real designs ------------------------------------------------------------

// The netlists before and after see the same seeded random inputs from
// power-up; every cycle each output pin and each register (the value its
// input gave it at the clock edge) must agree.
::testing::AssertionResult same_outputs_and_registers(const CDB_ATOM_NETLIST& before, const CDB_ATOM_NETLIST& after,
                                                      int sequences, int cycles)
{
    std::string error;
    std::unique_ptr<HOST::SIMULATOR> a = HOST::SIMULATOR::create(before, error);
    if (!a) return ::testing::AssertionFailure() << "before: " << error;
    std::unique_ptr<HOST::SIMULATOR> b = HOST::SIMULATOR::create(after, error);
    if (!b) return ::testing::AssertionFailure() << "after: " << error;
    // The lists must be equal before anything is simulated, because outputs are compared by index
    // further down and the registers of one side are looked up by name in the other.
    if (a->inputs() != b->inputs() || a->outputs() != b->outputs() || a->registers() != b->registers())
        return ::testing::AssertionFailure() << "the pins or registers differ";
    const HOST::SIM_EQUIV_OPTIONS options;
    for (int seq = 0; seq < sequences; ++seq) {
        a->reset();
        b->reset();
        // The generator depends on the fixed seed 7 and the sequence number, so a failure reported
        // with sequence and cycle can be repeated.
        YTL_RANDOM random = HOST::sim_sequence_random(7, seq);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            // Driving inputs uses up random numbers. The copy lets the second simulator draw the
            // same ones as the first, while the original moves on and brings new inputs in the
            // next cycle.
            YTL_RANDOM same = random;
            HOST::sim_drive_random_inputs(*a, random, options, cycle);
            HOST::sim_drive_random_inputs(*b, same, options, cycle);
            // Both sides are stepped with the clocks of the first, so they see the same edges.
            if (!a->step(a->clocks()) || !b->step(a->clocks())) return ::testing::AssertionFailure() << "a run failed";
            for (size_t k = 0; k < a->outputs().size(); ++k)
                if (a->output_at(k) != b->output_at(k))
                    return ::testing::AssertionFailure() << "output " << a->outputs()[k] << ", sequence " << seq
                                                         << ", cycle " << cycle;
            for (const std::string& reg : a->registers())
                if (a->register_value(reg) != b->register_value(reg))
                    return ::testing::AssertionFailure() << "register " << reg << ", sequence " << seq << ", cycle "
                                                         << cycle;
        }
    }
    return ::testing::AssertionSuccess();
}

// Returns void because the skip and ASSERT macros leave a function with a plain return. They end
// this helper, not the test that calls it, so nothing should follow the call there.
void resynthesize_real_design(const char* file, bool changes)
{
    SHARED_DESIGN_ENV d(file);
    if (!d.loaded()) GTEST_SKIP() << d.error();
    // Two don't-touch cells, named in the list.
    std::vector<CDB_ATOM_NODE*> cells;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_lcell_comb()) cells.push_back(a);
    // Also makes the two picks below differ: with the smallest accepted number, 11 cells, they are
    // 11 / 3 = 3 and 22 / 3 = 7.
    ASSERT_GT(cells.size(), 10u);
    // Names are kept and not pointers, since the engine may remove or replace atoms. The cells are
    // looked up again by name after the run.
    const std::vector<std::string> kept = {cells[cells.size() / 3]->get_string_hpath(),
                                           cells[2 * cells.size() / 3]->get_string_hpath()};
    SCOPED_CWD cwd(::testing::TempDir() + "korva_resyn_" + file);
    {
        // The inner block closes the stream, so the list is fully written before the engine reads
        // it.
        std::ofstream out("dont_touch.txt");
        for (const std::string& n : kept) out << n << "\n";
    }
    // What a don't-touch cell is: its mask and the drivers of its inputs.
    auto describe = [&](const std::string& n) {
        CDB_ATOM_NODE* a = atom_named(d.netlist(), n);
        // A removed cell gives a text that differs from its earlier description, so the comparison
        // fails with a clear value and no null pointer is followed.
        if (a == nullptr) return std::string("gone");
        std::ostringstream s;
        s << std::hex << static_cast<CDB_ATOM_LCELL_COMB*>(a)->get_lutmask().bits;
        for (int k = 0; k < 6; ++k) s << " " << driver_of(a, static_cast<DB_INPUT_PORT_TYPE>(DB_IPORT_DATAA + k));
        return s.str();
    };
    std::map<std::string, std::string> kept_before;
    for (const std::string& n : kept) kept_before[n] = describe(n);
    const std::unique_ptr<CDB_ATOM_NETLIST> before = d.netlist().clone();
    const size_t cells_before = cells.size();

    set({"korva_read_dont_touch_atom_names=on", "korva_resyn_max_iterations=2"});
    {
        KORVA_RESYN resyn(d.env()->get_cmp(), d.env(), false);
        // Calls the resynthesis directly and not through the wrapper, so the gate plays no part
        // and neither an assignment nor watm_resyn=on is needed.
        ASSERT_TRUE(resyn.resynthesize_netlist());
    }
    EXPECT_EQ(netlist_problems(d.netlist()), "");
    // Counted by a new walk over the netlist: the pointers in `cells` date from before the run and
    // may belong to atoms that are gone.
    size_t cells_after = 0;
    for (CDB_ATOM_NODE* a : d.netlist().nodes(CDB_TRAVERSE::FLATTEN))
        if (a->is_lcell_comb()) ++cells_after;
    if (changes)
        EXPECT_LT(cells_after, cells_before) << "the engine changed nothing";
    else
        EXPECT_EQ(cells_after, cells_before);
    for (const std::string& n : kept) EXPECT_EQ(describe(n), kept_before[n]) << n;
    // 8 sequences of 600 cycles compare 4800 cycles, each sequence from power-up. This is a
    // comparison on random inputs and not a proof of equivalence.
    EXPECT_TRUE(same_outputs_and_registers(*before, d.netlist(), 8, 600));
}

TEST(ResynthesisRealDesign, Cic5KeepsItsFunction)
{
    SKIP_WITHOUT_DESIGNS();
    // With true the cell count has to go down. A run in which the engine did nothing would
    // otherwise pass, since an unchanged netlist agrees with its copy.
    resynthesize_real_design("cic5.json", true);
}

// Mapped tightly already: no wire cell, no cell with one reader that fits
// six inputs with it; the engine leaves it as it is.
TEST(ResynthesisRealDesign, Picorv32KeepsItsFunction)
{
    SKIP_WITHOUT_DESIGNS();
    resynthesize_real_design("picorv32.json", false);
}

} // namespace

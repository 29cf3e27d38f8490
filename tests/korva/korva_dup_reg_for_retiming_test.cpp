// Register duplication before retiming on small real netlists: which
// registers are examined, how each kind sorts a register's sinks over
// copies, what the per-atom records say, and that every copy computes the
// register's value, so the design keeps its function and loses nothing.
//
// The pass reads its settings once per process; every case that sets them
// is a test of its own (each test runs in a fresh process).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_mutator.h"
#include "gen_sys.h"
#include "h/korva_dup_reg_for_retiming.h"
#include "korva/korva_test_support.h"

namespace {

using namespace KORVA_TEST;
using B = HOST::NETLIST_BUILDER;

class KorvaDupRegForRetiming : public OPERATION_TEST {
protected:
    // The fanout-classes design on a small part, with the settings set
    // first.
    void make_fanout_classes(const LINES& settings, const FANOUT_CLASSES& v = {},
                             std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        set(settings);
        make(
            DEV_FAMILY_VINTREL, [v](B& b) { build_fanout_classes(b, v); }, std::move(assignments));
    }
    CDB_ATOM_NETLIST& netlist() { return *env()->get_atom_netlist(); }
    CDB_ATOM_NODE* atom(const std::string& name) { return atom_named(netlist(), name); }
    void run()
    {
        KORVA_DUP_REG_FOR_RETIMING pass(env());
        pass.dup_regs_for_retiming();
    }
    // The drivers of r's sinks, in the fixture's fanout order.
    LINES sink_drivers(bool transitive)
    {
        LINES out{driver_of_box_input(atom("sub"), "i"), driver_of(atom("l"), DB_IPORT_DATAA),
                  driver_of(atom("ra"), DB_IPORT_D), driver_of(atom("rb"), DB_IPORT_D)};
        if (transitive) out.push_back(driver_of(atom("t"), DB_IPORT_DATAA));
        return out;
    }
    // Every copy of r computes r's value and drives something.
    void expect_copies_compute_r(size_t expected)
    {
        CDB_ATOM_NODE* r = atom("r");
        const std::vector<CDB_ATOM_NODE*> copies = copies_of(netlist(), r);
        EXPECT_EQ(copies.size(), expected);
        for (CDB_ATOM_NODE* copy : copies) {
            SCOPED_TRACE(copy->get_string_hpath());
            EXPECT_TRUE(computes_same_value(r, copy));
            EXPECT_EQ(driver_of(copy, DB_IPORT_D), "d~ibuf");
            EXPECT_EQ(driver_of(copy, DB_IPORT_CLK), "clk_a~ibuf");
            EXPECT_TRUE(copy->get_output_term_by_type(DB_OPORT_Q)->has_fanout());
            EXPECT_FALSE(copy->is_placed());
        }
    }
};

const LINES VERBOSE = {"dup_regs_for_retiming_verbose=on", "dup_regs_for_retiming_extra_verbose=on"};

// The three kinds on a register with one sink of each class: a copy takes
// the black-box port, one takes the LUT that feeds a clear, one takes the
// register on the other clock; r keeps the register on its own clock.
TEST_F(KorvaDupRegForRetiming, EachKindHandsItsClassOfSinksToACopy)
{
    make_fanout_classes({"dup_regs_for_retiming_verbose=on"});
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
    const size_t atoms = netlist().size(CDB_TRAVERSE::FLATTEN);
    run();

    EXPECT_EQ(sink_drivers(false), (LINES{"r~DUP", "r~DUP~1", "r", "r~DUP~2"}));
    expect_copies_compute_r(3);
    EXPECT_EQ(netlist().size(CDB_TRAVERSE::FLATTEN), atoms + 3);
    // Through the boundary the inner register is driven by the partition copy.
    EXPECT_EQ(atom("sub|ri")->get_input_term_by_type(DB_IPORT_D)->get_source(CDB_TRAVERSE::FLATTEN)->get_my_node(),
              atom("r~DUP"));
    EXPECT_EQ(netlist_problems(netlist()), "");
    EXPECT_TRUE(same_function(*before, netlist()));

    const LINES debug = debug_texts();
    for (const char* line :
         {"Found 1 atoms to process", "Checking r for cross-partition transfers", "Duplicating r 1 times for partitions",
          "duplicated r to r~DUP", "    Moved iterm sub:DB_IPORT_BOX_IN to r~DUP", "Checking r for aclears",
          "    r: l iterm feeds aclear", "    r: ra iterm feeds non-aclear", "    r has 1 iterms feeding aclear",
          "    Moved iterm l:DB_IPORT_DATAA to r~DUP~1", "Checking r for different clocks",
          "    r: iterm ra feeds same clock", "    r: iterm rb feeds different clock",
          "    r has 1 iterms feeding different clock", "    Moved iterm rb:DB_IPORT_D to r~DUP~2",
          "Num dup registers for partitions:  1", "Num dup registers for aclears:     1",
          "Num dup registers for diff clocks: 1", "Total dup registers for retiming: total dups: 3; max per reg: 3."})
        EXPECT_TRUE(has_line(debug, line)) << line;
    // The copies are new atoms the environment was told of.
    for (CDB_ATOM_NODE* copy : copies_of(netlist(), atom("r")))
        EXPECT_EQ(count_of(HOST::journal_lines(), "FITCC_ENV::indicate_that_atom_netlist_is_modified(" +
                                                      std::to_string(copy->get_id()) + ", false, false)"),
                  1);
}

// The settings over the fixture with a second boundary sink (buffer t,
// whose fanout crosses into the box): the drivers of sub.i, l, ra, rb and
// t afterwards, the copies and the summary.
struct SETTINGS_CASE {
    const char* what;
    LINES settings;
    LINES drivers; // sub.i, l.dataa, ra.d, rb.d, t.dataa
    size_t copies;
    LINES lines; // debug lines that must appear
};

void PrintTo(const SETTINGS_CASE& c, std::ostream* os) { *os << c.what; }

class KorvaDupRegSettings : public KorvaDupRegForRetiming, public ::testing::WithParamInterface<SETTINGS_CASE> {};

TEST_P(KorvaDupRegSettings, SortsSinksAsTheSettingsSay)
{
    const SETTINGS_CASE& c = GetParam();
    SCOPED_TRACE(c.what);
    make_fanout_classes(VERBOSE + c.settings, FANOUT_CLASSES{true, false});
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
    run();
    EXPECT_EQ(sink_drivers(true), c.drivers);
    expect_copies_compute_r(c.copies);
    EXPECT_EQ(netlist_problems(netlist()), "");
    EXPECT_TRUE(same_function(*before, netlist()));
    const LINES debug = debug_texts();
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line(debug, line)) << line;
}

const SETTINGS_CASE SETTINGS_CASES[] = {
    {"defaults: each boundary sink its own copy",
     {},
     {"r~DUP", "r~DUP~2", "r", "r~DUP~3", "r~DUP~1"},
     4,
     {"Duplicating r 2 times for partitions", "Num dup registers for partitions:  2",
      "Total dup registers for retiming: total dups: 4; max per reg: 4."}},
    {"one copy shared by every boundary sink",
     {"dup_regs_for_retiming_per_boundary_port=off"},
     {"r~DUP", "r~DUP~1", "r", "r~DUP~2", "r~DUP"},
     3,
     {"Duplicating r 1 times for partitions", "Total dup registers for retiming: total dups: 3; max per reg: 3."}},
    {"without transitive detection the buffer is a local sink on the same clock",
     {"dup_regs_for_retiming_transitive_partition=off"},
     {"r~DUP", "r~DUP~1", "r", "r~DUP~2", "r"},
     3,
     {"    r: t iterm feeds non-aclear", "    r: iterm t feeds same clock"}},
    {"with the clock taken at the boundary port the buffer reaches another clock",
     {"dup_regs_for_retiming_transitive_partition=off", "dup_regs_for_retiming_bport_clock=on"},
     {"r~DUP", "r~DUP~1", "r", "r~DUP~2", "r~DUP~2"},
     3,
     {"    r: iterm t feeds different clock", "    r has 2 iterms feeding different clock"}},
    {"per-register limit 0: nothing is copied",
     {"dup_regs_for_retiming_max_dups_per_reg=0"},
     {"r", "r", "r", "r", "r"},
     0,
     {"r: Hit per-atom limit of 0", "r: No local transfers found", "r: no partition boundaries detected",
      "Hit per-reg dup limit of 0", "Total dup registers for retiming: total dups: 0; max per reg: 0."}},
    {"total limit 1: the partition walk stops at the second boundary sink",
     {"dup_regs_for_retiming_max_total_dups_for_partition=1", "dup_regs_for_retiming_max_total_dups_for_aclears=1",
      "dup_regs_for_retiming_max_total_dups_for_diff_clocks=1"},
     {"r~DUP", "r~DUP~1", "r", "r~DUP~2", "r"},
     3,
     {"r: Hit total dup for partitions limit of 1", "Duplicating r 1 times for partitions",
      "    r: iterm t feeds same clock", "Total dup registers for retiming: total dups: 3; max per reg: 3."}},
    {"partition kind off: the boundary sinks stay on r",
     {"dup_regs_for_retiming_for_partitions=off"},
     {"r", "r~DUP", "r", "r~DUP~1", "r"},
     2,
     {"    r: sub|ri iterm lies behind a hierarchy boundary and stays",
      "    r: iterm sub|ri lies behind a hierarchy boundary and stays",
      "Num dup registers for partitions:  0", "Total dup registers for retiming: total dups: 2; max per reg: 2."}},
    {"clear and clock kinds off: only the partition copies",
     {"dup_regs_for_retiming_for_aclears=off", "dup_regs_for_retiming_for_diff_clocks=off"},
     {"r~DUP", "r", "r", "r", "r~DUP~1"},
     2,
     {"Total dup registers for retiming: total dups: 2; max per reg: 2."}},
};

INSTANTIATE_TEST_SUITE_P(Table, KorvaDupRegSettings, ::testing::ValuesIn(SETTINGS_CASES));

// Which registers the pass examines: the candidate filter over variants of
// the fixture's register r (each written into the design file and read
// back, so the marks and flags come from the file).
struct CANDIDATE_CASE {
    const char* what;
    std::function<void(B&)> build;
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    bool candidate;
    size_t copies;
    LINES lines;
    LINES absent;
};

void PrintTo(const CANDIDATE_CASE& c, std::ostream* os) { *os << c.what; }

class KorvaDupRegCandidates : public KorvaDupRegForRetiming, public ::testing::WithParamInterface<CANDIDATE_CASE> {};

TEST_P(KorvaDupRegCandidates, ExaminesOrdinaryRegistersWithTwoSinksTheRulesAllow)
{
    const CANDIDATE_CASE& c = GetParam();
    SCOPED_TRACE(c.what);
    set(VERBOSE);
    make(DEV_FAMILY_VINTREL, c.build, c.assignments);
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
    run();
    const LINES debug = debug_texts();
    EXPECT_EQ(has_line(debug, "Considering r for duplication"), c.candidate);
    EXPECT_EQ(copies_of(netlist(), atom("r")).size(), c.copies);
    for (const std::string& line : c.lines) EXPECT_TRUE(has_line(debug, line)) << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(has_line(debug, line)) << line;
    EXPECT_EQ(netlist_problems(netlist()), "");
    EXPECT_TRUE(same_function(*before, netlist()));
}

// The fanout-classes design with one change to r.
std::function<void(B&)> fixture_with(std::function<void(B&, CDB_ATOM_NODE* r)> change)
{
    return [change](B& b) {
        build_fanout_classes(b);
        for (CDB_ATOM_NODE* a : b.netlist().nodes())
            if (a->get_string_hpath() == "r") change(b, a);
    };
}

// r on clock clk drives only box input i; inside, i reaches `inner` registers.
std::function<void(B&)> box_only(int inner)
{
    return [inner](B& b) {
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_FF* r = b.reg("r", B::out(b.input("d")), B::out(clk));
        CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i", "clk"}, {"o0", "o1"});
        B in = b.child(sub);
        for (int k = 0; k < inner; ++k) {
            CDB_ATOM_FF* x = in.reg("x" + std::to_string(k), in.box_input("i"), in.box_input("clk"));
            B::connect(B::out(x), in.box_output("o" + std::to_string(k)));
            b.output("q" + std::to_string(k), B::box_out(sub, "o" + std::to_string(k)));
        }
        B::connect(B::out(r), B::box_in(sub, "i"));
        B::connect(B::out(clk), B::box_in(sub, "clk"));
    };
}

const CANDIDATE_CASE CANDIDATE_CASES[] = {
    {"an ordinary register with four sinks", fixture_with([](B&, CDB_ATOM_NODE*) {}), {}, true, 3, {}, {}},
    {"one sink counted through the boundary", box_only(1), {}, false, 0, {}, {}},
    {"one boundary sink that fans out twice inside: counted, never copied",
     box_only(2),
     {},
     true,
     0,
     {"r: No local transfers found", "r: Only 1 duplicate for partitions and no local transfers found",
      "    r: no local transfer atoms", "Num dup registers for partitions:  1",
      "Total dup registers for retiming: total dups: 1; max per reg: 0."},
     {"Checking r for aclears"}},
    {"no register output",
     fixture_with([](B&, CDB_ATOM_NODE* r) { CDB_ATOM_MUTATOR::delete_oterm(r->get_output_term_by_type(DB_OPORT_Q)); }),
     {},
     false,
     0,
     {},
     {}},
    {"a pipeline register",
     fixture_with([](B&, CDB_ATOM_NODE* r) { CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI); }),
     {},
     false,
     0,
     {},
     {}},
    {"locked against the retimer",
     fixture_with([](B&, CDB_ATOM_NODE* r) {
         CDB_ATOM_MUTATOR::set_metadata(r, YSYM::use(A2C_METADATA_NAMESPACE, "RETIMER_NO_TOUCH"),
                                        YSYM::use(A2C_METADATA_NAMESPACE, "LOCKED"));
     }),
     {},
     false,
     0,
     {"skipping r due to a2c"},
     {}},
    {"marked don't-touch: refused by the rules",
     fixture_with([](B&, CDB_ATOM_NODE* r) { CDB_ATOM_MUTATOR::set_bit(r, CDB_BIT_DONT_TOUCH, true); }),
     {},
     false,
     0,
     {"skipping r due to amm", "   bits set after mask: 2", "    DRR: node 'r' is marked don't-touch"},
     {}},
    {"in a netlist that may not change: refused by the rules",
     [](B& b) {
         build_fanout_classes(b);
         b.netlist().set_modifiable(false);
     },
     {},
     false,
     0,
     {"skipping r due to amm", "   bits set after mask: 1"},
     {}},
    {"locked to an exact site: a copy could not share it",
     fixture_with([](B&, CDB_ATOM_NODE*) {}),
     {{"r", "NODE_LOCATION", "LAB_X1_Y1_N0"}},
     false,
     0,
     {"skipping r due to amm", "   bits set after mask: 3"},
     {}},
    {"only a soft placement hint: the pass overrides it",
     fixture_with([](B&, CDB_ATOM_NODE* r) { CDB_ATOM_MUTATOR::set_prior_xy(r, 2.0f, 3.0f); }),
     {},
     true,
     3,
     {},
     {"skipping r due to amm"}},
};

INSTANTIATE_TEST_SUITE_P(Table, KorvaDupRegCandidates, ::testing::ValuesIn(CANDIDATE_CASES));

// A clear sink inside a black box, with the partition kind off: the clear
// kind reaches it through the boundary, and it stays on r, so no input is
// wired to a copy in another netlist.
TEST_F(KorvaDupRegForRetiming, ClearSinkBehindABoundaryStaysOnTheRegister)
{
    make_fanout_classes(VERBOSE + LINES{"dup_regs_for_retiming_for_partitions=off"}, FANOUT_CLASSES{false, true});
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
    run();
    EXPECT_EQ(driver_of_box_input(atom("sub"), "k"), "r");
    EXPECT_EQ(driver_of_box_input(atom("sub"), "i"), "r");
    EXPECT_EQ(driver_of(atom("l"), DB_IPORT_DATAA), "r~DUP");
    EXPECT_EQ(driver_of(atom("rb"), DB_IPORT_D), "r~DUP~1");
    expect_copies_compute_r(2);
    EXPECT_TRUE(has_line(debug_texts(), "    r: sub|rk iterm lies behind a hierarchy boundary and stays"));
    EXPECT_EQ(netlist_problems(netlist()), "");
    EXPECT_TRUE(same_function(*before, netlist()));
}

// A sink whose atom may not change cannot move: it stays on r, and the copy
// made for it, driving nothing, is removed again.
TEST_F(KorvaDupRegForRetiming, SinkThatMayNotChangeStaysAndLeavesNoDeadCopy)
{
    set({"dup_regs_for_retiming_verbose=on"});
    make(DEV_FAMILY_VINTREL, [](B& b) {
        build_fanout_classes(b);
        for (CDB_ATOM_NODE* a : b.netlist().nodes())
            if (a->get_string_hpath() == "rb") CDB_ATOM_MUTATOR::set_bit(a, CDB_BIT_DONT_TOUCH, true);
    });
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
    run();
    EXPECT_EQ(sink_drivers(false), (LINES{"r~DUP", "r~DUP~1", "r", "r"}));
    expect_copies_compute_r(2);
    const LINES debug = debug_texts();
    EXPECT_TRUE(has_line(debug, "    Could not move iterm rb:DB_IPORT_D to r~DUP~2"));
    EXPECT_TRUE(has_line(debug, "    r~DUP~2 drives nothing and is removed"));
    EXPECT_EQ(netlist_problems(netlist()), "");
    EXPECT_TRUE(same_function(*before, netlist()));
}

// Without candidates the pass still writes both dumps, into the output
// folder, and reports zero copies.
TEST_F(KorvaDupRegForRetiming, DumpsBothNetlistsAndReportsZeroWithoutCandidates)
{
    set({"dup_regs_for_retiming_dump_netlist=on"});
    make(DEV_FAMILY_VINTREL);
    run();
    const std::string out = gen_get_project_output_directory();
    for (const char* suffix : {".dup_regs_for_retiming_pre_netlist", ".dup_regs_for_retiming_post_netlist"}) {
        const std::string file = out + "/fitcc_test" + suffix;
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_NE(read_text(file).find("'r'"), std::string::npos) << file;
    }
    const LINES debug = debug_texts();
    for (const char* line : {"Num dup registers for partitions:  0", "Num dup registers for aclears:     0",
                             "Num dup registers for diff clocks: 0",
                             "Total dup registers for retiming: total dups: 0; max per reg: 0."})
        EXPECT_TRUE(has_line(debug, line)) << line;
}

// Without its modification utility, or with a copy the utility refuses,
// the pass stops with an internal error.
TEST_F(KorvaDupRegForRetiming, MissingUtilityOrRefusedCopyIsAnInternalError)
{
    make_fanout_classes({});
    HOST::fault_inject_list("FITCC_ENV::create_atom_mod_utility_for_algorithm");
    EXPECT_EQ(internal_error_of([&] { run(); }), "amu");
    HOST::fault_clear();
    HOST::fault_inject_list("AMM_ATOM_MOD_UTILITY::duplicate");
    EXPECT_EQ(internal_error_of([&] { run(); }), "is_legal");
}

// ---- records ---------------------------------------------------------------------------------

class KorvaDrrRecord : public TEST::DEBUG_MESSAGE_TEST {
protected:
    B b;
    KORVA_DRR_INFO_CACHE cache;
};

// A loop of combinational cells ends: the cell met again answers what is
// known so far, and the first cell ends with the clock found beyond it.
TEST_F(KorvaDrrRecord, CombinationalLoopAnswersTheRecordSoFar)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l1 = b.lut("l1", CDB_LUTMASK::buffer(), {B::out(b.input("a"))});
    CDB_ATOM_LCELL_COMB* l2 = b.lut("l2", CDB_LUTMASK::buffer(), {B::out(l1)});
    B::connect(B::out(l2), B::in(l1, DB_IPORT_DATAB));
    b.reg("x", B::out(l2), B::out(clk));

    const KORVA_DRR_ATOM_INFO& info = korva_drr_get_info_for_atom(l1, cache, true);
    EXPECT_EQ(info.text(), "clock_oterm=clk~ibuf invert=N vis=Y compl=Y multi=N aclr=N/Y part=N/Y");
    const LINES debug = debug_texts();
    EXPECT_EQ(count_of(debug, "Checking atom l1"), 2);
    EXPECT_TRUE(has_line(debug, "    incomplete: returning clock_oterm=<null> invert=N vis=Y compl=N multi=N "
                                "aclr=N/N part=N/N"));
    EXPECT_TRUE(has_line(debug, "    x returning clock_oterm=clk~ibuf invert=N vis=Y compl=Y multi=N aclr=N/N "
                                "part=N/N"));
    // Asked again, the record is read from the cache.
    HOST::msg_reset();
    HOST::msg_initialize();
    korva_drr_get_info_for_atom(l1, cache, true);
    EXPECT_EQ(debug_texts(), (LINES{"Checking atom l1", "    completed: returning " + info.text()}));
}

// What a cell reaches: no register (no clock), two registers on one clock
// driver with different inversion (multiple clocks), a clear and a data
// input, a port behind a boundary.
TEST_F(KorvaDrrRecord, RecordSaysWhatTheCellReaches)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_LCELL_COMB* to_pin = b.lut("to_pin", CDB_LUTMASK::buffer(), {B::out(a)});
    b.output("q", B::out(to_pin));

    CDB_ATOM_LCELL_COMB* two_edges = b.lut("two_edges", CDB_LUTMASK::buffer(), {B::out(a)});
    b.reg("x1", B::out(two_edges), B::out(clk));
    CDB_ATOM_FF* x2 = b.reg("x2", B::out(two_edges), B::out(clk));
    CDB_ATOM_MUTATOR::set_inverted(B::in(x2, DB_IPORT_CLK), true);

    CDB_ATOM_LCELL_COMB* clear_and_data = b.lut("clear_and_data", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_FF* x3 = b.reg("x3", B::out(clear_and_data), B::out(clk));
    B::connect(B::out(clear_and_data), B::in(x3, DB_IPORT_ACLR));

    CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {});
    B in = b.child(sub);
    in.reg("y", in.box_input("i"), nullptr);
    CDB_ATOM_LCELL_COMB* into_box = b.lut("into_box", CDB_LUTMASK::buffer(), {B::out(a)});
    B::connect(B::out(into_box), B::box_in(sub, "i"));

    EXPECT_EQ(korva_drr_get_info_for_atom(to_pin, cache, false).text(),
              "clock_oterm=<null> invert=N vis=Y compl=Y multi=N aclr=N/Y part=N/Y");
    EXPECT_EQ(korva_drr_get_info_for_atom(two_edges, cache, false).text(),
              "clock_oterm=clk~ibuf invert=N vis=Y compl=Y multi=Y aclr=N/Y part=N/Y");
    EXPECT_EQ(korva_drr_get_info_for_atom(clear_and_data, cache, false).text(),
              "clock_oterm=clk~ibuf invert=N vis=Y compl=Y multi=N aclr=Y/Y part=N/Y");
    EXPECT_EQ(korva_drr_get_info_for_atom(into_box, cache, false).text(),
              "clock_oterm=<null> invert=N vis=Y compl=Y multi=N aclr=N/Y part=Y/N");
    // A terminal atom keeps only its clock facts.
    EXPECT_EQ(korva_drr_get_info_for_atom(x2, cache, false).text(),
              "clock_oterm=clk~ibuf invert=Y vis=Y compl=Y multi=N aclr=N/N part=N/N");
}

// Records stay as first computed for the whole run, also when the netlist
// changes afterwards.
TEST_F(KorvaDrrRecord, RecordIsNotRecomputedAfterTheNetlistChanges)
{
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {B::out(b.input("a"))});
    b.output("q", B::out(l));
    const std::string first = korva_drr_get_info_for_atom(l, cache, false).text();
    b.reg("x", B::out(l), B::out(clk));
    EXPECT_EQ(korva_drr_get_info_for_atom(l, cache, false).text(), first);
    KORVA_DRR_INFO_CACHE fresh;
    EXPECT_NE(korva_drr_get_info_for_atom(l, fresh, false).text(), first);
}

// ---- a real design ---------------------------------------------------------------------------

// picorv32 with every kind on and small totals: the pass ends, every copy
// computes its register's value, the design keeps its function; a second
// run copies again up to the limits, without the once-only limit lines.
class KorvaDupRegRealDesign : public TEST::DEBUG_MESSAGE_TEST {};

TEST_F(KorvaDupRegRealDesign, Picorv32CopiesUpToTheLimitsInEveryRun)
{
    SKIP_WITHOUT_DESIGNS();
    set({"dup_regs_for_retiming_verbose=on", "dup_regs_for_retiming_max_total_dups_for_diff_clocks=20"});
    SHARED_DESIGN_ENV design("picorv32.json");
    if (!design.loaded()) GTEST_SKIP() << design.error();
    CDB_ATOM_NETLIST& netlist = design.netlist();
    const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist.clone();
    const size_t atoms = netlist.size(CDB_TRAVERSE::FLATTEN);

    std::vector<size_t> added;
    std::vector<int> limit_lines;
    for (int pass = 0; pass < 2; ++pass) {
        HOST::msg_reset();
        HOST::msg_initialize();
        const size_t start = netlist.size(CDB_TRAVERSE::FLATTEN);
        KORVA_DUP_REG_FOR_RETIMING(design.env()).dup_regs_for_retiming();
        added.push_back(netlist.size(CDB_TRAVERSE::FLATTEN) - start);
        const LINES debug = debug_texts();
        limit_lines.push_back(count_of(debug, "Hit total dup for diff clocks limit of 20"));
        EXPECT_TRUE(has_line(debug, "Num dup registers for diff clocks: 20")) << "run " << pass;
    }
    EXPECT_EQ(added, (std::vector<size_t>{20, 20}));
    EXPECT_EQ(limit_lines, (std::vector<int>{1, 0}));

    size_t copies = 0;
    for (CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        const std::string name = a->get_string_hpath();
        const size_t at = name.rfind("~DUP");
        if (at == std::string::npos) continue;
        ++copies;
        CDB_ATOM_NODE* original = atom_named(netlist, name.substr(0, at));
        ASSERT_NE(original, nullptr) << name;
        EXPECT_TRUE(computes_same_value(original, a)) << name;
        EXPECT_TRUE(a->get_output_term_by_type(DB_OPORT_Q)->has_fanout()) << name;
    }
    EXPECT_EQ(copies, 40u);
    EXPECT_EQ(netlist.size(CDB_TRAVERSE::FLATTEN), atoms + 40);
    EXPECT_EQ(netlist_problems(netlist), "");
    EXPECT_TRUE(same_function(*before, netlist, 4, 200));
}

} // namespace

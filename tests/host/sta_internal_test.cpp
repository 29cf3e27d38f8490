// The timing analyser's package "sta_internal": loading it by name, the
// clock constraints and the timing-graph dump of a small analysed netlist,
// and where the files go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "cdb/cdb_test_builder.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "gen/gen_host.h"
#include "gen_sys.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb_manager.h"

namespace {

using B = HOST::NETLIST_BUILDER;

// Every test starts with an empty output folder, a timing manager without a netlist and a new Tcl
// interpreter. SetUp does not call build(), so a test chooses whether the commands it evaluates
// find an analysed netlist or none.
class StaInternal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time from deleting each other's
        // folder.
        m_folder = std::filesystem::temp_directory_path() / ("orvane_sta_internal_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        HOST::gen_set_project_output_directory(m_folder.string());
        TDB_MANAGER::get().reset();
        HOST::ktcl_create_interpreter();
    }
    void TearDown() override
    {
        HOST::ktcl_delete_interpreter();
        // TearDown runs before the fixture's members are destroyed, so the manager lets go of the
        // netlist while m_netlist still owns it.
        TDB_MANAGER::get().reset();
        std::filesystem::remove_all(m_folder);
    }
    // r1 -> l -> r2 on the clock net of pin "clk", analysed.
    void build()
    {
        CDB_ATOM_NODE* clk = m_b.input("clk");
        CDB_ATOM_FF* r1 = m_b.reg("r1", B::out(m_b.input("a")), B::out(clk));
        CDB_ATOM_LCELL_COMB* l = m_b.lut("l", CDB_LUTMASK::buffer(), {B::out(r1)});
        m_b.reg("r2", B::out(l), B::out(clk));
        // The manager gets only a raw pointer, so ownership moves to a member that outlives
        // build().
        m_netlist = m_b.release();
        TDB_BUILD_INPUT in;
        in.netlist = m_netlist.get();
        // ASSERT macros return from the enclosing function, so build() has to stay void; a failure
        // here ends build() but not the test that called it.
        ASSERT_NE(TDB_MANAGER::get().build_tdb_netlist(in), nullptr);
        ASSERT_TRUE(sta_full_update_timing(false));
    }
    static int eval(const std::string& text) { return ktcl_tcl_eval(ktcl_get_interpreter(), text, false); }
    static std::string result() { return HOST::ktcl_result(); }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed text search.
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_folder / name);
        std::ostringstream os;
        os << in.rdbuf();
        return os.str();
    }

    std::filesystem::path m_folder;
    B m_b;
    std::unique_ptr<CDB_ATOM_NETLIST> m_netlist;
};

} // namespace

TEST_F(StaInternal, ReportsTheClocksAndDumpsTheMatchingPartOfTheGraph)
{
    build();
    ASSERT_EQ(eval("load_package sta_internal"), TCL_OK) << result();
    ASSERT_EQ(eval("report_sdc"), TCL_OK) << result();
    // The pin's buffer output carries the clock of the default period.
    EXPECT_NE(result().find("\ncreate_clock -name {clk~ibuf} -period 10.000 [get_pins {clk~ibuf|o}]\n"),
              std::string::npos)
        << result();

    // Tcl keeps the result of the last command only, so the path compared next is the one from
    // dump_dot.
    ASSERT_EQ(eval("report_sdc -file clocks.sdc; dump_dot graph.dot {r2|*}"), TCL_OK) << result();
    EXPECT_EQ(result(), (m_folder / "graph.dot").string());
    EXPECT_NE(read("clocks.sdc").find("create_clock"), std::string::npos);
    const std::string dot = read("graph.dot");
    // Searching backwards from position 0 can match only at the very start. It also fails on an
    // empty dump, which the check for the absence of r1 alone would let pass.
    EXPECT_EQ(dot.rfind("digraph sta {\n", 0), 0u) << dot;
    EXPECT_NE(dot.find("\"r2|"), std::string::npos) << dot;
    EXPECT_EQ(dot.find("\"r1|"), std::string::npos) << dot; // outside the pattern
    EXPECT_NE(dot.find("\\nsetup "), std::string::npos) << dot;
}

TEST_F(StaInternal, FilesStayInTheOutputFolder)
{
    build();
    ASSERT_EQ(eval("load_package sta_internal"), TCL_OK) << result();
    // The braces keep the name with its space one Tcl word. The directories are dropped and the
    // space becomes an underscore, which leaves x_y.dot in the output folder.
    ASSERT_EQ(eval("dump_dot {../../escape/x y.dot}"), TCL_OK) << result();
    EXPECT_EQ(result(), (m_folder / "x_y.dot").string());
    EXPECT_TRUE(std::filesystem::exists(m_folder / "x_y.dot"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.parent_path().parent_path() / "escape"));
}

TEST_F(StaInternal, NeedsATimingNetlistAndItsOwnArguments)
{
    ASSERT_EQ(eval("load_package sta_internal"), TCL_OK) << result();
    EXPECT_EQ(eval("dump_dot a.dot"), TCL_ERROR);
    EXPECT_EQ(result(), "dump_dot: there is no timing netlist");
    // The complaint is about the argument although no netlist was built.
    EXPECT_EQ(eval("report_sdc -bogus"), TCL_ERROR);
    EXPECT_EQ(result(), "report_sdc: unknown argument \"-bogus\"; usage: report_sdc ?-file file?");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "a.dot"));
}

TEST_F(StaInternal, ReportCommandsJournalAlsoWithoutATimingNetlist)
{
    // The comparison at the end is exact in entries and order, so nothing journaled earlier may
    // remain.
    HOST::journal_clear();
    EXPECT_EQ(eval("report_clocks -panel_name P"), TCL_ERROR);
    EXPECT_EQ(eval("report_clock_fmax_summary"), TCL_ERROR);
    EXPECT_EQ(eval("create_timing_summary -hold"), TCL_ERROR);
    EXPECT_EQ(result(), "create_timing_summary: there is no timing netlist");
    // A failing command still leaves its entry. The name in brackets is the given panel name, or a
    // default that follows the options, such as Hold Summary for -hold.
    EXPECT_EQ(HOST::journal_filtered({"sta::report_clocks", "sta::report_clock_fmax_summary", "sta::create_timing_summary"}),
              (std::vector<std::string>{"sta::report_clocks(P)", "sta::report_clock_fmax_summary(Fmax Summary)",
                                        "sta::create_timing_summary(Hold Summary)"}));
}

// EDA tool settings read from the project's assignments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "hdb_instance_name.h"
#include "support/test_support.h"
#include "tset_util.h"

namespace {

// Assignments are global state, so they are reset both before and after each test. A value set in
// one test would otherwise replace the defaults that another expects.
class TsetUtil : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::assignment_reset();
        HOST::journal_clear();
    }
    void TearDown() override { HOST::assignment_reset(); }
    // The helper returns void because ASSERT_TRUE needs that. A rejected assignment ends the
    // helper and marks the test as failed, but the calling test carries on.
    static void set(const char* name, const char* value)
    {
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_global(name, value, &error)) << error;
    }
    HDB_NAMESPACE m_ns{"top"};
};

TEST_F(TsetUtil, TheSimulationToolIsTheOnlyCategory)
{
    const TSET_UTIL util(&m_ns);
    const TSET_TOOL* tool = util.get_tool(ETI_EDA_CATEGORY_SIMULATION);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->get_category(), ETI_EDA_CATEGORY_SIMULATION);
    // Any value other than simulation's 2 would do here. The answer is null, yet the request is
    // still journaled.
    EXPECT_EQ(util.get_tool(static_cast<ETI_EDA_CATEGORY_TYPE>(3)), nullptr);
    EXPECT_EQ(HOST::journal_lines(), (std::vector<std::string>{"TSET_UTIL::get_tool(2)", "TSET_UTIL::get_tool(3)"}));
}

TEST_F(TsetUtil, OutputFolderDefaultsToSimulation)
{
    // The tool lives in its utility: the utility must outlive it.
    const TSET_UTIL util(&m_ns);
    const TSET_TOOL& tool = *util.get_tool(ETI_EDA_CATEGORY_SIMULATION);
    EXPECT_EQ(tool.output_dir(), "simulation");
    set("EDA_OUTPUT_DIRECTORY", "");
    // An empty assignment counts as none, so the default comes back. The same tool object is asked
    // each time, which shows that it reads the assignment at the call and keeps no copy.
    EXPECT_EQ(tool.output_dir(), "simulation");
    set("eda_output_directory", "../sim out/");
    // The assignment was made in lower case and is still found. Its value comes back unchanged,
    // with the space and the trailing slash.
    EXPECT_EQ(tool.output_dir(), "../sim out/");
    // Without a name space nothing is assigned.
    EXPECT_EQ(TSET_UTIL(nullptr).get_tool(ETI_EDA_CATEGORY_SIMULATION)->output_dir(), "simulation");
}

TEST_F(TsetUtil, NetlistTypeByWord)
{
    const TSET_UTIL util(&m_ns);
    const TSET_TOOL& tool = *util.get_tool(ETI_EDA_CATEGORY_SIMULATION);
    EXPECT_EQ(tool.get_eda_netlist_type(), TSET_NETLIST_TYPE_NONE);
    const struct {
        const char* text;
        int type;
    } cases[] = {
        {"vhdl", TSET_NETLIST_TYPE_VHDL},
        {"VHDL", TSET_NETLIST_TYPE_VHDL},
        {"Verilog", TSET_NETLIST_TYPE_VERILOG},
        {"systemverilog", TSET_NETLIST_TYPE_SYSTEMVERILOG},
        {"system verilog", TSET_NETLIST_TYPE_NONE},
        {"verilog ", TSET_NETLIST_TYPE_NONE},
        {"veri", TSET_NETLIST_TYPE_NONE},
        {"", TSET_NETLIST_TYPE_NONE},
    };
    // The whole word has to match, ignoring case: "VHDL" is accepted, while the prefix "veri" and
    // "verilog " with a trailing space give NONE. Each assignment replaces the one before.
    for (const auto& c : cases) {
        set("EDA_NETLIST_TYPE", c.text);
        EXPECT_EQ(tool.get_eda_netlist_type(), c.type) << "'" << c.text << "'";
    }
}

} // namespace

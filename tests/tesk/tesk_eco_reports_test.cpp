// The ECO change reports: the cells the builders write, the removal of
// automatic RAM duplicates, accumulation, the viewer folders and their
// merge-or-replace rule, the row command of the port table as the viewer
// runs it, the history of two load-and-commit cycles, withdrawal by engine
// position, and the ECO change folder written as a report file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/tesk_clock_failure.h"
#include "h/tesk_eco_place_node.h"
#include "h/tesk_eco_reports.h"
#include "h/tesk_eco_translator.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
using RPT = TESK_ECO_RPT;
using ROWS = std::vector<std::vector<std::string>>;

// The code under test keeps its accumulated rows, its position hook and the report database
// outside any object a test owns, so what one test leaves behind the next one would see. The
// fixture therefore cleans up on both sides. The compile environment is optional: a test calls
// make() only when a report has to exist, and the tests of the pure builders and of accumulation
// run without one.
class Reports : public TEST::MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::MESSAGE_TEST::SetUp();
        HOST::rdb_reset();
        HOST::fault_clear();
    }
    void TearDown() override
    {
        // Passing false drops the accumulated rows without writing them. SetUp does not do this,
        // so a test that ends with rows still pending relies on this call to keep them out of the
        // next test.
        RPT::report_ecos(false);
        // With the hook left installed, rows added by later tests would carry the position last
        // set by the test that installed it.
        RPT::set_position_hook(nullptr);
        // The environment goes before the report database is reset, so it is destroyed while that
        // database is still as the test left it.
        m_t.reset();
        HOST::rdb_reset();
        TEST::MESSAGE_TEST::TearDown();
    }
    void make() { m_t.reset(new T_ENV(T_ENV::small_part(DEV_FAMILY_GORSEL))); }

    // The fitter report of the test design's revision (fitcc_test).
    static RDB_FOLDER_OBJECT* folder(const std::string& name)
    {
        // Lookups pass false and create nothing, which lets a test assert that a folder is absent.
        // No report and no such folder both give null.
        RDB_REPORT* r = RDB_REPORT::find_report("fitcc_test", RDB_REPORT_TYPE(RDB_REPORT_LABEL_FITTER, 0));
        return r ? rdb_get_folder_by_name(r->get_main_folder_r(), name, false) : nullptr;
    }
    static RDB_TABLE_OBJECT* table(const std::string& folder_name, const std::string& name)
    {
        RDB_FOLDER_OBJECT* f = folder(folder_name);
        // A missing folder gives a null table, which cells() turns into no rows at all. A
        // comparison then fails with a readable difference instead of a crash.
        return f ? rdb_get_table_by_name(f, name, false) : nullptr;
    }
    // A table's rows as texts, header first.
    static ROWS cells(const RDB_TABLE_OBJECT* t)
    {
        ROWS out;
        if (!t) return out;
        // Row 0 is the header, so a table with two data rows gives three entries and the loops
        // over data in the tests start at 1.
        for (size_t r = 0; r < t->get_num_rows(); ++r) {
            std::vector<std::string> row;
            for (size_t c = 0; c < t->get_row(r).size(); ++c) row.push_back(t->get_row(r).get_text(c));
            out.push_back(row);
        }
        return out;
    }
    // These rows are the ones still waiting for a commit. Unlike cells(), the result has no
    // header, so its size is the number of records; the engine position of each row is left out.
    static ROWS accumulated(const std::string& name)
    {
        ROWS out;
        for (const RPT::ACCUMULATED_ROW& r : RPT::get_rows(name)) out.push_back(r.cells);
        return out;
    }

    std::unique_ptr<T_ENV> m_t;
};

// Source and destination are fixed, so two rows made here differ only in action, port and reason,
// the three things the duplicate cases vary.
RPT::RPT_DATA connection(const std::string& action, const std::string& port, const char* reason)
{
    return RPT::create_eco_connection_data(action, "ram|q", "ram", port, reason);
}

} // namespace

TEST_F(Reports, BuildersWriteTheirColumnsAndCells)
{
    // The cells are not always the arguments as given. A port name is upper-cased, datad to DATAD.
    // Masks are written in lower-case hex without padding, 65535 as 0xffff, up to the full 64
    // bits. An equation is trimmed, upper-cased and put in brackets behind the changed value, and
    // an empty one adds nothing. The change tables end in an Iteration cell that starts as
    // Current; the port table has no such column, so a later load has nothing to mark in it.
    const struct {
        RPT::RPT_DATA data;
        const char* name;
        std::vector<std::string> columns;
        std::vector<std::string> row;
    } cases[] = {
        {RPT::create_eco_atom_data("Create", "top|r~ECO", "FF"), RDB_ECO_NODE_CHANGES,
         {"Action", "Name", "Type", "Iteration"}, {"Create", "top|r~ECO", "FF", "Current"}},
        {RPT::create_eco_connection_data("Add", "a|q", "top|l", "datad", ECO_STR), RDB_ECO_CONNECTION_CHANGES,
         {"Action", "Source Output Signal", "Destination Node", "Destination Port", "Reason", "Iteration"},
         {"Add", "a|q", "top|l", "DATAD", "ECO", "Current"}},
        {RPT::create_eco_lutmask_data("Modify", "top|l", 0, 65535, ""), RDB_ECO_LUTMAKS_CHANGES,
         {"Action", "Node", "Original Value", "Changed Value", "Iteration"},
         {"Modify", "top|l", "0x0", "0xffff", "Current"}},
        {RPT::create_eco_lutmask_data("Modify", "top|l", 0xAB, 0xFFFFFFFFFFFFFFFFULL, "  a & !b\t"),
         RDB_ECO_LUTMAKS_CHANGES,
         {"Action", "Node", "Original Value", "Changed Value", "Iteration"},
         {"Modify", "top|l", "0xab", "0xffffffffffffffff(A & !B)", "Current"}},
        // The setting comes first although it is the second argument.
        {RPT::create_eco_io_setting_data("pin_q", "Current Strength", "8mA", "12mA"), RDB_ECO_IO_SETTING_CHANGES,
         {"I/O Setting", "Pin", "Original Value", "Changed Value", "Iteration"},
         {"Current Strength", "pin_q", "8mA", "12mA", "Current"}},
        {RPT::create_eco_placement_data("top|r", "LAB_X1_Y2_N0"), RDB_ECO_PLACEMENT_CHANGES,
         {"Name", "Location", "Iteration"}, {"top|r", "LAB_X1_Y2_N0", "Current"}},
        {RPT::create_eco_node_output_ports_data("top|r", {{"q", "top|r"}}), "top|r - Output Ports",
         {"Port", "Signal Name"}, {"q", "top|r"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.data.name, c.name);
        EXPECT_EQ(c.data.columns, c.columns) << c.name;
        // Fatal on purpose, since the next check reads rows[0].
        ASSERT_EQ(c.data.rows.size(), 1U) << c.name;
        EXPECT_EQ(c.data.rows[0], c.row) << c.name;
        // None of these tables has a row command; the input port table, which has one, is checked
        // in its own test.
        EXPECT_FALSE(c.data.cmd.has_value()) << c.name;
    }
    // The text is pinned because it appears as it stands in the Reason cell, where the expected
    // rows of the next test spell it out.
    EXPECT_STREQ(AUTO_RAM_ECO_STR, "Auto RAM ECO");
}

// A user's row wins over an automatic one for the same connection whichever came first, and rows
// made by the user are never dropped, not even for being equal. The filter works as rows are
// added, so the accumulated rows are already right before any commit.
TEST_F(Reports, AutomaticRamDuplicatesLeaveOneRowPerConnection)
{
    const char* const user = ECO_STR;
    const char* const autoram = AUTO_RAM_ECO_STR;
    struct CASE {
        const char* what;
        // The order matters: the first two cases hold the same two records in opposite order and
        // reach the same result by dropping a different one.
        std::vector<RPT::RPT_DATA> added; // in order
        ROWS expected;
    };
    // The last case shows both directions at once. The first automatic row goes when the user's
    // row arrives, and the third record is dropped because the user's row is already there, which
    // leaves one row with reason ECO. With two automatic rows the cells are equal, so the expected
    // rows can only show that one remains.
    const std::vector<CASE> cases = {
        {"old user row, new automatic row: the new one is dropped",
         {connection("Add", "datain", user), connection("Add", "datain", autoram)},
         {{"Add", "ram|q", "ram", "DATAIN", "ECO", "Current"}}},
        {"old automatic row, new user row: the old one is dropped",
         {connection("Add", "datain", autoram), connection("Add", "datain", user)},
         {{"Add", "ram|q", "ram", "DATAIN", "ECO", "Current"}}},
        {"two automatic rows: the new one stays",
         {connection("Add", "datain", autoram), connection("Add", "datain", autoram)},
         {{"Add", "ram|q", "ram", "DATAIN", "Auto RAM ECO", "Current"}}},
        {"two user rows stay, also when equal in every cell",
         {connection("Add", "datain", user), connection("Add", "datain", user)},
         {{"Add", "ram|q", "ram", "DATAIN", "ECO", "Current"}, {"Add", "ram|q", "ram", "DATAIN", "ECO", "Current"}}},
        {"an automatic row of another port or action is no duplicate",
         {connection("Add", "datain", user), connection("Add", "datain2", autoram),
          connection("Remove", "datain", autoram)},
         {{"Add", "ram|q", "ram", "DATAIN", "ECO", "Current"},
          {"Add", "ram|q", "ram", "DATAIN2", "Auto RAM ECO", "Current"},
          {"Remove", "ram|q", "ram", "DATAIN", "Auto RAM ECO", "Current"}}},
        {"a plain ECO row between automatic ones is never removed",
         {connection("Add", "datain", autoram), connection("Add", "datain", user),
          connection("Add", "datain", autoram)},
         {{"Add", "ram|q", "ram", "DATAIN", "ECO", "Current"}}},
    };
    for (const CASE& c : cases) {
        for (const RPT::RPT_DATA& d : c.added) RPT::add_and_report(d, false);
        EXPECT_EQ(accumulated(RDB_ECO_CONNECTION_CHANGES), c.expected) << c.what;
        // Discarding empties the tables, columns included, so that each case starts from nothing.
        // The check after it makes sure that no table format survives to affect the next case.
        RPT::report_ecos(false);
        EXPECT_TRUE(RPT::get_formats().empty()) << c.what;
    }
    // Other tables are never filtered.
    RPT::add_and_report(RPT::create_eco_atom_data("Create", "n", autoram), false);
    // The automatic reason text stands in the Type cell here, and two equal rows still both stay:
    // the filter goes by the table and not by finding that text somewhere in a row.
    RPT::add_and_report(RPT::create_eco_atom_data("Create", "n", autoram), false);
    EXPECT_EQ(accumulated(RDB_ECO_NODE_CHANGES).size(), 2U);
}

// The second record has the same table name but other columns and only two cells. Its columns are
// ignored and its row is appended as it is, neither padded nor refused, so a caller has to keep to
// the columns the table began with.
TEST_F(Reports, ATableKeepsTheColumnsOfItsFirstRecord)
{
    RPT::add_to_tables(RPT::create_eco_placement_data("r", "LAB_X1_Y1_N0"));
    RPT::RPT_DATA other;
    other.name = RDB_ECO_PLACEMENT_CHANGES;
    other.columns = {"Something", "Else"};
    other.rows = {{"x", "y"}};
    RPT::add_to_tables(other);
    ASSERT_EQ(RPT::get_formats().size(), 1U);
    EXPECT_EQ(RPT::get_formats()[0].columns, (std::vector<std::string>{"Name", "Location", "Iteration"}));
    EXPECT_EQ(accumulated(RDB_ECO_PLACEMENT_CHANGES), (ROWS{{"r", "LAB_X1_Y1_N0", "Current"}, {"x", "y"}}));
}

TEST_F(Reports, DiscardedChangesLeaveNoTraceAndAreNotWrittenLater)
{
    // With an environment in place a commit could write, so the missing folder at the end means
    // there was nothing to write and not that there was nowhere to write it.
    make();
    RPT::add_and_report(RPT::create_eco_atom_data("Create", "n", "FF"), false);
    // The discard comes first and the commit second. If discarding only skipped the writing and
    // kept the rows, the commit would now create the folder.
    RPT::report_ecos(false);
    RPT::report_ecos(true);
    EXPECT_EQ(folder(RDB_ECO_CHANGE_FOLDER_NAME), nullptr);
}

// A load is modify_old_reports(), which turns Current into Previous in what is already written; a
// commit is report_ecos(true), which appends the accumulated rows. The marking has to come before
// the new rows are committed, or the new rows would be marked as old too.
TEST_F(Reports, TwoLoadAndCommitCyclesKeepTheHistory)
{
    make();
    // One record for each of the five change tables. The suffix keeps the names of the two cycles
    // apart, so a row can be traced to the cycle that made it.
    auto cycle_rows = [](const std::string& n) {
        RPT::add_and_report(RPT::create_eco_atom_data("Create", "r" + n, "FF"), false);
        RPT::add_and_report(RPT::create_eco_connection_data("Add", "a", "r" + n, "d", ECO_STR), false);
        RPT::add_and_report(RPT::create_eco_lutmask_data("Modify", "l" + n, 1, 2, ""), false);
        RPT::add_and_report(RPT::create_eco_io_setting_data("q" + n, "Slew Rate", "0", "1"), false);
        RPT::add_and_report(RPT::create_eco_placement_data("r" + n, "LAB_X1_Y1_N0"), false);
    };
    // This is also the order in which cycle_rows first adds to each table, and the last check of
    // the test compares the order of the folder's tables with it.
    const char* const tables[] = {RDB_ECO_NODE_CHANGES, RDB_ECO_CONNECTION_CHANGES, RDB_ECO_LUTMAKS_CHANGES,
                                  RDB_ECO_IO_SETTING_CHANGES, RDB_ECO_PLACEMENT_CHANGES};

    RPT::modify_old_reports(); // the first load: nothing to mark yet
    cycle_rows("1");
    // Shown at once: a viewer copy that the next load marks too.
    RPT::add_and_report(RPT::create_eco_atom_data("Delete", "gone1", "LCELL"), true);
    // The row shown at once was accumulated as well, so this commit writes it along with the
    // others.
    RPT::report_ecos(true);
    for (const char* t : tables) {
        const ROWS c = cells(table(RDB_ECO_CHANGE_FOLDER_NAME, t));
        ASSERT_GE(c.size(), 2U) << t;
        for (size_t r = 1; r < c.size(); ++r) EXPECT_EQ(c[r].back(), "Current") << t;
    }
    // The header, r1 and gone1.
    EXPECT_EQ(cells(table(RDB_ECO_CHANGE_FOLDER_NAME, RDB_ECO_NODE_CHANGES)).size(), 3U);

    // The marking reaches both the committed folder and the viewer's change folder.
    RPT::modify_old_reports(); // the second load
    for (const char* t : tables) {
        const ROWS c = cells(table(RDB_ECO_CHANGE_FOLDER_NAME, t));
        for (size_t r = 1; r < c.size(); ++r) EXPECT_EQ(c[r].back(), "Previous") << t;
    }
    // Only gone1 is here. The other rows were added with false, which accumulates them without
    // showing them.
    EXPECT_EQ(cells(table(RDB_ECO_GUI_CHANGE_FOLDER_NAME, RDB_ECO_NODE_CHANGES)),
              (ROWS{{"Action", "Name", "Type", "Iteration"}, {"Delete", "gone1", "LCELL", "Previous"}}));
    cycle_rows("2");
    // This commit adds to the tables of the first one and does not replace them, so their Previous
    // rows stay on top.
    RPT::report_ecos(true);

    for (const char* t : tables) {
        const ROWS c = cells(table(RDB_ECO_CHANGE_FOLDER_NAME, t));
        // At least the header, one row of the first cycle and one of the second, so that c[1] is
        // an old row and the last one is new.
        ASSERT_GE(c.size(), 3U) << t;
        EXPECT_EQ(c[1].back(), "Previous") << t;
        EXPECT_EQ(c.back().back(), "Current") << t;
    }
    EXPECT_EQ(cells(table(RDB_ECO_CHANGE_FOLDER_NAME, RDB_ECO_NODE_CHANGES)),
              (ROWS{{"Action", "Name", "Type", "Iteration"},
                    {"Create", "r1", "FF", "Previous"},
                    {"Delete", "gone1", "LCELL", "Previous"},
                    {"Create", "r2", "FF", "Current"}}));
    EXPECT_EQ(cells(table(RDB_ECO_CHANGE_FOLDER_NAME, RDB_ECO_CONNECTION_CHANGES)),
              (ROWS{{"Action", "Source Output Signal", "Destination Node", "Destination Port", "Reason", "Iteration"},
                    {"Add", "a", "r1", "D", "ECO", "Previous"},
                    {"Add", "a", "r2", "D", "ECO", "Current"}}));
    // One table per name in the folder, in the order first committed.
    RDB_FOLDER_OBJECT* f = folder(RDB_ECO_CHANGE_FOLDER_NAME);
    // Two commits wrote to five names. A count above five would mean that the second commit had
    // made new tables instead of extending the old ones.
    ASSERT_EQ(f->size(), 5U);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f->get_child(i)->get_name(), tables[i]);
}

// Without a commit there is no change folder, and then the viewer's change rows are not marked
// either. The port and location folders are emptied regardless, since what they show belongs to
// the design as it was before the load.
TEST_F(Reports, ALoadWithoutAChangeFolderMarksNothingButClearsTheOtherViewers)
{
    make();
    RPT::add_and_report(RPT::create_eco_atom_data("Create", "r", "FF"), true);
    RPT::report_in_gui(RPT::create_eco_node_output_ports_data("r", {{"q", "r"}}));
    // Built by hand, because the folder is chosen from the columns; these two send the table to
    // the location folder.
    RPT::RPT_DATA illegal;
    illegal.name = "r - Illegal Locations";
    illegal.columns = {"Illegal Location", "Reason"};
    illegal.rows = {{"LAB_X1_Y1_N0", "no empty location found"}};
    RPT::report_in_gui(illegal);
    ASSERT_NE(folder(RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME), nullptr);
    ASSERT_EQ(folder(RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME)->size(), 1U);

    RPT::modify_old_reports();
    // The folders themselves remain and only their tables go, hence a size of 0 and not a null
    // folder.
    EXPECT_EQ(folder(RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME)->size(), 0U);
    EXPECT_EQ(folder(RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME)->size(), 0U);
    // The last cell of the last row is the Iteration, still Current because nothing was ever
    // committed.
    EXPECT_EQ(cells(table(RDB_ECO_GUI_CHANGE_FOLDER_NAME, RDB_ECO_NODE_CHANGES)).back().back(), "Current");
    EXPECT_EQ(folder(RDB_ECO_CHANGE_FOLDER_NAME), nullptr);
}

TEST_F(Reports, ViewerFoldersFollowTheColumnsAndMergeOrReplace)
{
    make();
    // The name and rows stay empty, so the folder can only follow from the columns.
    auto with_columns = [](std::vector<std::string> columns) {
        RPT::RPT_DATA d;
        d.columns = std::move(columns);
        return d;
    };
    EXPECT_EQ(RPT::get_report_folder_name(with_columns({"Port", "Signal Name"})), RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME);
    EXPECT_EQ(RPT::get_report_folder_name(with_columns(
                  {"Node Name", "Legal Location", "Input Setup", "Input Hold", "Output Setup", "Output Hold"})),
              RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME);
    EXPECT_EQ(RPT::get_report_folder_name(with_columns({"Illegal Location", "Reason"})),
              RDB_ECO_GUI_LEGAL_LOCATION_FOLDER_NAME);
    // The column list has to match in order and in length. The same two names swapped, or the
    // first one alone, fall through to the change folder, which takes whatever is not recognised.
    EXPECT_EQ(RPT::get_report_folder_name(with_columns({"Signal Name", "Port"})), RDB_ECO_GUI_CHANGE_FOLDER_NAME);
    EXPECT_EQ(RPT::get_report_folder_name(with_columns({"Port"})), RDB_ECO_GUI_CHANGE_FOLDER_NAME);

    // Only the reloads from here on are to be counted: two tables shown, two reloads.
    HOST::journal_clear();
    // A change table shown twice merges its rows.
    RPT::report_in_gui(RPT::create_eco_placement_data("r", "LAB_X1_Y1_N0"));
    RPT::report_in_gui(RPT::create_eco_placement_data("r", "LAB_X2_Y1_N0"));
    // The header and both placements of r: a change table is a log, so the second row does not
    // replace the first although the name is the same.
    EXPECT_EQ(cells(table(RDB_ECO_GUI_CHANGE_FOLDER_NAME, RDB_ECO_PLACEMENT_CHANGES)).size(), 3U);
    EXPECT_EQ(HOST::journal_filtered({"frpt_reload_report"}),
              (std::vector<std::string>{"frpt_reload_report(orvane_fit)", "frpt_reload_report(orvane_fit)"}));
    // A port table shown twice replaces the first.
    RPT::report_in_gui(RPT::create_eco_node_output_ports_data("r", {{"q", "r"}}));
    RPT::report_in_gui(RPT::create_eco_node_output_ports_data("r", {{"q", "r2"}}));
    EXPECT_EQ(cells(table(RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME, "r - Output Ports")),
              (ROWS{{"Port", "Signal Name"}, {"q", "r2"}}));
    // One table and not two of the same name, so the first was replaced in place.
    EXPECT_EQ(folder(RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME)->size(), 1U);
    // So does the unplaced-node table, although it is a plain table.
    RPT::RPT_DATA unplaced;
    // Its columns match neither the port nor the location lists, so it lands in the change folder,
    // where tables otherwise merge. It is replaced because it shows a state and not a history:
    // after the second call only s is listed.
    unplaced.name = RDB_ECO_UNPLACED_NODES;
    unplaced.columns = {"Name", "Type"};
    unplaced.rows = {{"r", "FF"}};
    RPT::report_in_gui(unplaced);
    unplaced.rows = {{"s", "Others"}};
    RPT::report_in_gui(unplaced);
    EXPECT_EQ(cells(table(RDB_ECO_GUI_CHANGE_FOLDER_NAME, RDB_ECO_UNPLACED_NODES)),
              (ROWS{{"Name", "Type"}, {"s", "Others"}}));
    // Shown tables are not accumulated.
    EXPECT_TRUE(RPT::get_formats().empty());
}

// The template is built once from the node name, while the viewer fills in %COL_0% and %COL_1%,
// the Port and Signal Name cells, for the row it runs on. Both kinds of name must reach
// remove_connection as single words, whatever Tcl characters they hold.
TEST_F(Reports, ThePortTableCommandKeepsNamesAsDataWhenTheViewerRunsIt)
{
    make();
    Tcl_Interp* interp = HOST::ktcl_create_interpreter();
    // Square brackets would run a command, the dollar would read a variable, the lone brace would
    // unbalance the script and the spaces would split the name into several words.
    const std::string node = "top|d[3] {x $y";
    RPT::RPT_DATA d = RPT::create_eco_node_input_ports_data(node, {{"datain[3]", "sig[1] }{"}});
    ASSERT_TRUE(d.cmd.has_value());
    EXPECT_EQ(d.cmd->id, "Remove This Connection");
    EXPECT_EQ(d.cmd->label, "Remove This Connection");
    EXPECT_EQ(d.cmd->description, "Remove connection from an oterm to a node port");
    // The doubled backslashes are C++ spelling; in the template each special character has one
    // backslash before it. The whole remove_connection call is one braced argument of the backend
    // command, so the escapes are consumed only when that inner script is evaluated. The lone
    // brace of the name needs its backslash here also to keep the outer braces balanced.
    EXPECT_EQ(d.cmd->tcl_template,
              "itc_backend_cmd -creator fitwq_tcl_console {remove_connection -from %COL_1% -to "
              "top|d\\[3\\]\\ \\{x\\ \\$y -port %COL_0%} ");
    // The table name carries the node name unescaped; the escaping belongs to the Tcl text alone.
    EXPECT_EQ(d.name, node + " - Input Ports");
    RPT::report_in_gui(d);
    RDB_TABLE_OBJECT* t = table(RDB_ECO_GUI_NODE_PORTS_FOLDER_NAME, node + " - Input Ports");
    ASSERT_NE(t, nullptr);
    // The static_cast that follows is only valid for this type, so a mismatch has to end the test.
    ASSERT_EQ(t->get_type(), RDB_OBJECT_TYPE_TCL_TABLE);
    auto* tcl_table = static_cast<RDB_TCL_TABLE_OBJECT*>(t);
    ASSERT_EQ(tcl_table->get_cmd_templates().size(), 1U);

    // The host's backend command runs the script it is given; here it
    // records its words, and so does remove_connection.
    ASSERT_EQ(Tcl_Eval(interp, "set ::y unset; set ::backend {}; set ::removed {}; "
                               "proc itc_backend_cmd {args} { set ::backend $args; uplevel #0 [lindex $args end] }; "
                               "proc remove_connection {args} { set ::removed $args }"),
              TCL_OK);
    ASSERT_EQ(HOST::rdb_viewer_run_command(*tcl_table, 0, 1), TCL_OK) << Tcl_GetStringResult(interp);
    // The recorded arguments are read as a list and not as a string, so word boundaries count: a
    // name with spaces that had been split would give more than six elements.
    Tcl_Obj* removed = Tcl_GetVar2Ex(interp, "::removed", nullptr, TCL_GLOBAL_ONLY);
    int n = 0;
    Tcl_Obj** words = nullptr;
    ASSERT_EQ(Tcl_ListObjGetElements(interp, removed, &n, &words), TCL_OK);
    std::vector<std::string> got;
    for (int i = 0; i < n; ++i) got.push_back(Tcl_GetString(words[i]));
    EXPECT_EQ(got, (std::vector<std::string>{"-from", "sig[1] }{", "-to", node, "-port", "datain[3]"}));
    // Had the dollar been evaluated, the -to word above would end in the value of y, "unset",
    // instead of $y.
    EXPECT_STREQ(Tcl_GetVar(interp, "::y", TCL_GLOBAL_ONLY), "unset");
    // The value and word pointers taken from the interpreter are not to be used after this; the
    // texts were copied into got before.
    HOST::ktcl_delete_interpreter();
}

TEST_F(Reports, RowsCarryTheEnginePositionAndCanBeWithdrawn)
{
    // Static, so that the hook below can read it without a capture and each new value takes effect
    // for the rows added after it.
    static RPT::ENGINE_POSITION s_now;
    RPT::add_to_tables(RPT::create_eco_atom_data("Create", "before_any_engine", "FF"));
    RPT::set_position_hook([]() -> std::optional<RPT::ENGINE_POSITION> { return s_now; });
    // The engine comes first, then the checkpoint. This row has a higher checkpoint than the one
    // restored below but belongs to engine 1, so it has to survive.
    s_now = {1, 4};
    RPT::add_and_report(RPT::create_eco_atom_data("Create", "a", "FF"), false);
    s_now = {2, 1};
    RPT::add_and_report(RPT::create_eco_atom_data("Create", "b", "FF"), false);
    s_now = {2, 3};
    RPT::add_and_report(RPT::create_eco_placement_data("b", "LAB_X1_Y1_N0"), false);
    // A copy, so these rows can still be read whatever is withdrawn later.
    const auto rows = RPT::get_rows(RDB_ECO_NODE_CHANGES);
    ASSERT_EQ(rows.size(), 3U);
    // Added while no hook was installed. A row without a position cannot belong to an engine, so
    // withdrawal leaves it alone.
    EXPECT_FALSE(rows[0].position.has_value());
    ASSERT_TRUE(rows[2].position.has_value());
    EXPECT_EQ(rows[2].position->engine, 2U);
    EXPECT_EQ(rows[2].position->checkpoint, 1U);

    // Engine 2 restored to checkpoint 1: its rows from there on go.
    const size_t n = RPT::withdraw_rows(
        [](const RPT::ENGINE_POSITION& p) { return p.engine == 2 && p.checkpoint >= 1; });
    // The count runs over all tables: b's node row at checkpoint 1 and its placement row at
    // checkpoint 3. The bound is inclusive, since a row made at the restored checkpoint goes as
    // well.
    EXPECT_EQ(n, 2U);
    EXPECT_EQ(accumulated(RDB_ECO_NODE_CHANGES),
              (ROWS{{"Create", "before_any_engine", "FF", "Current"}, {"Create", "a", "FF", "Current"}}));
    // A table left without rows is not written.
    ASSERT_EQ(RPT::get_formats().size(), 1U);
    // The placement table lost its only row, and its format went with it.
    EXPECT_EQ(RPT::get_formats()[0].name, RDB_ECO_NODE_CHANGES);
}

// Two commits with a load between them give a file with both iterations. The second commit adds
// only a node and a connection row, so the other three tables show Previous rows alone.
TEST_F(Reports, TheChangeFolderWritesAsAReportFile)
{
    make();
    RPT::add_and_report(RPT::create_eco_atom_data("Create", "reg_eco", "FF"), false);
    RPT::add_and_report(RPT::create_eco_connection_data("Add", "a", "l", "datad", ECO_STR), false);
    RPT::add_and_report(RPT::create_eco_lutmask_data("Modify", "l", 0, 65535, " a & b "), false);
    RPT::add_and_report(RPT::create_eco_io_setting_data("q", "Slew Rate", "0", "1"), false);
    RPT::add_and_report(RPT::create_eco_placement_data("reg_eco", "LAB_X1_Y1_N0"), false);
    RPT::report_ecos(true);
    // Has to stand between the two commits: it marks what the first one wrote and leaves the rows
    // of the second as Current.
    RPT::modify_old_reports();
    RPT::add_and_report(RPT::create_eco_atom_data("Delete", "old_lut", "LCELL"), false);
    RPT::add_and_report(RPT::create_eco_connection_data("Remove", "a", "l", "datad", ECO_STR), false);
    RPT::report_ecos(true);

    RDB_FOLDER_OBJECT* f = folder(RDB_ECO_CHANGE_FOLDER_NAME);
    ASSERT_NE(f, nullptr);
    RDB_REPORT_GEN gen(f, "Fitter ECO Change Report for fitcc_test");
    gen.add_toc_entry(RDB_ECO_CHANGE_FOLDER_NAME);
    const std::string path = m_t->folder() + "/fitcc_test.fit.eco.rpt";
    ASSERT_TRUE(gen.write_report_files(path, false));
    // Binary mode, so that line ends are compared as they were written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    // A column is as wide as its longest cell or heading, with a space on each side. In the node
    // table Name is 7 wide because of reg_eco, and Iteration is 9 from its own heading, longer
    // than Previous. The title row spans the table and names the folder and the table. Changing a
    // heading or a cell text elsewhere therefore shifts the frames here too.
    const char* const golden = R"(Fitter ECO Change Report for fitcc_test

Table of Contents
  1. ECO Changes

+--------------------------------------+
; ECO Changes > Node Changes           ;
+--------+---------+-------+-----------+
; Action ; Name    ; Type  ; Iteration ;
+--------+---------+-------+-----------+
; Create ; reg_eco ; FF    ; Previous  ;
; Delete ; old_lut ; LCELL ; Current   ;
+--------+---------+-------+-----------+

+------------------------------------------------------------------------------------------+
; ECO Changes > Connection Changes                                                         ;
+--------+----------------------+------------------+------------------+--------+-----------+
; Action ; Source Output Signal ; Destination Node ; Destination Port ; Reason ; Iteration ;
+--------+----------------------+------------------+------------------+--------+-----------+
; Add    ; a                    ; l                ; DATAD            ; ECO    ; Previous  ;
; Remove ; a                    ; l                ; DATAD            ; ECO    ; Current   ;
+--------+----------------------+------------------+------------------+--------+-----------+

+------------------------------------------------------------+
; ECO Changes > LUT Mask Changes                             ;
+--------+------+----------------+---------------+-----------+
; Action ; Node ; Original Value ; Changed Value ; Iteration ;
+--------+------+----------------+---------------+-----------+
; Modify ; l    ; 0x0            ; 0xffff(A & B) ; Previous  ;
+--------+------+----------------+---------------+-----------+

+----------------------------------------------------------------+
; ECO Changes > I/O Setting Changes                              ;
+-------------+-----+----------------+---------------+-----------+
; I/O Setting ; Pin ; Original Value ; Changed Value ; Iteration ;
+-------------+-----+----------------+---------------+-----------+
; Slew Rate   ; q   ; 0              ; 1             ; Previous  ;
+-------------+-----+----------------+---------------+-----------+

+------------------------------------+
; ECO Changes > Placement Changes    ;
+---------+--------------+-----------+
; Name    ; Location     ; Iteration ;
+---------+--------------+-----------+
; reg_eco ; LAB_X1_Y1_N0 ; Previous  ;
+---------+--------------+-----------+

)";
    EXPECT_EQ(text.str(), golden);
}

TEST_F(Reports, PicosecondsAsNanosecondText)
{
    // Three decimals are kept throughout. The case of -50 guards the sign, which integer division
    // by 1000 alone would lose, since -50 / 1000 is 0. The smallest int has no positive
    // counterpart in int, so the conversion may not simply negate it. It is spelled -2147483647 -
    // 1 because 2147483648 does not fit an int.
    const struct {
        int ps;
        const char* text;
    } cases[] = {{1234, "1.234"}, {-50, "-0.050"}, {0, "0.000"}, {1, "0.001"}, {-1000, "-1.000"},
                 {2147483647, "2147483.647"}, {-2147483647 - 1, "-2147483.648"}};
    for (const auto& c : cases) EXPECT_EQ(ps_to_ns(c.ps), c.text) << c.ps;
}

// No make() here, so there is no report to create the folder in. Showing a table needs one and
// stops with an internal error, while clearing and marking only look up what exists and return
// quietly.
TEST_F(Reports, ShowingATableWithoutACompileFacadeIsAnInternalError)
{
    try {
        RPT::report_in_gui(RPT::create_eco_placement_data("r", "LAB_X1_Y1_N0"));
        // Reached only if the call returns, which would otherwise let the test pass without having
        // checked anything.
        FAIL() << "shown without a report to show it in";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "!create");
    }
    // Lookups without creation do nothing.
    RPT::clear_report_folder(RDB_ECO_GUI_CHANGE_FOLDER_NAME);
    RPT::modify_old_reports();
}

// ---- placement and clock failure texts ----------------------------------------------

namespace {

using BOX = YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>;
using PAIR = VCM_STATUS_PAIR;
using F = VCM_FIND_LOC_STATUS;
using I = VCM_IMPLEMENT_STATUS;

// The internal error's text of a call, or "" when it returns.
template <class CALL>
std::string internal_error_of(CALL call)
{
    // Only an internal error is turned into text. Another kind of exception leaves this helper and
    // fails the test that called it.
    try {
        call();
    } catch (const TEST::INTERNAL_ERROR& e) {
        return e.text;
    }
    return "";
}

} // namespace

TEST_F(Reports, RegionAndClockFailureTexts)
{
    // The flag puts "at" before a single point and "in region" before a box, so the text can
    // follow a node name in a sentence. Without it the bare coordinates are given.
    EXPECT_EQ(region_string(BOX(3, 4, 3, 4), true), "at (3, 4)");
    EXPECT_EQ(region_string(BOX(3, 4, 3, 4), false), "(3, 4)");
    EXPECT_EQ(region_string(BOX(0, 0, 2, 5), true), "in region (0, 0) -> (2, 5)");
    EXPECT_EQ(region_string(BOX(-2, 0, 2, 5), false), "(-2, 0) -> (2, 5)");
    // A box is invalid as soon as one axis runs backwards: here both do, in the next line only the
    // second, from 5 to 4.
    EXPECT_EQ(internal_error_of([] { region_string(BOX(1, 1, 0, 0), false); }), "region.is_valid()");
    EXPECT_EQ(internal_error_of([] { region_string(BOX(0, 5, 3, 4), true); }), "region.is_valid()");

    // The two kinds differ in more than the plural: the text for several regions has a colon
    // before the list.
    const std::string one = "the node being driven by one or more global signals that are only available within the region ";
    const std::string many =
        "the node being driven by one or more global signals that are only available within the regions: ";
    // The last region is a box even when it is one point; earlier ones are
    // written as region_string writes them.
    EXPECT_EQ(CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGION, {BOX(1, 1, 1, 1)}).status_message(),
              one + "(1, 1) -> (1, 1)");
    EXPECT_EQ(CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGIONS, {BOX(2, 2, 2, 2), BOX(0, 0, 4, 4)}).status_message(),
              many + "(2, 2), (0, 0) -> (4, 4)");
    // These kinds take no region, and a default-constructed failure gives the general text.
    EXPECT_EQ(CLOCK_FAILURE(CLOCK_FAILURE::ROW_LEGALITY).status_message(), "row legality failure");
    EXPECT_EQ(CLOCK_FAILURE().status_message(), "clock legality failure");
    // A region before the last must be a box.
    EXPECT_EQ(internal_error_of([] {
                  CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGIONS, {BOX(1, 1, 0, 0), BOX(0, 0, 4, 4)}).status_message();
              }),
              "region.is_valid()");
}

// The second status counts only when the first is IMPLEMENT, that is, when a location was found
// and implementing it failed. With any other first status the second has to be OK. IMPLEMENT
// together with OK describes no failure at all, so asking for its text is an internal error.
TEST_F(Reports, StatusPairTextsFollowTheEnginesRule)
{
    EXPECT_EQ(status_pair_text({F::IMPLEMENT, I::NO_ROUTE}), "no-route");
    EXPECT_EQ(status_pair_text({F::NO_EMPTY_LOCATION, I::OK}), "no empty location found");
    EXPECT_EQ(status_pair_text({F::CLOCK_LEGALITY, I::OK}), "clock legality failure");
    EXPECT_EQ(internal_error_of([] { status_pair_text({F::IMPLEMENT, I::OK}); }),
              "status.second != VCM_IMPLEMENT_STATUS::OK");
    EXPECT_EQ(internal_error_of([] { status_pair_text({F::NO_EMPTY_LOCATION, I::NO_ROUTE}); }),
              "status.first == VCM_FIND_LOC_STATUS::IMPLEMENT || status.second == VCM_IMPLEMENT_STATUS::OK");
}

TEST_F(Reports, FailedPlacementWarningNestsOneSubMessagePerReason)
{
    HOST::msg_initialize();
    struct CLOCK_ENTRY {
        CLOCK_FAILURE failure;
        int32_t count;
    };
    struct CASE {
        const char* name;
        std::vector<std::pair<PAIR, int32_t>> status;
        std::vector<CLOCK_ENTRY> clock;
        // The sub-message texts by status pair, and the clock texts by kind.
        std::map<PAIR, std::string> texts;
        // Keyed by kind alone, because a case holds at most one clock entry of each kind.
        std::map<int32_t, std::string> clock_texts;
    };
    const std::string region_1 = "the node being driven by one or more global signals that are only available within "
                                 "the region (0, 0) -> (9, 9)";
    // Shares are count * 100 / total, cut to whole percent. In the second case the six failures
    // give 3 -> 50, 1 -> 16 and 2 -> 33, which add up to 99. The clock entries are shares of the
    // three clock failures and not of all six: 2 -> 66 and 1 -> 33.
    const CASE cases[] = {
        {"shares by integer division",
         {{{F::NO_EMPTY_LOCATION, I::OK}, 2}, {{F::IMPLEMENT, I::NO_ROUTE}, 1}, {{F::CONSTRAINT_CONFLICT, I::OK}, 1}},
         {},
         {{{F::NO_EMPTY_LOCATION, I::OK}, "50% of the locations failed due to no empty location found."},
          {{F::IMPLEMENT, I::NO_ROUTE}, "25% of the locations failed due to no-route."},
          {{F::CONSTRAINT_CONFLICT, I::OK},
           "25% of the locations failed due to conflict with location or Perimark constraint."}},
         {}},
        {"truncated shares and one clock sub-message per kind",
         {{{F::CLOCK_LEGALITY, I::OK}, 3}, {{F::ALM_LEGALITY, I::OK}, 1}, {{F::IMPLEMENT, I::LAB_LEGALITY}, 2}},
         {{CLOCK_FAILURE(CLOCK_FAILURE::OUTSIDE_REGION, {BOX(0, 0, 9, 9)}), 2},
          {CLOCK_FAILURE(CLOCK_FAILURE::ROW_LEGALITY), 1}},
         {{{F::CLOCK_LEGALITY, I::OK}, "50% of the locations failed due to clock legality failure."},
          {{F::ALM_LEGALITY, I::OK}, "16% of the locations failed due to ALM legality failure."},
          {{F::IMPLEMENT, I::LAB_LEGALITY},
           "33% of the locations failed due to LAB legality failure (likely due to control signal legality)."}},
         {{CLOCK_FAILURE::OUTSIDE_REGION, "66% of the clock legality failures are due to " + region_1 + "."},
          {CLOCK_FAILURE::ROW_LEGALITY, "33% of the clock legality failures are due to row legality failure."}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        PLACE_FAILURE_COUNTER counter(nullptr);
        for (const auto& s : c.status) counter.status.insert(s.first, s.second);
        for (const CLOCK_ENTRY& e : c.clock) counter.clock.insert(e.failure, e.count);
        // Captured messages pile up over the cases, so the check is for one more than before and
        // not for exactly one.
        const size_t before = HOST::msg_captured().size();
        TESK_ECO_TRANSLATOR::post_error(message(counter, "top|r", "in region (1, 2) -> (3, 4)"));
        // A copy, which keeps the reference to its last element valid for the rest of the loop.
        const std::vector<HOST::CAPTURED_MESSAGE> posted = HOST::msg_captured();
        ASSERT_EQ(posted.size(), before + 1);
        const HOST::CAPTURED_MESSAGE& top = posted.back();
        EXPECT_EQ(top.line, "Warning (21934): ECO: Failed to find a valid location for node top|r in region (1, 2) -> "
                            "(3, 4).");
        // The sub-messages come in the tally's own order.
        std::vector<std::string> want, want_clock;
        // The expected texts are collected by walking the same tallies the message is built from,
        // so the test does not depend on how they sort their entries. A status that is missing
        // from the map makes at() throw instead of passing unnoticed.
        for (const auto& entry : counter.status) want.push_back(c.texts.at(entry.first));
        for (const auto& entry : counter.clock) want_clock.push_back(c.clock_texts.at(entry.first.kind));
        std::vector<std::string> got, got_clock;
        for (const HOST::CAPTURED_MESSAGE& sub : top.sub_messages) {
            got.push_back(sub.text);
            EXPECT_EQ(sub.id, 21935u);
            // The full stop is part of the search: it picks the sub-message whose reason is the
            // clock legality failure itself. Only that one may have nested messages, and every
            // other sub-message must have none.
            const bool clock = sub.text.find("clock legality failure.") != std::string::npos;
            EXPECT_EQ(sub.sub_messages.size(), clock ? want_clock.size() : 0u) << sub.text;
            for (const HOST::CAPTURED_MESSAGE& s : sub.sub_messages) {
                got_clock.push_back(s.text);
                EXPECT_EQ(s.id, 21959u);
            }
        }
        EXPECT_EQ(got, want);
        // In the first case both lists are empty, which checks that no clock text appears without
        // a clock failure.
        EXPECT_EQ(got_clock, want_clock);
    }

    // Nothing counted: no warning.
    EXPECT_EQ(message(PLACE_FAILURE_COUNTER(nullptr), "r", "at (1, 1)"), nullptr);
    // A clock legality failure counted without its clock entry.
    PLACE_FAILURE_COUNTER broken(nullptr);
    broken.status.insert({F::CLOCK_LEGALITY, I::OK}, 1);
    // The tally says that a clock failure happened, but there is no entry to explain it, so
    // building the message stops with an internal error. The delete only matters if the call
    // returns after all; it then frees the message, and a null one does no harm.
    EXPECT_EQ(internal_error_of([&broken] { delete message(broken, "r", "at (1, 1)"); }), "!counter.clock.empty()");
}

// The report viewer's row commands: placeholders filled with the row's
// cells as single Tcl words, and what a command does when it runs.
#include <gtest/gtest.h>

#include <string>
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"

namespace {

TEST(RdbViewer, PlaceholdersBecomeQuotedCells)
{
    RDB_TCL_TABLE_OBJECT t("ports");
    t.add_row({"Port", "Signal Name"});
    t.add_row({"d[3]", "a b"});
    t.add_row({"x"});
    t.add_cmd_template(new RDB_TCL_TABLE_CMD_TEMPLATE("id", "label", "d", "cmd %COL_0% -s %COL_1% %COL_%COL_9%% 100%"));
    EXPECT_EQ(HOST::rdb_viewer_command(t, 0, 1), "cmd {d[3]} -s {a b} %COL_{}% 100%");
    // A missing cell is an empty word.
    EXPECT_EQ(HOST::rdb_viewer_command(t, 0, 2), "cmd x -s {} %COL_{}% 100%");
    EXPECT_EQ(HOST::rdb_viewer_command(t, 0, 0), "");
    EXPECT_EQ(HOST::rdb_viewer_command(t, 1, 1), "");
    EXPECT_EQ(HOST::rdb_viewer_command(t, 0, 3), "");
}

TEST(RdbViewer, RunningACommandEvaluatesItInTheHostInterpreter)
{
    RDB_TCL_TABLE_OBJECT t("ports");
    t.add_row({"Port"});
    t.add_row({"$never [set ::hit 1]"});
    t.add_cmd_template(new RDB_TCL_TABLE_CMD_TEMPLATE("id", "label", "d", "set ::got %COL_0%"));
    EXPECT_EQ(HOST::rdb_viewer_run_command(t, 0, 1), TCL_ERROR); // no interpreter yet
    Tcl_Interp* interp = HOST::ktcl_create_interpreter();
    ASSERT_EQ(HOST::rdb_viewer_run_command(t, 0, 1), TCL_OK) << Tcl_GetStringResult(interp);
    EXPECT_STREQ(Tcl_GetVar(interp, "::got", TCL_GLOBAL_ONLY), "$never [set ::hit 1]");
    EXPECT_EQ(Tcl_GetVar(interp, "::hit", TCL_GLOBAL_ONLY), nullptr);
    HOST::ktcl_delete_interpreter();
}

} // namespace

// Report tables and panels, and the text the fit report shows of them.
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "support/test_support.h"

namespace {

// Builds reports in memory and checks them through lookups, row counts and the exact text they
// render to. The tests that need a report fetch it here, and asking again for the same revision
// and type hands back the same object, so a table added through one pointer is seen through the
// next. That sharing is why the fixture resets the report store before each test.
RDB_REPORT* fit_report() { return RDB_REPORT::get_report("rev", RDB_REPORT_TYPE(RDB_REPORT_LABEL_FITTER, 0)); }

// Each test starts from no reports, also when one process runs them all.
class RdbReport : public ::testing::Test {
protected:
    void SetUp() override { HOST::rdb_reset(); }
};

TEST_F(RdbReport, TwoPanelsRenderAsText)
{
    RDB_REPORT* r = fit_report();
    EXPECT_EQ(r, fit_report()) << "one report per revision and type";
    RDB_TABLE_OBJECT* mods = rdb_create_table(RDB_NETLIST_MODIFICATIONS_TABLE);
    mods->set_creator_module("FIT");
    // The first row added acts as the header: the text rules it off from the rows below, and
    // column lookup and merging go by it.
    mods->add_row({"Action", "Node", "Reason"});
    mods->add_row({"Deleted", "top|r", "packed"});
    mods->add_row({"Created", "top|sub|x~dup", "duplicated\nfor timing"});
    // A table placed here is titled by its own name alone, while one inside the ECO folder gets
    // the folder as a prefix.
    r->get_current_folder()->push_back(mods);
    RDB_FOLDER_OBJECT* eco = rdb_get_folder_by_name(r->get_main_folder_r(), RDB_ECO_CHANGE_FOLDER_NAME, true);
    // With true as the last argument a missing table is created inside the folder already, so no
    // push_back follows.
    RDB_TABLE_OBJECT* nodes = rdb_get_table_by_name(eco, RDB_ECO_NODE_CHANGES, true);
    // A table with just a header still renders. Its title takes 26 characters and the grid holds 6
    // + 3 + 4, so the last column grows from 4 to 17 characters: 6 + 3 + 17 = 26.
    nodes->add_row({"Action", "Name"});
    // A line break in a cell becomes a blank; a title wider than its grid
    // widens the last column.
    EXPECT_EQ(HOST::rdb_render_report(*r),
              "Fitter Report for rev\n"
              "\n"
              "+-------------------------------------------------+\n"
              "; Netlist Modifications                           ;\n"
              "+---------+---------------+-----------------------+\n"
              "; Action  ; Node          ; Reason                ;\n"
              "+---------+---------------+-----------------------+\n"
              "; Deleted ; top|r         ; packed                ;\n"
              "; Created ; top|sub|x~dup ; duplicated for timing ;\n"
              "+---------+---------------+-----------------------+\n"
              "\n"
              "+----------------------------+\n"
              "; ECO Changes > Node Changes ;\n"
              "+--------+-------------------+\n"
              "; Action ; Name              ;\n"
              "+--------+-------------------+\n"
              "\n");
    std::string path = ::testing::TempDir() + "rdb_fit.rpt", error;
    ASSERT_TRUE(HOST::rdb_write_report_text(*r, path, error)) << error;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, HOST::rdb_render_report(*r));
    // A missing folder is not created; the call returns false and puts the reason in error.
    EXPECT_FALSE(HOST::rdb_write_report_text(*r, "/nonexistent-folder/x.rpt", error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos);
}

TEST_F(RdbReport, TablesMergeOnlyWithTheSameHeader)
{
    // All three share the title "t", so the header row alone decides which merges are accepted.
    RDB_TABLE_OBJECT a("t"), b("t"), c("t");
    a.add_row({"Name", "Iteration"});
    a.add_row({"n1", "Current"});
    b.add_row({"Name", "Iteration"});
    b.add_row({"n2", "Current"});
    b.add_row({"n3", "Current"});
    c.add_row({"Name"});
    c.add_row({"n4"});
    EXPECT_TRUE(rdb_merge_tables(&a, &b));
    // The header of b is not copied: 2 rows of a plus 2 data rows of b make 4, and n3 lands at
    // index 3.
    EXPECT_EQ(a.get_num_rows(), 4u);
    EXPECT_EQ(a.get_row(3).get_text(0), "n3");
    EXPECT_FALSE(rdb_merge_tables(&a, &c));
    EXPECT_FALSE(rdb_merge_tables(&a, &a)) << "a table into itself";
    // Both refused merges must leave the rows as they were.
    EXPECT_EQ(a.get_num_rows(), 4u);

    EXPECT_EQ(a.find_col_index("Iteration"), 1u);
    EXPECT_EQ(a.find_col_index("n1"), RDB_TABLE_OBJECT::INDEX_OUT_OF_RANGE) << "only the header names columns";
    static_cast<RDB_TABLE_STRING_ELEMENT*>(a.get_element(1, 1))->set_string("Previous");
    EXPECT_EQ(a.get_row(1).get_text(1), "Previous");
    EXPECT_EQ(b.get_row(1).get_text(1), "Current") << "merged rows are copies";
    // A row past the end gives null, so callers can probe without checking the size first.
    EXPECT_EQ(a.get_element(9, 0), nullptr);
}

TEST_F(RdbReport, FoldersFindReplaceAndLink)
{
    RDB_REPORT* r = fit_report();
    RDB_FOLDER_OBJECT* main = r->get_main_folder_r();
    EXPECT_EQ(rdb_get_folder_by_name(main, "F", false), nullptr);
    // The flag creates the folder only when it is missing; a second call with true returns the
    // same folder, not a duplicate.
    RDB_FOLDER_OBJECT* f = rdb_get_folder_by_name(main, "F", true);
    EXPECT_EQ(rdb_get_folder_by_name(main, "F", true), f);
    f->push_back(rdb_create_rdb_tcl_table("T"));
    EXPECT_TRUE(rdb_object_exists_in_folder(f, "T"));
    // Even with the create flag the result can be null, when the name is taken by an object of
    // another kind.
    EXPECT_EQ(rdb_get_folder_by_name(f, "T", true), nullptr) << "a table is not a folder";
    EXPECT_EQ(rdb_get_table_by_name(f, "T", false)->get_type(), RDB_OBJECT_TYPE_TCL_TABLE);
    EXPECT_TRUE(f->remove("T"));
    EXPECT_FALSE(rdb_object_exists_in_folder(f, "T"));
    f->push_back(rdb_create_link_report("Timing Report", "YSTN"));
    // The link sits in F but the search starts at the main folder, so the lookup descends into
    // subfolders.
    RDB_LINK_OBJECT* l = rdb_get_link_rpt_obj_by_name(main, "Timing Report");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->get_creator_module(), "YSTN");
    EXPECT_EQ(HOST::rdb_render_folder(*main), "F > Timing Report: see Timing Report\n\n");
    // The generator gets F, not the main folder, yet the link is still written with its folder
    // path.
    RDB_REPORT_GEN gen(f, "ECO Change Report");
    gen.add_toc_entry("Timing Report");
    std::string path = ::testing::TempDir() + "rdb_gen.rpt";
    ASSERT_TRUE(gen.write_report_files(path, false));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "ECO Change Report\n\nTable of Contents\n  1. Timing Report\n\nF > Timing Report: see Timing Report\n\n");
}

} // namespace

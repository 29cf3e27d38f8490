// The netlist-modification report: rows added to a table reach the fitter
// report when it is flushed (or when it goes), in the text that orvane_fit
// writes as the fit report; the periphery flow's table is flushed by its
// flush_atom_mod_report.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cmp_facade.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_rdb_table.h"
#include "fmain_env.h"
#include "fsac_utilities.h"
#include "gen/host_journal.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "support/test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

class FitccRdbTable : public ::testing::Test {
protected:
    void TearDown() override { HOST::rdb_reset(); }

    // The report's table of netlist modifications, or null.
    static RDB_TABLE_OBJECT* report_table(const CMP_FACADE* cmp)
    {
        RDB_REPORT* report = RDB_REPORT::find_report(cmp->get_revision_name(), RDB_REPORT_TYPE());
        if (!report) return nullptr;
        RDB_FOLDER_OBJECT* folder = rdb_get_folder_by_name(report->get_main_folder_r(), "Netlist Optimizations", false);
        return folder ? rdb_get_table_by_name(folder, "Netlist Modifications", false) : nullptr;
    }
    static std::vector<std::string> cells(const RDB_TABLE_OBJECT& t, std::size_t row)
    {
        std::vector<std::string> out;
        for (std::size_t c = 0; c < t.get_row(row).size(); ++c) out.push_back(t.get_row(row).get_text(c));
        return out;
    }
};

// A periphery flow as a library makes one.
class TEST_PERIPHERY_FLOW : public FITCC_PERIPHERY_FLOW {
public:
    TEST_PERIPHERY_FLOW() : FITCC_PERIPHERY_FLOW("TEST_PERIPHERY_FLOW") {}
};

TEST_F(FitccRdbTable, RowsReachTheFitterReportWhenFlushed)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    CDB_ATOM_NODE* l = T_ENV::atom("l");
    ASSERT_TRUE(r && l);
    {
        FITCC_RDB_TABLE table(t.env());
        table.set_fitcc_rdb_table_algorithm(5);
        table.push_reason(17);
        // A register placed next to the LUT it feeds, with its own operation
        // and reason; a merged cell that takes the table's.
        FITCC_RDB_NETLIST_MOD placed(r->get_instance_name(), r->get_atom_type(), FITCC_RDB_ACTION_PLACED_AND_ROUTED,
                                     11, 6);
        placed.set_port(dsym_enum_to_symbol(DB_OPORT_Q));
        placed.set_dest_node(l->get_instance_name());
        placed.set_dest_type(l->get_atom_type());
        placed.set_dest_port(dsym_enum_to_symbol(DB_IPORT_DATAA));
        table.add_netlist_modification(placed);
        table.add_netlist_modification(
            FITCC_RDB_NETLIST_MOD(l->get_instance_name(), l->get_atom_type(), FITCC_RDB_ACTION_MERGED, 0, 0));
        EXPECT_EQ(report_table(t.cmp()), nullptr) << "nothing reaches the report before the flush";
        table.flush();
        EXPECT_TRUE(table.get_pending_rows().empty());

        const RDB_TABLE_OBJECT* shown = report_table(t.cmp());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->get_num_rows(), 3u);
        EXPECT_EQ(cells(*shown, 0), FITCC_RDB_TABLE::column_titles());
        EXPECT_EQ(cells(*shown, 1), (std::vector<std::string>{"r", "ff", "Placed and Routed", "11", "6", "DB_OPORT_Q",
                                                              "l", "lcell_comb", "DB_IPORT_DATAA"}));
        EXPECT_EQ(cells(*shown, 2), (std::vector<std::string>{"l", "lcell_comb", "Merged", "5", "17", "", "", "", ""}));

        // A row left pending goes into the report with the table.
        table.pop_reason();
        table.add_netlist_modification(
            FITCC_RDB_NETLIST_MOD(r->get_instance_name(), r->get_atom_type(), FITCC_RDB_ACTION_CREATED, 0, 0));
    }
    const RDB_TABLE_OBJECT* shown = report_table(t.cmp());
    ASSERT_EQ(shown->get_num_rows(), 4u);
    EXPECT_EQ(cells(*shown, 3), (std::vector<std::string>{"r", "ff", "Created", "5", "0", "", "", "", ""}));
    // The fit report's text holds the panel and its rows.
    const std::string text =
        HOST::rdb_render_report(*RDB_REPORT::get_report(t.cmp()->get_revision_name(), RDB_REPORT_TYPE()));
    EXPECT_NE(text.find("Netlist Optimizations > Netlist Modifications"), std::string::npos) << text;
    EXPECT_NE(text.find("Placed and Routed"), std::string::npos) << text;
}

TEST_F(FitccRdbTable, PeripheryFlowFlushesItsTableIntoTheReport)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_SELVANECREST));
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    TEST_PERIPHERY_FLOW flow;
    ASSERT_NE(flow.get_atom_mod_table(), nullptr);
    flow.get_atom_mod_table()->add_netlist_modification(
        FITCC_RDB_NETLIST_MOD(r->get_instance_name(), r->get_atom_type(), FITCC_RDB_ACTION_PLACED_NOT_ROUTED, 12, 6));
    HOST::journal_clear();
    flow.flush_atom_mod_report();
    EXPECT_EQ(HOST::journal_filtered({"FITCC_PERIPHERY_FLOW::flush_atom_mod_report", "FITCC_RDB_TABLE::flush"}),
              (std::vector<std::string>{
                                         "FITCC_PERIPHERY_FLOW::flush_atom_mod_report(TEST_PERIPHERY_FLOW)",
                                         "FITCC_RDB_TABLE::flush(1)"}));
    const RDB_TABLE_OBJECT* shown = report_table(t.cmp());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->get_num_rows(), 2u);
    EXPECT_EQ(shown->get_row(1).get_text(2), "Placed but Not Routed");
    // A second flush adds nothing more.
    flow.flush_atom_mod_report();
    EXPECT_EQ(report_table(t.cmp())->get_num_rows(), 2u);
}

// Without an environment or a facade to name the revision nothing can be
// reported yet: the rows stay pending rather than being lost.
TEST_F(FitccRdbTable, RowsWaitForARevision)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    FITCC_RDB_TABLE table(nullptr);
    ASSERT_EQ(FMAIN_ENV::get_cmp_facade(), nullptr);
    table.add_netlist_modification(
        FITCC_RDB_NETLIST_MOD(r->get_instance_name(), r->get_atom_type(), FITCC_RDB_ACTION_CREATED, 1, 1));
    table.flush();
    EXPECT_EQ(table.get_pending_rows().size(), 1u);
    EXPECT_EQ(report_table(t.cmp()), nullptr);
    FMAIN_ENV::set_cmp_facade(t.cmp());
    table.flush();
    FMAIN_ENV::set_cmp_facade(nullptr);
    EXPECT_TRUE(table.get_pending_rows().empty());
    ASSERT_NE(report_table(t.cmp()), nullptr);
    EXPECT_EQ(report_table(t.cmp())->get_num_rows(), 2u);
}

} // namespace

// ECO mode through the `eco` command: loading a design (the host lines it
// evaluates and the settings it restores), the commit's host calls in
// order for each set of options and snapshot, the refusal of unplaced
// modified nodes, the netlist and placement checks, the ECO report file,
// and the driver's own rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "dygr_die_info.h"
#include "fit2/fit2_host.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/tesk_eco_reports.h"
#include "msg/msg_host.h"
#include "place_db.h"
#include "rdb/rdb_host.h"
#include "rdb_report_sys.h"
#include "tdb_manager.h"
#include "tesk/tesk_eco_vcm_fixture.h"
#include "yhd/yhd_host.h"

namespace {

using TESK_TEST::ECO_VCM_TEST;
using RPT = TESK_ECO_RPT;
using LINES = std::vector<std::string>;

// The small design with a second LUT and four registers, two on each LUT.
void six_cells(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_LCELL_COMB* m = b.lut("m", CDB_LUTMASK::buffer(), {b.out(a)});
    int n = 0;
    // The pass over l names its registers r1 and s1, the pass over m names r2 and s2, and n runs
    // on across both passes, so the outputs are q0 to q3. Tests look the cells up by these names
    // through atom(), and the expected error texts spell them out.
    for (CDB_ATOM_LCELL_COMB* lut : {l, m})
        for (const char* r : {"r", "s"}) {
            const std::string name = std::string(r) + (lut == l ? "1" : "2");
            b.output("q" + std::to_string(n++), b.out(b.reg(name, b.out(lut), b.out(clk))));
        }
}

// The small design with a RAM written from a and clocked by clk.
void cells_and_ram(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    b.output("q", b.out(b.reg("r", b.out(b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)})), b.out(clk))));
    // atom() is given no more than a type and a name, so the RAM's data and clock inputs are
    // connected by hand below, where lut() and reg() take their sources as arguments. The net of a
    // then feeds both the LUT and the RAM, and clk both the register and the RAM.
    CDB_ATOM_NODE* mem = b.atom("ram", "mem");
    HOST::NETLIST_BUILDER::connect(b.out(a), b.in(mem, DB_IPORT_PORTADATAIN, 0));
    HOST::NETLIST_BUILDER::connect(b.out(clk), b.in(mem, DB_IPORT_CLK, 0));
    b.output("m", b.out(mem));
}

// Adds to the base fixture an output folder for report files, a report database reset on both
// sides of a test, and helpers that read the host's journal and captured messages. Some tests call
// TearDown() and SetUp() themselves between table rows, so the pair has to work any number of
// times on one object.
class EcoMode : public ECO_VCM_TEST {
protected:
    void SetUp() override
    {
        ECO_VCM_TEST::SetUp();
        HOST::rdb_reset();
        // The process id keeps test processes running side by side out of one another's folder.
        // Within a process the name repeats from test to test, so the folder is emptied before it
        // is created: a report left behind would satisfy the checks that a commit wrote one.
        m_out = (std::filesystem::temp_directory_path() / ("orvane_eco_mode_" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directories(m_out);
        HOST::gen_set_project_output_directory(m_out);
    }
    void TearDown() override
    {
        // Runs before the base class tears down. The rows are reached through static calls on RPT,
        // not through this object, so a new fixture object does not by itself start without them.
        RPT::report_ecos(false);
        ECO_VCM_TEST::TearDown();
        HOST::rdb_reset();
        // With an error_code argument remove_all reports a failure instead of throwing, so a
        // folder that cannot be deleted does not end the test with an exception.
        std::error_code ignored;
        std::filesystem::remove_all(m_out, ignored);
    }

    // The design placed (and routed when asked) on the family's smallest
    // part, in ECO mode at the snapshot.
    void load_fitted(const std::string& snapshot, DEV_FAMILY_ENUM family = DEV_FAMILY_GORSEL,
                     const T_ENV::BUILD& build = T_ENV::small_design, bool route = true)
    {
        load_small(family, snapshot, build);
        // A fatal assertion returns from the function it stands in and no further. This macro ends
        // load_fitted() when placing or routing fails, and callers that must stop too wrap
        // load_fitted() in the same macro.
        ASSERT_NO_FATAL_FAILURE(place_and_route(route));
        // The environment names a folder of its own; the ECO report goes here.
        HOST::gen_set_project_output_directory(m_out);
        // Loading, placing and routing write to the journal as well. Clearing it last lets a test
        // compare whole journal lists with what its own commands caused.
        HOST::journal_clear();
    }
    static CDB_ATOM_NODE* atom(const char* name) { return T_ENV::atom(name); }

    // Puts the atom on a sub-location of the logic module at `at`'s block.
    static void put(CDB_ATOM_NODE* a, const CDB_ATOM_NODE* at, int subloc)
    {
        const DYGR_PLACE_INFO* place = DMGR_UTILITY::get_current_device()->get_die_info()->get_place_info();
        // `at` must be placed: its location index leads to the block, and that block's x and y
        // with subloc give the new location. The atom keeps its element type. Nothing here looks
        // at what already occupies the target, so two atoms can be put on the same sub-location.
        const DYGR_PLACE_BLOCK* block = place->get_place_block(at->get_location_index());
        ASSERT_NE(block, nullptr);
        CDB_ATOM_MUTATOR::set_location(a, a->get_location_element(),
                                       place->get_gid(0, block->get_x(), block->get_y(), subloc));
    }
    // Two illegal logic elements: registers sharing register slot 0 beside
    // l, and slot 2 beside m.
    void make_two_illegal_elements()
    {
        // Everything ends up in l's block: l at 6 with r1 and s1 both at 7, m at 9 with r2 and s2
        // both at 10. That makes two groups of three nodes. l serves as the anchor for the other
        // moves and is itself moved last, within the same block.
        CDB_ATOM_NODE* l = atom("l");
        put(atom("m"), l, 9);
        put(atom("r1"), l, 7);
        put(atom("s1"), l, 7);
        put(atom("r2"), l, 10);
        put(atom("s2"), l, 10);
        put(l, l, 6);
        // Moved behind the change engine's back: the host reads them again.
        PLACE_DB::reset();
    }

    // The commit's host steps, by call name, with the evaluated lines and
    // posted messages in full.
    static LINES commit_steps()
    {
        LINES out;
        for (const std::string& l :
             HOST::journal_filtered({"post_message", "U2B2_CHECK_OP::work", "FITCC_ENV::run_u2b2_postfit",
                                     "FITCC_ENV::write_out_tdb_netlist", "ktcl_tcl_eval"})) {
            // Evaluated lines and messages keep their arguments because those say which step was
            // taken. The others are cut at the first parenthesis, so U2B2_CHECK_OP::work(...)
            // becomes U2B2_CHECK_OP::work and the expected lists do not depend on its arguments.
            // 13 and 12 are the lengths of the two names compared.
            const bool whole = l.compare(0, 13, "ktcl_tcl_eval") == 0 || l.compare(0, 12, "post_message") == 0;
            out.push_back(whole ? l : l.substr(0, l.find('(')));
        }
        return out;
    }
    // Compares the whole journal line, severity included: a text posted as an error does not match
    // the same text expected as a warning.
    static bool posted(const std::string& line)
    {
        for (const std::string& l : HOST::journal_filtered({"post_message"}))
            if (l == line) return true;
        return false;
    }
    static const HOST::CAPTURED_MESSAGE* captured(const std::string& text)
    {
        // Static so that the returned pointer outlives the call. The next call refills the vector,
        // so a pointer from an earlier call must not be used after it. The search covers top-level
        // messages and returns the first exact match; sub-messages are reached through the message
        // found.
        static std::vector<HOST::CAPTURED_MESSAGE> all;
        all = HOST::msg_captured();
        for (const HOST::CAPTURED_MESSAGE& m : all)
            if (m.text == text) return &m;
        return nullptr;
    }
    std::string eco_report_file() const
    {
        // Needs a live environment, since the file is named after its revision: revision crc32
        // gives crc32.fit.eco.rpt in the output folder.
        return m_out + "/" + FITCC_ENV::s_env->get_cmp()->get_revision_name() + ".fit.eco.rpt";
    }
    static void add_change_row()
    {
        // Records the row directly, with no edit command and no node of that name needed. It stays
        // pending, with get_formats() at size 1, until a commit gets far enough to report it.
        RPT::add_to_tables(RPT::create_eco_atom_data("Create", "top|n~ECO", "FF"));
    }
    // Forgets the messages posted so far; debug lines are captured again.
    static void fresh_messages()
    {
        HOST::msg_reset();
        HOST::msg_initialize();
    }
    // Asks through the command itself and so replaces result(). Read the result of an earlier
    // command before calling this.
    bool loaded() { return eco({"check_design_loaded"}) == TCL_OK && result() == "1"; }

    std::string m_out;
};

// Written as the journal records it, with call name and severity, so that it can be compared
// directly with posted() and with the entries of commit_steps().
const char* const k_tbff_warning =
    "post_message(warning, ECO: the time-borrowing register step was skipped: korva_revert_tbff is not loaded)";

// ---- load -------------------------------------------------------------------------------

TEST_F(EcoMode, WithoutADesignLoadingEvaluatesTheSnapshotsCreateLine)
{
    // An empty word stands for the final snapshot and evaluates the finalize line, without the
    // -eco_internal_flow option the other two carry. The word "final" itself is refused: it
    // evaluates nothing and leaves a debug line instead.
    const struct {
        const char* word;
        LINES lines;
    } cases[] = {
        {"routed", {"ktcl_tcl_eval(create_fitter_netlist -stage route -snapshot routed -eco_internal_flow, false)"}},
        {"planned", {"ktcl_tcl_eval(create_fitter_netlist -stage plan -snapshot planned -eco_internal_flow, false)"}},
        {"", {"ktcl_tcl_eval(create_fitter_netlist -stage finalize -snapshot final, false)"}},
        {"final", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        HOST::journal_clear();
        // No project: the host makes no environment, so nothing is loaded.
        EXPECT_EQ(eco({"load_design", c.word}), TCL_ERROR);
        EXPECT_EQ(HOST::journal_filtered({"ktcl_tcl_eval"}), c.lines);
        // Expected in every case, also for "final", where no create line is evaluated: the message
        // report is split whether or not a netlist follows.
        EXPECT_EQ(HOST::journal_filtered({"frpt_create_split_fit_message_report"}),
                  LINES{"frpt_create_split_fit_message_report(finalize)"});
        EXPECT_FALSE(loaded());
    }
    // The loop clears the journal but not the debug lines, so a line left by one of its cases can
    // still be found here.
    EXPECT_TRUE(TEST::debug_has("Unsupported snapshot final"));
    EXPECT_TRUE(TEST::debug_has("check_design_loaded: 0"));
}

TEST_F(EcoMode, WithAnEnvironmentLoadingUsesItAndRestoresTheRetimerSetting)
{
    load_fitted("routed", DEV_FAMILY_GORSEL, T_ENV::small_design, false);
    const char* expand = "fitcc_tdc_util_expand_labs_for_retimer";
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        ASSERT_EQ(eco({"unload_design"}), TCL_OK);
        EXPECT_FALSE(loaded());
        on ? cfg_set_on(expand) : cfg_set_off(expand);
        // Takes away what the previous load left in memory, so the next load has to ask the
        // environment for its utility. The count of exactly one request below relies on this.
        FITCC_ENV::s_env->delete_tdc_utility_completely();
        TDB_MANAGER::get().delete_tdb_netlist_in_memory();
        HOST::journal_clear();
        ASSERT_EQ(eco({"load_design", "placed"}), TCL_OK) << result();
        EXPECT_TRUE(HOST::journal_filtered({"ktcl_tcl_eval"}).empty()) << "the snapshot word is ignored";
        EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::get_tdc_utility_or_create_if_necessary"}).size(), 1u);
        // The default passed is the opposite of the expected value. With on true the default is
        // false, so a setting that was dropped instead of restored would read false and fail; with
        // on false it would read true and fail as well.
        EXPECT_EQ(cfg_is_on(expand, !on), on);
        EXPECT_TRUE(loaded());
    }
    // Loading reverts the earlier time-borrowing changes, which this
    // process does not have.
    EXPECT_TRUE(posted(k_tbff_warning));
}

// ---- commit -----------------------------------------------------------------------------

TEST_F(EcoMode, TheCommitsHostStepsFollowItsOptionsAtTheFinalSnapshot)
{
    const std::string commit = "ktcl_tcl_eval(commit_fitter_netlist -yhd, false)";
    const std::string report = "ktcl_tcl_eval(write_fitter_report, false)";
    // skip_tbff removes the warning, include_fit_rpt puts the report line between the post-fit run
    // and the netlist write, and skip_write removes both the netlist write and the commit line.
    // The last one ends in TCL_OK and stays loaded because it does not reach the commit, which
    // fails here for want of a project.
    const struct {
        const char* options;
        LINES steps;
        int status;
        bool still_loaded;
    } cases[] = {
        {"",
         {k_tbff_warning, "U2B2_CHECK_OP::work", "FITCC_ENV::run_u2b2_postfit", "FITCC_ENV::write_out_tdb_netlist",
          commit},
         TCL_ERROR, false},
        {"include_fit_rpt,skip_tbff",
         {"U2B2_CHECK_OP::work", "FITCC_ENV::run_u2b2_postfit", report, "FITCC_ENV::write_out_tdb_netlist", commit},
         TCL_ERROR, false},
        {"skip_write", {k_tbff_warning, "U2B2_CHECK_OP::work", "FITCC_ENV::run_u2b2_postfit"}, TCL_OK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // gtest has already run SetUp() once for this test, so each case first undoes the previous
        // setup and then makes a new one. The teardown gtest runs at the end pairs with the last
        // of these.
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_fitted("final"));
        add_change_row();
        EXPECT_EQ(eco({"commit_design", c.options}), c.status) << result();
        EXPECT_EQ(commit_steps(), c.steps);
        // Without a project the host refuses the commit; ECO mode ends
        // all the same.
        EXPECT_EQ(loaded(), c.still_loaded);
        // The rows leave the pending tables even in the two cases that end in TCL_ERROR. A commit
        // stopped by one of the checks before it keeps them, as the tests below show.
        EXPECT_TRUE(RPT::get_formats().empty()) << "the rows went into the fitter report";
        EXPECT_TRUE(std::filesystem::exists(eco_report_file()));
        // Checks both directions: the line must be there for skip_write and absent for the other
        // option strings.
        EXPECT_EQ(TEST::debug_has("eco_commit_design: skip_write=1"), std::string(c.options) == "skip_write");
    }
    EXPECT_TRUE(TEST::debug_has("Skipping write to disk..."));
    // The environment and folder of the last case still stand, so this is the file written under
    // skip_write. Leaving the design unwritten does not leave out the ECO report.
    std::ifstream in(eco_report_file());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Fitter ECO Change Report for "), std::string::npos) << text.str();
}

TEST_F(EcoMode, UnplacedModifiedNodesStopTheCommitExceptPipelineRegistersAtPlaced)
{
    const std::string summary =
        "ECO: ECO-modified nodes must be placed before committing the design. See error messages below for a list "
        "of unplaced ECO-modified nodes.";
    // The same unplaced register r is judged three ways. As a pipeline register it passes at
    // placed and is refused at routed; at early_placed it passes without being one. The refusal
    // posts the summary first and then the node.
    const struct {
        const char* snapshot;
        bool tepi;
        int status;
        LINES errors;
    } cases[] = {
        {"placed", true, TCL_OK, {}},
        {"routed", true, TCL_ERROR, {summary, "ECO: Detected unplaced ECO-modified node: r"}},
        {"early_placed", false, TCL_OK, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.snapshot);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_fitted(c.snapshot, DEV_FAMILY_GORSEL, T_ENV::small_design, false));
        // The netlist check also stops on an unplaced register, with a message of its own.
        // Skipping it leaves the commit's test of modified nodes as the one under examination.
        cfg_set_on("tesk_eco_skip_check_netlist");
        TESK_ECO_VCM_IMPL* impl = TESK_ECO_VCM_IMPL::get();
        CDB_ATOM_NODE* r = atom("r");
        // Moves r through the change engine, so that it counts as modified. Setting the location
        // with CDB_ATOM_MUTATOR would go past the engine.
        ASSERT_TRUE(impl->move_node(r, VCM::UNPLACED));
        if (c.tepi) {
            ASSERT_TRUE(impl->m_vcm->set_atom_parameter(r, CGA_ENUM_DATA_ENUM{71}, int32_t{DEV_PHYS_IMPL_TEPI}));
        }
        add_change_row();
        // Drops what loading and moving posted, so the errors collected below come from the
        // commit.
        fresh_messages();
        EXPECT_EQ(eco({"commit_design", "skip_write"}), c.status);
        LINES errors;
        // Keeps errors in the order they were posted and leaves out other severities, since a
        // commit without skip_tbff may also post the time-borrowing warning.
        for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
            if (m.type == MSG_POST_TYPE_ERROR) errors.push_back(m.text);
        EXPECT_EQ(errors, c.errors);
        if (c.status == TCL_ERROR) {
            EXPECT_EQ(RPT::get_formats().size(), 1u) << "the rows wait for the next commit";
        }
        EXPECT_TRUE(loaded());
    }
}

TEST_F(EcoMode, AFailedPlacementCheckKeepsTheRowsAndRewritesTheReportFile)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_GORSEL, six_cells, false));
    make_two_illegal_elements();
    add_change_row();
    // A file of an earlier commit is replaced from the folder as it is now.
    ASSERT_EQ(eco({"write_report"}), TCL_OK);
    EXPECT_FALSE(std::filesystem::exists(eco_report_file())) << "no rows reported yet: no file";
    {
        // The temporary stream is closed at the end of the statement, so the old text is on disk
        // before the commit runs.
        std::ofstream(eco_report_file()) << "old\n";
    }
    RDB_REPORT* fit = RDB_REPORT::get_report(FITCC_ENV::s_env->get_cmp()->get_revision_name(), RDB_REPORT_TYPE(8, 0));
    ASSERT_NE(fit, nullptr);
    RDB_FOLDER_OBJECT* folder = rdb_get_folder_by_name(fit->get_main_folder_r(), RDB_ECO_CHANGE_FOLDER_NAME, true);
    // The row added above is still pending and would not put anything in the folder. This table,
    // added directly, gives the report file something to be written from although the commit
    // fails.
    folder->push_back(rdb_create_table("Earlier"));

    EXPECT_EQ(eco({"commit_design", "include_fit_rpt"}), TCL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_TRUE(loaded());
    EXPECT_EQ(RPT::get_formats().size(), 1u) << "the rows stay for the next commit";
    // include_fit_rpt was asked for, yet no line is evaluated: the failed placement check stops
    // the commit before the fitter report and the commit line.
    EXPECT_TRUE(HOST::journal_filtered({"ktcl_tcl_eval"}).empty());
    std::ifstream in(eco_report_file());
    std::string first;
    std::getline(in, first);
    // The first line is enough to tell: a file that had been appended to would still begin with
    // "old".
    EXPECT_NE(first, "old");
}

// ---- the ECO report file, end to end ------------------------------------------------------

// A written report as its tables: each boxed title with the rows of cells
// below it (the column titles first).
using TABLES = std::vector<std::pair<std::string, std::vector<LINES>>>;
TABLES tables_of(const std::string& file)
{
    std::ifstream in(file);
    TABLES out;
    for (std::string line; std::getline(in, line);) {
        // Table content is recognised by a leading semicolon; border lines, headings and blank
        // lines are passed over.
        if (line.empty() || line[0] != ';') continue;
        LINES cells;
        std::stringstream parts(line.substr(1));
        // The leading semicolon is gone already, and getline yields no empty piece after the
        // closing one, so "; Action ; Name ;" gives exactly the cells Action and Name. A cell that
        // held a semicolon would be read as two.
        for (std::string cell; std::getline(parts, cell, ';');) {
            const size_t from = cell.find_first_not_of(' ');
            // A blank cell becomes an empty string and still counts, which keeps the columns
            // aligned. It needs its own branch because substr() throws when given npos as its
            // start.
            cells.push_back(from == std::string::npos ? "" : cell.substr(from, cell.find_last_not_of(' ') - from + 1));
        }
        // A line with one cell opens a new table and a line with more belongs to the table opened
        // last, so a table with a single column would be read as a run of titles. Rows before the
        // first title are dropped.
        if (cells.size() == 1) {
            out.push_back({cells[0], {}});
        } else if (!out.empty()) {
            out.back().second.push_back(cells);
        }
    }
    return out;
}
// A file that cannot be opened reads as an empty string, which fails a comparison with the
// expected heading.
std::string first_line(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// crc32 fitted in a project; rows recorded as the edit commands record
// them; a commit whose netlist check fails, the one that passes, and a
// second iteration. The ECO report file and the fitter report hold every
// row, the earlier iteration's marked "Previous".
TEST_F(EcoMode, CommittedChangeRowsReachTheReportFileAndTheFitterReport)
{
    if (TEST::design_path("crc32.json").empty()) GTEST_SKIP() << TEST::designs_skip_reason("crc32.json");
    std::string error;
    ASSERT_TRUE(HOST::fit2_open_project(TEST::design_path("crc32.json"),
                                        DEV_PART_MANAGER::get_default_part(DEV_FAMILY_GORSEL), error))
        << error;
    // A fatal assertion returns from the middle of the test, so the cleanup sits in a destructor.
    // Being a local of the test body, it closes the project before the fixture's TearDown() runs.
    struct CLOSE {
        ~CLOSE()
        {
            HOST::fit2_close_project();
            HOST::yhd_reset();
            HOST::clear_current_design();
        }
    } close;
    ASSERT_EQ(ktcl_tcl_eval(m_interp, "create_fitter_netlist -stage route", false), TCL_OK) << result();
    ASSERT_NO_FATAL_FAILURE(place_and_route());
    ASSERT_EQ(eco({"load_design", "routed"}), TCL_OK) << result();
    ASSERT_TRUE(loaded());
    const std::string revision = FITCC_ENV::s_env->get_cmp()->get_revision_name();
    // The two file names below and the expected heading are spelled with crc32, so a different
    // revision name stops the test here.
    ASSERT_EQ(revision, "crc32");
    const std::string eco_file = m_out + "/crc32.fit.eco.rpt";
    const std::string fit_file = m_out + "/crc32.fit.rpt";

    RPT::add_and_report(RPT::create_eco_atom_data("Create", "crc|r~ECO", "FF"), false);
    RPT::add_and_report(RPT::create_eco_connection_data("Add", "din[3]", "crc|r~ECO", "d", ECO_STR), false);
    // The automatic duplicate of a user's connection leaves no row.
    RPT::add_and_report(RPT::create_eco_connection_data("Add", "din[3]", "crc|r~ECO", "d", AUTO_RAM_ECO_STR), false);
    // Shows how values are rewritten on the way to the report: 0x0ff0 appears as 0xff0, without
    // its leading zero, and the equation " a & !b " as (A & !B), trimmed and in upper case. The
    // port "d" above likewise appears as "D".
    RPT::add_and_report(RPT::create_eco_lutmask_data("Modify", "crc|l", 0xf0f0, 0x0ff0, " a & !b "), false);

    // The host's netlist check fails: nothing is written, the rows stay.
    HOST::fault_inject("FSAC_NETLIST_CHECK_OP::netlist_is_ok");
    EXPECT_EQ(eco({"commit_design", "include_fit_rpt"}), TCL_ERROR);
    EXPECT_EQ(result(), "0");
    // Removed by hand because the second commit needs the same check to pass.
    HOST::fault_remove("FSAC_NETLIST_CHECK_OP::netlist_is_ok");
    EXPECT_TRUE(loaded());
    EXPECT_FALSE(std::filesystem::exists(eco_file)) << "no rows in the fitter report yet";
    EXPECT_FALSE(std::filesystem::exists(fit_file));

    // Added between the failed commit and the one that passes. The expected tables therefore show
    // that rows kept from before the failure and rows recorded after it come out together.
    RPT::add_and_report(RPT::create_eco_placement_data("crc|r~ECO", "LAB_X4_Y2_N3"), false);
    ASSERT_EQ(eco({"commit_design", "include_fit_rpt"}), TCL_OK) << result();
    EXPECT_FALSE(loaded());
    const std::string folder = RDB_ECO_CHANGE_FOLDER_NAME;
    auto title = [&](const char* table) { return folder + " > " + table; };
    const LINES node_columns{"Action", "Name", "Type", "Iteration"};
    const TABLES first{
        {title(RDB_ECO_NODE_CHANGES), {node_columns, {"Create", "crc|r~ECO", "FF", "Current"}}},
        {title(RDB_ECO_CONNECTION_CHANGES),
         {{"Action", "Source Output Signal", "Destination Node", "Destination Port", "Reason", "Iteration"},
          {"Add", "din[3]", "crc|r~ECO", "D", "ECO", "Current"}}},
        {title(RDB_ECO_LUTMAKS_CHANGES),
         {{"Action", "Node", "Original Value", "Changed Value", "Iteration"},
          {"Modify", "crc|l", "0xf0f0", "0xff0(A & !B)", "Current"}}},
        {title(RDB_ECO_PLACEMENT_CHANGES),
         {{"Name", "Location", "Iteration"}, {"crc|r~ECO", "LAB_X4_Y2_N3", "Current"}}},
    };
    EXPECT_EQ(first_line(eco_file), "Fitter ECO Change Report for crc32");
    EXPECT_EQ(tables_of(eco_file), first);
    // The fitter report written by the commit holds the same folder.
    TABLES in_fit;
    // The fitter report can hold other tables too, so those whose title begins with the ECO
    // folder's name are picked out, in file order, and compared with the ECO file's.
    for (const auto& t : tables_of(fit_file))
        if (t.first.compare(0, folder.size(), folder) == 0) in_fit.push_back(t);
    EXPECT_EQ(in_fit, first);
    EXPECT_TRUE(RPT::get_formats().empty());

    // The next iteration: loading marks the rows written before, and the
    // new rows join the same table.
    ASSERT_EQ(eco({"load_design", "routed"}), TCL_OK) << result();
    RPT::add_and_report(RPT::create_eco_atom_data("Delete", "crc|old", "LCELL"), false);
    // Without include_fit_rpt this commit still rewrites the ECO report file with the rows of both
    // iterations.
    ASSERT_EQ(eco({"commit_design", ""}), TCL_OK) << result();
    TABLES second = first;
    // Row 0 holds the column titles and is left alone. Iteration is the last column in all four
    // tables, so changing back() marks the row, whatever the number of columns.
    for (auto& t : second)
        for (size_t r = 1; r < t.second.size(); ++r) t.second[r].back() = "Previous";
    // Table 0 is the node changes. The new row follows the older ones and is the one row still
    // marked Current, as the other three tables gained nothing.
    second[0].second.push_back({"Delete", "crc|old", "LCELL", "Current"});
    EXPECT_EQ(tables_of(eco_file), second);
}

// ---- checks -----------------------------------------------------------------------------

TEST_F(EcoMode, EveryUnplacedCellIsReportedAndStopsTheNetlistCheck)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_GORSEL, six_cells, false));
    // The locations are cleared past the change engine, so the check has to find these cells in
    // the netlist itself and not in a record of modified nodes.
    for (const char* name : {"r1", "s2"}) CDB_ATOM_MUTATOR::set_location(atom(name), atom(name)->get_location_element(), VCM::UNPLACED);
    EXPECT_EQ(eco({"check_netlist"}), TCL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(HOST::journal_filtered({"post_message"}),
              (LINES{"post_message(error, ECO: Node r1 is not placed.)", "post_message(error, ECO: Node s2 is not placed.)"}));
    // An unplaced cell ends the check before the host's netlist and LUT RAM checks are started.
    EXPECT_TRUE(HOST::journal_filtered({"FSAC_NETLIST_CHECK_OP::netlist_is_ok"}).empty());
    EXPECT_TRUE(HOST::journal_filtered({"FITCC_CHECK_LUTRAM_LEGALITY_OP::check"}).empty());
    // Placed again, the host's checks run and pass.
    for (const char* name : {"r1", "s2"}) put(atom(name), atom("l"), std::string(name) == "r1" ? 7 : 10);
    HOST::journal_clear();
    EXPECT_EQ(eco({"check_netlist"}), TCL_OK) << result();
    EXPECT_EQ(HOST::journal_filtered({"FSAC_NETLIST_CHECK_OP::netlist_is_ok"}).size(), 1u);
}

// Only registers and logic cells must be placed: an unplaced RAM passes.
TEST_F(EcoMode, AnUnplacedRamDoesNotStopTheNetlistCheck)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_GORSEL, cells_and_ram, false));
    CDB_ATOM_NODE* mem = atom("mem");
    // Guards the premise: if mem were not taken for a RAM, the pass below would say nothing about
    // the rule.
    ASSERT_TRUE(mem->is_ram());
    CDB_ATOM_MUTATOR::set_location(mem, mem->get_location_element(), VCM::UNPLACED);
    EXPECT_EQ(eco({"check_netlist"}), TCL_OK) << result();
    EXPECT_EQ(result(), "1");
    EXPECT_TRUE(HOST::journal_filtered({"post_message"}).empty());
    EXPECT_EQ(HOST::journal_filtered({"FSAC_NETLIST_CHECK_OP::netlist_is_ok"}).size(), 1u);
    // A logic cell unplaced beside it is reported alone.
    CDB_ATOM_MUTATOR::set_location(atom("l"), atom("l")->get_location_element(), VCM::UNPLACED);
    HOST::journal_clear();
    EXPECT_EQ(eco({"check_netlist"}), TCL_ERROR);
    // mem is still unplaced at this point, and the message list names l without it.
    EXPECT_EQ(HOST::journal_filtered({"post_message"}), (LINES{"post_message(error, ECO: Node l is not placed.)"}));
}

TEST_F(EcoMode, TheNetlistCheckRefusesARegisterWithoutAClock)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_GORSEL, T_ENV::small_design, false));
    // r keeps its place and loses just its clock, so the failure comes from the missing connection
    // and not from the test for unplaced cells.
    TESK_ECO_VCM_IMPL::get()->disconnect_iterm(atom("r")->get_input_term_by_type(DB_IPORT_CLK), true);
    EXPECT_EQ(eco({"check_netlist_and_placement"}), TCL_ERROR);
    EXPECT_NE(captured("Netlist legality: register r has no clock"), nullptr);
    EXPECT_TRUE(HOST::journal_filtered({"LALE_ENGINE::check"}).empty()) << "no placement test after a failed netlist";
}

TEST_F(EcoMode, IllegalLogicElementsShareOneErrorWithEveryNode)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_GORSEL, six_cells, false));
    make_two_illegal_elements();
    fresh_messages();
    EXPECT_EQ(eco({"check_placement"}), TCL_ERROR);
    const HOST::CAPTURED_MESSAGE* m =
        captured("The following nodes are in an invalid ALM configuration after applying ECO modifications:");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, MSG_POST_TYPE_ERROR);
    LINES nodes;
    for (const HOST::CAPTURED_MESSAGE& s : m->sub_messages) nodes.push_back(s.text);
    // The two halves are sorted separately. The order of the elements, l's before m's, is thereby
    // part of the expectation, while the order of the three nodes within an element is left open.
    std::sort(nodes.begin(), nodes.begin() + 3);
    std::sort(nodes.begin() + 3, nodes.end());
    EXPECT_EQ(nodes, (LINES{"Node l", "Node r1", "Node s1", "Node m", "Node r2", "Node s2"}));
    std::string summary;
    // The last debug line beginning with "Found " wins. The check after it compares 15 characters,
    // up to the word illegal, and leaves the rest of the line free.
    for (const HOST::CAPTURED_DEBUG_LINE& d : HOST::msg_debug_lines())
        if (d.text.compare(0, 6, "Found ") == 0) summary = d.text;
    EXPECT_EQ(summary.compare(0, 15, "Found 2 illegal"), 0) << summary;
}

TEST_F(EcoMode, FamiliesWithoutTheElementRuleSkipThePlacementTest)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_VINTREL, T_ENV::small_design, false));
    // A skipped test answers just as a passed one does, with TCL_OK and 1. The debug line and the
    // absence of an engine call are what tell the two apart.
    EXPECT_EQ(eco({"check_placement"}), TCL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_TRUE(TEST::debug_has("check_placement: no logic-element test on family 15"));
    EXPECT_TRUE(HOST::journal_filtered({"LALE_ENGINE::check"}).empty());
}

// ---- the driver's rows ------------------------------------------------------------------

TEST_F(EcoMode, WithoutADesignTheModeWordsAnswerWithoutTheDispatcher)
{
    EXPECT_EQ(eco({"check_design_loaded"}), TCL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_TRUE(TEST::debug_has("check_design_loaded: 0"));
    // With no design the words differ in their answer: check_design_loaded fails with 0, whereas a
    // netlist check with nothing to look at passes with 1.
    EXPECT_EQ(eco({"check_netlist"}), TCL_OK) << "nothing to check";
    EXPECT_EQ(result(), "1");
    for (const char* word : {"dump_routing", "debug_dump"}) {
        EXPECT_EQ(eco({word, m_out + "/x"}), TCL_ERROR);
        EXPECT_EQ(result(), std::string("eco ") + word + ": no design is loaded");
    }
    for (const char* word : {"unload_design", "unload_design", "write_report"}) EXPECT_EQ(eco({word}), TCL_OK);
    // init_design answers 1 without a design being loaded, which is why loaded() is asked right
    // after it.
    EXPECT_EQ(eco({"init_design"}), TCL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_FALSE(loaded());
    EXPECT_EQ(eco({"move_node", "r", "unplaced"}), TCL_ERROR);
    EXPECT_FALSE(TESK_ECO_VCM_IMPL::exists()) << "the dispatcher is not called";
    EXPECT_EQ(eco({"set_ini_on", "tesk_eco_mode_test_flag"}), TCL_OK);
    // The default is false, so the flag reads as on because the command set it, even though no
    // design was there.
    EXPECT_TRUE(cfg_is_on("tesk_eco_mode_test_flag", false));
}

TEST_F(EcoMode, AFailedLegacyWordIsWarnedOthersAreNot)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_GORSEL, T_ENV::small_design, false));
    // Both words fail in the same way, with status TCL_OK, result 0 and a debug line. The longer
    // one also posts a message that a user sees; the bare prefix does not.
    for (const char* word : {"__legacy_make_connection", "__legacy"}) {
        SCOPED_TRACE(word);
        fresh_messages();
        EXPECT_EQ(eco({word, "a"}), TCL_OK);
        EXPECT_EQ(result(), "0");
        EXPECT_EQ(captured(std::string("ECO command failed: ") + word) != nullptr,
                  std::string(word) == "__legacy_make_connection");
        EXPECT_TRUE(TEST::debug_has(std::string("ECO command failed: ") + word));
    }
}

TEST_F(EcoMode, DumpsGoToTheNamedFiles)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed"));
    const std::string base = m_out + "/x";
    // dump_routing writes to exactly the name it is given, while debug_dump treats the name as a
    // stem and adds .netlist and .rt.
    EXPECT_EQ(eco({"dump_routing", base}), TCL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_TRUE(std::filesystem::exists(base));
    EXPECT_EQ(eco({"debug_dump", base}), TCL_OK);
    EXPECT_TRUE(std::filesystem::exists(base + ".netlist"));
    EXPECT_TRUE(std::filesystem::exists(base + ".rt"));
}

TEST_F(EcoMode, TheRecompileFlowFallsBackWhereItCannotRun)
{
    // Switched off.
    cfg_set_off("fit_try_micro_vr_flow");
    // Falling back is not an error: the status stays TCL_OK, and the result 0 says that the flow
    // did not run. This first request is made with no environment at all, so the setting is what
    // decides it.
    EXPECT_EQ(eco({"vell_recompile_fitter_flow"}), TCL_OK);
    EXPECT_EQ(result(), "0");
    EXPECT_TRUE(TEST::debug_has("ECO VR disabled by INI - running legacy VR flow..."));
    EXPECT_EQ(eco({"tried_vell_recompile_fitter_flow"}), TCL_OK);
    EXPECT_EQ(result(), "0");
    cfg_set_on("fit_try_micro_vr_flow");
    // A project of family 15 with no design in ECO mode.
    m_env.reset(new T_ENV(T_ENV::small_part(DEV_FAMILY_VINTREL), T_ENV::small_design,
                          {{"", "DEVICE_FAMILY", "vintrel"}}));
    HOST::journal_clear();
    EXPECT_EQ(eco({"vell_recompile_fitter_flow"}), TCL_OK);
    EXPECT_EQ(result(), "0");
    EXPECT_TRUE(TEST::debug_has("ECO VR not supported for family 15 - running legacy VR flow..."));
    // The family is refused before a netlist is created, so nothing has to be undone for the
    // fallback.
    EXPECT_TRUE(HOST::journal_filtered({"ktcl_tcl_eval"}).empty());
}

// A project of a supported family with no design in ECO mode: the flow
// creates the final netlist, loads it and hands the word on.
TEST_F(EcoMode, TheRecompileFlowLoadsTheDesignItself)
{
    cfg_set_on("fit_try_micro_vr_flow");
    m_env.reset(new T_ENV(T_ENV::small_part(DEV_FAMILY_GORSEL), T_ENV::small_design,
                          {{"", "DEVICE_FAMILY", "gorsel"}}));
    ASSERT_FALSE(loaded());
    HOST::journal_clear();
    EXPECT_EQ(eco({"vell_recompile_fitter_flow"}), TCL_OK) << result();
    const LINES lines = HOST::journal_filtered({"ktcl_tcl_eval", "frpt_create_split_fit_message_report"});
    // Must be fatal, because the next statement steps three entries into the list. Lines beyond
    // the third belong to the rest of the flow and are not compared.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(LINES(lines.begin(), lines.begin() + 3),
              (LINES{"frpt_create_split_fit_message_report(plan)",
                     "ktcl_tcl_eval(create_fitter_netlist -stage finalize -snapshot final, false)",
                     "ktcl_tcl_eval(eco load_design, false)"}));
    EXPECT_TRUE(loaded()) << "the design stays in ECO mode";
    EXPECT_EQ(eco({"tried_vell_recompile_fitter_flow"}), TCL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_FALSE(TEST::debug_has("ECO: Failed to load design for vell_recompile_fitter_flow"));
    // Loaded already, the next request does not load again.
    HOST::journal_clear();
    EXPECT_EQ(eco({"vell_recompile_fitter_flow"}), TCL_OK) << result();
    // The split message report was the first step of loading above, so its absence shows that the
    // design already in ECO mode is used as it is.
    EXPECT_TRUE(HOST::journal_filtered({"frpt_create_split_fit_message_report"}).empty());
    // After the request that loaded the design itself the answer was 1; after this one, which
    // found it loaded, it is 0.
    EXPECT_EQ(eco({"tried_vell_recompile_fitter_flow"}), TCL_OK);
    EXPECT_EQ(result(), "0");
}

TEST_F(EcoMode, TheTapFlowWithoutTapsAnswersOne)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted("routed", DEV_FAMILY_GORSEL, T_ENV::small_design, false));
    EXPECT_EQ(eco({"vistrel_fitter_flow"}), TCL_OK);
    EXPECT_EQ(result(), "1");
    // With no taps to work on, the flow answers 1 without evaluating a single host line.
    EXPECT_TRUE(HOST::journal_filtered({"ktcl_tcl_eval"}).empty());
}

} // namespace

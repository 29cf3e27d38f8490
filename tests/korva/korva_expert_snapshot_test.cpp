// Intermediate snapshots: the once-per-process decision and its one
// message, and the timing-netlist write it gates, read from the host
// journal and the output folder.
//
// The decision is cached for the life of the process, so every test here
// must run in a process of its own, as ctest runs them
// (gtest_discover_tests). The decision rows answer differently, so a
// cache shared between two rows fails the later one.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"
// The message table has a constructor named FAIL.
#undef FAIL

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "amm_atom_mod_utility.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_enums.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "h/korva_finalize_parasitics.h"
#include "h/korva_main.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "tdc_taint_manager.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// Number that singles out the decision message among all captured ones; the tests then compare its
// full text.
const uint32_t ID_INTERMEDIATE_FIT_SNAPSHOT = 20273;

// The decision is made once per process: a second test in the same
// process would read the first one's answer.
void expect_fresh_process()
{
    // The count lives as long as the process, not the fixture. The first test reads 0 and passes;
    // a second one reads 1 and gets a non-fatal failure, so it still runs but is marked as failed.
    static int s_tests_in_process = 0;
    if (s_tests_in_process++ > 0)
        ADD_FAILURE() << "the snapshot decision is cached per process: run each test in its own process (ctest)";
}

// Keeps the order of capture and yields an empty list when the message was never sent, so one
// comparison with an expected list checks both the text and how often it was told.
LINES snapshot_messages()
{
    LINES out;
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
        if (m.id == ID_INTERMEDIATE_FIT_SNAPSHOT) out.push_back(m.text);
    return out;
}

// Common ground of the decision and write tests. SetUp builds no environment: a test, or a derived
// SetUp, calls make() first, since family and assignments differ from case to case.
class KorvaSnapshot : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        expect_fresh_process();
    }

    // Undoes make() in reverse: the expert was created from pointers into m_env, so it goes before
    // the environment does. The base class is torn down last, mirroring SetUp.
    void TearDown() override
    {
        // A test that stops before make() has no expert to destroy.
        if (KORVA_EXPERT::exists()) KORVA_EXPERT::destroy();
        m_env.reset();
        HOST::tdb_manager().reset();
        // This flag is static and a write case may have set it, so it has to be put back by hand.
        KORVA_FINALIZE_PARASITICS::has_written_out_tdb = false;
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    // Assignments go in when the environment is constructed, so they must be complete before this
    // call; settings and injected faults are applied afterwards. The final reset and clear give
    // the test an empty timing-netlist manager and no records left from the setup itself.
    void make(DEV_FAMILY_ENUM family, std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {})
    {
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(family), T_ENV::small_design, std::move(assignments));
        KORVA_EXPERT::create(m_env->cmp(), m_env->env());
        HOST::tdb_manager().reset();
        KORVA_TEST::clear_records();
    }

    // The whole line travels as one argument after the program name: "design.json --route" is a
    // single argv entry, not two. For an empty line the count is 1, so the second entry is not
    // passed on.
    static void set_command_line(const std::string& line)
    {
        const char* argv[] = {"orvane_fit", line.c_str()};
        HOST::gen_set_command_line(line.empty() ? 1 : 2, argv);
    }

    // The stage is stored as text on the design, so the enum is converted to its name first.
    static void set_snapshot(YHD_SNAPSHOT::ENUM snapshot)
    {
        YHD_ROOT::get()->get_design("")->set_snapshot_name(YHD_SNAPSHOT_ENUM(snapshot).to_str());
    }

    // Null until make() runs. It owns the environment from which the expert was created.
    std::unique_ptr<T_ENV> m_env;
};

// ---------------------------------------------------------------------------
// The decision: its ordered rules, the message and the stage flags.

struct DECISION_CASE {
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char* label;
    LINES assignments; // project-wide, "NAME=VALUE"
    // Initial state of the internal setting; the test flips it after the first call to show that
    // the answer no longer depends on it.
    bool force_setting;
    bool recompile_flow;
    const char* command_line;
    bool commit;
    // Compared word for word with the reason handed back, and also pasted into the expected
    // message.
    const char* reason;
    // False only in the rows where a single-stage run leaves snapshots uncommitted; the decision
    // and its reason are checked there all the same.
    bool message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in place of the
// raw bytes of the struct.
void PrintTo(const DECISION_CASE& c, std::ostream* os) { *os << c.label; }

// The reasons stand in order of precedence, strongest first. Rows that switch on several
// conditions prove the order: with formal verification, the recompile flow and the internal
// setting all on, FORMAL is the answer.
const char* const LEAPFOLD = "Plexa-Retimer Leap Fold analysis is being enabled";
const char* const FORMAL = "Formal Verification support is being enabled";
const char* const RECOMPILE = "Vell Recompile is being enabled";
const char* const INI = "it is enabled by internal ini";
const char* const ENABLED = "ENABLE_INTERMEDIATE_SNAPSHOTS YSF assignment is enabled";
// Also the answer when the assignment is absent altogether, as in the "Nothing" row.
const char* const DISABLED = "ENABLE_INTERMEDIATE_SNAPSHOTS YSF assignment is disabled";

// Rows with one condition show that a rule works; rows with two or more show which rule wins.
// "InternalIni" has both the setting and the assignment on and expects INI, so swapping those two
// rules would fail it.
const std::vector<DECISION_CASE>& decision_cases()
{
    static const std::vector<DECISION_CASE> cases = {
        {"Leapfold", {"PLEXA_RETIMER_LEAPFOLD_ANALYSIS=ON"}, false, false, "", true, LEAPFOLD, true},
        {"LeapfoldBeforeSnapshots",
         {"ENABLE_INTERMEDIATE_SNAPSHOTS=ON", "PLEXA_RETIMER_LEAPFOLD_ANALYSIS=ON"}, false, false, "", true, LEAPFOLD,
         true},
        {"LeapfoldBeforeFormal", {"ENABLE_FORMAL_VERIFICATION=ON", "PLEXA_RETIMER_LEAPFOLD_ANALYSIS=ON"}, false, false,
         "", true, LEAPFOLD, true},
        {"FormalWithLeapfoldOff", {"PLEXA_RETIMER_LEAPFOLD_ANALYSIS=OFF", "ENABLE_FORMAL_VERIFICATION=ON"}, false,
         false, "", true, FORMAL, true},
        {"FormalBeforeRecompile", {"ENABLE_FORMAL_VERIFICATION=ON"}, true, true, "", true, FORMAL, true},
        {"Recompile", {"ENABLE_INTERMEDIATE_SNAPSHOTS=ON"}, true, true, "", true, RECOMPILE, true},
        {"InternalIni", {"ENABLE_INTERMEDIATE_SNAPSHOTS=ON"}, true, false, "", true, INI, true},
        {"Assignment", {"ENABLE_INTERMEDIATE_SNAPSHOTS=ON"}, false, false, "", true, ENABLED, true},
        {"AssignmentOff", {"ENABLE_INTERMEDIATE_SNAPSHOTS=OFF"}, false, false, "", false, DISABLED, true},
        {"Nothing", {}, false, false, "design.json --out out", false, DISABLED, true},
        // A single-stage run is not told that snapshots stay uncommitted...
        {"SingleStageRoute", {}, false, false, "design.json --route", false, DISABLED, false},
        {"SingleStageLeapfold", {}, false, false, "design.json --leapfold", false, DISABLED, false},
        // ...but is told when they are committed.
        {"SingleStageCommitted", {"ENABLE_INTERMEDIATE_SNAPSHOTS=ON"}, false, false, "design.json --plan", true,
         ENABLED, true},
    };
    return cases;
}

// Each table row becomes a test of its own, which lets ctest give every row the fresh process that
// the cached decision needs.
class KorvaSnapshotDecision : public KorvaSnapshot, public ::testing::WithParamInterface<DECISION_CASE> {};

TEST_P(KorvaSnapshotDecision, FirstRuleThatAppliesWinsAndIsToldOnce)
{
    const DECISION_CASE& c = GetParam();
    std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
    for (const std::string& a : c.assignments) {
        // Splits at the first '=', so "A=B=C" gives the name "A" and the value "B=C". An entry
        // without '=' would end up whole in both name and value, so each row must contain one.
        const size_t eq = a.find('=');
        assignments.push_back({"", a.substr(0, eq), a.substr(eq + 1)});
    }
    make(DEV_FAMILY_VINTREL, assignments);
    if (c.force_setting) cfg_set_on("fit2_force_intermediate_snapshot_write");
    // The injection flips the answer of this query, which stands in for a real recompile flow.
    if (c.recompile_flow) HOST::fault_inject("VELL_RECOMPILE_OP::is_user_vell_recompile_flow");
    set_command_line(c.command_line);

    // Starts with a text no rule uses, so a call that leaves the string untouched is caught.
    std::string reason = "unset";
    EXPECT_EQ(korva_write_intermediate_snapshot(&reason), c.commit);
    EXPECT_EQ(reason, c.reason);

    // Fixed for the process: a changed setting and another call give the
    // same answer, with or without a reason string, and no second message.
    if (c.force_setting) cfg_set_off("fit2_force_intermediate_snapshot_write");
    else cfg_set_on("fit2_force_intermediate_snapshot_write");
    EXPECT_EQ(korva_write_intermediate_snapshot(nullptr), c.commit);
    // A fresh string: the cached path has to fill in the reason too, not just return the cached
    // flag.
    std::string again;
    EXPECT_EQ(korva_write_intermediate_snapshot(&again), c.commit);
    EXPECT_EQ(again, c.reason);

    // Read after all three calls, so an extra message from a later one would fail here. For
    // "AssignmentOff" the text is "Intermediate fitter snapshots will not be committed because
    // ENABLE_INTERMEDIATE_SNAPSHOTS YSF assignment is disabled during compilation."
    LINES expected;
    if (c.message)
        expected.push_back(std::string("Intermediate fitter snapshots will ") +
                           (c.commit ? "be committed" : "not be committed") + " because " + c.reason +
                           " during compilation.");
    EXPECT_EQ(snapshot_messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, KorvaSnapshotDecision, ::testing::ValuesIn(decision_cases()),
                         [](const ::testing::TestParamInfo<DECISION_CASE>& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------------------
// The exits of the timing-netlist write.

const LINES WRITE_CALLS = {
    "TDB_MANAGER::delete_tdb_netlist_from_disk",
    "TDB_MANAGER::rebuild_tdb_netlist",
    "TDC_ATOM_NETLIST_TAINT_MANAGER::clear_tainted_atom_ids",
    "TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_tdc_reflects_atom_netlist_exactly",
    "FITCC_ENV::write_out_tdb_netlist",
    "TDB_MANAGER::build_tdb_netlist",
    "TDB_MANAGER::write_tdb_netlist_to_disk",
};

// Entries here carry the arguments, while WRITE_CALLS holds bare names used as a filter. The order
// matters: write out, build, then save to disk. The "TepiDevice" row passes false to the first
// call and so spells out its own list.
const LINES WRITE = {"FITCC_ENV::write_out_tdb_netlist(true)", "TDB_MANAGER::build_tdb_netlist()",
                     "TDB_MANAGER::write_tdb_netlist_to_disk()"};
// The early-access flow accepts the changed atoms first.
const LINES EA_WRITE = {"TDC_ATOM_NETLIST_TAINT_MANAGER::clear_tainted_atom_ids()",
                        "TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_tdc_reflects_atom_netlist_exactly()",
                        "FITCC_ENV::write_out_tdb_netlist(true)", "TDB_MANAGER::build_tdb_netlist()",
                        "TDB_MANAGER::write_tdb_netlist_to_disk()"};

struct WRITE_CASE {
    const char* label;
    DEV_FAMILY_ENUM family;
    YHD_SNAPSHOT::ENUM snapshot;
    // Brought about through the internal force setting, not through an assignment; left off, the
    // decision falls to "not committed".
    bool committed;
    // Second argument of the call under test; it asks for the write even when snapshots are not
    // committed.
    bool force;
    LINES settings;  // "name=value"
    LINES injected;  // flipped queries and failed operations
    // Preset of the static flag that says parasitic repair already wrote the netlist. It
    // suppresses the write at the FINAL stage, but not at PLACED.
    bool parasitics_wrote;
    LINES expected;
    // Skipping the write counts as success, so this is false only where the writer itself fails.
    bool result;
    // Kept apart from result, because a skipped write returns true and yet leaves no file.
    bool on_disk;
};

void PrintTo(const WRITE_CASE& c, std::ostream* os) { *os << c.label; }

const char* const EMULATE = "CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled";
const char* const DEBUG_FLOW = "CUT_DEV_TEPI_UTIL::is_plexa_retimer_debugging_flow_enabled";

// An empty expected list means the function left before any of the watched calls. "WriterFails"
// stops after its first call: nothing is built or saved and the result is false.
// "FinalForcedWithStaReports" deletes the old netlist and writes none, whereas the same row with
// committed snapshots does the full write.
const std::vector<WRITE_CASE>& write_cases()
{
    using S = YHD_SNAPSHOT;
    const DEV_FAMILY_ENUM V = DEV_FAMILY_VINTREL;
    static const std::vector<WRITE_CASE> cases = {
        {"Committed", V, S::PLACED, true, false, {}, {}, false, WRITE, true, true},
        {"ForcedWithoutCommit", V, S::PLACED, false, true, {}, {}, false, WRITE, true, true},
        {"NeitherCommittedNorForced", V, S::PLACED, false, false, {}, {}, false, {}, true, false},
        {"FinalAfterParasiticRepairWrote", V, S::FINAL, true, true, {}, {}, true, {}, true, false},
        {"PlacedAfterParasiticRepairWrote", V, S::PLACED, true, false, {}, {}, true, WRITE, true, true},
        {"RetimedUnderLeapfoldEmulation", V, S::RETIMED, true, true, {}, {EMULATE}, false, {}, true, false},
        {"FinalUnderLeapfoldEmulation", V, S::FINAL, true, true, {}, {EMULATE}, false, {}, true, false},
        {"RoutedUnderLeapfoldEmulation", V, S::ROUTED, true, false, {}, {EMULATE}, false, WRITE, true, true},
        {"FinalForcedWithStaReports", V, S::FINAL, false, true, {"korva_finalize_create_sta_reports=on"}, {}, false,
         {"TDB_MANAGER::delete_tdb_netlist_from_disk()"}, true, false},
        {"FinalForcedWithoutStaReports", V, S::FINAL, false, true, {}, {}, false, WRITE, true, true},
        {"FinalCommittedWithStaReports", V, S::FINAL, true, true, {"korva_finalize_create_sta_reports=on"}, {}, false,
         WRITE, true, true},
        {"LeapfoldWithoutDiskWrite", V, S::LEAPFOLD, true, true, {}, {}, false, {}, true, false},
        {"LeapfoldWithDiskWrite", V, S::LEAPFOLD, true, false, {"leapfold_write_tdb_netlist_to_disk=on"}, {}, false,
         EA_WRITE, true, true},
        {"LeapfoldWithoutForcedEarlyAccess", V, S::LEAPFOLD, true, false,
         {"leapfold_write_tdb_netlist_to_disk=on", "fit_lpd_force_ea_flow=off"}, {DEBUG_FLOW}, false, WRITE, true,
         true},
        {"RetimedInRetimerDebugging", V, S::RETIMED, true, false, {}, {DEBUG_FLOW}, false, EA_WRITE, true, true},
        {"RoutedInRetimerDebugging", V, S::ROUTED, true, false, {}, {DEBUG_FLOW}, false, WRITE, true, true},
        {"TepiDevice", DEV_FAMILY_GORSEL, S::PLACED, true, false, {}, {}, false,
         {"FITCC_ENV::write_out_tdb_netlist(false)", "TDB_MANAGER::build_tdb_netlist()",
          "TDB_MANAGER::write_tdb_netlist_to_disk()"},
         true, true},
        {"WriterFails", V, S::PLACED, true, false, {}, {"FITCC_ENV::write_out_tdb_netlist"}, false,
         {"FITCC_ENV::write_out_tdb_netlist(true)"}, false, false},
    };
    return cases;
}

class KorvaTimingNetlistWrite : public KorvaSnapshot, public ::testing::WithParamInterface<WRITE_CASE> {};

TEST_P(KorvaTimingNetlistWrite, ExitsWhereTheSnapshotAndSettingsSay)
{
    const WRITE_CASE& c = GetParam();
    make(c.family);
    // Must come before the call under test, because the first decision in the process is the one
    // that stays.
    if (c.committed) cfg_set_on("fit2_force_intermediate_snapshot_write");
    // A setting that cannot be applied ends the test at once; otherwise the row would run with
    // defaults and could pass for the wrong reason.
    for (const std::string& s : c.settings) ASSERT_TRUE(HOST::cfg_set_from_text(s, nullptr)) << s;
    for (const std::string& name : c.injected) HOST::fault_inject(name);
    KORVA_FINALIZE_PARASITICS::has_written_out_tdb = c.parasitics_wrote;
    set_snapshot(c.snapshot);
    // A timing netlist from an earlier run, which only the delete exit removes.
    const std::string path = HOST::tdb_manager().get_tdb_netlist_file_path();
    // The label is wrapped in a std::string because comparing two char pointers would compare
    // addresses, not text. Renaming the row means changing this line too, or the old file is no
    // longer planted and the row passes without proving the removal.
    if (c.label == std::string("FinalForcedWithStaReports")) {
        // An output stream does not create missing folders, so the parent is made first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the write is called.
        std::ofstream(path) << "tdbx 1\nend\n";
    }
    // Drops calls journalled during the setup, so that the comparison sees only those made by the
    // write.
    HOST::journal_clear();

    EXPECT_EQ(korva_write_out_tdb_netlist(true, c.force), c.result);
    EXPECT_EQ(HOST::journal_filtered(WRITE_CALLS), c.expected);
    EXPECT_EQ(std::filesystem::exists(path), c.on_disk);
}

INSTANTIATE_TEST_SUITE_P(Exits, KorvaTimingNetlistWrite, ::testing::ValuesIn(write_cases()),
                         [](const ::testing::TestParamInfo<WRITE_CASE>& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------------------
// The early-access flow keeps tainted edits without a U2B2 rebuild, but the
// timing netlist it writes and declares exact reflects them.

class KorvaEarlyAccessWrite : public KorvaSnapshot {
protected:
    // Both settings are needed to reach the early-access write: one commits the snapshot, and
    // without the other the LEAPFOLD stage returns before writing anything.
    void SetUp() override
    {
        KorvaSnapshot::SetUp();
        make(DEV_FAMILY_VINTREL);
        cfg_set_on("fit2_force_intermediate_snapshot_write");
        cfg_set_on("leapfold_write_tdb_netlist_to_disk");
        set_snapshot(YHD_SNAPSHOT::LEAPFOLD);
    }

    // A new cell "extra" on the LUT's output, told to the environment and
    // tainted; answers its id.
    uint32_t add_tainted_cell()
    {
        FITCC_ENV* env = m_env->env();
        // The caller owns the utility, which is released when this function returns; the cell is
        // used afterwards through its id.
        std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(env->create_atom_mod_utility_for_algorithm(0, nullptr));
        CDB_ATOM_LCELL_COMB* extra = amu->create_comb_cell("extra", CDB_LUTMASK::buffer());
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns an id.
        EXPECT_TRUE(amu->connect(T_ENV::atom("l")->get_output_term_by_type(DB_OPORT_COMBOUT),
                                 extra->get_input_term_by_type(DB_IPORT_DATAA)));
        // The environment and the taint manager are told separately; the tainted ids checked later
        // are those of the taint manager.
        env->indicate_that_atom_netlist_is_modified(extra->get_id(), false, false);
        tdc_get_atom_netlist_taint_manager()->indicate_that_atom_netlist_is_modified(extra->get_id());
        return extra->get_id();
    }

    // Looks only at the netlist in memory, never at the file. With no netlist loaded the loop does
    // not run and the answer is false; empty node slots are skipped.
    static bool timing_netlist_has_atom(uint32_t atom_id)
    {
        const TDB_NETLIST* nl = HOST::tdb_manager().get_tdb_netlist();
        for (int32_t n = 0; nl && n < nl->get_node_count(); ++n)
            if (nl->get_node(n) && nl->get_node(n)->get_atom_id() == atom_id) return true;
        return false;
    }
};

TEST_F(KorvaEarlyAccessWrite, RebuildsAStaleTimingNetlistBeforeDeclaringItExact)
{
    // The timing netlist in memory predates the new cell.
    ASSERT_TRUE(m_env->env()->write_out_tdb_netlist(true));
    // Has to follow the write above: a cell added earlier would already be in the timing netlist,
    // and nothing would be stale.
    const uint32_t extra = add_tainted_cell();
    tdc_get_atom_netlist_taint_manager()->indicate_that_atom_netlist_is_modified(99999); // no such atom
    // Guards the premise: if the cell were already present, the check after the write would prove
    // nothing.
    ASSERT_FALSE(timing_netlist_has_atom(extra));
    HOST::journal_clear();

    EXPECT_TRUE(korva_write_out_tdb_netlist(true, false));

    // The rebuild must come first, or the netlist would be declared exact while the new cell is
    // still missing. Clear and declare then appear twice, once right after the rebuild and once in
    // the sequence also seen in EA_WRITE. No build call follows, because a netlist is already in
    // memory.
    EXPECT_EQ(HOST::journal_filtered(WRITE_CALLS),
              (LINES{"TDB_MANAGER::rebuild_tdb_netlist()", "TDC_ATOM_NETLIST_TAINT_MANAGER::clear_tainted_atom_ids()",
                     "TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_tdc_reflects_atom_netlist_exactly()",
                     "TDC_ATOM_NETLIST_TAINT_MANAGER::clear_tainted_atom_ids()",
                     "TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_tdc_reflects_atom_netlist_exactly()",
                     "FITCC_ENV::write_out_tdb_netlist(true)", "TDB_MANAGER::write_tdb_netlist_to_disk()"}));
    EXPECT_TRUE(timing_netlist_has_atom(extra));
    const LINES debug = debug_texts();
    EXPECT_TRUE(has_line(debug, "Ignoring taints for EA flow since we don't want to rebuild U2B2/DAT/TDB!"));
    EXPECT_TRUE(has_line(debug, "Atom " + std::to_string(extra) + " was tainted: extra"));
    // An id that matches no atom is still listed, under the name "unknown", and does not stop the
    // write.
    EXPECT_TRUE(has_line(debug, "Atom 99999 was tainted: unknown"));
    // No U2B2 rebuild.
    EXPECT_TRUE(HOST::journal_filtered({"FITCC_ENV::run_u2b2", "FITCC_ENV::run_u2b2_prefit"}).empty());
    const TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    // Both ids are gone, including the one without an atom.
    EXPECT_EQ(taints->get_num_tainted_atom_ids(), 0u);
    EXPECT_TRUE(taints->tdc_reflects_atom_netlist_exactly());
}

TEST_F(KorvaEarlyAccessWrite, ListsTaintedAtomsUpToTheDebugLimitAndClearsThemAll)
{
    // A limit of 0 still lets one line through, so the three atoms tainted below give one "was
    // tainted" line.
    cfg_set_int_value("fitcc_kd_taint_debug", 0);
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    for (const char* n : {"l", "r", "q"}) taints->indicate_that_atom_netlist_is_modified(T_ENV::atom(n)->get_id());
    HOST::journal_clear();

    EXPECT_TRUE(korva_write_out_tdb_netlist(true, false));

    const LINES debug = debug_texts();
    // Counts by the fixed middle part of the line, so the test does not depend on which of the
    // three atoms is listed.
    EXPECT_EQ(std::count_if(debug.begin(), debug.end(),
                            [](const std::string& l) { return l.find(" was tainted: ") != std::string::npos; }),
              1);
    // The limit cuts only the listing: the two atoms that were not printed are cleared as well.
    EXPECT_EQ(taints->get_num_tainted_atom_ids(), 0u);
    // Nothing was in memory: the netlist is built fresh, no rebuild needed.
    EXPECT_EQ(HOST::journal_filtered(WRITE_CALLS), EA_WRITE);
}

} // namespace

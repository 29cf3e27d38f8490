// The retime and leapfold stages on a small design: the guards by device
// and snapshot, the timing-netlist reuse-or-rebuild decision (memory, disk,
// partition state, settings) and the tail after the retimer, read from the
// host's call journal, with fault injection; the leapfold view write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "cfg/cfg_host.h"
#include "cmp_facade.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen_sys.h"
#include "gen/host_journal.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "support/test_support.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "trz_facade.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// Sets the name on the design object itself, and that name is what the retime stage branches on.
// Call it after a STAGE exists: the constructor sets "retimed" and would overwrite an earlier
// choice.
void set_snapshot(const char* name) { YHD_ROOT::get()->get_design("")->set_snapshot_name(name); }

// A small design on a part of the family with the engine and the expert.
class STAGE {
public:
    // The comma expression resets the configuration before the part is created, since its second
    // operand is what initialises m_t. Settings for a test therefore have to be applied after
    // construction; a set() placed before the STAGE would be wiped.
    explicit STAGE(DEV_FAMILY_ENUM family, const T_ENV::BUILD& build = T_ENV::small_design)
        : m_t((HOST::cfg_reset(), T_ENV::small_part(family)), build)
    {
        // The facade is handed over as a raw pointer, and the destructor deletes whatever
        // get_trz_facade returns, so this new is paired with that delete.
        FMAIN_ENV::set_trz20k_facade(new TRZ_FACADE);
        // Earlier stages leave the output folder; the timing netlist goes there.
        std::filesystem::create_directories(gen_get_project_output_directory());
        m_expert = KORVA_EXPERT::create(m_t.cmp(), m_t.env());
        set_snapshot("retimed");
        // Drops whatever construction journalled, so a test that does not clear the journal again
        // sees the calls of the stage alone.
        HOST::journal_clear();
    }
    ~STAGE()
    {
        // The body runs before the members are destroyed, so the expert goes while the environment
        // it was created from still exists. Resetting the manager keeps the timing netlist of one
        // STAGE out of the next, which the "nothing anywhere" case depends on.
        KORVA_EXPERT::destroy();
        delete FMAIN_ENV::get_trz_facade();
        HOST::tdb_manager().reset();
    }
    KORVA_EXPERT* x() const { return m_expert; }
    FITCC_ENV* env() const { return m_t.env(); }

private:
    T_ENV m_t;
    KORVA_EXPERT* m_expert = nullptr;
};

int count_prefix(const LINES& lines, const std::string& prefix)
{
    // Searching backwards from position 0 can match at the start of the line alone, so a prefix
    // pins the call name and its leading arguments and leaves the rest free.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// The timing-utility request of the timing-netlist step (models listed).
std::string retimer_request(int type)
{
    // The string stops at the opening bracket so the listed models are not compared. It also keeps
    // the two kinds of type 0 request apart: retimer_request(0) ends in "(0, 3, [", while the
    // ending rebuild continues "(0, 3, 5, ", so counting one never counts the other.
    return "FITCC_ENV::get_tdc_utility_or_create_if_necessary(" + std::to_string(type) + ", 3, [";
}

// A complete line, unlike the request prefix above: it is matched with all its arguments, so a
// rebuild asked for with a different flag counts as no ending rebuild.
const char* const k_ending_rebuild =
    "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, false, false, null, false, false)";

} // namespace

// Device support, emulation and the switched-off retimer, by snapshot.
TEST(KorvaRetimeGuards, DeviceAndSnapshotDecideMessagesAndResult)
{
    struct CASE {
        DEV_FAMILY_ENUM family;
        const char* snapshot;
        // Host call to fault, or "" for none. On the yes/no and state queries used here a fault
        // makes the call give the other answer rather than an error, which is how an emulated or
        // switched-off retimer is simulated.
        const char* inject;
        // An unsupported device fails the stage, whereas an emulated or switched-off retimer is a
        // success that does no work.
        bool result;
        const char* message; // key suffix expected, or "" for none
    };
    // The same condition gives a different message by snapshot. With the retimer switched off,
    // "leapfold" and "retimed" each have their own key and "final" stays silent; on an unsupported
    // device "final" falls back to the retimer's key.
    const CASE cases[] = {
        {DEV_FAMILY_SELVANECREST, "retimed", "", false, "PLEXA_RETIMER_UNSUPPORTED_DEVICE"},
        {DEV_FAMILY_SELVANECREST, "leapfold", "", false, "PLEXA_LEAPFOLD_UNSUPPORTED_DEVICE"},
        // Failing without a reason is not an option: other snapshots say it too.
        {DEV_FAMILY_SELVANECREST, "final", "", false, "PLEXA_RETIMER_UNSUPPORTED_DEVICE"},
        {DEV_FAMILY_GORSEL, "retimed", "CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled", true,
         "PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_RETIME"},
        {DEV_FAMILY_GORSEL, "leapfold", "CUT_DEV_TEPI_UTIL::get_plexa_retimer_state", true, "KORVA_LEAPFOLD_NOT_ENABLED"},
        {DEV_FAMILY_GORSEL, "retimed", "CUT_DEV_TEPI_UTIL::get_plexa_retimer_state", true,
         "KORVA_PLEXA_RETIMER_NOT_ENABLED"},
        {DEV_FAMILY_GORSEL, "final", "CUT_DEV_TEPI_UTIL::get_plexa_retimer_state", true, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.snapshot) + " " + c.inject + " family " + std::to_string(c.family));
        STAGE s(c.family);
        set_snapshot(c.snapshot);
        // The messages are reset after the STAGE is built, so the count of posted keys below
        // covers retime() alone.
        HOST::msg_reset();
        HOST::msg_initialize();
        HOST::fault_clear();
        if (*c.inject) HOST::fault_inject(c.inject);
        EXPECT_EQ(s.x()->retime(), c.result);
        const std::vector<std::string> keys = posted_keys();
        if (*c.message) {
            // This has to be an ASSERT: keys[0] is read next and would be out of range if nothing
            // was posted.
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_NE(keys[0].find(c.message), std::string::npos) << keys[0];
        } else {
            EXPECT_TRUE(keys.empty());
        }
        // No guard reaches the retimer.
        EXPECT_TRUE(HOST::journal_filtered({"RTM_UTILITY::retime", "TDB_MANAGER::get"}).empty());
        HOST::fault_clear();
    }
}

TEST(KorvaRetimeGuards, SkipSettingAndSkippableRecompileReturnAtOnce)
{
    // The device is chosen to prove the order of the guards. On this family the "retimed" snapshot
    // normally returns false with an unsupported-device message, so true with no message shows
    // that the skip setting is looked at before the device.
    STAGE s(DEV_FAMILY_SELVANECREST);
    set({"flow_skip_retime_stage=on"});
    EXPECT_TRUE(s.x()->retime());
    EXPECT_TRUE(posted_keys().empty());
    EXPECT_TRUE(HOST::journal_filtered({"CUT_DEV_TEPI_UTIL::is_tepi_device", "FDI_TIMING_MODEL::get_timing_model_async"})
                    .empty());
}

// The full stage on a tepi device: the order of the steps that matter.
TEST(KorvaRetimeSequence, TepiDeviceRunsRetimerThenCommitsClocksAndRebuilds)
{
    STAGE s(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(s.x()->retime());
    // The filter keeps the journal's order and drops other calls, so each index below is a
    // position in the stage's sequence. A new step matters here only if its name is added to the
    // list.
    const LINES j = HOST::journal_filtered(
        {"FDI_TIMING_MODEL::get_timing_model_async", "PTI_DEM::shutdown", "TDB_MANAGER::read_tdb_netlist_from_disk",
         "FITCC_TDC_RETIMER_MODE::begin", "FITCC_TDC_RETIMER_MODE::end", "TDB_MANAGER::write_tdb_netlist_to_disk",
         "TRZ_FACADE::unload", "FITCC_TDC_UTILITY::prepare_for_retiming", "RTM_UTILITY::retime",
         "FITCC_ENV::delete_tdc_utility_completely", "LCHIP_TEPI_MANAGER::commit_clock_routing",
         "FITCC_ENV::indicate_that_atom_netlist_is_modified", "FITCC_ENV::get_tdc_utility_or_create_if_necessary"});
    ASSERT_EQ(j.size(), 14u) << ::testing::PrintToString(j);
    // Only the call name is compared, because the arguments depend on the device that is loaded.
    EXPECT_EQ(j[0].rfind("FDI_TIMING_MODEL::get_timing_model_async(", 0), 0u);
    EXPECT_EQ(j[1], "PTI_DEM::shutdown()");
    EXPECT_EQ(j[2], "TDB_MANAGER::read_tdb_netlist_from_disk(true)");
    EXPECT_EQ(j[3], "FITCC_TDC_RETIMER_MODE::begin()");
    // Nothing on disk: the netlist is made for the retimer (request 2)...
    EXPECT_EQ(j[4].rfind(retimer_request(2), 0), 0u) << j[4];
    EXPECT_NE(j[4].find("], false, false, true, true, null, false, false)"), std::string::npos) << j[4];
    // Retimer mode is closed before the netlist is written and before the retimer runs; it
    // brackets just the timing request.
    EXPECT_EQ(j[5], "FITCC_TDC_RETIMER_MODE::end()");
    // ...and written back because it was not there before.
    EXPECT_EQ(j[6], "TDB_MANAGER::write_tdb_netlist_to_disk()");
    EXPECT_EQ(j[7], "TRZ_FACADE::unload()");
    EXPECT_EQ(j[8], "FITCC_TDC_UTILITY::prepare_for_retiming()");
    // The first flag follows the setting that expands LABs, the second is true on "retimed" and
    // the third on "final" with the SPaR flow on. FinalizeFlagsReachTheRetimerBySnapshot varies
    // them one by one.
    EXPECT_EQ(j[9], "RTM_UTILITY::retime(true, true, false, 8, 0)");
    EXPECT_EQ(j[10], "FITCC_ENV::delete_tdc_utility_completely()");
    EXPECT_EQ(j[11], "LCHIP_TEPI_MANAGER::commit_clock_routing(0, 0)");
    EXPECT_EQ(j[12], "FITCC_ENV::indicate_that_atom_netlist_is_modified()");
    EXPECT_EQ(j[13], k_ending_rebuild);
    EXPECT_TRUE(s.env()->m_use_pipeline_register_timing);
    ASSERT_NE(TDB_MANAGER::get().get_tdb_netlist(), nullptr);
    // The ending rebuild is a type 0 request, yet the manager still holds the netlist made in
    // retimer mode. The in-memory reuse case of the decision table starts from this state.
    EXPECT_TRUE(TDB_MANAGER::get().get_tdb_netlist()->is_retimer_mode());
    EXPECT_TRUE(TDB_MANAGER::get().is_tdb_netlist_on_disk());
    const std::vector<std::string> keys = posted_keys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NE(keys[0].find("FITTER_PLEXA_RETIMER_END"), std::string::npos);
}

// What a failing step or a setting leaves out of the tail.
TEST(KorvaRetimeSequence, FailuresAndSettingsCutTheTail)
{
    struct CASE {
        const char* name;
        std::vector<std::string> settings;
        const char* snapshot;
        const char* inject;
        bool result;
        // The three flags are independent: a setting can drop the clock commit and keep the
        // rebuild, or the reverse, and the view can be written even when the retimer failed.
        bool commits_clocks;
        bool ending_rebuild;
        bool view_written;
    };
    // On "leapfold" the EA flow is in force by default and ends the stage at the retimer's result,
    // so true comes back with no tail. With it off, clocks and rebuild return, but the view is
    // still not written from that snapshot.
    const CASE cases[] = {
        {"retimer fails", {}, "retimed", "RTM_UTILITY::retime", false, false, false, false},
        {"retimer fails, view still written", {"korva_write_rtm_view_to_disk=on"}, "retimed", "RTM_UTILITY::retime",
         false, false, false, true},
        {"ea flow on leapfold returns the retimer's result", {}, "leapfold", "", true, false, false, false},
        {"ea flow off on leapfold runs the tail, no view", {"fit_lpd_force_ea_flow=off", "korva_write_rtm_view_to_disk=on"},
         "leapfold", "", true, true, true, false},
        {"tepi router off", {"fit_retime_run_tepi_router=off"}, "retimed", "", true, false, true, false},
        {"ending rebuild off", {"fit_retime_ending_tdb_rebuild=off"}, "retimed", "", true, true, false, false},
        {"racad instead of the retimer", {"korva_debug_run_racad_instead_of_retime=on"}, "retimed", "", true, false,
         false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STAGE s(DEV_FAMILY_GORSEL);
        set(c.settings);
        // Replaces the "retimed" name set by the constructor; the journal is cleared afterwards so
        // the counts below start from zero for this case.
        set_snapshot(c.snapshot);
        HOST::fault_clear();
        if (*c.inject) HOST::fault_inject(c.inject);
        HOST::journal_clear();
        EXPECT_EQ(s.x()->retime(), c.result);
        const LINES j = HOST::journal_lines();
        EXPECT_EQ(count_prefix(j, "LCHIP_TEPI_MANAGER::commit_clock_routing"), c.commits_clocks ? 1 : 0);
        EXPECT_EQ(has_line(j, k_ending_rebuild), c.ending_rebuild);
        EXPECT_EQ(count_prefix(j, "YHD_DATABASE_UTILS::commit_design"), c.view_written ? 1 : 0);
        HOST::fault_clear();
    }
}

// The reuse-or-rebuild decision of the timing netlist.
TEST(KorvaRetimeTimingNetlist, ReuseOrRebuildDecisionTable)
{
    // The states are built with real calls. A complete retime() leaves a retimer netlist both in
    // memory and on disk; deleting the memory copy turns that into RETIMER_ON_DISK.
    // PLAIN_IN_MEMORY comes from write_out_tdb_netlist, and the lock from making the atom netlist
    // unmodifiable.
    enum PREP { NOTHING, RETIMER_IN_MEMORY, RETIMER_ON_DISK, PLAIN_IN_MEMORY, PARTITION_LOCKED };
    struct CASE {
        const char* name;
        PREP prep;
        std::vector<std::string> settings;
        bool reads_disk;
        // 2 when a retimer netlist is reused or made for the first time, 0 when an existing or
        // refused one is rebuilt.
        int request_type;
        bool deletes_disk;
        bool deletes_memory;
        // One write follows a netlist that was made or rebuilt, none follows a reuse. The
        // routed-snapshot setting adds one: the plain netlist goes from 1 to 2, while a locked
        // partition stays at 1.
        int writes; // write-backs to disk
    };
    // Reading the disk is skipped when memory already holds a netlist or when a rebuild is
    // certain. In "always rebuild" the disk holds a usable netlist, yet it is not read; it is
    // deleted and written anew.
    const CASE cases[] = {
        {"nothing anywhere", NOTHING, {}, true, 2, false, false, 1},
        {"retimer netlist in memory is reused", RETIMER_IN_MEMORY, {}, false, 2, false, false, 0},
        {"retimer netlist read from disk is reused", RETIMER_ON_DISK, {}, true, 2, false, false, 0},
        {"always rebuild", RETIMER_ON_DISK, {"fit_retime_always_rebuild_netlist=on"}, false, 0, true, false, 1},
        {"plain netlist in memory is rebuilt", PLAIN_IN_MEMORY, {}, false, 0, true, false, 1},
        {"plain netlist on disk is read, then dropped", PLAIN_IN_MEMORY, {"korva_retimer_write_netlist_to_routed_snapshot=on"},
         false, 0, true, false, 2},
        // A locked partition: no disk read and no write to the routed snapshot.
        {"locked partition", PARTITION_LOCKED, {"korva_retimer_write_netlist_to_routed_snapshot=on"}, false, 0, true,
         false, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STAGE s(DEV_FAMILY_GORSEL);
        if (c.prep == RETIMER_IN_MEMORY || c.prep == RETIMER_ON_DISK) {
            // This preparing run happens before the case's settings are applied, so it uses the
            // defaults. With "always rebuild" already on, the starting state would be reached by a
            // different path.
            ASSERT_TRUE(s.x()->retime());
            if (c.prep == RETIMER_ON_DISK) HOST::tdb_manager().delete_tdb_netlist_in_memory();
        }
        if (c.prep == PLAIN_IN_MEMORY) { ASSERT_TRUE(s.env()->write_out_tdb_netlist(false)); }
        if (c.prep == PARTITION_LOCKED) s.env()->get_atom_netlist()->set_modifiable(false);
        set(c.settings);
        HOST::journal_clear();
        s.x()->retime();
        const LINES j = HOST::journal_lines();
        EXPECT_EQ(has_line(j, "TDB_MANAGER::read_tdb_netlist_from_disk(true)"), c.reads_disk);
        // Exactly one such request is expected. The ending rebuild is also of type 0 but passes 5
        // instead of a model list, so it does not add to the count.
        EXPECT_EQ(count_prefix(j, retimer_request(c.request_type)), 1) << ::testing::PrintToString(j);
        EXPECT_EQ(has_line(j, "TDB_MANAGER::delete_tdb_netlist_from_disk()"), c.deletes_disk);
        EXPECT_EQ(has_line(j, "TDB_MANAGER::delete_tdb_netlist_in_memory()"), c.deletes_memory);
        EXPECT_EQ(count_prefix(j, "TDB_MANAGER::write_tdb_netlist_to_disk"), c.writes) << ::testing::PrintToString(j);
        // A rebuild on a tepi device tells the environment first.
        if (c.request_type == 0) {
            // The tail journals this same line again after the retimer. If the early call were
            // dropped, the search would land on the later one, past the request, and the
            // comparison below would fail.
            const auto taint = std::find(j.begin(), j.end(), "FITCC_ENV::indicate_that_atom_netlist_is_modified()");
            const auto request = std::find_if(j.begin(), j.end(), [](const std::string& l) { return l.rfind(retimer_request(0), 0) == 0; });
            EXPECT_LT(taint, request);
        }
        if (c.prep != PARTITION_LOCKED) {
            ASSERT_NE(TDB_MANAGER::get().get_tdb_netlist(), nullptr);
            EXPECT_TRUE(TDB_MANAGER::get().get_tdb_netlist()->is_retimer_mode());
        } else {
            // Unlocks the atom netlist before the STAGE is torn down. This branch makes no claim
            // about the netlist held in memory.
            s.env()->get_atom_netlist()->set_modifiable(true);
        }
    }
}

TEST(KorvaRetimeTimingNetlist, FailedTimingRequestIsInternalError)
{
    STAGE s(DEV_FAMILY_GORSEL);
    // The fault covers every request of this name, but the timing-netlist step makes the first
    // one, so the exception comes from there and the retimer's tail is not reached.
    HOST::fault_inject("FITCC_ENV::get_tdc_utility_or_create_if_necessary");
    EXPECT_THROW(s.x()->retime(), std::exception);
    HOST::fault_clear();
}

// The leapfold view goes to the leapfold snapshot; the snapshot current
// on entry is current again, and a preserved partition stays read-only.
TEST(KorvaRetimeLeapfoldView, WritesLeapfoldSnapshotAndRestoresState)
{
    // The small design with a black box (a partition of its own) on the LUT.
    auto with_box = [](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
        CDB_ATOM_BLACKBOX* box = b.box("sub", {"i"}, {"o"});
        b.connect(b.out(l), HOST::NETLIST_BUILDER::box_in(box, "i"));
        // The child builder adds atoms inside the box. The signal path is a, l, box port i, inner,
        // box port o, r, q, so it crosses the partition boundary once in each direction.
        HOST::NETLIST_BUILDER in = b.child(box);
        CDB_ATOM_LCELL_COMB* inner = in.lut("inner", CDB_LUTMASK::buffer(), {in.box_input("i")});
        in.connect(HOST::NETLIST_BUILDER::out(inner), in.box_output("o"));
        CDB_ATOM_FF* r = b.reg("r", HOST::NETLIST_BUILDER::box_out(box, "o"), b.out(clk));
        b.output("q", b.out(r));
    };
    for (const char* entry : {"retimed", "final"}) {
        SCOPED_TRACE(entry);
        STAGE s(DEV_FAMILY_GORSEL, with_box);
        set({"korva_write_rtm_view_to_disk=on"});
        set_snapshot(entry);
        YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
        // Partition 0 is the top and 1 is the box; the lookup by id below relies on this count.
        ASSERT_EQ(design->get_num_partitions(), 2u);
        YHD_PARTITION* sub = design->get_partition_by_id(1);
        // Done before the journal is cleared, because set_read_only_status is one of the filtered
        // calls and this one would otherwise show up as the stage's own.
        YHD_UTILS::set_read_only_status(sub->get_state(YHD_PARTITION::s_unspecified)->get_ydb_state(), true);
        HOST::journal_clear();
        // "final" runs under the retimer's debugging flow only when asked; it
        // is off here, so the tail runs.
        EXPECT_TRUE(s.x()->retime());
        const LINES j = HOST::journal_filtered({"YHD_DATABASE_UTILS::set_current_snapshot", "YHD_DATABASE_UTILS::commit_design",
                                                "YHD_DATABASE_UTILS::update_partition", "YHD_UTILS::set_read_only_status"});
        const std::string back = std::string("YHD_DATABASE_UTILS::set_current_snapshot(") + entry + ", false, true)";
        // Both partitions are updated first, then the routed snapshot is made current, the
        // leapfold one is created and committed, and the way back goes through routed to the entry
        // name. For "retimed" the seventh line is set_current_snapshot(retimed, false, true).
        const LINES expected = {
            "YHD_DATABASE_UTILS::update_partition(|, 5)",
            "YHD_DATABASE_UTILS::update_partition(sub, 5)",
            "YHD_DATABASE_UTILS::set_current_snapshot(routed, false, true)",
            "YHD_DATABASE_UTILS::set_current_snapshot(leapfold, false, false)",
            "YHD_DATABASE_UTILS::commit_design(leapfold, true)",
            "YHD_DATABASE_UTILS::set_current_snapshot(routed, false, true)",
            back,
        };
        // Guards the iterator arithmetic on the next line: with fewer than seven lines, j.begin()
        // + expected.size() would run past the end.
        ASSERT_GE(j.size(), expected.size()) << ::testing::PrintToString(j);
        EXPECT_EQ(LINES(j.begin(), j.begin() + expected.size()), expected);
        // Only the top partition, writable on entry, is made writable again.
        ASSERT_EQ(j.size(), expected.size() + 1) << ::testing::PrintToString(j);
        EXPECT_NE(j.back().find(", false)"), std::string::npos);
        EXPECT_EQ(j.back().find("sub"), std::string::npos) << j.back();
        EXPECT_TRUE(sub->get_state(YHD_PARTITION::s_unspecified)->get_ydb_state().is_read_only());
        EXPECT_EQ(design->get_snapshot_name(), entry);
        // The stage must not leave this setting on for later code once the view is written.
        EXPECT_FALSE(cfg_is_on("yhd_skip_cached_model_copy", false));
    }
}

TEST(KorvaRetimeLeapfold, PreLeapfoldU2b2RunsFirstOrNotAtAll)
{
    for (bool pre : {true, false}) {
        SCOPED_TRACE(pre);
        STAGE s(DEV_FAMILY_GORSEL);
        set({pre ? "korva_pre_leapfold_u2b2=on" : "korva_pre_leapfold_u2b2=off"});
        set_snapshot("leapfold");
        EXPECT_TRUE(s.x()->leapfold());
        const LINES j = HOST::journal_filtered({"FITCC_ENV::run_u2b2", "RTM_UTILITY::retime"});
        ASSERT_EQ(j.size(), pre ? 2u : 1u) << ::testing::PrintToString(j);
        // Checking the last line covers both rounds: with two lines the retimer being last means
        // U2B2 came first, and with one line it is the retimer alone.
        EXPECT_EQ(j.back().rfind("RTM_UTILITY::retime(", 0), 0u);
        EXPECT_EQ(s.env()->m_use_pipeline_register_timing, true);
    }
}

TEST(KorvaRetimeEngine, FinalizeFlagsReachTheRetimerBySnapshot)
{
    struct CASE {
        const char* snapshot;
        // "spar_flow=off" is a marker of this table and not a configuration name; the loop turns
        // it into a call on the expert.
        std::vector<std::string> settings;
        const char* line;
    };
    const CASE cases[] = {
        {"retimed", {}, "RTM_UTILITY::retime(true, true, false, 8, 0)"},
        {"final", {}, "RTM_UTILITY::retime(true, false, true, 8, 0)"},
        {"routed", {}, "RTM_UTILITY::retime(true, false, false, 8, 0)"},
        {"final", {"spar_flow=off"}, "RTM_UTILITY::retime(true, false, false, 8, 0)"},
        {"retimed", {"fitcc_tdc_util_expand_labs_for_retimer=off"}, "RTM_UTILITY::retime(false, true, false, 8, 0)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.line);
        STAGE s(DEV_FAMILY_GORSEL);
        // The expert reads its finalize SPaR flag when it is made.
        for (const std::string& setting : c.settings)
            if (setting == "spar_flow=off") s.x()->set_finalize_spar_flow(false);
            else set({setting});
        set_snapshot(c.snapshot);
        // Calls the engine step directly, past the guards and the timing-netlist step, so the
        // "routed" snapshot can be tried as well. The constructor cleared the journal, so one
        // matching line means one retimer run.
        EXPECT_TRUE(s.x()->do_retime());
        EXPECT_EQ(HOST::journal_filtered({"RTM_UTILITY::retime"}), LINES{c.line});
        HOST::cfg_reset();
    }
}

TEST(KorvaRetimeEngine, PostfitRetimeWithoutRetimerEnvironmentDoesNothing)
{
    STAGE s(DEV_FAMILY_GORSEL);
    set({"fitcc_enable_post_route_rtm=on", "korva_enable_post_fit_dat_refresh=on"});
    // Both settings ask for work, so the empty journal below is due to the absent retimer
    // environment alone, and that absence is reported as success.
    HOST::fault_inject("FITCC_ENV::get_rtm_env");
    EXPECT_TRUE(s.x()->do_postfit_retime());
    EXPECT_TRUE(HOST::journal_filtered({"RTM_UTILITY::retime", "FITCC_ENV::get_tdc_utility_or_create_if_necessary"}).empty());
}

// On a device with pipeline-register sites the fit has a retimer: the
// post-fit step refreshes timing and retimes when its settings ask.
TEST(KorvaRetimeEngine, PostfitRetimeWithTheFitsRetimerRefreshesAndRetimes)
{
    STAGE s(DEV_FAMILY_GORSEL);
    set({"fitcc_enable_post_route_rtm=on", "korva_enable_post_fit_dat_refresh=on"});
    EXPECT_TRUE(s.x()->do_postfit_retime());
    EXPECT_EQ(HOST::journal_filtered({"RTM_UTILITY::retime"}).size(), 1u);
    EXPECT_FALSE(HOST::journal_filtered({"FITCC_ENV::get_tdc_utility_or_create_if_necessary"}).empty());
}

// Partition preservation: which partitions are selected, when the driver
// refuses, the announcement, and the switch between full and reduced
// contents on a design with a preserved top, a preserved partition "p1"
// and a recompiled partition "p2".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb_atom_netlist_sys.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "fitcc_yhd_pr_utility.h"
#include "gen/host_journal.h"
#include "h/korva_bbic.h"
#include "korva/korva_test_support.h"
#include "msg/msg_host.h"
#include "place_db.h"
#include "support/test_support.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "yhd_design_sys.h"

namespace {

using namespace KORVA_TEST;
using namespace KORVA_BBIC_DETAIL;
using STATE = YHD_PARTITION::STATE_ENUM;
using T_ENV = HOST::FITCC_TEST_ENV;

// Which netlists are frozen (preserved from an earlier fit).
struct SHAPE {
    bool top = true;
    bool p1 = true;
    bool p2 = false;
};

// Pins a and clk; box p1 (a LUT and a register) feeds box p2 (a LUT),
// which drives q. Both boxes sit in the top netlist.
T_ENV::BUILD design(SHAPE shape)
{
    return [shape](HOST::NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* a = b.input("a");
        CDB_ATOM_NODE* clk = b.input("clk");
        CDB_ATOM_BLACKBOX* p1 = b.box("p1", {"i", "c"}, {"o"});
        b.connect(b.out(a), HOST::NETLIST_BUILDER::box_in(p1, "i"));
        b.connect(b.out(clk), HOST::NETLIST_BUILDER::box_in(p1, "c"));
        {
            HOST::NETLIST_BUILDER in = b.child(p1);
            CDB_ATOM_LCELL_COMB* x = in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")});
            in.connect(in.out(in.reg("r", in.out(x), in.box_input("c"))), in.box_output("o"));
        }
        CDB_ATOM_BLACKBOX* p2 = b.box("p2", {"i"}, {"o"});
        b.connect(HOST::NETLIST_BUILDER::box_out(p1, "o"), HOST::NETLIST_BUILDER::box_in(p2, "i"));
        {
            HOST::NETLIST_BUILDER in = b.child(p2);
            in.connect(in.out(in.lut("n", CDB_LUTMASK(0x1), {in.box_input("i")})), in.box_output("o"));
        }
        b.output("q", HOST::NETLIST_BUILDER::box_out(p2, "o"));
        p1->get_child_netlist()->set_modifiable(!shape.p1);
        p2->get_child_netlist()->set_modifiable(!shape.p2);
        b.netlist().set_modifiable(!shape.top);
    };
}

std::unique_ptr<T_ENV> make_env(DEV_FAMILY_ENUM family, SHAPE shape, std::vector<HOST::DESIGN_ASSIGNMENT> assignments,
                                std::vector<std::string> blackboxed = {})
{
    return std::make_unique<T_ENV>(T_ENV::small_part(family), design(shape), std::move(assignments), true, "bbic",
                                   std::move(blackboxed));
}

YHD_DESIGN* the_design() { return YHD_ROOT::get()->get_design(""); }
YHD_PARTITION* partition(const std::string& name) { return the_design()->get_partition(name); }

HOST::DESIGN_ASSIGNMENT on_p1(const std::string& value) { return {"p1", "FAST_PRESERVE", value}; }
HOST::DESIGN_ASSIGNMENT global(const std::string& value) { return {"", "FAST_PRESERVE", value}; }

// The names of the selected partitions, sorted.
LINES names(const KORVA_BBIC_PARTITION_SET& set)
{
    LINES out;
    for (const YHD_PARTITION* p : set) out.push_back(p->get_name());
    std::sort(out.begin(), out.end());
    return out;
}

// Settings afresh for a row: debug lines on, then the row's own.
void settings(const LINES& row)
{
    HOST::cfg_reset();
    debug_on();
    set(row);
}

int count_containing(const LINES& lines, const std::string& part)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Every partition has its full contents only, active, and the design
// changed nowhere.
void expect_untouched(const LINES& journal)
{
    for (const YHD_PARTITION& p : the_design()->partitions()) {
        EXPECT_EQ(p.get_num_states(), 1) << p.get_name();
        ASSERT_TRUE(p.get_active_state()) << p.get_name();
        EXPECT_EQ(*p.get_active_state(), STATE::DEFAULT) << p.get_name();
    }
    EXPECT_FALSE(korva_bbic_is_active());
    for (const char* call : {"CDB_ATOM_BLACKBOX::set_child_netlist", "YHD_PARTITION::set_active_state",
                             "YHD_PARTITION::create_state", "PLACE_DB::", "FITCC_ENV::delete_tdc_utility_completely",
                             "YHD_DESIGN::link_partitions_to_boxes"})
        EXPECT_EQ(count_containing(journal, call), 0) << call;
}

// The ids of the posted messages with their sub-messages, depth first.
std::vector<uint32_t> posted_with_subs()
{
    std::vector<uint32_t> out;
    std::function<void(const HOST::CAPTURED_MESSAGE&)> add = [&](const HOST::CAPTURED_MESSAGE& m) {
        out.push_back(m.id);
        for (const HOST::CAPTURED_MESSAGE& s : m.sub_messages) add(s);
    };
    for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured()) add(m);
    return out;
}

class KorvaBbic : public TEST::DEBUG_MESSAGE_TEST {
protected:
    // The flow makes the atom-to-cluster interface at start-up; the keep-set
    // expansion relies on it.
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        A2C_INTERFACE::get_or_create_instance();
    }
    void TearDown() override
    {
        A2C_INTERFACE::destroy_instance();
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }
    std::unique_ptr<T_ENV> m_env;
};

} // namespace

// ---- selection --------------------------------------------------------------------------------

// One row per way a partition asks or is turned away. The global
// assignment reaches every partition without one of its own, the top
// included; p2 is recompiled and so never preserved at the final snapshot.
TEST_F(KorvaBbic, SelectionByAssignmentRootRuleAndPreservedAtFinal)
{
    struct ROW {
        const char* what;
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        LINES settings;
        std::function<void()> arrange;
        LINES selected;
        LINES debug; // lines that must be among the debug text
    };
    auto at_snapshot = [](const char* partition_name, const char* snapshot) {
        return [=] {
            partition(partition_name)->get_state(STATE::DEFAULT)->get_ydb_state().set_snapshot_name(snapshot);
        };
    };
    const ROW rows[] = {
        {"AUTO on the instance", {on_p1("AUTO")}, {}, nullptr, {"p1"},
         {"... Found FAST_PRESERVE inst assignment for Partition p1"}},
        {"auto on the instance", {on_p1("auto")}, {}, nullptr, {"p1"}, {}},
        {"Auto on the instance", {on_p1("Auto")}, {}, nullptr, {"p1"}, {}},
        {"a longer word", {on_p1("AUTOX")}, {}, nullptr, {}, {}},
        {"another text", {on_p1("OFF")}, {}, nullptr, {}, {}},
        {"an empty value", {on_p1("")}, {}, nullptr, {}, {}},
        {"an instance value hides a global AUTO", {on_p1("OFF"), global("AUTO")}, {}, nullptr, {"|"},
         {"... Found FAST_PRESERVE global assignment for Partition |",
          "BBIC skipping partition p2 because it is not preserved @ final"}},
        {"a global AUTO only", {global("AUTO")}, {}, nullptr, {"p1", "|"},
         {"... Found FAST_PRESERVE global assignment for Partition p1"}},
        {"the top with the root setting off", {global("AUTO")}, {"korva_bbic_support_root=off"}, nullptr, {"p1"},
         {"BBIC skipping top partition |"}},
        {"the top off and not preserved: both texts", {global("AUTO")}, {"korva_bbic_support_root=off"},
         at_snapshot("|", "routed"), {"p1"},
         {"BBIC skipping top partition |", "BBIC skipping partition Top because it is not preserved @ final"}},
        {"a partition at routed", {on_p1("AUTO")}, {}, at_snapshot("p1", "routed"), {},
         {"BBIC skipping partition p1 because it is not preserved @ final"}},
        {"a partition at routed, any preserved allowed", {on_p1("AUTO")}, {"korva_bbic_support_any_preserved=on"},
         at_snapshot("p1", "routed"), {"p1"}, {}},
        {"a modifiable netlist at final", {{"p2", "FAST_PRESERVE", "AUTO"}}, {}, at_snapshot("p2", "final"), {},
         {"BBIC skipping partition p2 because it is not preserved @ final"}},
        {"a modifiable netlist at final, any preserved allowed", {{"p2", "FAST_PRESERVE", "AUTO"}},
         {"korva_bbic_support_any_preserved=on"}, at_snapshot("p2", "final"), {"p2"}, {}},
    };
    int first_notice = 0, second_notice = 0;
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        m_env.reset();
        settings(row.settings);
        m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), row.assignments);
        if (row.arrange) row.arrange();
        clear_records();
        EXPECT_EQ(names(get_partitions_to_bbic()), row.selected);
        const LINES debug = debug_texts();
        for (const std::string& l : row.debug) EXPECT_TRUE(has_line(debug, l)) << l;
        first_notice += count_of(debug, "\tDescription: User message when BBIC cannot be applied on partition.");
        second_notice += count_of(debug, "\tDescription: Forbid split-fit + BBIC.");
        // Selection posts nothing.
        EXPECT_TRUE(HOST::msg_captured().empty());
    }
    // The two one-time notices come once in the process.
    EXPECT_EQ(first_notice, 1);
    EXPECT_EQ(second_notice, 1);
}

// "yhd_enable_bbic" makes every partition ask, and it is read once: turned
// off later in the process it still selects.
TEST_F(KorvaBbic, EnableSettingSelectsEveryPartitionAndIsReadOnce)
{
    set({"yhd_enable_bbic=on"});
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {});
    clear_records();
    EXPECT_EQ(names(get_partitions_to_bbic()), (LINES{"p1", "|"}));
    EXPECT_EQ(count_containing(debug_texts(), "Found FAST_PRESERVE"), 0);
    set({"yhd_enable_bbic=off"});
    EXPECT_EQ(names(get_partitions_to_bbic()), (LINES{"p1", "|"}));
}

TEST_F(KorvaBbic, EnableSettingTurnedOnAfterTheFirstSelectionChangesNothing)
{
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {});
    EXPECT_TRUE(names(get_partitions_to_bbic()).empty());
    set({"yhd_enable_bbic=on"});
    EXPECT_TRUE(names(get_partitions_to_bbic()).empty());
}

// ---- the refusals -----------------------------------------------------------------------------

// One row per refusal, in the driver's order, and the settings that let
// preservation past it. A refusal posts only its own message, answers true
// and changes nothing; a row that goes ahead announces p1 and leaves
// preservation active (the host's shutdown ends it).
TEST_F(KorvaBbic, RefusalsInOrderWithTheirMessagesAndNothingChanged)
{
    const uint32_t ANNOUNCE = 19492, PARTITION = 19493, SNAPSHOTS = 20273, LEAPFOLD = 21911, SPLIT = 20734,
                   TOP = 21645, ALL_PRESERVED = 21646, FAMILY = 20800;
    struct ROW {
        const char* what;
        DEV_FAMILY_ENUM family;
        SHAPE shape;
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        LINES settings;
        bool split_fit, leapfold;
        std::vector<uint32_t> messages;
        const char* debug; // a line the run writes (null: none asked)
        bool active;
    };
    const DEV_FAMILY_ENUM GS = DEV_FAMILY_GORSEL, SC = DEV_FAMILY_SELVANECREST, VN = DEV_FAMILY_VINTREL;
    const SHAPE normal, top_recompiled{false, true, false}, all_preserved{true, true, true};
    const std::vector<HOST::DESIGN_ASSIGNMENT> ask = {on_p1("AUTO")};
    const std::vector<uint32_t> announced = {ANNOUNCE, PARTITION};
    const ROW rows[] = {
        {"nothing selected", GS, normal, {}, {}, false, false, {}, "Nothing to BBIC!", false},
        {"the INI switch", GS, normal, ask, {"yhd_disable_bbic=on"}, false, false, {}, "BBIC off due to INI", false},
        {"a leapfold compile", GS, normal, ask, {}, false, true, {LEAPFOLD}, nullptr, false},
        {"a split fit", GS, normal, ask, {}, true, false, {SPLIT}, nullptr, false},
        {"both flags: only the leapfold message", GS, normal, ask, {}, true, true, {LEAPFOLD}, nullptr, false},
        {"test mode: keep sets computed and thrown away", GS, normal, ask, {"bbic_test_blackboxify=on"}, false, false,
         {}, nullptr, false},
        {"the top recompiled", GS, top_recompiled, ask, {}, false, false, {TOP},
         "BBIC not supported: top partition not preserved", false},
        {"the top recompiled, allowed", GS, top_recompiled, ask, {"yhd_bbic_allow_recompile_top=on"}, false, false,
         {ANNOUNCE, PARTITION, SNAPSHOTS}, "BBIC activated - buckle up!", true},
        {"nothing recompiled", GS, all_preserved, ask, {}, false, false, {ALL_PRESERVED},
         "BBIC not supported: nothing recompiled!?", false},
        {"nothing recompiled, allowed", GS, all_preserved, ask, {"yhd_bbic_allow_no_change_flow=on"}, false, false,
         announced, "BBIC activated - buckle up!", true},
        {"an unsupported family", VN, normal, ask, {}, false, false, {FAMILY}, nullptr, false},
        {"any family by assignment", VN, normal, {on_p1("AUTO"), {"", "ALLOW_FAST_PRESERVE_ON_ANY_FAMILY", "ON"}}, {},
         false, false, announced, "BBIC activated - buckle up!", true},
        {"family 28", SC, normal, ask, {}, false, false, announced, "BBIC activated - buckle up!", true},
        {"family 48", GS, normal, ask, {}, false, false, announced, "BBIC activated - buckle up!", true},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        m_env.reset();
        settings(row.settings);
        m_env = make_env(row.family, row.shape, row.assignments);
        clear_records();
        EXPECT_TRUE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, row.split_fit, row.leapfold, row.family));
        // The snapshot decision (20273) is told once per process, at its
        // first use: in the first row that goes ahead.
        EXPECT_EQ(posted_with_subs(), row.messages);
        if (row.debug) {
            EXPECT_TRUE(has_line(debug_texts(), row.debug)) << row.debug;
        }
        EXPECT_EQ(korva_bbic_is_active(), row.active);
        EXPECT_EQ(KORVA_BBIC::any_partitions_blackboxed(), row.active);
        if (!row.active) expect_untouched(HOST::journal_lines());
        if (row.messages == std::vector<uint32_t>{FAMILY}) {
            EXPECT_EQ(HOST::msg_captured().front().text,
                      std::string("Fast Preservation will not be enabled for ") + dstr_get_user_string(VN) +
                          " device family.");
        }
        korva_bbic_shutdown();
        EXPECT_FALSE(korva_bbic_is_active());
    }
}

// The announcement names each black-boxed partition by its display name,
// in design order.
TEST_F(KorvaBbic, AnnouncementListsThePartitionsInDesignOrder)
{
    set({"yhd_bbic_allow_recompile_top=on"});
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE{true, true, false}, {global("AUTO")});
    clear_records();
    ASSERT_TRUE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL));
    const HOST::CAPTURED_MESSAGE m = HOST::msg_captured().front();
    EXPECT_EQ(m.line, "Info (19492): Fast Preservation is enabled for the following partitions.");
    ASSERT_EQ(m.sub_messages.size(), 2u);
    EXPECT_EQ(m.sub_messages[0].text, "Partition: Top");
    EXPECT_EQ(m.sub_messages[1].text, "Partition: p1");
    korva_bbic_shutdown();
}

// Committed intermediate snapshots refuse preservation when the split-fit
// setting is off: the partitions are announced first, then the error, and
// the result is false with nothing changed.
TEST_F(KorvaBbic, CommittedSnapshotsRefuseWithAnErrorWhenSplitFitIsOff)
{
    set({"yhd_bbic_allow_splitfit=off"});
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO"), {"", "ENABLE_INTERMEDIATE_SNAPSHOTS", "ON"}});
    clear_records();
    EXPECT_FALSE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL));
    EXPECT_EQ(posted_with_subs(), (std::vector<uint32_t>{19492, 19493, 20273, 20572}));
    EXPECT_EQ(HOST::msg_captured().back().line,
              "Error (20572): Fast Preservation cannot be enabled if intermediate Fitter snapshots are being committed. "
              "Intermediate snapshots were committed because ENABLE_INTERMEDIATE_SNAPSHOTS YSF assignment is enabled "
              "during compilation.");
    expect_untouched(HOST::journal_lines());
}

TEST_F(KorvaBbic, CommittedSnapshotsAllowPreservationByDefault)
{
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO"), {"", "ENABLE_INTERMEDIATE_SNAPSHOTS", "ON"}});
    clear_records();
    EXPECT_TRUE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL));
    EXPECT_EQ(posted_with_subs(), (std::vector<uint32_t>{19492, 19493, 20273}));
    EXPECT_TRUE(korva_bbic_is_active());
    korva_bbic_shutdown();
}

// ---- black-boxing and the switch --------------------------------------------------------------

// Black-boxing drops the host's global data and puts it back from the
// partitions: the timing utility, the partitions' links to their boxes,
// the port map and the placement database, in that order.
TEST_F(KorvaBbic, BlackBoxingDropsAndRebuildsTheHostsGlobalData)
{
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO")});
    PLACE_DB::get()->update(true);
    clear_records();
    ASSERT_TRUE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL));
    EXPECT_TRUE(journal_matches(
        journal_with_prefixes({"FITCC_ENV::delete_tdc", "VELL_RECOMPILE_OP::clear", "CDB_ATOM_BLACKBOX::set_child",
                               "U2B2_PORT_MAP_INTERFACE::destroy", "PLACE_DB::", "YHD_DESIGN::link", "DBCM_BUNDLE::set",
                               "FITCC_ENV::run_u2b2", "DYGR_DIE_INFO::load_die_data"}),
        {"DYGR_DIE_INFO::load_die_data(4, )", "DYGR_DIE_INFO::load_die_data(2, )",
         "FITCC_ENV::delete_tdc_utility_completely()", "VELL_RECOMPILE_OP::clear_spar_modified_atom_ids(0)",
         "CDB_ATOM_BLACKBOX::set_child_netlist(*)", "CDB_ATOM_BLACKBOX::set_child_netlist(*)",
         "U2B2_PORT_MAP_INTERFACE::destroy_instance(false)", "PLACE_DB::is_initted(true)", "PLACE_DB::reset()",
         "YHD_DESIGN::link_partitions_to_boxes(bbic)", "CDB_ATOM_BLACKBOX::set_child_netlist(*)",
         "CDB_ATOM_BLACKBOX::set_child_netlist(*)", "DBCM_BUNDLE::set_atom_netlist(netlist)",
         "PLACE_DB::update(true, 0)"}));
    // The boxes hold their partitions' netlists again, and nothing ran U2B2
    // (the partitions' stored mappings are used).
    for (const char* name : {"p1", "p2"}) {
        auto* box = static_cast<CDB_ATOM_BLACKBOX*>(T_ENV::atom(name));
        EXPECT_EQ(box->get_child_netlist(), partition(name)->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist());
    }
    const LINES debug = debug_texts();
    EXPECT_TRUE(has_line(debug, "BBIC is pushing new data to the PLACE_DB Singleton."));
    EXPECT_TRUE(has_line(debug, "Blackboxed 1 partitions"));
    EXPECT_TRUE(has_line(debug, "create_bbic_states_for_partition: 1 p1"));
    EXPECT_TRUE(has_line(debug, "Post-BBIC Design Stats"));
    korva_bbic_shutdown();
}

// A timing netlist in memory while partition contents change is a broken
// invariant of the host's side.
TEST_F(KorvaBbic, ATimingNetlistInMemoryWhileContentsChangeIsAnInternalError)
{
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO")});
    m_env->env()->get_tdc_utility_or_create_if_necessary(0, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false, false,
                                                         false, false, nullptr, false, false);
    ASSERT_NE(HOST::tdb_manager().get_tdb_netlist(), nullptr);
    EXPECT_EQ(internal_error_of([] { korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL); }),
              "TDB_MANAGER::get() == nullptr || TDB_MANAGER::get()->get_tdb_netlist() == nullptr");
    HOST::tdb_drop_netlist_in_memory();
}

TEST_F(KorvaBbic, TheRootOnlyDebugRunStopsAfterTheStates)
{
    set({"yhd_bbic_debug_root_only=on"});
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO")});
    clear_records();
    EXPECT_EQ(internal_error_of([] { korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL); }),
              "!ini_debug_top");
    // p1 is not the top: it was passed over.
    EXPECT_FALSE(has_line(debug_texts(), "create_bbic_states_for_partition: 1 p1"));
}

namespace {

// The reduced contents of p1 as the black-box states make them: a
// separate copy of its netlist, read-only, active and linked in.
CDB_ATOM_NETLIST* reduce_p1()
{
    YHD_DESIGN* design = the_design();
    YHD_PARTITION* p1 = partition("p1");
    YDB_MODEL* copy = design->get_database()->load_model(p1->get_state(STATE::DEFAULT)->get_netlist_model()->get_path());
    EXPECT_NE(copy, nullptr);
    YHD_STATE* reduced = p1->create_state(STATE::BBIC_DEPOPULATED);
    copy->set_path(p1->make_model_path(STATE::BBIC_DEPOPULATED, CDB_ATOM_YDB_MODEL::s_model_name));
    reduced->get_ydb_state().add_model(copy);
    reduced->get_ydb_state().set_snapshot_name("final");
    YHD_UTILS::set_read_only_status(reduced->get_ydb_state(), true);
    p1->set_active_state(STATE::BBIC_DEPOPULATED);
    design->link_partitions_to_boxes();
    return reduced->get_atom_netlist();
}

CDB_ATOM_NETLIST* box_child(const char* name)
{
    return static_cast<CDB_ATOM_BLACKBOX*>(T_ENV::atom(name))->get_child_netlist();
}

void set_design_snapshot(const char* name) { YHD_DATABASE_UTILS().set_current_snapshot(YHD_SNAPSHOT_ENUM(name), false, false); }

} // namespace

// The states of preservation on a black-boxed p1: restore before the
// final snapshot keeps preservation active, empty goes back to the
// reduced contents, the final restore rebuilds the global data and ends
// preservation, and shutdown removes the reduced state and leaves nothing
// active (the flag does not survive it).
TEST_F(KorvaBbic, RestoreEmptyFinalRestoreAndShutdown)
{
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO")});
    CDB_ATOM_NETLIST* full = partition("p1")->get_state(STATE::DEFAULT)->get_atom_netlist();
    ASSERT_TRUE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL));
    CDB_ATOM_NETLIST* reduced = reduce_p1();
    ASSERT_NE(reduced, full);
    ASSERT_EQ(box_child("p1"), reduced);
    PLACE_DB::get()->update(true);

    // Restore at "routed": the full contents, still active, no rebuild.
    set_design_snapshot("routed");
    clear_records();
    korva_bbic_restore_state();
    EXPECT_EQ(*partition("p1")->get_active_state(), STATE::DEFAULT);
    EXPECT_EQ(box_child("p1"), full);
    EXPECT_TRUE(korva_bbic_is_active());
    EXPECT_TRUE(KORVA_BBIC::any_partitions_blackboxed());
    EXPECT_TRUE(journal_with_prefixes({"PLACE_DB::", "FITCC_ENV::run_u2b2", "FITCC_ENV::delete_tdc"}).empty());

    // Empty: the reduced contents again.
    korva_bbic_empty_state();
    EXPECT_EQ(*partition("p1")->get_active_state(), STATE::BBIC_DEPOPULATED);
    EXPECT_EQ(box_child("p1"), reduced);
    EXPECT_TRUE(korva_bbic_is_active());

    // Restore at "final": preservation ends, U2B2 runs again on the full
    // contents, the placement database is updated and the preserved top,
    // parent of the recompiled p2, becomes writable.
    set_design_snapshot("final");
    ASSERT_TRUE(the_design()->get_top_partition()->get_state(STATE::DEFAULT)->get_ydb_state().is_read_only());
    clear_records();
    korva_bbic_restore_state();
    EXPECT_FALSE(korva_bbic_is_active());
    EXPECT_FALSE(KORVA_BBIC::any_partitions_blackboxed());
    EXPECT_EQ(*partition("p1")->get_active_state(), STATE::DEFAULT);
    EXPECT_EQ(box_child("p1"), full);
    EXPECT_TRUE(journal_matches(journal_with_prefixes({"PLACE_DB::", "FITCC_ENV::run_u2b2", "YHD_UTILS::set_read"}),
                                {"PLACE_DB::is_initted(true)", "PLACE_DB::reset()", "FITCC_ENV::run_u2b2(0, true)",
                                 "PLACE_DB::update(true, 0)",
                                 "YHD_UTILS::set_read_only_status(orvane/bbic/|/default/synthesized/0/, false)"}));
    const YHD_STATE* top = the_design()->get_top_partition()->get_state(STATE::DEFAULT);
    EXPECT_FALSE(top->get_ydb_state().is_read_only());
    EXPECT_TRUE(top->get_atom_netlist()->is_modifiable());
    // p1 stays preserved.
    EXPECT_FALSE(full->is_modifiable());

    // Shutdown: no reduced state, nothing active.
    korva_bbic_shutdown();
    EXPECT_FALSE(partition("p1")->has_state(STATE::BBIC_DEPOPULATED));
    EXPECT_FALSE(korva_bbic_is_active());
    const LINES debug = debug_texts();
    ASSERT_GE(debug.size(), 15u);
    EXPECT_EQ(debug.back(), "           |__________|/   BBiC");

    // Later calls change nothing.
    clear_records();
    korva_bbic_restore_state();
    korva_bbic_empty_state();
    EXPECT_TRUE(journal_with_prefixes({"YHD_PARTITION::set_active_state", "DBCM_BUNDLE::set", "PLACE_DB::"}).empty());
}

// Shutdown while the reduced contents are active (a fit that stopped
// early) first puts the full contents back, so no partition is left
// without contents.
TEST_F(KorvaBbic, ShutdownWhileReducedPutsTheFullContentsBackFirst)
{
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO")});
    CDB_ATOM_NETLIST* full = partition("p1")->get_state(STATE::DEFAULT)->get_atom_netlist();
    ASSERT_TRUE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL));
    reduce_p1();
    korva_bbic_shutdown();
    EXPECT_EQ(partition("p1")->get_num_states(), 1);
    EXPECT_EQ(*partition("p1")->get_active_state(), STATE::DEFAULT);
    EXPECT_EQ(box_child("p1"), full);
    EXPECT_FALSE(korva_bbic_is_active());
}

// Two recompiled partitions under two different preserved parents: the
// final restore cannot make both writable.
TEST_F(KorvaBbic, TwoParentsToMakeWritableIsAnInternalError)
{
    m_env = std::make_unique<T_ENV>(
        T_ENV::small_part(DEV_FAMILY_GORSEL),
        [](HOST::NETLIST_BUILDER& b) {
            CDB_ATOM_NODE* a = b.input("a");
            CDB_ATOM_BLACKBOX* p1 = b.box("p1", {"i"}, {"o"});
            b.connect(b.out(a), HOST::NETLIST_BUILDER::box_in(p1, "i"));
            {
                HOST::NETLIST_BUILDER in = b.child(p1);
                CDB_ATOM_BLACKBOX* inner = in.box("inner", {"i"}, {"o"});
                in.connect(in.box_input("i"), HOST::NETLIST_BUILDER::box_in(inner, "i"));
                HOST::NETLIST_BUILDER deep = in.child(inner);
                deep.connect(deep.out(deep.lut("d", CDB_LUTMASK::buffer(), {deep.box_input("i")})), deep.box_output("o"));
                in.connect(HOST::NETLIST_BUILDER::box_out(inner, "o"), in.box_output("o"));
                p1->get_child_netlist()->set_modifiable(false);
            }
            CDB_ATOM_BLACKBOX* p2 = b.box("p2", {"i"}, {"o"});
            b.connect(HOST::NETLIST_BUILDER::box_out(p1, "o"), HOST::NETLIST_BUILDER::box_in(p2, "i"));
            {
                HOST::NETLIST_BUILDER in = b.child(p2);
                in.connect(in.out(in.lut("n", CDB_LUTMASK(0x1), {in.box_input("i")})), in.box_output("o"));
            }
            b.output("q", HOST::NETLIST_BUILDER::box_out(p2, "o"));
            b.netlist().set_modifiable(false);
        },
        std::vector<HOST::DESIGN_ASSIGNMENT>{on_p1("AUTO")}, true, "bbic");
    ASSERT_TRUE(korva_bbic_initialize(YHD_SNAPSHOT::PLANNED, false, false, DEV_FAMILY_GORSEL));
    ASSERT_TRUE(korva_bbic_is_active());
    set_design_snapshot("final");
    EXPECT_EQ(internal_error_of([] { korva_bbic_restore_state(); }), "work.size() <= 1U");
}

// ---- the flow's restore -----------------------------------------------------------------------

// Restoring the full partition contents swaps netlists under the design:
// the design indexes its atoms afresh and the partial-reconfiguration
// utility is made anew from the partitions as they are now.
TEST_F(KorvaBbic, RestoringBlackBoxContentsReloadsAtomsAndRemakesThePrUtility)
{
    m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {on_p1("AUTO")});
    FITCC_YHD_PR_UTILITY* before = FITCC_YHD_PR_UTILITY::get_existing_instance();
    ASSERT_NE(before, nullptr);
    const int number = before->get_number();
    clear_records();
    KORVA_BBIC::restore_all_blackbox_contents();
    EXPECT_EQ(debug_texts(), LINES{"BBIC: Done - restored all original partition contents!"});
    EXPECT_TRUE(journal_matches(
        journal_with_prefixes({"FITCC_DESIGN::load", "FITCC_YHD_PR_UTILITY::", "FITCC_ENV::indicate_that_atom_netlist"}),
        {"FITCC_DESIGN::load_basic_atom_information()", "FITCC_YHD_PR_UTILITY::destroy_instance(true)",
         "FITCC_YHD_PR_UTILITY::get_new_instance(true)", "FITCC_ENV::indicate_that_atom_netlist_is_modified()"}));
    EXPECT_GT(FITCC_YHD_PR_UTILITY::get_existing_instance()->get_number(), number);

    HOST::fault_inject("FITCC_YHD_PR_UTILITY::get_new_instance");
    EXPECT_EQ(internal_error_of([] { KORVA_BBIC::restore_all_blackbox_contents(); }), "pr_util");
}

// A design whose file marks its preserved partition black-boxed is active
// from the start: the flow's restore before the final snapshot gives it
// its full contents and keeps preservation on until the final snapshot.
TEST_F(KorvaBbic, ADesignThatArrivesBlackBoxedIsActiveUntilTheFinalSnapshot)
{
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "preserved only");
        m_env.reset();
        m_env = make_env(DEV_FAMILY_GORSEL, SHAPE(), {}, marked ? LINES{"p1"} : LINES{});
        EXPECT_EQ(KORVA_BBIC::any_partitions_blackboxed(), marked);
        KORVA_BBIC::restore_all_blackbox_contents();
        EXPECT_EQ(*partition("p1")->get_active_state(), STATE::DEFAULT);
        EXPECT_EQ(partition("p1")->get_num_states(), marked ? 2 : 1);
        EXPECT_EQ(KORVA_BBIC::any_partitions_blackboxed(), marked);
        // The full contents are the box's child, with their atoms.
        EXPECT_EQ(box_child("p1"), partition("p1")->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist());
        EXPECT_NE(T_ENV::atom("p1|x"), nullptr);
        set_design_snapshot("final");
        korva_bbic_restore_state();
        EXPECT_FALSE(KORVA_BBIC::any_partitions_blackboxed());
        korva_bbic_shutdown();
        EXPECT_EQ(partition("p1")->get_num_states(), 1);
    }
}

// ---- banners ----------------------------------------------------------------------------------

TEST_F(KorvaBbic, BannersDrawTheirBoxesAndTheShareOfAtomsKept)
{
    clear_records();
    bbic_print_banner_active(0, 7);
    bbic_print_banner_active(200, 50);
    const LINES lines = debug_texts();
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[14], "|             (_  B B i C 00% (_                |");
    EXPECT_EQ(lines[34], "|             (_  B B i C 25% (_                |");
    EXPECT_EQ(lines[38], "|                                               | Before: 200");
    EXPECT_EQ(lines[39], "|_______________________________________________| After : 50");
    for (int i = 1; i < 18; ++i) EXPECT_EQ(lines[i].size(), 49u) << lines[i];

    clear_records();
    bbic_print_banner_init();
    const LINES init = debug_texts();
    ASSERT_EQ(init.size(), 21u);
    EXPECT_EQ(init[0], " " + std::string(47, '_'));
    for (int i = 1; i < 20; ++i) EXPECT_EQ(init[i].size(), 49u) << init[i];
    EXPECT_NE(init[14].find("B B i C"), std::string::npos);
    EXPECT_NE(init[20].find("README.md"), std::string::npos);
}

// The placer and router facade: its journal, fault injection, flow
// bracketing, a real place and route through it, and the registry's count.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc/trz_facade_host.h"
#include "fitcc_env.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "route/routing_check.h"
#include "msg/msg_host.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

// The journal and the injected faults live outside the facade and outlast it, so each test starts
// by emptying both. Faults are cleared again at the end, which keeps an injected failure from
// reaching whatever test runs next.
class TrzFacade : public TEST::MESSAGE_TEST {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the steps of this class run
        // while message capture is in place.
        TEST::MESSAGE_TEST::SetUp();
        HOST::journal_clear();
        HOST::fault_clear();
    }
    void TearDown() override
    {
        HOST::fault_clear();
        TEST::MESSAGE_TEST::TearDown();
    }
};

} // namespace

TEST_F(TrzFacade, EveryOperationJournalsOneLineInCallOrder)
{
    // No fitter environment exists in this test. The calls below succeed without one; place, route
    // and run_all are left to the tests that build a design.
    TRZ_FACADE f;
    // Both start as true so that the false values expected later prove that post_route_fixup wrote
    // to them.
    bool a = true, b = true;
    f.prepare_route();
    f.prepare_place_fixup();
    f.prepare_finalize();
    EXPECT_TRUE(f.finalize());
    EXPECT_TRUE(f.post_place_operation());
    EXPECT_FALSE(f.is_apl_enabled());
    // Flow types are journaled as their numbers: BSYN_FLOW_PLACE shows up as 64 in the expected
    // lines.
    f.begin_flow(BSYN_FLOW_PLACE);
    EXPECT_TRUE(f.end_flow(BSYN_FLOW_PLACE));
    f.bsyn_unit("trz_postlude");
    // A null unit name is accepted and journaled as the word null.
    f.bsyn_unit(nullptr);
    EXPECT_TRUE(f.run_fixup_flow());
    f.unload();
    EXPECT_TRUE(f.global_route());
    EXPECT_TRUE(f.post_route_fixup(&a, &b));
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    // Null is allowed for both results, and the call still leaves its own journal line, so the
    // name appears twice at the end of the list.
    EXPECT_TRUE(f.post_route_fixup(nullptr, nullptr));
    const std::vector<std::string> want = {
        "TRZ_FACADE::prepare_route()",       "TRZ_FACADE::prepare_place_fixup()",
        "TRZ_FACADE::prepare_finalize()",    "TRZ_FACADE::finalize()",
        "TRZ_FACADE::post_place_operation()", "TRZ_FACADE::is_apl_enabled()",
        "TRZ_FACADE::begin_flow(64)",        "TRZ_FACADE::end_flow(64)",
        "TRZ_FACADE::bsyn_unit(trz_postlude)", "TRZ_FACADE::bsyn_unit(null)",
        "TRZ_FACADE::run_fixup_flow()",      "TRZ_FACADE::unload()",
        "TRZ_FACADE::global_route()",        "TRZ_FACADE::post_route_fixup()",
        "TRZ_FACADE::post_route_fixup()",
    };
    // Comparing the whole list checks the order and also that no call adds a second line: 15
    // calls, 15 lines.
    EXPECT_EQ(HOST::journal_lines(), want);
}

TEST_F(TrzFacade, VerdictsFailByNameAndAplFlips)
{
    struct CASE {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        bool (*call)(TRZ_FACADE&);
    };
    const CASE cases[] = {
        {"TRZ_FACADE::run_all", [](TRZ_FACADE& f) { return f.run_all(); }},
        {"TRZ_FACADE::place", [](TRZ_FACADE& f) { return f.place(); }},
        {"TRZ_FACADE::route", [](TRZ_FACADE& f) { return f.route(); }},
        {"TRZ_FACADE::finalize", [](TRZ_FACADE& f) { return f.finalize(); }},
        {"TRZ_FACADE::post_place_operation", [](TRZ_FACADE& f) { return f.post_place_operation(); }},
        {"TRZ_FACADE::run_fixup_flow", [](TRZ_FACADE& f) { return f.run_fixup_flow(); }},
        {"TRZ_FACADE::global_route", [](TRZ_FACADE& f) { return f.global_route(); }},
        {"TRZ_FACADE::post_route_fixup", [](TRZ_FACADE& f) { return f.post_route_fixup(nullptr, nullptr); }},
    };
    // place fails without an environment anyway, so one is set up to tie its false verdict to the
    // injected fault.
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    TRZ_FACADE f;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        HOST::fault_inject(c.name);
        EXPECT_FALSE(c.call(f));
        // One fault is active at a time, so a false verdict belongs to the name in the trace and
        // not to an earlier case.
        HOST::fault_remove(c.name);
    }
    // An injected place or route leaves the design untouched.
    EXPECT_FALSE(t.env()->get_chip_db_entry()->has_routing_information());

    // This call reports a state and not a success, so the fault turns its usual false into true.
    // TearDown removes the fault.
    HOST::fault_inject("TRZ_FACADE::is_apl_enabled");
    EXPECT_TRUE(f.is_apl_enabled());
}

TEST_F(TrzFacade, FlowsArePairedByType)
{
    TRZ_FACADE f;
    // The facade is registered so that clear_trz_facade at the end of the test has one to drop.
    FMAIN_ENV::set_trz20k_facade(&f);
    EXPECT_FALSE(f.end_flow(BSYN_FLOW_ROUTE)); // never begun
    f.begin_flow(BSYN_FLOW_PLACE);
    f.begin_flow(BSYN_FLOW_BSYN);
    f.begin_flow(BSYN_FLOW_PLACE);
    // Open flows are listed in the order they began, and the same type may be open twice: 64 is a
    // place flow, 16 a bsyn flow.
    EXPECT_EQ(HOST::trz_open_flows(), (std::vector<int>{64, 16, 64}));
    // Ending a type closes its latest open flow: {64, 16, 64} becomes {64, 16}, not {16, 64}.
    EXPECT_TRUE(f.end_flow(BSYN_FLOW_PLACE));
    EXPECT_EQ(HOST::trz_open_flows(), (std::vector<int>{64, 16}));
    EXPECT_FALSE(f.end_flow(BSYN_FLOW_FIXUP));
    // Flows need not nest. The first place flow closes here while the bsyn flow begun after it is
    // still open.
    EXPECT_TRUE(f.end_flow(BSYN_FLOW_PLACE));
    EXPECT_TRUE(f.end_flow(BSYN_FLOW_BSYN));
    EXPECT_FALSE(f.end_flow(BSYN_FLOW_BSYN)); // already closed
    EXPECT_TRUE(HOST::trz_open_flows().empty());
    f.begin_flow(BSYN_FLOW_POST_PLACE);
    FMAIN_ENV::clear_trz_facade();
    EXPECT_TRUE(HOST::trz_open_flows().empty()); // no facade, nothing open
}

TEST_F(TrzFacade, PlaceThenRouteLeavesALegalRouting)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    TRZ_FACADE f;
    FITCC_ENV* env = t.env();
    ASSERT_TRUE(f.place());
    ASSERT_TRUE(f.route());
    const CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    ASSERT_TRUE(entry->has_routing_information());
    // check_routing returns a list of problems, so comparing with an empty list prints them when
    // the test fails.
    EXPECT_EQ(HOST::check_routing(*env->get_atom_netlist(), *entry->get_routing(),
                                  *env->get_device()->get_die_info()),
              std::vector<std::string>{});
}

// The placement-aware DSP merge runs inside the placement when selected;
// without the flow library in the process there is nothing to run.
TEST_F(TrzFacade, PlacementDrivesThePlacementAwareMergeOnlyWhenSelected)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    TRZ_FACADE f;
    // Picks out the journal lines that start with the merge operation's name; rfind with position
    // 0 matches at the start of the line and nowhere else.
    auto merge_lines = [] {
        std::vector<std::string> out;
        for (const std::string& l : HOST::journal_lines())
            if (l.rfind("KORVA_MAC_MERGE_PHYSICAL_OP", 0) == 0) out.push_back(l);
        return out;
    };
    ASSERT_TRUE(f.place());
    EXPECT_TRUE(merge_lines().empty());
    cfg_set_on("use_physical_mac_merge");
    // Emptied so that the lines compared below come from the second placement alone.
    HOST::journal_clear();
    ASSERT_TRUE(f.place());
    // The "not loaded" line shows that the placement got as far as calling the merge, although no
    // library was there to carry it out.
    EXPECT_EQ(merge_lines(), std::vector<std::string>{"KORVA_MAC_MERGE_PHYSICAL_OP(not loaded)"});
    cfg_set_off("use_physical_mac_merge");
}

TEST_F(TrzFacade, RunAllPlacesAndRoutes)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    TRZ_FACADE f;
    ASSERT_TRUE(f.run_all());
    FITCC_ENV* env = t.env();
    EXPECT_EQ(HOST::check_routing(*env->get_atom_netlist(), *env->get_chip_db_entry()->get_routing(),
                                  *env->get_device()->get_die_info()),
              std::vector<std::string>{});
    // All three names are asked for but one line comes back: run_all does the placing and routing
    // without passing through the journaled place and route calls.
    EXPECT_EQ(HOST::journal_filtered({"TRZ_FACADE::run_all", "TRZ_FACADE::place", "TRZ_FACADE::route"}),
              std::vector<std::string>{"TRZ_FACADE::run_all()"});
}

TEST_F(TrzFacade, FailuresPostOneErrorMessageAndReturnFalse)
{
    TRZ_FACADE f;
    // Collects the texts of the captured messages of error type, in order, so other message types
    // do not disturb the counts.
    auto errors = [] {
        std::vector<std::string> out;
        for (const HOST::CAPTURED_MESSAGE& m : HOST::msg_captured())
            if (m.type == MSG_POST_TYPE_ERROR) out.push_back(m.text);
        return out;
    };
    {
        // No environment at all.
        EXPECT_FALSE(f.place());
        EXPECT_FALSE(f.route());
        EXPECT_EQ(errors(), (std::vector<std::string>{"Placement failed: no fitter environment",
                                                      "Routing failed: no fitter environment"}));
    }
    // Drops the two messages from above; otherwise the size check in the next block would see
    // three.
    HOST::msg_reset();
    {
        // Routing an unplaced design: the router's reason, in one message.
        T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
        EXPECT_FALSE(f.route());
        const std::vector<std::string> e = errors();
        ASSERT_EQ(e.size(), 1u);
        // Only the start and the reason are compared, because the text in between is not fixed
        // here.
        EXPECT_EQ(e[0].rfind("Routing failed: after ", 0), 0u) << e[0];
        EXPECT_NE(e[0].find("not placed"), std::string::npos) << e[0];
        EXPECT_FALSE(t.env()->get_chip_db_entry()->has_routing_information());
    }
}

TEST_F(TrzFacade, CountsAsLiveInterfaceObjectAndLeavesNoDanglingSlot)
{
    // Precondition for the checks below: an object left alive by an earlier test would also show
    // up in the list of kinds.
    ASSERT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
    // Made on the heap so that the destructor can run in the middle of the test. Deleting the
    // facade has to empty its registered slot as well as lower the count, or get_trz_facade would
    // hand out a dangling pointer.
    TRZ_FACADE* f = new TRZ_FACADE;
    FMAIN_ENV::set_trz20k_facade(f);
    EXPECT_EQ(FMAIN_ENV::get_allocated_interface_object_kinds(), std::vector<std::string>{"TRZ_FACADE"});
    EXPECT_EQ(FMAIN_ENV::get_trz_facade(), f);
    delete f;
    EXPECT_EQ(FMAIN_ENV::get_trz_facade(), nullptr);
    EXPECT_FALSE(FMAIN_ENV::has_allocated_interface_objects());
}

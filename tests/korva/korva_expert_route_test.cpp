// The routing stage of the flow expert on a small placed design: the
// sequence of host calls of route and of the fix-up iteration, with fault
// injection per step, the post-route operations, the engine's unload, the
// physical-synthesis gate and loop and the incremental-timing check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "cdb/cdb_design_file.h"
#include "cdb_chip_db_entry.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "fitcc/fitcc_incremental_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc/trz_facade_host.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "korva/korva_test_support.h"
#include "ktcl/ktcl_host.h"
#include "msg/msg_host.h"
#include "route/routing_check.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb/tdb_host.h"
#include "tdb_manager.h"
#include "trz_facade.h"

namespace {

using namespace KORVA_TEST;

using T_ENV = HOST::FITCC_TEST_ENV;

// A placed small design with the engine installed, the netlist-reuse
// utility of the compile and the flow expert.
class STAGE {
public:
    // Unlike the fixture of the retime tests, this one does not reset the configuration, so
    // settings may be applied before construction and stay in force. Pass place = false where the
    // test never routes; routing needs the placement.
    explicit STAGE(DEV_FAMILY_ENUM family, std::vector<HOST::DESIGN_ASSIGNMENT> assignments = {}, bool place = true)
        : m_t(T_ENV::small_part(family), T_ENV::small_design, std::move(assignments))
    {
        FMAIN_ENV::set_trz20k_facade(new TRZ_FACADE);
        // Only a pointer is lent: the utility remains a member of this fixture, which is why the
        // destructor has to uninstall it before the member dies.
        HOST::install_netlist_reuse_utility(m_t.env(), &m_reuse);
        // ADD_FAILURE is used because a gtest ASSERT returns from the function and cannot be used
        // in a constructor. Construction goes on after a failed placement, and the test is marked
        // as failed.
        if (place && !FMAIN_ENV::get_trz_facade()->place()) ADD_FAILURE() << "placement failed";
        m_expert = KORVA_EXPERT::create(m_t.cmp(), m_t.env());
    }
    // Teardown runs against the order of set-up: the expert first, then the borrowed utility, then
    // the engine. After unload_trz the facade getter returns null, and deleting null does nothing,
    // so tests that drop the engine themselves can still end normally.
    ~STAGE()
    {
        KORVA_EXPERT::destroy();
        HOST::install_netlist_reuse_utility(nullptr, nullptr);
        delete FMAIN_ENV::get_trz_facade();
    }
    KORVA_EXPERT* x() const { return m_expert; }
    FITCC_ENV* env() const { return m_t.env(); }
    CMP_FACADE* cmp() const { return m_t.cmp(); }
    FITCC_INCREMENTAL_UTILITY& reuse() { return m_reuse; }
    const std::string& folder() const { return m_t.folder(); }
    // Every net routed legally.
    bool routed_legally() const
    {
        // The routing flag is tested first, so the routing is dereferenced only when there is one.
        // An empty list from check_routing means that no violation was found.
        const CDB_CHIP_DB_ENTRY* e = env()->get_chip_db_entry();
        return e->has_routing_information() &&
               HOST::check_routing(*env()->get_atom_netlist(), *e->get_routing(),
                                   *DMGR_UTILITY::get_current_device()->get_die_info())
                   .empty();
    }

private:
    T_ENV m_t;
    FITCC_INCREMENTAL_UTILITY m_reuse;
    KORVA_EXPERT* m_expert = nullptr;
};

// Journal lines with counts that depend on the design replaced by "n".
LINES shaped(const LINES& lines)
{
    // Compiled once and reused. It matches a count directly after the opening parenthesis:
    // "FITCC_ENV::run_u2b2(12, true)" becomes "FITCC_ENV::run_u2b2(n, true)".
    // "FITCC_ENV::run_u2b2_postfit(true)" and "TRZ_FACADE::begin_flow(32)" stay as they are, so
    // flow numbers are still compared.
    static const std::regex counted(R"(^(FITCC_ENV::run_u2b2|A2C_DIRECTIVE_GENERATOR::generate)\(\d+, )");
    LINES out;
    for (const std::string& l : lines) out.push_back(std::regex_replace(l, counted, "$1(n, "));
    return out;
}

class RouteStage : public KORVA_TEST::HOST_TEST {};

// Filter for the route cases, by call name without arguments. A host call that is not listed here
// is invisible to these tests, so a new step in route() has to be added before its position can be
// checked.
const LINES k_route_calls = {
    "FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter",
    "VELL_RECOMPILE_OP::is_recompile_place_fixup_flow",
    "VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn",
    "FDI_TIMING_MODEL::get_timing_model_async",
    "FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary",
    "PCC_PERIPH_FLOW::late_place_load",
    "FITCC_ENV::run_u2b2",
    "TRZ_FACADE::begin_flow",
    "TRZ_FACADE::route",
    "TRZ_FACADE::run_fixup_flow",
    "TRZ_FACADE::end_flow",
    "TRZ_FACADE::unload",
    "FITCC_ENV::report_fitter_status",
    "A2C_DIRECTIVE_GENERATOR::generate",
    "FITCC_YHD_WIRELUT::backannotate_wireluts",
    "FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation",
};

// Expected tail when routing succeeded, with counts already in the shape that shaped() produces.
// The directive and wire-LUT steps belong to success only.
const LINES k_post_routed = {
    "FITCC_ENV::report_fitter_status(0, 2)",
    "A2C_DIRECTIVE_GENERATOR::generate(n, true)",
    "FITCC_YHD_WIRELUT::backannotate_wireluts()",
    "FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation(true)",
    "FITCC_ENV::report_fitter_status(95, 2)",
};
// After a failure the tail is shorter but not skipped: the preservation cache is still told, with
// false, and both status reports are still made.
const LINES k_post_unrouted = {
    "FITCC_ENV::report_fitter_status(0, 2)",
    "FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation(false)",
    "FITCC_ENV::report_fitter_status(95, 2)",
};

} // namespace

TEST_F(RouteStage, RouteCallsTheHostInOrderAndEveryStepCanFail)
{
    // Building blocks that the rows join in different orders, so a row shows just what its fault
    // or setting changes.
    const LINES u2b2 = {"FITCC_ENV::run_u2b2(n, true)"};
    const LINES route32 = {"TRZ_FACADE::begin_flow(32)", "TRZ_FACADE::route()", "TRZ_FACADE::end_flow(32)"};
    const LINES unload = {"TRZ_FACADE::unload()"};
    // The journal of a case is what follows the skip, fix-up, timing-load
    // and assignment lines.
    struct CASE : JOURNAL_CASE {
        // Kept apart from the next flag because they can differ. In the block-synthesis fix-up the
        // stage succeeds, but run_fixup_flow runs instead of route, so the design that was merely
        // placed still has no routing.
        bool result;
        bool routed;
    };
    const DEV_FAMILY_ENUM VN = DEV_FAMILY_VINTREL;
    // The fault strings may name several calls, separated by commas. A fault on the assignment
    // step means there is nothing to route: no flow is opened, yet U2B2 and the unload still
    // happen. When the late place load fails, the fix-up likewise ends without an engine flow.
    const CASE cases[] = {
        {{"routes with flow 32", VN, {}, "", cat({u2b2, route32, unload, k_post_routed})}, true, true},
        {{"a failed router is the stage's result", VN, {}, "TRZ_FACADE::route",
          cat({u2b2, route32, unload, k_post_unrouted})},
         false, false},
        {{"nothing to route still rebuilds U2B2", VN, {},
          "FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary",
          cat({u2b2, unload, k_post_unrouted})},
         false, false},
        {{"the engine stays loaded when asked", VN, {"korva_route_unload_trz_after_run_trz=off"}, "",
          cat({u2b2, route32, k_post_routed})},
         true, true},
        {{"place fix-up routes with flow 32", VN, {}, "VELL_RECOMPILE_OP::is_recompile_place_fixup_flow",
          cat({{"PCC_PERIPH_FLOW::late_place_load(true)"}, u2b2, {"VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn()"},
               route32, unload, k_post_routed})},
         true, true},
        {{"place fix-up by block synthesis uses flow 8", VN, {},
          "VELL_RECOMPILE_OP::is_recompile_place_fixup_flow,VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn",
          cat({{"PCC_PERIPH_FLOW::late_place_load(true)"}, u2b2, {"VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn()"},
               {"TRZ_FACADE::begin_flow(8)", "TRZ_FACADE::run_fixup_flow()", "TRZ_FACADE::end_flow(8)"}, unload,
               k_post_routed})},
         true, false},
        {{"place fix-up without the late place load runs no engine", VN, {},
          "VELL_RECOMPILE_OP::is_recompile_place_fixup_flow,PCC_PERIPH_FLOW::late_place_load",
          cat({{"PCC_PERIPH_FLOW::late_place_load(false)"}, u2b2, unload, k_post_unrouted})},
         false, false},
    };
    for (const CASE& c : cases) {
        // Declared outside the lambdas and captured by reference, so the stage made in arrange is
        // still alive for the act and check steps.
        std::unique_ptr<STAGE> s;
        JOURNAL_RUN run;
        run.arrange = [&] {
            HOST::msg_reset();
            s = std::make_unique<STAGE>(c.family);
        };
        run.act = [&] { EXPECT_EQ(s->x()->route(), c.result); };
        run.journal = [] { return shaped(HOST::journal_filtered(k_route_calls)); };
        // Built late, not in the table: the timing-model line contains the enums of the current
        // device, and that device is set up by the STAGE created in arrange.
        run.expected = [&] {
            const DEV_DEVICE* d = DMGR_UTILITY::get_current_device();
            const LINES head = {
                "FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()",
                "VELL_RECOMPILE_OP::is_recompile_place_fixup_flow()",
                "FDI_TIMING_MODEL::get_timing_model_async(" + std::to_string(d->get_basic_info()->get_device_enum()) +
                    ", 1, " + std::to_string(DMGR_UTILITY::get_loaded_timing_model_enum(1)) + ", false, false)",
                "FITCC_INCREMENTAL_UTILITY::process_postfit_vistrel_assignments_if_necessary(false, false)",
            };
            return cat({head, c.journal});
        };
        run.check = [&] {
            EXPECT_EQ(s->routed_legally(), c.routed);
            // One end message is posted whatever the result, so a failed route is told from a good
            // one by the return value and not by this key.
            EXPECT_EQ(posted_keys(), std::vector<std::string>{"KORVA_FITTER_ROUTING_END"});
            // A flow that was opened must be closed on the failing path too; the router-failure
            // case shows end_flow(32) after a failed route().
            EXPECT_TRUE(HOST::trz_open_flows().empty());
        };
        run_journal_case(c, run);
    }
}

TEST_F(RouteStage, RouteDoesNothingWhenEveryPartitionCanSkipTheFitter)
{
    STAGE s(DEV_FAMILY_VINTREL);
    // The fault turns the answer of this query to yes. The expected journal is then that single
    // question, which also shows that the timing model is not loaded.
    HOST::fault_inject("FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter");
    HOST::journal_clear();
    EXPECT_TRUE(s.x()->route());
    EXPECT_EQ(HOST::journal_filtered(k_route_calls),
              LINES{"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()"});
    EXPECT_TRUE(HOST::msg_captured().empty());
    // The constructor placed the design, so missing routing shows that the stage really stopped
    // and did not route quietly.
    EXPECT_FALSE(s.env()->get_chip_db_entry()->has_routing_information());
}

TEST_F(RouteStage, PostRouteOperationsOnADeviceWithPipelineRegisters)
{
    debug_on();
    set({"korva_fit_route_ending_run_u2b2_postfit=on"});
    STAGE s(DEV_FAMILY_GORSEL);
    const std::vector<TDB_TIMING_MODEL> models = get_retimer_timing_models();
    // The timing request is put together here because its model list depends on the device. No
    // models gives the plain argument 5; two models A and B give "[A B]", with a space before each
    // one but the first.
    std::string request = "FITCC_ENV::get_tdc_utility_or_create_if_necessary(0, 3, ";
    if (models.empty()) {
        request += "5";
    } else {
        request += "[";
        for (std::size_t i = 0; i < models.size(); ++i) request += (i ? " " : "") + models[i].get_debug_string();
        request += "]";
    }
    request += ", false, false, false, false, null, false, false)";
    // Placement in the constructor may have journalled calls of the same names; they are dropped
    // here.
    HOST::journal_clear();
    ASSERT_TRUE(s.x()->route());
    EXPECT_TRUE(s.env()->m_use_pipeline_register_timing);
    EXPECT_TRUE(s.routed_legally());
    const LINES lines = HOST::journal_filtered({"FITCC_ENV::run_u2b2_postfit", "U2B2_CHECK_OP::work",
                                                "A2C_DIRECTIVE_GENERATOR::generate",
                                                "FITCC_ENV::get_tdc_utility_or_create_if_necessary"});
    // The post-fit U2B2 check passes the router's routing.
    EXPECT_EQ(shaped(lines), (LINES{"FITCC_ENV::run_u2b2_postfit(true)", "U2B2_CHECK_OP::work(0, true)",
                                    "A2C_DIRECTIVE_GENERATOR::generate(n, true)", request}));
    const std::vector<std::string> debug = debug_texts();
    EXPECT_TRUE(has_line(debug, "Performing all post place and route operations..."));
    EXPECT_TRUE(has_line(debug, "KORVA_EXPERT::fitter_post_operations()"));
    EXPECT_TRUE(has_line(debug, "Unloading TRZ in route after run_trz."));
    // The bin carries the name of do_post_route_ops, so finding it shows that this step was
    // entered through its profiled path.
    const LINES bins = HOST::journal_filtered({"GEN_PROFILE_BINS::open_with_user_tag"});
    EXPECT_TRUE(has_line(bins, "GEN_PROFILE_BINS::open_with_user_tag(KORVA, KORVA_EXPERT::do_post_route_ops, "
                               "2147483647, Postfit - Other, Route Post-Processing)"));
}

TEST_F(RouteStage, BrokenInvariantsOfThePostRouteOperations)
{
    struct CASE {
        const char* what;
        std::string faults;
        bool no_reuse;
        // A re-translation is pending although the netlist is marked as unchanged, a combination
        // that route() has to reject.
        bool pending_retranslate;
        const char* text;
    };
    const CASE cases[] = {
        {"no netlist-reuse utility", "", true, false, "incremental_utility != 0"},
        {"no chip-model bundle", "DBCM_BUNDLE_SINGLETON::get_bundle", false, false, "bundle != NULL"},
        {"a re-translation without a netlist change", "", false, true, "netlist_changed"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        HOST::fault_clear();
        // The stage is built with no faults active, and the case is broken afterwards, so the
        // error can come only from route() and not from the set-up.
        STAGE s(DEV_FAMILY_VINTREL);
        // Takes back what the constructor installed; the destructor doing the same again just
        // installs null twice.
        if (c.no_reuse) HOST::install_netlist_reuse_utility(nullptr, nullptr);
        if (c.pending_retranslate) s.reuse().set_pending_postfit_assignments(false, true);
        HOST::fault_inject_list(c.faults);
        try {
            s.x()->route();
            // Reached only if route() returned normally. The exception carries the text of the
            // condition that failed, which tells the three cases apart.
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, c.text);
        }
        HOST::fault_clear();
        // An internal error leaves route() by exception, so this checks that a flow is not left
        // open on that path either.
        EXPECT_TRUE(HOST::trz_open_flows().empty());
    }
}

TEST_F(RouteStage, FixupIterationRunsTheEnginesPostRouteFixup)
{
    struct CASE : JOURNAL_CASE {
        // With keep_state false the recompile reference is reset. With true the preparation
        // depends on the device: row clocks are unrouted where there are pipeline registers, and
        // elsewhere the late place load has to succeed.
        bool keep_state, unload_first;
        bool result;
    };
    const LINES engine = {"FITCC_ENV::run_u2b2(n, true)", "TRZ_FACADE::begin_flow(8)", "TRZ_FACADE::post_route_fixup()",
                          "TRZ_FACADE::end_flow(8)"};
    // Shorter than k_post_routed because the filter further down leaves out the directive and
    // wire-LUT calls, not because the iteration is known to skip them. k_post_unrouted contains
    // only names in that filter and can be used as it is.
    const LINES post_ok = {"FITCC_ENV::report_fitter_status(0, 2)",
                           "FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation(true)",
                           "FITCC_ENV::report_fitter_status(95, 2)"};
    // An unload asked for by the caller falls between U2B2 and begin_flow(8). A failed late place
    // load ends the iteration before U2B2, whereas route() still runs U2B2 in the same situation.
    const CASE cases[] = {
        {{"a fresh state resets the recompile reference", DEV_FAMILY_VINTREL, {}, "",
          cat({{"VELL_RECOMPILE_OP::reset_vell_recompile_to_current(true)"}, engine, post_ok})},
         false, false, true},
        {{"the engine is unloaded first when asked", DEV_FAMILY_VINTREL, {}, "",
          cat({{"VELL_RECOMPILE_OP::reset_vell_recompile_to_current(true)", "FITCC_ENV::run_u2b2(n, true)",
                "TRZ_FACADE::unload()", "TRZ_FACADE::begin_flow(8)", "TRZ_FACADE::post_route_fixup()",
                "TRZ_FACADE::end_flow(8)"},
               post_ok})},
         false, true, true},
        {{"kept state on a pipeline-register device unroutes the row clocks", DEV_FAMILY_GORSEL, {}, "",
          cat({{"lchip_unroute_rowclocks(entry)"}, engine, post_ok})},
         true, false, true},
        {{"kept state elsewhere needs the late place load", DEV_FAMILY_VINTREL, {}, "",
          cat({{"PCC_PERIPH_FLOW::late_place_load(true)"}, engine, post_ok})},
         true, false, true},
        {{"without it no engine runs", DEV_FAMILY_VINTREL, {}, "PCC_PERIPH_FLOW::late_place_load",
          cat({{"PCC_PERIPH_FLOW::late_place_load(false)"}, k_post_unrouted})},
         true, false, false},
        {{"a failed fix-up is the result", DEV_FAMILY_VINTREL, {}, "TRZ_FACADE::post_route_fixup",
          cat({{"VELL_RECOMPILE_OP::reset_vell_recompile_to_current(true)"}, engine, k_post_unrouted})},
         false, false, false},
    };
    const LINES calls = {"VELL_RECOMPILE_OP::reset_vell_recompile_to_current",
                         "lchip_unroute_rowclocks",
                         "PCC_PERIPH_FLOW::late_place_load",
                         "FITCC_ENV::run_u2b2",
                         "TRZ_FACADE::unload",
                         "TRZ_FACADE::begin_flow",
                         "TRZ_FACADE::post_route_fixup",
                         "TRZ_FACADE::end_flow",
                         "FITCC_ENV::report_fitter_status",
                         "FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation"};
    for (const CASE& c : cases) {
        std::unique_ptr<STAGE> s;
        JOURNAL_RUN run;
        run.arrange = [&] {
            HOST::msg_reset();
            s = std::make_unique<STAGE>(c.family);
            // The fix-up works on a routed design, so the engine routes first. The ASSERT returns
            // from this lambda only, not from the test.
            ASSERT_TRUE(FMAIN_ENV::get_trz_facade()->route());
        };
        run.act = [&] {
            // Both start as true so that the false expected afterwards proves they were written.
            // This holds for the failing cases as well.
            bool a = true, b = true;
            EXPECT_EQ(s->x()->bsyn_post_route_fixup_iter(c.keep_state, c.unload_first, a, b), c.result);
            EXPECT_FALSE(a);
            EXPECT_FALSE(b);
        };
        run.journal = [&] { return shaped(HOST::journal_filtered(calls)); };
        run.check = [] { EXPECT_EQ(posted_keys(), std::vector<std::string>{"KORVA_FITTER_ROUTING_END"}); };
        run_journal_case(c, run);
    }
}

TEST_F(RouteStage, GlobalRouteNeedsTheEngine)
{
    // No placement is asked for here, and global routing through the engine still reports success.
    STAGE s(DEV_FAMILY_VINTREL, {}, false);
    EXPECT_TRUE(s.x()->global_route());
    HOST::fault_inject("TRZ_FACADE::global_route");
    EXPECT_FALSE(s.x()->global_route());
    // Removes the engine behind the expert's back. A failing engine gives a false result, while a
    // missing one is an internal error that names the condition "trz".
    delete FMAIN_ENV::get_trz_facade();
    try {
        s.x()->global_route();
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "trz");
    }
}

TEST_F(RouteStage, UnloadTrzDropsTheEngineAndTheHostCaches)
{
    STAGE s(DEV_FAMILY_VINTREL, {}, false);
    const LINES calls = {"TRZ_FACADE::unload", "PTI_DEM::shutdown", "VELL_RECOMPILE_OP::reset_hint_db"};
    // The order of the two rounds matters because they share one stage: the first unload removes
    // the engine, so the second finds none and must still clear the host caches without failing.
    for (bool with_engine : {true, false}) {
        SCOPED_TRACE(with_engine);
        HOST::journal_clear();
        s.x()->unload_trz();
        LINES want = {"PTI_DEM::shutdown()", "VELL_RECOMPILE_OP::reset_hint_db()"};
        // The engine has to go before the caches, hence the insertion at the front of the expected
        // lines.
        if (with_engine) want.insert(want.begin(), "TRZ_FACADE::unload()");
        EXPECT_EQ(HOST::journal_filtered(calls), want);
        EXPECT_EQ(FMAIN_ENV::get_trz_facade(), nullptr);
        const std::vector<std::string> kinds = FMAIN_ENV::get_allocated_interface_object_kinds();
        // A null getter alone would also fit an engine that was merely unregistered; the list of
        // allocated objects shows that it was freed.
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "TRZ_FACADE"), 0);
    }
}

TEST_F(RouteStage, ReportSuccessOrFailure)
{
    debug_on();
    STAGE s(DEV_FAMILY_VINTREL, {}, false);
    s.x()->report_success_or_failure(true);
    EXPECT_TRUE(has_line(debug_texts(), "It fits!"));
    EXPECT_FALSE(s.cmp()->is_fit_failed());

    s.x()->report_success_or_failure(false);
    // The failure is recorded on the compile facade without a message. The same call posts one
    // further down, once recompile is reported as enabled, so the message depends on that state
    // and not on the failure alone.
    EXPECT_TRUE(s.cmp()->is_fit_failed());
    EXPECT_TRUE(HOST::msg_captured().empty());

    HOST::fault_inject("YTK_VR_STATE_MANAGER::is_vell_recompile_enabled");
    s.x()->report_success_or_failure(false);
    EXPECT_EQ(posted_keys(), std::vector<std::string>{"KORVA_IWAP_FIT_FAILED"});
}

TEST_F(RouteStage, PhysicalSynthesisGateAndTheSettingsItWrites)
{
    // The request is made as a design assignment; the second list keeps it and adds the assignment
    // that forbids it. The forbidding one wins, and it does so without a debug line.
    const std::vector<HOST::DESIGN_ASSIGNMENT> requested = {{"", "PHYSICAL_SYNTHESIS_POST_ROUTE", "ON"}};
    const std::vector<HOST::DESIGN_ASSIGNMENT> disallowed = {{"", "PHYSICAL_SYNTHESIS_POST_ROUTE", "ON"},
                                                       {"", "ALLOW_PHYSICAL_SYNTHESIS_POST_ROUTE", "OFF"}};
    struct CASE {
        const char* what;
        DEV_FAMILY_ENUM family;
        std::vector<HOST::DESIGN_ASSIGNMENT> assignments;
        std::vector<std::string> settings;
        std::string faults;
        bool enabled;
        bool tepi_flow;       // when enabled
        // An empty string here and in the next field means that the setting is expected to read
        // back with no value, that is, the gate did not write it.
        const char* skewopt;  // "bsyn_run_post_route_skewopt" afterwards
        const char* tepi;     // "bsyn_run_post_route_tepi_flow" afterwards
        const char* line;     // the debug line of a skip, or null
    };
    // The first three rows fail on a precondition and explain themselves in the debug text; a
    // missing or disallowed request is silent. A setting the user gave is not overwritten: with
    // the tepi flow set to 0 the gate is still enabled but reports no tepi flow.
    const CASE cases[] = {
        {"timing-driven compile off", DEV_FAMILY_VINTREL, requested, {}, "FITCC_ENV::tdc_is_on", false, false, "", "",
         "Post-Route Physical Synthesis skipped because Timing Driven Compile (TDC) is disabled."},
        {"hold repair gave up", DEV_FAMILY_VINTREL, requested, {}, "VELL_RECOMPILE_OP::did_spar_give_up", false, false,
         "", "", "Post-Route Physical Synthesis skipped because SPAR wasn't able to close on hold."},
        {"a PGD part", DEV_FAMILY_VINTREL, requested, {}, "test_part_trait_of:50", false, false, "", "",
         "Post-Route Physical Synthesis skipped because this is a PGD part."},
        {"not requested", DEV_FAMILY_SELVANECREST, {}, {}, "", false, false, "", "", nullptr},
        {"requested but not allowed", DEV_FAMILY_SELVANECREST, disallowed, {}, "", false, false, "", "", nullptr},
        {"requested for a family the option does not cover", DEV_FAMILY_SELVANECREST, requested, {},
         "acf_variable_includes_family", false, false, "", "", nullptr},
        {"requested on vintrel: no pipeline-register flow", DEV_FAMILY_VINTREL, requested, {}, "", true, false, "", "",
         nullptr},
        {"selvanecrest switches both on", DEV_FAMILY_SELVANECREST, requested, {}, "", true, true, "on", "1", nullptr},
        {"gorsel asks for the tepi flow only", DEV_FAMILY_GORSEL, {}, {"bsyn_post_route_in_finalize=on"}, "", true, true,
         "", "1", nullptr},
        {"tricks leave the tepi flow alone", DEV_FAMILY_GORSEL, requested, {"bsyn_post_route_tepi_tricks=retime"}, "",
         true, true, "", "", nullptr},
        {"settings given stay as given", DEV_FAMILY_SELVANECREST, requested,
         {"bsyn_run_post_route_skewopt=off", "bsyn_run_post_route_tepi_flow=0"}, "", true, false, "off", "0", nullptr},
        {"the setting overrides the request", DEV_FAMILY_SELVANECREST, requested, {"bsyn_post_route_in_finalize=off"}, "",
         false, false, "", "", nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The gate itself writes settings, so they have to be cleared between cases. Otherwise the
        // "on" and "1" written by one row would look like user settings in the next and would be
        // kept.
        HOST::cfg_reset();
        HOST::fault_clear();
        HOST::msg_reset();
        set(c.settings);
        debug_on();
        STAGE s(c.family, c.assignments, false);
        HOST::fault_inject_list(c.faults);
        // Started at the opposite of the expected value so that a write can be told from none. An
        // enabled row expecting true starts at false and must change; a disabled row has false in
        // the table, starts at true and must still be true afterwards.
        bool tepi_flow = !c.tepi_flow; // must stay untouched when disabled
        const bool untouched = tepi_flow;
        EXPECT_EQ(s.x()->is_post_route_physical_synthesis_enabled(&tepi_flow), c.enabled);
        EXPECT_EQ(tepi_flow, c.enabled ? c.tepi_flow : untouched);
        EXPECT_EQ(cfg_get_value("bsyn_run_post_route_skewopt"), c.skewopt);
        EXPECT_EQ(cfg_get_value("bsyn_run_post_route_tepi_flow"), c.tepi);
        int skips = 0;
        // Adds 1 for each line that starts with the common text, so a row without a line also
        // proves that no other skip reason was printed.
        for (const std::string& l : debug_texts()) skips += l.rfind("Post-Route Physical Synthesis skipped", 0) == 0;
        EXPECT_EQ(skips, c.line ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(has_line(debug_texts(), c.line));
        }
    }
}

TEST_F(RouteStage, PhysicalSynthesisLoopRunsTheCountAskedFor)
{
    struct CASE {
        bool run;
        const char* count; // "bsyn_post_route_iter_cnt", or null for the default
        std::size_t runs;
    };
    // With no count set the loop runs once; "3" gives three runs, and "0" and "-2" both give none,
    // so a negative count ends at once.
    const CASE cases[] = {{false, nullptr, 0}, {true, nullptr, 1}, {true, "3", 3}, {true, "0", 0}, {true, "-2", 0}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.run ? "run " : "no run ") + (c.count ? c.count : "default"));
        HOST::cfg_reset();
        if (c.count) set({std::string("bsyn_post_route_iter_cnt=") + c.count});
        STAGE s(DEV_FAMILY_VINTREL, {}, false);
        HOST::journal_clear();
        // The result is true even when nothing ran.
        EXPECT_TRUE(s.x()->post_route_physical_synthesis(c.run));
        // The expected value is a list of c.runs equal lines, empty for zero, so number and
        // arguments are checked together.
        EXPECT_EQ(HOST::journal_filtered({"bsyn"}), LINES(c.runs, "bsyn(32, true)"));
    }
}

TEST_F(RouteStage, IncrementalTimingCheckAgainstAFullRebuild)
{
    STAGE s(DEV_FAMILY_VINTREL);
    // The netlist built below takes the routing from the chip database entry, so the design has to
    // be routed first.
    ASSERT_TRUE(s.x()->route());
    HOST::DESIGN_DATA* design = HOST::current_design();
    ASSERT_NE(design, nullptr);
    ASSERT_NE(HOST::tdb_manager().build_tdb_netlist(HOST::tdb_build_input_for_design(
                  *design, s.env()->get_chip_db_entry()->get_routing(), DMGR_UTILITY::get_current_device())),
              nullptr);
    // Created before the timing commands are used and deleted at the end of the test.
    HOST::ktcl_create_interpreter();
    const LINES calls = {"FITCC_ENV::get_tdc_utility_or_create_if_necessary", "sta_internal::dump_dot",
                         "sta_internal::report_sdc"};

    // Off by default: nothing is asked.
    HOST::journal_clear();
    // Without its setting the check returns without a timing request or a dump.
    verify_incremental_dat(s.env());
    EXPECT_TRUE(HOST::journal_filtered(calls).empty());

    // An analysis that reflects the netlist passes, and the dumps name the
    // design's clock and its nodes.
    set({"korva_verify_incremental_dat=on", "korva_verify_incremental_dat_dump_dots=on"});
    // Brings the analysis in line with the netlist, so that the state before the rebuild and the
    // state after it should agree.
    ASSERT_TRUE(sta_full_update_timing(false));
    HOST::journal_clear();
    verify_incremental_dat(s.env());
    const std::string out = gen_get_project_output_directory();
    const LINES journal = HOST::journal_filtered(calls);
    // Two dumps of the current state, one timing request for the full rebuild, then two dumps of
    // the rebuilt state. The count is asserted because the lines are indexed next.
    ASSERT_EQ(journal.size(), 5u);
    EXPECT_EQ(journal[0], "sta_internal::dump_dot(" + out + "/sta_dump.before)");
    EXPECT_EQ(journal[1], "sta_internal::report_sdc(" + out + "/before.sdc_report)");
    // The model list in the middle depends on the device, so only the text around it is compared.
    EXPECT_NE(journal[2].find("(0, 3, ["), std::string::npos);
    EXPECT_NE(journal[2].find("], false, false, true, true, null, false, false)"), std::string::npos);
    EXPECT_EQ(journal[3], "sta_internal::dump_dot(" + out + "/sta_dump.after)");
    EXPECT_EQ(journal[4], "sta_internal::report_sdc(" + out + "/after.sdc_report)");
    for (const char* f : {"sta_dump.before", "sta_dump.after"}) {
        const std::string text = read_text(out + "/" + f);
        EXPECT_EQ(text.rfind("digraph sta {\n", 0), 0u) << f;
        EXPECT_NE(text.find("r|"), std::string::npos) << f; // the register's nodes
        // The escaped backslash looks for a literal backslash followed by n, the line break inside
        // a dot label, and not for a real new line in the file.
        EXPECT_NE(text.find("\\nsetup "), std::string::npos) << f;
    }
    // The constraints must read the same before and after, since the rebuild changes the timing
    // data and not the clocks.
    EXPECT_EQ(read_text(out + "/before.sdc_report"), read_text(out + "/after.sdc_report"));
    EXPECT_NE(read_text(out + "/after.sdc_report").find("create_clock -name {"), std::string::npos);

    // Timing that was not brought up to date after an edit does not match
    // a full rebuild.
    set({"korva_verify_incremental_dat_dump_dots=off"});
    // Throws away the results without touching the netlist. The check takes its first cookie from
    // this empty state, the full rebuild produces another, and the comparison of the two raises
    // the internal error expected below.
    sta_clear_results();
    try {
        verify_incremental_dat(s.env());
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "incr_sta_cookie == full_sta_cookie");
    }
    HOST::ktcl_delete_interpreter();
}

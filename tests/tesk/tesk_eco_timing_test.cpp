// The timing words of `eco`: when the timing netlist is rebuilt and from
// which corners, the corner and fmax summary after every update, the
// routing-completeness pre-check, and the words that bracket a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg.h"
#include "dbcm_bundle.h"
#include "u2b2_port_map.h"
#include "u2b2_port_map_interface.h"
#include "cmp_facade.h"
#include "msg/msg_host.h"
#include "tdb_timing_model.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tesk/tesk_eco_vcm_fixture.h"

namespace {

using LINES = std::vector<std::string>;

// Runs `eco` on a small fitted design and checks the calls that the command leaves in the host
// journal, compared as exact text and in order. The update tests load the design, drop the timing
// netlist, clear the journal and then issue the word under test, so earlier calls cannot mix with
// the ones being checked. The settings, the timing netlist and the change engine are shared state
// outside the test objects, so the order of these steps decides the expected lines.
const char* const k_rebuild = "FITCC_ENV::get_tdc_utility_or_create_if_necessary";
const std::string k_fmax = "TDC_ACCESSORIES::report_fmax_summary(ECO update_timing, true, true)";
const std::string k_not_routed = "post_message(warning, ECO: design is not fully routed; timing was not updated.)";

class EcoTiming : public TESK_TEST::ECO_VCM_TEST {
protected:
    void SetUp() override
    {
        ECO_VCM_TEST::SetUp();
        // The settings are given explicitly after the base set-up, so the expected journal does
        // not rest on their defaults, and a test that turns the pre-check off does not decide how
        // the next one starts.
        for (const char* s : {"eco_update_timing_do_tdc_style_analysis"}) cfg_set_off(s);
        for (const char* s : {"eco_update_timing_pre_check", "eco_update_timing_fmax_summary"}) cfg_set_on(s);
    }
    // The small design placed, and routed when asked, in ECO mode.
    void load_fitted(bool route)
    {
        load_small(DEV_FAMILY_GORSEL, "routed");
        // An ASSERT inside a helper only leaves that helper; the wrapper also stops this function,
        // and the tests wrap load_fitted for the same reason.
        ASSERT_NO_FATAL_FAILURE(place_and_route(route));
        // The dispatcher's switches outlive a test.
        ASSERT_EQ(eco({"enable_idat"}), TCL_OK);
        // Loading and enable_idat may leave journal lines of their own, which must not count as
        // the work of the word under test.
        HOST::journal_clear();
    }
    static LINES rebuilds() { return HOST::journal_filtered({k_rebuild}); }
    // Keeps rebuilds, fmax summaries and posted messages in call order. A result holding only the
    // summary therefore also proves that nothing was rebuilt and no message was posted.
    static LINES steps()
    {
        return HOST::journal_filtered({k_rebuild, "TDC_ACCESSORIES::report_fmax_summary", "post_message"});
    }
};

// The loaded corners of the timing netlist as the rebuild request lists them.
std::string corner_list()
{
    // Needs a timing netlist in memory, since the pointer is used unchecked. The blank goes in
    // only once the text is longer than the opening bracket: models A and B give "[A B]", and no
    // models give "[]".
    std::vector<TDB_TIMING_MODEL> models;
    TDB_MANAGER::get().get_tdb_netlist()->get_corner_manager()->get_loaded_timing_models(models);
    std::string out = "[";
    for (const TDB_TIMING_MODEL& m : models) out += (out.size() > 1 ? " " : "") + m.get_debug_string();
    return out + "]";
}

TEST_F(EcoTiming, TheWordsAndArgumentsChooseTheRebuild)
{
    // The request expected when no timing netlist supplies corners: the third argument is then the
    // number 5 instead of a bracketed list.
    const std::string choice5 = std::string(k_rebuild) + "(0, 3, 5, false, false, true, true, null, false, false)";
    const struct {
        const char* name;
        bool timing_first; // a timing netlist is in memory before the word
        LINES words;
        // When this is false only the summary is expected, and by_corners has no effect on the
        // result.
        bool rebuild;
        bool by_corners; // rebuilt from the loaded corners' models
    } cases[] = {
        {"update_timing keeps the timing netlist", true, {"update_timing"}, false, false},
        {"force_dat rebuilds from the corners", true, {"update_timing", "force_dat"}, true, true},
        {"a dash (after the end of options) is no force_dat", true, {"update_timing", "--", "-force_dat"}, false, false},
        {"upper case is no force_dat", true, {"update_timing", "FORCE_DAT"}, false, false},
        {"full_update_timing without a timing netlist", false, {"full_update_timing"}, true, false},
        {"update_timing without a timing netlist", false, {"update_timing"}, true, false},
        {"full_update_timing with one", true, {"full_update_timing", "skip_precheck"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh fixture. The framework has already called SetUp once and will call
        // TearDown after the last row, so tearing down first keeps the calls paired.
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_fitted(true));
        TDB_MANAGER::get().delete_tdb_netlist_in_memory();
        std::string corners;
        if (c.timing_first) {
            ASSERT_EQ(eco({"full_update_timing"}), TCL_OK);
            ASSERT_NE(TDB_MANAGER::get().get_tdb_netlist(), nullptr);
            // Taken before the word runs, because a rebuild replaces the netlist whose corners the
            // request must list.
            corners = corner_list();
            // Another corner current: the update puts the default back.
            TDB_CORNER_MANAGER* cm = TDB_MANAGER::get().get_tdb_netlist()->get_corner_manager();
            std::vector<TDB_TIMING_MODEL> models;
            cm->get_loaded_timing_models(models);
            // With a single corner loaded, change_corner could not move away from the default, and
            // the check at the end of the loop would prove nothing.
            ASSERT_GE(models.size(), 2u);
            ASSERT_TRUE(cm->change_corner(models.back()));
            // Drops the rebuild and summary of the preparing full_update_timing, which would
            // otherwise appear in steps().
            HOST::journal_clear();
        }
        // With loaded corners A and B the expected text starts with the rebuild name and "(0, 3,
        // [A B], false".
        const std::string want_rebuild = c.by_corners ? std::string(k_rebuild) + "(0, 3, " + corners +
                                                            ", false, false, true, true, null, false, false)"
                                                      : choice5;
        // Called only to bring the change engine into being; without it, finding no engine after
        // the update would not show a tear-down.
        TESK_ECO_VCM_IMPL::get();
        EXPECT_EQ(eco(c.words), TCL_OK) << result();
        EXPECT_EQ(steps(), c.rebuild ? (LINES{want_rebuild, k_fmax}) : (LINES{k_fmax}));
        EXPECT_FALSE(TESK_ECO_VCM_IMPL::exists()) << "the change engine is torn down";
        TDB_NETLIST* nl = TDB_MANAGER::get().get_tdb_netlist();
        ASSERT_NE(nl, nullptr);
        EXPECT_TRUE(nl->get_corner_manager()->get_current_corner() ==
                    TDB_TIMING_MODEL::create_default_timing_model(FITCC_ENV::s_env->get_cmp(), 0));
    }
}

TEST_F(EcoTiming, AnUnroutedDesignFailsThePreCheckUnlessItIsSkipped)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted(false));
    TDB_MANAGER::get().delete_tdb_netlist_in_memory();
    TESK_ECO_VCM_IMPL::get();
    HOST::journal_clear();
    // A failed pre-check still returns TCL_OK; the refusal shows only in the posted warning and
    // the debug lines.
    EXPECT_EQ(eco({"full_update_timing"}), TCL_OK);
    EXPECT_EQ(steps(), (LINES{k_not_routed}));
    EXPECT_TRUE(TEST::debug_has("Design is not fully routed - cannot perform full timing update!"));
    bool tlp = false;
    // The prefix is 11 characters long. A shorter line compares unequal, so no length test is
    // needed.
    for (const HOST::CAPTURED_DEBUG_LINE& d : HOST::msg_debug_lines())
        tlp = tlp || d.text.compare(0, 11, "TLP_CHECK: ") == 0;
    EXPECT_TRUE(tlp);
    EXPECT_TRUE(TESK_ECO_VCM_IMPL::exists()) << "no tear-down after a failed pre-check";
    EXPECT_EQ(TDB_MANAGER::get().get_tdb_netlist(), nullptr);

    // Skipped by its word, by the setting, or passed while the delay
    // annotation is off.
    int run = 0;
    // Three runs on the same unrouted design, each letting the update through for a different
    // reason.
    for (const LINES& words : {LINES{"full_update_timing", "skip_precheck"}, LINES{"update_timing"},
                               LINES{"update_timing"}}) {
        if (run == 1) cfg_set_off("eco_update_timing_pre_check");
        // The pre-check goes back on, so that only disable_idat can explain why this run passes.
        if (run == 2) {
            cfg_set_on("eco_update_timing_pre_check");
            ASSERT_EQ(eco({"disable_idat"}), TCL_OK);
        }
        // Raised before the checks, so a failure prints 1 to 3 while the tests above count from 0.
        ++run;
        // The previous run leaves a timing netlist behind, and a plain update_timing would keep it
        // instead of rebuilding.
        TDB_MANAGER::get().delete_tdb_netlist_in_memory();
        HOST::journal_clear();
        EXPECT_EQ(eco(words), TCL_OK);
        EXPECT_EQ(steps(), (LINES{std::string(k_rebuild) +
                                      "(0, 3, 5, false, false, true, true, null, false, false)",
                                  k_fmax}))
            << run;
    }
}

TEST_F(EcoTiming, AnUnroutedInputOnAPeripheryNodeIsOnlyLogged)
{
    for (const bool periphery : {true, false}) {
        SCOPED_TRACE(periphery ? "periphery" : "core");
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(load_fitted(true));
        // One routed input of a node of the kind asked for loses its route.
        CDB_ATOM_ITERM* victim = nullptr;
        const U2B2_PORT_MAP_INTERFACE* maps =
            U2B2_PORT_MAP_INTERFACE::get_instance(DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db(), nullptr);
        ASSERT_NE(maps, nullptr);
        for (CDB_ATOM_NODE* a : netlist().nodes(CDB_TRAVERSE::FLATTEN)) {
            // The first matching input wins: once a victim is set, the remaining nodes are
            // skipped. It must have a source, a route and at least one port id, so that erasing
            // its route leaves a real connection unrouted.
            if (a->is_peripheral() != periphery || victim) continue;
            for (CDB_ATOM_ITERM* t : a->iterms())
                if (!victim && t->get_source(CDB_TRAVERSE::FLATTEN) && !routing().get_iterm_mappings(t).empty() &&
                    !maps->get_port_ids(t).empty())
                    victim = t;
        }
        ASSERT_NE(victim, nullptr);
        {
            // The inner block ends the modifier's life before the update reads the routing.
            CDB_RE_ROUTING_MODIFIER modifier(routing(), "test");
            modifier.erase(victim);
        }
        TDB_MANAGER::get().delete_tdb_netlist_in_memory();
        HOST::journal_clear();
        EXPECT_EQ(eco({"full_update_timing"}), TCL_OK);
        int tlp = 0;
        for (const HOST::CAPTURED_DEBUG_LINE& d : HOST::msg_debug_lines())
            if (d.text.compare(0, 11, "TLP_CHECK: ") == 0) ++tlp;
        // One erased input gives one logged line for either kind of node; what differs is whether
        // the update goes on.
        EXPECT_EQ(tlp, 1);
        if (periphery) {
            // The periphery case passes the pre-check and yields two steps, while the core case
            // stops at the warning alone.
            EXPECT_EQ(steps().size(), 2u) << "rebuilt and summarised";
        } else {
            EXPECT_EQ(steps(), (LINES{k_not_routed}));
        }
    }
}

TEST_F(EcoTiming, TheReportWordsBracketTheFacadesReport)
{
    ASSERT_NO_FATAL_FAILURE(load_fitted(true));
    EXPECT_EQ(eco({"begin_report_timing"}), TCL_OK);
    EXPECT_EQ(eco({"end_report_timing"}), TCL_OK);
    const std::string revision = FITCC_ENV::s_env->get_cmp()->get_revision_name();
    // The filter names both calls, so the comparison also fixes their order and shows that each
    // was made once, with the revision name as its argument.
    EXPECT_EQ(HOST::journal_filtered({"TDC_ACCESSORIES::begin_tcl_reporting", "TDC_ACCESSORIES::end_tcl_reporting"}),
              (LINES{"TDC_ACCESSORIES::begin_tcl_reporting(" + revision + ")",
                     "TDC_ACCESSORIES::end_tcl_reporting(" + revision + ")"}));
}

} // namespace

// The fitter environment: what it is built on, its queries and their fault
// injection, the timing-utility request, netlist changes and the design's
// atoms and location constraints.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "amm_atom_mod_utility.h"
#include "cdb_atom_mutator.h"
#include "cfg/cfg_host.h"
#include "cmp_facade.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fmain_env.h"
#include "gen/host_journal.h"
#include "support/test_support.h"
#include "yhd_design_sys.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

// The journal lines of timing-utility requests alone, oldest first; other calls made in between
// are filtered out.
std::vector<std::string> tdc_lines()
{
    return HOST::journal_filtered({"FITCC_ENV::get_tdc_utility_or_create_if_necessary"});
}

// The name of the first site of a kind on the current device.
std::string site_name(DEV_ELEMENT_ENUM kind, uint32_t* gid = nullptr)
{
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const uint32_t g = die->get_place_info()->get_gids_of_type(kind).at(1);
    // The id is optional: callers that only need a name for an assignment leave the pointer null.
    if (gid) *gid = g;
    return die->get_gid_name(g);
}

} // namespace

TEST(FitccEnv, IsBuiltOnTheLoadedDesignAndPart)
{
    // The smallest setting is enough here, since the checks compare identities and families and
    // not sizes of the die.
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_GORSEL);
    T_ENV t(part);
    FITCC_ENV* env = t.env();
    // A fatal check, because the rest of the test reads through env and would be meaningless if
    // another environment were published.
    ASSERT_EQ(FITCC_ENV::s_env, env);
    EXPECT_EQ(FITCC_ENV::get_env(), env);
    EXPECT_EQ(env->get_cmp(), t.cmp());
    EXPECT_EQ(env->get_base_family_code(), DEV_FAMILY_GORSEL);
    EXPECT_EQ(env->get_internal_family_code(), DEV_FAMILY_GORSEL);

    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(env->get_yhd_design(), design);
    EXPECT_EQ(env->get_chip_db_entry(), design->get_state().get_chip_db_entry());
    // The environment hands out the loaded design's own netlist object, not a copy, so edits
    // through either are seen by both.
    EXPECT_EQ(env->get_atom_netlist(), HOST::current_design()->netlist.get());
    ASSERT_NE(env->get_design(), nullptr);

    FITCC_DEVICE* device = env->get_device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(env->get_device(), device) << "the device is made once";
    EXPECT_EQ(device->get_dev_device(), DMGR_UTILITY::get_current_device());
    EXPECT_EQ(device->get_part(), part);
    EXPECT_GT(device->get_nx(), 2);
    EXPECT_GT(device->get_ny(), 2);
    // The factory ran once although get_device was called twice, which confirms that the first
    // result is kept.
    EXPECT_EQ(HOST::journal_filtered({"fsac_device_factory_fn"}).size(), 1u);

    // Deleting the environment also withdraws it from s_env, which is what allows a later one to
    // be built.
    t.delete_env();
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
    EXPECT_NE(HOST::current_design(), nullptr) << "the design outlives the environment";
}

TEST(FitccEnv, BrokenUseIsAnInternalError)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    // A second live environment would leave the first unpublished.
    EXPECT_THROW(FITCC_ENV(t.cmp(), 0, fsac_device_factory_fn), TEST::INTERNAL_ERROR);
    // The refused constructor must leave the published pointer alone, so the first environment is
    // still the current one.
    EXPECT_EQ(FITCC_ENV::s_env, t.env());
    t.delete_env();
    // With no environment live, the 1 in the second argument is the only difference from a call
    // that succeeds, so it is what is refused.
    EXPECT_THROW(FITCC_ENV(t.cmp(), 1, fsac_device_factory_fn), TEST::INTERNAL_ERROR);
    // A number that is no known part is refused by the facade itself, before any environment is
    // involved.
    EXPECT_THROW(CMP_FACADE(static_cast<DEV_PART_ENUM>(987654)), TEST::INTERNAL_ERROR);
}

// The facade, the current device and the environment hold one part: an
// environment is refused on a facade of another part than the current
// device, or with no current device.
TEST(FitccEnv, FacadeOfAnotherPartThanTheCurrentDeviceIsRefused)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_VINTREL));
    // Removing the live environment first rules out the one-environment check as the cause of the
    // error expected below.
    t.delete_env();
    const DEV_PART_ENUM other = T_ENV::small_part(DEV_FAMILY_GORSEL);
    // Guards the premise of the test: if both families gave one part, the refusal below would not
    // be provoked.
    ASSERT_NE(other, t.cmp()->get_part());
    CMP_FACADE elsewhere(other);
    // A plain try block replaces EXPECT_THROW so that the text of the failed condition can be
    // compared. That tells this check apart from the constructor's other ones.
    try {
        FITCC_ENV env(&elsewhere, 0, fsac_device_factory_fn);
        ADD_FAILURE() << "an environment on another part was made";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "cmp->get_part() == DMGR_UTILITY::get_current_device()->get_basic_info()->get_part_enum()");
    }
    // A constructor that throws must not leave a pointer to the half-built object published.
    EXPECT_EQ(FITCC_ENV::s_env, nullptr);
    // On the current device's part it is made.
    {
        // Scoped, so that this environment is gone before the next constructor call and cannot be
        // the cause of that error.
        FITCC_ENV env(t.cmp(), 0, fsac_device_factory_fn);
        EXPECT_EQ(FITCC_ENV::s_env, &env);
    }
    DMGR_UTILITY::clear_current_device();
    // The facade still has its part here; what is lacking is a current device to compare it with.
    EXPECT_THROW(FITCC_ENV(t.cmp(), 0, fsac_device_factory_fn), TEST::INTERNAL_ERROR);
}

TEST(FitccEnv, WithoutFactoryOrDesignItAnswersNothing)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_SELVANECREST));
    // The device is made on the first get_device call, so taking the factory away before that call
    // leaves nothing to make it with, and the answer is null instead of an error.
    t.env()->set_fitcc_device_factory_fn(nullptr);
    EXPECT_EQ(t.env()->get_device(), nullptr);
    t.delete_env();

    // Only the design is dropped. The device and facade stay, since the constructor refuses to
    // work without a matching device.
    HOST::yhd_reset();
    HOST::clear_current_design();
    // An environment without a design is valid: construction succeeds, and the queries that need a
    // design or netlist answer null.
    FITCC_ENV bare(t.cmp(), 0, fsac_device_factory_fn);
    EXPECT_EQ(bare.get_design(), nullptr);
    EXPECT_EQ(bare.get_chip_db_entry(), nullptr);
    EXPECT_EQ(bare.get_atom_netlist(), nullptr);
    EXPECT_EQ(bare.get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, false, false, nullptr, false, false),
              nullptr);
    EXPECT_EQ(bare.create_atom_mod_utility_for_algorithm(7, nullptr), nullptr);
    EXPECT_EQ(bare.get_algorithm_independent_amu(), nullptr);
    // The family comes from the part, so it is still known with no design loaded.
    EXPECT_EQ(bare.get_base_family_code(), DEV_FAMILY_SELVANECREST);
}

// Every boolean query answers its default, journals itself and flips when
// its name is injected.
TEST(FitccEnv, QueriesAreJournaledAndFlip)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    FITCC_ENV* env = t.env();
    // One query under test. The name serves both as the journal filter and as the fault to inject,
    // so it must equal the name the query journals itself under.
    struct ROW {
        const char* name;
        // The answer without a fault; the flipped answer is taken as its negation, so the one
        // column covers both checks.
        bool normal;
        std::function<bool()> ask;
    };
    const ROW rows[] = {
        {"FITCC_ECO::is_eco_compile", false, [&] { return env->get_eco()->is_eco_compile(); }},
        {"FITCC_ECO::eco_skip_trz", false, [&] { return env->get_eco()->eco_skip_trz(); }},
        {"FITCC_ENV::tdc_is_on", true, [&] { return env->tdc_is_on(); }},
        {"CMP_FACADE::get_timing_request_flag", false, [&] { return t.cmp()->get_timing_request_flag(); }},
        {"FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter", false,
         [] { return FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter(); }},
        {"VELL_RECOMPILE_OP::is_user_vell_recompile_flow", false,
         [] { return VELL_RECOMPILE_OP::is_user_vell_recompile_flow(); }},
        {"VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions", false,
         [] { return VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(9); }},
        {"VELL_RECOMPILE_OP::is_recompile_place_fixup_flow", false,
         [] { return VELL_RECOMPILE_OP::is_recompile_place_fixup_flow(); }},
        {"VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn", false,
         [] { return VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn(); }},
        {"VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow", false,
         [] { return VELL_RECOMPILE_OP::is_recompile_hold_fixup_flow(); }},
        {"VELL_RECOMPILE_OP::enable_post_spar_incremental_dat", false,
         [] { return VELL_RECOMPILE_OP::enable_post_spar_incremental_dat(); }},
        {"VELL_RECOMPILE_OP::did_spar_give_up", false, [] { return VELL_RECOMPILE_OP::did_spar_give_up(); }},
        {"YTK_VR_STATE_MANAGER::is_vell_recompile_enabled", false,
         [] { return YTK_VR_STATE_MANAGER::is_vell_recompile_enabled(); }},
        {"FMAIN_ENV::has_allocated_interface_objects", false,
         [] { return FMAIN_ENV::has_allocated_interface_objects(); }},
    };
    for (const ROW& r : rows) {
        // Clearing before each row limits the count below to that row's single call.
        HOST::journal_clear();
        EXPECT_EQ(r.ask(), r.normal) << r.name;
        // Exactly one line: a query that journaled itself twice, or under another name, would fail
        // here.
        ASSERT_EQ(HOST::journal_filtered({r.name}).size(), 1u) << r.name;
        HOST::fault_inject(r.name);
        EXPECT_EQ(r.ask(), !r.normal) << r.name;
        // Withdrawn before the next row, so each query is seen under its own fault alone.
        HOST::fault_clear();
    }
    // The ECO queries flip independently of each other.
    HOST::fault_inject("FITCC_ECO::is_eco_compile");
    EXPECT_TRUE(env->get_eco()->is_eco_compile());
    EXPECT_FALSE(env->get_eco()->eco_skip_trz());
}

TEST(FitccEnv, OperationsWithAVerdictFailByName)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    FITCC_ENV* env = t.env();
    FITCC_DESIGN* d = env->get_design();
    // An operation reduced to success or failure. Operations that return a pointer are wrapped so
    // that null counts as failure.
    struct ROW {
        const char* name;
        std::function<bool()> run;
    };
    const ROW rows[] = {
        {"FITCC_ENV::clear_and_reload_perimark_constraints", [&] { return env->clear_and_reload_perimark_constraints(); }},
        {"FITCC_ENV::get_tdc_utility_or_create_if_necessary",
         [&] {
             return env->get_tdc_utility_or_create_if_necessary(0, 3, 5, false, false, false, false, nullptr, false,
                                                                false) != nullptr;
         }},
        {"FITCC_ENV::create_atom_mod_utility_for_algorithm",
         [&] {
             // The caller owns the utility this returns, so it is held in a unique_ptr and freed
             // after each run. Under the fault the pointer is null, and the test on amu keeps the
             // line below from reading through it.
             std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(env->create_atom_mod_utility_for_algorithm(7, nullptr));
             return amu && amu->get_algorithm() == 7 && amu->get_netlist() == env->get_atom_netlist();
         }},
        {"FITCC_DESIGN::clear_existing_location_constraints", [&] { return d->clear_existing_location_constraints(); }},
        {"FITCC_DESIGN::load_atom_information_which_requires_basic_information_load",
         [&] { return d->load_atom_information_which_requires_basic_information_load(); }},
    };
    for (const ROW& r : rows) {
        // Each operation succeeds first without a fault, so the failure after injection can be put
        // down to the fault and not to the setup.
        EXPECT_TRUE(r.run()) << r.name;
        HOST::fault_inject(r.name);
        EXPECT_FALSE(r.run()) << r.name;
        HOST::fault_clear();
    }
}

// The request's whole argument tuple reaches the journal, in order.
TEST(FitccEnv, TimingRequestsJournalTheirFullTuple)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    FITCC_ENV* env = t.env();
    // A null forest is journaled as "null" and a given one as the word "forest", not as an
    // address, so the expected lines stay the same from run to run.
    const FITCC_ENV::FOREST* no_forest = nullptr;
    FITCC_ENV::FOREST forest;
    HOST::journal_clear();
    // The values differ from call to call, so that arguments journaled in the wrong order would
    // show up in at least one of the expected lines.
    env->get_tdc_utility_or_create_if_necessary(0, 2, 5, false, false, false, false, no_forest, false, false);
    env->get_tdc_utility_or_create_if_necessary(2, 3, 5, false, false, true, true, no_forest, false, false);
    env->get_tdc_utility_or_create_if_necessary(0, 3, 0, true, false, true, false, &forest, true, false);
    env->get_tdc_utility_or_create_if_necessary(0, 2, 6, false, true, false, true, no_forest, false, true);
    // Two models made with different last arguments, 0 and 1. Their debug strings must differ for
    // the list line below to prove the order, which is checked after it.
    const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(t.cmp(), 0);
    const TDB_TIMING_MODEL fast = TDB_TIMING_MODEL::create_default_timing_model(t.cmp(), 1);
    // A list of models may stand where the other calls pass one number. It is journaled in
    // brackets with a space between the models' debug strings.
    env->get_tdc_utility_or_create_if_necessary(0, 3, {slow, fast}, false, false, false, false, no_forest, true, false);
    // The vector type is spelled out because a bare {} could also initialise an integer. The empty
    // list is journaled as "[]".
    env->get_tdc_utility_or_create_if_necessary(0, 3, std::vector<TDB_TIMING_MODEL>{}, false, false, true, false,
                                                no_forest, true, false);
    const std::string p = "FITCC_ENV::get_tdc_utility_or_create_if_necessary(";
    EXPECT_EQ(tdc_lines(),
              (std::vector<std::string>{
                  p + "0, 2, 5, false, false, false, false, null, false, false)",
                  p + "2, 3, 5, false, false, true, true, null, false, false)",
                  p + "0, 3, 0, true, false, true, false, forest, true, false)",
                  p + "0, 2, 6, false, true, false, true, null, false, true)",
                  p + "0, 3, [" + slow.get_debug_string() + " " + fast.get_debug_string() +
                      "], false, false, false, false, null, true, false)",
                  p + "0, 3, [], false, false, true, false, null, true, false)",
              }));
    EXPECT_NE(slow.get_debug_string(), fast.get_debug_string());
    ASSERT_NE(env->get_tdc_utility_ptr(), nullptr);
    // The utility remembers the request that last built or returned it in the same words as the
    // journal, so the two can be compared directly.
    EXPECT_EQ(env->get_tdc_utility_ptr()->get_request(), tdc_lines().back());
}

// Invoke mode 2 reuses a utility that reflects the netlist; a change of the
// netlist, told or not, and every other mode rebuild it.
TEST(FitccEnv, TimingUtilityFollowsTheNetlist)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    FITCC_ENV* env = t.env();
    // Only the invoke mode varies between the calls below; a change in the build count therefore
    // comes from the mode or from the netlist.
    auto get = [&](int mode) {
        return env->get_tdc_utility_or_create_if_necessary(0, mode, 5, false, false, false, false, nullptr, false, false);
    };
    // Before the first request there is no utility at all, which counts as not reflecting the
    // netlist.
    EXPECT_FALSE(env->tdc_utility_reflects_atom_netlist_exactly());
    FITCC_TDC_UTILITY* u = get(2);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->get_env(), env);
    EXPECT_TRUE(env->tdc_utility_reflects_atom_netlist_exactly());
    // Same pointer and a build count still at 1: mode 2 returned the utility as it was.
    EXPECT_EQ(get(2), u);
    EXPECT_EQ(u->get_build_count(), 1);

    CDB_ATOM_NODE* r = T_ENV::atom("r");
    ASSERT_NE(r, nullptr);
    env->indicate_that_atom_netlist_is_modified(r->get_id(), false, false);
    // The environment collects the ids it is told of until the next rebuild, which empties the
    // list again below.
    EXPECT_EQ(env->get_modified_atom_ids(), std::vector<uint32_t>{r->get_id()});
    EXPECT_FALSE(env->tdc_utility_reflects_atom_netlist_exactly());
    // A rebuild happens in place. The pointer stays valid for those who hold it, and only the
    // build count moves, from 1 to 2.
    EXPECT_EQ(get(2), u);
    EXPECT_EQ(u->get_build_count(), 2);
    EXPECT_TRUE(env->get_modified_atom_ids().empty());

    // An edit nobody told the environment of still shows in the cookie.
    CDB_ATOM_MUTATOR::disconnect(r->get_input_term_by_type(DB_IPORT_D));
    // The disconnect went straight to the netlist, so the list of modified ids cannot show it. The
    // netlist's cookie, compared with the one the utility recorded, does.
    EXPECT_FALSE(env->tdc_utility_reflects_atom_netlist_exactly());
    get(2);
    EXPECT_EQ(u->get_build_count(), 3);
    // After the third build the utility has taken over the netlist's current cookie, so the two
    // agree again.
    EXPECT_EQ(u->get_cookie(), env->get_atom_netlist()->get_cookie());
    get(3);
    // Nothing changed since the third build, so the fourth is due to mode 3 alone.
    EXPECT_EQ(u->get_build_count(), 4);
    // The form without an atom id marks the utility stale as well, even though no atom is named
    // and none was edited.
    env->indicate_that_atom_netlist_is_modified();
    EXPECT_FALSE(env->tdc_utility_reflects_atom_netlist_exactly());

    env->delete_tdc_utility_completely();
    // Complete deletion clears the environment's pointer, so copies such as u must not be used
    // after this.
    EXPECT_EQ(env->get_tdc_utility_ptr(), nullptr);
    EXPECT_FALSE(env->tdc_utility_reflects_atom_netlist_exactly());
    HOST::fault_inject("FITCC_ENV::tdc_is_on");
    // The utility was deleted above, so null shows that none was made. The fault turns tdc_is_on
    // from its usual true to false.
    EXPECT_EQ(get(3), nullptr) << "no timing utility while timing is off";
}

TEST(FitccEnv, ProgressAndChangesAreJournaled)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    FITCC_ENV* env = t.env();
    HOST::journal_clear();
    env->report_fitter_status(0, FITCC_ENV::FITTER_PREPARATION);
    env->report_fitter_status(95, FITCC_ENV::FITTER_POST_ROUTE);
    env->indicate_that_atom_netlist_is_modified(17, false, true);
    env->indicate_that_atom_netlist_is_modified();
    // The stages are journaled as numbers, 0 for FITTER_PREPARATION and 2 for FITTER_POST_ROUTE.
    // The two forms of the change notice differ in whether arguments appear between the
    // parentheses.
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::report_fitter_status", "FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (std::vector<std::string>{"FITCC_ENV::report_fitter_status(0, 0)", "FITCC_ENV::report_fitter_status(95, 2)",
                                        "FITCC_ENV::indicate_that_atom_netlist_is_modified(17, false, true)",
                                        "FITCC_ENV::indicate_that_atom_netlist_is_modified()"}));
    // The environment keeps the latest report only: 95 percent at stage 2 has replaced 0 at stage
    // 0.
    EXPECT_EQ(env->get_last_fitter_status_percent(), 95);
    EXPECT_EQ(env->get_last_fitter_status_stage(), 2);
}

TEST(FitccEnv, CompilerFacadeAnswersFromThePartAndTheDesign)
{
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_VINTREL_II);
    // The last argument names the design; the facade gives the same name for the revision.
    T_ENV t(part, T_ENV::small_design, {}, true, "adder");
    CMP_FACADE* cmp = t.cmp();
    EXPECT_EQ(cmp->get_part(), part);
    EXPECT_EQ(cmp->get_device_family(), DEV_FAMILY_VINTREL_II);
    EXPECT_EQ(cmp->get_design_name(), "adder");
    EXPECT_EQ(cmp->get_revision_name(), "adder");
    EXPECT_EQ(cmp->get_design_namespace(), HOST::current_design()->names.get());
    EXPECT_EQ(cmp->get_option_interface(), HOST::assignment_options());
    HOST::journal_clear();
    cmp->set_fit_failed(true);
    // Set and then withdrawn, so the flag ends false while both calls remain visible in the
    // journal.
    cmp->set_timing_netlist_rebuilt(true);
    cmp->set_timing_netlist_rebuilt(false);
    EXPECT_TRUE(cmp->is_fit_failed());
    EXPECT_FALSE(cmp->is_timing_netlist_rebuilt());
    // The lines are compared unfiltered after both flags were read, which shows that setters are
    // journaled and these getters are not.
    EXPECT_EQ(HOST::journal_lines(),
              (std::vector<std::string>{"CMP_FACADE::set_fit_failed(true)", "CMP_FACADE::set_timing_netlist_rebuilt(true)",
                                        "CMP_FACADE::set_timing_netlist_rebuilt(false)"}));
    // The facade outlives both the environment and the design. It looks the design up when asked,
    // so the answers below change without a new facade.
    t.delete_env();
    HOST::yhd_reset();
    HOST::clear_current_design();
    EXPECT_EQ(cmp->get_design_name(), "");
    // The namespace belongs to the design, so with the design gone the facade answers null and
    // does not keep an old pointer.
    EXPECT_EQ(cmp->get_design_namespace(), nullptr);
}

// ---- the design side ------------------------------------------------------------

TEST(FitccDesign, FindsEveryAtomByIdAndFollowsEdits)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), [](HOST::NETLIST_BUILDER& b) {
        T_ENV::small_design(b);
        // Puts an atom one level down, so that lookup by id is tested across netlists and not in
        // the top one only.
        CDB_ATOM_BLACKBOX* box = b.box("sub", {"i"}, {});
        HOST::NETLIST_BUILDER in = b.child(box);
        in.lut("inner", CDB_LUTMASK::buffer(), {in.box_input("i")});
    });
    FITCC_DESIGN* d = t.env()->get_design();
    CDB_ATOM_NETLIST* n = t.env()->get_atom_netlist();
    uint32_t max_id = 0;
    size_t count = 0;
    // This walk includes the box nodes themselves, so they too must be found by id and take part
    // in the largest id.
    for (CDB_ATOM_NODE* a : n->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        EXPECT_EQ(d->get_cdb_atom_node(a->get_id()), a) << a->get_string_hpath();
        max_id = std::max(max_id, a->get_id());
        ++count;
    }
    // Guards against a walk that visits too little and would let the checks inside the loop pass
    // without proving much.
    EXPECT_GE(count, 10u);
    EXPECT_EQ(d->get_max_atom_id(false), max_id);
    CDB_ATOM_NODE* inner = T_ENV::atom("sub|inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(d->get_cdb_atom_node(inner->get_id()), inner);
    // An id above the largest one in use is answered with null, not with an error.
    EXPECT_EQ(d->get_cdb_atom_node(max_id + 1), nullptr);

    const uint64_t before = d->get_cookie();
    // The design passes on the netlist's own cookie, so an edit of the netlist changes both.
    EXPECT_EQ(before, n->get_cookie());
    CDB_ATOM_NODE* l = T_ENV::atom("l");
    // The id is saved first, because l no longer points to a node once delete_node has run.
    const uint32_t l_id = l->get_id();
    n->delete_node(l);
    EXPECT_NE(d->get_cookie(), before);
    EXPECT_EQ(d->get_cdb_atom_node(l_id), nullptr) << "a deleted atom is not found";
    // The utility is owned here and edits the same netlist, so its new atom must be found without
    // a reload.
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(t.env()->create_atom_mod_utility_for_algorithm(9, nullptr));
    CDB_ATOM_NODE* added = amu->create_atom("ff", "late");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(d->get_cdb_atom_node(added->get_id()), added);
    // Taking the larger of the two ids holds whether the new atom got a fresh id or one below the
    // old maximum.
    EXPECT_EQ(d->get_max_atom_id(), std::max(max_id, added->get_id()));
}

TEST(FitccDesign, LocationConstraintsComeFromTheAssignments)
{
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_GORSEL);
    // The site name has to be known before the environment is built, because it goes into the
    // assignments. The device is therefore made current here first.
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    uint32_t gid = 0;
    const std::string site = site_name(DEV_ELEMENT_FF, &gid);
    // Assigns the register r to the site; l gets no assignment and serves as the counterexample
    // until the copy below.
    T_ENV t(part, T_ENV::small_design, {{"r", "NODE_LOCATION", site}});
    FITCC_DESIGN* d = t.env()->get_design();
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    CDB_ATOM_NODE* l = T_ENV::atom("l");

    FMAIN_LOCATION_CONSTRAINT c;
    ASSERT_TRUE(d->get_atom_location_constraint(r->get_id(), c));
    ASSERT_TRUE(c.has_locked_constraint());
    // The lookup by source finds the constraint under the user's source, where an assignment in
    // the design is filed.
    const FMAIN_LOCKED_CONSTRAINT* lc = c.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_USER);
    ASSERT_NE(lc, nullptr);
    DEV_LOCATION loc;
    // The expected coordinates are read from the die by the same site id, so the test does not
    // depend on where the part has its registers.
    ASSERT_TRUE(DMGR_UTILITY::get_current_device()->get_die_info()->get_location(gid, loc));
    EXPECT_TRUE(lc->is_exact());
    EXPECT_EQ(lc->get_gid(), gid);
    EXPECT_EQ(lc->get_element(), DEV_ELEMENT_FF);
    EXPECT_EQ(lc->get_x(), loc[DEV_LOCATION_X]);
    EXPECT_EQ(lc->get_y(), loc[DEV_LOCATION_Y]);
    EXPECT_EQ(lc->get_sub_location(), loc[DEV_LOCATION_SUBLOC]);
    // A constraint that came from one assignment fills one place; index 1 holds nothing and
    // answers null.
    EXPECT_EQ(c.get_locked_constraint(1), nullptr);
    EXPECT_FALSE(d->get_atom_location_constraint(l->get_id(), c));
    // c still held r's constraint from the call above, so this shows that a failed lookup empties
    // the caller's object and does not leave the old answer in it.
    EXPECT_FALSE(c.has_locked_constraint());

    // Copies from r to l. The copy lives in the loaded data only, as the reload at the end of the
    // test shows.
    EXPECT_TRUE(d->copy_atom_location_constraints(r, l, false, false));
    EXPECT_TRUE(d->get_atom_location_constraint(l->get_id(), c));
    // With no argument the first constraint is returned; it carries the same site id as the
    // original.
    EXPECT_EQ(c.get_locked_constraint()->get_gid(), gid);

    // Clearing drops the loaded constraints, but not the assignments they came from, which is why
    // a reload can bring r back.
    EXPECT_TRUE(d->clear_existing_location_constraints());
    EXPECT_FALSE(d->get_atom_location_constraint(r->get_id(), c)) << "cleared until reloaded";
    EXPECT_TRUE(d->load_atom_information_which_requires_basic_information_load());
    EXPECT_TRUE(d->get_atom_location_constraint(r->get_id(), c));
    // The reload builds from the assignments alone, and l has none, so the copied constraint is
    // gone.
    EXPECT_FALSE(d->get_atom_location_constraint(l->get_id(), c)) << "the reload forgets the copy";
}

TEST(FitccDesign, ALocationNamingNoSiteIsAClearError)
{
    const DEV_PART_ENUM part = T_ENV::small_part(DEV_FAMILY_GORSEL);
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    const std::string site = site_name(DEV_ELEMENT_FF);
    // One good name, one with the form of a site name but coordinates off the die, and one that is
    // no site name at all. The two bad ones must be reported separately.
    T_ENV t(part, T_ENV::small_design,
            {{"r", "NODE_LOCATION", site}, {"l", "NODE_LOCATION", "FF_X999_Y999_N0"}, {"q", "NODE_LOCATION", "nowhere"}});
    FITCC_DESIGN* d = t.env()->get_design();
    // The load answers false if there is an error in any assignment, yet it still works through
    // the rest, as the checks below show.
    EXPECT_FALSE(d->load_atom_information_which_requires_basic_information_load());
    const std::vector<std::string>& errors = d->get_constraint_errors();
    // Fatal, because the next line reads both entries by index. Two errors for three assignments
    // means that the good one adds none.
    ASSERT_EQ(errors.size(), 2u);
    // Joined into one text, so the checks do not depend on the order in which the errors were
    // found.
    std::string all = errors[0] + "\n" + errors[1];
    EXPECT_NE(all.find("NODE_LOCATION of l: 'FF_X999_Y999_N0' names no placement site"), std::string::npos) << all;
    EXPECT_NE(all.find("NODE_LOCATION of q: 'nowhere'"), std::string::npos) << all;
    FMAIN_LOCATION_CONSTRAINT c;
    EXPECT_TRUE(d->get_atom_location_constraint(T_ENV::atom("r")->get_id(), c)) << "good constraints stay";
    // A name that matches no site leaves the atom without a constraint, not with a partly filled
    // one.
    EXPECT_FALSE(d->get_atom_location_constraint(T_ENV::atom("l")->get_id(), c));
}

TEST(FitccEnv, TheAlgorithmIndependentUtilityIsKeptAndFollowsTheNetlist)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    FITCC_ENV* env = t.env();
    HOST::journal_clear();
    // A borrowed pointer: the environment owns this utility, unlike those from
    // create_atom_mod_utility_for_algorithm, so it must not be put into a unique_ptr.
    AMM_ATOM_MOD_UTILITY* amu = env->get_algorithm_independent_amu();
    ASSERT_NE(amu, nullptr);
    EXPECT_EQ(env->get_algorithm_independent_amu(), amu) << "made once";
    EXPECT_EQ(amu->get_netlist(), env->get_atom_netlist());
    EXPECT_EQ(amu->get_algorithm(), FITCC_ENV::ALGORITHM_INDEPENDENT);
    // The journal was cleared before the first request, so one creation line covers both requests.
    EXPECT_EQ(HOST::journal_filtered({"AMM_ATOM_MOD_UTILITY::create"}).size(), 1u);
    // Recording is on until it is switched off, and the change stays with this shared utility for
    // whoever asks for it next.
    EXPECT_TRUE(amu->get_record_in_report());
    amu->set_record_in_report(false);
    EXPECT_FALSE(amu->get_record_in_report());
    EXPECT_EQ(HOST::journal_filtered({"AMM_ATOM_MOD_UTILITY::set_record_in_report"}),
              std::vector<std::string>{"AMM_ATOM_MOD_UTILITY::set_record_in_report(0, false)"});
    // Edits through it are real edits of the environment's netlist.
    CDB_ATOM_NODE* r = T_ENV::atom("r");
    ASSERT_NE(r, nullptr);
    CDB_ATOM_NODE* copy = nullptr;
    EXPECT_TRUE(amu->duplicate(r, &copy));
    ASSERT_NE(copy, nullptr);
    // The copy sits in the environment's own netlist, which shows that the utility works on the
    // netlist itself.
    EXPECT_EQ(copy->get_parent_netlist(), env->get_atom_netlist());
    // The environment goes, and its utility with it.
    HOST::journal_clear();
    t.delete_env();
    // Exactly one deletion line: destroying the environment frees the utility once.
    EXPECT_EQ(HOST::journal_filtered({"AMM_ATOM_MOD_UTILITY::delete"}).size(), 1u);
}

namespace {

// Every atom of a design that has a site kind on the part names kinds the
// die has; the combinational cell may also take an MLAB's LUT site.
TEST(FitccDevice, CompatibleElementKindsOfEachPrimitiveType)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL));
    const FITCC_DEVICE* device = t.env()->get_device();
    ASSERT_NE(device, nullptr);
    using KINDS = std::vector<DEV_ELEMENT_ENUM>;
    // The order counts as well as the content. Callers that take the first entry, as the loop
    // below does, get the logic cell's own site before the LUTRAM one.
    EXPECT_EQ(device->get_compatible_element_enums(CDB_WYSIWYG_LCELL_COMB), (KINDS{DEV_ELEMENT_LCELL_COMB, DEV_ELEMENT_LUTRAM}));
    EXPECT_EQ(device->get_compatible_element_enums(CDB_WYSIWYG_FF), KINDS{DEV_ELEMENT_FF});
    EXPECT_EQ(device->get_compatible_element_enums(CDB_WYSIWYG_MAC), KINDS{DEV_ELEMENT_DSP});
    EXPECT_EQ(device->get_compatible_element_enums(CDB_WYSIWYG_SECTOR_CLK_GATE), KINDS{DEV_ELEMENT_SECTOR_CLKCTRL});
    // A type with no site on the die gives an empty list and no error, so a caller must check
    // before it takes the first entry.
    EXPECT_TRUE(device->get_compatible_element_enums(CDB_WYSIWYG_NONE).empty());
    EXPECT_TRUE(device->get_compatible_element_enums(CDB_WYSIWYG_CLK_PULSE).empty());
    const DYGR_PLACE_INFO* place = device->get_die_info()->get_place_info();
    // Only types that have a site kind are listed, because front() on an empty list is undefined.
    // The first kind of each must occur at least once on this part.
    for (CDB_WYSIWYG_TYPE type : {CDB_WYSIWYG_LCELL_COMB, CDB_WYSIWYG_FF, CDB_WYSIWYG_LUTRAM, CDB_WYSIWYG_RAM, CDB_WYSIWYG_MAC,
                                  CDB_WYSIWYG_IO_PAD, CDB_WYSIWYG_IO_IBUF, CDB_WYSIWYG_IO_OBUF, CDB_WYSIWYG_PLL,
                                  CDB_WYSIWYG_CLKBUF, CDB_WYSIWYG_CLK_GATE, CDB_WYSIWYG_SECTOR_CLK_GATE})
        EXPECT_GT(place->get_num_locations(device->get_compatible_element_enums(type).front()), 0u) << type;
}

// A type and mode fit a location when the element there is one of the
// type's kinds and, for a register with a mode, its site is made for that
// mode: logic-element register sites and pipeline-register sites of the
// same LAB answer differently.
TEST(FitccDevice, TypeAndModeAtALocation)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL));
    const FITCC_DEVICE* device = t.env()->get_device();
    const DYGR_PLACE_INFO* place = device->get_die_info()->get_place_info();
    // Finds the first site of a kind with a given physical implementation. The cast gives both
    // returns one type, which the deduction of the lambda's return type needs.
    auto site_of = [place](DEV_ELEMENT_ENUM kind, DEV_PHYS_IMPL_ENUM impl) {
        for (uint32_t gid : place->get_gids_of_type(kind))
            if (place->get_place_block(gid)->get_phys_impl_enum() == impl) return place->get_place_block(gid);
        return static_cast<const DYGR_PLACE_BLOCK*>(nullptr);
    };
    const DYGR_PLACE_BLOCK* lut = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_LCELL_COMB).front());
    const DYGR_PLACE_BLOCK* ff = site_of(DEV_ELEMENT_FF, DEV_PHYS_IMPL_ALE_FF);
    const DYGR_PLACE_BLOCK* tepi = site_of(DEV_ELEMENT_FF, DEV_PHYS_IMPL_TEPI);
    // The table below reads through all three pointers, so the test stops here if the part lacks
    // one of these sites.
    ASSERT_TRUE(lut && ff && tepi);
    // The query takes the type as a 16-bit number, and the short names keep the table readable.
    const uint16_t LUT = CDB_WYSIWYG_LCELL_COMB, FF = CDB_WYSIWYG_FF, RAM = CDB_WYSIWYG_RAM;
    // The register rows cross two modes with two kinds of site: each mode fits its own site and
    // not the other. Mode 0 asks for no particular site, so it fits the pipeline register too.
    const struct {
        uint16_t type;
        int mode;
        const DYGR_PLACE_BLOCK* at;
        bool fits;
    } cases[] = {
        {LUT, 0, lut, true},
        {LUT, 0, ff, false},
        {RAM, 0, lut, false},
        {FF, DEV_PHYS_IMPL_ALE_FF, ff, true},
        {FF, DEV_PHYS_IMPL_TEPI, ff, false},
        {FF, DEV_PHYS_IMPL_TEPI, tepi, true},
        {FF, DEV_PHYS_IMPL_ALE_FF, tepi, false},
        {FF, 0, tepi, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device->can_atom_type_and_mode_be_placed_at_location(c.type, c.mode, c.at->get_x(), c.at->get_y(),
                                                                       c.at->get_subloc()),
                  c.fits)
            << c.type << " " << c.mode << " at " << c.at->get_name();
    // Off the grid, and a sub-location with no site.
    EXPECT_FALSE(device->can_atom_type_and_mode_be_placed_at_location(LUT, 0, -1, 0, 0));
    // The grid point is a valid one, taken from the LUT site; only the sub-location 9999 has
    // nothing behind it.
    EXPECT_FALSE(device->can_atom_type_and_mode_be_placed_at_location(LUT, 0, lut->get_x(), lut->get_y(), 9999));
    // Journaled with its arguments, and its answer can be flipped.
    HOST::journal_clear();
    HOST::fault_inject("FITCC_DEVICE::can_atom_type_and_mode_be_placed_at_location");
    // The same question was answered true by the first row of the table, so the false here comes
    // from the fault.
    EXPECT_FALSE(device->can_atom_type_and_mode_be_placed_at_location(LUT, 0, lut->get_x(), lut->get_y(),
                                                                      lut->get_subloc()));
    HOST::fault_clear();
    EXPECT_EQ(HOST::journal_filtered({"FITCC_DEVICE::can_atom_type_and_mode_be_placed_at_location"}).size(), 1u);
}

// Sub-location -1 names the block itself; other sub-locations their sites.
TEST(FitccDevice, TheBlockOfAGridPointBySubLocationMinusOne)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL));
    const DYGR_PLACE_INFO* place = t.env()->get_device()->get_die_info()->get_place_info();
    for (DEV_ELEMENT_ENUM kind : {DEV_ELEMENT_LAB, DEV_ELEMENT_DSP, DEV_ELEMENT_RAM_BLOCK, DEV_ELEMENT_PLL}) {
        // The first block of each kind is taken, which is enough to check the way there and back:
        // from id to position, and from position with -1 to the same id.
        const uint32_t block = place->get_gids_of_type(kind).front();
        const DYGR_PLACE_BLOCK* b = place->get_place_block(block);
        EXPECT_EQ(place->get_gid(0, b->get_x(), b->get_y(), -1), block) << kind;
        // For a block, the map leads to the block itself; for a site inside it, as shown below for
        // the LAB, to the enclosing block.
        EXPECT_EQ(place->get_cbe_map()->get_cbe_gid(block), block) << kind;
    }
    const uint32_t lab = place->get_gids_of_type(DEV_ELEMENT_LAB).front();
    const DYGR_PLACE_BLOCK* b = place->get_place_block(lab);
    // Sub-location 0 at the same grid point is the first site inside the LAB, a logic cell, and
    // has an id of its own.
    const uint32_t site = place->get_gid(0, b->get_x(), b->get_y(), 0);
    EXPECT_NE(site, lab);
    EXPECT_EQ(place->get_element_type(site), DEV_ELEMENT_LCELL_COMB);
    EXPECT_EQ(place->get_cbe_map()->get_cbe_gid(site), lab);
    const uint32_t pad = place->get_gids_of_type(DEV_ELEMENT_IO_PAD).front();
    const DYGR_PLACE_BLOCK* p = place->get_place_block(pad);
    EXPECT_EQ(place->get_gid(0, p->get_x(), p->get_y(), -1), pad) << "the first block of a tile of several";
    // Off the grid the answer is the illegal id, and the map passes that id through unchanged, so
    // the two calls can be chained without a check between them.
    EXPECT_EQ(place->get_gid(0, -5, 0, -1), DEV_ILLEGAL_GLOBAL_ID);
    EXPECT_EQ(place->get_cbe_map()->get_cbe_gid(DEV_ILLEGAL_GLOBAL_ID), DEV_ILLEGAL_GLOBAL_ID);
}

// The kind at a grid point is the element whose origin is there: a DSP
// block at the row it starts in, nothing in the rows it only covers.
TEST(FitccDevice, PhysicalLocationTypeIsTheElementStartingThere)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL));
    const FITCC_DEVICE* device = t.env()->get_device();
    const DYGR_PLACE_INFO* place = device->get_die_info()->get_place_info();
    const DYGR_PLACE_BLOCK* dsp = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_DSP).front());
    // The loop over the covered rows proves nothing for a block one row high, so a taller one is
    // required first.
    ASSERT_GT(dsp->get_height(), 1);
    EXPECT_EQ(device->get_physical_location_type(dsp->get_x(), dsp->get_y(), 0), DEV_ELEMENT_DSP);
    for (int dy = 1; dy < dsp->get_height(); ++dy)
        EXPECT_EQ(device->get_physical_location_type(dsp->get_x(), dsp->get_y() + dy, 0), DEV_ELEMENT_INVALID) << dy;
    const DYGR_PLACE_BLOCK* ram = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_RAM).front());
    // The site starting at the origin is reported, DEV_ELEMENT_RAM, and not the surrounding
    // DEV_ELEMENT_RAM_BLOCK. The LAB below likewise answers with its logic cell.
    EXPECT_EQ(device->get_physical_location_type(ram->get_x(), ram->get_y(), 0), DEV_ELEMENT_RAM) << "the site";
    const DYGR_PLACE_BLOCK* lab = place->get_place_block(place->get_gids_of_type(DEV_ELEMENT_LAB).front());
    EXPECT_EQ(device->get_physical_location_type(lab->get_x(), lab->get_y(), 0), DEV_ELEMENT_LCELL_COMB);
    EXPECT_EQ(device->get_physical_location_type(-1, 0, 0), DEV_ELEMENT_INVALID);
    // Columns run from 0 to get_nx() - 1, so get_nx() is the first one past the edge.
    EXPECT_EQ(device->get_physical_location_type(device->get_nx(), 0, 0), DEV_ELEMENT_INVALID);
    // Sub-location -1 names the whole block in get_gid, but it is not accepted here: even at the
    // origin of a DSP block the answer is invalid.
    EXPECT_EQ(device->get_physical_location_type(dsp->get_x(), dsp->get_y(), -1), DEV_ELEMENT_INVALID);
    // Every DSP block is found at its origin and nowhere else.
    std::size_t found = 0;
    // Scans the whole grid and adds each comparison as 0 or 1. A block reported in a second row
    // would push the sum above the number of DSP blocks, and a missed one would leave it below.
    for (int x = 0; x < device->get_nx(); ++x)
        for (int y = 0; y < device->get_ny(); ++y) found += device->get_physical_location_type(x, y, 0) == DEV_ELEMENT_DSP;
    EXPECT_EQ(found, place->get_gids_of_type(DEV_ELEMENT_DSP).size());
}

} // namespace

TEST(FitccEnv, TheRecompileArgumentTakesASnapshotOptionsAndAnEcoScript)
{
    // The text must open with a known snapshot, here "routed" or "final"; options follow. "-eco"
    // must stand as a word of its own and have a file after it, so "-ecox c.tcl" and "-eco"
    // followed by blanks are both refused.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"routed -hold_fixup", true},
        {"final -eco /tmp/a b/c.tcl", true}, // the file is the rest of the text
        {"final -place_fixup -eco c.tcl", true},
        {"final -eco", false},
        {"final -eco   ", false},
        {"final -ecox c.tcl", false},
        {"-eco c.tcl", false},
        {"nosuch -eco c.tcl", false},
        {"", false},
    };
    // The test creates none of the named scripts, so the accepted rows are judged on the form of
    // the text alone.
    for (const auto& c : cases) EXPECT_EQ(VELL_RECOMPILE_OP::parse_recompile_argument(c.text), c.ok) << c.text;
}

// The routing stage of the flow expert and the post-route services that
// finalize borrows from it.
//
// Start here: KORVA_EXPERT::route runs the host router through run_trz,
// then the post-route operations (do_post_route_ops), pushes routing into
// black-boxed partitions and posts the elapsed time. The fix-up iteration
// (bsyn_post_route_fixup_iter) is the same tail around the engine's
// post-route fix-up. The physical-synthesis gate and loop and the
// incremental-timing check (verify_incremental_dat) are finalize's.
#include <cstdint>
#include <string>
#include <vector>
#include "a2c_directive_generator.h"
#include "acf.h"
#include "bsyn.h"
#include "cdb_chip_db_entry.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "fdi_timing_model.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "fitcc_vell_recompile.h"
#include "fitcc_yhd_wirelut.h"
#include "fitter_profile_bins.h"
#include "fmain_env.h"
#include "gen_sys.h"
#include "h/korva_bbic.h"
#include "h/korva_expert.h"
#include "h/korva_main.h"
#include "h/korva_msgs.h"
#include "h/korva_postroute_ops.h"
#include "h/korva_util.h"
#include "hdb_option.h"
#include "ktcl.h"
#include "lchip_rowclocks.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "pcc_periph_flow.h"
#include "pti_dem.h"
#include "sta_analysis.h"
#include "tdb_manager.h"
#include "tdc_taint_manager.h"
#include "trz_facade.h"
#include "u2b2_check_op.h"
#include "yhd_design_sys.h"

namespace {

constexpr const char* k_post_route_bin = "KORVA_EXPERT::do_post_route_ops";

// The start time must come from gen_get_current_time_seconds, as both callers take it, because the
// difference is formatted as seconds: a start of 1000 and an end of 1090 report 90 seconds. The
// message says nothing about success, so it is posted for failed routing as well.
void post_routing_end(int64_t start)
{
    const int64_t elapsed = gen_get_current_time_seconds() - start;
    msg_post(MSG_KORVA::I::FITTER_ROUTING_END(gen_format_elapsed_time(elapsed)), nullptr);
}

// The full timing rebuild with the retimer's models, or the default set
// when the retimer names none.
void request_full_timing_rebuild(FITCC_ENV* env)
{
    // Both calls below pass the same arguments apart from the model list. The utility they return
    // is not used: the call is made for its effect on the environment.
    const std::vector<TDB_TIMING_MODEL> models = get_retimer_timing_models();
    if (models.empty())
        env->get_tdc_utility_or_create_if_necessary(0, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false, false, false,
                                                    false, nullptr, false, false);
    else
        env->get_tdc_utility_or_create_if_necessary(0, 3, models, false, false, false, false, nullptr, false, false);
}

// Whether every partition of the design has the property the host keeps
// on its active state data (an empty design has it trivially).
bool all_partitions_have_routing()
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    if (!design) return true;
    // One partition without routing settles the answer, so the loop stops at the first it meets.
    for (const YHD_PARTITION& p : design->partitions())
        if (!p.get_state(YHD_PARTITION::s_unspecified)->has_routing()) return false;
    return true;
}

// The text is a whole Tcl script, so one call can carry several commands separated by semicolons.
void eval_timing_dump(const char* text)
{
    ktcl_tcl_eval(ktcl_get_interpreter(), text, false);
}

} // namespace

// ---- the route stage ----------------------------------------------------------

bool KORVA_EXPERT::route()
{
    // This exit skips everything below, including run_u2b2, the post-route operations and the
    // routing-end message, and still counts as success.
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) return true;

    const int64_t start = gen_get_current_time_seconds();
    // The flag selects the branch below: a normal run routes in full, while a placement fix-up run
    // routes only if its late placement load succeeds.
    const bool fixup = VELL_RECOMPILE_OP::is_recompile_place_fixup_flow();

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", "KORVA");
    FDI_TIMING_MODEL::get_timing_model_async(device->get_basic_info()->get_device_enum(), 1,
                                             DMGR_UTILITY::get_loaded_timing_model_enum(1), false, false);

    // Post-fit logic-analyser assignments may ask for a re-translation of
    // the periphery ports, and may say there is nothing to route.
    bool need = true;
    // Without a reuse utility nobody can say that routing is unnecessary, so the need stays true
    // and no port translation is done.
    if (FITCC_INCREMENTAL_UTILITY* reuse = m_env->get_netlist_reuse_utility()) {
        bool netlist_changed = false, retranslate = false;
        need = reuse->process_postfit_vistrel_assignments_if_necessary(netlist_changed, retranslate);
        if (retranslate) {
            // A re-translation is only expected as the consequence of a netlist change, so the two
            // outputs must agree. The translation has to happen here, before run_u2b2 and the
            // router work on the netlist.
            INTERNAL_CHECK(netlist_changed, "netlist_changed", "KORVA");
            perform_port_translation_wrapper();
        }
    }

    // Stays false unless run_trz is called and succeeds. run_u2b2 runs in each of the three
    // branches, and ahead of the router where there is one. For example, a fix-up run with no need
    // to route never calls late_place_load, because the condition stops at need; it lands in the
    // last branch, and the post-route operations then receive false.
    bool routed = false;
    if (!fixup) {
        m_env->run_u2b2(tdc_get_atom_netlist_taint_manager());
        if (need) routed = run_trz(false, true, false, false, BSYN_FLOW_ROUTE);
    } else if (need && PCC_PERIPH_FLOW::late_place_load()) {
        m_env->run_u2b2(tdc_get_atom_netlist_taint_manager());
        const BSYN_FLOW_TYPE flow = VELL_RECOMPILE_OP::is_recompile_place_fixup_bsyn() ? BSYN_FLOW_FIXUP : BSYN_FLOW_ROUTE;
        routed = run_trz(false, false, false, true, flow);
    } else {
        m_env->run_u2b2(tdc_get_atom_netlist_taint_manager());
    }

    // On unless configured otherwise. This unloads the router but neither deletes the facade nor
    // clears its registration, which is what unload_trz does.
    if (cfg_is_on("korva_route_unload_trz_after_run_trz", true)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Unloading TRZ in route after run_trz.");
        if (TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade()) trz->unload();
    }

    // do_post_route_ops hands its argument back, so the stage result is simply whether run_trz
    // succeeded. A run that had nothing to route therefore returns false here, unlike the early
    // exit at the top, which returns true.
    const bool result = do_post_route_ops(routed);

    const bool all_routed_in_partitions = all_partitions_have_routing();
    const DEV_FAMILY_ENUM family = device->get_basic_info()->get_family_enum();
    const bool vintrel = family == DEV_FAMILY_VINTREL || family == DEV_FAMILY_VINTREL_II;
    // A black-boxed partition triggers the push on any family. The missing-routing test counts
    // only for the two families above: with three partitions of which one lacks routing, a VINTREL
    // design is pushed, and another family is not unless something is black-boxed.
    if (KORVA_BBIC::any_partitions_blackboxed() || (vintrel && !all_routed_in_partitions))
        KORVA_BBIC::push_routing_to_partitions();

    post_routing_end(start);
    return result;
}

// The flag does not decide whether this runs, only how much of it runs. The status reports, memory
// checks, dumps and common tail happen either way, while the work that needs a routed design sits
// inside the routed block. The flag is returned unchanged, so callers can use the result as the
// routing outcome.
bool KORVA_EXPERT::do_post_route_ops(bool routed)
{
    // A scoped object: the time is booked to this bin until the function returns, so the common
    // tail is included.
    FITTER_USER_TAGGED_BIN bin(k_post_route_bin, "Postfit - Other", "Route Post-Processing");

    msg_vdebug_impl(MSG_D_LEVEL_2, "Performing all post place and route operations...");
    dump_netlists("fitcc_dump_netlist_before_fitter_post_operations", "before_fitter_post_operations");

    m_env->report_fitter_status(0, FITCC_ENV::FITTER_POST_ROUTE);
    INTERNAL_CHECK(m_env->get_netlist_reuse_utility() != nullptr, "incremental_utility != 0", "KORVA");

    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_EXPERT::fitter_post_operations()");
    // The guards are checked here and again at the end, so damage that shows up only in the second
    // check was done by a step in between.
    MEM_MANAGER::check_memory_guards();

    const bool tepi = CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0);
    // This applies even when nothing was routed. The netlist is marked as modified after the
    // timing flag is switched on, the same marking verify_incremental_dat uses ahead of its
    // rebuild.
    if (tepi) {
        m_env->m_use_pipeline_register_timing = true;
        m_env->indicate_that_atom_netlist_is_modified();
    }

    generate_debug_pti_design_dump_file();

    if (routed) {
        // Delay chain work comes first in this block, so the checks, the directives and the timing
        // rebuild that follow run after its edits and not before them.
        if (tepi && cfg_is_on("korva_enable_post_repop_auto_dc", true)) korva_auto_delay_chain_work(m_env);

        // Off by default, but the two inner settings are on by default, so turning on this one
        // alone gives both the rebuild and the checks. The rebuild must precede the checks, which
        // read the bundle.
        if (cfg_is_on("korva_fit_route_ending_run_u2b2_postfit", false)) {
            if (cfg_is_on("fitcc_rebuild_u2b_bcm_netlist", true)) m_env->run_u2b2_postfit();
            if (cfg_is_on("u2b2_run_post_fit_checks", true)) {
                DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
                INTERNAL_CHECK(bundle != nullptr, "bundle != NULL", "KORVA");
                U2B2_CHECK_OP check(bundle);
                check.work(m_env->get_chip_db_entry());
            }
        }

        if (cfg_is_on("u2b2_generate_a2c_directives", true)) {
            DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
            INTERNAL_CHECK(bundle != nullptr, "bundle != NULL", "KORVA");
            // The generator is owned here and is needed for this one generate call, so it is
            // deleted straight after.
            A2C_DIRECTIVE_GENERATOR* generator =
                A2C_DIRECTIVE_GENERATOR::create(FITCC_ENV::s_env->get_base_family_code(), m_env->get_chip_db_entry(), bundle);
            generator->generate();
            delete generator;
        }

        // Only the default depends on the device and the retimer. An explicit setting wins in both
        // directions: it can ask for the rebuild on another device or suppress it on this one.
        // Note that the device query takes 1 here, where the other queries in this function take
        // 0.
        const bool rebuild_default =
            CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 1) && CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(m_cmp);
        if (cfg_is_on("korva_fit_route_ending_tdc_rebuild", rebuild_default)) request_full_timing_rebuild(m_env);
    }

    do_common_post_route_post_finalize_ops(routed);

    MEM_MANAGER::check_memory_guards();
    m_env->report_fitter_status(95, FITCC_ENV::FITTER_POST_ROUTE);
    return routed;
}

// The wirelut back-annotation needs fresh routing and is done before the preservation cache is
// updated. The cache call is made in both cases and is told which one it is.
void KORVA_EXPERT::do_common_post_route_post_finalize_ops(bool routed)
{
    FITTER_PROFILE_BIN(bin, "do_common_post_route_post_finalize_ops");
    if (routed) FITCC_YHD_WIRELUT::backannotate_wireluts();
    FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation(routed);
}

// Prepares the design, runs the engine's fix-up if the preparation allows it, then goes through
// the same tail as route. Both outputs are cleared first, so a caller reads false from them
// whenever the engine is not reached.
bool KORVA_EXPERT::bsyn_post_route_fixup_iter(bool keep_state, bool unload_first, bool& out_a, bool& out_b)
{
    out_a = false;
    out_b = false;
    const int64_t start = gen_get_current_time_seconds();

    // Three cases follow. Without keep_state the recompile state is reset and the engine runs.
    // With keep_state on a tepi device the row clocks are unrouted and the engine runs. With
    // keep_state on other devices the engine runs only if the late placement load succeeds.
    bool run_engine = true;
    if (!keep_state) KORVA_POSTROUTE_OPS::reset_vell_recompile_to_current();
    else if (CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0)) lchip_unroute_rowclocks(m_env->get_chip_db_entry());
    else run_engine = PCC_PERIPH_FLOW::late_place_load();

    bool ok = false;
    if (run_engine) {
        m_env->run_u2b2(tdc_get_atom_netlist_taint_manager());
        FITCC_INCREMENTAL_UTILITY* reuse = m_env->get_netlist_reuse_utility();
        // A failed prelude keeps the engine from being entered, but the postlude is still called,
        // with false. The two stay paired and receive the same reuse utility.
        ok = trz_prelude(reuse);
        if (ok) {
            TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade();
            INTERNAL_CHECK(trz != nullptr, "trz", "KORVA");
            // Any unloading has to come before begin_flow, so that the flow does not lose its data
            // once it is open.
            if (unload_first) trz->unload();
            trz->begin_flow(BSYN_FLOW_FIXUP);
            ok = trz->post_route_fixup(&out_a, &out_b);
            // The flow is closed whatever the fix-up returned; a failure travels on in ok to the
            // postlude and the post-route operations.
            trz->end_flow(BSYN_FLOW_FIXUP);
        }
        trz_postlude(ok, reuse);
    }

    // Reached even if the engine never ran; ok is then false and the routed-only steps are
    // skipped.
    const bool result = do_post_route_ops(ok);
    post_routing_end(start);
    return result;
}

// Goes straight to the router, without the prelude, postlude or flow bracket used by the fix-up
// iteration, so a facade must already exist.
bool KORVA_EXPERT::global_route()
{
    TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade();
    INTERNAL_CHECK(trz != nullptr, "trz", "KORVA");
    return trz->global_route();
}

void KORVA_EXPERT::unload_trz()
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Unloading TRZ.");
    // The order matters: unload needs the live object, and clearing the registration after the
    // delete keeps later lookups from returning a dangling pointer.
    if (TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade()) {
        trz->unload();
        delete trz;
        FMAIN_ENV::clear_trz_facade();
    }
    // These two run even if there was no router to unload.
    PTI_DEM::shutdown();
    VELL_RECOMPILE_OP::reset_hint_db();
}

void KORVA_EXPERT::report_success_or_failure(bool fits)
{
    if (fits) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "It fits!");
        return;
    }
    // The failure flag is set for every failed fit, while the error message is posted only when
    // recompile is enabled.
    m_cmp->set_fit_failed(true);
    if (YTK_VR_STATE_MANAGER::is_vell_recompile_enabled()) msg_post(MSG_KORVA::E::IWAP_FIT_FAILED(), nullptr);
}

// ---- post-route physical synthesis ---------------------------------------------------

bool KORVA_EXPERT::is_post_route_physical_synthesis_enabled(bool* tepi_flow) const
{
    // The four tests down to the black-box one are vetoes. They come before the settings are read,
    // so no setting can turn the stage on against them.
    if (!m_env->tdc_is_on()) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "Post-Route Physical Synthesis skipped because Timing Driven Compile (TDC) is disabled.");
        return false;
    }
    if (VELL_RECOMPILE_OP::did_spar_give_up()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Post-Route Physical Synthesis skipped because SPAR wasn't able to close on hold.");
        return false;
    }
    if (DEV_PART_MANAGER::test_part_trait_of(m_cmp->get_part(), DEV_PART_TRAIT_PGD)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Post-Route Physical Synthesis skipped because this is a PGD part.");
        return false;
    }
    if (KORVA_BBIC::any_partitions_blackboxed()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Post-Route Physical Synthesis skipped because its in BBIC flow.");
        return false;
    }

    using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
    const DEV_FAMILY_ENUM family = m_cmp->get_device_family();
    const HDB_OPTION_INTERFACE* options = m_cmp->get_option_interface();
    // Used only if the setting below is absent. The family must list the variable, the request
    // must be present and on, and the permission must not be off; a missing permission counts as
    // granted. So a request that is on with no permission given yields true, while a permission
    // without a request yields false.
    bool enabled_by_default = false;
    if (acf_variable_includes_family(PHYSICAL_SYNTHESIS_POST_ROUTE, family)) {
        const BOOL_OPTION* requested = BOOL_OPTION::get_single_option(options, PHYSICAL_SYNTHESIS_POST_ROUTE, true);
        const BOOL_OPTION* allowed = BOOL_OPTION::get_single_option(options, ALLOW_PHYSICAL_SYNTHESIS_POST_ROUTE, true);
        enabled_by_default = requested && requested->get_bool_value() && (!allowed || allowed->get_bool_value());
    }
    // An explicit setting overrides the assignments both ways, even for a family that does not
    // list the variable.
    if (!cfg_is_on("bsyn_post_route_in_finalize", enabled_by_default)) return false;

    // These writes are seen by every later reader of the settings.
    if (family == DEV_FAMILY_SELVANECREST && cfg_get_value("bsyn_run_post_route_skewopt").empty())
        cfg_set_on("bsyn_run_post_route_skewopt");
    // Only settings that are still empty are filled in, so a user's choice survives. With nothing
    // set, SELVANECREST gets both skewopt and flow 1, and GORSEL gets flow 1; both end with the
    // tepi flow on. An explicit "0" for the flow is not empty and is kept, so GORSEL then reports
    // false unless skewopt or the tricks are set.
    const std::string tricks = cfg_get_value("bsyn_post_route_tepi_tricks");
    if (tricks.empty() && (family == DEV_FAMILY_SELVANECREST || family == DEV_FAMILY_GORSEL) &&
        cfg_get_value("bsyn_run_post_route_tepi_flow").empty())
        cfg_set_value("bsyn_run_post_route_tepi_flow", "1");

    *tepi_flow = cfg_is_on("bsyn_run_post_route_skewopt", false) ||
                 cfg_get_int_value("bsyn_run_post_route_tepi_flow", 0) > 0 || !tricks.empty();
    // The output is written only on this path. After a false return the caller must not rely on
    // it.
    return true;
}

bool KORVA_EXPERT::post_route_physical_synthesis(bool run)
{
    // One pass by default; zero or a negative count means no pass.
    const int count = cfg_get_int_value("bsyn_post_route_iter_cnt", 1);
    if (!run) return true;
    for (int i = 0; i < count; ++i) {
        bsyn(BSYN_STRATEGY_POST_ROUTE);
        // Checking inside the loop ties a mismatch to the pass that has just run instead of to the
        // whole series.
        verify_incremental_dat(m_env);
    }
    return true;
}

// ---- the incremental-timing check ------------------------------------------------------

void verify_incremental_dat(FITCC_ENV* env)
{
    if (!cfg_is_on("korva_verify_incremental_dat", false)) return;

    // Both cookies must be taken before the netlist is marked as modified below, since they stand
    // for the incrementally updated state that the rebuild replaces.
    const uint64_t incr_tdb_cookie = sta_debug_compute_incoming_tdb_netlist_cookie(true);
    const uint64_t incr_sta_cookie = sta_debug_compute_outgoing_slack_cookie(true);
    // The slack cookie depends on how timing was last traversed. The settings are saved here and
    // restored after the rebuild, so that both slack cookies are computed under the same
    // conditions.
    sta_debug_remember_last_traversal_settings();

    const bool dump = cfg_is_on("korva_verify_incremental_dat_dump_dots", false);
    if (dump) eval_timing_dump("load_package sta_internal; dump_dot sta_dump.before *; report_sdc -file before.sdc_report");

    // Without a timing netlist in memory no model is loaded: the rebuild
    // is asked for with none, and the cookies compare what there is.
    std::vector<TDB_TIMING_MODEL> models;
    if (TDB_NETLIST* netlist = TDB_MANAGER::get().get_tdb_netlist())
        netlist->get_corner_manager()->get_loaded_timing_models(models);

    // Without this mark the next call could find the existing timing data good enough, and the
    // check would compare that data with itself.
    env->indicate_that_atom_netlist_is_modified();
    env->get_tdc_utility_or_create_if_necessary(0, 3, models, false, false, true, true, nullptr, false, false);

    const uint64_t full_tdb_cookie = sta_debug_compute_incoming_tdb_netlist_cookie(true);
    // Must come before the second slack cookie; the netlist cookie above is taken without it.
    sta_debug_restore_last_traversal_settings_and_refresh();
    const uint64_t full_sta_cookie = sta_debug_compute_outgoing_slack_cookie(true);

    if (dump) eval_timing_dump("load_package sta_internal; dump_dot sta_dump.after *; report_sdc -file after.sdc_report");

    // The comparison comes after the second dump, so both sets of files are on disk for study when
    // a check fires. The netlist cookie is compared first: if it differs, the slack difference is
    // probably only a consequence.
    INTERNAL_CHECK(incr_tdb_cookie == full_tdb_cookie, "incr_tdb_cookie == full_tdb_cookie", "KORVA");
    INTERNAL_CHECK(incr_sta_cookie == full_sta_cookie, "incr_sta_cookie == full_sta_cookie", "KORVA");
}

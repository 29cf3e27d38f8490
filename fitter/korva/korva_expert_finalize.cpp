// The finalize stage of the flow expert.
//
// Start here: KORVA_EXPERT::finalize runs a fixed sequence after routing
// (and retiming): low-power clock cleanup, the fast-recompile re-route of
// logic-analyser tap connections, U2B2 and the fanout check, the timing
// netlist, the tap ECO (devices with pipeline-register sites) or the
// router's finalize step, the hold repair (incremental re-routing, or the
// router's route fix-up with register repopulation), partition restore,
// physical synthesis, time borrowing, the post-finalize operations and
// post-fit retiming, the ending timing rebuild, the final checks and the
// optional timing summary panels.
//
// Timing-utility requests are named T1 to T9 after their shapes; the
// table below holds them so every request site asks for exactly one.
#include <tcl.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "fitcc_unload.h"
#include "fitcc_vell_recompile.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "fmain_env.h"
#include "fsac_programmable_clock_skew_op.h"
#include "gen_sys.h"
#include "h/korva_bbic.h"
#include "h/korva_expert.h"
#include "h/korva_finalize_parasitics.h"
#include "h/korva_main.h"
#include "h/korva_msgs.h"
#include "h/korva_periphery_to_core_placement.h"
#include "h/korva_retimer.h"
#include "h/korva_spar.h"
#include "h/korva_util.h"
#include "hdb_instance_name.h"
#include "ktcl.h"
#include "lchip_tepi_manager.h"
#include "morwen_incremental_router_sys.h"
#include "msg_base.h"
#include "rdb_report_sys.h"
#include "sta_analysis.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tdb_timing_model.h"
#include "tdc_accessories.h"
#include "tdc_taint_manager.h"
#include "trz_facade.h"
#include "u2b2_port_map.h"
#include "u2b2_port_map_interface.h"
#include "ydb_path_sys.h"
#include "ydb_state_sys.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

constexpr const char* k_finalize_bin = "korva_finalize";
constexpr const char* k_tap_eco_tcl = "load_package eco_advanced; eco vistrel_fitter_flow";

// The timing-utility requests of the stage.
enum class TDC_REQUEST { T1, T2, T3, T4, T5, T6, T7, T8, T9 };

struct TDC_REQUEST_SHAPE {
    int request_type;
    int invoke_mode;
    bool b1, b2, b3, b4, b5, b6;
    bool notify;
};

const TDC_REQUEST_SHAPE& shape_of(TDC_REQUEST r)
{
    static const TDC_REQUEST_SHAPE k_shapes[] = {
        {0, 2, false, false, false, false, false, false, false}, // T1 tap connections refreshed
        {0, 3, false, false, false, false, false, false, false}, // T2 rebuild, read-only partition
        {2, 3, false, false, true, true, false, false, false},   // T3 load from disk
        {0, 3, false, false, true, true, false, false, false},   // T4 after partition restore
        {0, 3, false, false, false, false, false, false, true},  // T5 forced full rebuild
        {0, 3, false, false, false, false, true, false, false},  // T6 before physical synthesis
        {0, 3, false, false, true, false, true, false, false},   // T7 after route fix-up, reread
        {0, 3, false, false, false, false, false, false, true},  // T8 ending rebuild
        {0, 3, false, false, true, true, false, false, true},    // T9 ending rebuild with conversion
    };
    return k_shapes[static_cast<int>(r)];
}

// A request with the default model set.
void request(FITCC_ENV* env, CMP_FACADE* cmp, TDC_REQUEST r)
{
    const TDC_REQUEST_SHAPE& s = shape_of(r);
    env->get_tdc_utility_or_create_if_necessary(s.request_type, s.invoke_mode, FITCC_ENV::TIMING_MODELS_DEFAULT_SET,
                                                s.b1, s.b2, s.b3, s.b4, nullptr, s.b5, s.b6);
    if (s.notify) cmp->set_timing_netlist_rebuilt(true);
}

// A request with an explicit list of models (T6, T7).
void request(FITCC_ENV* env, CMP_FACADE* cmp, TDC_REQUEST r, const std::vector<TDB_TIMING_MODEL>& models)
{
    const TDC_REQUEST_SHAPE& s = shape_of(r);
    env->get_tdc_utility_or_create_if_necessary(s.request_type, s.invoke_mode, models, s.b1, s.b2, s.b3, s.b4, nullptr,
                                                s.b5, s.b6);
    if (s.notify) cmp->set_timing_netlist_rebuilt(true);
}

// Evaluates the tap ECO. True when its integer result could be read and
// is nonzero; a Tcl error is an internal error, not a failed fit.
bool run_tap_eco(const char* bin_name)
{
    FITTER_PROFILE_BIN(bin, bin_name);
    Tcl_Interp* interp = ktcl_get_interpreter();
    INTERNAL_CHECK(interp != nullptr, "interp", "KORVA");
    const int tcl_res = ktcl_tcl_eval(interp, k_tap_eco_tcl, false);
    INTERNAL_CHECK(tcl_res == TCL_OK, "tcl_res == TCL_OK", "KORVA");
    int value = 0;
    if (Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &value) != TCL_OK) return false;
    return value != 0;
}

// A fast recompile in which every partition can keep its routed and its
// retimed results goes straight to finalize, unless a setting forbids it.
bool recompile_skips_to_finalize()
{
    bool skip = VELL_RECOMPILE_OP::is_user_vell_recompile_flow() &&
                VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(YHD_SNAPSHOT::ROUTED) &&
                VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(YHD_SNAPSHOT::RETIMED);
    if (cfg_is_on("korva_force_disable_vr_skip_to_finalize_flow", false)) skip = false;
    return skip;
}

} // namespace

// ---- the stage ------------------------------------------------------------------------------

bool KORVA_EXPERT::finalize()
{
    FITTER_USER_TAGGED_BIN bin(k_finalize_bin, nullptr, "Finalize");
    const int64_t start = gen_get_current_time_seconds();
    KORVA_FINALIZE_PARASITICS::has_written_out_tdb = false;
    const bool tepi = CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0);

    if (leapfold_emulation_has_no_finalize()) return true;
    perform_dangling_clock_routing_cleanup();

    // A fast recompile whose routing and retiming can be kept skips to
    // finalize; outside the tap flow it re-routes the tap connections first.
    const bool tap_flow = tepi && !cfg_is_on("vr_legacy_postfit_vistrel", false);
    const bool skip_to_finalize = recompile_skips_to_finalize();
    bool stage_ok = true;
    if (skip_to_finalize && !tap_flow) stage_ok = reroute_tap_connections(tepi);

    prepare_netlist_and_timing_for_finalize(tepi);
    const bool early_access = force_kd_ea_flow();
    const bool failed = !run_tap_eco_or_router_finalize(stage_ok, tap_flow, tepi);

    HOLD_REPAIR hold_repair = HOLD_REPAIR::NONE;
    bool fixup_ok = false;
    bool incremental_dat_pending = false;
    if (!failed) {
        hold_repair = choose_hold_repair(tepi, early_access);
        fixup_ok = hold_repair != HOLD_REPAIR::ROUTER || router_route_fixup(skip_to_finalize, incremental_dat_pending);
    }

    const bool blackboxed = restore_blackboxed_partitions();
    if (hold_repair == HOLD_REPAIR::INCREMENTAL) run_incremental_hold_repair(blackboxed);
    run_incremental_router_test_settings(incremental_dat_pending);

    finalize_physical_synthesis(skip_to_finalize, incremental_dat_pending);
    apply_time_borrowing(tepi);
    if (cfg_is_on("korva_finalize_unload_trz_after_spar", true)) unload_trz();

    bool result = run_post_finalize_ops_and_postfit_retime(fixup_ok, tap_flow);
    const ENDING_REBUILD ending = ending_timing_rebuild(tepi, early_access);
    const bool reports = cfg_is_on("korva_finalize_create_sta_reports", false);
    if (result) rebuild_timing_at_end(ending, blackboxed, reports);
    if (result) result = run_final_checks_and_reports(reports);

    const int64_t elapsed = gen_get_current_time_seconds() - start;
    msg_post(MSG_KORVA::I::FITTER_POST_OPERATION_END(gen_format_elapsed_time(elapsed < 0 ? 0 : elapsed)), nullptr);
    if (result) m_env->report_fitter_status(100, FITCC_ENV::FITTER_POST_ROUTE);
    return result;
}

// ---- leapfold emulation ---------------------------------------------------------------------

// The leapfold emulation has no finalize stage on the retimed and final
// snapshots: it says so and the stage succeeds.
bool KORVA_EXPERT::leapfold_emulation_has_no_finalize()
{
    if (!CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled(m_cmp)) return false;
    const int snapshot = get_yhd_snapshot();
    if (snapshot != YHD_SNAPSHOT::RETIMED && snapshot != YHD_SNAPSHOT::FINAL) return false;
    msg_post(MSG_KORVA::W::KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_FINALIZE(), nullptr);
    return true;
}

// ---- dangling low-power clock routing --------------------------------------------------------

bool KORVA_EXPERT::perform_dangling_clock_routing_cleanup()
{
    const int family = m_env->get_base_family_code();
    if (family != DEV_FAMILY_VINTREL_II && family != DEV_FAMILY_VINTREL) return true;
    if (!cfg_is_on("korva_perform_dangling_lpclk_routing_cleanup", true)) return true;
    if (!cfg_is_on("cclk_enable_large_pclks_in_yhd_mode", true)) return true;
    FITTER_PROFILE_BIN_CAT(bin, "Cleanup Dangling Clock Routing", "TRZ - Other");
    korva_delete_dangling_lpclk_routing(m_env);
    return true;
}

// ---- fast-recompile re-route of tap connections --------------------------------------------

bool KORVA_EXPERT::reroute_tap_connections(bool tepi)
{
    if (tepi) m_env->m_use_pipeline_register_timing = false;

    bool stage_ok = false;
    bool changed = false;
    {
        FITTER_PROFILE_BIN(bin, "apply_vistrel_postfit_connection_changes");
        FITCC_ENV* env = FITCC_ENV::s_env;
        FITCC_INCREMENTAL_UTILITY* reuse = env ? env->get_netlist_reuse_utility() : nullptr;
        INTERNAL_CHECK(reuse != nullptr, "incr_util", "KORVA");
        bool netlist_changed = false, retranslate = false;
        stage_ok = reuse->process_postfit_vistrel_assignments_if_necessary(netlist_changed, retranslate);
        if (!stage_ok) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "KLOP failed!");
        } else if (netlist_changed || retranslate) {
            reuse->set_has_unrouted_postfit_vistrel_connections(true);
            if (cfg_is_on("korva_pre_spar_klop_global_taint", true)) m_env->indicate_that_atom_netlist_is_modified();
            request(m_env, m_cmp, TDC_REQUEST::T1);
            changed = true;
        }
    }
    if (!changed && !cfg_is_on("vr_finalize_nochange_run_router", true)) return stage_ok;
    return route_tap_connections(stage_ok);
}

// The engine's router, then repopulation of the pipeline registers; or,
// under "vr_finalize_use_ir", the incremental router.
bool KORVA_EXPERT::route_tap_connections(bool stage_ok)
{
    if (cfg_is_on("vr_finalize_use_ir", false)) return route_tap_connections_incrementally(stage_ok);

    FITTER_PROFILE_BIN(bin, "korva_finalize_vr_run_trz_router");
    stage_ok = run_trz(false, true, false, false, BSYN_FLOW_ROUTE);
    if (stage_ok) {
        FITTER_PROFILE_BIN(repop_bin, "korva_finalize_vr_run_trz_router_repop");
        KORVA_RETIMER::retimer_merge_tepis(m_env);
        stage_ok = KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, m_env);
    }
    return stage_ok;
}

// Every mapped input port of a placed atom that has a source but no
// routing is handed to the incremental router, which routes them together.
bool KORVA_EXPERT::route_tap_connections_incrementally(bool stage_ok)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    INTERNAL_CHECK(netlist != nullptr, "netlist", "KORVA");
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    INTERNAL_CHECK(entry != nullptr, "chip_db_entry", "KORVA");
    CDB_RE_ROUTING* routing = entry->get_routing();
    INTERNAL_CHECK(routing != nullptr, "routing", "KORVA");
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", "KORVA");
    const DYGR_ROUTE_INFO* route_info = device->get_die_info() ? device->get_die_info()->get_route_info() : nullptr;
    INTERNAL_CHECK(route_info != nullptr, "route_info", "KORVA");

    MORWEN::INCREMENTAL_ROUTER router(routing, route_info->get_route_graph());
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "bundle", "KORVA");
    U2B2_PORT_MAP_DB* port_map_db = bundle->get_port_map_db();
    INTERNAL_CHECK(port_map_db != nullptr, "port_map_db", "KORVA");
    const U2B2_PORT_MAP_INTERFACE* port_map = U2B2_PORT_MAP_INTERFACE::get_instance(port_map_db, nullptr);
    INTERNAL_CHECK(port_map != nullptr, "port_map_interface", "KORVA");

    unsigned count = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom) || atom->is_io_pad() || atom->is_io_ibuf()) continue;
        for (CDB_ATOM_ITERM* iterm : atom->iterms()) {
            const CDB_ATOM_OTERM* source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
            if (!source) continue;
            if (port_map->get_port_ids(iterm).empty() || !routing->get_iterm_mappings(iterm).empty()) continue;
            const std::vector<MORWEN::CONNECTION_ARC> arcs{MORWEN::CONNECTION_ARC{iterm, -1, 0}};
            router.add_connection(source, arcs, {});
            if (msg_vdebug_is_enabled(MSG_D_LEVEL_2)) {
                const HDB_INSTANCE_NAME* an = atom->get_instance_name();
                const HDB_INSTANCE_NAME* sn = source->get_instance_name();
                msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: add_connection(%s -> %s)",
                                an ? an->get_short_hpath(HDB_HPATH_SHORT).c_str() : "",
                                sn ? sn->get_short_hpath(HDB_HPATH_SHORT).c_str() : "");
            }
            ++count;
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO will re-route %u connections", count);

    // A tap connection that cannot be routed is a failed fit, not a broken
    // invariant: the stage fails and the routing stays as it was.
    const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
    if (!result || !result->routing_succeeded()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: route_all_new_connections did not succeed.");
        return false;
    }
    if (!router.commit(result, routing)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: Invalid IR_RESULT or CDB_RE_ROUTING.\n");
        INTERNAL_CHECK(false, "eco_ok", "KORVA");
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "ECO: Successfully committed routing.\n");
    m_env->indicate_that_atom_netlist_is_modified();
    // Routing the connections does not mend a failed tap processing: the
    // verdict stays the one the tap processing gave.
    return stage_ok;
}

// ---- U2B2, fanout limits and the timing netlist ---------------------------------------------

void KORVA_EXPERT::prepare_netlist_and_timing_for_finalize(bool tepi)
{
    if (!force_kd_ea_flow() && !KORVA_BBIC::any_partitions_blackboxed()) {
        if (tepi) m_env->m_use_pipeline_register_timing = true;
        m_env->run_u2b2(tdc_get_atom_netlist_taint_manager());
    }
    analyze_fanout_violations(m_env, !cfg_is_on("korva_prevent_fanout_limit_check_assert", false));
    ensure_timing_netlist(tepi);
}

// A timing utility for the stage: rebuilt when a partition is read-only,
// else loaded from disk when the snapshot holds a timing model.
void KORVA_EXPERT::ensure_timing_netlist(bool tepi)
{
    if (m_env->get_tdc_utility_ptr() != nullptr || KORVA_BBIC::any_partitions_blackboxed()) return;
    YHD_ROOT* root = YHD_ROOT::get();
    YHD_DESIGN* design = root ? root->get_design("") : nullptr;
    YDB_DATABASE* ydb = design ? design->get_database() : nullptr;
    INTERNAL_CHECK(ydb != nullptr, "ydb", "KORVA");

    for (const YHD_PARTITION& p : design->partitions()) {
        const CDB_ATOM_NETLIST* netlist = p.get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
        if (netlist && !netlist->is_modifiable()) {
            request(m_env, m_cmp, TDC_REQUEST::T2);
            return;
        }
    }

    YDB_PATH path = design->get_state().get_ydb_state().get_path();
    path.set(YDB_PATH::MODEL, "timing_netlist");
    const std::string text = path.as_string();
    msg_vdebug_impl(MSG_D_LEVEL_2, "Checking for timing model at %s", text.c_str());
    if (ydb->has_model(path) || (tepi && CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(m_cmp))) {
        FITTER_PROFILE_BIN(bin, "korva_finalize: Load TDB netlist");
        request(m_env, m_cmp, TDC_REQUEST::T3);
    }
}

// ---- the tap ECO or the router's finalize step -------------------------------------------------

// True unless the step failed (or the tap connections could not be routed).
bool KORVA_EXPERT::run_tap_eco_or_router_finalize(bool stage_ok, bool tap_flow, bool tepi)
{
    if (stage_ok && tap_flow && cfg_is_on("korva_postfit_vistrel", true)) return run_tap_eco("korva_postfit_vistrel");
    if (!stage_ok) return false;
    if (!tepi) return run_trz(false, false, true, false, BSYN_FLOW_ROUTE);
    return true;
}

// ---- the hold repair ---------------------------------------------------------------------------

// Only the retimer's devices repair hold here, outside the early-access
// flow: by incremental re-routing, or by the router's route fix-up.
KORVA_EXPERT::HOLD_REPAIR KORVA_EXPERT::choose_hold_repair(bool tepi, bool early_access) const
{
    if (!tepi || !m_finalize_spar_flow || !CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(m_cmp) || early_access)
        return HOLD_REPAIR::NONE;
    return m_finalize_irspar ? HOLD_REPAIR::INCREMENTAL : HOLD_REPAIR::ROUTER;
}

// The router's route fix-up with what comes after it: the timing reread,
// the repopulation of pipeline registers, the cleanup and the taints.
bool KORVA_EXPERT::router_route_fixup(bool skip_to_finalize, bool& incremental_dat_pending)
{
    const int64_t start = gen_get_current_time_seconds();
    incremental_dat_pending = true;
    // A fix-up that does not run has not failed: only a run that fails, or
    // a repopulation or clock commit that fails, fails the stage.
    if (cfg_is_on("korva_finalize_run_spar", true) && !skip_to_finalize && !run_route_fixup_engine())
        return route_fixup_end(start, false);

    const bool post_spar_incremental_dat = VELL_RECOMPILE_OP::enable_post_spar_incremental_dat();
    if (cfg_is_on("korva_finalize_unload_trz_after_spar_before_repop", true)) unload_trz();
    if (post_spar_incremental_dat) reread_timing_after_route_fixup();

    const bool fixup_ok = repopulate_after_route_fixup(skip_to_finalize);
    taint_after_route_fixup(post_spar_incremental_dat, incremental_dat_pending);
    return route_fixup_end(start, fixup_ok);
}

// One route fix-up run of the engine, with the device data unloaded around
// it and the optional dumps after it; the run's result.
bool KORVA_EXPERT::run_route_fixup_engine()
{
    spar_preamble();
    FITCC_UNLOAD::unload_device_data(2);
    if (cfg_is_on("korva_finalize_unload_trz_before_prf", false)) {
        TRZ_FACADE* trz = FMAIN_ENV::get_trz_facade();
        INTERNAL_CHECK(trz != nullptr, "trz", "KORVA");
        trz->unload();
    }
    INTERNAL_CHECK(m_env->tdc_utility_reflects_atom_netlist_exactly(),
                   "x.m_env->tdc_utility_reflects_atom_netlist_exactly()", "KORVA");
    bool fixup_ok = false;
    {
        FITTER_PROFILE_BIN(bin, "korva_finalize_run_trz_route_fixup");
        sta_mark_sccs_as_potentially_stale();
        fixup_ok = run_trz(false, true, false, false, BSYN_FLOW_ROUTE);
    }
    if (cfg_is_on("korva_dump_post_spar_atmx", false) && m_design)
        m_design->dump_current_atom_netlist_to_atm_file(
            FITTER_FILES::output_file_path(m_cmp->get_design_name() + ".post_spar.atm"));
    if (cfg_is_on("korva_dump_post_spar_routing", false)) {
        std::ofstream out(FITTER_FILES::output_file_path("post_spar_routing.echo"));
        if (out) m_env->get_chip_db_entry()->get_routing()->debug_dump(out, CDB_RE_ROUTING_TEPI_SKIP());
    }
    FITCC_UNLOAD::reload_device_data(2);
    return fixup_ok;
}

// The timing netlist after the fix-up, when the host asks for the
// incremental update: read back from disk.
void KORVA_EXPERT::reread_timing_after_route_fixup()
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Read TDB_NETLIST after SPAR.");
    TDB_MANAGER& tdb = TDB_MANAGER::get();
    // The stand-in's timing utility has no state of its own, so an
    // existing utility is always read back from disk here.
    if (m_env->get_tdc_utility_ptr() != nullptr) {
        m_env->delete_tdc_utility_completely();
        tdb.read_tdb_netlist_from_disk(true);
        const TDB_TIMING_MODEL model = TDB_TIMING_MODEL::create_default_timing_model(m_cmp, 0);
        TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
        taints->clear_tainted_atom_ids();
        taints->indicate_tdc_reflects_atom_netlist_exactly();
        m_env->m_use_pipeline_register_timing = true;
        request(m_env, m_cmp, TDC_REQUEST::T7, {model});
    } else {
        if (TDB_NETLIST* netlist = tdb.get_tdb_netlist()) netlist->get_corner_manager()->clear();
        tdb.read_tdb_corners_from_disk(TDB_TIMING_MODEL::get_list_of_timing_models());
    }
}

// Repopulation of the pipeline registers the fix-up changed, or the clock
// commit of the pipeline-register router; its result.
bool KORVA_EXPERT::repopulate_after_route_fixup(bool skip_to_finalize)
{
    if (skip_to_finalize) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping Post-SPAR repop for Vell Recompile Finalize Flow!");
        return true;
    }
    if (cfg_is_on("korva_finalize_run_repop", true)) {
        if (VELL_RECOMPILE_OP::did_spar_give_up() || VELL_RECOMPILE_OP::get_spar_modified_atom_ids().empty()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping Post-SPAR repop due to no SPaR changes");
            return true;
        }
        FITTER_PROFILE_BIN(bin, "korva_finalize_run_repop");
        KORVA_RETIMER::retimer_merge_tepis(m_env);
        return KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(true, m_env);
    }
    if (cfg_is_on("fit_retime_run_tepi_router", true)) {
        LCHIP_TEPI_MANAGER tepi_manager(m_env->get_chip_db_entry());
        // A clock commit that fails leaves registers unclocked: the fit failed.
        return tepi_manager.commit_clock_routing();
    }
    return true;
}

// What the timing must see again after the fix-up: the taints cleared by
// the incremental update, or every pipeline register tainted; then the
// final cleanup and the global taint.
void KORVA_EXPERT::taint_after_route_fixup(bool post_spar_incremental_dat, bool& incremental_dat_pending)
{
    if (post_spar_incremental_dat) {
        tdc_get_atom_netlist_taint_manager()->clear_tainted_atom_ids();
    } else {
        if (CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist())
            for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
                if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom))
                    m_env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
        incremental_dat_pending = false;
    }
    m_env->m_use_pipeline_register_timing = true;
    final_cleanup();
    if (!post_spar_incremental_dat && cfg_is_on("fit_post_retimer_global_taint", true))
        m_env->indicate_that_atom_netlist_is_modified();
}

// The end of the route fix-up, also after a failed fix-up run.
bool KORVA_EXPERT::route_fixup_end(int64_t start, bool fixup_ok)
{
    const int64_t elapsed = gen_get_current_time_seconds() - start;
    msg_post(MSG_KORVA::I::FITTER_ROUTE_FIXUP_END(gen_format_elapsed_time(elapsed < 0 ? 0 : elapsed)), nullptr);
    if (cfg_is_on("fit_spar_ending_tdb_rebuild", false)) request(m_env, m_cmp, TDC_REQUEST::T8);
    return fixup_ok;
}

// ---- partitions and the incremental hold repair ------------------------------------------------

// Black-boxed partitions get their routing and their full contents back,
// and the timing is rebuilt for them; true when there were any.
bool KORVA_EXPERT::restore_blackboxed_partitions()
{
    if (!KORVA_BBIC::any_partitions_blackboxed()) return false;
    KORVA_BBIC::push_routing_to_partitions();
    KORVA_BBIC::restore_all_blackbox_contents();
    request(m_env, m_cmp, TDC_REQUEST::T4);
    return true;
}

void KORVA_EXPERT::run_incremental_hold_repair(bool blackboxed)
{
    if (!korva_write_intermediate_snapshot(nullptr) && !blackboxed) KORVA_BBIC::push_routing_to_partitions();
    std::shared_ptr<KORVA_SPAR> spar = KORVA_SPAR::create();
    spar->run();
}

// The incremental router's self-test, and a forced full timing rebuild.
void KORVA_EXPERT::run_incremental_router_test_settings(bool& incremental_dat_pending)
{
    if (m_test_incremental_router) MORWEN::test_morwen_incremental_router();
    if (cfg_is_on("morwen_test_force_full_dat", false)) {
        m_env->indicate_that_atom_netlist_is_modified();
        request(m_env, m_cmp, TDC_REQUEST::T5);
        incremental_dat_pending = false;
    }
}

// ---- post-route physical synthesis -------------------------------------------------------------

// With the timing brought up to date first: the pending incremental update
// (checked against a full rebuild) or a rebuild with the loaded models.
void KORVA_EXPERT::finalize_physical_synthesis(bool skip_to_finalize, bool incremental_dat_pending)
{
    bool physyn_option = false;
    if (!is_post_route_physical_synthesis_enabled(&physyn_option) || skip_to_finalize) return;
    if (incremental_dat_pending && KORVA_FINALIZE_PARASITICS::run_incremental_dat_after_spar(m_env)) {
        cfg_set_off("korva_force_read_sdc_after_post_spar_incremental_dat");
        verify_incremental_dat(m_env);
    }
    if (cfg_is_on("bsyn_post_route_force_full_dat", false)) m_env->indicate_that_atom_netlist_is_modified();
    if (!m_env->tdc_utility_reflects_atom_netlist_exactly()) {
        std::vector<TDB_TIMING_MODEL> models;
        if (TDB_NETLIST* netlist = TDB_MANAGER::get().get_tdb_netlist())
            netlist->get_corner_manager()->get_loaded_timing_models(models);
        else
            models.push_back(TDB_TIMING_MODEL::create_default_timing_model(m_cmp, 0));
        request(m_env, m_cmp, TDC_REQUEST::T6, models);
    }
    post_route_physical_synthesis(physyn_option);
}

// ---- time borrowing ------------------------------------------------------------------------------

void KORVA_EXPERT::apply_time_borrowing(bool tepi)
{
    if (!tepi) return;
    m_env->m_use_pipeline_register_timing = true;
    if (CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(m_cmp) && cfg_is_on("korva_finalize_enable_tborrow_flow", false)) {
        FSAC_PROGRAMMABLE_CLOCK_SKEW_OP op(m_env);
        op.work(cfg_is_on("korva_kd_tbff_set_by_ini", false) ? 0 : 3);
    }
}

// ---- post-finalize operations and post-fit retiming ------------------------------------------

// In the tap flow with the late tap ECO, the operations run only when the
// ECO succeeded; otherwise they run when the hold repair did. The result is
// the post-fit retiming's, false when it did not run.
bool KORVA_EXPERT::run_post_finalize_ops_and_postfit_retime(bool fixup_ok, bool tap_flow)
{
    if (fixup_ok && tap_flow && cfg_is_on("korva_late_postfit_vistrel", false)) {
        if (run_tap_eco("korva_late_postfit_vistrel")) {
            do_post_finalize_ops(true);
            return do_postfit_retime();
        }
        do_post_finalize_ops(false);
        return false;
    }
    do_post_finalize_ops(fixup_ok);
    return fixup_ok ? do_postfit_retime() : false;
}

// ---- the ending timing rebuild -----------------------------------------------------------------

// Whether the retimer's devices end with a timing rebuild, and whether the
// parasitics hold fixing has already done it.
KORVA_EXPERT::ENDING_REBUILD KORVA_EXPERT::ending_timing_rebuild(bool tepi, bool early_access) const
{
    if (!tepi || !CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(m_cmp) || !m_finalize_spar_flow || early_access)
        return ENDING_REBUILD::NONE;
    if (!cfg_is_on("fit_finalize_ending_tdb_rebuild", true)) return ENDING_REBUILD::NONE;
    return cfg_is_on("fit_finalize_runs_parasitics_hold_fixing", true) ? ENDING_REBUILD::DONE_BY_PARASITICS
                                                                        : ENDING_REBUILD::REBUILD;
}

void KORVA_EXPERT::rebuild_timing_at_end(ENDING_REBUILD ending, bool blackboxed, bool reports)
{
    const bool parasitics_done = ending == ENDING_REBUILD::DONE_BY_PARASITICS;
    if (korva_do_lcell_to_lm_conversion()) {
        m_env->indicate_that_atom_netlist_is_modified();
        request(m_env, m_cmp, TDC_REQUEST::T9);
    } else if (blackboxed || reports) {
        if (!parasitics_done || (reports && !tdc_get_accessories()->has_tdb_netlist_loaded()))
            request(m_env, m_cmp, TDC_REQUEST::T8);
    } else if (ending == ENDING_REBUILD::REBUILD) {
        request(m_env, m_cmp, TDC_REQUEST::T8);
    }
}

// ---- final checks and the timing summary panels -----------------------------------------------

bool KORVA_EXPERT::run_final_checks_and_reports(bool reports)
{
    if (!final_lutram_check()) return false;
    if (!final_p2c2p_tepi_check()) return false;
    if (reports) create_sta_reports();
    return true;
}

void KORVA_EXPERT::create_sta_reports()
{
    FITTER_PROFILE_BIN(bin, "korva_finalize_create_sta_reports");
    TDC_ACCESSORIES* accessories = tdc_get_accessories();
    if (!accessories->has_tdb_netlist_loaded()) return;

    const std::string revision = m_cmp->get_revision_name();
    RDB_REPORT_ACCESSOR compilation_report_accessor(revision,
                                                    RDB_REPORT_TYPE(RDB_REPORT_LABEL_COMPILATION, RDB_SNAPSHOT_NONE));
    INTERNAL_CHECK(compilation_report_accessor.load(), "compilation_report_accessor.load()", "KORVA");
    RDB_REPORT* report = compilation_report_accessor.get_report();
    RDB_FOLDER_OBJECT* main = report->get_main_folder_r();
    RDB_LINK_OBJECT* link = rdb_get_link_rpt_obj_by_name(main, "Timing Analyzer");
    if (!link) {
        link = rdb_create_link_report("Timing Analyzer", "");
        main->push_back(link);
    }
    rdb_create_link_report(link, revision, rdb_get_report_type_text(RDB_REPORT_LABEL_TIMING_ANALYZER));
    link->set_creator_module("YSTN");
    report->set_current_folder(nullptr);

    accessories->begin_tcl_reporting(m_cmp);
    const TDB_TIMING_MODEL model = TDB_TIMING_MODEL::create_default_timing_model(m_cmp, 0);
    if (TDB_NETLIST* netlist = TDB_MANAGER::get().get_tdb_netlist()) {
        TDB_CORNER_MANAGER* corners = netlist->get_corner_manager();
        if (corners->has_corner(model)) corners->change_corner(model);
    }

    static const char* const k_commands[] = {
        "report_clocks -panel_name \"Clocks\"",
        "report_clock_fmax_summary -panel_name \"Fmax Summary\"",
        "create_timing_summary -setup -panel_name \"Setup Summary\" -stdout",
        "create_timing_summary -hold -panel_name \"Hold Summary\" -stdout",
        "create_timing_summary -recovery -panel_name \"Recovery Summary\" -stdout",
        "create_timing_summary -removal -panel_name \"Removal Summary\" -stdout",
        "create_timing_summary -mpw -panel_name \"Minimum Pulse Width Summary\" -stdout",
    };
    Tcl_Interp* interp = ktcl_get_interpreter();
    for (const char* command : k_commands) ktcl_tcl_eval(interp, command, false);

    accessories->end_tcl_reporting(m_cmp);
    m_cmp->set_timing_netlist_rebuilt(false);
    KORVA_HACK_NOTICE("report linking should not infer ownership rules");

    compilation_report_accessor.write(revision, RDB_REPORT_TYPE(RDB_REPORT_LABEL_FITTER, 0));
    compilation_report_accessor.unlock(false);
}

// The retime and leapfold stages: after routing, the host's retimer moves
// registers into the pipeline-register (tepi) sites of the routing.
//
// Start here: KORVA_EXPERT::retime. Its outline: guards (skip, emulation,
// device support, retimer switched off), the fanout-limit check, the
// timing netlist (reused from memory or disk when it is safe, else
// rebuilt), one retimer run (do_retime), the optional leapfold view write,
// then on tepi devices the clock commit of the pipeline registers and the
// ending rebuild. What the stage does is chosen by the current snapshot:
// "retimed" for the retimer, "leapfold" for the timing-closure analysis.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "a2c_interface.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "fdi_timing_model.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_tdc_retimer_mode.h"
#include "fitcc_vell_recompile.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "fmain_env.h"
#include "gen_sys.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "h/korva_util.h"
#include "lchip_rowclocks.h"
#include "lchip_tepi_manager.h"
#include "msg_base.h"
#include "pti_dem.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"
#include "tdb_timing_model.h"
#include "tdc_taint_manager.h"
#include "trz_facade.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"
#include "ysym_sys.h"

namespace {

constexpr const char* k_retime_bin = "korva_retime";

char yes_no(bool b) { return b ? 'Y' : 'N'; }

YHD_DESIGN* root_design()
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");
    return design;
}

bool netlist_is_modifiable(const YHD_STATE* state)
{
    const CDB_ATOM_NETLIST* netlist = state ? state->get_atom_netlist() : nullptr;
    return netlist != nullptr && netlist->is_modifiable();
}

// Every partition's active netlist may change, so a timing netlist kept
// from before still describes atoms the retimer may move.
bool all_partition_netlists_modifiable(YHD_DESIGN* design)
{
    for (const YHD_PARTITION& p : design->partitions())
        if (!netlist_is_modifiable(p.get_state(YHD_PARTITION::s_unspecified))) return false;
    return true;
}

// The timing models of the device load in the background while the
// retimer prepares.
void start_background_timing_load()
{
    const CMP_FACADE* cmp = FITCC_ENV::s_env ? FITCC_ENV::s_env->get_cmp() : nullptr;
    const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(cmp, 0);
    const TDB_TIMING_MODEL fast = TDB_TIMING_MODEL::create_default_timing_model(cmp, 1);
    TDB_TIMING_MODEL model = slow;
    model.set_field(5, fast.get_field(5));
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", "KORVA");
    FDI_TIMING_MODEL::get_timing_model_async(device->get_basic_info()->get_device_enum(), 0, model.get_corner(), false,
                                             false);
    PTI_DEM::shutdown();
}

// Stores the retimer's timing netlist as the timing model of the leapfold
// snapshot. The snapshot current on entry is made current again at the
// end, and only partitions that were writable on entry are made writable
// again, so preserved (read-only) partitions stay locked.
void write_leapfold_view(int snapshot_on_entry)
{
    YHD_DESIGN* design = root_design();
    bool writable = true;
    std::vector<std::pair<YHD_STATE*, bool>> read_only_on_entry;
    for (YHD_PARTITION& p : design->partitions()) {
        YHD_STATE* state = p.get_state(YHD_PARTITION::s_unspecified);
        if (state->has_routing() && !netlist_is_modifiable(state)) writable = false;
        read_only_on_entry.emplace_back(state, state->get_ydb_state().is_read_only());
    }

    YHD_DATABASE_UTILS db_utils(design);
    cfg_set_on("yhd_skip_cached_model_copy");
    for (YHD_PARTITION& p : design->partitions()) db_utils.update_partition(&p, 5);
    db_utils.set_current_snapshot(YHD_SNAPSHOT::ROUTED, false, true);
    db_utils.set_current_snapshot(YHD_SNAPSHOT::LEAPFOLD, false, false);

    if (YDB_MODEL* model = design->get_state().get_ydb_state().find_model("timing_netlist")) {
        YDB_PATH path = model->get_path();
        path.set(YDB_PATH::SNAPSHOT, "leapfold");
        model->set_path(path);
        msg_vdebug_impl(MSG_D_LEVEL_2, "Update TDB_MODEL path: %s", path.as_string().c_str());
    }

    TDB_MANAGER::get().write_tdb_netlist_to_disk();
    INTERNAL_CHECK(db_utils.get_current_snapshot() == YHD_SNAPSHOT::LEAPFOLD,
                   "db_utils.get_current_snapshot() == YHD_SNAPSHOT::LEAPFOLD", "KORVA");
    db_utils.commit_design(true);
    db_utils.set_current_snapshot(YHD_SNAPSHOT::ROUTED, false, true);
    db_utils.set_current_snapshot(static_cast<YHD_SNAPSHOT::ENUM>(snapshot_on_entry), false, true);

    cfg_set_off("yhd_skip_cached_model_copy");
    if (!writable) return;
    for (const auto& entry : read_only_on_entry)
        if (!entry.second) YHD_UTILS::set_read_only_status(entry.first->get_ydb_state(), false);
}

} // namespace

// ---- the stages ------------------------------------------------------------------------

bool KORVA_EXPERT::leapfold()
{
    if (cfg_is_on("korva_pre_leapfold_u2b2", true)) {
        if (CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0)) m_env->m_use_pipeline_register_timing = true;
        msg_vdebug_impl(MSG_D_LEVEL_2, "Rebuild U2B2 before LEAPFOLD if design is tainted!");
        m_env->run_u2b2(tdc_get_atom_netlist_taint_manager());
    }
    return retime();
}

bool KORVA_EXPERT::retime()
{
    FITTER_USER_TAGGED_BIN bin(k_retime_bin, nullptr, "Retime");

    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter() || cfg_is_on("flow_skip_retime_stage", false))
        return true;

    start_background_timing_load();
    const int snapshot = get_yhd_snapshot();
    bool guard_result = false;
    if (retime_guard_stops_the_stage(snapshot, guard_result)) return guard_result;

    analyze_fanout_violations(m_env, !cfg_is_on("korva_prevent_fanout_limit_check_assert", false));
    if (CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0)) m_env->m_use_pipeline_register_timing = true;
    FITCC_TDC_UTILITY* tdc_util = prepare_retimer_timing_netlist();

    if (cfg_is_on("korva_unload_trz_before_retimer", true))
        if (TRZ_FACADE* facade = FMAIN_ENV::get_trz_facade()) facade->unload();

    if (cfg_is_on("korva_debug_run_racad_instead_of_retime", false)) {
        do_debug_racad();
        return true;
    }

    if (tdc_util) tdc_util->prepare_for_retiming();
    const bool ok = do_retime();
    if (force_kd_ea_flow()) return ok;

    if (cfg_is_on("korva_write_rtm_view_to_disk", false) && snapshot != YHD_SNAPSHOT::LEAPFOLD)
        write_leapfold_view(snapshot);

    if (!ok) return false;
    if (!CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0)) return true;

    commit_pipeline_register_clocks();
    finish_retime_on_tepi_device();
    return true;
}

// ---- the guards ----------------------------------------------------------------------------

// True when the stage ends before retiming, with its result in `result`:
// the leapfold emulation has no retime on the retimed and final
// snapshots, a device without pipeline-register sites fails the stage,
// and a switched-off retimer succeeds with a warning.
bool KORVA_EXPERT::retime_guard_stops_the_stage(int snapshot, bool& result)
{
    if (CUT_DEV_TEPI_UTIL::is_plexa_retimer_leap_fold_emulate_enabled(m_cmp) &&
        (snapshot == YHD_SNAPSHOT::RETIMED || snapshot == YHD_SNAPSHOT::FINAL)) {
        msg_post(MSG_KORVA::W::KORVA_PLEXA_RETIMER_LEAP_FOLD_EMULATE_NO_RETIME(), nullptr);
        result = true;
        return true;
    }

    if (!CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 1)) {
        const std::string part = dstr_get_user_string(m_cmp->get_part());
        // The stage fails on any snapshot, so it always says why: the
        // leapfold text on the leapfold snapshot, the retimer's elsewhere.
        if (snapshot == YHD_SNAPSHOT::LEAPFOLD)
            msg_post(MSG_KORVA::E::KORVA_PLEXA_LEAPFOLD_UNSUPPORTED_DEVICE(part), nullptr);
        else
            msg_post(MSG_KORVA::E::KORVA_PLEXA_RETIMER_UNSUPPORTED_DEVICE(part), nullptr);
        result = false;
        return true;
    }

    if (CUT_DEV_TEPI_UTIL::get_plexa_retimer_state(m_cmp) == 1) {
        if (snapshot == YHD_SNAPSHOT::RETIMED)
            msg_post(MSG_KORVA::W::KORVA_PLEXA_RETIMER_NOT_ENABLED(), nullptr);
        else if (snapshot == YHD_SNAPSHOT::LEAPFOLD)
            msg_post(MSG_KORVA::W::KORVA_LEAPFOLD_NOT_ENABLED(), nullptr);
        result = true;
        return true;
    }
    return false;
}

// ---- the timing netlist of the retimer -------------------------------------------------------

// Reuses a retimer-mode timing netlist (from memory or disk) when every
// partition may change, else rebuilds it; a netlist that was not in
// retimer mode is written back to the snapshot afterwards. The utility
// the request answered.
FITCC_TDC_UTILITY* KORVA_EXPERT::prepare_retimer_timing_netlist()
{
    const bool always_rebuild = cfg_is_on("fit_retime_always_rebuild_netlist", false);
    YHD_DESIGN* design = root_design();
    const bool safe_to_load = all_partition_netlists_modifiable(design);
    TDB_MANAGER& tdb = TDB_MANAGER::get();
    bool read_from_disk = false;
    if (!always_rebuild && safe_to_load && tdb.get_tdb_netlist() == nullptr) {
        read_from_disk = tdb.read_tdb_netlist_from_disk(true);
        msg_vdebug_impl(MSG_D_LEVEL_2, "Reading tdb netlist from disk: %s", read_from_disk ? "succeeded" : "failed");
    }
    const TDB_NETLIST* netlist = tdb.get_tdb_netlist();
    const bool have_netlist = netlist != nullptr;
    const bool in_retimer_mode = have_netlist && netlist->is_retimer_mode();
    msg_vdebug_impl(MSG_D_LEVEL_2,
                    "always_rebuild: %c; have_netlist: %c; have_netlist_in_retimer_mode: %c; safe_to_load: %c",
                    yes_no(always_rebuild), yes_no(have_netlist), yes_no(in_retimer_mode), yes_no(safe_to_load));

    int request_type = 2;
    if (always_rebuild || (have_netlist && !in_retimer_mode) || !safe_to_load) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Getting tdc_utility using 'MUST_REFLECT_NETLIST_CHANGES'");
        tdb.delete_tdb_netlist_from_disk();
        if (read_from_disk) tdb.delete_tdb_netlist_in_memory();
        if (CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0)) m_env->indicate_that_atom_netlist_is_modified();
        request_type = 0;
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Getting tdc_utility using 'READ_FROM_DISK'");
    }

    FITCC_TDC_UTILITY* tdc_util = request_retimer_timing_utility(request_type);
    INTERNAL_CHECK(m_env->get_tdc_utility_ptr() != nullptr, "m_env->get_tdc_utility_ptr() != nullptr", "KORVA");
    if (!have_netlist || !in_retimer_mode) write_back_retimer_timing_netlist(tdb, design, safe_to_load);
    return tdc_util;
}

// The timing utility in retimer mode, with the retimer's models or the
// default set when it names none.
FITCC_TDC_UTILITY* KORVA_EXPERT::request_retimer_timing_utility(int request_type)
{
    FITTER_PROFILE_BIN(tdb_bin, "korva_retime: Getting TDB netlist");
    FITCC_TDC_RETIMER_MODE retimer_mode;
    const std::vector<TDB_TIMING_MODEL> models = get_retimer_timing_models();
    if (models.empty())
        return m_env->get_tdc_utility_or_create_if_necessary(request_type, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false,
                                                             false, true, true, nullptr, false, false);
    return m_env->get_tdc_utility_or_create_if_necessary(request_type, 3, models, false, false, true, true, nullptr,
                                                         false, false);
}

void KORVA_EXPERT::write_back_retimer_timing_netlist(TDB_MANAGER& tdb, YHD_DESIGN* design, bool safe_to_load)
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Writing back tdb netlist to current snapshot");
    tdb.write_tdb_netlist_to_disk();
    if (!safe_to_load || !cfg_is_on("korva_retimer_write_netlist_to_routed_snapshot", false)) return;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Writing back tdb netlist to routed snapshot");
    YDB_STATE& state = design->get_state().get_ydb_state();
    const YDB_PATH saved = state.get_path();
    YDB_PATH routed = saved;
    routed.set(YDB_PATH::SNAPSHOT, "routed");
    state.set_path(routed);
    tdb.write_tdb_netlist_to_disk();
    state.set_path(saved);
}

// ---- after a successful retime on a device with pipeline-register sites ----------------------

// The pipeline-register router commits the clocks of the registers on
// pipeline-register sites, and each of them is told modified.
void KORVA_EXPERT::commit_pipeline_register_clocks()
{
    if (cfg_is_on("fit_post_retimer_global_taint", true) && cfg_is_on("fit_retime_destroy_tdc_before_tepi_router", true))
        m_env->delete_tdc_utility_completely();

    if (!cfg_is_on("fit_retime_run_tepi_router", true)) return;
    if (cfg_is_on("rtm_use_free_ff_after_lut_in_post_fit_retimer", false)) {
        if (m_env->get_base_family_code() == 28) m_env->run_u2b2_prefit();
        lchip_route_rowclocks(m_env->get_chip_db_entry(), false);
    }
    LCHIP_TEPI_MANAGER tepi_manager(m_env->get_chip_db_entry());
    tepi_manager.commit_clock_routing();
    // Ids first: telling the environment of a change must not disturb
    // the walk.
    std::vector<uint32_t> tepi_regs;
    for (const CDB_ATOM_NODE* atom : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        if (CUT_ATOM_UTIL::is_tepi_marked_reg(atom)) tepi_regs.push_back(atom->get_id());
    for (uint32_t id : tepi_regs) m_env->indicate_that_atom_netlist_is_modified(id, false, false);
}

// The optional netlist dump, the global taint and the ending rebuild.
void KORVA_EXPERT::finish_retime_on_tepi_device()
{
    if (cfg_is_on("korva_dump_post_retime_atmx", false))
        m_design->dump_current_atom_netlist_to_atm_file(
            FITTER_FILES::output_file_path(m_cmp->get_design_name() + ".post_retime.atm"));

    if (cfg_is_on("fit_post_retimer_global_taint", true)) m_env->indicate_that_atom_netlist_is_modified();

    if (cfg_is_on("fit_retime_ending_tdb_rebuild", true))
        m_env->get_tdc_utility_or_create_if_necessary(0, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false, false, false,
                                                      false, nullptr, false, false);
}

// ---- one retimer run ---------------------------------------------------------------------

bool KORVA_EXPERT::do_retime()
{
    const int64_t start = gen_get_current_time_seconds();
    const unsigned long long before = m_design->get_cookie();
    msg_vdebug_impl(MSG_D_LEVEL_2, "before do_retime cookie: %llu", before);
    gen_log_cookie("Atom Netlist (Before Retimer)", before);

    std::unique_ptr<KORVA_RTM_ENV> rtm_env(new KORVA_RTM_ENV);
    if (m_finalize_spar_flow) {
        const int snapshot = get_yhd_snapshot();
        if (snapshot == YHD_SNAPSHOT::RETIMED) {
            rtm_env->set_bool_data(RTM_ENV::FINALIZE_RETIMED_SNAPSHOT, true);
            rtm_env->set_bool_data(RTM_ENV::FINALIZE_FINAL_SNAPSHOT, false);
        } else if (snapshot == YHD_SNAPSHOT::FINAL) {
            rtm_env->set_bool_data(RTM_ENV::FINALIZE_FINAL_SNAPSHOT, true);
            rtm_env->set_bool_data(RTM_ENV::FINALIZE_RETIMED_SNAPSHOT, false);
        }
    }
    if (cfg_is_on("fitcc_tdc_util_expand_labs_for_retimer", true))
        rtm_env->set_bool_data(RTM_ENV::EXPAND_LABS_FOR_RETIMER, true);

    // The engine goes before the environment it was made on.
    std::unique_ptr<RTM_UTILITY> rtm_util(rtm_env->create_rtm_utility(nullptr));
    INTERNAL_CHECK(rtm_util != nullptr, "rtm_util", "KORVA");
    const bool ok = rtm_util->retime();

    msg_post(MSG_KORVA::I::FITTER_PLEXA_RETIMER_END(gen_format_elapsed_time(gen_get_current_time_seconds() - start)),
             nullptr);

    const unsigned long long after = m_design->get_cookie();
    msg_vdebug_impl(MSG_D_LEVEL_2, "after do_retime cookie: %llu", after);
    gen_log_cookie("Atom Netlist (After Retimer)", after);

    rtm_util.reset();
    rtm_env.reset();
    return ok;
}

bool KORVA_EXPERT::do_postfit_retime()
{
    if (FITCC_ENV::s_env == nullptr || FITCC_ENV::s_env->get_rtm_env() == nullptr) return true;
    if (cfg_is_on("korva_enable_post_fit_dat_refresh", false)) {
        FITTER_PROFILE_BIN(bin, "Post-Fit DAT Refresh");
        m_env->indicate_that_atom_netlist_is_modified();
        m_env->get_tdc_utility_or_create_if_necessary(0, 3, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false, false, true,
                                                      true, nullptr, false, false);
    }
    if (cfg_is_on("fitcc_enable_post_route_rtm", false)) return do_retime();
    return true;
}

// ---- no-touch marking of LUTRAM input registers -------------------------------------------

bool KORVA_EXPERT::mark_lutram_tepi_ffs_no_touch_for_retimer()
{
    if (!CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 0)) return true;
    const bool verbose = cfg_is_on("lutram_tepi_debug_verbose", false);
    const YSYM key = YSYM::use(A2C_METADATA_NAMESPACE, "RETIMER_NO_TOUCH");
    const YSYM value = YSYM::use(A2C_METADATA_NAMESPACE, "LOCKED");
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_instance();
    for (CDB_ATOM_NODE* atom : m_env->get_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_lutram()) continue;
        const CDB_ATOM_ITERM* port_a_data_in = atom->get_input_term_by_type(DB_IPORT_PORTADATAIN, 0);
        INTERNAL_CHECK(port_a_data_in && !port_a_data_in->is_vcc_or_gnd(),
                       "port_a_data_in && !port_a_data_in->is_vcc_or_gnd()", "KORVA");
        const CDB_ATOM_OTERM* source = port_a_data_in->get_source(CDB_TRAVERSE::FLATTEN);
        CDB_ATOM_NODE* input_ff = source ? source->get_my_node() : nullptr;
        INTERNAL_CHECK(input_ff && input_ff->is_ff() && CUT_ATOM_UTIL::is_tepi_marked_reg(input_ff),
                       "input_ff->is_ff() && CUT_ATOM_UTIL::is_tepi_marked_reg(input_ff)", "KORVA");
        const uint32_t gid = input_ff->get_location_index();
        INTERNAL_CHECK(gid != DEV_ILLEGAL_GLOBAL_ID && CUT_DEV_TEPI_UTIL::is_tepi_gid(gid),
                       "gid != DEV_ILLEGAL_GLOBAL_ID && CUT_DEV_TEPI_UTIL::is_tepi_gid(die_info, gid)", "KORVA");
        if (verbose)
            msg_vdebug_impl(MSG_D_LEVEL_2, "setting 'RETIMER_NO_TOUCH' on tepi ff %d in tepi location %u",
                            static_cast<int>(input_ff->get_id()), gid);
        INTERNAL_CHECK(a2c != nullptr, "A2C_INTERFACE::get_instance()", "KORVA");
        a2c->set_atom_metadata(input_ff, key, value);
    }
    return true;
}

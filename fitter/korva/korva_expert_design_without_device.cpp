// Design processing without a device: the start of the fitter-preparation
// phase. The incoming netlist is checked (latches, the post-fit checker's
// picture of it), then changed in ways that need no device: undriven
// black-box inputs tied to ground, register power-up, pre-fit adjustments,
// global assignments, the user's IO delay chains read and checked,
// metastability registers converted, and location constraints carried
// along carry chains.
#include <memory>
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cut_util.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "fitter_notice.h"
#include "fitter_profile_bins.h"
#include "fsac_netlist_ops.h"
#include "gen_sys.h"
#include "h/korva_chain_loc_propagate_op.h"
#include "h/korva_delay_chain_op.h"
#include "h/korva_expert.h"
#include "h/korva_util.h"
#include "msg_sys.h"
#include "yhd_enum_sys.h"

namespace {

// One printed-once flag per notice, shared by every place that prints it.
void notice_hssi_powerdown(const char* file, int line)
{
    static bool printed = false;
    FITTER_NOTICE::print_once(printed, file, line, KORVA_NOTICE_OWNER, KORVA_NOTICE_CASE,
                              "Move HSSI powerdown to non-BN location and enable");
}

void notice_hssi_pma_assignments(const char* file, int line)
{
    static bool printed = false;
    FITTER_NOTICE::print_once(printed, file, line, KORVA_NOTICE_OWNER, KORVA_NOTICE_CASE,
                              "Process ACF assignments for HSSI PMA atoms");
}

// The setting can add the step for other families but cannot turn it off for these two.
bool runs_global_assignments(int family)
{
    return family == 50 || family == 15 || cfg_is_on("korva_use_global_asgn_op", false);
}

} // namespace

// Checks first, then changes. A false result stops the preparation, and the netlist is not touched
// until both the error count and the checks have passed.
bool KORVA_EXPERT::process_design_without_device()
{
    FITTER_PROFILE_BIN_CAT(bin, "KORVA_EXPORT::process_design_without_device", "Prefit - Other");
    m_env->report_fitter_status(0, FITCC_ENV::FITTER_PREPARATION);
    m_start_time = gen_get_current_time_seconds();

    int errors = 0;
    msg_get_default_report()->get_message_count(MSG_POST_TYPE_ERROR, &errors);
    // Just errors posted since m_errors_at_start was taken count. With 2 at the start, 2 now lets
    // the flow go on and 3 stops it.
    if (errors > m_errors_at_start) return false;

    if (!check_design_without_device()) return false;
    return modify_design_without_device();
}

// Has no false result of its own: insane latches raise an internal error, and a checker that
// cannot run is merely logged.
bool KORVA_EXPERT::check_design_without_device()
{
    // Comes first so that the incoming netlist can be dumped before the latch check has a chance
    // to end the run.
    do_initial_debug_ops();
    if (!cut_sanity_check_latch_info(m_env->get_atom_netlist(), true))
        INTERNAL_FAIL("Circuit has insane latches at the beginning of the fitter", "KORVA");
    CUT_UTIL::report_migration_io_info();

    if (cfg_is_on("amm_run_post_fit_check", false)) {
        if (m_env->tdc_is_on()) {
            FITCC_TDC_UTILITY* tdc = m_env->get_tdc_utility_or_create_if_necessary(
                0, 2, FITCC_ENV::TIMING_MODELS_DEFAULT_SET, false, false, false, false, nullptr, false, false);
            INTERNAL_CHECK(tdc != nullptr, "tdc_utility", "KORVA");
            FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
            drc->refresh_if_necessary(tdc);
            // The sets are built after the refresh with the timing utility, and before
            // modify_design_without_device makes its changes, so they describe the netlist as it
            // came in.
            drc->build_dont_touch_verification_sets();
        } else {
            msg_vdebug_impl(MSG_D_LEVEL_2, "The AMM post-fit checker will not run because TDC is off.");
        }
    }
    return true;
}

// The logged cookie identifies the incoming netlist state; it is 0 when there is no design.
void KORVA_EXPERT::do_initial_debug_ops()
{
    FITCC_DESIGN* design = m_design ? m_design : m_env->get_design();
    const unsigned long long cookie = design ? design->get_cookie() : 0;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Initial fitcc netlist cookie: %llu", cookie);
    gen_log_cookie("Atom Netlist (Initial fitcc)", cookie);
    dump_netlists("fitcc_dump_pre_fit_netlist", "pre_fit_netlist");
}

// The steps run in a fixed order with ok carried between them, so a failed step keeps the later
// ones from running. The notices are printed on the failing paths too.
bool KORVA_EXPERT::modify_design_without_device()
{
    // Each partition must be able to skip both the ROUTED and the RETIMED stage. One that cannot
    // sends the whole design through the normal steps. Skipping counts as success.
    if (VELL_RECOMPILE_OP::is_user_vell_recompile_flow() &&
        VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(YHD_SNAPSHOT_BASE::ROUTED) &&
        VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(YHD_SNAPSHOT_BASE::RETIMED)) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "VR skip-to-finalize flow is skipping KORVA_EXPERT::modify_design_without_device!");
        return true;
    }
    FITCC_ECO* eco = m_env->get_eco();
    // Affects the delay-chain step alone; an ECO compile that sets it still goes through the other
    // steps.
    const bool eco_skip = eco->is_eco_compile() && eco->eco_skip_trz();
    korva_notice_implement_ff_modes(__FILE__, __LINE__);

    bool ok = ground_unconnected_blackbox_inputs();
    if (ok) {
        FSAC_FF_POWER_UP_OP power_up(m_env);
        power_up.work(0); // its verdict does not stop the flow
        notice_hssi_powerdown(__FILE__, __LINE__);
        FSAC_PRE_FIT_NETLIST_ADJUST_OP adjust(m_env);
        // Unlike power-up just before it, this step's result decides whether the flow goes on.
        ok = adjust.work();
    } else {
        notice_hssi_powerdown(__FILE__, __LINE__);
    }

    // ok is tested as well, so global assignments do not run on a netlist whose grounding or
    // adjustment failed.
    if (runs_global_assignments(m_env->get_base_family_code()) && ok) {
        FSAC_GLOBAL_ASGN_OP global(m_env);
        ok = global.work();
        if (!ok) msg_vdebug_impl(MSG_D_LEVEL_2, "Failed FSAC_GLOBAL_ASGN_OP");
    }

    if (ok && !eco_skip) {
        KORVA_DELAY_CHAIN_OP delay_chains(m_env);
        // Reading must come first, since validation checks the settings that were read; a failed
        // read skips validation.
        ok = delay_chains.work(KORVA_DELAY_CHAIN_OP::DC_STEP_READ_USER_SETTINGS) &&
             delay_chains.work(KORVA_DELAY_CHAIN_OP::DC_STEP_VALIDATE_CHAIN_TO_ITSELF);
    }
    if (!ok) {
        notice_hssi_pma_assignments(__FILE__, __LINE__);
        return false;
    }

    // Reached only with ok still true, so this result replaces nothing that matters.
    const FSAC_METASTABLE_FF_CONVERSION_OP metastable(m_env);
    ok = metastable.work();
    notice_hssi_pma_assignments(__FILE__, __LINE__);
    if (!ok) return false;
    // The location constraints are carried along after the conversion of the metastability
    // registers, and this result becomes that of the whole phase.
    return KORVA_CHAIN_LOC_PROPAGATE_OP::propagate_constraints(m_env);
}

// Gives every undriven input of a modifiable black box a ground connection. No path returns false;
// a bad input ends in an internal error instead.
bool KORVA_EXPERT::ground_unconnected_blackbox_inputs()
{
    const std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(m_env->create_atom_mod_utility_for_algorithm(9, nullptr));
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    if (!netlist) return true;

    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        // The traversal also yields ordinary atoms, and the cast filters them out together with
        // boxes of another class.
        auto* box = atom->is_box() ? dynamic_cast<CDB_ATOM_BLACKBOX*>(atom) : nullptr;
        if (!box) continue;
        // A box that may not be changed is left as it is, with just a notice.
        if (!box->is_modifiable()) {
            KORVA_HACK_NOTICE("EMIF shouldn't create ungrounded unconnected ports");
            continue;
        }
        const std::string box_path = box->get_instance_name() ? box->get_instance_name()->get_short_hpath(HDB_HPATH_SHORT)
                                                              : std::string();
        msg_vdebug_impl(MSG_D_LEVEL_2, "Grounding unsourced iterms on blackbox %s", box_path.c_str());

        for (CDB_ATOM_ITERM* term : box->iterms()) {
            // The source is looked up through the hierarchy, so an input driven from another level
            // counts as driven and is kept.
            if (term->get_source(CDB_TRAVERSE::FLATTEN) != nullptr) continue;
            const YSYM port = box->get_port_by_index(box->get_index(term));
            const std::string port_name = port.is_null() ? std::string() : port.name();
            // Connected, without a source and not tied to ground means held high. Grounding such
            // an input would turn a 1 into a 0 and change the logic, so it is an internal error.
            if (term->is_connected() && !term->has_source() && !term->is_tied_to_gnd())
                KORVA_UTIL::internal_error(__FILE__, __LINE__,
                                           "Port %s on bb %s has no driver but is set to be driven high.",
                                           port_name.c_str(), box_path.c_str());
            msg_vdebug_impl(MSG_D_LEVEL_2, "...Grounding iterm %s", port_name.c_str());
            // An input already tied to ground also gets here, and is grounded and notified again.
            term->disconnect_from_source(CDB_DISCONNECT_TO_GND);
            // Sent after the disconnect, so the utility sees the port in its new state.
            if (amu) amu->notify_port_change(term);
        }
    }
    return true;
}

// The check-and-report stage: the host re-validates the fitted netlist and
// placement, the DSP check may run on a host parallel job, then the debug
// dumps of the final netlist and the report panels of the run are written.
//
// Outline: check_and_report() opens the profile bin and runs the netlist
// checks; fitter_post_check() runs the DSP, LUTRAM and duplicate-name
// checks; fitter_post_operations() writes the dumps and flushes reports.
// A failed check is an internal error; passed checks only write debug lines.
#include <vector>
#include "cfg.h"
#include "cio.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "cut_util.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "fitcc_location_checks.h"
#include "fitcc_post_fit_checks.h"
#include "fitcc_vell_recompile.h"
#include "fitter_notice.h"
#include "fitter_profile_bins.h"
#include "fsac_netlist_check_op.h"
#include "fsac_utilities.h"
#include "h/korva_expert.h"
#include "h/korva_util.h"
#include "hdb_instance_name.h"
#include "hssi_legality_checker.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "put_spmd_job.h"
#include "ytk_yic_rpt.h"

namespace {

// One unit of work for the parallel job. The worker stores the check's
// verdict; the calling thread reports a failure once the job is done, so
// no worker ever ends the run itself.
struct KORVA_CHECK_TASK {
    bool (*check)(FITCC_ENV*);
    FITCC_ENV* env;
    bool ok;
};

bool korva_postfit_mac_check_passes(FITCC_ENV* env)
{
    FITCC_MAC_LOCATION_CHECK check(env, "post_check");
    return check.work(true);
}

void korva_postfit_mac_check(FITCC_ENV* env)
{
    if (!korva_postfit_mac_check_passes(env))
        INTERNAL_FAIL("Post Fit Check of MAC failed", "KORVA");
}

void korva_run_check(void* item)
{
    KORVA_CHECK_TASK* task = static_cast<KORVA_CHECK_TASK*>(item);
    task->ok = task->check(task->env);
}

// The default of the final netlist check: off on the leapfold snapshot
// and in the retimer's greedy debugging mode.
bool final_netlist_check_default(const CMP_FACADE* cmp)
{
    bool on = true;
    if (get_yhd_snapshot() == 11) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Final postfit netlist check skipped (leapfold)");
        on = false;
    }
    if (CUT_DEV_TEPI_UTIL::is_plexa_retimer_debugging_flow_enabled(cmp)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Final postfit netlist check skipped (debugging greedy retiming mode)");
        on = false;
    }
    return on;
}

} // namespace

void KORVA_EXPERT::check_and_report(bool enabled, bool full_checks)
{
    FITTER_PROFILE_BIN(bin, "check_and_report");
    if (!enabled) return;

    dump_placement();
    dump_netlists("fitcc_dump_netlist_before_fitter_post_check", "before_fitter_post_check");
    msg_vdebug_impl(MSG_D_LEVEL_2, "Checking the final fit...");

    if (full_checks) {
        const FITCC_POST_FIT_CHECKER checker(m_env);
        INTERNAL_CHECK(checker.run_legality_checks(), "Post-fit legality checks failed", "KORVA");
    }

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device != NULL", "KORVA");
    INTERNAL_CHECK(device->get_basic_info() != nullptr, "basic_info != NULL", "KORVA");

    FITTER_ONE_TIME_NOTICE(KORVA_NOTICE_OWNER, 67241u, "Enable post-fit LUTRAM/MAC checks for KF");
    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_EXPERT::check_and_report()");

    if (cfg_is_on("enable_kf_postfit_netlist_check", final_netlist_check_default(m_cmp))) {
        FSAC_NETLIST_CHECK_OP check(m_env);
        if (check.netlist_is_ok()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Final postfit netlist check succeeded");
        } else {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Final postfit netlist check failed");
            INTERNAL_FAIL("Final postfit netlist check failed", "KORVA");
        }
    }

    INTERNAL_CHECK(HSSI::hssi_legality_checker_are_coreclk_connections_valid(),
                   "HSSI core clock connections are not valid", "KORVA");

    fitter_post_check(full_checks);
    fitter_post_operations(full_checks);
    msg_vdebug_impl(MSG_D_LEVEL_2, "It fits!");
}

void KORVA_EXPERT::fitter_post_check(bool full_checks)
{
    // Without the full checks neither the LUTRAM nor the DSP check runs,
    // and their skip settings are not read.
    const bool skip_lutram = full_checks ? cfg_is_on("fitcc_skip_postfit_lutram_check", false) : true;
    const bool skip_mac = full_checks ? cfg_is_on("fitcc_skip_postfit_mac_check", false) : true;
    const bool parallel_all = cfg_is_on("fitcc_parallize_allchecks", false);
    const bool parallel_mac = cfg_is_on("fitcc_parallize_mac_check", false);
    const bool mac_in_parallel = parallel_all || parallel_mac;

    msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_EXPERT::fitter_post_check()");
    msg_vdebug_impl(MSG_D_LEVEL_2, "TODO Stub: ...::check_rams_are_legal()");

    std::vector<KORVA_CHECK_TASK> tasks;
    if (!skip_mac) {
        if (mac_in_parallel)
            tasks.push_back(KORVA_CHECK_TASK{&korva_postfit_mac_check_passes, m_env, false});
        else
            korva_postfit_mac_check(m_env);
    }

    if (!skip_lutram) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Starting FITCC_CHECK_LUTRAM_LEGALITY_OP::check() during fitter post-check");
        FITCC_CHECK_LUTRAM_LEGALITY_OP op(m_env);
        INTERNAL_CHECK(op.check(),
                       "FITCC_CHECK_LUTRAM_LEGALITY_OP postfit operation failed, check debug messages for details",
                       "KORVA");
    }

    if (!tasks.empty()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA Parallel checks running\n");
        PUT_SPMD_JOB_VOID_PTR* job = PUT_SPMD_JOB_VOID_PTR::create_job(&korva_run_check, 4, false, nullptr, nullptr);
        for (KORVA_CHECK_TASK& task : tasks) job->add_work_item(&task);
        job->run_to_completion();
        delete job;
        for (const KORVA_CHECK_TASK& task : tasks)
            if (!task.ok) INTERNAL_FAIL("Post Fit Check of MAC failed", "KORVA");
        tasks.clear();
    }

    const CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    msg_vdebug_impl(MSG_D_LEVEL_2, "Last atom netlist %p", static_cast<const void*>(netlist));
    INTERNAL_CHECK(CUT_UTIL::check_duplicate_atom_names(netlist), "Duplicate atom names in the final netlist", "KORVA");
    INTERNAL_CHECK(CUT_UTIL::check_duplicate_oterm_names(netlist), "Duplicate output port names in the final netlist",
                   "KORVA");
    msg_vdebug_impl(MSG_D_LEVEL_2, "Final-fit check passed.");
}

void KORVA_EXPERT::fitter_post_operations(bool full_checks)
{
    dump_netlists("fitcc_dump_post_fit_netlist", "post_fit_netlist");
    if (cfg_is_on("trz_print_placement_echo_files", false)) dump_netlists("", "post_fit_netlist");
    // Without the full checks the IO rules report stands in for them; a
    // broken rule is not a fit that passed.
    if (!full_checks) INTERNAL_CHECK(CIO::report_io_rules(), "IO rules check failed", "KORVA");

    if (FITCC_LUT_RAM_UTILITY* lutram = FITCC_LUT_RAM_UTILITY::get_utility()) lutram->flush_reports();
    if (FITCC_IGNORED_ASSIGNMENTS_REPORT* ignored = FITCC_IGNORED_ASSIGNMENTS_REPORT::of(m_design)) ignored->flush(true);
    FITCC_VELL_RECOMPILE_UTILITY::generate_vell_recompile_reports(true, full_checks);
    YTK_YIC_RPT::flush_yic_report();
    if (HDB_NAMESPACE* ns = m_cmp->get_design_namespace()) ns->post_process_wildcard(false);
}

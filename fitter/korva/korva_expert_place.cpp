// The placement stage: the pre-processing that finishes the netlist left
// by register packing and the post-plan operations, then the host placer.
//
// place_pre_trz reads as the outline: each step answers whether the
// sequence goes on; a false answer ends it, and report_pre_trz closes the
// fitter preparation with the outcome either way.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "acf.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_util.h"
#include "dev_device.h"
#include "fdi_timing_model.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_incremental_utility.h"
#include "fitcc_location_checks.h"
#include "fitcc_vell_recompile.h"
#include "fitter_notice.h"
#include "fitter_profile_bins.h"
#include "fmain_env.h"
#include "fsac_netlist_ops.h"
#include "fsac_ram_ops.h"
#include "fsac_utilities.h"
#include "gen_sys.h"
#include "h/korva_bbic.h"
#include "h/korva_delay_chain_op.h"
#include "h/korva_expert.h"
#include "h/korva_mac_merge_op.h"
#include "h/korva_mac_sign_extension.h"
#include "h/korva_msgs.h"
#include "h/korva_pll_delay_chains_op.h"
#include "h/korva_prefit_netlist_check_op.h"
#include "h/korva_retimer.h"
#include "h/korva_util.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "hssi_tx_deskew.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "pcc_periph_flow.h"
#include "tst.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;

// 48, 50 and 15 are tested together: 50 is 48 with the bit of value 2 set.
bool is_gorsel_or_vintrel(int family) { return (family & ~2) == DEV_FAMILY_GORSEL || family == DEV_FAMILY_VINTREL; }

// The timing-model set whose loaded model placement loads in the background.
constexpr int PLACE_TIMING_MODEL_SET = 1;
// Passed as the timing_models argument when the KF transmitter deskew asks for its timing utility.
constexpr int TIMING_MODELS_FOR_DESKEW = 6;
constexpr int LUTROM_FIXUP_ALGORITHM = 9;

const char* const REGTEST_SECTION = "General Section";
// The key carries a request in and a result out. When it reads "ON" in regtest mode,
// report_pre_trz overwrites it with "SUCCESS" or "FAILED"; with another value it is left alone.
const char* const REGTEST_PREP_KEY = "YFIT_PREP_STATUS";

// Selects the inputs that lutrom_fixup_after_watm disconnects. The enables are not among them, so
// the fixup leaves the two ports tested by lutrom_cell_is_handled connected as they were.
bool is_lutrom_data_port(const CDB_ATOM_ITERM* in)
{
    return in->is_used_as(DB_IPORT_PORTADATAIN) || in->is_used_as(DB_IPORT_PORTAADDR) ||
           in->is_used_as(DB_IPORT_PORTBADDR);
}

// A fitter-created ROM-mode LUTRAM whose write enable is driven is fixed
// only when its read enable is held low without a driver.
bool lutrom_cell_is_handled(const CDB_ATOM_NODE* atom)
{
    // A write enable that is absent, unconnected or without a source accepts the cell at once, and
    // the read enable is not looked at. With a driven write enable, a missing read enable gives
    // false and the cell stays untouched.
    const CDB_ATOM_ITERM* we = atom->get_input_term_by_type(DB_IPORT_PORTAWE);
    if (we == nullptr || !we->is_connected() || !we->has_source()) return true;
    const CDB_ATOM_ITERM* re = atom->get_input_term_by_type(DB_IPORT_PORTBRE);
    return re != nullptr && re->is_connected() && !re->has_source() && re->is_logical_gnd();
}

std::string short_name(const CDB_ATOM_NODE* atom)
{
    // An atom without an instance name yields an empty string, so the result can go straight into
    // a message.
    const HDB_INSTANCE_NAME* name = atom->get_instance_name();
    return name ? name->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}
} // namespace

void korva_notice_implement_ff_modes(const char* file, int line)
{
    // The flag is static, so it outlives the call and is shared by everyone who calls this
    // function. File and line come in as parameters so that the notice carries the caller's
    // position, not this one.
    static bool printed = false;
    FITTER_NOTICE::print_once(printed, file, line, KORVA_NOTICE_OWNER, KORVA_NOTICE_CASE,
                              "Implement FF modes, maybe");
}

// ---- the stage -------------------------------------------------------------------------------

bool KORVA_EXPERT::place()
{
    // When no partition needs fitting the stage succeeds here, before any preparation.
    // report_pre_trz does not run on this path, and neither does port translation.
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) return true;

    const DEV_TIMING_MODEL_ENUM model = DMGR_UTILITY::get_loaded_timing_model_enum(PLACE_TIMING_MODEL_SET);
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* info = device ? device->get_basic_info() : nullptr;
    const DEV_DEVICE_ENUM device_enum = info ? info->get_device_enum() : DEV_DEVICE_INVALID;
    // Requested ahead of the pre-processing so that loading can overlap with it. Without a device
    // or its basic info the request goes out with DEV_DEVICE_INVALID. The model enum is the one
    // already loaded for the same set.
    FDI_TIMING_MODEL::get_timing_model_async(device_enum, PLACE_TIMING_MODEL_SET, model, false, false);

    // A failed preparation ends the stage before the placer runs, and with it the port translation
    // that follows placement on the other families.
    if (!place_pre_trz()) return false;
    const bool placed = run_trz(true, false, false, false, BSYN_FLOW_PLACE);
    // These families translated their ports before placement.
    if (is_gorsel_or_vintrel(m_env->get_base_family_code())) return placed;
    // The remaining families translate ports only on a successful placement, and the translation's
    // answer becomes the answer of the stage.
    if (!placed) return false;
    return perform_port_translation_wrapper();
}

// Runs the steps in a fixed order and carries one success flag through them. A failed step turns
// the later ones off but does not return early, because report_pre_trz has to run in both cases.
// The answer of report_pre_trz is the final one: it can turn a success into a failure.
bool KORVA_EXPERT::place_pre_trz()
{
    FITTER_USER_TAGGED_BIN bin("KORVA_EXPERT::place_pre_trz", "Prefit - Other", "Place Pre-Processing");
    m_env->report_fitter_status(60, FITCC_ENV::FITTER_PREPARATION);

    bool ok = PCC_PERIPH_FLOW::early_place_load();
    if (ok) {
        // The answer is not kept because this step returns true on every path.
        process_macs_after_regpacking();
        ok = process_delay_chains_after_regpacking();
        if (ok) ok = merge_macs();
        if (ok) ok = check_netlist_legality();
        if (ok) ok = prepare_yic();
        if (ok) ok = process_rams();
        if (ok) ok = debug_dump_info_and_maybe_stop_after_prefit();
        if (ok) ok = CUT_UTIL::validate_location_assignments(m_env->get_chip_db_entry());
    }

    // Early port translation on the families that translate before
    // placement, then the IOPLL check.
    bool r = false;
    // Both chains rely on short-circuit evaluation: when ok is already false, neither the
    // translation nor the IOPLL check is called. On the early families a failed translation also
    // skips the IOPLL check.
    if (is_gorsel_or_vintrel(m_env->get_base_family_code()))
        r = ok && perform_port_translation_wrapper() && process_pelk_iopll_es_fix_legality();
    else
        r = ok && process_pelk_iopll_es_fix_legality();

    bool result = r;
    // Off by default. The depopulation needs two settings: this one on and skip_early_depop turned
    // off, since that one defaults to on.
    if (cfg_is_on("early_retiming_in_place_pre_trz", false)) {
        if (result) result = KORVA_RETIMER::run_prefit_early_retiming_flow(m_env);
        if (!cfg_is_on("skip_early_depop", true) && result)
            result = KORVA_RETIMER::depopulate_netlist_for_retiming_flow(m_env->get_cmp(), m_env);
    }
    // Resynthesis comes first, so the LUTROM fixup walks the netlist that resynthesis leaves
    // behind.
    if (result) result = run_resynthesis();
    if (result) result = lutrom_fixup_after_watm();

    return report_pre_trz(result);
}

// ---- the steps -------------------------------------------------------------------------------

bool KORVA_EXPERT::process_macs_after_regpacking()
{
    // The extra effort step is optional and its outcome does not affect the flow: with no utility,
    // or with the mode off, nothing happens and the answer is still true.
    FITCC_PDC_UTILITY* pdc = FMAIN_ENV::get_fmain_pdc_utility();
    if (pdc != nullptr && pdc->extra_effort_pdc_is_on()) pdc->run_extra_effort_step();
    return true;
}

bool KORVA_EXPERT::process_delay_chains_after_regpacking()
{
    KORVA_DELAY_CHAIN_OP op(m_env);
    FITTER_PROFILE_BIN(bin, "Process delay chains (2)");

    // The settings are read before they are validated, first each chain by itself, then against
    // the others. Each step runs only if the one before it succeeded, and one op object serves all
    // three.
    bool r = op.work(KORVA_DELAY_CHAIN_OP::DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES);
    if (r) r = op.work(KORVA_DELAY_CHAIN_OP::DC_STEP_VALIDATE_CHAIN_TO_ITSELF);
    if (r) r = op.work(KORVA_DELAY_CHAIN_OP::DC_STEP_VALIDATE_CHAIN_TO_OTHERS);

    if (cfg_is_on("fitcc_pll_delay_chain_opt_post_fpp", true)) {
        KORVA_PLL_DELAY_CHAINS_OP pll(m_env);
        if (r) r = pll.work(FITCC_PLL_DELAY_CHAINS_OP::PLL_OPTIMIZATION_MODE_DEFAULT);
    }

    // Deskew does not feed r: a failed init just skips the work, and the function still returns
    // the outcome of the delay chain steps. This block does not test r either, so it also runs
    // after a failed chain step.
    if (m_env->tdc_is_on()) {
        // Static, so the setting is read the first time control gets here and then holds for the
        // rest of the process.
        static const bool kf_deskew_on = cfg_is_on("korva_enable_hssi_kf_tx_deskew_op_post_fpp", true);
        const int family = m_env->get_base_family_code();
        if (family == DEV_FAMILY_SELVANECREST) {
            // No transmitter deskew on this family.
        } else if (family == DEV_FAMILY_GORSEL) {
            HSSI_KD_TX_DESKEW_OP deskew(m_env->get_chip_db_entry(), m_env->get_atom_netlist());
            if (deskew.init()) deskew.work();
        } else if (kf_deskew_on) {
            HSSI_KF_TX_DESKEW_OP deskew(m_env->get_atom_netlist());
            if (deskew.init()) {
                // Called for its side effect, as the returned utility is not used here. It must
                // come before work so that the timing utility exists by then; the GORSEL branch
                // makes no such request.
                m_env->get_tdc_utility_or_create_if_necessary(0, 2, TIMING_MODELS_FOR_DESKEW, false, false, false,
                                                              false, nullptr, false, false);
                deskew.work();
            }
        }
    }
    return r;
}

// Merges MAC blocks, then adjusts their sign extension, then checks their locations. The two ways
// to turn merging off differ: the user option DISABLE_DSP_BLOCK_MERGE also drops the location
// check, while the fitcc_mac_merge_skip setting keeps it. Sign extension runs in both cases.
bool KORVA_EXPERT::merge_macs()
{
    HDB_NAMESPACE* ns = m_cmp->get_design_namespace();
    const BOOL_OPTION* no_merge = BOOL_OPTION::get_single_option(ns, DISABLE_DSP_BLOCK_MERGE, true);
    bool skip_location_check = false;
    if (no_merge != nullptr && no_merge->get_bool_value()) {
        skip_location_check = true;
    } else if (!cfg_is_on("fitcc_mac_merge_skip", false)) {
        bool merged = false;
        {
            // The inner scope ends the profile bin and destroys the op before the result is
            // tested, so the time of the later steps is not booked under the merge.
            FITTER_PROFILE_BIN(bin, "MAC Merge Op");
            KORVA_MAC_MERGE_OP op(m_env, false);
            merged = op.work();
        }
        if (!merged) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "skipping FSAC_MAC_LOCATION_CHECK('last')");
            return false;
        }
    }

    bool r = true;
    if (!cfg_is_on("fsac_mac_width_adjust_skip", false)) {
        FITTER_PROFILE_BIN(bin, "MAC Sign Extension");
        KORVA_MAC_SIGN_EXTENSION extension(m_env);
        r = extension.work();
    }
    // Two cases share this exit. A failed extension returns false; a location check that is
    // skipped because of the user option returns true, as r still holds the extension's success.
    if (!r || skip_location_check) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "skipping FSAC_MAC_LOCATION_CHECK('last')");
        return r;
    }
    if (cfg_is_on("fitcc_mac_location_check_skip", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "skipping FSAC_MAC_LOCATION_CHECK('last')");
        return true;
    }
    FITTER_PROFILE_BIN(bin, "MAC Loc Check");
    FITCC_MAC_LOCATION_CHECK check(m_env, "last");
    r = check.work(true);
    if (!r) msg_vdebug_impl(MSG_D_LEVEL_2, "FITCC_MAC_LOCATION_CHECK('last') failed");
    return r;
}

bool KORVA_EXPERT::check_netlist_legality()
{
    // Tested before the setting, so an active black box skips the check even when the check has
    // been enabled. Both skips count as success.
    if (KORVA_BBIC::any_partitions_blackboxed()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skipped KF prefit netlist check because BBIC is active");
        return true;
    }
    if (!cfg_is_on("enable_kf_prefit_netlist_check", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "Skipped KF prefit netlist check!! Enable it using ini enable_kf_prefit_netlist_check=on");
        return true;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Starting KORVA_PREFIT_NETLIST_CHECK_OP::work at end of pre-fitter");
    FITTER_PROFILE_BIN(bin, "Check Netlist Legality");
    KORVA_PREFIT_NETLIST_CHECK_OP check(m_env);
    const bool r = check.work();
    if (!r) msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA_PREFIT_NETLIST_CHECK_OP operation failed");
    return r;
}

bool KORVA_EXPERT::prepare_yic()
{
    FITCC_INCREMENTAL_UTILITY* reuse = m_env->get_netlist_reuse_utility();
    // Without a reuse utility there is no file to create, which counts as success.
    if (reuse == nullptr) return true;
    const bool r = reuse->create_postfit_rcf();
    msg_vdebug_impl(MSG_D_LEVEL_2, "prepare_yic %s", r ? "passed" : "failed");
    return r;
}

bool KORVA_EXPERT::process_rams()
{
    // Only the default depends on the family: off on GORSEL, on elsewhere. An explicit setting
    // decides on any family, but m_skip_trz still turns off both RAM operations.
    const bool ground_default = m_env->get_base_family_code() != DEV_FAMILY_GORSEL;
    if (cfg_is_on("fitcc_add_ground_address_lines_to_ram_op", ground_default) && !m_skip_trz) {
        FITTER_PROFILE_BIN(bin, "Add GND Addr lines to RAM");
        FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP op(m_env);
        if (!op.work()) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "FSAC_ADD_GROUND_ADDRESS_LINES_TO_RAM_OP operation failed");
            return false;
        }
    }
    if (!cfg_is_on("fitcc_disable_data_demux", false) && !m_skip_trz) {
        FITTER_PROFILE_BIN(bin, "DUP Ram signals");
        FSAC_RAM_DUP_DATA_OP op(m_env);
        // Reached only if the ground address step succeeded or was skipped, so data duplication
        // does not run on a netlist that step failed on.
        return op.work();
    }
    return true;
}

bool KORVA_EXPERT::debug_dump_info_and_maybe_stop_after_prefit()
{
    msg_vdebug_impl(MSG_D_LEVEL_2, "Counting number of lcells after fitter pre-processing...");
    INTERNAL_CHECK(m_design != nullptr, "design!=0", "KORVA");
    int lcells = 0;
    // The highest id is included in the walk, and ids without an atom come back as null and are
    // passed over. The counter is 64 bits wide so that the loop ends even for a highest id of
    // 4294967295; a 32-bit counter would wrap to 0 and never exceed it.
    const uint64_t max_id = m_design->get_max_atom_id(false);
    for (uint64_t id = 0; id <= max_id; ++id) {
        const CDB_ATOM_NODE* atom = m_design->get_cdb_atom_node(static_cast<uint32_t>(id));
        if (atom != nullptr && atom->is_lcell_comb()) ++lcells;
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "num_lcells_after_prefit= %i", lcells);
    msg_vdebug_impl(MSG_D_LEVEL_2, "num_lcell_combs_after_prefit= %i", lcells);

    bool result = true;
    if (cfg_is_on("debug_stop_after_prefit", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "****** Stopping after prefit as per INI config *******");
        // Stopping is expressed as a failed step: place_pre_trz skips the remaining steps,
        // report_pre_trz records a failure, and the placer is not started.
        result = false;
    }
    MEM_MANAGER::check_memory_guards();
    return result;
}

// Called on all families, but checks only the two VINTREL ones and answers true on the others. A
// missing option, an option that is off, or a missing netlist also passes.
bool KORVA_EXPERT::process_pelk_iopll_es_fix_legality()
{
    const int family = m_env->get_base_family_code();
    if (family != DEV_FAMILY_VINTREL && family != DEV_FAMILY_VINTREL_II) return true;
    DEV_PART_MANAGER part_manager;
    (void)part_manager;

    const BOOL_OPTION* check_on =
        BOOL_OPTION::get_single_option(m_cmp->get_design_namespace(), ENABLE_IOPLL_LEGALITY_CHECK, true);
    if (check_on == nullptr || !check_on->get_value()) return true;

    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    if (netlist == nullptr) return true;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (static_cast<uint16_t>(atom->get_atom_type()) != CDB_ATOM_TYPE_IOPLL) continue;
        const CDB_ATOM_ITERM* refclk = atom->get_input_term_by_type(DB_IPORT_REFCLK);
        const CDB_ATOM_ITERM* fbclk = atom->get_input_term_by_type(DB_IPORT_FBCLK);
        // An IOPLL is accepted when both its reference clock and its feedback clock are connected.
        // If either terminal is absent or unconnected, only the allow_raw_iopll_wysiwyg setting
        // lets it through.
        if (refclk != nullptr && fbclk != nullptr && refclk->is_connected() && fbclk->is_connected()) continue;
        if (cfg_is_on("allow_raw_iopll_wysiwyg", false)) continue;
        // The first offending IOPLL ends the walk, so one run names one atom even if several are
        // illegal.
        msg_post(MSG_KORVA::E::KORVA_ILLEGAL_RAW_IOPLL(short_name(atom)), nullptr);
        return false;
    }
    return true;
}

bool KORVA_EXPERT::lutrom_fixup_after_watm()
{
    // Decided once per process, on the first call.
    static const bool run_lutrom_fixup = [this] {
        // Three conditions must hold: the family supports the resynthesis option, the option is
        // present and on, and the conversion setting has not been turned off. A family outside the
        // option's list leaves this false without looking the option up.
        bool resynthesis = false;
        const int family = m_cmp->get_device_family();
        if (acf_variable_includes_family(PHYSICAL_RESYNTHESIS, family)) {
            const BOOL_OPTION* o =
                BOOL_OPTION::get_single_option(m_cmp->get_design_namespace(), PHYSICAL_RESYNTHESIS, true);
            if (o != nullptr) resynthesis = o->get_bool_value();
        }
        return resynthesis && cfg_is_on("korva_perform_lutram_conversion_at_plan", true);
    }();
    if (!run_lutrom_fixup) return true;

    dump_netlists("dump_lutrom_fixup", "pre_lutrom_fixup_netlist");
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(
        m_env->create_atom_mod_utility_for_algorithm(LUTROM_FIXUP_ALGORITHM, nullptr));
    CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
    // Without a modification utility or a netlist nothing is edited, and the step still succeeds.
    if (amu != nullptr && netlist != nullptr) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_modifiable() || !atom->is_lutram()) continue;
            if (atom->get_string_hpath().find("FITTER_CREATED_MLAB_CELL") == std::string::npos) continue;
            if (!lutrom_cell_is_handled(atom)) continue;
            // The terminals are collected first and disconnected afterwards, so that the atom's
            // terminal list is not edited while it is being walked.
            std::vector<CDB_ATOM_ITERM*> to_disconnect;
            for (CDB_ATOM_ITERM* in : atom->iterms())
                if (is_lutrom_data_port(in) && in->is_connected()) to_disconnect.push_back(in);
            for (CDB_ATOM_ITERM* in : to_disconnect) amu->disconnect(in, false);
            // Reported once per atom, after its last disconnect, and only if something was
            // disconnected.
            if (!to_disconnect.empty()) m_env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
        }
    }
    dump_netlists("dump_lutrom_fixup", "post_lutrom_fixup_netlist");
    return true;
}

// Runs after success and after failure, so the constraints, the cached modification info and the
// cookie are written in both cases. The error count comes last because it can still overturn a
// success.
bool KORVA_EXPERT::report_pre_trz(bool ok)
{
    // Read once, up front, because the next statement replaces "ON" in the key. Reading it again
    // at the end would find "SUCCESS" and the later correction to "FAILED" would be lost.
    const bool regtest_key_on =
        tst_is_regtest_mode() && tst_get_value(REGTEST_SECTION, REGTEST_PREP_KEY) == "ON";
    if (regtest_key_on) tst_set_value(REGTEST_SECTION, REGTEST_PREP_KEY, ok ? "SUCCESS" : "FAILED");

    if (m_design != nullptr) m_design->write_user_location_constraints_to_db();
    m_env->get_atom_mod_drc()->write_cached_atom_mod_info(nullptr);
    if (HDB_NAMESPACE* ns = m_cmp->get_design_namespace()) ns->post_process_wildcard(false);

    // A cookie of 0 is logged when there is no design.
    const unsigned long long cookie = m_design != nullptr ? m_design->get_cookie() : 0;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Final fitcc prefit netlist cookie: %llu", cookie);
    gen_log_cookie("Atom Netlist (Post Pre-Fitter)", cookie);
    dump_netlists("fitcc_dump_post_fit_prep_netlist", "post_fit_prep");
    if (cfg_is_on("fitcc_dump_pre_fit_user_location_constraints", false) && m_design != nullptr) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Dumping pre-fit user location constraints...");
        m_design->dump_user_location_constraints("fitcc_pre_fit_user_location_constraints.echo");
    }

    m_env->report_fitter_status(100, FITCC_ENV::FITTER_PREPARATION);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Finished fitter preparation.");
    if (m_start_time != 0) {
        // Clamped so that a clock set back does not give a negative duration: a start of 1000 and
        // a current time of 990 yield 0, not -10.
        const int64_t elapsed = std::max<int64_t>(0, gen_get_current_time_seconds() - m_start_time);
        msg_post(MSG_KORVA::I::FITTER_PREPARATION_END(gen_format_elapsed_time(elapsed)), nullptr);
        // Zero means that no preparation is being timed. The reset keeps a second call from
        // posting the end message again for the same start.
        m_start_time = 0;
    }

    if (ok) {
        int errors = 0;
        msg_get_default_report()->get_message_count(MSG_POST_TYPE_ERROR, &errors);
        // Compared with the count taken at the start, so earlier errors do not fail this stage.
        // With 3 errors at the start, 3 now passes and 4 fails.
        if (errors > m_errors_at_start) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "BAD: error messages were issued but fitter flow control was not updated!");
            KORVA_HACK_NOTICE("TDB netlist builds catch read_sdc errors");
            // An error posted during the preparation fails the stage even
            // when the step that posted it answered true.
            ok = false;
            if (regtest_key_on) tst_set_value(REGTEST_SECTION, REGTEST_PREP_KEY, "FAILED");
        }
    }
    return ok;
}

// ---- methods of the expert's interface without a caller -----------------------------------------

bool KORVA_EXPERT::process_ale_placement_legality()
{
    if (cfg_is_on("fitcc_skip_prefit_ale_check", false)) return true;
    msg_vdebug_impl(MSG_D_LEVEL_2,
                    "Starting FITCC_CHECK_LCELL_LEGALITY_OP::check_netlist_lcells_prefit at end of pre-fitter");
    FITTER_PROFILE_BIN(bin, "Check ALE Legality");
    FITCC_CHECK_LCELL_LEGALITY_OP check(m_env);
    const bool r = check.check_netlist_lcells_prefit();
    if (!r) msg_vdebug_impl(MSG_D_LEVEL_2, "FITCC_CHECK_LCELL_LEGALITY_OP operation failed");
    return r;
}

// Places atoms on the device from their user constraints. Only a locked constraint from the user
// source that is exact in position is used; atoms with a looser constraint, or none, are skipped.
// Without a design or a device nothing is done.
void KORVA_EXPERT::write_back_fmain_locations_to_atoms()
{
    FITTER_PROFILE_BIN(bin, "Write FMain locations back to atoms");
    FITCC_DEVICE* device = m_env->get_device();
    if (m_design == nullptr || device == nullptr) return;
    const uint64_t max_id = m_design->get_max_atom_id(false);
    for (uint64_t id = 0; id <= max_id; ++id) {
        const uint32_t atom_id = static_cast<uint32_t>(id);
        if (m_design->get_cdb_atom_node(atom_id) == nullptr) continue;
        FMAIN_LOCATION_CONSTRAINT constraint;
        m_design->get_atom_location_constraint(atom_id, constraint);
        if (!constraint.has_locked_constraint()) continue;
        const FMAIN_LOCKED_CONSTRAINT* locked = constraint.get_locked_constraint(FMAIN_LOCATION_CONSTRAINT::SOURCE_USER);
        if (locked == nullptr || !locked->is_exact()) continue;
        device->place_atom_at_sub_location(locked->get_x(), locked->get_y(), locked->get_sub_location(), atom_id);
    }
}

bool KORVA_EXPERT::do_global_asgn_op(FITCC_ENV* env)
{
    FSAC_GLOBAL_ASGN_OP op(env);
    const bool r = op.work();
    if (!r) msg_vdebug_impl(MSG_D_LEVEL_2, "Failed FSAC_GLOBAL_ASGN_OP");
    return r;
}

// Makes sure that a timing utility exists, creating it if necessary. The return value is true
// whenever the function returns, so it tells the caller nothing about a missing utility; that case
// is left to INTERNAL_CHECK.
bool KORVA_EXPERT::create_timing_netlist(int request_type, int invoke_mode, int timing_models, bool b1, bool b2,
                                         bool b3, bool b4)
{
    FITTER_PROFILE_BIN_CAT(bin, "KORVA_EXPERT::create_timing_netlist", "TDC");
    msg_vdebug_impl(MSG_D_LEVEL_2, "Creating timing netlist");
    FITCC_TDC_UTILITY* tdc = m_env->get_tdc_utility_or_create_if_necessary(request_type, invoke_mode, timing_models,
                                                                           b1, b2, b3, b4, nullptr, false, false);
    INTERNAL_CHECK(tdc != nullptr, "tdc_utility", "KORVA");
    return true;
}

// Registers no listener and changes no state of the object; it only passes on a notice with this
// position. The notice shares its print flag with the other callers of the helper.
void KORVA_EXPERT::set_location_listener() { korva_notice_implement_ff_modes(__FILE__, __LINE__); }

void KORVA_EXPERT::clear_location_listener() { KORVA_HACK_NOTICE("Implement FF modes, maybe"); }

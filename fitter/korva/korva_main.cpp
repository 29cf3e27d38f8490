// The flow functions the host calls: start-up, which creates the fitter
// environment, installs the fitter utilities into the host and creates the
// flow expert; shutdown, which takes it all down again in a fixed order;
// the few functions with bodies of their own; and the thin entry points,
// each forwarding to one method of the flow expert.
//
// Start here: korva_initialize_fitter and korva_shutdown_fitter read as the
// lists of their steps. The library keeps only the environment and the two
// utilities it must delete itself; the host's registry holds the rest.
#include "h/korva_main.h"

#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "fdi_timing_model.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitter_profile_bins.h"
#include "fmain_env.h"
#include "fsac_programmable_clock_skew_op.h"
#include "fsac_utilities.h"
#include "h/korva_clkgate_fanout_rewirer.h"
#include "h/korva_expert.h"
#include "h/korva_periphery_placement_util.h"
#include "h/korva_ram_enable_conversion.h"
#include "h/korva_register_packer.h"
#include "h/korva_util.h"
#include "lblk_lab.h"
#include "lmacro_manager.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "trz_facade.h"

namespace {

MEM_INITIALIZER s_mem_initializer("KORVA");

// Null means that no fitter session is open. korva_initialize_fitter fills it, and
// korva_shutdown_fitter deletes it as the final step, because the flow expert and several
// utilities are built with this same pointer.
FITCC_ENV* s_env = nullptr;
// Only create_fitter_utilities fills this pointer and s_rp_iface, so both stay null when the drux
// flow is chosen. Code that uses either must test it first.
FITCC_PERIPHERY_FLOW* s_periph_flow = nullptr;
FSAC_FF_REGISTER_PACKER_OP_INTERFACE* s_rp_iface = nullptr;

// Host codes of start-up.
constexpr int k_trait_pre_fitter_support = DEV_FAMILY_TRAIT_PRE_FITTER_SUPPORT; // 153
constexpr int k_lutram_mode_full_dout_regpack = 0;
constexpr int k_lutram_mode_default = 6;
constexpr int k_timing_model_kind = 1;
constexpr int k_clock_skew_after_constraints = 5;
constexpr int k_tepi_check_register_rich_core = 1;

// The utilities the host calls back during its own stages, in the order
// the host expects them to appear.
void create_fitter_utilities(CMP_FACADE* cmp)
{
    FITTER_PROFILE_BIN_CAT(bin, "KORVA_EXPERT::Create fitter utilities", "Prefit - Other");
    // The environment must already exist here. korva_initialize_fitter assigns s_env before it
    // calls this function, and the last step below uses s_env directly.
    FITCC_ENV* env = FITCC_ENV::get_env();
    INTERNAL_CHECK(env != nullptr, "FITCC_ENV::get_env() != NULL", "KORVA");
    INTERNAL_CHECK(env->get_cmp() != nullptr, "FITCC_ENV::get_env()->get_cmp() != NULL", "KORVA");
    const DEV_FAMILY_ENUM family = env->get_cmp()->get_device_family();

    FMAIN_ENV::set_cmp_facade(cmp);
    fsac_bin_set_env(env);
    // Objects placed in the slots from here on are taken down by hand in korva_shutdown_fitter. A
    // utility added here needs a matching step there, ahead of the check for objects that are
    // still allocated.
    env->set_atom_dup_util(new FSAC_ATOM_DUP_UTILITY);
    env->set_lut_ram_conversion_util(new FSAC_LUT_RAM_CONVERSION_UTIL(env));
    FMAIN_ENV::set_delay_chain_util(new FSAC_DELAY_CHAIN_UTIL_BODY(family));
    // The pointer is kept in s_rp_iface because shutdown deletes the object through it; the other
    // slots are emptied through their getters.
    s_rp_iface = new KORVA_REGISTER_PACKER_OP_INTERFACE;
    FSAC_FF_REGISTER_PACKER_OP::set_op_interface(s_rp_iface);
    FMAIN_ENV::set_trz20k_facade(new TRZ_FACADE);
    FMAIN_ENV::set_fmain_ram_packer(new FSAC_RAM_PACKING_CHECK_BODY(env));
    FMAIN_ENV::set_fmain_ram_merger(new FSAC_KF_MERGE_RAM_OP_BODY(env, true));
    FMAIN_ENV::set_fmain_clkbuf_fix_atom_netlist(new FSAC_CLKBUF_FIX_ATOM_NETLIST(env));
    FMAIN_ENV::set_fmain_clkgate_fanout_rewirer(new KORVA_CLKGATE_FANOUT_REWIRER(env));
    FMAIN_ENV::set_fmain_gnd_lcell_manager(new FSAC_GND_LCELL_MANAGER(env));
    FMAIN_ENV::set_fmain_device_migration_constraints_util(new FSAC_DEVICE_MIGRATION_CONSTRAINTS_BODY(env));
    // The setting is off unless configured, which gives mode 6; switching it on gives mode 0. The
    // mode is chosen once, when the utility is created.
    FITCC_LUT_RAM_UTILITY::create_utility(cfg_is_on("fitter_enable_full_opportunistic_dout_regpack_for_lutram", false)
                                              ? k_lutram_mode_full_dout_regpack
                                              : k_lutram_mode_default);
    KORVA_RAM_ENABLE_CONVERSION_UTIL::create_utility();
    FMAIN_ENV::set_fmain_pdc_utility(new FITCC_PDC_UTILITY);
    s_periph_flow = new KORVA_PERIPHERY_PLACEMENT_UTIL;
    // Hints already attached to the environment are kept; replacing them would lose the pointer to
    // the old object. Shutdown releases them through the environment and not with a delete of its
    // own.
    if (!s_env->get_register_packing_hints_for_trz())
        s_env->set_register_packing_hints_for_trz(new FITCC_REGISTER_PACKING_HINTS_FOR_TRZ);
}

// On the register-rich core the registers that feed a carry chain's carry
// input must sit on pipeline-register sites.
void force_carry_chain_registers_to_tepi()
{
    int forced = 0;
    CDB_ATOM_NETLIST* netlist = s_env->get_atom_netlist();
    // Without a netlist the walk is skipped, and the message below still reports 0 registers.
    if (netlist) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (!atom->is_lcell_comb()) continue;
            const CDB_ATOM_ITERM* carry_in = atom->get_input_term_by_type(DB_IPORT_CIN, 0);
            // A missing carry input, source or source node leaves reg null, so the cell is skipped
            // further down. Inside a chain the carry input comes from another combinational cell,
            // which fails the is_ff test, so only a chain start fed straight from a register is
            // changed.
            const CDB_ATOM_OTERM* source = carry_in ? carry_in->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
            CDB_ATOM_NODE* reg = source ? source->get_my_node() : nullptr;
            // Registers that are already marked are neither changed nor counted, so the total
            // covers only what this call changed.
            if (!reg || !reg->is_ff() || CUT_ATOM_UTIL::is_tepi_marked_reg(reg)) continue;
            reg->set_mode(DEV_PHYS_IMPL_TEPI);
            // The mode was changed on the atom itself, so the environment has to be told which
            // register is affected.
            s_env->indicate_that_atom_netlist_is_modified(reg->get_id(), false, false);
            ++forced;
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Forced %d carry chain registers to TEPI mode", forced);
}

// The host loads the timing model in the background; nothing waits for it.
void start_timing_model_load()
{
    // This runs before the device test, so the default model is preloaded even when there is no
    // current device.
    FDI_TIMING_MODEL::preload_persistant_default_timing_model();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (!device) return; // no device to name: nothing to load for
    // The same kind selects both the model to load and the loaded-model enum, so the two arguments
    // must change together. The call's result is not looked at here.
    FDI_TIMING_MODEL::get_timing_model_async(device->get_basic_info()->get_device_enum(), k_timing_model_kind,
                                             DMGR_UTILITY::get_loaded_timing_model_enum(k_timing_model_kind), false,
                                             false);
}

// Empties one registry slot: fetch, delete, then store null so that the host keeps no stale
// pointer. An empty slot is left alone and its setter is not called. T is deduced from both
// functions, so a getter and setter of different types do not compile.
template <class T> void delete_slot(T* (*get)(), void (*set)(T*))
{
    if (T* object = get()) {
        delete object;
        set(nullptr);
    }
}

} // namespace

void korva_print_memory_usage()
{
    // With debug_msg off, which is the default, the function leaves before it queries the memory
    // counters.
    if (!cfg_is_on("debug_msg", false)) return;
    // The divisor is a decimal billion, so a reading of 2500000000 prints as 2.50. The message
    // names initialize_fitter, so its wording fits only a call made at the end of start-up.
    const float peak = static_cast<float>(mem_info_get_process_peak_virtual_used()) / 1000000000.0f;
    const float current = static_cast<float>(mem_info_get_process_current_virtual_used()) / 1000000000.0f;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Memory usage after initialize_fitter: peak %.2f gb, current %.2f gb", peak,
                    current);
}

// ---- start-up and shutdown ------------------------------------------------------------------

bool korva_initialize_fitter(CMP_FACADE* cmp)
{
    FITTER_PROFILE_BIN(bin, "korva_initialize_fitter");
    // One session at a time: a second start-up fails here until shutdown has cleared s_env. That
    // includes a start-up that returned false, since s_env is assigned before the first early
    // return.
    INTERNAL_CHECK(s_env == nullptr, "s_env == NULL", "KORVA");
    INTERNAL_CHECK(!KORVA_EXPERT::exists(), "!KORVA_EXPERT::exists()", "KORVA");

    // Read before anything is built. Taken later, the starting count would already include errors
    // posted while the environment and utilities were being created.
    const int32_t errors_at_start = KORVA_EXPERT::get_num_errors_posted();
    s_env = new FITCC_ENV(cmp, 0, fsac_device_factory_fn);

    // The family code comes from the environment, so the environment has to be built before
    // support can be tested. On this exit neither the utilities nor the expert have been created.
    if (!DEV_FAMILY_MANAGER::test_trait_of(s_env->get_base_family_code(), k_trait_pre_fitter_support)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Device family does not have pre fitter fpp support");
        return false;
    }

    // Being static, the setting is read at the first start-up that gets this far. Later start-ups
    // in the same process reuse that answer, even if the configuration has changed.
    static const bool use_drux_flow = cfg_is_on("use_drux_flow", false);
    if (use_drux_flow) {
        // The scripted flow runs its own stages and installs what it needs.
        KORVA_HACK_NOTICE("hack for the drux flow");
    } else {
        create_fitter_utilities(cmp);
    }

    KORVA_EXPERT::create(cmp, s_env)->set_errors_at_start(errors_at_start);
    INTERNAL_CHECK(KORVA_EXPERT::exists(), "KORVA_EXPERT::exists()", "KORVA");

    if (LBLK_LAB::is_supported()) LBLK_LAB::initialize();

    if (cfg_is_on("enable_user_macros", true)) {
        // Registers are forced before the macro manager receives the netlist, so it starts from
        // the updated modes.
        if (CUT_DEV_TEPI_UTIL::is_tepi_device(cmp, k_tepi_check_register_rich_core))
            force_carry_chain_registers_to_tepi();
        // A failure here leaves the environment, utilities and expert in place, and the timing
        // model load is never started.
        if (!LMACRO::MANAGER::get()->initialize(s_env->get_atom_netlist())) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "LMACRO::MANAGER::initialize() failed to load user macros.");
            return false;
        }
    }

    start_timing_model_load();
    korva_print_memory_usage();
    return true;
}

// Takes things down in order of dependence: first the expert, then the utilities built on the
// environment, and the environment last. Pointers that an early exit or the drux flow may have
// left null are tested before they are deleted.
void korva_shutdown_fitter()
{
    KORVA_EXPERT::destroy();
    // The retimer's library goes with the other run-time library.
    korva_unload_rtm_library();
    msg_vdebug_impl(MSG_D_LEVEL_2, "Deleting all memory required to exist until the end of the fitter...");

    // This slot cannot go through delete_slot: the facade has to be unloaded before it is deleted,
    // and the slot is emptied by its own clear function.
    if (TRZ_FACADE* facade = FMAIN_ENV::get_trz_facade()) {
        facade->unload();
        delete facade;
        FMAIN_ENV::clear_trz_facade();
    }

    if (s_periph_flow) {
        delete s_periph_flow;
        s_periph_flow = nullptr;
    }

    delete_slot(&FMAIN_ENV::get_fmain_ram_packer, &FMAIN_ENV::set_fmain_ram_packer);
    delete_slot(&FMAIN_ENV::get_fmain_ram_merger, &FMAIN_ENV::set_fmain_ram_merger);
    delete_slot(&FMAIN_ENV::get_fmain_clkbuf_fix_atom_netlist, &FMAIN_ENV::set_fmain_clkbuf_fix_atom_netlist);
    delete_slot(&FMAIN_ENV::get_fmain_clkgate_fanout_rewirer, &FMAIN_ENV::set_fmain_clkgate_fanout_rewirer);
    delete_slot(&FMAIN_ENV::get_fmain_gnd_lcell_manager, &FMAIN_ENV::set_fmain_gnd_lcell_manager);
    delete_slot(&FMAIN_ENV::get_fmain_device_migration_constraints_util,
                &FMAIN_ENV::set_fmain_device_migration_constraints_util);

    // The utility's class destroys the object, but FMAIN_ENV holds a separate pointer that must be
    // reset as well. The RAM enable conversion further down follows the same two steps.
    if (FITCC_LUT_RAM_UTILITY::get_utility()) {
        FITCC_LUT_RAM_UTILITY::destroy_utility();
        FMAIN_ENV::set_lut_ram_utility(nullptr);
    }

    delete_slot(&FMAIN_ENV::get_fmain_pdc_utility, &FMAIN_ENV::set_fmain_pdc_utility);

    // The host clears the environment's slots as these two go.
    if (s_env) {
        // The duplication utility is given up through release(), while the conversion utility is
        // deleted directly. Both must go while s_env still exists, because they are reached
        // through it.
        if (FITCC_ATOM_DUP_UTILITY* dup = s_env->get_atom_dup_util()) dup->release();
        if (FSAC_LUT_RAM_CONVERSION_UTIL* conversion = s_env->get_lut_ram_conversion_util()) delete conversion;
    }

    if (FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility()) {
        FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
        FMAIN_ENV::set_ram_enable_conversion_util(nullptr);
    }

    delete_slot(&FMAIN_ENV::get_delay_chain_util, &FMAIN_ENV::set_delay_chain_util);

    if (s_env) s_env->set_fitcc_device_factory_fn(nullptr);

    if (s_rp_iface) {
        delete s_rp_iface;
        s_rp_iface = nullptr;
        FSAC_FF_REGISTER_PACKER_OP::set_op_interface(nullptr);
    }

    fsac_bin_set_env(nullptr);
    FMAIN_ENV::set_cmp_facade(nullptr);

    if (s_env) {
        KORVA_HACK_NOTICE("Remove regpacking hints for TRZ");
        if (s_env->get_register_packing_hints_for_trz()) s_env->free_register_packing_hints_for_trz();
    }

    // Every slot has to be empty by now. This comes before the environment is deleted, so a
    // forgotten utility is reported while the environment it was built with is still there.
    INTERNAL_CHECK(!FMAIN_ENV::has_allocated_interface_objects(), "!FMAIN_ENV::has_allocated_interface_objects()",
                   "KORVA");

    if (s_env) {
        delete s_env;
        s_env = nullptr;
    }
}

// ---- functions with bodies of their own ---------------------------------------------------

bool korva_load_user_constraints(bool run_clock_skew)
{
    INTERNAL_CHECK(s_env != nullptr, "s_env != NULL", "KORVA");
    INTERNAL_CHECK(KORVA_EXPERT::exists(), "KORVA_EXPERT::exists()", "KORVA");
    FITCC_DESIGN* design = s_env->get_design();
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");

    bool result = false;
    // The && chain stops at the first failure: atom information loads only after the old locations
    // are cleared, and legality is checked only after both succeed. Otherwise result stays false.
    if (design->clear_existing_location_constraints() &&
        design->load_atom_information_which_requires_basic_information_load())
        result = KORVA_EXPERT::get()->check_constraint_legality();

    // Clock skew runs even when loading or the legality check failed, and it does not alter the
    // returned result.
    if (run_clock_skew) {
        FSAC_PROGRAMMABLE_CLOCK_SKEW_OP clock_skew(s_env);
        clock_skew.work(k_clock_skew_after_constraints);
    }
    return result;
}

bool korva_clear_and_reload_perimark_constraints()
{
    INTERNAL_CHECK(s_env != nullptr, "s_env != NULL", "KORVA");
    INTERNAL_CHECK(KORVA_EXPERT::exists(), "KORVA_EXPERT::exists()", "KORVA");
    return s_env->clear_and_reload_perimark_constraints();
}

void korva_check_and_report(bool enabled, bool full_checks)
{
    // Pending periphery changes are flushed before the expert runs its checks and reports. The
    // pointer is null under the drux flow.
    if (s_periph_flow) s_periph_flow->flush_atom_mod_report();
    KORVA_EXPERT::get()->check_and_report(enabled, full_checks);
}

// This goes straight to the register packer and bypasses the expert. It uses the class member
// FITCC_ENV::s_env, not the s_env of this file.
bool korva_pack_registers() { return KORVA_REGISTER_PACKER::do_packing(FITCC_ENV::s_env); }

// ---- thin entry points ----------------------------------------------------------------------

bool korva_process_design_without_device() { return KORVA_EXPERT::get()->process_design_without_device(); }
// The forwarders use the expert without testing for it, so they may be called only after
// korva_initialize_fitter has succeeded and before korva_shutdown_fitter.
bool korva_run_u2b2_prefit() { return KORVA_EXPERT::get()->run_u2b2_prefit(); }
bool korva_write_out_tdb_netlist(bool tdb_flag, bool force_write)
{
    return KORVA_EXPERT::get()->write_out_tdb_netlist(tdb_flag, force_write);
}
bool korva_cio_translate_current_strengths() { return KORVA_EXPERT::get()->translate_current_strengths(); }
bool korva_perform_port_translation() { return KORVA_EXPERT::get()->perform_port_translation_wrapper(); }
bool korva_place() { return KORVA_EXPERT::get()->place(); }
bool korva_post_place_operation() { return KORVA_EXPERT::get()->post_place_operation(); }
bool korva_bsyn(const char* unit_name) { return KORVA_EXPERT::get()->bsyn_unit(unit_name); }
bool korva_bsyn_post_route_fixup_iter(bool a, bool b, bool& out_a, bool& out_b)
{
    // out_a and out_b are passed on by reference, so the expert writes straight into the caller's
    // variables.
    return KORVA_EXPERT::get()->bsyn_post_route_fixup_iter(a, b, out_a, out_b);
}
bool korva_global_route() { return KORVA_EXPERT::get()->global_route(); }
bool korva_route() { return KORVA_EXPERT::get()->route(); }
bool korva_retime() { return KORVA_EXPERT::get()->retime(); }
bool korva_leapfold() { return KORVA_EXPERT::get()->leapfold(); }
bool korva_finalize() { return KORVA_EXPERT::get()->finalize(); }
bool korva_perform_user_logic_duplication() { return KORVA_EXPERT::get()->perform_user_logic_duplication(); }
bool korva_perform_p2c() { return KORVA_EXPERT::get()->perform_p2c(); }
bool korva_convert_lutram() { return KORVA_EXPERT::get()->perform_lutram_conversion(); }

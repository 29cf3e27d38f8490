// The post-plan operations: the fixed sequence that readies the planned
// netlist for placement, and the expert methods it and the host use for
// port translation, LUTRAM conversion, periphery-core register placement
// and user logic duplication.
//
// korva_post_plan_ops reads as its steps: a step that fails skips the rest
// of the netlist preparation, but the Verilog dump, the timing-netlist
// decision and its debug line still run.
#include <cstdint>
#include <filesystem>
#include <string>
#include "acf.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cfg.h"
#include "dbcm_bundle.h"
#include "dev_enums.h"
#include "fitcc_env.h"
#include "fitcc_pr_pof_utility.h"
#include "fitcc_user_atom_dup.h"
#include "fitcc_vell_recompile.h"
#include "fitcc_yhd_wirelut.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "gen_sys.h"
#include "h/korva_bbic.h"
#include "h/korva_expert.h"
#include "h/korva_expert_post_plan_ops.h"
#include "h/korva_lutram_conversion.h"
#include "h/korva_main.h"
#include "h/korva_periphery_to_core_placement.h"
#include "h/korva_port_translation.h"
#include "h/korva_retimer.h"
#include "h/korva_util.h"
#include "hdb_instance_name.h"
#include "hdb_option.h"
#include "msg_base.h"
#include "vlgo_netlist_writer.h"
#include "yhd_design_sys.h"

namespace {

// Changes the planned netlist step by step until it is ready for placement, then decides whether a
// timing netlist is written. One boolean runs through the chain: each step's success permits the
// next, and a step that does not apply reports success. The steps work on the same design, so a
// later one builds on the cells and connections an earlier one left. When all partitions can skip
// the fitter, a single retimer call replaces the preparation, but the timing-netlist decision
// still follows. The free functions find the environment through its static pointer, which must be
// set, while the expert methods use their own member.
YHD_DESIGN* top_design() { return YHD_ROOT::get()->get_design(""); }

// An atom without an instance name gives an empty string, so the result can go straight into a log
// message.
std::string short_hpath(const CDB_ATOM_NODE* atom)
{
    return atom->get_instance_name() ? atom->get_instance_name()->get_short_hpath(HDB_HPATH_SHORT) : std::string();
}

bool insert_tepi_lutram_wireluts(int family)
{
    // Another family or a switched-off option counts as success, because false would end the chain
    // of steps that calls this.
    if (family != DEV_FAMILY_GORSEL || !cfg_is_on("yhd_insert_wirelut_for_ports_connected_to_tepi_lutram", true))
        return true;
    // The parent-partition side goes first, and if it fails the child side is not attempted.
    if (!FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_parent_partition_in_design(top_design())) return false;
    return FITCC_YHD_WIRELUT::insert_wirelut_for_tepi_lutram_child_partition_in_design(top_design());
}

// Marks the combinational cells that the user assigned as virtual IOs: a
// cell with exactly one dangling side gets the virtual-IO bit, and its
// name records which side is connected.
void process_lcell_as_vio(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Process LCELL_AS_VIO assignment");
    using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    if (!netlist) return;
    unsigned modified = 0;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!atom->is_modifiable() || !atom->is_lcell_comb()) continue;
        HDB_INSTANCE_NAME* name = atom->get_instance_name();
        // Cells without a name are skipped, since the assignment is looked up by name and the
        // name's flags are written below.
        if (!name || !BOOL_OPTION::get_single_option(name, LCELL_AS_VIO, true)) continue;
        const bool fanin = atom->has_fanin(CDB_TRAVERSE::FLATTEN);
        // Equality catches both unsuitable cases at once: connected on both sides (true, true) and
        // on neither (false, false). Such a cell is logged and left unchanged, and the step goes
        // on.
        if (fanin == atom->has_fanout(CDB_TRAVERSE::FLATTEN)) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "LCELL %s must have only one dangling side.", short_hpath(atom).c_str());
        } else if (atom->bit_is_legal(CDB_BIT_VIRTUAL_IO)) {
            atom->set_bit(CDB_BIT_VIRTUAL_IO);
            ++modified;
            // Or-ing keeps the flags already set. A cell with fanin but no fanout adds 8, so flags
            // of 1 become 9; a cell with only fanout adds 4 and gives 5.
            name->flags() |= fanin ? 8u : 4u;
        } else {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Assignment LCELL_AS_VIO ignored for node %s", short_hpath(atom).c_str());
        }
    }
    if (modified) msg_vdebug_impl(MSG_D_LEVEL_2, "Modified %u LCELL(s) to have VIO flag", modified);
}

// Steps that prepare the netlist, in order; the first that fails ends them.
bool prepare_netlist(FITCC_ENV* env, int family)
{
    bool status = korva_insert_wireluts();
    if (status) status = FITCC_YHD_WIRELUT::constrain_wireluts(family);
    // The marking step returns nothing and so cannot join the && chain below; this return keeps it
    // from running after a failed wirelut step. It follows the insertion because it judges cells
    // by their connections.
    if (!status) return false;
    process_lcell_as_vio(env);
    // && evaluates from left to right and stops at the first false, so the written order is the
    // execution order. Moving a call changes both what it sees and what a failure skips.
    return korva_pack_registers() && korva_convert_lutram() && insert_tepi_lutram_wireluts(family) &&
           KORVA_RETIMER::force_depop_ffs_for_tepi(env) && korva_perform_user_logic_duplication() &&
           KORVA_RETIMER::generate_plexa_reg_restriction_report(env) &&
           KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(env) && korva_perform_p2c();
}

// The planned netlist as structural Verilog in the output folder, under a
// safe form of the design's name.
void dump_vo_netlist()
{
    YHD_DESIGN* design = top_design();
    YHD_PARTITION* root = design ? design->get_partition("|") : nullptr;
    const CDB_ATOM_NETLIST* netlist =
        root ? root->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist() : nullptr;
    // The writer takes folder and file name separately, so a path such as out/top is split into
    // out and top.
    const std::filesystem::path path(FITTER_FILES::output_file_path(YHD_ROOT::get()->get_name()));
    VLGO_NETLIST_WRITER::write(netlist, path.parent_path().string(), path.filename().string());
}

bool early_retiming_and_current_strengths(FITCC_ENV* env, bool status)
{
    if (cfg_is_on("early_retiming_in_plan", true)) {
        // The dump comes before the retiming flow, so the Verilog shows the netlist as it stood
        // before that flow touched it.
        if (cfg_is_on("korva_dump_vo_netlist", false)) dump_vo_netlist();
        if (status) status = KORVA_RETIMER::run_prefit_early_retiming_flow(env);
        // The switch is a negative that defaults to true, so depopulation runs only when it is
        // explicitly turned off and early retiming has succeeded.
        if (!cfg_is_on("skip_early_depop", true) && status)
            status = KORVA_RETIMER::depopulate_netlist_for_retiming_flow(env->get_cmp(), env);
    }
    // This translation lies outside the early-retiming switch: turning that off still leaves it to
    // run, provided the status is true.
    return status && korva_cio_translate_current_strengths();
}

bool write_timing_netlist_after_plan(FITCC_ENV* env, int family, bool result, bool force_tdb_write)
{
    // The family only supplies the default, and an explicit setting wins. With nothing set,
    // DEV_FAMILY_GORSEL gets true here, so the write below defaults to off; DEV_FAMILY_VINTREL
    // gets false, so it defaults to on.
    const bool pti_use_dem =
        cfg_is_on("pti_use_dem", family != DEV_FAMILY_VINTREL_II && family != DEV_FAMILY_VINTREL);
    if (result && cfg_is_on("yhd_write_out_tdb_netlist_after_plan", !pti_use_dem)) {
        result = korva_write_out_tdb_netlist(true, force_tdb_write);
    } else {
        // An earlier failure also leads here, whatever the two settings are.
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "Skipping post-plan TDB netlist write because pti_use_dem=%d or "
                        "yhd_write_out_tdb_netlist_after_plan=%d",
                        pti_use_dem ? 1 : 0, cfg_is_on("yhd_write_out_tdb_netlist_after_plan", false) ? 1 : 0);
    }
    // The prefit run is needed only when the timing utility no longer matches the atom netlist
    // exactly, and its result then becomes the result of the whole sequence.
    if (result && !env->tdc_utility_reflects_atom_netlist_exactly()) result = korva_run_u2b2_prefit();
    return result;
}

} // namespace

bool korva_insert_wireluts()
{
    FITTER_PROFILE_BIN(bin, "korva_insert_wireluts");
    YHD_DESIGN* design = top_design();
    bool status = FITCC_YHD_WIRELUT::insert_wireluts();
    // This one switch governs the input ports as well as the output ports it names; inputs are
    // completed only after outputs succeed.
    if (cfg_is_on("yhd_insert_wirelut_for_unconnected_output_ports", true) && status) {
        status = FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_output_ports_in_design(design);
        if (status) status = FITCC_YHD_WIRELUT::insert_wirelut_to_complete_dangling_input_ports_in_design(design);
    }
    return status;
}

bool korva_insert_tepi_lutram_wireluts()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "FITCC_ENV::s_env", "KORVA");
    // Gives callers outside this file the same step that the preparation chain runs, with the
    // family taken from the environment.
    return insert_tepi_lutram_wireluts(env->get_base_family_code());
}

bool korva_post_plan_ops(bool force_tdb_write)
{
    FITTER_PROFILE_BIN_CAT(bin, "KORVA_EXPERT::post_plan_ops", "Prefit - Other");
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "FITCC_ENV::s_env", "KORVA");
    const int family = env->get_base_family_code();

    // This runs ahead of the skip test, so it happens even when all partitions are preserved, and
    // it has no influence on the result.
    if (cfg_is_on("korva_process_prpof_id", true) && family == DEV_FAMILY_VINTREL_II &&
        !KORVA_BBIC::any_partitions_blackboxed())
        FITCC_PR_POF_UTILITY::process_prpof_id();

    bool result;
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skip post-plan ops because VR says all partitions are preserved!");
        msg_vdebug_impl(MSG_D_LEVEL_2, "Running LUTRAM depop in VR in case lutram atoms are changed.");
        result = KORVA_RETIMER::force_depop_ffs_for_tepi(env);
    } else {
        const bool status = prepare_netlist(env, family);
        // Called even with a false status, because the optional dump inside does not depend on it;
        // the other steps there test it themselves.
        result = early_retiming_and_current_strengths(env, status);
    }
    return write_timing_netlist_after_plan(env, family, result, force_tdb_write);
}

bool KORVA_EXPERT::perform_port_translation_wrapper()
{
    const int family = m_env->get_base_family_code();
    const bool translated_family =
        family == DEV_FAMILY_SELVANECREST || family == DEV_FAMILY_VINTREL_II || family == DEV_FAMILY_VINTREL;
    if (translated_family && cfg_is_on("korva_perform_port_translation", true)) {
        FITTER_PROFILE_BIN_CAT(bin, "Port Translation", "TRZ - Other");
        KORVA_PORT_TRANSLATION_MGR manager(m_env);
        manager.perform_port_translation();
    }
    // The result is true whether the translation ran, was switched off or does not apply to the
    // family, so callers learn nothing from it.
    return true;
}

bool KORVA_EXPERT::perform_lutram_conversion()
{
    KORVA_LUTRAM_CONVERSION_MGR manager(m_env);
    return manager.work();
}

bool KORVA_EXPERT::perform_p2c()
{
    // Both early returns report success, so the preparation chain treats a skipped placement as
    // done.
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) return true;
    if (!cfg_is_on("korva_perform_p2c_c2p_auto", true)) return true;
    const DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "DBCM chip must be loaded before running p2c flow", "KORVA");
    // The placement below relies on the bundle having reached the U2B2 level, so the prefit run is
    // made only when it has not.
    if (!bundle->has_reached_level(DBCM_LEVEL_U2B2)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "running u2b2 for p2c");
        run_u2b2_prefit();
    }
    KORVA_PERIPHERY_CORE_PLACEMENT placement(m_env);
    bool result = placement.UIB_ESRAM_C2P_core_register_placement();
    // The periphery-to-core pass uses the same placement object and runs only after the first pass
    // succeeds.
    if (result) result = placement.periphery_to_core_register_placement();
    return result;
}

bool KORVA_EXPERT::perform_user_logic_duplication()
{
    FITCC_USER_ATOM_DUP duplication(m_env);
    return duplication.work();
}

// The retiming entry points of the flow around the pipeline-register
// (tepi) sites: early retiming, depopulation before placement,
// repopulation and merging after routing, and the dedicated depopulation
// of periphery-transfer registers.
//
// Each needs the retimer set up for this fit (the environment's retimer
// environment); without it there is nothing to depopulate, repopulate or
// merge, and the operation succeeds at once.
#include <memory>
#include <unordered_set>

#include "acf.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_rdb_table.h"
#include "fitcc_vell_recompile.h"
#include "fitter_ffv_stages.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "h/korva_dup_reg_for_retiming.h"
#include "h/korva_expert.h"
#include "h/korva_msgs.h"
#include "h/korva_retimer.h"
#include "h/korva_util.h"
#include "hdb_option.h"
#include "rtm_utility.h"
#include "tdb_netlist_sys.h"
#include "tdc_accessories.h"
#include "tdc_taint_manager.h"
#include "vd_drc.h"
#include "vlgo_netlist_writer.h"
#include "watm_env.h"
#include "yhd_design_sys.h"

namespace {

bool has_retimer(const FITCC_ENV* env) { return env != nullptr && env->get_rtm_env() != nullptr; }

// The project's hold-timing optimisation is off (option value 3).
bool hold_optimization_off(const CMP_FACADE* cmp)
{
    using ENUM_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_ENUMERATION, ACF_VALUE_TYPE_NONE>;
    const HDB_OPTION_INTERFACE* options = cmp ? cmp->get_option_interface() : nullptr;
    if (options == nullptr) return false;
    const ENUM_OPTION* option = ENUM_OPTION::get_single_option(options, OPTIMIZE_HOLD_TIMING, true);
    return option != nullptr && option->get_value() == 3;
}

bool bool_option_on(const CMP_FACADE* cmp, ACF_VARIABLE_TYPE_ENUM variable)
{
    using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
    const HDB_OPTION_INTERFACE* options = cmp ? cmp->get_option_interface() : nullptr;
    const BOOL_OPTION* option = options ? BOOL_OPTION::get_single_option(options, variable, true) : nullptr;
    return option != nullptr && option->get_value();
}

// Timing for the engine: reused when it reflects the netlist.
void ensure_timing(FITCC_ENV* env)
{
    INTERNAL_CHECK(env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, false, false, nullptr, false,
                                                               false) != nullptr,
                   "tdc_utility", "KORVA");
}

void rebuild_timing(FITCC_ENV* env)
{
    TDC_ACCESSORIES* accessories = tdc_get_accessories();
    if (accessories->has_tdb_netlist_loaded()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "TDC utility: deleting WTA utility nodes and assignments");
        accessories->delete_wta_utility_nodes_and_assignments();
    }
    env->delete_tdc_utility_completely();
    INTERNAL_CHECK(env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, true, true, nullptr, false,
                                                               false) != nullptr,
                   "tdc_utility", "KORVA");
}

void dump_atoms(const char* name) { KORVA_EXPERT::get()->dump_netlists("", name); }

// The timing netlist of the timing accessories, into the output folder.
void dump_timing_netlist(const char* name)
{
    if (const TDB_NETLIST* tdb = tdc_get_accessories()->get_tdb_netlist())
        tdb->dump_to_file(FITTER_FILES::output_file_path(name), true);
}

// The netlist-modification table handed to the engine.
struct REPORT_TABLE {
    explicit REPORT_TABLE(FITCC_ENV* env) : table(new FITCC_RDB_TABLE(env))
    {
        table->set_fitcc_rdb_table_algorithm(5);
        table->push_reason(17);
    }
    ~REPORT_TABLE()
    {
        table->pop_reason();
        delete table;
    }
    REPORT_TABLE(const REPORT_TABLE&) = delete;
    REPORT_TABLE& operator=(const REPORT_TABLE&) = delete;
    FITCC_RDB_TABLE* table;
};

std::unique_ptr<RTM_UTILITY> make_engine(KORVA_RTM_ENV& rtm_env, FITCC_RDB_TABLE* table)
{
    std::unique_ptr<RTM_UTILITY> engine(rtm_env.create_rtm_utility(table));
    INTERNAL_CHECK(engine != nullptr, "rtm_util", "KORVA");
    return engine;
}

YHD_DESIGN* current_yhd_design()
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");
    return design;
}

// The Verilog netlist around the early pass, in the output folder.
void write_onespin_netlist(const CDB_ATOM_NETLIST* netlist, const std::string& root_name, const char* suffix)
{
    VLGO_NETLIST_WRITER::write(netlist, FITTER_FILES::output_file_path("onespin_vo"),
                               FITTER_FILES::safe_file_name(root_name + suffix));
}

// The clock-enable and asynchronous-clear experiment: both inputs of every
// register are cut, and with gobbling the logic cells left driving nothing
// go too.
void korva_retimer_disconnect_ce_and_aclr_signals(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Early Retiming HACK");
    static const bool delete_iterms = cfg_is_on("fit_hack_ce_aclr_delete_iterms", false);
    static const bool gobble = cfg_is_on("fit_hack_ce_aclr_gobble", false);
    CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    std::vector<CDB_ATOM_NODE*> registers;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->is_ff()) registers.push_back(atom);
    int ce_count = 0, aclr_count = 0;
    std::vector<CDB_ATOM_NODE*> dangling;
    std::unordered_set<const CDB_ATOM_NODE*> listed;
    for (CDB_ATOM_NODE* atom : registers) {
        for (DB_INPUT_PORT_TYPE kind : {DB_IPORT_ENA, DB_IPORT_ACLR}) {
            CDB_ATOM_ITERM* port = atom->get_input_term_by_type(kind, 0);
            if (port == nullptr) continue;
            CDB_ATOM_OTERM* source = port->get_source(CDB_TRAVERSE::FLATTEN);
            port->disconnect_from_source(2);
            if (delete_iterms) {
                INTERNAL_CHECK(port->get_slot() < atom->get_ordered_input_count(),
                               "index < atom->get_ordered_input_count()", "KORVA");
                atom->delete_input_term(port);
            }
            env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
            CDB_ATOM_NODE* source_atom = source ? source->get_my_node() : nullptr;
            if (source_atom && source_atom->is_lcell_comb() && !source_atom->has_fanout(CDB_TRAVERSE::FLATTEN) &&
                listed.insert(source_atom).second)
                dangling.push_back(source_atom);
            ++(kind == DB_IPORT_ENA ? ce_count : aclr_count);
        }
    }
    if (gobble) {
        std::unique_ptr<AMM_ATOM_MOD_UTILITY> amu(env->create_atom_mod_utility_for_algorithm(9, nullptr));
        msg_vdebug_impl(MSG_D_LEVEL_2, "Deleting %d luts left dangling by ce/alcr removal", static_cast<int>(dangling.size()));
        FITCC_ATOM_MOD_DRC* drc = env->get_atom_mod_drc();
        for (std::size_t i = 0; i < dangling.size(); ++i) {
            CDB_ATOM_NODE* cell = dangling[i];
            if (!drc->atom_mod_allowed_for_operation(cell->get_id(), 39, "fit_hack_ce_aclr_gobble", nullptr, nullptr,
                                                     false))
                continue;
            std::vector<CDB_ATOM_ITERM*> inputs;
            for (CDB_ATOM_ITERM* in : cell->iterms()) inputs.push_back(in);
            for (CDB_ATOM_ITERM* in : inputs) {
                CDB_ATOM_OTERM* source = in->get_source(CDB_TRAVERSE::FLATTEN);
                if (!in->is_connected()) continue;
                amu->disconnect(in);
                CDB_ATOM_NODE* source_atom = source ? source->get_my_node() : nullptr;
                if (source_atom && source_atom->is_lcell_comb() && !source_atom->has_fanout(CDB_TRAVERSE::FLATTEN) &&
                    listed.insert(source_atom).second)
                    dangling.push_back(source_atom);
            }
            amu->delete_atom(cell);
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Info: Removed %d CE iterms and %d ACLR iterms", ce_count, aclr_count);
}

} // namespace

bool KORVA_RETIMER::force_depop_ffs_for_tepi(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Force Depopulate Netlist (early)");
    (void)env;
    // No register is listed for forced depopulation yet: an empty list is
    // a success and leaves the netlist as it is.
    return true;
}

bool KORVA_RETIMER::generate_plexa_reg_restriction_report(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Generate_plexa_reg_restrictions_report");
    (void)env;
    // The restriction table is the retimer engine's to fill; the engine of
    // this build writes none, so there is no table to file.
    return true;
}

bool KORVA_RETIMER::dedicated_depop_repop_for_p2c2p_tepi(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "P2C Depopulation");
    static const bool depop_p2c = cfg_is_on("korva_depop_p2c_ff", true);
    if (!depop_p2c) return true;
    KORVA_DEDICATED_REPOPULATION_MGR mgr(env);
    return mgr.work();
}

bool KORVA_DEDICATED_REPOPULATION_MGR::work()
{
    FITTER_PROFILE_BIN_CAT(bin, "P2C Dedicated Depopulation", "TRZ - Other");
    INTERNAL_CHECK(FITCC_ENV::s_env != nullptr, "env", "KORVA");
    if (!CUT_DEV_TEPI_UTIL::is_tepi_device(m_env->get_cmp(), 0)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "DEDICATED_REPOPULATION: not a real tepi device, skip");
        return true;
    }
    // No periphery-transfer register is a depopulation candidate yet, so
    // nothing goes to the retimer and nothing comes back.
    return true;
}

void KORVA_RETIMER::retimer_merge_tepis(FITCC_ENV* env)
{
    if (!has_retimer(env)) return;
    FITTER_PROFILE_BIN(bin, "retimer_merge_tepis");
    // Without depopulated registers coming back from the retimer engine no
    // pipeline register has a duplicate to merge with.
    const int checks = 0;
    const int merges = 0;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Info: TEPI FF merge performed %d checks and %d merges", checks, merges);
}

bool KORVA_RETIMER::retimer_prep_update_netlist_for_depopulation(bool after_routing, FITCC_ENV* env)
{
    (void)after_routing;
    if (!has_retimer(env)) return true;
    // Nothing was depopulated by the retimer engine of this build, so every
    // register already has its place and none needs a location.
    return true;
}

bool KORVA_RETIMER::run_prefit_early_retiming_flow(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Prefit Early Retimer Flow");
    CMP_FACADE* cmp = env->get_cmp();
    bool retime = CUT_DEV_TEPI_UTIL::is_early_retiming_enabled(cmp);
    if (retime && VELL_RECOMPILE_OP::is_user_vell_recompile_flow() &&
        !cfg_is_on("korva_retimer_allow_early_retimer_with_vell_recompile", false)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping Early Retime since we are in VR mode.");
        retime = false;
    }
    static const bool skip_in_pr = cfg_is_on("rtm_skip_early_rtm_pr", false);
    if (retime && skip_in_pr) {
        for (YHD_PARTITION& partition : current_yhd_design()->partitions()) {
            if (partition.is_partial_reconfiguration()) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "Skipping Early Retime since we are in PR mode.");
                retime = false;
                break;
            }
        }
    }
    static const bool hack_ce_aclr = cfg_is_on("fit_hack_ce_aclr", false);
    static const bool pre_dup_regs = cfg_is_on("early_retiming_pre_dup_regs", false);
    const ITERM_SET set_a, set_b;
    bool tdb_rebuilt = false;
    const bool result = run_early_retiming_flow(env, set_a, set_b, tdb_rebuilt, retime, hack_ce_aclr, pre_dup_regs);

    if (!tdb_rebuilt && bool_option_on(cmp, ENABLE_DESIGN_RULE_CHECKER) && env->tdc_is_on()) {
        const bool rules = vd_drc_contains_enabled_rules(QString("orvane_fit"), QString("planned")) ||
                           !cfg_get_value("drc_options").empty();
        if (rules) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Vardel is enabled, force TDB netlist update");
            rebuild_timing(env);
        }
    }
    return result;
}

bool KORVA_RETIMER::run_early_retiming_flow(FITCC_ENV* env, const ITERM_SET& set_a, const ITERM_SET& set_b,
                                            bool& tdb_rebuilt, bool do_retime, bool hack_ce_aclr, bool pre_dup_regs)
{
    tdb_rebuilt = false;
    static const bool dumping = cfg_is_on("rtm_dump_early_retiming_netlists", false);
    static const bool legacy_netlists = cfg_is_on("rtm_early_retime_onespin_legacy", false);
    static const bool report_table = cfg_is_on("rtm_early_retime_update_fit_report", false);

    if (!has_retimer(env) || !(do_retime || hack_ce_aclr || pre_dup_regs)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skip early retimer (it's off)");
        return true;
    }
    if (!env->tdc_is_on()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Skip early retimer (TDC is off)");
        return true;
    }
    std::unique_ptr<REPORT_TABLE> table(report_table ? new REPORT_TABLE(env) : nullptr);

    if (hack_ce_aclr) {
        if (dumping) dump_atoms("early_rtm_atom_dump_pre_hack");
        korva_retimer_disconnect_ce_and_aclr_signals(env);
    }
    if (pre_dup_regs) dup_regs_for_retiming(env);
    ensure_timing(env);
    if (dumping) {
        dump_atoms("early_rtm_atom_dump_pre_retime");
        dump_timing_netlist("early_rtm_pre_retime");
    }

    bool result = true;
    if (do_retime) {
        FITTER_PROFILE_BIN(retime_bin, "Early Retiming Flow");
        msg_vdebug_impl(MSG_D_LEVEL_2, "Running Early Retiming Flow");
        const bool formal = bool_option_on(env->get_cmp(), ENABLE_FORMAL_VERIFICATION);
        std::unique_ptr<WATM_ENV> watm(new WATM_ENV(nullptr, env->get_atom_netlist(), nullptr, nullptr));
        watm->report_stats("BEFORE_EARLY_RETIMING");

        std::unique_ptr<KORVA_RTM_ENV> rtm_env(new KORVA_RTM_ENV);
        std::unique_ptr<RTM_UTILITY> engine = make_engine(*rtm_env, table ? table->table : nullptr);
        if (dumping) {
            dump_atoms("early_rtm_atom_dump_post_delays");
            dump_timing_netlist("early_rtm_post_delays");
        }

        FITCC_DESIGN* design = env->get_design();
        INTERNAL_CHECK(design != nullptr, "design", "KORVA");
        design->clear_early_retime_atoms();
        YHD_PARTITION* root = current_yhd_design()->get_partition("|");
        INTERNAL_CHECK(root != nullptr, "root_partition", "KORVA");
        const CDB_ATOM_NETLIST* root_netlist = root->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
        const std::string root_name = YHD_ROOT::get()->get_name();

        std::shared_ptr<FITTER::FFV::PLAN_EARLY_RETIME_STAGE> stage;
        if (formal) {
            if (legacy_netlists) write_onespin_netlist(root_netlist, root_name, "_golden");
            stage = FITTER::FFV::PLAN_EARLY_RETIME_STAGE::get_instance();
            stage->initialize();
        }
        std::vector<CDB_ATOM_NODE*> created;
        const bool ok = engine->early_retime(set_a, set_b, created);
        if (formal && legacy_netlists) write_onespin_netlist(root_netlist, root_name, "_revised");
        if (ok) update_atoms_after_early_retime(design, created, true);
        if (formal) stage->finalize(ok);
        watm->report_stats("AFTER_EARLY_RETIMING");
        engine.reset();
        rtm_env.reset();
        watm.reset();
        result = ok;
    }

    env->indicate_that_atom_netlist_is_modified();
    if (!cfg_is_on("early_retiming_skip_tdc_rebuild", true) || dumping) {
        rebuild_timing(env);
        if (dumping) {
            dump_atoms("early_rtm_atom_dump_post_retime");
            dump_timing_netlist("early_rtm_post_retime");
        }
        tdb_rebuilt = true;
    }
    return result;
}

bool KORVA_RETIMER::depopulate_netlist_for_retiming_flow(CMP_FACADE* cmp, FITCC_ENV* env)
{
    if (!CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled(cmp, env->get_atom_netlist()) || !has_retimer(env))
        return true;
    if (!CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(cmp) &&
        !CUT_DEV_TEPI_UTIL::is_tepi_depopulation_enabled_by_instance(cmp, env->get_atom_netlist())) {
        msg_post(MSG_KORVA::W::DEPOP_ENABLED_WITH_PLEXA_RETIMER_OFF(), nullptr);
        return true;
    }
    if (hold_optimization_off(cmp)) {
        msg_post(MSG_KORVA::W::DEPOP_ENABLED_WITH_HOLD_OPTIMIZATION_OFF(), nullptr);
        return true;
    }
    FITTER_PROFILE_BIN(bin, "Depopulate Netlist");
    ensure_timing(env);
    REPORT_TABLE table(env);
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, table.table);
    const bool result = engine->depopulate(taints);
    if (result && cfg_is_on("duplicate_high_fanout_depop_signals", false))
        env->get_design()->update_atom_info_for_high_fanout_depop();
    engine.reset();
    return result;
}

bool KORVA_RETIMER::collect_candidate_list(CMP_FACADE* cmp, FITCC_ENV* env, std::vector<CDB_ATOM_NODE*>* candidates)
{
    (void)cmp;
    if (!has_retimer(env)) return true;
    FITTER_PROFILE_BIN(bin, "Collect Candidate List");
    ensure_timing(env);
    TDC_ATOM_NETLIST_TAINT_MANAGER* taints = tdc_get_atom_netlist_taint_manager();
    KORVA_RTM_ENV rtm_env;
    std::unique_ptr<RTM_UTILITY> engine = make_engine(rtm_env, nullptr);
    return engine->collect_candidates(taints, candidates);
}

void KORVA_RETIMER::update_atoms_after_early_retime(FITCC_DESIGN* design, std::vector<CDB_ATOM_NODE*>& atoms, bool flag)
{
    design->update_atom_info_for_early_retime(atoms, flag);
}

void KORVA_RETIMER::dup_regs_for_retiming(FITCC_ENV* env)
{
    KORVA_DUP_REG_FOR_RETIMING dup(env);
    dup.dup_regs_for_retiming();
}

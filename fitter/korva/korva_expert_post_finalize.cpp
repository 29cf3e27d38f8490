// The operations that follow routing and hold repair in the finalize stage.
//
// Start here: KORVA_EXPERT::do_post_finalize_ops reads as the list of
// steps; each step that needs more than a call or two is a function below.
// The incremental clock-routing delay annotation (collect_changed_clock_oterms)
// is the only one that reads the routing.
#include <vector>
#include "a2c_directive_generator.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "fitcc_asd_utility.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_design_hash_utility.h"
#include "fitcc_env.h"
#include "fitcc_nerith.h"
#include "fitcc_yhd_pr_utility.h"
#include "fitter_profile_bins.h"
#include "h/korva_expert.h"
#include "h/korva_finalize_parasitics.h"
#include "h/korva_main.h"
#include "h/korva_util.h"
#include "lale_atom_converter_kd.h"
#include "msg_base.h"
#include "pti_delay_annotator.h"
#include "u2b2_check_op.h"
#include "yhd_design_sys.h"

namespace {

// Carries a finalized design through its closing steps in a fixed order: an optional parasitics
// run, logic-cell conversion, clock-routing delay annotation, the bundle rebuild and its checks,
// then partition, hash and power-tile bookkeeping. The steps hand each other no results; they meet
// in the fitter environment, its chip database entry and the bundle singleton, which is why their
// order matters. Configuration switches and device or flow tests gate many of them, while the
// partition bookkeeping runs whenever the caller asks for a run. The helpers report no status, and
// a missing collaborator stops at an INTERNAL_CHECK.
constexpr const char* k_post_finalize_bin = "KORVA_EXPERT::do_post_finalize_ops";
// The atom-modification algorithm of the logic-cell conversion and its
// configuration (the host's values).
constexpr int k_lcell_conversion_algorithm = 9;
constexpr int k_lcell_conversion_config_key = 40;
constexpr int k_lcell_conversion_config_value = 0;

bool is_special_connection(const CDB_ATOM_ITERM* iterm)
{
    return !cdb_is_ordinary_connection_kind(iterm->get_connection_kind());
}

// The input port of a leaf that holds one (null for any other leaf); the
// port tables must agree on it.
const CDB_ATOM_ITERM* leaf_input_port(const CDB_RE_ROUTING& routing, int leaf)
{
    // The payload doubles as the index into the port tables, so it may be used that way only after
    // the atom-port test below has passed.
    const CDB_RE_ROUTING_PAYLOAD port_id = routing.get_payload(leaf);
    if (!cdb_re_routing_is_atom_port(port_id)) return nullptr;
    const CDB_RE_ROUTING_ATOM_PORTS& ports = routing.get_atom_ports();
    // One index serves both tables, so equal lengths are required before either is read with it.
    INTERNAL_CHECK(ports.ports.size() == ports.port_info.size(), "ports.size() == port_info.size()", "KORVA");
    // An output port is a normal case and gives null; only a port that this table calls an input
    // must then be confirmed by the second test.
    if (!ports.port_info[port_id].is_input_atom_port()) return nullptr;
    INTERNAL_CHECK(ports.is_input_atom_port(port_id), "port_info[port_id].is_input_atom_port()", "KORVA");
    return ports.get_iterm(port_id);
}

// A leaf whose delay depends on changed clock routing: a special
// connection, or the data input of a pipeline register whose output feeds
// a special connection.
bool leaf_needs_annotation(const CDB_ATOM_ITERM* leaf)
{
    if (is_special_connection(leaf)) return true;
    const CDB_ATOM_NODE* atom = leaf->get_my_node();
    // Only the D input of a marked register can qualify here. Its other inputs count only if their
    // own connection is special, which the first test has already settled.
    if (!CUT_ATOM_UTIL::is_tepi_marked_reg(atom) || !leaf->is_used_as(DB_IPORT_D)) return false;
    const CDB_ATOM_OTERM* q = atom->get_output_term_by_type(DB_OPORT_Q, 0);
    if (q == nullptr) return false;
    // The first flattened fanout decides for the register. A register without a Q term or without
    // any fanout needs no annotation.
    const CDB_ATOM_ITERM* fanout = q->get_first_fanout(CDB_TRAVERSE::FLATTEN);
    return fanout != nullptr && is_special_connection(fanout);
}

// The root output ports of the trees with a leaf that needs annotation,
// each once, in tree order.
std::vector<CDB_ATOM_OTERM*> collect_changed_clock_oterms(const CDB_RE_ROUTING& routing)
{
    const CDB_RE_ROUTING_TEPI_SKIP skip{};
    std::vector<CDB_ATOM_OTERM*> out;
    for (int root : routing.root_ids<CDB_RE_ROUTING_TEPI_SKIP>()) {
        CDB_ATOM_OTERM* source = routing.get_oterm(root);
        // A root without an output term has nothing the annotator could be given, so its leaves
        // are not walked.
        if (source == nullptr) continue;
        for (int leaf : routing.leaf_ids(root, skip)) {
            const CDB_ATOM_ITERM* iterm = leaf_input_port(routing, leaf);
            if (iterm != nullptr && leaf_needs_annotation(iterm)) {
                // One qualifying leaf is enough: if the second and fifth leaves of a tree both
                // qualify, the source is added at the second and the break keeps the fifth from
                // adding it again.
                out.push_back(source);
                break;
            }
        }
    }
    return out;
}

// The atom-modification utility belongs to this function, which creates, configures and deletes
// it. It is configured before the converter receives it.
void run_lcell_conversion(FITCC_ENV* env)
{
    AMM_ATOM_MOD_UTILITY* amu = env->create_atom_mod_utility_for_algorithm(k_lcell_conversion_algorithm, nullptr);
    INTERNAL_CHECK(amu != nullptr, "amu", "KORVA");
    amu->configure(k_lcell_conversion_config_key, k_lcell_conversion_config_value);
    {
        // The inner scope ends the converter before the utility it was built on is deleted;
        // without the braces it would outlive that pointer.
        LALE_ATOM_CONVERTER_KD converter(DMGR_UTILITY::get_current_device(), amu);
        YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
        if (design != nullptr)
            for (YHD_PARTITION& p : design->partitions()) {
                CDB_ATOM_NETLIST* netlist = p.get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
                // Partitions without a netlist, or with one that may not be modified, are passed
                // over and keep their cells as they are.
                if (netlist != nullptr && netlist->is_modifiable())
                    converter.convert(netlist, &env->get_chip_db_entry()->get_crf_re_network());
            }
    }
    delete amu;
    // The reload waits until all partitions have been visited, so that it works on the converted
    // atoms.
    if (FITCC_DESIGN* design = env->get_design()) design->load_basic_atom_information();
}

void run_incremental_clock_routing_dat(FITCC_ENV* env, CMP_FACADE* cmp)
{
    FITTER_PROFILE_BIN(bin, "Incremental clock routing DAT");
    const std::vector<CDB_ATOM_OTERM*> oterms = collect_changed_clock_oterms(*env->get_chip_db_entry()->get_routing());
    // With no affected tree the annotator is never built, which spares its set-up on designs
    // without such clock routing.
    if (oterms.empty()) return;
    PTI_DELAY_ANNOTATOR annotator(cmp, true);
    // The four empty lists leave the collected output terms as the only request, which keeps the
    // rebuild incremental.
    annotator.rebuild_netlist_for_atoms({}, {}, {}, {}, oterms);
}

DBCM_BUNDLE* bundle_or_die()
{
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    INTERNAL_CHECK(bundle != nullptr, "bundle != NULL", "KORVA");
    return bundle;
}

void run_u2b2_rebuild(FITCC_ENV* env)
{
    env->run_u2b2_postfit();
    // Fetched after the post-fit run and checked even when directive generation is switched off,
    // so a missing bundle is caught either way.
    DBCM_BUNDLE* bundle = bundle_or_die();
    if (!cfg_is_on("u2b2_generate_a2c_directives", true)) return;
    A2C_DIRECTIVE_GENERATOR* generator =
        A2C_DIRECTIVE_GENERATOR::create(FITCC_ENV::s_env->get_base_family_code(), env->get_chip_db_entry(), bundle);
    generator->generate();
    delete generator;
}

void run_pr_and_design_steps(FITCC_ENV* env, FITCC_DESIGN* design)
{
    FITTER_PROFILE_BIN(bin, "post_finalize_pr_stuff");
    // This asks for an existing instance and does not create one, so the utility must have been
    // set up earlier in the flow.
    FITCC_YHD_PR_UTILITY* pr_util = FITCC_YHD_PR_UTILITY::get_existing_instance();
    INTERNAL_CHECK(pr_util != nullptr, "pr_util", "KORVA");
    pr_util->update_partition_boundaries_post_fit();
    pr_util->record_partition_routing_post_fit();
    pr_util->check_persona_compatibility_post_fit();
    pr_util->write_pr_region_info_post_fit();
    pr_util->finalize_post_fit();

    FITCC_DESIGN_HASH_UTILITY::apply_design_hash();
    if (design != nullptr) design->set_post_fit_atom_bit_info();

    FITCC_ASD_UTILITY* asd_util = FITCC_ASD_UTILITY::get_instance();
    INTERNAL_CHECK(asd_util != nullptr, "asd_util", "KORVA");
    asd_util->begin_post_fit_settings();
    CDB_CHIP_DB_ENTRY* entry = env->get_chip_db_entry();
    CDB_PWR_TILE_SETTING_INFO* tiles = entry->get_pwr_tile_setting_info();
    // An empty tile table skips only the computation; the begin and end calls around it still run
    // as a pair.
    if (!tiles->empty()) {
        FITTER_PROFILE_BIN(tiles_bin, "HSLP compute used power tiles");
        tiles->set_used_tiles(entry, DMGR_UTILITY::get_current_device());
    }
    asd_util->end_post_fit_settings();
    FITCC_ASD_UTILITY::destroy();
}

} // namespace

void KORVA_EXPERT::do_post_finalize_ops(bool run)
{
    FITTER_USER_TAGGED_BIN bin(k_post_finalize_bin, "Postfit - Other", "Finalize Post-Processing");
    // The profile bin is already open here, so a call with run false still passes through it but
    // does nothing else.
    if (!run) return;
    msg_vdebug_impl(MSG_D_LEVEL_2, "Performing all post finalize operations...");
    const bool early_access = force_kd_ea_flow();
    const bool tepi_retiming = CUT_DEV_TEPI_UTIL::is_tepi_device(m_cmp, 1) && CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(m_cmp);

    if (tepi_retiming && m_finalize_spar_flow && !early_access &&
        cfg_is_on("fit_finalize_runs_parasitics_hold_fixing", true))
        KORVA_FINALIZE_PARASITICS::run(m_env, {}, 0);

    if (korva_do_lcell_to_lm_conversion()) run_lcell_conversion(m_env);

    if (tepi_retiming && cfg_is_on("korva_run_post_final_incr_clock_routing_dat", true))
        run_incremental_clock_routing_dat(m_env, m_cmp);

    korva_optimize_tbff(m_env);

    if (cfg_is_on("fitcc_rebuild_u2b_bcm_netlist", true) && !early_access) run_u2b2_rebuild(m_env);

    // This switch is independent of the rebuild above: with the rebuild off, the checks run on the
    // bundle that is already loaded.
    if (cfg_is_on("u2b2_run_post_fit_checks", true) && !early_access) {
        U2B2_CHECK_OP check(bundle_or_die());
        check.work(m_env->get_chip_db_entry());
    }

    run_pr_and_design_steps(m_env, m_design);

    if (cfg_is_on("amm_run_post_fit_check", false) && m_env->tdc_is_on()) {
        FITTER_PROFILE_BIN(amm_bin, "AMM Post-fit check");
        m_env->get_atom_mod_drc()->verify_dont_touch_sets();
    }

    if (FITCC_NERITH* nerith = m_env->get_nerith()) {
        // The flags are refreshed even when nothing is saved, and before the save, so that saved
        // data cannot predate them.
        nerith->update_oterm_hdb_instance_tappable_flags();
        if (nerith->is_save_to_database()) nerith->save_nerith_required_info();
    }

    // The switch is negated: left at its default of false, it passes true to the analysis.
    analyze_fanout_violations(m_env, !cfg_is_on("korva_prevent_fanout_limit_check_assert", false));

    do_common_post_route_post_finalize_ops(true);
}

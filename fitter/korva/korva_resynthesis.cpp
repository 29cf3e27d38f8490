// Timing-driven resynthesis of the placement pre-processing, and the
// expert's hook that runs it.
//
// The wrapper decides from the project assignment, the settings and the
// force flag whether the host's resynthesis engine runs, or only a timing
// analysis. A run prepares what the engine needs (a timing utility with
// estimated interconnect delays, the clock skews of the register clock
// ports, the fit information of every cell), lets the engine re-map the
// netlist one or more times, writes its changes into the design and leaves
// the timing netlist in a defined state. The timing side sits in the
// second half of this file.
#include "h/korva_expert.h"
#include "h/korva_resynthesis.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "acf.h"
#include "amm_atom_mod_utility.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg.h"
#include "cmp_facade.h"
#include "csu_table_timing_model.h"
#include "cut_atom_dumper.h"
#include "cut_tepi_util.h"
#include "dev_device.h"
#include "fio_path.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitter_files.h"
#include "fitter_profile_bins.h"
#include "fmain_env.h"
#include "hdb_option.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "pti_dem.h"
#include "tdb_netlist_sys.h"
#include "tdc_accessories.h"
#include "vlgo_netlist_writer.h"
#include "watm_env.h"
#include "yhd_design_sys.h"

// The engine maps to cells of six inputs, the host's widest LUT.
static_assert(CDB_LUTMASK::max_num_inputs == 6, "six-input cells");

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

using BOOL_OPTION = HDB_DERIVED_OPTION<ACF_VALUE_TYPE_BOOLEAN, ACF_VALUE_TYPE_NONE>;
using ATOMS = std::vector<CDB_ATOM_NODE*>;

// Built-in timing-analyser commands of the engine's debugging.
const char* const k_report_all_clocks_cmd = "foreach_in_collection c [get_clocks {*}] { report_timing -to_clock $c }";
// Chosen only when debugging is on and korva_watm_report_all_clocks was switched off, since that
// setting defaults to the debug state.
const char* const k_report_timing_cmd = "report_timing";

// The family is tested before the option is read, so an assignment made for a family without this
// feature counts as off. An option that is not found counts as off too.
bool resynthesis_assignment_on(CMP_FACADE* cmp)
{
    if (!acf_variable_includes_family(PHYSICAL_RESYNTHESIS, cmp->get_device_family())) return false;
    const BOOL_OPTION* o = BOOL_OPTION::get_single_option(cmp->get_design_namespace(), PHYSICAL_RESYNTHESIS, true);
    return o != nullptr && o->get_bool_value();
}

bool is_cell_or_register(const CDB_ATOM_NODE* atom) { return atom->is_lcell_comb() || atom->is_ff(); }

// A coordinate of -1 marks a missing location, and one missing coordinate is enough to treat the
// atom as unplaced. Zero is a valid coordinate.
bool has_both_coordinates(const CDB_ATOM_NODE* atom) { return atom->get_x() >= 0 && atom->get_y() >= 0; }

// One command text: without a surrounding pair of double quotes.
std::string strip_quotes(std::string text)
{
    // A quote at one end only is left alone, while a text of a single quote becomes empty. The
    // size test keeps that single character from being taken as both the opening and the closing
    // quote.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    if (text == "\"") return std::string();
    return text;
}

// A profile bin of the resynthesis run with its category.
struct RESYN_BIN {
    RESYN_BIN() : bin(FITTER_MODULE_TAG, "WATM Resynthesis", "WATM Resyn") {}
    GEN_PROFILE_BIN_SCOPE bin;
};

} // namespace

// ---- the gate ------------------------------------------------------------------------------

bool KORVA_RESYN_WRAPPER::run(CMP_FACADE* cmp, FITCC_ENV* env, bool forced)
{
    // An unforced call leaves a netlist alone as soon as one cell or register has a location, and
    // reports success.
    if (is_netlist_placed(env->get_atom_netlist()) && !forced) return true;

    bool resynthesize = false;
    if (resynthesis_assignment_on(cmp)) {
        const bool physical_wanted = cfg_is_on("watm_resyn_physical", false);
        // The two must agree: a forced call takes the main path only with watm_resyn_physical on,
        // an unforced one only with it off. An unforced call that fails this test can still be let
        // in by watm_resyn_force_non_physical; a forced one cannot.
        bool main_path = physical_wanted == forced;
        if (!main_path && !forced) main_path = cfg_is_on("watm_resyn_force_non_physical", false);
        if (main_path) {
            if (!env->tdc_is_on())
                msg_vdebug_impl(MSG_D_LEVEL_2, "SYN_TAG: RACAD mapper is not running. Timing-driven compile is OFF");
            else
                resynthesize = true;
        }
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, "SYN_TAG: RACAD mapper is not running. ACF is OFF");
    }

    TDC_ACCESSORIES* tdc = tdc_get_accessories();
    // Noted before the run because the run can drop the utility through remove_racad_timing. The
    // value tells the end of this method whether it has to set the utility up again for later
    // users.
    const bool had_rtm_utility = tdc->get_rtm_utility() != nullptr;
    bool physical_ran = false;
    // This setting starts the engine whatever the tests above decided, even with the assignment or
    // the timing-driven compile off.
    if (!resynthesize && cfg_is_on("watm_resyn", false)) resynthesize = true;

    if (resynthesize) {
        bool physical = forced;
        std::string mode;
        // A forced call can still run without placement data. The run then counts as non-physical,
        // so the old placement is kept at the end.
        if (physical && cfg_is_on("watm_resyn_no_phys_data", false))
            physical = false;
        else if (physical)
            mode = "(Physical MOde)";
        msg_vdebug_impl(MSG_D_LEVEL_2, "SYN_TAG: RACAD mapper is running %s", mode.c_str());
        RESYN_BIN bin;
        KORVA_RESYN resyn(cmp, env, physical);
        if (!resyn.resynthesize_netlist()) return false;
        physical_ran = physical;
    } else if (cfg_is_on("watm_resyn_timing_analysis_only", false)) {
        // This path also honours forced, so the analysis may use physical delays, but physical_ran
        // stays false and the locations survive.
        RESYN_BIN bin;
        KORVA_RESYN resyn(cmp, env, forced);
        if (!resyn.run_timing_analysis_only()) return false;
    }

    if (had_rtm_utility && tdc->get_rtm_utility() == nullptr) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Setting up rtm utility at end of resyn");
        tdc->setup_rtm_utility();
        INTERNAL_CHECK(tdc->get_rtm_utility() != nullptr, "tdc->get_rtm_utility() != nullptr", "KORVA");
    }
    // Only a physical run makes the old placement stale; a forced call that
    // resynthesised nothing keeps it.
    if (physical_ran) clear_placement(env->get_atom_netlist());
    return true;
}

// Only lcells and registers are considered; a located pin or RAM does not make the netlist placed.
// A null netlist counts as unplaced.
bool KORVA_RESYN_WRAPPER::is_netlist_placed(CDB_ATOM_NETLIST* netlist)
{
    if (netlist == nullptr) return false;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (is_cell_or_register(atom) && has_both_coordinates(atom)) return true;
    return false;
}

// Covers atoms of every kind, not just the cells and registers that is_netlist_placed looks at.
// With korva_resyn_keep_placement on nothing changes and the message reports 0 nodes.
void KORVA_RESYN_WRAPPER::clear_placement(CDB_ATOM_NETLIST* netlist)
{
    int count = 0;
    if (netlist != nullptr && !cfg_is_on("korva_resyn_keep_placement", false)) {
        for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            // An atom with one coordinate at -1 is already unplaced by the rule of
            // has_both_coordinates, so it is neither rewritten nor counted. The exact comparison
            // works because -1 has an exact float value.
            if (atom->get_x() == -1.0f || atom->get_y() == -1.0f) continue;
            CDB_ATOM_MUTATOR::set_prior_xy(atom, -1.0f, -1.0f);
            ++count;
        }
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Cleared location on %d nodes\n", count);
}

// ---- one run -------------------------------------------------------------------------------

KORVA_RESYN::KORVA_RESYN(CMP_FACADE* cmp, FITCC_ENV* env, bool physical) : m_cmp(cmp), m_env(env)
{
    m_sta_cmd = cfg_get_value("watm_resyn_sta_cmd", "");
    m_watm_debug = watm_debug_is_on();
    m_tdc_accessories = tdc_get_accessories();
    m_amu = env->get_algorithm_independent_amu();
    m_netlist = env->get_atom_netlist();

    // The user's command has priority. Without one, a built-in command is chosen when debugging or
    // the all-clocks setting asks for it; otherwise the text stays empty, and
    // perform_timing_analysis writes no report.
    if (m_sta_cmd.empty()) {
        if (cfg_is_on("korva_watm_report_all_clocks", m_watm_debug))
            m_sta_cmd = k_report_all_clocks_cmd;
        else if (m_watm_debug)
            m_sta_cmd = k_report_timing_cmd;
    }
    m_sta_cmd = strip_quotes(m_sta_cmd);
    msg_vdebug_impl(MSG_D_LEVEL_2, "The tcl command to run is: %s", m_sta_cmd.c_str());

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    m_table_model = new CSU_TABLE_TIMING_MODEL();
    m_table_model->init(cmp->get_device_family(), device && device->get_basic_info() ? device->get_basic_info()->get_device_enum() : DEV_DEVICE_INVALID, false,
                        false, false);

    // m_racad is the switch for everything built on the RTM utility and the skew tables. It stays
    // on only if this setting, one of the two families, plexa-aware timing optimization and the
    // plexa retimer all agree.
    if (cfg_is_on("korva_resyn_enable_racad", true)) {
        const int family = cmp->get_device_family();
        if (family == DEV_FAMILY_SELVANECREST || family == DEV_FAMILY_GORSEL) {
            m_racad = true;
            if (!CUT_DEV_TEPI_UTIL::is_plexa_aware_optimize_timing_enabled(cmp)) {
                msg_vdebug_impl(MSG_D_LEVEL_2,
                                "SYN_TAG: Not running RACAD because plexa-aware timing optimization is OFF");
                m_racad = false;
            } else if (!CUT_DEV_TEPI_UTIL::is_plexa_retimer_enabled(cmp)) {
                msg_vdebug_impl(MSG_D_LEVEL_2, "SYN_TAG: Not running RACAD because we're not running the plexa retimer");
                m_racad = false;
            }
        }
        msg_vdebug_impl(MSG_D_LEVEL_2, "SYN_TAG: RACAD is %s", m_racad ? "ON" : "OFF");
    }

    // Only a physical run fetches the delay-estimation model. get_ic_delay uses m_dem without a
    // null test and relies on its is_physical() condition to keep other runs away from it.
    if (physical) {
        m_dem = PTI_DEM::get_instance(cmp, 0);
        m_trz = FMAIN_ENV::get_trz_facade();
    }
}

// The table model is the one object created in the constructor. The environment, netlist,
// accessories and the other pointers were obtained from elsewhere and are not released here.
KORVA_RESYN::~KORVA_RESYN() { delete m_table_model; }

namespace {

// The before or after dumps of the engine's run.
void write_resyn_dumps(FITCC_ENV* env, const char* atom_file, CDB_ATOM_NETLIST* root_netlist, const std::string& root,
                       const char* suffix)
{
    // atom_file is a format with one %s, filled with the dump folder. Fetching that folder also
    // creates it, so the dump below has a place to go.
    char path[4096];
    std::snprintf(path, sizeof path, atom_file, korva_get_synth_dump_path().c_str());
    CUT_ATOM_DUMPER::dump_atom_netlist(FIO_PATH(path), env->get_atom_netlist(), true);
    VLGO_NETLIST_WRITER::write(root_netlist, FITTER_FILES::output_file_path("onespin_vo"),
                               FITTER_FILES::safe_file_name(root + suffix));
}

const char* mode_text(WATM_RESYN_TYPE type)
{
    switch (type) {
    case WATM_FSYN_RESYN: return "fsyn-resyn";
    case WATM_MAP_FOR_TIMING: return "map for pure timing";
    default: return "map with area recovery";
    }
}

} // namespace

// Returns false only when setting up the timing failed, which is before the netlist is touched. An
// engine pass that reports no result is not a failure: the loop goes on and the final clean-up
// still happens.
bool KORVA_RESYN::resynthesize_netlist()
{
    WATM_FIT_INFO_TABLE fit;
    ATOMS inserted, deleted, changed;
    // The two settings decide separately whether the existing timing netlist is kept or rebuilt:
    // the first one before the engine runs, the second one after its changes have come in.
    const bool reuse_export = cfg_is_on("korva_resyn_reuse_tdb_for_export", true);
    const bool reuse_import = cfg_is_on("korva_resyn_reuse_tdb_for_import", true);
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    YHD_PARTITION* root_partition = design ? design->get_partition("|") : nullptr;
    const YHD_STATE* root_state = root_partition ? root_partition->get_state(YHD_PARTITION::s_unspecified) : nullptr;
    CDB_ATOM_NETLIST* root_netlist = root_state ? root_state->get_atom_netlist() : nullptr;
    const std::string root_name = YHD_ROOT::get()->get_name();
    FITCC_DESIGN* fit_design = m_env->get_design();
    const bool dump = cfg_is_on("watm_dump", false);

    // Without timing (timing analysis off) the engine maps without delays.
    FITCC_TDC_UTILITY* tdc = create_timing(reuse_export);
    if (tdc != nullptr && tdc->get_had_tdc_init_errors()) return false;
    // Passing no skews asks for a fresh skew computation. It must run before get_skews, which
    // reads the clock edge delays that this analysis leaves in the timing netlist.
    perform_timing_analysis(tdc, "Before RESYN", nullptr, reuse_export);
    KORVA_RESYN_SKEW_TABLE* skews = m_racad ? get_skews() : nullptr;

    std::unique_ptr<WATM_ENV> watm(new WATM_ENV(m_cmp, m_netlist, m_amu, m_dem));
    msg_vdebug_impl(MSG_D_LEVEL_2, "before resynthesize_netlist cookie: %llu",
                    static_cast<unsigned long long>(fit_design ? fit_design->get_cookie() : 0));
    watm->report_stats("BEFORE_RACAD_MAPPER");
    if (dump) write_resyn_dumps(m_env, "%s/before_watm.atom", root_netlist, root_name, "_watm_golden");

    // With a count of 0 the loop is skipped, but the first analysis has already run, so the
    // clean-up after the loop is still needed.
    int n = cfg_get_int_value("korva_resyn_max_iterations", 1);
    if (n < 0) {
        // A negative count is no count: no iteration, like 0.
        msg_vdebug_impl(MSG_D_LEVEL_2, "korva_resyn_max_iterations < 0");
        n = 0;
    }
    for (int i = 1; i <= n; ++i) {
        char step[64];
        if (i == n)
            std::snprintf(step, sizeof step, "RESYN");
        else
            std::snprintf(step, sizeof step, "RESYN-iter-%d", i);
        // Applies to the passes before the last one. With n = 3, passes 1 and 2 map for pure
        // timing unless this setting is on, and pass 3 maps with area recovery; korva_fsyn_resyn
        // overrides all three.
        const bool recover_area = i < n && cfg_is_on("korva_resyn_all_iterations_recover_area", false);
        WATM_RESYN_TYPE type = WATM_MAP_WITH_AREA_RECOVERY;
        if (cfg_is_on("korva_fsyn_resyn", false))
            type = WATM_FSYN_RESYN;
        else if (i < n && !recover_area)
            type = WATM_MAP_FOR_TIMING;
        msg_vdebug_impl(MSG_D_LEVEL_2, "SYN_TAG: KORVA_RESYN Step %s - running %s", step, mode_text(type));

        // The fit table is refilled in each pass, because the previous pass may have added and
        // removed atoms.
        get_atom_fit_info(&fit, skews);
        watm->export_netlist(m_env->get_tdc_utility_ptr(), fit);
        // When the engine has nothing to hand back, the import and all updates are skipped. The
        // three lists are still empty at this point, so the next pass starts clean.
        if (!watm->resynthesize(type)) continue;

        watm->import_netlist(&inserted, &deleted, &changed);
        // A kept timing netlist still carries the skews on its clock edges, so they are zeroed
        // after the last import. If debugging is on, the analysis further down writes them back
        // from the same table.
        if (i == n && skews != nullptr && reuse_import) set_or_reset_skews(skews, true);
        // The modification notices go out while every atom still exists. After delete_atoms the
        // ids of the deleted ones could no longer be read.
        for (const ATOMS* list : {&inserted, &deleted, &changed})
            for (CDB_ATOM_NODE* atom : *list)
                if (atom != nullptr) m_env->indicate_that_atom_netlist_is_modified(atom->get_id(), false, false);
        insert_atoms(&inserted);
        delete_atoms(&deleted);
        watm->report_stats("AFTER_RACAD_MAPPER");
        msg_vdebug_impl(MSG_D_LEVEL_2, "after resynthesize_netlist cookie: %llu",
                        static_cast<unsigned long long>(fit_design ? fit_design->get_cookie() : 0));
        if (dump) write_resyn_dumps(m_env, "%s/after_watm.atom", root_netlist, root_name, "_watm_revised");

        if (i == n) {
            // After the last pass no mapping follows, so a new analysis is worth its time only for
            // debugging. Otherwise the timing netlist is just rebuilt when it is not to be reused,
            // so that it matches the changed atoms.
            if (m_watm_debug)
                perform_timing_analysis(create_timing(reuse_import), step, skews, false);
            else if (!reuse_import)
                create_timing(false);
        } else {
            perform_timing_analysis(create_timing(reuse_import), step, nullptr, false);
            // The next pass needs delays for the changed netlist, but the skew table is replaced
            // only ahead of the last pass. With n = 3 that is after pass 2, and pass 2 itself
            // works with the table made before the loop.
            if (i == n - 1 && skews != nullptr) {
                delete skews;
                skews = get_skews();
            }
        }
        // The lists are shared by all passes, so they must not carry pointers to atoms that this
        // pass deleted.
        inserted.clear();
        deleted.clear();
        changed.clear();
    }

    // The usual ending. A rebuilt timing netlist gets its skews and its non-global interconnect
    // delays set to zero; a reused one keeps its interconnect delays and only loses the RTM
    // utility.
    if (!m_racad || !m_watm_debug) {
        if (!reuse_import)
            clear_timing(skews);
        else
            remove_racad_timing();
        delete skews;
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Running final timing analysis with RACAD");
        // The old skews are wiped first, so the final report comes from skews computed anew for
        // the finished netlist and not from leftovers of the mapping.
        clear_timing(skews);
        perform_timing_analysis(m_env->get_tdc_utility_ptr(), "RESYN-FINAL", nullptr, false);
        if (skews == nullptr) {
            if (!reuse_import)
                clear_timing(nullptr);
            else
                remove_racad_timing();
        } else {
            delete skews;
            // The last analysis wrote new skews to the clock edges, so a new table is needed to
            // know which edges to zero. It lives just for that step.
            KORVA_RESYN_SKEW_TABLE* fresh = get_skews();
            if (!reuse_import) {
                clear_timing(fresh);
            } else {
                set_or_reset_skews(fresh, true);
                remove_racad_timing();
            }
            delete fresh;
        }
    }
    watm.reset();
    return true;
}

// Fills one record per atom the engine must know something about. An atom without a record is
// unrestricted, has zero skew and has no known location.
void KORVA_RESYN::get_atom_fit_info(WATM_FIT_INFO_TABLE* fit, const KORVA_RESYN_SKEW_TABLE* skews)
{
    std::set<std::string> names;
    if (cfg_is_on("korva_read_dont_touch_atom_names", false)) {
        const char* file = "dont_touch.txt";
        // The name is relative, so the file is looked up in the current working directory. A
        // missing file is no error and gives an empty set; repeated names count once.
        if (FILE* in = std::fopen(file, "r")) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "Reading don't touch atoms from file %s", file);
            char token[1001];
            while (std::fscanf(in, "%1000s", token) == 1) names.insert(token);
            std::fclose(in);
        }
        msg_vdebug_impl(MSG_D_LEVEL_2, "Found %d don't touch names", static_cast<int>(names.size()));
    }

    FITCC_ATOM_MOD_DRC* drc = m_env->get_atom_mod_drc();
    // Clearing comes before the null test, so a missing netlist gives an empty table and not the
    // one from the previous pass.
    fit->clear(false, false);
    int from_file = 0;
    if (m_netlist == nullptr) return;
    for (CDB_ATOM_NODE* atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!is_cell_or_register(atom)) continue;
        bool restricted = false;
        // The question is about the whole atom, and the first refusal ends the loop. An atom
        // without output terminals is never asked about and is not restricted by this step.
        for (const CDB_ATOM_OTERM* o : atom->coterms()) {
            (void)o;
            if (!drc->atom_mod_allowed_for_operation(atom->get_id(), AMM_ATOM_MOD_OP_RESYNTHESIS, nullptr, nullptr,
                                                     nullptr, false)) {
                restricted = true;
                break;
            }
        }
        // The full hierarchical path has to match exactly; there are no wildcards. The test runs
        // only for a non-empty set, which saves building the path of every atom.
        if (!names.empty() && names.count(atom->get_string_hpath()) != 0) {
            restricted = true;
            ++from_file;
        }
        int32_t skew = 0;
        if (skews != nullptr && atom->is_ff()) {
            CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK, 0);
            // Once skews are in use, each register has to have a clock terminal, or the run stops
            // here. A terminal that is merely absent from the table is fine and leaves the skew at
            // 0.
            INTERNAL_CHECK(clk != nullptr, "iterm", "KORVA");
            auto it = skews->find(clk);
            // Only the first of the four stored delays reaches the engine as the skew of the
            // register.
            if (it != skews->end()) skew = it->second.delays[0];
        }
        // In a physical run each placed atom gets a record even when nothing restricts it, because
        // the engine needs its location. Otherwise a record is written just for a restriction or a
        // skew, with -1 for both coordinates.
        if (is_physical() && has_both_coordinates(atom))
            (*fit)[atom] = WATM_FIT_INFO{restricted, skew, atom->get_x(), atom->get_y()};
        else if (restricted || skew != 0)
            (*fit)[atom] = WATM_FIT_INFO{restricted, skew, -1.0f, -1.0f};
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Fit information on %d atoms, %d don't touch atoms from the user file",
                    static_cast<int>(fit->size()), from_file);
}

// Builds a fresh timing netlist, analyses it and clears it again without changing any atom. The
// engine environment is created here only for its statistics.
bool KORVA_RESYN::run_timing_analysis_only()
{
    FITCC_TDC_UTILITY* tdc = create_timing(false);
    if (tdc != nullptr && tdc->get_had_tdc_init_errors()) return false;
    perform_timing_analysis(tdc, "RESYN-FINAL", nullptr, false);
    KORVA_RESYN_SKEW_TABLE* skews = m_racad ? get_skews() : nullptr;
    std::unique_ptr<WATM_ENV> watm(new WATM_ENV(m_cmp, m_netlist, m_amu, nullptr));
    if (m_watm_debug) watm->report_stats("AFTER_RACAD_MAPPER");
    clear_timing(skews);
    watm.reset();
    delete skews;
    return true;
}

// Registers the new atoms with the design; null entries are skipped. The number in the message is
// the length of the list, so it includes such entries.
void KORVA_RESYN::insert_atoms(std::vector<CDB_ATOM_NODE*>* atoms)
{
    FITCC_DESIGN* design = m_env->get_design();
    for (CDB_ATOM_NODE* atom : *atoms)
        if (design != nullptr && atom != nullptr) design->insert_atom(atom, true, true);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Added %d new lcells", static_cast<int>(atoms->size()));
}

void KORVA_RESYN::delete_atoms(std::vector<CDB_ATOM_NODE*>* atoms)
{
    FITCC_DESIGN* design = m_env->get_design();
    if (m_amu == nullptr) return; // no netlist: the engine deleted nothing
    // Recording is off during the batch, which keeps these deletions out of the report. It is
    // switched on again only after end_batch, so that the work done there is left out too.
    m_amu->set_record_in_report(false);
    for (CDB_ATOM_NODE* atom : *atoms) {
        if (atom == nullptr) continue;
        // The design forgets the atom first, without freeing it, because the modification utility
        // still needs it for the deletion in the next statement.
        if (design != nullptr) design->delete_atom_no_free(atom, false, true);
        m_amu->delete_atom(atom, true);
    }
    m_amu->end_batch();
    m_amu->set_record_in_report(true);
    msg_vdebug_impl(MSG_D_LEVEL_2, "Deleted %d existing lcells", static_cast<int>(atoms->size()));
}

// Creates the folder on first use, so asking for the path has a side effect. A folder that cannot
// be created is an internal error and not an empty result.
std::string korva_get_synth_dump_path()
{
    const std::string folder = FITTER_FILES::output_file_path("synth_dumps");
    if (!FIO_FILE_SYSTEM::exists(FIO_PATH(folder)) && !FIO_FILE_SYSTEM::create(FIO_PATH(folder)))
        INTERNAL_FAIL("FIO_FILE_SYSTEM::create(\"synth_dumps\")", "KORVA");
    return folder;
}

// ---- timing data ---------------------------------------------------------------------------

namespace {

// Locations of one connection for the delay-estimation model.
class KORVA_DEM_CALLBACKS : public PTI_DEM::CONNECTION_CALLBACKS {
public:
    // One object describes one connection. The callbacks ignore the terminal they are asked about
    // and give the same two positions each time, so an object must not be reused for another
    // connection.
    KORVA_DEM_CALLBACKS(short sx, short sy, short dx, short dy) : m_sx(sx), m_sy(sy), m_dx(dx), m_dy(dy) {}
    bool get_pin_locations(short* sx, short* sy, short* dx, short* dy, CDB_ATOM_ITERM*, int) override
    {
        *sx = m_sx;
        *sy = m_sy;
        *dx = m_dx;
        *dy = m_dy;
        return true;
    }
    bool get_atom_locations(short* sx, short* sy, short* sz, short* dx, short* dy, short* dz, CDB_ATOM_ITERM*,
                            int) override
    {
        *sx = m_sx;
        *sy = m_sy;
        *sz = 0;
        *dx = m_dx;
        *dy = m_dy;
        *dz = 0;
        return true;
    }
    // Reports success with a false flag, so the model estimates the connection as ordinary
    // routing.
    bool get_dedicated(bool* dedicated, CDB_ATOM_ITERM*, int) override
    {
        *dedicated = false;
        return true;
    }
    bool get_iport(DB_INPUT_PORT_TYPE* port, CDB_ATOM_ITERM*, int) override
    {
        *port = static_cast<DB_INPUT_PORT_TYPE>(CDB_NO_PORT);
        return true;
    }

private:
    short m_sx, m_sy, m_dx, m_dy;
};

// Can be null when no timing netlist is loaded; both users below test for that.
TDB_NETLIST* timing_netlist() { return tdc_get_accessories()->get_tdb_netlist(); }

// A file of the output folder opened for writing, the folder made when
// missing; null when it cannot be opened.
std::FILE* open_output_file(const std::string& name)
{
    const std::string path = FITTER_FILES::output_file_path(name);
    const std::string dir = std::filesystem::path(path).parent_path().string();
    // A failure to create the folder is not handled here. It shows up as a null result of the open
    // call, which the caller has to test before writing and closing.
    if (!dir.empty() && !FIO_FILE_SYSTEM::exists(FIO_PATH(dir))) FIO_FILE_SYSTEM::create(FIO_PATH(dir));
    return std::fopen(path.c_str(), "w");
}

// Hierarchical atoms are looked up in the delay table as black boxes and not under their own type.
CDB_ATOM_TYPE type_of(const CDB_ATOM_NODE* atom)
{
    return atom->is_hierarchical() ? CDB_ATOM_TYPE{CDB_ATOM_TYPE_BLACKBOX} : atom->get_atom_type();
}

// The edges of the timing netlist that carry a clock into a sequential
// node, in node id order: each with the clock input port it starts at.
template <class F> void for_each_clock_edge(TDB_NETLIST* netlist, F f)
{
    // The edge runs from the clock port to the sequential node, so the port is found at its source
    // end. One port can be reported several times, once for each sequential node it feeds; edges
    // whose source has no input terminal are passed over.
    for (int32_t id = 0; id < netlist->get_node_count(); ++id) {
        const TDB_NODE* node = netlist->get_node(id);
        if (node == nullptr || (node->get_flags() & TDB_NODE_FLAG_SEQUENTIAL_MASK) == 0) continue;
        for (TDB_EDGE_ITER it = netlist->begin_clock_edges(node); !it.at_end(); ++it) {
            TDB_EDGE* edge = netlist->get_edge(it.get_edge_id());
            const TDB_NODE* src = edge->get_src_node(netlist);
            CDB_ATOM_ITERM* port = src ? src->get_iterm() : nullptr;
            if (port != nullptr) f(edge, port);
        }
    }
}

} // namespace

// Tries the placement-based estimate first and falls back to the delay table. Both counters are
// optional. Connections that return 0 early, for a missing end or the zero setting, appear in
// neither count.
int KORVA_RESYN::get_ic_delay(CDB_ATOM_ITERM* iterm, int* physical_count, int* table_count)
{
    static const bool zero = cfg_is_on("watm_use_ic_delay_zero", false);
    static const bool fanout_penalty = cfg_is_on("korva_use_fanout_delay_penalty", false);
    static const bool verbose = cfg_is_on("korva_ic_delays_verbose", false);
    static bool first = true;
    if (first) {
        first = false;
        if (zero)
            msg_vdebug_impl(MSG_D_LEVEL_2, "Timing analysis using ic delay 0 on atom netlist for RACAD mapper");
        else if (fanout_penalty)
            msg_vdebug_impl(MSG_D_LEVEL_2,
                            "Timing analysis using fanout delay penalty on atom netlist for RACAD mapper");
    }
    if (zero) return 0;

    CDB_ATOM_NODE* dst = iterm ? iterm->get_my_node() : nullptr;
    CDB_ATOM_OTERM* source = iterm ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    CDB_ATOM_NODE* src = source ? source->get_my_node() : nullptr;
    if (dst == nullptr || source == nullptr || src == nullptr) return 0;

    if (is_physical() && has_both_coordinates(src) && has_both_coordinates(dst)) {
        // Coordinates are rounded to whole grid positions, with halves going up: 12.5 becomes 13.
        // They are known to be non-negative here.
        const int sx = static_cast<int>(std::lround(src->get_x()));
        const int sy = static_cast<int>(std::lround(src->get_y()));
        const int dx = static_cast<int>(std::lround(dst->get_x()));
        const int dy = static_cast<int>(std::lround(dst->get_y()));
        if (korva_can_use_physical_delays(source, iterm, sx, sy, dx, dy)) {
            KORVA_DEM_CALLBACKS callbacks(static_cast<short>(sx), static_cast<short>(sy), static_cast<short>(dx),
                                          static_cast<short>(dy));
            PTI_DEM::IC_DELAY estimate;
            if (m_dem->get_ic_delay(estimate, iterm, &callbacks, -1)) {
                // The estimate is the mean of the slowest rise and fall. The factor is the float
                // nearest to 10^12, so seconds become picoseconds: 2e-10 for rise and 3e-10 for
                // fall give 250.
                const float seconds = (estimate.max_rise + estimate.max_fall) / 2.0f;
                const int delay = static_cast<int>(std::lround(seconds * 999999995904.0f));
                if (physical_count) ++*physical_count;
                if (verbose)
                    msg_vdebug_impl(MSG_D_LEVEL_2, "Using physical delay %d. Src %s dst %s (%d,%d) -> (%d,%d)", delay,
                                    korva_get_oterm_string(source).c_str(), korva_get_iterm_string(iterm).c_str(), sx,
                                    sy, dx, dy);
                return delay;
            }
        }
    }

    if (m_table_model == nullptr) return 0;
    CSU_IC_TIMING_ELEMENT element;
    element.src_type = type_of(src);
    element.src_usage = source->get_any_usage_as();
    element.dst_type = type_of(dst);
    element.dst_port_type = iterm->get_port_type();
    // The table knows only the kinds of atoms and ports, not the distance between them. A
    // combination without a record yields 0 and is still counted as a table delay.
    const CSU_IC_TIMING_RECORD* record = m_table_model->get_ic_delay(element);
    int delay = record ? record->delay : 0;
    if (table_count) ++*table_count;
    if (verbose)
        msg_vdebug_impl(MSG_D_LEVEL_2, "Using non-physical delay %d. Src %s dst %s", delay,
                        korva_get_oterm_string(source).c_str(), korva_get_iterm_string(iterm).c_str());
    // The penalty belongs to table delays alone; a physical estimate has already returned above.
    if (fanout_penalty) delay += watm_get_fanout_delay_penalty(source);
    return delay;
}

// Decides which connections use placement-based delays. The two boundary modes and the except-DFF
// mode hold back connections between lcells, whose positions may not survive the re-mapping.
bool korva_can_use_physical_delays(CDB_ATOM_OTERM* source, CDB_ATOM_ITERM* sink, int sx, int sy, int dx, int dy)
{
    static const bool hard = cfg_is_on("wtim_phys_delay_hard_boundaries", false);
    static const bool high_fanout = cfg_is_on("wtim_phys_delay_hard_boundaries_or_high_fanout", false);
    static const bool except_dff = cfg_is_on("wtim_phys_delay_hard_boundaries_except_dff_dest", false);
    static const int threshold = cfg_get_int_value("wtim_phys_delay_distance_threshold", -1);
    static bool first = true;
    const bool all = !hard && !high_fanout && !except_dff;
    if (first) {
        first = false;
        const char* mode = hard          ? "hard boundaries"
                           : high_fanout ? "hard boundaries or high fanout"
                           : except_dff  ? "hard boundaries except DFF din"
                                         : "all";
        msg_vdebug_impl(MSG_D_LEVEL_2, "KORVA is using physical delays. Mode = %s, distance threshold = %d", mode,
                        threshold);
    }
    // Connections shorter than the threshold use the table, in every mode; -1 turns the test off.
    // With a threshold of 4, going from (1,1) to (3,2) is a distance of 3 and is refused, while a
    // distance of 4 passes.
    if (threshold != -1 && threshold > std::abs(sx - dx) + std::abs(sy - dy)) return false;
    if (all) return true;
    const CDB_ATOM_NODE* src = source->get_my_node();
    const CDB_ATOM_NODE* dst = sink->get_my_node();
    if (!src->is_lcell_comb()) return true;
    // The limit is strict: 16 fanouts are not many, 17 are.
    auto many_fanouts = [&] { return source->has_fanout_greater_than(16, CDB_TRAVERSE::FLATTEN); };
    if (dst->is_lcell_comb()) return high_fanout ? many_fanouts() : false;
    if (!except_dff) return true;
    // In the except-DFF mode the D input of a register is treated like another lcell. Other
    // register inputs, such as the clock, still get physical delays.
    if (dst->is_ff() && sink->get_port_type() == DB_IPORT_D) return high_fanout ? many_fanouts() : false;
    return true;
}

// Returns the input terminal at which an edge ends, which identifies the connection. Null means
// that the edge is no such connection, and set_or_reset_ic_delays leaves it unchanged.
CDB_ATOM_ITERM* get_tdb_edge_iterm(TDB_EDGE* edge)
{
    if (edge == nullptr || !edge->is_for_tdc()) return nullptr;
    TDB_NETLIST* netlist = timing_netlist();
    const TDB_NODE* dst = netlist ? edge->get_dst_node(netlist) : nullptr;
    return dst ? dst->get_iterm() : nullptr;
}

bool is_global_iterm(CDB_ATOM_ITERM* iterm) { return iterm != nullptr && iterm->is_global(); }

// Walks all edges and gives non-global connections an estimate, or zero when set is false. Global
// ones are never estimated: they are zeroed if reset_globals is true and otherwise keep the delay
// they have.
void KORVA_RESYN::set_or_reset_ic_delays(bool set, bool reset_globals)
{
    TDB_NETLIST* netlist = m_tdc_accessories->get_tdb_netlist();
    if (netlist == nullptr) return;
    int physical = 0, table = 0;
    for (int32_t id = 0; id < netlist->get_edge_count(); ++id) {
        TDB_EDGE* edge = netlist->get_edge(id);
        CDB_ATOM_ITERM* port = get_tdb_edge_iterm(edge);
        if (port == nullptr) continue;
        int32_t delay;
        if (!is_global_iterm(port))
            delay = set ? get_ic_delay(port, &physical, &table) : 0;
        else if (reset_globals)
            delay = 0;
        else
            continue;
        // There is a single estimate, so it is stored in all four delay slots of the edge.
        const int32_t delays[4] = {delay, delay, delay, delay};
        edge->set_4_delays(netlist, delays);
    }
    if (set)
        msg_vdebug_impl(MSG_D_LEVEL_2, "Set %d IC delays. %d physical, %d non-physical", physical + table, physical,
                        table);
}

// With keep true an existing utility is used again and its timing netlist stays; otherwise
// everything is removed first, so that a new one is built. The result can be null, and callers
// pass it on in that state.
FITCC_TDC_UTILITY* KORVA_RESYN::create_timing(bool keep)
{
    if (!keep) remove_timing();
    return m_env->get_tdc_utility_or_create_if_necessary(0, 2, 0, false, false, !keep, !keep, nullptr, false, false);
}

// The utility is released before the accessories drop it, since the pointer comes from them.
// Without RACAD this does nothing, so an RTM utility set up by someone else stays in place.
void KORVA_RESYN::remove_racad_timing()
{
    if (!m_racad) return;
    if (TDC_RTM_UTILITY* rtm = m_tdc_accessories->get_rtm_utility()) {
        rtm->release(true, false);
        m_tdc_accessories->drop_rtm_utility();
    }
}

// Takes down the layers from top to bottom: the RTM utility, then the helper nodes in the timing
// netlist, and the timing utility last.
void KORVA_RESYN::remove_timing()
{
    remove_racad_timing();
    if (m_tdc_accessories->has_tdb_netlist_loaded()) m_tdc_accessories->delete_wta_utility_nodes_and_assignments();
    if (m_env->get_tdc_utility_ptr() != nullptr) m_env->delete_tdc_utility_completely();
}

// Copies the delays of all clock edges into a new table that the caller must delete. Without a
// timing netlist the table is empty, not null.
KORVA_RESYN_SKEW_TABLE* KORVA_RESYN::get_skews()
{
    auto* table = new KORVA_RESYN_SKEW_TABLE();
    std::FILE* file = nullptr;
    if (cfg_is_on("korva_resyn_show_skews", false))
        file = open_output_file("skews.txt");
    int non_zero = 0;
    if (TDB_NETLIST* netlist = m_tdc_accessories->get_tdb_netlist()) {
        for_each_clock_edge(netlist, [&](TDB_EDGE* edge, CDB_ATOM_ITERM* port) {
            KORVA_RESYN_DELAY_STRUCT d;
            edge->get_4_delays(netlist, d.delays);
            if (d.delays[0] != 0 || d.delays[1] != 0 || d.delays[2] != 0 || d.delays[3] != 0) ++non_zero;
            // Looked up before the new value is stored, so the log can compare the two. If a port
            // is met twice, the later edge replaces the earlier one.
            auto it = table->find(port);
            if (file) {
                std::fprintf(file, "Skew (%4d, %4d, %4d, %4d) : %s\n", d.delays[0], d.delays[1], d.delays[2],
                             d.delays[3], get_tdb_edge_string(edge).c_str());
                if (it != table->end()) {
                    const int32_t* p = it->second.delays;
                    const bool same = p[0] == d.delays[0] && p[1] == d.delays[1] && p[2] == d.delays[2] &&
                                      p[3] == d.delays[3];
                    char note[128];
                    if (same)
                        std::snprintf(note, sizeof note, "same");
                    else
                        std::snprintf(note, sizeof note, "different (%4d, %4d, %4d, %4d)", p[0], p[1], p[2], p[3]);
                    std::fprintf(file, "Found iterm %s for a second time. Prev delays are %s\n",
                                 korva_get_iterm_string(port).c_str(), note);
                }
            }
            (*table)[port] = d;
        });
    }
    msg_vdebug_impl(MSG_D_LEVEL_2, "Saved skew on %d (%d non zero) clock iterms", static_cast<int>(table->size()),
                    non_zero);
    if (file) std::fclose(file);
    return table;
}

// Touches only edges whose port is in the table; clocks added since the table was made keep their
// delays. Reset writes zeros instead of the stored values, but still needs the table to select the
// edges.
bool KORVA_RESYN::set_or_reset_skews(KORVA_RESYN_SKEW_TABLE* skews, bool reset)
{
    TDB_NETLIST* netlist = m_tdc_accessories->get_tdb_netlist();
    if (netlist == nullptr) return false;
    int count = 0;
    for_each_clock_edge(netlist, [&](TDB_EDGE* edge, CDB_ATOM_ITERM* port) {
        auto it = skews->find(port);
        if (it == skews->end()) return;
        const int32_t zeros[4] = {0, 0, 0, 0};
        edge->set_4_delays(netlist, reset ? zeros : it->second.delays);
        ++count;
    });
    msg_vdebug_impl(MSG_D_LEVEL_2, "%s skew on %d clock iterms", reset ? "Reset" : "Restored", count);
    return count == static_cast<int>(skews->size());
}

// Removes what an analysis has written. Global connections are left as they are, because the
// second argument is false.
void KORVA_RESYN::clear_timing(KORVA_RESYN_SKEW_TABLE* skews)
{
    remove_racad_timing();
    if (skews != nullptr) set_or_reset_skews(skews, true);
    set_or_reset_ic_delays(false, false);
}

bool KORVA_RESYN::perform_timing_analysis(FITCC_TDC_UTILITY* tdc, const std::string& name,
                                          KORVA_RESYN_SKEW_TABLE* skews, bool reset_globals)
{
    FITTER_PROFILE_BIN(bin, "perform_timing_analysis");
    // The estimates must be on the edges before the RTM preparation and the analysis, which both
    // read them.
    set_or_reset_ic_delays(true, reset_globals);
    if (m_racad) {
        TDC_ANALYSIS_PARAMS params = m_tdc_accessories->get_analysis_params();
        params.m_retimer_aware = true;
        params.m_hold = false;
        // The delays have just been rewritten on the edges directly, so the analysis has to start
        // from scratch.
        params.m_incremental = false;
        if (skews != nullptr) {
            FITTER_PROFILE_BIN(reused, "perform_timing_analysis_with_reused_skews");
            // Stored skews are put back on the clock edges, and the RTM preparation is left out.
            // This shows the timing of the new netlist under the skews the mapping was based on.
            set_or_reset_skews(skews, false);
            m_tdc_accessories->run_analysis(0, params, true);
        } else {
            FITTER_PROFILE_BIN(racad, "perform_timing_analysis_with_racad");
            m_tdc_accessories->setup_rtm_utility();
            if (TDC_RTM_UTILITY* rtm = m_tdc_accessories->get_rtm_utility()) {
                // The optional slack balancing has to lie between prepare and
                // finalize_preparation, and the analysis follows once the preparation is closed.
                rtm->prepare();
                if (cfg_is_on("korva_resyn_balance_slacks", false)) {
                    msg_vdebug_impl(MSG_D_LEVEL_2, "Slack balancing is on");
                    rtm->balance_slacks();
                }
                rtm->finalize_preparation();
            }
            m_tdc_accessories->run_analysis(0, params, true);
        }
    } else if (tdc != nullptr) {
        // Only this branch uses tdc. If it is null and RACAD is off, the interconnect delays are
        // set but no analysis runs.
        tdc->perform_quick_timing_analysis(false);
    }
    // The report follows the analysis in all modes; name is the step label under which it is
    // filed.
    if (!m_sta_cmd.empty()) {
        m_tdc_accessories->begin_analysis_report();
        m_tdc_accessories->name_analysis_report(name, 0);
        if (m_tdc_accessories->runs_sta_tcl_cmd()) m_tdc_accessories->run_sta_tcl_cmd(m_sta_cmd);
    }
    return true;
}

// ---- names in debug texts ------------------------------------------------------------------

std::string korva_get_iterm_string(CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr) return "I";
    const char* port = iterm->get_wysiwyg_port_name();
    return std::string(port ? port : "") + "/" + iterm->get_my_node()->get_string_hpath();
}

std::string korva_get_oterm_string(CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr) return "O";
    const char* port = oterm->get_wysiwyg_port_name();
    return std::string(port ? port : "") + "/" + oterm->get_my_node()->get_string_hpath();
}

std::string get_tdb_edge_string(TDB_EDGE* edge)
{
    TDB_NETLIST* netlist = timing_netlist();
    const TDB_NODE* src = edge && netlist ? edge->get_src_node(netlist) : nullptr;
    const TDB_NODE* dst = edge && netlist ? edge->get_dst_node(netlist) : nullptr;
    std::string s = "NIL", d = "NIL";
    // A source without incoming edges stays "NIL", so an edge that starts at such a node to b
    // reads "NIL->b". A null edge or a missing timing netlist gives "NIL->NIL".
    if (src != nullptr && src->get_first_incoming_edge() != -1) src->get_string_name(netlist, s, 0);
    if (dst != nullptr) dst->get_string_name(netlist, d, 0);
    return s + "->" + d;
}

// Runs unforced, so a netlist that already has placed cells is returned unchanged. The run is
// therefore never physical, and the locations are not cleared on this path.
bool KORVA_EXPERT::run_resynthesis() { return KORVA_RESYN_WRAPPER::run(m_cmp, m_env, false); }

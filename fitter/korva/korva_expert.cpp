// The flow expert itself: the singleton, construction (which loads the
// run-time library "fitter_brelm" for the expert's lifetime), the small
// methods every stage shares, the retimer's environment with its binding to
// "mesk_rtm", and the snapshot and flow queries of the stages.
#include "h/korva_expert.h"

#include "a2c_interface.h"
#include "amm_atom_mod_utility.h"
#include "cfg.h"
#include "cio.h"
#include "cmp_facade.h"
#include "cut_tepi_util.h"
#include "fitcc_design.h"
#include "fitcc_env.h"
#include "fitcc_location_checks.h"
#include "fitcc_prefit_host.h"
#include "fitcc_vell_recompile.h"
#include "fitter_profile_bins.h"
#include "h/korva_util.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_sys.h"
#include "pti_dem.h"
#include "thr_drl.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

MEM_INITIALIZER s_mem_initializer("KORVA");

// Read once when the library loads; the finalize stage and the
// post-finalize operations consult it.
const bool s_do_lcell_to_lm_conversion = cfg_is_on("do_lcell_to_lm_conversion", false);

KORVA_EXPERT* s_expert = nullptr;

// "mesk_rtm" stays loaded from its first use until shutdown, so a retimer
// engine made at any stage can be created without asking the loader again.
THR_DRL_HANDLE s_rtm_library = nullptr;
RTM_UTILITY_FACTORY_FN s_rtm_factory = nullptr;

// The loader's own text is the internal error: it names the library and
// why it could not be used.
[[noreturn]] void loader_error(const char* file, int line)
{
    const std::string text = thr_drl_get_error();
    MSG_INTERNAL_ERROR::report(text.c_str(), "KORVA", file, line);
}

} // namespace

bool korva_do_lcell_to_lm_conversion() { return s_do_lcell_to_lm_conversion; }

// ---- singleton --------------------------------------------------------------------------

KORVA_EXPERT* KORVA_EXPERT::create(CMP_FACADE* cmp, FITCC_ENV* env)
{
    INTERNAL_CHECK(!exists(), "!exists()", "KORVA");
    s_expert = new KORVA_EXPERT(cmp, env);
    return s_expert;
}

KORVA_EXPERT* KORVA_EXPERT::get()
{
    INTERNAL_CHECK(exists(), "exists()", "KORVA");
    return s_expert;
}

bool KORVA_EXPERT::exists() { return s_expert != nullptr; }

void KORVA_EXPERT::destroy()
{
    KORVA_EXPERT* expert = s_expert;
    s_expert = nullptr;
    delete expert;
}

// ---- construction and destruction ---------------------------------------------------------

KORVA_EXPERT::KORVA_EXPERT(CMP_FACADE* cmp, FITCC_ENV* env) : m_cmp(cmp), m_env(env)
{
    FITTER_PROFILE_BIN_CAT(bin, "KORVA_EXPERT::KORVA_EXPERT", "Prefit - Other");
    m_start_time = 0;
    m_errors_at_start = 0;

    INTERNAL_CHECK(m_env != nullptr, "m_env != NULL", "KORVA");
    m_design = m_env->get_design();
    INTERNAL_CHECK(m_design != nullptr, "m_design != NULL", "KORVA");

    FITCC_ECO* eco = m_env->get_eco();
    m_is_eco_compile = eco->is_eco_compile();
    m_skip_trz = m_is_eco_compile ? eco->eco_skip_trz() : false;

    msg_vdebug_impl(MSG_D_LEVEL_2, "***** KORVA_EXPERT is dynamically loading BRELM *****");
    THR_DRL_HANDLE library = thr_drl_load("fitter_brelm");
    if (!library) loader_error(__FILE__, __LINE__);
    m_fit_api_library = library;
    m_fit_api_factory =
        reinterpret_cast<BRELM_FITCC_FACTORY_FN>(thr_drl_find_function(library, "brelm_fitcc_factory"));
    if (!m_fit_api_factory) loader_error(__FILE__, __LINE__);
    m_fit_api_deleter = reinterpret_cast<BRELM_DELETE_FN>(thr_drl_find_function(library, "brelm_delete_brelm"));
    if (!m_fit_api_deleter) loader_error(__FILE__, __LINE__);
    m_fit_api = m_fit_api_factory(m_env);
    INTERNAL_CHECK(m_fit_api != nullptr, "m_fit_api != 0", "KORVA");

    INTERNAL_CHECK(A2C_INTERFACE::get_or_create_instance() != nullptr, "Could not create A2C interface", "KORVA");

    m_finalize_irspar = cfg_is_on("korva_finalize_irspar", true);
    m_finalize_spar_flow = cfg_is_on("korva_finalize_spar_flow", true);
    if (m_finalize_irspar) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "korva_finalize_irspar=on -> morwen_test_incremental_router=off, morwen_incremental_router=on");
        msg_vdebug_impl(MSG_D_LEVEL_2, "TRZ SPaR disabled, using IRSPaR.");
        m_test_incremental_router = false;
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, "korva_finalize_irspar=off, read INI for morwen_test_incremental_router");
        m_test_incremental_router = cfg_is_on("morwen_test_incremental_router", false);
    }
}

KORVA_EXPERT::~KORVA_EXPERT()
{
    PTI_DEM::shutdown();
    // The fitter API object's code lives in the library: free it first.
    if (m_fit_api_deleter) m_fit_api_deleter(m_fit_api);
    m_fit_api = nullptr;
    if (m_fit_api_library) thr_drl_unload(static_cast<THR_DRL_HANDLE>(m_fit_api_library));
    m_fit_api_library = nullptr;
    KORVA_HACK_NOTICE("Implement FF modes, maybe");
}

// ---- small methods ------------------------------------------------------------------------

int32_t KORVA_EXPERT::get_num_errors_posted()
{
    MSG_REPORT* report = msg_get_default_report();
    INTERNAL_CHECK(report != nullptr, "msg_get_default_report() != NULL", "KORVA");
    int count = 0;
    report->get_message_count(MSG_POST_TYPE_ERROR, &count);
    return count;
}

bool KORVA_EXPERT::check_constraint_legality()
{
    FITTER_PROFILE_BIN_CAT(bin, "KORVA_EXPERT::check_constraint_legality", "Prefit - Other");
    m_env->report_fitter_status(5, FITCC_ENV::FITTER_PREPARATION);
    bool ok = FITCC_MAC_LOCATION_CHECK::check_legality(m_env, "first", false);
    if (ok) ok = FSAC_RAM_LOCATION_CHECK::check_legality(m_env, false);
    return ok;
}

bool KORVA_EXPERT::run_u2b2_prefit()
{
    if (FITCC_VELL_RECOMPILE_UTILITY::all_partitions_can_skip_fitter()) {
        msg_vdebug_impl(MSG_D_LEVEL_2,
                        "VELL RECOMPILE is skipping KORVA_EXPERT::run_u2b2_prefit and re-using previous U2B2 model");
        U2B2_CONFIG_CREATOR_MODULE::set_atom_locations(m_env->get_chip_db_entry());
        return true;
    }
    KORVA_HACK_NOTICE("Move the LALE initialization somewhere better");
    lale_initialize_threads();
    lab_dummy();
    return m_env->run_u2b2_prefit();
}

bool KORVA_EXPERT::translate_current_strengths() { return CIO::translate_current_strengths(true); }

// ---- the retimer's environment ------------------------------------------------------------

KORVA_RTM_ENV::~KORVA_RTM_ENV()
{
    delete m_amu;
    m_amu = nullptr;
}

bool KORVA_RTM_ENV::get_bool_data(BOOL_DATA code) const
{
    INTERNAL_CHECK(code >= 0 && code < NUM_BOOL_DATA, "code < RTM_ENV::NUM_BOOL_DATA", "KORVA");
    return m_bool_data[code];
}

void KORVA_RTM_ENV::set_bool_data(BOOL_DATA code, bool value)
{
    INTERNAL_CHECK(code >= 0 && code < NUM_BOOL_DATA, "code < RTM_ENV::NUM_BOOL_DATA", "KORVA");
    m_bool_data[code] = value;
}

bool KORVA_RTM_ENV::copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2)
{
    INTERNAL_CHECK(m_design != nullptr, "m_design", "KORVA");
    return m_design->copy_atom_location_constraints(from, to, b1, b2);
}

RTM_UTILITY* KORVA_RTM_ENV::create_rtm_utility(FITCC_RDB_TABLE* table)
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", "KORVA");
    m_cmp = env->get_cmp();
    m_atom_netlist = env->get_atom_netlist();
    AMM_ATOM_MOD_UTILITY* amu = env->create_atom_mod_utility_for_algorithm(7, table);
    delete m_amu;
    m_amu = amu;
    m_design = env->get_design();
    INTERNAL_CHECK(m_cmp != nullptr, "m_cmp", "KORVA");
    INTERNAL_CHECK(m_atom_netlist != nullptr, "m_atom_netlist", "KORVA");
    INTERNAL_CHECK(m_amu != nullptr, "m_amu", "KORVA");
    INTERNAL_CHECK(m_design != nullptr, "m_design", "KORVA");

    if (!s_rtm_library) {
        s_rtm_library = thr_drl_load("mesk_rtm");
        if (!s_rtm_library) loader_error(__FILE__, __LINE__);
    }
    if (!s_rtm_factory) {
        s_rtm_factory =
            reinterpret_cast<RTM_UTILITY_FACTORY_FN>(thr_drl_find_function(s_rtm_library, "rtm_utility_factory"));
        if (!s_rtm_factory) loader_error(__FILE__, __LINE__);
    }
    return s_rtm_factory(this);
}

void korva_unload_rtm_library()
{
    if (!s_rtm_library) return;
    thr_drl_unload(s_rtm_library);
    s_rtm_library = nullptr;
    s_rtm_factory = nullptr;
}

// ---- snapshot and flow queries ------------------------------------------------------------

int get_yhd_snapshot()
{
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    INTERNAL_CHECK(design != nullptr, "design", "KORVA");
    YHD_PARTITION* root = design->get_top_partition();
    INTERNAL_CHECK(root != nullptr, "root_partition", "KORVA");
    const std::string& name = root->get_state(YHD_PARTITION::s_unspecified)->get_ydb_state().get_snapshot_name();
    // Parsing reports an empty or unknown name as an internal error.
    return YHD_SNAPSHOT_ENUM(name).as_int();
}

bool force_kd_ea_flow()
{
    const int snapshot = get_yhd_snapshot();
    if (snapshot == YHD_SNAPSHOT::LEAPFOLD) return cfg_is_on("fit_lpd_force_ea_flow", true);
    if (snapshot > YHD_SNAPSHOT::ROUTED) {
        const CMP_FACADE* cmp = FITCC_ENV::s_env ? FITCC_ENV::s_env->get_cmp() : nullptr;
        return CUT_DEV_TEPI_UTIL::is_plexa_retimer_debugging_flow_enabled(cmp);
    }
    return false;
}

std::vector<TDB_TIMING_MODEL> get_retimer_timing_models()
{
    KORVA_RTM_ENV rtm_env;
    RTM_UTILITY* rtm_util = rtm_env.create_rtm_utility(nullptr);
    INTERNAL_CHECK(rtm_util != nullptr, "rtm_util", "KORVA");
    std::vector<TDB_TIMING_MODEL> models;
    rtm_util->get_timing_models(models);
    if (models.empty()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "No retimer timing models defined");
    } else {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Retimer timing models:");
        for (const TDB_TIMING_MODEL& model : models)
            msg_vdebug_impl(MSG_D_LEVEL_2, "    %s", model.get_debug_string().c_str());
    }
    delete rtm_util;
    return models;
}

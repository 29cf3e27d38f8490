#pragma once
// The flow expert: one per fitter run, created at start-up and destroyed at
// shutdown. Every stage entry point of the library calls one of its
// methods; the stage methods share its fields.
#include <cstdint>
#include <string>
#include <vector>
#include "brelm_fitter_api.h"
#include "rtm_utility.h"
#include "tdb_timing_model.h"
#include "trz_facade.h"

class CMP_FACADE;
class FITCC_ENV;
class FITCC_DESIGN;
class FITCC_RDB_TABLE;
class FITCC_NETLIST_REUSE_UTILITY;
class BRELM_FITTER_API;
class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;

class KORVA_EXPERT {
public:
    // --- singleton -------------------------------------------------------
    static KORVA_EXPERT* create(CMP_FACADE* cmp, FITCC_ENV* env);
    static KORVA_EXPERT* get();
    static bool exists();
    static void destroy();
    static int32_t get_num_errors_posted();

    virtual ~KORVA_EXPERT();

    // --- small methods of the expert ------------------------------------
    bool check_constraint_legality();
    bool run_u2b2_prefit();
    bool translate_current_strengths();
    void set_errors_at_start(int32_t count) { m_errors_at_start = count; }

    // --- post-plan operations -------------------------------------------
    bool perform_port_translation_wrapper();
    bool perform_lutram_conversion();
    bool perform_p2c();
    bool perform_user_logic_duplication();

    // --- snapshots and the timing-netlist write -------------------------
    bool write_out_tdb_netlist(bool tdb_flag, bool force_write);

    // --- placer and router engine calls ----------------------------------
    bool run_trz(bool place, bool route, bool finalize, bool place_fixup, BSYN_FLOW_TYPE flow_type);
    bool trz_prelude(FITCC_NETLIST_REUSE_UTILITY* reuse);
    void trz_postlude(bool success, FITCC_NETLIST_REUSE_UTILITY* reuse);
    bool run_post_place_operation();
    bool post_place_operation();
    bool bsyn_unit(const char* unit_name);

    // --- register restructuring hooks ------------------------------------
    bool run_resynthesis();

    // --- placement stage -------------------------------------------------
    bool place();

    // --- design processing without a device, debug dumps -----------------
    bool process_design_without_device();

    // --- routing stage and route-stage operations ------------------------
    bool route();
    bool global_route();
    bool bsyn_post_route_fixup_iter(bool a, bool b, bool& out_a, bool& out_b);

    // --- retime, leapfold, finalize, checks ------------------------------
    bool retime();
    bool leapfold();
    bool finalize();
    void check_and_report(bool enabled, bool full_checks);

    // Fields read by the stage methods.
    bool m_is_eco_compile = false;
    bool m_skip_trz = false;
    CMP_FACADE* m_cmp = nullptr;
    FITCC_ENV* m_env = nullptr;
    FITCC_DESIGN* m_design = nullptr;
    int64_t m_start_time = 0;
    int32_t m_errors_at_start = 0;
    void* m_fit_api_library = nullptr;
    BRELM_FITCC_FACTORY_FN m_fit_api_factory = nullptr;
    BRELM_DELETE_FN m_fit_api_deleter = nullptr;
    BRELM_FITTER_API* m_fit_api = nullptr;
    bool m_finalize_irspar = true;
    bool m_finalize_spar_flow = true;
    bool m_test_incremental_router = false;

private:
    KORVA_EXPERT(CMP_FACADE* cmp, FITCC_ENV* env);
    KORVA_EXPERT(const KORVA_EXPERT&) = delete;
    KORVA_EXPERT& operator=(const KORVA_EXPERT&) = delete;
};

// The flag "do_lcell_to_lm_conversion", read once when the library loads.
bool korva_do_lcell_to_lm_conversion();

// Snapshot and flow queries.
int get_yhd_snapshot();
bool force_kd_ea_flow();
std::vector<TDB_TIMING_MODEL> get_retimer_timing_models();

// The environment the library hands the retimer engine. Built on the
// stack with everything null and every flag false; create_rtm_utility
// fills the pointers.
class KORVA_RTM_ENV : public RTM_ENV {
public:
    KORVA_RTM_ENV() = default;
    ~KORVA_RTM_ENV() override;
    CMP_FACADE* get_cmp_facade() override { return m_cmp; }
    CDB_ATOM_NETLIST* get_atom_netlist() override { return m_atom_netlist; }
    AMM_ATOM_MOD_UTILITY* get_atom_mod_utility() override { return m_amu; }
    bool get_bool_data(BOOL_DATA code) const override;
    bool copy_atom_location_constraints(const CDB_ATOM_NODE* from, CDB_ATOM_NODE* to, bool b1, bool b2) override;

    void set_bool_data(BOOL_DATA code, bool value);
    // The retimer engine for this environment; the caller owns it and
    // deletes it before this object goes.
    RTM_UTILITY* create_rtm_utility(FITCC_RDB_TABLE* table);

    CMP_FACADE* m_cmp = nullptr;
    CDB_ATOM_NETLIST* m_atom_netlist = nullptr;
    AMM_ATOM_MOD_UTILITY* m_amu = nullptr;
    FITCC_DESIGN* m_design = nullptr;
    bool m_bool_data[3] = {false, false, false};

    KORVA_RTM_ENV(const KORVA_RTM_ENV&) = delete;
    KORVA_RTM_ENV& operator=(const KORVA_RTM_ENV&) = delete;
};

// Unloads "mesk_rtm" if it was loaded (shutdown).
void korva_unload_rtm_library();

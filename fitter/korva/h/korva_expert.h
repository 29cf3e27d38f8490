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
class FITCC_INCREMENTAL_UTILITY;
class FITCC_TDC_UTILITY;
class BRELM_FITTER_API;
class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class DYGR_ROUTE_INFO;
class TDB_MANAGER;
class YHD_DESIGN;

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
    bool trz_prelude(FITCC_INCREMENTAL_UTILITY* reuse);
    void trz_postlude(bool success, FITCC_INCREMENTAL_UTILITY* reuse);
    bool run_post_place_operation();
    bool post_place_operation();
    bool bsyn_unit(const char* unit_name);

    // --- register restructuring hooks ------------------------------------
    bool run_resynthesis();

    // --- placement stage -------------------------------------------------
    bool place();
    bool place_pre_trz();
    bool process_macs_after_regpacking();
    bool process_delay_chains_after_regpacking();
    bool merge_macs();
    bool check_netlist_legality();
    bool prepare_yic();
    bool process_rams();
    bool debug_dump_info_and_maybe_stop_after_prefit();
    bool process_pelk_iopll_es_fix_legality();
    bool lutrom_fixup_after_watm();
    // Closes the fitter preparation; answers the stage's result (false also
    // when error messages were posted although every step succeeded).
    bool report_pre_trz(bool ok);
    bool process_ale_placement_legality();
    void write_back_fmain_locations_to_atoms();
    bool do_global_asgn_op(FITCC_ENV* env);
    bool create_timing_netlist(int request_type, int invoke_mode, int timing_models, bool b1, bool b2, bool b3,
                               bool b4);
    void set_location_listener();
    void clear_location_listener();

    // --- design processing without a device, debug dumps -----------------
    bool process_design_without_device();
    bool check_design_without_device();
    bool modify_design_without_device();
    bool ground_unconnected_blackbox_inputs();
    void do_initial_debug_ops();
    // Netlist dumps named "<design>.<dump_name>" (text, ".atm", ".json")
    // in the output folder; an empty setting name always dumps.
    void dump_netlists(const std::string& setting_name, const std::string& dump_name);
    void dump_json_file_for_atom_netlist(CDB_ATOM_NETLIST* netlist, const char* file_name);
    void dump_placement();
    void generate_debug_pti_design_dump_file();
    void do_debug_racad();

    // --- routing stage and route-stage operations ------------------------
    bool route();
    bool global_route();
    bool bsyn_post_route_fixup_iter(bool a, bool b, bool& out_a, bool& out_b);
    bool do_post_route_ops(bool routed);
    void do_common_post_route_post_finalize_ops(bool routed);
    void unload_trz();
    void report_success_or_failure(bool fits);
    // Writes `tepi_flow` only when it answers true; may write settings.
    bool is_post_route_physical_synthesis_enabled(bool* tepi_flow) const;
    bool post_route_physical_synthesis(bool run);
    // Fanout limits of routed elements in the core routing fabric.
    static bool analyze_fanout_violations(const FITCC_ENV* env, bool assert_on_violation);
    static int get_fanout_limit_for_special_cases(const DYGR_ROUTE_INFO& info, unsigned int gid, bool is_net_source);

    // --- retime, leapfold, finalize, checks ------------------------------
    bool retime();
    bool leapfold();
    bool finalize();
    void check_and_report(bool enabled, bool full_checks);
    // One run of the retimer engine; the engine's result.
    bool do_retime();
    bool do_postfit_retime();
    bool mark_lutram_tepi_ffs_no_touch_for_retimer();
    // Removes the sector-level clock gates left without fanout and the
    // logic that only fed them; always true.
    bool final_cleanup();
    // Post-finalize operations (korva_expert_post_finalize.cpp); run false does nothing.
    void do_post_finalize_ops(bool run);
    // Finalize: removes dangling low-power clock routing on the vintrel
    // families (korva_expert_finalize.cpp); always true.
    bool perform_dangling_clock_routing_cleanup();
    // Post-fit checks and report (korva_expert_check_and_report.cpp): the legality
    // checks of a fit, then the dumps and report flushes after them.
    void fitter_post_check(bool full_checks);
    void fitter_post_operations(bool full_checks);
    // Final pipeline-register checks (korva_expert_final_tepi_checks.cpp): true
    // when passed or switched off; a failure is an internal error.
    bool final_lutram_check();
    bool final_p2c2p_tepi_check();

    // --- what the expert holds for the fitter run -------------------------
    CMP_FACADE* get_cmp() const { return m_cmp; }
    FITCC_ENV* get_env() const { return m_env; }
    FITCC_DESIGN* get_design() const { return m_design; }
    BRELM_FITTER_API* get_fit_api() const { return m_fit_api; }
    // Whether this is an ECO compile, and whether that compile skips the
    // placer and router engine.
    bool is_eco_compile() const { return m_is_eco_compile; }
    bool get_skip_trz() const { return m_skip_trz; }
    // The start of the running stage (seconds; 0 when none is timed) and
    // the errors posted before start-up.
    int64_t get_start_time() const { return m_start_time; }
    int32_t get_errors_at_start() const { return m_errors_at_start; }
    // Finalize's hold-repair choices, read at construction.
    bool get_finalize_irspar() const { return m_finalize_irspar; }
    bool get_finalize_spar_flow() const { return m_finalize_spar_flow; }
    bool get_test_incremental_router() const { return m_test_incremental_router; }

    // --- state a test arranges (construction and the stages set it) -------
    void set_design(FITCC_DESIGN* design) { m_design = design; }
    void set_is_eco_compile(bool eco) { m_is_eco_compile = eco; }
    void set_skip_trz(bool skip) { m_skip_trz = skip; }
    void set_start_time(int64_t seconds) { m_start_time = seconds; }
    void set_finalize_spar_flow(bool on) { m_finalize_spar_flow = on; }

private:
    KORVA_EXPERT(CMP_FACADE* cmp, FITCC_ENV* env);
    KORVA_EXPERT(const KORVA_EXPERT&) = delete;
    KORVA_EXPERT& operator=(const KORVA_EXPERT&) = delete;

    // --- the steps of finalize (korva_expert_finalize.cpp) ----------------
    enum class HOLD_REPAIR { NONE, INCREMENTAL, ROUTER };
    enum class ENDING_REBUILD { NONE, REBUILD, DONE_BY_PARASITICS };
    bool leapfold_emulation_has_no_finalize();
    bool reroute_tap_connections(bool tepi);
    bool route_tap_connections(bool stage_ok);
    bool route_tap_connections_incrementally(bool stage_ok);
    void prepare_netlist_and_timing_for_finalize(bool tepi);
    void ensure_timing_netlist(bool tepi);
    bool run_tap_eco_or_router_finalize(bool stage_ok, bool tap_flow, bool tepi);
    HOLD_REPAIR choose_hold_repair(bool tepi, bool early_access) const;
    bool router_route_fixup(bool skip_to_finalize, bool& incremental_dat_pending);
    bool run_route_fixup_engine();
    void reread_timing_after_route_fixup();
    bool repopulate_after_route_fixup(bool skip_to_finalize);
    void taint_after_route_fixup(bool post_spar_incremental_dat, bool& incremental_dat_pending);
    bool route_fixup_end(int64_t start, bool fixup_ok);
    bool restore_blackboxed_partitions();
    void run_incremental_hold_repair(bool blackboxed);
    void run_incremental_router_test_settings(bool& incremental_dat_pending);
    void finalize_physical_synthesis(bool skip_to_finalize, bool incremental_dat_pending);
    void apply_time_borrowing(bool tepi);
    bool run_post_finalize_ops_and_postfit_retime(bool fixup_ok, bool tap_flow);
    ENDING_REBUILD ending_timing_rebuild(bool tepi, bool early_access) const;
    void rebuild_timing_at_end(ENDING_REBUILD ending, bool blackboxed, bool reports);
    bool run_final_checks_and_reports(bool reports);
    void create_sta_reports();

    // --- the steps of retime (korva_expert_retime.cpp) --------------------
    bool retime_guard_stops_the_stage(int snapshot, bool& result);
    FITCC_TDC_UTILITY* prepare_retimer_timing_netlist();
    FITCC_TDC_UTILITY* request_retimer_timing_utility(int request_type);
    void write_back_retimer_timing_netlist(TDB_MANAGER& tdb, YHD_DESIGN* design, bool safe_to_load);
    void commit_pipeline_register_clocks();
    void finish_retime_on_tepi_device();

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
    // The block-synthesis flow (type 16) that bsyn_unit opened is still open
    // on the engine; kept per fitter run, so a restarted fitter starts closed.
    bool m_bsyn_flow_open = false;
};

// Route fix-up preamble (korva_route_fixup_preamble.cpp): readies the design
// routing for the router's hold fix-up. Called by finalize only.
void spar_preamble();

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

// Compares the incrementally updated timing data with a full rebuild
// (under "korva_verify_incremental_dat"); a mismatch is an internal error.
void verify_incremental_dat(FITCC_ENV* env);

// Unloads "mesk_rtm" if it was loaded (shutdown).
void korva_unload_rtm_library();

// --- design processing without a device, debug dumps: tepi statistics
// Writes the K-distribution of pipeline registers between non-tepi
// drivers and sinks to the debug channel. Nothing calls it in the flow.
void korva_dump_tepi_stats(CDB_ATOM_NETLIST* netlist);

// --- placement stage: shared one-time notice
// Prints the one-time notice "Implement FF modes, maybe". set_location_listener
// and modify_design_without_device share its printed-once flag, so the
// notice appears once per process whichever of them comes first.
void korva_notice_implement_ff_modes(const char* file, int line);

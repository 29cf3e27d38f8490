#pragma once
// The flow functions the host fitter calls. They have C linkage so the
// host finds them by name in the loaded library.
#include <string>
#include "host_api.h"

class CMP_FACADE;
class FITCC_ENV;

extern "C" {

// Start-up and shutdown.
FITTER_EXPORT bool korva_initialize_fitter(CMP_FACADE* cmp);
FITTER_EXPORT void korva_shutdown_fitter();

// Functions with bodies of their own.
FITTER_EXPORT bool korva_load_user_constraints(bool run_clock_skew);
FITTER_EXPORT bool korva_clear_and_reload_perimark_constraints();
FITTER_EXPORT void korva_check_and_report(bool enabled, bool full_checks);
FITTER_EXPORT bool korva_pack_registers();
FITTER_EXPORT bool korva_post_plan_ops(bool force_tdb_write);
FITTER_EXPORT bool korva_write_intermediate_snapshot(std::string* reason);

// Thin entry points: each forwards to one method of the flow expert.
FITTER_EXPORT bool korva_process_design_without_device();
FITTER_EXPORT bool korva_run_u2b2_prefit();
FITTER_EXPORT bool korva_write_out_tdb_netlist(bool tdb_flag, bool force_write);
FITTER_EXPORT bool korva_cio_translate_current_strengths();
FITTER_EXPORT bool korva_perform_port_translation();
FITTER_EXPORT bool korva_place();
FITTER_EXPORT bool korva_post_place_operation();
FITTER_EXPORT bool korva_bsyn(const char* unit_name);
FITTER_EXPORT bool korva_bsyn_post_route_fixup_iter(bool a, bool b, bool& out_a, bool& out_b);
FITTER_EXPORT bool korva_global_route();
FITTER_EXPORT bool korva_route();
FITTER_EXPORT bool korva_retime();
FITTER_EXPORT bool korva_leapfold();
FITTER_EXPORT bool korva_finalize();
FITTER_EXPORT bool korva_perform_user_logic_duplication();
FITTER_EXPORT bool korva_perform_p2c();
FITTER_EXPORT bool korva_convert_lutram();

// Services of the neighbouring operations that other libraries and the
// host reach by name.
FITTER_EXPORT bool korva_auto_delay_chain_work(FITCC_ENV* env);
FITTER_EXPORT void korva_optimize_tbff(FITCC_ENV* env);

} // extern "C"

// Not exported: the memory report of start-up.
void korva_print_memory_usage();

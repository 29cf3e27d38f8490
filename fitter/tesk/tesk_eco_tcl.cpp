// The Tcl handlers of ::orvane::eco (the user-level ECO commands) and of
// ::orvane::eco_advanced (the `eco` command, the one entry of ECO mode).
//
// Every handler parses its words first; the ECO work behind the commands
// arrives with the ECO engine, so until then a parsed call answers
// "<command>: not available in this build". The exceptions are the tap flow
// that the fitter's finalize stage runs, `eco vistrel_fitter_flow`, and the
// sub-commands of the dispatcher, which `eco` hands on.
#include <cstring>
#include <memory>
#include "fitcc_env.h"
#include "h/tesk_eco_vcm.h"
#include "h/tesk_eco_vistrel.h"
#include "h/tesk_tcl_frame.h"
#include "ktcl.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// The forwarding commands build their command object through the manager
// and run the host parser themselves (the two steps of a parse entry).
int parse_forwarded(TESK_AUTO_SLOT slot, const KTCL_CMD_DEFINITION& definition, KTCL_ARGS* args, bool* stop,
                    int objc, Tcl_Obj* const objv[])
{
    KTCL_CMD* cmd = TESK_AUTO_MANAGER::get_instance().register_command(slot, &definition);
    return args->process_tcl_command_arguments(cmd, stop, objc, objv);
}

#define TESK_FORWARDING_HANDLER(handler, definition, slot)                                         \
    int handler(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])                   \
    {                                                                                              \
        KTCL_ARGS args;                                                                            \
        bool stop = false;                                                                         \
        const int status = parse_forwarded(slot, tesk_auto_##definition##_cmd_def, &args, &stop, objc, objv); \
        if (status != TCL_OK || stop) return status;                                               \
        return tesk_not_available(interp, tesk_auto_##definition##_cmd_def);                       \
    }

// A design is initialised for ECO while this marker lives (design
// initialisation creates it, unload deletes it).
struct ECO_MARKER {};
std::unique_ptr<ECO_MARKER> l_eco;

bool design_loaded() { return l_eco != nullptr && FITCC_ENV::s_env != nullptr; }

void set_int_result(Tcl_Interp* interp, int value) { Tcl_SetObjResult(interp, Tcl_NewIntObj(value)); }

// The post-fit tap flow of the finalize stage. Its verdict is the integer
// result; the status is always TCL_OK.
int vistrel_fitter_flow(Tcl_Interp* interp)
{
    if (!TESK_ECO_VISTREL::is_vsr_needed()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "TESK_ECO_VISTREL says not needed!");
        set_int_result(interp, 1);
        return TCL_OK;
    }
    bool initialised_here = false;
    if (!design_loaded()) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "check_design_loaded: 0");
        ktcl_tcl_eval(interp, "eco init_design", false);
        initialised_here = true;
    }
    const int tcl_res = ktcl_tcl_eval(interp, "eco process_vsr", false);
    if (tcl_res != TCL_OK) INTERNAL_FAIL("tcl_res == TCL_OK", "TESK");
    int made = 0;
    if (Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &made) != TCL_OK || made == 0) {
        set_int_result(interp, 0);
        return TCL_OK;
    }
    ktcl_tcl_eval(interp, "eco report_vsr", false);
    if (initialised_here) ktcl_tcl_eval(interp, "eco unload_design;", false);
    set_int_result(interp, 1);
    return TCL_OK;
}

// The words `eco` runs itself (besides help and the tap flow), whose work
// has not landed yet.
const char* const k_eco_mode_words[] = {
    "load_design", "init_design", "commit_design", "unload_design", "check_design_loaded",
    "write_report", "dump_routing", "debug_dump", "set_ini_off", "set_ini_on", "check_netlist", "check_placement",
    "check_netlist_and_placement", "process_script", "tried_vell_recompile_fitter_flow", "full_update_timing", "update_timing", "begin_report_timing",
    "end_report_timing",
};

} // namespace

// ---- ::orvane::eco ----------------------------------------------------------

TESK_FORWARDING_HANDLER(tesk_eco_load_design, eco_load_design, TESK_AUTO_SLOT_ECO_LOAD_DESIGN)
TESK_FORWARDING_HANDLER(tesk_eco_commit_design, eco_commit_design, TESK_AUTO_SLOT_ECO_COMMIT_DESIGN)
TESK_UNAVAILABLE_HANDLER(tesk_eco_connect, eco_connect)
TESK_UNAVAILABLE_HANDLER(tesk_eco_disconnect, eco_disconnect)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_lutmask, eco_modify_lutmask)
TESK_FORWARDING_HANDLER(tesk_eco_adjust_pll, eco_adjust_pll, TESK_AUTO_SLOT_ECO_ADJUST_PLL)
TESK_FORWARDING_HANDLER(tesk_eco_modify_pll_mcnt, eco_modify_pll_mcnt, TESK_AUTO_SLOT_ECO_MODIFY_PLL_MCNT)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_io_slew_rate, eco_modify_io_slew_rate)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_io_current_strength, eco_modify_io_current_strength)
TESK_UNAVAILABLE_HANDLER(tesk_eco_modify_io_delay_chain, eco_modify_io_delay_chain)
TESK_UNAVAILABLE_HANDLER(tesk_eco_create_node, eco_create_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_create_wirelut, eco_create_wirelut)
TESK_UNAVAILABLE_HANDLER(tesk_eco_place_node, eco_place_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_report_legal_locations, eco_report_legal_locations)
TESK_UNAVAILABLE_HANDLER(tesk_eco_update_mif_files, eco_update_mif_files)
TESK_UNAVAILABLE_HANDLER(tesk_eco_physical_synthesis, eco_physical_synthesis)
TESK_UNAVAILABLE_HANDLER(tesk_print_tappable_registers, print_tappable_registers)
TESK_UNAVAILABLE_HANDLER(tesk_print_tappable_iterms, print_tappable_iterms)
TESK_UNAVAILABLE_HANDLER(tesk_eco_report_ports, eco_report_ports)
TESK_UNAVAILABLE_HANDLER(tesk_eco_remove_node, eco_remove_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_unplace_node, eco_unplace_node)
TESK_UNAVAILABLE_HANDLER(tesk_eco_report_unplaced_nodes, eco_report_unplaced_nodes)

// ---- ::orvane::eco_advanced ---------------------------------------------------

int tesk_eco_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    KTCL_ARGS args;
    bool stop = false;
    const int status = tesk_init_eco_command(&args, &stop, objc, objv);
    if (status != TCL_OK || stop) return status;
    const char* command = args.get_one_arg_pos_option(TESK_AUTO_ARGUMENT_COMMAND);
    // ECO-mode sub-commands are recognised here, in their fixed order, as
    // the engine lands; every other word goes to the dispatcher.
    if (std::strcmp(command, "help") == 0) {
        TESK_ECO_VCM::process_command(command, interp, args);
        return TCL_OK;
    }
    if (std::strcmp(command, "vistrel_fitter_flow") == 0) return vistrel_fitter_flow(interp);
    for (const char* own : k_eco_mode_words)
        if (std::strcmp(command, own) == 0) return tesk_not_available(interp, tesk_auto_eco_command_cmd_def);
    // Until design loading lands, a fitter environment stands for a loaded
    // design.
    if (FITCC_ENV::s_env == nullptr) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "check_design_loaded: 0");
        return TCL_ERROR;
    }
    if (TESK_ECO_VCM::process_command(command, interp, args) == 0)
        msg_vdebug_impl(MSG_D_LEVEL_2, "ECO command failed: %s", command);
    return TCL_OK;
}

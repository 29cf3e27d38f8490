// The handlers of the flow library's two Tcl packages: the pre-fit
// operations of ::orvane::korva and the test and optimisation commands of
// ::orvane::eco_fitter. Every handler runs the common frame (parse first,
// stop at a parse error or a help request); the work behind the commands
// has not landed yet, so a call that parses answers that it is not
// available in this build.
#include "h/korva_tcl.h"
#include "mem_manager.h"

#include <string>

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Defines a handler that runs the frame over its parse entry and then
// answers that its work is not available.
#define KORVA_UNAVAILABLE_HANDLER(handler, definition)                                              \
    int handler(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])                    \
    {                                                                                               \
        return korva_tcl_frame(&korva_init_##definition, objc, objv,                                \
                               [&](const KTCL_ARGS&) { return korva_tcl_not_available(interp, objc, objv); }); \
    }

} // namespace

int korva_tcl_not_available(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    std::string word = objc > 0 && objv && objv[0] ? Tcl_GetString(objv[0]) : "command";
    const size_t colons = word.rfind("::");
    if (colons != std::string::npos) word.erase(0, colons + 2);
    const std::string text = word + ": not available in this build";
    if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
    return TCL_ERROR;
}

// ::orvane::korva
KORVA_UNAVAILABLE_HANDLER(korva_do_dsp_sign_ext, do_dsp_sign_ext)
KORVA_UNAVAILABLE_HANDLER(korva_do_prefit_ram_op, do_prefit_ram_op)

// ::orvane::eco_fitter: the back-end optimisation test commands
KORVA_UNAVAILABLE_HANDLER(korva_test_resynthesis, test_resynthesis)
KORVA_UNAVAILABLE_HANDLER(korva_test_retiming, test_retiming)
KORVA_UNAVAILABLE_HANDLER(korva_test_reroute, test_reroute)
KORVA_UNAVAILABLE_HANDLER(korva_test_replace, test_replace)
KORVA_UNAVAILABLE_HANDLER(korva_test_bypass_removal, test_bypass_removal)
KORVA_UNAVAILABLE_HANDLER(korva_test_useful_skew, test_useful_skew)
KORVA_UNAVAILABLE_HANDLER(korva_test_remove_wireluts, test_remove_wireluts)

// ::orvane::eco_fitter: the repair commands
KORVA_UNAVAILABLE_HANDLER(korva_test_route_hold_fixup, test_route_hold_fixup)
KORVA_UNAVAILABLE_HANDLER(korva_test_tbff, test_tbff)
KORVA_UNAVAILABLE_HANDLER(korva_clear_tbff, clear_tbff)
KORVA_UNAVAILABLE_HANDLER(korva_port_translation, port_translation)

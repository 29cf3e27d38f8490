// The netlist inspection commands of ::orvane::fitter_utilities: the
// netlist cookie and the atom-netlist dump. Both run without an open
// project and work on the running compile's netlist; without a compile
// they say so on the debug channel and do nothing else.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "cmp_facade.h"
#include "fitcc_atom_netlist_utils.h"
#include "fitter_files.h"
#include "h/tesk_tcl_frame.h"
#include "mem_manager.h"
#include "msg_base.h"
#include "ycu_framework.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

CMP_FACADE* running_facade()
{
    YCU_FRAMEWORK* framework = YCU_FRAMEWORK::get_ycu_instance();
    return framework ? framework->get_facade() : nullptr;
}

} // namespace

int tesk_get_netlist_cookie(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_get_netlist_cookie, TESK_PROJECT_CHECK::EXEMPT,
                            [&](const KTCL_ARGS&) {
                                uint64_t cookie = 0;
                                if (const CMP_FACADE* cmp = running_facade())
                                    cookie = fitcc_get_atom_netlist_cookie(cmp);
                                else
                                    msg_vdebug_impl(MSG_D_LEVEL_2, "Cannot create netlist cookie because facade is NULL");
                                char text[32];
                                std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(cookie));
                                tesk_set_result(interp, text);
                                return TCL_OK;
                            });
}

int tesk_dump_atom_netlist(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    return tesk_utils_frame(interp, objc, objv, &tesk_init_dump_atom_netlist, TESK_PROJECT_CHECK::EXEMPT,
                            [&](const KTCL_ARGS& args) {
                                Tcl_Obj* name_obj = args.get_tcl_obj_one_arg_option(TESK_AUTO_ARGUMENT_NAME);
                                const std::string name = name_obj ? Tcl_GetString(name_obj) : "";
                                const CMP_FACADE* cmp = running_facade();
                                if (!cmp) {
                                    msg_vdebug_impl(MSG_D_LEVEL_2, "Cannot dump netlist because FACADE is NULL");
                                    return TCL_OK;
                                }
                                // The name comes from the design and the user: it stays a
                                // file name inside the output folder.
                                const std::string base = FITTER_FILES::safe_file_name(cmp->get_design_name() + "." + name);
                                const std::string text_file = base + ".atom_netlist", atm_file = base + ".atm";
                                // Both are attempted; a dump that could not be written fails
                                // the command.
                                const bool text_ok = fitcc_dump_atom_netlist_to_txt_file(cmp, text_file);
                                const bool atm_ok = fitcc_dump_atom_netlist_to_atm_file(cmp, atm_file);
                                if (text_ok && atm_ok) return TCL_OK;
                                std::string failed = text_ok ? atm_file : atm_ok ? text_file : text_file + " and " + atm_file;
                                tesk_set_result(interp, "fit_dump_atom_netlist: cannot write " + failed +
                                                            " (no netlist is loaded, or the file cannot be written)");
                                return TCL_ERROR;
                            });
}

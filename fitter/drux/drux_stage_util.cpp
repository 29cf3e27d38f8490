// Stage loading and committing through the host's stage commands.
//
// Stage names come from users: the load command is evaluated as a list of
// words, so a name is always one word and never Tcl code ("plan; exit"
// reaches the host command as the stage name "plan; exit", which it
// refuses).
#include "h/drux_stage_util.h"

#include "amm_atom_mod_utility.h"
#include "cfg.h"
#include "fitcc_atom_mod_drc.h"
#include "fitcc_env.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

int evaluate_load(Tcl_Interp* interp, const std::string& stage)
{
    INTERNAL_CHECK(interp != nullptr, "interp", FITTER_MODULE_TAG);
    Tcl_Obj* words[3] = {Tcl_NewStringObj("create_fitter_netlist", -1), Tcl_NewStringObj("-stage", -1),
                         Tcl_NewStringObj(stage.data(), static_cast<int>(stage.size()))};
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    const int status = Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    return status;
}

int load(Tcl_Interp* interp, const std::string& stage)
{
    const int status = evaluate_load(interp, stage);
    if (status == TCL_OK) Tcl_ResetResult(interp);
    return status;
}

} // namespace

namespace DRUX {
namespace STAGE_UTIL {

const std::vector<FIT2_ENV::STAGE> stages = {FIT2_ENV::STAGE_PLAN, FIT2_ENV::STAGE_PLACE, FIT2_ENV::STAGE_ROUTE,
                                             FIT2_ENV::STAGE_FINALIZE};

int create_stage(Tcl_Interp* interp, const std::string& stage, KTCL_ARGS&) { return load(interp, stage); }

bool setup_stage_for_drux()
{
    // The flow library reads use_drux_flow when the host starts its fitter
    // and then leaves its own fitter utilities out.
    cfg_set_on("use_drux_flow");
    cfg_set_on("fit2_finalize_try_retime");
    FITCC_ENV* env = FITCC_ENV::s_env;
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    env->get_atom_mod_drc()->refresh_if_necessary(nullptr);
    AMM_ATOM_MOD_UTILITY* amu = env->get_algorithm_independent_amu();
    INTERNAL_CHECK(amu != nullptr, "amu", FITTER_MODULE_TAG);
    amu->set_record_in_report(false);
    return true;
}

int commit_to_stage(Tcl_Interp* interp, const std::string& stage, KTCL_ARGS&)
{
    FIT2_ENV* env = FIT2_ENV::get(nullptr);
    INTERNAL_CHECK(env != nullptr, "env", FITTER_MODULE_TAG);
    INTERNAL_CHECK(interp != nullptr, "interp", FITTER_MODULE_TAG);
    // Read once: the loads below do not change what the run decided.
    const FIT2_ENV::STAGE current = env->m_stage;
    if (current == FIT2_ENV::STAGE_NONE) return TCL_ERROR;
    bool known = false;
    const FIT2_ENV::STAGE requested = FIT2_ENV::parse_stage_name(stage, &known);
    if (!known || requested < current) return TCL_ERROR;
    for (FIT2_ENV::STAGE s : stages) {
        if (s < current) continue;
        if (s > requested) break;
        // The current stage is committed as the script left it.
        if (s > current) {
            const int status = load(interp, FIT2_ENV::stage_name(s));
            if (status != TCL_OK) return status;
        }
        env->m_commit = true;
        const int status = ktcl_tcl_eval(interp, "commit_fitter_netlist -yhd", false);
        if (status != TCL_OK) {
            env->m_commit = false;
            return status;
        }
        Tcl_ResetResult(interp);
        Tcl_SetIntObj(Tcl_GetObjResult(interp), 1);
    }
    return TCL_OK;
}

} // namespace STAGE_UTIL
} // namespace DRUX

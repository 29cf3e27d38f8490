// The tap-flow module state and the test whether the tap flow runs now.
#include "h/tesk_eco_vistrel.h"
#include <cstdint>
#include <memory>
#include <string>
#include "cfg.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "klop_factory.h"
#include "msg_base.h"
#include "msg_internal_error.h"
#include "yhd_design_sys.h"
#include "yhd_enum_sys.h"

namespace {

// The tap-flow state: created by the first tap-flow run, kept until the
// library unloads. The tap flow fills in its facade and connections.
struct KLOP_STATE {
    uint64_t run_count = 0;
};

std::unique_ptr<KLOP_STATE> l_klop_state;
// Set by the tap flow around its connect sub-commands.
bool l_klop_running = false;

// Early: the snapshot is leapfold or before, so the final stage comes later.
bool is_early_snapshot()
{
    YHD_ROOT* root = YHD_ROOT::get();
    YHD_DESIGN* design = root ? root->get_design("") : nullptr;
    const std::string name = design ? design->get_snapshot_name() : std::string();
    const YHD_SNAPSHOT_ENUM kind(name);
    return kind.as_int() <= YHD_SNAPSHOT::LEAPFOLD;
}

} // namespace

bool TESK_ECO_VISTREL::is_vsr_needed()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    if (env == nullptr || env->get_cmp() == nullptr) return false;
    if (!KLOP_FACTORY::is_klop_needed(env->get_cmp())) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "KLOP says not needed!");
        return false;
    }
    const bool early = is_early_snapshot();
    if (early && !cfg_is_on("tesk_enable_early_vsr", true)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Defer KLOP to finalize stage due to INI!");
        return false;
    }
    if (early && VELL_RECOMPILE_OP::is_user_vell_recompile_flow() &&
        VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(YHD_SNAPSHOT::ROUTED) &&
        VELL_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(YHD_SNAPSHOT::RETIMED)) {
        msg_vdebug_impl(MSG_D_LEVEL_2, "Defer KLOP to finalize stage due to VR!");
        return false;
    }
    if (l_klop_state) {
        const uint64_t before = l_klop_state->run_count++;
        if (before != 0 && early) {
            msg_vdebug_impl(MSG_D_LEVEL_2, "KLOP says already ran!");
            return false;
        }
    }
    return true;
}

bool TESK_ECO_VISTREL::is_vistrel_connection() { return l_klop_running; }

// Paths through partitions arrive with the tap flow's connection pass; until
// then none is made, and nothing changes.
CDB_ATOM_OTERM* TESK_ECO_VISTREL::create_path_through_partitions(const std::string& target, CDB_ATOM_OTERM* source,
                                                                 CDB_ATOM_NETLIST* netlist, bool verbose)
{
    (void)source;
    (void)netlist;
    (void)verbose;
    msg_vdebug_impl(MSG_D_LEVEL_2, "No path through partitions to %s in this build", target.c_str());
    return nullptr;
}

// The periphery placement flow's steps around register packing.
#include "pcc_periph_flow.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {

// Something to work on: the live environment and its netlist.
bool has_netlist()
{
    FITCC_ENV* env = FITCC_ENV::s_env;
    return env != nullptr && env->get_atom_netlist() != nullptr;
}

bool step(const char* name)
{
    const bool result = HOST::verdict(name, has_netlist());
    HOST::journal(name, result);
    return result;
}

} // namespace

bool PCC_PERIPH_FLOW::pre_regpack() { return step("PCC_PERIPH_FLOW::pre_regpack"); }

bool PCC_PERIPH_FLOW::post_plan_rerun_fpp() { return step("PCC_PERIPH_FLOW::post_plan_rerun_fpp"); }

bool PCC_PERIPH_FLOW::late_place_load() { return step("PCC_PERIPH_FLOW::late_place_load"); }

// The RAM services of the post-plan stage.
#include "frams.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

namespace {
bool op(const char* name, FITCC_ENV* env)
{
    const bool result = HOST::verdict(name, env != nullptr && env->get_atom_netlist() != nullptr);
    HOST::journal(name, result);
    return result;
}
} // namespace

bool FRAMS::perform_lutram_conversion(FITCC_ENV* env) { return op("FRAMS::perform_lutram_conversion", env); }

bool FRAMS::perform_ram_power_opt(FITCC_ENV* env) { return op("FRAMS::perform_ram_power_opt", env); }

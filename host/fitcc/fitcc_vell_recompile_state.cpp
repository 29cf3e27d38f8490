// The fast recompile's operations on its own state: the reference
// compile, the engine's hint database, the kept routings. The stand-in
// keeps no reference compile between runs, so these record what was asked
// and answer from what the process knows.
#include "fitcc/fitcc_vell_recompile_host.h"
#include "fitcc_env.h"
#include "fitcc_vell_recompile.h"
#include "gen/host_journal.h"

namespace {

std::vector<const CDB_RE_ROUTING*>& previous_routings()
{
    static std::vector<const CDB_RE_ROUTING*> s_routings;
    return s_routings;
}

} // namespace

void HOST::set_previous_routing_networks(std::vector<const CDB_RE_ROUTING*> routings)
{
    previous_routings() = std::move(routings);
}

void FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation(bool routed)
{
    HOST::journal("FITCC_VELL_RECOMPILE_UTILITY::cache_routing_preservation", routed);
}

bool VELL_RECOMPILE_OP::reset_vell_recompile_to_current()
{
    const FITCC_ENV* env = FITCC_ENV::s_env;
    const bool ok = HOST::verdict("VELL_RECOMPILE_OP::reset_vell_recompile_to_current",
                                  env != nullptr && env->get_atom_netlist() != nullptr);
    HOST::journal("VELL_RECOMPILE_OP::reset_vell_recompile_to_current", ok);
    return ok;
}

void VELL_RECOMPILE_OP::reset_hint_db() { HOST::journal("VELL_RECOMPILE_OP::reset_hint_db"); }

const std::vector<const CDB_RE_ROUTING*>& VELL_RECOMPILE_OP::get_previous_routing_networks()
{
    HOST::journal("VELL_RECOMPILE_OP::get_previous_routing_networks", previous_routings().size());
    return previous_routings();
}

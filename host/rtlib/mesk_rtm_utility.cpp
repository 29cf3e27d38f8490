// The run-time library mesk_rtm: the retimer engine. It reads what its
// environment answers and records the choices it makes; it moves no
// register yet, so a retime on a usable netlist succeeds with nothing
// moved, and one without a netlist or atom-modification utility fails.
#include "rtm_utility.h"
#include "cdb_atom_netlist_sys.h"
#include "tdb_timing_model.h"
#include "../gen/host_journal.h"

namespace {

class MESK_RTM_UTILITY final : public RTM_UTILITY {
public:
    explicit MESK_RTM_UTILITY(RTM_ENV* env) : m_env(env) {}

    bool retime() override
    {
        CDB_ATOM_NETLIST* netlist = m_env->get_atom_netlist();
        const bool have_amu = m_env->get_atom_mod_utility() != nullptr;
        const bool expand = m_env->get_bool_data(RTM_ENV::EXPAND_LABS_FOR_RETIMER);
        const bool retimed = m_env->get_bool_data(RTM_ENV::FINALIZE_RETIMED_SNAPSHOT);
        const bool final_snapshot = m_env->get_bool_data(RTM_ENV::FINALIZE_FINAL_SNAPSHOT);
        const size_t atoms = netlist ? netlist->size(CDB_TRAVERSE::FLATTEN) : 0;
        m_moved = 0;
        HOST::journal("RTM_UTILITY::retime", expand, retimed, final_snapshot, atoms, m_moved);
        return HOST::verdict("RTM_UTILITY::retime", netlist != nullptr && have_amu);
    }

    void get_timing_models(std::vector<TDB_TIMING_MODEL>& models) override
    {
        // Setup is checked at the slow corner and hold at the fast one.
        const TDB_TIMING_MODEL slow = TDB_TIMING_MODEL::create_default_timing_model(m_env->get_cmp_facade(), 0);
        const TDB_TIMING_MODEL fast = TDB_TIMING_MODEL::create_default_timing_model(m_env->get_cmp_facade(), 1);
        models.push_back(slow);
        models.push_back(fast);
        HOST::journal("RTM_UTILITY::get_timing_models", slow.get_debug_string(), fast.get_debug_string());
    }

    int get_num_moved_registers() const override { return m_moved; }

private:
    RTM_ENV* m_env;
    int m_moved = 0;
};

} // namespace

extern "C" FITTER_EXPORT RTM_UTILITY* rtm_utility_factory(RTM_ENV* env)
{
    HOST::journal("rtm_utility_factory", env ? "RTM_ENV" : "null");
    return env ? new MESK_RTM_UTILITY(env) : nullptr;
}

// The run-time library fitter_brelm: the fitter API object the flow
// obtains at start-up and frees at shutdown.
#include "brelm_fitter_api.h"
#include "cmp_facade.h"
#include "fitcc_env.h"
#include "../gen/host_journal.h"

namespace {

// Callers hold this object only through its base pointer; the factory below creates it and the
// delete function casts back to this class to destroy it.
class BRELM_FITTER_API_IMPL final : public BRELM_FITTER_API {
public:
    explicit BRELM_FITTER_API_IMPL(FITCC_ENV* env) : BRELM_FITTER_API(env) {}

    std::string get_version() const override { return "brelm 1.0"; }

    bool is_environment_complete() const override
    {
        HOST::journal("BRELM_FITTER_API::is_environment_complete");
        FITCC_ENV* env = get_env();
        // The factory builds no object for a null environment, so env is used unchecked; one null
        // among the three makes the answer false.
        return env->get_cmp() && env->get_atom_netlist() && env->get_device();
    }
};

} // namespace

extern "C" FITTER_EXPORT BRELM_FITTER_API* brelm_fitcc_factory(FITCC_ENV* env)
{
    HOST::journal("brelm_fitcc_factory", env ? "FITCC_ENV" : "null");
    return env ? new BRELM_FITTER_API_IMPL(env) : nullptr;
}

extern "C" FITTER_EXPORT void brelm_delete_brelm(BRELM_FITTER_API* api)
{
    HOST::journal("brelm_delete_brelm", api ? "BRELM_FITTER_API" : "null");
    // The downcast holds only for objects from brelm_fitcc_factory; a null api stays null and
    // deleting it does nothing.
    delete static_cast<BRELM_FITTER_API_IMPL*>(api);
}

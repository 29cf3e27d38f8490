#pragma once
// The fitter API object of the run-time library "fitter_brelm".
//
// Binding: load "fitter_brelm" with thr_drl_load, find
// "brelm_fitcc_factory" (a BRELM_FITCC_FACTORY_FN) and "brelm_delete_brelm"
// (a BRELM_DELETE_FN). The factory makes the object for an environment
// (null for a null environment); the deleter frees it (null is ignored).
// The object is an interface object (fmain_env.h): it counts as live until
// deleted.
#include <string>
#include "fmain_env.h"
#include "host_api.h"

class FITCC_ENV;

class HOST_API BRELM_FITTER_API : public FMAIN_INTERFACE_OBJECT {
public:
    FITCC_ENV* get_env() const { return m_env; }
    // Which API the library offers ("brelm 1.0").
    virtual std::string get_version() const = 0;
    // Whether the environment has what a fit needs: a compiler facade, an
    // atom netlist and a device.
    virtual bool is_environment_complete() const = 0;

protected:
    explicit BRELM_FITTER_API(FITCC_ENV* env) : FMAIN_INTERFACE_OBJECT("BRELM_FITTER_API"), m_env(env) {}
    ~BRELM_FITTER_API() override;

private:
    FITCC_ENV* m_env;
};

extern "C" {
using BRELM_FITCC_FACTORY_FN = BRELM_FITTER_API* (*)(FITCC_ENV* env);
using BRELM_DELETE_FN = void (*)(BRELM_FITTER_API* api);
}

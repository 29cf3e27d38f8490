// The clock-gate fanout rewirer the host calls during its stages. The
// installed object is a thin host-facing shell; the work lives in its
// implementation object, made with the environment.
#include "cfg.h"
#include "h/korva_clkgate_fanout_rewirer.h"

class KORVA_CLKGATE_FANOUT_REWIRER_IMPL {
public:
    explicit KORVA_CLKGATE_FANOUT_REWIRER_IMPL(FITCC_ENV* env)
        : m_env(env), m_debug_verbose(cfg_is_on("korva_clkgate_fanout_rewirer_debug_verbose", false))
    {
    }
    FITCC_ENV* get_env() const { return m_env; }
    bool is_debug_verbose() const { return m_debug_verbose; }

private:
    FITCC_ENV* m_env;
    bool m_debug_verbose;
};

KORVA_CLKGATE_FANOUT_REWIRER::KORVA_CLKGATE_FANOUT_REWIRER(FITCC_ENV* env)
    : FMAIN_CLKGATE_FANOUT_REWIRER("KORVA_CLKGATE_FANOUT_REWIRER"), m_impl(new KORVA_CLKGATE_FANOUT_REWIRER_IMPL(env))
{
}

KORVA_CLKGATE_FANOUT_REWIRER::~KORVA_CLKGATE_FANOUT_REWIRER() { delete m_impl; }

#pragma once
// The clock-gate fanout rewirer the flow installs in the host.
#include "fsac_utilities.h"

class FITCC_ENV;
class KORVA_CLKGATE_FANOUT_REWIRER_IMPL;

// Installed in the host at start-up, deleted through its virtual
// destructor at shutdown.
class KORVA_CLKGATE_FANOUT_REWIRER : public FMAIN_CLKGATE_FANOUT_REWIRER {
public:
    explicit KORVA_CLKGATE_FANOUT_REWIRER(FITCC_ENV* env);
    ~KORVA_CLKGATE_FANOUT_REWIRER() override;

private:
    KORVA_CLKGATE_FANOUT_REWIRER_IMPL* m_impl;
};

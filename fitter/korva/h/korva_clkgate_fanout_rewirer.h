#pragma once
// The clock-gate fanout rewirer the flow installs in the host: after
// placement it moves every clock input driven by a gate of a group of
// sector-level clock gates to the group's gate in the input's own sector.
#include "fsac_utilities.h"

class FITCC_ENV;
class KORVA_CLKGATE_FANOUT_REWIRER_IMPL;

// Installed in the host at start-up, deleted through its virtual
// destructor at shutdown. The host records placements, asks for the
// rewiring and has the placements forgotten; nothing in the library calls
// these.
class KORVA_CLKGATE_FANOUT_REWIRER : public FMAIN_CLKGATE_FANOUT_REWIRER {
public:
    explicit KORVA_CLKGATE_FANOUT_REWIRER(FITCC_ENV* env);
    ~KORVA_CLKGATE_FANOUT_REWIRER() override;

    // True when at least one clock input moved to another gate.
    bool work() override;
    void set_atom_location(int atom_id, int x, int y) override;
    void free_all_atom_locations() override;

private:
    KORVA_CLKGATE_FANOUT_REWIRER_IMPL* m_impl;
};

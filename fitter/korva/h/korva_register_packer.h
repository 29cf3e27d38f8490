#pragma once
// Prefit register packing and the packer interface the flow installs in
// the host at start-up.
#include "fsac_utilities.h"

class FITCC_ENV;

class KORVA_REGISTER_PACKER {
public:
    static bool do_packing(FITCC_ENV* env);
};

class KORVA_REGISTER_PACKER_OP_INTERFACE : public FSAC_FF_REGISTER_PACKER_OP_INTERFACE {
public:
    KORVA_REGISTER_PACKER_OP_INTERFACE();
    ~KORVA_REGISTER_PACKER_OP_INTERFACE() override;
};

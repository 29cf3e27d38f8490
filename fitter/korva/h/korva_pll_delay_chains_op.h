#pragma once
// The flow's PLL delay-chain operation: the per-family delay models, the
// model each PLL atom uses, the LVDS counter ports and the family override.
// It adds no data of its own; the host base holds the environment and the
// models.
#include "fitcc_pll_delay_chains_op.h"

class FITCC_ENV;

class KORVA_PLL_DELAY_CHAINS_OP : public FITCC_PLL_DELAY_CHAINS_OP {
public:
    // Delay-model indexes; NO_MODEL names none.
    enum { IOPLL_MODEL = 0, CMU_FPLL_MODEL = 1, NO_MODEL = 2 };

    explicit KORVA_PLL_DELAY_CHAINS_OP(FITCC_ENV* env) : FITCC_PLL_DELAY_CHAINS_OP(env) {}
    ~KORVA_PLL_DELAY_CHAINS_OP() override = default;

    void construct_delay_models() override;
    bool fill_in_lvds_port_type_and_index_for_c_counter(unsigned long counter, DB_OUTPUT_PORT_TYPE* port_type,
                                                        unsigned short* port_index) const override;
    int get_delay_model_index(const CDB_ATOM_NODE* atom) const override;
    bool corner_case_override_done(CDB_ATOM_NODE* atom, YTL_ENUM_TYPE<CDB_PLL_COMPENSATION_MODE_ENUM> mode,
                                   const FITCC_PLL_CONFIGURABLE_DELAY_MODEL& model) const override;
};

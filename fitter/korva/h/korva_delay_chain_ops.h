#pragma once
// The IO delay-chain operation and the PLL delay-chain operation of the
// flow. The IO operation is built on the stack with the fitter
// environment and driven one step at a time; the PLL operation is the
// flow's part of the host's PLL delay-chain optimisation.
#include "fitcc_env.h"
#include "fitcc_pll_delay_chains_op.h"

class FITCC_MSGR;
class DEV_BASIC_INFO;

class KORVA_DELAY_CHAIN_OP {
public:
    enum DELAY_CHAIN_STEP : int {
        DC_STEP_READ_USER_SETTINGS = 0,
        DC_STEP_READ_USER_SETTINGS_WITH_MESSAGES = 1,
        DC_STEP_VALIDATE_CHAIN_TO_ITSELF = 2,
        DC_STEP_VALIDATE_CHAIN_TO_OTHERS = 3,
        DC_STEP_PACKAGE_SKEW_COMPENSATION = 4,
        DC_STEP_NETLIST_FLOW_LEGALITY_CHECK = 5,
        DC_STEP_PLL_BASIC_DELAY_CHAINS = 6,
        DC_STEP_AUTO_DELAY_CHAIN = 7,
        DC_STEP_RESOLVE_USING_ESTIMATE_TIMING = 8,
        DC_STEP_DUMP_ATOMS = 9,
    };

    explicit KORVA_DELAY_CHAIN_OP(FITCC_ENV* env);
    ~KORVA_DELAY_CHAIN_OP();
    KORVA_DELAY_CHAIN_OP(const KORVA_DELAY_CHAIN_OP&) = delete;
    KORVA_DELAY_CHAIN_OP& operator=(const KORVA_DELAY_CHAIN_OP&) = delete;

    // Runs one step and posts the messages it queued; true for success.
    // A step outside 0 to 9 is an internal error.
    bool work(DELAY_CHAIN_STEP step);

    FITCC_ENV* get_env() const { return m_env; }
    FITCC_MSGR* get_msgr() const { return m_msgr; }

private:
    bool run_step(DELAY_CHAIN_STEP step);
    bool run_auto_delay_chain();

    FITCC_ENV* m_env;
    FITCC_MSGR* m_msgr;
    const DEV_BASIC_INFO* m_dev_basic_info;
    int m_family;
};

// The automatic delay-chain optimisation (step 7).
class KORVA_AUTO_DELAY_CHAIN_OP {
public:
    KORVA_AUTO_DELAY_CHAIN_OP(FITCC_ENV* env, KORVA_DELAY_CHAIN_OP* op);
    ~KORVA_AUTO_DELAY_CHAIN_OP();
    KORVA_AUTO_DELAY_CHAIN_OP(const KORVA_AUTO_DELAY_CHAIN_OP&) = delete;
    KORVA_AUTO_DELAY_CHAIN_OP& operator=(const KORVA_AUTO_DELAY_CHAIN_OP&) = delete;
    bool work_new();

private:
    FITCC_ENV* m_env;
    KORVA_DELAY_CHAIN_OP* m_op;
};

// The flow's PLL delay-chain operation: the per-family delay models, the
// model each PLL atom uses, the LVDS counter ports and the family override.
// It adds no data of its own; the host base holds the environment and the
// models.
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

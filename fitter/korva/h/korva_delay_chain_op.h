#pragma once
// The IO delay-chain operation of the flow: built on the stack with the
// fitter environment and driven one step at a time.
class DEV_BASIC_INFO;
class FITCC_ENV;
class FITCC_MSGR;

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

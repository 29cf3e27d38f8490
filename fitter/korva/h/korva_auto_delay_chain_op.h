#pragma once
// The automatic delay-chain optimisation, which the IO delay-chain operation
// runs for DC_STEP_AUTO_DELAY_CHAIN on devices that have automatic delay
// chains (device boolean 53). It reads the operation's chain lists.
class FITCC_ENV;
class KORVA_DELAY_CHAIN_OP;

class KORVA_AUTO_DELAY_CHAIN_OP {
public:
    KORVA_AUTO_DELAY_CHAIN_OP(FITCC_ENV* env, KORVA_DELAY_CHAIN_OP* op);
    ~KORVA_AUTO_DELAY_CHAIN_OP();
    KORVA_AUTO_DELAY_CHAIN_OP(const KORVA_AUTO_DELAY_CHAIN_OP&) = delete;
    KORVA_AUTO_DELAY_CHAIN_OP& operator=(const KORVA_AUTO_DELAY_CHAIN_OP&) = delete;
    // True for success.
    bool work_new();

private:
    FITCC_ENV* m_env;
    KORVA_DELAY_CHAIN_OP* m_op;
};

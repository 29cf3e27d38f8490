#pragma once
// The sign extension of signed DSP inputs in placement pre-processing.
// Built on the stack with the fitter environment, run once and destroyed.
class FITCC_ENV;
class FITCC_MSGR;

class KORVA_MAC_SIGN_EXTENSION {
public:
    explicit KORVA_MAC_SIGN_EXTENSION(FITCC_ENV* env);
    ~KORVA_MAC_SIGN_EXTENSION();
    KORVA_MAC_SIGN_EXTENSION(const KORVA_MAC_SIGN_EXTENSION&) = delete;
    KORVA_MAC_SIGN_EXTENSION& operator=(const KORVA_MAC_SIGN_EXTENSION&) = delete;

    // True when every signed DSP input was extended or none needed it;
    // posts what its messenger gathered either way.
    bool work();

private:
    FITCC_ENV* m_env;
    FITCC_MSGR* m_msgr;
};

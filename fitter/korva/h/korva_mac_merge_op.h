#pragma once
// The merge of multiply blocks into shared DSP sites. Built on the stack
// with the fitter environment, run once and destroyed; the periphery
// flow's DSP usage estimator keeps one in estimate mode.
class FITCC_ENV;
class FITCC_MSGR;

class KORVA_MAC_MERGE_OP {
public:
    // `estimate_only` asks only whether the design would fit (the periphery
    // flow's usage estimate); placement passes false.
    KORVA_MAC_MERGE_OP(FITCC_ENV* env, bool estimate_only);
    ~KORVA_MAC_MERGE_OP();
    KORVA_MAC_MERGE_OP(const KORVA_MAC_MERGE_OP&) = delete;
    KORVA_MAC_MERGE_OP& operator=(const KORVA_MAC_MERGE_OP&) = delete;

    // True when the design's multiply blocks fit the device's DSP sites
    // after compatible pairs share a site; false after posting why not.
    bool work();
    // From the last work(): DSP sites the design needs and the device has.
    int get_num_dsp_blocks_used() const { return m_used; }
    int get_num_dsp_blocks_available() const { return m_available; }

private:
    FITCC_ENV* m_env;
    bool m_estimate_only;
    FITCC_MSGR* m_msgr;
    int m_used = 0;
    int m_available = 0;
};

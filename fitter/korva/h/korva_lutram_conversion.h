#pragma once
// LUTRAM conversion at plan, with the RAM power optimisation after it on
// the families that have one.
class FITCC_ENV;

class KORVA_LUTRAM_CONVERSION_MGR {
public:
    explicit KORVA_LUTRAM_CONVERSION_MGR(FITCC_ENV* env);
    bool work();

private:
    FITCC_ENV* m_env;
    bool m_convert_at_plan;
};

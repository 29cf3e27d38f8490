#pragma once
// The resynthesis wrapper behind KORVA_EXPERT::run_resynthesis.
class CMP_FACADE;
class FITCC_ENV;

class KORVA_RESYN_WRAPPER {
public:
    static bool run(CMP_FACADE* cmp, FITCC_ENV* env, bool forced);
};

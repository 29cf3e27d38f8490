#pragma once
// Legality checks of the user's location constraints that the flow runs
// before placement: DSP blocks and RAM blocks must be constrained to sites
// that can hold them.
//
// Each check walks the environment's atom netlist and resolves every
// location constraint (assignment NODE_LOCATION) of an atom of its kind
// on the current device with the logic-block rule (h/lblk_lab.h). A
// constraint that names no site of the device, or a site of another kind,
// is a problem: it is printed as one line and the check answers false.
// The DSP check also answers false when the DSP atoms outnumber the part's
// DSP sites (one site each), at every stage after the merges: not at
// "first", nor at "last" while "use_physical_mac_merge" is on (the placer
// runs that merge later).
// Journaled as "<CLASS>::check_legality(...)"; the verdicts fail by fault
// injection under that name.
#include <string>
#include <utility>
#include <vector>
#include "host_api.h"

class FITCC_ENV;

class HOST_API FITCC_MAC_LOCATION_CHECK {
public:
    // `stage` names the point of the flow ("first", "last", "post_check");
    // the flag is the host's and changes nothing here.
    static bool check_legality(FITCC_ENV* env, const char* stage, bool flag);
    // The problems the last check found (tests).
    static const std::vector<std::string>& get_last_problems();

    // The same check as an operation built for one stage and run once;
    // work runs check_legality with the environment, the stage and the flag.
    FITCC_MAC_LOCATION_CHECK(FITCC_ENV* env, std::string stage) : m_env(env), m_stage(std::move(stage)) {}
    bool work(bool flag);

private:
    FITCC_ENV* m_env = nullptr;
    std::string m_stage;
};

class HOST_API FSAC_RAM_LOCATION_CHECK {
public:
    // The flag is the host's and changes nothing here.
    static bool check_legality(FITCC_ENV* env, bool flag);
    static const std::vector<std::string>& get_last_problems();
};

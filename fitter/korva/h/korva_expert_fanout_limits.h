#pragma once
// Fanout limits of routing elements: the search for elements that drive
// more core-fabric fanouts than their element type allows. The checks
// themselves are KORVA_EXPERT::analyze_fanout_violations and
// KORVA_EXPERT::get_fanout_limit_for_special_cases.
#include <cstdint>
#include <vector>

class FITCC_ENV;

// One routing element over its limit.
struct FANOUT_VIOLATION {
    uint32_t gid;           // routing GID (bit 31 set)
    uint16_t element_enum;  // DEV_ELEMENT_ENUM of the element
    int32_t limit;          // the limit that applied
    int32_t used;           // core-fabric fanouts found
};

// Every routed element of the environment's routing that drives more
// core-fabric fanouts than its limit, in routing-element order. Empty when
// the setting "trz_fanout_limit_loading" is on.
std::vector<FANOUT_VIOLATION> korva_find_fanout_violations_in_crf(const FITCC_ENV* env);

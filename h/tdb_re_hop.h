#pragma once
// The delay of one routing hop: an inversion flag and four delays in
// seconds (maximum rise, maximum fall, minimum rise, minimum fall). A
// maximum rise of TDB_RE_HOP::NO_DELAY means the hop has no delay (no
// such hop exists).
#include "host_api.h"

struct TDB_RE_HOP {
    static constexpr float NO_DELAY = -3.0e38f;

    bool inverting = false;
    float max_rise = 0, max_fall = 0, min_rise = 0, min_fall = 0;

    void clear() { *this = TDB_RE_HOP(); }
    void set_no_delay()
    {
        inverting = false;
        max_rise = max_fall = min_rise = min_fall = NO_DELAY;
    }
    bool has_delay() const { return max_rise != NO_DELAY; }
    // Swaps rise and fall and toggles the flag.
    void invert()
    {
        const float r = max_rise, mr = min_rise;
        max_rise = max_fall;
        max_fall = r;
        min_rise = min_fall;
        min_fall = mr;
        inverting = !inverting;
    }
    TDB_RE_HOP& operator+=(const TDB_RE_HOP& o)
    {
        max_rise += o.max_rise;
        max_fall += o.max_fall;
        min_rise += o.min_rise;
        min_fall += o.min_fall;
        return *this;
    }
};

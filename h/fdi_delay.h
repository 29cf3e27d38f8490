#pragma once
// A delay of the host's delay model as eight floats (seconds): the four
// values of a hop (max rise, max fall, min rise, min fall) for two uses.
// A new delay holds 1e30 everywhere, the "not yet known" value that a
// minimum over real delays replaces.
#include <cstddef>

struct FDI_DELAY {
    static constexpr std::size_t NUM_VALUES = 8;
    static constexpr float UNKNOWN = 1e30f;

    float values[NUM_VALUES] = {UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN, UNKNOWN};

    float& operator[](std::size_t i) { return values[i]; }
    const float& operator[](std::size_t i) const { return values[i]; }
    bool operator==(const FDI_DELAY& o) const
    {
        for (std::size_t i = 0; i < NUM_VALUES; ++i)
            if (values[i] != o.values[i]) return false;
        return true;
    }
    bool operator!=(const FDI_DELAY& o) const { return !(*this == o); }
};

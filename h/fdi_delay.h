#pragma once
// A delay of the host's delay model as eight floats (seconds): the four
// values of a hop (max rise, max fall, min rise, min fall) for two uses.
// A new delay holds 1e30 everywhere, the "not yet known" value that a
// minimum over real delays replaces.
#include <cstddef>
#include <sstream>
#include <string>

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

    // Float by float.
    FDI_DELAY& operator+=(const FDI_DELAY& o)
    {
        for (std::size_t i = 0; i < NUM_VALUES; ++i) values[i] += o.values[i];
        return *this;
    }
    FDI_DELAY& operator*=(float k)
    {
        for (float& v : values) v *= k;
        return *this;
    }
    FDI_DELAY& operator/=(float k)
    {
        for (float& v : values) v /= k;
        return *this;
    }
    friend FDI_DELAY operator+(FDI_DELAY a, const FDI_DELAY& b) { return a += b; }
    friend FDI_DELAY operator*(FDI_DELAY a, float k) { return a *= k; }
    friend FDI_DELAY operator/(FDI_DELAY a, float k) { return a /= k; }

    // The four values of the first use in picoseconds, "MaxRise MaxFall
    // MinRise MinFall" in the stream's default format ("140 133 77 72.8");
    // when the second use differs, " / " and its four values follow.
    std::string to_string() const
    {
        std::ostringstream out;
        auto four = [&](std::size_t first) {
            for (std::size_t i = first; i < first + 4; ++i) {
                out << (i == first ? "" : " ");
                if (values[i] == UNKNOWN) out << "unknown";
                else out << static_cast<double>(values[i] * 1.0e12f);
            }
        };
        four(0);
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i) same = same && values[i] == values[i + 4];
        if (!same) {
            out << " / ";
            four(4);
        }
        return out.str();
    }
};

#pragma once
// The host's time value: a count of a time unit. Values of different
// units mix freely; arithmetic and comparison work in the finer unit, so
// nothing is rounded until a caller asks for a coarser count.
//
// Text form: the count in the value's own unit with its suffix ("250ps",
// "-3ns"); to_string_in(unit, decimals) prints in another unit with a fixed
// number of decimals ("0.250 ns"). from_string reads "<number><unit>"
// with an optional space and decimals ("1.25ns", "10 ps", "3").
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

class BIG_TIME {
public:
    enum UNIT : int8_t { FS = 0, PS = 1, NS = 2, US = 3, MS = 4, S = 5 };

    constexpr BIG_TIME() : m_count(0), m_unit(PS) {}
    constexpr BIG_TIME(int64_t count, UNIT unit) : m_count(count), m_unit(unit) {}
    static constexpr BIG_TIME ps(int64_t count) { return BIG_TIME(count, PS); }
    static constexpr BIG_TIME ns(int64_t count) { return BIG_TIME(count, NS); }

    constexpr int64_t get_count() const { return m_count; }
    constexpr UNIT get_unit() const { return m_unit; }

    // Femtoseconds per count of a unit.
    static constexpr int64_t scale(UNIT u)
    {
        int64_t s = 1;
        for (int i = 0; i < u; ++i) s *= 1000;
        return s;
    }
    static const char* unit_suffix(UNIT u)
    {
        static const char* const names[] = {"fs", "ps", "ns", "us", "ms", "s"};
        return (u >= FS && u <= S) ? names[u] : "?";
    }

    // The count in femtoseconds (exact within +-9200 seconds).
    constexpr int64_t in_fs() const { return m_count * scale(m_unit); }
    // The count in another unit, rounded half away from zero.
    constexpr int64_t in(UNIT u) const
    {
        if (u <= m_unit) return m_count * (scale(m_unit) / scale(u));
        const int64_t d = scale(u) / scale(m_unit);
        return m_count >= 0 ? (m_count + d / 2) / d : -((-m_count + d / 2) / d);
    }
    constexpr int64_t in_ps() const { return in(PS); }
    // The same time in another unit (rounded when the unit is coarser).
    constexpr BIG_TIME as(UNIT u) const { return BIG_TIME(in(u), u); }

    friend constexpr BIG_TIME operator+(BIG_TIME a, BIG_TIME b)
    {
        const UNIT u = a.m_unit < b.m_unit ? a.m_unit : b.m_unit;
        return BIG_TIME(a.in(u) + b.in(u), u);
    }
    friend constexpr BIG_TIME operator-(BIG_TIME a, BIG_TIME b)
    {
        const UNIT u = a.m_unit < b.m_unit ? a.m_unit : b.m_unit;
        return BIG_TIME(a.in(u) - b.in(u), u);
    }
    constexpr BIG_TIME operator-() const { return BIG_TIME(-m_count, m_unit); }
    friend constexpr BIG_TIME operator*(BIG_TIME a, int64_t k) { return BIG_TIME(a.m_count * k, a.m_unit); }
    friend constexpr BIG_TIME operator*(int64_t k, BIG_TIME a) { return a * k; }
    // Division truncates toward zero in the value's unit; a zero divisor
    // gives zero rather than a crash.
    friend constexpr BIG_TIME operator/(BIG_TIME a, int64_t k) { return k == 0 ? BIG_TIME(0, a.m_unit) : BIG_TIME(a.m_count / k, a.m_unit); }
    BIG_TIME& operator+=(BIG_TIME o) { return *this = *this + o; }
    BIG_TIME& operator-=(BIG_TIME o) { return *this = *this - o; }

    friend constexpr bool operator==(BIG_TIME a, BIG_TIME b) { return a.in_fs() == b.in_fs(); }
    friend constexpr bool operator!=(BIG_TIME a, BIG_TIME b) { return !(a == b); }
    friend constexpr bool operator<(BIG_TIME a, BIG_TIME b) { return a.in_fs() < b.in_fs(); }
    friend constexpr bool operator>(BIG_TIME a, BIG_TIME b) { return b < a; }
    friend constexpr bool operator<=(BIG_TIME a, BIG_TIME b) { return !(b < a); }
    friend constexpr bool operator>=(BIG_TIME a, BIG_TIME b) { return !(a < b); }

    std::string to_string() const { return std::to_string(m_count) + unit_suffix(m_unit); }
    // Fixed decimals in a chosen unit, e.g. to_string_in(NS, 3) = "1.250 ns".
    std::string to_string_in(UNIT u, int decimals) const
    {
        if (decimals < 0) decimals = 0;
        if (decimals > 15) decimals = 15;
        int64_t fine = in_fs();
        const int64_t per_unit = scale(u);
        int64_t q = 1;
        for (int i = 0; i < decimals; ++i) q *= 10;
        // Round to the last printed decimal, half away from zero.
        const bool neg = fine < 0;
        if (neg) fine = -fine;
        const int64_t step = per_unit / q > 0 ? per_unit / q : 1;
        int64_t scaled = (fine + step / 2) / step; // count of printed steps
        const int64_t steps_per_unit = per_unit / step;
        const int64_t whole = scaled / steps_per_unit;
        int64_t frac = scaled % steps_per_unit;
        std::string s = (neg && scaled != 0 ? "-" : "") + std::to_string(whole);
        if (decimals > 0) {
            std::string f = std::to_string(frac);
            while (static_cast<int>(f.size()) < decimals) f.insert(f.begin(), '0');
            s += "." + f.substr(0, decimals);
        }
        return s + " " + unit_suffix(u);
    }
    // The same number without the unit ("1.250"); with `trim_zeros` the
    // trailing zeros of the decimals are dropped, and the point with them
    // when nothing is left after it ("1.25", "2").
    std::string to_string_without_unit(UNIT u, int decimals, bool trim_zeros) const
    {
        std::string s = to_string_in(u, decimals);
        s.erase(s.rfind(' '));
        if (trim_zeros && s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        return s;
    }

    // Reads "<number>[ ]<unit>"; the unit defaults to picoseconds. False on
    // anything else (the value is then left alone). Decimals are kept down
    // to femtoseconds.
    static bool from_string(const std::string& text, BIG_TIME& out)
    {
        size_t i = 0, n = text.size();
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        bool neg = false;
        if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
        int64_t whole = 0, frac = 0, frac_scale = 1;
        bool digits = false;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
            if (whole > (INT64_MAX - 9) / 10) return false;
            whole = whole * 10 + (text[i++] - '0');
            digits = true;
        }
        if (i < n && text[i] == '.') {
            ++i;
            while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
                if (frac_scale < 1000000000000000LL) {
                    frac = frac * 10 + (text[i] - '0');
                    frac_scale *= 10;
                }
                ++i;
                digits = true;
            }
        }
        if (!digits) return false;
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::string suffix;
        while (i < n && std::isalpha(static_cast<unsigned char>(text[i])))
            suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i != n) return false;
        UNIT u = PS;
        if (suffix.empty() || suffix == "ps") u = PS;
        else if (suffix == "fs") u = FS;
        else if (suffix == "ns") u = NS;
        else if (suffix == "us") u = US;
        else if (suffix == "ms") u = MS;
        else if (suffix == "s") u = S;
        else return false;
        const int64_t per = scale(u);
        if (whole > INT64_MAX / per) return false;
        const int64_t frac_fs = per >= frac_scale ? frac * (per / frac_scale) : frac / (frac_scale / per);
        int64_t fs = whole * per + frac_fs;
        if (neg) fs = -fs;
        // Keep the named unit when the value is whole in it.
        out = (fs % per == 0) ? BIG_TIME(fs / per, u) : BIG_TIME(fs, FS);
        return true;
    }

private:
    int64_t m_count;
    UNIT m_unit;
};

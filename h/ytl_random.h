#pragma once
// The project's one seeded random helper: the same seed gives the same
// numbers on every machine and with every standard library, so randomised
// searches repeat exactly.
//
// YTL_RANDOM is xoshiro256** seeded through splitmix64. Draws never go
// through the standard distributions (their results differ between
// libraries): `below(n)` is an exact bounded draw by multiply-and-reject,
// `unit()` takes the top 53 bits, and `shuffle` is Fisher-Yates on `below`.
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>

// The exact bounded draw over any generator of 32-bit words (std::mt19937
// among them): uniform in [0, n) with no bias by multiply-and-reject; 0
// when n is 0. Only the engine's words are used, never a standard
// distribution, so the same engine state gives the same draw everywhere.
template <class GEN32>
uint32_t ytl_below32(GEN32& gen, uint32_t n)
{
    if (n == 0) return 0;
    const uint32_t threshold = (0u - n) % n;
    for (;;) {
        const uint64_t m = static_cast<uint64_t>(static_cast<uint32_t>(gen())) * n;
        if (static_cast<uint32_t>(m) >= threshold) return static_cast<uint32_t>(m >> 32);
    }
}

class YTL_RANDOM {
public:
    explicit YTL_RANDOM(uint64_t seed = 0) { reseed(seed); }

    void reseed(uint64_t seed)
    {
        uint64_t s = seed;
        for (uint64_t& word : m_state) word = splitmix64(s);
    }

    // Sets the generator's state directly (all zero is not a state).
    void set_state(const uint64_t state[4])
    {
        for (int k = 0; k < 4; ++k) m_state[k] = state[k];
    }

    // The next 64 random bits.
    uint64_t next()
    {
        const uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, n) with no bias; 0 when n is 0.
    uint64_t below(uint64_t n)
    {
        if (n == 0) return 0;
        // Multiply-high with rejection of the short first interval. The
        // threshold is below n, so its division is needed only when the low
        // half falls below n (rarely): the same draws, without a divide each.
        uint64_t threshold = 0;
        bool known = false;
        for (;;) {
            const uint64_t x = next();
            const unsigned __int128 m = static_cast<unsigned __int128>(x) * n;
            const uint64_t low = static_cast<uint64_t>(m);
            if (low >= n) return static_cast<uint64_t>(m >> 64);
            if (!known) {
                threshold = (0 - n) % n;
                known = true;
            }
            if (low >= threshold) return static_cast<uint64_t>(m >> 64);
        }
    }

    // Uniform in [lo, hi] (inclusive); lo when hi < lo.
    int64_t between(int64_t lo, int64_t hi)
    {
        if (hi <= lo) return lo;
        return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1));
    }

    // Uniform in [0, 1), 53 bits of precision.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Fisher-Yates over [first, first + n).
    template <class IT>
    void shuffle(IT first, std::size_t n)
    {
        for (std::size_t i = n; i > 1; --i) {
            const std::size_t j = static_cast<std::size_t>(below(i));
            using std::swap;
            swap(first[i - 1], first[j]);
        }
    }
    template <class C>
    void shuffle(C& container)
    {
        shuffle(container.begin(), container.size());
    }

    static uint64_t splitmix64(uint64_t& s)
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t m_state[4];
};

// The MT19937 form of the helper, for operations whose sequence is the
// 32-bit Mersenne Twister's: the standard engine (its words are fixed by
// the standard) with the exact draw above.
class YTL_RANDOM_MT19937 {
public:
    explicit YTL_RANDOM_MT19937(uint32_t seed = 5489u) : m_engine(seed) {}
    void reseed(uint32_t seed) { m_engine.seed(seed); }
    uint32_t next() { return static_cast<uint32_t>(m_engine()); }
    uint32_t below(uint32_t n) { return ytl_below32(m_engine, n); }
    std::mt19937& engine() { return m_engine; }

private:
    std::mt19937 m_engine;
};

// The seeded random helper must give the same numbers everywhere: the
// generator against the published reference sequences, the bounded draw
// for exactness and range, and the shuffle for being a fixed permutation.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "ytl_random.h"

TEST(YtlRandom, GeneratorsMatchReferenceSequences)
{
    // splitmix64 from state 0, and xoshiro256** from the state {1, 2, 3, 4}.
    uint64_t s = 0;
    EXPECT_EQ(YTL_RANDOM::splitmix64(s), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(YTL_RANDOM::splitmix64(s), 0x6E789E6AA1B965F4ull);

    YTL_RANDOM r;
    const uint64_t state[4] = {1, 2, 3, 4};
    r.set_state(state);
    const uint64_t expected[] = {11520ull, 0ull, 1509978240ull, 1215971899390074240ull};
    for (uint64_t e : expected) EXPECT_EQ(r.next(), e);
}

TEST(YtlRandom, SeededDrawsAreFixed)
{
    // Golden values: a change here changes every randomised search.
    YTL_RANDOM r(42);
    std::vector<uint64_t> below, got_between;
    for (int i = 0; i < 6; ++i) below.push_back(r.below(1000));
    for (int i = 0; i < 4; ++i) got_between.push_back(static_cast<uint64_t>(r.between(-5, 5) + 5));
    EXPECT_EQ(below, (std::vector<uint64_t>{83, 378, 680, 924, 991, 769}));
    EXPECT_EQ(got_between, (std::vector<uint64_t>{7, 9, 8, 6}));

    std::vector<int> v(10);
    std::iota(v.begin(), v.end(), 0);
    YTL_RANDOM(7).shuffle(v);
    EXPECT_EQ(v, (std::vector<int>{1, 8, 3, 0, 4, 5, 9, 6, 2, 7}));

    YTL_RANDOM a(5), b(5), c(6);
    EXPECT_EQ(a.next(), b.next());
    EXPECT_NE(YTL_RANDOM(5).next(), c.next());
}

TEST(YtlRandom, BoundedDrawIsExactAndInRange)
{
    YTL_RANDOM r(1);
    EXPECT_EQ(r.below(0), 0u);
    EXPECT_EQ(r.below(1), 0u);
    EXPECT_EQ(r.between(3, 3), 3);
    EXPECT_EQ(r.between(4, 2), 4);

    // A bound just above half the range rejects almost half the draws: a
    // modulo draw would give the low half twice the weight.
    const uint64_t n = (uint64_t(1) << 63) + 1;
    int low = 0;
    for (int i = 0; i < 4000; ++i) {
        const uint64_t v = r.below(n);
        ASSERT_LT(v, n);
        low += v < n / 2;
    }
    EXPECT_NEAR(low, 2000, 200);

    // Every value of a small range comes up about equally often.
    std::vector<int> count(7, 0);
    for (int i = 0; i < 70000; ++i) ++count[r.below(7)];
    for (int c : count) EXPECT_NEAR(c, 10000, 400);

    for (int i = 0; i < 1000; ++i) {
        const double u = r.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(YtlRandom, BoundedDrawTakesTheSameDrawsAsTheRejectionRule)
{
    // The rule written out: reject a draw whose low half of x * n is below
    // 2^64 mod n. Bounds with no, rare and near-half rejection.
    const uint64_t bounds[] = {1, 2, 7, 1000, (uint64_t(1) << 32) + 3, (uint64_t(1) << 63) + 1, ~uint64_t(0)};
    for (uint64_t n : bounds) {
        YTL_RANDOM r(11), ref(11);
        for (int i = 0; i < 2000; ++i) {
            const uint64_t threshold = (0 - n) % n;
            uint64_t want = 0;
            for (;;) {
                const unsigned __int128 m = static_cast<unsigned __int128>(ref.next()) * n;
                if (static_cast<uint64_t>(m) >= threshold) {
                    want = static_cast<uint64_t>(m >> 64);
                    break;
                }
            }
            ASSERT_EQ(r.below(n), want) << "bound " << n << ", draw " << i;
        }
    }
}

TEST(YtlRandom, ShuffleIsAPermutationAndReachesEveryOrder)
{
    std::vector<int> seen(6, 0);
    YTL_RANDOM r(3);
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v{0, 1, 2};
        r.shuffle(v);
        std::vector<int> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2}));
        // Index of the permutation among the six.
        int idx = 0;
        std::vector<int> perm{0, 1, 2};
        while (perm != v) {
            std::next_permutation(perm.begin(), perm.end());
            ++idx;
        }
        ++seen[idx];
    }
    for (int c : seen) EXPECT_NEAR(c, 1000, 150);
    std::vector<int> empty;
    r.shuffle(empty);
    EXPECT_TRUE(empty.empty());
}

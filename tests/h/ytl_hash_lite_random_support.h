/*
 * Runs one random sequence of operations on a light container and on a standard one side by side,
 * and compares their answers as it goes. The reference holds the KEYS text in place of the key, so
 * its answers do not depend on the hash or equality policy under test. A step draws a key, then a
 * number below 100 that picks the operation. Both containers must be changed alike, or later steps
 * would compare different contents. expect_same walks a whole container and is also applied to
 * copies and moved-to objects.
 */
#pragma once
// Randomised operation sequences of the light hash map and set against the
// standard containers, for every key policy; instantiated by the two
// ytl_hash_lite_random_*_test programs.
#include "ytl_hash_lite_keys_fixture.h"

namespace {

// ---------------------------------------------------------------- map

template <class C>
class LiteMapRandom : public ::testing::Test {
protected:
    using Key = typename C::Key;
    using MAP = YTL_HASH_LITE<Key, std::string, typename C::Ops>;
    using REF = std::unordered_map<std::string, std::string>;

    // A failed ASSERT leaves only this helper, so the calling test goes on with its next statement
    // although the failure is recorded.
    static void expect_same(const MAP& m, const REF& ref)
    {
        ASSERT_EQ(m.size(), ref.size());
        EXPECT_LE(m.size(), m.load_limit());
        std::unordered_set<std::string> seen;
        uint32_t last_bucket = 0;
        for (auto it = m.begin(); it != m.end(); ++it) {
            std::string k = KEYS<Key>::text(it->first);
            EXPECT_TRUE(seen.insert(k).second) << "key visited twice: " << k;
            auto r = ref.find(k);
            ASSERT_NE(r, ref.end()) << "unexpected key " << k;
            EXPECT_EQ(it->second, r->second) << k;
            // Keys of one chain share a bucket, so an equal index is allowed, but the walk must
            // not go back to a lower one.
            EXPECT_GE(it.bucket_index(), last_bucket) << "buckets out of order";
            last_bucket = it.bucket_index();
        }
        // The loop checks that visited keys are distinct and known to ref, so equal counts also
        // rule out a key the walk missed.
        EXPECT_EQ(seen.size(), ref.size());
    }
};
TYPED_TEST_SUITE_P(LiteMapRandom);

TYPED_TEST_P(LiteMapRandom, MatchesStandardMapOverRandomOperations)
{
    using Key = typename TypeParam::Key;
    using MAP = typename TestFixture::MAP;
    // The fixed seed repeats the same sequence on every run, so a failing step can be reproduced.
    std::mt19937 rng(20261226);
    MAP m;
    typename TestFixture::REF ref;
    int serial = 0;
    // Serial 1 gives "v1", while every fourth value is 40 equal letters, 'e' for serial 4, so
    // nodes carry both short and long strings.
    auto value = [&] { return ++serial % 4 ? "v" + std::to_string(serial) : std::string(40, char('a' + serial % 26)); };

    for (int step = 0; step < OPS; ++step) {
        int i = int(rng() % KEY_RANGE);
        Key k = KEYS<Key>::make(i, rng);
        std::string kt = KEYS<Key>::text(k);
        unsigned op = rng() % 100;
        // Out of 100 steps about 30 insert, 15 assign by subscript, 20 erase, 15 look up, 2 clear,
        // 4 copy, 4 move and 10 compare everything.
        if (op < 30) {
            std::string v = value();
            auto res = m.insert(k, v);
            // Like the map's insert, emplace leaves an existing value alone, so ref[kt] below is
            // the old value for a repeated key.
            bool fresh = ref.emplace(kt, v).second;
            ASSERT_EQ(res.second, fresh);
            ASSERT_EQ(res.first->second, ref[kt]);
            ASSERT_EQ(m.find(k), res.first) << "insert's iterator is the found one";
        } else if (op < 45) {
            std::string v = value();
            m[k] = v;
            ref[kt] = v;
        } else if (op < 65) {
            ASSERT_EQ(m.erase(k), ref.erase(kt));
        } else if (op < 80) {
            auto it = m.find(k);
            auto r = ref.find(kt);
            ASSERT_EQ(it != m.end(), r != ref.end());
            ASSERT_EQ(m.exists(k), r != ref.end());
            if (r != ref.end()) {
                ASSERT_EQ(m.at(k), r->second);
            } else {
                ASSERT_THROW(m.at(k), std::out_of_range);
            }
        } else if (op < 82) {
            bool kb = rng() % 2, kn = rng() % 2;
            m.clear(kb, kn);
            ref.clear();
            ASSERT_EQ(m.size(), 0u);
            ASSERT_EQ(m.has_bucket_array(), m.node_pool() != nullptr) << "array and pool go together";
        } else if (op < 86) {
            MAP copy(m);
            TestFixture::expect_same(copy, ref);
            if (rng() % 2) {
                MAP other;
                // Gives the target an entry of its own, which the assignment must drop or
                // overwrite.
                other[KEYS<Key>::make(int(rng() % KEY_RANGE), rng)] = "stale";
                other = copy;
                TestFixture::expect_same(other, ref);
                m = other;
            } else {
                m = copy;
            }
            // Self-assignment has to keep the contents; the steps that follow compare them with
            // ref.
            m = m;
        } else if (op < 90) {
            MAP moved(std::move(m));
            TestFixture::expect_same(moved, ref);
            ASSERT_EQ(m.size(), 0u);
            ASSERT_FALSE(m.exists(k));
            ASSERT_EQ(m.erase(k), 0u);
            ASSERT_EQ(m.begin(), m.end());
            // ref still holds all entries, so each branch must bring them back into m before the
            // next step.
            switch (rng() % 3) {
            case 0: m = std::move(moved); break;
            case 1: m = moved; break;
            default:  // refill the moved-from map itself
                for (auto& kv : moved) m.insert(kv.first, kv.second);
            }
        } else {
            TestFixture::expect_same(m, ref);
        }
    }
    TestFixture::expect_same(m, ref);
}

// ---------------------------------------------------------------- set

template <class C>
class LiteSetRandom : public ::testing::Test {
protected:
    using Key = typename C::Key;
    using SET = YTL_HASH_SET_LITE<Key, typename C::Ops>;
    using REF = std::unordered_set<std::string>;

    static void expect_same(const SET& s, const REF& ref)
    {
        ASSERT_EQ(s.size(), ref.size());
        EXPECT_LE(s.size(), s.load_limit());
        std::unordered_set<std::string> seen;
        for (auto it = s.begin(); it != s.end(); ++it) {
            std::string k = KEYS<Key>::text(*it);
            EXPECT_TRUE(seen.insert(k).second) << "key visited twice: " << k;
            EXPECT_TRUE(ref.count(k)) << "unexpected key " << k;
        }
        EXPECT_EQ(seen.size(), ref.size());
    }
};
TYPED_TEST_SUITE_P(LiteSetRandom);

TYPED_TEST_P(LiteSetRandom, MatchesStandardSetOverRandomOperations)
{
    using Key = typename TypeParam::Key;
    using SET = typename TestFixture::SET;
    std::mt19937 rng(7001);
    SET s;
    typename TestFixture::REF ref;

    for (int step = 0; step < OPS; ++step) {
        Key k = KEYS<Key>::make(int(rng() % KEY_RANGE), rng);
        std::string kt = KEYS<Key>::text(k);
        unsigned op = rng() % 100;
        if (op < 45) {
            auto res = s.insert(k);
            ASSERT_EQ(res.second, ref.insert(kt).second);
            // Compares texts because a const char* key may be stored under the address of its
            // other copy.
            ASSERT_EQ(KEYS<Key>::text(*res.first), kt);
        } else if (op < 65) {
            ASSERT_EQ(s.erase(k), ref.erase(kt));
        } else if (op < 80) {
            ASSERT_EQ(s.exists(k), ref.count(kt) == 1);
            ASSERT_EQ(s.find(k) != s.end(), ref.count(kt) == 1);
        } else if (op < 82) {
            s.clear(rng() % 2, rng() % 2);
            ref.clear();
        } else if (op < 86) {
            SET copy(s);
            TestFixture::expect_same(copy, ref);
            SET other;
            other.insert(KEYS<Key>::make(int(rng() % KEY_RANGE), rng));
            other = copy;
            s = other;
        } else if (op < 90) {
            SET moved(std::move(s));
            TestFixture::expect_same(moved, ref);
            ASSERT_EQ(s.size(), 0u);
            ASSERT_FALSE(s.exists(k));
            // Either way s gets back the keys that ref still lists, by move assignment or by
            // refilling the moved-from set.
            if (rng() % 2) {
                s = std::move(moved);
            } else {
                for (const Key& key : moved) s.insert(key);
            }
        } else {
            TestFixture::expect_same(s, ref);
        }
    }
    TestFixture::expect_same(s, ref);
}

// A type-parameterised suite needs its test names registered before the two test programs can
// instantiate it with their key kinds.
REGISTER_TYPED_TEST_SUITE_P(LiteMapRandom, MatchesStandardMapOverRandomOperations);
REGISTER_TYPED_TEST_SUITE_P(LiteSetRandom, MatchesStandardSetOverRandomOperations);

} // namespace

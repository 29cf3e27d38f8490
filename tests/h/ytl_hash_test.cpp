// Chained map and set with heap nodes: behaviour against the standard
// containers, the bucket layout and growth rule, C-string keys kept by
// pointer, copies, and iterator misuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/test_support.h"
#include "ytl_bbox_sys.h"
#include "ytl_growth.h"
#include "ytl_hash_sys.h"

namespace {

using POINT2 = YTL::POINT<2, int, YTL::DEFAULT_COORDINATE_SPACE>;

// Option-table style texts, each present twice at different addresses.
struct TEXTS {
    // The loop appends to the vectors, which can move the strings, so a c_str() pointer may be
    // taken only once the constructor has finished. KEYS does so through texts().
    TEXTS()
    {
        for (int i = 0; i < 300; ++i) {
            first.push_back("-option_" + std::to_string(i * 13));
            // The copy is a separate string object, so both vectors hold equal text at index i
            // behind different pointers.
            second.push_back(first.back());
        }
    }
    std::vector<std::string> first, second;
};
const TEXTS& texts()
{
    // Built on first use and kept until the program ends. The C-string maps keep bare pointers
    // into these strings, so the strings must outlive every map and must not change.
    static TEXTS t;
    return t;
}

// Only the addresses serve as keys; the ints are never read. The pointer hash drops the low 3
// bits, so two 4-byte ints within the same 8 bytes hash alike and share a bucket.
int g_arena[1024];

// Turns an index into a key, with different indices giving different keys. The primary template
// has no body, so a key type without a specialisation fails to compile. Only the C-string version
// looks at the flag.
template <class K>
struct KEYS;
template <>
struct KEYS<const char*> {
    static const char* make(int i, bool alternate)
    {
        return (alternate ? texts().second : texts().first)[std::size_t(i)].c_str();
    }
};
// Odd indices are multiplied by 61 and even ones kept: 3 gives 183, which is bucket 0 of 61, and 4
// gives 4. An odd number times 61 stays odd, so the two halves never produce the same key.
template <>
struct KEYS<unsigned> {
    // Multiples of 61 share a bucket of the default table.
    static unsigned make(int i, bool) { return i % 2 ? unsigned(i) * 61u : unsigned(i); }
};
template <>
struct KEYS<int*> {
    static int* make(int i, bool) { return &g_arena[i]; }
};
// Quotient and remainder by 11 keep the pairs distinct, and the offset brings in negative parts: 0
// gives (0, -4) and 299 gives (2, 23).
template <>
struct KEYS<std::pair<int, int>> {
    static std::pair<int, int> make(int i, bool) { return {i % 11, i / 11 - 4}; }
};
template <>
struct KEYS<POINT2> {
    static POINT2 make(int i, bool) { return POINT2(i % 17 - 8, i / 17); }
};
// All keys share their first 20 characters, so equality is decided only in the digits at the end.
template <>
struct KEYS<std::string> {
    static std::string make(int i, bool) { return std::string(20, 'n') + std::to_string(i); }
};

// What the model keys by: the text for C strings, else the key itself.
template <class K>
struct MODEL_KEY {
    using TYPE = K;
    static const K& of(const K& k) { return k; }
};
// Keying the model by std::string makes it compare texts. With the bare pointer, the standard map
// would treat the two copies of one option as different keys.
template <>
struct MODEL_KEY<const char*> {
    using TYPE = std::string;
    static std::string of(const char* k) { return k; }
};

// Lets the standard containers hold pairs and points, for which the standard library has no hash.
// Equality in the model remains the key's own operator==, so it does not depend on the equality of
// the policy under test.
template <class K>
struct MODEL_HASH {
    std::size_t operator()(const K& key) const { return YTL_OPS<K>::hash(key); }
};

template <class K>
using MODEL_KEY_T = typename MODEL_KEY<K>::TYPE;

template <class K, class OPS>
uint32_t hash_of(const K& key)
{
    return OPS::hash(key);
}

// Iteration is bucket order, every element in the bucket its hash names,
// and the table is grown far enough for its count.
template <class OPS, class TABLE, class KEY_OF>
void expect_bucket_order(const TABLE& t, KEY_OF key_of)
{
    uint32_t last_bucket = 0;
    std::size_t seen = 0;
    // Written with explicit iterators because the bucket index and count are read from the
    // iterator, not from the element.
    for (auto it = t.begin(); it != t.end(); ++it) {
        EXPECT_GE(it.bucket_index(), last_bucket);
        last_bucket = it.bucket_index();
        EXPECT_EQ(it.bucket_count(), t.bucket_count());
        EXPECT_EQ(OPS::hash(key_of(*it)) % t.bucket_count(), it.bucket_index());
        ++seen;
    }
    // The walk must reach as many nodes as the table claims to hold, which catches nodes lost from
    // a chain or counted twice.
    EXPECT_EQ(seen, t.size());
    // The division comes first and drops the remainder: 51 elements need 12 * 5 = 60 buckets, 52
    // need 13 * 5 = 65. The 64-bit type keeps the product from wrapping.
    EXPECT_LE(uint64_t(t.size() / 4) * 5, t.bucket_count()) << "not grown for its count";
}

// Tallies assignments between tables with different bucket counts; equal counts add to neither
// side. Call note before the assignment, while the target still has its old bucket count.
struct DIRECTIONS {
    int bigger_into_smaller = 0, smaller_into_bigger = 0;
    template <class T>
    void note(const T& target, const T& source)
    {
        if (source.bucket_count() > target.bucket_count()) ++bigger_into_smaller;
        if (source.bucket_count() < target.bucket_count()) ++smaller_into_bigger;
    }
    // Fails when the random steps never produced one of the two directions, so a change of seeds
    // or operation shares cannot quietly drop that case.
    void expect_both_seen() const
    {
        EXPECT_GT(bigger_into_smaller, 0);
        EXPECT_GT(smaller_into_bigger, 0);
    }
};

// ---------------------------------------------------------------------------
// Randomised map operations against std::unordered_map.

template <class K, class V, class OPS>
struct MAP_CASE {
    using KEY = K;
    using VALUE = V;
    using POLICY = OPS;
};

// Declared without a definition, so a map case with a new value type needs its own specialisation
// before it links.
template <class V>
V value_of(int r);
template <>
int value_of<int>(int r)
{
    return r;
}
// Gives 25 to 31 equal letters: r = 27 yields 31 times 'b'.
template <>
std::string value_of<std::string>(int r)
{
    return std::string(25 + r % 7, char('a' + r % 26));
}

template <class C>
class ChainedMapRandom : public ::testing::Test {};

using MapCases = ::testing::Types<MAP_CASE<const char*, int, YTL_CSTR_OPS>, MAP_CASE<unsigned, int, YTL_OPS<unsigned>>,
                                  MAP_CASE<int*, std::string, YTL_OPS<int*>>>;
TYPED_TEST_SUITE(ChainedMapRandom, MapCases);

// Each step draws one operation, applies it to the map and to the model, then compares the two
// completely. Keys come from 300 indices, so operations meet both present and absent keys, and the
// map can grow well past its first 61 buckets.
TYPED_TEST(ChainedMapRandom, MatchesStandardMapThroughMixedOperations)
{
    using K = typename TypeParam::KEY;
    using V = typename TypeParam::VALUE;
    using OPS = typename TypeParam::POLICY;
    using MAP = YTL_HASH<K, V, OPS>;
    using MK = MODEL_KEY_T<K>;
    using MODEL = std::unordered_map<MK, std::pair<K, V>, MODEL_HASH<MK>>;  // the first key stored, and the value

    auto key_of = [](const typename MAP::value_type& kv) { return kv.first; };
    auto check = [&](const MAP& m, const MODEL& model) {
        ASSERT_EQ(m.size(), model.size());
        expect_bucket_order<OPS>(m, key_of);
        for (const auto& kv : m) {
            auto found = model.find(MODEL_KEY<K>::of(kv.first));
            ASSERT_NE(found, model.end());
            // For C strings this compares the pointers, not the texts, so it fails if a later
            // write through the other copy replaced the stored key.
            EXPECT_EQ(kv.first, found->second.first) << "the stored key is the first one inserted";
            EXPECT_EQ(kv.second, found->second.second);
        }
    };

    DIRECTIONS directions;
    // Fixed seeds let the same build repeat the same steps, so the seed, step and operation in a
    // failure message are enough to reach it again.
    for (unsigned seed : {8u, 61u, 4242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        MAP m, other;
        MODEL model, other_model;
        auto enter = [&](MAP& t, MODEL& tm, const K& k, const V& v) {
            t[k] = v;
            // emplace leaves an existing entry alone, so the slot keeps the key pointer that came
            // first and only its value is overwritten below. That is the behaviour expected of the
            // map's operator[].
            auto& slot = tm.emplace(MODEL_KEY<K>::of(k), std::make_pair(k, V())).first->second;
            slot.second = v;
        };

        for (int step = 0; step < 2000; ++step) {
            K key = KEYS<K>::make(pick(300), pick(2) == 1);
            V value = value_of<V>(pick(1000));
            // A number from 0 to 99 sets the shares: 40% writes, 10% reads through operator[], 20%
            // lookups, and 5% for each of the six remaining branches.
            int op = pick(100);
            if (op < 40) {
                enter(m, model, key, value);
            } else if (op < 50) {
                // Reading an absent key enters it with a value-initialised value.
                V read = m[key];
                auto& slot = model.emplace(MODEL_KEY<K>::of(key), std::make_pair(key, V())).first->second;
                EXPECT_EQ(read, slot.second);
            } else if (op < 70) {
                auto found = m.find(key);
                auto expected = model.find(MODEL_KEY<K>::of(key));
                ASSERT_EQ(found.found(), expected != model.end());
                EXPECT_EQ(m.exists(key), expected != model.end());
                // Checked for absent keys too: a failed lookup still reports the bucket where the
                // key would belong.
                EXPECT_EQ(found.bucket_index(), OPS::hash(key) % m.bucket_count());
                if (found.found()) {
                    EXPECT_EQ(found->second, expected->second.second);
                }
            } else if (op < 75) {
                other = MAP();
                other_model.clear();
                // Up to 249 draws, repeats included, give the second map a size unrelated to that
                // of m. The assignments in the next two branches therefore meet tables of
                // different bucket counts.
                int n = pick(250);
                for (int i = 0; i < n; ++i)
                    enter(other, other_model, KEYS<K>::make(pick(300), pick(2) == 1), value_of<V>(i));
            } else if (op < 80) {
                directions.note(m, other);
                m = other;
                model = other_model;
            } else if (op < 85) {
                directions.note(other, m);
                other = m;
                other_model = model;
                // The check at the end of the step looks only at m, so the assigned copy has to be
                // compared here. That later check then shows that the source was left unchanged.
                check(other, other_model);
            } else if (op < 90) {
                MAP copy(m);
                EXPECT_EQ(copy.bucket_count(), m.bucket_count());
                EXPECT_EQ(copy.collision_count(), m.collision_count());
                std::vector<K> original_order, copied_order;
                for (const auto& kv : m) original_order.push_back(kv.first);
                for (const auto& kv : copy) copied_order.push_back(kv.first);
                EXPECT_EQ(copied_order, original_order) << "a copy keeps the chain order";
                // The contents travel from m to copy, to moved and back into m, while the model
                // stays as it was. The check at the end of the step thus covers copy construction,
                // move construction and move assignment together.
                MAP moved(std::move(copy));
                EXPECT_EQ(copy.size(), 0u);
                // The moved-from map must be back at the bucket count of a new map, whatever size
                // it had before.
                EXPECT_EQ(copy.bucket_count(), 61u);
                EXPECT_FALSE(copy.find(key).found());
                copy[key] = value;  // a moved-from map is usable
                EXPECT_EQ(copy.find(key)->second, value);
                m = std::move(moved);
            } else if (op < 95) {
                uint32_t before = m.bucket_count();
                // The argument is an element count from 0 to 399, often below the current size. A
                // small one must leave the table alone, since resize never shrinks it.
                m.resize(uint32_t(pick(400)));
                EXPECT_GE(m.bucket_count(), before);
            } else {
                const MAP& same = m;
                // Self-assignment, made through a second reference; the comparison below shows
                // whether the elements survive it.
                m = same;
            }
            // An ASSERT inside check returns only from that lambda. This wrapper carries the
            // failure out and stops the test at the first step that breaks, before later steps
            // build on a wrong table.
            ASSERT_NO_FATAL_FAILURE(check(m, model)) << "after step " << step << " op " << op;
        }
    }
    // Counted over all three seeds, so a single seed may miss a direction.
    directions.expect_both_seen();
}

// ---------------------------------------------------------------------------
// Randomised set operations against std::unordered_set.

template <class K>
class ChainedSetRandom : public ::testing::Test {};

using SetCases = ::testing::Types<unsigned, int*, std::pair<int, int>, POINT2, std::string>;
TYPED_TEST_SUITE(ChainedSetRandom, SetCases);

// Follows the map test, with the set's insert result checked as well: the flag, the element
// reached and the bucket data carried by the iterator.
TYPED_TEST(ChainedSetRandom, MatchesStandardSetThroughMixedOperations)
{
    using K = TypeParam;
    using OPS = YTL_OPS<K>;
    using SET = YTL_HASH_SET<K>;
    using MODEL = std::unordered_set<K, MODEL_HASH<K>>;

    auto key_of = [](const K& k) { return k; };
    auto check = [&](const SET& s, const MODEL& model) {
        ASSERT_EQ(s.size(), model.size());
        expect_bucket_order<OPS>(s, key_of);
        for (const K& k : s) EXPECT_EQ(model.count(k), 1u);
    };

    DIRECTIONS directions;
    for (unsigned seed : {2u, 97u, 31337u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        SET s, other;
        MODEL model, other_model;
        for (int step = 0; step < 2000; ++step) {
            // None of the key types in SetCases uses the flag, so a constant is enough.
            K key = KEYS<K>::make(pick(300), false);
            int op = pick(100);
            if (op < 50) {
                // Taken before the insertion, because a duplicate must leave both the size and the
                // collision counter as they were.
                uint32_t collisions = s.collision_count();
                std::size_t size = s.size();
                auto result = s.insert(key);
                ASSERT_EQ(result.second, model.insert(key).second);
                EXPECT_EQ(*result.first, key);
                // An insertion may grow the table, so the returned iterator must describe the
                // table after growth, not the one the search began in.
                EXPECT_EQ(result.first.bucket_count(), s.bucket_count());
                EXPECT_EQ(result.first.bucket_index(), OPS::hash(key) % s.bucket_count());
                if (!result.second) {
                    EXPECT_EQ(s.collision_count(), collisions);
                    EXPECT_EQ(s.size(), size);
                }
            } else if (op < 70) {
                EXPECT_EQ(s.exists(key), model.count(key) == 1);
                EXPECT_EQ(s.find(key) == s.end(), model.count(key) == 0);
            } else if (op < 75) {
                other = SET();
                other_model.clear();
                int n = pick(250);
                for (int i = 0; i < n; ++i) {
                    K k = KEYS<K>::make(pick(300), false);
                    other.insert(k);
                    other_model.insert(k);
                }
            } else if (op < 80) {
                directions.note(s, other);
                s = other;
                model = other_model;
            } else if (op < 85) {
                directions.note(other, s);
                other = s;
                other_model = model;
                check(other, other_model);
            } else if (op < 90) {
                SET copy(s);
                check(copy, model);
                SET moved(std::move(copy));
                EXPECT_EQ(copy.size(), 0u);
                // Whatever the set held before, its moved-from state must accept the key as new.
                EXPECT_TRUE(copy.insert(key).second);
                s = std::move(moved);
            } else {
                s.resize(uint32_t(pick(400)));
            }
            ASSERT_NO_FATAL_FAILURE(check(s, model)) << "after step " << step << " op " << op;
        }
    }
    directions.expect_both_seen();
}

// ---------------------------------------------------------------------------
// Bucket layout, growth and collisions.

TEST(ChainedHashLayout, StartsWith61EmptyBuckets)
{
    YTL_HASH<const char*, int, YTL_CSTR_OPS> m;
    EXPECT_EQ(m.bucket_count(), 61u);
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.collision_count(), 0u);
    EXPECT_EQ(m.begin(), m.end());
    YTL_HASH_SET<unsigned> s;
    EXPECT_EQ(s.bucket_count(), 61u);
    EXPECT_EQ(s.begin(), s.end());
}

TEST(ChainedHashLayout, GrowsAtThe52ndElementNotThe51st)
{
    const uint32_t grown = ytl_hash_50_percent_increase_size(65);  // (52 / 4) × 5
    ASSERT_GT(grown, 65u);

    YTL_HASH<unsigned, int> m;
    YTL_HASH_SET<unsigned> s;
    // The keys 0, 61, ..., 3050 fall into one chain. The first enters an empty bucket, and the
    // other 50 each count as a collision.
    for (unsigned k = 0; k < 51; ++k) {
        m[k * 61] = int(k);  // all in bucket 0: 50 collisions
        s.insert(k * 61);
    }
    EXPECT_EQ(m.bucket_count(), 61u) << "(51 / 4) × 5 = 60 does not exceed 61";
    EXPECT_EQ(m.collision_count(), 50u);
    // The 52nd element raises the need to 13 * 5 = 65 buckets, more than the 61 present, so this
    // insertion triggers the growth.
    m[51 * 61] = 51;
    auto inserted = s.insert(51 * 61);
    EXPECT_EQ(m.bucket_count(), grown);
    EXPECT_EQ(m.collision_count(), 0u) << "the counter restarts with every growth";
    EXPECT_EQ(s.bucket_count(), grown);
    EXPECT_EQ(s.collision_count(), 0u);
    // The set's iterator carries the key's bucket in the grown table.
    EXPECT_EQ(inserted.first.bucket_count(), grown);
    EXPECT_EQ(inserted.first.bucket_index(), (51u * 61u) % grown);
    // Every key must still be reachable after its node was relinked by the new modulus.
    for (unsigned k = 0; k < 52; ++k) EXPECT_EQ(m.find(k * 61)->second, int(k));
}

// The argument of resize counts elements, not buckets: 48 and 51 both ask for 60 and keep the 61,
// while 52 asks for 65 and 1000 for 1250. The ten elements already stored must survive either way.
TEST(ChainedHashLayout, ResizeFollowsTheCountRule)
{
    struct ROW {
        uint32_t n;
        bool grows;
    };
    const ROW rows[] = {{0, false}, {48, false}, {51, false}, {52, true}, {1000, true}};
    for (const ROW& row : rows) {
        YTL_HASH_SET<unsigned> s;
        for (unsigned k = 0; k < 10; ++k) s.insert(k);
        s.resize(row.n);
        uint32_t expected = row.grows ? ytl_hash_50_percent_increase_size((row.n / 4) * 5) : 61u;
        EXPECT_EQ(s.bucket_count(), expected) << "resize(" << row.n << ")";
        for (unsigned k = 0; k < 10; ++k) EXPECT_TRUE(s.exists(k));
    }
}

TEST(ChainedHashLayout, CollisionsCountInsertionsIntoNonEmptyBuckets)
{
    struct ROW {
        unsigned key;
        bool fresh;
        uint32_t collisions;
    };
    // Modulo 61, the keys 3, 64 and 125 share bucket 3, while 4 and 65 share bucket 4. So 4 adds
    // no collision, 65 adds the third, and the repeated 3 and 64 add nothing.
    const ROW rows[] = {
        {3, true, 0}, {64, true, 1}, {125, true, 2}, {4, true, 2}, {3, false, 2}, {65, true, 3}, {64, false, 3},
    };
    YTL_HASH_SET<unsigned> s;
    for (const ROW& row : rows) {
        EXPECT_EQ(s.insert(row.key).second, row.fresh) << row.key;
        EXPECT_EQ(s.collision_count(), row.collisions) << "after " << row.key;
    }
    YTL_HASH<unsigned, int> m;
    // The same seven accesses through operator[] touch five distinct keys. Key 3 occurs twice, so
    // its value, starting from 0, reaches 2.
    for (const ROW& row : rows) m[row.key] += 1;
    EXPECT_EQ(m.collision_count(), 3u);
    EXPECT_EQ(m.find(3)->second, 2);
}

TEST(ChainedHashLayout, IterationIsBucketOrderWithTheNewestNodeFirst)
{
    YTL_HASH<unsigned, int> m;
    for (unsigned k : {5u, 3u, 64u, 125u}) m[k] = 1;
    std::vector<unsigned> order;
    std::vector<uint32_t> buckets;
    for (auto it = m.begin(); it != m.end(); ++it) {
        order.push_back(it->first);
        buckets.push_back(it.bucket_index());
    }
    // Bucket 3 comes before bucket 5, although 5 was inserted first. Within bucket 3 the insertion
    // order 3, 64, 125 appears reversed.
    EXPECT_EQ(order, (std::vector<unsigned>{125, 64, 3, 5}));
    EXPECT_EQ(buckets, (std::vector<uint32_t>{3, 3, 3, 5}));
}

TEST(ChainedHashLayout, GrowthRelinksEachOldChainFromItsHead)
{
    // a, b and c share a bucket of the grown table but not of the old one;
    // the old array is walked from bucket 0 and each node pushed to the head
    // of its new chain, so the grown chain holds them in reverse walk order.
    const uint32_t grown = ytl_hash_50_percent_increase_size(65);
    const unsigned a = 1, b = 1 + grown, c = 1 + 2 * grown;
    // The three need different old buckets; otherwise their order in the walk would also depend on
    // their place within an old chain.
    ASSERT_TRUE(a % 61 != b % 61 && b % 61 != c % 61 && a % 61 != c % 61);
    YTL_HASH_SET<unsigned> s;
    for (unsigned k : {a, b, c}) s.insert(k);
    // Fills up to the 52nd element, which makes the table grow. Skipping keys with remainder 1
    // leaves a, b and c alone in bucket 1 of the grown table.
    for (unsigned k = 100000; s.size() < 52; ++k)
        if (k % grown != 1) s.insert(k);
    ASSERT_EQ(s.bucket_count(), grown);

    std::vector<unsigned> walk{a, b, c};
    // Sorting by the remainder modulo 61 gives the order in which the walk over the old array
    // meets the three keys.
    std::sort(walk.begin(), walk.end(), [](unsigned x, unsigned y) { return x % 61 < y % 61; });
    std::vector<unsigned> chain;
    for (auto it = s.begin(); it != s.end(); ++it)
        if (it.bucket_index() == 1) chain.push_back(*it);
    EXPECT_EQ(chain, std::vector<unsigned>(walk.rbegin(), walk.rend()));
}

TEST(ChainedHashLayout, ExistingPointChangesNothing)
{
    YTL_HASH_SET<POINT2> s;
    s.insert(POINT2(1, 2));
    s.insert(POINT2(-3, 7));
    std::size_t size = s.size();
    uint32_t collisions = s.collision_count();
    auto again = s.insert(POINT2(-3, 7));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(*again.first, POINT2(-3, 7));
    EXPECT_EQ(s.size(), size);
    EXPECT_EQ(s.collision_count(), collisions);
    EXPECT_EQ(size, 2u);
}

// ---------------------------------------------------------------------------
// C-string keys.

TEST(ChainedHashStrings, EqualTextsAreOneKeyStoredAsTheFirstPointer)
{
    // Two arrays are certain to have different addresses, whereas equal string literals may be
    // merged into one.
    char first[] = "place_atom";
    char second[] = "place_atom";
    YTL_HASH<const char*, int, YTL_CSTR_OPS> m;
    m[first] = 4;
    m[second] += 1;
    EXPECT_EQ(m.size(), 1u);
    auto it = m.find("place_atom");
    ASSERT_TRUE(it.found());
    EXPECT_EQ(it->first, static_cast<const char*>(first)) << "the text is not copied";
    EXPECT_EQ(it->second, 5);
    EXPECT_EQ(it.bucket_index(), 3547695062u % 61);
}

TEST(ChainedHashStrings, AbsentKeyFindsANullNodeInItsBucket)
{
    struct ROW {
        const char* key;
        uint32_t bucket;  // the text hash modulo 61
    };
    // The empty text hashes to 0 and so belongs to bucket 0; "ab" hashes to 3323, which leaves 29
    // modulo 61.
    const ROW rows[] = {{"ab", 29}, {"\xff", 56}, {"\xe9", 34}, {"-to", 41}, {"", 0}};
    YTL_HASH<const char*, int, YTL_CSTR_OPS> m;
    m["-from"] = 1;
    for (const ROW& row : rows) {
        auto it = m.find(row.key);
        EXPECT_FALSE(it.found()) << row.key;
        // The result equals end() although it carries the bucket of its key, so comparison with
        // end() does not depend on the bucket index.
        EXPECT_EQ(it, m.end());
        EXPECT_EQ(it.bucket_index(), row.bucket) << row.key;
        EXPECT_EQ(it.bucket_count(), 61u);
    }
    EXPECT_EQ(m.size(), 1u) << "find inserts nothing";
}

TEST(ChainedHashStrings, OptionTableFillsAndTranslates)
{
    // As the Tcl layers fill a translator from a static table, entry 0 empty.
    static const char* const table[] = {"", "-to", "-from", "-through", "-clock", "-setup", "-hold"};
    YTL_HASH<const char*, int, YTL_CSTR_OPS> ids;
    // Starting at 1 keeps the empty entry out of the map, which is why the lookup of "" below must
    // fail.
    for (int i = 1; i < 7; ++i) ids[table[i]] = i;
    // The text lies in a buffer of its own, as typed input would, so the lookup succeeds only by
    // comparing characters.
    std::string typed = "-clock";
    EXPECT_EQ(ids.find(typed.c_str())->second, 4);
    EXPECT_FALSE(ids.exists(""));
    EXPECT_FALSE(ids.exists("-cloc"));
}

// ---------------------------------------------------------------------------
// Copies of heap values, and iterator misuse.

TEST(ChainedHashCopies, HeapValuesCopyBothWaysWithoutLeaks)
{
    struct ROW {
        const char* name;
        int target, source;
    };
    // 40 elements keep 61 buckets; 120 grow the table.
    const ROW rows[] = {{"bigger into smaller", 40, 120}, {"smaller into bigger", 120, 40}, {"into empty", 0, 120},
                        {"from empty", 120, 0}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        YTL_HASH<unsigned, std::string> target, source;
        // Target keys start at 5000 and source keys stay below 120. Any old element that outlives
        // the assignment therefore shows up as key 5000 instead of being hidden by an equal source
        // key.
        for (int i = 0; i < row.target; ++i) target[unsigned(i) + 5000] = std::string(40, 't');
        for (int i = 0; i < row.source; ++i) source[unsigned(i)] = std::string(40, char('a' + i % 26));
        target = source;
        EXPECT_EQ(target.size(), source.size());
        // The target takes over the bucket count of the source even when that is smaller, unlike
        // resize, which only grows.
        EXPECT_EQ(target.bucket_count(), source.bucket_count());
        for (const auto& kv : source) EXPECT_EQ(target.find(kv.first)->second, kv.second);
        EXPECT_FALSE(target.exists(5000));
        // Writes to the target must not reach the source, so the two may not share nodes after the
        // assignment.
        target[9999] = "independent";
        EXPECT_FALSE(source.exists(9999));
    }
}

TEST(ChainedHashIterators, MisuseIsAnInternalError)
{
    YTL_HASH<unsigned, int> m;
    m[1] = 1;
    YTL_HASH_SET<unsigned> s;
    s.insert(2);

    struct ROW {
        const char* name;
        std::function<void()> misuse;
    };
    const ROW rows[] = {
        {"step after the table grew",
         [&] {
             auto it = s.begin();
             // Adds 60 elements to the one present and passes the 52nd on the way, so the iterator
             // was made for a bucket count the set no longer has.
             for (unsigned k = 10; k < 70; ++k) s.insert(k);
             ++it;
         }},
        {"dereference the end", [&] { (void)m.end()->second; }},
        {"step past the end", [&] { ++m.end(); }},
        {"dereference a failed lookup", [&] { (void)*m.find(77); }},
        {"step a default iterator", [&] { ++YTL_HASH<unsigned, int>::iterator(); }},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own try block, so a misuse that goes unnoticed is reported and the
        // remaining rows still run.
        try {
            row.misuse();
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            // File and tag together show that the error was raised by the hash header's own check
            // and not by something else the lambda called.
            EXPECT_EQ(e.file, "h/ytl_hash_sys.h");
            EXPECT_EQ(e.tag, "HOST");
        }
    }
}

} // namespace

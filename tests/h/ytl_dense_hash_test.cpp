// Open-addressing map, set and integer set: behaviour against the standard
// containers, the slot layout, copy assignment that must neither leak nor
// write into raw slots, and iterator misuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/test_support.h"
#include "ytl_dense_hash_sys.h"

namespace {

// ---------------------------------------------------------------------------
// Key and value generators: small ranges so keys repeat and collide.

int g_arena[1024];

// The primary template stays undefined, so a key type without its own generator fails to compile.
// make is a pure function of i: the same i gives the same key, and different i give different
// keys, which lets the map test use make(1000) as a key that make(0) to make(299) cannot produce.
template <class K>
struct KEYS;
template <>
struct KEYS<int> {
    // Multiples of 8 share their home slot in small tables; negatives too.
    static int make(int i) { return (i % 3 == 0 ? i * 8 : i) - 150; }
};
template <>
struct KEYS<unsigned> {
    // Multiples of 16 leave the low four bits at zero, and the top bit added for every fifth i
    // does not reach the low bits of the product with 37. Small tables therefore see long probe
    // runs.
    static unsigned make(int i) { return unsigned(i) * 16u + (i % 5 == 0 ? 0x80000000u : 0u); }
};
template <>
struct KEYS<std::pair<int, int>> {
    // (0, 7) and (1, 0) hash alike; such pairs are frequent here.
    static std::pair<int, int> make(int i) { return {i % 13, i / 13 - 5}; }
};
template <>
struct KEYS<int*> {
    // The address is the key and the element is never read. The arena must stay larger than the
    // largest i in use, which is 1000 in the map test.
    static int* make(int i) { return &g_arena[i]; }
};
template <>
struct KEYS<std::string> {
    static std::string make(int i) { return "net_" + std::to_string(i * 7); }
};

// r decides both the size and the content of a value, so a value stored under the wrong key or cut
// short shows up in a comparison. For r = 25 the string is 24 + 7 = 31 times 'z'.
template <class V>
struct VALUES;
template <>
struct VALUES<int> {
    static int make(int r) { return r; }
};
template <>
struct VALUES<std::string> {
    // Long enough to live on the heap.
    static std::string make(int r) { return std::string(24 + r % 9, char('a' + r % 26)); }
};
template <>
struct VALUES<std::vector<int>> {
    static std::vector<int> make(int r) { return std::vector<int>(1 + r % 6, r); }
};

// std::unordered_map and std::unordered_set have no standard hash for std::pair, so the models
// borrow the hash of the table under test. This affects their speed but not their contents, so the
// models remain an independent reference.
template <class K>
struct MODEL_HASH {
    std::size_t operator()(const K& key) const { return YTL_OPS<K>::hash(key); }
};

// ---------------------------------------------------------------------------
// Structural invariants every table keeps between operations.

template <class TABLE>
void expect_sound_table(const TABLE& t)
{
    // Recounts the slot states and compares them with the stored counters. A fatal assertion
    // returns from this helper alone, so a caller that must stop as well needs
    // ASSERT_NO_FATAL_FAILURE around the call.
    uint32_t cap = t.capacity();
    // Clearing the lowest set bit leaves zero for a power of two: 16 & 15 = 0, but 12 & 11 = 8.
    // Home slots are found by masking with the capacity less one, which needs this form.
    ASSERT_TRUE(cap == 0 || (cap & (cap - 1)) == 0) << "capacity " << cap;
    uint32_t occupied = 0, deleted = 0;
    for (uint32_t i = 0; i < cap; ++i) {
        ASSERT_FALSE(t.is_occupied(i) && t.is_deleted(i)) << "slot " << i;
        occupied += t.is_occupied(i);
        deleted += t.is_deleted(i);
    }
    EXPECT_EQ(occupied, t.size());
    EXPECT_EQ(deleted, t.deleted_count());
    if (cap > 0) {
        EXPECT_LT(occupied + deleted, cap) << "no never-used slot left to end a probe";
    }
    // The products are taken in 64 bits so that a large capacity does not wrap. 12 elements in 16
    // slots just pass with 48 against 48; a thirteenth would need 52. An empty table passes with 0
    // against 0.
    EXPECT_GE(uint64_t(cap) * 3, uint64_t(t.size()) * 4) << "load above 3/4";
}

// Compares in both directions. The walk over the table shows that it holds nothing foreign or
// doubled, and the walk over the model shows that each key can be reached by probing, not merely
// that it lies in some slot.
template <class MAP, class MODEL>
void expect_same_map(const MAP& m, const MODEL& model)
{
    expect_sound_table(m);
    ASSERT_EQ(m.size(), model.size());
    std::size_t seen = 0;
    // Starts below slot 0 so that the first element passes the strict comparison. The type is
    // signed and wide enough for a 32-bit slot index.
    int64_t last = -1;
    for (auto it = m.begin(); it != m.end(); ++it) {
        EXPECT_GT(int64_t(it.index()), last) << "iteration leaves slot order";
        last = it.index();
        auto found = model.find(it->first);
        ASSERT_NE(found, model.end());
        EXPECT_EQ(it->second, found->second);
        ++seen;
    }
    // Catches an iteration that ends too early, which the checks inside the loop cannot notice.
    EXPECT_EQ(seen, model.size());
    // exists, at and find are asked separately, since each is an entry point of its own and must
    // agree with the others about the same key.
    for (const auto& kv : model) {
        ASSERT_TRUE(m.exists(kv.first));
        EXPECT_EQ(m.at(kv.first), kv.second);
        EXPECT_EQ(m.find(kv.first)->second, kv.second);
    }
}

// The counterpart of expect_same_map for sets: strictly rising slot indices rule out a slot
// visited twice, and the count of elements seen rules out one that was skipped.
template <class SET, class MODEL>
void expect_same_set(const SET& s, const MODEL& model)
{
    expect_sound_table(s);
    ASSERT_EQ(s.size(), model.size());
    std::size_t seen = 0;
    int64_t last = -1;
    for (auto it = s.begin(); it != s.end(); ++it) {
        EXPECT_GT(int64_t(it.index()), last);
        last = it.index();
        EXPECT_EQ(model.count(*it), 1u);
        ++seen;
    }
    EXPECT_EQ(seen, model.size());
    for (const auto& k : model) EXPECT_TRUE(s.exists(k));
}

// Counts which way copy assignments went, so each run can show it covered
// bigger-into-smaller, smaller-into-bigger and equal capacities.
struct DIRECTIONS {
    int bigger_into_smaller = 0, smaller_into_bigger = 0, same = 0;
    template <class T>
    void note(const T& target, const T& source)
    {
        // Compares capacities, not element counts, and must run before the assignment, because the
        // target may take over the source's capacity. A source of 12 elements in 16 slots going
        // into a target of 5 in 8 counts as bigger into smaller.
        if (source.capacity() > target.capacity())
            ++bigger_into_smaller;
        else if (source.capacity() < target.capacity())
            ++smaller_into_bigger;
        else
            ++same;
    }
    // Changing the seeds, the step count or the odds of the operations can silently stop the
    // random run from reaching one of the copy paths. These checks then fail instead of letting
    // the coverage shrink.
    void expect_all_seen() const
    {
        EXPECT_GT(bigger_into_smaller, 0);
        EXPECT_GT(smaller_into_bigger, 0);
        EXPECT_GT(same, 0);
    }
};

// ---------------------------------------------------------------------------
// Randomised map operations against std::unordered_map.

template <class K, class V>
struct MAP_CASE {
    using KEY = K;
    using VALUE = V;
};

// The fixture holds no state; it exists to carry the type parameter, which the test body reads as
// TypeParam.
template <class C>
class DenseMapRandom : public ::testing::Test {};

using MapCases = ::testing::Types<MAP_CASE<int, int>, MAP_CASE<unsigned, int>, MAP_CASE<std::pair<int, int>, int>,
                                  MAP_CASE<int*, std::vector<int>>, MAP_CASE<unsigned, std::string>>;
TYPED_TEST_SUITE(DenseMapRandom, MapCases);

// Two tables run beside two models: m with model, and other with other_model. Each branch must
// apply the same change to both halves of a pair. op is drawn from 0 to 99, so the thresholds are
// percentages, and m is compared with its model after each step whatever the branch did.
TYPED_TEST(DenseMapRandom, MatchesStandardMapThroughMixedOperations)
{
    using K = typename TypeParam::KEY;
    using V = typename TypeParam::VALUE;
    using MAP = YTL::DENSE_HASH<K, V>;
    using MODEL = std::unordered_map<K, V, MODEL_HASH<K>>;

    // Declared outside the seed loop, so the three seeds together have to cover the three
    // directions, not each seed alone.
    DIRECTIONS directions;
    for (unsigned seed : {11u, 29u, 503u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The output of std::mt19937 is fixed by the standard for a given seed, so a failing seed
        // and step can be replayed.
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        MAP m, other;
        MODEL model, other_model;

        for (int step = 0; step < 2500; ++step) {
            K key = KEYS<K>::make(pick(300));
            V value = VALUES<V>::make(pick(1000));
            int op = pick(100);
            if (op < 25) {
                // emplace leaves a present key's value alone, just as insert must. The expected
                // value below is therefore read from the model: it is the old value when the key
                // was there and the new one when it was not.
                bool fresh = model.emplace(key, value).second;
                auto result = m.insert(key, value);
                ASSERT_EQ(result.second, fresh);
                EXPECT_EQ(result.first->first, key);
                EXPECT_EQ(result.first->second, model.at(key));
            } else if (op < 40) {
                m[key] = value;
                model[key] = value;
            } else if (op < 45) {
                EXPECT_EQ(m[key], model[key]);  // inserts a value-initialised value when absent
            } else if (op < 65) {
                ASSERT_EQ(m.erase(key), model.erase(key));
            } else if (op < 75) {
                auto found = m.find(key);
                // A miss must compare equal to end() of the same table, and at must turn that same
                // miss into an exception.
                ASSERT_EQ(found == m.end(), model.count(key) == 0);
                if (model.count(key)) {
                    EXPECT_EQ(m.at(key), model.at(key));
                } else {
                    EXPECT_THROW(m.at(key), std::out_of_range);
                }
            } else if (op < 80) {
                // Refill the other map to a random size, with tombstones.
                other.clear();
                other_model.clear();
                // n may be 0, which makes an empty source for the copies below. Up to 399 draws
                // from 300 keys repeat some of them, so the final size is usually smaller than n.
                int n = pick(400);
                for (int i = 0; i < n; ++i) {
                    K k = KEYS<K>::make(pick(300));
                    other[k] = value;
                    other_model[k] = value;
                }
                // These keys are drawn afresh and may be absent, so the number of tombstones left
                // is at most n / 3.
                for (int i = 0; i < n / 3; ++i) {
                    K k = KEYS<K>::make(pick(300));
                    other.erase(k);
                    other_model.erase(k);
                }
            } else if (op < 84) {
                directions.note(m, other);
                m = other;
                model = other_model;
                // Verifies that the source came through unchanged. The target m is compared at the
                // end of the step.
                expect_same_map(other, other_model);
            } else if (op < 88) {
                directions.note(other, m);
                other = m;
                other_model = model;
                // The check at the end of the step covers m alone, so the new content of other has
                // to be compared here.
                expect_same_map(other, other_model);
            } else if (op < 92) {
                // Takes the content of m through a copy, a move construction and a move
                // assignment. The extra key make(1000) is put in to prove that the copy owns its
                // slots and is erased again before the content returns to m, so model needs no
                // change.
                MAP copy(m);
                expect_same_map(copy, model);
                copy[KEYS<K>::make(1000)] = value;  // the copy is independent
                EXPECT_FALSE(m.exists(KEYS<K>::make(1000)));
                MAP moved(std::move(copy));
                // A move has to leave the source with neither elements nor slots. The insertion
                // that follows then starts from capacity 0, as in a new map.
                EXPECT_EQ(copy.size(), 0u);
                EXPECT_EQ(copy.capacity(), 0u);
                copy[key] = value;  // a moved-from map is usable
                EXPECT_EQ(copy.at(key), value);
                moved.erase(KEYS<K>::make(1000));
                m = std::move(moved);
            } else if (op < 94) {
                m.clear();
                model.clear();
                // After clear, begin has to skip whatever slots remain allocated and arrive at the
                // end.
                EXPECT_EQ(m.begin(), m.end());
            } else {
                const MAP& same = m;
                m = same;  // self-assignment changes nothing
            }
            // The wrapper turns a fatal failure inside the helper into a return from the test.
            // Without it the run would go on with a broken table and bury the first bad step under
            // later ones.
            ASSERT_NO_FATAL_FAILURE(expect_same_map(m, model)) << "after step " << step << " op " << op;
        }
    }
    directions.expect_all_seen();
}

// ---------------------------------------------------------------------------
// Randomised set operations against std::unordered_set.

template <class K>
class DenseSetRandom : public ::testing::Test {};

using SetCases = ::testing::Types<int, unsigned, std::pair<int, int>, int*, std::string>;
TYPED_TEST_SUITE(DenseSetRandom, SetCases);

// Follows the scheme of the map test, with s beside model and other beside other_model. A branch
// that changes one half of a pair has to change the other half too.
TYPED_TEST(DenseSetRandom, MatchesStandardSetThroughMixedOperations)
{
    using K = TypeParam;
    using SET = YTL::DENSE_HASH_SET<K>;
    using MODEL = std::unordered_set<K, MODEL_HASH<K>>;

    DIRECTIONS directions;
    for (unsigned seed : {5u, 77u, 1234u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        SET s, other;
        MODEL model, other_model;

        for (int step = 0; step < 2500; ++step) {
            K key = KEYS<K>::make(pick(300));
            int op = pick(100);
            if (op < 35) {
                auto result = s.insert(key);
                ASSERT_EQ(result.second, model.insert(key).second);
                EXPECT_EQ(*result.first, key);
            } else if (op < 40) {
                // Through std::inserter, as callers fill sets from ranges.
                std::vector<K> keys{key, KEYS<K>::make(pick(300)), key};
                // std::inserter calls insert with a position and a value, stores the returned
                // iterator and steps it. The set must therefore accept a hint that an earlier
                // insertion made stale by a rebuild, and return an iterator that can be stepped.
                // key comes twice, so a repeated insertion is covered too.
                std::copy(keys.begin(), keys.end(), std::inserter(s, s.end()));
                model.insert(keys.begin(), keys.end());
            } else if (op < 60) {
                ASSERT_EQ(s.erase(key), model.erase(key));
            } else if (op < 70) {
                EXPECT_EQ(s.exists(key), model.count(key) == 1);
                EXPECT_EQ(s.find(key) == s.end(), model.count(key) == 0);
            } else if (op < 75) {
                other.clear();
                other_model.clear();
                int n = pick(400);
                for (int i = 0; i < n; ++i) {
                    K k = KEYS<K>::make(pick(300));
                    other.insert(k);
                    other_model.insert(k);
                }
                for (int i = 0; i < n / 3; ++i) {
                    K k = KEYS<K>::make(pick(300));
                    other.erase(k);
                    other_model.erase(k);
                }
            } else if (op < 80) {
                directions.note(s, other);
                s = other;
                model = other_model;
            } else if (op < 85) {
                // Noted before the assignment, while the old capacity of other can still be seen.
                directions.note(other, s);
                other = s;
                other_model = model;
                expect_same_set(other, other_model);
            } else if (op < 90) {
                // The copy is emptied by the move and must still take an insertion. s then
                // receives the moved content, which equals what it held before, so model stays as
                // it is.
                SET copy(s);
                expect_same_set(copy, model);
                SET moved(std::move(copy));
                EXPECT_EQ(copy.size(), 0u);
                copy.insert(key);
                EXPECT_TRUE(copy.exists(key));
                s = std::move(moved);
            } else if (op < 92) {
                s.clear();
                model.clear();
            }
            ASSERT_NO_FATAL_FAILURE(expect_same_set(s, model)) << "after step " << step << " op " << op;
        }
    }
    directions.expect_all_seen();
}

// ---------------------------------------------------------------------------
// Integer set against std::set, and its iteration order.

using INT_SET = YTL_INT_SET_T<unsigned int, YTL::DENSE_HASH<unsigned int, unsigned long long>>;

// Word by word in the map's slot order, ascending within a word.
std::vector<unsigned> expected_int_set_order(const INT_SET& s, const std::set<unsigned>& model)
{
    // Word order depends on hashing and on the table's history, so it is read from the set itself
    // and not predicted. What this fixes is that iteration follows the word map and rises inside a
    // word, because the std::set model is sorted. The value 300 belongs to word 300 / 64 = 4.
    std::vector<unsigned> order;
    for (const auto& word : s.words())
        for (unsigned v : model)
            if (v / 64 == word.first) order.push_back(v);
    return order;
}

TEST(DenseIntSet, MatchesStandardSetAndIteratesWordByWord)
{
    for (unsigned seed : {3u, 91u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        INT_SET s;
        std::set<unsigned> model;
        for (int step = 0; step < 3000; ++step) {
            // Dense runs inside a few words, sparse values and the top word.
            unsigned v = step % 7 == 0 ? 0xFFFFFFFFu - rng() % 130 : rng() % 2000;
            int op = int(rng() % 10);
            if (op < 5) {
                // insert returns a plain bool here, unlike the pair that the map and the set
                // return.
                ASSERT_EQ(s.insert(v), model.insert(v).second);
            } else if (op < 8) {
                ASSERT_EQ(s.erase(v), model.erase(v));
            } else {
                EXPECT_EQ(s.exists(v), model.count(v) == 1);
            }
            // Clears after steps 699, 1399, 2099 and 2799, so the set is also filled again from a
            // cleared state.
            if (step % 700 == 699) {
                s.clear();
                model.clear();
            }
            ASSERT_EQ(s.size(), model.size());
            if (step % 25 == 0) {
                std::vector<unsigned> got(s.begin(), s.end());
                ASSERT_EQ(got, expected_int_set_order(s, model)) << "after step " << step;
                // Erasing the last value of a word has to remove the word's entry as well. An
                // entry without bits would give the iterator a place with no value to deliver.
                for (const auto& word : s.words()) EXPECT_NE(word.second, 0u) << "empty word kept";
            }
        }
    }
}

TEST(DenseIntSet, HundredsLandInTwoWordsAndThreeHundredComesFirst)
{
    INT_SET s;
    s.insert(200);
    s.insert(300);
    // Two words need (4 × 2 + 2) / 3 = 3 slots, rounded up to 4.
    EXPECT_EQ(s.words().capacity(), 4u);
    EXPECT_EQ(s.words().find(4).index(), 0u);  // 4 × 37 = 148, 148 & 3 = 0
    EXPECT_EQ(s.words().find(3).index(), 3u);  // 3 × 37 = 111, 111 & 3 = 3
    // Iteration goes by slot: word 4 in slot 0 delivers 300 = 4 × 64 + 44 before word 3 in slot 3
    // delivers 200 = 3 × 64 + 8.
    EXPECT_EQ(std::vector<unsigned>(s.begin(), s.end()), (std::vector<unsigned>{300, 200}));
}

TEST(DenseIntSet, WordBoundariesAndTopValue)
{
    INT_SET s;
    // 63 and 64 lie on the two sides of a word border and 127 ends word 1. 0xFFFFFFFF is bit 63 of
    // its word, which needs a mask built in 64 bits.
    for (unsigned v : {63u, 64u, 0u, 127u, 0xFFFFFFFFu}) s.insert(v);
    // The order does not matter here, but a value delivered twice does: a multiset keeps the
    // duplicate, where a set would hide it.
    std::multiset<unsigned> got(s.begin(), s.end());
    EXPECT_EQ(got, (std::multiset<unsigned>{0, 63, 64, 127, 0xFFFFFFFFu}));
    EXPECT_TRUE(s.exists(0xFFFFFFFFu));
    EXPECT_FALSE(s.exists(0xFFFFFFFEu));
    EXPECT_EQ(s.begin(), s.begin());
    INT_SET empty;
    EXPECT_EQ(empty.begin(), empty.end());
}

// ---------------------------------------------------------------------------
// Slot layout.

TEST(DenseHashLayout, CapacityGrowsToKeepLoadAtMostThreeQuarters)
{
    struct ROW {
        uint32_t elements, capacity;
    };
    // (4n + 2) / 3 rounded up to a power of two.
    const ROW rows[] = {{1, 2}, {2, 4}, {3, 4}, {4, 8}, {6, 8}, {7, 16}, {12, 16}, {13, 32}, {24, 32}, {25, 64}};
    YTL::DENSE_HASH<int, int> m;
    EXPECT_EQ(m.capacity(), 0u);
    uint32_t inserted = 0;
    // The map is carried from row to row, so the rows must rise. 12 elements need (48 + 2) / 3 =
    // 16 slots and fit exactly, while 13 need 54 / 3 = 18 and move on to 32.
    for (const ROW& row : rows) {
        while (inserted < row.elements) m.insert(int(inserted++), 1);
        EXPECT_EQ(m.capacity(), row.capacity) << row.elements << " elements";
    }
}

TEST(DenseHashLayout, CollidingKeysTakeTriangularOffsets)
{
    // 8 × 37 = 296 and 296 & 7 = 0: all four start at slot 0.
    YTL::DENSE_HASH<int, int> m;
    for (int k : {0, 8, 16, 24}) m.insert(k, k);
    EXPECT_EQ(m.capacity(), 8u);
    std::vector<uint32_t> slots;
    // The slots are read after the last insertion, since a rebuild on the way may move elements.
    // The steps grow by one each time, so the offsets from the home slot are 1, 1 + 2 = 3 and 1 +
    // 2 + 3 = 6.
    for (int k : {0, 8, 16, 24}) slots.push_back(m.find(k).index());
    EXPECT_EQ(slots, (std::vector<uint32_t>{0, 1, 3, 6}));
    std::vector<int> order;
    for (const auto& kv : m) order.push_back(kv.first);
    EXPECT_EQ(order, (std::vector<int>{0, 8, 16, 24}));
}

// One key alone in 8 slots sits at its home: (hash × 37) & 7.
template <class TABLE, class K>
uint32_t home_slot_in_eight(const K& key)
{
    TABLE t;
    // Room for 6 elements means (24 + 2) / 3 = 8 slots. Without this request the first insertion
    // would create just 2 slots, and the index would show a single bit of the hash.
    t.grow_if_necessary(6);
    EXPECT_EQ(t.capacity(), 8u);
    t.insert(key);
    return t.find(key).index();
}

TEST(DenseHashLayout, HomeSlotIsHashTimes37MaskedToTheCapacity)
{
    EXPECT_EQ(home_slot_in_eight<YTL::DENSE_HASH_SET<int>>(1), 5u);   // 37
    EXPECT_EQ(home_slot_in_eight<YTL::DENSE_HASH_SET<int>>(2), 2u);   // 74
    EXPECT_EQ(home_slot_in_eight<YTL::DENSE_HASH_SET<int>>(3), 7u);   // 111
    EXPECT_EQ(home_slot_in_eight<YTL::DENSE_HASH_SET<int>>(-1), 3u);  // 0xFFFFFFFF × 37 wraps
    // The top bit does not change the low three bits of the product, so this key lands where 1
    // does, at 37 & 7 = 5.
    EXPECT_EQ(home_slot_in_eight<YTL::DENSE_HASH_SET<unsigned>>(0x80000001u), 5u);
    using PAIRS = YTL::DENSE_HASH_SET<std::pair<int, int>>;
    EXPECT_EQ(home_slot_in_eight<PAIRS>(std::make_pair(1, 0)), 3u);   // 7 × 37 = 259
    EXPECT_EQ(home_slot_in_eight<PAIRS>(std::make_pair(0, 7)), 3u);
    EXPECT_EQ(home_slot_in_eight<YTL::DENSE_HASH_SET<std::string>>(std::string("ab")), 7u);  // 3323 × 37

    YTL::DENSE_HASH<int, int> m;
    m.grow_if_necessary(6);
    // The map's subscript has to place a key as insert does in the set: 3 × 37 = 111 and 111 & 7 =
    // 7.
    m[3] = 1;
    EXPECT_EQ(m.find(3).index(), 7u);
}

TEST(DenseHashLayout, ErasedSlotStaysATombstoneUntilTheNextRebuild)
{
    // Capacity 16 (37 ≡ 5 mod 16): 0, 16, 32 and 48 all start at slot 0.
    YTL::DENSE_HASH<int, int> m;
    // 8 elements ask for (32 + 2) / 3 = 11 slots, rounded up to 16. The call returns true because
    // it rebuilt the table.
    EXPECT_TRUE(m.grow_if_necessary(8));
    ASSERT_EQ(m.capacity(), 16u);
    for (int k : {0, 16, 32, 48}) m.insert(k, k);
    ASSERT_EQ(m.find(16).index(), 1u);

    EXPECT_EQ(m.erase(16), 1u);
    // The second erase finds nothing, so it must neither report a removal nor count a second
    // tombstone.
    EXPECT_EQ(m.erase(16), 0u);
    EXPECT_TRUE(m.is_deleted(1));
    EXPECT_EQ(m.deleted_count(), 1u);
    EXPECT_EQ(m.find(32).index(), 3u);  // the probe passes the tombstone
    EXPECT_EQ(m.find(48).index(), 6u);

    // Re-inserted, 16 goes past slots 0, 1, 3 and 6 to the never-used slot 10.
    EXPECT_TRUE(m.insert(16, 160).second);
    // The home slot is 0 and the steps add up to 1 + 2 + 3 + 4 = 10. An insertion does not reuse
    // the tombstone in slot 1, which is why the deleted count stays at 1 below.
    EXPECT_EQ(m.find(16).index(), 10u);
    EXPECT_TRUE(m.is_deleted(1));
    EXPECT_EQ(m.deleted_count(), 1u);
    // One tombstone in 16 slots is below the limit of 1/8, so this insertion did not rebuild.
    EXPECT_EQ(m.capacity(), 16u);

    // A second tombstone reaches 1/8 of the slots: the next insertion rebuilds
    // at the capacity its count needs and drops every tombstone.
    m.erase(0);
    EXPECT_EQ(m.deleted_count(), 2u);
    EXPECT_TRUE(m.insert(1, 1).second);
    EXPECT_EQ(m.deleted_count(), 0u);
    EXPECT_EQ(m.capacity(), 8u);  // 4 elements: (4 × 4 + 2) / 3 = 6, rounded to 8
    EXPECT_EQ(m.size(), 4u);
    // A rebuild that shrinks the table from 16 to 8 slots must carry over the three old elements
    // and still take the new one.
    for (int k : {16, 32, 48, 1}) EXPECT_TRUE(m.exists(k));
}

TEST(DenseHashLayout, InsertingAPresentKeyKeepsItsValueButMayRebuild)
{
    YTL::DENSE_HASH<int, int> m;
    m.insert(5, 50);
    ASSERT_EQ(m.capacity(), 2u);
    auto result = m.insert(5, 99);
    EXPECT_FALSE(result.second);
    // The returned iterator must refer to the table after the rebuild and show the stored 50, not
    // the rejected 99.
    EXPECT_EQ(result.first->second, 50);
    EXPECT_EQ(m.at(5), 50);
    EXPECT_EQ(m.capacity(), 4u);  // grown for count + 1 before the lookup
}

TEST(DenseHashLayout, SubscriptOnAnEmptyMapCreatesTwoSlots)
{
    YTL::DENSE_HASH<unsigned, int> m;
    EXPECT_EQ(m[7u], 0);
    EXPECT_EQ(m.capacity(), 2u);
    m[7u] = 3;
    EXPECT_EQ(m[7u], 3);  // a present key neither grows nor resets
    // Subscript looks for the key before it grows, so the capacity stays at 2. insert with a
    // present key goes to 4 in the same situation, as the test above shows.
    EXPECT_EQ(m.capacity(), 2u);
    EXPECT_EQ(m.size(), 1u);
}

TEST(DenseHashLayout, StateBitsTestAndSet)
{
    struct ROW {
        uint32_t bit;
        bool value;
        int before;
        unsigned char byte0, byte1;
    };
    // Applied in order to one two-byte array.
    const ROW rows[] = {
        {0, true, 0, 0x01, 0x00}, {0, true, 1, 0x01, 0x00},  {9, true, 0, 0x01, 0x02},
        {7, true, 0, 0x81, 0x02}, {0, false, 1, 0x80, 0x02}, {9, false, 1, 0x80, 0x00},
        {9, false, 0, 0x80, 0x00},
    };
    // The array is carried from row to row, so the rows cannot be reordered. Bit b lies in byte b
    // / 8 and counts from the low end: bit 9 is mask 0x02 of byte 1 and bit 7 is mask 0x80 of byte
    // 0.
    unsigned char bits[2] = {0, 0};
    for (const ROW& row : rows) {
        using INT_MAP = YTL::DENSE_HASH<int, int>;
        // The result is the bit's earlier value as 0 or 1. Both bytes are checked after each call
        // so that a change to a neighbouring bit is noticed.
        EXPECT_EQ(INT_MAP::bitvec_test_and_set(bits, row.bit, row.value), row.before)
            << "bit " << row.bit;
        EXPECT_EQ(bits[0], row.byte0);
        EXPECT_EQ(bits[1], row.byte1);
    }
}

TEST(DenseHashLayout, GrowthRequestBelowTheCountKeepsEveryElement)
{
    YTL::DENSE_HASH<int, int> m;
    for (int k = 0; k < 12; ++k) m.insert(k, k);
    ASSERT_EQ(m.capacity(), 16u);
    m.erase(0);
    m.erase(1);  // 2 tombstones in 16 slots: the next check rebuilds
    // The request names 0 elements while 10 are alive. A rebuild sized from the request alone
    // would have no room for them, so the live count has to set the lower limit.
    EXPECT_TRUE(m.grow_if_necessary(0));
    EXPECT_EQ(m.size(), 10u);
    EXPECT_EQ(m.deleted_count(), 0u);
    for (int k = 2; k < 12; ++k) EXPECT_EQ(m.at(k), k);
}

TEST(DenseHashLayout, CapacityBeyondTwoToThe31IsRefused)
{
    YTL::DENSE_HASH<int, int> m;
    m.insert(1, 1);
    // 0xC0000000 elements need (4n + 2) / 3 = 2^32 slots, above the largest capacity of 2^31. In
    // 32 bits 4n would wrap to 0 and the request would look tiny, so the size has to be computed
    // in a wider type.
    EXPECT_THROW(m.grow_if_necessary(0xC0000000u), std::length_error);
    // The exception must come before the table is touched: the old slots and the element are still
    // there.
    EXPECT_EQ(m.capacity(), 2u);
    EXPECT_EQ(m.at(1), 1);
}

// ---------------------------------------------------------------------------
// Lookups that fail, and values taken over.

TEST(DenseHashLookup, AtOnAMissingKeyThrowsKeyNotFound)
{
    YTL::DENSE_HASH<int, int> empty;  // capacity 0: a probe would be an internal error
    const YTL::DENSE_HASH<int, int>& cempty = empty;
    YTL::DENSE_HASH<int, int> filled;
    filled[1] = 1;
    filled.erase(1);  // count 0 but slots allocated
    YTL::DENSE_HASH<int, int> other;
    other[2] = 2;
    // Three kinds of miss: a map without slots, one with slots but no elements, and one that holds
    // a different key. All three have to end in the same exception.
    for (auto* m : {&empty, &filled, &other}) {
        try {
            m->at(3);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Key not found");
        }
    }
    // The const overload of at is a separate function and needs the same guard for a map without
    // slots.
    EXPECT_THROW(cempty.at(0), std::out_of_range);
    EXPECT_FALSE(empty.exists(0));
    EXPECT_EQ(empty.find(0), empty.end());
    EXPECT_EQ(empty.erase(0), 0u);
    // Failed lookups and an erase must not allocate slots; only an insertion may do that.
    EXPECT_EQ(empty.capacity(), 0u);
}

TEST(DenseHashLookup, MovedValueIsTakenOverOnlyWhenTheKeyIsNew)
{
    YTL::DENSE_HASH<int, std::vector<int>> m;
    std::vector<int> first{1, 2, 3};
    EXPECT_TRUE(m.insert(1, std::move(first)).second);
    // Move construction leaves a std::vector empty, so this shows that the value was moved into
    // the slot and not copied.
    EXPECT_TRUE(first.empty());
    std::vector<int> second{9};
    EXPECT_FALSE(m.insert(1, std::move(second)).second);
    // A refused insertion must leave the argument to the caller, so the move may happen only after
    // the key is known to be new.
    EXPECT_EQ(second, std::vector<int>{9});
    EXPECT_EQ(m.at(1), (std::vector<int>{1, 2, 3}));
    std::vector<int> copied{4};
    m.insert(2, copied);
    EXPECT_EQ(copied, std::vector<int>{4});
}

TEST(DenseHashLookup, ArgumentsInsideTheTableSurviveTheRebuildTheyCause)
{
    // Each insertion below rebuilds the table while its argument refers to
    // an element of that same table.
    YTL::DENSE_HASH<int, std::vector<int>> m;
    m.insert(1, std::vector<int>(40, 7));
    ASSERT_EQ(m.capacity(), 2u);
    // The second element takes the table from 2 to 4 slots while the argument still refers to the
    // old ones. The value must be copied, or the old slots kept, until the new element has been
    // constructed.
    m.insert(2, m.at(1));
    EXPECT_EQ(m.at(2), std::vector<int>(40, 7));
    EXPECT_EQ(m.at(1), std::vector<int>(40, 7));

    YTL::DENSE_HASH<int, int> ints;
    ints[1] = 42;
    ASSERT_EQ(ints.capacity(), 2u);
    // The key 42 is new, so the table grows while the key is a reference into the storage being
    // replaced. The key has to remain readable until it is stored.
    ints[ints[1]] = 5;  // the key is the value of element 1
    EXPECT_EQ(ints.at(42), 5);

    YTL::DENSE_HASH_SET<std::string> names;
    names.insert(std::string(30, 'x'));
    ASSERT_EQ(names.capacity(), 2u);
    // insert makes room for one more element even if the key is present, so this call rebuilds too
    // and must then find the key through an argument that came from the old slots.
    EXPECT_FALSE(names.insert(*names.begin()).second);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.exists(std::string(30, 'x')));
}

// ---------------------------------------------------------------------------
// Copy assignment: every element the target held is destroyed, every copy
// is constructed (never assigned into a raw slot), nothing leaks.

// A value that knows which objects are alive.
struct TRACKED {
    // Holds the address of each object between its construction and its destruction. Raw slot
    // memory is not in it, which is how the checks below tell a constructed element from an empty
    // slot. The set is shared by all objects and starts on first use.
    static std::set<const TRACKED*>& live()
    {
        static std::set<const TRACKED*> objects;
        return objects;
    }
    explicit TRACKED(int v = 0) : value(v) { live().insert(this); }
    TRACKED(const TRACKED& other) : value(other.value)
    {
        if (!live().count(&other)) ADD_FAILURE() << "copied from a dead object";
        live().insert(this);
    }
    // The source stays in live() until its own destructor runs, so a rebuild that moves elements
    // must still destroy the old ones.
    TRACKED(TRACKED&& other) noexcept : value(other.value) { live().insert(this); }
    // No move assignment is declared, so assigning from a temporary comes here as well and passes
    // the same check.
    TRACKED& operator=(const TRACKED& other)
    {
        if (!live().count(this)) ADD_FAILURE() << "assigned into a raw slot";
        value = other.value;
        return *this;
    }
    ~TRACKED()
    {
        // Catches a second destruction and the destruction of a slot that never held an object. An
        // object that is never destroyed shows up as a leftover address in live().
        if (live().erase(this) != 1) ADD_FAILURE() << "destroyed an object that was not alive";
    }
    bool operator==(const TRACKED& other) const { return value == other.value; }
    int value;
};

struct ASSIGN_CASE {
    const char* name;
    int target_size;   // elements of the target
    int source_size;   // elements of the source before its erasures
    int source_erased; // erased again from the source (tombstones)
    // When set, the target is assigned to itself and the source, though built, takes no part.
    bool self = false;
};

// Sizes: 5 and 6 elements give capacity 8; 12 gives 16; 40 gives 64.
const ASSIGN_CASE kAssignCases[] = {
    {"same capacity", 6, 5, 0},
    {"same capacity, source with tombstones", 5, 6, 2},
    {"bigger into smaller", 5, 40, 0},
    {"smaller into bigger", 40, 6, 0},
    {"bigger into smaller, many tombstones", 5, 40, 4},
    {"smaller into bigger, source with a tombstone", 40, 12, 1},
    {"into an empty target", 0, 12, 0},
    {"from an empty source", 12, 0, 0},
    {"onto itself", 12, 12, 3, true},
};

template <class MAP, class MAKE>
void run_assign_cases(MAKE make_value)
{
    // The cases reach both ways of copying. When capacities differ, 32 × deleted ≥ capacity means
    // the elements are inserted again: 32 × 4 = 128 against 64 slots and 32 × 1 = 32 against 16
    // qualify.
    for (const ASSIGN_CASE& c : kAssignCases) {
        SCOPED_TRACE(c.name);
        MAP target, source;
        // Target keys start at 1000, source keys end at 39 × 3 = 117 and the later insertions
        // start at 5000. The ranges do not meet, so a target key that survives the assignment is
        // found below.
        for (int i = 0; i < c.target_size; ++i) target.insert(1000 + i, make_value(i));
        for (int i = 0; i < c.source_size; ++i) source.insert(i * 3, make_value(100 + i));
        for (int i = 0; i < c.source_erased; ++i) source.erase(i * 3);
        if (c.self) {
            MAP& same = target;
            target = same;
            EXPECT_EQ(target.size(), std::size_t(c.target_size));
            // The remaining checks compare with the source, which has no bearing on
            // self-assignment.
            continue;
        }
        MAP before(source);
        target = source;
        ASSERT_EQ(target.size(), source.size());
        // Each key is looked up by probing, so a copy that put an element where its probe does not
        // pass fails here.
        for (const auto& kv : source) EXPECT_EQ(target.at(kv.first), kv.second);
        for (int i = 0; i < c.target_size; ++i) EXPECT_FALSE(target.exists(1000 + i));
        EXPECT_EQ(source.size(), before.size());
        expect_sound_table(target);
        // Keep using the target: it must be a sound table after the copy.
        for (int i = 0; i < 30; ++i) target.insert(5000 + i, make_value(i));
        // The insertions take a small target through rebuilds: 6 elements in 8 slots become 36,
        // which need 64. A slot state copied wrongly would lose or damage elements on the way.
        for (int i = 0; i < 30; ++i) EXPECT_EQ(target.at(5000 + i), make_value(i));
    }
}

TEST(DenseHashCopyAssign, DestroysWhatTheTargetHeldAndConstructsTheCopies)
{
    run_assign_cases<YTL::DENSE_HASH<int, TRACKED>>([](int i) { return TRACKED(i); });
    // The maps live inside run_assign_cases and are gone by now, as are the temporaries from the
    // lambda, so an address still registered belongs to an object that was never destroyed.
    EXPECT_TRUE(TRACKED::live().empty()) << TRACKED::live().size() << " objects never destroyed";
}

TEST(DenseHashCopyAssign, HeapValuesNeitherLeakNorCorrupt)
{
    // Leaks and writes into raw slots fail under AddressSanitizer.
    run_assign_cases<YTL::DENSE_HASH<int, std::string>>([](int i) { return std::string(40, char('a' + i % 26)); });
    run_assign_cases<YTL::DENSE_HASH<int, std::vector<int>>>([](int i) { return std::vector<int>(10, i); });
}

TEST(DenseHashCopyAssign, StringSetsCopyBothWays)
{
    for (const ASSIGN_CASE& c : kAssignCases) {
        SCOPED_TRACE(c.name);
        YTL::DENSE_HASH_SET<std::string> target, source;
        for (int i = 0; i < c.target_size; ++i) target.insert(std::string(30, 'T') + std::to_string(i));
        for (int i = 0; i < c.source_size; ++i) source.insert(std::string(30, 'S') + std::to_string(i));
        for (int i = 0; i < c.source_erased; ++i) source.erase(std::string(30, 'S') + std::to_string(i));
        // Both operands are lvalues of one type, so the expression yields a reference and not a
        // temporary: in the self case the operator really receives its own object.
        target = c.self ? target : source;
        const auto& expected = c.self ? target : source;
        // Equal sizes together with each expected key found leave no room for a string that the
        // target held before.
        ASSERT_EQ(target.size(), expected.size());
        for (const auto& k : expected) EXPECT_TRUE(target.exists(k));
    }
}

// With 64 slots in the source, 1 tombstone gives 32 × 1 = 32, below 64, and the slots are copied
// exactly; 2 give 64 and the elements are inserted again. With equal capacities the copy is exact
// even at 3 tombstones.
TEST(DenseHashCopyAssign, BranchDecidesBetweenExactSlotsAndReinsertion)
{
    struct ROW {
        const char* name;
        int target_size;
        int source_erased;  // of 40 elements in 64 slots
        bool exact;
    };
    const ROW rows[] = {
        {"equal capacity, many tombstones: exact", 40, 3, true},
        {"other capacity, few tombstones: exact", 5, 1, true},
        {"other capacity, 32 × deleted ≥ capacity: re-inserted", 5, 2, false},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        YTL::DENSE_HASH<int, int> source, target;
        for (int i = 0; i < 40; ++i) source.insert(i * 8, i);
        // The rows are worked out for 64 slots, so this has to hold before they mean anything: 40
        // elements need (160 + 2) / 3 = 54, rounded up to 64.
        ASSERT_EQ(source.capacity(), 64u);
        for (int i = 0; i < row.source_erased; ++i) source.erase(i * 8);
        // 40 elements give the target 64 slots as well, and 5 give it 8. The keys are negative and
        // so differ from the source's.
        for (int i = 0; i < row.target_size; ++i) target.insert(-1 - i, i);
        target = source;
        EXPECT_EQ(target.capacity(), 64u);
        EXPECT_EQ(target.size(), source.size());
        if (row.exact) {
            // An exact copy takes the tombstones along. Dropping them would cut the probe runs
            // that lead past them to other keys.
            EXPECT_EQ(target.deleted_count(), source.deleted_count());
            for (uint32_t i = 0; i < 64; ++i) {
                EXPECT_EQ(target.is_occupied(i), source.is_occupied(i)) << "slot " << i;
                EXPECT_EQ(target.is_deleted(i), source.is_deleted(i)) << "slot " << i;
            }
            for (auto it = source.begin(); it != source.end(); ++it)
                EXPECT_EQ(target.find(it->first).index(), it.index());
        } else {
            // Inserting again leaves no tombstones and may choose other slots, so this branch
            // compares by key and not by position.
            EXPECT_EQ(target.deleted_count(), 0u);
            for (uint32_t i = 0; i < 64; ++i) EXPECT_FALSE(target.is_deleted(i));
            for (const auto& kv : source) EXPECT_EQ(target.at(kv.first), kv.second);
        }
        expect_sound_table(target);
    }
}

// ---------------------------------------------------------------------------
// Iterator misuse.

TEST(DenseHashIterators, MisuseIsAnInternalError)
{
    YTL::DENSE_HASH<int, int> m;
    m[1] = 1;
    YTL::DENSE_HASH_SET<unsigned> s;
    s.insert(4u);
    INT_SET ints;
    ints.insert(70);

    // The rows share m, s and ints and run in order. The row that erases key 1 empties m, so a
    // later row that needs an element of m would have to insert one first. That row also shows
    // that an iterator into an erased slot is checked by slot state, not just against the end.
    struct ROW {
        const char* name;
        std::function<void()> misuse;
    };
    const ROW rows[] = {
        {"dereference the end", [&] { (void)m.end()->second; }},
        {"step past the end", [&] { ++m.end(); }},
        {"step a default iterator", [&] { ++YTL::DENSE_HASH<int, int>::iterator(); }},
        {"dereference an erased slot", [&] { auto it = m.find(1); m.erase(1); (void)*it; }},
        {"set: step past the end", [&] { ++s.end(); }},
        {"set: dereference the end of an empty set", [&] { (void)*YTL::DENSE_HASH_SET<int>().begin(); }},
        {"integer set: dereference the end", [&] { (void)*ints.end(); }},
        {"integer set: step past the end", [&] { ++ints.end(); }},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.misuse();
            // ADD_FAILURE does not return, so the remaining rows still run.
            ADD_FAILURE() << "no internal error";
        } catch (const TEST::INTERNAL_ERROR& e) {
            // The file name ties the error to the iterator's own check, so an internal error
            // raised elsewhere does not pass for it.
            EXPECT_EQ(e.file, "h/ytl_dense_hash_sys.h");
            EXPECT_EQ(e.tag, "HOST");
        }
    }
}

TEST(DenseHashIterators, ConstAndMutableIteratorsAgree)
{
    YTL::DENSE_HASH<int, int> m;
    for (int k = 0; k < 10; ++k) m[k] = k;
    const auto& cm = m;
    // Relies on the conversion from a mutable iterator to a const one.
    YTL::DENSE_HASH<int, int>::const_iterator c = m.begin();
    EXPECT_TRUE(c == cm.begin());
    // Writes through the mutable iterator have to be visible through the const view of the same
    // slots: key 3 then holds 6.
    for (auto& kv : m) kv.second *= 2;
    for (const auto& kv : cm) EXPECT_EQ(kv.second, kv.first * 2);
}

} // namespace

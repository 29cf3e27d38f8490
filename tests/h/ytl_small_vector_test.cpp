// Small and tiny vectors: inline and heap modes, exact heap growth, range
// insertion, and random sequences against std::vector with elements that
// own memory (so leaks and double frees show under the sanitizer).
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "ytl_small_vector_sys.h"

namespace {

// Checks two vectors that hold a few elements inside the object and move to a heap array when they
// outgrow it. Fixed cases look at the mode, the capacity and the first byte, which carries the
// mode bit. The random tests apply one operation to the vector and its counterpart to a
// std::vector of plain ints, then compare both after each step. TRACKED supplies the second half
// of that comparison: contents are checked through its value and lifetimes through its live count.
enum PATH_ANALYSIS : int { SHORT_PATH = 0, LONG_PATH = 1 };
struct CORNER;

// Copies the byte out with memcpy, so the layout can be read without naming a private member.
// Inline mode reads as size * 2 + 1; heap mode leaves bit 0 clear.
template <class V>
unsigned char first_byte(const V& v)
{
    unsigned char b;
    std::memcpy(&b, &v, 1);
    return b;
}

template <class V>
std::vector<typename V::value_type> items(const V& v)
{
    return std::vector<typename V::value_type>(v.begin(), v.end());
}

// A 4-byte element with a constructor and destructor, so it can live
// inline: it counts live objects and poisons itself when destroyed, so a
// leak, a double destruction or a read of a destroyed element shows.
struct TRACKED {
    static int live;
    int value;
    TRACKED(int v = 0) : value(v) { ++live; }
    TRACKED(const TRACKED& o) : value(o.value) { ++live; }
    // Assignment creates no object, so it must leave the live count alone.
    TRACKED& operator=(const TRACKED& o) = default;
    ~TRACKED()
    {
        EXPECT_NE(value, POISON) << "destroyed twice";
        value = POISON;
        --live;
    }
    // Lies outside the values the random tests store, which stay between -3999 and 29992, so a
    // live element cannot be mistaken for a destroyed one.
    static constexpr int POISON = -123456789;
};
int TRACKED::live = 0;

std::vector<int> values(const TRACKED* first, const TRACKED* last)
{
    std::vector<int> out;
    for (; first != last; ++first) out.push_back(first->value);
    return out;
}

TEST(SmallVector, InlineCapacityFollowsTheElementSize)
{
    EXPECT_EQ(sizeof(YTL_SMALL_VECTOR<int>), 3 * sizeof(void*));
    // With 8-byte pointers the object has 24 bytes: five 4-byte elements take 20 and leave room
    // for the tag. Two 8-byte elements take 16, and a third would leave none.
    EXPECT_EQ(YTL_SMALL_VECTOR<PATH_ANALYSIS>::INLINE_CAPACITY, 5u);
    EXPECT_EQ(YTL_SMALL_VECTOR<CORNER*>::INLINE_CAPACITY, 2u);
    EXPECT_EQ(YTL_SMALL_VECTOR<long long>::INLINE_CAPACITY, 2u);
    YTL_SMALL_VECTOR<int> v;
    EXPECT_EQ(first_byte(v), 1) << "new vectors are inline and empty";
}

TEST(SmallVector, ResizeStaysInlineUpToCapacityThenTakesAnExactHeapArray)
{
    YTL_SMALL_VECTOR<PATH_ANALYSIS> v;
    v.resize(5, LONG_PATH);
    EXPECT_TRUE(v.is_inline());
    EXPECT_EQ(first_byte(v), 5 * 2 + 1);
    // One element past the inline five forces the move to the heap, and the new array has room for
    // 6, not for a rounded-up size.
    v.resize(6, SHORT_PATH);
    EXPECT_FALSE(v.is_inline());
    EXPECT_EQ(v.capacity(), 6u);
    EXPECT_EQ(first_byte(v) & 1, 0) << "heap mode reads bit 0 clear";
    EXPECT_EQ(items(v), (std::vector<PATH_ANALYSIS>{LONG_PATH, LONG_PATH, LONG_PATH, LONG_PATH, LONG_PATH,
                                                    SHORT_PATH}));
    v.resize(2, SHORT_PATH);
    EXPECT_EQ(items(v), (std::vector<PATH_ANALYSIS>{LONG_PATH, LONG_PATH}));
    EXPECT_FALSE(v.is_inline()) << "heap mode stays";
    v.resize(9, v[0]);  // the value lives in the array being replaced
    EXPECT_EQ(v.capacity(), 9u);
    EXPECT_EQ(v[8], LONG_PATH);
}

TEST(SmallVector, CopyAllocatesExactlyTheSourceSize)
{
    // These addresses are made up and must not be dereferenced. CORNER is only declared, which is
    // enough to store pointers to it.
    CORNER* a = reinterpret_cast<CORNER*>(uintptr_t(0x1000));
    CORNER* b = reinterpret_cast<CORNER*>(uintptr_t(0x2000));
    YTL_SMALL_VECTOR<CORNER*> two;
    two.resize(2, a);
    YTL_SMALL_VECTOR<CORNER*> copy2(two);
    EXPECT_TRUE(copy2.is_inline());
    YTL_SMALL_VECTOR<CORNER*> three;
    three.push_back(a);
    three.push_back(b);
    three.push_back(a);
    // Growth by push_back may leave spare room, so only a lower bound is checked here; the copy
    // below must have exactly 3.
    EXPECT_GE(three.capacity(), 3u);
    YTL_SMALL_VECTOR<CORNER*> copy3(three);
    EXPECT_FALSE(copy3.is_inline());
    EXPECT_EQ(copy3.capacity(), 3u);
    EXPECT_EQ(items(copy3), (std::vector<CORNER*>{a, b, a}));
}

TEST(SmallVector, AppendFromAForwardRangeGrowsOnceToTheExactSize)
{
    std::vector<int> ids(9);
    for (int i = 0; i < 9; ++i) ids[i] = i * 3;
    YTL_SMALL_VECTOR<int> v;
    v.push_back(-1);
    // The length of a forward range can be measured before copying, so one growth to 1 + 9 = 10 is
    // enough.
    v.append_from_range(ids.begin(), ids.end());
    EXPECT_EQ(v.capacity(), 10u);
    EXPECT_EQ(v.size(), 10u);
    EXPECT_EQ(v[0], -1);
    EXPECT_EQ(v[9], 24);
    v.append_from_range(ids.begin(), ids.begin());
    EXPECT_EQ(v.size(), 10u);
}

TEST(SmallVector, MatchesStdVectorOverRandomOperations)
{
    // A fixed seed repeats the same operations on each run, so the step number in a failure
    // message is enough to reproduce it.
    std::mt19937 rng(42);
    {
        using VEC = YTL_SMALL_VECTOR<TRACKED>;
        static_assert(VEC::INLINE_CAPACITY == 5, "exercises both modes");
        VEC v;
        std::vector<int> ref;
        for (int step = 0; step < 4000; ++step) {
            // The order of the branches matters when the vector is empty: a draw of 35 to 39 then
            // falls through to the resize branch, and one of 60 to 64 to the copy branch. Draws of
            // 92 and up change nothing.
            unsigned op = rng() % 100;
            if (op < 35) {
                v.push_back(TRACKED(step));
                ref.push_back(step);
            } else if (op < 40 && !ref.empty()) {
                // If this push grows the array, the argument refers into the storage being
                // replaced, so its value must be taken before the old elements are destroyed.
                v.push_back(v[0]);  // an element of the vector itself
                ref.push_back(ref[0]);
            } else if (op < 60) {
                size_t n = rng() % 12;
                v.resize(n, TRACKED(step));
                ref.resize(n, step);
            } else if (op < 65 && !ref.empty()) {
                size_t n = ref.size() + rng() % 4;
                // The new size is 0 to 3 above the old one, and the fill value is again an element
                // of the vector itself.
                v.resize(n, v.back());
                ref.resize(n, ref.back());
            } else if (op < 75) {
                VEC copy(v);
                ASSERT_EQ(values(copy.begin(), copy.end()), ref);
                // The copy chooses its mode from the size alone: a source that stayed on the heap
                // after shrinking to 5 or fewer elements gives an inline copy.
                EXPECT_EQ(copy.is_inline(), ref.size() <= VEC::INLINE_CAPACITY);
                if (!copy.is_inline()) {
                    EXPECT_EQ(copy.capacity(), ref.size());
                }
                v = copy;
            } else if (op < 85) {
                VEC moved(std::move(v));
                ASSERT_EQ(values(moved.begin(), moved.end()), ref);
                // The source must be empty after the move, or both vectors would destroy the same
                // elements.
                ASSERT_TRUE(v.empty());
                v = std::move(moved);
            } else if (op < 90) {
                std::vector<TRACKED> more = {TRACKED(step), TRACKED(-step)};
                v.append_from_range(more.begin(), more.end());
                ref.push_back(step);
                ref.push_back(-step);
            } else if (op < 92) {
                v.clear();
                ref.clear();
            }
            ASSERT_EQ(values(v.begin(), v.end()), ref) << "step " << step;
            // Temporaries and the copies made inside the branches are gone by now, so the objects
            // still alive are exactly the elements of v.
            ASSERT_EQ(TRACKED::live, int(ref.size())) << "step " << step;
        }
    }
    // Checked after the inner block so that the destructor of v has run as well.
    EXPECT_EQ(TRACKED::live, 0);
}

TEST(TinyVector, OneIntStaysInlineAndEachGrowthIsExact)
{
    EXPECT_EQ(sizeof(YTL_TINY_VECTOR<int>), sizeof(void*));
    YTL_TINY_VECTOR<int> v;
    EXPECT_EQ(first_byte(v), 1);
    int x[] = {10, 20, 30};
    v.insert(v.end(), x, x + 1);
    EXPECT_TRUE(v.is_inline());
    EXPECT_EQ(first_byte(v), 3);
    v.insert(v.end(), x + 1, x + 2);
    EXPECT_FALSE(v.is_inline());
    EXPECT_EQ(v.capacity(), 2u);
    v.insert(v.end(), x + 2, x + 3);
    EXPECT_EQ(v.capacity(), 3u);
    EXPECT_EQ(items(v), (std::vector<int>{10, 20, 30}));
}

TEST(TinyVector, RangeInsertPlacesTheNewElementsAtThePosition)
{
    struct CASE {
        std::vector<int> start, range;
        size_t at;
        std::vector<int> expected;
    };
    const CASE cases[] = {
        {{1, 2, 3}, {7, 8}, 0, {7, 8, 1, 2, 3}},
        {{1, 2, 3}, {7, 8}, 1, {1, 7, 8, 2, 3}},
        {{1, 2, 3}, {7}, 3, {1, 2, 3, 7}},
        {{}, {7, 8}, 0, {7, 8}},
        {{5}, {7}, 0, {7, 5}},
        {{5}, {}, 1, {5}},
    };
    for (const CASE& c : cases) {
        YTL_TINY_VECTOR<int> v;
        for (int e : c.start) v.push_back(e);
        // For an empty range data() may be null, so insert must accept two equal pointers without
        // reading through them.
        int* p = v.insert(v.begin() + c.at, c.range.data(), c.range.data() + c.range.size());
        EXPECT_EQ(items(v), c.expected);
        // After an empty insertion at the end the position holds no element, so the result is not
        // dereferenced.
        if (!c.range.empty()) {
            EXPECT_EQ(p, v.begin() + c.at);
            EXPECT_EQ(*p, c.range[0]);
        }
    }
}

TEST(TinyVector, CopyKeepsOneElementInlineAndSizesTheBlockExactly)
{
    YTL_TINY_VECTOR<int> one;
    one.push_back(4);
    YTL_TINY_VECTOR<int> c1(one);
    EXPECT_TRUE(c1.is_inline());
    EXPECT_EQ(items(c1), std::vector<int>{4});

    YTL_TINY_VECTOR<int> many;
    int x[] = {1, 2, 3, 4};
    many.insert(many.end(), x, x + 4);
    many.insert(many.end(), x, x + 1);
    YTL_TINY_VECTOR<int> c5(many);
    EXPECT_EQ(c5.capacity(), 5u);
    EXPECT_EQ(items(c5), (std::vector<int>{1, 2, 3, 4, 1}));

    YTL_TINY_VECTOR<int> empty;
    YTL_TINY_VECTOR<int> c0(empty);
    EXPECT_TRUE(c0.empty());
    EXPECT_TRUE(c0.is_inline());
}

TEST(TinyVector, MatchesStdVectorOverRandomOperations)
{
    std::mt19937 rng(9);
    {
        using VEC = YTL_TINY_VECTOR<TRACKED>;
        static_assert(VEC::INLINE_CAPACITY == 1, "exercises both modes");
        VEC v;
        std::vector<int> ref;
        for (int step = 0; step < 3000; ++step) {
            unsigned op = rng() % 100;
            if (op < 50) {
                std::vector<TRACKED> range;
                // Counting down gives the elements different values, so a reversed insertion
                // shows: at step 3 with two elements the range is 32, 31.
                for (unsigned n = rng() % 3; n > 0; --n) range.push_back(TRACKED(step * 10 + int(n)));
                // The extra 1 makes the end a possible position too.
                size_t at = ref.empty() ? 0 : rng() % (ref.size() + 1);
                TRACKED* p = v.insert(v.begin() + at, range.data(), range.data() + range.size());
                std::vector<int> rv = values(range.data(), range.data() + range.size());
                ref.insert(ref.begin() + long(at), rv.begin(), rv.end());
                if (!range.empty()) {
                    ASSERT_EQ(p->value, range[0].value);
                }
            } else if (op < 60 && !ref.empty()) {
                // A range taken from the vector itself.
                size_t from = rng() % ref.size();
                size_t len = 1 + rng() % (ref.size() - from);
                // Copied out first, because std::vector does not allow inserting a range of its
                // own elements.
                std::vector<int> part(ref.begin() + long(from), ref.begin() + long(from + len));
                // The range lies in the elements that this insertion shifts or reallocates, so
                // insert has to keep the source values intact while it makes room.
                v.insert(v.begin(), v.begin() + from, v.begin() + from + len);
                ref.insert(ref.begin(), part.begin(), part.end());
            } else if (op < 75) {
                VEC copy(v);
                ASSERT_EQ(values(copy.begin(), copy.end()), ref);
                EXPECT_EQ(copy.is_inline(), ref.size() <= 1);
                if (!copy.is_inline()) {
                    EXPECT_EQ(copy.capacity(), ref.size());
                }
                if (rng() % 2) v = copy;
            } else if (op < 85) {
                VEC moved(std::move(v));
                ASSERT_TRUE(v.empty());
                v = std::move(moved);
            } else if (op < 88 || ref.size() > 40) {
                // Draws of 85 to 87 clear at any size, higher ones only above 40 elements. This
                // bounds the growth, since inserting a range of the vector into itself can double
                // its length.
                v.clear();
                ref.clear();
            }
            ASSERT_EQ(values(v.begin(), v.end()), ref) << "step " << step;
            ASSERT_EQ(TRACKED::live, int(ref.size())) << "step " << step;
        }
    }
    EXPECT_EQ(TRACKED::live, 0);
}

} // namespace

// Packed bit vector: range assignment word by word, the clear tail bits,
// and the bounds of the range.
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include "support/test_support.h"
#include "ytl_bool_vector_sys.h"

namespace {

std::vector<uint32_t> words(const YTL_BOOL_VECTOR& v)
{
    // Copies whole words, so a comparison also sees the unused high bits of the last word, which
    // get would refuse to read.
    return std::vector<uint32_t>(v.words(), v.words() + YTL_BOOL_VECTOR::word_count(v.size()));
}

TEST(BoolVector, AssignSetsExactlyTheInclusiveRange)
{
    struct CASE {
        uint32_t size;
        bool fill;
        uint32_t first, last;
        bool value;
        std::vector<uint32_t> expected;
    };
    const CASE cases[] = {
        {40, false, 0, 39, true, {0xFFFFFFFF, 0x000000FF}},  // whole vector: tail of word 1 stays clear
        {40, false, 3, 3, true, {0x00000008, 0}},
        {40, true, 30, 33, false, {0x3FFFFFFF, 0x000000FC}},
        {40, false, 31, 31, true, {0x80000000, 0}},          // high mask at position 31
        {96, false, 4, 70, true, {0xFFFFFFF0, 0xFFFFFFFF, 0x0000007F}},
        {96, true, 4, 70, false, {0x0000000F, 0, 0xFFFFFF80}},
        {64, false, 0, 63, true, {0xFFFFFFFF, 0xFFFFFFFF}},  // whole vector, size a multiple of 32
        {64, true, 0, 62, false, {0, 0x80000000}},
        {40, true, 0, 39, false, {0, 0}},
        {40, false, 9, 8, true, {0, 0}},                     // empty range
    };
    for (const CASE& c : cases) {
        YTL_BOOL_VECTOR v(c.size, c.fill);
        // Both ends are inclusive and a range may cross a word border: clearing 30 to 33 in a full
        // 40-bit vector takes bits 30 and 31 from word 0 and bits 0 and 1 from word 1, which turns
        // 0xFF into 0xFC.
        v.assign(c.first, c.last, c.value);
        EXPECT_EQ(words(v), c.expected) << c.size << " [" << c.first << ", " << c.last << "] = " << c.value;
    }
}

TEST(BoolVector, MatchesVectorOfBoolOverRandomRanges)
{
    std::mt19937 rng(5);
    // The sizes lie below, on and above a 32-bit word border; 257 leaves a single bit in the ninth
    // word.
    for (uint32_t size : {1u, 31u, 32u, 33u, 100u, 257u}) {
        YTL_BOOL_VECTOR v(size);
        std::vector<bool> ref(size);
        for (int step = 0; step < 500; ++step) {
            uint32_t a = rng() % size, b = rng() % size;
            if (a > b) std::swap(a, b);
            bool value = rng() % 2;
            if (step % 50 == 0) a = 0, b = size - 1;
            v.assign(a, b, value);
            for (uint32_t i = a; i <= b; ++i) ref[i] = value;
            for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(v[i], ref[i]) << size << " bit " << i;
            // A multiple of 32 has no partly used word, and index size / 32 would then lie past
            // the last one.
            if (size % 32) {
                ASSERT_EQ(v.words()[size / 32] >> (size % 32), 0u) << "bits beyond the size stay 0";
            }
        }
        YTL_BOOL_VECTOR copy(v);
        copy.resize(size + 40, true);
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(copy[i], ref[i]);
        for (uint32_t i = size; i < size + 40; ++i) ASSERT_TRUE(copy[i]);
        // For size 1 this goes from 41 bits back to 1, so bits 1 to 31, set by the growth above,
        // must be cleared again.
        copy.resize(size / 2 + 1);
        if (copy.size() % 32) {
            EXPECT_EQ(copy.words()[copy.size() / 32] >> (copy.size() % 32), 0u);
        }
    }
}

TEST(BoolVector, RangesPastTheEndAreInternalErrors)
{
    YTL_BOOL_VECTOR v(40);
    EXPECT_THROW(v.assign(0, 40, true), TEST::INTERNAL_ERROR);
    EXPECT_THROW(v.assign(39, 64, false), TEST::INTERNAL_ERROR);
    EXPECT_THROW(v.set(40, true), TEST::INTERNAL_ERROR);
    EXPECT_THROW((void)v.get(40), TEST::INTERNAL_ERROR);
    YTL_BOOL_VECTOR empty;
    EXPECT_THROW(empty.assign(0, 0, true), TEST::INTERNAL_ERROR);
    // The refused calls must leave the words as they were, so the range has to be checked before
    // the first write.
    EXPECT_EQ(words(v), (std::vector<uint32_t>{0, 0}));
}

} // namespace

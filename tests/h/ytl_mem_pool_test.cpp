// Memory pool: size classes, block growth, the ordered block list and the
// two-block search.
#include <gtest/gtest.h>
#include <vector>
#include "ytl_mem_pool_sys.h"

namespace {

// Free bytes of every block, first to last.
std::vector<uint32_t> free_bytes(const YTL_MEM_POOL& pool)
{
    std::vector<uint32_t> out;
    for (const YTL_MEM_BLOCK* b = pool.first_block(); b; b = b->m_next) out.push_back(b->m_free_bytes);
    return out;
}

TEST(MemPool, RegularBlocksRoundToTheirSizeClass)
{
    struct CASE {
        uint32_t n, rounded;
    };
    const CASE cases[] = {
        {1, 8},         {8, 8},         {9, 16},        {256, 256},     {257, 288},     {512, 512},
        {513, 576},     {560, 576},     {768, 768},     {769, 896},     {1536, 1536},   {1537, 1792},
        {3328, 3328},   {3329, 4096},   {4096, 4096},   {4097, 4608},   {5120, 5120},   {5121, 6144},
        {6145, 6656},   {6657, 8192},   {8193, 9216},   {10240, 10240}, {10241, 12288}, {12289, 13312},
        {13313, 16384}, {16385, 20480}, {24577, 26624}, {26625, 32768}, {40000, 40960},
    };
    for (const CASE& c : cases) EXPECT_EQ(YTL_MEM_POOL::block_size_class(c.n), c.rounded) << c.n;
}

// Each request leaves too little in the blocks it may try, so every one
// makes a new regular block; the sizes show the countdown and doubling.
TEST(MemPool, BlockSizeDoublesEveryFourBlocksUpToTheMaximum)
{
    struct CASE {
        uint32_t first;
        std::vector<uint32_t> sizes;
    };
    const CASE cases[] = {
        {512, {512, 512, 512, 512, 1024, 1024, 1024, 1024, 2048, 2048, 2048, 2048, 4096, 4096, 4096, 4096, 4096}},
        {560, {576, 576, 576, 576, 1152, 1152, 1152, 1152, 2304, 2304, 2304, 2304, 4096, 4096}},
        {256, {256, 256, 256, 256, 512, 512, 512, 512, 1024}},
    };
    for (const CASE& c : cases) {
        YTL_MEM_POOL pool(c.first, 4096);
        std::vector<uint32_t> made;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            pool.allocate(pool.block_size() - 8);
            made.push_back(pool.first_block()->size());
        }
        EXPECT_EQ(made, c.sizes) << "first block size " << c.first;
        EXPECT_LE(pool.block_size(), 4096u);
    }
}

TEST(MemPool, SmallRequestsFillABlockExactlyThenANewBlockLeads)
{
    YTL_MEM_POOL pool(512, 4096);
    auto* first = static_cast<unsigned char*>(pool.allocate(1));
    const YTL_MEM_BLOCK* block = pool.first_block();
    ASSERT_EQ(block->size(), 512u);
    EXPECT_EQ(first, block->m_start);
    EXPECT_EQ(block->m_free_bytes, 504u) << "1 byte takes 8";
    for (int i = 1; i < 64; ++i) {
        auto* p = static_cast<unsigned char*>(pool.allocate(8));
        ASSERT_EQ(p, first + 8 * i);
        for (int b = 0; b < 8; ++b) ASSERT_EQ(p[b], 0) << "zero-filled";
    }
    EXPECT_EQ(block->m_free_bytes, 0u);
    EXPECT_EQ(pool.first_block(), block);

    pool.allocate(8);
    EXPECT_NE(pool.first_block(), block);
    EXPECT_EQ(pool.first_block()->size(), 512u);
    EXPECT_EQ(pool.last_block(), block) << "the full block moves to the tail";
    EXPECT_EQ(free_bytes(pool), (std::vector<uint32_t>{504, 0}));
}

TEST(MemPool, LargeRequestGetsAnExactBlockAtTheTail)
{
    YTL_MEM_POOL pool(512, 4096);
    pool.allocate(16);
    const YTL_MEM_BLOCK* first = pool.first_block();
    uint8_t countdown = pool.countdown();
    pool.allocate(600);
    pool.allocate(601);
    EXPECT_EQ(pool.first_block(), first);
    EXPECT_EQ(pool.last_block()->size(), 608u) << "rounded to 8 only";
    EXPECT_EQ(first->m_next->size(), 600u);
    EXPECT_EQ(pool.countdown(), countdown);
    EXPECT_EQ(pool.block_size(), 512u);
    EXPECT_EQ(free_bytes(pool), (std::vector<uint32_t>{496, 0, 0}));
}

// A scripted sequence through every path of allocate: the first block, the
// second block, a new block that leads, a new block that is full at once,
// and repositioning into the middle and at the tail.
TEST(MemPool, BlockListStaysOrderedByFreeBytes)
{
    struct STEP {
        uint32_t request;
        std::vector<uint32_t> free_after;
    };
    const STEP steps[] = {
        {8, {504}},                             // new regular block (countdown 3)
        {600, {504, 0}},                        // exact block, to the tail
        {504, {0, 0}},                          // first block
        {104, {408, 0, 0}},                     // new block leads; the full old first goes to the tail
        {400, {8, 0, 0}},                       //
        {304, {208, 8, 0, 0}},                  // new block leads; old first (8) right behind it
        {104, {104, 8, 0, 0}},                  //
        {100, {0, 8, 0, 0}},                    // 100 takes 104
        {16, {496, 8, 0, 0, 0}},                // fourth regular block: the size doubles after it
        {8, {488, 8, 0, 0, 0}},                 //
        {496, {528, 488, 8, 0, 0, 0}},          // a 1024 block; 488 behind it
        {200, {328, 488, 8, 0, 0, 0}},          //
        {776, {248, 488, 328, 8, 0, 0, 0}},     // 328 goes between 488 and 8
        {96, {152, 488, 328, 8, 0, 0, 0}},      //
        {488, {0, 328, 152, 8, 0, 0, 0}},       // second block serves and leads; 152 between 328 and 8
    };
    YTL_MEM_POOL pool(512, 4096);
    for (const STEP& s : steps) {
        void* p = pool.allocate(s.request);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        ASSERT_EQ(free_bytes(pool), s.free_after) << "after allocating " << s.request;
    }
}

TEST(MemPool, RepositionedBlockGoesInFrontOfAnEqualOne)
{
    YTL_MEM_POOL pool(512, 4096);
    pool.allocate(408);
    const YTL_MEM_BLOCK* b1 = pool.first_block();
    pool.allocate(200);
    const YTL_MEM_BLOCK* b2 = pool.first_block();
    pool.allocate(208);
    ASSERT_EQ(free_bytes(pool), (std::vector<uint32_t>{104, 104}));
    ASSERT_EQ(b2->m_next, b1);
    pool.allocate(200);  // a new block leads; b2 (104) is not behind b1 (104)
    const YTL_MEM_BLOCK* b3 = pool.first_block();
    ASSERT_EQ(b3->m_next, b2);
    EXPECT_EQ(b2->m_next, b1);
    EXPECT_EQ(pool.last_block(), b1);
}

} // namespace

// The single-linked list with its node pool (FIFO order, pool kept or
// released on clear, copies) and the fixed-capacity vector (no write past
// its capacity, copies and swaps of non-trivial elements).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "ytl_sl_list_sys.h"
#include "ytl_static_vector_sys.h"

namespace {

// Drives the linked list through filling, popping and both forms of clear, and the fixed-capacity
// vector up to its limit, comparing contents through their iterators. The list steps build on one
// another: the pool size recorded after the first fill is the reference for the refill, and the
// copy is taken before the releasing clear so that it can show it holds its own elements.
template <class L>
std::vector<int> items(const L& l)
{
    return std::vector<int>(l.begin(), l.end());
}

TEST(SlList, IsAFifoWhosePoolSurvivesAKeepingClear)
{
    YTL_SL_LIST<int> l;
    EXPECT_TRUE(l.empty());
    for (int i = 0; i < 40; ++i) l.push_back(i);
    l.push_front(-1);
    EXPECT_EQ(l.size(), 41u);
    EXPECT_EQ(l.front(), -1);
    EXPECT_EQ(l.back(), 39);
    l.pop_front();
    l.pop_front();
    EXPECT_EQ(l.front(), 1);
    // Forty pushes at the back and one at the front were held at once, so the pool has at least 41
    // nodes although two elements are already popped.
    const std::size_t pool = l.pool_size();
    EXPECT_GE(pool, 41u);

    l.clear(true);
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.pool_size(), pool);
    for (int i = 0; i < 41; ++i) l.push_back(i); // refills from the free list
    EXPECT_EQ(l.pool_size(), pool);
    EXPECT_EQ(items(l).back(), 40);

    YTL_SL_LIST<int> copy(l);
    l.clear(false);
    EXPECT_EQ(l.pool_size(), 0u);
    EXPECT_EQ(copy.size(), 41u);
    l.push_back(7); // a released list starts again
    EXPECT_EQ(items(l), std::vector<int>{7});
    l.pop_front();
    EXPECT_TRUE(l.empty());
    l.push_back(8);
    EXPECT_EQ(l.front(), 8);
    EXPECT_EQ(l.back(), 8);
}

TEST(SlList, EmptyHeadIsAnInternalErrorAndElementsAreDestroyed)
{
    YTL_SL_LIST<std::shared_ptr<int>> l;
    EXPECT_THROW(l.front(), TEST::INTERNAL_ERROR);
    EXPECT_THROW(l.pop_front(), TEST::INTERNAL_ERROR);
    auto p = std::make_shared<int>(1);
    l.push_back(p);
    l.push_back(p);
    // The local pointer and the two list elements make three owners. A pop must drop the count at
    // once, not when the node is next reused.
    EXPECT_EQ(p.use_count(), 3);
    l.pop_front();
    EXPECT_EQ(p.use_count(), 2);
    l.clear(true);
    EXPECT_EQ(p.use_count(), 1);
}

TEST(StaticVector, NeverGrowsPastItsCapacity)
{
    YTL::STATIC_VECTOR<std::string, 2> v;
    v.push_back("a");
    v.push_back("b");
    EXPECT_TRUE(v.full());
    try {
        v.push_back("c");
        ADD_FAILURE() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        // The text is the failed condition itself, so this pins which check fired.
        EXPECT_EQ(e.text, "size() < capacity()");
    }
    EXPECT_EQ(v.size(), 2u);
    EXPECT_THROW(v.resize(3), TEST::INTERNAL_ERROR);
    EXPECT_THROW(v.at(2), TEST::INTERNAL_ERROR);

    YTL::STATIC_VECTOR<std::string, 2> w{"x"};
    // The sizes differ, two against one, so the surplus element has to cross over as well.
    swap(v, w);
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.end()), std::vector<std::string>{"x"});
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.end()), (std::vector<std::string>{"a", "b"}));
    YTL::STATIC_VECTOR<std::string, 2> c = w;
    w[0] = "changed";
    EXPECT_EQ(c[0], "a");
    c.pop_back();
    c.pop_back();
    EXPECT_TRUE(c.empty());
    EXPECT_THROW(c.pop_back(), TEST::INTERNAL_ERROR);
}

} // namespace

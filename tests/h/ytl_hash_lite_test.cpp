// Light hash map and set: the layout facts callers rely on (buckets, chain
// order, growth, lazy creation, node reuse), iterator invalidation and the
// moved-from state. The randomised comparisons are in ytl_hash_lite_random_*.
#include "ytl_hash_lite_keys_fixture.h"

namespace {

// ---------------------------------------------------------------- layout

uint32_t default_buckets() { return ytl_hash_lite_get_next_prime(60); }

// Works for the map, whose elements are key and value pairs; the order is that of the container's
// own iteration.
template <class C>
std::vector<int> keys_in_order(const C& c)
{
    std::vector<int> out;
    for (auto it = c.begin(); it != c.end(); ++it) out.push_back(int(it->first));
    return out;
}
// Overload resolution prefers this more specialised template for the set, whose elements are the
// keys themselves and have no first.
template <class T, class O>
std::vector<int> keys_in_order(const YTL_HASH_SET_LITE<T, O>& c)
{
    return std::vector<int>(c.begin(), c.end());
}


// The two overloads let the typed tests below fill a map or a set with the same call.
void insert_key(YTL_HASH_LITE<int, int>& m, int k) { m[k] = k * 10; }
void insert_key(YTL_HASH_SET_LITE<int>& s, int k) { s.insert(k); }

template <class C>
class LiteLayout : public ::testing::Test {};
using CONTAINERS = ::testing::Types<YTL_HASH_LITE<int, int>, YTL_HASH_SET_LITE<int>>;
TYPED_TEST_SUITE(LiteLayout, CONTAINERS);

// The const object can only be asked const questions, and the second one shows that erasing an
// absent key does not create storage either.
TYPED_TEST(LiteLayout, EmptyContainerAnswersWithoutCreatingStorage)
{
    const TypeParam c;
    EXPECT_EQ(c.bucket_count(), default_buckets());
    EXPECT_EQ(c.load_limit(), default_buckets() * 4 / 5);
    EXPECT_FALSE(c.exists(3));
    EXPECT_EQ(c.find(3), c.end());
    EXPECT_EQ(c.begin(), c.end());
    TypeParam m;
    EXPECT_EQ(m.erase(3), 0u);
    EXPECT_FALSE(m.has_bucket_array());
    EXPECT_EQ(m.node_pool(), nullptr);
}

// The limit is b * 4 / 5 in integer arithmetic. With 61 buckets, for example, it is 48: the 48th
// key leaves the table as it is and the 49th makes it grow.
TYPED_TEST(LiteLayout, GrowsOnlyWhenTheCountPassesFourFifthsOfTheBuckets)
{
    TypeParam c;
    uint32_t b = c.bucket_count();
    // Later rounds start from a table that has already grown, so the rule is checked beyond the
    // initial size.
    for (int round = 0; round < 3; ++round) {
        uint32_t limit = b * 4 / 5;
        while (c.size() < limit) insert_key(c, int(c.size()));
        EXPECT_EQ(c.bucket_count(), b) << "no growth at exactly " << limit << " keys";
        // Keys so far are 0 to size - 1, so the size itself is a new key and pushes the count past
        // the limit.
        insert_key(c, int(c.size()));
        uint32_t next = ytl_hash_lite_50_percent_increase_size(b);
        ASSERT_EQ(c.bucket_count(), next);
        EXPECT_EQ(c.load_limit(), next * 4 / 5);
        // Growing changes the bucket a key belongs to, so every earlier key is looked up again
        // after each growth.
        for (int k = 0; k < int(c.size()); ++k) ASSERT_TRUE(c.exists(k)) << k;
        b = next;
    }
}

// The keys 3, 3 + B and 3 + 2 * B all leave remainder 3 and form one chain, while 1 sits alone in
// an earlier bucket. The newest key of a chain is visited first, hence 1, 3 + 2 * B, 3 + B, 3. A
// copy shows the chain the other way round, so code that depends on iteration order sees a
// difference between a container and its copy.
TYPED_TEST(LiteLayout, LaterKeysOfABucketComeFirstAndCopiesReverseChains)
{
    TypeParam c;
    const int B = int(c.bucket_count());
    for (int k : {3, 3 + B, 3 + 2 * B, 1}) insert_key(c, k);
    EXPECT_EQ(keys_in_order(c), (std::vector<int>{1, 3 + 2 * B, 3 + B, 3}));
    EXPECT_EQ(c.find(3 + B).bucket_index(), 3u);

    TypeParam copy(c);
    EXPECT_EQ(keys_in_order(copy), (std::vector<int>{1, 3, 3 + B, 3 + 2 * B}));
    TypeParam assigned;
    assigned = c;
    EXPECT_EQ(keys_in_order(assigned), keys_in_order(copy));
}

TYPED_TEST(LiteLayout, ErasedNodesAreReusedBeforeThePoolIsAsked)
{
    TypeParam c;
    for (int k = 0; k < 5; ++k) insert_key(c, k);
    const auto* pool = c.node_pool();
    ASSERT_NE(pool, nullptr);
    // Taking a new node from the pool would lower this number, so an unchanged value after the
    // next insertion means that none was taken.
    uint32_t free_before = pool->first_block()->m_free_bytes;
    // The address of the element stands for its node; key 42 must later appear at the same
    // address.
    const void* node3 = &*c.find(3);
    ASSERT_EQ(c.erase(3), 1u);
    insert_key(c, 42);
    EXPECT_EQ(static_cast<const void*>(&*c.find(42)), node3);
    EXPECT_EQ(pool->first_block()->m_free_bytes, free_before);
}

TYPED_TEST(LiteLayout, CopyOfAnEmptyContainerIsLazyWithTheSourcesBucketCount)
{
    TypeParam src;
    insert_key(src, 1);
    // Dropping both array and nodes first means that the resize below only sets the count for a
    // later array.
    src.clear(false, false);
    // The resize method has a different name in each container, and if constexpr discards the call
    // that the current type does not have.
    if constexpr (std::is_same<TypeParam, YTL_HASH_SET_LITE<int>>::value)
        src.resize_set(1009);
    else
        src.resize_hash(1009);
    EXPECT_FALSE(src.has_bucket_array());
    TypeParam copy(src);
    EXPECT_EQ(copy.bucket_count(), 1009u);
    EXPECT_FALSE(copy.has_bucket_array());

    // Assigning an empty source resets an active target to the default.
    TypeParam target;
    for (int k = 0; k < 100; ++k) insert_key(target, k);
    // Copy construction took over the count of 1009, but this assignment must not: the target goes
    // back to the default count.
    target = src;
    EXPECT_EQ(target.size(), 0u);
    EXPECT_EQ(target.bucket_count(), default_buckets());
    EXPECT_FALSE(target.has_bucket_array());
}

// What clear keeps, for each pair of flags, on a map that has grown.
struct CLEAR_CASE {
    // These two are the arguments of clear, in its order.
    bool keep_buckets, keep_nodes;
    // count_kept says that the grown bucket count survives; pool_reused says that the same pool
    // stays and the refill takes nothing from its first block.
    bool count_kept, pool_reused;
};

class LiteClear : public ::testing::TestWithParam<CLEAR_CASE> {};

TEST_P(LiteClear, KeepsWhatItsFlagsSay)
{
    const CLEAR_CASE& c = GetParam();
    YTL_HASH_LITE<int, std::string> m;
    // Sixty keys must exceed the initial load limit, or a kept bucket count could not be told from
    // a reset one; the assertion below guards this.
    for (int k = 0; k < 60; ++k) m[k] = std::string(30, 'x');
    uint32_t grown = m.bucket_count();
    ASSERT_NE(grown, default_buckets());
    const YTL_MEM_POOL* pool = m.node_pool();

    m.clear(c.keep_buckets, c.keep_nodes);
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.begin(), m.end());
    EXPECT_FALSE(m.exists(5));
    EXPECT_EQ(m.bucket_count(), c.count_kept ? grown : default_buckets());
    // Only clearing with both flags false leaves neither array nor pool. With keep_nodes alone the
    // array still exists, though at the default count.
    bool lazy = !c.keep_buckets && !c.keep_nodes;
    EXPECT_EQ(m.has_bucket_array(), !lazy);
    EXPECT_EQ(m.node_pool() != nullptr, !lazy);

    // With the nodes kept, the refill takes them from the free list.
    const YTL_MEM_POOL* now = m.node_pool();
    // A missing pool and a pool without a first block both count as 0 free bytes.
    uint32_t free_before = now ? now->first_block() ? now->first_block()->m_free_bytes : 0 : 0;
    // The keys 1000 to 1059 are all new, so 60 insertions need exactly the 60 nodes that the
    // cleared map had used.
    for (int k = 0; k < 60; ++k) m[k + 1000] = "y";
    EXPECT_EQ(m.size(), 60u);
    if (c.pool_reused) {
        EXPECT_EQ(m.node_pool(), pool);
        EXPECT_EQ(m.node_pool()->first_block()->m_free_bytes, free_before);
    }
}

// In these four rows the bucket count follows the first flag and the reuse of the pool follows the
// second.
INSTANTIATE_TEST_SUITE_P(Flags, LiteClear,
                         ::testing::Values(CLEAR_CASE{true, true, true, true}, CLEAR_CASE{true, false, true, false},
                                           CLEAR_CASE{false, true, false, true},
                                           CLEAR_CASE{false, false, false, false}));

// The second insert for key 7 must report false, return the same position and leave {1, 2} in
// place. Subscripting an absent key creates its value, and for double and pointer that value must
// be zero or null, not whatever the node held before.
TEST(LiteMap, InsertKeepsTheStoredValueAndSubscriptValueInitialises)
{
    YTL_HASH_LITE<int, std::vector<int>> m;
    auto first = m.insert(7, std::vector<int>{1, 2});
    EXPECT_TRUE(first.second);
    auto again = m.insert(7, std::vector<int>{9});
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(m[7], (std::vector<int>{1, 2}));
    EXPECT_TRUE(m[8].empty());
    YTL_HASH_LITE<int, double> d;
    EXPECT_EQ(d[1], 0.0);
    YTL_HASH_LITE<int, int*> p;
    EXPECT_EQ(p[1], nullptr);

    // A moved value is taken over, not copied.
    std::vector<int> big(1000, 5);
    // Moving a vector hands over its buffer, so finding the same data address in the map proves
    // that no elements were copied on the way.
    const int* data = big.data();
    m.insert(9, std::move(big));
    EXPECT_EQ(m.at(9).data(), data);
}

TEST(LiteMap, InsertThatGrowsReportsTheBucketOfTheGrownTable)
{
    YTL_HASH_LITE<int, int> m;
    int limit = int(m.load_limit());
    // Fills the map to exactly its limit with keys 0 to limit - 1, so that the next insertion is
    // the one that grows it.
    for (int k = 0; k < limit; ++k) m[k];
    int key = 1000;
    auto res = m.insert(key, 1);
    ASSERT_NE(m.bucket_count(), default_buckets());
    // The returned iterator must carry the bucket and the bucket count of the new table; with the
    // old count, the increment below would fail the iterator's check.
    EXPECT_EQ(res.first.bucket_index(), uint32_t(key) % m.bucket_count());
    ++res.first;  // valid in the grown table
}

TEST(LiteMap, AtThrowsForAnAbsentKey)
{
    YTL_HASH_LITE<int, int> m;
    try {
        (void)m.at(4);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "YTL_HASH_LITE key-not-found");
    }
    m[4] = 2;
    // Calls at through a const reference, so the const form is covered as well.
    const auto& cm = m;
    EXPECT_EQ(cm.at(4), 2);
}

TEST(LiteMap, SizedConstructorAsksThePrimeAboveFiveQuartersOfTheCount)
{
    for (uint32_t n : {0u, 24u, 100u, 5000u}) {
        // Counts below 24 are treated as 24, and adding 3 before dividing by 4 rounds up. So 0 and
        // 24 both ask for 30, 100 asks for 125 and 5000 for 6250.
        uint32_t expected = ytl_hash_lite_get_next_prime(((n < 24 ? 24 : n) * 5 + 3) / 4);
        using MAP = YTL_HASH_LITE<int, int>;
        EXPECT_EQ(MAP(n).bucket_count(), expected) << n;
        EXPECT_EQ(YTL_HASH_SET_LITE<int>(n).bucket_count(), expected) << n;
    }
}

TEST(LiteMap, NestedMapsCopyAndDestroyCleanly)
{
    using INNER = YTL_HASH_LITE<int, std::pair<int, int>>;
    using OUTER = YTL_HASH_LITE<std::string, YTL_HASH_LITE<int, INNER>>;
    // Each subscript creates the level that is missing. For i = 7 and j = 3 the innermost key is
    // 21 and its value {7, 3}, which is the entry read back from the copy.
    OUTER m;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 5; ++j) m["corner" + std::to_string(i)][j][i * j] = {i, j};
    OUTER copy(m);
    // Clearing the source destroys its inner maps, so the copy passes the checks below only if it
    // has its own at every level.
    m.clear(true, true);
    EXPECT_EQ(copy.size(), 30u);
    EXPECT_EQ(copy.at("corner7").at(3).at(21), (std::make_pair(7, 3)));
    YTL_HASH_LITE<int, YTL_TINY_VECTOR<int>> tiny;
    int ids[] = {1, 2, 3};
    tiny[1].insert(tiny[1].end(), ids, ids + 3);
    auto tiny_copy = tiny;
    EXPECT_EQ(tiny_copy[1].size(), 3u);
}

// Each key policy lands its keys in bucket hash % B with the exact hash.
TEST(LiteMap, KeysLandInTheBucketOfTheirPolicysHash)
{
    // Inserts the key and reads the bucket from the returned iterator. B is taken once from an
    // empty map, so the other containers must start with the same count and receive too few keys
    // to grow.
    auto bucket_of = [](auto& m, const auto& key) { return m.insert(key, 0).first.bucket_index(); };
    YTL_HASH_LITE<int, int> i;
    const uint32_t B = i.bucket_count();
    // As an unsigned 32-bit value, -1 is 0xFFFFFFFF, and the remainder is taken from that.
    EXPECT_EQ(bucket_of(i, -1), 0xFFFFFFFFu % B);
    YTL_HASH_LITE<ELEMENT16, int> e;
    EXPECT_EQ(bucket_of(e, ELEMENT16(0xFFFF)), 0xFFFFu % B) << "16-bit enums are zero-extended";
    YTL_HASH_LITE<const int*, int> p;
    // The pointer is made from a number and only hashed, not followed. Shifted right by 3,
    // 0x12345678 becomes 0x02468ACF.
    EXPECT_EQ(bucket_of(p, reinterpret_cast<const int*>(uintptr_t(0x12345678))), (0x12345678u >> 3) % B);
    YTL_HASH_LITE<std::pair<int, int>, int> pr;
    EXPECT_EQ(bucket_of(pr, std::make_pair(0, 7)), 7u);
    EXPECT_EQ(bucket_of(pr, std::make_pair(1, 0)), 7u);
    EXPECT_EQ(pr.size(), 2u) << "equal hashes, different keys";

    struct TEXT {
        const char* text;
        uint32_t hash;
    };
    // Reference values computed independently; bytes are signed chars.
    const TEXT texts[] = {{"", 0x0}, {"a", 0x61}, {"ab", 0xcfb}, {"\xff", 0xffffffff},
                          {"net_42", 0xe21d1510}, {"\x80z", 0xc0000fda}};
    YTL_HASH_LITE<std::string, int> s;
    YTL_HASH_LITE<const char*, int, YTL_CSTR_OPS> cs;
    // The same text must reach the same bucket whether it is held as std::string or as a C string
    // with its own policy.
    for (const TEXT& t : texts) {
        EXPECT_EQ(bucket_of(s, std::string(t.text)), t.hash % B) << t.text;
        EXPECT_EQ(bucket_of(cs, t.text), t.hash % B) << t.text;
    }

    struct POINTS {
        std::vector<int> coords;
        uint32_t hash;
    };
    const POINTS points[] = {{{0, 0}, 0x3d8f098},
                             {{1, 2}, 0xf0486f3c},
                             {{-1, 5}, 0x4d7cab6},
                             {{3, 4, 5}, 0xb0872e22},
                             {{-7, 0, 2147483647}, 0x904f3c94}};
    YTL_HASH_SET_LITE<P2> s2;
    YTL_HASH_SET_LITE<P3> s3;
    for (const POINTS& pt : points) {
        // The number of coordinates decides whether the two- or the three-dimensional set is used.
        uint32_t b = pt.coords.size() == 2 ? s2.insert(P2(pt.coords[0], pt.coords[1])).first.bucket_index()
                                           : s3.insert(P3(pt.coords[0], pt.coords[1], pt.coords[2])).first.bucket_index();
        EXPECT_EQ(b, pt.hash % B) << pt.coords[0] << "," << pt.coords[1];
    }

    YTL_HASH_LITE<PORT, int, CDB_ATOM_LOGICAL_PORT_OPS> lp;
    EXPECT_EQ(bucket_of(lp, PORT{0, 0, 0}), 0xf3d3d2f1u % B);
    EXPECT_EQ(bucket_of(lp, PORT{1, 2, 3}), 0xf3d4d6f7u % B);
    EXPECT_EQ(bucket_of(lp, PORT{0xFFFFFFFF, 7, 0xFFFF}), 0xf3d3d7f6u % B);
    // Differs from the stored port {1, 2, 3} in the index alone, and must still count as another
    // key.
    EXPECT_FALSE(lp.exists(PORT{1, 2, 4}));
}

// ---------------------------------------------------------------- failures

struct ITERATOR_CASE {
    // Also becomes the last part of the generated test's name, so it must be unique and a valid
    // identifier part.
    const char* name;
    // Has to end with the increment that fails; returning normally makes the test fail.
    std::function<void()> grow_during_walk;
    const char* text;
    const char* file;
    // Compared exactly with the line in the error, so a change to what the iterator check reports
    // must be repeated in the table below.
    int line;
};

class LiteIteratorCheck : public ::testing::TestWithParam<ITERATOR_CASE> {};

TEST_P(LiteIteratorCheck, IncrementAfterGrowthIsAnInternalError)
{
    const ITERATOR_CASE& c = GetParam();
    try {
        c.grow_during_walk();
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.file, c.file);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.tag, FITTER_MODULE_TAG);
    }
}

// The condition has two halves: the iterator must belong to a container, and that container must
// still have the bucket count the iterator remembers.
const char* MAP_TEXT = "(m_hash != 0) && (m_bucket_cnt == m_hash->bucket_count())";
const char* SET_TEXT = "(m_set != 0) && (m_bucket_cnt == m_set->bucket_count())";

INSTANTIATE_TEST_SUITE_P(
    Iterators, LiteIteratorCheck,
    ::testing::Values(
        ITERATOR_CASE{"mutable",
                      [] {
                          YTL_HASH_LITE<int, int> m;
                          m[1];
                          auto it = m.begin();
                          // Adds keys just until the bucket count changes, which leaves the
                          // iterator with an outdated count.
                          for (int k = 2; m.bucket_count() == default_buckets(); ++k) m[k];
                          ++it;
                      },
                      MAP_TEXT, "h/ytl_hash_lite_sys", 177},
        ITERATOR_CASE{"const",
                      [] {
                          YTL_HASH_LITE<int, int> m;
                          m[1];
                          // The const iterator has its own increment and check, which is why
                          // another line is expected here than in the mutable case.
                          YTL_HASH_LITE<int, int>::const_iterator it = m.begin();
                          // Here the bucket count changes without a new key, so resizing alone is
                          // enough to invalidate an iterator.
                          m.resize_hash(0);
                          ++it;
                      },
                      MAP_TEXT, "h/ytl_hash_lite_sys", 278},
        ITERATOR_CASE{"set",
                      [] {
                          YTL_HASH_SET_LITE<int> s;
                          s.insert(1);
                          auto it = s.begin();
                          for (int k = 2; s.bucket_count() == default_buckets(); ++k) s.insert(k);
                          ++it;
                      },
                      SET_TEXT, "h/ytl_hash_set_lite_sys", 160},
        ITERATOR_CASE{"detached",
                      [] {
                          // A default-constructed iterator has no container and fails the first
                          // half of the condition.
                          YTL_HASH_LITE<int, int>::iterator it;
                          ++it;
                      },
                      MAP_TEXT, "h/ytl_hash_lite_sys", 177}),
    [](const ::testing::TestParamInfo<ITERATOR_CASE>& info) { return std::string(info.param.name); });

TEST(LiteMap, MovedFromMapIsEmptyAndUsableAgain)
{
    YTL_HASH_LITE<std::string, std::string> m;
    for (int k = 0; k < 100; ++k) m["k" + std::to_string(k)] = std::string(20, 'v');
    YTL_HASH_LITE<std::string, std::string> taken(std::move(m));
    EXPECT_EQ(taken.size(), 100u);
    EXPECT_EQ(m.size(), 0u);
    // The count is really 0 at this point, so the lookups and the erase below must answer without
    // taking a remainder by it.
    EXPECT_EQ(m.bucket_count(), 0u);
    EXPECT_FALSE(m.exists("k1"));
    EXPECT_EQ(m.find("k1"), m.end());
    EXPECT_EQ(m.erase("k1"), 0u);
    // Copying the moved-from map must work too, and the copy must accept insertions later on.
    YTL_HASH_LITE<std::string, std::string> copy_of_empty(m);
    EXPECT_EQ(copy_of_empty.size(), 0u);

    m["again"] = "yes";
    // The first insertion gives the map the default bucket count again, not the larger one it had
    // before the move.
    EXPECT_EQ(m.bucket_count(), default_buckets());
    EXPECT_EQ(m.at("again"), "yes");
    copy_of_empty.insert("x", "y");
    EXPECT_TRUE(copy_of_empty.exists("x"));

    YTL_HASH_LITE<std::string, std::string> target;
    target["old"] = "gone";
    target = std::move(taken);
    EXPECT_EQ(target.size(), 100u);
    EXPECT_FALSE(target.exists("old"));
    // After a move by assignment, clearing and resizing must also work on the emptied map before
    // it takes a new key.
    taken.clear(true, true);
    taken.resize_hash(0);
    taken["z"] = "1";
    EXPECT_EQ(taken.size(), 1u);
}

TEST(LiteSet, MovedFromSetIsEmptyAndUsableAgain)
{
    YTL_HASH_SET_LITE<unsigned> s;
    for (unsigned k = 0; k < 100; ++k) s.insert(k);
    YTL_HASH_SET_LITE<unsigned> taken(std::move(s));
    EXPECT_FALSE(s.exists(3));
    EXPECT_TRUE(s.insert(3).second);
    EXPECT_TRUE(s.exists(3));
    EXPECT_EQ(taken.size(), 100u);
    // The target already holds key 3 from the insertion above, and the move must replace that
    // content.
    s = std::move(taken);
    // Key 5 was among the hundred moved out, so a true result shows that taken had let go of it.
    // The size of s afterwards shows that the two sets share nothing.
    EXPECT_TRUE(taken.insert(5).second);
    EXPECT_EQ(s.size(), 100u);
}

// A full clear removes the pool, and create_node_pool brings one back before any key is inserted.
// Later insertions must use that pool instead of making another.
TEST(LiteMap, NodePoolCanBeGivenBackAfterAFullClear)
{
    YTL_HASH_LITE<int, int> m;
    m[1] = 1;
    m.clear(false, false);
    m.create_node_pool();
    const YTL_MEM_POOL* pool = m.node_pool();
    ASSERT_NE(pool, nullptr);
    m.create_node_pool();
    EXPECT_EQ(m.node_pool(), pool) << "an existing pool stays";
    m[2] = 2;
    EXPECT_EQ(m.node_pool(), pool);
    // Drops the nodes but keeps the buckets; the size of 1 afterwards shows that key 2 is gone and
    // that insertion still works.
    m.clear(true, false);
    m[3] = 3;
    EXPECT_EQ(m.size(), 1u);
}

} // namespace

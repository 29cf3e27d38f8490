#pragma once
// Light hash map of the template library: separately chained, with nodes
// carved from a private memory pool and recycled through a free list, so
// inserting and erasing cost no heap allocation per element. The bucket
// array and the pool appear at the first insertion; an empty map costs
// nothing but its fields.
//
// Layout facts that callers see: the bucket of a key is the policy's hash
// modulo the bucket count; a new node goes to the head of its chain;
// iteration walks the buckets upwards and each chain from its head; the
// table grows (to the host's next size) as soon as the count exceeds 4/5 of
// the bucket count, and growth invalidates every iterator, which the
// increment detects.
//
// Start reading at YTL_HASH_LITE_DETAIL::TABLE (shared with the set in
// ytl_hash_set_lite_sys.h), then YTL_HASH_LITE below it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ytl_growth.h"
#include "ytl_mem_pool_sys.h"
#include "ytl_ops_sys.h"

// A map node: the key, the value and the next node of the chain, in this
// order (the pair lays out key then value).
template <class Key, class Value>
struct YTL_HASH_LITE_NODE {
    using value_type = std::pair<const Key, Value>;

    alignas(value_type) unsigned char m_storage[sizeof(value_type)];
    YTL_HASH_LITE_NODE* m_next;

    value_type& element() { return *std::launder(reinterpret_cast<value_type*>(m_storage)); }
    const Key& key() { return element().first; }
    template <class... A>
    void construct(A&&... args)
    {
        ::new (static_cast<void*>(m_storage)) value_type(std::forward<A>(args)...);
    }
};

namespace YTL_HASH_LITE_DETAIL {

// Bucket count of a default-constructed container.
inline uint32_t default_bucket_count() { return ytl_hash_lite_get_next_prime(60); }

// Bucket count for an expected number of elements.
inline uint32_t sized_bucket_count(uint32_t expected)
{
    uint64_t n = expected < 24 ? 24 : expected;
    uint64_t want = (n * 5 + 3) / 4;
    return ytl_hash_lite_get_next_prime(want > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(want));
}

inline uint32_t load_limit_of(uint32_t bucket_count) { return static_cast<uint32_t>(uint64_t(bucket_count) * 4 / 5); }

// The chained table shared by the light map and set. NODE holds the element
// in m_storage and the chain link in m_next; FIRST_BLOCK is the size of the
// node pool's first block.
template <class NODE, class Key, class Ops, uint32_t FIRST_BLOCK>
class TABLE {
public:
    using node_type = NODE;
    using value_type = typename NODE::value_type;
    static_assert(alignof(NODE) <= 8, "pool memory is 8-byte aligned");

    TABLE() { set_bucket_count(default_bucket_count()); }
    explicit TABLE(uint32_t expected_count) { set_bucket_count(sized_bucket_count(expected_count)); }

    TABLE(const TABLE& other) : m_bucket_cnt(other.m_bucket_cnt), m_load_limit(other.m_load_limit)
    {
        copy_elements_of(other);
    }

    // Takes all six fields. The source is left with no bucket count and no
    // storage: it answers as empty, and its next insertion starts again
    // from the default bucket count (see activate).
    TABLE(TABLE&& other) noexcept
        : m_count(other.m_count),
          m_bucket_cnt(other.m_bucket_cnt),
          m_load_limit(other.m_load_limit),
          m_buckets(other.m_buckets),
          m_free_list(other.m_free_list),
          m_pool(other.m_pool)
    {
        other.become_moved_from();
    }

    TABLE& operator=(const TABLE& other)
    {
        if (this == &other) return *this;
        clear(false, false);
        if (other.m_count == 0) return *this;
        m_bucket_cnt = other.m_bucket_cnt;
        m_load_limit = other.m_load_limit;
        copy_elements_of(other);
        return *this;
    }

    TABLE& operator=(TABLE&& other) noexcept
    {
        if (this == &other) return *this;
        destroy_all();
        m_count = other.m_count;
        m_bucket_cnt = other.m_bucket_cnt;
        m_load_limit = other.m_load_limit;
        m_buckets = other.m_buckets;
        m_free_list = other.m_free_list;
        m_pool = other.m_pool;
        other.become_moved_from();
        return *this;
    }

    ~TABLE() { destroy_all(); }

    uint32_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    uint32_t bucket_count() const { return m_bucket_cnt; }
    uint32_t load_limit() const { return m_load_limit; }
    bool has_bucket_array() const { return m_buckets != nullptr; }
    const YTL_MEM_POOL* node_pool() const { return m_pool; }

    bool exists(const Key& key) const { return find_node(key) != nullptr; }

    // Removes the key's element; its node goes to the head of the free list.
    uint32_t erase(const Key& key)
    {
        if (m_count == 0) return 0;
        NODE** link = &m_buckets[bucket_of(key)];
        for (NODE* n = *link; n; link = &n->m_next, n = n->m_next) {
            if (Ops::equal(n->key(), key)) {
                *link = n->m_next;
                n->element().~value_type();
                n->m_next = m_free_list;
                m_free_list = n;
                --m_count;
                return 1;
            }
        }
        return 0;
    }

    // Empties the container. keep_nodes keeps the pool with every node on
    // the free list; keep_buckets keeps the bucket array and its count.
    // Afterwards the bucket array and the pool exist together or not at all.
    void clear(bool keep_buckets, bool keep_nodes)
    {
        if (m_pool) {
            for (uint32_t b = 0; m_buckets && b < m_bucket_cnt; ++b) {
                NODE* n = m_buckets[b];
                while (n) {
                    NODE* next = n->m_next;
                    n->element().~value_type();
                    if (keep_nodes) {
                        n->m_next = m_free_list;
                        m_free_list = n;
                    }
                    n = next;
                }
            }
            if (!keep_nodes) {
                m_free_list = nullptr;
                delete_node_pool();
            }
        }
        if (m_buckets) {
            if (keep_buckets) {
                for (uint32_t b = 0; b < m_bucket_cnt; ++b) m_buckets[b] = nullptr;
            } else {
                delete[] m_buckets;
                m_buckets = nullptr;
                set_bucket_count(default_bucket_count());
            }
        }
        if (m_buckets && !m_pool) create_node_pool();
        if (m_pool && !m_buckets) create_bucket_array();
        m_count = 0;
    }

    // Sets the bucket count: requested, or the host's next size when 0. A
    // lazy container only records it; an active one relinks every node at
    // the head of its new chain, walking the old buckets upwards.
    void resize_table(uint32_t requested)
    {
        uint32_t old = m_bucket_cnt;
        uint32_t n = requested ? requested : ytl_hash_lite_50_percent_increase_size(old);
        if (!m_buckets) {
            set_bucket_count(n);
            return;
        }
        NODE** fresh = new NODE*[n]();
        set_bucket_count(n);
        for (uint32_t b = 0; b < old; ++b) {
            NODE* node = m_buckets[b];
            while (node) {
                NODE* next = node->m_next;
                NODE*& head = fresh[Ops::hash(node->key()) % n];
                node->m_next = head;
                head = node;
                node = next;
            }
        }
        delete[] m_buckets;
        m_buckets = fresh;
    }

    // Gives the container a node pool when it has none (an existing pool
    // holds live nodes and stays).
    void create_node_pool()
    {
        if (!m_pool) m_pool = new YTL_MEM_POOL(FIRST_BLOCK, 4096, 4, 7);
    }

    // Iteration support shared by the iterators.
    NODE* first_node(uint32_t& bucket) const
    {
        if (m_count == 0) {
            bucket = m_bucket_cnt;
            return nullptr;
        }
        for (bucket = 0; bucket < m_bucket_cnt; ++bucket)
            if (m_buckets[bucket]) return m_buckets[bucket];
        return nullptr;
    }

    // The next node of the chain, else the head of the next non-empty
    // bucket, else none (bucket = bucket count). The end stays the end.
    void advance(NODE*& node, uint32_t& bucket) const
    {
        if (!node) return;
        if (node->m_next) {
            node = node->m_next;
            return;
        }
        for (++bucket; bucket < m_bucket_cnt; ++bucket) {
            if (m_buckets[bucket]) {
                node = m_buckets[bucket];
                return;
            }
        }
        node = nullptr;
    }

    NODE* find_node(const Key& key, uint32_t* bucket = nullptr) const
    {
        if (m_count == 0) return nullptr;
        return find_impl(key, bucket);
    }

    uint32_t bucket_of(const Key& key) const { return static_cast<uint32_t>(Ops::hash(key)) % m_bucket_cnt; }

protected:
    // Finds the key, or inserts a new element built from args. Returns the
    // node, its bucket (after any growth) and whether it is new.
    template <class... A>
    NODE* insert_unique(bool& inserted, uint32_t& bucket, const Key& key, A&&... args)
    {
        if (NODE* n = find_node(key, &bucket)) {
            inserted = false;
            return n;
        }
        if (!m_buckets) activate();
        bucket = bucket_of(key);
        NODE* n = create_node(m_buckets[bucket], std::forward<A>(args)...);
        inserted = true;
        if (m_count > m_load_limit) {
            resize_table(0);
            bucket = bucket_of(n->key());
        }
        return n;
    }

private:
    NODE* find_impl(const Key& key, uint32_t* bucket) const
    {
        uint32_t b = bucket_of(key);
        if (bucket) *bucket = b;
        for (NODE* n = m_buckets[b]; n; n = n->m_next)
            if (Ops::equal(n->key(), key)) return n;
        return nullptr;
    }

    // A recycled node or a new one from the pool, pushed onto the chain.
    template <class... A>
    NODE* create_node(NODE*& head, A&&... args)
    {
        NODE* n;
        if (m_free_list) {
            n = m_free_list;
            m_free_list = n->m_next;
        } else {
            n = ::new (m_pool->allocate(sizeof(NODE))) NODE;
        }
        try {
            n->construct(std::forward<A>(args)...);
        } catch (...) {
            n->m_next = m_free_list;
            m_free_list = n;
            throw;
        }
        n->m_next = head;
        head = n;
        ++m_count;
        return n;
    }

    // First insertion: the bucket array and the pool. A moved-from
    // container has no bucket count left; it starts again from the default.
    void activate()
    {
        if (m_bucket_cnt == 0) set_bucket_count(default_bucket_count());
        create_bucket_array();
        create_node_pool();
    }

    void create_bucket_array()
    {
        if (!m_buckets) m_buckets = new NODE*[m_bucket_cnt]();
    }

    void delete_node_pool()
    {
        delete m_pool;
        m_pool = nullptr;
    }

    void set_bucket_count(uint32_t n)
    {
        m_bucket_cnt = n;
        m_load_limit = load_limit_of(n);
    }

    // Copies other's elements, in its iteration order, each to the head of
    // its chain here; the bucket count is already other's.
    void copy_elements_of(const TABLE& other);

    void destroy_elements()
    {
        if (!m_buckets) return;
        for (uint32_t b = 0; b < m_bucket_cnt; ++b)
            for (NODE* n = m_buckets[b]; n; n = n->m_next) n->element().~value_type();
    }

    void destroy_all()
    {
        destroy_elements();
        delete_node_pool();
        delete[] m_buckets;
        m_buckets = nullptr;
        m_free_list = nullptr;
        m_count = 0;
    }

    void become_moved_from()
    {
        m_count = 0;
        m_bucket_cnt = 0;
        m_load_limit = 0;
        m_buckets = nullptr;
        m_free_list = nullptr;
        m_pool = nullptr;
    }

    uint32_t m_count = 0;
    uint32_t m_bucket_cnt = 0;
    uint32_t m_load_limit = 0;
    NODE** m_buckets = nullptr;
    NODE* m_free_list = nullptr;
    YTL_MEM_POOL* m_pool = nullptr;
};

template <class NODE, class Key, class Ops, uint32_t FIRST_BLOCK>
void TABLE<NODE, Key, Ops, FIRST_BLOCK>::copy_elements_of(const TABLE& other)
{
    if (other.m_count == 0) return;
    try {
        create_bucket_array();
        create_node_pool();
        uint32_t bucket;
        for (NODE* n = other.first_node(bucket); n; other.advance(n, bucket))
            create_node(m_buckets[bucket_of(n->key())], static_cast<const value_type&>(n->element()));
    } catch (...) {
        destroy_all();
        throw;
    }
}

} // namespace YTL_HASH_LITE_DETAIL

template <class Key, class Value, class Ops>
class YTL_HASH_LITE;

// Iterators hold the container, the node (null at the end), the node's
// bucket and the container's bucket count when the iterator was made.
template <class Key, class Value, class Ops>
class YTL_HASH_LITE_ITERATOR {
    using NODE = YTL_HASH_LITE_NODE<Key, Value>;
    using MAP = YTL_HASH_LITE<Key, Value, Ops>;

public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<const Key, Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = value_type*;
    using reference = value_type&;

    YTL_HASH_LITE_ITERATOR() = default;
    YTL_HASH_LITE_ITERATOR(const MAP* map, NODE* node, uint32_t bucket)
        : m_hash(map), m_node(node), m_bucket(bucket), m_bucket_cnt(map->bucket_count())
    {
    }

    reference operator*() const { return m_node->element(); }
    pointer operator->() const { return &m_node->element(); }

    YTL_HASH_LITE_ITERATOR& operator++()
    {
        if (!((m_hash != 0) && (m_bucket_cnt == m_hash->bucket_count())))
            MSG_INTERNAL_ERROR::report("(m_hash != 0) && (m_bucket_cnt == m_hash->bucket_count())",
                                       FITTER_MODULE_TAG, "h/ytl_hash_lite_sys", 177);
        m_hash->advance(m_node, m_bucket);
        return *this;
    }
    YTL_HASH_LITE_ITERATOR operator++(int)
    {
        YTL_HASH_LITE_ITERATOR old = *this;
        ++*this;
        return old;
    }

    uint32_t bucket_index() const { return m_bucket; }
    NODE* node() const { return m_node; }
    const MAP* container() const { return m_hash; }
    uint32_t recorded_bucket_count() const { return m_bucket_cnt; }

    friend bool operator==(const YTL_HASH_LITE_ITERATOR& a, const YTL_HASH_LITE_ITERATOR& b)
    {
        return a.m_node == b.m_node;
    }
    friend bool operator!=(const YTL_HASH_LITE_ITERATOR& a, const YTL_HASH_LITE_ITERATOR& b) { return !(a == b); }

private:
    const MAP* m_hash = nullptr;
    NODE* m_node = nullptr;
    uint32_t m_bucket = 0;
    uint32_t m_bucket_cnt = 0;
};

template <class Key, class Value, class Ops>
class YTL_HASH_LITE_CONST_ITERATOR {
    using NODE = YTL_HASH_LITE_NODE<Key, Value>;
    using MAP = YTL_HASH_LITE<Key, Value, Ops>;

public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<const Key, Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    YTL_HASH_LITE_CONST_ITERATOR() = default;
    YTL_HASH_LITE_CONST_ITERATOR(const MAP* map, NODE* node, uint32_t bucket)
        : m_hash(map), m_node(node), m_bucket(bucket), m_bucket_cnt(map->bucket_count())
    {
    }
    YTL_HASH_LITE_CONST_ITERATOR(const YTL_HASH_LITE_ITERATOR<Key, Value, Ops>& it)
        : m_hash(it.container()), m_node(it.node()), m_bucket(it.bucket_index()),
          m_bucket_cnt(it.recorded_bucket_count())
    {
    }

    reference operator*() const { return m_node->element(); }
    pointer operator->() const { return &m_node->element(); }

    YTL_HASH_LITE_CONST_ITERATOR& operator++()
    {
        if (!((m_hash != 0) && (m_bucket_cnt == m_hash->bucket_count())))
            MSG_INTERNAL_ERROR::report("(m_hash != 0) && (m_bucket_cnt == m_hash->bucket_count())",
                                       FITTER_MODULE_TAG, "h/ytl_hash_lite_sys", 278);
        m_hash->advance(m_node, m_bucket);
        return *this;
    }
    YTL_HASH_LITE_CONST_ITERATOR operator++(int)
    {
        YTL_HASH_LITE_CONST_ITERATOR old = *this;
        ++*this;
        return old;
    }

    uint32_t bucket_index() const { return m_bucket; }

    friend bool operator==(const YTL_HASH_LITE_CONST_ITERATOR& a, const YTL_HASH_LITE_CONST_ITERATOR& b)
    {
        return a.m_node == b.m_node;
    }
    friend bool operator!=(const YTL_HASH_LITE_CONST_ITERATOR& a, const YTL_HASH_LITE_CONST_ITERATOR& b)
    {
        return !(a == b);
    }

private:
    const MAP* m_hash = nullptr;
    NODE* m_node = nullptr;
    uint32_t m_bucket = 0;
    uint32_t m_bucket_cnt = 0;
};

template <class Key, class Value, class Ops = YTL_OPS<Key>>
class YTL_HASH_LITE
    : public YTL_HASH_LITE_DETAIL::TABLE<
          YTL_HASH_LITE_NODE<Key, Value>, Key, Ops,
          (10 * sizeof(YTL_HASH_LITE_NODE<Key, Value>) > 512 ? uint32_t(10 * sizeof(YTL_HASH_LITE_NODE<Key, Value>))
                                                             : 512u)> {
    using NODE = YTL_HASH_LITE_NODE<Key, Value>;
    using BASE = YTL_HASH_LITE_DETAIL::TABLE<
        NODE, Key, Ops, (10 * sizeof(NODE) > 512 ? uint32_t(10 * sizeof(NODE)) : 512u)>;

public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<const Key, Value>;
    using iterator = YTL_HASH_LITE_ITERATOR<Key, Value, Ops>;
    using const_iterator = YTL_HASH_LITE_CONST_ITERATOR<Key, Value, Ops>;

    // The host's prime after 60 buckets.
    YTL_HASH_LITE() = default;
    // Room for about expected_count elements before the first growth.
    explicit YTL_HASH_LITE(uint32_t expected_count) : BASE(expected_count) {}

    // Finds the key or inserts it with a value-initialised value.
    Value& operator[](const Key& key) { return subscript_impl(key); }
    Value& operator[](Key&& key) { return subscript_impl(std::move(key)); }

    // Inserts when the key is new; an existing key keeps its value.
    std::pair<iterator, bool> insert(const Key& key, const Value& value) { return insert_impl(key, value); }
    std::pair<iterator, bool> insert(const Key& key, Value&& value) { return insert_impl(key, std::move(value)); }

    iterator find(const Key& key)
    {
        uint32_t bucket = 0;
        NODE* n = this->find_node(key, &bucket);
        return n ? iterator(this, n, bucket) : end();
    }
    const_iterator find(const Key& key) const
    {
        uint32_t bucket = 0;
        NODE* n = this->find_node(key, &bucket);
        return n ? const_iterator(this, n, bucket) : end();
    }

    // The value of a present key; an absent key throws std::out_of_range.
    Value& at(const Key& key)
    {
        NODE* n = this->find_node(key);
        if (!n) throw std::out_of_range("YTL_HASH_LITE key-not-found");
        return n->element().second;
    }
    const Value& at(const Key& key) const { return const_cast<YTL_HASH_LITE*>(this)->at(key); }

    // Requested bucket count, or 0 for the usual growth.
    void resize_hash(uint32_t requested) { this->resize_table(requested); }

    iterator begin()
    {
        uint32_t bucket;
        NODE* n = this->first_node(bucket);
        return iterator(this, n, bucket);
    }
    iterator end() { return iterator(this, nullptr, this->bucket_count()); }
    const_iterator begin() const
    {
        uint32_t bucket;
        NODE* n = this->first_node(bucket);
        return const_iterator(this, n, bucket);
    }
    const_iterator end() const { return const_iterator(this, nullptr, this->bucket_count()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    // The key by reference or by value; a new value is value-initialised.
    template <class K>
    Value& subscript_impl(K&& key)
    {
        bool inserted;
        uint32_t bucket;
        const Key& k = key;
        return this->insert_unique(inserted, bucket, k, std::piecewise_construct,
                                   std::forward_as_tuple(std::forward<K>(key)), std::tuple<>())
            ->element()
            .second;
    }

    template <class V>
    std::pair<iterator, bool> insert_impl(const Key& key, V&& value)
    {
        bool inserted;
        uint32_t bucket;
        NODE* n = this->insert_unique(inserted, bucket, key, key, std::forward<V>(value));
        return {iterator(this, n, bucket), inserted};
    }
};

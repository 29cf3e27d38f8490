#pragma once
// Light hash set: the light map's table (ytl_hash_lite_sys.h) with nodes
// that hold only the key. Same buckets, growth, chain and iteration order.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ytl_hash_lite_sys.h"

// A set node: the key and the next node of the chain, in this order.
template <class Key>
struct YTL_HASH_SET_LITE_NODE {
    using value_type = Key;

    alignas(Key) unsigned char m_storage[sizeof(Key)];
    YTL_HASH_SET_LITE_NODE* m_next;

    Key& element() { return *std::launder(reinterpret_cast<Key*>(m_storage)); }
    const Key& key() { return element(); }
    template <class... A>
    void construct(A&&... args)
    {
        ::new (static_cast<void*>(m_storage)) Key(std::forward<A>(args)...);
    }
};

template <class Key, class Ops>
class YTL_HASH_SET_LITE;

template <class Key, class Ops>
class YTL_HASH_SET_LITE_CONST_ITERATOR {
    using NODE = YTL_HASH_SET_LITE_NODE<Key>;
    using SET = YTL_HASH_SET_LITE<Key, Ops>;

public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Key;
    using difference_type = std::ptrdiff_t;
    using pointer = const Key*;
    using reference = const Key&;

    YTL_HASH_SET_LITE_CONST_ITERATOR() = default;
    YTL_HASH_SET_LITE_CONST_ITERATOR(const SET* set, NODE* node, uint32_t bucket)
        : m_set(set), m_node(node), m_bucket(bucket), m_bucket_cnt(set->bucket_count())
    {
    }

    reference operator*() const { return m_node->element(); }
    pointer operator->() const { return &m_node->element(); }

    YTL_HASH_SET_LITE_CONST_ITERATOR& operator++()
    {
        if (!((m_set != 0) && (m_bucket_cnt == m_set->bucket_count())))
            MSG_INTERNAL_ERROR::report("(m_set != 0) && (m_bucket_cnt == m_set->bucket_count())", FITTER_MODULE_TAG,
                                       "h/ytl_hash_set_lite_sys", 160);
        m_set->advance(m_node, m_bucket);
        return *this;
    }
    YTL_HASH_SET_LITE_CONST_ITERATOR operator++(int)
    {
        YTL_HASH_SET_LITE_CONST_ITERATOR old = *this;
        ++*this;
        return old;
    }

    uint32_t bucket_index() const { return m_bucket; }

    friend bool operator==(const YTL_HASH_SET_LITE_CONST_ITERATOR& a, const YTL_HASH_SET_LITE_CONST_ITERATOR& b)
    {
        return a.m_node == b.m_node;
    }
    friend bool operator!=(const YTL_HASH_SET_LITE_CONST_ITERATOR& a, const YTL_HASH_SET_LITE_CONST_ITERATOR& b)
    {
        return !(a == b);
    }

private:
    const SET* m_set = nullptr;
    NODE* m_node = nullptr;
    uint32_t m_bucket = 0;
    uint32_t m_bucket_cnt = 0;
};

template <class Key, class Ops = YTL_OPS<Key>>
class YTL_HASH_SET_LITE : public YTL_HASH_LITE_DETAIL::TABLE<YTL_HASH_SET_LITE_NODE<Key>, Key, Ops, 256u> {
    using NODE = YTL_HASH_SET_LITE_NODE<Key>;
    using BASE = YTL_HASH_LITE_DETAIL::TABLE<NODE, Key, Ops, 256u>;

public:
    using key_type = Key;
    using value_type = Key;
    using const_iterator = YTL_HASH_SET_LITE_CONST_ITERATOR<Key, Ops>;
    using iterator = const_iterator;

    // The host's prime after 60 buckets.
    YTL_HASH_SET_LITE() = default;
    // Room for about expected_count keys before the first growth.
    explicit YTL_HASH_SET_LITE(uint32_t expected_count) : BASE(expected_count) {}

    // Inserts a new key; a present key stays as it is.
    std::pair<const_iterator, bool> insert(const Key& key) { return insert_impl(key); }

    const_iterator find(const Key& key) const
    {
        uint32_t bucket = 0;
        NODE* n = this->find_node(key, &bucket);
        return n ? const_iterator(this, n, bucket) : end();
    }

    // Requested bucket count, or 0 for the usual growth.
    void resize_set(uint32_t requested) { this->resize_table(requested); }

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
    std::pair<const_iterator, bool> insert_impl(const Key& key)
    {
        bool inserted;
        uint32_t bucket;
        NODE* n = this->insert_unique(inserted, bucket, key, key);
        return {const_iterator(this, n, bucket), inserted};
    }
};

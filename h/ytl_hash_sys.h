#pragma once
// The older chained hash map and set of the template library: every node
// is its own heap allocation, chains are doubly linked, the bucket array
// starts at 61 buckets and a collision counter counts insertions into
// non-empty buckets since the last growth. The tables are small and mostly
// static (option names of the Tcl layers), so there is no erase.
//
// C-string keys (YTL_CSTR_OPS) are stored as the caller's pointer: the text
// is not copied and must outlive the container.
//
// Growth: after an insertion that brings the count to n, the table grows
// when (n / 4) × 5 exceeds the bucket count, to the host's next size for
// that number. Iteration is bucket order, each chain from its head (the most
// recent insertion first).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ytl_growth.h"
#include "ytl_ops_sys.h"

namespace YTL_HASH_DETAIL {

template <class Key, class Value>
struct MAP_KEY_OF {
    static const Key& get(const std::pair<const Key, Value>& element) { return element.first; }
};
template <class Key>
struct SET_KEY_OF {
    static const Key& get(const Key& element) { return element; }
};

// The shared core. A node holds the element (the key, or the key and its
// value), then the next and the previous node of its chain.
template <class Key, class Element, class KeyOf, class Ops>
class CHAINS {
public:
    static constexpr uint32_t DEFAULT_BUCKET_COUNT = 61;

    struct NODE {
        template <class... Args>
        explicit NODE(NODE* next_node, Args&&... args)
            : element(std::forward<Args>(args)...), next(next_node), prev(nullptr)
        {
        }
        Element element;
        NODE* next;
        NODE* prev;
    };

    // An iterator holds the container, the bucket index, the bucket count at
    // its making and the node (null at the end, or after a failed lookup,
    // which still carries the key's bucket).
    template <bool IS_CONST>
    class ITERATOR {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<IS_CONST, const Element&, Element&>;
        using pointer = std::conditional_t<IS_CONST, const Element*, Element*>;

        ITERATOR() = default;
        ITERATOR(const CHAINS* table, uint32_t bucket, uint32_t bucket_cnt, NODE* node)
            : m_hash(table), m_bucket(bucket), m_bucket_cnt(bucket_cnt), m_node(node)
        {
        }
        template <bool OTHER, class = std::enable_if_t<IS_CONST && !OTHER>>
        ITERATOR(const ITERATOR<OTHER>& other)
            : m_hash(other.m_hash), m_bucket(other.m_bucket), m_bucket_cnt(other.m_bucket_cnt), m_node(other.m_node)
        {
        }

        reference operator*() const
        {
            INTERNAL_CHECK(m_node != 0, "m_node != 0", FITTER_MODULE_TAG);
            return m_node->element;
        }
        pointer operator->() const { return &**this; }

        // A growth since the iterator was made moved every node to another
        // chain: stepping on would skip or repeat elements.
        ITERATOR& operator++()
        {
            INTERNAL_CHECK((m_hash != 0) && (m_bucket_cnt == m_hash->bucket_count()) && (m_node != 0),
                           "(m_hash != 0) && (m_bucket_cnt == m_hash->bucket_count()) && (m_node != 0)", FITTER_MODULE_TAG);
            if (m_node->next) {
                m_node = m_node->next;
            } else {
                m_node = nullptr;
                m_bucket = m_hash->first_used_bucket(m_bucket + 1);
                if (m_bucket < m_bucket_cnt) m_node = m_hash->m_buckets[m_bucket];
            }
            return *this;
        }
        ITERATOR operator++(int)
        {
            ITERATOR before = *this;
            ++*this;
            return before;
        }

        template <bool OTHER>
        bool operator==(const ITERATOR<OTHER>& other) const
        {
            return m_node == other.m_node;
        }
        template <bool OTHER>
        bool operator!=(const ITERATOR<OTHER>& other) const
        {
            return m_node != other.m_node;
        }

        bool found() const { return m_node != nullptr; }
        uint32_t bucket_index() const { return m_bucket; }
        uint32_t bucket_count() const { return m_bucket_cnt; }

    private:
        template <bool>
        friend class ITERATOR;
        const CHAINS* m_hash = nullptr;
        uint32_t m_bucket = 0;
        uint32_t m_bucket_cnt = 0;
        NODE* m_node = nullptr;
    };

    CHAINS() : m_buckets(new NODE*[DEFAULT_BUCKET_COUNT]()) {}
    ~CHAINS() { release(); }

    // A copy keeps the bucket count, the chain order and the collision count.
    CHAINS(const CHAINS& other)
        : m_bucket_cnt(other.m_bucket_cnt), m_count(0), m_buckets(nullptr), m_collisions(other.m_collisions)
    {
        if (!other.m_buckets) return;
        m_buckets = new NODE*[m_bucket_cnt]();
        try {
            for (uint32_t b = 0; b < m_bucket_cnt; ++b) {
                NODE* tail = nullptr;
                for (NODE* n = other.m_buckets[b]; n; n = n->next) {
                    NODE* copy = new NODE(nullptr, n->element);
                    copy->prev = tail;
                    (tail ? tail->next : m_buckets[b]) = copy;
                    tail = copy;
                    ++m_count;
                }
            }
        } catch (...) {
            release();
            throw;
        }
    }

    // A moved-from container is empty and usable: its bucket array comes
    // back at the next insertion.
    CHAINS(CHAINS&& other) noexcept
        : m_bucket_cnt(other.m_bucket_cnt), m_count(other.m_count), m_buckets(other.m_buckets),
          m_collisions(other.m_collisions)
    {
        other.m_bucket_cnt = DEFAULT_BUCKET_COUNT;
        other.m_count = 0;
        other.m_buckets = nullptr;
        other.m_collisions = 0;
    }

    CHAINS& operator=(const CHAINS& other)
    {
        if (this != &other) {
            CHAINS copy(other);
            swap(copy);
        }
        return *this;
    }

    CHAINS& operator=(CHAINS&& other) noexcept
    {
        if (this != &other) {
            CHAINS taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    void swap(CHAINS& other) noexcept
    {
        std::swap(m_bucket_cnt, other.m_bucket_cnt);
        std::swap(m_count, other.m_count);
        std::swap(m_buckets, other.m_buckets);
        std::swap(m_collisions, other.m_collisions);
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    uint32_t bucket_count() const { return m_bucket_cnt; }
    uint32_t collision_count() const { return m_collisions; }

    bool exists(const Key& key) const { return find_node(key, bucket_of(key)) != nullptr; }

    // Grows the bucket array when n elements call for it; resize(0) never
    // changes the container.
    void resize(uint32_t n)
    {
        uint32_t grown = (n / 4) * 5;
        if (grown <= m_bucket_cnt) return;
        uint32_t new_cnt = ytl_hash_50_percent_increase_size(grown);
        INTERNAL_CHECK(new_cnt > 0, "new_cnt > 0", FITTER_MODULE_TAG);
        NODE** buckets = new NODE*[new_cnt]();
        for (uint32_t b = 0; m_buckets && b < m_bucket_cnt; ++b) {
            NODE* node = m_buckets[b];
            while (node) {
                NODE* next = node->next;
                NODE*& head = buckets[Ops::hash(KeyOf::get(node->element)) % new_cnt];
                node->prev = nullptr;
                node->next = head;
                if (head) head->prev = node;
                head = node;
                node = next;
            }
        }
        delete[] m_buckets;
        m_buckets = buckets;
        m_bucket_cnt = new_cnt;
        m_collisions = 0;  // the count restarts with every growth
    }

protected:
    uint32_t bucket_of(const Key& key) const { return Ops::hash(key) % m_bucket_cnt; }

    NODE* find_node(const Key& key, uint32_t bucket) const
    {
        if (!m_buckets) return nullptr;
        for (NODE* n = m_buckets[bucket]; n; n = n->next)
            if (Ops::equal(KeyOf::get(n->element), key)) return n;
        return nullptr;
    }

    // The key's node, or a new one at the head of its chain (then the
    // growth check with the new count). `args` construct the element.
    template <class... Args>
    std::pair<NODE*, bool> insert_node(const Key& key, Args&&... args)
    {
        uint32_t bucket = bucket_of(key);
        if (NODE* n = find_node(key, bucket)) return {n, false};
        if (!m_buckets) m_buckets = new NODE*[m_bucket_cnt]();
        NODE*& head = m_buckets[bucket];
        NODE* n = new NODE(head, std::forward<Args>(args)...);
        if (head) {
            ++m_collisions;
            head->prev = n;
        }
        head = n;
        ++m_count;
        resize(m_count);
        return {n, true};
    }

    uint32_t first_used_bucket(uint32_t from) const
    {
        if (!m_buckets) return m_bucket_cnt;
        while (from < m_bucket_cnt && !m_buckets[from]) ++from;
        return from;
    }

    NODE* bucket_head(uint32_t bucket) const { return bucket < m_bucket_cnt && m_buckets ? m_buckets[bucket] : nullptr; }

private:
    void release()
    {
        if (!m_buckets) return;
        for (uint32_t b = 0; b < m_bucket_cnt; ++b) {
            NODE* n = m_buckets[b];
            while (n) {
                NODE* next = n->next;
                delete n;
                n = next;
            }
            m_buckets[b] = nullptr;
        }
        delete[] m_buckets;
        m_buckets = nullptr;
        m_count = 0;
    }

    uint32_t m_bucket_cnt = DEFAULT_BUCKET_COUNT;
    uint32_t m_count = 0;
    NODE** m_buckets = nullptr;
    uint32_t m_collisions = 0;
};

} // namespace YTL_HASH_DETAIL

// Chained map; an absent key enters with a value-initialised value (0).
template <class Key, class Value, class Ops = YTL_OPS<Key, void>>
class YTL_HASH : public YTL_HASH_DETAIL::CHAINS<Key, std::pair<const Key, Value>,
                                                YTL_HASH_DETAIL::MAP_KEY_OF<Key, Value>, Ops> {
    using BASE =
        YTL_HASH_DETAIL::CHAINS<Key, std::pair<const Key, Value>, YTL_HASH_DETAIL::MAP_KEY_OF<Key, Value>, Ops>;

public:
    using iterator = typename BASE::template ITERATOR<false>;
    using const_iterator = typename BASE::template ITERATOR<true>;
    using key_type = Key;
    using mapped_type = Value;
    using value_type = std::pair<const Key, Value>;

    Value& operator[](const Key& key)
    {
        return this->insert_node(key, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple())
            .first->element.second;
    }

    iterator find(const Key& key) { return found_at<iterator>(key); }
    const_iterator find(const Key& key) const { return found_at<const_iterator>(key); }

    iterator begin() { return first<iterator>(); }
    iterator end() { return iterator(this, this->bucket_count(), this->bucket_count(), nullptr); }
    const_iterator begin() const { return first<const_iterator>(); }
    const_iterator end() const { return const_iterator(this, this->bucket_count(), this->bucket_count(), nullptr); }

private:
    template <class IT>
    IT found_at(const Key& key) const
    {
        uint32_t bucket = this->bucket_of(key);
        return IT(this, bucket, this->bucket_count(), this->find_node(key, bucket));
    }
    template <class IT>
    IT first() const
    {
        uint32_t bucket = this->first_used_bucket(0);
        return IT(this, bucket, this->bucket_count(), this->bucket_head(bucket));
    }
};

// Chained set; its iterators are read-only.
template <class Key, class Ops = YTL_OPS<Key, void>>
class YTL_HASH_SET : public YTL_HASH_DETAIL::CHAINS<Key, Key, YTL_HASH_DETAIL::SET_KEY_OF<Key>, Ops> {
    using BASE = YTL_HASH_DETAIL::CHAINS<Key, Key, YTL_HASH_DETAIL::SET_KEY_OF<Key>, Ops>;

public:
    using iterator = typename BASE::template ITERATOR<true>;
    using const_iterator = iterator;
    using key_type = Key;
    using value_type = Key;

    // The iterator carries the key's bucket in the table as it is after the
    // insertion (which may have grown it).
    std::pair<iterator, bool> insert(const Key& key)
    {
        auto where = this->insert_node(key, key);
        uint32_t bucket = this->bucket_of(key);
        return {iterator(this, bucket, this->bucket_count(), where.first), where.second};
    }

    const_iterator find(const Key& key) const
    {
        uint32_t bucket = this->bucket_of(key);
        return const_iterator(this, bucket, this->bucket_count(), this->find_node(key, bucket));
    }

    const_iterator begin() const
    {
        uint32_t bucket = this->first_used_bucket(0);
        return const_iterator(this, bucket, this->bucket_count(), this->bucket_head(bucket));
    }
    const_iterator end() const { return const_iterator(this, this->bucket_count(), this->bucket_count(), nullptr); }
};

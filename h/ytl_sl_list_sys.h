#pragma once
// Single-linked list of the template library with its own node pool: a
// FIFO with O(1) push at both ends and pop at the head. Nodes come from
// blocks the list owns and go back to a free list when popped, so a list
// that is cleared with its pool kept refills without allocating.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>
#include "module_tag.h"
#include "msg_internal_error.h"

template <class T>
class YTL_SL_LIST {
    struct NODE {
        alignas(T) unsigned char storage[sizeof(T)];
        NODE* next;
        T& value() { return *std::launder(reinterpret_cast<T*>(storage)); }
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(NODE* n) : m_node(n) {}
        reference operator*() const { return m_node->value(); }
        pointer operator->() const { return &m_node->value(); }
        const_iterator& operator++()
        {
            m_node = m_node->next;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            m_node = m_node->next;
            return old;
        }
        bool operator==(const const_iterator& o) const { return m_node == o.m_node; }
        bool operator!=(const const_iterator& o) const { return m_node != o.m_node; }

    private:
        NODE* m_node = nullptr;
    };

    YTL_SL_LIST() = default;
    YTL_SL_LIST(const YTL_SL_LIST& other)
    {
        for (const T& v : other) push_back(v);
    }
    YTL_SL_LIST& operator=(const YTL_SL_LIST& other)
    {
        if (this == &other) return *this;
        clear(true);
        for (const T& v : other) push_back(v);
        return *this;
    }
    YTL_SL_LIST(YTL_SL_LIST&& other) noexcept { swap(other); }
    YTL_SL_LIST& operator=(YTL_SL_LIST&& other) noexcept
    {
        if (this != &other) {
            clear(false);
            swap(other);
        }
        return *this;
    }
    ~YTL_SL_LIST() { clear(false); }

    void swap(YTL_SL_LIST& o) noexcept
    {
        std::swap(m_head, o.m_head);
        std::swap(m_tail, o.m_tail);
        std::swap(m_free, o.m_free);
        std::swap(m_size, o.m_size);
        std::swap(m_blocks, o.m_blocks);
        std::swap(m_pool_nodes, o.m_pool_nodes);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_head == nullptr; }
    // Nodes the pool holds, in use or free.
    std::size_t pool_size() const { return m_pool_nodes; }

    const T& front() const
    {
        if (!m_head) INTERNAL_FAIL("!empty()", FITTER_MODULE_TAG);
        return m_head->value();
    }
    T& front()
    {
        if (!m_head) INTERNAL_FAIL("!empty()", FITTER_MODULE_TAG);
        return m_head->value();
    }
    const T& back() const
    {
        if (!m_tail) INTERNAL_FAIL("!empty()", FITTER_MODULE_TAG);
        return m_tail->value();
    }

    void push_back(const T& v)
    {
        NODE* n = take_node(v);
        if (m_tail)
            m_tail->next = n;
        else
            m_head = n;
        m_tail = n;
        ++m_size;
    }
    void push_front(const T& v)
    {
        NODE* n = take_node(v);
        n->next = m_head;
        m_head = n;
        if (!m_tail) m_tail = n;
        ++m_size;
    }
    void pop_front()
    {
        if (!m_head) INTERNAL_FAIL("!empty()", FITTER_MODULE_TAG);
        NODE* n = m_head;
        m_head = n->next;
        if (!m_head) m_tail = nullptr;
        give_back(n);
        --m_size;
    }

    // Empties the list. keep_pool puts every node on the free list, else
    // the pool's blocks are released.
    void clear(bool keep_pool)
    {
        while (m_head) {
            NODE* n = m_head;
            m_head = n->next;
            give_back(n);
        }
        m_tail = nullptr;
        m_size = 0;
        if (!keep_pool) {
            m_free = nullptr;
            m_blocks.clear();
            m_pool_nodes = 0;
        }
    }

    const_iterator begin() const { return const_iterator(m_head); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    static constexpr std::size_t BLOCK_NODES = 32;

    NODE* take_node(const T& v)
    {
        if (!m_free) {
            std::unique_ptr<NODE[]> block(new NODE[BLOCK_NODES]);
            for (std::size_t i = 0; i < BLOCK_NODES; ++i) {
                block[i].next = m_free;
                m_free = &block[i];
            }
            m_blocks.push_back(std::move(block));
            m_pool_nodes += BLOCK_NODES;
        }
        NODE* n = m_free;
        ::new (static_cast<void*>(n->storage)) T(v);
        m_free = n->next;
        n->next = nullptr;
        return n;
    }
    void give_back(NODE* n)
    {
        n->value().~T();
        n->next = m_free;
        m_free = n;
    }

    NODE* m_head = nullptr;
    NODE* m_tail = nullptr;
    NODE* m_free = nullptr;
    std::size_t m_size = 0;
    std::vector<std::unique_ptr<NODE[]>> m_blocks;
    std::size_t m_pool_nodes = 0;
};

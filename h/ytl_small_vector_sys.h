#pragma once
// Vectors that keep a few elements inside the object and move to the heap
// beyond that, so the common short lists (one id per terminal, one or two
// timing corners) cost no allocation.
//
// Both use bit 0 of their first byte as the mode: set means inline, and the
// first byte then holds (size × 2) + 1 with the elements stored after it at
// their natural alignment. Clear means heap mode; heap pointers are at least
// 2-aligned, so their low bit reads 0 on the little-endian targets we build
// for.
//
// YTL_SMALL_VECTOR (three words): inline, or begin/end/capacity pointers.
// YTL_TINY_VECTOR (one word): at most one element inline, or a pointer to a
// block holding size, capacity and the elements; a null block is empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the vectors' mode bit lives in the pointer's low byte");

namespace YTL_VECTOR_DETAIL {

// Offset of the first inline element in an object whose byte 0 is the tag.
template <class T>
constexpr std::size_t inline_offset()
{
    return alignof(T) > 1 ? alignof(T) : 1;
}

// Elements that fit inline behind the tag in `bytes` bytes; 0 for types
// whose alignment the object cannot give.
template <class T>
constexpr std::size_t inline_capacity(std::size_t bytes)
{
    return alignof(T) > alignof(void*) || inline_offset<T>() >= bytes ? 0
                                                                      : (bytes - inline_offset<T>()) / sizeof(T);
}

template <class T>
void destroy_range(T* first, T* last)
{
    if (!std::is_trivially_destructible<T>::value)
        for (; first != last; ++first) first->~T();
}

} // namespace YTL_VECTOR_DETAIL

template <class T>
class YTL_SMALL_VECTOR {
    static constexpr std::size_t WORDS = 3;
    static constexpr std::size_t BYTES = WORDS * sizeof(void*);

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    // Elements kept inside the object: 2 for 8-byte, 5 for 4-byte elements.
    static constexpr std::size_t INLINE_CAPACITY =
        std::min<std::size_t>(YTL_VECTOR_DETAIL::inline_capacity<T>(BYTES), 127);

    YTL_SMALL_VECTOR() : m_raw() { set_inline_size(0); }

    YTL_SMALL_VECTOR(const YTL_SMALL_VECTOR& other) : YTL_SMALL_VECTOR()
    {
        std::size_t n = other.size();
        if (n > INLINE_CAPACITY) {
            T* p = allocate(n);
            try {
                std::uninitialized_copy(other.begin(), other.end(), p);
            } catch (...) {
                ::operator delete(p);
                throw;
            }
            set_heap(p, p + n, p + n);
        } else {
            std::uninitialized_copy(other.begin(), other.end(), inline_data());
            set_inline_size(n);
        }
    }

    YTL_SMALL_VECTOR(YTL_SMALL_VECTOR&& other) noexcept(std::is_nothrow_move_constructible<T>::value)
        : YTL_SMALL_VECTOR()
    {
        take(other);
    }

    YTL_SMALL_VECTOR& operator=(const YTL_SMALL_VECTOR& other)
    {
        if (this != &other) {
            YTL_SMALL_VECTOR copy(other);
            release();
            take(copy);
        }
        return *this;
    }

    YTL_SMALL_VECTOR& operator=(YTL_SMALL_VECTOR&& other) noexcept(std::is_nothrow_move_constructible<T>::value)
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    ~YTL_SMALL_VECTOR() { release(); }

    bool is_inline() const { return (m_raw[0] & 1u) != 0; }
    std::size_t size() const { return is_inline() ? m_raw[0] >> 1 : static_cast<std::size_t>(heap_end() - heap_begin()); }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const
    {
        return is_inline() ? INLINE_CAPACITY : static_cast<std::size_t>(heap_cap() - heap_begin());
    }

    T* data() { return is_inline() ? inline_data() : heap_begin(); }
    const T* data() const { return const_cast<YTL_SMALL_VECTOR*>(this)->data(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[size() - 1]; }

    // Shrinks to n, or appends copies of value up to n. Growth beyond the
    // capacity takes a heap array of exactly n elements.
    void resize(uint64_t n, const T& value = T())
    {
        std::size_t s = size();
        if (n <= s) {
            truncate(static_cast<std::size_t>(n));
            return;
        }
        if (n > max_size()) throw std::bad_alloc();
        std::size_t count = static_cast<std::size_t>(n);
        if (count > capacity()) {
            // value may live in this vector: copy the new elements before the old array goes.
            T* p = allocate(count);
            std::size_t built = 0;
            try {
                std::uninitialized_fill(p + s, p + count, value);
                built = count - s;
                relocate(data(), s, p);
            } catch (...) {
                YTL_VECTOR_DETAIL::destroy_range(p + s, p + s + built);
                ::operator delete(p);
                throw;
            }
            free_heap();
            set_heap(p, p + count, p + count);
            return;
        }
        std::uninitialized_fill(data() + s, data() + count, value);
        set_size(count);
    }

    // Room for n elements, exactly, when the capacity is smaller.
    void reserve(std::size_t n)
    {
        if (n <= capacity()) return;
        if (n > max_size()) throw std::bad_alloc();
        std::size_t s = size();
        T* p = allocate(n);
        try {
            relocate(data(), s, p);
        } catch (...) {
            ::operator delete(p);
            throw;
        }
        free_heap();
        set_heap(p, p + s, p + n);
    }

    void push_back(const T& value)
    {
        std::size_t s = size();
        if (s == capacity()) {
            T copy(value);  // value may live in this vector
            reserve(grown_capacity(s + 1));
            ::new (static_cast<void*>(data() + s)) T(std::move(copy));
        } else {
            ::new (static_cast<void*>(data() + s)) T(value);
        }
        set_size(s + 1);
    }

    // Appends the elements of [first, last) in order; a forward range is
    // counted first so the storage grows once, to exactly the new size.
    template <class IT>
    void append_from_range(IT first, IT last)
    {
        using CATEGORY = typename std::iterator_traits<IT>::iterator_category;
        if (std::is_base_of<std::forward_iterator_tag, CATEGORY>::value) {
            auto n = std::distance(first, last);
            if (n > 0) reserve(size() + static_cast<std::size_t>(n));
        }
        for (; first != last; ++first) push_back(*first);
    }

    void clear() { truncate(0); }

    static std::size_t max_size() { return std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T); }

private:
    static T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }

    static std::size_t grown_capacity(std::size_t needed)
    {
        std::size_t doubled = needed * 2;
        return doubled < needed || doubled > max_size() ? needed : std::max<std::size_t>(doubled, 4);
    }

    // Moves s elements from `from` into raw storage `to` and destroys the originals.
    static void relocate(T* from, std::size_t s, T* to)
    {
        std::uninitialized_copy(std::make_move_iterator(from), std::make_move_iterator(from + s), to);
        YTL_VECTOR_DETAIL::destroy_range(from, from + s);
    }

    void truncate(std::size_t n)
    {
        YTL_VECTOR_DETAIL::destroy_range(data() + n, data() + size());
        set_size(n);
    }

    void free_heap()
    {
        if (!is_inline()) ::operator delete(heap_begin());
        set_inline_size(0);
    }

    void release()
    {
        truncate(0);
        free_heap();
    }

    // Takes other's elements (moving inline ones) and leaves it empty inline.
    void take(YTL_SMALL_VECTOR& other)
    {
        if (other.is_inline()) {
            std::size_t n = other.size();
            relocate(other.inline_data(), n, inline_data());
            set_inline_size(n);
            other.set_inline_size(0);
        } else {
            std::memcpy(m_raw, other.m_raw, BYTES);
            other.set_inline_size(0);
        }
    }

    void set_size(std::size_t n)
    {
        if (is_inline())
            set_inline_size(n);
        else
            set_word(1, heap_begin() + n);
    }
    void set_inline_size(std::size_t n) { m_raw[0] = static_cast<unsigned char>(n * 2 + 1); }
    void set_heap(T* b, T* e, T* c)
    {
        set_word(0, b);
        set_word(1, e);
        set_word(2, c);
    }

    T* word(std::size_t i) const
    {
        T* p;
        std::memcpy(&p, m_raw + i * sizeof(void*), sizeof p);
        return p;
    }
    void set_word(std::size_t i, T* p) { std::memcpy(m_raw + i * sizeof(void*), &p, sizeof p); }
    T* heap_begin() const { return word(0); }
    T* heap_end() const { return word(1); }
    T* heap_cap() const { return word(2); }
    T* inline_data() { return std::launder(reinterpret_cast<T*>(m_raw + YTL_VECTOR_DETAIL::inline_offset<T>())); }

    alignas(void*) unsigned char m_raw[BYTES];
};

template <class T>
class YTL_TINY_VECTOR {
    struct HEAP_BLOCK {
        uint64_t size;
        uint64_t capacity;
    };
    static_assert(alignof(T) <= alignof(std::max_align_t), "elements follow a 16-byte block header");

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    // At most one element inline (an int or a symbol).
    static constexpr std::size_t INLINE_CAPACITY =
        std::min<std::size_t>(YTL_VECTOR_DETAIL::inline_capacity<T>(sizeof(void*)), 1);

    YTL_TINY_VECTOR() : m_raw() { set_inline_size(0); }

    YTL_TINY_VECTOR(const YTL_TINY_VECTOR& other) : YTL_TINY_VECTOR()
    {
        std::size_t n = other.size();
        if (n > INLINE_CAPACITY) {
            HEAP_BLOCK* b = allocate(n);
            try {
                std::uninitialized_copy(other.begin(), other.end(), elements(b));
            } catch (...) {
                ::operator delete(b);
                throw;
            }
            b->size = n;
            set_block(b);
        } else {
            std::uninitialized_copy(other.begin(), other.end(), inline_data());
            set_inline_size(n);
        }
    }

    YTL_TINY_VECTOR(YTL_TINY_VECTOR&& other) noexcept(std::is_nothrow_move_constructible<T>::value)
        : YTL_TINY_VECTOR()
    {
        take(other);
    }

    YTL_TINY_VECTOR& operator=(const YTL_TINY_VECTOR& other)
    {
        if (this != &other) {
            YTL_TINY_VECTOR copy(other);
            release();
            take(copy);
        }
        return *this;
    }

    YTL_TINY_VECTOR& operator=(YTL_TINY_VECTOR&& other) noexcept(std::is_nothrow_move_constructible<T>::value)
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }

    ~YTL_TINY_VECTOR() { release(); }

    bool is_inline() const { return (m_raw[0] & 1u) != 0; }
    std::size_t size() const
    {
        if (is_inline()) return m_raw[0] >> 1;
        HEAP_BLOCK* b = block();
        return b ? static_cast<std::size_t>(b->size) : 0;
    }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const
    {
        if (is_inline()) return INLINE_CAPACITY;
        HEAP_BLOCK* b = block();
        return b ? static_cast<std::size_t>(b->capacity) : 0;
    }

    T* data()
    {
        if (is_inline()) return inline_data();
        HEAP_BLOCK* b = block();
        return b ? elements(b) : nullptr;
    }
    const T* data() const { return const_cast<YTL_TINY_VECTOR*>(this)->data(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[size() - 1]; }

    // Copies [first, last) in front of position; returns the first inserted
    // element. Growth takes a block of exactly the new size. The range may
    // lie inside this vector.
    T* insert(T* position, const T* first, const T* last)
    {
        std::size_t s = size();
        std::size_t k = static_cast<std::size_t>(last - first);
        std::size_t at = position ? static_cast<std::size_t>(position - data()) : 0;
        if (is_inline() && s + k <= INLINE_CAPACITY) {
            std::uninitialized_copy(first, last, inline_data() + s);
        } else if (!is_inline() && block() && block()->capacity >= s + k) {
            std::uninitialized_copy(first, last, elements(block()) + s);
        } else if (!is_inline() && !block() && k == 0) {
            return nullptr;
        } else {
            if (s + k > max_size()) throw std::bad_alloc();
            HEAP_BLOCK* b = allocate(s + k);
            T* e = elements(b);
            try {
                // The new elements first: the range may live in the old storage.
                std::uninitialized_copy(first, last, e + s);
            } catch (...) {
                ::operator delete(b);
                throw;
            }
            std::uninitialized_copy(std::make_move_iterator(data()), std::make_move_iterator(data() + s), e);
            YTL_VECTOR_DETAIL::destroy_range(data(), data() + s);
            free_block();
            set_block(b);
        }
        set_size(s + k);
        std::rotate(data() + at, data() + s, data() + s + k);
        return data() + at;
    }

    void push_back(const T& value) { insert(end(), &value, &value + 1); }

    void clear()
    {
        YTL_VECTOR_DETAIL::destroy_range(data(), data() + size());
        set_size(0);
    }

    static std::size_t max_size()
    {
        return (std::numeric_limits<std::ptrdiff_t>::max() - sizeof(HEAP_BLOCK)) / sizeof(T);
    }

private:
    static HEAP_BLOCK* allocate(std::size_t n)
    {
        HEAP_BLOCK* b = static_cast<HEAP_BLOCK*>(::operator new(sizeof(HEAP_BLOCK) + n * sizeof(T)));
        b->size = 0;
        b->capacity = n;
        return b;
    }
    static T* elements(HEAP_BLOCK* b) { return reinterpret_cast<T*>(b + 1); }

    void set_size(std::size_t n)
    {
        if (is_inline())
            set_inline_size(n);
        else if (block())
            block()->size = n;
    }

    void free_block()
    {
        if (!is_inline()) ::operator delete(block());
        set_inline_size(0);
    }

    void release()
    {
        clear();
        free_block();
    }

    void take(YTL_TINY_VECTOR& other)
    {
        if (other.is_inline()) {
            std::size_t n = other.size();
            std::uninitialized_copy(std::make_move_iterator(other.inline_data()),
                                    std::make_move_iterator(other.inline_data() + n), inline_data());
            YTL_VECTOR_DETAIL::destroy_range(other.inline_data(), other.inline_data() + n);
            set_inline_size(n);
        } else {
            set_block(other.block());
        }
        other.set_inline_size(0);
    }

    void set_inline_size(std::size_t n) { m_raw[0] = static_cast<unsigned char>(n * 2 + 1); }
    HEAP_BLOCK* block() const
    {
        HEAP_BLOCK* b;
        std::memcpy(&b, m_raw, sizeof b);
        return b;
    }
    void set_block(HEAP_BLOCK* b) { std::memcpy(m_raw, &b, sizeof b); }
    T* inline_data() { return std::launder(reinterpret_cast<T*>(m_raw + YTL_VECTOR_DETAIL::inline_offset<T>())); }

    alignas(void*) unsigned char m_raw[sizeof(void*)];
};

/*
 * Keeps a count of live elements beside a raw byte buffer inside the object, so slots 0 to m_size
 * - 1 hold constructed objects and the rest is plain storage. Construction, copying, moving and
 * growth all pass through emplace_back, which holds the capacity check; clear and pop_back destroy
 * from the back. Growing never relocates an element, so a reference stays valid until that element
 * is destroyed.
 */
#pragma once
// A vector with a fixed capacity N and inline storage: no heap use, and a
// push beyond N is a broken invariant of the caller (an internal error),
// never a write past the storage.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include "module_tag.h"
#include "msg_internal_error.h"

namespace YTL {

template <class T, std::size_t N>
class STATIC_VECTOR {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    STATIC_VECTOR() = default;
    STATIC_VECTOR(std::initializer_list<T> init)
    {
        for (const T& v : init) push_back(v);
    }
    STATIC_VECTOR(const STATIC_VECTOR& other)
    {
        for (const T& v : other) push_back(v);
    }
    // Moves element by element, since inline storage cannot be handed over. The source keeps its
    // size and its moved-from elements, which it destroys later itself.
    STATIC_VECTOR(STATIC_VECTOR&& other) noexcept(std::is_nothrow_move_constructible<T>::value)
    {
        for (T& v : other) emplace_back(std::move(v));
    }
    STATIC_VECTOR& operator=(const STATIC_VECTOR& other)
    {
        // Without this test clear() would destroy the very elements about to be copied.
        if (this == &other) return *this;
        clear();
        for (const T& v : other) push_back(v);
        return *this;
    }
    STATIC_VECTOR& operator=(STATIC_VECTOR&& other) noexcept(std::is_nothrow_move_constructible<T>::value)
    {
        if (this == &other) return *this;
        clear();
        for (T& v : other) emplace_back(std::move(v));
        return *this;
    }
    ~STATIC_VECTOR() { clear(); }

    static constexpr size_type capacity() { return N; }
    static constexpr size_type max_size() { return N; }
    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool full() const { return m_size == N; }

    template <class... A>
    T& emplace_back(A&&... args)
    {
        if (m_size >= N)
            INTERNAL_FAIL("size() < capacity()", FITTER_MODULE_TAG);
        // The count goes up only after the constructor returns, so a throwing constructor leaves
        // the size as it was and no unbuilt slot is ever destroyed.
        T* p = ::new (static_cast<void*>(slot(m_size))) T(std::forward<A>(args)...);
        ++m_size;
        return *p;
    }
    void push_back(const T& v) { emplace_back(v); }
    void push_back(T&& v) { emplace_back(std::move(v)); }
    void pop_back()
    {
        if (m_size == 0) INTERNAL_FAIL("!empty()", FITTER_MODULE_TAG);
        // The index drops first: with size 3 this destroys element 2 and leaves size 2.
        data()[--m_size].~T();
    }
    void clear()
    {
        while (m_size > 0) data()[--m_size].~T();
    }
    // Grows with value-initialised elements or shrinks from the back.
    void resize(size_type n)
    {
        if (n > N) INTERNAL_FAIL("n <= capacity()", FITTER_MODULE_TAG);
        while (m_size > n) pop_back();
        while (m_size < n) emplace_back();
    }

    // Unchecked, unlike at(); the caller guarantees i < size().
    T& operator[](size_type i) { return data()[i]; }
    const T& operator[](size_type i) const { return data()[i]; }
    T& at(size_type i)
    {
        if (i >= m_size) INTERNAL_FAIL("i < size()", FITTER_MODULE_TAG);
        return data()[i];
    }
    const T& at(size_type i) const { return const_cast<STATIC_VECTOR*>(this)->at(i); }
    T& front() { return at(0); }
    const T& front() const { return at(0); }
    // On an empty vector m_size - 1 wraps to the largest size_type, which at() rejects, so no
    // separate empty check is needed.
    T& back() { return at(m_size - 1); }
    const T& back() const { return at(m_size - 1); }

    T* data() { return std::launder(reinterpret_cast<T*>(m_storage)); }
    const T* data() const { return std::launder(reinterpret_cast<const T*>(m_storage)); }
    iterator begin() { return data(); }
    iterator end() { return data() + m_size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }

    friend void swap(STATIC_VECTOR& a, STATIC_VECTOR& b)
    {
        // Three element-wise moves, so the cost grows with both sizes, and pointers into either
        // vector do not follow their elements.
        STATIC_VECTOR t(std::move(a));
        a = std::move(b);
        b = std::move(t);
    }
    friend bool operator==(const STATIC_VECTOR& a, const STATIC_VECTOR& b)
    {
        if (a.size() != b.size()) return false;
        for (size_type i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i])) return false;
        return true;
    }
    friend bool operator!=(const STATIC_VECTOR& a, const STATIC_VECTOR& b) { return !(a == b); }

private:
    void* slot(size_type i) { return m_storage + i * sizeof(T); }

    // Raw bytes rather than T[N], so T needs no default constructor and unused slots hold no
    // objects.
    alignas(T) unsigned char m_storage[N * sizeof(T)];
    size_type m_size = 0;
};

} // namespace YTL

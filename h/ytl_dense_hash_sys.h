#pragma once
// Open-addressing hash map and set of the template library, and the set of
// unsigned integers kept as 64-bit words in a dense map.
//
// One slot array with a power-of-two capacity and a bit vector of two bits
// per slot: bit 2i marks slot i occupied, bit 2i+1 marks it a tombstone (an
// erased element). A key starts at (hash × 37) & (capacity − 1) and probes at
// the triangular offsets 0, 1, 3, 6, …, which visit every slot of a
// power-of-two table. New keys only ever take never-used slots; tombstones
// go away at the next rebuild. Iteration is slot order.
//
// Start reading at TABLE (the shared core), then DENSE_HASH, DENSE_HASH_SET
// and YTL_INT_SET_T.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ytl_ops_sys.h"

namespace YTL {
namespace DENSE_HASH_DETAIL {

// How a slot yields its key: a map slot is a pair, a set slot the key itself.
template <class Key, class Value>
struct MAP_KEY_OF {
    static const Key& get(const std::pair<const Key, Value>& slot) { return slot.first; }
};
template <class Key>
struct SET_KEY_OF {
    static const Key& get(const Key& slot) { return slot; }
};

// The shared core: fields, probe, growth, copy and destruction.
template <class Key, class Slot, class KeyOf, class Ops>
class TABLE {
public:
    // An iterator holds the slot index and the container; the end iterator's
    // index is the capacity. Rebuilds invalidate every iterator.
    template <bool IS_CONST>
    class ITERATOR {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<IS_CONST, const Slot&, Slot&>;
        using pointer = std::conditional_t<IS_CONST, const Slot*, Slot*>;
        using TABLE_PTR = std::conditional_t<IS_CONST, const TABLE*, TABLE*>;

        ITERATOR() = default;
        ITERATOR(uint32_t index, TABLE_PTR table) : m_index(index), m_table(table) {}
        // A mutable iterator converts to a const one.
        template <bool OTHER, class = std::enable_if_t<IS_CONST && !OTHER>>
        ITERATOR(const ITERATOR<OTHER>& other) : m_index(other.m_index), m_table(other.m_table) {}

        reference operator*() const
        {
            INTERNAL_CHECK((m_table != 0) && (m_index < m_table->m_capacity) && m_table->is_occupied(m_index),
                           "(m_table != 0) && (m_index < m_table->m_capacity) && m_table->is_occupied(m_index)", FITTER_MODULE_TAG);
            return m_table->m_slots[m_index];
        }
        pointer operator->() const { return &**this; }

        ITERATOR& operator++()
        {
            INTERNAL_CHECK((m_table != 0) && (m_index < m_table->m_capacity),
                           "(m_table != 0) && (m_index < m_table->m_capacity)", FITTER_MODULE_TAG);
            m_index = m_table->next_occupied(m_index + 1);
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
            return m_index == other.m_index && m_table == other.m_table;
        }
        template <bool OTHER>
        bool operator!=(const ITERATOR<OTHER>& other) const
        {
            return !(*this == other);
        }

        uint32_t index() const { return m_index; }

    private:
        template <bool>
        friend class ITERATOR;
        uint32_t m_index = 0;
        TABLE_PTR m_table = nullptr;
    };

    using key_type = Key;
    using value_type = Slot;
    using size_type = std::size_t;

    TABLE() = default;
    ~TABLE() { release(); }

    // A copy follows the rules of assigning into an empty container.
    TABLE(const TABLE& other)
    {
        try {
            copy_from(other, other.m_capacity > 0 && !compacts_on_copy(other));
        } catch (...) {
            release();
            throw;
        }
    }

    TABLE(TABLE&& other) noexcept
        : m_slots(other.m_slots), m_count(other.m_count), m_capacity(other.m_capacity), m_bits(other.m_bits),
          m_deleted(other.m_deleted)
    {
        other.m_slots = nullptr;
        other.m_bits = nullptr;
        other.m_count = other.m_capacity = other.m_deleted = 0;
    }

    // Copy assignment destroys every element the target holds before it
    // constructs the copies, so nothing leaks and no copy is assigned into a
    // raw slot. The copies are built aside first: if one throws, the target
    // keeps its old contents.
    //  - Same capacity: the source's slots and state bits are reproduced.
    //  - Other capacity: with many tombstones (32 × deleted ≥ capacity) the
    //    elements are re-inserted in the source's slot order, leaving none;
    //    otherwise slots and bits are reproduced.
    TABLE& operator=(const TABLE& other)
    {
        if (this == &other) return *this;
        bool exact;
        if (m_capacity == other.m_capacity)
            exact = true;
        else
            exact = other.m_capacity > 0 && !compacts_on_copy(other);
        TABLE copy;
        copy.copy_from(other, exact);
        swap(copy);
        return *this;
    }

    TABLE& operator=(TABLE&& other) noexcept
    {
        if (this != &other) {
            TABLE taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    void swap(TABLE& other) noexcept
    {
        std::swap(m_slots, other.m_slots);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_bits, other.m_bits);
        std::swap(m_deleted, other.m_deleted);
    }

    size_type size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    uint32_t capacity() const { return m_capacity; }
    uint32_t deleted_count() const { return m_deleted; }
    bool is_occupied(uint32_t index) const { return index < m_capacity && test_bit(m_bits, 2 * index); }
    bool is_deleted(uint32_t index) const { return index < m_capacity && test_bit(m_bits, 2 * index + 1); }

    // Sets bit n of the state bytes to value; answers the bit's old value.
    static int bitvec_test_and_set(unsigned char* bits, uint32_t n, bool value)
    {
        unsigned char& byte = bits[n / 8];
        unsigned char mask = static_cast<unsigned char>(1u << (n % 8));
        int before = (byte & mask) != 0;
        if (value)
            byte = static_cast<unsigned char>(byte | mask);
        else
            byte = static_cast<unsigned char>(byte & ~mask);
        return before;
    }

    // The slot that holds the key, or else the never-used slot where it
    // would go. Needs a capacity above 0.
    uint32_t get_insertion_index(const Key& key) const
    {
        INTERNAL_CHECK(m_capacity > 0, "m_capacity > 0", FITTER_MODULE_TAG);
        return probe(m_slots, m_bits, m_capacity, key);
    }

    // Rebuilds when the table cannot hold `required` elements at a load of
    // at most 3/4, or when tombstones reach 1/8 of it; true when it rebuilt.
    // A request below the current count counts the current elements, so a
    // rebuild never drops one.
    bool grow_if_necessary(uint32_t required)
    {
        if (required < m_count) required = m_count;
        uint32_t needed = needed_capacity(required);
        if (!needs_rebuild_for(needed)) return false;
        rebuild(round_up_to_power_of_two(needed));
        return true;
    }

    bool exists(const Key& key) const { return find_index(key) != m_capacity; }

    // Destroys the element and leaves a tombstone; the table never shrinks.
    size_type erase(const Key& key)
    {
        uint32_t index = find_index(key);
        if (index == m_capacity) return 0;
        m_slots[index].~Slot();
        bitvec_test_and_set(m_bits, 2 * index, false);
        bitvec_test_and_set(m_bits, 2 * index + 1, true);
        --m_count;
        ++m_deleted;
        return 1;
    }

    // Destroys every element and keeps the arrays, with no tombstones.
    void clear()
    {
        destroy_elements();
        if (m_bits) std::memset(m_bits, 0, state_bytes(m_capacity));
        m_count = 0;
        m_deleted = 0;
    }

protected:
    // The slot of the key, or the capacity when it is absent.
    uint32_t find_index(const Key& key) const
    {
        if (m_count == 0) return m_capacity;
        uint32_t index = probe(m_slots, m_bits, m_capacity, key);
        return is_occupied(index) ? index : m_capacity;
    }

    uint32_t next_occupied(uint32_t from) const
    {
        while (from < m_capacity && !is_occupied(from)) ++from;
        return from < m_capacity ? from : m_capacity;
    }

    // Insertion: growth first (so a present key can still rebuild the
    // table), then the probe; a present key keeps its element. `args`
    // construct the slot.
    template <class... Args>
    std::pair<uint32_t, bool> insert_slot(const Key& key, Args&&... args)
    {
        if (needs_rebuild_for(needed_capacity(m_count + 1)) && (inside_slots(std::addressof(key)) || ... ||
                                                                inside_slots(std::addressof(args)))) {
            // The arguments live in slots the rebuild is about to move.
            Slot staged(std::forward<Args>(args)...);
            return insert_slot(KeyOf::get(staged), std::move(staged));
        }
        grow_if_necessary(m_count + 1);
        uint32_t index = get_insertion_index(key);
        if (is_occupied(index)) return {index, false};
        construct_at(index, std::forward<Args>(args)...);
        return {index, true};
    }

    // The slot of the key, inserting it with a value-initialised value when
    // it is absent: probe, and only when absent grow and probe again. Maps
    // only.
    uint32_t find_or_insert_slot(const Key& key)
    {
        uint32_t index = 0;
        if (m_capacity > 0) {
            index = probe(m_slots, m_bits, m_capacity, key);
            if (is_occupied(index)) return index;
        }
        if (needs_rebuild_for(needed_capacity(m_count + 1)) && inside_slots(std::addressof(key))) {
            // The key lives in a slot the rebuild is about to move.
            Key copy(key);
            return find_or_insert_slot(copy);
        }
        if (grow_if_necessary(m_count + 1)) index = get_insertion_index(key);
        construct_at(index, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
        return index;
    }

    Slot& slot(uint32_t index) { return m_slots[index]; }
    const Slot& slot(uint32_t index) const { return m_slots[index]; }

private:
    static bool test_bit(const unsigned char* bits, uint32_t n) { return (bits[n / 8] >> (n % 8)) & 1u; }
    static std::size_t state_bytes(uint32_t capacity) { return (2 * std::size_t(capacity) + 7) / 8; }

    static uint32_t home_index(const Key& key, uint32_t capacity)
    {
        return (Ops::hash(key) * 37u) & (capacity - 1);
    }

    // Triangular probe. It visits every slot within `capacity` steps, and the
    // growth rule always leaves a never-used slot, so the bound is only a
    // guard against a corrupted table.
    static uint32_t probe(const Slot* slots, const unsigned char* bits, uint32_t capacity, const Key& key)
    {
        uint32_t index = home_index(key, capacity);
        for (uint32_t step = 1; step <= capacity; ++step) {
            if (test_bit(bits, 2 * index)) {
                if (Ops::equal(KeyOf::get(slots[index]), key)) return index;
            } else if (!test_bit(bits, 2 * index + 1)) {
                return index;
            }
            index = (index + step) & (capacity - 1);
        }
        INTERNAL_FAIL("probe found no free slot", FITTER_MODULE_TAG);
    }

    // (4n + 2) / 3 slots for n elements. Beyond 2^31 slots the capacity no
    // longer fits; that is refused rather than wrapped to a small table.
    static uint32_t needed_capacity(uint32_t required)
    {
        uint64_t needed = (4 * uint64_t(required) + 2) / 3;
        if (needed > (uint64_t(1) << 31)) throw std::length_error("dense hash table too large");
        return static_cast<uint32_t>(needed);
    }

    bool needs_rebuild_for(uint32_t needed) const
    {
        return !(m_capacity >= needed && uint64_t(m_capacity) > 8 * uint64_t(m_deleted));
    }

    static uint32_t round_up_to_power_of_two(uint32_t v)
    {
        --v;
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        return v + 1;  // 0 stays 0
    }

    static bool compacts_on_copy(const TABLE& source)
    {
        return 32 * uint64_t(source.m_deleted) >= source.m_capacity;
    }

    bool inside_slots(const void* p) const
    {
        if (!m_slots) return false;
        std::less<const void*> before;
        const void* first = static_cast<const void*>(m_slots);
        const void* last = static_cast<const void*>(m_slots + m_capacity);
        return !before(p, first) && before(p, last);
    }

    static Slot* allocate_slots(uint32_t capacity) { return std::allocator<Slot>().allocate(capacity); }
    static void free_slots(Slot* slots, uint32_t capacity)
    {
        if (slots) std::allocator<Slot>().deallocate(slots, capacity);
    }

    template <class... Args>
    void construct_at(uint32_t index, Args&&... args)
    {
        ::new (static_cast<void*>(m_slots + index)) Slot(std::forward<Args>(args)...);
        bitvec_test_and_set(m_bits, 2 * index, true);
        ++m_count;
    }

    // New table of the given capacity; every element moves over in slot
    // order and the tombstones are dropped.
    void rebuild(uint32_t capacity)
    {
        Slot* slots = nullptr;
        unsigned char* bits = nullptr;
        if (capacity > 0) {
            slots = allocate_slots(capacity);
            try {
                bits = new unsigned char[state_bytes(capacity)]();
            } catch (...) {
                free_slots(slots, capacity);
                throw;
            }
        }
        uint32_t moved = 0;
        for (uint32_t i = 0; i < m_capacity; ++i) {
            if (!is_occupied(i)) continue;
            uint32_t index = probe(slots, bits, capacity, KeyOf::get(m_slots[i]));
            ::new (static_cast<void*>(slots + index)) Slot(std::move(m_slots[i]));
            bitvec_test_and_set(bits, 2 * index, true);
            m_slots[i].~Slot();
            ++moved;
        }
        free_slots(m_slots, m_capacity);
        delete[] m_bits;
        m_slots = slots;
        m_bits = bits;
        m_capacity = capacity;
        m_count = moved;
        m_deleted = 0;
    }

    // Fills an empty table (capacity 0) with copies of the source: `exact`
    // reproduces the source's slots and bits, otherwise the elements are
    // inserted in the source's slot order. Each slot is marked as soon as it
    // holds a constructed element, so a throwing copy leaves a table that
    // its destructor can release.
    void copy_from(const TABLE& source, bool exact)
    {
        if (source.m_capacity == 0) return;
        m_slots = allocate_slots(source.m_capacity);
        m_capacity = source.m_capacity;
        m_bits = new unsigned char[state_bytes(m_capacity)]();
        for (uint32_t i = 0; i < source.m_capacity; ++i) {
            if (!source.is_occupied(i)) continue;
            uint32_t index = exact ? i : probe(m_slots, m_bits, m_capacity, KeyOf::get(source.m_slots[i]));
            construct_at(index, source.m_slots[i]);
        }
        if (exact) {
            std::memcpy(m_bits, source.m_bits, state_bytes(m_capacity));
            m_deleted = source.m_deleted;
        }
    }

    void destroy_elements()
    {
        if constexpr (!std::is_trivially_destructible<Slot>::value)
            for (uint32_t i = 0; i < m_capacity; ++i)
                if (is_occupied(i)) m_slots[i].~Slot();
    }

    void release()
    {
        if (m_capacity == 0 && !m_bits) return;
        destroy_elements();
        free_slots(m_slots, m_capacity);
        delete[] m_bits;
        m_slots = nullptr;
        m_bits = nullptr;
        m_count = m_capacity = m_deleted = 0;
    }

    Slot* m_slots = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    unsigned char* m_bits = nullptr;
    uint32_t m_deleted = 0;
};

} // namespace DENSE_HASH_DETAIL

// Open-addressing map. Elements are pairs (key, value); references and
// iterators hold only until the next insertion.
template <class Key, class Value, class Ops = YTL_OPS<Key, void>>
class DENSE_HASH
    : public DENSE_HASH_DETAIL::TABLE<Key, std::pair<const Key, Value>, DENSE_HASH_DETAIL::MAP_KEY_OF<Key, Value>, Ops> {
    using BASE =
        DENSE_HASH_DETAIL::TABLE<Key, std::pair<const Key, Value>, DENSE_HASH_DETAIL::MAP_KEY_OF<Key, Value>, Ops>;

public:
    using DENSE_HASH_ITERATOR = typename BASE::template ITERATOR<false>;
    using DENSE_HASH_CONST_ITERATOR = typename BASE::template ITERATOR<true>;
    using iterator = DENSE_HASH_ITERATOR;
    using const_iterator = DENSE_HASH_CONST_ITERATOR;
    using mapped_type = Value;

    // A present key keeps its value; a moved value is taken over only when
    // the key is new.
    std::pair<iterator, bool> insert(const Key& key, const Value& value) { return insert_impl(key, value); }
    std::pair<iterator, bool> insert(const Key& key, Value&& value) { return insert_impl(key, std::move(value)); }

    Value& operator[](const Key& key)
    {
        return this->slot(this->find_or_insert_slot(key)).second;
    }

    Value& at(const Key& key) { return this->slot(index_or_throw(key)).second; }
    const Value& at(const Key& key) const { return this->slot(index_or_throw(key)).second; }

    iterator find(const Key& key) { return iterator(this->find_index(key), this); }
    const_iterator find(const Key& key) const { return const_iterator(this->find_index(key), this); }

    iterator begin() { return iterator(this->next_occupied(0), this); }
    iterator end() { return iterator(this->capacity(), this); }
    const_iterator begin() const { return const_iterator(this->next_occupied(0), this); }
    const_iterator end() const { return const_iterator(this->capacity(), this); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    template <class V>
    std::pair<iterator, bool> insert_impl(const Key& key, V&& value)
    {
        std::pair<uint32_t, bool> where = this->insert_slot(key, key, std::forward<V>(value));
        return {iterator(where.first, this), where.second};
    }

    uint32_t index_or_throw(const Key& key) const
    {
        uint32_t index = this->find_index(key);
        if (index == this->capacity()) throw std::out_of_range("Key not found");
        return index;
    }
};

// Open-addressing set; its iterators are read-only.
template <class Key, class Ops = YTL_OPS<Key, void>>
class DENSE_HASH_SET : public DENSE_HASH_DETAIL::TABLE<Key, Key, DENSE_HASH_DETAIL::SET_KEY_OF<Key>, Ops> {
    using BASE = DENSE_HASH_DETAIL::TABLE<Key, Key, DENSE_HASH_DETAIL::SET_KEY_OF<Key>, Ops>;

public:
    using DENSE_HASH_SET_ITERATOR = typename BASE::template ITERATOR<true>;
    using iterator = DENSE_HASH_SET_ITERATOR;
    using const_iterator = DENSE_HASH_SET_ITERATOR;

    std::pair<iterator, bool> insert(const Key& key) { return insert_impl(key); }
    std::pair<iterator, bool> insert(Key&& key) { return insert_impl(std::move(key)); }
    // For std::inserter: the hint is not used.
    iterator insert(const_iterator, const Key& key) { return insert(key).first; }

    const_iterator find(const Key& key) const { return const_iterator(this->find_index(key), this); }
    const_iterator begin() const { return const_iterator(this->next_occupied(0), this); }
    const_iterator end() const { return const_iterator(this->capacity(), this); }

private:
    template <class K>
    std::pair<iterator, bool> insert_impl(K&& key)
    {
        std::pair<uint32_t, bool> where = this->insert_slot(key, std::forward<K>(key));
        return {iterator(where.first, this), where.second};
    }
};

} // namespace YTL

// A set of unsigned integers: v is bit (v mod 64) of the word stored under
// the key v / 64 of a dense map. Iteration goes word by word in the map's
// slot order and ascending within a word; a word that loses its last bit is
// erased from the map.
template <class T, class MAP>
class YTL_INT_SET_T {
    using WORD = typename MAP::mapped_type;
    static constexpr uint32_t WORD_BITS = 64;
    static_assert(sizeof(WORD) * 8 == WORD_BITS, "the integer set keeps 64-bit words");

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = T;
        using pointer = void;

        const_iterator() = default;
        const_iterator(typename MAP::const_iterator word, typename MAP::const_iterator end, uint32_t bit)
            : m_word(word), m_end(end), m_bit(bit)
        {
        }

        T operator*() const
        {
            INTERNAL_CHECK(m_word != m_end, "m_word != m_end", FITTER_MODULE_TAG);
            return static_cast<T>(m_word->first * WORD_BITS + m_bit);
        }

        const_iterator& operator++()
        {
            INTERNAL_CHECK(m_word != m_end, "m_word != m_end", FITTER_MODULE_TAG);
            ++m_bit;
            skip_zeros();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }

        bool operator==(const const_iterator& other) const { return m_word == other.m_word && m_bit == other.m_bit; }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

        // Moves to the first set bit at or after the bit position, word by word.
        void skip_zeros()
        {
            if (m_bit > WORD_BITS - 1) {
                ++m_word;
                m_bit = 0;
            }
            while (m_word != m_end) {
                uint64_t rest = static_cast<uint64_t>(m_word->second) >> m_bit;
                if (rest != 0) {
                    m_bit += static_cast<uint32_t>(__builtin_ctzll(rest));
                    return;
                }
                m_bit = 0;
                ++m_word;
            }
        }

    private:
        typename MAP::const_iterator m_word;
        typename MAP::const_iterator m_end;
        uint32_t m_bit = 0;
    };
    using iterator = const_iterator;
    using value_type = T;

    // True when v is new.
    bool insert(T v)
    {
        WORD& word = m_words[static_cast<T>(v / WORD_BITS)];
        WORD bit = WORD(1) << (v % WORD_BITS);
        if (word & bit) return false;
        word |= bit;
        ++m_size;
        return true;
    }

    bool exists(T v) const
    {
        typename MAP::const_iterator it = m_words.find(static_cast<T>(v / WORD_BITS));
        return it != m_words.end() && ((it->second >> (v % WORD_BITS)) & 1u);
    }

    std::size_t erase(T v)
    {
        typename MAP::iterator it = m_words.find(static_cast<T>(v / WORD_BITS));
        if (it == m_words.end()) return 0;
        WORD bit = WORD(1) << (v % WORD_BITS);
        if (!(it->second & bit)) return 0;
        it->second &= ~bit;
        --m_size;
        if (it->second == 0) m_words.erase(static_cast<T>(v / WORD_BITS));
        return 1;
    }

    void clear()
    {
        m_words.clear();
        m_size = 0;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const MAP& words() const { return m_words; }

    const_iterator begin() const
    {
        const_iterator it(m_words.begin(), m_words.end(), 0);
        it.skip_zeros();
        return it;
    }
    const_iterator end() const { return const_iterator(m_words.end(), m_words.end(), 0); }

private:
    MAP m_words;
    std::size_t m_size = 0;
};

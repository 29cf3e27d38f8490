/*
 * A growable array of booleans whose state is one heap buffer plus a bit count, the buffer being
 * null at size zero. Construction with a size goes through resize, which allocates, copies whole
 * words and hands the added bits to assign; assign writes ranges by word masks. Code reading whole
 * words through words() can rely on the zeroed tail, which resize and assign restore with
 * clear_tail.
 */
#pragma once
// Packed bit vector: bit i lives in word i / 32 at position i % 32, and the
// bits of the last word beyond the size are kept 0.
#include <cstdint>
#include <cstring>
#include <utility>
#include "module_tag.h"
#include "msg_internal_error.h"

class YTL_BOOL_VECTOR {
public:
    YTL_BOOL_VECTOR() = default;
    explicit YTL_BOOL_VECTOR(uint32_t size, bool value = false) { resize(size, value); }
    YTL_BOOL_VECTOR(const YTL_BOOL_VECTOR& other) : m_words(alloc_words(other.m_size)), m_size(other.m_size)
    {
        if (m_words) std::memcpy(m_words, other.m_words, word_count(m_size) * sizeof(uint32_t));
    }
    YTL_BOOL_VECTOR(YTL_BOOL_VECTOR&& other) noexcept
        : m_words(std::exchange(other.m_words, nullptr)), m_size(std::exchange(other.m_size, 0u))
    {
    }
    // The by-value parameter has already been copied or moved, so swapping cannot fail,
    // self-assignment works, and the old buffer is freed with the parameter.
    YTL_BOOL_VECTOR& operator=(YTL_BOOL_VECTOR other) noexcept
    {
        std::swap(m_words, other.m_words);
        std::swap(m_size, other.m_size);
        return *this;
    }
    ~YTL_BOOL_VECTOR() { delete[] m_words; }

    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const uint32_t* words() const { return m_words; }
    // Rounds up in 64 bits, since adding 31 to a size near 2^32 would wrap; 33 bits give 64 / 32 =
    // 2 words.
    static uint32_t word_count(uint32_t bits) { return static_cast<uint32_t>((uint64_t(bits) + 31) / 32); }

    bool get(uint32_t i) const
    {
        INTERNAL_CHECK(i < m_size, "i < m_size", FITTER_MODULE_TAG);
        return (m_words[i / 32] >> (i % 32)) & 1u;
    }
    bool operator[](uint32_t i) const { return get(i); }
    void set(uint32_t i, bool value)
    {
        INTERNAL_CHECK(i < m_size, "i < m_size", FITTER_MODULE_TAG);
        if (value)
            m_words[i / 32] |= 1u << (i % 32);
        else
            m_words[i / 32] &= ~(1u << (i % 32));
    }

    // New bits take value; bits cut off are gone.
    void resize(uint32_t size, bool value = false)
    {
        uint32_t old_size = m_size;
        // Allocating before any member changes leaves the vector intact if new throws.
        uint32_t* words = alloc_words(size);
        uint32_t keep = word_count(old_size < size ? old_size : size);
        if (keep) std::memcpy(words, m_words, keep * sizeof(uint32_t));
        delete[] m_words;
        m_words = words;
        // Must precede assign and clear_tail, which both work from m_size.
        m_size = size;
        if (size > old_size)
            assign(old_size, size - 1, value);
        else
            clear_tail();
    }

    // Sets bits first to last, both included. An empty range (first above
    // last) changes nothing; a range that leaves the vector is an internal
    // error, never a write past the words.
    void assign(uint32_t first, uint32_t last, bool value)
    {
        if (first > last) return;
        if (last >= m_size)
            INTERNAL_FAIL("last < m_size", FITTER_MODULE_TAG);
        if (first == 0 && last + 1 == m_size) {
            std::memset(m_words, value ? 0xFF : 0x00, word_count(m_size) * sizeof(uint32_t));
            if (value) clear_tail();
            return;
        }
        uint32_t wf = first / 32, wl = last / 32;
        uint32_t low = ~0u << (first % 32);
        // Shifting 2u rather than 1u keeps the count below 32: for bit 31 the shift yields 0, and
        // subtracting 1 gives all ones. Bits 30 to 65 give low 0xC0000000 in word 0, high 0x3 in
        // word 2, and word 1 is filled whole.
        uint32_t high = (2u << (last % 32)) - 1u;
        if (wf == wl) {
            apply(wf, low & high, value);
            return;
        }
        apply(wf, low, value);
        apply(wl, high, value);
        for (uint32_t w = wf + 1; w < wl; ++w) m_words[w] = value ? ~0u : 0u;
    }

private:
    static uint32_t* alloc_words(uint32_t bits)
    {
        uint32_t n = word_count(bits);
        return n ? new uint32_t[n]() : nullptr;
    }
    void apply(uint32_t w, uint32_t mask, bool value)
    {
        if (value)
            m_words[w] |= mask;
        else
            m_words[w] &= ~mask;
    }
    void clear_tail()
    {
        // A multiple of 32 has no tail, and the index would lie past the last word.
        if (m_size % 32) m_words[m_size / 32] &= (1u << (m_size % 32)) - 1u;
    }

    uint32_t* m_words = nullptr;
    uint32_t m_size = 0;
};

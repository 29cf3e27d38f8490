#pragma once
// Bump allocator of the template library: memory is carved from blocks of
// growing size and only returned when the whole pool is destroyed. The light
// hash containers take their nodes from one and recycle erased nodes
// themselves.
//
// The block list is ordered: the first block is the one tried first; behind
// it come the blocks that still have more than the minimum of free bytes, in
// descending order of free bytes; full blocks sit at the tail. An allocation
// never looks further than the first two blocks.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

struct YTL_MEM_BLOCK {
    YTL_MEM_BLOCK* m_next = nullptr;
    unsigned char* m_start = nullptr;
    unsigned char* m_free = nullptr;  // next free byte
    uint32_t m_free_bytes = 0;

    // Bytes the block was made with.
    uint32_t size() const { return static_cast<uint32_t>(m_free - m_start) + m_free_bytes; }
};

class YTL_MEM_POOL {
public:
    YTL_MEM_POOL(uint32_t block_size, uint32_t max_block_size, uint8_t countdown = 4, uint32_t min_free = 7)
        : m_countdown(countdown == 0 ? 1 : countdown),
          m_countdown_reset(m_countdown),
          m_block_size(block_size),
          m_max_block_size(max_block_size),
          m_min_free(min_free)
    {
    }
    YTL_MEM_POOL(const YTL_MEM_POOL&) = delete;
    YTL_MEM_POOL& operator=(const YTL_MEM_POOL&) = delete;

    ~YTL_MEM_POOL()
    {
        YTL_MEM_BLOCK* b = m_first;
        while (b) {
            YTL_MEM_BLOCK* next = b->m_next;
            delete[] b->m_start;
            delete b;
            b = next;
        }
    }

    // Zero-filled memory of n bytes rounded up to a multiple of 8, aligned
    // to 8 bytes (blocks start at new[] alignment and every hand-out is a
    // multiple of 8).
    void* allocate(uint32_t n)
    {
        if (n > UINT32_MAX - 7) throw std::bad_alloc();
        n = (n + 7u) & ~7u;

        if (m_first && m_first->m_free_bytes >= n) return take(m_first, n);

        YTL_MEM_BLOCK* second = m_first ? m_first->m_next : nullptr;
        if (second && second->m_free_bytes >= n) {
            void* p = take(second, n);
            reposition_block(pop_first());
            return p;
        }

        uint32_t size = n;
        bool regular = m_block_size > n;
        if (regular) size = block_size_class(m_block_size);
        YTL_MEM_BLOCK* b = make_block(size);
        if (regular && --m_countdown == 0) {
            m_countdown = m_countdown_reset;
            uint64_t doubled = uint64_t(m_block_size) * 2;
            m_block_size = doubled > m_max_block_size ? m_max_block_size : static_cast<uint32_t>(doubled);
        }
        void* p = take(b, n);
        if (b->m_free_bytes > m_min_free) {
            YTL_MEM_BLOCK* old_first = m_first ? pop_first() : nullptr;
            push_first(b);
            if (old_first) reposition_block(old_first);
        } else {
            append_tail(b);
        }
        return p;
    }

    // Puts a block that has just stopped being the first block back into
    // the ordered list. The block must not be linked.
    void reposition_block(YTL_MEM_BLOCK* block)
    {
        block->m_next = nullptr;
        if (!m_first || block->m_free_bytes <= m_min_free) {
            append_tail(block);
            return;
        }
        YTL_MEM_BLOCK* prev = m_first;
        YTL_MEM_BLOCK* cur = prev->m_next;
        while (cur && cur->m_free_bytes > block->m_free_bytes) {
            prev = cur;
            cur = cur->m_next;
        }
        block->m_next = cur;
        prev->m_next = block;
        if (!cur) m_last = block;
    }

    // Size class of a regular block of nominal size n.
    static uint32_t block_size_class(uint32_t n)
    {
        struct CLASS {
            uint32_t upto, step;
        };
        // step 0: the class rounds to its upper bound.
        static const CLASS classes[] = {
            {8, 8},        {256, 16},   {512, 32},     {768, 64},     {1536, 128},   {3328, 256},
            {4096, 0},     {5120, 512}, {6144, 0},     {6656, 0},     {8192, 0},     {10240, 1024},
            {12288, 0},    {13312, 0},  {16384, 0},    {24576, 4096}, {26624, 0},
        };
        for (const CLASS& c : classes) {
            if (n <= c.upto) return c.step == 0 ? c.upto : round_up(n, c.step);
        }
        return round_up(n, 8192);
    }

    // Read-only views for diagnostics and tests.
    const YTL_MEM_BLOCK* first_block() const { return m_first; }
    const YTL_MEM_BLOCK* last_block() const { return m_last; }
    uint32_t block_size() const { return m_block_size; }
    uint32_t max_block_size() const { return m_max_block_size; }
    uint8_t countdown() const { return m_countdown; }

private:
    static uint32_t round_up(uint32_t n, uint32_t step)
    {
        uint64_t r = (uint64_t(n) + step - 1) / step * step;
        if (r > UINT32_MAX) throw std::bad_alloc();
        return static_cast<uint32_t>(r);
    }

    static void* take(YTL_MEM_BLOCK* b, uint32_t n)
    {
        unsigned char* p = b->m_free;
        b->m_free += n;
        b->m_free_bytes -= n;
        return p;
    }

    static YTL_MEM_BLOCK* make_block(uint32_t size)
    {
        std::unique_ptr<unsigned char[]> memory(new unsigned char[size == 0 ? 1 : size]());
        YTL_MEM_BLOCK* b = new YTL_MEM_BLOCK;
        b->m_start = memory.release();
        b->m_free = b->m_start;
        b->m_free_bytes = size;
        return b;
    }

    YTL_MEM_BLOCK* pop_first()
    {
        YTL_MEM_BLOCK* b = m_first;
        m_first = b->m_next;
        if (!m_first) m_last = nullptr;
        b->m_next = nullptr;
        return b;
    }

    void push_first(YTL_MEM_BLOCK* b)
    {
        b->m_next = m_first;
        m_first = b;
        if (!m_last) m_last = b;
    }

    void append_tail(YTL_MEM_BLOCK* b)
    {
        b->m_next = nullptr;
        if (m_last)
            m_last->m_next = b;
        else
            m_first = b;
        m_last = b;
    }

    uint8_t m_countdown;
    uint8_t m_countdown_reset;
    uint32_t m_block_size;
    uint32_t m_max_block_size;
    uint32_t m_min_free;
    YTL_MEM_BLOCK* m_first = nullptr;
    YTL_MEM_BLOCK* m_last = nullptr;
};

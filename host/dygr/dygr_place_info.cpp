// Placement information of a stand-in die (DYGR_PLACE_INFO) and what it
// hands out: placement blocks (DYGR_PLACE_BLOCK), their physical blocks
// and sub-blocks (DYGR_PHYS_IMPL) and the clock regions
// (DYGR_CLOCK_REGION_INFO). Lookups by GID, by location and by kind are
// plain reads and are not journaled.
#include <cstdio>
#include <string>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"
#include "msg_internal_error.h"

using namespace HOST;

namespace {

// A forward-iterator state over a list of GIDs.
class LIST_STATE final : public DYGR_FORWARD_ITERATOR_STATE<unsigned int> {
public:
    // The list is borrowed, not copied, so it must outlive the iterator. A position equal to the
    // list's size is the end state.
    LIST_STATE(const std::vector<uint32_t>* l, std::size_t at) : m_l(l), m_at(at) {}
    DYGR_FORWARD_ITERATOR_STATE* clone() const override { return new LIST_STATE(*this); }
    unsigned int deref() const override
    {
        // No element stands at the end position, so reading there raises an internal error instead
        // of indexing past the vector.
        if (m_at >= m_l->size()) INTERNAL_FAIL("!m_is_end", "HOST");
        return (*m_l)[m_at];
    }
    void increment() override
    {
        // Stepping stops at the end, so an extra increment still leaves the state equal to the end
        // iterator.
        if (m_at < m_l->size()) ++m_at;
    }
    bool equal(const DYGR_FORWARD_ITERATOR_STATE& o) const override
    {
        // The cast turns a state of another class into a mismatch. Lists are compared by address,
        // so two lists with equal contents still differ.
        const auto* p = dynamic_cast<const LIST_STATE*>(&o);
        return p && p->m_l == m_l && p->m_at == m_at;
    }

private:
    const std::vector<uint32_t>* m_l;
    std::size_t m_at;
};

// Gives lookups that return a reference an empty result that outlives the call.
const std::vector<uint32_t>& empty_list()
{
    static const std::vector<uint32_t> e;
    return e;
}

} // namespace

std::string DYGR_PLACE_BLOCK::get_name() const
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s_X%d_Y%d_N%d", dsym_enum_to_symbol(get_element_enum()).cname(), m_x, m_y, m_subloc);
    return buf;
}

const std::vector<DYGR_CLOCK_REGION>& DYGR_CLOCK_REGION_INFO::get_clock_region_list(int type) const
{
    // Static because the function returns a reference: an unknown type must still yield a list
    // that stays valid after the return.
    static const std::vector<DYGR_CLOCK_REGION> none;
    switch (type) {
    case REGION_GLOBAL: return m_global;
    case REGION_QUADRANT: return m_quadrants;
    case REGION_SECTOR: return m_sectors;
    default: return none;
    }
}

int DYGR_CLOCK_REGION_INFO::get_sector_of(int x, int y) const
{
    // The first sector that contains the point wins, and the answer is the sector's own index, not
    // its position in the list.
    for (const auto& s : m_sectors)
        if (s.contains(x, y)) return s.get_index();
    return -1;
}

int DYGR_PLACE_INFO::get_nx() const { return m_die->impl()->nx; }
int DYGR_PLACE_INFO::get_ny() const { return m_die->impl()->ny; }
uint32_t DYGR_PLACE_INFO::get_num_elements() const
{
    const auto& p = m_die->impl()->place;
    // Slot 0 is not counted, because GID 0 names no block: 11 entries mean 10 elements with GIDs 1
    // to 10. The empty test keeps the unsigned subtraction from wrapping.
    return p.empty() ? 0 : static_cast<uint32_t>(p.size() - 1);
}

const DYGR_PLACE_BLOCK* DYGR_PLACE_INFO::get_place_block(uint32_t gid) const
{
    const auto& p = m_die->impl()->place;
    // Null is the common answer for a routing GID, for 0 and for a GID past the end; the other
    // lookups here build on that. The pointer returned otherwise refers into the die's own vector
    // and is not the caller's to free.
    if (dev_is_routing_gid(gid) || gid == 0 || gid >= p.size()) return nullptr;
    return &p[gid];
}

namespace {
// The GID range of the placement elements of a tile.
std::pair<uint32_t, uint32_t> tile_range(const DYGR_DIE_IMPL& d, int x, int y)
{
    // An empty range makes the callers' loops run zero times, so they need no grid check of their
    // own.
    if (!d.on_grid(x, y) || d.tile_place_first.empty()) return {0, 0};
    const int ti = d.tile_index(x, y);
    // The range is half-open and reads entry ti + 1, so the table needs one entry more than there
    // are tiles. Starts of 12 and 15 give GIDs 12, 13 and 14; equal starts mean an empty tile.
    return {d.tile_place_first[ti], d.tile_place_first[ti + 1]};
}
} // namespace

std::vector<uint32_t> DYGR_PLACE_INFO::get_gids_at(int x, int y) const
{
    const DYGR_DIE_IMPL& d = *m_die->impl();
    std::vector<uint32_t> r;
    if (!d.on_grid(x, y) || d.tile_place_first.empty()) return r;
    const int ti = d.tile_index(x, y);
    for (uint32_t g = d.tile_place_first[ti]; g < d.tile_place_first[ti + 1]; ++g) r.push_back(g);
    return r;
}

std::vector<uint32_t> DYGR_PLACE_INFO::get_block_gids_at(int x, int y) const
{
    std::vector<uint32_t> r;
    for (uint32_t g : get_gids_at(x, y))
        if (m_die->impl()->place[g].is_top_level()) r.push_back(g);
    return r;
}

// Answers for a tile that a block merely extends over, whereas get_gids_at lists just the elements
// filed under that tile.
uint32_t DYGR_PLACE_INFO::get_covering_block_gid(int x, int y) const
{
    const DYGR_DIE_IMPL& d = *m_die->impl();
    if (!d.on_grid(x, y) || d.tile_block.empty()) return DEV_ILLEGAL_GLOBAL_ID;
    return d.tile_block[d.tile_index(x, y)];
}

uint32_t DYGR_PLACE_INFO::get_gid(int die, int x, int y, int subloc) const
{
    // Die 0 is the one die that can be addressed here.
    if (die != 0) return DEV_ILLEGAL_GLOBAL_ID;
    uint32_t block = DEV_ILLEGAL_GLOBAL_ID;
    const auto r = tile_range(*m_die->impl(), x, y);
    // Sub-location -1 asks for the tile's block itself. The covering block counts only at its own
    // origin, so a tile further inside a tall block does not name it; the fallback is the first
    // top-level element filed under the tile.
    if (subloc == -1) {
        const uint32_t covering = get_covering_block_gid(x, y);
        const DYGR_PLACE_BLOCK* b = get_place_block(covering);
        if (b && b->get_x() == x && b->get_y() == y) return covering;
        for (uint32_t g = r.first; g < r.second; ++g)
            if (m_die->impl()->place[g].is_top_level()) return g;
        return DEV_ILLEGAL_GLOBAL_ID;
    }
    for (uint32_t g = r.first; g < r.second; ++g) {
        const DYGR_PLACE_BLOCK& b = m_die->impl()->place[g];
        if (b.m_subloc != subloc) continue;
        // A sub-block and a top-level block can share a sub-location. The sub-block wins at once,
        // while the first top-level match is only remembered and returned if the scan finds no
        // sub-block.
        if (!b.is_top_level()) return g;
        if (block == DEV_ILLEGAL_GLOBAL_ID) block = g;
    }
    return block;
}

// Needs both the sub-location and the kind to match, so it avoids the preference for sub-blocks
// that get_gid applies.
uint32_t DYGR_PLACE_INFO::get_gid_of_type(DEV_ELEMENT_ENUM element, int x, int y, int subloc) const
{
    const auto r = tile_range(*m_die->impl(), x, y);
    for (uint32_t g = r.first; g < r.second; ++g) {
        const DYGR_PLACE_BLOCK& b = m_die->impl()->place[g];
        if (b.m_subloc == subloc && b.m_element == element) return g;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

DEV_ELEMENT_ENUM DYGR_PLACE_INFO::get_element_type(uint32_t gid) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    return b ? b->get_element_enum() : DEV_ELEMENT_INVALID;
}

int DYGR_PLACE_INFO::get_element_attribute(uint32_t gid, int attribute) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    // The bank pair is the one attribute answered; other attributes and unknown GIDs give -1.
    if (!b || attribute != DYGR_ATTRIBUTE_IO_BANK_PAIR) return -1;
    return b->get_attribute();
}

uint32_t DYGR_PLACE_INFO::get_top_level_block_gid(uint32_t gid) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    // Climbs parent by parent. The guard stops after eight steps, so a parent chain that loops
    // cannot hang the call, and a parent GID that names no block ends it with a null.
    for (int guard = 0; b && !b->is_top_level() && guard < 8; ++guard) b = get_place_block(b->get_parent_gid());
    return b ? b->get_gid() : DEV_ILLEGAL_GLOBAL_ID;
}

uint32_t DYGR_CBE_MAP::get_cbe_gid(uint32_t gid) const { return m_place->get_top_level_block_gid(gid); }

std::vector<uint32_t> DYGR_PLACE_INFO::get_children(uint32_t gid) const
{
    std::vector<uint32_t> r;
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    if (!b) return r;
    // Only the parent's own tile is scanned, which relies on sub-blocks being filed under the same
    // tile as their parent.
    const auto range = tile_range(*m_die->impl(), b->get_x(), b->get_y());
    for (uint32_t g = range.first; g < range.second; ++g)
        if (m_die->impl()->place[g].get_parent_gid() == gid) r.push_back(g);
    return r;
}

const std::vector<uint32_t>& DYGR_PLACE_INFO::get_gids_of_type(DEV_ELEMENT_ENUM element) const
{
    const auto& m = m_die->impl()->place_by_kind;
    auto it = m.find(element);
    return it == m.end() ? empty_list() : it->second;
}

uint32_t DYGR_PLACE_INFO::get_num_locations(DEV_ELEMENT_ENUM element) const
{
    return static_cast<uint32_t>(get_gids_of_type(element).size());
}

DYGR_RANGE<unsigned int> DYGR_PLACE_INFO::gids(DEV_ELEMENT_ENUM element) const
{
    const std::vector<uint32_t>* l = &get_gids_of_type(element);
    // Both ends point at the same list, either the die's or the shared empty one, so for a kind
    // without elements begin equals end.
    return DYGR_RANGE<unsigned int>{DYGR_FORWARD_ITERATOR<unsigned int>(new LIST_STATE(l, 0)),
                                    DYGR_FORWARD_ITERATOR<unsigned int>(new LIST_STATE(l, l->size()))};
}

const DYGR_CLOCK_REGION_INFO* DYGR_PLACE_INFO::get_clock_region_info() const { return &m_die->impl()->clocks; }

const DYGR_PHYS_IMPL* DYGR_PLACE_INFO::get_phys_impl(uint32_t gid) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    if (!b) return nullptr;
    const auto& m = m_die->impl()->phys_impls;
    // Implementations are keyed by kind and implementation number together, so the number alone
    // does not identify one. The map keeps ownership of the result.
    auto it = m.find(std::make_pair(static_cast<int>(b->m_element), static_cast<int>(b->m_phys_impl)));
    return it == m.end() ? nullptr : it->second.get();
}

int DYGR_PLACE_INFO::get_sub_block_index(uint32_t gid) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    if (!b || b->is_top_level()) return -1;
    // Relies on sub-blocks being numbered directly after their parent: with parent 40, GID 41 is
    // index 0 and GID 43 is index 2.
    return static_cast<int>(gid - b->get_parent_gid() - 1);
}

namespace {
class SUB_BLOCK_STATE final : public DYGR_FORWARD_ITERATOR_STATE<const DYGR_BLK_SUBBLOCK_INFO*> {
public:
    // Holds a plain pointer to the implementation, which must outlive the iterator.
    SUB_BLOCK_STATE(const DYGR_PHYS_IMPL* impl, int at) : m_impl(impl), m_at(at) {}
    DYGR_FORWARD_ITERATOR_STATE* clone() const override { return new SUB_BLOCK_STATE(*this); }
    const DYGR_BLK_SUBBLOCK_INFO* deref() const override
    {
        // The end is recognised by get_sub_block giving null for a position that has no sub-block.
        const DYGR_BLK_SUBBLOCK_INFO* s = m_impl->get_sub_block(m_at);
        if (!s) INTERNAL_FAIL("!m_is_end", "HOST");
        return s;
    }
    void increment() override
    {
        if (m_at < m_impl->get_num_sub_blocks()) ++m_at;
    }
    bool equal(const DYGR_FORWARD_ITERATOR_STATE& o) const override
    {
        const auto* p = dynamic_cast<const SUB_BLOCK_STATE*>(&o);
        return p && p->m_impl == m_impl && p->m_at == m_at;
    }

private:
    const DYGR_PHYS_IMPL* m_impl;
    int m_at;
};
} // namespace

DYGR_RANGE<const DYGR_BLK_SUBBLOCK_INFO*> DYGR_PHYS_IMPL::sub_blocks() const
{
    // The end state sits at the sub-block count, which is also where increment stops.
    return DYGR_RANGE<const DYGR_BLK_SUBBLOCK_INFO*>{
        DYGR_FORWARD_ITERATOR<const DYGR_BLK_SUBBLOCK_INFO*>(new SUB_BLOCK_STATE(this, 0)),
        DYGR_FORWARD_ITERATOR<const DYGR_BLK_SUBBLOCK_INFO*>(new SUB_BLOCK_STATE(this, get_num_sub_blocks()))};
}

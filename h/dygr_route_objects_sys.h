/*
 * Answers questions about a routing element (kind, position, length, neighbour counts) and walks
 * its neighbours as routing GIDs, in whichever mode the singleton manager has active. Most
 * accessors first ask for the active mode, then either decode the built-in tables or pass the
 * element pointer to a flavour class. The neighbour iterator fetches its offsets and count once,
 * at construction, and turns one offset into a GID at each dereference. A type-erased wrapper lets
 * callers hold fanin and fanout walks as one iterator type. The manager's mode and tables are
 * shared state, so a route information has to be activated before elements are read.
 */
#pragma once
// Routing elements of the route graph and their accessors.
//
// Built-in flavour (mode 0): an element is (x, y, type index); the type
// record, shared by every element of the same kind and fanout pattern,
// holds the kind, attribute, index, length, direction and the positions
// of the type's fanout and fanin lists. A list at entry e holds its count
// at e + 1 and, from e + 2 on, the signed offsets of the neighbours' node
// ids from the element's own node id. Modes 1 to 3 forward to the host's
// flavour classes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include "dev_enums.h"
#include "dsym_dev_element_enum_sys.h"
#include "dygr_route_info_singleton_manager_sys.h"
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"

// Sharing works because neighbours are kept as offsets, not ids: an offset of 5 leads from node
// 100 to 105 and from node 240 to 245, so one record and one list serve both elements.
struct DYGR_ROUTE_ELEMENT_TYPE {
    uint16_t element;        // DEV_ELEMENT_ENUM
    int16_t attribute;
    int16_t index;
    uint8_t length;
    uint8_t direction;       // DEV_DIRECTION_ENUM in the high four bits
    uint32_t fanout_entry;   // all ones: no fanouts
    uint32_t fanin_entry;
};
// The fields fill 2 + 2 + 2 + 1 + 1 + 4 + 4 bytes with no padding. The type table is indexed with
// this stride, so a field added or widened here misplaces the records after the first unless the
// tables change too.
static_assert(sizeof(DYGR_ROUTE_ELEMENT_TYPE) == 16, "element-type records are 16 bytes");

// Marks an empty fanin list as well. The size functions test for it before they add 1 to the
// entry, because all ones plus 1 wraps to 0 and would take the first word of the table for a
// count.
inline constexpr uint32_t DYGR_NO_FANOUT_ENTRY = 0xFFFFFFFFu;

// A routing element as the route node accessors describe it.
struct DYGR_ROUTE_NODE {
    uint16_t element = 0;
    int x = 0, y = 0, attribute = 0, index = 0, length = 0, direction = 0;
};

class DYGR_ROUTE_ELEMENT;
// Declared ahead because DYGR_ROUTE_ELEMENT names the iterator as a return type, while the
// iterator's own code calls the element's size accessors.
template <bool FANIN, class T> class DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR;

namespace DYGR {
class UDM_TEMPLATE_GRAPH_ITER {
public:
    UDM_TEMPLATE_GRAPH_ITER() = default;
    // Keeps the pointer without copying the array, so the offsets have to outlive this object and
    // its copies.
    UDM_TEMPLATE_GRAPH_ITER(const int32_t* offsets, uint32_t base) : m_offsets(offsets), m_base(base) {}
    // Node id of the p-th neighbour (host operation).
    HOST_API uint32_t follow_to_node_id(int position) const;

private:
    const int32_t* m_offsets = nullptr;
    uint32_t m_base = 0;
};

// What a flavour hands the neighbour iterator. Mode 1 reads offsets and base_id, mode 2 also
// top_boundary_id, and mode 3 only tg_iter; in mode 0 the iterator leaves the defaults in place.
struct UDM_OFFSET_ARRAY_AND_TOP_PATH_ID {
    const int32_t* offsets = nullptr;
    uint32_t base_id = 0;
    // The iterator does not bound its walk by this count or the next one; it asks the element for
    // its fanout or fanin size.
    uint16_t regular_count = 0;
    uint16_t count_incl_redundant = 0;
    // The all-ones default lies above every other id, so without a boundary ordinary ids are not
    // pushed up a level.
    uint32_t top_boundary_id = 0xFFFFFFFFu;
    UDM_TEMPLATE_GRAPH_ITER tg_iter;
};
} // namespace DYGR

// The host's flavour classes. Every element operation of the three
// flavours is here; the fanout operation returns a routing GID.
#define DYGR_FLAVOUR_OPERATIONS                                                                       \
    static DEV_ELEMENT_ENUM get_element_enum(const DYGR_ROUTE_ELEMENT* e);                            \
    static int get_index(const DYGR_ROUTE_ELEMENT* e);                                                \
    static int get_fanout_size(const DYGR_ROUTE_ELEMENT* e);                                          \
    static int get_fanin_size(const DYGR_ROUTE_ELEMENT* e);                                           \
    static DYGR_ROUTE_NODE get_route_node(const DYGR_ROUTE_ELEMENT* e);                               \
    static int get_x(const DYGR_ROUTE_ELEMENT* e);                                                    \
    static int get_y(const DYGR_ROUTE_ELEMENT* e);                                                    \
    static int get_length(const DYGR_ROUTE_ELEMENT* e);                                               \
    static DEV_DIRECTION_ENUM get_direction(const DYGR_ROUTE_ELEMENT* e);                             \
    static DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID get_udm_offset_array(const DYGR_ROUTE_ELEMENT* e);  \
    static DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID get_udm_fanin_offset_array(const DYGR_ROUTE_ELEMENT* e); \
    static bool has_only_virtual_edge(const DYGR_ROUTE_ELEMENT* e);                                   \
    static uint32_t get_fanout_incl_purely_redundant_edges(const DYGR_ROUTE_ELEMENT* e, int position);

class HOST_API DYGR_ROUTE_ELEMENT_UDM {
public:
    DYGR_FLAVOUR_OPERATIONS
};
class HOST_API DYGR_ROUTE_ELEMENT_UDM_HIER {
public:
    DYGR_FLAVOUR_OPERATIONS
    // A destination at or above the offset array's top boundary names a
    // node of the level above; this gives that node's id.
    static uint32_t push_boundary_node_up_hierarchy(const DYGR_ROUTE_INFO* info,
                                                    const DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID& offsets,
                                                    uint32_t id);
    static const DYGR_ROUTE_INFO* get_static_rt_inf();
};
class HOST_API DYGR_ROUTE_ELEMENT_UDM_TG {
public:
    DYGR_FLAVOUR_OPERATIONS
};
#undef DYGR_FLAVOUR_OPERATIONS

// The built-in flavour's decoding of one element.
class HOST_API DYGR_ROUTE_ELEMENT_INTERNAL {
public:
    static const DYGR_ROUTE_ELEMENT_TYPE& type_of(const DYGR_ROUTE_ELEMENT* e);
    static uint32_t node_id_of(const DYGR_ROUTE_ELEMENT* e);
    static int get_fanout_size(const DYGR_ROUTE_ELEMENT* e);
    static int get_fanin_size(const DYGR_ROUTE_ELEMENT* e);
    // The built-in tables carry no virtual edges.
    static bool has_only_virtual_edge(const DYGR_ROUTE_ELEMENT*) { return false; }
};

namespace DYGR_DETAIL {
[[noreturn]] inline void no_active_route_info()
{
    MSG_INTERNAL_ERROR::report("m_active.is_valid()", FITTER_MODULE_TAG, "dygr_route_info_singleton_manager_sys", 224);
}
inline int active_mode()
{
    const DYGR_ROUTE_INFO_SINGLETON_MANAGER& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    // Checked before the mode is read, because m_mode starts as mode 0 even with nothing active,
    // and the built-in branch would then meet empty tables.
    if (!m.m_active.is_valid()) no_active_route_info();
    return m.m_mode;
}
} // namespace DYGR_DETAIL

// Dispatches an element operation on the active mode.
#define DYGR_DISPATCH(op, builtin)                                                                 \
    switch (DYGR_DETAIL::active_mode()) {                                                          \
    case DYGR_MODE_UDM: return DYGR_ROUTE_ELEMENT_UDM::op(this);                                   \
    case DYGR_MODE_UDM_HIER: return DYGR_ROUTE_ELEMENT_UDM_HIER::op(this);                         \
    case DYGR_MODE_UDM_TG: return DYGR_ROUTE_ELEMENT_UDM_TG::op(this);                             \
    default: return builtin;                                                                       \
    }

// The dispatching accessors look the mode up on each call, so the same element can answer
// differently after a mode change. In modes 1 to 3 they pass on only the element pointer and do
// not read the fields below. A mode value other than 1, 2 or 3 takes the built-in branch. Each
// branch of the dispatch returns, which is why the bodies have no return of their own.
class DYGR_ROUTE_ELEMENT {
public:
    int16_t m_x;
    int16_t m_y;
    // Index into the active type table; type_of checks it against num_types.
    uint32_t m_type;

    DEV_ELEMENT_ENUM get_element_enum() const
    {
        DYGR_DISPATCH(get_element_enum, static_cast<DEV_ELEMENT_ENUM>(type().element))
    }
    int get_index() const { DYGR_DISPATCH(get_index, static_cast<int>(type().index)) }
    int get_fanout_size() const { DYGR_DISPATCH(get_fanout_size, DYGR_ROUTE_ELEMENT_INTERNAL::get_fanout_size(this)) }
    int get_fanin_size() const { DYGR_DISPATCH(get_fanin_size, DYGR_ROUTE_ELEMENT_INTERNAL::get_fanin_size(this)) }
    int get_x() const { DYGR_DISPATCH(get_x, static_cast<int>(m_x)) }
    int get_y() const { DYGR_DISPATCH(get_y, static_cast<int>(m_y)) }
    int get_length() const { DYGR_DISPATCH(get_length, static_cast<int>(type().length)) }
    DEV_DIRECTION_ENUM get_direction() const
    {
        // The direction sits in the high four bits, so a stored 0x35 gives 3 and the low bits are
        // dropped.
        DYGR_DISPATCH(get_direction, static_cast<DEV_DIRECTION_ENUM>(type().direction >> 4))
    }
    bool has_only_virtual_edge() const
    {
        DYGR_DISPATCH(has_only_virtual_edge, DYGR_ROUTE_ELEMENT_INTERNAL::has_only_virtual_edge(this))
    }
    DYGR_ROUTE_NODE get_route_node() const { DYGR_DISPATCH(get_route_node, builtin_route_node()) }
    // The stand-in's element attribute is the wire's metal layer (0 for pins and clocks).
    int get_metal_layer() const { return get_route_node().attribute; }
    // The n part of the element's name; the stand-in's elements have n 0.
    int get_z() const { return 0; }
    // The element's real fanouts (no virtual or purely redundant edges), as routing GIDs.
    DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int> begin_real_fanout() const;
    // Compare it only with iterators of the same element: those of different elements are never
    // equal, so a loop would not stop.
    DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int> end_real_fanout() const;

private:
    const DYGR_ROUTE_ELEMENT_TYPE& type() const { return DYGR_ROUTE_ELEMENT_INTERNAL::type_of(this); }
    DYGR_ROUTE_NODE builtin_route_node() const
    {
        const DYGR_ROUTE_ELEMENT_TYPE& t = type();
        DYGR_ROUTE_NODE n;
        n.element = t.element;
        n.x = m_x;
        n.y = m_y;
        n.attribute = t.attribute;
        n.index = t.index;
        n.length = t.length;
        n.direction = t.direction >> 4;
        return n;
    }
};
// node_id_of divides an address distance by this size, so the element array has to be packed at
// exactly this stride.
static_assert(sizeof(DYGR_ROUTE_ELEMENT) == 8, "routing elements are 8 bytes");
#undef DYGR_DISPATCH

// ---- built-in decoding ------------------------------------------------------------
inline const DYGR_ROUTE_ELEMENT_TYPE& DYGR_ROUTE_ELEMENT_INTERNAL::type_of(const DYGR_ROUTE_ELEMENT* e)
{
    const DYGR_ROUTE_TABLES& t = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.m_tables;
    // The default tables have num_types 0, so every index fails this check until real tables are
    // set.
    if (e->m_type >= t.num_types)
        INTERNAL_FAIL("type index < number of element types", FITTER_MODULE_TAG);
    return t.types[e->m_type];
}

inline uint32_t DYGR_ROUTE_ELEMENT_INTERNAL::node_id_of(const DYGR_ROUTE_ELEMENT* e)
{
    const DYGR_ROUTE_TABLES& t = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.m_tables;
    // Addresses are compared as integers because ordering raw pointers into different arrays is
    // unspecified. With the array at 0x1000 and the element at 0x1018, the distance is 24 bytes
    // and the node id 24 / 8 = 3.
    const auto at = reinterpret_cast<std::uintptr_t>(e), first = reinterpret_cast<std::uintptr_t>(t.elements);
    // The id is the element's place in the active array, not a stored value, so a copy of an
    // element held elsewhere fails here.
    if (at < first || at >= first + std::uintptr_t(t.num_elements) * sizeof(DYGR_ROUTE_ELEMENT))
        INTERNAL_FAIL("element of the active route graph", FITTER_MODULE_TAG);
    return static_cast<uint32_t>((at - first) / sizeof(DYGR_ROUTE_ELEMENT));
}

inline int DYGR_ROUTE_ELEMENT_INTERNAL::get_fanout_size(const DYGR_ROUTE_ELEMENT* e)
{
    const DYGR_ROUTE_ELEMENT_TYPE& ty = type_of(e);
    if (ty.fanout_entry == DYGR_NO_FANOUT_ENTRY) return 0;
    // With fanout_entry 10 the count is read from word 11, and the iterator later takes its
    // offsets from word 12 on.
    const int32_t n = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.m_tables.fanout_table[ty.fanout_entry + 1];
    // A negative count is treated as an empty list, so an iterator over it starts at its end.
    return n < 0 ? 0 : n;
}

inline int DYGR_ROUTE_ELEMENT_INTERNAL::get_fanin_size(const DYGR_ROUTE_ELEMENT* e)
{
    const DYGR_ROUTE_ELEMENT_TYPE& ty = type_of(e);
    if (ty.fanin_entry == DYGR_NO_FANOUT_ENTRY) return 0;
    const int32_t n = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.m_tables.fanin_table[ty.fanin_entry + 1];
    return n < 0 ? 0 : n;
}

// ---- polymorphic forward iterator ---------------------------------------------------
template <class T> class DYGR_FORWARD_ITERATOR_STATE {
public:
    virtual ~DYGR_FORWARD_ITERATOR_STATE() = default;
    // The caller owns the returned object and has to delete it.
    virtual DYGR_FORWARD_ITERATOR_STATE* clone() const = 0;
    virtual T deref() const = 0;
    virtual void increment() = 0;
    virtual bool equal(const DYGR_FORWARD_ITERATOR_STATE& other) const = 0;
};

// Owns one iterator state; a copy owns a clone of it.
template <class T> class DYGR_FORWARD_ITERATOR {
public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;
    using iterator_category = std::forward_iterator_tag;

    // Takes ownership: the state has to come from new and have no other owner, as the destructor
    // deletes it. An iterator without a state ignores increments, fails on dereference and equals
    // only another empty one.
    explicit DYGR_FORWARD_ITERATOR(DYGR_FORWARD_ITERATOR_STATE<T>* state = nullptr) : m_state(state) {}
    // Sharing the state instead would make both iterators advance together and delete it twice.
    DYGR_FORWARD_ITERATOR(const DYGR_FORWARD_ITERATOR& o) : m_state(o.m_state ? o.m_state->clone() : nullptr) {}
    DYGR_FORWARD_ITERATOR(DYGR_FORWARD_ITERATOR&& o) noexcept : m_state(o.m_state) { o.m_state = nullptr; }
    // The parameter is already a copy or a moved value; after the swap it carries the old state
    // away and deletes it. Self-assignment therefore works, at the price of a clone.
    DYGR_FORWARD_ITERATOR& operator=(DYGR_FORWARD_ITERATOR o) noexcept
    {
        std::swap(m_state, o.m_state);
        return *this;
    }
    ~DYGR_FORWARD_ITERATOR() { delete m_state; }

    T operator*() const
    {
        if (!m_state) INTERNAL_FAIL("m_state", FITTER_MODULE_TAG);
        return m_state->deref();
    }
    DYGR_FORWARD_ITERATOR& operator++()
    {
        if (m_state) m_state->increment();
        return *this;
    }
    bool operator==(const DYGR_FORWARD_ITERATOR& o) const
    {
        if (!m_state || !o.m_state) return m_state == o.m_state;
        return m_state->equal(*o.m_state);
    }
    bool operator!=(const DYGR_FORWARD_ITERATOR& o) const { return !(*this == o); }

private:
    DYGR_FORWARD_ITERATOR_STATE<T>* m_state;
};

// begin() and end() return copies, each with its own cloned state, so a range can be walked
// repeatedly. Two default-constructed iterators give an empty range.
template <class T> struct DYGR_RANGE {
    DYGR_FORWARD_ITERATOR<T> m_begin, m_end;
    DYGR_FORWARD_ITERATOR<T> begin() const { return m_begin; }
    DYGR_FORWARD_ITERATOR<T> end() const { return m_end; }
};

// ---- neighbour GIDs of one element ----------------------------------------------------
// FANIN false walks the fanouts, true the fanins; both yield routing GIDs.

template <bool FANIN> class DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<FANIN, unsigned int> {
public:
    // Positioned on an element's neighbours under the active mode.
    DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR(const DYGR_ROUTE_ELEMENT* element, int position)
        : m_element(element), m_mode(DYGR_DETAIL::active_mode()), m_pos(position)
    {
        // Only the flavour of the active mode is asked for its offsets. Mode 0 needs none, as
        // builtin() reads the tables at each dereference.
        switch (m_mode) {
        case DYGR_MODE_UDM: m_offsets = FANIN ? DYGR_ROUTE_ELEMENT_UDM::get_udm_fanin_offset_array(element) : DYGR_ROUTE_ELEMENT_UDM::get_udm_offset_array(element); break;
        case DYGR_MODE_UDM_HIER: m_offsets = FANIN ? DYGR_ROUTE_ELEMENT_UDM_HIER::get_udm_fanin_offset_array(element) : DYGR_ROUTE_ELEMENT_UDM_HIER::get_udm_offset_array(element); break;
        case DYGR_MODE_UDM_TG: m_offsets = FANIN ? DYGR_ROUTE_ELEMENT_UDM_TG::get_udm_fanin_offset_array(element) : DYGR_ROUTE_ELEMENT_UDM_TG::get_udm_offset_array(element); break;
        default: break;
        }
        m_count = FANIN ? element->get_fanin_size() : element->get_fanout_size();
        // Position 0 of an element without neighbours is already the end, as is any position at or
        // past the count.
        m_is_end = m_pos >= m_count;
    }

    unsigned int operator*() const
    {
        if (m_is_end) MSG_INTERNAL_ERROR::report("!m_is_end", FITTER_MODULE_TAG, "dygr_route_objects_sys", 2789);
        switch (m_mode) {
        // Unsigned addition wraps, so negative offsets work: base 500 with offset -7 gives 493.
        // The GID bit is set only on the finished id.
        case DYGR_MODE_UDM: return (m_offsets.base_id + static_cast<uint32_t>(m_offsets.offsets[m_pos])) | DEV_ROUTING_GID_BIT;
        case DYGR_MODE_UDM_HIER: {
            uint32_t id = m_offsets.base_id + static_cast<uint32_t>(m_offsets.offsets[m_pos]);
            // The boundary is compared with the bare id, before the GID bit goes in. With base
            // 500, offset 20 and a boundary of 510, the id 520 is replaced by that of the node one
            // level up.
            if (id >= m_offsets.top_boundary_id)
                id = DYGR_ROUTE_ELEMENT_UDM_HIER::push_boundary_node_up_hierarchy(DYGR_ROUTE_ELEMENT_UDM_HIER::get_static_rt_inf(), m_offsets, id);
            return id | DEV_ROUTING_GID_BIT;
        }
        case DYGR_MODE_UDM_TG: return m_offsets.tg_iter.follow_to_node_id(m_pos) | DEV_ROUTING_GID_BIT;
        case DYGR_MODE_INTERNAL: return builtin();
        default: MSG_INTERNAL_ERROR::report("unhandled", FITTER_MODULE_TAG, "dygr_route_objects_sys", 2814);
        }
    }

    DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR& operator++()
    {
        // With a count of 3, stepping from position 2 reaches 3 and sets the end flag; further
        // steps change nothing.
        if (!m_is_end && ++m_pos >= m_count) m_is_end = true;
        return *this;
    }
    bool operator==(const DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR& o) const
    {
        // Two end iterators of one element are equal whatever their positions, and an end never
        // equals an iterator still on a neighbour.
        if (m_is_end || o.m_is_end) return m_is_end == o.m_is_end && m_element == o.m_element;
        return m_element == o.m_element && m_pos == o.m_pos;
    }
    bool operator!=(const DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR& o) const { return !(*this == o); }
    bool is_end() const { return m_is_end; }

private:
    unsigned int builtin() const
    {
        // The mode is read again here, unlike m_mode, which was fixed at construction. A fanout
        // walk begun in mode 0 thus follows a later switch to another mode.
        const int active = DYGR_DETAIL::active_mode();
        if (!FANIN) {
            switch (active) {
            case DYGR_MODE_UDM: return DYGR_ROUTE_ELEMENT_UDM::get_fanout_incl_purely_redundant_edges(m_element, m_pos);
            case DYGR_MODE_UDM_HIER: return DYGR_ROUTE_ELEMENT_UDM_HIER::get_fanout_incl_purely_redundant_edges(m_element, m_pos);
            case DYGR_MODE_UDM_TG: return DYGR_ROUTE_ELEMENT_UDM_TG::get_fanout_incl_purely_redundant_edges(m_element, m_pos);
            default: break;
            }
        }
        const DYGR_ROUTE_TABLES& t = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.m_tables;
        const DYGR_ROUTE_ELEMENT_TYPE& ty = DYGR_ROUTE_ELEMENT_INTERNAL::type_of(m_element);
        const uint32_t entry = FANIN ? ty.fanin_entry : ty.fanout_entry;
        const int32_t* table = FANIN ? t.fanin_table : t.fanout_table;
        // The offset is added after the GID bit is set: node 100 with offset -3 gives the GID of
        // node 97. At position 0 the offset is word entry + 2, past the count.
        return (DYGR_ROUTE_ELEMENT_INTERNAL::node_id_of(m_element) | DEV_ROUTING_GID_BIT) +
               static_cast<uint32_t>(table[entry + 2 + static_cast<uint32_t>(m_pos)]);
    }

    // Not owned; the element has to outlive the iterator.
    const DYGR_ROUTE_ELEMENT* m_element;
    DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID m_offsets;
    bool m_is_end = false;
    // Kept from construction so that a dereference reads m_offsets the way the flavour that filled
    // it expects.
    int m_mode;
    int m_pos;
    int m_count = 0;
};

inline DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int> DYGR_ROUTE_ELEMENT::begin_real_fanout() const
{
    return DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int>(this, 0);
}

inline DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int> DYGR_ROUTE_ELEMENT::end_real_fanout() const
{
    // Starting at the element's own count sets the end flag in the constructor.
    return DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int>(this, get_fanout_size());
}

// The forward-iterator state around a neighbour iterator.
template <bool FANIN>
class DYGR_NEIGHBOUR_GID_STATE final : public DYGR_FORWARD_ITERATOR_STATE<unsigned int> {
public:
    explicit DYGR_NEIGHBOUR_GID_STATE(const DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<FANIN, unsigned int>& it) : m_it(it) {}
    DYGR_FORWARD_ITERATOR_STATE<unsigned int>* clone() const override { return new DYGR_NEIGHBOUR_GID_STATE(*this); }
    unsigned int deref() const override { return *m_it; }
    void increment() override { ++m_it; }
    bool equal(const DYGR_FORWARD_ITERATOR_STATE<unsigned int>& o) const override
    {
        // Fanin and fanout states are different types behind the same base, so the cast yields
        // null for a mixed pair and they compare unequal.
        const auto* p = dynamic_cast<const DYGR_NEIGHBOUR_GID_STATE*>(&o);
        return p && p->m_it == m_it;
    }

private:
    DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<FANIN, unsigned int> m_it;
};

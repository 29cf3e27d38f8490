// The route graph's packed tables (builder), the route-information manager
// and the flavour classes of modes 1 to 3.
//
// The flavour view (DYGR_UDM_DATA) is the same graph as offset arrays per
// element: the regular fanouts, then any purely redundant ones; it is
// built from the packed tables the first time a flavour is asked.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

namespace HOST {

struct DYGR_UDM_DATA {
    // Set up by the builder.
    std::unordered_map<uint32_t, std::vector<uint32_t>> redundant;
    std::vector<uint32_t> virtual_only;
    uint32_t top_boundary = 0xFFFFFFFFu;
    std::unordered_map<uint32_t, uint32_t> boundary_alias;
    // Built on first use.
    bool built = false;
    std::vector<uint32_t> fo_start, fi_start;
    std::vector<int32_t> fo_off, fi_off;
    std::vector<uint16_t> fo_regular;
    std::vector<uint8_t> is_virtual_only;
};

DYGR_UDM_DATA* dygr_udm_data(const DYGR_ROUTE_GRAPH& g);

} // namespace HOST

using namespace HOST;

// ---- the graph ----------------------------------------------------------------------------
DYGR_ROUTE_GRAPH::~DYGR_ROUTE_GRAPH() { delete static_cast<DYGR_UDM_DATA*>(m_udm_view); }

DYGR_ROUTE_TABLES DYGR_ROUTE_GRAPH::get_tables() const
{
    DYGR_ROUTE_TABLES t;
    t.elements = m_elements.data();
    t.num_elements = static_cast<uint32_t>(m_elements.size());
    t.types = m_types.data();
    t.num_types = static_cast<uint32_t>(m_types.size());
    t.fanout_table = m_fanout_table.data();
    t.fanout_table_size = static_cast<uint32_t>(m_fanout_table.size());
    t.fanin_table = m_fanin_table.data();
    t.fanin_table_size = static_cast<uint32_t>(m_fanin_table.size());
    return t;
}

std::size_t DYGR_ROUTE_GRAPH::memory_bytes() const
{
    return m_elements.capacity() * sizeof(DYGR_ROUTE_ELEMENT) + m_types.capacity() * sizeof(DYGR_ROUTE_ELEMENT_TYPE) +
           (m_fanout_table.capacity() + m_fanin_table.capacity()) * sizeof(int32_t);
}

// Friend access for the flavour view.
struct DYGR_UDM_VIEW_ACCESS {
    static void*& view(const DYGR_ROUTE_GRAPH& g) { return g.m_udm_view; }
    static const std::vector<DYGR_ROUTE_ELEMENT>& elements(const DYGR_ROUTE_GRAPH& g) { return g.m_elements; }
};

namespace HOST {
DYGR_UDM_DATA* dygr_udm_data(const DYGR_ROUTE_GRAPH& g)
{
    void*& v = DYGR_UDM_VIEW_ACCESS::view(g);
    if (!v) v = new DYGR_UDM_DATA();
    return static_cast<DYGR_UDM_DATA*>(v);
}
} // namespace HOST

// ---- builder ----------------------------------------------------------------------------
namespace {

// Interns int lists into a packed table: entry e holds 0 at e, the count
// at e + 1 and the values from e + 2.
uint64_t hash_words(const int32_t* v, uint32_t n)
{
    uint64_t h = 1469598103934665603ull ^ n;
    for (uint32_t i = 0; i < n; ++i) {
        h ^= static_cast<uint32_t>(v[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Open-addressing index from a 64-bit hash to values; the caller's
// predicate tells equal keys apart.
struct FLAT_INDEX {
    struct SLOT {
        uint64_t hash;
        uint32_t value;
        bool used;
    };
    std::vector<SLOT> slots = std::vector<SLOT>(1024, SLOT{0, 0, false});
    std::size_t count = 0;

    template <class EQUAL> bool find(uint64_t h, EQUAL equal, uint32_t& value) const
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask; slots[i].used; i = (i + 1) & mask)
            if (slots[i].hash == h && equal(slots[i].value)) {
                value = slots[i].value;
                return true;
            }
        return false;
    }
    void insert(uint64_t h, uint32_t value)
    {
        if (2 * (count + 1) > slots.size()) {
            std::vector<SLOT> old(slots.size() * 2, SLOT{0, 0, false});
            old.swap(slots);
            count = 0;
            for (const SLOT& s : old)
                if (s.used) insert(s.hash, s.value);
        }
        const std::size_t mask = slots.size() - 1;
        std::size_t i = h & mask;
        while (slots[i].used) i = (i + 1) & mask;
        slots[i] = SLOT{h, value, true};
        ++count;
    }
};

struct LIST_POOL {
    std::vector<int32_t>& table;
    FLAT_INDEX index;
    explicit LIST_POOL(std::vector<int32_t>& t) : table(t) {}
    uint32_t intern(const int32_t* values, uint32_t n)
    {
        if (n == 0) return DYGR_NO_FANOUT_ENTRY;
        const uint64_t h = hash_words(values, n);
        uint32_t e = 0;
        if (index.find(h, [&](uint32_t at) { return static_cast<uint32_t>(table[at + 1]) == n && std::equal(values, values + n, table.begin() + at + 2); }, e))
            return e;
        e = static_cast<uint32_t>(table.size());
        table.push_back(0);
        table.push_back(static_cast<int32_t>(n));
        table.insert(table.end(), values, values + n);
        index.insert(h, e);
        return e;
    }
};

} // namespace

void DYGR_ROUTE_GRAPH_BUILDER::build(DYGR_ROUTE_GRAPH& g, const std::vector<NODE>& nodes, const std::vector<uint32_t>& fo_start,
                                     const std::vector<uint32_t>& fo_targets)
{
    const uint32_t n = static_cast<uint32_t>(nodes.size());
    if (fo_start.size() != n + 1u || fo_start.back() != fo_targets.size())
        INTERNAL_FAIL("fanout_start.size() == nodes.size() + 1", "HOST");
    if (n >= DEV_GID_INDEX_MASK) INTERNAL_FAIL("nodes.size() < 2^31 - 1", "HOST");

    // Fanins by transposition, kept in increasing source order.
    std::vector<uint32_t> fi_start(n + 1, 0), fi_src(fo_targets.size());
    for (uint32_t t : fo_targets) {
        if (t >= n) INTERNAL_FAIL("fanout target < nodes.size()", "HOST");
        ++fi_start[t + 1];
    }
    for (uint32_t i = 0; i < n; ++i) fi_start[i + 1] += fi_start[i];
    {
        std::vector<uint32_t> fill(fi_start.begin(), fi_start.end() - 1);
        for (uint32_t s = 0; s < n; ++s)
            for (uint32_t k = fo_start[s]; k < fo_start[s + 1]; ++k) fi_src[fill[fo_targets[k]]++] = s;
    }

    g.m_elements.assign(n, DYGR_ROUTE_ELEMENT{0, 0, 0});
    g.m_types.clear();
    g.m_fanout_table.clear();
    g.m_fanin_table.clear();
    LIST_POOL fo_pool(g.m_fanout_table), fi_pool(g.m_fanin_table);
    FLAT_INDEX type_index;
    std::vector<int32_t> scratch;
    for (uint32_t i = 0; i < n; ++i) {
        const NODE& nd = nodes[i];
        DYGR_ROUTE_ELEMENT_TYPE ty;
        std::memset(&ty, 0, sizeof ty);
        ty.element = static_cast<uint16_t>(nd.element);
        ty.attribute = static_cast<int16_t>(nd.attribute);
        ty.index = static_cast<int16_t>(nd.index);
        ty.length = static_cast<uint8_t>(nd.length);
        ty.direction = static_cast<uint8_t>(static_cast<int>(nd.direction) << 4);
        scratch.clear();
        for (uint32_t k = fo_start[i]; k < fo_start[i + 1]; ++k)
            scratch.push_back(static_cast<int32_t>(static_cast<int64_t>(fo_targets[k]) - static_cast<int64_t>(i)));
        ty.fanout_entry = fo_pool.intern(scratch.data(), static_cast<uint32_t>(scratch.size()));
        scratch.clear();
        for (uint32_t k = fi_start[i]; k < fi_start[i + 1]; ++k)
            scratch.push_back(static_cast<int32_t>(static_cast<int64_t>(fi_src[k]) - static_cast<int64_t>(i)));
        ty.fanin_entry = fi_pool.intern(scratch.data(), static_cast<uint32_t>(scratch.size()));
        const uint64_t h = hash_words(reinterpret_cast<const int32_t*>(&ty), sizeof ty / sizeof(int32_t));
        uint32_t t = 0;
        if (!type_index.find(h, [&](uint32_t at) { return std::memcmp(&g.m_types[at], &ty, sizeof ty) == 0; }, t)) {
            t = static_cast<uint32_t>(g.m_types.size());
            g.m_types.push_back(ty);
            type_index.insert(h, t);
        }
        g.m_elements[i] = DYGR_ROUTE_ELEMENT{static_cast<int16_t>(nd.x), static_cast<int16_t>(nd.y), t};
    }
    g.m_types.shrink_to_fit();
    g.m_fanout_table.shrink_to_fit();
    g.m_fanin_table.shrink_to_fit();
}

void DYGR_ROUTE_GRAPH_BUILDER::build_raw(DYGR_ROUTE_GRAPH& g, std::vector<DYGR_ROUTE_ELEMENT> elements,
                                         std::vector<DYGR_ROUTE_ELEMENT_TYPE> types, std::vector<int32_t> fanout_table,
                                         std::vector<int32_t> fanin_table)
{
    g.m_elements = std::move(elements);
    g.m_types = std::move(types);
    g.m_fanout_table = std::move(fanout_table);
    g.m_fanin_table = std::move(fanin_table);
}

void DYGR_ROUTE_GRAPH_BUILDER::set_route_info(DYGR_ROUTE_GRAPH& g, const DYGR_ROUTE_INFO* info) { g.m_route_info = info; }

void DYGR_ROUTE_GRAPH_BUILDER::set_includes_redundant(DYGR_ROUTE_GRAPH& g, bool on) { g.m_includes_redundant = on; }

void DYGR_ROUTE_GRAPH_BUILDER::add_redundant_fanout(DYGR_ROUTE_GRAPH& g, uint32_t node, uint32_t target)
{
    DYGR_UDM_DATA* d = dygr_udm_data(g);
    d->redundant[node].push_back(target);
    d->built = false;
}

void DYGR_ROUTE_GRAPH_BUILDER::set_virtual_only(DYGR_ROUTE_GRAPH& g, uint32_t node)
{
    DYGR_UDM_DATA* d = dygr_udm_data(g);
    d->virtual_only.push_back(node);
    d->built = false;
}

void DYGR_ROUTE_GRAPH_BUILDER::set_top_boundary(DYGR_ROUTE_GRAPH& g, uint32_t boundary) { dygr_udm_data(g)->top_boundary = boundary; }

void DYGR_ROUTE_GRAPH_BUILDER::add_boundary_alias(DYGR_ROUTE_GRAPH& g, uint32_t alias, uint32_t node)
{
    dygr_udm_data(g)->boundary_alias[alias] = node;
}

// ---- manager ------------------------------------------------------------------------------
DYGR_ROUTE_INFO_SINGLETON_MANAGER DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;

void DYGR_ROUTE_INFO_SINGLETON_MANAGER::activate(DYGR_ROUTE_INFO* info, int mode)
{
    HOST::journal("DYGR_ROUTE_INFO_SINGLETON_MANAGER::activate", info ? "route_info" : "null", mode);
    if (mode < DYGR_MODE_INTERNAL || mode > DYGR_MODE_UDM_TG)
        INTERNAL_FAIL("mode >= 0 && mode <= 3", "HOST");
    m_active.reset(info);
    m_mode = mode;
    m_tables = info ? info->get_route_graph()->get_tables() : DYGR_ROUTE_TABLES();
}

void DYGR_ROUTE_INFO_SINGLETON_MANAGER::set_mode(int mode)
{
    if (mode < DYGR_MODE_INTERNAL || mode > DYGR_MODE_UDM_TG)
        INTERNAL_FAIL("mode >= 0 && mode <= 3", "HOST");
    m_mode = mode;
}

// ---- flavours ---------------------------------------------------------------------------------
namespace {

const DYGR_ROUTE_GRAPH& active_graph()
{
    const auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    if (!m.m_active.is_valid()) DYGR_DETAIL::no_active_route_info();
    return *m.m_active->get_route_graph();
}

uint32_t node_of(const DYGR_ROUTE_GRAPH& g, const DYGR_ROUTE_ELEMENT* e)
{
    const auto& els = DYGR_UDM_VIEW_ACCESS::elements(g);
    const auto at = reinterpret_cast<std::uintptr_t>(e), first = reinterpret_cast<std::uintptr_t>(els.data());
    if (els.empty() || at < first || at >= first + els.size() * sizeof(DYGR_ROUTE_ELEMENT))
        INTERNAL_FAIL("element of the active route graph", "HOST");
    return static_cast<uint32_t>((at - first) / sizeof(DYGR_ROUTE_ELEMENT));
}

const DYGR_UDM_DATA& view(const DYGR_ROUTE_GRAPH& g)
{
    DYGR_UDM_DATA& d = *dygr_udm_data(g);
    if (d.built) return d;
    const uint32_t n = g.get_num_elements();
    const auto& types = g.get_types();
    const auto& fot = g.get_fanout_table();
    const auto& fit = g.get_fanin_table();
    const auto& els = DYGR_UDM_VIEW_ACCESS::elements(g);
    d.fo_start.assign(n + 1, 0);
    d.fi_start.assign(n + 1, 0);
    d.fo_regular.assign(n, 0);
    d.is_virtual_only.assign(n, 0);
    d.fo_off.clear();
    d.fi_off.clear();
    for (uint32_t i = 0; i < n; ++i) {
        const DYGR_ROUTE_ELEMENT_TYPE& ty = types[els[i].m_type];
        int cnt = ty.fanout_entry == DYGR_NO_FANOUT_ENTRY ? 0 : std::max(0, fot[ty.fanout_entry + 1]);
        for (int k = 0; k < cnt; ++k) d.fo_off.push_back(fot[ty.fanout_entry + 2 + k]);
        d.fo_regular[i] = static_cast<uint16_t>(cnt);
        auto r = d.redundant.find(i);
        if (r != d.redundant.end())
            for (uint32_t t : r->second) d.fo_off.push_back(static_cast<int32_t>(int64_t(t) - int64_t(i)));
        d.fo_start[i + 1] = static_cast<uint32_t>(d.fo_off.size());
        int fcnt = ty.fanin_entry == DYGR_NO_FANOUT_ENTRY ? 0 : std::max(0, fit[ty.fanin_entry + 1]);
        for (int k = 0; k < fcnt; ++k) d.fi_off.push_back(fit[ty.fanin_entry + 2 + k]);
        d.fi_start[i + 1] = static_cast<uint32_t>(d.fi_off.size());
    }
    for (uint32_t v : d.virtual_only)
        if (v < n) d.is_virtual_only[v] = 1;
    d.built = true;
    return d;
}

const DYGR_ROUTE_ELEMENT_TYPE& type_of(const DYGR_ROUTE_GRAPH& g, const DYGR_ROUTE_ELEMENT* e)
{
    node_of(g, e);
    return g.get_types()[e->m_type];
}

DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID offsets_of(const DYGR_ROUTE_ELEMENT* e, bool fanin)
{
    const DYGR_ROUTE_GRAPH& g = active_graph();
    const uint32_t i = node_of(g, e);
    const DYGR_UDM_DATA& d = view(g);
    DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID o;
    o.base_id = i;
    o.top_boundary_id = d.top_boundary;
    if (fanin) {
        o.offsets = d.fi_off.data() + d.fi_start[i];
        o.regular_count = o.count_incl_redundant = static_cast<uint16_t>(d.fi_start[i + 1] - d.fi_start[i]);
    } else {
        o.offsets = d.fo_off.data() + d.fo_start[i];
        o.regular_count = d.fo_regular[i];
        o.count_incl_redundant = static_cast<uint16_t>(d.fo_start[i + 1] - d.fo_start[i]);
    }
    o.tg_iter = DYGR::UDM_TEMPLATE_GRAPH_ITER(o.offsets, o.base_id);
    return o;
}

DYGR_ROUTE_NODE node_fields(const DYGR_ROUTE_ELEMENT* e)
{
    const DYGR_ROUTE_ELEMENT_TYPE& t = type_of(active_graph(), e);
    DYGR_ROUTE_NODE n;
    n.element = t.element;
    n.x = e->m_x;
    n.y = e->m_y;
    n.attribute = t.attribute;
    n.index = t.index;
    n.length = t.length;
    n.direction = t.direction >> 4;
    return n;
}

// Regular fanouts, except that a lone virtual edge is no fanout.
int real_fanout_count(const DYGR_ROUTE_ELEMENT* e)
{
    const DYGR_ROUTE_GRAPH& g = active_graph();
    const uint32_t i = node_of(g, e);
    const DYGR_UDM_DATA& d = view(g);
    const int n = d.fo_regular[i];
    return n == 1 && d.is_virtual_only[i] ? 0 : n;
}

uint32_t redundant_fanout(const DYGR_ROUTE_ELEMENT* e, int position)
{
    const DYGR_ROUTE_GRAPH& g = active_graph();
    const uint32_t i = node_of(g, e);
    const DYGR_UDM_DATA& d = view(g);
    if (position < 0 || d.fo_start[i] + uint32_t(position) >= d.fo_start[i + 1])
        INTERNAL_FAIL("position < fanout count", "HOST");
    return (i + static_cast<uint32_t>(d.fo_off[d.fo_start[i] + uint32_t(position)])) | DEV_ROUTING_GID_BIT;
}

} // namespace

uint32_t DYGR::UDM_TEMPLATE_GRAPH_ITER::follow_to_node_id(int position) const
{
    if (!m_offsets) INTERNAL_FAIL("m_offsets", "HOST");
    return m_base + static_cast<uint32_t>(m_offsets[position]);
}

#define DYGR_FLAVOUR_BODIES(CLASS)                                                                                        \
    DEV_ELEMENT_ENUM CLASS::get_element_enum(const DYGR_ROUTE_ELEMENT* e) { return static_cast<DEV_ELEMENT_ENUM>(node_fields(e).element); } \
    int CLASS::get_index(const DYGR_ROUTE_ELEMENT* e) { return node_fields(e).index; }                                   \
    int CLASS::get_fanout_size(const DYGR_ROUTE_ELEMENT* e) { return real_fanout_count(e); }                              \
    int CLASS::get_fanin_size(const DYGR_ROUTE_ELEMENT* e) { return offsets_of(e, true).regular_count; }                 \
    DYGR_ROUTE_NODE CLASS::get_route_node(const DYGR_ROUTE_ELEMENT* e) { return node_fields(e); }                        \
    int CLASS::get_x(const DYGR_ROUTE_ELEMENT* e) { return node_fields(e).x; }                                          \
    int CLASS::get_y(const DYGR_ROUTE_ELEMENT* e) { return node_fields(e).y; }                                          \
    int CLASS::get_length(const DYGR_ROUTE_ELEMENT* e) { return node_fields(e).length; }                                \
    DEV_DIRECTION_ENUM CLASS::get_direction(const DYGR_ROUTE_ELEMENT* e) { return static_cast<DEV_DIRECTION_ENUM>(node_fields(e).direction); } \
    DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID CLASS::get_udm_offset_array(const DYGR_ROUTE_ELEMENT* e) { return offsets_of(e, false); } \
    DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID CLASS::get_udm_fanin_offset_array(const DYGR_ROUTE_ELEMENT* e) { return offsets_of(e, true); } \
    bool CLASS::has_only_virtual_edge(const DYGR_ROUTE_ELEMENT* e)                                                       \
    {                                                                                                                    \
        const DYGR_ROUTE_GRAPH& g = active_graph();                                                                      \
        return view(g).is_virtual_only[node_of(g, e)] != 0;                                                              \
    }                                                                                                                    \
    uint32_t CLASS::get_fanout_incl_purely_redundant_edges(const DYGR_ROUTE_ELEMENT* e, int position) { return redundant_fanout(e, position); }

DYGR_FLAVOUR_BODIES(DYGR_ROUTE_ELEMENT_UDM)
DYGR_FLAVOUR_BODIES(DYGR_ROUTE_ELEMENT_UDM_HIER)
DYGR_FLAVOUR_BODIES(DYGR_ROUTE_ELEMENT_UDM_TG)
#undef DYGR_FLAVOUR_BODIES

uint32_t DYGR_ROUTE_ELEMENT_UDM_HIER::push_boundary_node_up_hierarchy(const DYGR_ROUTE_INFO* info,
                                                                      const DYGR::UDM_OFFSET_ARRAY_AND_TOP_PATH_ID&, uint32_t id)
{
    if (!info) INTERNAL_FAIL("info", "HOST");
    const DYGR_UDM_DATA& d = *dygr_udm_data(*info->get_route_graph());
    auto it = d.boundary_alias.find(id);
    if (it == d.boundary_alias.end()) INTERNAL_FAIL("boundary node has an alias", "HOST");
    return it->second;
}

const DYGR_ROUTE_INFO* DYGR_ROUTE_ELEMENT_UDM_HIER::get_static_rt_inf()
{
    return DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.m_active.get();
}

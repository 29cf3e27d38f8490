// Die, placement and route information of a stand-in die: lookups by GID,
// by location and by name, block pins, edge classes, delays and
// pipeline-register sites. Per-element lookups are plain reads and are not
// journaled (routers call them millions of times); set-up calls are.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

using namespace HOST;

// ---- DYGR_DIE_IMPL ------------------------------------------------------------------------

const DYGR_ROUTE_ELEMENT_TYPE& DYGR_DIE_IMPL::node_type(uint32_t node) const
{
    // The reference returned points into the graph's shared type table, so one record can stand
    // for many nodes and stays usable only while that table is left alone. Position is not part of
    // the type; callers that need x or y read the route element itself.
    const DYGR_ROUTE_ELEMENT* e = graph.get_dygr_route_element(node);
    if (!e) MSG_INTERNAL_ERROR::report("node < number of route elements", "HOST", __FILE__, __LINE__);
    return graph.get_types()[e->m_type];
}

// Reads one packed record of the fanout table. The word after the entry position holds the count,
// and the neighbour offsets follow it. With fanout_entry 8, tab[9] = 2, tab[10] = 5 and tab[11] =
// -3, node 100 drives nodes 105 and 97. Offsets are relative to the node, which lets nodes in
// different places share a record. The result keeps the table's order.
std::vector<uint32_t> DYGR_DIE_IMPL::fanouts(uint32_t node) const
{
    std::vector<uint32_t> r;
    const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(node);
    if (t.fanout_entry == DYGR_NO_FANOUT_ENTRY) return r;
    const auto& tab = graph.get_fanout_table();
    // A count below zero is read as an empty list, so the loop does not run.
    const int n = std::max(0, tab[t.fanout_entry + 1]);
    // A negative offset becomes a large unsigned number and the addition wraps modulo 2^32, which
    // lands on the lower node id as intended. The mask then keeps just the index bits, so the
    // result is a plain node id without the routing bit.
    for (int k = 0; k < n; ++k) r.push_back((node + static_cast<uint32_t>(tab[t.fanout_entry + 2 + k])) & DEV_GID_INDEX_MASK);
    return r;
}

// Mirrors fanouts() on the separate fanin table. Nothing is derived from the fanouts here, so
// whoever fills the graph has to keep both tables consistent.
std::vector<uint32_t> DYGR_DIE_IMPL::fanins(uint32_t node) const
{
    std::vector<uint32_t> r;
    const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(node);
    if (t.fanin_entry == DYGR_NO_FANOUT_ENTRY) return r;
    const auto& tab = graph.get_fanin_table();
    const int n = std::max(0, tab[t.fanin_entry + 1]);
    for (int k = 0; k < n; ++k) r.push_back((node + static_cast<uint32_t>(tab[t.fanin_entry + 2 + k])) & DEV_GID_INDEX_MASK);
    return r;
}

// Works in two stages: for a part's die the position is computed from the tile's layout, and
// whatever is not settled there is looked up by key in extra_nodes. The layout walk must match the
// order in which the tile's nodes were numbered, wires first and then pins.
int64_t DYGR_DIE_IMPL::find_node(DEV_ELEMENT_ENUM element, int x, int y, int index) const
{
    if (!tile_node_first.empty() && on_grid(x, y)) {
        // A tile holds the wires of every kind that fits from it, in the
        // order of the wire table, then its pins: compute where to look.
        const int ti = tile_index(x, y);
        // `at` moves through the tile's id range as the walk skips wire kinds. When the loop ends
        // without a match it stands on the first id after the wires, which is where the pins
        // begin.
        uint32_t at = tile_node_first[ti];
        const uint32_t end = tile_node_first[ti + 1];
        for (const DYGR_WIRE_DEF& w : dygr_wire_defs()) {
            // A wire must end on the grid to exist in this tile. With nx = 10, a horizontal wire
            // of length 4 starting at x = 7 would end at 11, beyond column 9, so the kind takes no
            // ids here and `at` must not advance for it.
            const bool fits = w.horizontal ? x + w.length <= nx - 1 : y + w.length <= ny - 1;
            if (w.element == element) {
                // Tracks are counted per direction, so a kind owns twice that many ids: 8 tracks
                // give indexes 0 to 15. A wire kind is settled here, hit or miss, and does not go
                // on to the pin search or to extra_nodes.
                if (!fits || index < 0 || index >= 2 * w.tracks) return -1;
                at += static_cast<uint32_t>(index);
                // The computed id is checked against the node's own kind and index, so a tile
                // numbered in another way gives -1 instead of a wrong node.
                const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(at);
                return t.element == element && t.index == index ? static_cast<int64_t>(at) : -1;
            }
            if (fits) at += static_cast<uint32_t>(2 * w.tracks);
        }
        // LAB pins are found without a search: inputs come first by index, then the 40 outputs.
        // Output index 96 is therefore expected at `at` + 60 + 2. For other kinds the guess stays
        // on the first pin, which is simply tested first.
        uint32_t guess = at;
        if (element == DEV_ELEMENT_LEIM) guess = at + static_cast<uint32_t>(index);
        if (element == DEV_ELEMENT_LAB_RE) guess = at + DYGR_LAB_INPUTS + static_cast<uint32_t>(index - DYGR_LAB_OUTPUT_INDEX0);
        // Index arithmetic is unsigned, so index -1 gives `at` - 1 and fails the lower bound. The
        // upper bound keeps the guess inside this tile, and the kind and index test below has the
        // last word.
        if (guess >= at && guess < end) {
            const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(guess);
            if (t.element == element && t.index == index) return guess;
        }
        // Pins whose position has no formula above are found by scanning the rest of the tile.
        // This also catches LAB pins that are not at the guessed place.
        for (uint32_t n = at; n < end; ++n) {
            const DYGR_ROUTE_ELEMENT_TYPE& t = node_type(n);
            if (t.element == element && t.index == index) return n;
        }
    }
    // Reached for clock-network nodes, for pins the tile does not hold, for positions off the
    // grid, and for every lookup on a hand-built die, whose tile_node_first is empty.
    auto it = extra_nodes.find(dygr_node_key(element, x, y, index));
    return it == extra_nodes.end() ? -1 : static_cast<int64_t>(it->second);
}

namespace {

// "<KIND>_X<x>_Y<y>_N<n>[_I<i>]" -> parts; false when the text has another shape.
bool parse_name(const std::string& s, std::string& kind, int& x, int& y, int& n, int& index, bool& has_index)
{
    // Accepts an optional minus sign and digits. The limit of nine characters keeps the value at
    // or below 999999999, which fits an int, so atoi cannot overflow. An empty text and a lone
    // minus are refused.
    auto number = [](const std::string& t, int& v) {
        if (t.empty() || t.size() > 9) return false;
        std::size_t i = t[0] == '-' ? 1 : 0;
        if (i == t.size()) return false;
        for (std::size_t k = i; k < t.size(); ++k)
            if (t[k] < '0' || t[k] > '9') return false;
        v = std::atoi(t.c_str());
        return true;
    };
    std::string rest = s;
    has_index = false;
    // The text is taken apart from its right end, so a kind may itself contain the separators.
    // "A_X3_Y4_N0_I12" gives index 12, n 0, y 4, x 3 and the kind A, in that order.
    const std::size_t pi = rest.rfind("_I");
    const std::size_t pn = rest.rfind("_N");
    if (pn == std::string::npos) return false;
    // An "_I" to the left of the last "_N" is part of the kind or of another field, not an index
    // suffix, and is left in place.
    if (pi != std::string::npos && pi > pn) {
        if (!number(rest.substr(pi + 2), index)) return false;
        has_index = true;
        rest = rest.substr(0, pi);
    }
    // Fields are written as they are recognised, so after a false return n, y or index may already
    // have changed. Callers must not use the outputs then.
    if (!number(rest.substr(pn + 2), n)) return false;
    rest = rest.substr(0, pn);
    const std::size_t py = rest.rfind("_Y");
    if (py == std::string::npos || !number(rest.substr(py + 2), y)) return false;
    rest = rest.substr(0, py);
    const std::size_t px = rest.rfind("_X");
    // A separator at position 0 would leave an empty kind, so such a text is refused.
    if (px == std::string::npos || px == 0 || !number(rest.substr(px + 2), x)) return false;
    kind = rest.substr(0, px);
    return true;
}

// Writes the form that parse_name reads back with has_index set. The N field is fixed at 0 for
// routing elements, and the "_I" suffix is what tells their names from those of placement blocks.
std::string route_name(DEV_ELEMENT_ENUM e, int x, int y, int index)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s_X%d_Y%d_N0_I%d", dsym_enum_to_symbol(e).cname(), x, y, index);
    return buf;
}

// Whether a kind counts as a routing kind depends on this die's node counts, not on a fixed list.
// A kind with no nodes here is handled as a placement kind by get_gid and parse_location.
bool is_route_kind(const DYGR_DIE_IMPL& d, DEV_ELEMENT_ENUM e) { return d.node_count_by_kind.count(e) != 0; }

// Port name of a pin of kind e and index i within its block.
bool pin_port(DEV_ELEMENT_ENUM e, int i, uint16_t& block_type, std::string& port, int& port_type)
{
    // The port type is 2 for an output pin and 1 otherwise. It is set before the kind is examined,
    // so it changes even when the result is false, while block_type and port are written only on
    // success.
    char buf[64];
    port_type = dygr_is_output_pin(e) ? 2 : 1;
    switch (e) {
    case DEV_ELEMENT_LEIM: {
        // The 60 inputs form ten groups of six: the remainder picks the letter and the quotient
        // the group. Index 8 has remainder 2 and quotient 1, so it becomes "leimc0[1]".
        static const char* letters[6] = {"a", "b", "c0", "d0", "e", "f"};
        if (i < 0 || i >= DYGR_LAB_INPUTS) return false;
        std::snprintf(buf, sizeof buf, "leim%s[%d]", letters[i % 6], i / 6);
        block_type = DEV_ELEMENT_LAB;
        break;
    }
    case DEV_ELEMENT_LAB_RE: {
        // Output indexes start at 94 and are split into two halves of 20. Index 94 is
        // "laboutt[0]", 114 is "laboutb[0]" and 133 is "laboutb[19]".
        const int k = i - DYGR_LAB_OUTPUT_INDEX0;
        if (k < 0 || k >= DYGR_LAB_OUTPUTS) return false;
        std::snprintf(buf, sizeof buf, k < 20 ? "laboutt[%d]" : "laboutb[%d]", k < 20 ? k : k - 20);
        block_type = DEV_ELEMENT_LAB;
        break;
    }
    case DEV_ELEMENT_DSP_IN: std::snprintf(buf, sizeof buf, "datain[%d]", i); block_type = DEV_ELEMENT_DSP; break;
    case DEV_ELEMENT_DSP_RE: std::snprintf(buf, sizeof buf, "dataout[%d]", i); block_type = DEV_ELEMENT_DSP; break;
    case DEV_ELEMENT_RAM_IN: std::snprintf(buf, sizeof buf, "datain[%d]", i); block_type = DEV_ELEMENT_RAM_BLOCK; break;
    case DEV_ELEMENT_RAM_RE: std::snprintf(buf, sizeof buf, "dataout[%d]", i); block_type = DEV_ELEMENT_RAM_BLOCK; break;
    // Each pad has two inputs next to each other, the even index for data and the odd one for the
    // enable. The name leaves out the pad number, so it is unique only within one pad.
    case DEV_ELEMENT_IO_IN: std::snprintf(buf, sizeof buf, "%s", i % 2 == 0 ? "datain" : "oe"); block_type = DEV_ELEMENT_IO_PAD; break;
    case DEV_ELEMENT_IO_RE: std::snprintf(buf, sizeof buf, "dataout"); block_type = DEV_ELEMENT_IO_PAD; break;
    case DEV_ELEMENT_PLL_IN: std::snprintf(buf, sizeof buf, "refclk"); block_type = DEV_ELEMENT_PLL; break;
    case DEV_ELEMENT_PLL_OUT: std::snprintf(buf, sizeof buf, "clkout[%d]", i); block_type = DEV_ELEMENT_PLL; break;
    default: return false;   // clock inputs are shared by several block kinds: only the pin's location tells
    }
    port = buf;
    return true;
}

// Forward-iterator states over node ranges and GID lists.
class NODE_RANGE_STATE final : public DYGR_FORWARD_ITERATOR_STATE<unsigned int> {
public:
    // Skipping at once puts a fresh state on a matching node, or on the end if there is none. A
    // begin state for a kind without nodes therefore equals the end state and the loop over it
    // does not run.
    NODE_RANGE_STATE(const DYGR_DIE_IMPL* d, uint32_t at, int kind) : m_d(d), m_at(at), m_kind(kind) { skip(); }
    DYGR_FORWARD_ITERATOR_STATE* clone() const override { return new NODE_RANGE_STATE(*this); }
    unsigned int deref() const override
    {
        // The end position is the element count. Inside the range the routing bit is added, so
        // callers receive GIDs and not bare node ids.
        if (m_at >= m_d->graph.get_num_elements()) MSG_INTERNAL_ERROR::report("!m_is_end", "HOST", __FILE__, __LINE__);
        return m_at | DEV_ROUTING_GID_BIT;
    }
    void increment() override
    {
        // Stepping at the end leaves the position where it is.
        if (m_at < m_d->graph.get_num_elements()) ++m_at;
        skip();
    }
    bool equal(const DYGR_FORWARD_ITERATOR_STATE& o) const override
    {
        // The kind is not compared: two states on the same die are equal once they stand on the
        // same node. A state of another class fails the cast and compares unequal.
        const auto* p = dynamic_cast<const NODE_RANGE_STATE*>(&o);
        return p && p->m_d == m_d && p->m_at == m_at;
    }

private:
    void skip()
    {
        const uint32_t n = m_d->graph.get_num_elements();
        // A negative kind means no filter. In the scan that follows, the range test has to come
        // before node_kind, which reports an error for a node past the end.
        if (m_kind < 0) return;
        while (m_at < n && m_d->node_kind(m_at) != m_kind) ++m_at;
    }
    const DYGR_DIE_IMPL* m_d;
    uint32_t m_at;
    int m_kind;
};

// Walks a GID list it does not own. The list must outlive the iterator and keep its contents,
// since a state holds just the pointer and a position. Equality compares the list's address, so
// begin and end have to be made from the same vector object.
class LIST_STATE final : public DYGR_FORWARD_ITERATOR_STATE<unsigned int> {
public:
    LIST_STATE(const std::vector<uint32_t>* l, std::size_t at) : m_l(l), m_at(at) {}
    DYGR_FORWARD_ITERATOR_STATE* clone() const override { return new LIST_STATE(*this); }
    unsigned int deref() const override
    {
        if (m_at >= m_l->size()) MSG_INTERNAL_ERROR::report("!m_is_end", "HOST", __FILE__, __LINE__);
        return (*m_l)[m_at];
    }
    void increment() override
    {
        if (m_at < m_l->size()) ++m_at;
    }
    bool equal(const DYGR_FORWARD_ITERATOR_STATE& o) const override
    {
        const auto* p = dynamic_cast<const LIST_STATE*>(&o);
        return p && p->m_l == m_l && p->m_at == m_at;
    }

private:
    const std::vector<uint32_t>* m_l;
    std::size_t m_at;
};

// One shared object for all misses, so that a returned reference stays valid and a begin and end
// pair made from it see the same address.
const std::vector<uint32_t>& empty_list()
{
    static const std::vector<uint32_t> e;
    return e;
}

} // namespace

// ---- placement blocks and clock regions ---------------------------------------------------------
std::string DYGR_PLACE_BLOCK::get_name() const
{
    // Placement names carry the sub-location in the N field and have no "_I" suffix, which is how
    // parse_location tells them from routing names.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s_X%d_Y%d_N%d", dsym_enum_to_symbol(get_element_enum()).cname(), m_x, m_y, m_subloc);
    return buf;
}

// An unknown type yields a static empty list, so the reference can be kept and iterated like the
// others.
const std::vector<DYGR_CLOCK_REGION>& DYGR_CLOCK_REGION_INFO::get_clock_region_list(int type) const
{
    static const std::vector<DYGR_CLOCK_REGION> none;
    switch (type) {
    case REGION_GLOBAL: return m_global;
    case REGION_QUADRANT: return m_quadrants;
    case REGION_SECTOR: return m_sectors;
    default: return none;
    }
}

// Returns the index stored in the first sector that contains the tile, which need not be its
// position in the list, or -1 when no sector does.
int DYGR_CLOCK_REGION_INFO::get_sector_of(int x, int y) const
{
    for (const auto& s : m_sectors)
        if (s.contains(x, y)) return s.get_index();
    return -1;
}

// ---- die information ----------------------------------------------------------------------------
DYGR_DIE_INFO::DYGR_DIE_INFO(DYGR_DIE_IMPL* impl) : m_impl(impl), m_place(this), m_route(this), m_blacklisting(this)
{
    // This object takes ownership of impl, which must not be null, and deletes it in the
    // destructor. The graph is given the address of the member m_route, so the route information
    // is tied to this very object.
    DYGR_ROUTE_GRAPH_BUILDER::set_route_info(impl->graph, &m_route);
}

DYGR_DIE_INFO::~DYGR_DIE_INFO()
{
    // If this die's route information is the active one, the global manager is put back to its
    // empty state first. Otherwise it would keep naming a die whose graph is deleted below.
    // Another die's activation is left untouched.
    auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    if (m.m_active.get() == &m_route) {
        m.m_active.reset();
        m.m_tables = DYGR_ROUTE_TABLES();
        m.m_mode = DYGR_MODE_INTERNAL;
    }
    delete m_impl;
}

const DEV_DEVICE* DYGR_DIE_INFO::get_device() const { return m_impl->device; }
const DEV_BASIC_INFO* DYGR_DIE_INFO::get_basic_info() const { return m_impl->basic; }

// Routing GIDs are checked against the node count and placement GIDs against 1 to size - 1,
// because element 0 is a placeholder. A die without placement elements accepts no placement GID.
bool DYGR_DIE_INFO::is_global_id_enabled(uint32_t gid) const
{
    if (gid == DEV_ILLEGAL_GLOBAL_ID) return false;
    if (dev_is_routing_gid(gid)) return dev_routing_index(gid) < m_impl->graph.get_num_elements();
    return gid >= 1 && gid < m_impl->place.size();
}

// Routing elements fill the index field and placement elements the sub-location; the field that
// does not apply keeps its default. For an unknown GID the result is false and loc is not touched.
bool DYGR_DIE_INFO::get_location(uint32_t gid, DEV_LOCATION& loc) const
{
    if (!is_global_id_enabled(gid)) return false;
    loc = DEV_LOCATION();
    if (dev_is_routing_gid(gid)) {
        const uint32_t n = dev_routing_index(gid);
        const DYGR_ROUTE_ELEMENT* e = m_impl->graph.get_dygr_route_element(n);
        const DYGR_ROUTE_ELEMENT_TYPE& t = m_impl->node_type(n);
        loc[DEV_LOCATION_ELEMENT] = t.element;
        loc[DEV_LOCATION_X] = e->m_x;
        loc[DEV_LOCATION_Y] = e->m_y;
        loc[DEV_LOCATION_INDEX] = t.index;
        return true;
    }
    const DYGR_PLACE_BLOCK& b = m_impl->place[gid];
    loc[DEV_LOCATION_ELEMENT] = b.m_element;
    loc[DEV_LOCATION_X] = b.m_x;
    loc[DEV_LOCATION_Y] = b.m_y;
    loc[DEV_LOCATION_SUBLOC] = b.m_subloc;
    return true;
}

// Null both for an unknown GID and for a die without basic information, such as one made by
// TEST_DIE.
const DEV_ELEMENT_DESC* DYGR_DIE_INFO::get_element_desc(uint32_t gid) const
{
    DEV_LOCATION loc;
    if (!get_location(gid, loc) || !m_impl->basic) return nullptr;
    return m_impl->basic->get_element_by_enum(static_cast<DEV_ELEMENT_ENUM>(loc[DEV_LOCATION_ELEMENT]));
}

std::string DYGR_DIE_INFO::get_gid_name(uint32_t gid) const
{
    if (!is_global_id_enabled(gid)) return "";
    if (dev_is_routing_gid(gid)) return m_route.get_gid_name(gid);
    return m_impl->place[gid].get_name();
}

// Adds the owning block to the plain name. A pin is followed by " of " and its block, a child by
// its top-level block; a wire has no owner and a top-level block is its own, so both keep the
// plain name.
std::string DYGR_DIE_INFO::get_alternative_gid_name(uint32_t gid) const
{
    if (!is_global_id_enabled(gid)) return "";
    uint32_t block = dev_is_routing_gid(gid) ? m_route.get_blc_place_block_gid(gid) : m_place.get_top_level_block_gid(gid);
    std::string name = get_gid_name(gid);
    if (block != DEV_ILLEGAL_GLOBAL_ID && block != gid) name += " of " + m_impl->place[block].get_name();
    return name;
}

// Parses into a local location and then asks get_gid whether the element exists, so a well-formed
// name of something this die lacks is refused too.
DEV_ELEMENT_ENUM DYGR_DIE_INFO::parse_location(const std::string& text, DEV_LOCATION& loc) const
{
    std::string kind;
    int x = 0, y = 0, n = 0, index = 0;
    bool has_index = false;
    if (!parse_name(text, kind, x, y, n, index, has_index)) return DEV_ELEMENT_INVALID;
    const DEV_ELEMENT_ENUM e = dsym_name_to_enum(kind.c_str());
    if (e == DEV_ELEMENT_INVALID) return DEV_ELEMENT_INVALID;
    DEV_LOCATION l;
    l[DEV_LOCATION_ELEMENT] = e;
    l[DEV_LOCATION_X] = x;
    l[DEV_LOCATION_Y] = y;
    if (has_index) {
        // Routing names are written with N0, so an indexed name with another N names nothing.
        if (n != 0) return DEV_ELEMENT_INVALID;
        l[DEV_LOCATION_INDEX] = index;
    } else {
        l[DEV_LOCATION_SUBLOC] = n;
    }
    // Only names of existing elements, in the form that element's kind uses.
    if (has_index != is_route_kind(*m_impl, e) || get_gid(l) == DEV_ILLEGAL_GLOBAL_ID) return DEV_ELEMENT_INVALID;
    // The caller's location is written here and nowhere earlier, so a refused name leaves it
    // unchanged.
    loc = l;
    return e;
}

const DEV_ELEMENT_DESC* DYGR_DIE_INFO::parse_location_name(const std::string& text, DEV_LOCATION& loc, bool) const
{
    // On a die without basic information the name may be valid and loc filled although the result
    // is null.
    const DEV_ELEMENT_ENUM e = parse_location(text, loc);
    if (e == DEV_ELEMENT_INVALID || !m_impl->basic) return nullptr;
    return m_impl->basic->get_element_by_enum(e);
}

// A given description decides the kind and overrides the one in loc. The kind then selects the
// lookup: routing kinds use the index field, placement kinds the sub-location.
uint32_t DYGR_DIE_INFO::get_gid(const DEV_LOCATION& loc, const DEV_ELEMENT_DESC* desc) const
{
    const DEV_ELEMENT_ENUM e = desc ? desc->get_element_enum() : static_cast<DEV_ELEMENT_ENUM>(loc[DEV_LOCATION_ELEMENT]);
    if (is_route_kind(*m_impl, e)) return m_route.get_gid(e, loc[DEV_LOCATION_X], loc[DEV_LOCATION_Y], 0, loc[DEV_LOCATION_INDEX]);
    return m_place.get_gid_of_type(e, loc[DEV_LOCATION_X], loc[DEV_LOCATION_Y], loc[DEV_LOCATION_SUBLOC]);
}

// DSP and RAM blocks have a fixed height whether or not the die holds any. For other kinds the
// answer is 1 if the die has placement elements of that kind and 0 if not.
int DYGR_DIE_INFO::get_block_height(DEV_ELEMENT_ENUM element) const
{
    switch (element) {
    case DEV_ELEMENT_DSP: return DEV_DSP_HEIGHT;
    case DEV_ELEMENT_RAM_BLOCK: return DEV_RAM_HEIGHT;
    default: return m_impl->place_by_kind.count(element) ? 1 : 0;
    }
}

bool DYGR_DIE_INFO::load_die_data(int kind, const char* name) const
{
    // Nothing is loaded here: the call is recorded and the answer comes from HOST::verdict.
    HOST::journal("DYGR_DIE_INFO::load_die_data", kind, name);
    return HOST::verdict("DYGR_DIE_INFO::load_die_data", true);
}

void DYGR_DIE_INFO::activate_route_info() const
{
    // The fanout and fanin iterators of DYGR_ROUTE_INFO need this activation first; the vector
    // forms such as get_fanout_gids do not.
    DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(const_cast<DYGR_ROUTE_INFO*>(&m_route), DYGR_MODE_INTERNAL);
}

// ---- placement information ----------------------------------------------------------------------
int DYGR_PLACE_INFO::get_nx() const { return m_die->impl()->nx; }
int DYGR_PLACE_INFO::get_ny() const { return m_die->impl()->ny; }
uint32_t DYGR_PLACE_INFO::get_num_elements() const
{
    const auto& p = m_die->impl()->place;
    // The placeholder at index 0 is not counted, and an empty table must not wrap around to a huge
    // number.
    return p.empty() ? 0 : static_cast<uint32_t>(p.size() - 1);
}

// The common guard of the placement lookups: null for routing GIDs, for the placeholder 0 and for
// numbers past the end. The pointer refers into the die's own table.
const DYGR_PLACE_BLOCK* DYGR_PLACE_INFO::get_place_block(uint32_t gid) const
{
    const auto& p = m_die->impl()->place;
    if (dev_is_routing_gid(gid) || gid == 0 || gid >= p.size()) return nullptr;
    return &p[gid];
}

namespace {
// The GID range of the placement elements of a tile.
std::pair<uint32_t, uint32_t> tile_range(const DYGR_DIE_IMPL& d, int x, int y)
{
    // Returns a half-open range. Off the grid, or on a die without placement tables, it is {0, 0},
    // so loops over it do nothing. The extra entry at the end of tile_place_first makes ti + 1
    // valid for the last tile.
    if (!d.on_grid(x, y) || d.tile_place_first.empty()) return {0, 0};
    const int ti = d.tile_index(x, y);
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

// Differs from get_block_gids_at for blocks several tiles high: this reads the per-tile table, so
// an upper row of a block also leads to it, although the block is listed under one tile.
uint32_t DYGR_PLACE_INFO::get_covering_block_gid(int x, int y) const
{
    const DYGR_DIE_IMPL& d = *m_die->impl();
    if (!d.on_grid(x, y) || d.tile_block.empty()) return DEV_ILLEGAL_GLOBAL_ID;
    return d.tile_block[d.tile_index(x, y)];
}

// A block and one of its children can share a sub-location. The child wins: it is returned as soon
// as it is met, while the first matching top-level block is merely remembered and returned if no
// child matches. Use get_gid_of_type when the kind matters.
uint32_t DYGR_PLACE_INFO::get_gid(int die, int x, int y, int subloc) const
{
    if (die != 0) return DEV_ILLEGAL_GLOBAL_ID;
    uint32_t block = DEV_ILLEGAL_GLOBAL_ID;
    const auto r = tile_range(*m_die->impl(), x, y);
    for (uint32_t g = r.first; g < r.second; ++g) {
        const DYGR_PLACE_BLOCK& b = m_die->impl()->place[g];
        if (b.m_subloc != subloc) continue;
        if (!b.is_top_level()) return g;
        if (block == DEV_ILLEGAL_GLOBAL_ID) block = g;
    }
    return block;
}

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

// Answers for one attribute, the IO bank pair; another attribute or an unknown GID gives -1.
int DYGR_PLACE_INFO::get_element_attribute(uint32_t gid, int attribute) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    if (!b || attribute != DYGR_ATTRIBUTE_IO_BANK_PAIR) return -1;
    return b->get_attribute();
}

uint32_t DYGR_PLACE_INFO::get_top_level_block_gid(uint32_t gid) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    // Climbs from parent to parent until a top-level block is met. The guard ends the climb after
    // eight steps, so a cycle of parents cannot hang it. A parent GID that names no block ends in
    // the illegal GID.
    for (int guard = 0; b && !b->is_top_level() && guard < 8; ++guard) b = get_place_block(b->get_parent_gid());
    return b ? b->get_gid() : DEV_ILLEGAL_GLOBAL_ID;
}

std::vector<uint32_t> DYGR_PLACE_INFO::get_children(uint32_t gid) const
{
    std::vector<uint32_t> r;
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    if (!b) return r;
    // Searches just the tile in which the parent is listed, so this relies on children being
    // stored under the same tile as their parent.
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

// Both ends are built from the same list address, as LIST_STATE's comparison requires. For a kind
// the die lacks that is the shared empty list.
DYGR_RANGE<unsigned int> DYGR_PLACE_INFO::gids(DEV_ELEMENT_ENUM element) const
{
    const std::vector<uint32_t>* l = &get_gids_of_type(element);
    return DYGR_RANGE<unsigned int>{DYGR_FORWARD_ITERATOR<unsigned int>(new LIST_STATE(l, 0)),
                                    DYGR_FORWARD_ITERATOR<unsigned int>(new LIST_STATE(l, l->size()))};
}

const DYGR_CLOCK_REGION_INFO* DYGR_PLACE_INFO::get_clock_region_info() const { return &m_die->impl()->clocks; }

// Blocks of the same kind and implementation number share one description, which the die owns.
// Null means an unknown GID or a pair with no description.
const DYGR_PHYS_IMPL* DYGR_PLACE_INFO::get_phys_impl(uint32_t gid) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    if (!b) return nullptr;
    const auto& m = m_die->impl()->phys_impls;
    auto it = m.find(std::make_pair(static_cast<int>(b->m_element), static_cast<int>(b->m_phys_impl)));
    return it == m.end() ? nullptr : it->second.get();
}

int DYGR_PLACE_INFO::get_sub_block_index(uint32_t gid) const
{
    const DYGR_PLACE_BLOCK* b = get_place_block(gid);
    if (!b || b->is_top_level()) return -1;
    // Relies on the children's GIDs following directly after their parent's. With parent 40, child
    // 41 has index 0 and child 43 has index 2.
    return static_cast<int>(gid - b->get_parent_gid() - 1);
}

namespace {
// Steps through the sub-blocks of one description by number and keeps just a pointer to it, so the
// description must outlive the iterator.
class SUB_BLOCK_STATE final : public DYGR_FORWARD_ITERATOR_STATE<const DYGR_BLK_SUBBLOCK_INFO*> {
public:
    SUB_BLOCK_STATE(const DYGR_PHYS_IMPL* impl, int at) : m_impl(impl), m_at(at) {}
    DYGR_FORWARD_ITERATOR_STATE* clone() const override { return new SUB_BLOCK_STATE(*this); }
    const DYGR_BLK_SUBBLOCK_INFO* deref() const override
    {
        const DYGR_BLK_SUBBLOCK_INFO* s = m_impl->get_sub_block(m_at);
        if (!s) MSG_INTERNAL_ERROR::report("!m_is_end", "HOST", __FILE__, __LINE__);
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
    return DYGR_RANGE<const DYGR_BLK_SUBBLOCK_INFO*>{
        DYGR_FORWARD_ITERATOR<const DYGR_BLK_SUBBLOCK_INFO*>(new SUB_BLOCK_STATE(this, 0)),
        DYGR_FORWARD_ITERATOR<const DYGR_BLK_SUBBLOCK_INFO*>(new SUB_BLOCK_STATE(this, get_num_sub_blocks()))};
}

// ---- route information ----------------------------------------------------------------------------
const DYGR_ROUTE_GRAPH* DYGR_ROUTE_INFO::get_route_graph() const { return &m_die->impl()->graph; }
int DYGR_ROUTE_INFO::get_nx() const { return m_die->impl()->nx; }
int DYGR_ROUTE_INFO::get_ny() const { return m_die->impl()->ny; }
uint32_t DYGR_ROUTE_INFO::get_num_elements() const { return m_die->impl()->graph.get_num_elements(); }

uint32_t DYGR_ROUTE_INFO::get_num_elements(DEV_ELEMENT_ENUM element) const
{
    const auto& m = m_die->impl()->node_count_by_kind;
    auto it = m.find(element);
    return it == m.end() ? 0 : it->second;
}

// The common guard of the routing lookups: a placement GID gives null here, and the graph is asked
// for the rest. Methods that go on to node_type test this result first, since node_type reports an
// error for an unknown node.
const DYGR_ROUTE_ELEMENT* DYGR_ROUTE_INFO::get_dygr_route_element(uint32_t gid) const
{
    if (!dev_is_routing_gid(gid)) return nullptr;
    return m_die->impl()->graph.get_dygr_route_element(dev_routing_index(gid));
}

DEV_ELEMENT_ENUM DYGR_ROUTE_INFO::get_dev_element_from_gid(uint32_t gid) const
{
    if (!get_dygr_route_element(gid)) return DEV_ELEMENT_INVALID;
    return m_die->impl()->node_kind(dev_routing_index(gid));
}

int64_t DYGR_ROUTE_INFO::get_location(uint32_t gid, int) const
{
    const DYGR_ROUTE_ELEMENT* e = get_dygr_route_element(gid);
    if (!e) return -1;
    // Packs y into the upper 32 bits and x into the lower: x = 3, y = 2 gives 2 * 2^32 + 3 =
    // 8589934595. Going through an unsigned 32-bit x keeps a negative x from spreading its sign
    // bits over y. An unknown GID gives -1.
    return (static_cast<int64_t>(e->m_y) << 32) | static_cast<uint32_t>(static_cast<int32_t>(e->m_x));
}

std::string DYGR_ROUTE_INFO::get_gid_name(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = get_dygr_route_element(gid);
    if (!e) return "";
    const DYGR_ROUTE_ELEMENT_TYPE& t = m_die->impl()->node_type(dev_routing_index(gid));
    return route_name(static_cast<DEV_ELEMENT_ENUM>(t.element), e->m_x, e->m_y, t.index);
}

uint32_t DYGR_ROUTE_INFO::get_gid_from_name(const std::string& name) const
{
    std::string kind;
    int x = 0, y = 0, n = 0, index = 0;
    bool has_index = false;
    // A name without an index suffix belongs to a placement element and is refused, even if it is
    // otherwise well formed.
    if (!parse_name(name, kind, x, y, n, index, has_index) || !has_index) return DEV_ILLEGAL_GLOBAL_ID;
    const DEV_ELEMENT_ENUM e = dsym_name_to_enum(kind.c_str());
    if (e == DEV_ELEMENT_INVALID) return DEV_ILLEGAL_GLOBAL_ID;
    return get_gid(e, x, y, n, index);
}

uint32_t DYGR_ROUTE_INFO::get_gid(DEV_ELEMENT_ENUM element, int x, int y, int n, int index) const
{
    // Routing elements exist just with N 0, matching the names that route_name writes.
    if (n != 0) return DEV_ILLEGAL_GLOBAL_ID;
    const int64_t node = m_die->impl()->find_node(element, x, y, index);
    return node < 0 ? DEV_ILLEGAL_GLOBAL_ID : dev_routing_gid(static_cast<uint32_t>(node));
}

// The kind -1 switches the filter off, so all nodes are visited in id order.
DYGR_RANGE<unsigned int> DYGR_ROUTE_INFO::gids() const
{
    const DYGR_DIE_IMPL* d = m_die->impl();
    return DYGR_RANGE<unsigned int>{DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, 0, -1)),
                                    DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, d->graph.get_num_elements(), -1))};
}

// Filters while walking: each step tests nodes until one of the kind appears, so a full pass reads
// the kind of every node on the die. No list by kind is kept for routing elements.
DYGR_RANGE<unsigned int> DYGR_ROUTE_INFO::gids(DEV_ELEMENT_ENUM element) const
{
    const DYGR_DIE_IMPL* d = m_die->impl();
    return DYGR_RANGE<unsigned int>{DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, 0, element)),
                                    DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, d->graph.get_num_elements(), element))};
}

namespace {
const DYGR_ROUTE_ELEMENT* active_element(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    // The neighbour iterators receive an element pointer and no graph, so they depend on the
    // active route information. Asking a die that is not the active one is therefore reported as
    // an error instead of being answered from another die's tables.
    const auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    if (!m.m_active.is_valid()) DYGR_DETAIL::no_active_route_info();
    if (m.m_active.get() != info) MSG_INTERNAL_ERROR::report("route information is the active one", "HOST", __FILE__, __LINE__);
    const DYGR_ROUTE_ELEMENT* e = info->get_dygr_route_element(gid);
    if (!e) MSG_INTERNAL_ERROR::report("gid names a routing element", "HOST", __FILE__, __LINE__);
    return e;
}
} // namespace

// Needs this die to be active, and an unknown GID is an error here. get_fanout_gids is the form
// that needs no activation and returns an empty list for an unknown GID.
DYGR_FORWARD_ITERATOR<unsigned int> DYGR_ROUTE_INFO::begin_fanout_gids(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = active_element(this, gid);
    return DYGR_FORWARD_ITERATOR<unsigned int>(new DYGR_NEIGHBOUR_GID_STATE<false>(DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int>(e, 0)));
}

DYGR_FORWARD_ITERATOR<unsigned int> DYGR_ROUTE_INFO::end_fanout_gids(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = active_element(this, gid);
    // The end is the position equal to the element's fanout size, so an element without fanouts
    // has equal begin and end.
    return DYGR_FORWARD_ITERATOR<unsigned int>(
        new DYGR_NEIGHBOUR_GID_STATE<false>(DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int>(e, e->get_fanout_size())));
}

DYGR_FORWARD_ITERATOR<unsigned int> DYGR_ROUTE_INFO::begin_fanin_gids(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = active_element(this, gid);
    return DYGR_FORWARD_ITERATOR<unsigned int>(new DYGR_NEIGHBOUR_GID_STATE<true>(DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<true, unsigned int>(e, 0)));
}

DYGR_FORWARD_ITERATOR<unsigned int> DYGR_ROUTE_INFO::end_fanin_gids(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = active_element(this, gid);
    return DYGR_FORWARD_ITERATOR<unsigned int>(
        new DYGR_NEIGHBOUR_GID_STATE<true>(DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<true, unsigned int>(e, e->get_fanin_size())));
}

// Copies the neighbours out of the graph's built-in tables and turns node ids into GIDs, whichever
// mode is active. The result is independent of later activations.
std::vector<uint32_t> DYGR_ROUTE_INFO::get_fanout_gids(uint32_t gid) const
{
    std::vector<uint32_t> r;
    if (!get_dygr_route_element(gid)) return r;
    for (uint32_t n : m_die->impl()->fanouts(dev_routing_index(gid))) r.push_back(dev_routing_gid(n));
    return r;
}

std::vector<uint32_t> DYGR_ROUTE_INFO::get_fanin_gids(uint32_t gid) const
{
    std::vector<uint32_t> r;
    if (!get_dygr_route_element(gid)) return r;
    for (uint32_t n : m_die->impl()->fanins(dev_routing_index(gid))) r.push_back(dev_routing_gid(n));
    return r;
}

int DYGR_ROUTE_INFO::get_top_level_graph_from_edge(uint32_t from, uint32_t to, int) const
{
    if (!get_dygr_route_element(from) || !get_dygr_route_element(to)) return DYGR_GRAPH_NONE;
    const DYGR_DIE_IMPL& d = *m_die->impl();
    const uint32_t a = dev_routing_index(from), b = dev_routing_index(to);
    // The edge counts in either direction, so swapping from and to gives the same class. Two
    // elements that are not neighbours have no class at all.
    const auto fa = d.fanouts(a), fb = d.fanouts(b);
    if (std::find(fa.begin(), fa.end(), b) == fa.end() && std::find(fb.begin(), fb.end(), a) == fb.end()) return DYGR_GRAPH_NONE;
    const DEV_ELEMENT_ENUM ka = d.node_kind(a), kb = d.node_kind(b);
    // The order of the tests sets the priority: an edge between a clock kind and an IO kind is a
    // clock edge, and the core fabric is what remains when neither end is clock or IO.
    if (dygr_is_clock_kind(ka) || dygr_is_clock_kind(kb)) return DYGR_GRAPH_CLOCK;
    if (dygr_is_io_kind(ka) || dygr_is_io_kind(kb)) return DYGR_GRAPH_PERIPHERY;
    return DYGR_GRAPH_CRF;
}

// A kind without an entry gets a default-constructed delay, so a missing entry cannot be told from
// a stored default by the result.
DYGR_DELAY DYGR_ROUTE_INFO::get_element_type_delay(DEV_ELEMENT_ENUM element) const
{
    const auto& m = m_die->impl()->delays;
    auto it = m.find(element);
    return it == m.end() ? DYGR_DELAY() : it->second;
}

// Depends on the element's kind alone; two wires of one kind get the same delay wherever they lie.
DYGR_DELAY DYGR_ROUTE_INFO::get_element_delay(uint32_t gid) const { return get_element_type_delay(get_dev_element_from_gid(gid)); }

// The class number is the position in wire_classes, the same number get_wire_class_details takes.
// Elements of a kind without a class give -1, which that method answers with a default class.
int DYGR_ROUTE_INFO::get_wire_class(uint32_t gid, int) const
{
    const DEV_ELEMENT_ENUM e = get_dev_element_from_gid(gid);
    const auto& c = m_die->impl()->wire_classes;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].element == e) return static_cast<int>(i);
    return -1;
}

int DYGR_ROUTE_INFO::get_num_wire_classes() const { return static_cast<int>(m_die->impl()->wire_classes.size()); }

DYGR_WIRE_CLASS DYGR_ROUTE_INFO::get_wire_class_details(int wire_class) const
{
    const auto& c = m_die->impl()->wire_classes;
    if (wire_class < 0 || wire_class >= static_cast<int>(c.size())) return DYGR_WIRE_CLASS();
    return c[wire_class];
}

bool DYGR_ROUTE_INFO::is_tepi_capable(uint32_t gid) const
{
    return get_dygr_route_element(gid) && m_die->impl()->tepi_site_of_wire.count(dev_routing_index(gid)) != 0;
}

// Goes from a routing GID to a placement GID. The map is keyed by node id, so the routing bit has
// to be stripped first; get_tepi_route_gid goes the other way and adds it back.
uint32_t DYGR_ROUTE_INFO::get_tepi_site_gid(uint32_t route_gid) const
{
    if (!get_dygr_route_element(route_gid)) return DEV_ILLEGAL_GLOBAL_ID;
    const auto& m = m_die->impl()->tepi_site_of_wire;
    auto it = m.find(dev_routing_index(route_gid));
    return it == m.end() ? DEV_ILLEGAL_GLOBAL_ID : it->second;
}

uint32_t DYGR_ROUTE_INFO::get_tepi_route_gid(uint32_t site_gid) const
{
    const auto& m = m_die->impl()->tepi_wire_of_site;
    auto it = m.find(site_gid);
    return it == m.end() ? DEV_ILLEGAL_GLOBAL_ID : dev_routing_gid(it->second);
}

// Finds the multiplexer through the register site: it is the one with index 0 in the site's tile,
// so sites in one tile share it. An element without a site, or a tile without such a node, gives
// the illegal GID.
uint32_t DYGR_ROUTE_INFO::get_tepi_clock_mux_gid(uint32_t route_gid) const
{
    const uint32_t site = get_tepi_site_gid(route_gid);
    if (site == DEV_ILLEGAL_GLOBAL_ID) return DEV_ILLEGAL_GLOBAL_ID;
    const DYGR_PLACE_BLOCK& b = m_die->impl()->place[site];
    return get_gid(DEV_ELEMENT_TEPI_CLKMUX, b.m_x, b.m_y, 0, 0);
}

bool DYGR_ROUTE_INFO::get_block_port_info(DEV_ELEMENT_ENUM element, int index, uint16_t& block_type, std::string& first_name,
                                          std::string& port_name) const
{
    int port_type = 0;
    if (!pin_port(element, index, block_type, port_name, port_type)) return false;
    // The first name is the symbol of the block's kind, not of a particular block. Clock inputs
    // are refused by pin_port, so they give false here.
    first_name = dsym_enum_to_symbol(static_cast<DEV_ELEMENT_ENUM>(block_type)).cname();
    return true;
}

bool DYGR_ROUTE_INFO::get_top_level_port_info(DEV_ELEMENT_ENUM element, int index, uint16_t& block_type, int& port_type,
                                              std::string& port_name) const
{
    return pin_port(element, index, block_type, port_name, port_type);
}

// Collects pins by walking the nodes of the block's tiles, inputs first and outputs after them,
// each group in tile and node order. Unknown GIDs, child elements and hand-built dies without tile
// tables give an empty list.
std::vector<uint32_t> DYGR_ROUTE_INFO::get_block_pins(uint32_t block_gid) const
{
    std::vector<uint32_t> ins, outs;
    const DYGR_DIE_IMPL& d = *m_die->impl();
    const DYGR_PLACE_BLOCK* b = m_die->get_place_info()->get_place_block(block_gid);
    if (!b || !b->is_top_level() || d.tile_node_first.empty()) return ins;
    const bool pad = b->get_element_enum() == DEV_ELEMENT_IO_PAD;
    // Pins belong to the block that covers their tile, or to their pad.
    if (!pad && m_die->get_place_info()->get_covering_block_gid(b->get_x(), b->get_y()) != block_gid) return ins;
    // Pads sit at sub-locations 0, 5, 10 and so on, so the pad at 10 is number 2.
    // get_blc_place_block_gid uses the same factor in reverse, and the two must change together.
    const int p = b->get_subloc() / 5;
    // A tall block owns the pins of every row it covers, so all its rows are visited, cut off at
    // the top of the grid.
    for (int y = b->get_y(); y < b->get_y() + b->get_height() && y < d.ny; ++y) {
        const int ti = d.tile_index(b->get_x(), y);
        for (uint32_t n = d.tile_node_first[ti]; n < d.tile_node_first[ti + 1]; ++n) {
            const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(n);
            const DEV_ELEMENT_ENUM e = static_cast<DEV_ELEMENT_ENUM>(t.element);
            if (!dygr_is_input_pin(e) && !dygr_is_output_pin(e)) continue;
            if (pad) {
                // Several pads share a tile, so a pin's index decides its owner. IO inputs come in
                // pairs: 4 and 5 both belong to pad 2. Other pins, including block clocks, carry
                // the pad number directly.
                const int owner = e == DEV_ELEMENT_IO_IN ? t.index / 2 : t.index;
                if (owner != p) continue;
            }
            (dygr_is_input_pin(e) ? ins : outs).push_back(dev_routing_gid(n));
        }
    }
    ins.insert(ins.end(), outs.begin(), outs.end());
    return ins;
}

namespace {
std::string pin_name_in_block(const DYGR_DIE_IMPL& d, uint32_t node, int& port_type)
{
    const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(node);
    const DEV_ELEMENT_ENUM e = static_cast<DEV_ELEMENT_ENUM>(t.element);
    // Block clocks are named here because pin_port refuses them: the kind alone does not tell
    // which block they belong to, but the caller has already fixed the block.
    if (e == DEV_ELEMENT_BLOCK_CLK) {
        port_type = 1;
        return "clk[" + std::to_string(t.index) + "]";
    }
    uint16_t bt = 0;
    std::string port;
    if (!pin_port(e, t.index, bt, port, port_type)) return "";
    return port;
}
} // namespace

// Port type 3 matches both directions; 1 and 2 select inputs and outputs. The first match in
// get_block_pins order is returned, so an input is preferred if an output has the same name.
uint32_t DYGR_ROUTE_INFO::get_block_icd_port_gid(uint32_t block_gid, int port_type, const std::string& name) const
{
    for (uint32_t g : get_block_pins(block_gid)) {
        int pt = 0;
        const std::string n = pin_name_in_block(*m_die->impl(), dev_routing_index(g), pt);
        if (n == name && (port_type == 3 || pt == port_type)) return g;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

std::vector<std::string> DYGR_ROUTE_INFO::get_block_icd_port_names(uint32_t block_gid, int port_type) const
{
    std::vector<std::string> r;
    for (uint32_t g : get_block_pins(block_gid)) {
        int pt = 0;
        std::string n = pin_name_in_block(*m_die->impl(), dev_routing_index(g), pt);
        // With port type 3 the list lines up with get_block_pins entry by entry, because a pin
        // without a name still adds an empty string.
        if (port_type == 3 || pt == port_type) r.push_back(std::move(n));
    }
    return r;
}

// The reverse of get_block_pins: from a pin to its top-level block. Wires and other elements that
// are not block pins give the illegal GID.
uint32_t DYGR_ROUTE_INFO::get_blc_place_block_gid(uint32_t route_gid) const
{
    const DYGR_ROUTE_ELEMENT* el = get_dygr_route_element(route_gid);
    if (!el) return DEV_ILLEGAL_GLOBAL_ID;
    const DYGR_DIE_IMPL& d = *m_die->impl();
    const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(dev_routing_index(route_gid));
    const DEV_ELEMENT_ENUM e = static_cast<DEV_ELEMENT_ENUM>(t.element);
    if (!dygr_is_input_pin(e) && !dygr_is_output_pin(e)) return DEV_ILLEGAL_GLOBAL_ID;
    const DYGR_PLACE_INFO* pi = m_die->get_place_info();
    // A block clock is ambiguous by kind. If a block covers its tile, it belongs to that block; if
    // none does, it is taken as a pad's clock and its index as the pad number.
    if (e == DEV_ELEMENT_IO_IN || e == DEV_ELEMENT_IO_RE || (e == DEV_ELEMENT_BLOCK_CLK && pi->get_covering_block_gid(el->m_x, el->m_y) == DEV_ILLEGAL_GLOBAL_ID)) {
        // IO input 3 belongs to pad 1, which is looked up at sub-location 5.
        const int p = e == DEV_ELEMENT_IO_IN ? t.index / 2 : t.index;
        return pi->get_gid_of_type(DEV_ELEMENT_IO_PAD, el->m_x, el->m_y, 5 * p);
    }
    return pi->get_covering_block_gid(el->m_x, el->m_y);
}

// ---- blacklisting -----------------------------------------------------------------------------
bool DYGR_BLACKLISTING::is_placement_gid_blacklisted(unsigned int gid) const { return !m_die_info->is_global_id_enabled(gid); }

// Replaces the whole list, so bits of an earlier call do not survive.
void DYGR_BLACKLISTING::set_routing_blacklist(uint32_t bit_count, const std::vector<uint32_t>& gids)
{
    m_bit_count = bit_count;
    // Rounds up to whole 64-bit words: 130 bits need (130 + 63) / 64 = 3 words.
    m_bits.assign((bit_count + 63) / 64, 0);
    for (uint32_t g : gids) {
        // Drops the routing bit, so GIDs and bare node ids set the same bit. Index 70 goes to word
        // 1, bit 6; an index at or beyond bit_count is ignored, which keeps the write inside the
        // array.
        const uint32_t b = g & DEV_GID_INDEX_MASK;
        if (b < bit_count) m_bits[b >> 6] |= uint64_t(1) << (b & 63);
    }
}

void DYGR_BLACKLISTING::clear()
{
    m_bits.clear();
    m_bit_count = 0;
}

bool DYGR_BLACKLISTING_LOADER::setup_blacklisting(DYGR_DIE_INFO* die)
{
    // The call is recorded before the null check, so a call with a null die appears in the journal
    // too. No blacklist is filled in here.
    HOST::journal("DYGR_BLACKLISTING_LOADER::setup_blacklisting");
    if (!die) MSG_INTERNAL_ERROR::report("die", "HOST", __FILE__, __LINE__);
    return HOST::verdict("DYGR_BLACKLISTING_LOADER::setup_blacklisting", true);
}

// ---- hand-built dies for tests ---------------------------------------------------------------------
namespace HOST {

TEST_DIE::TEST_DIE(int nx, int ny)
{
    // Ownership passes to DYGR_DIE_INFO below, whose destructor deletes it. Placement and tile
    // tables stay empty, so placement lookups find nothing and find_node relies on extra_nodes,
    // which index_nodes fills.
    auto* impl = new DYGR_DIE_IMPL();
    impl->nx = nx;
    impl->ny = ny;
    m_die = std::make_unique<DYGR_DIE_INFO>(impl);
}

TEST_DIE::~TEST_DIE() = default;

DYGR_ROUTE_GRAPH& TEST_DIE::graph() { return m_die->impl()->graph; }

void TEST_DIE::activate(int mode)
{
    DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager.activate(const_cast<DYGR_ROUTE_INFO*>(m_die->get_route_info()), mode);
}

void TEST_DIE::index_nodes()
{
    DYGR_DIE_IMPL& d = *m_die->impl();
    // Both tables are rebuilt from nothing, so this can be called again after the graph changes,
    // and has to be: until then name and location lookups answer for the old nodes.
    d.extra_nodes.clear();
    d.node_count_by_kind.clear();
    for (uint32_t i = 0; i < d.graph.get_num_elements(); ++i) {
        const DYGR_ROUTE_ELEMENT* e = d.graph.get_dygr_route_element(i);
        const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(i);
        // If two nodes share kind, position and index, emplace keeps the first, so lookups return
        // the lower node id, while the count by kind includes both.
        d.extra_nodes.emplace(dygr_node_key(t.element, e->m_x, e->m_y, t.index), i);
        ++d.node_count_by_kind[t.element];
    }
}

} // namespace HOST

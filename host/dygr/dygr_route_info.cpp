// Route information of a stand-in die (DYGR_ROUTE_INFO): route-graph
// elements by GID, location and name, fan-outs and fan-ins, edge classes,
// delays and wire classes, pipeline-register sites and block pins.
// Per-element lookups are plain reads and are not journaled (routers call
// them millions of times); the port lookup of a block by name is.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"
#include "gen/host_journal.h"
#include "msg_internal_error.h"

using namespace HOST;

namespace {

// The sub-location is written as a fixed N0, which agrees with get_gid refusing other values of n,
// so get_gid_from_name can read these names back.
std::string route_name(DEV_ELEMENT_ENUM e, int x, int y, int index)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s_X%d_Y%d_N0_I%d", dsym_enum_to_symbol(e).cname(), x, y, index);
    return buf;
}

// The block kind of a clock-control pin of index (its block's sub-location) i.
DEV_ELEMENT_ENUM clock_control_kind(int i)
{
    // The pin's index doubles as the sub-location of its clock control, and sub-locations from the
    // threshold upward belong to sector gates.
    return i >= DYGR_SECTOR_GATE_SUBLOC0 ? DEV_ELEMENT_SECTOR_CLKCTRL : DEV_ELEMENT_CLKCTRL;
}

// Port name of a pin of kind e and index i within its block.
bool pin_port(DEV_ELEMENT_ENUM e, int i, uint16_t& block_type, std::string& port, int& port_type)
{
    char buf[64];
    // Port types are 1 for inputs and 2 for outputs. This is set before the switch, so it is
    // written even when the function then returns false; the port name is written only on success.
    port_type = dygr_is_output_pin(e) ? 2 : 1;
    switch (e) {
    case DEV_ELEMENT_LEIM: {
        static const char* letters[6] = {"a", "b", "c0", "d0", "e", "f"};
        if (i < 0 || i >= DYGR_LAB_INPUTS) return false;
        // The index counts through the six letters first and then moves to the next number: index
        // 14 gives 14 % 6 = 2 and 14 / 6 = 2, hence "leimc0[2]".
        std::snprintf(buf, sizeof buf, "leim%s[%d]", letters[i % 6], i / 6);
        block_type = DEV_ELEMENT_LAB;
        break;
    }
    case DEV_ELEMENT_LAB_RE: {
        // LAB output indices start at an offset, so they are rebased to 0 before the range check.
        const int k = i - DYGR_LAB_OUTPUT_INDEX0;
        if (k < 0 || k >= DYGR_LAB_OUTPUTS) return false;
        // The first 20 outputs are the top half and the rest restart at 0 in the bottom half: k =
        // 19 is "laboutt[19]" and k = 23 is "laboutb[3]".
        std::snprintf(buf, sizeof buf, k < 20 ? "laboutt[%d]" : "laboutb[%d]", k < 20 ? k : k - 20);
        block_type = DEV_ELEMENT_LAB;
        break;
    }
    case DEV_ELEMENT_DSP_IN: std::snprintf(buf, sizeof buf, "datain[%d]", i); block_type = DEV_ELEMENT_DSP; break;
    case DEV_ELEMENT_DSP_RE: std::snprintf(buf, sizeof buf, "dataout[%d]", i); block_type = DEV_ELEMENT_DSP; break;
    case DEV_ELEMENT_RAM_IN: std::snprintf(buf, sizeof buf, "datain[%d]", i); block_type = DEV_ELEMENT_RAM_BLOCK; break;
    case DEV_ELEMENT_RAM_RE: std::snprintf(buf, sizeof buf, "dataout[%d]", i); block_type = DEV_ELEMENT_RAM_BLOCK; break;
    // Each pad owns two consecutive input indices, the even one for data and the odd one for
    // output enable. The name drops the pad number, so it is unique only within one pad;
    // get_block_pins does the matching division by 2.
    case DEV_ELEMENT_IO_IN: std::snprintf(buf, sizeof buf, "%s", i % 2 == 0 ? "datain" : "oe"); block_type = DEV_ELEMENT_IO_PAD; break;
    case DEV_ELEMENT_IO_RE: std::snprintf(buf, sizeof buf, "dataout"); block_type = DEV_ELEMENT_IO_PAD; break;
    case DEV_ELEMENT_PLL_IN: std::snprintf(buf, sizeof buf, "refclk"); block_type = DEV_ELEMENT_PLL; break;
    case DEV_ELEMENT_PLL_OUT: std::snprintf(buf, sizeof buf, "clkout[%d]", i); block_type = DEV_ELEMENT_PLL; break;
    case DEV_ELEMENT_CLKCTRL_CLKIN:
    case DEV_ELEMENT_CLKCTRL_ENA:
    case DEV_ELEMENT_CLKCTRL_OUT:
        // The index does not appear in the name, because it selects the clock control rather than
        // a pin within it.
        std::snprintf(buf, sizeof buf, "%s", e == DEV_ELEMENT_CLKCTRL_CLKIN ? "inclk" : e == DEV_ELEMENT_CLKCTRL_ENA ? "ena" : "outclk");
        block_type = clock_control_kind(i);
        break;
    default: return false;   // clock inputs are shared by several block kinds: only the pin's location tells
    }
    port = buf;
    return true;
}

// A forward-iterator state over a range of route-graph nodes.
class NODE_RANGE_STATE final : public DYGR_FORWARD_ITERATOR_STATE<unsigned int> {
public:
    // Skipping at construction places begin on the first node of the wanted kind, or on the end if
    // there is none. Without it the first read could give a node of another kind.
    NODE_RANGE_STATE(const DYGR_DIE_IMPL* d, uint32_t at, int kind) : m_d(d), m_at(at), m_kind(kind) { skip(); }
    DYGR_FORWARD_ITERATOR_STATE* clone() const override { return new NODE_RANGE_STATE(*this); }
    unsigned int deref() const override
    {
        if (m_at >= m_d->graph.get_num_elements()) INTERNAL_FAIL("!m_is_end", "HOST");
        // The state counts bare graph indices; the routing bit is added only on the way out, to
        // make a GID.
        return m_at | DEV_ROUTING_GID_BIT;
    }
    void increment() override
    {
        if (m_at < m_d->graph.get_num_elements()) ++m_at;
        skip();
    }
    bool equal(const DYGR_FORWARD_ITERATOR_STATE& o) const override
    {
        const auto* p = dynamic_cast<const NODE_RANGE_STATE*>(&o);
        // The kind filter is not compared, so two iterators over the same die at the same node are
        // equal even if they filter differently.
        return p && p->m_d == m_d && p->m_at == m_at;
    }

private:
    void skip()
    {
        const uint32_t n = m_d->graph.get_num_elements();
        // A negative kind means no filter, so the position stays where it is.
        if (m_kind < 0) return;
        while (m_at < n && m_d->node_kind(m_at) != m_kind) ++m_at;
    }
    const DYGR_DIE_IMPL* m_d;
    uint32_t m_at;
    int m_kind;
};

} // namespace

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

const DYGR_ROUTE_ELEMENT* DYGR_ROUTE_INFO::get_dygr_route_element(uint32_t gid) const
{
    // The bit is tested before it is stripped; otherwise a placement GID would be read as the
    // graph node with the same index.
    if (!dev_is_routing_gid(gid)) return nullptr;
    return m_die->impl()->graph.get_dygr_route_element(dev_routing_index(gid));
}

// The null check comes first because node_kind is given a bare index. Lookups that start from the
// kind, such as get_wire_class, thereby accept an unknown GID and see the invalid kind.
DEV_ELEMENT_ENUM DYGR_ROUTE_INFO::get_dev_element_from_gid(uint32_t gid) const
{
    if (!get_dygr_route_element(gid)) return DEV_ELEMENT_INVALID;
    return m_die->impl()->node_kind(dev_routing_index(gid));
}

int64_t DYGR_ROUTE_INFO::get_location(uint32_t gid, int) const
{
    const DYGR_ROUTE_ELEMENT* e = get_dygr_route_element(gid);
    if (!e) return -1;
    // Packs y into the upper 32 bits and x into the lower 32, so x = 5, y = 2 gives 2 * 4294967296
    // + 5 = 8589934597. The cast to uint32_t keeps a negative x from sign-extending over y.
    return (static_cast<int64_t>(e->m_y) << 32) | static_cast<uint32_t>(static_cast<int32_t>(e->m_x));
}

std::string DYGR_ROUTE_INFO::get_gid_name(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = get_dygr_route_element(gid);
    if (!e) return "";
    const DYGR_ROUTE_ELEMENT_TYPE& t = m_die->impl()->node_type(dev_routing_index(gid));
    return route_name(static_cast<DEV_ELEMENT_ENUM>(t.element), e->m_x, e->m_y, t.index);
}

// Splits the name into kind, location and index and hands them to get_gid. A name without an index
// is refused, because a tile can hold several nodes of one kind.
uint32_t DYGR_ROUTE_INFO::get_gid_from_name(const std::string& name) const
{
    std::string kind;
    int x = 0, y = 0, n = 0, index = 0;
    bool has_index = false;
    if (!dygr_parse_element_name(name, kind, x, y, n, index, has_index) || !has_index) return DEV_ILLEGAL_GLOBAL_ID;
    const DEV_ELEMENT_ENUM e = dsym_name_to_enum(kind.c_str());
    if (e == DEV_ELEMENT_INVALID) return DEV_ILLEGAL_GLOBAL_ID;
    return get_gid(e, x, y, n, index);
}

uint32_t DYGR_ROUTE_INFO::get_gid(DEV_ELEMENT_ENUM element, int x, int y, int n, int index) const
{
    if (n != 0) return DEV_ILLEGAL_GLOBAL_ID;
    // The result is signed and wider than a node index so that a negative value can mean "not
    // found"; it must be tested before the narrowing cast.
    const int64_t node = m_die->impl()->find_node(element, x, y, index);
    return node < 0 ? DEV_ILLEGAL_GLOBAL_ID : dev_routing_gid(static_cast<uint32_t>(node));
}

DYGR_RANGE<unsigned int> DYGR_ROUTE_INFO::gids() const
{
    const DYGR_DIE_IMPL* d = m_die->impl();
    // Kind -1 switches the filter off, so the range visits every node of the graph.
    return DYGR_RANGE<unsigned int>{DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, 0, -1)),
                                    DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, d->graph.get_num_elements(), -1))};
}

DYGR_RANGE<unsigned int> DYGR_ROUTE_INFO::gids(DEV_ELEMENT_ENUM element) const
{
    const DYGR_DIE_IMPL* d = m_die->impl();
    // Both ends carry the filter. The end starts at the node count, where skip has nothing left to
    // step over.
    return DYGR_RANGE<unsigned int>{DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, 0, element)),
                                    DYGR_FORWARD_ITERATOR<unsigned int>(new NODE_RANGE_STATE(d, d->graph.get_num_elements(), element))};
}

namespace {
// Gatekeeper of the four fan-out and fan-in iterators. They work only while this object is the
// active route information, and an unknown GID is an internal error here, whereas get_fanout_gids
// and get_fanin_gids answer it with an empty list.
const DYGR_ROUTE_ELEMENT* active_element(const DYGR_ROUTE_INFO* info, uint32_t gid)
{
    const auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    // Validity is tested before the comparison, so that having no active route information is
    // reported separately from having a different one active.
    if (!m.m_active.is_valid()) DYGR_DETAIL::no_active_route_info();
    if (m.m_active.get() != info) INTERNAL_FAIL("route information is the active one", "HOST");
    const DYGR_ROUTE_ELEMENT* e = info->get_dygr_route_element(gid);
    if (!e) INTERNAL_FAIL("gid names a routing element", "HOST");
    return e;
}
} // namespace

DYGR_FORWARD_ITERATOR<unsigned int> DYGR_ROUTE_INFO::begin_fanout_gids(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = active_element(this, gid);
    // The template flag picks the direction, false for fan-outs and true for fan-ins. Begin and
    // end of a range must use the same flag and the same GID.
    return DYGR_FORWARD_ITERATOR<unsigned int>(new DYGR_NEIGHBOUR_GID_STATE<false>(DYGR_ROUTE_ELEMENT_BIDIR_ITERATOR<false, unsigned int>(e, 0)));
}

DYGR_FORWARD_ITERATOR<unsigned int> DYGR_ROUTE_INFO::end_fanout_gids(uint32_t gid) const
{
    const DYGR_ROUTE_ELEMENT* e = active_element(this, gid);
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

std::vector<uint32_t> DYGR_ROUTE_INFO::get_fanout_gids(uint32_t gid) const
{
    std::vector<uint32_t> r;
    if (!get_dygr_route_element(gid)) return r;
    // Neighbours come as bare node indices and need the routing bit again before they leave as
    // GIDs. Their order matters: get_element_delay_to uses a neighbour's position in this list.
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

// Walks the shared fan-out table directly instead of building the list that get_fanout_gids
// returns. The nodes of one type share an entry, because the table stores offsets relative to the
// driving node.
bool DYGR_ROUTE_INFO::is_fanout(uint32_t from, uint32_t to) const
{
    if (!get_dygr_route_element(from) || !get_dygr_route_element(to)) return false;
    const DYGR_DIE_IMPL& d = *m_die->impl();
    const uint32_t node = dev_routing_index(from), target = dev_routing_index(to);
    const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(node);
    if (t.fanout_entry == DYGR_NO_FANOUT_ENTRY) return false;
    const auto& tab = d.graph.get_fanout_table();
    // The slot after the entry's start holds the count and the offsets follow from the next slot
    // on. A negative count is treated as no fan-outs.
    const int n = std::max(0, tab[t.fanout_entry + 1]);
    for (int k = 0; k < n; ++k)
        if (((node + static_cast<uint32_t>(tab[t.fanout_entry + 2 + k])) & DEV_GID_INDEX_MASK) == target) return true;
    return false;
}

int DYGR_ROUTE_INFO::get_top_level_graph_from_edge(uint32_t from, uint32_t to, int) const
{
    if (!get_dygr_route_element(from) || !get_dygr_route_element(to)) return DYGR_GRAPH_NONE;
    const DYGR_DIE_IMPL& d = *m_die->impl();
    const uint32_t a = dev_routing_index(from), b = dev_routing_index(to);
    // The edge is accepted in either direction, but the kinds are passed on in the order the
    // caller gave them.
    if (!d.drives(a, b) && !d.drives(b, a)) return DYGR_GRAPH_NONE;
    return dygr_edge_graph(d.node_kind(a), d.node_kind(b));
}

DYGR_DELAY DYGR_ROUTE_INFO::get_element_type_delay(DEV_ELEMENT_ENUM element) const
{
    const auto& m = m_die->impl()->delays;
    auto it = m.find(element);
    // A kind without an entry gets a default-constructed delay, so a caller cannot tell it from a
    // kind whose stored delay has those same values.
    return it == m.end() ? DYGR_DELAY() : it->second;
}

DYGR_DELAY DYGR_ROUTE_INFO::get_element_type_driver_delay(DEV_ELEMENT_ENUM element) const
{
    const auto& m = m_die->impl()->driver_delays;
    auto it = m.find(element);
    return it == m.end() ? DYGR_DELAY() : it->second;
}

bool DYGR_ROUTE_INFO::is_search_end_point(uint32_t gid) const
{
    return get_dygr_route_element(gid) && dygr_is_input_pin(m_die->impl()->node_kind(dev_routing_index(gid)));
}

DYGR_DELAY DYGR_ROUTE_INFO::get_element_delay(uint32_t gid) const { return get_element_type_delay(get_dev_element_from_gid(gid)); }

// Starts from the kind's plain delay and adds a part that depends on the sink. Kinds with a step
// delay grow with the sink's position among the fan-outs, clock lines grow with distance, and
// other kinds keep the plain delay.
DYGR_DELAY DYGR_ROUTE_INFO::get_element_delay_to(uint32_t gid, uint32_t fanout_gid) const
{
    const DEV_ELEMENT_ENUM e = get_dev_element_from_gid(gid);
    DYGR_DELAY d = get_element_type_delay(e);
    const auto& steps = m_die->impl()->sink_step_delays;
    const auto step = steps.find(e);
    if (step != steps.end()) {
        const std::vector<uint32_t> outs = get_fanout_gids(gid);
        const auto at = std::find(outs.begin(), outs.end(), fanout_gid);
        // The first fan-out adds nothing and each later one adds a step: with a base of 100 and a
        // step of 5, the third fan-out has n = 2 and gives 110. A GID that is not a fan-out counts
        // as position 0.
        const float n = at == outs.end() ? 0.0f : static_cast<float>(at - outs.begin());
        d.max_rise += n * step->second.max_rise;
        d.max_fall += n * step->second.max_fall;
        d.min_rise += n * step->second.min_rise;
        d.min_fall += n * step->second.min_fall;
        // Returning here gives the step rule precedence, so a kind listed in both tables gets no
        // distance part.
        return d;
    }
    const auto& lines = m_die->impl()->clock_line_delays;
    auto it = lines.find(e);
    const DYGR_ROUTE_ELEMENT* from = get_dygr_route_element(gid);
    const DYGR_ROUTE_ELEMENT* to = get_dygr_route_element(fanout_gid);
    // If either end is not a routing element there is no distance to measure, and the plain delay
    // stands.
    if (it == lines.end() || !from || !to) return d;
    // Distance is the sum of the column and row differences: from (3, 4) to (7, 2) is 4 + 2 = 6
    // tiles, so six times the per-tile delay is added.
    const float tiles = static_cast<float>(std::abs(from->m_x - to->m_x) + std::abs(from->m_y - to->m_y));
    d.max_rise += tiles * it->second.max_rise;
    d.max_fall += tiles * it->second.max_fall;
    d.min_rise += tiles * it->second.min_rise;
    d.min_fall += tiles * it->second.min_fall;
    return d;
}

int DYGR_ROUTE_INFO::get_fanout_limit(DEV_ELEMENT_ENUM element, bool is_net_source) const
{
    const DEV_BASIC_INFO* basic = m_die->get_basic_info();
    const DEV_ELEMENT_DESC* desc = basic ? basic->get_element_by_enum(element) : nullptr;
    // Runs before the special case below, so an element without a stored limit answers -1 even
    // when it starts a net. It also guarantees that basic is not null from here on.
    if (!desc || !desc->is_valid_int_enum(DEV_ELEMENT_INT_FANOUT_LIMIT)) return -1;
    // On family 48 a LAB output that starts a net drives few wires: the
    // rest of the net branches further on.
    if (basic->get_family_enum() == DEV_FAMILY_GORSEL && element == DEV_ELEMENT_LAB_RE && is_net_source) return 5;
    return desc->get_int_data(DEV_ELEMENT_INT_FANOUT_LIMIT);
}

// A wire class is the position of the first entry for the element's kind, so the number is valid
// as the argument of get_wire_class_details. An element whose kind has no entry gives -1.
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
    // Out-of-range classes, including the -1 that get_wire_class gives for no class, yield a
    // default-constructed record.
    if (wire_class < 0 || wire_class >= static_cast<int>(c.size())) return DYGR_WIRE_CLASS();
    return c[wire_class];
}

bool DYGR_ROUTE_INFO::is_tepi_capable(uint32_t gid) const
{
    // The map is keyed by bare node index, so the routing bit has to be stripped before the
    // lookup.
    return get_dygr_route_element(gid) && m_die->impl()->tepi_site_of_wire.count(dev_routing_index(gid)) != 0;
}

uint32_t DYGR_ROUTE_INFO::get_tepi_site_gid(uint32_t route_gid) const
{
    if (!get_dygr_route_element(route_gid)) return DEV_ILLEGAL_GLOBAL_ID;
    const auto& m = m_die->impl()->tepi_site_of_wire;
    auto it = m.find(dev_routing_index(route_gid));
    return it == m.end() ? DEV_ILLEGAL_GLOBAL_ID : it->second;
}

// Inverse of get_tepi_site_gid. The two maps differ in form: sites are stored as placement GIDs
// and wires as bare node indices, so only this direction adds the routing bit.
uint32_t DYGR_ROUTE_INFO::get_tepi_route_gid(uint32_t site_gid) const
{
    const auto& m = m_die->impl()->tepi_wire_of_site;
    auto it = m.find(site_gid);
    return it == m.end() ? DEV_ILLEGAL_GLOBAL_ID : dev_routing_gid(it->second);
}

uint32_t DYGR_ROUTE_INFO::get_tepi_clock_mux_gid(uint32_t route_gid) const
{
    const uint32_t site = get_tepi_site_gid(route_gid);
    if (site == DEV_ILLEGAL_GLOBAL_ID) return DEV_ILLEGAL_GLOBAL_ID;
    // Indexes the placement list without a range check, so the sites stored in the map must be
    // GIDs that exist there.
    const DYGR_PLACE_BLOCK& b = m_die->impl()->place[site];
    // The multiplexer is looked up on the site's tile, which is taken from the placement block and
    // not from the wire, and has index 0 there.
    return get_gid(DEV_ELEMENT_TEPI_CLKMUX, b.m_x, b.m_y, 0, 0);
}

bool DYGR_ROUTE_INFO::get_block_port_info(DEV_ELEMENT_ENUM element, int index, uint16_t& block_type, std::string& first_name,
                                          std::string& port_name) const
{
    int port_type = 0;
    // The port type is dropped here; get_top_level_port_info is the variant that returns it. On
    // failure first_name keeps the value the caller passed in.
    if (!pin_port(element, index, block_type, port_name, port_type)) return false;
    first_name = dsym_enum_to_symbol(static_cast<DEV_ELEMENT_ENUM>(block_type)).cname();
    return true;
}

bool DYGR_ROUTE_INFO::get_top_level_port_info(DEV_ELEMENT_ENUM element, int index, uint16_t& block_type, int& port_type,
                                              std::string& port_name) const
{
    return pin_port(element, index, block_type, port_name, port_type);
}

// Collects a top-level block's pins by scanning the nodes of the tiles in its column and keeping
// those it owns. Inputs come first and outputs after them, each group in ascending tile row and
// node order; the port lookups below inherit this order.
std::vector<uint32_t> DYGR_ROUTE_INFO::get_block_pins(uint32_t block_gid) const
{
    std::vector<uint32_t> ins, outs;
    const DYGR_DIE_IMPL& d = *m_die->impl();
    const DYGR_PLACE_BLOCK* b = m_die->get_place_info()->get_place_block(block_gid);
    if (!b || !b->is_top_level() || d.tile_node_first.empty()) return ins;
    const bool pad = b->get_element_enum() == DEV_ELEMENT_IO_PAD;
    const bool ctrl = b->get_element_enum() == DEV_ELEMENT_CLKCTRL || b->get_element_enum() == DEV_ELEMENT_SECTOR_CLKCTRL;
    // Pins belong to the block that covers their tile, or to their pad;
    // clock-control pins to the clock control their index names.
    if (!pad && !ctrl && m_die->get_place_info()->get_covering_block_gid(b->get_x(), b->get_y()) != block_gid) return ins;
    // Pads sit at every fifth sub-location, so sub-location 10 is pad 2. The value is used only
    // for pads, and get_blc_place_block_gid multiplies by 5 to go back.
    const int p = b->get_subloc() / 5;
    // Walks the full height of the block but only its origin column, and is cut off at the top
    // edge of the grid.
    for (int y = b->get_y(); y < b->get_y() + b->get_height() && y < d.ny; ++y) {
        const int ti = d.tile_index(b->get_x(), y);
        for (uint32_t n = d.tile_node_first[ti]; n < d.tile_node_first[ti + 1]; ++n) {
            const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(n);
            const DEV_ELEMENT_ENUM e = static_cast<DEV_ELEMENT_ENUM>(t.element);
            if (!dygr_is_input_pin(e) && !dygr_is_output_pin(e)) continue;
            // Splits the pins of a shared tile: a clock control takes only clock-control pins
            // whose index is its own sub-location, and other blocks take none of those.
            if (dygr_is_clock_control_pin(e) != ctrl || (ctrl && t.index != b->get_subloc())) continue;
            if (pad) {
                // Data and output-enable inputs come in pairs per pad, so pad 2 owns IO_IN indices
                // 4 and 5, while its other pins carry the pad number itself as their index.
                const int owner = e == DEV_ELEMENT_IO_IN ? t.index / 2 : t.index;
                if (owner != p) continue;
            }
            (dygr_is_input_pin(e) ? ins : outs).push_back(dev_routing_gid(n));
        }
    }
    // Outputs are gathered separately and appended at the end, so inputs precede outputs whatever
    // their node order.
    ins.insert(ins.end(), outs.begin(), outs.end());
    return ins;
}

namespace {
std::string pin_name_in_block(const DYGR_DIE_IMPL& d, uint32_t node, int& port_type)
{
    const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(node);
    const DEV_ELEMENT_ENUM e = static_cast<DEV_ELEMENT_ENUM>(t.element);
    // Handled before pin_port, which refuses this kind because its block type is ambiguous. Within
    // a known block the name is clear, and the pin is an input.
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

uint32_t DYGR_ROUTE_INFO::get_block_icd_port_gid(uint32_t block_gid, int port_type, const std::string& name) const
{
    // Journaled before the verdict, so a lookup that fault injection turns down still leaves its
    // record.
    HOST::journal("DYGR_ROUTE_INFO::get_block_icd_port_gid", block_gid, port_type, name);
    // A port the die model does not connect to the route graph answers no
    // GID; fault injection makes every port such a port.
    if (!HOST::verdict("DYGR_ROUTE_INFO::get_block_icd_port_gid", true)) return DEV_ILLEGAL_GLOBAL_ID;
    for (uint32_t g : get_block_pins(block_gid)) {
        int pt = 0;
        const std::string n = pin_name_in_block(*m_die->impl(), dev_routing_index(g), pt);
        // Port type 3 accepts inputs and outputs alike. The first match in pin order wins, so with
        // type 3 an input is found before an output of the same name.
        if (n == name && (port_type == 3 || pt == port_type)) return g;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

// Lists names in the order of get_block_pins, with the same type filter as get_block_icd_port_gid,
// but without journaling or fault injection.
std::vector<std::string> DYGR_ROUTE_INFO::get_block_icd_port_names(uint32_t block_gid, int port_type) const
{
    std::vector<std::string> r;
    for (uint32_t g : get_block_pins(block_gid)) {
        int pt = 0;
        std::string n = pin_name_in_block(*m_die->impl(), dev_routing_index(g), pt);
        if (port_type == 3 || pt == port_type) r.push_back(std::move(n));
    }
    return r;
}

// Goes from a pin back to its owning block and mirrors the ownership rules of get_block_pins; a
// change to one has to be made in the other. Routing elements that are not pins have no owner
// here.
uint32_t DYGR_ROUTE_INFO::get_blc_place_block_gid(uint32_t route_gid) const
{
    const DYGR_ROUTE_ELEMENT* el = get_dygr_route_element(route_gid);
    if (!el) return DEV_ILLEGAL_GLOBAL_ID;
    const DYGR_DIE_IMPL& d = *m_die->impl();
    const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(dev_routing_index(route_gid));
    const DEV_ELEMENT_ENUM e = static_cast<DEV_ELEMENT_ENUM>(t.element);
    if (!dygr_is_input_pin(e) && !dygr_is_output_pin(e)) return DEV_ILLEGAL_GLOBAL_ID;
    const DYGR_PLACE_INFO* pi = m_die->get_place_info();
    // The index serves twice, to choose the kind of clock control and as its sub-location. This
    // test comes first because such a pin belongs to its control and not to a block covering the
    // tile.
    if (dygr_is_clock_control_pin(e)) return pi->get_gid_of_type(clock_control_kind(t.index), el->m_x, el->m_y, t.index);
    // A block clock pin is ambiguous by kind alone. It belongs to a pad only where no block covers
    // the tile; otherwise it falls through to the covering block.
    if (e == DEV_ELEMENT_IO_IN || e == DEV_ELEMENT_IO_RE || (e == DEV_ELEMENT_BLOCK_CLK && pi->get_covering_block_gid(el->m_x, el->m_y) == DEV_ILLEGAL_GLOBAL_ID)) {
        const int p = e == DEV_ELEMENT_IO_IN ? t.index / 2 : t.index;
        // Reverses the division in get_block_pins: IO_IN index 5 gives pad 5 / 2 = 2, which sits
        // at sub-location 10.
        return pi->get_gid_of_type(DEV_ELEMENT_IO_PAD, el->m_x, el->m_y, 5 * p);
    }
    // For the remaining pins the covering block is the owner, which also holds for a pin on an
    // upper tile of a tall block.
    return pi->get_covering_block_gid(el->m_x, el->m_y);
}

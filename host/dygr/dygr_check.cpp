// The self-check of a device model, written apart from the generator so
// that it proves what the generator promises:
//   1. every placement element's name parses back to its GID and every
//      location lookup (by GID, by (x, y, sub-location), by tile) agrees;
//   2. every routing element's name parses back to its GID, the route
//      lookup by (kind, x, y, n, index) agrees, and the header accessors
//      decode the same fields as the host's tables;
//   3. fan-in and fan-out are symmetric, and the header iterators walk the
//      same neighbours;
//   4. every block output pin reaches every block input pin (all outputs
//      reach one reference wire at the centre and it reaches all inputs);
//   5. every pin belongs to a block that lists it; every pipeline-register
//      site maps to its wire and back.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"

namespace HOST {

namespace {

// Collects messages into the caller's vector, held by reference, so that vector must outlive this
// object. An empty vector at the end stands for a pass, which needs a limit of at least 1.
struct CHECK {
    std::vector<std::string>& failures;
    std::size_t limit;
    // The long loops test this to stop early; the checks that don't test it may keep calling fail,
    // which drops the excess.
    bool full() const { return failures.size() >= limit; }
    void fail(const std::string& s)
    {
        if (!full()) failures.push_back(s);
    }
};

// A neighbour list read straight from the packed tables (no allocation).
struct LIST {
    uint32_t node = 0;
    const int32_t* off = nullptr;
    int n = 0;
    // Offsets are signed and relative to the node. The cast lets unsigned addition wrap, so node
    // 10 with offset -3 gives 7 before the mask keeps the index bits.
    uint32_t operator[](int k) const { return (node + static_cast<uint32_t>(off[k])) & DEV_GID_INDEX_MASK; }
    bool contains(uint32_t v) const
    {
        for (int k = 0; k < n; ++k)
            if ((*this)[k] == v) return true;
        return false;
    }
};

// The entry position belongs to the element type, not the node, which works because the offsets
// are relative: nodes of one type can share one list. At entry e the count sits at e + 1 and the
// offsets start at e + 2. The result points into the graph's table and owns nothing.
LIST list_of(const DYGR_DIE_IMPL& d, uint32_t node, bool fanin)
{
    LIST l;
    l.node = node;
    const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(node);
    const uint32_t e = fanin ? t.fanin_entry : t.fanout_entry;
    // The same marker means "no entry" for fanin as well as fanout; the list then stays empty with
    // a null pointer, which is never read because n is 0.
    if (e == DYGR_NO_FANOUT_ENTRY) return l;
    const auto& tab = fanin ? d.graph.get_fanin_table() : d.graph.get_fanout_table();
    // A negative count is treated as an empty list.
    l.n = std::max(0, tab[e + 1]);
    l.off = tab.data() + e + 2;
    return l;
}

// Starts at GID 1 because 0 is reserved for "no element", which the last line of the function
// tests on its own.
void check_placement(const DYGR_DIE_INFO& die, CHECK& c)
{
    const DYGR_DIE_IMPL& d = *die.impl();
    const DYGR_PLACE_INFO& pi = *die.get_place_info();
    for (uint32_t g = 1; g < d.place.size() && !c.full(); ++g) {
        const DYGR_PLACE_BLOCK* b = pi.get_place_block(g);
        if (!b || b->get_gid() != g) {
            c.fail("placement GID " + std::to_string(g) + " has no block of its own");
            // The remaining tests dereference b, so nothing more can be asked of this GID.
            continue;
        }
        const std::string name = die.get_gid_name(g);
        DEV_LOCATION loc;
        // The parse must come first: it fills loc, which the GID lookup beside it and the
        // comparison with by_gid below both use.
        if (die.parse_location(name, loc) != b->get_element_enum() || die.get_gid(loc) != g)
            c.fail("name " + name + " does not parse back to GID " + std::to_string(g));
        DEV_LOCATION by_gid;
        if (!die.get_location(g, by_gid) || by_gid != loc) c.fail("location of " + name + " differs from its name");
        if (pi.get_gid_of_type(b->get_element_enum(), b->get_x(), b->get_y(), b->get_subloc()) != g)
            c.fail("lookup by kind and location misses " + name);
        const int ti = d.tile_index(b->get_x(), b->get_y());
        // Tile ti owns the half-open range from its own first GID to the next tile's, so the array
        // needs one entry past the last tile. With firsts 5 and 9, the tile holds GIDs 5 to 8.
        if (g < d.tile_place_first[ti] || g >= d.tile_place_first[ti + 1]) c.fail("tile of " + name + " does not hold it");
        // This lookup gives no element kind, so the block it finds need not be g; only the
        // sub-location is compared.
        const uint32_t site = pi.get_gid(0, b->get_x(), b->get_y(), b->get_subloc());
        const DYGR_PLACE_BLOCK* s = pi.get_place_block(site);
        if (!s || s->get_subloc() != b->get_subloc()) c.fail("site lookup at the location of " + name + " fails");
        if (!b->is_top_level()) {
            const DYGR_PLACE_BLOCK* parent = pi.get_place_block(b->get_parent_gid());
            if (!parent || parent->get_x() != b->get_x() || parent->get_y() != b->get_y()) c.fail("parent of " + name + " lies elsewhere");
            if (pi.get_top_level_block_gid(g) != b->get_parent_gid()) c.fail("top-level block of " + name + " is not its parent");
        } else if (b->get_gid() % 97 == 0) {
            // Only top-level blocks whose GID is a multiple of 97 (97, 194 and so on) have their
            // children walked. The opposite direction, sub-block to parent, is tested for each
            // sub-block above.
            for (uint32_t kid : pi.get_children(g))
                if (pi.get_place_block(kid)->get_parent_gid() != g) c.fail("child of " + name + " names another parent");
        }
        if (b->is_top_level() && b->get_height() > 1)
            for (int y = b->get_y(); y < b->get_y() + b->get_height(); ++y)
                if (pi.get_covering_block_gid(b->get_x(), y) != g) c.fail("row " + std::to_string(y) + " of " + name + " is not covered");
        if (!die.is_global_id_enabled(g)) c.fail(name + " is not enabled");
        if (!pi.get_phys_impl(g)) c.fail(name + " has no physical implementation");
        if (!b->is_top_level()) {
            const DYGR_PHYS_IMPL* parent = pi.get_phys_impl(b->get_parent_gid());
            // A parent without a physical implementation gives a null here, so the message below
            // covers that case as well as a wrong kind.
            const DYGR_BLK_SUBBLOCK_INFO* s = parent ? parent->get_sub_block(pi.get_sub_block_index(g)) : nullptr;
            if (!s || s->get_element_enum() != b->get_element_enum()) c.fail(name + " is not its block's sub-block");
        }
    }
    if (die.is_global_id_enabled(0)) c.fail("GID 0 names an element");
}

// Compares three views of each node: the host's type tables, the element accessors and the graph
// iterators. It relies on the die's route info having been activated by the caller.
void check_routing(const DYGR_DIE_INFO& die, CHECK& c)
{
    const DYGR_DIE_IMPL& d = *die.impl();
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    const DYGR_ROUTE_GRAPH& g = d.graph;
    const uint32_t n = g.get_num_elements();
    uint64_t fanout_total = 0, fanin_total = 0;
    std::size_t pins = 0;
    for (uint32_t i = 0; i < n && !c.full(); ++i) {
        const uint32_t gid = dev_routing_gid(i);
        const DYGR_ROUTE_ELEMENT* e = g.get_dygr_route_element(i);
        // The host's own record, used as the yardstick for the accessors. Its direction is kept
        // four bits up, so a stored 0x20 is compared as 2.
        const DYGR_ROUTE_ELEMENT_TYPE& t = d.node_type(i);
        const std::string name = ri.get_gid_name(gid);
        if (ri.get_gid_from_name(name) != gid) c.fail("name " + name + " does not parse back to its GID");
        DEV_LOCATION loc;
        if (!die.get_location(gid, loc) || die.get_gid(loc) != gid) c.fail("location of " + name + " does not lead back to it");
        // The die's parser reads the same names (sampled: it shares the route lookup).
        if (i % 16 == 0 && (die.parse_location(name, loc) != static_cast<DEV_ELEMENT_ENUM>(t.element) || die.get_gid(loc) != gid))
            c.fail("location name " + name + " does not parse back");
        if (!d.on_grid(e->m_x, e->m_y)) c.fail(name + " lies off the grid");
        // The header accessors (mode 0) decode what the host stored.
        if (e->get_element_enum() != t.element || e->get_index() != t.index || e->get_x() != e->m_x ||
            e->get_length() != t.length || e->get_direction() != (t.direction >> 4))
            c.fail("accessors of " + name + " disagree with the element tables");
        const LIST fo = list_of(d, i, false), fi = list_of(d, i, true);
        fanout_total += fo.n;
        fanin_total += fi.n;
        if (fo.n != e->get_fanout_size() || fi.n != e->get_fanin_size())
            c.fail("fanout or fanin count of " + name + " disagrees with its list");
        for (int k = 0; k < fo.n; ++k) {
            const uint32_t v = fo[k];
            // Symmetry is tested edge by edge from the fanout side only. A fanin entry that no
            // fanout matches shows up in the totals compared after the loop.
            if (!list_of(d, v, true).contains(i)) c.fail("fanout " + ri.get_gid_name(dev_routing_gid(v)) + " of " + name + " lacks it as fanin");
            if (v == i) c.fail(name + " drives itself");
        }
        int k = 0;
        // The iterator must give the neighbours in list order, not just the same set. The k bound
        // is tested first so that fo[k] is never read past the list.
        for (auto it = g.begin_fanout(i), end = g.end_fanout(i); it != end; ++it, ++k)
            if (k >= fo.n || (*it).dst != fo[k] || (*it).src != i) {
                c.fail("fanout iterator of " + name + " disagrees with its list");
                break;
            }
        if (k != fo.n) c.fail("fanout iterator of " + name + " stops early");
        k = 0;
        // Same walk with the roles swapped: the neighbour is now the source and node i the
        // destination.
        for (auto it = g.begin_fanin(i), end = g.end_fanin(i); it != end; ++it, ++k)
            if (k >= fi.n || (*it).src != fi[k] || (*it).dst != i) {
                c.fail("fanin iterator of " + name + " disagrees with its list");
                break;
            }
        const DEV_ELEMENT_ENUM kind = static_cast<DEV_ELEMENT_ENUM>(t.element);
        if (dygr_is_input_pin(kind) || dygr_is_output_pin(kind)) {
            ++pins;
            if (ri.get_blc_place_block_gid(gid) == DEV_ILLEGAL_GLOBAL_ID) c.fail("pin " + name + " has no block");
        }
    }
    // If the loop stopped early the totals are partial, but the failure list is then full and this
    // message is dropped. The same holds for the pin count below.
    if (fanout_total != fanin_total) c.fail("fanout and fanin totals differ");
    // Every pin is listed by exactly the block it names as its own.
    std::size_t listed = 0;
    for (uint32_t b = 1; b < d.place.size() && !c.full(); ++b) {
        if (!d.place[b].is_top_level()) continue;
        // Two tests work together: a listed pin must name this block as its own, and the total
        // must match the pins counted above. With 10 pins in the graph and 9 listed, the count
        // exposes the missing one.
        for (uint32_t p : ri.get_block_pins(b)) {
            ++listed;
            if (ri.get_blc_place_block_gid(p) != b) c.fail("pin " + ri.get_gid_name(p) + " is listed by another block");
        }
    }
    if (listed != pins) c.fail("blocks list " + std::to_string(listed) + " pins of " + std::to_string(pins));
}

// Goes through one wire instead of testing each pair of pins: if all outputs reach it and it
// reaches all inputs, each output reaches each input. That costs two graph walks per reference.
void check_reach(const DYGR_DIE_INFO& die, CHECK& c)
{
    const DYGR_DIE_IMPL& d = *die.impl();
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    const uint32_t n = d.graph.get_num_elements();
    // Reference wires: the first medium wire at the centre, then every
    // other wire of the centre tile. On a small die a wire can end at the
    // edge with nowhere to go; the property holds when one reference
    // passes.
    std::vector<uint32_t> refs;
    // A negative result means there is no such wire, hence the signed 64-bit type. It goes in
    // first because the failures of the first reference are the ones reported.
    const int64_t medium = d.find_node(DEV_ELEMENT_H4, d.nx / 2, d.ny / 2, 0);
    if (medium >= 0) refs.push_back(static_cast<uint32_t>(medium));
    if (!d.tile_node_first.empty()) {
        const int ti = d.tile_index(d.nx / 2, d.ny / 2);
        for (uint32_t u = d.tile_node_first[ti]; u < d.tile_node_first[ti + 1]; ++u)
            if (dygr_is_wire(d.node_kind(u)) && static_cast<int64_t>(u) != medium) refs.push_back(u);
    }
    if (refs.empty()) {
        c.fail("no reference wire at the die's centre");
        return;
    }
    // Breadth-first search over the packed lists, returning one flag per node. Forward follows
    // fanout, backward follows fanin. Nodes are marked when queued, not when taken out, so each
    // enters the queue at most once and cycles end.
    auto walk = [&](uint32_t ref, bool forward) {
        std::vector<uint8_t> seen(n, 0);
        std::deque<uint32_t> q{ref};
        seen[ref] = 1;
        while (!q.empty()) {
            const uint32_t u = q.front();
            q.pop_front();
            const LIST l = list_of(d, u, !forward);
            for (int k = 0; k < l.n; ++k) {
                const uint32_t v = l[k];
                if (!seen[v]) {
                    seen[v] = 1;
                    q.push_back(v);
                }
            }
        }
        return seen;
    };
    // The failures against one reference; empty when it passes.
    auto against = [&](uint32_t ref, std::size_t limit) {
        std::vector<std::string> out;
        const auto down = walk(ref, true);
        for (uint32_t i = 0; i < n && out.size() < limit; ++i)
            if (dygr_is_input_pin(d.node_kind(i)) && !down[i])
                out.push_back("input pin " + ri.get_gid_name(dev_routing_gid(i)) + " is unreachable");
        // Unreachable inputs already rule this reference out, so the backward walk is skipped and
        // output failures are not listed alongside them.
        if (!out.empty()) return out;
        const auto up = walk(ref, false);
        for (uint32_t i = 0; i < n && out.size() < limit; ++i)
            if (dygr_is_output_pin(d.node_kind(i)) && !up[i])
                out.push_back("output pin " + ri.get_gid_name(dev_routing_gid(i)) + " reaches no wire of the fabric");
        return out;
    };
    const std::vector<std::string> first = against(refs.front(), c.limit);
    if (first.empty()) return;
    // For the other references only pass or fail matters, so a limit of 1 stops at the first bad
    // pin. One pass discards the failures of the first reference.
    for (std::size_t k = 1; k < refs.size(); ++k)
        if (against(refs[k], 1).empty()) return;
    for (const std::string& f : first) c.fail(f);
}

void check_pipeline_sites(const DYGR_DIE_INFO& die, CHECK& c)
{
    const DYGR_DIE_IMPL& d = *die.impl();
    const DYGR_ROUTE_INFO& ri = *die.get_route_info();
    // The map goes from a wire's node index to the placement GID of its site, so the key needs
    // converting to a routing GID before the lookups.
    for (const auto& kv : d.tepi_site_of_wire) {
        const uint32_t wire = dev_routing_gid(kv.first);
        if (ri.get_tepi_route_gid(kv.second) != wire || !ri.is_tepi_capable(wire))
            c.fail("pipeline-register site of " + ri.get_gid_name(wire) + " does not map back");
        if (ri.get_tepi_clock_mux_gid(wire) == DEV_ILLEGAL_GLOBAL_ID) c.fail("pipeline-register site of " + ri.get_gid_name(wire) + " has no clock");
        const DYGR_PLACE_BLOCK* b = die.get_place_info()->get_place_block(kv.second);
        if (!b || b->get_phys_impl_enum() != DEV_PHYS_IMPL_TEPI) c.fail("pipeline-register site of " + ri.get_gid_name(wire) + " is not a tepi site");
    }
    // The device flag and the presence of sites must agree: a set flag with an empty map fails,
    // and so does a clear flag with any site in it.
    if (d.tepi != !d.tepi_site_of_wire.empty()) c.fail("pipeline-register sites exist on a device without them, or are missing");
}

} // namespace

// Runs the four checks in turn on one shared failure list and returns it; an early check that
// fills the list leaves no room for later messages.
std::vector<std::string> dygr_check_device(const DEV_DEVICE& device, std::size_t limit)
{
    std::vector<std::string> failures;
    CHECK c{failures, limit};
    const DYGR_DIE_INFO* die = device.get_die_info();
    if (!die) {
        c.fail("device has no die");
        return failures;
    }
    // The active route info and mode live in a static manager shared with other code, so both are
    // saved before this die's info is activated.
    auto& m = DYGR_ROUTE_INFO_SINGLETON_MANAGER::s_route_singleton_manager;
    DYGR_ROUTE_INFO* saved = m.m_active.get();
    const int saved_mode = m.m_mode;
    die->activate_route_info();
    check_placement(*die, c);
    check_routing(*die, c);
    check_reach(*die, c);
    check_pipeline_sites(*die, c);
    // Puts back the previous state, or none with mode 0 if nothing was active. Any return added
    // after the activation must still pass through here.
    m.activate(saved, saved ? saved_mode : 0);
    return failures;
}

} // namespace HOST

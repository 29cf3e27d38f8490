// The router's tables: the route graph flattened into arrays once per run,
// and the nets of the placed netlist with their candidate pins.
#include "route/route_nets.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dygr/dygr_impl.h"
#include "route/route_output_sites.h"
#include "u2b2/u2b2_placement_pins.h"

namespace HOST {
namespace ROUTE {

// Flattens the die's route graph into arrays indexed by node id, then turns the atom netlist into
// nets whose drivers and sinks point at sets of candidate pin nodes. GRAPH::build has to run
// first, since the collector reads classes, spans, fanouts and blocked flags from it. The
// collector first gives pipeline registers their wires or output sites, and only then builds nets,
// because the pins of a net depend on those choices. Nets refer to pin sets by index into the
// shared NETS result. A net with an unusable end is dropped and leaves a text in the problem list.
void BOX::grow(const BOX& o)
{
    // A default BOX covers tile 0,0 and is not empty, so a box must be set from a real place
    // before it grows; otherwise it would stretch to that corner.
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
}

int BOX::distance(int sx0, int sy0, int sx1, int sy1) const
{
    // Each axis counts the gap between the facing edges and is 0 on overlap. For a box over x
    // 3..5, a span 8..9 gives 8 - 5 = 3 and a span 0..1 gives 3 - 1 = 2.
    const int dx = sx1 < x0 ? x0 - sx1 : (sx0 > x1 ? sx0 - x1 : 0);
    const int dy = sy1 < y0 ? y0 - sy1 : (sy0 > y1 ? sy0 - y1 : 0);
    return dx + dy;
}

namespace {

NODE_CLASS class_of(DEV_ELEMENT_ENUM e)
{
    if (dygr_is_wire(e)) return NODE_WIRE;
    // The first matching test wins, so these two clock inputs become pins before the broader clock
    // and input tests below are asked. add_net looks for clock sinks under NODE_CLOCK_PIN only.
    if (e == DEV_ELEMENT_BLOCK_CLK || e == DEV_ELEMENT_CLKCTRL_CLKIN) return NODE_CLOCK_PIN;
    if (dygr_is_clock_kind(e)) return NODE_CLOCK_NET;
    if (dygr_is_output_pin(e)) return NODE_OUTPUT_PIN;
    if (dygr_is_input_pin(e)) return NODE_DATA_PIN;
    return NODE_OTHER;
}

float base_cost_of(NODE_CLASS c, int length)
{
    switch (c) {
    // Length 4 costs 2.0, or 0.5 per tile; length 10 costs 3.5, or 0.35 per tile.
    case NODE_WIRE: return 1.0f + 0.25f * static_cast<float>(length);   // long wires cost less per tile
    case NODE_CLOCK_NET: return 0.2f;                                   // cheap: clocks should take the tree
    case NODE_OTHER: return 1.0f;
    default: return 0.5f;
    }
}

} // namespace

// A type listed here makes add_net mark the sink internal even when it sits in another block, so
// it gets no pins and no box and takes no part in routing.
bool is_dedicated_port(DB_INPUT_PORT_TYPE t)
{
    switch (t) {
    case DB_IPORT_CIN:
    case DB_IPORT_SHAREIN:
    case DB_IPORT_CASCIN:
    case DB_IPORT_CHAININ:
    case DB_IPORT_MAC_CHAININ:
    case DB_IPORT_CASCADE_DEDICATED: return true;
    default: return false;
    }
}

namespace {

// Works on one NETS result: choose_tepi_wires fills the register tables once, then add_net is
// called per driver and reads them. The pin sets only grow, so an index handed to a net or sink
// stays valid.
class COLLECTOR {
public:
    COLLECTOR(const DYGR_DIE_INFO& die, const GRAPH& graph, NETS& out, const U2B2_PLACEMENT_PINS& mapped,
              bool unplaced_sinks_wait)
        : m_die(die), m_graph(graph), m_out(out), m_mapped(mapped), m_unplaced_sinks_wait(unplaced_sinks_wait)
    {
    }

    void add_net(CDB_ATOM_OTERM* driver)
    {
        // Counted before any check, so the total also includes nets that are dropped below.
        ++m_out.total_nets;
        NET net;
        net.driver = driver;
        net.name = driver->get_string_hpath();
        const TEPI_ON_WIRE* own_tepi = tepi_of(driver->get_my_node());
        // For a register on a wire dblock stays illegal. Sinks with an illegal block are skipped
        // before the comparison with dblock, so no sink of such a driver becomes internal by
        // sharing its block.
        const uint32_t dblock = own_tepi ? DEV_ILLEGAL_GLOBAL_ID : block_of(driver->get_my_node(), "driver", net.name);
        bool ok = own_tepi != nullptr || dblock != DEV_ILLEGAL_GLOBAL_ID;
        if (own_tepi) net.box = node_box(own_tepi->wire);
        else if (ok) net.box = box_of(dblock);
        // A register on the pipeline-register site of one of its block's
        // output pins drives through that pin, also into its own block.
        const int64_t own_pin = ok ? site_output_pin(driver->get_my_node()) : -1;
        for (CDB_ATOM_ITERM* t : driver->fanout(CDB_TRAVERSE::FLATTEN)) {
            if (!t || t->get_my_node()->is_hierarchical()) continue;
            SINK s;
            s.iterm = t;
            ++m_out.connections;
            if (const TEPI_ON_WIRE* tepi = tepi_of(t->get_my_node())) {
                if (t->get_port_type() == DB_IPORT_CLK) net.clock = true;
                // A failure only clears ok and the loop goes on, so the problems of the remaining
                // sinks are reported as well before the net is dropped.
                if (!tepi_sink(net.name, *tepi, t, s)) ok = false;
                net.sinks.push_back(s);
                continue;
            }
            if (m_unplaced_sinks_wait && !t->get_my_node()->is_placed()) continue;
            const uint32_t sblock = block_of(t->get_my_node(), "sink", net.name);
            if (sblock == DEV_ILLEGAL_GLOBAL_ID) {
                ok = false;
                continue;
            }
            if (t->get_port_type() == DB_IPORT_CLK) net.clock = true;
            // Sharing the driver's block normally means no routing. A driver on an output pin's
            // register site is the exception: its signal leaves through that pin, so even a sink
            // in the same block must be routed.
            if ((sblock == dblock && own_pin < 0) || is_dedicated_port(t->get_port_type())) {
                s.internal = true;
                ++m_out.internal;
            } else {
                const bool clock = t->get_port_type() == DB_IPORT_CLK;
                // A hard-block port arrives on the pin the port map gives it,
                // a LUTRAM's on the pin its register's output site feeds.
                auto mapped = m_mapped.iterm_pin.find(t);
                auto fixed = m_fixed_pin.find(t);
                // The data pin reserved for a LUTRAM load beats the port map, and the port map
                // beats the free choice among the block's unblocked pins of the right class.
                s.pins = fixed != m_fixed_pin.end()           ? single_pin(fixed->second)
                         : mapped != m_mapped.iterm_pin.end() ? single_pin(mapped->second)
                                                              : pin_set(sblock, clock ? NODE_CLOCK_PIN : NODE_DATA_PIN);
                s.box = box_of(sblock);
                if (m_out.pin_sets[s.pins].empty()) {
                    problem("net " + net.name + ": the block of sink " + t->get_my_node()->get_string_hpath() + " has no free " +
                            (clock ? "clock" : "data") + " input pin");
                    ok = false;
                }
            }
            net.sinks.push_back(s);
        }
        // Reached with no sinks when each one was skipped or failed; the failures have already
        // left their problem texts.
        if (net.sinks.empty()) return;
        // Internal sinks keep the default box at 0,0, so growing by them would wrongly pull the
        // net's box to the corner of the die.
        for (const SINK& s : net.sinks)
            if (!s.internal) {
                net.box.grow(s.box);
                ++net.routed_sinks;
            }
        // A net with internal sinks only needs no output pin: it keeps pins at -1 and is still
        // stored.
        if (ok && net.routed_sinks > 0) {
            auto mapped = m_mapped.oterm_pin.find(driver);
            // The order matters: a register on a wire has no block to take pins from, and one on
            // an output pin's site can leave through that pin alone. Only then do the port map and
            // the block's free output pins count.
            net.pins = own_tepi                               ? wire_fanout_pins(own_tepi->wire)
                       : own_pin >= 0                         ? single_pin(static_cast<uint32_t>(own_pin))
                       : mapped != m_mapped.oterm_pin.end() ? single_pin(mapped->second)
                                                            : pin_set(dblock, NODE_OUTPUT_PIN);
            if (m_out.pin_sets[net.pins].empty()) {
                problem("net " + net.name + ": the driver's block has no free output pin");
                ok = false;
            }
        }
        if (!ok) return;
        // Routed sinks nearest the driver first, so later ones branch off a grown tree.
        const BOX d = own_tepi ? node_box(own_tepi->wire) : box_of(dblock);
        // Routed sinks come first, so they are exactly the first routed_sinks entries. Internal
        // ones compare equal and, like routed sinks at equal distance, keep their fanout order.
        std::stable_sort(net.sinks.begin(), net.sinks.end(), [&](const SINK& a, const SINK& b) {
            if (a.internal != b.internal) return !a.internal;
            if (a.internal) return false;
            return d.distance(a.box.x0, a.box.y0, a.box.x1, a.box.y1) < d.distance(b.box.x0, b.box.y0, b.box.x1, b.box.y1);
        });
        m_out.nets.push_back(std::move(net));
    }

    // Gives every pipeline register that the routing carries its wire:
    // the one of its site, or the free one nearest its driver and sinks.
    // Given the routing a pass starts from, a waiting register whose trees
    // are partly routed takes only a wire that fits what they keep.
    void choose_tepi_wires(CDB_ATOM_NETLIST& netlist, const CDB_RE_ROUTING* routing = nullptr)
    {
        const DYGR_ROUTE_INFO& info = *m_die.get_route_info();
        std::vector<CDB_ATOM_NODE*> waiting;
        std::unordered_set<uint32_t> occupied;
        // This pass has to finish before the free list is built: an atom late in the netlist may
        // occupy a site or wire that would otherwise look free to a waiting register.
        for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
            if (atom->is_placed()) occupied.insert(atom->get_location_index());
            if (!is_tepi(atom)) continue;
            if (!atom->is_placed()) {
                waiting.push_back(atom);
                continue;
            }
            const uint32_t wire = info.get_tepi_route_gid(atom->get_location_index());
            // A placed register whose site belongs to no wire is not recorded here; add_net finds
            // the output-pin case through site_output_pin.
            if (wire == DEV_ILLEGAL_GLOBAL_ID || m_graph.node_class[dev_routing_index(wire)] != NODE_WIRE) continue;
            add_tepi(atom, dev_routing_index(wire));
        }
        if (waiting.empty()) return;
        // Free sites of wires whose clock mux exists, by wire node.
        std::vector<std::pair<uint32_t, uint32_t>> free;   // wire node, clock mux node
        for (const auto& ws : m_die.impl()->tepi_site_of_wire) {
            const uint32_t n = ws.first;
            if (n >= m_graph.size || m_graph.node_class[n] != NODE_WIRE || m_graph.blocked[n] || occupied.count(ws.second) ||
                m_taken.count(n))
                continue;
            const uint32_t mux = info.get_tepi_clock_mux_gid(dev_routing_gid(n));
            if (mux == DEV_ILLEGAL_GLOBAL_ID || m_graph.blocked[dev_routing_index(mux)]) continue;
            free.emplace_back(n, dev_routing_index(mux));
        }
        // Sorting by wire node makes the result independent of the order in which the site table
        // is walked: at equal distance the strict comparison below keeps the lowest wire node.
        std::sort(free.begin(), free.end());
        std::vector<char> used(free.size(), 0);
        // Registers held by the routing choose first, so that none loses
        // its wire to one that may go anywhere.
        std::vector<CDB_ATOM_NODE*> on_wires;
        for (CDB_ATOM_NODE* atom : waiting)
            if (!take_output_site(atom, occupied)) on_wires.push_back(atom);
        std::unordered_map<const CDB_ATOM_NODE*, HELD> held;
        if (routing) {
            for (const CDB_ATOM_NODE* atom : on_wires) {
                HELD h = held_of(*routing, atom);
                if (h.any) held.emplace(atom, std::move(h));
            }
            // The partition is stable, so netlist order still decides within the held registers
            // and within the others.
            std::stable_partition(on_wires.begin(), on_wires.end(), [&](const CDB_ATOM_NODE* a) { return held.count(a) > 0; });
        }
        for (CDB_ATOM_NODE* atom : on_wires) {
            auto h = held.find(atom);
            const CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK, 0);
            const CDB_ATOM_OTERM* clock = clk ? clk->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
            int tx = 0, ty = 0;
            // Computed inside the loop, since registers given a wire in earlier rounds now have a
            // position. In a chain of registers, each one can therefore be drawn towards the
            // neighbour just settled.
            target_of(atom, tx, ty);
            std::size_t best = free.size();
            int best_d = INT_MAX;
            for (std::size_t k = 0; k < free.size(); ++k) {
                if (used[k]) continue;
                // One clock mux can carry one clock only. A mux that is not in the map is open to
                // any clock; one already in use accepts only registers with the same clock source.
                auto mux = m_mux_clock.find(free[k].second);
                if (mux != m_mux_clock.end() && mux->second != clock) continue;
                if (h != held.end() && !fits(h->second, free[k].first, free[k].second)) continue;
                const uint32_t n = free[k].first;
                const BOX b = node_box(n);
                const int d = b.distance(tx, ty, tx, ty);
                if (d < best_d) {
                    best_d = d;
                    best = k;
                }
            }
            // The register stays without a wire and the loop continues with the next one, so one
            // failure does not keep the others from being settled.
            if (best == free.size()) {
                problem("pipeline register " + atom->get_string_hpath() + " finds no free pipeline-register site on a wire" +
                        (h != held.end() ? " that fits the routing its nets keep" : ""));
                continue;
            }
            used[best] = 1;
            add_tepi(atom, free[best].first);
        }
    }

private:
    void problem(std::string text) { m_out.problems.push_back(std::move(text)); }

    // What a waiting register's routed trees say of its wire: the data
    // leaf hangs on the wire, the clock leaf on the wire's clock mux, and
    // the output tree leaves through the wire's fanouts.
    struct HELD {
        bool any = false;
        uint32_t wire = UINT32_MAX, mux = UINT32_MAX;   // node ids; UINT32_MAX: not routed
        std::vector<uint32_t> out;
    };

    HELD held_of(const CDB_RE_ROUTING& routing, const CDB_ATOM_NODE* atom) const
    {
        HELD h;
        // Yields a node only for an existing tree entry that is a routing element inside the
        // graph, so callers may index the graph arrays with the result.
        auto node_of = [&](int id, uint32_t& n) {
            if (id < 0) return false;
            const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
            if (!cdb_re_routing_is_routing_element(p)) return false;
            n = dev_routing_index(cdb_re_routing_gid(p));
            return n < m_graph.size;
        };
        // The leaf stands for the input terminal itself, so the node that feeds it is the leaf's
        // parent. If an input has several mapped leaves, the last usable parent counts.
        auto above = [&](const CDB_ATOM_ITERM* t, uint32_t& into) {
            if (!t) return;
            for (int leaf : routing.get_iterm_mappings(t)) {
                uint32_t n;
                if (node_of(routing.get_parent(leaf), n)) {
                    into = n;
                    h.any = true;
                }
            }
        };
        above(atom->get_input_term_by_type(DB_IPORT_D, 0), h.wire);
        above(atom->get_input_term_by_type(DB_IPORT_CLK, 0), h.mux);
        const CDB_ATOM_OTERM* q = atom->get_single_oterm();
        // The root stands for the output terminal, so its direct children are the first routed
        // nodes. The carrying wire must have all of them among its fanouts for the tree to stay
        // attached.
        const int root = q ? routing.get_oterm_mapping(q) : -1;
        if (root >= 0)
            for (int c = routing.get_first_child(root); c != -1; c = routing.get_next_sibling(c)) {
                uint32_t n;
                if (node_of(c, n)) {
                    h.out.push_back(n);
                    h.any = true;
                }
            }
        return h;
    }

    bool fits(const HELD& h, uint32_t wire, uint32_t mux) const
    {
        // UINT32_MAX means that the branch is not routed and accepts any wire or mux. A register
        // with only its clock tree left may thus move to another wire, provided that wire has the
        // same clock mux.
        if ((h.wire != UINT32_MAX && h.wire != wire) || (h.mux != UINT32_MAX && h.mux != mux)) return false;
        const uint32_t* begin = m_graph.fanouts.data() + m_graph.fanout_start[wire];
        const uint32_t* end = m_graph.fanouts.data() + m_graph.fanout_start[wire + 1];
        for (uint32_t n : h.out)
            if (std::find(begin, end, n) == end) return false;
        return true;
    }

    // A waiting register that feeds a LUTRAM goes on the site of one of the
    // LUTRAM block's outputs: it then sits in that block, takes its inputs
    // through the block's pins and drives the load's data pin directly.
    bool take_output_site(CDB_ATOM_NODE* atom, const std::unordered_set<uint32_t>& occupied)
    {
        OUTPUT_SITE s;
        // The occupied set is not extended when a site is chosen. The taken output pin and the
        // reserved data pin are what keep a later waiting register from the same place.
        auto usable = [&](uint32_t site, uint32_t pin, uint32_t data_pin) {
            return !occupied.count(site) && !m_taken.count(pin) && !m_fixed_pins.count(data_pin);
        };
        if (!lutram_input_site(atom, m_die, m_graph, usable, s)) return false;
        // These records work together: m_on_output gives the register a block and an output pin
        // although it is not placed, and m_fixed_pin sends its load to the matching data pin.
        // Leaving one out would let the two ends of the net disagree.
        m_on_output.emplace(atom, s);
        m_taken.insert(s.pin);
        m_fixed_pins.insert(s.data_pin);
        m_fixed_pin.emplace(s.load, s.data_pin);
        return true;
    }

    static bool is_tepi(const CDB_ATOM_NODE* atom) { return atom->is_ff() && atom->get_mode() == DEV_PHYS_IMPL_TEPI; }

    void add_tepi(CDB_ATOM_NODE* atom, uint32_t wire)
    {
        TEPI_ON_WIRE t;
        t.atom = atom;
        t.wire = wire;
        const uint32_t mux = m_die.get_route_info()->get_tepi_clock_mux_gid(dev_routing_gid(wire));
        // Without a clock mux the wire itself stands in, so clock_mux is a valid node id in either
        // case. This concerns placed registers only, as waiting ones are offered only wires that
        // have a mux.
        t.clock_mux = mux == DEV_ILLEGAL_GLOBAL_ID ? wire : dev_routing_index(mux);
        const CDB_ATOM_ITERM* clk = atom->get_input_term_by_type(DB_IPORT_CLK, 0);
        // emplace keeps an existing entry, so the first register on a mux decides which clock it
        // carries for later choices.
        m_mux_clock.emplace(t.clock_mux, clk ? clk->get_source(CDB_TRAVERSE::FLATTEN) : nullptr);
        m_taken.insert(wire);
        // Stores an index and not a pointer, because the vector may move its elements when it
        // grows. A pointer from tepi_of is likewise good only until the next add_tepi.
        m_tepi_index[atom] = m_out.tepis.size();
        m_out.tepis.push_back(t);
        m_out.terminals.push_back(wire);
    }

    const TEPI_ON_WIRE* tepi_of(const CDB_ATOM_NODE* atom) const
    {
        auto it = m_tepi_index.find(atom);
        return it == m_tepi_index.end() ? nullptr : &m_out.tepis[it->second];
    }

    // The middle of a waiting register's driver and sinks that have a place.
    void target_of(const CDB_ATOM_NODE* atom, int& tx, int& ty) const
    {
        // Averages the low corners of the boxes, in whole tiles: corners (2,4) and (3,9) sum to
        // (5,13) and give (2,6). A neighbour that is neither on a wire nor placed adds nothing.
        long sx = 0, sy = 0, n = 0;
        auto add = [&](const CDB_ATOM_NODE* a) {
            if (const TEPI_ON_WIRE* t = tepi_of(a)) {
                const BOX b = node_box(t->wire);
                sx += b.x0, sy += b.y0, ++n;
            } else if (a->is_placed()) {
                const uint32_t block = m_die.get_place_info()->get_top_level_block_gid(a->get_location_index());
                if (block == DEV_ILLEGAL_GLOBAL_ID) return;
                const BOX b = box_of(block);
                sx += b.x0, sy += b.y0, ++n;
            }
        };
        const CDB_ATOM_ITERM* d = atom->get_input_term_by_type(DB_IPORT_D, 0);
        const CDB_ATOM_OTERM* src = d ? d->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        if (src) add(src->get_my_node());
        for (const CDB_ATOM_OTERM* o : atom->coterms())
            for (const CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN))
                if (t) add(t->get_my_node());
        // With no located neighbour the middle of the die is the target, which also avoids
        // dividing by zero.
        if (n == 0) {
            tx = m_die.get_place_info()->get_nx() / 2;
            ty = m_die.get_place_info()->get_ny() / 2;
            return;
        }
        tx = static_cast<int>(sx / n);
        ty = static_cast<int>(sy / n);
    }

    BOX node_box(uint32_t n) const
    {
        BOX b;
        b.x0 = m_graph.x0[n];
        b.y0 = m_graph.y0[n];
        b.x1 = m_graph.x1[n];
        b.y1 = m_graph.y1[n];
        return b;
    }

    // The data input of a carried register arrives on its wire, the clock
    // on the wire's clock mux; the site offers nothing else.
    bool tepi_sink(const std::string& net, const TEPI_ON_WIRE& tepi, CDB_ATOM_ITERM* t, SINK& s)
    {
        const DB_INPUT_PORT_TYPE type = t->get_port_type();
        if (type != DB_IPORT_D && type != DB_IPORT_CLK) {
            problem("net " + net + ": pipeline register " + tepi.atom->get_string_hpath() + " on a wire's site has no " +
                    t->get_wysiwyg_port_name() + " input");
            return false;
        }
        // The chosen node becomes the only candidate, so the data net must end on the carrying
        // wire itself. If that node is blocked, single_pin returns an empty set, which is reported
        // below.
        const uint32_t node = type == DB_IPORT_D ? tepi.wire : tepi.clock_mux;
        s.pins = single_pin(node);
        s.box = node_box(node);
        if (m_out.pin_sets[s.pins].empty()) {
            problem("net " + net + ": the site of pipeline register " + tepi.atom->get_string_hpath() + " is blocked");
            return false;
        }
        return true;
    }

    // A carried register drives out of its wire, into the wire's fanouts.
    int wire_fanout_pins(uint32_t wire)
    {
        std::vector<uint32_t> pins;
        // Relies on m_taken being complete, so all registers must have their wires before the
        // first net is built. Otherwise a wire that ends another register's data net could be
        // offered here as a start.
        for (uint32_t a = m_graph.fanout_start[wire]; a < m_graph.fanout_start[wire + 1]; ++a) {
            const uint32_t m = m_graph.fanouts[a];
            if (!m_graph.blocked[m] && !m_taken.count(m) &&
                (m_graph.node_class[m] == NODE_WIRE || m_graph.node_class[m] == NODE_DATA_PIN))
                pins.push_back(m);
        }
        std::sort(pins.begin(), pins.end());
        m_out.pin_sets.push_back(std::move(pins));
        return static_cast<int>(m_out.pin_sets.size() - 1);
    }

    uint32_t block_of(const CDB_ATOM_NODE* atom, const char* role, const std::string& net)
    {
        const DYGR_PLACE_INFO& place = *m_die.get_place_info();
        // Looked up before the placement test, since a register on a LUTRAM block's output site is
        // still unplaced and would otherwise be reported as a problem.
        auto on_output = m_on_output.find(atom);
        if (on_output != m_on_output.end()) return on_output->second.block;
        if (!atom->is_placed()) {
            problem("net " + net + ": " + role + " " + atom->get_string_hpath() + " is not placed");
            return DEV_ILLEGAL_GLOBAL_ID;
        }
        const uint32_t block = place.get_top_level_block_gid(atom->get_location_index());
        if (block == DEV_ILLEGAL_GLOBAL_ID)
            problem("net " + net + ": " + role + " " + atom->get_string_hpath() + " sits on no block of the part");
        return block;
    }

    BOX box_of(uint32_t block) const
    {
        // The pointer is used unchecked, so callers must pass a valid block id. A block at y 10
        // with height 3 covers rows 10..12, and a height of 0 counts as one row.
        const DYGR_PLACE_BLOCK* b = m_die.get_place_info()->get_place_block(block);
        BOX box;
        box.x0 = box.x1 = b->get_x();
        box.y0 = b->get_y();
        box.y1 = b->get_y() + std::max(1, b->get_height()) - 1;
        return box;
    }

    // The output pin whose pipeline-register site holds the atom, or -1.
    int64_t site_output_pin(const CDB_ATOM_NODE* atom) const
    {
        auto on_output = m_on_output.find(atom);
        if (on_output != m_on_output.end()) return on_output->second.pin;
        // The site may belong to a wire as well as to an output pin, so the node's class decides.
        // The wider signed result leaves room for -1 beside every 32-bit node id.
        const uint32_t gid = m_die.get_route_info()->get_tepi_route_gid(atom->get_location_index());
        if (gid == DEV_ILLEGAL_GLOBAL_ID) return -1;
        const uint32_t n = dev_routing_index(gid);
        return n < m_graph.size && m_graph.node_class[n] == NODE_OUTPUT_PIN ? static_cast<int64_t>(n) : -1;
    }

    int single_pin(uint32_t node)
    {
        // A blocked node gives an empty set and not an invalid index, so callers detect it with
        // the same empty test they use for whole blocks.
        m_out.pin_sets.push_back(m_graph.blocked[node] ? std::vector<uint32_t>() : std::vector<uint32_t>{node});
        return static_cast<int>(m_out.pin_sets.size() - 1);
    }

    int pin_set(uint32_t block, NODE_CLASS c)
    {
        // Nets and sinks that ask for the same block and class share one set, so changing a set
        // changes it for all of them. Empty results are cached too.
        auto key = std::make_pair(block, static_cast<int>(c));
        auto it = m_sets.find(key);
        if (it != m_sets.end()) return it->second;
        std::vector<uint32_t> pins;
        for (uint32_t gid : m_die.get_route_info()->get_block_pins(block)) {
            const uint32_t n = dev_routing_index(gid);
            if (n < m_graph.size && m_graph.node_class[n] == c && !m_graph.blocked[n]) pins.push_back(n);
        }
        m_out.pin_sets.push_back(std::move(pins));
        const int id = static_cast<int>(m_out.pin_sets.size() - 1);
        m_sets.emplace(key, id);
        return id;
    }

    const DYGR_DIE_INFO& m_die;
    const GRAPH& m_graph;
    NETS& m_out;
    const U2B2_PLACEMENT_PINS& m_mapped;
    bool m_unplaced_sinks_wait = false;
    std::map<std::pair<uint32_t, int>, int> m_sets;
    std::unordered_map<const CDB_ATOM_NODE*, std::size_t> m_tepi_index;
    std::unordered_map<uint32_t, const CDB_ATOM_OTERM*> m_mux_clock;   // clock mux node -> the clock it carries
    // Holds wires that carry a register and output pins whose register site is given away; both
    // are node ids of the same graph.
    std::unordered_set<uint32_t> m_taken;
    std::unordered_map<const CDB_ATOM_NODE*, OUTPUT_SITE> m_on_output;   // waiting registers on output sites
    std::unordered_map<const CDB_ATOM_ITERM*, uint32_t> m_fixed_pin;      // their loads' data pins
    // The same pins as the values of m_fixed_pin, kept apart so that a data pin can be looked up
    // directly.
    std::unordered_set<uint32_t> m_fixed_pins;
};

} // namespace

void GRAPH::build(const DYGR_DIE_INFO& die)
{
    const DYGR_ROUTE_GRAPH& g = die.impl()->graph;
    const auto& types = g.get_types();
    const auto& table = g.get_fanout_table();
    const DYGR_BLACKLISTING* bl = die.get_blacklisting();
    size = g.get_num_elements();
    // Node n owns the fanouts from fanout_start[n] up to fanout_start[n + 1]. With 2, 0 and 1
    // fanouts the array is 0, 2, 2, 3; the extra last entry lets the final node be read like the
    // others.
    fanout_start.assign(size + 1, 0);
    fanouts.clear();
    base_cost.assign(size, 1.0f);
    x0.assign(size, 0);
    y0.assign(size, 0);
    x1.assign(size, 0);
    y1.assign(size, 0);
    node_class.assign(size, NODE_OTHER);
    length.assign(size, 0);
    blocked.assign(size, 0);
    limit_at_source.assign(size, -1);
    limit_inside.assign(size, -1);
    fabric.assign(size, 0);
    reversed.assign(size, 0);
    min_cost_per_tile = 1.0f;
    // Limits and edge classes depend on the element kind only.
    const DYGR_ROUTE_INFO& info = *die.get_route_info();
    struct KIND {
        int16_t at_source, inside;
        uint8_t fabric;
    };
    std::map<int, KIND> kinds;
    // Each kind is queried once and then reused for all its nodes. Returning a reference is fine
    // because inserting into a std::map does not move existing entries.
    auto kind_of = [&](DEV_ELEMENT_ENUM e) -> const KIND& {
        auto it = kinds.find(e);
        if (it != kinds.end()) return it->second;
        const KIND k{static_cast<int16_t>(info.get_fanout_limit(e, true)), static_cast<int16_t>(info.get_fanout_limit(e, false)),
                     static_cast<uint8_t>(dygr_edge_graph(e, e) == DYGR_GRAPH_CRF)};
        return kinds.emplace(e, k).first->second;
    };
    for (uint32_t n = 0; n < size; ++n) {
        const DYGR_ROUTE_ELEMENT* e = g.get_dygr_route_element(n);
        const DYGR_ROUTE_ELEMENT_TYPE& t = types[e->m_type];
        const NODE_CLASS c = class_of(static_cast<DEV_ELEMENT_ENUM>(t.element));
        const KIND& k = kind_of(static_cast<DEV_ELEMENT_ENUM>(t.element));
        limit_at_source[n] = k.at_source;
        limit_inside[n] = k.inside;
        fabric[n] = k.fabric;
        // The direction sits in the upper four bits of the field, hence the shift.
        const DEV_DIRECTION_ENUM dir = static_cast<DEV_DIRECTION_ENUM>(t.direction >> 4);
        const bool vertical = dir == DEV_DIRECTION_UP || dir == DEV_DIRECTION_DOWN;
        node_class[n] = c;
        reversed[n] = c == NODE_WIRE && (dir == DEV_DIRECTION_LEFT || dir == DEV_DIRECTION_DOWN);
        length[n] = t.length;
        x0[n] = x1[n] = e->m_x;
        y0[n] = y1[n] = e->m_y;
        // A wire reaches from its own tile along its direction's axis towards higher coordinates,
        // whichever way it runs. At x 10 with length 4 it spans 10..14; a left-running one has the
        // same span, and reversed records that it is driven at 14.
        if (c == NODE_WIRE) (vertical ? y1[n] : x1[n]) = static_cast<int16_t>((vertical ? e->m_y : e->m_x) + t.length);
        base_cost[n] = base_cost_of(c, t.length);
        // Ends as the lowest base cost per tile over all wires, and never above 1.0. Wires of
        // length 0 are left out to avoid a division by zero.
        if (c == NODE_WIRE && t.length > 0) min_cost_per_tile = std::min(min_cost_per_tile, base_cost[n] / static_cast<float>(t.length));
        blocked[n] = bl && bl->is_routing_gid_blacklisted(dev_routing_gid(n)) ? 1 : 0;
        if (t.fanout_entry != DYGR_NO_FANOUT_ENTRY) {
            // The count is in the second word of the entry and the targets follow as offsets from
            // n, which lets nodes of one type share an entry. Offset -3 at node 100 wraps in
            // unsigned arithmetic and gives 97 after the mask.
            const int count = std::max(0, table[t.fanout_entry + 1]);
            for (int k = 0; k < count; ++k)
                fanouts.push_back((n + static_cast<uint32_t>(table[t.fanout_entry + 2 + k])) & DEV_GID_INDEX_MASK);
        }
        fanout_start[n + 1] = static_cast<uint32_t>(fanouts.size());
    }
    // A hand-built graph may name nodes past its end: drop such edges.
    std::size_t w = 0;
    // Compacts in place. The old end is read before it is overwritten, and w never passes at, so
    // no unread entry is lost. With size 2, starts 0, 2, 3 and fanouts 1, 9, 0, the 9 is dropped,
    // leaving starts 0, 1, 2 and fanouts 1, 0.
    for (uint32_t n = 0, at = 0; n < size; ++n) {
        const uint32_t end = fanout_start[n + 1];
        for (; at < end; ++at)
            if (fanouts[at] < size) fanouts[w++] = fanouts[at];
        fanout_start[n + 1] = static_cast<uint32_t>(w);
    }
    fanouts.resize(w);
    // Clock-network elements span what they reach, nearest the sinks first
    // (the die's clock network follows its tiles, in the order global,
    // sector, spine): a few sweeps settle every span.
    for (int sweep = 0; sweep < 4; ++sweep) {
        bool changed = false;
        // Going from high to low ids lets a span settled at a higher node reach its lower-numbered
        // drivers in the same sweep. An edge that leads to a lower id needs a further sweep. The
        // spans are indexed by fanout, so the out-of-range edges must be gone by now.
        for (uint32_t n = size; n-- > 0;) {
            if (node_class[n] != NODE_CLOCK_NET) continue;
            for (uint32_t a = fanout_start[n]; a < fanout_start[n + 1]; ++a) {
                const uint32_t m = fanouts[a];
                if (x0[m] < x0[n] || y0[m] < y0[n] || x1[m] > x1[n] || y1[m] > y1[n]) {
                    x0[n] = std::min(x0[n], x0[m]);
                    y0[n] = std::min(y0[n], y0[m]);
                    x1[n] = std::max(x1[n], x1[m]);
                    y1[n] = std::max(y1[n], y1[m]);
                    changed = true;
                }
            }
        }
        if (!changed) break;
    }
}

NETS collect_nets(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const GRAPH& graph, bool unplaced_sinks_wait)
{
    NETS out;
    COLLECTOR c(die, graph, out, u2b2_placement_pins(netlist, die), unplaced_sinks_wait);
    // Has to precede the add_net calls, which look up wires, output sites and reserved pins.
    // Outputs without fanout are skipped below and do not count in total_nets.
    c.choose_tepi_wires(netlist);
    for (CDB_ATOM_NODE* atom : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_hierarchical()) continue;
        for (CDB_ATOM_OTERM* o : atom->oterms())
            if (o->has_fanout(CDB_TRAVERSE::FLATTEN)) c.add_net(o);
    }
    return out;
}

NETS collect_nets_of(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const GRAPH& graph,
                     const std::vector<CDB_ATOM_OTERM*>& drivers, bool unplaced_sinks_wait, const CDB_RE_ROUTING* routing)
{
    NETS out;
    COLLECTOR c(die, graph, out, u2b2_hard_block_pins(netlist, die), unplaced_sinks_wait);
    // Still walks the whole netlist, so wires held by registers outside the given drivers are
    // respected and not handed out again.
    c.choose_tepi_wires(netlist, routing);
    std::unordered_set<const CDB_ATOM_OTERM*> seen;
    for (CDB_ATOM_OTERM* o : drivers)
        if (o && !o->get_my_node()->is_hierarchical() && seen.insert(o).second && o->has_fanout(CDB_TRAVERSE::FLATTEN))
            c.add_net(o);
    return out;
}

} // namespace ROUTE
} // namespace HOST

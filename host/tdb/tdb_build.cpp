// Builds the timing netlist from the atom netlist: a node per connected
// atom term, cell arcs inside atoms, register arcs from each register's
// clock, interconnect from each driver to its sinks; then the clocks and
// the clock network; then the delays of every corner.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "cfg.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "tdb/tdb_build.h"
#include "tdb_delay_model.h"

namespace HOST {

namespace {

// Decides which cells mark_clock_network may walk back through. A cell that matches none of these
// tests, such as plain logic between a buffer and a register, ends the walk at its output.
bool passes_clock(const CDB_ATOM_NODE* atom)
{
    return atom->is_clkbuf() || atom->is_clk_gate() || atom->is_pll() || atom->is_io_ibuf() ||
           atom->get_basic_type() == CDB_BASIC_CLK_PULSE || atom->get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE;
}

// The first connected clock input of a sequential atom, or null.
const CDB_ATOM_ITERM* clock_term(const CDB_ATOM_NODE* atom)
{
    for (const CDB_ATOM_ITERM* t : atom->citerms())
        if (tdb_is_clock_input(t) && t->get_source(CDB_TRAVERSE::FLATTEN)) return t;
    return nullptr;
}

// Also fills `order` with the non-hierarchical atoms, the list from which the later steps take
// cell arcs, clock targets and I/O pins. Nodes have to exist before any edge, because edges are
// added by node id.
void add_nodes(TDB_NETLIST& nl, const CDB_ATOM_NETLIST& atoms, std::vector<const CDB_ATOM_NODE*>& order)
{
    for (const CDB_ATOM_NODE* atom : atoms.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_hierarchical()) continue;
        order.push_back(atom);
        const bool seq = tdb_is_sequential_atom(atom);
        // Stays null for a sequential atom whose clock inputs are all unconnected. Its terms still
        // get nodes, but without register flags, so add_cell_arcs gives the atom no arcs.
        const CDB_ATOM_ITERM* clk = seq ? clock_term(atom) : nullptr;
        for (CDB_ATOM_ITERM* t : atom->citerms()) {
            if (!t->get_source(CDB_TRAVERSE::FLATTEN)) continue;
            TDB_NODE n;
            n.m_sta_type = 0;
            n.m_atom = const_cast<CDB_ATOM_NODE*>(atom);
            n.m_atom_id = atom->get_id();
            n.m_iterm = t;
            n.m_port_type = t->get_port_type();
            n.m_port_index = t->get_port_index();
            n.m_slot = t->get_slot();
            if (seq) {
                // At most one input per atom becomes the clock pin. Further clock inputs and
                // asynchronous inputs get neither flag, which keeps them from being treated as
                // data endpoints with setup and hold.
                if (t == clk) n.m_flags |= TDB_NODE_FLAG_CLOCK_PIN;
                else if (!tdb_is_clock_input(t) && !tdb_is_async_input(t) && clk) n.m_flags |= TDB_NODE_FLAG_REG_INPUT;
            }
            nl.add_node(n);
        }
        // Unlike inputs, outputs get a node even when nothing is connected to them.
        for (CDB_ATOM_OTERM* t : atom->coterms()) {
            TDB_NODE n;
            n.m_sta_type = 1;
            n.m_atom = const_cast<CDB_ATOM_NODE*>(atom);
            n.m_atom_id = atom->get_id();
            n.m_oterm = t;
            n.m_port_type = t->get_port_type();
            n.m_port_index = t->get_port_index();
            n.m_slot = t->get_slot();
            if (seq && clk) n.m_flags |= TDB_NODE_FLAG_REG_OUTPUT;
            nl.add_node(n);
        }
    }
}

// Needs the nodes and flags from add_nodes. Combinational atoms get input-to-output arcs;
// sequential atoms get only arcs that start at their clock pin, so no edge leads from a register's
// data input to its output.
void add_cell_arcs(TDB_NETLIST& nl, const std::vector<const CDB_ATOM_NODE*>& order)
{
    // Used only to ask whether an arc exists. The delays returned in `d` are dropped, and annotate
    // computes the real ones for each corner once the graph is complete.
    const TDB_TIMING_MODEL slow;
    int32_t d[4];
    for (const CDB_ATOM_NODE* atom : order) {
        std::vector<const TDB_NODE*> ins, outs;
        for (const CDB_ATOM_ITERM* t : atom->citerms())
            if (const TDB_NODE* n = nl.get_tdb_node_from_iterm(t)) ins.push_back(n);
        for (const CDB_ATOM_OTERM* t : atom->coterms())
            if (const TDB_NODE* n = nl.get_tdb_node_from_oterm(t)) outs.push_back(n);
        if (!tdb_is_sequential_atom(atom)) {
            // Tries each input against each output and keeps the pairs the delay model knows: an
            // atom with 4 connected inputs and 2 outputs gets at most 8 edges.
            for (const TDB_NODE* i : ins)
                for (const TDB_NODE* o : outs)
                    if (tdb_get_cell_arc_delay(atom, i->get_iterm(), o->get_oterm(), TDB_ARC_COMBINATIONAL, slow, d))
                        nl.add_edge(i->get_id(), o->get_id(), (TDB_EDGE_KIND_DATA << TDB_EDGE_KIND_SHIFT) | TDB_EDGE_FLAG_CELL_ARC);
            continue;
        }
        const TDB_NODE* clk = nullptr;
        for (const TDB_NODE* i : ins)
            if (i->is_clock_pin()) clk = i;
        if (!clk) continue;
        const uint32_t reg = (TDB_EDGE_KIND_CLOCK << TDB_EDGE_KIND_SHIFT) | TDB_EDGE_FLAG_REGISTER_ARC;
        for (const TDB_NODE* o : outs) nl.add_edge(clk->get_id(), o->get_id(), reg);
        // These edges run from the clock pin to the data input, against the intuitive direction,
        // because they hold a check and not a propagation delay: edge_delays stores setup and hold
        // on them.
        for (const TDB_NODE* i : ins)
            if (i->is_register_input()) nl.add_edge(clk->get_id(), i->get_id(), reg);
    }
}

// Works from the sinks: an input term has one source, so each input node gets at most one edge
// here, and a driver with many sinks gets its edges one sink at a time.
void add_interconnect(TDB_NETLIST& nl)
{
    const int32_t count = nl.get_node_count();
    for (int32_t id = 0; id < count; ++id) {
        const TDB_NODE* n = nl.get_node(id);
        if (!n || !n->get_iterm()) continue;
        const CDB_ATOM_OTERM* src = n->get_iterm()->get_source(CDB_TRAVERSE::FLATTEN);
        const TDB_NODE* s = src ? nl.get_tdb_node_from_oterm(src) : nullptr;
        // Skips output nodes' counterparts that cannot be joined: an input whose driver has no
        // node in this netlist stays without a fanin edge.
        if (!s) continue;
        // Both conditions count: an asynchronous-type input on an atom that is not sequential
        // keeps an ordinary data edge. On a register the edge stays in the graph but is flagged as
        // excluded.
        const bool async = tdb_is_async_input(n->get_iterm()) && tdb_is_sequential_atom(n->get_atom());
        const uint32_t flags = async ? ((TDB_EDGE_KIND_ASYNC << TDB_EDGE_KIND_SHIFT) | TDB_EDGE_FLAG_EXCLUDED)
                                     : (TDB_EDGE_KIND_DATA << TDB_EDGE_KIND_SHIFT);
        nl.add_edge(s->get_id(), id, flags);
    }
}

// Input and output delays on the pins' pad nodes: an input pin's pad
// output, an output pin's pad input.
void add_io_delays(TDB_NETLIST& nl, const TDB_BUILD_INPUT& input, const std::vector<const CDB_ATOM_NODE*>& order)
{
    // Must run after add_clocks, since each delay refers to its clock by the index found in the
    // clock list. Definitions that cannot be resolved produce a build warning and are dropped; the
    // build goes on.
    if (input.io_delays.empty()) return;
    std::unordered_map<std::string, const CDB_ATOM_NODE*> pins;
    for (const CDB_ATOM_NODE* a : order)
        if (a->is_io_pad()) pins.emplace(a->get_string_hpath(), a);
    for (const TDB_IO_DELAY_DEFINITION& def : input.io_delays) {
        int clock = -1;
        // There is no break, so if two clocks share a name the later one is used.
        for (size_t c = 0; c < nl.get_clocks().size(); ++c)
            if (nl.get_clocks()[c].name == def.clock) clock = static_cast<int>(c);
        const std::string what = std::string(def.output ? "output" : "input") + " delay of '" + def.port + "'";
        if (clock < 0) {
            nl.add_build_warning(what + ": no clock named '" + def.clock + "'; it is ignored");
            continue;
        }
        auto it = pins.find(def.port);
        const TDB_NODE* node = nullptr;
        if (it != pins.end()) {
            const CDB_ATOM_NODE* pad = it->second;
            // The direction tests are negated so that a pad which is neither input-only nor
            // output-only accepts both an input and an output delay.
            if (def.output && !pad->is_input()) {
                for (const CDB_ATOM_ITERM* t : pad->citerms())
                    if (t->get_port_type() == DB_IPORT_D && (node = nl.get_tdb_node_from_iterm(t)) != nullptr) break;
            } else if (!def.output && !pad->is_output()) {
                const CDB_ATOM_OTERM* t = pad->get_output_term_by_type(DB_OPORT_PADOUT, 0);
                node = t ? nl.get_tdb_node_from_oterm(t) : nullptr;
            }
        }
        if (!node) {
            nl.add_build_warning(what + ": no " + (def.output ? "output" : "input") + " pin of that name; it is ignored");
            continue;
        }
        nl.add_io_delay(TDB_IO_DELAY{node->get_id(), clock, def.output, def.max_ps, def.min_ps});
    }
}

const CDB_ATOM_NODE* find_target(const std::unordered_map<std::string, const CDB_ATOM_NODE*>& by_name,
                                 const TDB_CLOCK_DEFINITION& def)
{
    // With no explicit target, a clock named "clk" is looked for first as "clk~ibuf" and then as
    // "clk", so the first wins when both atoms exist. An explicit target is tried alone, with no
    // fallback to the clock's name.
    const std::vector<std::string> names = def.target.empty()
                                               ? std::vector<std::string>{def.name + "~ibuf", def.name}
                                               : std::vector<std::string>{def.target};
    for (const std::string& n : names) {
        auto it = by_name.find(n);
        if (it != by_name.end()) return it->second;
    }
    return nullptr;
}

// Works in one of two ways: from the given definitions, or, when there are none, by making a
// default clock for each driver of a clock pin. It needs the interconnect edges for the second
// way, and its source flags are what stops mark_clock_network.
void add_clocks(TDB_NETLIST& nl, const TDB_BUILD_INPUT& input, const std::vector<const CDB_ATOM_NODE*>& order)
{
    if (!input.clocks.empty()) {
        std::unordered_map<std::string, const CDB_ATOM_NODE*> by_name;
        for (const CDB_ATOM_NODE* a : order) by_name.emplace(a->get_string_hpath(), a);
        for (const TDB_CLOCK_DEFINITION& def : input.clocks) {
            if (def.period_ps <= 0) {
                nl.add_build_warning("clock '" + def.name + "' has no positive period; it is ignored");
                continue;
            }
            const CDB_ATOM_NODE* atom = find_target(by_name, def);
            // The clock is attached to the atom's first output that has a node; further outputs
            // are not considered.
            const TDB_NODE* src = nullptr;
            if (atom)
                for (const CDB_ATOM_OTERM* t : atom->coterms())
                    if ((src = nl.get_tdb_node_from_oterm(t)) != nullptr) break;
            if (!src) {
                nl.add_build_warning("clock '" + def.name + "': no atom output named '" +
                                     (def.target.empty() ? def.name : def.target) + "'; it is ignored");
                continue;
            }
            nl.add_clock(TDB_CLOCK{def.name, def.period_ps, src->get_id(), false, def.uncertainty_ps});
            nl.get_node(src->get_id())->m_flags |= TDB_NODE_FLAG_CLOCK_SOURCE;
        }
        // Returns even if every definition was ignored, so default clocks do not replace rejected
        // definitions.
        return;
    }
    // The fallback of 10000 ps is a 10 ns period, or 100 MHz, shared by all default clocks.
    const int64_t period = cfg_get_int_value("host_default_clock_period_ps", 10000);
    if (period <= 0) {
        nl.add_build_warning("host_default_clock_period_ps must be positive; no clocks are made");
        return;
    }
    for (int32_t id = 0; id < nl.get_node_count(); ++id) {
        const TDB_NODE* n = nl.get_node(id);
        if (!n || !n->is_clock_pin()) continue;
        // Only the direct driver of the clock pin is looked at, not what feeds it. Two clock
        // buffers fed from one pin therefore give two default clocks, each starting at a buffer's
        // output.
        for (TDB_EDGE_ITER it = nl.begin_fanin(n); !it.at_end(); ++it) {
            const TDB_EDGE* e = *it;
            if (!e->is_interconnect()) continue;
            TDB_NODE* s = nl.get_node(e->get_src_node_id());
            // The flag doubles as a duplicate check: a driver feeding 1000 clock pins gets its
            // clock at the first pin and is skipped for the other 999.
            if (s->get_flags() & TDB_NODE_FLAG_CLOCK_SOURCE) continue;
            s->m_flags |= TDB_NODE_FLAG_CLOCK_SOURCE;
            nl.add_clock(TDB_CLOCK{s->get_oterm()->get_string_hpath(), period, s->get_id(), true});
        }
    }
}

// Marks the edges from clock sources to register clock pins: walks back
// from every clock pin through interconnect and through the cells that
// pass a clock on, stopping at clock sources.
void mark_clock_network(TDB_NETLIST& nl)
{
    std::vector<int32_t> work;
    // Holds the nodes ever pushed, so each is expanded at most once and the walk ends even if the
    // network contains a loop.
    std::unordered_set<int32_t> seen;
    for (int32_t id = 0; id < nl.get_node_count(); ++id) {
        const TDB_NODE* n = nl.get_node(id);
        if (n && n->is_clock_pin()) {
            work.push_back(id);
            seen.insert(id);
        }
    }
    while (!work.empty()) {
        const TDB_NODE* n = nl.get_node(work.back());
        work.pop_back();
        // Edges upstream of a source are left unmarked, because the clock starts at this node.
        if (n->get_flags() & TDB_NODE_FLAG_CLOCK_SOURCE) continue;
        for (int32_t eid = n->get_first_incoming_edge(); eid != -1;) {
            TDB_EDGE* e = nl.get_edge(eid);
            // Advances before the test below, whose `continue` would otherwise repeat the same
            // edge.
            eid = e->get_next_incoming_edge();
            // For a cell arc, `n` is the cell's output, so its atom is the cell being crossed.
            // Register arcs fail both tests, so the walk does not pass from a register's output to
            // that register's clock.
            const bool through = e->is_interconnect() || (e->is_cell_arc() && passes_clock(n->get_atom()));
            if (!through) continue;
            // Marked before it is known whether a source lies further back, so a branch that ends
            // without reaching one is marked as well.
            e->m_flags |= TDB_EDGE_FLAG_CLOCK_NETWORK;
            if (seen.insert(e->get_src_node_id()).second) work.push_back(e->get_src_node_id());
        }
    }
}

// A build's routed path delays by edge, found at its first corner and
// scaled at each further one (the path does not change between corners).
struct PATH_DELAYS {
    struct ENTRY {
        int8_t state = 0; // 0 not looked at, 1 routed, -1 not routed
        int32_t d[4] = {0, 0, 0, 0};
    };
    // Indexed by edge id, so it is valid only while the set of edges stays the same.
    std::vector<ENTRY> by_edge;
};

// Computes the four delays of one edge for one model. Only interconnect depends on routing and
// placement; cell and register arcs depend on the atom and the model. With `path` given, the route
// lookup is remembered there; without it, the routed delay is computed directly for this model.
void edge_delays(const TDB_NETLIST& nl, const TDB_EDGE& e, const TDB_BUILD_INPUT& input, const TDB_TIMING_MODEL& model,
                 const DYGR_ROUTE_INFO* info, int32_t d[4], PATH_DELAYS::ENTRY* path = nullptr)
{
    d[0] = d[1] = d[2] = d[3] = 0;
    const TDB_NODE* s = e.get_src_node(&nl);
    const TDB_NODE* t = e.get_dst_node(&nl);
    if (!s || !t) return;
    if (e.is_interconnect()) {
        if (path) {
            // A failed lookup is remembered as -1, so later corners go straight to the estimate
            // without searching the routing again.
            if (path->state == 0)
                path->state =
                    tdb_routed_interconnect_path_delay(input.routing, info, s->get_oterm(), t->get_iterm(), path->d) ? 1 : -1;
            if (path->state == 1) {
                tdb_scale_to_corner(path->d, model, d);
                return;
            }
        } else if (tdb_routed_interconnect_delay(input.routing, info, s->get_oterm(), t->get_iterm(), model, d)) {
            return;
        }
        // Reached when the connection has no routed delay: the estimate uses the distance between
        // the two placed atoms.
        tdb_estimate_interconnect_delay(tdb_placement_distance(input.device, s->get_atom(), t->get_atom()), model, d);
        return;
    }
    if (e.is_cell_arc()) {
        tdb_get_cell_arc_delay(t->get_atom(), s->get_iterm(), t->get_oterm(), TDB_ARC_COMBINATIONAL, model, d);
        return;
    }
    if (e.is_register_arc()) {
        if (t->get_oterm()) {
            tdb_get_cell_arc_delay(t->get_atom(), s->get_iterm(), t->get_oterm(), TDB_ARC_CLOCK_TO_OUT, model, d);
            return;
        }
        int32_t setup[4], hold[4];
        // Setup fills the maximum pair and hold the minimum pair. With setup rise and fall of 50
        // and 60 and hold of 20 and 25, the edge gets maximum 50/60 and minimum 20/25. If either
        // lookup fails, all four stay zero.
        if (tdb_get_cell_arc_delay(t->get_atom(), s->get_iterm(), nullptr, TDB_ARC_SETUP, model, setup) &&
            tdb_get_cell_arc_delay(t->get_atom(), s->get_iterm(), nullptr, TDB_ARC_HOLD, model, hold)) {
            d[TDB_MAX_RISE] = setup[0];
            d[TDB_MAX_FALL] = setup[1];
            d[TDB_MIN_RISE] = hold[2];
            d[TDB_MIN_FALL] = hold[3];
        }
    }
}

const DYGR_ROUTE_INFO* route_info(const TDB_BUILD_INPUT& input)
{
    // The device's die information takes precedence whenever it exists; the routing is asked only
    // when the device or its die information is missing. The result can be null.
    if (input.device && input.device->get_die_info()) return input.device->get_die_info()->get_route_info();
    return input.routing ? input.routing->get_dygr_route_info() : nullptr;
}

void annotate(TDB_NETLIST& nl, const TDB_BUILD_INPUT& input, const TDB_CORNER& corner, bool interconnect_only,
              PATH_DELAYS* paths = nullptr)
{
    const DYGR_ROUTE_INFO* info = route_info(input);
    // On later corners the size is unchanged, so the resize keeps the entries filled at the first
    // corner.
    if (paths) paths->by_edge.resize(static_cast<std::size_t>(std::max(0, nl.get_edge_count())));
    int32_t d[4];
    for (int32_t id = 0; id < nl.get_edge_count(); ++id) {
        const TDB_EDGE* e = nl.get_edge(id);
        // With interconnect_only, the delays already stored for other edges in this corner's slot
        // are left as they are.
        if (!e || (interconnect_only && !e->is_interconnect())) continue;
        edge_delays(nl, *e, input, corner.get_model(), info, d, paths ? &paths->by_edge[static_cast<std::size_t>(id)] : nullptr);
        nl.set_4_delays(id, d, corner.get_slot());
    }
}

} // namespace

void tdb_annotate_corner(TDB_NETLIST& netlist, const TDB_BUILD_INPUT& input, const TDB_CORNER& corner)
{
    annotate(netlist, input, corner, false);
}

// Recomputes just the listed edges, of whatever kind, for one corner. Ids without an edge are
// skipped, and a repeated id only repeats the work.
void tdb_annotate_edges(TDB_NETLIST& netlist, const TDB_BUILD_INPUT& input, const TDB_CORNER& corner,
                        const std::vector<int32_t>& edges)
{
    const DYGR_ROUTE_INFO* info = route_info(input);
    int32_t d[4];
    for (int32_t id : edges)
        if (const TDB_EDGE* e = netlist.get_edge(id)) {
            edge_delays(netlist, *e, input, corner.get_model(), info, d);
            netlist.set_4_delays(id, d, corner.get_slot());
        }
}

// Enough after a change of routing or placement alone, since the delays of cell and register arcs
// do not use either.
void tdb_annotate_interconnect(TDB_NETLIST& netlist, const TDB_BUILD_INPUT& input, const TDB_CORNER& corner)
{
    annotate(netlist, input, corner, true);
}

// The order of steps matters: nodes, then edges, then clocks, which are found through edges, then
// I/O delays, which need clock indexes, then the walk that stops at clock sources. Delays come
// last, when no more edges are added.
void tdb_build_netlist(TDB_NETLIST& nl, const TDB_BUILD_INPUT& input)
{
    nl.set_atom_netlist(input.netlist);
    std::vector<const CDB_ATOM_NODE*> order;
    add_nodes(nl, *input.netlist, order);
    add_cell_arcs(nl, order);
    add_interconnect(nl);
    add_clocks(nl, input, order);
    add_io_delays(nl, input, order);
    mark_clock_network(nl);
    std::vector<TDB_TIMING_MODEL> models = input.models;
    // Without models from the caller, two corners are built, one slow and one fast.
    if (models.empty()) {
        models.push_back(TDB_TIMING_MODEL::create_default_timing_model(nullptr, DAT_TIMING_MODEL_SLOW));
        models.push_back(TDB_TIMING_MODEL::create_default_timing_model(nullptr, DAT_TIMING_MODEL_FAST));
    }
    // Shared by all corners of this build, so each connection's route is looked up once and then
    // scaled for each model.
    PATH_DELAYS paths;
    for (const TDB_TIMING_MODEL& m : models) {
        TDB_CORNER* c = nl.get_corner_manager()->add_corner(m);
        if (!c) {
            nl.add_build_warning("corner " + m.get_debug_string() + " not loaded: every corner slot is taken");
            continue;
        }
        annotate(nl, input, *c, false, &paths);
    }
}

} // namespace HOST

// Cell and interconnect delays of the stand-in's timing model.
#include <algorithm>
#include <cstdlib>
#include "cut/cut_delay_chain_table.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "tdb_delay_model.h"
#include "tdb/tdb_build.h"

namespace {

// Rounds a non-negative value to the nearest picosecond, halves going up: 85 ps at 90 percent is
// (7650 + 50) / 100 = 77. The product is taken in 64 bits so that a large delay cannot overflow
// before the division.
int32_t scaled(int32_t ps, int percent) { return static_cast<int32_t>((static_cast<int64_t>(ps) * percent + 50) / 100); }

// Slots 0 and 1 take the maximum for rise and fall, 2 and 3 the minimum. The minimum is 70 percent
// of the already scaled and rounded maximum: 140 ps at 60 percent gives 84, then 59.
void fill(int32_t max_ps, const TDB_TIMING_MODEL& model, int32_t out[4])
{
    const int pct = tdb_corner_scale_percent(model);
    const int32_t mx = scaled(max_ps, pct);
    const int32_t mn = scaled(mx, 70);
    out[0] = out[1] = mx;
    out[2] = out[3] = mn;
}

// Times in picoseconds before corner scaling; callers scale them.
struct SEQ_TIMES {
    int32_t tco, setup, hold;
};

// The order of the tests matters for an atom that answers to more than one kind, as the first
// match wins. On false t is left unset, so a caller must check the result before reading it.
bool sequential_times(const CDB_ATOM_NODE* atom, SEQ_TIMES& t)
{
    if (atom->is_ff()) t = {140, 70, 40};
    else if (atom->is_mac()) t = {450, 200, 60};
    else if (atom->is_lutram()) t = {450, 120, 40};
    else if (atom->is_ram()) t = {700, 180, 50};
    else return false;
    return true;
}

// The IO cell's delay chains: an input buffer is delayed by the input
// chains of the pad that drives it, an output buffer by the output or
// output-enable chains of the pads it drives.
int32_t input_chain_delay(const CDB_ATOM_ITERM* from)
{
    const CDB_ATOM_OTERM* src = from->get_source();
    return src ? HOST::delay_chain_path_delay_ps(src->get_my_node(), HOST::DELAY_CHAIN_PATH::INPUT) : 0;
}

int32_t output_chain_delay(const CDB_ATOM_OTERM* to, HOST::DELAY_CHAIN_PATH path)
{
    // Starting from zero makes an output without fanout cost nothing extra; with several pads the
    // slowest chain counts.
    int32_t most = 0;
    for (const CDB_ATOM_ITERM* sink : to->cfanout())
        most = std::max(most, HOST::delay_chain_path_delay_ps(sink->get_my_node(), path));
    return most;
}

// A LUT's data input to its output: dataa is the slowest.
int32_t lut_input_ps(int input) { return 190 - 10 * input; }

// Combinational arcs; 0 when the kind has none between these ports.
int32_t combinational(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* from, const CDB_ATOM_OTERM* to)
{
    const uint16_t in = from->get_port_type();
    const uint16_t out = to->get_port_type();
    if (atom->is_lcell_comb()) {
        // The range test and the subtraction below rely on the data port codes being consecutive
        // from DATAA to DATAF. DATAC is then input 2 and costs 190 - 20 = 170 ps.
        const bool data = in >= DB_IPORT_DATAA && in <= DB_IPORT_DATAF;
        if (out == DB_OPORT_COMBOUT || out == DB_OPORT_SUMOUT) {
            if (data) return lut_input_ps(in - DB_IPORT_DATAA);
            // A carry or share input reaches the sum output only; towards COMBOUT the zero means
            // that there is no arc.
            if (in == DB_IPORT_CIN || in == DB_IPORT_SHAREIN) return out == DB_OPORT_SUMOUT ? 90 : 0;
            return 0;
        }
        // One step along the carry or share chain costs 30 ps, while entering the chain from any
        // data input costs a flat 200 ps, whichever input it is.
        if (out == DB_OPORT_COUT || out == DB_OPORT_SHAREOUT) {
            if (in == DB_IPORT_CIN || in == DB_IPORT_SHAREIN) return 30;
            if (data) return 200;
        }
        return 0;
    }
    // Matters only for a MAC without a connected clock, since tdb_get_cell_arc_delay turns
    // sequential atoms away before coming here. The output port is not looked at: each listed
    // input has the same delay to whichever output is asked for.
    if (atom->is_mac()) {
        switch (in) {
        case DB_IPORT_MAC_AX:
        case DB_IPORT_MAC_AY:
        case DB_IPORT_MAC_AZ:
        case DB_IPORT_MAC_COEFSELA:
        case DB_IPORT_MAC_BX:
        case DB_IPORT_MAC_BY:
        case DB_IPORT_MAC_BZ:
        case DB_IPORT_MAC_COEFSELB:
        case DB_IPORT_MAC_CX:
        case DB_IPORT_MAC_CY:
        case DB_IPORT_MAC_DX:
        case DB_IPORT_MAC_DY:
        case DB_IPORT_SCANIN:
        case DB_IPORT_MAC_CHAININ: return 1500;
        default: return 0;
        }
    }
    if (atom->is_io_ibuf()) return in == DB_IPORT_I ? 450 + input_chain_delay(from) : 0;
    if (atom->is_io_obuf()) {
        if (in == DB_IPORT_I) return 550 + output_chain_delay(to, HOST::DELAY_CHAIN_PATH::OUTPUT);
        if (in == DB_IPORT_OE) return 550 + output_chain_delay(to, HOST::DELAY_CHAIN_PATH::OUTPUT_ENABLE);
        return 0;
    }
    if (atom->is_clkbuf()) return in == DB_IPORT_CLK ? 300 : 0;
    if (atom->is_clk_gate() || atom->get_atom_type() == CDB_ATOM_TYPE_SECTOR_CLK_GATE) return in == DB_IPORT_CLK ? 250 : 0;
    if (atom->is_pll()) return in == DB_IPORT_REFCLK ? 100 : 0;
    if (atom->get_basic_type() == CDB_BASIC_CLK_PULSE) return in == DB_IPORT_DIRECT_IN ? 80 : in == DB_IPORT_DELAY_IN ? 120 : 0;
    return 0;
}

} // namespace

bool tdb_get_lut_input_delay(int input, const TDB_TIMING_MODEL& model, int32_t out[4])
{
    // Inputs 0 to 5 stand for DATAA to DATAF. Input 5 costs 140 ps at full scale.
    if (input < 0 || input > 5) return false;
    fill(lut_input_ps(input), model, out);
    return true;
}

// The tables in this code are written for the 100 percent case, which any kind not named here
// falls back to. Routed delays are scaled by the same percentages, so cells and wires stay in step
// at a corner.
int tdb_corner_scale_percent(const TDB_TIMING_MODEL& model)
{
    switch (model.get_kind()) {
        case DAT_TIMING_MODEL_FAST: return 60;
        case DAT_TIMING_MODEL_FASTEST_SLOW: return 90;
        case DAT_TIMING_MODEL_TYPICAL: return 80;
        default: return 100;
    }
}

bool tdb_is_clock_input(const CDB_ATOM_ITERM* iterm) { return iterm->get_port_type() == DB_IPORT_CLK; }

bool tdb_is_async_input(const CDB_ATOM_ITERM* iterm)
{
    const uint16_t t = iterm->get_port_type();
    return t == DB_IPORT_ACLR || t == DB_IPORT_APRESET || t == DB_IPORT_ACLR1;
}

// Flip-flops and both RAM kinds count as sequential without a look at their pins. A MAC does so
// only when a clock input has a source; otherwise its arcs are combinational. Null counts as not
// sequential.
bool tdb_is_sequential_atom(const CDB_ATOM_NODE* atom)
{
    if (!atom) return false;
    if (atom->is_ff() || atom->is_ram() || atom->is_lutram()) return true;
    if (!atom->is_mac()) return false;
    for (const CDB_ATOM_ITERM* t : atom->citerms())
        if (tdb_is_clock_input(t) && t->has_source()) return true;
    return false;
}

// False means that the atom has no such arc, and out is then untouched. The two families exclude
// each other: a sequential atom has no combinational arcs here, and other atoms have no
// clock-to-output, setup or hold. For the sequential types, from must be the clock input; to is
// needed only for combinational and clock-to-output arcs.
bool tdb_get_cell_arc_delay(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* from, const CDB_ATOM_OTERM* to,
                            TDB_ARC_TYPE type, const TDB_TIMING_MODEL& model, int32_t out[4])
{
    if (!atom || !from) return false;
    if (type == TDB_ARC_COMBINATIONAL) {
        if (!to || tdb_is_sequential_atom(atom)) return false;
        const int32_t d = combinational(atom, from, to);
        if (d <= 0) return false;
        fill(d, model, out);
        return true;
    }
    SEQ_TIMES t;
    if (!tdb_is_sequential_atom(atom) || !sequential_times(atom, t) || !tdb_is_clock_input(from)) return false;
    if (type == TDB_ARC_CLOCK_TO_OUT) {
        if (!to) return false;
        fill(t.tco, model, out);
    } else {
        // Setup and hold are requirements, not ranges: both halves hold the
        // same number.
        const int32_t v = scaled(type == TDB_ARC_SETUP ? t.setup : t.hold, tdb_corner_scale_percent(model));
        // A flip-flop's setup of 70 ps at 90 percent becomes 63 in all four slots.
        out[0] = out[1] = out[2] = out[3] = v;
    }
    return true;
}

void tdb_estimate_interconnect_delay(int distance, const TDB_TIMING_MODEL& model, int32_t out[4])
{
    // A negative distance means that the placement is unknown and gets a flat 250 ps, which lies
    // between the values for distance 3 (230) and distance 4 (280). Distance 0 still costs 80 ps.
    fill(distance < 0 ? 250 : 80 + 50 * distance, model, out);
}

// Manhattan distance in device grid steps. The -1 for a missing device, an unplaced atom or an
// unknown location can be handed straight to tdb_estimate_interconnect_delay, which reads it as
// unknown. Both atoms must be non-null.
int tdb_placement_distance(const DEV_DEVICE* device, const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b)
{
    if (!device || !device->get_die_info() || !a->is_placed() || !b->is_placed()) return -1;
    DEV_LOCATION la, lb;
    const DYGR_DIE_INFO* die = device->get_die_info();
    if (!die->get_location(a->get_location_index(), la) || !die->get_location(b->get_location_index(), lb)) return -1;
    return std::abs(la.get_x() - lb.get_x()) + std::abs(la.get_y() - lb.get_y());
}

namespace HOST {

bool tdb_routed_interconnect_path_delay(const CDB_RE_ROUTING* routing, const DYGR_ROUTE_INFO* info,
                                        const CDB_ATOM_OTERM* source, const CDB_ATOM_ITERM* sink, int32_t out[4])
{
    if (!routing || !info || routing->get_num_nodes() == 0) return false;
    const int root = routing->get_oterm_mapping(source);
    if (root == -1) return false;
    const auto& sinks = routing->get_iterm_mappings(sink);
    if (sinks.empty()) return false;
    // The sink may be reached in several trees (a net through a pipeline
    // register); take the node whose path leads to this source's root.
    const int limit = routing->get_num_node_slots() + 1;
    // A clock-network element's delay depends on the fanout it drives (its
    // clock line's length to it): each element is taken towards the one
    // below it on the path.
    for (int leaf : sinks) {
        // Summed as floats and rounded once at the end, so that rounding errors don't add up over
        // a long path.
        float d[4] = {0, 0, 0, 0};
        int n = leaf, steps = 0;
        int last = leaf;
        // The walk goes from the sink up to the source, so the first element met has no routing
        // element below it.
        uint32_t below = DEV_ILLEGAL_GLOBAL_ID;
        // A path can't hold more nodes than there are slots, so the step limit ends the walk even
        // if the parent links formed a loop.
        while (n != -1 && steps++ < limit) {
            const CDB_RE_ROUTING_PAYLOAD p = routing->get_payload(n);
            if (cdb_re_routing_is_routing_element(p)) {
                const uint32_t gid = cdb_re_routing_gid(p);
                const DYGR_DELAY w = info->get_element_delay_to(gid, below);
                below = gid;
                d[0] += w.max_rise;
                d[1] += w.max_fall;
                d[2] += w.min_rise;
                d[3] += w.min_fall;
            }
            last = n;
            n = routing->get_parent(n);
        }
        // The walk ended in the tree of another source; try the sink's next node.
        if (last != root) continue;
        for (int i = 0; i < 4; ++i) out[i] = static_cast<int32_t>(d[i] + 0.5f);
        return true;
    }
    return false;
}

void tdb_scale_to_corner(const int32_t slow[4], const TDB_TIMING_MODEL& model, int32_t out[4])
{
    const int pct = tdb_corner_scale_percent(model);
    // Each value is scaled by itself: routed minimum delays come from the elements, not from the
    // 70 percent rule that fill applies.
    for (int i = 0; i < 4; ++i) out[i] = scaled(slow[i], pct);
}

} // namespace HOST

bool tdb_routed_interconnect_delay(const CDB_RE_ROUTING* routing, const DYGR_ROUTE_INFO* info,
                                   const CDB_ATOM_OTERM* source, const CDB_ATOM_ITERM* sink,
                                   const TDB_TIMING_MODEL& model, int32_t out[4])
{
    int32_t path[4];
    if (!HOST::tdb_routed_interconnect_path_delay(routing, info, source, sink, path)) return false;
    HOST::tdb_scale_to_corner(path, model, out);
    return true;
}

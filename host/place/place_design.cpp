// The placer's outline: build the tables, check that the design fits,
// place legally, place globally (the prior positions of multiply atoms
// come from there when the placement-aware DSP merge is selected), anneal,
// and only then write every location through the mutator.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "dev_device.h"
#include "gen/host_journal.h"
#include "place/place.h"
#include "place/place_initial.h"
#include "place/place_timing.h"

namespace HOST {

namespace {

// Annealing a large design from its global placement: moves per unit at
// each temperature, and the share of the measured starting temperature
// it starts at. One that needs more than CROWDED_LUT_SHARE of the part's
// LUT sites asks most of the die's wires, and the wire its annealing still
// wins decides whether it routes: it anneals with more moves.
constexpr int LARGE_EFFORT = 25;
constexpr int CROWDED_EFFORT = 40;
constexpr double CROWDED_LUT_SHARE = 0.25;
constexpr double LARGE_START_TEMPERATURE = 0.08;

std::string part_name(const DYGR_DIE_INFO& die)
{
    const DEV_BASIC_INFO* basic = die.get_basic_info();
    const char* name = basic ? dstr_get_user_string(basic->get_part_enum()) : "";
    return name && *name ? name : "(unnamed)";
}

// Atoms per class against the sites the part offers; an MLAB's LUT sites
// serve both LUTs and LUTRAMs, so those two are counted together too.
bool check_capacity(const PLACE_MODEL& m, const std::string& part, std::string& error)
{
    const int nclass = static_cast<int>(LBLK_SITE_CLASS::COUNT);
    std::vector<size_t> need(nclass, 0);
    for (LBLK_SITE_CLASS c : m.cls) ++need[static_cast<int>(c)];
    need[static_cast<int>(LBLK_SITE_CLASS::LUT)] += need[static_cast<int>(LBLK_SITE_CLASS::LUTRAM)];
    for (int c = 1; c < nclass; ++c) {
        const size_t have = m.class_sites[c].size();
        if (need[c] > have) {
            error = "design needs " + std::to_string(need[c]) + " " + LBLK_LAB::class_name(static_cast<LBLK_SITE_CLASS>(c)) +
                    " sites, part " + part + " has " + std::to_string(have);
            return false;
        }
    }
    return true;
}

void write_locations(const PLACE_MODEL& m)
{
    for (size_t i = 0; i < m.atoms.size(); ++i) {
        const uint32_t gid = m.site_gid[m.atom_site[i]];
        const auto element = static_cast<uint16_t>(m.place->get_place_block(gid)->get_element_enum());
        if (m.atoms[i]->get_location_index() != gid || m.atoms[i]->get_location_element() != element)
            CDB_ATOM_MUTATOR::set_location(m.atoms[i], element, gid);
    }
}

// With the placement-aware DSP merge selected, every multiply atom keeps
// where the global placement (else the legal one) put it, as the prior
// position that merge pairs by; negative coordinates stand for none.
void write_prior_positions(const PLACE_MODEL& m, const std::vector<PLACE_TARGET>* targets)
{
    for (size_t i = 0; i < m.atoms.size(); ++i) {
        CDB_ATOM_NODE* a = m.atoms[i];
        if (!a->is_mac() && !a->is_fp_mac()) continue;
        double x = -1, y = -1;
        if (targets && i < targets->size() && (*targets)[i].x >= 0 && (*targets)[i].y >= 0) {
            x = (*targets)[i].x;
            y = (*targets)[i].y;
        } else if (m.atom_site[i] >= 0) {
            x = m.site_x[m.atom_site[i]];
            y = m.site_y[m.atom_site[i]];
        }
        CDB_ATOM_MUTATOR::set_prior_xy(a, static_cast<float>(x), static_cast<float>(y));
    }
}

// Whether the first `count` pad sites in the part's order span more than
// `reach` tiles: a first fit of that many pads then fills a long stretch
// of one edge.
bool pads_run_long(const PLACE_MODEL& m, size_t count, int reach)
{
    const auto& pads = m.all_class_sites[static_cast<int>(LBLK_SITE_CLASS::IO_PAD)];
    int x0 = m.nx, x1 = -1, y0 = m.ny, y1 = -1;
    for (size_t k = 0; k < std::min(count, pads.size()); ++k) {
        x0 = std::min<int>(x0, m.site_x[pads[k]]);
        x1 = std::max<int>(x1, m.site_x[pads[k]]);
        y0 = std::min<int>(y0, m.site_y[pads[k]]);
        y1 = std::max<int>(y1, m.site_y[pads[k]]);
    }
    return std::max(x1 - x0, y1 - y0) + 1 > reach;
}

// Orders the pad sites by distance from the die's corner nearest the first
// one (ties in the part's order), so that a first fit runs along the two
// edges that meet there.
void pads_from_corner(PLACE_MODEL& m)
{
    const int c = static_cast<int>(LBLK_SITE_CLASS::IO_PAD);
    auto& pads = m.all_class_sites[c];
    if (pads.empty()) return;
    const int cx = 2 * m.site_x[pads.front()] < m.nx ? 0 : m.nx - 1, cy = 2 * m.site_y[pads.front()] < m.ny ? 0 : m.ny - 1;
    auto distance = [&](int s) { return std::abs(m.site_x[s] - cx) + std::abs(m.site_y[s] - cy); };
    std::stable_sort(pads.begin(), pads.end(), [&](int a, int b) { return distance(a) < distance(b); });
    m.class_sites[c] = pads;
}

} // namespace

PLACER_RESULT place_design(CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die, const PLACER_OPTIONS& options)
{
    const std::string part = part_name(die);
    journal("HOST::place_design", part, options.seed);
    // "host_threads": worker threads of the placer (0: every core, 1: serial).
    const int threads = std::clamp(cfg_get_int_value("host_threads", 0), 0, 4096);
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism,
                                threads > 0 ? static_cast<size_t>(threads) : static_cast<size_t>(tbb::info::default_concurrency()));
    PLACER_RESULT r;
    PLACE_MODEL m;
    double region = 0;
    bool corner = false, large = false;
    const bool global = cfg_get_int_value("host_place_global", 1) != 0;
    // "host_place_wire_spread": a large design's global placement spreads
    // its logic thinner where its nets' estimated wires crowd.
    const bool wire_spread = cfg_get_int_value("host_place_wire_spread", 1) != 0;
    std::vector<PLACE_TARGET> targets;
    // "host_place_pack_reach": how far, in tiles, the legaliser looks for an
    // open LAB with room before it opens one at a unit's target.
    const int pack_reach = std::clamp(cfg_get_int_value("host_place_pack_reach", 1), 0, 64);
    // "host_place_fill": the share of a LAB's input pins, in percent, that
    // the legaliser's groups of LUTs and registers fill when it packs them
    // by connectivity into whole LABs (0: one unit at a time, no packing).
    // Below the annealer's share (host_place_lab_inputs), so that moves
    // between packed LABs still find room.
    const int fill_percent = std::clamp(cfg_get_int_value("host_place_fill", 70), 0, 100);
    const int fill_inputs = fill_percent > 0 ? std::max(1, LBLK_LAB::max_inputs * fill_percent / 100) : 0;
    const bool fill = fill_inputs > 0;
    // "host_place_fill_reach": how far, in tiles, the members of one packed
    // LAB may lie from each other's mean in the global placement. Farther
    // packs denser at the cost of wire length.
    const int fill_reach = std::clamp(cfg_get_int_value("host_place_fill_reach", 10), 1, 64);
    // "host_place_spread_reach": how far, in tiles, the members of a group
    // too sparse for a LAB of its own may go to the groups they share a net
    // with. Farther closes more LABs, at a cost in setup slack.
    const int spread_reach = std::clamp(cfg_get_int_value("host_place_spread_reach", 6), 1, 64);
    // The tables, a legal placement and the global one; again when a step
    // between them and annealing changes the netlist.
    auto prepare = [&]() -> bool {
        m = PLACE_MODEL();
        if (!m.build(netlist, die, r.error) || !check_capacity(m, part, r.error)) return false;
        // LABs filled to every input pin leave the router no choice of input
        // mux; the setting is the share of the pins the placer fills, in percent.
        const int inputs = std::clamp(cfg_get_int_value("host_place_lab_inputs", 80), 10, 100);
        m.lab_input_target = std::max(1, LBLK_LAB::max_inputs * inputs / 100);
        // "host_place_cell_headroom": in a large design, the LABs a cell of
        // 8x8 tiles may use, in percent of the region's mean share (0: no
        // cap), so that packing and annealing keep the room the global
        // placement left for the wires. Too tight a cap keeps LABs from
        // the cells their nets pull them to (32 copies of picorv32 on
        // VN1L, 44 % of its LABs used: 125 % stalled with twice the
        // shared wires of 150 %).
        size_t units = 0;
        for (size_t i = 0; i < m.atoms.size(); ++i) units += m.leader[i] == static_cast<int>(i) && !m.locked[i];
        large = units >= LARGE_DESIGN_UNITS;
        m.region_along_pads = !large;
        if (large)
            m.lab_cell_headroom = std::clamp(cfg_get_int_value("host_place_cell_headroom", 150), 0, 100000) / 100.0;
        // A compact region first, with room to spare for the LAB rule and the
        // routing; wider ones when the rule leaves too little room, the whole
        // die last. The setting gives the first region's LAB sites in percent
        // of the design's need (0: the whole die from the start). A large
        // design's nets reach farther and cross more of the region (its
        // copies or blocks talk across it), so its wires run out first: its
        // region is half as large again, leaving about a quarter of its
        // LABs used.
        // A design that takes most of the part's pads reaches every edge of
        // the die anyway: its logic goes near its pads, over the whole die.
        const int percent = std::clamp(cfg_get_int_value("host_place_region", large ? 600 : 400), 0, 100000);
        const size_t pads = m.class_sites[static_cast<int>(LBLK_SITE_CLASS::IO_PAD)].size();
        size_t pad_units = 0;
        for (LBLK_SITE_CLASS c : m.cls) pad_units += c == LBLK_SITE_CLASS::IO_PAD;
        const double first = 4 * pad_units > pads ? 0.0 : percent / 100.0;
        // A small design with many pads on a large die: taken in the part's
        // order, its pads fill a long stretch of one edge, and the logic
        // gathered near them lies far from those at the ends. From a corner
        // they run half as far along each of two edges, and the logic packs
        // into the corner's square instead of a region grown along the row.
        // Wire and timing compete there: annealing weighs each connection
        // against the placement's longest path, not the clock period, which
        // the estimated paths stay far below (so that almost none weighs).
        corner = !large && first > 0 && pads_run_long(m, pad_units, PLACE_MODEL::span_grows_from);
        if (corner) pads_from_corner(m);
        bool placed = false;
        for (double f : {first, first * 1.3, first * 2, first * 3, 0.0}) {
            if (f > 0 && f < 1) continue;
            m.clear_assignment();
            r.error.clear();
            region = f;
            if ((placed = place_initial(m, part, r.error, region)) || f == 0) break;
        }
        if (!placed) return false;
        // The global placement moves each unit towards its connections; the
        // legal placement near those targets is the annealer's start.
        targets.clear();
        if (global) {
            targets = place_global(m, wire_spread);
            // Packing stretches only connections that timing can spare: their
            // criticality at the global placement's positions, against the
            // longest estimated path (not the clock period, which a design
            // meeting its clocks stays far below). A large design keeps the
            // nearer reach, for its wires' sake.
            std::vector<float> crit;
            if (fill && !large && cfg_get_int_value("host_timing_driven", 1) != 0) {
                for (size_t i = 0; i < m.atoms.size(); ++i)
                    if (targets[i].x >= 0)
                        m.atom_xy[i] = PLACE_MODEL::XY{static_cast<int16_t>(std::lround(targets[i].x)),
                                                       static_cast<int16_t>(std::lround(targets[i].y))};
                PLACE_TIMING estimate;
                estimate.build(netlist, m, 1.0, 0);
                estimate.atom_criticality(m, crit);
            }
            m.clear_assignment();
            std::string e;
            if (!place_initial(m, part, e, region, &targets, pack_reach, fill_inputs, fill_reach, spread_reach,
                               crit.empty() ? nullptr : &crit)) {
                m.clear_assignment();
                place_initial(m, part, r.error, region);
            }
        }
        return true;
    };
    if (!prepare()) return r;
    if (cfg_is_on("use_physical_mac_merge", false)) write_prior_positions(m, global ? &targets : nullptr);
    if (options.before_anneal) {
        const PLACER_STEP_RESULT step = options.before_anneal();
        if (!step.ok) {
            r.error = step.error.empty() ? "a placement step failed" : step.error;
            return r;
        }
        if (step.netlist_changed && !prepare()) return r;
    }
    r.initial_wirelength = m.total_cost();

    ANNEAL_SETTINGS s;
    s.seed = options.seed;
    // A small design's annealing also draws directed moves, to the median
    // of a unit's nets: they win the wire length back in half the moves.
    const bool directed = global && !large;
    if (directed) s.directed_share = 0.3;
    // Moves between packed LABs mostly break the LAB rule: packing needs
    // more tries per unit to win the wire length back, as many as about
    // 200000 moves per temperature buy (never fewer than without packing),
    // or half as many with directed moves.
    // A large design's global placement has gathered its blocks already,
    // and hot temperatures only undo that: it starts cold (below) and
    // spends the temperatures saved on more moves per unit (32 copies of
    // picorv32 on VN1L: a fifth fewer shared wires after eight routing
    // passes than at 15 moves, in about the same time). A crowded one's
    // wires were still shortening when 25 moves per unit ended, and its
    // last few shared elements never cleared; at 40 the wire is 5 %
    // shorter and it routes (32 copies on VN1L, 31 % of its LUT sites),
    // the minute more of annealing won back in routing. Fourteen copies
    // (14 %) route easily either way: there the longer annealing (half as
    // long again) would only cost time.
    const size_t pack_moves = directed ? 100000 : 200000;
    size_t luts = 0;
    for (LBLK_SITE_CLASS c : m.cls) luts += c == LBLK_SITE_CLASS::LUT || c == LBLK_SITE_CLASS::LUTRAM;
    const bool crowded = static_cast<double>(luts) > CROWDED_LUT_SHARE * static_cast<double>(m.all_class_sites[static_cast<int>(LBLK_SITE_CLASS::LUT)].size());
    const int pack_effort = large ? (crowded ? CROWDED_EFFORT : LARGE_EFFORT)
                                  : static_cast<int>(std::clamp(pack_moves / std::max<size_t>(1, m.atoms.size()), size_t{15}, size_t{40}));
    s.effort = options.effort >= 0 ? options.effort : cfg_get_int_value("host_place_effort", fill && global ? pack_effort : 15);
    s.effort = std::clamp(s.effort, 0, 1000);
    // From a global placement, moves stay short from the start. With fewer
    // moves per unit at each temperature than 40 (a large design), a hot
    // start only undoes the global placement for the temperatures after it
    // to win back: it starts cooler in proportion.
    if (global) {
        s.start_range = std::max(3, std::max(m.nx, m.ny) / 8);
        s.start_temperature_factor = large ? LARGE_START_TEMPERATURE : std::clamp(s.effort / 40.0, 0.25, 1.0);
    }
    // "host_place_pack": the weight of filling LABs against wire length, in percent.
    s.pack_weight = std::clamp(cfg_get_int_value("host_place_pack", 100), 0, 100000) / 100.0;
    // LABs the legaliser filled stay filled.
    s.open_labs = cfg_get_int_value("host_place_open_labs", global && fill ? 0 : 1) != 0;
    // "host_place_lab_swaps": packed LABs also move whole.
    s.lab_swaps = cfg_get_int_value("host_place_lab_swaps", global && fill ? 1 : 0) != 0;
    s.cell_lab_headroom = m.lab_cell_headroom;
    // "host_timing_driven": nets on the critical path weigh more, by up to
    // "host_place_timing_weight" percent of their wire length.
    PLACE_TIMING timing;
    if (cfg_get_int_value("host_timing_driven", 1) != 0) {
        // Packed LABs leave a critical atom less room to move, so packing
        // weighs timing more.
        const int weight = std::clamp(cfg_get_int_value("host_place_timing_weight", global && fill ? 800 : 300), 0, 100000);
        if (weight > 0) {
            timing.build(netlist, m, weight / 100.0, corner ? 0 : -1);
            s.net_weights = [&timing](const PLACE_MODEL& model, std::vector<double>& w) { timing.net_weights(model, w); };
        }
    }
    const ANNEAL_STATS st = place_anneal(m, s);
    place_clock_inputs(m);
    place_sector_gates(m);
    r.final_wirelength = m.total_cost();
    r.moves = st.moves;
    r.accepted = st.accepted;
    r.temperatures = st.temperatures;

    write_locations(m);
    r.placed = m.atoms.size();
    for (size_t i = 0; i < m.atoms.size(); ++i) r.locked += m.has_constraint[i] ? 1 : 0;
    r.ok = true;
    return r;
}

long long placement_wirelength(const CDB_ATOM_NETLIST& netlist, const DYGR_DIE_INFO& die)
{
    PLACE_MODEL m;
    std::string error;
    m.build(netlist, die, error);
    for (size_t i = 0; i < m.atoms.size(); ++i) {
        const CDB_ATOM_NODE* a = m.atoms[i];
        const int s = a->is_placed() ? m.site_of_gid(a->get_location_index()) : -1;
        if (s >= 0) {
            m.atom_site[i] = s;
            m.atom_xy[i] = PLACE_MODEL::XY{m.site_x[s], m.site_y[s]};
        }
    }
    return m.total_cost();
}

} // namespace HOST

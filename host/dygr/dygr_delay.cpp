// Delays of routing elements: one delay record per element kind, slow
// corner, in picoseconds. Wires cost a fixed driver delay plus a delay per
// grid step, so longer wires are slower (the driver delay is kept apart:
// the routing annotator's child hop); pins are all driver; the family and the speed grade
// scale everything. Fall delays are a little faster than rise delays and
// minimum delays are a fixed fraction of the maximum. Clock-network
// elements add a delay per tile of clock line to the fanout they drive.
#include <cmath>
#include <cstdlib>

#include "dev/dev_test_device.h"
#include "dygr/dygr_impl.h"

namespace HOST {

namespace {

DYGR_DELAY make_delay(float max_rise)
{
    DYGR_DELAY d;
    d.max_rise = max_rise;
    d.max_fall = std::round(max_rise * 0.95f);
    d.min_rise = std::round(max_rise * 0.55f);
    d.min_fall = std::round(max_rise * 0.52f);
    return d;
}

} // namespace

void dygr_fill_delays(DYGR_DIE_IMPL& die)
{
    const float scale = (die.family ? die.family->delay_scale : 1.0f) * (die.part && die.part->speed_grade >= 12 ? 1.25f : 1.0f);
    auto set = [&](DEV_ELEMENT_ENUM e, float ps) {
        die.delays[e] = make_delay(std::round(ps * scale));
        die.driver_delays[e] = die.delays[e];
    };
    for (const DYGR_WIRE_DEF& w : dygr_wire_defs()) {
        const float driver = w.horizontal ? 40.0f : 45.0f;
        set(w.element, driver + (w.horizontal ? 55.0f : 60.0f) * static_cast<float>(w.length));
        die.driver_delays[w.element] = make_delay(std::round(driver * scale));
    }
    set(DEV_ELEMENT_LEIM, 90);
    set(DEV_ELEMENT_LAB_RE, 60);
    set(DEV_ELEMENT_DSP_IN, 110);
    set(DEV_ELEMENT_DSP_RE, 70);
    set(DEV_ELEMENT_RAM_IN, 120);
    set(DEV_ELEMENT_RAM_RE, 80);
    set(DEV_ELEMENT_IO_IN, 150);
    set(DEV_ELEMENT_IO_RE, 160);
    set(DEV_ELEMENT_BLOCK_CLK, 50);
    set(DEV_ELEMENT_PLL_IN, 100);
    set(DEV_ELEMENT_PLL_OUT, 90);
    set(DEV_ELEMENT_GCLK, 400);
    set(DEV_ELEMENT_SECTOR_CLK, 150);
    set(DEV_ELEMENT_SPINE_TAP, 120);
    set(DEV_ELEMENT_PMUX, 40);
    set(DEV_ELEMENT_TEPI_CLKMUX, 40);
    set(DEV_ELEMENT_CLKCTRL_CLKIN, 60);
    set(DEV_ELEMENT_CLKCTRL_ENA, 90);
    set(DEV_ELEMENT_CLKCTRL_OUT, 110);
    // Clock lines: the global clock runs from the die's centre to each
    // sector, the sector clock along its sector's row of spines, a spine
    // up its column; a sink far along them sees its clock later.
    auto line = [&](DEV_ELEMENT_ENUM e, float ps_per_tile) { die.clock_line_delays[e] = make_delay(ps_per_tile * scale); };
    line(DEV_ELEMENT_GCLK, 6);
    line(DEV_ELEMENT_SECTOR_CLK, 8);
    line(DEV_ELEMENT_SPINE_TAP, 10);
    // Port chains are short stitched links: a small share of the port's delay.
    set(DEV_ELEMENT_PORT_WIRE, 12);
    set(DEV_ELEMENT_PORT_TAP, 12);
    set(DEV_ELEMENT_TE_TEST, 12);

    // A test device's own wires: a horizontal wire's delay for their
    // length, and a step for each further sink.
    for (const DEV_ELEMENT_ENUM e : {DEV_ELEMENT_H2, DEV_ELEMENT_H6}) {
        if (!die.node_count_by_kind.count(e)) continue;
        set(e, 40.0f + 55.0f * static_cast<float>(dev_test_wire_length(e)));
        die.driver_delays[e] = make_delay(std::round(40.0f * scale));
        die.sink_step_delays[e] = make_delay(std::round(10.0f * scale));
    }

    // One wire class per wire kind present, in the order of the wire table,
    // then a test device's own kinds; its fanout is that of the class's
    // element nearest the die's centre.
    die.wire_classes.clear();
    const int cx = die.nx / 2, cy = die.ny / 2;
    std::vector<std::pair<DEV_ELEMENT_ENUM, int>> kinds;
    for (const DYGR_WIRE_DEF& w : dygr_wire_defs()) kinds.emplace_back(w.element, w.length);
    for (const DEV_ELEMENT_ENUM e : {DEV_ELEMENT_H2, DEV_ELEMENT_H6}) kinds.emplace_back(e, dev_test_wire_length(e));
    for (const auto& w : kinds) {
        if (!die.node_count_by_kind.count(w.first)) continue;
        DYGR_WIRE_CLASS c;
        c.element = w.first;
        c.length = w.second;
        c.delay = die.delays[w.first];
        int best = -1;
        const uint32_t n = die.graph.get_num_elements();
        for (uint32_t i = 0; i < n; ++i) {
            if (die.node_kind(i) != w.first) continue;
            const DYGR_ROUTE_ELEMENT* e = die.graph.get_dygr_route_element(i);
            const int dist = std::abs(e->m_x - cx) + std::abs(e->m_y - cy);
            if (best < 0 || dist < best) {
                best = dist;
                c.fanout = static_cast<int>(die.fanouts(i).size());
                c.sample_gid = dev_routing_gid(i);
            }
        }
        die.wire_classes.push_back(c);
    }
}

} // namespace HOST

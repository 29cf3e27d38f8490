// Generation of a die from its part: the tiles, the placement elements
// and the route graph.
//
// Outline (dygr_build_die):
//   1. tile kinds: IO ring with PLLs in the corners, interior columns by
//      the family's pattern; DSP and RAM columns split into blocks;
//   2. placement elements tile by tile (blocks, then their sites; a DSP
//      or RAM block has a register site behind each of its data pins);
//   3. route-graph nodes tile by tile (wires whose low end is in the tile,
//      then the tile's block pins), then the clock network;
//   4. fanouts of every node (wires: taps on the tiles they pass and turns
//      at their end; output pins: the wires driven at their tile; clocks:
//      global -> sector -> spine -> block clocks, with the clock-control
//      blocks in front of the global clocks and the sector clock gates in
//      front of the sector clocks), packed into tables;
//   5. element descriptions, device data, pipeline-register sites, delays.
//
// Port chains: every data pin of an IO, DSP, RAM or PLL block reaches the
// fabric through a chain of three single-input single-output port wires
// (output pin -> c1 -> c2 -> c3 -> fabric; fabric -> c3 -> c2 -> c1 ->
// input pin); the edges inside a chain belong to the stitched network, the
// edges between its far end and the fabric to the core fabric. A clock
// tap of an IO or PLL output leaves from the pin itself. Some chains have
// an element beside them, chosen by (x + y + pin slot) % 4: 1 a port tap
// (kind 1339) at c1, 2 a test-atom element (kind 1545) at c2, 3 a dead-end
// port wire at c1. Beside an output chain it is a fanout with no fanout of
// its own; beside an input chain a fanin with no fanin, so no route uses it.
//
// Pipeline-register (tepi) sites, family 48 only: every LAB output carries
// one (a site of element kind LAB_RE in its LAB), and so do the even
// tracks of the medium wires driven from a LAB that pass no MLAB. The
// wires into an MLAB carry none, so the site nearest upstream of an MLAB
// input is one of the LAB outputs that feed it: where a LUTRAM's data-in
// register must sit.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dev/dev_test_device.h"
#include "dygr/dygr_host.h"
#include "dygr/dygr_impl.h"
#include "msg_internal_error.h"

namespace HOST {

const std::vector<DYGR_WIRE_DEF>& dygr_wire_defs()
{
    static const std::vector<DYGR_WIRE_DEF> w = {
        {DEV_ELEMENT_H1, true, 1, 4, DEV_ROUTE_KIND_H_SHORT},
        {DEV_ELEMENT_H4, true, 4, 8, DEV_ROUTE_KIND_H_MEDIUM},
        {DEV_ELEMENT_H12, true, 12, 2, DEV_ROUTE_KIND_H_LONG},
        {DEV_ELEMENT_V1, false, 1, 4, DEV_ROUTE_KIND_V_SHORT},
        {DEV_ELEMENT_V4, false, 4, 8, DEV_ROUTE_KIND_V_MEDIUM},
        {DEV_ELEMENT_V8, false, 8, 2, DEV_ROUTE_KIND_V_LONG},
    };
    return w;
}

bool dygr_is_wire(DEV_ELEMENT_ENUM e)
{
    for (const auto& w : dygr_wire_defs())
        if (w.element == e) return true;
    return false;
}

bool dygr_is_clock_kind(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_GCLK || e == DEV_ELEMENT_SECTOR_CLK || e == DEV_ELEMENT_SPINE_TAP || e == DEV_ELEMENT_PMUX ||
           e == DEV_ELEMENT_TEPI_CLKMUX;
}

bool dygr_is_io_kind(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_IO_IN || e == DEV_ELEMENT_IO_RE || e == DEV_ELEMENT_PLL_IN || e == DEV_ELEMENT_PLL_OUT;
}

bool dygr_is_input_pin(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_LEIM || e == DEV_ELEMENT_DSP_IN || e == DEV_ELEMENT_RAM_IN || e == DEV_ELEMENT_IO_IN ||
           e == DEV_ELEMENT_BLOCK_CLK || e == DEV_ELEMENT_PLL_IN || e == DEV_ELEMENT_CLKCTRL_CLKIN ||
           e == DEV_ELEMENT_CLKCTRL_ENA;
}

bool dygr_is_output_pin(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_LAB_RE || e == DEV_ELEMENT_DSP_RE || e == DEV_ELEMENT_RAM_RE || e == DEV_ELEMENT_IO_RE ||
           e == DEV_ELEMENT_PLL_OUT || e == DEV_ELEMENT_CLKCTRL_OUT;
}

bool dygr_is_clock_control_pin(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_CLKCTRL_CLKIN || e == DEV_ELEMENT_CLKCTRL_ENA || e == DEV_ELEMENT_CLKCTRL_OUT;
}

int dygr_edge_graph(DEV_ELEMENT_ENUM from, DEV_ELEMENT_ENUM to)
{
    if (dygr_is_clock_kind(from) || dygr_is_clock_kind(to)) return DYGR_GRAPH_CLOCK;
    if (dygr_is_io_kind(from) || dygr_is_io_kind(to)) return DYGR_GRAPH_PERIPHERY;
    // A port chain is stitched to its block; its far end meets the fabric.
    if (dygr_is_port_chain_kind(from) || dygr_is_port_chain_kind(to))
        return dygr_is_wire(from) || dygr_is_wire(to) ? DYGR_GRAPH_CRF : DYGR_GRAPH_STITCHED;
    return DYGR_GRAPH_CRF;
}

bool dygr_is_port_chain_kind(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_PORT_WIRE || e == DEV_ELEMENT_PORT_TAP || e == DEV_ELEMENT_TE_TEST;
}

bool dygr_is_chained_pin(DEV_ELEMENT_ENUM e)
{
    return e == DEV_ELEMENT_DSP_IN || e == DEV_ELEMENT_DSP_RE || e == DEV_ELEMENT_RAM_IN || e == DEV_ELEMENT_RAM_RE ||
           e == DEV_ELEMENT_IO_IN || e == DEV_ELEMENT_IO_RE || e == DEV_ELEMENT_PLL_IN || e == DEV_ELEMENT_PLL_OUT;
}

namespace {

constexpr int WIRE_SLOTS = 56;
// A LAB tile of family 48 holds 105 pins; a sector's origin adds the three
// pins of each of its clock gates.
constexpr int MAX_PIN_SLOTS = 105 + 3 * DYGR_GLOBAL_CLOCKS;
constexpr int MAX_SLOTS = WIRE_SLOTS + MAX_PIN_SLOTS;

int wire_slot(int w, int d, int t)
{
    int base = 0;
    const auto& ws = dygr_wire_defs();
    for (int i = 0; i < w; ++i) base += 2 * ws[i].tracks;
    return base + d * ws[w].tracks + t;
}

struct PIN {
    DEV_ELEMENT_ENUM element;
    int index;
};

// The port chain of a chained pin: c[0] next to the pin; `extra` the
// element beside it (-1: none), at c[extra_at].
struct CHAIN {
    uint32_t pin = 0;
    bool input = false;
    uint32_t c[DYGR_PORT_CHAIN_LENGTH] = {0, 0, 0};
    int64_t extra = -1;
    int extra_at = 0;
};

struct BUILDER {
    DYGR_DIE_IMPL& die;
    const DEV_PART_DEF& part;
    int nx, ny;
    int sectors_x = 1, sectors_y = 1, sector_w = 1, sector_h = 1;
    std::vector<std::vector<PIN>> tile_pins;   // per tile, in slot order
    std::vector<int32_t> slot_map;             // tile * MAX_SLOTS + slot -> node, or -1
    std::vector<DYGR_ROUTE_GRAPH_BUILDER::NODE> nodes;
    uint32_t gclk0 = 0;
    std::vector<uint32_t> sclk0;               // per sector: first of its 8 clocks
    std::vector<uint32_t> spine0;              // per (sector row, column): first of its 8 taps
    std::vector<uint32_t> ctrl_clkin;          // per global clock: its clock-control block's clock input
    std::vector<uint32_t> gate_clkin;          // per (sector, clock): its sector clock gate's clock input
    // A test device's own wires (DEV_TEST_DEVICE_DESC::test_wires): node ->
    // its description, and per start tile its nodes in the order given.
    std::unordered_map<uint32_t, const DEV_TEST_DEVICE_DESC::TEST_WIRE*> test_wire_of;
    std::unordered_map<int, std::vector<uint32_t>> test_wires_at;
    std::vector<CHAIN> chains;
    std::vector<int32_t> chain_of;             // per node: the chain it is the pin, a link or the extra of, or -1

    // A die too small for the long wires of an axis (only test devices;
    // the smallest listed part has room for both).
    bool small = false;

    BUILDER(DYGR_DIE_IMPL& d, const DEV_PART_DEF& p) : die(d), part(p), nx(p.nx), ny(p.ny)
    {
        dev_sector_grid(p, sectors_x, sectors_y, sector_w, sector_h);
        for (const DYGR_WIRE_DEF& w : dygr_wire_defs())
            if (w.length > (w.horizontal ? nx : ny) - 1) small = true;
    }

    DYGR_TILE_KIND kind(int x, int y) const { return static_cast<DYGR_TILE_KIND>(die.tile_kind[die.tile_index(x, y)]); }
    // The IO side of an edge tile (not a corner).
    unsigned side_of(int x, int y) const
    {
        return x == 0 ? DEV_IO_LEFT : x == nx - 1 ? DEV_IO_RIGHT : y == 0 ? DEV_IO_BOTTOM : DEV_IO_TOP;
    }
    // The side whose first pad of each tile drives a global clock: the
    // left one, or the first side present.
    unsigned clock_side() const
    {
        for (unsigned s : {DEV_IO_LEFT, DEV_IO_BOTTOM, DEV_IO_RIGHT, DEV_IO_TOP})
            if (part.io_sides & s) return s;
        return 0;
    }
    bool has_block_row(int x, int y) const { return die.tile_row[die.tile_index(x, y)] != 255; }
    int pll_number(int x, int y) const { return (x == 0 ? 0 : 1) + (y == 0 ? 0 : 2); }
    int sector_of(int x, int y) const { return (y / sector_h) * sectors_x + x / sector_w; }

    // The clock-control blocks of a tile: two global clock controls in
    // each corner (with or without a PLL), and at a sector's origin one
    // gate per sector clock.
    struct CLOCK_CONTROL {
        DEV_ELEMENT_ENUM element;
        int subloc;
        int clock;   // the global or sector clock it drives
    };
    std::vector<CLOCK_CONTROL> clock_controls_at(int x, int y) const
    {
        static_assert(4 * DYGR_CLKCTRL_PER_CORNER == DYGR_GLOBAL_CLOCKS, "one clock control per global clock");
        std::vector<CLOCK_CONTROL> r;
        if ((x == 0 || x == nx - 1) && (y == 0 || y == ny - 1))
            for (int j = 0; j < DYGR_CLKCTRL_PER_CORNER; ++j)
                r.push_back({DEV_ELEMENT_CLKCTRL, DYGR_CLKCTRL_SUBLOC0 + j, pll_number(x, y) * DYGR_CLKCTRL_PER_CORNER + j});
        if (x % sector_w == 0 && y % sector_h == 0)
            for (int k = 0; k < DYGR_GLOBAL_CLOCKS; ++k)
                r.push_back({DEV_ELEMENT_SECTOR_CLKCTRL, DYGR_SECTOR_GATE_SUBLOC0 + k, k});
        return r;
    }

    // ---- 1. tiles ----------------------------------------------------------------
    void tiles()
    {
        die.tile_kind.assign(nx * ny, TILE_LAB);
        die.tile_row.assign(nx * ny, 255);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const bool edge_x = x == 0 || x == nx - 1, edge_y = y == 0 || y == ny - 1;
                DYGR_TILE_KIND k = TILE_LAB;
                if (edge_x && edge_y) k = part.corner_plls ? TILE_PLL : TILE_EMPTY;
                else if (edge_x || edge_y) k = (part.io_sides & side_of(x, y)) ? TILE_IO : TILE_EMPTY;
                else if (dev_in_empty_area(part, x, y)) k = TILE_EMPTY;
                else {
                    switch (dev_column_kind(part, x)) {
                    case COL_MLAB: k = TILE_MLAB; break;
                    case COL_DSP: k = TILE_DSP; break;
                    case COL_RAM: k = TILE_RAM; break;
                    default: k = TILE_LAB; break;
                    }
                }
                die.tile_kind[die.tile_index(x, y)] = k;
                if (k == TILE_DSP || k == TILE_RAM) {
                    const int h = k == TILE_DSP ? part.dsp_height : DEV_RAM_HEIGHT;
                    const int r = (y - 1) % h, base = y - r;
                    if (base + h - 1 <= ny - 2) die.tile_row[die.tile_index(x, y)] = static_cast<uint8_t>(r);
                }
            }
    }

    // ---- 2. placement ------------------------------------------------------------
    uint32_t add_place(int x, int y, int sub, DEV_ELEMENT_ENUM e, uint32_t parent, DEV_PHYS_IMPL_ENUM impl, int height = 1,
                       int attribute = -1)
    {
        DYGR_PLACE_BLOCK b;
        b.m_x = static_cast<int16_t>(x);
        b.m_y = static_cast<int16_t>(y);
        b.m_subloc = static_cast<uint16_t>(sub);
        b.m_element = static_cast<uint16_t>(e);
        b.m_gid = static_cast<uint32_t>(die.place.size());
        b.m_parent = parent;
        b.m_level = parent == DEV_ILLEGAL_GLOBAL_ID ? 0 : 1;
        b.m_phys_impl = static_cast<uint16_t>(impl);
        b.m_height = static_cast<uint8_t>(height);
        b.m_attribute = attribute;
        die.place.push_back(b);
        die.place_by_kind[e].push_back(b.m_gid);
        return b.m_gid;
    }

    // The tile of the driver of a wire slot whose low end is (x, y).
    void driver_tile(int w, int d, int x, int y, int& dx, int& dy) const
    {
        const DYGR_WIRE_DEF& s = dygr_wire_defs()[w];
        dx = x;
        dy = y;
        if (d == 1) (s.horizontal ? dx : dy) += s.length;
    }

    bool wire_fits(int w, int x, int y) const
    {
        const DYGR_WIRE_DEF& s = dygr_wire_defs()[w];
        return s.horizontal ? x + s.length <= nx - 1 : y + s.length <= ny - 1;
    }

    // Wires that carry a pipeline-register site: even tracks of the
    // medium wires driven from a LAB tile that pass no MLAB (family 48
    // only). d is the wire's direction: its pass tiles run from the driver.
    bool tepi_wire(int w, int d, int t, int drv_x, int drv_y) const
    {
        if (!die.tepi) return false;
        const DYGR_WIRE_DEF& s = dygr_wire_defs()[w];
        if (s.length != 4 || (t % 2) != 0) return false;
        const DYGR_TILE_KIND k = kind(drv_x, drv_y);
        if (k != TILE_LAB && k != TILE_MLAB) return false;
        for (int step = 1; step <= s.length; ++step) {
            int px = drv_x, py = drv_y;
            (s.horizontal ? px : py) += d == 0 ? step : -step;
            if (die.on_grid(px, py) && kind(px, py) == TILE_MLAB) return false;
        }
        return true;
    }

    void placement()
    {
        die.place.clear();
        die.place.push_back(DYGR_PLACE_BLOCK());   // GID 0 names nothing
        die.tile_place_first.assign(nx * ny + 1, 0);
        die.tile_block.assign(nx * ny, DEV_ILLEGAL_GLOBAL_ID);
        int pad_number = 0;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int ti = die.tile_index(x, y);
                die.tile_place_first[ti] = static_cast<uint32_t>(die.place.size());
                switch (kind(x, y)) {
                case TILE_PLL: die.tile_block[ti] = add_place(x, y, 0, DEV_ELEMENT_PLL, DEV_ILLEGAL_GLOBAL_ID, DEV_PHYS_IMPL_GENERIC); break;
                case TILE_IO:
                    for (int p = 0; p < DYGR_IO_PADS; ++p, ++pad_number) {
                        const uint32_t pad = add_place(x, y, 5 * p, DEV_ELEMENT_IO_PAD, DEV_ILLEGAL_GLOBAL_ID, DEV_PHYS_IMPL_GENERIC, 1, pad_number);
                        add_place(x, y, 5 * p + 1, DEV_ELEMENT_IO_IBUF, pad, DEV_PHYS_IMPL_GENERIC, 1, pad_number);
                        add_place(x, y, 5 * p + 2, DEV_ELEMENT_IO_OBUF, pad, DEV_PHYS_IMPL_GENERIC, 1, pad_number);
                        add_place(x, y, 5 * p + 3, DEV_ELEMENT_IO_IREG, pad, DEV_PHYS_IMPL_GENERIC, 1, pad_number);
                        add_place(x, y, 5 * p + 4, DEV_ELEMENT_IO_OREG, pad, DEV_PHYS_IMPL_GENERIC, 1, pad_number);
                    }
                    break;
                case TILE_LAB:
                case TILE_MLAB: {
                    const bool mlab = kind(x, y) == TILE_MLAB;
                    const uint32_t lab = add_place(x, y, 0, DEV_ELEMENT_LAB, DEV_ILLEGAL_GLOBAL_ID, mlab ? DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_LUTRAM) : DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_ALE_FF));
                    die.tile_block[ti] = lab;
                    for (int z = 0; z < 60; ++z) {
                        const bool lut = z % 6 == 0 || z % 6 == 3;
                        add_place(x, y, z, lut ? (mlab ? DEV_ELEMENT_LUTRAM : DEV_ELEMENT_LCELL_COMB) : DEV_ELEMENT_FF, lab,
                                  lut && mlab ? DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_LUTRAM) : DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_ALE_FF));
                    }
                    if (die.tepi) {   // secondary-signal pipeline registers: 60 + 2 * (z / 3) + k
                        for (int z = 60; z < 100; ++z) add_place(x, y, z, DEV_ELEMENT_FF, lab, DEV_PHYS_IMPL_TEPI);
                        // The pipeline registers of the LAB's outputs.
                        for (int k = 0; k < DYGR_LAB_OUTPUTS; ++k)
                            add_place(x, y, DYGR_LAB_OUTPUT_TEPI_SUBLOC0 + k, DEV_ELEMENT_LAB_RE, lab, DEV_PHYS_IMPL_TEPI);
                    }
                    break;
                }
                case TILE_DSP:
                    if (has_block_row(x, y) && die.tile_row[ti] == 0) {
                        const uint32_t b = add_place(x, y, 0, DEV_ELEMENT_DSP, DEV_ILLEGAL_GLOBAL_ID, DEV_PHYS_IMPL_GENERIC, part.dsp_height);
                        const int regs = (DYGR_DSP_INPUTS_PER_ROW + DYGR_DSP_OUTPUTS_PER_ROW) * part.dsp_height;
                        for (int z = 0; z < regs; ++z)
                            add_place(x, y, DYGR_BLOCK_REG_SUBLOC0 + z, DEV_ELEMENT_FF, b, DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_MAC_FF));
                    }
                    break;
                case TILE_RAM:
                    if (has_block_row(x, y) && die.tile_row[ti] == 0) {
                        const uint32_t b = add_place(x, y, 0, DEV_ELEMENT_RAM_BLOCK, DEV_ILLEGAL_GLOBAL_ID, DEV_PHYS_IMPL_GENERIC, DEV_RAM_HEIGHT);
                        for (int r = 0; r < part.ram_sites; ++r) add_place(x, y, r, DEV_ELEMENT_RAM, b, DEV_PHYS_IMPL_GENERIC);
                        const int regs = (DYGR_RAM_INPUTS_PER_ROW + DYGR_RAM_OUTPUTS_PER_ROW) * DEV_RAM_HEIGHT;
                        for (int z = 0; z < regs; ++z)
                            add_place(x, y, DYGR_BLOCK_REG_SUBLOC0 + z, DEV_ELEMENT_FF, b, DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_RAM_FF));
                    }
                    break;
                case TILE_EMPTY: break;
                }
                // Pipeline-register sites of the wires driven from this tile.
                const auto& ws = dygr_wire_defs();
                for (int w = 0; w < static_cast<int>(ws.size()); ++w)
                    for (int d = 0; d < 2; ++d)
                        for (int t = 0; t < ws[w].tracks; ++t) {
                            int lx = x, ly = y;
                            if (d == 1) (ws[w].horizontal ? lx : ly) -= ws[w].length;
                            if (lx < 0 || ly < 0 || !wire_fits(w, lx, ly) || !tepi_wire(w, d, t, x, y)) continue;
                            add_place(x, y, DYGR_TEPI_SUBLOC0 + wire_slot(w, d, t), DEV_ELEMENT_FF, DEV_ILLEGAL_GLOBAL_ID, DEV_PHYS_IMPL_TEPI);
                        }
                for (const CLOCK_CONTROL& c : clock_controls_at(x, y))
                    add_place(x, y, c.subloc, c.element, DEV_ILLEGAL_GLOBAL_ID, DEV_PHYS_IMPL_GENERIC, 1, c.clock);
            }
        die.tile_place_first[nx * ny] = static_cast<uint32_t>(die.place.size());
        // Multi-row blocks cover the rows above their origin.
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int ti = die.tile_index(x, y);
                if ((kind(x, y) == TILE_DSP || kind(x, y) == TILE_RAM) && has_block_row(x, y)) {
                    const int base = y - die.tile_row[ti];
                    const int bt = die.tile_index(x, base);
                    for (uint32_t g = die.tile_place_first[bt]; g < die.tile_place_first[bt + 1]; ++g)
                        if (die.place[g].is_top_level() &&
                            (die.place[g].m_height > 1 || die.place[g].m_element == DEV_ELEMENT_DSP))
                            die.tile_block[ti] = g;
                }
            }
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int ti = die.tile_index(x, y);
                if (kind(x, y) == TILE_IO) die.tile_block[ti] = DEV_ILLEGAL_GLOBAL_ID;   // four pad blocks
            }
    }

    // ---- 3. nodes ----------------------------------------------------------------
    std::vector<PIN> pins_of(int x, int y) const
    {
        std::vector<PIN> p;
        const int r = die.tile_row[die.tile_index(x, y)];
        switch (kind(x, y)) {
        case TILE_PLL:
            p.push_back({DEV_ELEMENT_PLL_IN, 0});
            for (int k = 0; k < DYGR_PLL_OUTPUTS; ++k) p.push_back({DEV_ELEMENT_PLL_OUT, k});
            break;
        case TILE_IO:
            for (int pad = 0; pad < DYGR_IO_PADS; ++pad) {
                p.push_back({DEV_ELEMENT_IO_IN, 2 * pad});
                p.push_back({DEV_ELEMENT_IO_IN, 2 * pad + 1});
                p.push_back({DEV_ELEMENT_IO_RE, pad});
                p.push_back({DEV_ELEMENT_BLOCK_CLK, pad});
            }
            break;
        case TILE_LAB:
        case TILE_MLAB:
            for (int i = 0; i < DYGR_LAB_INPUTS; ++i) p.push_back({DEV_ELEMENT_LEIM, i});
            for (int k = 0; k < DYGR_LAB_OUTPUTS; ++k) p.push_back({DEV_ELEMENT_LAB_RE, DYGR_LAB_OUTPUT_INDEX0 + k});
            for (int c = 0; c < DYGR_LAB_CLOCKS; ++c) p.push_back({DEV_ELEMENT_BLOCK_CLK, c});
            if (die.tepi) {
                for (int c = 0; c < DYGR_LAB_CLOCKS; ++c) p.push_back({DEV_ELEMENT_PMUX, c});
                p.push_back({DEV_ELEMENT_TEPI_CLKMUX, 0});
            }
            break;
        case TILE_DSP:
            if (r == 255) break;
            for (int j = 0; j < DYGR_DSP_INPUTS_PER_ROW; ++j) p.push_back({DEV_ELEMENT_DSP_IN, r * DYGR_DSP_INPUTS_PER_ROW + j});
            for (int j = 0; j < DYGR_DSP_OUTPUTS_PER_ROW; ++j) p.push_back({DEV_ELEMENT_DSP_RE, r * DYGR_DSP_OUTPUTS_PER_ROW + j});
            p.push_back({DEV_ELEMENT_BLOCK_CLK, r});
            break;
        case TILE_RAM:
            if (r == 255) break;
            for (int j = 0; j < DYGR_RAM_INPUTS_PER_ROW; ++j) p.push_back({DEV_ELEMENT_RAM_IN, r * DYGR_RAM_INPUTS_PER_ROW + j});
            for (int j = 0; j < DYGR_RAM_OUTPUTS_PER_ROW; ++j) p.push_back({DEV_ELEMENT_RAM_RE, r * DYGR_RAM_OUTPUTS_PER_ROW + j});
            p.push_back({DEV_ELEMENT_BLOCK_CLK, r});
            break;
        case TILE_EMPTY: break;
        }
        for (const CLOCK_CONTROL& c : clock_controls_at(x, y)) {
            p.push_back({DEV_ELEMENT_CLKCTRL_CLKIN, c.subloc});
            p.push_back({DEV_ELEMENT_CLKCTRL_ENA, c.subloc});
            p.push_back({DEV_ELEMENT_CLKCTRL_OUT, c.subloc});
        }
        return p;
    }

    uint32_t add_node(int x, int y, DEV_ELEMENT_ENUM e, int attribute, int index, int length, DEV_DIRECTION_ENUM dir)
    {
        DYGR_ROUTE_GRAPH_BUILDER::NODE n;
        n.x = x;
        n.y = y;
        n.element = e;
        n.attribute = attribute;
        n.index = index;
        n.length = length;
        n.direction = dir;
        nodes.push_back(n);
        ++die.node_count_by_kind[e];
        return static_cast<uint32_t>(nodes.size() - 1);
    }

    void make_nodes()
    {
        const auto& ws = dygr_wire_defs();
        slot_map.assign(static_cast<std::size_t>(nx) * ny * MAX_SLOTS, -1);
        tile_pins.assign(nx * ny, {});
        die.tile_node_first.assign(nx * ny + 1, 0);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int ti = die.tile_index(x, y);
                die.tile_node_first[ti] = static_cast<uint32_t>(nodes.size());
                for (int w = 0; w < static_cast<int>(ws.size()); ++w) {
                    if (!wire_fits(w, x, y)) continue;
                    for (int d = 0; d < 2; ++d)
                        for (int t = 0; t < ws[w].tracks; ++t) {
                            const DEV_DIRECTION_ENUM dir = ws[w].horizontal ? (d == 0 ? DEV_DIRECTION_RIGHT : DEV_DIRECTION_LEFT)
                                                                            : (d == 0 ? DEV_DIRECTION_UP : DEV_DIRECTION_DOWN);
                            const int metal = ws[w].length >= 8 ? 3 : ws[w].length >= 4 ? 2 : 1;
                            slot_map[std::size_t(ti) * MAX_SLOTS + wire_slot(w, d, t)] =
                                static_cast<int32_t>(add_node(x, y, ws[w].element, metal, d * ws[w].tracks + t, ws[w].length, dir));
                        }
                }
                tile_pins[ti] = pins_of(x, y);
                INTERNAL_CHECK(tile_pins[ti].size() <= static_cast<std::size_t>(MAX_PIN_SLOTS), "tile pins fit their slots", "HOST");
                for (std::size_t k = 0; k < tile_pins[ti].size(); ++k)
                    slot_map[std::size_t(ti) * MAX_SLOTS + WIRE_SLOTS + k] =
                        static_cast<int32_t>(add_node(x, y, tile_pins[ti][k].element, 0, tile_pins[ti][k].index, 0, DEV_DIRECTION_NONE));
                for (std::size_t k = 0; k < tile_pins[ti].size(); ++k)
                    if (dygr_is_chained_pin(tile_pins[ti][k].element)) add_chain(x, y, static_cast<int>(k));
            }
        die.tile_node_first[nx * ny] = static_cast<uint32_t>(nodes.size());

        // The clock network.
        const int cx = nx / 2, cy = ny / 2;
        gclk0 = static_cast<uint32_t>(nodes.size());
        for (int k = 0; k < DYGR_GLOBAL_CLOCKS; ++k) add_extra(cx, cy, DEV_ELEMENT_GCLK, k);
        sclk0.clear();
        for (int sy = 0; sy < sectors_y; ++sy)
            for (int sx = 0; sx < sectors_x; ++sx) {
                sclk0.push_back(static_cast<uint32_t>(nodes.size()));
                for (int k = 0; k < DYGR_GLOBAL_CLOCKS; ++k) add_extra(sx * sector_w, sy * sector_h, DEV_ELEMENT_SECTOR_CLK, k);
            }
        spine0.clear();
        for (int sy = 0; sy < sectors_y; ++sy)
            for (int x = 0; x < nx; ++x) {
                spine0.push_back(static_cast<uint32_t>(nodes.size()));
                for (int k = 0; k < DYGR_GLOBAL_CLOCKS; ++k) add_extra(x, sy * sector_h, DEV_ELEMENT_SPINE_TAP, k);
            }
        // A test device's own wires; the index counts the wires of a kind
        // that start at one tile.
        if (part.test)
            for (const DEV_TEST_DEVICE_DESC::TEST_WIRE& w : part.test->test_wires) {
                std::vector<uint32_t>& here = test_wires_at[die.tile_index(w.x, w.y)];
                int index = 0;
                for (uint32_t n : here) index += nodes[n].element == w.element ? 1 : 0;
                const uint32_t n = add_node(w.x, w.y, w.element, 1, index, dev_test_wire_length(w.element), DEV_DIRECTION_RIGHT);
                die.extra_nodes.emplace(dygr_node_key(w.element, w.x, w.y, index), n);
                here.push_back(n);
                test_wire_of.emplace(n, &w);
            }
        ctrl_clkin.assign(DYGR_GLOBAL_CLOCKS, UINT32_MAX);
        gate_clkin.assign(static_cast<std::size_t>(sectors_x) * sectors_y * DYGR_GLOBAL_CLOCKS, UINT32_MAX);
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                for (const CLOCK_CONTROL& c : clock_controls_at(x, y)) {
                    const int64_t n = pin_at(x, y, DEV_ELEMENT_CLKCTRL_CLKIN, c.subloc);
                    INTERNAL_CHECK(n >= 0, "a clock control has its clock input", "HOST");
                    if (c.element == DEV_ELEMENT_CLKCTRL)
                        ctrl_clkin[c.clock] = static_cast<uint32_t>(n);
                    else
                        gate_clkin[std::size_t(sector_of(x, y)) * DYGR_GLOBAL_CLOCKS + c.clock] = static_cast<uint32_t>(n);
                }
        for (uint32_t n : ctrl_clkin) INTERNAL_CHECK(n != UINT32_MAX, "every global clock has its clock control", "HOST");
        for (uint32_t n : gate_clkin) INTERNAL_CHECK(n != UINT32_MAX, "every sector clock has its gate", "HOST");
    }

    // The chain of the pin in slot k of tile (x, y), with its element beside.
    void add_chain(int x, int y, int k)
    {
        CHAIN ch;
        ch.pin = static_cast<uint32_t>(slot_map[std::size_t(die.tile_index(x, y)) * MAX_SLOTS + WIRE_SLOTS + k]);
        ch.input = dygr_is_input_pin(tile_pins[die.tile_index(x, y)][k].element);
        for (int step = 0; step < DYGR_PORT_CHAIN_LENGTH; ++step)
            ch.c[step] = add_node(x, y, DEV_ELEMENT_PORT_WIRE, 0, 4 * k + step, 0, DEV_DIRECTION_NONE);
        switch ((x + y + k) % 4) {
        case 1: ch.extra = add_node(x, y, DEV_ELEMENT_PORT_TAP, 0, k, 0, DEV_DIRECTION_NONE); ch.extra_at = 0; break;
        case 2: ch.extra = add_node(x, y, DEV_ELEMENT_TE_TEST, 0, k, 0, DEV_DIRECTION_NONE); ch.extra_at = 1; break;
        case 3: ch.extra = add_node(x, y, DEV_ELEMENT_PORT_WIRE, 0, 4 * k + 3, 0, DEV_DIRECTION_NONE); ch.extra_at = 0; break;
        default: break;
        }
        chains.push_back(ch);
    }

    void index_chains()
    {
        chain_of.assign(nodes.size(), -1);
        for (std::size_t i = 0; i < chains.size(); ++i) {
            const CHAIN& ch = chains[i];
            chain_of[ch.pin] = static_cast<int32_t>(i);
            for (uint32_t c : ch.c) chain_of[c] = static_cast<int32_t>(i);
            if (ch.extra >= 0) chain_of[static_cast<std::size_t>(ch.extra)] = static_cast<int32_t>(i);
        }
    }

    // The fanouts of a node of a port chain (its pin excluded).
    void chain_fanouts(uint32_t u, std::vector<uint32_t>& out) const
    {
        const CHAIN& ch = chains[static_cast<std::size_t>(chain_of[u])];
        if (static_cast<int64_t>(u) == ch.extra) {
            if (ch.input) push(out, ch.c[ch.extra_at]);
            return;
        }
        int step = 0;
        while (ch.c[step] != u) ++step;
        if (ch.input) {
            push(out, step == 0 ? static_cast<int64_t>(ch.pin) : static_cast<int64_t>(ch.c[step - 1]));
            return;
        }
        if (step + 1 < DYGR_PORT_CHAIN_LENGTH) push(out, ch.c[step + 1]);
        else pin_fanouts(ch.pin, out);
        if (ch.extra >= 0 && ch.extra_at == step) push(out, ch.extra);
    }

    // Where an output pin's signal goes into the fabric.
    void pin_fanouts(uint32_t pin, std::vector<uint32_t>& out) const
    {
        const auto& nd = nodes[pin];
        if (nd.element == DEV_ELEMENT_IO_RE) output_fanouts(pin, nd.index * 3, out);
        else if (nd.element == DEV_ELEMENT_PLL_OUT) output_fanouts(pin, nd.index * 2, out);
        else output_fanouts(pin, nd.index, out);
    }

    void add_extra(int x, int y, DEV_ELEMENT_ENUM e, int index)
    {
        const uint32_t n = add_node(x, y, e, 0, index, 0, DEV_DIRECTION_NONE);
        die.extra_nodes.emplace(dygr_node_key(e, x, y, index), n);
    }

    // ---- 4. edges ----------------------------------------------------------------
    int64_t node_at(int x, int y, int slot) const
    {
        if (!die.on_grid(x, y)) return -1;
        return slot_map[std::size_t(die.tile_index(x, y)) * MAX_SLOTS + slot];
    }

    // The wire of kind w, direction d, track t whose driver is at (x, y).
    int64_t wire_driven_at(int x, int y, int w, int d, int t) const
    {
        const DYGR_WIRE_DEF& s = dygr_wire_defs()[w];
        if (d == 1) (s.horizontal ? x : y) -= s.length;
        return node_at(x, y, wire_slot(w, d, t));
    }

    int64_t pin_at(int x, int y, DEV_ELEMENT_ENUM e, int index) const
    {
        if (!die.on_grid(x, y)) return -1;
        const auto& pins = tile_pins[die.tile_index(x, y)];
        for (std::size_t k = 0; k < pins.size(); ++k)
            if (pins[k].element == e && pins[k].index == index) return node_at(x, y, WIRE_SLOTS + static_cast<int>(k));
        return -1;
    }

    static void push(std::vector<uint32_t>& out, int64_t n)
    {
        if (n < 0) return;
        if (std::find(out.begin(), out.end(), static_cast<uint32_t>(n)) == out.end()) out.push_back(static_cast<uint32_t>(n));
    }

    // Data inputs, clock inputs and clock-control inputs of each tile, for
    // the taps of passing wires.
    std::vector<std::vector<uint32_t>> tile_data, tile_clocks, tile_ctrl;
    void index_tile_inputs()
    {
        tile_data.assign(nx * ny, {});
        tile_clocks.assign(nx * ny, {});
        tile_ctrl.assign(nx * ny, {});
        for (int ti = 0; ti < nx * ny; ++ti) {
            const auto& pins = tile_pins[ti];
            for (std::size_t k = 0; k < pins.size(); ++k) {
                const DEV_ELEMENT_ENUM e = pins[k].element;
                uint32_t n = static_cast<uint32_t>(slot_map[std::size_t(ti) * MAX_SLOTS + WIRE_SLOTS + k]);
                if (e == DEV_ELEMENT_BLOCK_CLK) tile_clocks[ti].push_back(n);
                else if (e == DEV_ELEMENT_CLKCTRL_CLKIN || e == DEV_ELEMENT_CLKCTRL_ENA) tile_ctrl[ti].push_back(n);
                else if (dygr_is_input_pin(e)) {
                    // The fabric reaches a chained pin at the far end of its chain.
                    if (chain_of[n] >= 0) n = chains[static_cast<std::size_t>(chain_of[n])].c[DYGR_PORT_CHAIN_LENGTH - 1];
                    tile_data[ti].push_back(n);
                }
            }
        }
    }

    // Turns at the end of a wire: (kind, direction, track) of the wires it drives.
    struct TURN {
        int w, d, t;
    };
    static void turns(int w, int d, int t, std::vector<TURN>& out)
    {
        out.clear();
        out.push_back({w, d, t});   // straight on
        switch (w) {
        case 0: out.push_back({3, 0, t}); out.push_back({3, 1, (t + 1) % 4}); out.push_back({1, d, (2 * t) % 8}); break;
        case 1:
            out.push_back({4, 0, (t + 1) % 8});
            out.push_back({4, 1, (t + 3) % 8});
            out.push_back({0, d, t % 4});
            if (t % 4 == 0) out.push_back({2, d, (t / 4) % 2});
            break;
        case 2:
            out.push_back({1, d, (4 * t + 1) % 8});
            out.push_back({5, 0, t});
            out.push_back({5, 1, (t + 1) % 2});
            out.push_back({4, 0, 4 * t});
            out.push_back({4, 1, 4 * t + 2});
            break;
        case 3: out.push_back({0, 0, t}); out.push_back({0, 1, (t + 1) % 4}); out.push_back({4, d, (2 * t) % 8}); break;
        case 4:
            out.push_back({1, 0, (t + 1) % 8});
            out.push_back({1, 1, (t + 3) % 8});
            out.push_back({3, d, t % 4});
            if (t % 4 == 0) out.push_back({5, d, (t / 4) % 2});
            break;
        case 5:
            out.push_back({4, d, (4 * t + 1) % 8});
            out.push_back({2, 0, t});
            out.push_back({2, 1, (t + 1) % 2});
            out.push_back({1, 0, 4 * t});
            out.push_back({1, 1, 4 * t + 2});
            break;
        }
    }

    void wire_fanouts(uint32_t u, std::vector<uint32_t>& out, std::vector<TURN>& tn) const
    {
        const auto& nd = nodes[u];
        const auto& ws = dygr_wire_defs();
        int w = 0;
        while (ws[w].element != nd.element) ++w;
        const DYGR_WIRE_DEF& s = ws[w];
        const int d = nd.index / s.tracks, t = nd.index % s.tracks, L = s.length;
        // Pass tiles, in order from the driver.
        auto pass = [&](int step, int& px, int& py) {
            px = nd.x;
            py = nd.y;
            int& c = s.horizontal ? px : py;
            c = d == 0 ? c + step : c + L - step;
        };
        if (L <= 4) {
            for (int step = 1; step <= L; ++step) {
                int px, py;
                pass(step, px, py);
                const auto& data = tile_data[die.tile_index(px, py)];
                const auto& clocks = tile_clocks[die.tile_index(px, py)];
                const auto& ctrl = tile_ctrl[die.tile_index(px, py)];
                // The j-th of P passes of a tile taps inputs j and j + P,
                // so the passes of every tile cover its inputs; where
                // fewer wires pass (a small die) it also taps j + 2P, ...
                // Two more taps a pass (j + 2P + 2, j + 3P + 3): with two,
                // a LAB using two-thirds of its inputs left too few wires
                // that reach a free one.
                const int j = static_cast<int>(pass_rank[pass_first[u] + step - 1]);
                const int P = static_cast<int>(passes_of_tile[die.tile_index(px, py)]);
                if (!data.empty()) {
                    const int n = static_cast<int>(data.size());
                    push(out, data[j % n]);
                    push(out, data[(j + P) % n]);
                    for (int k = j + 2 * P; k < n; k += P) push(out, data[k]);
                    for (int e = 2; e < 4; ++e) push(out, data[(j + e * P + e) % n]);
                }
                if (L == 1 && !s.horizontal && !clocks.empty()) push(out, clocks[t % clocks.size()]);
                // Clock-control inputs are tapped the same way, one a pass.
                if (!ctrl.empty()) {
                    const int c = static_cast<int>(ctrl.size());
                    push(out, ctrl[j % c]);
                    for (int k = j + P; k < c; k += P) push(out, ctrl[k]);
                }
                // The tile's pipeline-register clock mux takes a routed clock
                // the same way as its block clocks.
                if (L == 1 && !s.horizontal && die.tepi) push(out, pin_at(px, py, DEV_ELEMENT_TEPI_CLKMUX, 0));
            }
        }
        int ex, ey;
        pass(L, ex, ey);
        if (d == 1) {   // a left or down wire ends at its low end
            ex = nd.x;
            ey = nd.y;
        }
        turns(w, d, t, tn);
        for (const TURN& tr : tn) push(out, wire_driven_at(ex, ey, tr.w, tr.d, tr.t));
        // On a die too small for the long wires of an axis (test devices)
        // the fixed turns leave wires that nothing drives: there a wire's end
        // also drives every track of the other axis's short and medium wires.
        if (small)
            for (int k = 0; k < static_cast<int>(ws.size()); ++k)
                if (ws[k].horizontal != s.horizontal && ws[k].length <= 4)
                    for (int dd = 0; dd < 2; ++dd)
                        for (int tt = 0; tt < ws[k].tracks; ++tt) push(out, wire_driven_at(ex, ey, k, dd, tt));
    }

    void output_fanouts(uint32_t u, int m, std::vector<uint32_t>& out) const
    {
        const auto& nd = nodes[u];
        const int x = nd.x, y = nd.y;
        push(out, wire_driven_at(x, y, 0, 0, m % 4));
        push(out, wire_driven_at(x, y, 0, 1, (m + 1) % 4));
        push(out, wire_driven_at(x, y, 1, 0, m % 8));
        push(out, wire_driven_at(x, y, 1, 1, (m + 3) % 8));
        push(out, wire_driven_at(x, y, 3, 0, m % 4));
        push(out, wire_driven_at(x, y, 3, 1, (m + 2) % 4));
        push(out, wire_driven_at(x, y, 4, 0, (m + 5) % 8));
        push(out, wire_driven_at(x, y, 4, 1, (m + 6) % 8));
        if (m % 8 == 0) {
            push(out, wire_driven_at(x, y, 2, 0, (m / 8) % 2));
            push(out, wire_driven_at(x, y, 2, 1, (m / 8) % 2));
            push(out, wire_driven_at(x, y, 5, 0, (m / 8) % 2));
            push(out, wire_driven_at(x, y, 5, 1, (m / 8) % 2));
        }
    }

    // Ranks of the passes of short and medium wires over the tiles they
    // cross, in node order: pass_rank[pass_first[u] + step - 1].
    std::vector<uint32_t> pass_first, pass_rank, passes_of_tile;
    void rank_passes()
    {
        const auto& ws = dygr_wire_defs();
        const uint32_t n = static_cast<uint32_t>(nodes.size());
        pass_first.assign(n, 0);
        passes_of_tile.assign(nx * ny, 0);
        pass_rank.clear();
        for (uint32_t u = 0; u < n; ++u) {
            const auto& nd = nodes[u];
            if (!dygr_is_wire(nd.element)) continue;
            int w = 0;
            while (ws[w].element != nd.element) ++w;
            const int L = ws[w].length, d = nd.index / ws[w].tracks;
            if (L > 4) continue;
            pass_first[u] = static_cast<uint32_t>(pass_rank.size());
            for (int step = 1; step <= L; ++step) {
                int px = nd.x, py = nd.y;
                int& c = ws[w].horizontal ? px : py;
                c = d == 0 ? c + step : c + L - step;
                pass_rank.push_back(passes_of_tile[die.tile_index(px, py)]++);
            }
        }
    }

    void edges(std::vector<uint32_t>& fo_start, std::vector<uint32_t>& fo_targets)
    {
        rank_passes();
        index_chains();
        index_tile_inputs();
        const uint32_t n = static_cast<uint32_t>(nodes.size());
        fo_start.assign(1, 0);
        fo_start.reserve(n + 1);
        fo_targets.reserve(static_cast<std::size_t>(n) * 6);
        std::vector<uint32_t> out;
        std::vector<TURN> tn;
        for (uint32_t u = 0; u < n; ++u) {
            out.clear();
            const auto& nd = nodes[u];
            const DEV_ELEMENT_ENUM e = nd.element;
            const auto test_wire = test_wire_of.find(u);
            if (test_wire != test_wire_of.end()) {
                // A spread of its end tile's inputs, first to last sink.
                const DEV_TEST_DEVICE_DESC::TEST_WIRE& w = *test_wire->second;
                for (int i = 0; i < w.fanouts; ++i)
                    push(out, pin_at(w.x + dev_test_wire_length(w.element), w.y, DEV_ELEMENT_LEIM,
                                     (7 * i + 3 * nd.index) % DYGR_LAB_INPUTS));
            } else if (dygr_is_wire(e)) wire_fanouts(u, out, tn);
            else if (dygr_is_port_chain_kind(e)) chain_fanouts(u, out);
            else if (chain_of[u] >= 0 && !chains[static_cast<std::size_t>(chain_of[u])].input) {
                push(out, chains[static_cast<std::size_t>(chain_of[u])].c[0]);
                // A clock-capable pad drives a global clock and every clock control.
                if (e == DEV_ELEMENT_IO_RE && nd.index == 0 && side_of(nd.x, nd.y) == clock_side()) {
                    const bool vertical_side = nd.x == 0 || nd.x == nx - 1;
                    push(out, gclk0 + static_cast<uint32_t>((vertical_side ? nd.y : nd.x) % DYGR_GLOBAL_CLOCKS));
                    for (uint32_t c : ctrl_clkin) push(out, c);
                } else if (e == DEV_ELEMENT_PLL_OUT) {
                    push(out, gclk0 + static_cast<uint32_t>((pll_number(nd.x, nd.y) * DYGR_PLL_OUTPUTS + nd.index) % DYGR_GLOBAL_CLOCKS));
                    for (uint32_t c : ctrl_clkin) push(out, c);
                }
            } else if (e == DEV_ELEMENT_LAB_RE) {
                const int k = nd.index - DYGR_LAB_OUTPUT_INDEX0;
                output_fanouts(u, k, out);
                push(out, pin_at(nd.x, nd.y, DEV_ELEMENT_LEIM, (3 * k) % DYGR_LAB_INPUTS));
                push(out, pin_at(nd.x, nd.y, DEV_ELEMENT_LEIM, (3 * k + 31) % DYGR_LAB_INPUTS));
                // Every fourth output drives each test wire of the tile.
                const auto at = test_wires_at.find(die.tile_index(nd.x, nd.y));
                if (at != test_wires_at.end())
                    for (std::size_t j = 0; j < at->second.size(); ++j)
                        if (static_cast<std::size_t>(k) % 4 == j % 4) push(out, at->second[j]);
            } else if (e == DEV_ELEMENT_DSP_RE || e == DEV_ELEMENT_RAM_RE) output_fanouts(u, nd.index, out);
            else if (e == DEV_ELEMENT_IO_RE) {
                output_fanouts(u, nd.index * 3, out);
                // A clock-capable pad drives a global clock and every clock control.
                if (nd.index == 0 && side_of(nd.x, nd.y) == clock_side()) {
                    const bool vertical_side = nd.x == 0 || nd.x == nx - 1;
                    push(out, gclk0 + static_cast<uint32_t>((vertical_side ? nd.y : nd.x) % DYGR_GLOBAL_CLOCKS));
                    for (uint32_t c : ctrl_clkin) push(out, c);
                }
            } else if (e == DEV_ELEMENT_PLL_OUT) {
                output_fanouts(u, nd.index * 2, out);
                push(out, gclk0 + static_cast<uint32_t>((pll_number(nd.x, nd.y) * DYGR_PLL_OUTPUTS + nd.index) % DYGR_GLOBAL_CLOCKS));
                for (uint32_t c : ctrl_clkin) push(out, c);
            } else if (e == DEV_ELEMENT_CLKCTRL_OUT) {
                // A clock control drives its global clock and the other clock
                // controls, a sector gate its sector clock; both also reach
                // the fabric, for sinks the clock network does not serve.
                const bool global = nd.index < DYGR_SECTOR_GATE_SUBLOC0;
                const int clock = global ? pll_number(nd.x, nd.y) * DYGR_CLKCTRL_PER_CORNER + nd.index - DYGR_CLKCTRL_SUBLOC0
                                         : nd.index - DYGR_SECTOR_GATE_SUBLOC0;
                output_fanouts(u, clock, out);
                push(out, global ? gclk0 + static_cast<uint32_t>(clock)
                                 : sclk0[static_cast<std::size_t>(sector_of(nd.x, nd.y))] + static_cast<uint32_t>(clock));
                // Clock controls cascade: a gate behind a buffer.
                if (global)
                    for (int c = 0; c < DYGR_GLOBAL_CLOCKS; ++c)
                        if (c != clock) push(out, ctrl_clkin[static_cast<std::size_t>(c)]);
            } else if (e == DEV_ELEMENT_GCLK) {
                for (uint32_t s0 : sclk0) push(out, s0 + static_cast<uint32_t>(nd.index));
                // Each sector clock gate selects among the global clocks.
                for (uint32_t g : gate_clkin) push(out, g);
            } else if (e == DEV_ELEMENT_SECTOR_CLK) {
                const int sy = nd.y / sector_h;
                for (int x = nd.x; x < std::min(nx, nd.x + sector_w); ++x)
                    push(out, spine0[std::size_t(sy) * nx + x] + static_cast<uint32_t>(nd.index));
            } else if (e == DEV_ELEMENT_SPINE_TAP) {
                const int k = nd.index;
                for (int y = nd.y; y < std::min(ny, nd.y + sector_h); ++y) {
                    switch (kind(nd.x, y)) {
                    // Each clock pin of a LAB or pad selects among the spine's clocks.
                    case TILE_LAB:
                    case TILE_MLAB:
                        for (int c = 0; c < DYGR_LAB_CLOCKS; ++c)
                            push(out, pin_at(nd.x, y, die.tepi ? DEV_ELEMENT_PMUX : DEV_ELEMENT_BLOCK_CLK, (k + c) % DYGR_LAB_CLOCKS));
                        // Any spine of the column can clock the tile's
                        // pipeline-register sites, so a register on a wire's
                        // site keeps the clock it had in its LAB.
                        if (die.tepi) push(out, pin_at(nd.x, y, DEV_ELEMENT_TEPI_CLKMUX, 0));
                        break;
                    case TILE_DSP:
                    case TILE_RAM:
                        if (has_block_row(nd.x, y)) push(out, pin_at(nd.x, y, DEV_ELEMENT_BLOCK_CLK, die.tile_row[die.tile_index(nd.x, y)]));
                        break;
                    case TILE_IO:
                        for (int c = 0; c < DYGR_IO_PADS; ++c) push(out, pin_at(nd.x, y, DEV_ELEMENT_BLOCK_CLK, (k + c) % DYGR_IO_PADS));
                        break;
                    default: break;
                    }
                }
            } else if (e == DEV_ELEMENT_PMUX) push(out, pin_at(nd.x, nd.y, DEV_ELEMENT_BLOCK_CLK, nd.index));
            fo_targets.insert(fo_targets.end(), out.begin(), out.end());
            fo_start.push_back(static_cast<uint32_t>(fo_targets.size()));
        }
    }

    // ---- 5. descriptions, tepi sites, physical implementations ---------------------
    const DYGR_PHYS_IMPL* phys_impl_of(uint32_t g)
    {
        const DYGR_PLACE_BLOCK& b = die.place[g];
        const auto key = std::make_pair(static_cast<int>(b.m_element), static_cast<int>(b.m_phys_impl));
        auto it = die.phys_impls.find(key);
        if (it != die.phys_impls.end()) return it->second.get();
        auto impl = std::make_unique<DYGR_PHYS_IMPL>();
        std::string name = dsym_enum_to_symbol(b.get_element_enum()).cname();
        name += "_";
        name += dstr_get_phys_impl_debug_string(b.get_phys_impl_enum());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        impl->m_name = name;
        impl->m_type = b.get_phys_impl_enum();
        impl->m_block_type.m_name = dsym_enum_to_symbol(b.get_element_enum()).cname();
        if (b.get_phys_impl_enum() == DEV_PHYS_IMPL_LUTRAM) impl->m_block_type.m_re_types = {DEV_ELEMENT_LAB};
        // Children follow their block directly, in sub-location order.
        for (uint32_t c = g + 1; c < die.place.size() && die.place[c].m_parent == g; ++c) {
            DYGR_BLK_SUBBLOCK_INFO s;
            std::string sn = dsym_enum_to_symbol(die.place[c].get_element_enum()).cname();
            for (char& ch : sn) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            s.m_name = sn + "[" + std::to_string(die.place[c].m_subloc) + "]";
            s.m_element = die.place[c].get_element_enum();
            s.m_phys_impl_enum = die.place[c].get_phys_impl_enum();
            impl->m_sub_blocks.push_back(s);
        }
        impl->m_block_type.m_composite = !impl->m_sub_blocks.empty();
        if (b.is_top_level()) {
            const bool pad = b.get_element_enum() == DEV_ELEMENT_IO_PAD;
            const bool ctrl = b.get_element_enum() == DEV_ELEMENT_CLKCTRL || b.get_element_enum() == DEV_ELEMENT_SECTOR_CLKCTRL;
            for (int y = b.m_y; y < b.m_y + b.m_height && y < ny; ++y)
                for (const PIN& p : tile_pins[die.tile_index(b.m_x, y)])
                    if ((dygr_is_input_pin(p.element) || dygr_is_output_pin(p.element)) &&
                        dygr_is_clock_control_pin(p.element) == ctrl && (!ctrl || p.index == b.m_subloc))
                        impl->m_port_infos += 1;
            if (pad) impl->m_port_infos /= DYGR_IO_PADS;
        }
        DYGR_PHYS_IMPL* raw = impl.get();
        die.phys_impls.emplace(key, std::move(impl));
        // Sub-block implementations after the parent is stored (children are never composite here).
        for (std::size_t k = 0; k < raw->m_sub_blocks.size(); ++k) raw->m_sub_blocks[k].m_phys_impl = phys_impl_of(g + 1 + static_cast<uint32_t>(k));
        return raw;
    }

    void phys_impls()
    {
        for (uint32_t g = 1; g < die.place.size(); ++g) phys_impl_of(g);
    }

    void pipeline_sites()
    {
        if (!die.tepi) return;
        auto pair = [&](uint32_t site, int64_t node) {
            if (node < 0) INTERNAL_FAIL("pipeline-register site has a routing element", "HOST");
            die.tepi_site_of_wire[static_cast<uint32_t>(node)] = site;
            die.tepi_wire_of_site[site] = static_cast<uint32_t>(node);
        };
        for (uint32_t g : die.place_by_kind[DEV_ELEMENT_LAB_RE]) {
            const DYGR_PLACE_BLOCK& b = die.place[g];
            pair(g, pin_at(b.m_x, b.m_y, DEV_ELEMENT_LAB_RE, DYGR_LAB_OUTPUT_INDEX0 + b.m_subloc - DYGR_LAB_OUTPUT_TEPI_SUBLOC0));
        }
        const auto& ws = dygr_wire_defs();
        for (uint32_t g : die.place_by_kind[DEV_ELEMENT_FF]) {
            const DYGR_PLACE_BLOCK& b = die.place[g];
            if (b.m_subloc < DYGR_TEPI_SUBLOC0 || !b.is_top_level()) continue;
            int slot = b.m_subloc - DYGR_TEPI_SUBLOC0, w = 0;
            while (slot >= 2 * ws[w].tracks) slot -= 2 * ws[w++].tracks;
            const int d = slot / ws[w].tracks, t = slot % ws[w].tracks;
            pair(g, wire_driven_at(b.m_x, b.m_y, w, d, t));
        }
    }

    void descriptions()
    {
        DEV_BASIC_INFO& bi = *die.basic;
        for (const auto& k : die.place_by_kind) {
            DEV_ELEMENT_DESC& d = bi.add_element(static_cast<DEV_ELEMENT_ENUM>(k.first));
            d.set_int_data(DEV_ELEMENT_INT_SITE_COUNT, static_cast<int>(k.second.size()));
        }
        for (const auto& k : die.node_count_by_kind) {
            const DEV_ELEMENT_ENUM e = static_cast<DEV_ELEMENT_ENUM>(k.first);
            DEV_ELEMENT_DESC& d = bi.add_element(e);
            int route_kind = dygr_is_clock_kind(e) || e == DEV_ELEMENT_BLOCK_CLK || e == DEV_ELEMENT_CLKCTRL_CLKIN ? DEV_ROUTE_KIND_CLOCK
                             : dygr_is_input_pin(e)                              ? DEV_ROUTE_KIND_INPUT_PIN
                                                                                 : DEV_ROUTE_KIND_OUTPUT_PIN;
            for (const auto& w : dygr_wire_defs())
                if (w.element == e) {
                    route_kind = w.route_kind;
                    d.set_int_data(DEV_ELEMENT_INT_LENGTH, w.length);
                }
            d.set_int_data(DEV_ELEMENT_INT_ROUTE_KIND, route_kind);
        }
        // Wire kinds the fabric does not build still have descriptions, so a
        // lookup of any wire kind by enum finds one.
        for (const auto& named : {std::make_pair(DEV_ELEMENT_H2, 2), std::make_pair(DEV_ELEMENT_H6, 6)}) {
            DEV_ELEMENT_DESC& d = bi.add_element(named.first);
            d.set_int_data(DEV_ELEMENT_INT_SITE_COUNT, 0);
            d.set_int_data(DEV_ELEMENT_INT_LENGTH, named.second);
            d.set_int_data(DEV_ELEMENT_INT_ROUTE_KIND, DEV_ROUTE_KIND_H_MEDIUM);
        }
        // Each DSP site holds two 18x18 multipliers.
        bi.add_element(DEV_ELEMENT_VIRTUAL_DSP)
            .set_int_data(DEV_ELEMENT_INT_SITE_COUNT, 2 * static_cast<int>(die.place_by_kind[DEV_ELEMENT_DSP].size()));
        auto set = [&](DEV_ELEMENT_ENUM e, int index, int value) {
            if (bi.get_element_by_enum(e)) bi.add_element(e).set_int_data(index, value);
        };
        set(DEV_ELEMENT_LAB_RE, DEV_ELEMENT_INT_FANOUT_LIMIT, 12);
        set(DEV_ELEMENT_H12, DEV_ELEMENT_INT_FANOUT_LIMIT, 8);
        set(DEV_ELEMENT_V8, DEV_ELEMENT_INT_FANOUT_LIMIT, 8);
        set(DEV_ELEMENT_DSP, DEV_ELEMENT_INT_STAGE_COUNT, 2);
        set(DEV_ELEMENT_DSP, DEV_ELEMENT_INT_HEIGHT, part.dsp_height);
        set(DEV_ELEMENT_RAM_BLOCK, DEV_ELEMENT_INT_HEIGHT, DEV_RAM_HEIGHT);
        // Clock signals of block register sites: per IO bank, per DSP or
        // RAM column segment of a clock sector.
        set(DEV_ELEMENT_IO_PAD, DEV_ELEMENT_INT_CLOCK_SIGNALS, 2);
        set(DEV_ELEMENT_DSP, DEV_ELEMENT_INT_CLOCK_SIGNALS, 4);
        set(DEV_ELEMENT_RAM_BLOCK, DEV_ELEMENT_INT_CLOCK_SIGNALS, 4);
        // A RAM site holds 512 words of 32 bits.
        set(DEV_ELEMENT_RAM, DEV_ELEMENT_INT_RAM_BITS, DEV_RAM_SITE_BITS);

        bi.set_int_data(DEV_INT_ALE_SIZE, 6);
        if (part.family == DEV_FAMILY_SELVANECREST) bi.set_int_data(DEV_INT_ADDRESS_REGISTER_ROW, ny / 2);
        const DEV_FAMILY_ENUM f = part.family;
        bi.set_bool_data(DEV_BOOL_AUTO_DELAY_CHAINS, f == DEV_FAMILY_GORSEL);
        bi.set_bool_data(DEV_BOOL_NEW_IO_TIMING_NODES, f == DEV_FAMILY_GORSEL || f == DEV_FAMILY_SELVANECREST);
        bi.set_bool_data(DEV_BOOL_IO_REGISTER_PACKING, true);
        bi.set_bool_data(DEV_BOOL_PIN_TO_CORE_CHAINS, f == DEV_FAMILY_VINTREL || f == DEV_FAMILY_VINTREL_II);
        bi.set_bool_data(DEV_BOOL_PAD_TO_REGISTER_PAIR, f == DEV_FAMILY_SELVANECREST);
        bi.set_bool_data(DEV_BOOL_TEPI_ROUTING, f == DEV_FAMILY_GORSEL);
        // IO delay chains (host/cut/cut_delay_chain_table.h): the older
        // encoding (two pad-to-core chains, the register chains) on the
        // selvanecrest and gorsel families, the newer one on the vintrel
        // families. No family has the 12-lane IO or a separate input
        // register chain.
        const bool older = f == DEV_FAMILY_SELVANECREST || f == DEV_FAMILY_GORSEL;
        const bool newer = f == DEV_FAMILY_VINTREL || f == DEV_FAMILY_VINTREL_II;
        for (DEV_BASIC_INFO_BOOL_DATA_ENUM b : {DEV_BOOL_PAD_TO_CORE_0_CHAIN, DEV_BOOL_PAD_TO_CORE_1_CHAIN, DEV_BOOL_TCO_CHAIN,
                                                DEV_BOOL_PAD_TO_INPUT_REG_CHAIN, DEV_BOOL_TCOE_CHAIN,
                                                DEV_BOOL_PAD_TO_INPUT_REG_PAIR_CHAIN, DEV_BOOL_PAD_TO_DDIO_REG_CHAIN})
            bi.set_bool_data(b, older);
        for (DEV_BASIC_INFO_BOOL_DATA_ENUM b : {DEV_BOOL_INPUT_DELAY_CHAIN, DEV_BOOL_OUTPUT_DELAY_CHAIN,
                                                DEV_BOOL_OE_DELAY_CHAIN})
            bi.set_bool_data(b, newer);
        bi.set_bool_data(DEV_BOOL_INPUT_REG_DELAY_CHAIN, false);
        bi.set_bool_data(DEV_BOOL_IO_12_LANE_DELAY_CHAINS, false);
    }

    void clock_regions()
    {
        DYGR_CLOCK_REGION_INFO& c = die.clocks;
        c.m_sector_width = sector_w;
        c.m_sector_height = sector_h;
        c.m_sectors_x = sectors_x;
        c.m_global.emplace_back(0, "GLOBAL", DYGR_POINT{0, 0}, DYGR_POINT{nx - 1, ny - 1});
        const int hx = nx / 2, hy = ny / 2;
        c.m_quadrants.emplace_back(0, "QUADRANT_X0_Y0", DYGR_POINT{0, 0}, DYGR_POINT{hx - 1, hy - 1});
        c.m_quadrants.emplace_back(1, "QUADRANT_X1_Y0", DYGR_POINT{hx, 0}, DYGR_POINT{nx - 1, hy - 1});
        c.m_quadrants.emplace_back(2, "QUADRANT_X0_Y1", DYGR_POINT{0, hy}, DYGR_POINT{hx - 1, ny - 1});
        c.m_quadrants.emplace_back(3, "QUADRANT_X1_Y1", DYGR_POINT{hx, hy}, DYGR_POINT{nx - 1, ny - 1});
        for (int sy = 0; sy < sectors_y; ++sy)
            for (int sx = 0; sx < sectors_x; ++sx) {
                char name[64];
                std::snprintf(name, sizeof name, "SECTOR_X%d_Y%d", sx, sy);
                c.m_sectors.emplace_back(sy * sectors_x + sx, name, DYGR_POINT{sx * sector_w, sy * sector_h},
                                         DYGR_POINT{std::min(nx, (sx + 1) * sector_w) - 1, std::min(ny, (sy + 1) * sector_h) - 1});
            }
    }
};

} // namespace

std::unique_ptr<DYGR_DIE_IMPL> dygr_build_die(const DEV_PART_DEF& part, DEV_BASIC_INFO* basic)
{
    auto die = std::make_unique<DYGR_DIE_IMPL>();
    die->part = &part;
    die->family = dev_find_family(part.family);
    die->basic = basic;
    die->nx = part.nx;
    die->ny = part.ny;
    die->tepi = die->family->tepi;

    BUILDER b(*die, part);
    b.tiles();
    b.placement();
    b.make_nodes();
    {
        std::vector<uint32_t> fo_start, fo_targets;
        b.edges(fo_start, fo_targets);
        DYGR_ROUTE_GRAPH_BUILDER::build(die->graph, b.nodes, fo_start, fo_targets);
    }
    b.pipeline_sites();
    b.phys_impls();
    b.descriptions();
    b.clock_regions();
    dygr_fill_delays(*die);
    return die;
}

} // namespace HOST

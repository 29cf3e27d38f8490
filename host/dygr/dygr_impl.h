#pragma once
// The stand-in host's die model: what DYGR_DIE_INFO, DYGR_PLACE_INFO and
// DYGR_ROUTE_INFO read. Built once per part by dygr_build_die
// (dygr_build.cpp): placement elements tile by tile, then the route graph.
//
// Route-graph node ids run tile by tile in row-major order (each tile
// holds the wires whose low end lies in it, then its block pins); the
// clock network (global, sector and spine clocks) follows the last tile.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dev/dev_parts.h"
#include "dygr_die_info.h"

namespace HOST {

// Kinds of grid tiles.
// TILE_EMPTY: an edge tile of a side without IO, a corner without a PLL,
// or an interior tile of an empty area (test devices): wires pass it, it
// holds no block.
enum DYGR_TILE_KIND : unsigned char { TILE_PLL = 0, TILE_IO, TILE_LAB, TILE_MLAB, TILE_DSP, TILE_RAM, TILE_EMPTY };

// Wire kinds of the fabric, in slot order.
struct DYGR_WIRE_DEF {
    DEV_ELEMENT_ENUM element;
    bool horizontal;
    int length;
    int tracks;       // per direction
    int route_kind;   // DEV_ROUTE_KIND
};
const std::vector<DYGR_WIRE_DEF>& dygr_wire_defs();

// Pins per tile.
inline constexpr int DYGR_LAB_INPUTS = 60;
inline constexpr int DYGR_LAB_OUTPUTS = 40;
inline constexpr int DYGR_LAB_OUTPUT_INDEX0 = 94;   // LAB outputs carry indexes 94..133
inline constexpr int DYGR_LAB_CLOCKS = 2;
inline constexpr int DYGR_DSP_INPUTS_PER_ROW = 24;
inline constexpr int DYGR_DSP_OUTPUTS_PER_ROW = 18;
inline constexpr int DYGR_RAM_INPUTS_PER_ROW = 30;
inline constexpr int DYGR_RAM_OUTPUTS_PER_ROW = 20;
inline constexpr int DYGR_IO_PADS = 4;
inline constexpr int DYGR_PLL_OUTPUTS = 4;
inline constexpr int DYGR_GLOBAL_CLOCKS = 8;
inline constexpr int DYGR_TEPI_SUBLOC0 = 100;       // tepi sites of wires: sub-location 100 + wire slot
inline constexpr int DYGR_LAB_OUTPUT_TEPI_SUBLOC0 = 160;   // tepi sites of LAB outputs: 160 + output (0..39)
// Register sites of DSP and RAM blocks, as many as the block has data
// pins (a register packed with the block sits behind one of them):
// sub-location 300 + slot, as children of the block.
inline constexpr int DYGR_BLOCK_REG_SUBLOC0 = 300;
// Clock control: each corner holds the clock-control blocks of two global
// clocks (sub-locations 1 and 2 beside the PLL); each sector holds one
// sector clock gate per sector clock at its origin tile (sub-location 200 +
// the clock). A clock-control pin's index is its block's sub-location.
inline constexpr int DYGR_CLKCTRL_SUBLOC0 = 1;
inline constexpr int DYGR_CLKCTRL_PER_CORNER = 2;
inline constexpr int DYGR_SECTOR_GATE_SUBLOC0 = 200;

struct DYGR_UDM_DATA;

} // namespace HOST

struct DYGR_DIE_IMPL {
    const HOST::DEV_PART_DEF* part = nullptr;
    const HOST::DEV_FAMILY_DEF* family = nullptr;
    DEV_BASIC_INFO* basic = nullptr;
    const DEV_DEVICE* device = nullptr;
    int nx = 0, ny = 0;
    bool tepi = false;

    std::vector<uint8_t> tile_kind;   // DYGR_TILE_KIND per tile (y * nx + x)
    std::vector<uint8_t> tile_row;    // row of a DSP or RAM tile within its block (255: no block)

    // Placement: element i has GID i; element 0 is a placeholder that names nothing.
    std::vector<DYGR_PLACE_BLOCK> place;
    std::vector<uint32_t> tile_place_first;   // nx * ny + 1 entries
    std::vector<uint32_t> tile_block;         // covering top-level block per tile, or illegal
    std::map<int, std::vector<uint32_t>> place_by_kind;
    DYGR_CLOCK_REGION_INFO clocks;
    // Physical implementations by (element kind, implementation).
    std::map<std::pair<int, int>, std::unique_ptr<DYGR_PHYS_IMPL>> phys_impls;

    // Routing.
    DYGR_ROUTE_GRAPH graph;
    std::vector<uint32_t> tile_node_first;    // nx * ny + 1 entries; empty for a hand-built graph
    std::unordered_map<uint64_t, uint32_t> extra_nodes;   // clock network and hand-built nodes by key
    std::map<int, uint32_t> node_count_by_kind;
    // Pipeline-register sites and their routing elements (wires and LAB outputs).
    std::unordered_map<uint32_t, uint32_t> tepi_site_of_wire;   // node id -> site GID
    std::unordered_map<uint32_t, uint32_t> tepi_wire_of_site;   // site GID -> node id
    std::map<int, DYGR_DELAY> delays;
    std::map<int, DYGR_DELAY> driver_delays;   // the multiplexer's share of `delays`
    // Clock-network kinds: delay per tile of the clock line from the element
    // to the fanout it drives (the insertion delay grows with distance).
    std::map<int, DYGR_DELAY> clock_line_delays;
    // A test device's own wire kinds: the delay each further sink of a wire
    // adds (sinks in the order of the wire's fanouts).
    std::map<int, DYGR_DELAY> sink_step_delays;
    std::vector<DYGR_WIRE_CLASS> wire_classes;

    int tile_index(int x, int y) const { return y * nx + x; }
    bool on_grid(int x, int y) const { return x >= 0 && y >= 0 && x < nx && y < ny; }
    // The node of (kind, x, y, index), or -1.
    int64_t find_node(DEV_ELEMENT_ENUM element, int x, int y, int index) const;
    // Decoded fields of a node (reads the graph's own tables, any mode).
    const DYGR_ROUTE_ELEMENT_TYPE& node_type(uint32_t node) const;
    DEV_ELEMENT_ENUM node_kind(uint32_t node) const { return static_cast<DEV_ELEMENT_ENUM>(node_type(node).element); }
    std::vector<uint32_t> fanouts(uint32_t node) const;   // node ids, from the built-in tables
    bool drives(uint32_t node, uint32_t to) const;         // `to` among fanouts(node), without a copy
    std::vector<uint32_t> fanins(uint32_t node) const;
};

namespace HOST {

inline uint64_t dygr_node_key(int element, int x, int y, int index)
{
    return (uint64_t(uint16_t(element)) << 48) | (uint64_t(uint16_t(x)) << 32) | (uint64_t(uint16_t(y)) << 16) | uint64_t(uint16_t(index));
}

// Builds the die of a part and fills the basic information's element
// descriptions and data.
std::unique_ptr<DYGR_DIE_IMPL> dygr_build_die(const DEV_PART_DEF& part, DEV_BASIC_INFO* basic);

// Fills the delays and wire classes of a die (dygr_delay.cpp).
void dygr_fill_delays(DYGR_DIE_IMPL& die);

// Element kind categories.
bool dygr_is_wire(DEV_ELEMENT_ENUM e);
bool dygr_is_clock_kind(DEV_ELEMENT_ENUM e);
bool dygr_is_io_kind(DEV_ELEMENT_ENUM e);
bool dygr_is_input_pin(DEV_ELEMENT_ENUM e);
bool dygr_is_output_pin(DEV_ELEMENT_ENUM e);
bool dygr_is_clock_control_pin(DEV_ELEMENT_ENUM e);
// The top-level graph class (DYGR_GRAPH_*) of an edge between elements of
// two kinds: clock, periphery, or the core routing fabric.
int dygr_edge_graph(DEV_ELEMENT_ENUM from, DEV_ELEMENT_ENUM to);
// The elements of the stitched port chains and the ones beside them.
bool dygr_is_port_chain_kind(DEV_ELEMENT_ENUM e);
// The block pins that reach the fabric through a port chain: the data
// pins of IO, DSP, RAM and PLL blocks.
bool dygr_is_chained_pin(DEV_ELEMENT_ENUM e);
// Elements in one port chain.
inline constexpr int DYGR_PORT_CHAIN_LENGTH = 3;

DYGR_UDM_DATA* dygr_udm_data(const DYGR_ROUTE_GRAPH& g);

// An element name "<KIND>_X<x>_Y<y>_N<n>[_I<i>]" in parts; false when the
// text has another shape (dygr_die_impl.cpp).
bool dygr_parse_element_name(const std::string& s, std::string& kind, int& x, int& y, int& n, int& index,
                             bool& has_index);

} // namespace HOST

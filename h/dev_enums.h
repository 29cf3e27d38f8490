#pragma once
// Codes of the device database: global ids, families, parts, directions,
// location parts, physical implementations, traits and the integer and
// boolean data of devices and element descriptions.
//
// One code space: a family's enum value is its base family code and its
// internal family code. The values the fitter libraries test are the
// host's own constants; each is named once here.
#include <cstdint>
#include "cdb_atom_types.h"   // DEV_PHYS_IMPL_ENUM and the register implementations

// ---- global ids ------------------------------------------------------------
// A GID names a placement element (bit 31 clear) or a routing element
// (bit 31 set, node id in the low 31 bits). All ones names nothing.
using DEV_GID = uint32_t;
inline constexpr uint32_t DEV_ILLEGAL_GLOBAL_ID = 0xFFFFFFFFu;
inline constexpr uint32_t DEV_ROUTING_GID_BIT = 0x80000000u;
inline constexpr uint32_t DEV_GID_INDEX_MASK = 0x7FFFFFFFu;

inline constexpr bool dev_is_routing_gid(uint32_t gid) { return gid != DEV_ILLEGAL_GLOBAL_ID && (gid & DEV_ROUTING_GID_BIT) != 0; }
inline constexpr bool dev_is_placement_gid(uint32_t gid) { return (gid & DEV_ROUTING_GID_BIT) == 0; }
// Routing GID of a route-graph node id, and back ("index form").
inline constexpr uint32_t dev_routing_gid(uint32_t node_id) { return node_id | DEV_ROUTING_GID_BIT; }
inline constexpr uint32_t dev_routing_index(uint32_t gid) { return gid & DEV_GID_INDEX_MASK; }

// ---- families --------------------------------------------------------------
enum DEV_FAMILY_ENUM : int {
    DEV_FAMILY_INVALID = 0,
    DEV_FAMILY_VINTREL = 15,      // vintrel rules
    DEV_FAMILY_SELVANECREST = 28,
    DEV_FAMILY_GORSEL = 48,       // pipeline-register sites in the routing
    DEV_FAMILY_VINTREL_II = 50,   // vintrel rules
};

// Parts and devices share one numbering: a part's device enum equals its
// part enum (one device per part in the stand-in).
enum DEV_PART_ENUM : int { DEV_PART_GENERIC = 0 };
enum DEV_DEVICE_ENUM : int { DEV_DEVICE_INVALID = 0 };
enum DEV_SPEED_ENUM : int { DEV_SPEED_INVALID = 0 };

enum DEV_TIMING_MODEL_ENUM : int {
    DEV_TIMING_MODEL_INVALID = 0,
    DEV_TIMING_MODEL_SLOW = 1,
    DEV_TIMING_MODEL_FAST = 2,
};

// Size classes of the parts of a family, smallest first.
enum DEV_SIZE_CLASS : int { DEV_SIZE_SMALL = 0, DEV_SIZE_MEDIUM = 1, DEV_SIZE_LARGE = 2 };

// ---- directions of routing wires --------------------------------------------
enum DEV_DIRECTION_ENUM : int {
    DEV_DIRECTION_NONE = 0,
    DEV_DIRECTION_LEFT = 1,
    DEV_DIRECTION_RIGHT = 2,
    DEV_DIRECTION_UP = 3,
    DEV_DIRECTION_DOWN = 4,
};

// ---- parts of a DEV_LOCATION ------------------------------------------------
enum DEV_LOCATION_ENUM : int {
    DEV_LOCATION_DIE = 0,
    DEV_LOCATION_ELEMENT = 1,   // the element kind of the location
    DEV_LOCATION_INDEX = 2,     // routing elements: the element index
    DEV_LOCATION_N = 3,         // routing elements: the n part of the name
    DEV_LOCATION_X = 13,
    DEV_LOCATION_Y = 14,
    DEV_LOCATION_SUBLOC = 15,
    DEV_LOCATION_PART_COUNT = 16,
};

// ---- physical implementations of placement blocks ------------------------------
// DEV_PHYS_IMPL_ENUM and its register values (DEV_PHYS_IMPL_ALE_FF 392 for
// a LAB, DEV_PHYS_IMPL_TEPI 401 for a pipeline-register site) come with
// the atom codes; blocks add these two.
enum : DEV_PHYS_IMPL_ENUM {
    DEV_PHYS_IMPL_GENERIC = 1,    // DSP, RAM, IO and PLL blocks
    DEV_PHYS_IMPL_LUTRAM = 393,   // an MLAB and its LUTRAM sites
};

// ---- traits -------------------------------------------------------------------
enum DEV_FAMILY_TRAIT_ENUM : int {
    DEV_FAMILY_TRAIT_LUTRAM_NETLIST_CHECKS = 152,
    DEV_FAMILY_TRAIT_PRE_FITTER_SUPPORT = 153,
    DEV_FAMILY_TRAIT_TIMED_REANNOTATION = 159,
    DEV_FAMILY_TRAIT_HAS_TECHNOLOGY_MIGRATION_SUPPORT = 160,
    DEV_FAMILY_TRAIT_DEPOP_LUTRAM_PORT_A = 204,
};

enum DEV_PART_TRAIT_ENUM : int {
    DEV_PART_TRAIT_VID = 32,
    DEV_PART_TRAIT_PULSE_WIDTH_LEVEL_0 = 42,
    DEV_PART_TRAIT_PGD = 50,
};

enum DEV_DEVICE_TRAIT_ENUM : int {
    DEV_DEVICE_TRAIT_LUTRAM_PORT_A_REGISTER = 42,
};

// ---- integer data of element descriptions -------------------------------------
enum DEV_ELEMENT_DESC_INT_DATA_ENUM : int {
    DEV_ELEMENT_INT_SITE_COUNT = 1,       // number of sites of this element on the die
    DEV_ELEMENT_INT_ROUTE_KIND = 20,      // routing category (DEV_ROUTE_KIND)
    DEV_ELEMENT_INT_FANOUT_LIMIT = 21,    // most children a routed element may drive
    DEV_ELEMENT_INT_STAGE_COUNT = 24,     // DSP pipeline stages
    DEV_ELEMENT_INT_LENGTH = 30,          // wire length in grid steps
    DEV_ELEMENT_INT_HEIGHT = 31,          // block height in rows
    DEV_ELEMENT_INT_CLOCK_SIGNALS = 40,   // distinct clocks the register sites of an IO bank or a DSP/RAM column segment carry
};

// Routing categories carried by DEV_ELEMENT_INT_ROUTE_KIND. Wires are
// 1, 4, 5 (horizontal short, medium, long) and 6, 7, 11 (vertical).
enum DEV_ROUTE_KIND : int {
    DEV_ROUTE_KIND_H_SHORT = 1,
    DEV_ROUTE_KIND_INPUT_PIN = 2,
    DEV_ROUTE_KIND_OUTPUT_PIN = 3,
    DEV_ROUTE_KIND_H_MEDIUM = 4,
    DEV_ROUTE_KIND_H_LONG = 5,
    DEV_ROUTE_KIND_V_SHORT = 6,
    DEV_ROUTE_KIND_V_MEDIUM = 7,
    DEV_ROUTE_KIND_CLOCK = 8,
    DEV_ROUTE_KIND_V_LONG = 11,
};

// ---- integer and boolean data of a device --------------------------------------
enum DEV_BASIC_INFO_INT_DATA_ENUM : int {
    DEV_INT_ALE_SIZE = 32,                // logic elements per logic module (6)
    DEV_INT_ADDRESS_REGISTER_ROW = 52,    // grid row that DSP chains may not cross
};

enum DEV_BASIC_INFO_BOOL_DATA_ENUM : int {
    DEV_BOOL_AUTO_DELAY_CHAINS = 53,
    DEV_BOOL_NEW_IO_TIMING_NODES = 77,
    DEV_BOOL_IO_REGISTER_PACKING = 105,
    DEV_BOOL_PIN_TO_CORE_CHAINS = 114,
    DEV_BOOL_PAD_TO_REGISTER_PAIR = 119,
    DEV_BOOL_TEPI_ROUTING = 154,
    // The stand-in's own: the device has the IO delay chain (by chain code).
    DEV_BOOL_PAD_TO_CORE_0_CHAIN = 201,          // 12
    DEV_BOOL_PAD_TO_CORE_1_CHAIN = 202,          // 13
    DEV_BOOL_TCO_CHAIN = 203,                    // 14
    DEV_BOOL_PAD_TO_INPUT_REG_CHAIN = 204,       // 15
    DEV_BOOL_TCOE_CHAIN = 205,                   // 16
    DEV_BOOL_PAD_TO_INPUT_REG_PAIR_CHAIN = 206,  // 294
    DEV_BOOL_PAD_TO_DDIO_REG_CHAIN = 207,        // 296
    DEV_BOOL_INPUT_DELAY_CHAIN = 208,            // 446
    DEV_BOOL_INPUT_REG_DELAY_CHAIN = 209,        // 447
    DEV_BOOL_IO_12_LANE_DELAY_CHAINS = 210,      // 448, 449
    DEV_BOOL_OUTPUT_DELAY_CHAIN = 211,           // 430
    DEV_BOOL_OE_DELAY_CHAIN = 212,               // 431
};

// ---- top-level graph class of a route-graph edge ---------------------------------
enum DYGR_TOP_LEVEL_GRAPH : int {
    DYGR_GRAPH_NONE = 0,        // not an edge
    DYGR_GRAPH_PERIPHERY = 1,   // an edge touching an IO or PLL pin
    DYGR_GRAPH_CRF = 2,         // the core routing fabric
    DYGR_GRAPH_CLOCK = 3,       // the clock network
    DYGR_GRAPH_STITCHED = 4,    // a hard-block port chain up to the fabric
};

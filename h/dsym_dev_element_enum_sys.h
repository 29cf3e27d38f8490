#pragma once
// Device element kinds (`DEV_ELEMENT_ENUM`) and their names.
//
// The values are the host's own element codes; the ones the fitter
// libraries test by number keep those numbers. Valid kinds lie in
// 1 .. dsym_get_generic_dev_element_enum() - 1; the generic kind itself is
// what a lookup of an unknown name gives. Names come from the host's
// symbol table: each kind's name is a YSYM of the device-location-element
// namespace (DEV_LOCATION_ELEMENT_NAMESPACE), interned when the host loads.
#include <cstdint>
#include <cstdio>
#include "host_api.h"
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"

enum DEV_ELEMENT_ENUM : int {
    DEV_ELEMENT_INVALID = 0,

    // placement elements
    DEV_ELEMENT_RAM = 25,            // RAM site inside a RAM block
    DEV_ELEMENT_LAB = 226,           // logic block (also the LUTRAM-capable MLAB)
    DEV_ELEMENT_RAM_BLOCK = 262,     // RAM block, two rows high
    DEV_ELEMENT_VIRTUAL_DSP = 264,   // description only: multiplier slots of all DSP sites
    DEV_ELEMENT_LCELL_COMB = 557,    // LUT site
    DEV_ELEMENT_FF = 643,            // register site
    DEV_ELEMENT_LCELL_LUT6 = 644,    // second LUT element of the netlist (default element only)
    DEV_ELEMENT_LUTRAM = 645,        // LUT site of an MLAB, LUTRAM capable
    DEV_ELEMENT_IO_IBUF = 646,
    DEV_ELEMENT_IO_OBUF = 647,
    DEV_ELEMENT_IO_IREG = 653,       // input register site of an IO buffer
    DEV_ELEMENT_IO_OREG = 654,       // output register site of an IO buffer
    DEV_ELEMENT_DSP = 1336,          // DSP block, multi-row site
    DEV_ELEMENT_IO_PAD = 2030,
    DEV_ELEMENT_PLL = 2031,
    DEV_ELEMENT_CLKCTRL = 2032,        // clock-control block: a clock buffer or gate driving one global clock
    DEV_ELEMENT_SECTOR_CLKCTRL = 2033, // sector clock gate: gates one sector clock of its sector

    // routing elements: wires
    DEV_ELEMENT_H2 = 271,            // named, not built
    DEV_ELEMENT_H4 = 273,
    DEV_ELEMENT_H6 = 274,            // named, not built
    DEV_ELEMENT_V4 = 294,
    DEV_ELEMENT_V8 = 297,
    DEV_ELEMENT_V1 = 3237,
    DEV_ELEMENT_H1 = 3239,
    DEV_ELEMENT_H12 = 3240,

    // routing elements: block pins
    DEV_ELEMENT_LEIM = 279,          // LAB input mux (a block input pin)
    DEV_ELEMENT_IO_RE = 281,         // IO input buffer output into the core
    DEV_ELEMENT_LAB_RE = 282,        // LAB output
    DEV_ELEMENT_DSP_RE = 283,        // DSP output
    DEV_ELEMENT_RAM_RE = 284,        // RAM output
    DEV_ELEMENT_DSP_IN = 2001,
    DEV_ELEMENT_RAM_IN = 2002,
    DEV_ELEMENT_IO_IN = 2003,        // core to IO output buffer
    DEV_ELEMENT_BLOCK_CLK = 2004,    // clock input of a LAB, DSP, RAM or IO block
    DEV_ELEMENT_PLL_IN = 2008,       // reference clock input of a PLL
    DEV_ELEMENT_PLL_OUT = 2007,
    DEV_ELEMENT_CLKCTRL_CLKIN = 2034, // clock input of a clock-control block or sector clock gate
    DEV_ELEMENT_CLKCTRL_ENA = 2035,   // its enable input
    DEV_ELEMENT_CLKCTRL_OUT = 2036,   // its clock output

    // routing elements: the stitched chains between hard-block ports and
    // the core fabric, and the elements beside some of them
    DEV_ELEMENT_PORT_WIRE = 2010,    // single-input single-output wire of a port chain
    DEV_ELEMENT_PORT_TAP = 1339,     // observation tap beside a port chain: never on a signal path
    DEV_ELEMENT_TE_TEST = 1545,      // test-atom access beside a port chain

    // routing elements: clock network
    DEV_ELEMENT_SPINE_TAP = 318,     // column clock of one sector
    DEV_ELEMENT_SECTOR_CLK = 659,    // sector clock, ends upward removal of routing
    DEV_ELEMENT_PMUX = 1929,         // pulse mux in front of a LAB clock (family 48)
    DEV_ELEMENT_GCLK = 2005,
    DEV_ELEMENT_TEPI_CLKMUX = 2009,  // clock of the pipeline-register sites of a tile

    DEV_ELEMENT_GENERIC = 3300,      // what an unknown name gives; one past the last valid kind
};

// The generic element kind: the number of element kinds below it.
HOST_API DEV_ELEMENT_ENUM dsym_get_generic_dev_element_enum();
// The number of element kinds, the generic one included.
HOST_API int dsym_get_max_dev_element_enum();
// The symbol of an element kind (null for kinds outside 1 .. generic).
// Kinds without a name of their own are named "ELEMENT_<n>".
HOST_API YSYM dsym_enum_to_symbol(DEV_ELEMENT_ENUM element);
// The element kind of a symbol of the element namespace; DEV_ELEMENT_INVALID
// for a null symbol, a symbol of another namespace or an unknown name.
HOST_API DEV_ELEMENT_ENUM dsym_symbol_to_enum(YSYM symbol);
// The element kind of a name (exact, upper case), or DEV_ELEMENT_INVALID.
HOST_API DEV_ELEMENT_ENUM dsym_name_to_enum(const char* name);

// The debug name of an element kind. Kind 0 and kinds at or above the
// generic kind are broken invariants.
inline const char* dstr_get_debug_string(DEV_ELEMENT_ENUM element)
{
    const uint16_t value = static_cast<uint16_t>(static_cast<uint32_t>(element) & 0xFFFFu);
    const uint16_t generic = static_cast<uint16_t>(static_cast<uint32_t>(dsym_get_generic_dev_element_enum()) & 0xFFFFu);
    if (value == 0 || value >= generic) {
        char buffer[4096];
        std::snprintf(buffer, sizeof buffer, "Invalid element %d", static_cast<int>(value));
        INTERNAL_FAIL(buffer, FITTER_MODULE_TAG);
    }
    return dsym_enum_to_symbol(static_cast<DEV_ELEMENT_ENUM>(value)).cname();
}

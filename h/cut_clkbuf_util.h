#pragma once
// Queries about clock buffers. A clock buffer's clock type names the clock
// network it drives, in the codes of the connection kinds
// (cdb_atom_types.h: 5 global, 6 regional, 7 low-power, 11 periphery); the
// design gives it as the buffer's enum parameter CGA_ENUM_CLOCK_TYPE, and a
// buffer without one drives the global network.
//
// Journal: "CUT_CLKBUF_UTIL::get_clock_type(<atom id>, <type>)".
#include <cstdint>
#include "host_api.h"

class CDB_ATOM_NODE;

class HOST_API CUT_CLKBUF_UTIL {
public:
    // The clock type of a clock buffer; 0 (no clock network) for any other
    // atom or null.
    static int get_clock_type(const CDB_ATOM_NODE* atom);
};

// Debug names of netlist codes.
#include "dbs_translator.h"

#include <cstring>

#include "cdb_atom_netlist_sys.h"

namespace {

// The port type's symbol without its name-space prefix, or null for a
// type without a name.
const char* strip(const char* symbol, const char* prefix)
{
    // The length serves both the compare and the skip: DB_IPORT_ has 9 characters, so DB_IPORT_CLK
    // yields CLK.
    const std::size_t n = std::strlen(prefix);
    // The null test must come first, since strncmp may not be given a null pointer. A foreign
    // prefix also gives null.
    if (!symbol || std::strncmp(symbol, prefix, n) != 0) return nullptr;
    // Points into symbol rather than at a copy, so the result lives only as long as that text.
    const char* rest = symbol + n;
    return std::strcmp(rest, "UNKNOWN") == 0 ? nullptr : rest;
}

} // namespace

// A type without a case gives null, so callers must test before printing.
const char* DBS_TRANSLATOR::get_debug_string_name(CDB_ATOM_BASIC_TYPE type)
{
    switch (type) {
    case CDB_BASIC_BLACKBOX: return "BLACKBOX";
    case CDB_BASIC_LCELL_COMB: return "LCELL_COMB";
    case CDB_BASIC_LOGIC_MODULE: return "LOGIC_MODULE";
    case CDB_BASIC_FF: return "FF";
    case CDB_BASIC_MAC: return "MAC";
    case CDB_BASIC_RAM: return "RAM";
    case CDB_BASIC_LUTRAM: return "LUTRAM";
    case CDB_BASIC_IO_PAD: return "IO_PAD";
    case CDB_BASIC_IO_IBUF: return "IO_IBUF";
    case CDB_BASIC_IO_OBUF: return "IO_OBUF";
    case CDB_BASIC_PLL: return "PLL";
    case CDB_BASIC_CLKBUF: return "CLKBUF";
    case CDB_BASIC_CLK_GATE: return "CLK_GATE";
    case CDB_BASIC_CLK_PULSE: return "CLK_PULSE";
    case CDB_BASIC_HIER_PORT: return "HIER_PORT";
    default: return nullptr;
    }
}

// Relies on symbols that start with DB_IPORT_; the output overload relies on DB_OPORT_.
const char* DBS_TRANSLATOR::get_debug_string_name(DB_INPUT_PORT_TYPE type)
{
    return strip(cdb_input_port_type_name(type), "DB_IPORT_");
}

const char* DBS_TRANSLATOR::get_debug_string_name(DB_OUTPUT_PORT_TYPE type)
{
    return strip(cdb_output_port_type_name(type), "DB_OPORT_");
}

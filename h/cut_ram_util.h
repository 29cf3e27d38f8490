#pragma once
// RAM atom queries and the RAM packing check that decide which RAM atoms
// may share one block.
//
// A port's address width is the atom's configured width (a uint parameter
// below) or, without one, the address lines it uses (up to the highest
// connected one). Byte-enable mask widths, data-width modes and first bit
// numbers are uint parameters of the atom; the stand-in's RAMs have no
// byte-enable inputs, so without a parameter the mask width is 0, and a
// slice without a first bit number starts at bit 0. Port 0 is the write
// port A, port 1 the read port B.
#include <cstdint>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class DEV_BASIC_INFO;

// The stand-in's RAM parameters, port A at the base and port B one above.
enum : uint32_t {
    CGA_UINT_RAM_ADDRESS_WIDTH = 2100,
    CGA_UINT_RAM_BYTE_ENABLE_MASK_WIDTH = 2102,
    CGA_UINT_RAM_DATA_WIDTH_MODE = 2104,
    CGA_UINT_RAM_FIRST_BIT_NUMBER = 2106
};

class HOST_API CUT_RAM_UTIL {
public:
    static int get_address_width(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port);
    static int get_byte_enable_mask_width(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port);
    // Records the port's data-width mode on the atom.
    static void set_data_width_mode(CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port, unsigned mode);
    static unsigned get_data_width_mode(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port);
    static unsigned get_first_bit_number(const CDB_ATOM_NODE* ram, CDB_RAM_PORT_ENUM port);
};

class HOST_API CUT_RAM_CHECKER_ATOM_PACKAGER {
public:
    explicit CUT_RAM_CHECKER_ATOM_PACKAGER(const DEV_BASIC_INFO* basic) : m_basic(basic) {}
    // Whether two RAM atoms read the same signals on every input other than
    // their data inputs (clocks, enables, clears, addresses), with the same
    // ties and inversions: then they can share one block's controls.
    bool all_non_datain_iterms_match(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) const;

private:
    const DEV_BASIC_INFO* m_basic;
};

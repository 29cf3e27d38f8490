#pragma once
// The host's register-packing utility: what the packers and the DSP merge
// ask about the ports of the blocks they pack into.
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class CUT_MAC_UNIFIED_UTIL;
class FITCC_ENV;

class HOST_API FSAC_RP_UTIL {
public:
    // The width of an input bus of a multiply block: a data port's width
    // as the MAC utility gives it, a control port's term count (any other
    // atom: its term count). 0 for a null atom or an absent port.
    static int get_ydsp_input_port_width(const CUT_MAC_UNIFIED_UTIL* mac_util, const CDB_ATOM_NODE* atom,
                                         DB_INPUT_PORT_TYPE port);
    // Removes the wire LUTs that stand between a register and a block it
    // could be packed into (an input buffer, output buffer, DSP block or
    // RAM feeding the LUT or fed by it, a register on the other side): the
    // LUT's loads read its source directly and the LUT goes. Inverting
    // LUTs stay (the stand-in's register sites have no input inverters).
    // Answers how many went; journaled with that count.
    static int sweep_inverters_and_wire_luts_at_packable_boundaries(FITCC_ENV* env);
};

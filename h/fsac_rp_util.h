#pragma once
// The host's register-packing utility: what the packers and the DSP merge
// ask about the ports of the blocks they pack into.
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class CUT_MAC_UNIFIED_UTIL;

class HOST_API FSAC_RP_UTIL {
public:
    // The width of an input bus of a multiply block: a data port's width
    // as the MAC utility gives it, a control port's term count (any other
    // atom: its term count). 0 for a null atom or an absent port.
    static int get_ydsp_input_port_width(const CUT_MAC_UNIFIED_UTIL* mac_util, const CDB_ATOM_NODE* atom,
                                         DB_INPUT_PORT_TYPE port);
};

// The register-packing utility's port widths.
#include "fsac_rp_util.h"
#include "cut_mac_unified_util.h"

int FSAC_RP_UTIL::get_ydsp_input_port_width(const CUT_MAC_UNIFIED_UTIL* mac_util, const CDB_ATOM_NODE* atom,
                                            DB_INPUT_PORT_TYPE port)
{
    if (!atom) return 0;
    if (mac_util && atom->is_mac()) return mac_util->get_input_port_width(atom, port);
    return atom->get_input_port_width(port);
}

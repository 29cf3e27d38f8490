/*
 * Gives a clock buffer atom's clock type, preset to CDB_CONN_GCLK before the chip interface is
 * asked, and 0 for null or other atoms.
 */
#include "cut_clkbuf_util.h"
#include "cdb_atom_netlist_sys.h"
#include "cga_interface.h"
#include "gen/host_journal.h"

int CUT_CLKBUF_UTIL::get_clock_type(const CDB_ATOM_NODE* atom)
{
    int type = 0;
    if (atom != nullptr && atom->is_clkbuf()) {
        int32_t value = CDB_CONN_GCLK;
        cga_current_interface()->get_enum_data(atom, CGA_ENUM_CLOCK_TYPE, &value);
        type = value;
    }
    HOST::journal("CUT_CLKBUF_UTIL::get_clock_type", atom ? atom->get_id() : 0u, type);
    return type;
}

// Plain registers: the registers a pipeline-register site can hold.
#include "cut_tepi_util.h"
#include "cdb_atom_netlist_sys.h"

bool CUT_TEPI_UTIL::is_ff_atom_a_simple_ff(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_ff()) return false;
    static const DB_INPUT_PORT_TYPE k_controls[] = {DB_IPORT_ACLR,  DB_IPORT_ACLR1, DB_IPORT_APRESET,
                                                    DB_IPORT_SCLR,  DB_IPORT_SLOAD, DB_IPORT_SDATA};
    for (DB_INPUT_PORT_TYPE t : k_controls) {
        const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(t, 0);
        if (term && term->get_source(CDB_TRAVERSE::FLATTEN)) return false;
    }
    return true;
}

// Plain registers: the registers a pipeline-register site can hold.
#include "cut_tepi_util.h"
#include "cdb_atom_netlist_sys.h"
#include "cga_interface.h"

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

bool CUT_TEPI_UTIL::is_ff_bypassed(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_ff()) return false;
    bool bypass = false;
    return cga_current_interface()->get_bool_data(atom, CGA_BOOL_BYPASS, &bypass) && bypass;
}

bool CUT_LCELL_UTIL::atom_is_wire_lut_used_for_routing(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_lcell_comb()) return false;
    int used = -1;
    for (const CDB_ATOM_ITERM* t : atom->citerms()) {
        if (!t->is_connected()) continue;
        const DB_INPUT_PORT_TYPE type = t->get_port_type();
        if (type < DB_IPORT_DATAA || type > DB_IPORT_DATAF || used >= 0) return false;
        used = type - DB_IPORT_DATAA;
    }
    if (used < 0) return false;
    // The output equals the one input for every input vector.
    const CDB_LUTMASK mask = static_cast<const CDB_ATOM_LCELL_COMB*>(atom)->get_lutmask();
    for (unsigned i = 0; i < 64; ++i)
        if (mask.eval(i) != (((i >> used) & 1u) != 0)) return false;
    return true;
}

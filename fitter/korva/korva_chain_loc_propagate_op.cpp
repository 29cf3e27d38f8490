// Carry-chain location propagation. The host walks the chains and copies
// the constraints; this file says what a chain is: it starts at a cell
// whose carry input nothing drives and that drives something through a
// chain output, and goes on through the first fanout of carry-out (type 0),
// else of the data output (type 252).
#include "cdb_atom_netlist_sys.h"
#include "fitter_profile_bins.h"
#include "h/korva_chain_loc_propagate_op.h"
#include "h/korva_util.h"
#include "mem_manager.h"

namespace {
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

bool drives_something(const CDB_ATOM_OTERM* o) { return o != nullptr && o->has_fanout(CDB_TRAVERSE::FLATTEN); }

bool driven_by_output(const CDB_ATOM_ITERM* i) { return i->get_source(CDB_TRAVERSE::FLATTEN) != nullptr; }
} // namespace

bool KORVA_CHAIN_LOC_PROPAGATE_OP::propagate_constraints(FITCC_ENV* env)
{
    FITTER_PROFILE_BIN(bin, "Propagate Chain Assignments");
    KORVA_CHAIN_LOC_PROPAGATE_OP op(env);
    return op.work();
}

bool KORVA_CHAIN_LOC_PROPAGATE_OP::carry_chain_is_head(CDB_ATOM_NODE* atom)
{
    if (!atom->is_lcell_comb()) return false;
    if (!drives_something(atom->get_output_term_by_type(DB_OPORT_COUT, 0)) &&
        !drives_something(atom->get_output_term_by_type(DB_OPORT_DATAOUT, 0)))
        return false;
    const CDB_ATOM_ITERM* cin = atom->get_input_term_by_type(DB_IPORT_CIN, 0);
    if (cin && cin->is_connected() && driven_by_output(cin)) return false;
    const CDB_ATOM_ITERM* chainin = atom->get_input_term_by_type(DB_IPORT_CHAININ, 0);
    if (!chainin || !chainin->is_connected()) return true;
    // Connected but driven by no output: tied to a constant.
    return !driven_by_output(chainin);
}

CDB_ATOM_NODE* KORVA_CHAIN_LOC_PROPAGATE_OP::carry_chain_get_next_atom(CDB_ATOM_NODE* atom)
{
    INTERNAL_CHECK(atom != nullptr, "atom != 0", "KORVA");
    const CDB_ATOM_OTERM* cout = atom->get_output_term_by_type(DB_OPORT_COUT, 0);
    const CDB_ATOM_OTERM* dataout = atom->get_output_term_by_type(DB_OPORT_DATAOUT, 0);
    if (drives_something(cout)) {
        if (const CDB_ATOM_ITERM* first = cout->get_first_fanout(CDB_TRAVERSE::FLATTEN)) return first->get_my_node();
    }
    if (drives_something(dataout)) {
        const CDB_ATOM_ITERM* first = dataout->get_first_fanout(CDB_TRAVERSE::FLATTEN);
        return first ? first->get_my_node() : nullptr;
    }
    return nullptr;
}

// Plain registers (the registers a pipeline-register site can hold) and
// the combinational-cell queries and edits: wire LUTs, sum masks, carry
// chains.
#include <set>
#include "cut_tepi_util.h"
#include "cdb_atom_mutator.h"
#include "cdb_atom_netlist_sys.h"
#include "cga_interface.h"
#include "gen/host_journal.h"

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

bool CUT_LCELL_UTIL::set_sum_lutmask(CDB_ATOM_NODE* atom, CDB_LUTMASK mask, bool arithmetic)
{
    HOST::journal("CUT_LCELL_UTIL::set_sum_lutmask", atom ? atom->get_id() : 0u, mask.bits, arithmetic);
    if (atom == nullptr || !atom->is_lcell_comb() || !atom->is_modifiable()) return false;
    if (!HOST::verdict("CUT_LCELL_UTIL::set_sum_lutmask", true)) return false;
    auto* cell = static_cast<CDB_ATOM_LCELL_COMB*>(atom);
    uint64_t bits = mask.bits;
    // In arithmetic use the sum is the propagate half xor the carry in;
    // the generate half feeds the carry out and is not the sum's.
    if (arithmetic) bits = (cell->get_lutmask().bits & 0xFFFFFFFF00000000ull) | (mask.bits & 0xFFFFFFFFull);
    CDB_ATOM_MUTATOR::set_lutmask(cell, CDB_LUTMASK(bits));
    return true;
}

namespace {

bool is_chain_link(const CDB_ATOM_NODE* atom) { return atom->is_lcell_comb() || atom->is_logic_module(); }

// The link before this one: the chain atom whose carry out feeds its carry in.
CDB_ATOM_NODE* previous_link(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_ITERM* cin = atom->get_input_term_by_type(DB_IPORT_CIN, 0);
    const CDB_ATOM_OTERM* source = cin ? cin->get_source(CDB_TRAVERSE::LOCAL) : nullptr;
    if (source == nullptr || source->get_port_type() != DB_OPORT_COUT || !is_chain_link(source->get_my_node()))
        return nullptr;
    return source->get_my_node();
}

// The link after this one: the first load of its carry out at a carry in.
CDB_ATOM_NODE* next_link(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_OTERM* cout = atom->get_output_term_by_type(DB_OPORT_COUT, 0);
    if (cout == nullptr) return nullptr;
    for (CDB_ATOM_ITERM* load = cout->get_first_fanout(); load != nullptr; load = load->get_next_fanout())
        if (load->get_port_type() == DB_IPORT_CIN && is_chain_link(load->get_my_node())) return load->get_my_node();
    return nullptr;
}

} // namespace

bool CUT_LCELL_UTIL::is_atom_part_of_chain(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !is_chain_link(atom)) return false;
    return previous_link(atom) != nullptr || next_link(atom) != nullptr;
}

std::vector<CDB_ATOM_NODE*> CUT_LCELL_UTIL::get_atoms_in_chain(const CDB_ATOM_NODE* atom)
{
    std::vector<CDB_ATOM_NODE*> chain;
    if (atom == nullptr) return chain;
    // A carry loop has no start: the walk back stops where it came round.
    std::set<const CDB_ATOM_NODE*> seen{atom};
    CDB_ATOM_NODE* start = const_cast<CDB_ATOM_NODE*>(atom);
    for (CDB_ATOM_NODE* p = previous_link(start); p != nullptr && seen.insert(p).second; p = previous_link(p)) start = p;
    seen.clear();
    for (CDB_ATOM_NODE* l = start; l != nullptr && seen.insert(l).second; l = next_link(l)) chain.push_back(l);
    return chain;
}

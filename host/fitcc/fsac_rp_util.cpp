// The register-packing utility's port widths.
#include "fsac_rp_util.h"
#include "cut_mac_unified_util.h"
#include <vector>
#include "cdb_atom_mutator.h"
#include "cut_tepi_util.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"

// Answers port-width queries for atoms, and removes wire LUTs that sit between a register and an
// I/O buffer, MAC or RAM. The sweep picks its LUTs with at_packable_boundary, then joins each
// LUT's source straight to its sinks and deletes the LUT. The width query stands apart: a null
// atom gives 0, and a MAC is looked up through the MAC utility when one is passed.
int FSAC_RP_UTIL::get_ydsp_input_port_width(const CUT_MAC_UNIFIED_UTIL* mac_util, const CDB_ATOM_NODE* atom,
                                            DB_INPUT_PORT_TYPE port)
{
    if (!atom) return 0;
    if (mac_util && atom->is_mac()) return mac_util->get_input_port_width(atom, port);
    return atom->get_input_port_width(port);
}

namespace {

bool is_block(const CDB_ATOM_NODE* a) { return a->is_io_ibuf() || a->is_io_obuf() || a->is_mac() || a->is_ram(); }

// A wire LUT with a register on one side and a block on the other.
bool at_packable_boundary(CDB_ATOM_NODE* lut)
{
    if (!CUT_LCELL_UTIL::atom_is_wire_lut_used_for_routing(lut) || !lut->is_modifiable()) return false;
    const CDB_ATOM_OTERM* src = nullptr;
    for (CDB_ATOM_ITERM* t : lut->iterms())
        if (t->has_source()) src = t->get_source(CDB_TRAVERSE::FLATTEN);
    if (!src) return false;
    const CDB_ATOM_NODE* from = src->get_my_node();
    // Source and sinks must share the LUT's parent netlist, so bypassing the LUT never creates a
    // connection across netlists.
    if (from->get_parent_netlist() != lut->get_parent_netlist()) return false;
    bool any_sink = false, reg_sink = false, block_sink = false;
    for (CDB_ATOM_OTERM* o : lut->oterms())
        for (CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN)) {
            const CDB_ATOM_NODE* to = i->get_my_node();
            if (to->get_parent_netlist() != lut->get_parent_netlist() || i->is_inverted()) return false;
            any_sink = true;
            // Among register inputs only D counts; a LUT whose sinks are other register ports is
            // left in place.
            reg_sink |= to->is_ff() && i->get_port_type() == DB_IPORT_D;
            block_sink |= is_block(to);
        }
    if (!any_sink) return false;
    // One matching sink is enough. RAM to LUT to register D passes, as does register to LUT to
    // MAC, but register to LUT to register does not.
    return (is_block(from) && reg_sink) || (from->is_ff() && block_sink);
}

} // namespace

int FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries(FITCC_ENV* env)
{
    CDB_ATOM_NETLIST* netlist = env ? env->get_atom_netlist() : nullptr;
    int removed = 0;
    if (netlist) {
        // Candidates are collected before any edit, so the netlist is not changed while it is
        // being walked.
        std::vector<CDB_ATOM_NODE*> luts;
        for (CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN))
            if (a->is_lcell_comb() && at_packable_boundary(a)) luts.push_back(a);
        for (CDB_ATOM_NODE* lut : luts) {
            CDB_ATOM_OTERM* src = nullptr;
            for (CDB_ATOM_ITERM* t : lut->iterms())
                if (t->has_source()) src = t->get_source(CDB_TRAVERSE::FLATTEN);
            // The sinks are gathered first so that rewiring them does not disturb the fanout walk.
            std::vector<CDB_ATOM_ITERM*> sinks;
            for (CDB_ATOM_OTERM* o : lut->oterms())
                for (CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN)) sinks.push_back(i);
            for (CDB_ATOM_ITERM* i : sinks) {
                CDB_ATOM_MUTATOR::disconnect(i);
                CDB_ATOM_MUTATOR::connect(src, i);
            }
            CDB_ATOM_MUTATOR::remove_atom(lut);
            ++removed;
        }
    }
    // Journaled on every call; a null env or netlist records and returns 0.
    HOST::journal("FSAC_RP_UTIL::sweep_inverters_and_wire_luts_at_packable_boundaries", removed);
    return removed;
}

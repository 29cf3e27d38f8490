#pragma once
// The first filling of a preserved partition's keep set from its boundary,
// and the walks it is made of. A cone walk starts at an atom, keeps it and
// follows fan-in (every input) or fan-out (routed connections only) until
// the first timing boundaries, which are kept but not passed. The flat
// walks cross hierarchy boundaries and keep every atom in the keep set of
// its own netlist.
//
// Every walk keeps an explicit stack: a cone or a carry chain can be as
// long as the design, far deeper than a thread's stack would allow for
// recursion. The stack visits and keeps atoms in the order of a depth-first
// recursion and gives the same walk counts.
//
// Start here: determine_keep_set (the seeding strategies), then
// korva_get_all_nodes_to_boundary_registers and the cone walks.
#include <map>
#include <string>
#include "cdb_atom_netlist_sys.h"
#include "h/korva_bbic.h"
#include "yhd_design_sys.h"

// The keep set of every partition netlist of the design, for the flat walks.
using KORVA_BBIC_KEEP_SET_MAP = std::map<CDB_ATOM_NETLIST*, KORVA_BBIC_KEEP_SET*>;

// Seeds a partition's keep set: with the first-node strategy
// ("bbic_keep_to_boundary_node"), the register strategy
// ("bbic_keep_to_boundary_reg", the default) or the ports only; the
// settings are read at every call.
void determine_keep_set(YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// Keeps every port of the netlist.
void add_ports_to_set(YHD_PARTITION* partition, CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// The debug line of how many real atoms (below the netlist too) are kept.
void dump_bbic_stats(CDB_ATOM_NETLIST* netlist, const KORVA_BBIC_KEEP_SET& keep, std::string label);

// The register strategy: the logic between the ports (and black boxes)
// and the first timing boundaries, with the report of the walks.
void korva_get_all_nodes_to_boundary_registers(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// The first-node strategy: every input port with its routed loads (also
// below black boxes), every output port with its driver.
void korva_get_all_nodes_to_boundary_nodes(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);

// Cone walks; each answers its walk count: 1 for the atom it starts at
// plus the counts of the walks continued from atoms it kept itself.
int undelete_fanins_up_to_registers(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET& keep);
int undelete_fanouts_up_to_registers(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET& keep);
// The same across hierarchy boundaries. A netlist missing from the map is
// a broken invariant of the caller: std::out_of_range.
int undelete_fanins_up_to_registers_flat(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET_MAP& keep_sets);
int undelete_fanouts_up_to_registers_flat(CDB_ATOM_NODE* atom, KORVA_BBIC_KEEP_SET_MAP& keep_sets);

// Carry-chain searches: keep the chain upstream (carry inputs) or
// downstream (carry outputs with one load) of the atom, up to its end or
// the first kept atom; true when they kept at least one atom. The netlist
// is not used.
bool search_logic_module_cin(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep, CDB_ATOM_NODE* atom);
bool search_logic_module_cout(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep, CDB_ATOM_NODE* atom);

// A register that is not bypassed, a RAM or a DSP block.
bool is_a_timing_boundary(const CDB_ATOM_NODE* atom);
// When no load of the output (ports and black boxes aside) is kept, keeps
// the load with the highest atom id; true when it kept one.
bool must_keep_at_least_one_fanout(CDB_ATOM_OTERM* oterm, KORVA_BBIC_KEEP_SET& keep);

namespace KORVA_BBIC_DETAIL {
// A port that brings a signal into its netlist: an input pin, or the
// boundary atom of a box input inside the box's netlist.
bool is_input_port(const CDB_ATOM_NODE* atom);
// A port that takes a signal out: an output pin, or the boundary atom of a
// box output.
bool is_output_port(const CDB_ATOM_NODE* atom);
} // namespace KORVA_BBIC_DETAIL

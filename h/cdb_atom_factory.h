#pragma once
// Makes atoms of the host's kinds. A new atom belongs to no netlist until
// CDB_ATOM_NETLIST::add_node (or the mutator) takes it, and has empty
// slots until terms are created.
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "host_api.h"

class HOST_API CDB_ATOM_FACTORY {
public:
    // An atom of a basic type (input pads for CDB_BASIC_IO_PAD, input
    // buffers for CDB_BASIC_IO_IBUF), or null for a type the host does not
    // make. With `all_terms` every slot gets its term.
    static CDB_ATOM_NODE* create_node(CDB_ATOM_BASIC_TYPE basic, bool all_terms);
    // An atom by kind name ("lcell_comb", "ff", "mac", "ram", "lutram",
    // "io_pad_in", "io_pad_out", "io_pad_bidir", "io_ibuf", "io_obuf",
    // "pll", "iopll", "clkbuf", "clk_gate", "sector_clk_gate", "clk_pulse",
    // "blackbox"), or null for an unknown name.
    static CDB_ATOM_NODE* create_node(const std::string& kind, bool all_terms);
    // The kind name of an atom (the inverse of the above; "hier_port" for
    // the boundary atoms inside child netlists).
    static const char* get_kind_name(const CDB_ATOM_NODE* atom);
    static std::vector<std::string> get_kind_names();
    // A copy of an atom's kind, data (parameters, metadata, mask, mode, bits,
    // placement, contents) and term slots, unconnected and in no netlist;
    // black boxes are not copied this way (null).
    static CDB_ATOM_NODE* copy_node(const CDB_ATOM_NODE* atom);
};

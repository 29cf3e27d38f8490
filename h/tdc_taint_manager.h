#pragma once
// Which atoms changed since the timing netlist last matched the atom
// netlist. Edits mark atoms tainted; a timing update that rebuilds what
// they touch clears the set and says the timing netlist reflects the atom
// netlist exactly again.
#include <cstdint>
#include <set>
#include "host_api.h"

class HOST_API TDC_ATOM_NETLIST_TAINT_MANAGER {
public:
    // Tainted atom ids, in increasing order.
    const std::set<uint32_t>& get_set_of_tainted_atom_ids() const { return m_tainted; }
    size_t get_num_tainted_atom_ids() const { return m_tainted.size(); }
    bool is_tainted(uint32_t atom_id) const { return m_tainted.count(atom_id) != 0; }
    // An atom changed: the timing netlist no longer reflects it exactly.
    void indicate_that_atom_netlist_is_modified(uint32_t atom_id);
    // Something changed that no single atom names.
    void indicate_that_atom_netlist_is_modified();
    void clear_tainted_atom_ids();
    void indicate_tdc_reflects_atom_netlist_exactly();
    bool tdc_reflects_atom_netlist_exactly() const { return m_exact; }

private:
    std::set<uint32_t> m_tainted;
    bool m_exact = true;
};

// The process's taint manager.
HOST_API TDC_ATOM_NETLIST_TAINT_MANAGER* tdc_get_atom_netlist_taint_manager();

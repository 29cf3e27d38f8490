// The taint manager of the timing netlist.
#include "gen/host_journal.h"
#include "tdc_taint_manager.h"

void TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified(uint32_t atom_id)
{
    HOST::journal("TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified", atom_id);
    m_tainted.insert(atom_id);
    m_exact = false;
}

void TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified()
{
    HOST::journal("TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_that_atom_netlist_is_modified");
    m_exact = false;
}

void TDC_ATOM_NETLIST_TAINT_MANAGER::clear_tainted_atom_ids()
{
    HOST::journal("TDC_ATOM_NETLIST_TAINT_MANAGER::clear_tainted_atom_ids");
    m_tainted.clear();
}

void TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_tdc_reflects_atom_netlist_exactly()
{
    HOST::journal("TDC_ATOM_NETLIST_TAINT_MANAGER::indicate_tdc_reflects_atom_netlist_exactly");
    m_exact = true;
}

TDC_ATOM_NETLIST_TAINT_MANAGER* tdc_get_atom_netlist_taint_manager()
{
    HOST::journal("tdc_get_atom_netlist_taint_manager");
    static TDC_ATOM_NETLIST_TAINT_MANAGER s_manager;
    return &s_manager;
}

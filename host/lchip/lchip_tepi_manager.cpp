// The clock manager of the pipeline-register sites (see h/lchip_tepi_manager.h).
#include "lchip_tepi_manager.h"
#include "cdb_atom_netlist_sys.h"
#include "cdb_atom_types.h"
#include "cdb_chip_db_entry.h"
#include "cut_tepi_util.h"
#include "gen/host_journal.h"
#include "lchip_rowclocks.h"

LCHIP_TEPI_MANAGER::LCHIP_TEPI_MANAGER(CDB_CHIP_DB_ENTRY* entry) : m_entry(entry) {}

bool LCHIP_TEPI_MANAGER::commit_clock_routing()
{
    const CDB_ATOM_NETLIST* netlist = m_entry ? m_entry->get_atom_netlist() : nullptr;
    int registers = 0, unclocked = 0;
    if (netlist)
        for (const CDB_ATOM_NODE* a : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            if (a->get_mode() != DEV_PHYS_IMPL_TEPI || !a->is_ff()) continue;
            ++registers;
            const CDB_ATOM_ITERM* clk = a->get_input_term_by_type(DB_IPORT_CLK);
            if (!clk || !clk->get_source(CDB_TRAVERSE::FLATTEN)) ++unclocked;
        }
    HOST::journal("LCHIP_TEPI_MANAGER::commit_clock_routing", registers, unclocked);
    return HOST::verdict("LCHIP_TEPI_MANAGER::commit_clock_routing", netlist != nullptr && unclocked == 0);
}

void lchip_route_rowclocks(CDB_CHIP_DB_ENTRY* entry, bool flag)
{
    HOST::journal("lchip_route_rowclocks", entry ? "entry" : "null", flag);
}

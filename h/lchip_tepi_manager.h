#pragma once
// The clock manager of the pipeline-register (tepi) sites: after the
// retimer moved registers into the routing, it commits the clocks that
// those registers need.
//
// The stand-in's clock network ends at the spine taps, so committing
// checks that every pipeline register (kind 401) of the entry's netlist
// has its clock input driven and records how many there are:
// "LCHIP_TEPI_MANAGER::commit_clock_routing(registers, unclocked)"; the
// verdict is false when one is unclocked, or by fault injection.
#include "host_api.h"

class CDB_CHIP_DB_ENTRY;

class HOST_API LCHIP_TEPI_MANAGER {
public:
    explicit LCHIP_TEPI_MANAGER(CDB_CHIP_DB_ENTRY* entry);
    bool commit_clock_routing();

private:
    CDB_CHIP_DB_ENTRY* m_entry;
};

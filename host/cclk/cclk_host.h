#pragma once
// The clock resources of block register sites (cclk.h): which group of
// sites a block or site belongs to, its limit, and a record of the clock
// signals each group carries. Shared by CCLK and LCHIP_MANAGER, each with
// its own record.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "cdb_atom_netlist_sys.h"

namespace HOST {

struct CCLK_GROUP {
    std::string name;   // "IO bank on the left edge of clock region SECTOR_X0_Y0", ...
    int limit = 0;      // distinct clock signals; 0 is no limit
};

// The group of a placement GID's block (false for a GID of no IO, DSP or
// RAM block).
bool cclk_group_of_site(uint32_t site_gid, CCLK_GROUP& group);
// The group of a block atom: from where it sits or its location
// constraint, else the block on its own.
CCLK_GROUP cclk_group_of_atom(const CDB_ATOM_NODE* block);
// The clock signal of a register (the driver of its clock input), or null.
const CDB_ATOM_OTERM* cclk_clock_of(const CDB_ATOM_NODE* reg);
// The block atom a register already packed into a block sits with.
const CDB_ATOM_NODE* cclk_partner_of(const CDB_ATOM_NODE* reg);

class CCLK_USAGE {
public:
    void clear() { m_used.clear(); }
    // Records the clocks of the registers that already sit in blocks.
    void seed(const CDB_ATOM_NETLIST* netlist);
    // Whether the register's clock fits the group; a refusal appends its
    // reasons to `messages` (when given).
    bool can_use(const CDB_ATOM_NODE* reg, const CCLK_GROUP& group, std::vector<std::string>* messages) const;
    void use(const CDB_ATOM_NODE* reg, const CCLK_GROUP& group);

private:
    std::map<std::string, std::vector<const CDB_ATOM_OTERM*>> m_used;
};

// The record CCLK keeps for packing runs.
CCLK_USAGE& cclk_usage();
// A packing run starts: the record is seeded afresh from the netlist.
void cclk_start_packing_run(const CDB_ATOM_NETLIST* netlist);

// Why the clock rule refused a register for a block, kept by the chip
// manager and CCLK for the host packer's report (the listener's
// explanation carries none for DSP and RAM blocks). A packing run starts
// with none; taking a pair's reasons forgets them.
void cclk_note_refusal(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block, const std::vector<std::string>& reasons);
std::vector<std::string> cclk_take_refusal(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block);

} // namespace HOST

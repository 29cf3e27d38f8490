#pragma once
// The clock legality data of the placer and router: the clock regions and
// sectors of the current device, which the engine reads to keep clock
// nets on legal clock resources, and the clock signals that the register
// sites of IO, RAM and DSP blocks use.
//
// Clock resources of block register sites: each IO bank (the IO tiles of
// one die edge within one clock sector) and each DSP or RAM column segment
// (the blocks of one column within one clock sector) carries at most a
// fixed number of distinct clock signals, the element datum
// DEV_ELEMENT_INT_CLOCK_SIGNALS of the pad, DSP or RAM block. A block whose
// location is not known yet (unplaced, no location assignment) is a group
// of its own with the same limit. A register's clock signal is the driver
// of its clock input; a register without one uses none.
//
// The use recorded by use_clocks starts afresh with each register-packing
// run, seeded with the registers that already sit in blocks.
//
// Journaled as "CCLK::<op>"; init_pr and can_use_clocks can be failed by name.
#include <cstdint>
#include <string>
#include <vector>
#include "host_api.h"

class CDB_ATOM_NODE;

class HOST_API CCLK {
public:
    // Readies the clock legality data of the current device; false when
    // there is no device or it has no clock regions.
    static bool init_pr();

    // Whether the register's clock may reach the register sites of the
    // block atom's group (false, with no record, when a new clock would
    // exceed the group's limit).
    static bool can_use_clocks(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block);
    // The same for one register site (a placement GID) of the IO atom's
    // block; a refusal appends its reasons to `messages` (when given).
    static bool can_use_clocks(const CDB_ATOM_NODE* reg, uint32_t site_gid, const CDB_ATOM_NODE* io_atom,
                               std::vector<std::string>* messages);
    // Records the register's clock as used in the group.
    static void use_clocks(const CDB_ATOM_NODE* reg, const CDB_ATOM_NODE* block);
    static void use_clocks(const CDB_ATOM_NODE* reg, uint32_t site_gid);
};

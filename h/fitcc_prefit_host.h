#pragma once
// Host steps the flow takes around the pre-fit U2B2 run: the fast
// recompile's reuse of the previous block-level model and the start of the
// logic-element threads.
//
// The stand-in keeps no block-level model and runs no engine threads, so
// these are recorded no-ops: each journals one line under its own name.
// (FITCC_ENV::run_u2b2_prefit, the pre-fit run itself, is in fitcc_env.h.)
#include "host_api.h"

class CDB_CHIP_DB_ENTRY;

class HOST_API U2B2_CONFIG_CREATOR_MODULE {
public:
    // Gives the atoms of the entry's netlist the locations of the previous
    // compile's block-level model.
    static void set_atom_locations(CDB_CHIP_DB_ENTRY* entry);
    // Finds the carry chains of the entry's netlist (combinational cells
    // joined carry out to carry in, heads first) and hands them to the
    // atom-to-cluster interface (created when missing): one cluster per
    // segment of a chain that fills one LAB's LUT sites, each link at the
    // LUT site of its place in the segment. A chain that loops back on
    // itself ends where it meets itself. Replaces the clusters of any
    // earlier run; a null entry or an entry without a netlist gives none.
    static void process_carry_chains(CDB_CHIP_DB_ENTRY* entry);
};

// Starts the logic-element engine's worker threads.
HOST_API void lale_initialize_threads();
// Pulls the LAB engine in before the first block-level run.
HOST_API void lab_dummy();

#pragma once
// Register duplication before early retiming: a core register whose output
// reaches sinks of different classes (behind a partition boundary,
// asynchronous clears, registers on another clock) hands each class but
// one to a copy of itself, so the retimer can move the copies apart.
//
// Start here: KORVA_DUP_REG_FOR_RETIMING::dup_regs_for_retiming runs the
// pass; the three kinds and the copy operation follow it in the source.
// What a sink reaches through combinational logic is its record
// (KORVA_DRR_ATOM_INFO), computed once per run and kept in the run's cache.
#include <cstdint>
#include <string>
#include <vector>
#include "ytl_hash_lite_sys.h"
#include "ytl_ops_sys.h"

class AMM_ATOM_MOD_UTILITY;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FITCC_ENV;

// What an atom reaches through combinational logic: the clock of the
// registers it reaches and whether it feeds clears, other inputs and
// hierarchy boundaries.
struct KORVA_DRR_ATOM_INFO {
    KORVA_DRR_ATOM_INFO()
        : m_visited(0), m_complete(0), m_invert(0), m_multiple_clocks(0), m_feeds_aclr(0), m_feeds_non_aclr(0),
          m_crosses_partition(0), m_local_transfer(0)
    {
    }

    // Fills the record of a terminal atom from its clock inputs.
    void check_clocks(const CDB_ATOM_NODE* atom);
    // "clock_oterm=... invert=Y vis=Y compl=Y multi=N aclr=N/Y part=N/Y".
    std::string text() const;

    const CDB_ATOM_OTERM* m_clock_oterm = nullptr; // drives the clock of the registers reached; null: none found
    uint8_t m_visited : 1;           // computation started
    uint8_t m_complete : 1;          // computation finished
    uint8_t m_invert : 1;            // the clock input that gave m_clock_oterm is inverted
    uint8_t m_multiple_clocks : 1;   // registers reached differ in clock driver or inversion
    uint8_t m_feeds_aclr : 1;        // some non-combinational input reached is an asynchronous clear
    uint8_t m_feeds_non_aclr : 1;    // some non-combinational input reached is something else
    uint8_t m_crosses_partition : 1; // some connection on the way crosses a hierarchy boundary
    uint8_t m_local_transfer : 1;    // some connection on the way stays in one netlist
};

// The records of one run, by atom id. Records never move while it grows.
using KORVA_DRR_INFO_CACHE = YTL_HASH_LITE<unsigned int, KORVA_DRR_ATOM_INFO, YTL_OPS<unsigned int, void>>;

// The atom's record, computed on the first request of the run (a
// combinational atom met again on a loop answers what is known so far).
// `verbose` writes the computation's debug lines.
KORVA_DRR_ATOM_INFO& korva_drr_get_info_for_atom(const CDB_ATOM_NODE* atom, KORVA_DRR_INFO_CACHE& cache, bool verbose);

class KORVA_DUP_REG_FOR_RETIMING {
public:
    using ATOM_VEC = std::vector<CDB_ATOM_NODE*>;
    using ITERM_VEC = std::vector<CDB_ATOM_ITERM*>;

    explicit KORVA_DUP_REG_FOR_RETIMING(FITCC_ENV* env) : m_env(env) {}

    // One run over the environment's atom netlist.
    void dup_regs_for_retiming();

    // The three kinds, in the order the pass runs them, each on the atom
    // the one before kept. `kept` is set to the atom that holds the sinks
    // the next kind must examine (the register, or null when none are left
    // on it). Each answers the copies it made.
    ATOM_VEC drr_duplicate_for_cross_partition_transfers(CDB_ATOM_NODE* reg, CDB_ATOM_NODE*& kept,
                                                         unsigned& reg_count, unsigned reg_limit, unsigned& total,
                                                         unsigned total_limit, KORVA_DRR_INFO_CACHE& cache,
                                                         AMM_ATOM_MOD_UTILITY* amu, bool verbose, bool extra_verbose);
    ATOM_VEC drr_duplicate_for_aclears(CDB_ATOM_NODE* reg, CDB_ATOM_NODE*& kept, unsigned& reg_count,
                                       unsigned reg_limit, unsigned& total, unsigned total_limit,
                                       KORVA_DRR_INFO_CACHE& cache, AMM_ATOM_MOD_UTILITY* amu, bool verbose,
                                       bool extra_verbose);
    ATOM_VEC drr_duplicate_for_diff_clocks(CDB_ATOM_NODE* reg, CDB_ATOM_NODE*& kept, unsigned& reg_count,
                                           unsigned reg_limit, unsigned& total, unsigned total_limit,
                                           KORVA_DRR_INFO_CACHE& cache, AMM_ATOM_MOD_UTILITY* amu, bool verbose,
                                           bool extra_verbose);
    // One copy of `reg` per collection, each driving the inputs of its
    // collection; answers the copies in collection order.
    ATOM_VEC drr_duplicate_for_iterms(CDB_ATOM_NODE* reg, const std::vector<ITERM_VEC>& iterm_collections,
                                      AMM_ATOM_MOD_UTILITY* amu, bool verbose);

private:
    FITCC_ENV* m_env;
};

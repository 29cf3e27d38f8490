#pragma once
// The expansions of a preserved partition's keep set around registers,
// memories and logic modules: atoms that a kept atom cannot be placed or
// routed without. A kept register needs the drivers of its clock and
// control inputs (and, at a pipeline site or with time-borrowing
// settings, its data driver or one load); memories and bypassed registers
// share their site with neighbours; a logic module's atoms, the drivers of
// its registers and its carry chain stay together.
//
// Each works on one partition's active netlist and only adds to its keep
// set. The keep-set expansion driver (korva_bbic_expand_nodes.h) calls
// them as its rules.
#include <cstdint>
#include <functional>
#include <tuple>
#include "cdb_atom_netlist_sys.h"
#include "h/korva_bbic.h"

// ---- registers and memories -------------------------------------------------------------------

// The drivers of every kept register's secondary signals (clock, type 33)
// and of pipeline-site inputs, and one load of pipeline-site, bypassed and
// time-borrowing registers ("yhd_bbic_expand_ffs").
void expand_ffs(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// The LUTs and registers in the logic module of every kept bypassed
// register ("yhd_bbic_expand_bypassed_ffs").
void expand_bypassed_ffs(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// Every LUTRAM in the logic module of a kept LUTRAM
// ("yhd_bbic_expand_lutram_slices").
void expand_lutram_slices(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// Every RAM at the x and y of a kept RAM ("yhd_bbic_expand_ram_slices").
void expand_ram_slices(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// A register whose output reaches an output buffer, also across boxes.
bool is_ff_driving_io_obuff(const CDB_ATOM_NODE* atom);

namespace KORVA_BBIC_DETAIL {
// A register with time-borrowing or pulse-width settings at or above
// their thresholds.
bool has_clock_skew_settings(const CDB_ATOM_NODE* atom);
} // namespace KORVA_BBIC_DETAIL

// ---- logic modules ----------------------------------------------------------------------------

// The logic module an atom is placed in: found flag, x, y and the module's
// index in its block. Tuples order found flag first, then x, y, index.
enum BBIC_ALM_LOC_ENUM { BBIC_ALM_LOC_FOUND = 0, BBIC_ALM_LOC_X = 1, BBIC_ALM_LOC_Y = 2, BBIC_ALM_LOC_INDEX = 3 };
using KORVA_BBIC_ALM_LOC = std::tuple<bool, uint32_t, uint32_t, uint32_t>;
using KORVA_BBIC_ALM_LOC_FN = std::function<KORVA_BBIC_ALM_LOC(const CDB_ATOM_NODE*)>;

// Alternates the chain and the register expansion until neither adds.
void korva_bbic_expand_logic_modules(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep,
                                     const KORVA_BBIC_ALM_LOC_FN& alm_location);
// Every kept logic module pulls its carry-chain neighbours; true when the
// keep set grew.
bool korva_bbic_expand_logic_modules_by_chains(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep);
// Every kept atom pulls the atoms of its logic module and the drivers of
// that module's registers; true when the keep set grew.
bool korva_bbic_expand_logic_modules_by_ffs(CDB_ATOM_NETLIST* netlist, KORVA_BBIC_KEEP_SET& keep,
                                            const KORVA_BBIC_ALM_LOC_FN& alm_location);

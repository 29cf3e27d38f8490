#pragma once
// The clusterers of automatic placement: whether a candidate atom may join
// a cluster, and at which sub-location. Each returns the whole new cluster
// (the given atoms plus the candidate) or nothing to refuse; a refusal is
// no error. The LAB rule is the host's (LBLK_LAB), the RAM packing rule
// too (CUT_RAM_CHECKER_ATOM_PACKAGER).
#include <optional>
#include "h/drux_cluster.h"

struct LBLK_OPTS;

namespace DRUX {
namespace CLUSTER_FUNCS {

// One atom per cluster, at sub-location SUB.
template <int SUB>
std::optional<CLUSTER> singular_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate)
{
    if (!cluster.empty()) return std::nullopt;
    CLUSTER next;
    next[SUB] = candidate;
    return next;
}

// LUTRAMs whose non-data inputs match, at 6g of the first free group of
// six sub-locations, then at 6g or 6g + 3; at most twenty.
std::optional<CLUSTER> lutram_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate);
// RAM slices in joining order, as many as the candidate's address width
// allows (9: 40, 10: 20, 11: 10), without byte enables, non-data inputs
// matching; sets the candidate's data-width modes when it joins.
std::optional<CLUSTER> mlab_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate);
// A carry-chain cell at the sub-location its chain gives it, when the LAB
// stays legal there.
std::optional<CLUSTER> carry_chain_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate);
// Any atom the LAB rule accepts, every atom at the sub-location the rule
// gives it; refused when the rule leaves any atom without one.
std::optional<CLUSTER> lab_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate);

// The options both LAB-rule clusterers ask with.
LBLK_OPTS lab_options();
// RAM-slice capacity (and data-width mode) of an address width; 0 for a
// width the table lacks.
unsigned mlab_capacity(int address_width);

} // namespace CLUSTER_FUNCS
} // namespace DRUX

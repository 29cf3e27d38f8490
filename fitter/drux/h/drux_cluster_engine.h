#pragma once
// The clustering engine of automatic placement: it groups the atoms a
// filter selects into clusters, one block each, growing one cluster at a
// time. A clusterer decides whether and where a candidate joins; a
// heuristic scores the remaining atoms so the best are tried first.
//
// Each growth step scores every remaining atom afresh, tries them from the
// highest score down (equal scores: the atom sharing more signals of few
// loads with the cluster first, then ascending atom id) and adopts the
// first cluster the clusterer returns. A cluster closes at the size limit,
// when nothing is scored or when nothing joins. An empty cluster that no
// atom can start stops the call (DRUX::STOP "DRUX::cluster_nodes cannot
// converge!") and no cluster of the call is returned.
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "dygr_die_info.h"
#include "fitcc_env.h"
#include "h/drux_cluster.h"

namespace DRUX {

// Scores of candidate atoms; an atom the map lacks is not tried.
using SCORE_MAP = std::unordered_map<CDB_ATOM_NODE*, double, ATOMID_HASH>;
// The atoms still to be clustered.
using ATOM_SET = std::unordered_set<CDB_ATOM_NODE*>;
// True to cluster the atom in this pass.
using CLUSTER_FILTER = std::function<bool(const CDB_ATOM_NODE*)>;
// The whole new cluster with the candidate in it, or nothing to refuse.
// Returns only the given atoms plus the candidate.
using CLUSTERER = std::function<std::optional<CLUSTER>(const CLUSTER&, CDB_ATOM_NODE*)>;
// Scores atoms of the remaining set for the cluster as it is now.
using CLUSTER_HEURISTIC = std::function<SCORE_MAP(const CLUSTER&, const ATOM_SET&)>;

inline constexpr const char* CLUSTER_NO_CONVERGENCE = "DRUX::cluster_nodes cannot converge!";

// Clusters the netlist's atoms (flattening walk) that pass the filter.
std::vector<CLUSTER> filter_netlist_and_cluster_nodes(CDB_ATOM_NETLIST* netlist, CLUSTER_FILTER filter,
                                                      CLUSTERER clusterer, CLUSTER_HEURISTIC heuristic, int limit);
// Clusters the atoms, at most `limit` (at least 1) per cluster; the
// clusters in the order they closed.
std::vector<CLUSTER> cluster_nodes(ATOM_SET atoms, CLUSTERER clusterer, CLUSTER_HEURISTIC heuristic, int limit);

namespace CLUSTER_FILTERS {
// Unplaced, unconstrained, non-port atoms that an element of `element`
// can hold: the kind is compatible with the atom, or a compatible kind is
// a sub-element of the die's first element of that kind. The device and
// die are borrowed and must outlive the filter.
CLUSTER_FILTER unplaced_node_in_elem(DEV_ELEMENT_ENUM element, const FITCC_DEVICE* device, const DYGR_DIE_INFO* die);
// Atoms in a carry chain of the atom-to-cluster interface.
bool carry_chain_node(const CDB_ATOM_NODE* atom);
bool all_nodes(const CDB_ATOM_NODE* atom);
} // namespace CLUSTER_FILTERS

} // namespace DRUX

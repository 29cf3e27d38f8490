#pragma once
// The heuristics that order the candidates of a growing cluster: each
// scores atoms of the remaining set (higher first); an atom left unscored
// is not tried. They only order; the clusterer decides.
#include <unordered_map>
#include "h/drux_cluster_engine.h"

namespace DRUX {

// The region of each atom a region score looks at.
using REGION_MAP = std::unordered_map<const CDB_ATOM_NODE*, REGION, ATOMID_HASH>;

namespace CLUSTER_HEURISTICS {

// 1.0 for every atom.
SCORE_MAP uniform_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining);
// The atoms of one carry chain (the cluster's, or for an empty cluster the
// chain of the lowest-id remaining atom in any chain), 100 minus their
// sub-location in it taken as unsigned (so -1 scores 101); other atoms
// are not scored.
SCORE_MAP carry_chain_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining);
// 1 / k for the k-th atom (from 1) in the order of name length, name bytes
// and first bit number of port 0 (atom id last).
SCORE_MAP ram_name_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining);
// The region overlap with the cluster's common region (the region score
// over each atom's region from the region manager).
SCORE_MAP region_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining);
// The grid points an atom's region shares with the cluster's common region
// over the larger of the two regions' points; atoms sharing none are not
// scored. For an empty cluster (common region: the infinite one) every
// score s becomes 1 / s, so the most tightly constrained atom comes first.
// Points are counted in 64 bits. Regions of the cluster without a common
// point are a broken invariant.
SCORE_MAP compute_region_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining, const REGION_MAP& regions);

} // namespace CLUSTER_HEURISTICS
} // namespace DRUX

#pragma once
// Placement of clusters of atoms on free blocks, the location selectors
// that choose among the free blocks, and the regions atoms are kept in.
//
// place_clusters orders the clusters by the size of their common region
// (smallest first, equal sizes in their given order), collects for each
// the free blocks of one element kind inside its region with one of the
// given physical implementations, and lets the selector choose one.
// publish_cluster_placement then places each atom at the site of its key
// in the chosen block (key -1: the block itself).
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"
#include "ytl_bbox_sys.h"
#include "ytl_random.h"

namespace DRUX {

// Hashes an atom by its id.
struct ATOMID_HASH {
    std::size_t operator()(const CDB_ATOM_NODE* atom) const { return atom ? atom->get_id() : 0; }
};

// Atoms that fill one block together, by the sub-location each takes
// there; -1 for an atom without a fixed sub-location. One atom per key.
using CLUSTER = std::unordered_map<int32_t, CDB_ATOM_NODE*>;
// The block (CBE) GID chosen for each cluster.
using CLUSTER_PLACEMENT = std::unordered_map<uint32_t, CLUSTER>;
// Chooses one of the candidate GIDs, or none.
using LOC_SELECTOR = std::function<std::optional<uint32_t>(const std::vector<uint32_t>&, const DYGR_DIE_INFO*)>;

// Boxes (corners inclusive) a cluster or atom may be placed in; a point is
// inside when some box holds it.
struct REGION {
    using BOX = YTL::BBOX<2, int, YTL::DEFAULT_COORDINATE_SPACE>;
    std::vector<BOX> bboxes;
    // The single box (0, 0) to (32767, 32767): no constraint.
    static const REGION infinite;
    // Grid points summed over the boxes (overlaps count twice), in 64 bits.
    int64_t size() const;
    bool contains(int x, int y) const;
    bool operator==(const REGION& o) const { return bboxes == o.bboxes; }
};

namespace REGION_UTIL {
// The atom's region from the host's region manager, or the infinite region.
REGION get_region_from_lregion(const CDB_ATOM_NODE* atom);
// The atom's block when it is placed or has an assigned location, else
// its region from the region manager.
REGION get_region(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO* die);
// The common part of the regions of the cluster's atoms; nothing when
// they have no point in common. A cluster without atoms has the infinite
// region.
std::optional<REGION> get_cluster_region(const CLUSTER& cluster);
} // namespace REGION_UTIL

// Places the clusters on free blocks of `element` with one of `impls`,
// none of them in `occupied` or chosen for an earlier cluster. Changes no
// atom. Stops (DRUX::STOP) with "Could not get region for cluster" when a
// cluster's atoms have no common region, before any cluster is placed,
// and with "Could not place cluster. No location found that was not
// occupied or satisfied region constraints" when the selector chooses
// none for a cluster.
CLUSTER_PLACEMENT place_clusters(std::vector<CLUSTER> clusters, const LOC_SELECTOR& selector,
                                 const std::unordered_set<uint32_t>& occupied, DEV_ELEMENT_ENUM element,
                                 const std::vector<DEV_PHYS_IMPL_ENUM>& impls, const DYGR_DIE_INFO* die);

// Places every atom of every cluster at gid(0, x, y, its key) of its block.
void publish_cluster_placement(const CLUSTER_PLACEMENT& placement, const DYGR_DIE_INFO* die);

// The cluster on the debug channel, by ascending sub-location.
void debug_print_cluster(const CLUSTER& cluster);

namespace LOC_SELECT_FUNCS {
// The first candidate.
std::optional<uint32_t> sequential_loc(const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO* die);
// A candidate drawn uniformly with the flow's MT19937 generator, which
// every place_clusters call restarts from the seed 1.
std::optional<uint32_t> random_loc(const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO* die);
// The generator random_loc draws from.
YTL_RANDOM_MT19937& random_loc_generator();
// The candidate farthest (Manhattan) from the grid's centre (w / 2, h / 2);
// the first of equal distances; none when every candidate is at the centre.
std::optional<uint32_t> corner_loc(const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO* die);
// The candidate nearest (Manhattan) to (x, y); the first of equal distances.
LOC_SELECTOR central_loc(int x, int y);
// The candidate whose Euclidean distance from (x, y) is nearest to r; the
// first of equal scores; none when no score is below 1,000,000.
LOC_SELECTOR circular_loc(int x, int y, uint32_t r);
} // namespace LOC_SELECT_FUNCS

} // namespace DRUX

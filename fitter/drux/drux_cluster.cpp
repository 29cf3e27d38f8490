// Cluster placement on free blocks, the location selectors and regions.
#include "h/drux_cluster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "dev_device.h"
#include "h/drux_placer.h"
#include "h/drux_util.h"
#include "lregion_manager.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

const char* const NO_REGION = "Could not get region for cluster";
const char* const NO_LOCATION =
    "Could not place cluster. No location found that was not occupied or satisfied region constraints";

// Both checks run before a reference is handed out, so callers can use the block without testing
// it for null.
const DYGR_PLACE_BLOCK& block_at(const DYGR_DIE_INFO* die, uint32_t gid)
{
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_PLACE_BLOCK* block = die->get_place_info()->get_place_block(gid);
    INTERNAL_CHECK(block != nullptr, "place_block", FITTER_MODULE_TAG);
    return *block;
}

// The candidate with the best score, the first of equal ones; `better`
// tells whether a score replaces the best so far, which starts at `start`.
template <class SCORE, class BETTER>
std::optional<uint32_t> best_of(const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO* die, double start,
                                SCORE score, BETTER better)
{
    std::optional<uint32_t> chosen;
    // A score has to beat this start value to be chosen at all, so the result stays empty when
    // none does, even with candidates present. Both comparisons passed in from this file are
    // strict, which is what keeps the first of equal scores.
    double best = start;
    for (uint32_t gid : candidates) {
        const DYGR_PLACE_BLOCK& b = block_at(die, gid);
        const double s = score(b.get_x(), b.get_y());
        if (better(s, best)) {
            best = s;
            chosen = gid;
        }
    }
    return chosen;
}

// The map's own iteration order is not something to rely on; walking the keys in ascending order
// makes results and debug text repeatable.
std::vector<int32_t> sorted_keys(const DRUX::CLUSTER& cluster)
{
    std::vector<int32_t> keys;
    keys.reserve(cluster.size());
    for (const auto& entry : cluster) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

namespace DRUX {

// Stands for "no constraint" and is the neutral start for intersections: cutting it with a box
// inside 0 to 32767 gives that box back unchanged.
const REGION REGION::infinite = REGION{{REGION::BOX(0, 0, 32767, 32767)}};

// Adds up the boxes one by one, so a point covered by two overlapping boxes counts twice.
// place_clusters uses the sum only to rank clusters.
int64_t REGION::size() const
{
    int64_t n = 0;
    for (const BOX& b : bboxes) n += b.get_num_points();
    return n;
}

// A region without boxes contains nothing, which is the opposite of REGION::infinite.
bool REGION::contains(int x, int y) const
{
    for (const BOX& b : bboxes)
        if (b.contains(BOX::point_type(x, y))) return true;
    return false;
}

namespace REGION_UTIL {

REGION get_region_from_lregion(const CDB_ATOM_NODE* atom)
{
    const LREGION::MANAGER* manager = LREGION::MANAGER::get();
    INTERNAL_CHECK(manager != nullptr, "lregion_manager", FITTER_MODULE_TAG);
    const auto it = manager->get_region_iter(atom);
    // An atom the region manager has no entry for is unconstrained, not unplaceable.
    if (it == manager->end_regions()) return REGION::infinite;
    return REGION{it->boxes};
}

// The most definite answer wins: the atom's location, then its assigned location on this die, and
// only then its region constraint. A located atom shrinks to a box of one point at its block's
// coordinates.
REGION get_region(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO* die)
{
    std::optional<LOCATION> at = LOC_UTIL::get_node_location(atom);
    if (!at) at = LOC_UTIL::get_assigned_node_location(atom, die);
    if (!at) return get_region_from_lregion(atom);
    const DYGR_PLACE_BLOCK& b = block_at(die, at->gid);
    return REGION{{REGION::BOX(b.get_x(), b.get_y(), b.get_x(), b.get_y())}};
}

// Intersects the region constraints of all members and returns nothing as soon as they share no
// point. It asks get_region_from_lregion, not get_region, so locations the members already have do
// not narrow the result. An empty cluster yields the infinite region.
std::optional<REGION> get_cluster_region(const CLUSTER& cluster)
{
    REGION running = REGION::infinite;
    for (const int32_t key : sorted_keys(cluster)) {
        const REGION mine = get_region_from_lregion(cluster.at(key));
        REGION next;
        for (const REGION::BOX& a : running.bboxes)
            for (const REGION::BOX& b : mine.bboxes) {
                // The overlap runs from the larger minimum to the smaller maximum on each axis:
                // (2,3)-(10,8) with (5,1)-(20,6) gives (5,3)-(10,6). A disjoint pair comes out
                // with a minimum above its maximum and is dropped by the validity test.
                const REGION::BOX i(std::max(a.get_min_point().x(), b.get_min_point().x()),
                                    std::max(a.get_min_point().y(), b.get_min_point().y()),
                                    std::min(a.get_max_point().x(), b.get_max_point().x()),
                                    std::min(a.get_max_point().y(), b.get_max_point().y()));
                if (i.is_valid()) next.bboxes.push_back(i);
            }
        if (next.bboxes.empty()) return std::nullopt;
        running = std::move(next);
    }
    return running;
}

} // namespace REGION_UTIL

void debug_print_cluster(const CLUSTER& cluster)
{
    for (const int32_t key : sorted_keys(cluster)) {
        const CDB_ATOM_NODE* atom = cluster.at(key);
        // A null member is still listed, with an empty path and the id -1.
        const std::string path = atom ? atom->get_string_hpath() : std::string();
        DRUX::debug("sublocation : %d, atom : %s (%d)", key, path.c_str(), atom ? static_cast<int>(atom->get_id()) : -1);
    }
}

// Greedy and without backtracking: each cluster gets one block of its own, and a block once chosen
// is not given up for a later cluster. Throws STOP when a cluster has no common region or the
// selector finds no block. The result is keyed by block id; nothing is written to the atoms until
// publish_cluster_placement is called with it.
CLUSTER_PLACEMENT place_clusters(std::vector<CLUSTER> clusters, const LOC_SELECTOR& selector,
                                 const std::unordered_set<uint32_t>& occupied, DEV_ELEMENT_ENUM element,
                                 const std::vector<DEV_PHYS_IMPL_ENUM>& impls, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    INTERNAL_CHECK(static_cast<bool>(selector), "selector", FITTER_MODULE_TAG);
    // Every call draws the same sequence, so the same design places the same.
    LOC_SELECT_FUNCS::random_loc_generator().reseed(1);

    // Regions first: a cluster without one stops the call before anything
    // is chosen. Smallest regions go first; equal sizes keep their order.
    std::vector<std::pair<int64_t, std::size_t>> order;
    std::vector<REGION> regions;
    order.reserve(clusters.size());
    regions.reserve(clusters.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        std::optional<REGION> r = REGION_UTIL::get_cluster_region(clusters[i]);
        if (!r) throw STOP(NO_REGION);
        // The second value is the input position, which indexes both `clusters` and `regions`;
        // those two stay unsorted.
        order.emplace_back(r->size(), i);
        regions.push_back(std::move(*r));
    }
    // A small region has few blocks to offer, so it must choose before larger ones use them up.
    // Sizes 40, 6, 40 are handled in input positions 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::unordered_set<uint32_t> taken(occupied.begin(), occupied.end());
    const DYGR_PLACE_INFO* place = die->get_place_info();
    CLUSTER_PLACEMENT placement;
    for (const auto& entry : order) {
        const CLUSTER& cluster = clusters[entry.second];
        const REGION& region = regions[entry.second];
        std::vector<uint32_t> candidates;
        // The order of this walk matters: sequential_loc takes the first candidate, and the
        // scoring selectors settle ties by it.
        for (const uint32_t gid : place->gids(element)) {
            const DYGR_PLACE_BLOCK& b = block_at(die, gid);
            if (taken.count(gid)) continue;
            if (!region.contains(b.get_x(), b.get_y())) continue;
            // The block's implementation has to be one of those listed, so an empty `impls` leaves
            // no candidates.
            if (std::find(impls.begin(), impls.end(), b.get_phys_impl_enum()) == impls.end()) continue;
            candidates.push_back(gid);
        }
        // The selector is called even with no candidates and must then return nothing, as those in
        // LOC_SELECT_FUNCS do.
        const std::optional<uint32_t> chosen = selector(candidates, die);
        if (!chosen) {
            DRUX::debug("CLUSTER DEV TYPE: %s", dstr_get_debug_string(element));
            for (DEV_PHYS_IMPL_ENUM impl : impls) DRUX::debug("\tphys_impl: %s", dstr_get_phys_impl_debug_string(impl));
            debug_print_cluster(cluster);
            throw STOP(NO_LOCATION);
        }
        placement.emplace(*chosen, cluster);
        taken.insert(*chosen);
    }
    // emplace ignores a key that is already there, so a selector returning a block outside its
    // candidates, and already used, would lose a cluster. The count shows that.
    INTERNAL_CHECK(placement.size() == clusters.size(), "placement.size() == clusters.size()", FITTER_MODULE_TAG);
    return placement;
}

// Turns each cluster key into a place on the chosen block and sets it on the atom, so the keys
// must be real sub-locations of that block.
void publish_cluster_placement(const CLUSTER_PLACEMENT& placement, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_PLACE_INFO* place = die->get_place_info();
    // In block order, each block's atoms by sub-location: the debug text
    // reads the same on every run.
    std::vector<uint32_t> blocks;
    for (const auto& entry : placement) blocks.push_back(entry.first);
    std::sort(blocks.begin(), blocks.end());
    for (const uint32_t cbe : blocks) {
        const CLUSTER& cluster = placement.at(cbe);
        const DYGR_PLACE_BLOCK& block = block_at(die, cbe);
        for (const int32_t sub : sorted_keys(cluster)) {
            const uint32_t place_gid = place->get_gid(0, block.get_x(), block.get_y(), sub);
            INTERNAL_CHECK(place_gid != DEV_ILLEGAL_GLOBAL_ID, "place_gid != DEV_ILLEGAL_GLOBAL_ID", FITTER_MODULE_TAG);
            // The element kind is read from the place itself, as it can differ from the kind of
            // the block that holds it.
            const LOCATION at{place_gid, block_at(die, place_gid).get_element_enum()};
            INTERNAL_CHECK(LOC_UTIL::set_node_location(cluster.at(sub), at), "set_node_location", FITTER_MODULE_TAG);
        }
    }
}

namespace LOC_SELECT_FUNCS {

std::optional<uint32_t> sequential_loc(const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO*)
{
    if (candidates.empty()) return std::nullopt;
    return candidates.front();
}

// One generator shared by all callers, created on first use. place_clusters reseeds it at the
// start of every call, so draws made earlier do not change a placement.
YTL_RANDOM_MT19937& random_loc_generator()
{
    static YTL_RANDOM_MT19937 s_generator(1);
    return s_generator;
}

std::optional<uint32_t> random_loc(const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO*)
{
    if (candidates.empty()) return std::nullopt;
    // The size is capped to fit the generator's 32-bit bound before the cast, which would
    // otherwise wrap. The empty test has to come first, as a bound of 0 leaves no index to draw.
    const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(candidates.size(), UINT32_MAX));
    return candidates[random_loc_generator().below(n)];
}

// Picks the block with the greatest Manhattan distance from the middle of the grid. The halves are
// rounded down: on a 10 by 10 grid the middle is (5,5), so (0,0) scores 10 and beats (9,9) with 8.
std::optional<uint32_t> corner_loc(const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO* die)
{
    if (candidates.empty()) return std::nullopt;
    const int cx = die->get_place_info()->get_nx() / 2;
    const int cy = die->get_place_info()->get_ny() / 2;
    return best_of(
        candidates, die, 0.0, [&](int bx, int by) { return static_cast<double>(std::abs(cx - bx) + std::abs(cy - by)); },
        [](double s, double best) { return s > best; });
}

LOC_SELECTOR central_loc(int x, int y)
{
    return [x, y](const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO* die) -> std::optional<uint32_t> {
        if (candidates.empty()) return std::nullopt;
        return best_of(
            candidates, die, -1.0,
            [&](int bx, int by) { return 1.0 / static_cast<double>(std::abs(x - bx) + std::abs(y - by) + 1); },
            [](double s, double best) { return s > best; });
    };
}

// Prefers blocks near the circle of radius r around (x, y), not near its centre. With centre (0,0)
// and r = 5, block (3,4) lies on the circle and scores 0, while (6,8) is 10 away and scores 5.
LOC_SELECTOR circular_loc(int x, int y, uint32_t r)
{
    return [x, y, r](const std::vector<uint32_t>& candidates, const DYGR_DIE_INFO* die) -> std::optional<uint32_t> {
        if (candidates.empty()) return std::nullopt;
        const double radius = static_cast<double>(r);
        return best_of(
            candidates, die, 1e6,
            [&](int bx, int by) {
                // Squares in 64 bits: grid coordinates up to 32767 overflow 32.
                const int64_t dx = int64_t(x) - bx, dy = int64_t(y) - by;
                return std::fabs(radius - std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            },
            [](double s, double best) { return s < best; });
    };
}

} // namespace LOC_SELECT_FUNCS
} // namespace DRUX

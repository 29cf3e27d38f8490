// The cluster heuristics: uniform, carry chain, RAM name and region.
#include "h/drux_cluster_heuristics.h"

#include <algorithm>
#include <iterator>
#include <string>
#include "a2c_interface.h"
#include "cut_ram_util.h"
#include "lregion_manager.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

// Overlapping boxes are counted separately, as in REGION::size.
int64_t points(const std::vector<DRUX::REGION::BOX>& boxes)
{
    int64_t n = 0;
    for (const DRUX::REGION::BOX& b : boxes) n += b.get_num_points();
    return n;
}

// The index of the first chain holding the atom, or -1.
int chain_of(const A2C_INTERFACE& a2c, const CDB_ATOM_NODE* atom)
{
    // Atoms are matched by id, not by address, and the lowest chain index wins when an atom is in
    // several.
    for (int i = 0; i < a2c.get_num_clusters(); ++i)
        for (const auto& entry : a2c.get_cluster_of_atoms(i))
            if (entry.first && entry.first->get_id() == atom->get_id()) return i;
    return -1;
}

// The region score with each atom's boxes from `boxes_of`.
template <class BOXES_OF>
DRUX::SCORE_MAP region_score(const DRUX::CLUSTER& cluster, const DRUX::ATOM_SET& remaining, const BOXES_OF& boxes_of)
{
    using BOX = DRUX::REGION::BOX;
    // Starting from the infinite region means an empty cluster leaves everything in common.
    std::vector<BOX> common = DRUX::REGION::infinite.bboxes;
    for (const auto& entry : cluster) {
        const std::vector<BOX>& mine = boxes_of(entry.second);
        std::vector<BOX> next;
        for (const BOX& b : mine) YTL::compute_intersection(b, common.begin(), common.end(), std::back_inserter(next));
        // Members must share at least one point. Growing a cluster from these scores keeps that
        // true, because atoms without overlap are left out of the map below.
        if (next.empty()) INTERNAL_FAIL("!i_r.bboxes.empty()", FITTER_MODULE_TAG);
        common = std::move(next);
    }
    const int64_t common_points = points(common);
    DRUX::SCORE_MAP scores;
    scores.reserve(remaining.size());
    std::vector<BOX> shared;
    for (CDB_ATOM_NODE* atom : remaining) {
        const std::vector<BOX>& mine = boxes_of(atom);
        shared.clear();
        for (const BOX& b : mine) YTL::compute_intersection(b, common.begin(), common.end(), std::back_inserter(shared));
        const int64_t inside = points(shared);
        // No score means the engine does not try the atom for this cluster. It also keeps both
        // divisions below away from zero.
        if (inside == 0) continue;
        const int64_t own = points(mine);
        // Divides by the larger of the two sizes, so a region much wider or much narrower than the
        // common one scores low. With 100 common points, an atom of 40 points sharing 20 scores
        // 0.2; identical regions of one box score 1.
        const double score = static_cast<double>(inside) / static_cast<double>(own < common_points ? common_points : own);
        // The first atom is scored the other way round, so the most constrained one starts the
        // cluster. If the infinite region has N points, an atom limited to 100 of them gets N /
        // 100, an unconstrained atom 1.
        scores.emplace(atom, cluster.empty() ? 1.0 / score : score);
    }
    return scores;
}

} // namespace

namespace DRUX {
namespace CLUSTER_HEURISTICS {

// With all scores equal, the engine's tie rules decide: more signals shared with the cluster, then
// the lower id.
SCORE_MAP uniform_heuristic(const CLUSTER&, const ATOM_SET& remaining)
{
    SCORE_MAP scores;
    scores.reserve(remaining.size());
    for (CDB_ATOM_NODE* atom : remaining) scores.emplace(atom, 1.0);
    return scores;
}

// Scores only the remaining atoms of a single chain. An empty map ends the current cluster in
// cluster_nodes, or stops the clustering if the cluster has no members yet.
SCORE_MAP carry_chain_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining)
{
    const A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c != nullptr", FITTER_MODULE_TAG);
    int chain = -1;
    if (!cluster.empty()) {
        // All members come from one chain; the lowest key stands for them.
        auto it = std::min_element(cluster.begin(), cluster.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        chain = chain_of(*a2c, it->second);
    } else {
        // The chain of the lowest-id remaining atom that is in one.
        std::unordered_map<uint32_t, int> first_chain;
        // Walks the chains backwards so that the lowest index is written last and stays, the same
        // answer chain_of gives.
        for (int i = a2c->get_num_clusters() - 1; i >= 0; --i)
            for (const auto& entry : a2c->get_cluster_of_atoms(i))
                if (entry.first) first_chain[entry.first->get_id()] = i;
        uint32_t best = UINT32_MAX;
        for (const CDB_ATOM_NODE* atom : remaining) {
            auto f = first_chain.find(atom->get_id());
            // The test includes equality so that an atom whose id is UINT32_MAX can still be
            // picked.
            if (f != first_chain.end() && atom->get_id() <= best) {
                best = atom->get_id();
                chain = f->second;
            }
        }
    }
    SCORE_MAP scores;
    if (chain < 0) return scores;
    for (const auto& entry : a2c->get_cluster_of_atoms(chain)) {
        if (!entry.first || remaining.count(entry.first) == 0) continue;
        // Lower places in the chain score higher: 0 gives 100 and 30 gives 70. The subtraction is
        // unsigned, so an entry of -1 wraps round to 101 and comes ahead of place 0.
        scores[entry.first] = static_cast<double>(uint32_t(100) - static_cast<uint32_t>(entry.second));
    }
    return scores;
}

// Ranks all remaining atoms by hierarchical name and bit, whatever the cluster holds, so slices of
// one RAM tend to be tried one after another.
SCORE_MAP ram_name_heuristic(const CLUSTER&, const ATOM_SET& remaining)
{
    struct NAMED {
        std::string name;
        unsigned first_bit;
        CDB_ATOM_NODE* atom;
    };
    std::vector<NAMED> order;
    order.reserve(remaining.size());
    for (CDB_ATOM_NODE* atom : remaining)
        order.push_back(NAMED{atom->get_string_hpath(), CUT_RAM_UTIL::get_first_bit_number(atom, 0), atom});
    std::sort(order.begin(), order.end(), [](const NAMED& a, const NAMED& b) {
        // Comparing lengths first puts numbered names in numeric order: "ram2" comes before
        // "ram10", which a plain text comparison would reverse.
        if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
        // std::string compares its bytes as unsigned char.
        if (int c = a.name.compare(b.name)) return c < 0;
        if (a.first_bit != b.first_bit) return a.first_bit < b.first_bit;
        // The id settles what is left, so the ranking does not depend on the iteration order of
        // `remaining`.
        return a.atom->get_id() < b.atom->get_id();
    });
    SCORE_MAP scores;
    scores.reserve(order.size());
    // Ranks become falling scores 1, 0.5, 0.333 and so on. Only their order matters to the engine.
    for (std::size_t k = 0; k < order.size(); ++k) scores.emplace(order[k].atom, 1.0 / static_cast<double>(k + 1));
    return scores;
}

SCORE_MAP region_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining)
{
    // The same score as compute_region_heuristic over a map of every atom's
    // region, read in place from the region manager instead of copied into
    // a map at every step.
    const LREGION::MANAGER* manager = LREGION::MANAGER::get();
    INTERNAL_CHECK(manager != nullptr, "lregion_manager", FITTER_MODULE_TAG);
    return region_score(cluster, remaining, [manager](const CDB_ATOM_NODE* atom) -> const std::vector<REGION::BOX>& {
        const auto it = manager->get_region_iter(atom);
        // The lambda's return type is spelled out as a reference; a deduced one would copy the
        // boxes on each call.
        return it == manager->end_regions() ? REGION::infinite.bboxes : it->boxes;
    });
}

SCORE_MAP compute_region_heuristic(const CLUSTER& cluster, const ATOM_SET& remaining, const REGION_MAP& regions)
{
    // `regions` needs an entry for every member and every remaining atom, since at() does not
    // supply a default for a missing one.
    return region_score(cluster, remaining, [&regions](const CDB_ATOM_NODE* atom) -> const std::vector<REGION::BOX>& {
        return regions.at(atom).bboxes;
    });
}

} // namespace CLUSTER_HEURISTICS
} // namespace DRUX

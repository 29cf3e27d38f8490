// The greedy clustering engine and the atom filters of its passes.
#include "h/drux_cluster_engine.h"

#include <algorithm>
#include "a2c_interface.h"
#include "h/drux_placer.h"
#include "h/drux_util.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

struct CANDIDATE {
    double score;
    int links;
    uint32_t id;
    CDB_ATOM_NODE* atom;
};

// Heap order: the highest score on top; among equal scores the atom that
// shares more signals with the cluster, then ascending id, so the order of
// tries never depends on where atoms lie in memory.
bool tried_later(const CANDIDATE& a, const CANDIDATE& b)
{
    if (a.score != b.score) return a.score < b.score;
    if (a.links != b.links) return a.links < b.links;
    return a.id > b.id;
}

// Signals with more loads than this (clocks, resets, enables) say little
// about which atoms belong together.
constexpr uint32_t LOCAL_SIGNAL_LOADS = 16;

// How many signals each atom shares with the atoms of the cluster: the
// drivers and the other loads of what a member reads, the loads of what
// it drives. Kept up to date as atoms join.
using LINKS = std::unordered_map<const CDB_ATOM_NODE*, int>;

void add_links(const CDB_ATOM_NODE* joined, LINKS& links)
{
    auto loads = [&](const CDB_ATOM_OTERM* o) {
        if (o->has_fanout_greater_than(LOCAL_SIGNAL_LOADS, CDB_TRAVERSE::FLATTEN)) return;
        for (const CDB_ATOM_ITERM* i : o->cfanout(CDB_TRAVERSE::FLATTEN))
            if (i->get_my_node() != joined) ++links[i->get_my_node()];
    };
    for (const CDB_ATOM_ITERM* t : joined->citerms()) {
        const CDB_ATOM_OTERM* s = t->has_source() ? t->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        if (!s) continue;
        ++links[s->get_my_node()];
        loads(s);
    }
    for (const CDB_ATOM_OTERM* o : joined->coterms())
        if (o) loads(o);
}

// One growth step: the cluster with the first accepted candidate, or
// nothing when no scored candidate joins. `heap` is reused between steps.
std::optional<std::pair<DRUX::CLUSTER, CDB_ATOM_NODE*>> grow(const DRUX::CLUSTER& cluster,
                                                             const DRUX::SCORE_MAP& scores,
                                                             const DRUX::CLUSTERER& clusterer, const LINKS& links,
                                                             std::vector<CANDIDATE>& heap)
{
    heap.clear();
    for (const auto& s : scores) {
        const auto l = links.find(s.first);
        heap.push_back(CANDIDATE{s.second, l == links.end() ? 0 : l->second, s.first->get_id(), s.first});
    }
    std::make_heap(heap.begin(), heap.end(), tried_later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), tried_later);
        CDB_ATOM_NODE* atom = heap.back().atom;
        heap.pop_back();
        std::optional<DRUX::CLUSTER> next = clusterer(cluster, atom);
        if (next) return std::make_pair(std::move(*next), atom);
    }
    return std::nullopt;
}

} // namespace

namespace DRUX {

std::vector<CLUSTER> filter_netlist_and_cluster_nodes(CDB_ATOM_NETLIST* netlist, CLUSTER_FILTER filter,
                                                      CLUSTERER clusterer, CLUSTER_HEURISTIC heuristic, int limit)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    ATOM_SET remaining;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (filter(atom)) remaining.insert(atom);
    return cluster_nodes(std::move(remaining), std::move(clusterer), std::move(heuristic), limit);
}

std::vector<CLUSTER> cluster_nodes(ATOM_SET atoms, CLUSTERER clusterer, CLUSTER_HEURISTIC heuristic, int limit)
{
    INTERNAL_CHECK(limit >= 1, "limit >= 1", FITTER_MODULE_TAG);
    std::vector<CLUSTER> result;
    std::vector<CANDIDATE> heap;
    LINKS links;
    while (!atoms.empty()) {
        CLUSTER cluster;
        links.clear();
        while (static_cast<int>(cluster.size()) < limit && !atoms.empty()) {
            const SCORE_MAP scores = heuristic(cluster, atoms);
            if (scores.empty()) {
                if (cluster.empty()) throw STOP(CLUSTER_NO_CONVERGENCE);
                break;
            }
            auto joined = grow(cluster, scores, clusterer, links, heap);
            if (!joined) {
                if (cluster.empty()) {
                    DRUX::debug("no remaining atom starts a cluster (%zu remain)", atoms.size());
                    throw STOP(CLUSTER_NO_CONVERGENCE);
                }
                break;
            }
            cluster = std::move(joined->first);
            // A heuristic scores remaining atoms only: what joins was one.
            INTERNAL_CHECK(atoms.erase(joined->second) == 1, "joined atom was remaining", FITTER_MODULE_TAG);
            add_links(joined->second, links);
        }
        if (!cluster.empty()) result.push_back(cluster);
    }
    return result;
}

namespace CLUSTER_FILTERS {

CLUSTER_FILTER unplaced_node_in_elem(DEV_ELEMENT_ENUM element, const FITCC_DEVICE* device, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    // The kinds of the sub-elements of the die's first element of the kind:
    // a compatible kind among them can sit in such an element.
    std::vector<DEV_ELEMENT_ENUM> inner;
    const DYGR_PLACE_INFO* place = die->get_place_info();
    const bool present = place->get_num_locations(element) != 0;
    if (present) {
        const uint32_t first = place->get_gids_of_type(element).front();
        for (uint32_t child : place->get_children(first)) {
            const DEV_ELEMENT_ENUM k = place->get_element_type(child);
            if (std::find(inner.begin(), inner.end(), k) == inner.end()) inner.push_back(k);
        }
    }
    return [element, device, die, present, inner](const CDB_ATOM_NODE* atom) {
        if (!atom || atom->is_port()) return false;
        std::optional<LOCATION> at = LOC_UTIL::get_node_location(atom);
        if (!at) at = LOC_UTIL::get_assigned_node_location(atom, die);
        if (at || !present) return false;
        for (DEV_ELEMENT_ENUM k : device->get_compatible_element_enums(atom->get_wysiwyg_type())) {
            if (k == element) return true;
            if (std::find(inner.begin(), inner.end(), k) != inner.end()) return true;
        }
        return false;
    };
}

bool carry_chain_node(const CDB_ATOM_NODE* atom)
{
    const A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c != nullptr", FITTER_MODULE_TAG);
    if (!atom) return false;
    for (int i = 0; i < a2c->get_num_clusters(); ++i)
        for (const auto& entry : a2c->get_cluster_of_atoms(i))
            if (entry.first && entry.first->get_id() == atom->get_id()) return true;
    return false;
}

bool all_nodes(const CDB_ATOM_NODE*) { return true; }

} // namespace CLUSTER_FILTERS
} // namespace DRUX

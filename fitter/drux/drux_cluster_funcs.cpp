// The clusterers: single sites, LUTRAMs, RAM slices, carry chains, LABs.
#include "h/drux_cluster_funcs.h"

#include <algorithm>
#include <unordered_set>
#include "a2c_interface.h"
#include "cut_ram_util.h"
#include "dev_device.h"
#include "lblk_lab.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

constexpr int LUTRAM_GROUPS = 10;
constexpr int LUTRAM_GROUP_SIZE = 6;

CUT_RAM_CHECKER_ATOM_PACKAGER ram_checker()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    return CUT_RAM_CHECKER_ATOM_PACKAGER(device->get_basic_info());
}

// The member with the lowest sub-location: any member serves, this one
// keeps the answer the same on every run.
CDB_ATOM_NODE* some_member(const DRUX::CLUSTER& cluster)
{
    auto it = std::min_element(cluster.begin(), cluster.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    return it == cluster.end() ? nullptr : it->second;
}

DRUX::CLUSTER plus(const DRUX::CLUSTER& cluster, int32_t sub, CDB_ATOM_NODE* atom)
{
    DRUX::CLUSTER next = cluster;
    next[sub] = atom;
    return next;
}

void ready_lab_rule(CDB_ATOM_NODE* candidate)
{
    INTERNAL_CHECK(LBLK_LAB::initialize(), "LBLK_LAB::initialize()", FITTER_MODULE_TAG);
    LBLK_LAB::initialize_cache(candidate ? candidate->get_parent_netlist() : nullptr);
}

void put(LBLK_TX_ON_ATOMS& tx, int32_t sub, CDB_ATOM_NODE* atom)
{
    if (sub == -1)
        tx.unplaced_atoms.push_back(atom);
    else
        tx.placed_atoms[sub] = atom;
}

LBLK_TX_ON_ATOMS transaction_of(const DRUX::CLUSTER& cluster)
{
    LBLK_TX_ON_ATOMS tx;
    // The free atoms in sub-location-less order would follow the map's
    // iteration; by id they read the same on every run.
    std::vector<CDB_ATOM_NODE*> free;
    for (const auto& entry : cluster) {
        if (entry.first == -1)
            free.push_back(entry.second);
        else
            tx.placed_atoms[entry.first] = entry.second;
    }
    std::sort(free.begin(), free.end(),
              [](const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) { return a->get_id() < b->get_id(); });
    tx.unplaced_atoms = std::move(free);
    return tx;
}

} // namespace

namespace DRUX {
namespace CLUSTER_FUNCS {

LBLK_OPTS lab_options()
{
    LBLK_OPTS opts;
    opts.mode = 2;
    opts.flags = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    opts.lab_index = -1;
    return opts;
}

unsigned mlab_capacity(int address_width)
{
    switch (address_width) {
    case 9: return 40;
    case 10: return 20;
    case 11: return 10;
    default: return 0;
    }
}

std::optional<CLUSTER> lutram_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate)
{
    const CUT_RAM_CHECKER_ATOM_PACKAGER checker = ram_checker();
    if (!cluster.empty() && !checker.all_non_datain_iterms_match(some_member(cluster), candidate)) return std::nullopt;
    // A whole free group first, so LUTRAMs spread over the logic modules.
    for (int g = 0; g < LUTRAM_GROUPS; ++g) {
        bool free = true;
        for (int k = 0; k < LUTRAM_GROUP_SIZE && free; ++k) free = cluster.count(LUTRAM_GROUP_SIZE * g + k) == 0;
        if (free) return plus(cluster, LUTRAM_GROUP_SIZE * g, candidate);
    }
    for (int g = 0; g < LUTRAM_GROUPS; ++g)
        for (int offset : {0, 3})
            if (cluster.count(LUTRAM_GROUP_SIZE * g + offset) == 0)
                return plus(cluster, LUTRAM_GROUP_SIZE * g + offset, candidate);
    return std::nullopt;
}

std::optional<CLUSTER> mlab_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate)
{
    const int width0 = std::max(9, CUT_RAM_UTIL::get_address_width(candidate, 0));
    const int width1 = std::max(9, CUT_RAM_UTIL::get_address_width(candidate, 1));
    const CUT_RAM_CHECKER_ATOM_PACKAGER checker = ram_checker();
    if (!cluster.empty()) {
        if (mlab_capacity(std::min(width0, width1)) <= cluster.size()) return std::nullopt;
        if (CUT_RAM_UTIL::get_byte_enable_mask_width(candidate, 0) != 0) return std::nullopt;
        if (CUT_RAM_UTIL::get_byte_enable_mask_width(candidate, 1) != 0) return std::nullopt;
        if (!checker.all_non_datain_iterms_match(some_member(cluster), candidate)) return std::nullopt;
    }
    CUT_RAM_UTIL::set_data_width_mode(candidate, 0, mlab_capacity(width0));
    CUT_RAM_UTIL::set_data_width_mode(candidate, 1, mlab_capacity(width1));
    return plus(cluster, static_cast<int32_t>(cluster.size()), candidate);
}

std::optional<CLUSTER> carry_chain_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate)
{
    const A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    INTERNAL_CHECK(a2c != nullptr, "a2c != nullptr", FITTER_MODULE_TAG);
    ready_lab_rule(candidate);
    LBLK_LAB lab;
    const LBLK_OPTS opts = lab_options();
    LBLK_TX_ON_ATOMS tx = transaction_of(cluster);
    for (int i = 0; i < a2c->get_num_clusters(); ++i)
        for (const auto& entry : a2c->get_cluster_of_atoms(i)) {
            if (!entry.first || entry.first->get_id() != candidate->get_id()) continue;
            // Each chain entry is its own question: a refused place is taken
            // back out before the next one is asked.
            LBLK_TX_ON_ATOMS attempt = tx;
            put(attempt, entry.second, candidate);
            if (lab.apply(attempt, opts)) return plus(cluster, entry.second, candidate);
        }
    return std::nullopt;
}

std::optional<CLUSTER> lab_clusterer(const CLUSTER& cluster, CDB_ATOM_NODE* candidate)
{
    ready_lab_rule(candidate);
    LBLK_LAB lab;
    LBLK_TX_ON_ATOMS tx = transaction_of(cluster);
    tx.unplaced_atoms.push_back(candidate);
    if (!lab.apply(tx, lab_options())) return std::nullopt;
    // Every atom at the sub-location the rule gives it, one atom per key:
    // an atom without one, or two on one key, refuses the candidate so the
    // cluster keeps what it had.
    CLUSTER next;
    std::unordered_set<const CDB_ATOM_NODE*> expected;
    for (const auto& entry : cluster) expected.insert(entry.second);
    expected.insert(candidate);
    for (CDB_ATOM_NODE* atom : lab.get_atoms()) {
        if (!atom) continue;
        const int sub = lab.get_atom_location(atom, -1);
        if (sub == -1 || !next.emplace(sub, atom).second || expected.erase(atom) == 0) return std::nullopt;
    }
    if (!expected.empty()) return std::nullopt;
    return next;
}

} // namespace CLUSTER_FUNCS
} // namespace DRUX

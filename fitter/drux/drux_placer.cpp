// Locations and the placement of atoms by their location assignments.
#include "h/drux_placer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "dev_location.h"
#include "h/drux_cluster.h"
#include "h/drux_cluster_engine.h"
#include "h/drux_cluster_funcs.h"
#include "h/drux_cluster_heuristics.h"
#include "h/drux_hdb_util.h"
#include "h/drux_util.h"
#include "lblk_lab.h"
#include "mem_manager.h"
#include "msg_internal_error.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

const DYGR_DIE_INFO* current_die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device ? device->get_die_info() : nullptr;
}

// Whether the die has a placement element of the location's kind at its GID.
bool names_placement_element(const DRUX::LOCATION& location, const DYGR_DIE_INFO* die)
{
    if (!die || location.gid == DEV_ILLEGAL_GLOBAL_ID || !dev_is_placement_gid(location.gid)) return false;
    const DYGR_PLACE_BLOCK* block = die->get_place_info()->get_place_block(location.gid);
    return block && block->get_element_enum() == location.element;
}

} // namespace

namespace DRUX {
namespace LOC_UTIL {

bool set_node_location(CDB_ATOM_NODE* atom, const LOCATION& location)
{
    // The name first, debug or not: an invalid kind is an internal error
    // before the atom is touched.
    const char* element_name = dstr_get_debug_string(location.element);
    INTERNAL_CHECK(atom != nullptr, "atom", FITTER_MODULE_TAG);
    const std::string path = atom->get_string_hpath();
    if (!names_placement_element(location, current_die())) {
        DRUX::debug("Atom %s (%d) not placed: GID %u names no %s location", path.c_str(),
                    static_cast<int>(atom->get_id()), location.gid, element_name);
        return false;
    }
    DRUX::debug("Atom %s (%d) placed at location : GID: %d Element %s", path.c_str(), static_cast<int>(atom->get_id()),
                static_cast<int>(location.gid), element_name);
    CDB_ATOM_MUTATOR::set_location(atom, static_cast<uint16_t>(location.element), location.gid);
    return true;
}

std::optional<LOCATION> get_node_location(const CDB_ATOM_NODE* atom)
{
    INTERNAL_CHECK(atom != nullptr, "atom", FITTER_MODULE_TAG);
    const uint16_t element = atom->get_location_element();
    const uint32_t gid = atom->get_location_index();
    if (gid == DEV_ILLEGAL_GLOBAL_ID || element == 0) return std::nullopt;
    return LOCATION{gid, static_cast<DEV_ELEMENT_ENUM>(element)};
}

std::optional<LOCATION> get_location_from_string(const std::string& text, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    DEV_LOCATION location;
    const DEV_ELEMENT_DESC* desc = die->parse_location_name(text, location, false);
    if (!desc) return std::nullopt;
    return LOCATION{die->get_gid(location, desc), desc->get_element_enum()};
}

std::optional<LOCATION> get_assigned_node_location(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO* die)
{
    const std::optional<std::string> text = HDB_UTIL::get_node_location_string(atom);
    if (!text) return std::nullopt;
    return get_location_from_string(*text, die);
}

} // namespace LOC_UTIL

bool place_constrained(CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die, std::string* failure)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    struct ASSIGNED {
        CDB_ATOM_NODE* atom;
        LOCATION to;
        std::string text;
        bool honoured = true;
        const CDB_ATOM_NODE* holder = nullptr; // of the site, when that refused it
        std::string refusal;
    };
    std::vector<ASSIGNED> assigned;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const std::optional<std::string> text = HDB_UTIL::get_node_location_string(atom);
        if (!text) continue;
        if (const std::optional<LOCATION> to = LOC_UTIL::get_location_from_string(*text, die))
            assigned.push_back({atom, *to, *text, true, nullptr, {}});
    }
    // Atoms that share a block are judged where their own assignments put
    // them, so a pin and its buffers move together whichever comes first
    // and wherever they sat. A refused assignment leaves such a plan
    // unmet: judge the rest again without it until every assignment left
    // holds, and only then move anything.
    for (bool again = true; again;) {
        again = false;
        PLACE_UTIL::SITE_HOLDERS holders(netlist, die);
        for (const ASSIGNED& a : assigned)
            if (a.honoured) holders.plan(a.atom, a.to);
        for (ASSIGNED& a : assigned) {
            if (!a.honoured) continue;
            if ((a.holder = holders.other_holder(a.atom, a.to.gid)) == nullptr &&
                (a.refusal = holders.refusal(a.atom, a.to)).empty()) {
                if (names_placement_element(a.to, die)) {
                    holders.note_move(a.atom, holders.location_of(a.atom), a.to);
                    continue;
                }
                a.refusal = "atom " + a.atom->get_string_hpath() + ": " + a.text + " names no placement site";
            }
            a.honoured = false;
            holders.drop_plan(a.atom);
            again = true;
        }
    }
    int clashes = 0;
    std::vector<std::string> refused;
    for (ASSIGNED& a : assigned) {
        const std::string path = a.atom->get_string_hpath();
        const int id = static_cast<int>(a.atom->get_id());
        if (a.holder) {
            DRUX::debug("Atom %s (%d) not placed at %s: the location is held by atom %s (%d)", path.c_str(), id,
                        a.text.c_str(), a.holder->get_string_hpath().c_str(), static_cast<int>(a.holder->get_id()));
            ++clashes;
            continue;
        }
        if (a.honoured && LOC_UTIL::set_node_location(a.atom, a.to)) continue;
        if (a.honoured) a.refusal = "atom " + path + ": " + a.text + " names no placement site";
        DRUX::debug("Atom %s (%d) not placed at %s: %s", path.c_str(), id, a.text.c_str(), a.refusal.c_str());
        refused.push_back(a.refusal);
    }
    if (clashes == 0 && refused.empty()) return true;
    if (failure) {
        // Each refusal by name (a few), the clashes by count.
        constexpr std::size_t shown = 3;
        std::string why;
        for (std::size_t k = 0; k < refused.size() && k < shown; ++k) why += (k ? "; " : "") + refused[k];
        if (refused.size() > shown) why += "; " + std::to_string(refused.size() - shown) + " more refused";
        if (clashes > 0)
            why += refused.empty() ? "their locations are held by other atoms"
                                   : "; " + std::to_string(clashes) + " more whose locations are held by other atoms";
        *failure = "some location assignments could not be honoured: " + why;
    }
    return false;
}

namespace {

// The GID an atom holds: its location, else the location its assignment
// names on the die.
std::optional<uint32_t> held_gid(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO* die)
{
    std::optional<LOCATION> at = LOC_UTIL::get_node_location(atom);
    if (!at) at = LOC_UTIL::get_assigned_node_location(atom, die);
    if (!at) return std::nullopt;
    return at->gid;
}

// Atoms that only a LUTRAM site holds belong to the LUTRAM pass, also on a
// die whose first logic block is LUTRAM capable (the logic-block filter
// would take them there and the logic-block rule refuse them).
bool lutram_only(const CDB_ATOM_NODE* atom, const FITCC_DEVICE* device)
{
    const std::vector<DEV_ELEMENT_ENUM> kinds = device->get_compatible_element_enums(atom->get_wysiwyg_type());
    if (kinds.empty()) return false;
    for (DEV_ELEMENT_ENUM k : kinds)
        if (k != DEV_ELEMENT_LUTRAM) return false;
    return true;
}

// How many RAM slices one RAM block of the die holds: the RAM pass's
// clusters are no larger (the clusterer's own bound, by address width,
// may exceed the block).
int ram_sites_per_block(const DYGR_PLACE_INFO* place)
{
    if (place->get_num_locations(DEV_ELEMENT_RAM_BLOCK) == 0) return 1;
    int n = 0;
    for (uint32_t child : place->get_children(place->get_gids_of_type(DEV_ELEMENT_RAM_BLOCK).front()))
        if (place->get_element_type(child) == DEV_ELEMENT_RAM) ++n;
    return std::max(n, 1);
}

// An IO buffer or IO register sits in the block of the pad it serves
// (LBLK_LAB::pad_of): once the pad is placed or assigned a location, only
// that block's sites are its. The pad's GID, else DEV_ILLEGAL_GLOBAL_ID.
uint32_t pad_block_of(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO* die)
{
    const CDB_ATOM_NODE* pad = LBLK_LAB::pad_of(atom);
    const std::optional<uint32_t> gid = pad ? held_gid(pad, die) : std::nullopt;
    return gid && dev_is_placement_gid(*gid) ? *gid : DEV_ILLEGAL_GLOBAL_ID;
}

// The atom whose block an atom shares: the pin an IO buffer or IO register
// serves (LBLK_LAB::pad_of), the DSP or RAM atom a packed register sits
// with (LBLK_LAB::block_atom_of).
struct ANCHOR {
    const CDB_ATOM_NODE* atom = nullptr;
    bool pin = false;
};
ANCHOR anchor_of(const CDB_ATOM_NODE* atom)
{
    if (const CDB_ATOM_NODE* pad = LBLK_LAB::pad_of(atom)) return {pad, true};
    return {LBLK_LAB::block_atom_of(atom), false};
}

// Whether atoms may share the block of an atom of this kind.
bool is_anchor_kind(LBLK_SITE_CLASS kind)
{
    return kind == LBLK_SITE_CLASS::IO_PAD || kind == LBLK_SITE_CLASS::DSP || kind == LBLK_SITE_CLASS::RAM;
}

// The block whose sites an anchor on `gid` shares: a pad's IO block and a
// DSP block are the site itself, a RAM slice's is its RAM block.
uint32_t anchor_block(const DYGR_PLACE_INFO* place, uint32_t gid)
{
    const DYGR_PLACE_BLOCK* b = dev_is_placement_gid(gid) ? place->get_place_block(gid) : nullptr;
    if (!b) return DEV_ILLEGAL_GLOBAL_ID;
    return b->is_top_level() ? gid : b->get_parent_gid();
}

// The atoms that share an anchor's block: among the atoms it feeds or is
// fed by, and theirs (a pin's registers sit behind its buffers).
std::vector<const CDB_ATOM_NODE*> followers_of(const CDB_ATOM_NODE* anchor)
{
    std::vector<const CDB_ATOM_NODE*> near, out;
    auto neighbours = [](const CDB_ATOM_NODE* a, std::vector<const CDB_ATOM_NODE*>& into) {
        for (const CDB_ATOM_OTERM* o : a->coterms())
            if (o)
                for (const CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN)) into.push_back(t->get_my_node());
        for (const CDB_ATOM_ITERM* t : a->citerms())
            if (t && t->has_source())
                if (const CDB_ATOM_OTERM* s = t->get_source(CDB_TRAVERSE::FLATTEN)) into.push_back(s->get_my_node());
    };
    neighbours(anchor, near);
    const std::size_t first = near.size();
    for (std::size_t k = 0; k < first; ++k)
        if (anchor_of(near[k]).atom == anchor) neighbours(near[k], near);
    for (const CDB_ATOM_NODE* a : near)
        if (a != anchor && anchor_of(a).atom == anchor && std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
    return out;
}

struct PASS {
    const char* name;
    CLUSTER_FILTER filter;
    CLUSTERER clusterer;
    CLUSTER_HEURISTIC heuristic;
    int limit;
    LOC_SELECTOR selector;
    DEV_ELEMENT_ENUM element;
    DEV_PHYS_IMPL_ENUM impl;
};

// Free blocks of the kind and implementation, regions aside.
int free_blocks(const DYGR_PLACE_INFO* place, DEV_ELEMENT_ENUM element, DEV_PHYS_IMPL_ENUM impl,
                const std::unordered_set<uint32_t>& occupied)
{
    int n = 0;
    for (uint32_t gid : place->get_gids_of_type(element)) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(gid);
        n += b && b->get_phys_impl_enum() == impl && !occupied.count(gid) ? 1 : 0;
    }
    return n;
}

// Sites of one logic block of the implementation (its largest cluster).
int sites_per_block(const DYGR_PLACE_INFO* place, DEV_ELEMENT_ENUM element, DEV_PHYS_IMPL_ENUM impl)
{
    for (uint32_t gid : place->get_gids_of_type(element)) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(gid);
        if (!b || b->get_phys_impl_enum() != impl) continue;
        int n = 0;
        for (uint32_t child : place->get_children(gid)) {
            const DYGR_PLACE_BLOCK* site = place->get_place_block(child);
            n += site && site->get_phys_impl_enum() == impl ? 1 : 0;
        }
        return n;
    }
    return 0;
}

void run_pass(const PASS& pass, CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die, int blocks_for_later = -1)
{
    DRUX::debug("Placement pass: %s", pass.name);
    std::vector<CLUSTER> clusters =
        filter_netlist_and_cluster_nodes(netlist, pass.filter, pass.clusterer, pass.heuristic, pass.limit);
    const std::unordered_set<uint32_t> occupied = PLACE_UTIL::get_occupied_cbe_gids(netlist, die);
    if (blocks_for_later >= 0) {
        // The size limit is a preference, not the block's capacity: when
        // clusters that small outnumber the free blocks (less those a later
        // pass needs), cluster again with a larger limit, up to the sites
        // of a block. Designs that fit keep the given limit.
        const DYGR_PLACE_INFO* place = die->get_place_info();
        const int budget = free_blocks(place, pass.element, pass.impl, occupied) - blocks_for_later;
        const int capacity = sites_per_block(place, pass.element, pass.impl);
        int limit = pass.limit;
        while (budget > 0 && static_cast<int>(clusters.size()) > budget && limit < capacity) {
            const int64_t scaled = (int64_t(limit) * int64_t(clusters.size()) + budget - 1) / budget;
            limit = static_cast<int>(std::min<int64_t>(capacity, std::max<int64_t>(limit + 1, scaled)));
            DRUX::debug("%zu clusters for %d free blocks: clustering again with up to %d atoms each", clusters.size(),
                        budget, limit);
            clusters = filter_netlist_and_cluster_nodes(netlist, pass.filter, pass.clusterer, pass.heuristic, limit);
        }
    }
    const CLUSTER_PLACEMENT placement =
        place_clusters(clusters, pass.selector, occupied, pass.element, {pass.impl}, die);
    publish_cluster_placement(placement, die);
}

} // namespace

void auto_cluster_and_place_unplaced_nodes(CDB_ATOM_NETLIST* netlist, const FITCC_DEVICE* device,
                                           const DYGR_DIE_INFO* die, int lab_limit)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_PLACE_INFO* place = die->get_place_info();
    const int w = place->get_nx();
    const int h = place->get_ny();
    const CLUSTER_FILTER in_lab = CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_LAB, device, die);
    const CLUSTER_FILTER in_dsp = CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_DSP, device, die);
    const CLUSTER_FILTER in_ram = CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_RAM, device, die);
    const CLUSTER_FILTER in_lutram = CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_LUTRAM, device, die);
    const CLUSTER_FILTER lab_cell = [&](const CDB_ATOM_NODE* atom) {
        return !NODE_UTIL::is_virtual_io(atom) && !lutram_only(atom, device) && in_lab(atom);
    };
    // A LUTRAM site also holds a plain logic cell, so the LUTRAM filter
    // alone takes the logic cells the logic-block pass leaves (virtual
    // IOs): each would fill a LUTRAM block of its own. They are the
    // single-cell pass's; this pass takes the atoms only such a site holds.
    const CLUSTER_FILTER lutram_cell = [&](const CDB_ATOM_NODE* atom) {
        return lutram_only(atom, device) && in_lutram(atom);
    };
    // A DSP or RAM atom whose packed registers are placed belongs in their
    // block, which a pass does not look for (it counts the block as taken):
    // the greedy step, under the host's rules, places it there.
    const auto beside_placed_registers = [](const CDB_ATOM_NODE* atom) {
        for (const CDB_ATOM_NODE* r : followers_of(atom))
            if (LOC_UTIL::get_node_location(r)) return true;
        return false;
    };
    const CLUSTER_FILTER dsp_cell = [&](const CDB_ATOM_NODE* atom) {
        return in_dsp(atom) && !beside_placed_registers(atom);
    };
    const CLUSTER_FILTER ram_cell = [&](const CDB_ATOM_NODE* atom) {
        return in_ram(atom) && !beside_placed_registers(atom);
    };
    // The logic cells the single-cell pass will take, one block each.
    int single_cells = 0;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        single_cells += in_lab(atom) && !lab_cell(atom) && !lutram_cell(atom) ? 1 : 0;
    // The chain filter alone would take placed chain cells too, and move
    // them: only atoms without a place are this driver's.
    const CLUSTER_FILTER unplaced_chain_cell = [&](const CDB_ATOM_NODE* atom) {
        return !held_gid(atom, die) && CLUSTER_FILTERS::carry_chain_node(atom);
    };
    const PASS passes[] = {
        {"carry chains", unplaced_chain_cell, CLUSTER_FUNCS::carry_chain_clusterer,
         CLUSTER_HEURISTICS::carry_chain_heuristic, 20, LOC_SELECT_FUNCS::random_loc, DEV_ELEMENT_LAB,
         DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_ALE_FF)},
        {"logic blocks", lab_cell, CLUSTER_FUNCS::lab_clusterer, CLUSTER_HEURISTICS::region_heuristic, lab_limit,
         LOC_SELECT_FUNCS::random_loc, DEV_ELEMENT_LAB, DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_ALE_FF)},
        {"LUTRAMs", lutram_cell, CLUSTER_FUNCS::lutram_clusterer, CLUSTER_HEURISTICS::ram_name_heuristic, 100,
         LOC_SELECT_FUNCS::sequential_loc, DEV_ELEMENT_LAB, DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_LUTRAM)},
        {"RAM slices", ram_cell, CLUSTER_FUNCS::mlab_clusterer, CLUSTER_HEURISTICS::ram_name_heuristic,
         std::min(100, ram_sites_per_block(place)), LOC_SELECT_FUNCS::sequential_loc, DEV_ELEMENT_RAM_BLOCK, DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_GENERIC)},
        {"DSP blocks", dsp_cell, CLUSTER_FUNCS::singular_clusterer<0>, CLUSTER_HEURISTICS::uniform_heuristic, 1,
         LOC_SELECT_FUNCS::sequential_loc, DEV_ELEMENT_DSP, DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_GENERIC)},
        {"single logic cells", in_lab, CLUSTER_FUNCS::singular_clusterer<0>, CLUSTER_HEURISTICS::uniform_heuristic, 1,
         LOC_SELECT_FUNCS::circular_loc(w / 2, h / 2, static_cast<uint32_t>(std::min(w, h) / 2)), DEV_ELEMENT_LAB,
         DEV_PHYS_IMPL_ENUM(DEV_PHYS_IMPL_ALE_FF)},
    };
    run_pass(passes[0], netlist, die);
    run_pass(passes[1], netlist, die, single_cells);
    for (std::size_t k = 2; k < std::size(passes); ++k) run_pass(passes[k], netlist, die);
    publish_node_placement(place_unplaced_nodes(netlist, device, die), die);
}

NODE_PLACEMENT place_unplaced_nodes(CDB_ATOM_NETLIST* netlist, const FITCC_DEVICE* device, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_PLACE_INFO* place = die->get_place_info();
    std::unordered_set<uint32_t> occupied = PLACE_UTIL::get_occupied_ble_gids(netlist, die);
    // A kind's locations include sites the atom may not take (the pipeline,
    // DSP and RAM register sites are register sites too, a full LAB's
    // sites), so each free one is asked of the host's rules; the choices
    // of this walk count as held.
    PLACE_UTIL::SITE_HOLDERS holders(netlist, die);
    NODE_PLACEMENT placement;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->is_port()) continue;
        if (held_gid(atom, die)) {
            DRUX::debug("node already is placed %s (%d)", atom->get_string_hpath().c_str(), static_cast<int>(atom->get_id()));
            continue;
        }
        bool any_kind = false;
        bool taken = false;
        const uint32_t pad = pad_block_of(atom, die);
        for (DEV_ELEMENT_ENUM kind : device->get_compatible_element_enums(atom->get_wysiwyg_type())) {
            if (place->get_num_locations(kind) == 0) continue;
            any_kind = true;
            for (uint32_t gid : place->get_gids_of_type(kind)) {
                if (occupied.count(gid)) continue;
                if (pad != DEV_ILLEGAL_GLOBAL_ID) {
                    const DYGR_PLACE_BLOCK* site = place->get_place_block(gid);
                    if (!site || site->get_parent_gid() != pad) continue;
                }
                const LOCATION at{gid, kind};
                if (!holders.refusal(atom, at).empty()) continue;
                occupied.insert(gid);
                holders.note_move(atom, std::nullopt, at);
                placement.emplace(gid, atom);
                taken = true;
                break;
            }
            if (taken) break;
        }
        if (!any_kind) {
            char text[512];
            std::snprintf(text, sizeof text, "Could not find a dev element for node %s (%d) with more than 0 locations",
                          atom->get_string_hpath().c_str(), static_cast<int>(atom->get_id()));
            throw STOP(text);
        }
        if (!taken)
            DRUX::debug("node %s (%d) not placed: no free location of a compatible kind that can take it",
                        atom->get_string_hpath().c_str(), static_cast<int>(atom->get_id()));
    }
    return placement;
}

void publish_node_placement(const NODE_PLACEMENT& placement, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_PLACE_INFO* place = die->get_place_info();
    // In GID order, so the debug lines read the same on every run.
    std::vector<std::pair<uint32_t, CDB_ATOM_NODE*>> ordered(placement.begin(), placement.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [gid, atom] : ordered) {
        const DYGR_PLACE_BLOCK* block = place->get_place_block(gid);
        INTERNAL_CHECK(block != nullptr, "block", FITTER_MODULE_TAG);
        LOC_UTIL::set_node_location(atom, LOCATION{gid, block->get_element_enum()});
    }
}

std::vector<CDB_ATOM_NODE*> get_unplaced_nodes(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    std::vector<CDB_ATOM_NODE*> out;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (!atom->is_port() && !atom->is_hierarchical() && !held_gid(atom, die))
            out.push_back(const_cast<CDB_ATOM_NODE*>(atom));
    return out;
}

std::vector<CDB_ATOM_NODE*> get_unplaced_pins(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO*)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    std::vector<CDB_ATOM_NODE*> out;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (LBLK_LAB::site_class(atom) == LBLK_SITE_CLASS::IO_PAD && !NODE_UTIL::is_virtual_io(atom) &&
            !atom->is_placed())
            out.push_back(const_cast<CDB_ATOM_NODE*>(atom));
    return out;
}

namespace PLACE_UTIL {

namespace {

uint32_t lab_holding(const DYGR_PLACE_INFO* place, uint32_t gid)
{
    return dev_is_placement_gid(gid) ? LBLK_LAB::lab_of(*place, gid) : DEV_ILLEGAL_GLOBAL_ID;
}

void drop(std::unordered_map<uint32_t, std::vector<const CDB_ATOM_NODE*>>& map, uint32_t key, const CDB_ATOM_NODE* atom)
{
    auto it = map.find(key);
    if (it == map.end()) return;
    std::vector<const CDB_ATOM_NODE*>& atoms = it->second;
    atoms.erase(std::remove(atoms.begin(), atoms.end(), atom), atoms.end());
    if (atoms.empty()) map.erase(it);
}

} // namespace

SITE_HOLDERS::SITE_HOLDERS(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    m_die = die;
    m_place = die->get_place_info();
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (const std::optional<LOCATION> at = LOC_UTIL::get_node_location(atom)) note_move(atom, std::nullopt, *at);
}

const CDB_ATOM_NODE* SITE_HOLDERS::other_holder(const CDB_ATOM_NODE* atom, uint32_t gid) const
{
    auto it = m_on_site.find(gid);
    if (it == m_on_site.end()) return nullptr;
    for (const CDB_ATOM_NODE* a : it->second)
        if (a != atom) return a;
    return nullptr;
}

std::optional<LOCATION> SITE_HOLDERS::location_of(const CDB_ATOM_NODE* atom) const
{
    auto it = m_at.find(atom);
    if (it == m_at.end()) return std::nullopt;
    return it->second;
}

std::optional<LOCATION> SITE_HOLDERS::misfit(const CDB_ATOM_NODE* partner, bool or_assigned,
                                             const std::function<bool(const LOCATION&)>& fits) const
{
    auto planned = m_plan.find(partner);
    if (planned != m_plan.end() && fits(planned->second)) return std::nullopt;
    std::optional<LOCATION> at = location_of(partner);
    if (!at && or_assigned) at = LOC_UTIL::get_assigned_node_location(partner, m_die);
    if (at && !fits(*at)) return at;
    return std::nullopt;
}

void SITE_HOLDERS::note_move(const CDB_ATOM_NODE* atom, const std::optional<LOCATION>& from, const LOCATION& to)
{
    m_at[atom] = to;
    if (from) {
        drop(m_on_site, from->gid, atom);
        const uint32_t lab = lab_holding(m_place, from->gid);
        if (lab != DEV_ILLEGAL_GLOBAL_ID) drop(m_in_lab, lab, atom);
    }
    m_on_site[to.gid].push_back(atom);
    const uint32_t lab = lab_holding(m_place, to.gid);
    if (lab != DEV_ILLEGAL_GLOBAL_ID) m_in_lab[lab].push_back(atom);
}

std::string SITE_HOLDERS::refusal(const CDB_ATOM_NODE* atom, const LOCATION& to) const
{
    INTERNAL_CHECK(atom != nullptr, "atom", FITTER_MODULE_TAG);
    if (to.gid == DEV_ILLEGAL_GLOBAL_ID || !dev_is_placement_gid(to.gid)) return {};
    const DYGR_PLACE_BLOCK* site = m_place->get_place_block(to.gid);
    if (!site || site->get_element_enum() != to.element) return {};
    const std::string head = site->get_name() + " cannot take atom " + atom->get_string_hpath();
    // Atoms the host's rule gives no site of their own (black boxes and
    // the like) are left to the element check.
    const LBLK_SITE_CLASS kind = LBLK_LAB::site_class(atom);
    if (kind != LBLK_SITE_CLASS::NONE && !LBLK_LAB::accepts(kind, *site))
        return head + " (" + LBLK_LAB::class_name(kind) + "): the site cannot hold it";
    if (const CDB_ATOM_NODE* other = other_holder(atom, to.gid))
        return head + ": atom " + other->get_string_hpath() + " sits there";
    // An IO buffer or register shares its pin's IO block, a register packed
    // into a DSP or RAM block the block of the atom it is packed with.
    const ANCHOR anchor = anchor_of(atom);
    if (anchor.atom) {
        const std::optional<LOCATION> at = misfit(anchor.atom, true, [&](const LOCATION& l) {
            const uint32_t block = anchor_block(m_place, l.gid);
            return block == DEV_ILLEGAL_GLOBAL_ID || block == site->get_parent_gid();
        });
        if (at) {
            const std::string on = anchor.atom->get_string_hpath() + " on " + m_place->get_place_block(at->gid)->get_name();
            return anchor.pin ? head + ": it serves pin " + on + ", another IO block"
                              : head + ": it is packed with " + on + ", in another block";
        }
    }
    if (is_anchor_kind(kind)) {
        const uint32_t block = anchor_block(m_place, to.gid);
        auto in_block = [&](const LOCATION& l) {
            const DYGR_PLACE_BLOCK* cs = dev_is_placement_gid(l.gid) ? m_place->get_place_block(l.gid) : nullptr;
            return !cs || cs->get_parent_gid() == block;
        };
        for (const CDB_ATOM_NODE* cell : followers_of(atom)) {
            const std::optional<LOCATION> at = misfit(cell, false, in_block);
            if (!at) continue;
            const std::string on = cell->get_string_hpath() + " sits on " + m_place->get_place_block(at->gid)->get_name();
            return kind == LBLK_SITE_CLASS::IO_PAD ? head + ": its IO cell " + on + ", in another IO block"
                                                   : head + ": its packed register " + on + ", in another block";
        }
    }

    // The LAB rule on the LAB's atoms with this one. Nothing later in the
    // flow checks it: the router leaves signals made inside a LAB to the
    // LAB, so an overfilled LAB would route and commit.
    const uint32_t lab = lab_holding(m_place, to.gid);
    if (lab == DEV_ILLEGAL_GLOBAL_ID) return {};
    std::vector<const CDB_ATOM_NODE*> atoms;
    auto held = m_in_lab.find(lab);
    if (held != m_in_lab.end())
        for (const CDB_ATOM_NODE* a : held->second)
            if (a != atom) atoms.push_back(a);
    atoms.push_back(atom);
    const LBLK_LAB_USE use = LBLK_LAB::lab_use(atoms);
    if (LBLK_LAB::lab_fits(use)) return {};
    std::string why;
    auto add = [&](const std::string& part) { why += (why.empty() ? "" : "; ") + part; };
    if (use.inputs > LBLK_LAB::max_inputs)
        add("read " + std::to_string(use.inputs) + " signals, more than its " + std::to_string(LBLK_LAB::max_inputs) +
            " input pins");
    if (use.outputs > LBLK_LAB::max_outputs)
        add("drive " + std::to_string(use.outputs) + " outputs, more than its " + std::to_string(LBLK_LAB::max_outputs) +
            " output pins");
    if (use.control_sets > LBLK_LAB::max_control_sets)
        add("hold registers of " + std::to_string(use.control_sets) + " control sets, more than its " +
            std::to_string(LBLK_LAB::max_control_sets) + " clock pins carry");
    if (why.empty()) why = "break its pin or control-set limits";
    return m_place->get_place_block(lab)->get_name() + " cannot take atom " + atom->get_string_hpath() +
           ": its atoms would " + why;
}

std::unordered_set<uint32_t> get_occupied_ble_gids(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    std::unordered_set<uint32_t> out;
    for (const CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (const std::optional<uint32_t> gid = held_gid(atom, die)) out.insert(*gid);
    return out;
}

std::unordered_set<uint32_t> get_occupied_cbe_gids(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    const DYGR_CBE_MAP* cbe = die->get_place_info()->get_cbe_map();
    std::unordered_set<uint32_t> out;
    for (uint32_t gid : get_occupied_ble_gids(netlist, die)) out.insert(cbe->get_cbe_gid(gid));
    return out;
}

} // namespace PLACE_UTIL

} // namespace DRUX

// Locations and the placement of atoms by their location assignments.
#include "h/drux_placer.h"

#include <unordered_map>
#include "cdb_atom_mutator.h"
#include "dev_device.h"
#include "dev_location.h"
#include "h/drux_hdb_util.h"
#include "h/drux_util.h"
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

bool place_constrained(CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die)
{
    INTERNAL_CHECK(netlist != nullptr, "netlist", FITTER_MODULE_TAG);
    INTERNAL_CHECK(die != nullptr, "die_info", FITTER_MODULE_TAG);
    // Who holds each location now; kept up to date as atoms move.
    std::unordered_map<uint32_t, CDB_ATOM_NODE*> holder;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        if (const auto at = LOC_UTIL::get_node_location(atom)) holder.emplace(at->gid, atom);
    bool all = true;
    for (CDB_ATOM_NODE* atom : netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
        const std::optional<std::string> text = HDB_UTIL::get_node_location_string(atom);
        if (!text) continue;
        const std::optional<LOCATION> to = LOC_UTIL::get_location_from_string(*text, die);
        if (!to) continue;
        auto held = holder.find(to->gid);
        if (held != holder.end() && held->second != atom) {
            DRUX::debug("Atom %s (%d) not placed at %s: the location is held by atom %s (%d)",
                        atom->get_string_hpath().c_str(), static_cast<int>(atom->get_id()), text->c_str(),
                        held->second->get_string_hpath().c_str(), static_cast<int>(held->second->get_id()));
            all = false;
            continue;
        }
        const std::optional<LOCATION> from = LOC_UTIL::get_node_location(atom);
        if (!LOC_UTIL::set_node_location(atom, *to)) {
            all = false;
            continue;
        }
        if (from && from->gid != to->gid) holder.erase(from->gid);
        holder[to->gid] = atom;
    }
    return all;
}

} // namespace DRUX

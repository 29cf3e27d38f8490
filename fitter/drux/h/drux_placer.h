#pragma once
// Locations of the scripted flow and the placement of atoms by their
// location assignments.
//
// A location is a placement GID with its element kind. Location texts are
// the host die's location names ("<KIND>_X<x>_Y<y>_N<sub-location>" on the
// stand-in); the flow adds no syntax of its own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "dygr_die_info.h"
#include "fitcc_env.h"

namespace DRUX {

struct LOCATION {
    uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    bool operator==(const LOCATION& o) const { return gid == o.gid && element == o.element; }
    bool operator!=(const LOCATION& o) const { return !(*this == o); }
};

namespace LOC_UTIL {

// Places the atom at the location and answers true, overwriting any
// earlier place. A location whose GID names no placement element of its
// kind on the current device's die (the illegal GID included), or any
// location without a current device, is refused: false, the atom
// unchanged. An element kind outside the valid range is an internal error.
bool set_node_location(CDB_ATOM_NODE* atom, const LOCATION& location);

// The atom's location; nothing when either its GID or its element is unset.
std::optional<LOCATION> get_node_location(const CDB_ATOM_NODE* atom);

// The location the atom's location assignment names on the die; nothing
// without an assignment or for a text the die does not know.
std::optional<LOCATION> get_assigned_node_location(const CDB_ATOM_NODE* atom, const DYGR_DIE_INFO* die);

// The location a text names on the die, or nothing.
std::optional<LOCATION> get_location_from_string(const std::string& text, const DYGR_DIE_INFO* die);

} // namespace LOC_UTIL

// Places every atom whose location assignment names a location of the die
// (flattening walk, in walk order). An atom whose assigned location is
// held already by another atom (placed there earlier, or placed there by
// this walk), is of a site that cannot hold it, is in a LAB that could
// not take it beside the atoms it holds, or is away from the atoms it
// shares a block with (PLACE_UTIL::SITE_HOLDERS) stays where it is; the
// result is then false, after the other atoms are placed, and `failure`
// says why. Atoms that share a block are judged where this call leaves
// them, so a pin and its IO buffers move together from wherever they sat.
// True when every assignment was honoured.
bool place_constrained(CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die, std::string* failure = nullptr);

// The atom chosen for each placement GID by the greedy step.
using NODE_PLACEMENT = std::unordered_map<uint32_t, CDB_ATOM_NODE*>;

// Automatic placement of every unplaced atom, in six passes that each
// cluster one kind of atom and place the clusters on free blocks: carry
// chains, logic cells (at most `lab_limit` per cluster, more when clusters
// that small outnumber the free logic blocks), LUTRAMs (atoms only a
// LUTRAM site holds), RAM slices, DSP atoms, and the logic cells left over
// (the pins' cells) one by one around the grid's centre. The greedy step
// then takes what is left, among it the RAM and DSP atoms whose packed
// registers are placed (into those registers' block). A pass that cannot place a cluster stops the
// call (DRUX::STOP); what earlier passes placed stays.
void auto_cluster_and_place_unplaced_nodes(CDB_ATOM_NETLIST* netlist, const FITCC_DEVICE* device,
                                           const DYGR_DIE_INFO* die, int lab_limit);

// The greedy step: each atom that is neither a port, placed, nor assigned
// a location of the die takes the first free location (host order) of the
// first compatible element kind with a free one that the host's rules let
// it take (PLACE_UTIL::SITE_HOLDERS; an IO buffer or register beside its
// pad once the pad is placed or assigned); with none it stays unplaced.
// An atom whose compatible kinds have no location on the die at all stops
// the step (DRUX::STOP).
// Changes no atom.
NODE_PLACEMENT place_unplaced_nodes(CDB_ATOM_NETLIST* netlist, const FITCC_DEVICE* device, const DYGR_DIE_INFO* die);
void publish_node_placement(const NODE_PLACEMENT& placement, const DYGR_DIE_INFO* die);

// Non-port atoms (black-box shells aside) with neither a location nor an
// assigned location the die knows.
std::vector<CDB_ATOM_NODE*> get_unplaced_nodes(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die);
// Pins (IO pads) that are not virtual IOs and have no location: an
// assignment counts once drux_place_constrained has honoured it. The
// automatic placement leaves pins, and the router leaves their nets out.
std::vector<CDB_ATOM_NODE*> get_unplaced_pins(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die);

namespace PLACE_UTIL {

// The atoms on each placement site and in each LAB, for the refusals of
// hand and constrained placement; note_move keeps it current.
class SITE_HOLDERS {
public:
    SITE_HOLDERS(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die);
    // An atom other than `atom` on the site, or null.
    const CDB_ATOM_NODE* other_holder(const CDB_ATOM_NODE* atom, uint32_t gid) const;
    // Why the atom may not take the location, by the host's rules: a site
    // that cannot hold its kind of atom (LBLK_LAB::accepts), a site another
    // atom holds, an atom outside the block of the atom it shares a block
    // with (an IO buffer or register and its pin, a register packed into a
    // DSP or RAM block and that block's atom; placed, planned or assigned),
    // such a pin or block atom away from the placed or planned atoms that
    // share its block, or a LAB that with it beside the atoms it holds
    // would break the LAB rule. Empty when it may, or when the location
    // names no placement site of its kind (the location setter refuses
    // those).
    std::string refusal(const CDB_ATOM_NODE* atom, const LOCATION& to) const;
    void note_move(const CDB_ATOM_NODE* atom, const std::optional<LOCATION>& from, const LOCATION& to);
    // The atom's location as noted: where it was placed, or moved since.
    std::optional<LOCATION> location_of(const CDB_ATOM_NODE* atom) const;
    // A location the atom takes later in the same walk: the atoms that share
    // its block are judged against it rather than against where it is.
    void plan(const CDB_ATOM_NODE* atom, const LOCATION& to) { m_plan[atom] = to; }
    void drop_plan(const CDB_ATOM_NODE* atom) { m_plan.erase(atom); }

private:
    // Where an atom that shares a block with the one being judged sits so
    // that `fits` fails: nothing when its plan fits, else its noted
    // location (or, when `or_assigned`, its assigned one) if that fails.
    // A plan that does not fit is judged as if there were none; the
    // partner's own turn then refuses whichever of the two is left apart.
    std::optional<LOCATION> misfit(const CDB_ATOM_NODE* partner, bool or_assigned,
                                   const std::function<bool(const LOCATION&)>& fits) const;

    const DYGR_DIE_INFO* m_die;
    const DYGR_PLACE_INFO* m_place;
    std::unordered_map<uint32_t, std::vector<const CDB_ATOM_NODE*>> m_on_site;
    std::unordered_map<uint32_t, std::vector<const CDB_ATOM_NODE*>> m_in_lab;
    std::unordered_map<const CDB_ATOM_NODE*, LOCATION> m_at;
    std::unordered_map<const CDB_ATOM_NODE*, LOCATION> m_plan;
};

// The location of every atom (placed, else assigned on the die), ports too.
std::unordered_set<uint32_t> get_occupied_ble_gids(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die);
// The blocks (CBEs) that hold those locations.
std::unordered_set<uint32_t> get_occupied_cbe_gids(const CDB_ATOM_NETLIST* netlist, const DYGR_DIE_INFO* die);
} // namespace PLACE_UTIL

} // namespace DRUX

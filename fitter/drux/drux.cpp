// The scripted flow's entry points.
#include "h/drux.h"

#include <cctype>
#include <string>
#include <vector>
#include "amm_atom_mod_utility.h"
#include "dev_device.h"
#include "dsym_dev_element_enum_sys.h"
#include "fitcc_env.h"
#include "gen_profile_bins.h"
#include "h/drux_placer.h"
#include "h/drux_router.h"
#include "h/drux_util.h"
#include "mem_manager.h"
#include "msg_internal_error.h"
#include "ysym_sys.h"

namespace {

// Carries out the scripted commands that place atoms, route the design and turn ports into virtual
// IOs, all on the current fitter environment and device. The single-atom overloads first resolve
// the atom from a path or an id, then resolve the location from text, a global id or coordinates,
// and finally meet in one checked setter. Failures come back as false; the optional failure string
// is filled for some of them only, while misses in a lookup go to the debug output. Nothing is
// cached here, so each command fetches the environment, netlist and die afresh.
const MEM_INITIALIZER s_mem_initializer(FITTER_MODULE_TAG);

FITCC_ENV* env()
{
    FITCC_ENV* e = FITCC_ENV::s_env;
    INTERNAL_CHECK(e != nullptr, "env", FITTER_MODULE_TAG);
    return e;
}

const DYGR_DIE_INFO* die()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    INTERNAL_CHECK(device != nullptr, "device", FITTER_MODULE_TAG);
    const DYGR_DIE_INFO* d = device->get_die_info();
    INTERNAL_CHECK(d != nullptr, "die_info", FITTER_MODULE_TAG);
    return d;
}

// Goes through env(), so a missing environment is caught by its check before the netlist is asked
// for.
CDB_ATOM_NETLIST* netlist()
{
    CDB_ATOM_NETLIST* n = env()->get_atom_netlist();
    INTERNAL_CHECK(n != nullptr, "netlist", FITTER_MODULE_TAG);
    return n;
}

// The element kind a name gives, upper-cased first; DEV_ELEMENT_INVALID
// for a name that gives none, after listing the valid names.
DEV_ELEMENT_ENUM element_of(const std::string& name)
{
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    YSYM_SCOPED_SYMBOL<DEV_LOCATION_ELEMENT_NAMESPACE> symbol(YSYM::get(DEV_LOCATION_ELEMENT_NAMESPACE, upper.c_str()));
    // A name unknown to the symbol table gives a null symbol, which must not reach the conversion.
    const DEV_ELEMENT_ENUM element = symbol.is_null() ? DEV_ELEMENT_INVALID : dsym_symbol_to_enum(symbol);
    if (element != DEV_ELEMENT_INVALID) return element;
    if (drux_debug) {
        DRUX::debug("dev element %s not found", name.c_str());
        DRUX::debug("Valid Dev ELEMENTS:");
        const int generic = static_cast<int>(dsym_get_generic_dev_element_enum());
        const int max = dsym_get_max_dev_element_enum();
        // Starts at 1 and stops before the generic kinds or the maximum, whichever comes first.
        for (int e = 1; e < generic && e < max; ++e)
            DRUX::debug("%s", dstr_get_debug_string(static_cast<DEV_ELEMENT_ENUM>(e)));
    }
    return DEV_ELEMENT_INVALID;
}

// The atom of a name or an id, with the debug text of a miss.
CDB_ATOM_NODE* find_atom(const std::string& hpath, const char* miss)
{
    // The first member tells whether the search succeeded; the second is used only then. Callers
    // get null on a miss and need not report it again, and the format they pass must take a string
    // here, but an integer in the id overload.
    const DRUX::ATOM_SEARCH found = DRUX::NODE_UTIL::find_node_with_hpath(hpath, netlist());
    if (!found.first) DRUX::debug(miss, hpath.c_str());
    return found.first ? found.second : nullptr;
}
CDB_ATOM_NODE* find_atom(unsigned int id, const char* miss)
{
    const DRUX::ATOM_SEARCH found = DRUX::NODE_UTIL::find_node_with_id(id, netlist());
    if (!found.first) DRUX::debug(miss, static_cast<int>(id));
    return found.first ? found.second : nullptr;
}

// The location setter behind the host's placement refusals (site kind,
// occupancy, the LAB rule); a refusal says why in `failure`.
bool place_checked(CDB_ATOM_NODE* atom, const DRUX::LOCATION& at, std::string* failure)
{
    // Without a device the location setter refuses every location itself.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* d = device ? device->get_die_info() : nullptr;
    // The record of occupied sites is rebuilt from the netlist on every call, so it reflects the
    // placements made by earlier commands. An empty string means no objection.
    const std::string why = d ? DRUX::PLACE_UTIL::SITE_HOLDERS(netlist(), d).refusal(atom, at) : std::string();
    if (!why.empty()) {
        DRUX::debug("%s", why.c_str());
        if (failure) *failure = why;
        return false;
    }
    return DRUX::LOC_UTIL::set_node_location(atom, at);
}

bool place_at_text(CDB_ATOM_NODE* atom, const std::string& text, const DYGR_DIE_INFO* d, std::string* failure)
{
    // A null atom has already been reported by find_atom, so this returns without a further
    // message.
    if (!atom) return false;
    const std::optional<DRUX::LOCATION> at = DRUX::LOC_UTIL::get_location_from_string(text, d);
    if (!at) {
        DRUX::debug("location %s not found", text.c_str());
        return false;
    }
    return place_checked(atom, *at, failure);
}

// The location setter refuses a GID that names no placement element of
// the kind (the illegal GID included).
bool place_at_gid(CDB_ATOM_NODE* atom, unsigned int gid, const std::string& element, std::string* failure)
{
    if (!atom) return false;
    const DEV_ELEMENT_ENUM kind = element_of(element);
    if (kind == DEV_ELEMENT_INVALID) return false;
    return place_checked(atom, DRUX::LOCATION{gid, kind}, failure);
}

// The sign of i selects the lookup: zero or more names a routing element, a negative value a
// placement element. With i = 0 the routing element's id is translated to its pipeline-register
// site, while with i = -1 the id found in the placement data is used directly.
bool place_at_coordinates(CDB_ATOM_NODE* atom, int x, int y, int z, int i, const std::string& element,
                          std::string* failure)
{
    if (!atom) return false;
    const DEV_ELEMENT_ENUM kind = element_of(element);
    if (kind == DEV_ELEMENT_INVALID) return false;
    const DYGR_DIE_INFO* d = die();
    uint32_t gid = DEV_ILLEGAL_GLOBAL_ID;
    if (i >= 0) {
        gid = d->get_route_info()->get_gid(kind, x, y, z, i);
        if (gid == DEV_ILLEGAL_GLOBAL_ID) {
            DRUX::debug("No valid route gid found for dev elem %s and x %d, y %d , z %d, i %d", element.c_str(), x, y, z, i);
            return false;
        }
        // Only a pipeline register rides on a routing element, and it sits
        // on the element's pipeline-register site, which the host's rules
        // check like any other site.
        const uint32_t site = d->get_route_info()->get_tepi_site_gid(gid);
        if (site == DEV_ILLEGAL_GLOBAL_ID) {
            const std::string why = d->get_gid_name(gid) + " cannot take atom " + atom->get_string_hpath() +
                                    ": the routing element carries no pipeline-register site";
            DRUX::debug("%s", why.c_str());
            if (failure) *failure = why;
            return false;
        }
        // The site is a different element from the one the caller named, so its kind is read from
        // the placement data; the kind parsed from the name describes the routing element.
        return place_checked(atom, DRUX::LOCATION{site, d->get_place_info()->get_element_type(site)}, failure);
    } else {
        gid = d->get_place_info()->get_gid_of_type(kind, x, y, z);
        if (gid == DEV_ILLEGAL_GLOBAL_ID) {
            DRUX::debug("No valid place gid found for dev elem %s and x %d, y %d , z %d", element.c_str(), x, y, z);
            return false;
        }
    }
    return place_checked(atom, DRUX::LOCATION{gid, kind}, failure);
}

// "clk, d[0], d[1] and 4 more".
std::string some_names(const std::vector<CDB_ATOM_NODE*>& atoms)
{
    constexpr std::size_t shown = 3;
    std::string out;
    // With exactly three atoms all are named and no tail is added; an empty list gives an empty
    // string.
    for (std::size_t k = 0; k < atoms.size() && k < shown; ++k) out += (k ? ", " : "") + atoms[k]->get_string_hpath();
    if (atoms.size() > shown) out += " and " + std::to_string(atoms.size() - shown) + " more";
    return out;
}

// Tells whether leaving this atom unplaced costs any net. An output counts only if it has fan-out,
// an input if it is connected, and null terminals are skipped.
bool connected(const CDB_ATOM_NODE* atom)
{
    for (const CDB_ATOM_OTERM* o : atom->coterms())
        if (o && o->has_fanout(CDB_TRAVERSE::FLATTEN)) return true;
    for (const CDB_ATOM_ITERM* t : atom->citerms())
        if (t && t->is_connected()) return true;
    return false;
}

} // namespace

namespace DRUX {

bool place_atom(std::string hpath, std::string location, std::string* failure)
{
    // Fetched before the atom is looked up, so a missing device is caught first, whatever the
    // name.
    const DYGR_DIE_INFO* d = die();
    return place_at_text(find_atom(hpath, "atom %s not found"), location, d, failure);
}

bool place_atom(unsigned int id, std::string location, std::string* failure)
{
    const DYGR_DIE_INFO* d = die();
    return place_at_text(find_atom(id, "atom %d not found"), location, d, failure);
}

bool place_atom(unsigned int id, unsigned int gid, std::string element, std::string* failure)
{
    // The die isn't fetched here, unlike in the text overloads; place_checked copes with a missing
    // device itself.
    return place_at_gid(find_atom(id, "could not find atom %d"), gid, element, failure);
}

bool place_atom(std::string hpath, unsigned int gid, std::string element, std::string* failure)
{
    return place_at_gid(find_atom(hpath, "could not find atom %s"), gid, element, failure);
}

bool place_atom(std::string hpath, int x, int y, int z, int i, std::string element, std::string* failure)
{
    return place_at_coordinates(find_atom(hpath, "could not find atom %s"), x, y, z, i, element, failure);
}

bool place_atom(unsigned int id, int x, int y, int z, int i, std::string element, std::string* failure)
{
    return place_at_coordinates(find_atom(id, "could not find atom %d"), x, y, z, i, element, failure);
}

bool place_constrained(std::string* failure)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "DRUX::place_constrained");
    // Called only for its check, so that a missing environment is caught before the die is asked
    // for.
    env();
    const DYGR_DIE_INFO* d = die();
    // The three arguments select a different overload from this one, so this is not recursion.
    return DRUX::place_constrained(netlist(), d, failure);
}

bool place_unplaced_auto(std::string* failure)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "FIX::place_unplaced_auto");
    FITCC_ENV* e = env();
    const DYGR_DIE_INFO* d = die();
    CDB_ATOM_NETLIST* n = netlist();
    auto_cluster_and_place_unplaced_nodes(n, e->get_device(), d, 6);
    // Counted after the placer has run, so the result depends on what is still unplaced, including
    // atoms that were unplaced before the call.
    const size_t left = get_unplaced_nodes(n, d).size();
    // Pins are not this command's to place: a pin still without a location
    // fails the routing instead, which names it.
    if (left == 0) return true;
    if (failure) *failure = std::to_string(left) + " atoms could not be placed";
    return false;
}

bool populate_a2c_carry_chains()
{
    NODE_UTIL::populate_a2c_carry_chains(env()->get_chip_db_entry());
    return true;
}

bool route_auto(std::string* failure)
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "DRUX::route_auto");
    // The router leaves out the nets of unplaced atoms and pins; say so
    // afterwards.
    size_t connected_unplaced = 0;
    std::vector<CDB_ATOM_NODE*> pins;
    // Tests the pointers directly, because env() and die() would raise their checks here. Without
    // an environment, netlist or device the counts stay at zero and the router is still started.
    if (FITCC_ENV::s_env && FITCC_ENV::s_env->get_atom_netlist() && DMGR_UTILITY::get_current_device()) {
        // Adds one for each atom that has a connection; an unconnected one leaves no net unrouted
        // and isn't held against the result.
        for (const CDB_ATOM_NODE* atom : get_unplaced_nodes(netlist(), die())) connected_unplaced += connected(atom);
        for (CDB_ATOM_NODE* pin : get_unplaced_pins(netlist(), die()))
            if (connected(pin)) pins.push_back(pin);
    }
    DRUX_ROUTER router;
    // Runs even when something is unplaced, so a false result can still leave the other nets
    // routed.
    router.route();
    if (connected_unplaced == 0 && pins.empty()) return true;
    if (failure) {
        // Two atoms and one pin named clk give "2 unplaced atoms and 1 pin without a location
        // (clk) left their nets unrouted". With pins alone, the text starts at the pin count.
        std::string why = connected_unplaced ? std::to_string(connected_unplaced) + " unplaced atoms" : std::string();
        if (!pins.empty())
            why += (why.empty() ? "" : " and ") + std::to_string(pins.size()) +
                   (pins.size() == 1 ? " pin" : " pins") + " without a location (" + some_names(pins) + ")";
        *failure = why + " left their nets unrouted";
        // The advice concerns pins, so it is left out when only other atoms are unplaced.
        if (!pins.empty())
            *failure += ": assign pin locations (drux_place_constrained) or place pins with drux_place_atom, or make "
                        "them virtual IOs with drux_insert_virtual_ios";
    }
    return false;
}

bool insert_virtual_ios()
{
    GEN_PROFILE_BIN_SCOPE bin(FITTER_MODULE_TAG, "FIX::insert_virtual_ios");
    FITCC_ENV* e = env();
    CDB_ATOM_NETLIST* n = netlist();
    AMM_ATOM_MOD_UTILITY* amu = e->get_algorithm_independent_amu();
    // The ports are collected before any is changed, because the second loop edits the netlist and
    // must not do so while it is being traversed.
    std::vector<CDB_ATOM_NODE*> ports;
    for (CDB_ATOM_NODE* atom : n->nodes(CDB_TRAVERSE::FLATTEN))
        if (atom->is_port()) ports.push_back(atom);
    for (CDB_ATOM_NODE* port : ports) {
        // The existing IO buffer is bypassed before the virtual IO is put in, and both edits go
        // through the same modification utility.
        NODE_UTIL::bypass_io_buffer(port, amu);
        NODE_UTIL::insert_virtual_io(port, amu);
    }
    return true;
}

} // namespace DRUX

// The routing port map: read from the routing forest of the chip database
// entry (see h/u2b2_port_map.h).
#include "u2b2_port_map.h"
#include <algorithm>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dev_enums.h"
#include "dygr_die_info.h"
#include "u2b2/u2b2_placement_pins.h"
#include "gen/host_journal.h"

// Answers which route-graph nodes serve a logical port. The factory wraps an input or output term
// as a port; get_container asks u2b2_port_map_pins for the node ids, stores each with its type and
// writes the journal line, and get unpacks the values. For the ids placement_pins is asked first:
// it decides alone for atoms in hard blocks, and for other atoms until the entry has routing
// information. Where it returns false, routing_pins reads them from the routing forest.
std::string U2B2_LOGICAL_PORT::get_name() const
{
    if (m_iterm)
        return m_iterm->get_my_node()->get_string_hpath() + ":in" + std::to_string(m_iterm->get_port_type()) + ":" +
               std::to_string(m_iterm->get_port_index());
    if (m_oterm)
        return m_oterm->get_my_node()->get_string_hpath() + ":out" + std::to_string(m_oterm->get_port_type()) + ":" +
               std::to_string(m_oterm->get_port_index());
    return "none";
}

U2B2_LOGICAL_PORT U2B2_LOGICAL_PORT_FACTORY::create(const CDB_ATOM_ITERM* iterm)
{
    U2B2_LOGICAL_PORT p;
    p.m_iterm = iterm;
    return p;
}

U2B2_LOGICAL_PORT U2B2_LOGICAL_PORT_FACTORY::create(const CDB_ATOM_OTERM* oterm)
{
    U2B2_LOGICAL_PORT p;
    p.m_oterm = oterm;
    return p;
}

namespace {

// Accepts negative ids, so callers can pass a missing parent unchecked. Payloads that are not
// routing elements are dropped, and each node is kept once, in first-seen order.
void add_element(const CDB_RE_ROUTING& routing, int id, std::vector<uint32_t>& out)
{
    if (id < 0) return;
    const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
    if (!cdb_re_routing_is_routing_element(p)) return;
    const uint32_t node = dev_routing_index(cdb_re_routing_gid(p));
    if (std::find(out.begin(), out.end(), node) == out.end()) out.push_back(node);
}

} // namespace

std::vector<uint32_t> U2B2_PORT_MAP_CONTAINER::values(U2B2_PORT_MAP_TYPE_ENUM type) const
{
    std::vector<uint32_t> out;
    // A single entry is returned without a look at its type; from two entries on, only those of
    // the requested type come back.
    if (m_storage.size() == 1) {
        out.push_back(storage_to_value(m_storage.front()));
        return out;
    }
    for (STORAGE v : m_storage)
        if (has_type(v, type)) out.push_back(storage_to_value(v));
    return out;
}

namespace {

// The pins of a port's routing (ports of atoms outside hard blocks).
std::vector<uint32_t> routing_pins(const CDB_RE_ROUTING& routing, const U2B2_LOGICAL_PORT& port)
{
    std::vector<uint32_t> ids;
    if (port.get_oterm()) {
        // For an output the pins are the routing elements directly below its root, so an output
        // that leaves through two pins yields two ids.
        const int root = routing.get_oterm_mapping(port.get_oterm());
        if (root >= 0)
            for (int c = routing.get_first_child(root); c != -1; c = routing.get_next_sibling(c)) add_element(routing, c, ids);
    } else if (port.get_iterm()) {
        // For an input the pin is one step up from each mapped node. Two mappings under the same
        // parent give one id, since add_element drops repeats.
        for (int node : routing.get_iterm_mappings(port.get_iterm())) add_element(routing, routing.get_parent(node), ids);
    }
    return ids;
}

// The placement pin of a hard-block port, and of any other port while the
// design has no routing yet; false when the pins come from the routing.
bool placement_pins(const CDB_CHIP_DB_ENTRY* entry, const U2B2_LOGICAL_PORT& port, std::vector<uint32_t>& ids)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DYGR_DIE_INFO* die = device ? device->get_die_info() : nullptr;
    const CDB_ATOM_NETLIST* netlist = entry ? entry->get_atom_netlist() : nullptr;
    if (!die || !netlist) return false;
    const CDB_ATOM_NODE* atom = port.get_oterm() ? port.get_oterm()->get_my_node()
                                : port.get_iterm() ? port.get_iterm()->get_my_node()
                                                   : nullptr;
    if (!atom) return false;
    // Can rebuild the whole map if the netlist, placement or die has changed since the last call,
    // so a single port query may cost a pass over the netlist.
    const HOST::U2B2_PLACEMENT_PINS& map = HOST::u2b2_placement_pins(*netlist, *die);
    const bool hard = map.hard_block_of.count(atom) != 0;
    if (!hard && entry->has_routing_information()) return false;
    const auto& oterm_pin = hard ? map.oterm_pin : map.core_oterm_pin;
    const auto& iterm_pin = hard ? map.iterm_pin : map.core_iterm_pin;
    if (port.get_oterm()) {
        auto it = oterm_pin.find(port.get_oterm());
        if (it != oterm_pin.end()) ids.push_back(it->second);
    } else {
        auto it = iterm_pin.find(port.get_iterm());
        if (it != iterm_pin.end()) ids.push_back(it->second);
    }
    // True even if no pin was found: a hard-block port that got none answers with an empty list
    // and does not fall through to the routing.
    return true;
}

} // namespace

std::vector<uint32_t> HOST::u2b2_port_map_pins(const CDB_CHIP_DB_ENTRY* entry, const U2B2_LOGICAL_PORT& port)
{
    std::vector<uint32_t> ids;
    const CDB_RE_ROUTING* routing = entry ? entry->get_routing() : nullptr;
    // Whenever placement_pins returns false it has added nothing, so the assignment loses no ids.
    if (!placement_pins(entry, port, ids) && routing) ids = routing_pins(*routing, port);
    return ids;
}

U2B2_PORT_MAP_CONTAINER U2B2_PORT_MAP_DB::get_container(const U2B2_LOGICAL_PORT& port, U2B2_PORT_MAP_TYPE_ENUM type) const
{
    U2B2_PORT_MAP_CONTAINER c;
    // Other types give an empty container, which is still journaled, with size 0.
    if (type == U2B2_PORT_MAP_TYPE_ROUTING)
        for (uint32_t id : HOST::u2b2_port_map_pins(m_entry, port))
            c.push_back(U2B2_PORT_MAP_CONTAINER::make_storage(id, type));
    HOST::journal("U2B2_PORT_MAP_DB::get", port.get_name(), static_cast<int>(type), c.size());
    return c;
}

std::vector<uint32_t> U2B2_PORT_MAP_DB::get(const U2B2_LOGICAL_PORT& port, U2B2_PORT_MAP_TYPE_ENUM type) const
{
    return get_container(port, type).values(type);
}

// The routing port map: read from the routing forest of the chip database
// entry (see h/u2b2_port_map.h).
#include "u2b2_port_map.h"
#include <algorithm>
#include "cdb_atom_netlist_sys.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "dev_enums.h"
#include "gen/host_journal.h"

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

void add_element(const CDB_RE_ROUTING& routing, int id, std::vector<uint32_t>& out)
{
    if (id < 0) return;
    const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(id);
    if (!cdb_re_routing_is_routing_element(p)) return;
    const uint32_t node = dev_routing_index(cdb_re_routing_gid(p));
    if (std::find(out.begin(), out.end(), node) == out.end()) out.push_back(node);
}

} // namespace

std::vector<uint32_t> U2B2_PORT_MAP_DB::get(const U2B2_LOGICAL_PORT& port, U2B2_PORT_MAP_TYPE_ENUM type) const
{
    std::vector<uint32_t> ids;
    const CDB_RE_ROUTING* routing = m_entry ? m_entry->get_routing() : nullptr;
    if (routing && type == U2B2_PORT_MAP_TYPE_ROUTING) {
        if (port.get_oterm()) {
            const int root = routing->get_oterm_mapping(port.get_oterm());
            if (root >= 0)
                for (int c = routing->get_first_child(root); c != -1; c = routing->get_next_sibling(c))
                    add_element(*routing, c, ids);
        } else if (port.get_iterm()) {
            for (int node : routing->get_iterm_mappings(port.get_iterm())) add_element(*routing, routing->get_parent(node), ids);
        }
    }
    HOST::journal("U2B2_PORT_MAP_DB::get", port.get_name(), static_cast<int>(type), ids.size());
    return ids;
}

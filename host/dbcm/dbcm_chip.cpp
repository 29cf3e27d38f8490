// The chip model of a die (h/dbcm_chip.h): one intent instance per
// top-level block that has pins; ports are looked up through the route
// graph, so the model stores nothing per port.
#include "dbcm_chip.h"
#include "dev_enums.h"
#include "dev_location.h"
#include "dygr_die_info.h"

DBCM_CHIP::DBCM_CHIP(const DYGR_DIE_INFO* die) : m_die(die)
{
    if (!die) return;
    const DYGR_PLACE_INFO* place = die->get_place_info();
    const DYGR_ROUTE_INFO* route = die->get_route_info();
    for (uint32_t g = 1; g < place->get_num_elements(); ++g) {
        const DYGR_PLACE_BLOCK* b = place->get_place_block(g);
        if (!b || !b->is_top_level() || route->get_block_pins(g).empty()) continue;
        DBCM_INTENT_INSTANCE inst;
        inst.m_id = static_cast<int>(m_instances.size());
        inst.m_name = die->get_gid_name(g);
        inst.m_block = g;
        inst.m_x = b->get_x();
        inst.m_y = b->get_y();
        inst.m_subloc = b->get_subloc();
        m_by_block.emplace(g, inst.m_id);
        m_by_name.emplace(inst.m_name, inst.m_id);
        m_instances.push_back(std::move(inst));
    }
}

const DBCM_INTENT_INSTANCE* DBCM_CHIP::get_intent_instance(int instance_id) const
{
    if (instance_id < 0 || instance_id >= get_num_instances()) return nullptr;
    return &m_instances[static_cast<std::size_t>(instance_id)];
}

bool DBCM_CHIP::get_grid_position(const std::string& name, int& x, int& y, int& subloc) const
{
    auto it = m_by_name.find(name);
    if (it == m_by_name.end()) return false;
    const DBCM_INTENT_INSTANCE& inst = m_instances[static_cast<std::size_t>(it->second)];
    x = inst.m_x;
    y = inst.m_y;
    subloc = inst.m_subloc;
    return true;
}

int DBCM_CHIP::get_instance_id_of_block(uint32_t block_gid) const
{
    auto it = m_by_block.find(block_gid);
    return it == m_by_block.end() ? DBCM_TREE::INVALID : it->second;
}

std::vector<uint32_t> DBCM_CHIP::get_physical_ports(int instance_id) const
{
    std::vector<uint32_t> ports;
    const DBCM_INTENT_INSTANCE* inst = get_intent_instance(instance_id);
    if (!inst) return ports;
    for (uint32_t pin : m_die->get_route_info()->get_block_pins(inst->m_block)) ports.push_back(dev_routing_index(pin));
    return ports;
}

int DBCM_CHIP::get_port_instance_id(uint32_t port_id) const
{
    if (!m_die) return DBCM_TREE::INVALID;
    const uint32_t block = m_die->get_route_info()->get_blc_place_block_gid(dev_routing_gid(port_id));
    if (block == DEV_ILLEGAL_GLOBAL_ID) return DBCM_TREE::INVALID;
    return get_instance_id_of_block(block);
}

std::string DBCM_CHIP::get_port_name(uint32_t port_id) const
{
    if (!m_die) return "";
    const DYGR_ROUTE_INFO* route = m_die->get_route_info();
    const uint32_t gid = dev_routing_gid(port_id);
    DEV_LOCATION location;
    if (!m_die->get_location(gid, location)) return "";
    const DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(location[DEV_LOCATION_ELEMENT]);
    const int index = location[DEV_LOCATION_INDEX];
    // Clock inputs are named by their index; other pins by their port.
    if (element == DEV_ELEMENT_BLOCK_CLK) return "clk[" + std::to_string(index) + "]";
    uint16_t block_type = 0;
    int port_type = 0;
    std::string name;
    if (!route->get_top_level_port_info(element, index, block_type, port_type, name)) return "";
    return name;
}

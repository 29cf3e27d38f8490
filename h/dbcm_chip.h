#pragma once
// The chip model of a die: every top-level block of the grid (logic
// blocks, DSP and RAM blocks, IO pads, PLLs) as an intent instance with a
// name and a grid position (x, y, sub-location), and the block's pins as
// its physical ports. A physical port's id is the route-graph node id of
// its pin, the id the U2B2 port maps carry; its name is the block port
// name of the route graph (DYGR_ROUTE_INFO::get_block_icd_port_names), so
// a port's instance and name lead back to the pin through the place block
// of the instance. The model is built once per die and never changes.
//
// Journal: none (plain look-ups).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>
#include "host_api.h"

class DYGR_DIE_INFO;

// Chip-model tree ids: INVALID names no instance.
struct DBCM_TREE {
    static constexpr int INVALID = -1;
};

class HOST_API DBCM_INTENT_INSTANCE {
public:
    int get_id() const { return m_id; }
    const std::string& get_name() const { return m_name; }
    // The top-level place block the instance stands for.
    uint32_t get_block_gid() const { return m_block; }
    int get_x() const { return m_x; }
    int get_y() const { return m_y; }
    int get_subloc() const { return m_subloc; }

private:
    friend class DBCM_CHIP;
    int m_id = DBCM_TREE::INVALID;
    std::string m_name;
    uint32_t m_block = 0;
    int m_x = 0, m_y = 0, m_subloc = 0;
};

class HOST_API DBCM_CHIP {
public:
    explicit DBCM_CHIP(const DYGR_DIE_INFO* die);

    const DYGR_DIE_INFO* get_die() const { return m_die; }
    int get_num_instances() const { return static_cast<int>(m_instances.size()); }
    // The instance of an id, or null.
    const DBCM_INTENT_INSTANCE* get_intent_instance(int instance_id) const;
    // The grid position of an instance by name; false for an unknown name.
    bool get_grid_position(const std::string& name, int& x, int& y, int& subloc) const;
    // The instance standing for a top-level place block, or DBCM_TREE::INVALID.
    int get_instance_id_of_block(uint32_t block_gid) const;
    // The physical ports of an instance: its block's pins, inputs first.
    std::vector<uint32_t> get_physical_ports(int instance_id) const;
    // The name of a physical port ("" when the id is no block pin).
    std::string get_port_name(uint32_t port_id) const;
    // The instance of a physical port, or DBCM_TREE::INVALID.
    int get_port_instance_id(uint32_t port_id) const;

private:
    const DYGR_DIE_INFO* m_die;
    std::vector<DBCM_INTENT_INSTANCE> m_instances;
    std::unordered_map<uint32_t, int> m_by_block;
    std::unordered_map<std::string, int> m_by_name;
};

#pragma once
// The chip database entry of a compile: the atom netlist in use (not
// owned), the design routing, the three routing-element networks, the
// routing nodes marked as hard constraints, and slots for the placement
// and port-map databases and the power-tile settings.
//
// Start here: get_routing() is the design's CDB_RE_ROUTING, attached to
// the entry's netlist whenever set_atom_netlist changes it.
#include <cstdint>
#include <vector>
#include "cdb_atom_netlist_sys.h"
#include "cdb_re_network_sys.h"
#include "cdb_re_routing_sys.h"
#include "dev_enums.h"
#include "host_api.h"
#include "ygl_forest_detail_sys.h"
#include "ytl_hash_set_lite_sys.h"

class CDB_CHIP_DB_ENTRY;
class DEV_DEVICE;
class PLACE_DB;
class U2B2_PORT_MAP_DB;
class U2B2_PORT_MAP_INTERFACE;

// Power tiles of the chip: each tile is a placement block; a tile is used
// when a placed atom sits inside it.
class HOST_API CDB_PWR_TILE_SETTING_INFO {
public:
    bool empty() const { return m_tiles.empty(); }
    void add_tile(uint32_t block_gid) { m_tiles.push_back(block_gid); }
    const std::vector<uint32_t>& get_tiles() const { return m_tiles; }
    bool is_used(std::size_t tile) const { return tile < m_used.size() && m_used[tile]; }
    std::size_t get_num_used() const;
    // Marks the tiles that hold a placed atom of the entry's netlist.
    void set_used_tiles(const CDB_CHIP_DB_ENTRY* entry, const DEV_DEVICE* device);

private:
    std::vector<uint32_t> m_tiles;
    std::vector<bool> m_used;
};

class HOST_API CDB_CHIP_DB_ENTRY {
public:
    using NETWORK = YGL::FOREST<int, int>;

    CDB_CHIP_DB_ENTRY();
    ~CDB_CHIP_DB_ENTRY();
    CDB_CHIP_DB_ENTRY(const CDB_CHIP_DB_ENTRY&) = delete;
    CDB_CHIP_DB_ENTRY& operator=(const CDB_CHIP_DB_ENTRY&) = delete;

    CDB_ATOM_NETLIST* get_atom_netlist() const { return m_atom_netlist; }
    // The netlist in use (owned elsewhere); the routing is attached to it.
    void set_atom_netlist(CDB_ATOM_NETLIST* netlist);

    CDB_RE_ROUTING* get_routing() { return &m_routing; }
    const CDB_RE_ROUTING* get_routing() const { return &m_routing; }
    bool has_routing_information() const { return !m_routing.empty(); }

    NETWORK& get_crf_re_network() { return m_networks[CDB_RE_CRF_NETWORK]; }
    NETWORK& get_blc_re_network() { return m_networks[CDB_RE_BLC_NETWORK]; }
    NETWORK& get_fcd_re_network() { return m_networks[CDB_RE_FCD_NETWORK]; }
    // The three networks in network-type order, as a routing model takes them.
    std::vector<NETWORK*> get_re_networks();

    // Routing-element networks to routing (host/cdb/cdb_re_network_convert.cpp).
    // A network is a forest of route-graph element ids, one tree per net,
    // rooted at the output pin its driver's port maps to; each sink hangs
    // under the pin its input port maps to, and a sink without a pin (one
    // carried inside its block or by a dedicated chain) under its driver.
    // Port maps are the U2B2 ones of this entry; a pin must be one the
    // port-map interface allows the port. Fails, leaving `out` empty, when
    // a tree belongs to no driver, a routed sink's pin is not in its
    // driver's tree or not allowed, or there is no netlist or interface.
    // The entry is not changed. Verdict "CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing".
    bool convert_to_cdb_re_routing(const NETWORK& network, const U2B2_PORT_MAP_INTERFACE* port_map,
                                   CDB_RE_ROUTING& out) const;
    // Converts the entry's core routing network and, on success only,
    // replaces the design's routing with the result.
    bool convert_to_cdb_re_routing(const U2B2_PORT_MAP_INTERFACE* port_map);

    // Routing nodes that routing publication marked as hard constraints.
    YTL_HASH_SET_LITE<int>& get_crf_routing_constraint_nodes_explicitly_marked_as_hard() { return m_hard_nodes; }

    // The base family of the current device (DEV_FAMILY_INVALID: none).
    DEV_FAMILY_ENUM get_base_family_enum() const;

    PLACE_DB* get_placement() const { return m_placement; }
    void set_placement(PLACE_DB* placement) { m_placement = placement; }
    U2B2_PORT_MAP_DB* get_port_map_db() const { return m_port_maps; }
    void set_port_map_db(U2B2_PORT_MAP_DB* port_maps) { m_port_maps = port_maps; }

    CDB_PWR_TILE_SETTING_INFO* get_pwr_tile_setting_info() { return &m_pwr_tiles; }

private:
    CDB_ATOM_NETLIST* m_atom_netlist = nullptr;
    CDB_RE_ROUTING m_routing;
    NETWORK m_networks[NUM_NETWORK_TYPES];
    YTL_HASH_SET_LITE<int> m_hard_nodes;
    PLACE_DB* m_placement = nullptr;
    U2B2_PORT_MAP_DB* m_port_maps = nullptr;
    CDB_PWR_TILE_SETTING_INFO m_pwr_tiles;
};

#pragma once
// Die information: the grid with its placement elements (DYGR_PLACE_INFO),
// the routing elements and route graph (DYGR_ROUTE_INFO), clock regions
// and the routing blacklist.
//
// Placement GIDs (bit 31 clear) name blocks and their sites; a site is a
// child of its block. Routing GIDs (bit 31 set) name route-graph nodes.
// Names: a placement element is "<KIND>_X<x>_Y<y>_N<sub-location>", a
// routing element "<KIND>_X<x>_Y<y>_N<n>_I<index>"; both parse back.
//
// Layout of a stand-in die: an IO ring (four pads per tile, PLLs in the
// corners) around columns of LABs, MLAB columns (LABs whose LUT sites hold
// LUTRAM), DSP columns (sites four rows high) and RAM columns (blocks two
// rows high). A LAB has ten logic modules of six sub-locations (LUT,
// register, register, LUT, register, register).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "dev_device.h"
#include "dev_enums.h"
#include "dev_location.h"
#include "dsym_dev_element_enum_sys.h"
#include "dygr_route_graph_sys.h"
#include "dygr_route_objects_sys.h"
#include "host_api.h"

class DYGR_DIE_INFO;
using DEV_DIE_INFO = DYGR_DIE_INFO;

inline constexpr int DYGR_ATTRIBUTE_IO_BANK_PAIR = 162;   // shared by an IO buffer and its register site

// One placement element: a top-level block or one of its sites.
class HOST_API DYGR_PLACE_BLOCK {
public:
    uint32_t get_gid() const { return m_gid; }
    int get_x() const { return m_x; }
    int get_y() const { return m_y; }
    int get_subloc() const { return m_subloc; }
    int get_z() const { return m_subloc; }
    DEV_ELEMENT_ENUM get_element_enum() const { return static_cast<DEV_ELEMENT_ENUM>(m_element); }
    // The block this site belongs to, or DEV_ILLEGAL_GLOBAL_ID for a top-level block.
    uint32_t get_parent_gid() const { return m_parent; }
    int get_level() const { return m_level; }
    bool is_top_level() const { return m_parent == DEV_ILLEGAL_GLOBAL_ID; }
    DEV_PHYS_IMPL_ENUM get_phys_impl_enum() const { return static_cast<DEV_PHYS_IMPL_ENUM>(m_phys_impl); }
    // Rows a block spans (DSP and RAM blocks span several).
    int get_height() const { return m_height; }
    // The element's attribute 162 (IO elements; -1 elsewhere).
    int get_attribute() const { return m_attribute; }
    std::string get_name() const;

    int16_t m_x = 0, m_y = 0;
    uint16_t m_subloc = 0, m_element = 0;
    uint32_t m_gid = DEV_ILLEGAL_GLOBAL_ID;
    uint32_t m_parent = DEV_ILLEGAL_GLOBAL_ID;
    int32_t m_attribute = -1;
    uint16_t m_phys_impl = 0;
    uint8_t m_level = 0, m_height = 1;
};

struct DYGR_POINT {
    int x = 0, y = 0;
    bool operator==(const DYGR_POINT& o) const { return x == o.x && y == o.y; }
};

class HOST_API DYGR_CLOCK_REGION {
public:
    DYGR_CLOCK_REGION(int index, std::string name, DYGR_POINT ll, DYGR_POINT ur) : m_index(index), m_name(std::move(name)), m_ll(ll), m_ur(ur) {}
    int get_index() const { return m_index; }
    const std::string& get_name() const { return m_name; }
    DYGR_POINT get_lower_left_corner() const { return m_ll; }
    DYGR_POINT get_upper_right_corner() const { return m_ur; }
    bool contains(int x, int y) const { return x >= m_ll.x && x <= m_ur.x && y >= m_ll.y && y <= m_ur.y; }

private:
    int m_index;
    std::string m_name;
    DYGR_POINT m_ll, m_ur;   // corners, inclusive
};

class HOST_API DYGR_CLOCK_REGION_INFO {
public:
    enum REGION_TYPES { REGION_GLOBAL = 0, REGION_QUADRANT = 1, REGION_SECTOR = 7 };
    // The regions of a type; an unknown type gives none.
    const std::vector<DYGR_CLOCK_REGION>& get_clock_region_list(int type) const;
    // The sector holding a grid point, or -1 off the grid.
    int get_sector_of(int x, int y) const;

    std::vector<DYGR_CLOCK_REGION> m_global, m_quadrants, m_sectors;
    int m_sector_width = 1, m_sector_height = 1, m_sectors_x = 1;
};

// The block type of a physical implementation.
class HOST_API DYGR_BLOCK_TYPE {
public:
    const std::string& get_name() const { return m_name; }
    bool is_composite() const { return m_composite; }
    bool is_handled() const { return m_handled; }
    // Element kinds (16-bit) a block of this type may be re-typed to.
    const std::vector<uint16_t>& get_re_types() const { return m_re_types; }

    std::string m_name;
    bool m_composite = false, m_handled = true;
    std::vector<uint16_t> m_re_types;
};

class DYGR_PHYS_IMPL;

// One sub-block of a physical implementation: the site at one position.
class HOST_API DYGR_BLK_SUBBLOCK_INFO {
public:
    const std::string& get_name() const { return m_name; }
    DEV_ELEMENT_ENUM get_element_enum() const { return m_element; }
    DEV_PHYS_IMPL_ENUM get_phys_impl_enum() const { return m_phys_impl_enum; }
    const DYGR_PHYS_IMPL* get_phys_impl() const { return m_phys_impl; }

    std::string m_name;
    DEV_ELEMENT_ENUM m_element = DEV_ELEMENT_INVALID;
    DEV_PHYS_IMPL_ENUM m_phys_impl_enum = 0;
    const DYGR_PHYS_IMPL* m_phys_impl = nullptr;
};

// The physical implementation shared by the blocks (or sites) of one kind
// and implementation: its block type, its sub-blocks (one per child site,
// in sub-location order) and its number of port infos (pins).
class HOST_API DYGR_PHYS_IMPL {
public:
    const std::string& get_name() const { return m_name; }
    // The implementation's type value (DEV_PHYS_IMPL_TEPI marks a pipeline-register block).
    DEV_PHYS_IMPL_ENUM get_type_value() const { return m_type; }
    const DYGR_BLOCK_TYPE& get_block_type() const { return m_block_type; }
    int get_num_sub_blocks() const { return static_cast<int>(m_sub_blocks.size()); }
    const DYGR_BLK_SUBBLOCK_INFO* get_sub_block(int i) const
    {
        return i >= 0 && i < get_num_sub_blocks() ? &m_sub_blocks[i] : nullptr;
    }
    DYGR_RANGE<const DYGR_BLK_SUBBLOCK_INFO*> sub_blocks() const;
    int get_num_port_infos() const { return m_port_infos; }

    std::string m_name;
    DEV_PHYS_IMPL_ENUM m_type = 0;
    DYGR_BLOCK_TYPE m_block_type;
    std::vector<DYGR_BLK_SUBBLOCK_INFO> m_sub_blocks;
    int m_port_infos = 0;
};

class DYGR_PLACE_INFO;

// The die's map from a placement element to the CBE that holds it: the
// top-level block a cluster of atoms fills (the element itself when it is
// a top-level block).
class HOST_API DYGR_CBE_MAP {
public:
    // The CBE of a placement GID, or DEV_ILLEGAL_GLOBAL_ID for a GID that
    // names no placement element.
    uint32_t get_cbe_gid(uint32_t gid) const;
    explicit DYGR_CBE_MAP(const DYGR_PLACE_INFO* place) : m_place(place) {}

private:
    const DYGR_PLACE_INFO* m_place;
};

class HOST_API DYGR_PLACE_INFO {
public:
    int get_nx() const;   // columns
    int get_ny() const;   // rows
    uint32_t get_num_elements() const;
    // The element of a placement GID, or null.
    const DYGR_PLACE_BLOCK* get_place_block(uint32_t gid) const;
    // Top-level blocks whose origin is (x, y).
    std::vector<uint32_t> get_block_gids_at(int x, int y) const;
    bool has_place_block_at(int x, int y) const { return !get_block_gids_at(x, y).empty(); }
    // The top-level block covering (x, y) (multi-row blocks cover several rows).
    uint32_t get_covering_block_gid(int x, int y) const;
    // Every placement element at (x, y), blocks before their sites.
    std::vector<uint32_t> get_gids_at(int x, int y) const;
    // The site at (x, y, sub-location) of a die, or the block when no site is there.
    // Sub-location -1 names the block itself: the block covering (x, y) when
    // its origin is there, else the first top-level block whose origin is (x, y).
    uint32_t get_gid(int die, int x, int y, int subloc) const;
    // The element of a kind at (x, y, sub-location), or DEV_ILLEGAL_GLOBAL_ID.
    uint32_t get_gid_of_type(DEV_ELEMENT_ENUM element, int x, int y, int subloc) const;
    DEV_ELEMENT_ENUM get_element_type(uint32_t gid) const;
    // An attribute of an element; -1 when it has none.
    int get_element_attribute(uint32_t gid, int attribute) const;
    uint32_t get_top_level_block_gid(uint32_t gid) const;
    std::vector<uint32_t> get_children(uint32_t gid) const;
    uint32_t get_num_locations(DEV_ELEMENT_ENUM element) const;
    // Every placement GID of a kind, in GID order.
    DYGR_RANGE<unsigned int> gids(DEV_ELEMENT_ENUM element) const;
    const std::vector<uint32_t>& get_gids_of_type(DEV_ELEMENT_ENUM element) const;
    const DYGR_CLOCK_REGION_INFO* get_clock_region_info() const;
    // The physical implementation of a placement element, or null.
    const DYGR_PHYS_IMPL* get_phys_impl(uint32_t gid) const;
    // The position of a site among its block's sub-blocks, or -1 for a top-level block.
    int get_sub_block_index(uint32_t gid) const;

    const DYGR_CBE_MAP* get_cbe_map() const { return &m_cbe_map; }

    explicit DYGR_PLACE_INFO(const DYGR_DIE_INFO* die) : m_die(die), m_cbe_map(this) {}

private:
    const DYGR_DIE_INFO* m_die;
    DYGR_CBE_MAP m_cbe_map;
};

// Delays of a routing element in picoseconds, slow corner.
struct DYGR_DELAY {
    float max_rise = 0, max_fall = 0, min_rise = 0, min_fall = 0;
};

struct DYGR_WIRE_CLASS {
    DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
    int length = 0;
    int fanout = 0;        // fanout count of the class's typical element
    DYGR_DELAY delay;
    uint32_t sample_gid = DEV_ILLEGAL_GLOBAL_ID;   // the typical element (nearest the die's centre)
};

class HOST_API DYGR_ROUTE_INFO {
public:
    const DYGR_ROUTE_GRAPH* get_route_graph() const;
    int get_nx() const;
    int get_ny() const;
    uint32_t get_num_elements() const;
    uint32_t get_num_elements(DEV_ELEMENT_ENUM element) const;

    // The element of a routing GID, or null when the GID names none.
    const DYGR_ROUTE_ELEMENT* get_dygr_route_element(uint32_t gid) const;
    // Its kind, or DEV_ELEMENT_INVALID.
    DEV_ELEMENT_ENUM get_dev_element_from_gid(uint32_t gid) const;
    // x in the low 32 bits, y in the high 32 bits; -1 in both for no element.
    int64_t get_location(uint32_t gid, int die) const;
    // "<KIND>_X<x>_Y<y>_N<n>_I<index>"; "" for a GID that names no element.
    std::string get_gid_name(uint32_t gid) const;
    uint32_t get_gid_from_name(const std::string& name) const;
    // The routing GID of a kind at (x, y, n) with an index, or DEV_ILLEGAL_GLOBAL_ID.
    // Also the translation lookup of a path element to another place: n is
    // the element's z (DYGR_ROUTE_ELEMENT::get_z).
    uint32_t get_gid(DEV_ELEMENT_ENUM element, int x, int y, int n, int index) const;
    // The stop test of route searches: block input pins (logic, DSP, RAM,
    // IO, PLL and clock-control inputs and block clocks) end a branch; they drive nothing
    // a search should follow. False for a GID that names no element.
    bool is_search_end_point(uint32_t gid) const;

    // Every routing GID (of a kind), in node order.
    DYGR_RANGE<unsigned int> gids() const;
    DYGR_RANGE<unsigned int> gids(DEV_ELEMENT_ENUM element) const;
    // Fanout and fanin GIDs (bit 31 set) of a routing GID.
    DYGR_FORWARD_ITERATOR<unsigned int> begin_fanout_gids(uint32_t gid) const;
    DYGR_FORWARD_ITERATOR<unsigned int> end_fanout_gids(uint32_t gid) const;
    DYGR_FORWARD_ITERATOR<unsigned int> begin_fanin_gids(uint32_t gid) const;
    DYGR_FORWARD_ITERATOR<unsigned int> end_fanin_gids(uint32_t gid) const;
    std::vector<uint32_t> get_fanout_gids(uint32_t gid) const;
    std::vector<uint32_t> get_fanin_gids(uint32_t gid) const;
    // Whether routing GID `from` drives routing GID `to` (any mode, no
    // active route information needed).
    bool is_fanout(uint32_t from, uint32_t to) const;

    // The top-level graph class of the edge between two routing GIDs, in
    // either direction (DYGR_GRAPH_CRF for the core fabric); DYGR_GRAPH_NONE
    // when they are not neighbours. The element argument is not used.
    int get_top_level_graph_from_edge(uint32_t from, uint32_t to, int element) const;

    // Delays. An element's delay is that of its driving multiplexer (the
    // driver delay) plus that of its wire; pins are all driver.
    DYGR_DELAY get_element_delay(uint32_t gid) const;
    DYGR_DELAY get_element_type_delay(DEV_ELEMENT_ENUM element) const;
    DYGR_DELAY get_element_type_driver_delay(DEV_ELEMENT_ENUM element) const;
    // The delay of an element as seen by one of its fanouts: its own delay,
    // and for a clock-network element the delay of its clock line over the
    // distance to that fanout, so that clock sinks far from the clock's
    // entry see it later (the element's own delay when `fanout_gid` is not
    // a routing element).
    DYGR_DELAY get_element_delay_to(uint32_t gid, uint32_t fanout_gid) const;

    // The most fanouts in the core routing fabric that an element of a kind
    // may drive in a routing tree, -1 for no limit: the limit of the kind's
    // element description (int datum 21), and on family 48 at most 5 for a
    // LAB output at a net's source (`is_net_source`: no parent joined to it
    // by a core-fabric edge).
    int get_fanout_limit(DEV_ELEMENT_ENUM element, bool is_net_source) const;
    // The wire class of a routing GID, or -1 when it is not a wire.
    int get_wire_class(uint32_t gid, int reserved = -1) const;
    int get_num_wire_classes() const;
    DYGR_WIRE_CLASS get_wire_class_details(int wire_class) const;

    // Pipeline-register (tepi) sites on wires (family 48).
    bool is_tepi_capable(uint32_t gid) const;
    // The tepi site (placement GID) of a tepi-capable wire, and back.
    uint32_t get_tepi_site_gid(uint32_t route_gid) const;
    uint32_t get_tepi_route_gid(uint32_t site_gid) const;
    // The clock mux that clocks the tepi site of a wire.
    uint32_t get_tepi_clock_mux_gid(uint32_t route_gid) const;

    // Block pins. The block-port query answers whether (kind, index) is a
    // block pin and gives the block's kind, the block kind's name and the
    // port name ("laboutt[3]", "leima[2]", "datain[7]", ...).
    bool get_block_port_info(DEV_ELEMENT_ENUM element, int index, uint16_t& block_type, std::string& first_name,
                             std::string& port_name) const;
    // Every block pin is a top-level port: port type 1 input, 2 output.
    bool get_top_level_port_info(DEV_ELEMENT_ENUM element, int index, uint16_t& block_type, int& port_type,
                                 std::string& port_name) const;
    // A block's pin of a port type (1 input, 2 output, 3 either) by name,
    // or DEV_ILLEGAL_GLOBAL_ID. Journaled; fails (answers no pin) by fault
    // injection under its name.
    uint32_t get_block_icd_port_gid(uint32_t block_gid, int port_type, const std::string& name) const;
    std::vector<std::string> get_block_icd_port_names(uint32_t block_gid, int port_type) const;
    // The pins of a block, inputs first.
    std::vector<uint32_t> get_block_pins(uint32_t block_gid) const;
    // The top-level block a pin belongs to, or DEV_ILLEGAL_GLOBAL_ID.
    uint32_t get_blc_place_block_gid(uint32_t route_gid) const;

    explicit DYGR_ROUTE_INFO(const DYGR_DIE_INFO* die) : m_die(die) {}

private:
    const DYGR_DIE_INFO* m_die;
};

// One bit per routing node id of a die. Empty by default: nothing is
// blacklisted. GIDs past the die's routing nodes are never blacklisted.
class HOST_API DYGR_BLACKLISTING {
public:
    bool is_routing_gid_blacklisted(unsigned int gid) const
    {
        if (m_bit_count == 0) return false;
        const uint32_t bit = gid & DEV_GID_INDEX_MASK;
        if (bit >= m_bit_count) return false;
        return (m_bits[bit >> 6] >> (bit & 63)) & 1u;
    }
    // A placement GID is blacklisted when the die does not enable it.
    bool is_placement_gid_blacklisted(unsigned int gid) const;

    // Host side.
    explicit DYGR_BLACKLISTING(const DEV_DIE_INFO* die) : m_die_info(die) {}
    void set_routing_blacklist(uint32_t bit_count, const std::vector<uint32_t>& gids);
    void clear();
    uint32_t get_bit_count() const { return m_bit_count; }
    // Changes with every set or clear (0: never set), so a table built
    // from the blacklist can tell it is out of date.
    uint64_t get_change_stamp() const { return m_stamp; }

private:
    std::vector<uint64_t> m_bits;
    uint32_t m_bit_count = 0;
    uint64_t m_stamp = 0;
    const DEV_DIE_INFO* m_die_info;
};

class HOST_API DYGR_BLACKLISTING_LOADER {
public:
    // Loads the die's routing blacklist (the stand-in devices have none).
    static bool setup_blacklisting(DYGR_DIE_INFO* die);
};

struct DYGR_DIE_IMPL;

class HOST_API DYGR_DIE_INFO {
public:
    // The die's graph information (the stand-in devices have one die).
    DYGR_DIE_INFO* get_dygr_die_info() { return this; }
    const DYGR_DIE_INFO* get_dygr_die_info() const { return this; }
    const DEV_DEVICE* get_device() const;
    const DEV_BASIC_INFO* get_basic_info() const;

    const DYGR_PLACE_INFO* get_place_info() const { return &m_place; }
    const DYGR_ROUTE_INFO* get_route_info() const { return &m_route; }
    DYGR_BLACKLISTING* get_blacklisting() { return &m_blacklisting; }
    const DYGR_BLACKLISTING* get_blacklisting() const { return &m_blacklisting; }

    // Whether a GID names an element of this die.
    bool is_global_id_enabled(uint32_t gid) const;
    // The location of a GID (false when it names nothing).
    bool get_location(uint32_t gid, DEV_LOCATION& location) const;
    // The element description of a GID's kind, or null.
    const DEV_ELEMENT_DESC* get_element_desc(uint32_t gid) const;
    // The name of a GID's location ("" for none), and its other name: the
    // location followed by the kind of the top-level block around it.
    std::string get_gid_name(uint32_t gid) const;
    std::string get_alternative_gid_name(uint32_t gid) const;
    // Parses a location name into a location; answers the element
    // description of the named kind, or null when the text names nothing.
    const DEV_ELEMENT_DESC* parse_location_name(const std::string& text, DEV_LOCATION& location, bool quiet) const;
    // The same, answering the element kind (0 when the text names nothing).
    DEV_ELEMENT_ENUM parse_location(const std::string& text, DEV_LOCATION& location) const;
    // The GID of the element a location names (its kind in DEV_LOCATION_ELEMENT
    // or the description's kind), or DEV_ILLEGAL_GLOBAL_ID.
    uint32_t get_gid(const DEV_LOCATION& location, const DEV_ELEMENT_DESC* desc = nullptr) const;
    // Height in rows of the blocks of a kind (1 for single-row kinds, 0 unknown).
    int get_block_height(DEV_ELEMENT_ENUM element) const;
    // Loads die data of a kind; the stand-in holds everything already.
    bool load_die_data(int kind, const char* name) const;

    // Makes this die's route information the active one (mode 0).
    void activate_route_info() const;

    DYGR_DIE_IMPL* impl() const { return m_impl; }
    // A number no other die of this process has had: what a host table
    // built from a die keeps to know it is still that die's.
    uint64_t get_serial() const { return m_serial; }
    explicit DYGR_DIE_INFO(DYGR_DIE_IMPL* impl);
    ~DYGR_DIE_INFO();
    DYGR_DIE_INFO(const DYGR_DIE_INFO&) = delete;
    DYGR_DIE_INFO& operator=(const DYGR_DIE_INFO&) = delete;

private:
    DYGR_DIE_IMPL* m_impl;
    DYGR_PLACE_INFO m_place;
    DYGR_ROUTE_INFO m_route;
    DYGR_BLACKLISTING m_blacklisting;
    uint64_t m_serial;
};

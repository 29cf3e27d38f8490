#pragma once
// Host-side controls of the device and route-graph models that the
// libraries never call: building a route graph from explicit nodes and
// edges (tests), the self-check of a device model, and the part listing.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "dev_device.h"
#include "dygr_die_info.h"

// Builds a DYGR_ROUTE_GRAPH's packed tables. Elements of equal kind,
// attribute, index, length, direction and neighbour offsets share one
// element type; equal fanout (fanin) lists share one table entry.
class DYGR_ROUTE_GRAPH_BUILDER {
public:
    struct NODE {
        int x = 0, y = 0;
        DEV_ELEMENT_ENUM element = DEV_ELEMENT_INVALID;
        int attribute = 0, index = 0, length = 0;
        DEV_DIRECTION_ENUM direction = DEV_DIRECTION_NONE;
    };
    // Nodes and their fanouts in CSR form (fanout_start has one entry per
    // node plus one); fanins are the transposition.
    static void build(DYGR_ROUTE_GRAPH& graph, const std::vector<NODE>& nodes, const std::vector<uint32_t>& fanout_start,
                      const std::vector<uint32_t>& fanout_targets);
    // Raw tables, taken as they are (tests of the decoding).
    static void build_raw(DYGR_ROUTE_GRAPH& graph, std::vector<DYGR_ROUTE_ELEMENT> elements,
                          std::vector<DYGR_ROUTE_ELEMENT_TYPE> types, std::vector<int32_t> fanout_table,
                          std::vector<int32_t> fanin_table);
    static void set_route_info(DYGR_ROUTE_GRAPH& graph, const DYGR_ROUTE_INFO* info);
    // The flavour view of modes 1 to 3: purely redundant fanouts appended
    // after the regular ones, elements whose only fanout is a virtual edge,
    // and boundary aliases (ids at or above the top boundary name the node
    // they alias).
    static void set_includes_redundant(DYGR_ROUTE_GRAPH& graph, bool on);
    static void add_redundant_fanout(DYGR_ROUTE_GRAPH& graph, uint32_t node, uint32_t target);
    static void set_virtual_only(DYGR_ROUTE_GRAPH& graph, uint32_t node);
    static void set_top_boundary(DYGR_ROUTE_GRAPH& graph, uint32_t boundary);
    static void add_boundary_alias(DYGR_ROUTE_GRAPH& graph, uint32_t alias, uint32_t node);
};

namespace HOST {

// A die around a hand-built route graph (no placement elements). The
// graph is filled through `graph()` before the die is used; index_nodes
// also gives every element kind of the graph a description, so element
// kinds can be asked of its GIDs.
class TEST_DIE {
public:
    TEST_DIE(int nx, int ny);
    ~TEST_DIE();
    DYGR_ROUTE_GRAPH& graph();
    DYGR_DIE_INFO& die() { return *m_die; }
    // Makes the die's route information active in a mode.
    void activate(int mode = 0);
    // After building the graph: indexes its nodes for the name lookups.
    void index_nodes();

private:
    std::unique_ptr<DEV_BASIC_INFO> m_basic;
    std::unique_ptr<DYGR_DIE_INFO> m_die;
};

// The self-check of a device model: every name round-trips, every location
// lookup agrees, fan-in and fan-out are symmetric, and every block output
// pin reaches every block input pin. Returns the failures found (empty
// when the model is sound); at most `limit` are kept.
std::vector<std::string> dygr_check_device(const DEV_DEVICE& device, std::size_t limit = 20);

// Prints a header line, then one part per line (name, family and its code, size class,
// grid, capacities by element kind), smallest to largest; a star after the
// size class marks the family's default part.
void list_parts(std::ostream& os);

} // namespace HOST

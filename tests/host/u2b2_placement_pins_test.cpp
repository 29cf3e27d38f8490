// The placement-based port map of hard blocks: IO ports take their pad's
// pins from the placement alone, ports of one net in one block share a
// pin, an output enable of another net takes the pad's "oe" pin, logic
// blocks' pins are kept apart from the router's, the map is made again
// only when the netlist or the placement changes, the router routes
// through the mapped pins, and the U2B2 port map answers them before and
// after routing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdb_chip_db_entry.h"
#include "dbcm_bundle.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "route_fixture.h"
#include "u2b2/u2b2_placement_pins.h"
#include "u2b2_port_map.h"

namespace {

using namespace ROUTE_TEST;

uint32_t pad_pin(const DYGR_DIE_INFO& die, CDB_ATOM_NODE* atom, const char* port)
{
    const uint32_t pad = die.get_place_info()->get_top_level_block_gid(atom->get_location_index());
    return dev_routing_index(die.get_route_info()->get_block_icd_port_gid(pad, 3, port));
}

TEST(U2b2PlacementPins, IoPortsTakeTheirPadsPinsAndLogicBlocksNone)
{
    SMALL_DESIGN d;
    CDB_ATOM_NODE* q_obuf = B::in(d.q, DB_IPORT_D)->get_source()->get_my_node();
    const HOST::U2B2_PLACEMENT_PINS& map = HOST::u2b2_placement_pins(d.netlist(), d.die);
    EXPECT_EQ(map.oterm_pin.at(B::out(d.a)), pad_pin(d.die, d.a, "dataout"));
    EXPECT_EQ(map.iterm_pin.at(B::in(q_obuf, DB_IPORT_I)), pad_pin(d.die, d.q, "datain"));
    // Carried inside the pad: the pad's own connections take no pin.
    EXPECT_EQ(map.iterm_pin.count(B::in(d.a, DB_IPORT_I)), 0u);
    EXPECT_EQ(map.iterm_pin.count(B::in(d.q, DB_IPORT_D)), 0u);
    EXPECT_EQ(map.oterm_pin.count(B::out(q_obuf)), 0u);
    // Registers and LUTs in logic blocks are no hard-block atoms.
    EXPECT_EQ(map.hard_block_of.count(d.r1), 0u);
    EXPECT_EQ(map.hard_block_of.count(d.l2), 0u);
    EXPECT_EQ(map.hard_block_of.count(q_obuf), 1u);
}

TEST(U2b2PlacementPins, OutputEnablesShareTheirNetsPinOrTakeThePadsOePin)
{
    SMALL_DESIGN d;
    CDB_ATOM_NODE* q_obuf = B::in(d.q, DB_IPORT_D)->get_source()->get_my_node();
    // r2 drives q's data: the same net on its output enable shares that pin.
    B::connect(B::out(d.r2), B::in(q_obuf, DB_IPORT_OE));
    const HOST::U2B2_PLACEMENT_PINS* map = &HOST::u2b2_placement_pins(d.netlist(), d.die);
    EXPECT_EQ(map->iterm_pin.at(B::in(q_obuf, DB_IPORT_OE)), pad_pin(d.die, d.q, "datain"));
    // Another net on it takes the pad's oe pin.
    CDB_ATOM_MUTATOR::disconnect(B::in(q_obuf, DB_IPORT_OE));
    B::connect(B::out(d.r1), B::in(q_obuf, DB_IPORT_OE));
    map = &HOST::u2b2_placement_pins(d.netlist(), d.die);
    EXPECT_EQ(map->iterm_pin.at(B::in(q_obuf, DB_IPORT_OE)), pad_pin(d.die, d.q, "oe"));
    EXPECT_EQ(map->iterm_pin.at(B::in(q_obuf, DB_IPORT_I)), pad_pin(d.die, d.q, "datain"));
}

TEST(U2b2PlacementPins, MadeAgainOnlyWhenTheNetlistOrPlacementChanges)
{
    SMALL_DESIGN d;
    const uint64_t first = HOST::u2b2_placement_pins(d.netlist(), d.die).builds;
    EXPECT_EQ(HOST::u2b2_placement_pins(d.netlist(), d.die).builds, first);
    // q moves to another pad: its pin follows.
    CDB_ATOM_NODE* q_obuf = B::in(d.q, DB_IPORT_D)->get_source()->get_my_node();
    d.pb.place(d.q, DEV_ELEMENT_IO_PAD, 15, 9, 10);
    d.pb.place(q_obuf, DEV_ELEMENT_IO_OBUF, 15, 9, 12);
    const HOST::U2B2_PLACEMENT_PINS& map = HOST::u2b2_placement_pins(d.netlist(), d.die);
    EXPECT_EQ(map.builds, first + 1);
    EXPECT_EQ(map.iterm_pin.at(B::in(q_obuf, DB_IPORT_I)), pad_pin(d.die, d.q, "datain"));
}

TEST(U2b2PlacementPins, RouterArrivesAndLeavesThroughTheMappedPins)
{
    SMALL_DESIGN d;
    CDB_RE_ROUTING routing;
    ASSERT_TRUE(d.route(routing).ok);
    EXPECT_TRUE(d.check(routing).empty()) << joined(d.check(routing));
    CDB_ATOM_NODE* q_obuf = B::in(d.q, DB_IPORT_D)->get_source()->get_my_node();
    const auto& sinks = routing.get_iterm_mappings(B::in(q_obuf, DB_IPORT_I));
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_EQ(dev_routing_index(cdb_re_routing_gid(routing.get_payload(routing.get_parent(sinks[0])))),
              pad_pin(d.die, d.q, "datain"));
    const int root = routing.get_oterm_mapping(B::out(d.a));
    ASSERT_NE(root, -1);
    EXPECT_EQ(dev_routing_index(cdb_re_routing_gid(routing.get_payload(routing.get_first_child(root)))),
              pad_pin(d.die, d.a, "dataout"));
}

// The U2B2 port map of the environment: a hard-block port answers its
// placement pin routed or not; a logic-block port its placement pin until
// the design is routed, then the pins of its routing.
TEST(U2b2PortMap, HardBlockPortsFromPlacementOthersFromRouting)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL_II), HOST::FITCC_TEST_ENV::small_design);
    CDB_ATOM_NETLIST& n = *t.env()->get_atom_netlist();
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
    CDB_ATOM_NODE *a = nullptr, *l = nullptr;
    for (CDB_ATOM_NODE* atom : n.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (atom->get_string_hpath() == "a~ibuf") a = atom;
        if (atom->get_string_hpath() == "l") l = atom;
    }
    ASSERT_TRUE(a && l);
    auto place = [&](CDB_ATOM_NODE* atom, DEV_ELEMENT_ENUM kind, int x, int y, int z) {
        CDB_ATOM_MUTATOR::set_location(atom, static_cast<uint16_t>(kind), die.get_place_info()->get_gid_of_type(kind, x, y, z));
    };
    place(B::in(a, DB_IPORT_I)->get_source()->get_my_node(), DEV_ELEMENT_IO_PAD, 0, 5, 5);
    place(a, DEV_ELEMENT_IO_IBUF, 0, 5, 6);
    // l in the first logic block.
    for (uint32_t g : die.get_place_info()->get_gids_of_type(DEV_ELEMENT_LCELL_COMB))
        if (die.get_place_info()->get_top_level_block_gid(g) != DEV_ILLEGAL_GLOBAL_ID) {
            CDB_ATOM_MUTATOR::set_location(l, static_cast<uint16_t>(DEV_ELEMENT_LCELL_COMB), g);
            break;
        }
    const U2B2_PORT_MAP_DB* db = DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db();
    ASSERT_NE(db, nullptr);
    const uint32_t pin = pad_pin(die, a, "dataout");
    EXPECT_EQ(db->get(U2B2_LOGICAL_PORT_FACTORY::create(B::out(a)), U2B2_PORT_MAP_TYPE_ROUTING), std::vector<uint32_t>{pin});
    // Before any routing a logic-block port takes its placement pin, one of
    // its block's data inputs; the port inside the pad still has none.
    const std::vector<uint32_t> l_pins = db->get(U2B2_LOGICAL_PORT_FACTORY::create(B::in(l, DB_IPORT_DATAA)), U2B2_PORT_MAP_TYPE_ROUTING);
    ASSERT_EQ(l_pins.size(), 1u);
    EXPECT_EQ(die.get_route_info()->get_dev_element_from_gid(dev_routing_gid(l_pins[0])), DEV_ELEMENT_LEIM);
    EXPECT_EQ(die.get_route_info()->get_blc_place_block_gid(dev_routing_gid(l_pins[0])),
              die.get_place_info()->get_top_level_block_gid(l->get_location_index()));
    EXPECT_TRUE(db->get(U2B2_LOGICAL_PORT_FACTORY::create(B::in(a, DB_IPORT_I)), U2B2_PORT_MAP_TYPE_ROUTING).empty());
    const U2B2_PORT_MAP_CONTAINER c = db->get_container(U2B2_LOGICAL_PORT_FACTORY::create(B::out(a)), U2B2_PORT_MAP_TYPE_ROUTING);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(U2B2_PORT_MAP_CONTAINER::has_type(c.storage()[0], U2B2_PORT_MAP_TYPE_ROUTING));
    EXPECT_EQ(U2B2_PORT_MAP_CONTAINER::storage_to_value(c.storage()[0]), pin);
    // Only values of the kind asked for come out of a larger container.
    U2B2_PORT_MAP_CONTAINER mixed;
    mixed.push_back(U2B2_PORT_MAP_CONTAINER::make_storage(7, U2B2_PORT_MAP_TYPE_ROUTING));
    mixed.push_back(U2B2_PORT_MAP_CONTAINER::make_storage(8, U2B2_PORT_MAP_TYPE_NONE));
    mixed.push_back(U2B2_PORT_MAP_CONTAINER::make_storage(9, U2B2_PORT_MAP_TYPE_ROUTING));
    EXPECT_EQ(mixed.values(U2B2_PORT_MAP_TYPE_ROUTING), (std::vector<uint32_t>{7, 9}));
}

} // namespace

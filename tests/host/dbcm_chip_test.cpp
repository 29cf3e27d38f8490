// The chip model: one intent instance per block of the grid, found by id,
// name and block; each instance's physical ports are its block's pins,
// with the names and instances that lead back to the same pins.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dbcm_bundle.h"
#include "dbcm_chip.h"
#include "dev_device.h"
#include "dygr_die_info.h"

namespace {

// Walks all instances and checks each lookup against its inverse: id to block and back, name to
// grid position, and port to instance and to name.
TEST(DbcmChip, InstancesAndPortsLeadBackToTheirBlocksAndPins)
{
    // The bundle belongs to the current device, so the device has to be created first.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part(DEV_FAMILY_VINTREL_II)));
    const DBCM_CHIP* chip = DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip, DBCM_BUNDLE_SINGLETON::get_bundle()->get_chip()) << "built once per die";
    const DYGR_DIE_INFO* die = chip->get_die();
    const DYGR_PLACE_INFO& pi = *die->get_place_info();
    const DYGR_ROUTE_INFO& ri = *die->get_route_info();
    std::set<int> kinds;
    // Ids run without gaps from 0 to the number of instances less one.
    for (int id = 0; id < chip->get_num_instances(); ++id) {
        const DBCM_INTENT_INSTANCE* inst = chip->get_intent_instance(id);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->get_id(), id);
        const DYGR_PLACE_BLOCK* b = pi.get_place_block(inst->get_block_gid());
        ASSERT_TRUE(b && b->is_top_level());
        kinds.insert(b->get_element_enum());
        int x = -1, y = -1, z = -1;
        ASSERT_TRUE(chip->get_grid_position(inst->get_name(), x, y, z));
        EXPECT_EQ(x, b->get_x());
        EXPECT_EQ(y, b->get_y());
        EXPECT_EQ(z, b->get_subloc());
        EXPECT_EQ(chip->get_instance_id_of_block(inst->get_block_gid()), id);
        for (uint32_t port : chip->get_physical_ports(id)) {
            EXPECT_EQ(chip->get_port_instance_id(port), id);
            const std::string name = chip->get_port_name(port);
            // The round trip for a port: its name, looked up on the instance's block, must give
            // back the same routing id the port stands for.
            EXPECT_EQ(ri.get_block_icd_port_gid(inst->get_block_gid(), 3, name), dev_routing_gid(port)) << name;
        }
    }
    // The loop above would pass on a chip with few or no instances; this makes sure that the main
    // kinds of block were really met.
    for (DEV_ELEMENT_ENUM k : {DEV_ELEMENT_LAB, DEV_ELEMENT_DSP, DEV_ELEMENT_RAM_BLOCK, DEV_ELEMENT_IO_PAD, DEV_ELEMENT_PLL})
        EXPECT_TRUE(kinds.count(k)) << k;
    // The nearest ids outside the range on either side, -1 and the count itself, give null.
    EXPECT_EQ(chip->get_intent_instance(-1), nullptr);
    EXPECT_EQ(chip->get_intent_instance(chip->get_num_instances()), nullptr);
    int x = 0, y = 0, z = 0;
    EXPECT_FALSE(chip->get_grid_position("NOPE", x, y, z));
    // A fabric wire is no physical port.
    const uint32_t wire = dev_routing_index(*ri.gids(DEV_ELEMENT_H4).begin());
    EXPECT_EQ(chip->get_port_instance_id(wire), DBCM_TREE::INVALID);
    EXPECT_EQ(chip->get_port_name(wire), "");
}

} // namespace

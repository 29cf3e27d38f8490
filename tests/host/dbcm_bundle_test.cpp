// The chip-model bundle: its level queries and port-map database are
// journaled and open to fault injection, so the flow's decisions on them
// can be steered from a test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dbcm_bundle.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "yhd_design_sys.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;

} // namespace

// An injected fault turns the answer around, and the journal records the answer the caller
// received: true first, then false. The level is journaled as its number, 32.
TEST(DbcmBundle, LevelQueryIsJournaledAndFlippable)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    ASSERT_NE(bundle, nullptr);
    HOST::journal_clear();
    EXPECT_TRUE(bundle->has_reached_level(DBCM_LEVEL_LOADED));
    // The fault is chosen by the function's name and stays in force until fault_clear.
    HOST::fault_inject("DBCM_BUNDLE::has_reached_level");
    EXPECT_FALSE(bundle->has_reached_level(DBCM_LEVEL_LOADED));
    HOST::fault_clear();
    EXPECT_EQ(HOST::journal_filtered({"DBCM_BUNDLE::has_reached_level"}),
              (std::vector<std::string>{"DBCM_BUNDLE::has_reached_level(32, true)",
                                        "DBCM_BUNDLE::has_reached_level(32, false)"}));
}

// Under the fault the database pointer comes back null, yet both journal lines say true. Unlike
// the level query, this journal argument does not tell what the caller received.
TEST(DbcmBundle, PortMapDatabaseIsJournaledAndCanBeMissing)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL));
    const DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    ASSERT_NE(bundle, nullptr);
    HOST::journal_clear();
    EXPECT_NE(bundle->get_port_map_db(), nullptr);
    HOST::fault_inject("DBCM_BUNDLE::get_port_map_db");
    EXPECT_EQ(bundle->get_port_map_db(), nullptr);
    HOST::fault_clear();
    EXPECT_EQ(HOST::journal_filtered({"DBCM_BUNDLE::get_port_map_db"}),
              (std::vector<std::string>{"DBCM_BUNDLE::get_port_map_db(true)", "DBCM_BUNDLE::get_port_map_db(true)"}));
}

namespace {

// A box "sub" with a child netlist that the design file preserves.
void with_partition(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {"o"});
    b.connect(b.out(a), HOST::NETLIST_BUILDER::box_in(sub, "i"));
    // A second builder works inside the box, where box_input and box_output are the inner ends of
    // its ports. The full path is a, port i, LUT x, port o, output q.
    HOST::NETLIST_BUILDER in = b.child(sub);
    in.connect(in.out(in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")})), in.box_output("o"));
    b.output("q", HOST::NETLIST_BUILDER::box_out(sub, "o"));
}

} // namespace

// Pointing the chip model at the top netlist shows it the partitions as
// they are now: after a switch of active state the hierarchy follows.
TEST(DbcmBundle, PointedAtTheTopNetlistTheHierarchyFollowsTheActiveStates)
{
    T_ENV t(T_ENV::small_part(DEV_FAMILY_GORSEL), with_partition);
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    YHD_PARTITION* sub = d->get_partition("sub");
    // The default state's netlist is noted before any switch, to compare the box's child with it
    // later.
    CDB_ATOM_NETLIST* full = sub->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT)->get_atom_netlist();
    YHD_STATE* reduced = sub->create_state(YHD_PARTITION::STATE_ENUM::BBIC_DEPOPULATED);
    // The second state loads its model from the default state's path, so the contents are alike;
    // that is why the check below compares netlist pointers.
    reduced->get_ydb_state().add_model(
        d->get_database()->load_model(sub->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT)->get_netlist_model()->get_path()));
    auto* box = static_cast<CDB_ATOM_BLACKBOX*>(T_ENV::atom("sub"));
    DBCM_BUNDLE* bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    ASSERT_NE(bundle, nullptr);
    CDB_ATOM_NETLIST* top = d->get_top_partition()->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
    EXPECT_EQ(bundle->get_atom_netlist(), top);

    // Going to the reduced state and then back to the default one exercises the switch in both
    // directions, and leaves the default state active for the steps after the loop.
    for (auto state : {YHD_PARTITION::STATE_ENUM::BBIC_DEPOPULATED, YHD_PARTITION::STATE_ENUM::DEFAULT}) {
        sub->set_active_state(state);
        // Cleared after the state switch, so the journal shows only what set_atom_netlist brings
        // about.
        HOST::journal_clear();
        bundle->set_atom_netlist(top);
        EXPECT_EQ(box->get_child_netlist(), state == YHD_PARTITION::STATE_ENUM::DEFAULT ? full : reduced->get_atom_netlist());
        EXPECT_TRUE(d->is_linked());
        // The call on the bundle is journaled first and the linking second: pointing the model at
        // the top netlist is what triggers the relinking.
        EXPECT_EQ(HOST::journal_filtered({"DBCM_BUNDLE::set_atom_netlist", "YHD_DESIGN::link_partitions_to_boxes"}),
                  (std::vector<std::string>{"DBCM_BUNDLE::set_atom_netlist(netlist)",
                                            "YHD_DESIGN::link_partitions_to_boxes(fitcc_test)"}));
    }
    // Linked already: nothing moves.
    HOST::journal_clear();
    // The active state has not changed since the last pass, so the same call must not link again.
    bundle->set_atom_netlist(top);
    EXPECT_TRUE(HOST::journal_filtered({"YHD_DESIGN::link_partitions_to_boxes"}).empty());
    // Removed only now that the default state is active and the box no longer points at the
    // reduced netlist.
    sub->delete_state(YHD_PARTITION::STATE_ENUM::BBIC_DEPOPULATED);
}

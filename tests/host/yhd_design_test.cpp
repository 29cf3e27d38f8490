// The design database: partitions from the design's hierarchy, states and
// their models, the current snapshot, read-only status, and the switch
// between a partition's full and reduced contents.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "u2b2_mapping_model.h"
#include "support/test_support.h"
#include "yhd_fixture.h"

namespace {

using STATE = YHD_PARTITION::STATE_ENUM;

// Each test passes its own leaf, so no two of them name the same folder. Tests fetch partitions,
// boxes and netlists anew from the design returned here. With preserved set, the partitions below
// the top arrive as read-only results of a final fit, as the snapshot test checks on sub.
YHD_DESIGN* loaded(const std::string& leaf, bool preserved = false)
{
    YHD_TEST::load_fixture(YHD_TEST::fresh_folder(leaf), preserved);
    return YHD_ROOT::get()->get_design("");
}

// s_unspecified stands for whichever state is active at the time of the call, so the result
// changes after set_active_state, and the call is an internal error while no state is active. A
// pointer taken before a switch keeps naming the earlier state's netlist.
CDB_ATOM_NETLIST* active_netlist(YHD_PARTITION* p) { return p->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist(); }

TEST(YhdDesign, PartitionsFollowTheHierarchyTopFirst)
{
    YHD_DESIGN* d = loaded("order");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(YHD_ROOT::get()->get_name(), "fixture");
    EXPECT_EQ(YHD_ROOT::get()->get_design("other"), nullptr);
    std::vector<std::string> names;
    for (const YHD_PARTITION& p : d->partitions()) names.push_back(p.get_name());
    // A parent comes before its children. Names are instance paths joined by a bar, and the top is
    // the bar alone.
    EXPECT_EQ(names, (std::vector<std::string>{"|", "sub", "sub|deep"}));

    YHD_PARTITION* top = d->get_top_partition();
    ASSERT_EQ(top, d->get_partition("|"));
    EXPECT_TRUE(top->is_top());
    EXPECT_EQ(top->get_display_name(), "Top");
    // Pointer equality: the top partition works on the current design's own netlist, not on a
    // copy, so an edit through either side is seen by both.
    EXPECT_EQ(active_netlist(top), HOST::current_design()->netlist.get());
    EXPECT_EQ(d->get_state().get_chip_db_entry()->get_atom_netlist(), active_netlist(top));

    YHD_PARTITION* sub = d->get_partition("sub");
    YHD_PARTITION* deep = d->get_partition("sub|deep");
    ASSERT_TRUE(sub && deep);
    EXPECT_EQ(sub->get_parent(), top);
    EXPECT_EQ(deep->get_parent(), sub);
    EXPECT_EQ(top->get_first_child(), sub);
    // The top has one child only; deep hangs below sub and is no sibling of it.
    EXPECT_EQ(sub->get_next_sibling(), nullptr);
    // A partition counts as its own ancestor here: for deep and its parent sub the answer is sub,
    // not the top.
    EXPECT_EQ(YHD_UTILS::get_lowest_common_ancestor_partition(deep, sub), sub);
    // A partition and its black box share one instance-name object.
    auto* box = static_cast<CDB_ATOM_BLACKBOX*>(YHD_TEST::atom_named(active_netlist(top), "sub"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(sub->get_instance_name(), box->get_instance_name());
    // The state's model and the box in the parent netlist lead to one netlist object. The
    // switching tests below rely on this link.
    EXPECT_EQ(active_netlist(sub), box->get_child_netlist());
    EXPECT_EQ(d->get_partition_of_instance(box->get_instance_name()), sub);
    // The whole text is compared, so a change to the fixture's atoms or to the dump's wording has
    // to be made here as well.
    EXPECT_EQ(YHD_DEBUG::dump_design_partition_stat(*d),
              "Design fixture at synthesized: 3 partitions\n"
              "  |: active default, states 1, atoms 9, snapshot synthesized\n"
              "  sub: active default, states 1, atoms 5, snapshot synthesized\n"
              "  sub|deep: active default, states 1, atoms 3, snapshot synthesized\n");
    for (const YHD_PARTITION& p : d->partitions()) {
        // The loop takes partitions by reference because addresses are compared: the lookup by id
        // must give the very object held in the list, not an equal one.
        EXPECT_EQ(d->get_partition_by_id(p.get_id()), &p);
        EXPECT_EQ(p.get_num_states(), 1);
        EXPECT_EQ(p.get_state(YHD_PARTITION::s_unspecified)->get_netlist_model()->get_path().get_model_name(), "netlist");
    }
}

TEST(YhdDesign, CurrentSnapshotFollowsEveryWritableStateButNotPreservedOnes)
{
    YHD_DESIGN* d = loaded("snap", true);
    YHD_DATABASE_UTILS db;
    EXPECT_EQ(db.get_current_snapshot(), YHD_SNAPSHOT::SYNTHESIZED);
    YHD_STATE* sub = d->get_partition("sub")->get_state(YHD_PARTITION::s_unspecified);
    // The design as a whole stands at synthesized while this one state says final, so the current
    // snapshot is not simply what every state reports.
    EXPECT_EQ(sub->get_ydb_state().get_snapshot_name(), "final") << "a preserved partition comes from a final fit";
    EXPECT_FALSE(sub->get_atom_netlist()->is_modifiable());

    for (YHD_SNAPSHOT::ENUM s : {YHD_SNAPSHOT::PLANNED, YHD_SNAPSHOT::PLACED, YHD_SNAPSHOT::ROUTED}) {
        // The third argument decides whether model paths move along with the snapshot; the call
        // after the loop passes false there to show the difference.
        ASSERT_TRUE(db.set_current_snapshot(s, false, true));
        EXPECT_EQ(db.get_current_snapshot(), s);
        EXPECT_EQ(d->get_top_partition()->get_state(YHD_PARTITION::s_unspecified)->get_ydb_state().get_snapshot_name(),
                  YHD_SNAPSHOT_ENUM(s).to_str());
        EXPECT_EQ(sub->get_ydb_state().get_snapshot_name(), "final");
        // Models move with the snapshot: their fifth path component.
        EXPECT_EQ(d->get_top_partition()->get_state(STATE::DEFAULT)->get_netlist_model()->get_path().get_snapshot(),
                  YHD_SNAPSHOT_ENUM(s).to_str());
    }
    // Without moving models, paths stay where they were.
    ASSERT_TRUE(db.set_current_snapshot(YHD_SNAPSHOT::RETIMED, false, false));
    // The loop ended at routed, so that is what the path still says although the current snapshot
    // is now retimed.
    EXPECT_EQ(d->get_top_partition()->get_state(STATE::DEFAULT)->get_netlist_model()->get_path().get_snapshot(), "routed");
    // The loop's calls are journaled under the same name, hence only the last entry is compared.
    EXPECT_EQ(HOST::journal_filtered({"YHD_DATABASE_UTILS::set_current_snapshot"}).back(),
              "YHD_DATABASE_UTILS::set_current_snapshot(retimed, false, false)");
}

TEST(YhdDesign, ReadOnlyStatusFreezesTheStatesNetlistsAndThaws)
{
    YHD_DESIGN* d = loaded("ro");
    YHD_STATE* s = d->get_partition("sub")->get_state(STATE::DEFAULT);
    // The status is set on the database state, yet it must reach the netlist behind it:
    // is_modifiable turns false here and true again after the second call.
    YHD_UTILS::set_read_only_status(s->get_ydb_state(), true);
    EXPECT_TRUE(s->get_ydb_state().is_read_only());
    EXPECT_FALSE(s->get_atom_netlist()->is_modifiable());
    YHD_UTILS::set_read_only_status(s->get_ydb_state(), false);
    EXPECT_TRUE(s->get_atom_netlist()->is_modifiable());
    EXPECT_TRUE(active_netlist(d->get_top_partition())->is_modifiable()) << "other states are untouched";
}

// A preserved partition the file marks black-boxed arrives with its reduced
// state active; that state keeps the whole netlist, so switching back to
// the full contents moves nothing.
TEST(YhdDesign, MarkedPartitionArrivesBlackBoxedOverItsWholeNetlist)
{
    // The last argument lists the partitions to mark as black-boxed. Only sub is named, so deep is
    // preserved too but keeps a single state.
    YHD_TEST::load_fixture(YHD_TEST::fresh_folder("marked"), true, {"sub"});
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    ASSERT_NE(d, nullptr);
    YHD_PARTITION* sub = d->get_partition("sub");
    ASSERT_EQ(sub->get_num_states(), 2);
    // The active state is an optional value, so its presence is asserted before the next line
    // dereferences it.
    ASSERT_TRUE(sub->get_active_state());
    EXPECT_EQ(*sub->get_active_state(), STATE::BBIC_DEPOPULATED);
    const YHD_STATE* reduced = sub->get_state(STATE::BBIC_DEPOPULATED);
    const YHD_STATE* full = sub->get_state(STATE::DEFAULT);
    auto* box = static_cast<CDB_ATOM_BLACKBOX*>(YHD_TEST::atom_named(active_netlist(d->get_top_partition()), "sub"));
    EXPECT_EQ(reduced->get_atom_netlist(), box->get_child_netlist());
    EXPECT_EQ(reduced->get_atom_netlist(), full->get_atom_netlist());
    // Both states name one netlist, and the reduced state's model merely refers to it. Code that
    // drops this model must not take the netlist along.
    EXPECT_FALSE(reduced->get_netlist_model()->owns_netlist());
    // Sharing the netlist does not mean sharing the path: the reduced state's model is filed under
    // its own state name.
    EXPECT_EQ(reduced->get_netlist_model()->get_path().as_string(),
              sub->make_model_path(STATE::BBIC_DEPOPULATED, "netlist").as_string());
    EXPECT_TRUE(reduced->get_ydb_state().is_read_only());
    EXPECT_EQ(reduced->get_ydb_state().get_snapshot_name(), "final");
    // The other partitions arrive as they are.
    EXPECT_EQ(*d->get_top_partition()->get_active_state(), STATE::DEFAULT);
    EXPECT_EQ(d->get_partition("sub|deep")->get_num_states(), 1);

    // Choosing the state and filling the box are separate steps; link_partitions_to_boxes does the
    // second. Here both states share the netlist, so the box holds the same pointer before and
    // after.
    sub->set_active_state(STATE::DEFAULT);
    d->link_partitions_to_boxes();
    EXPECT_EQ(box->get_child_netlist(), full->get_atom_netlist());
}

// The reduced state as partition preservation builds it: the full state's
// models shared, then a separate netlist copy read from the database and
// cut down; switched in and out and relinked each time.
TEST(YhdDesign, FullAndReducedContentsSwitchAndRestoreExactly)
{
    YHD_DESIGN* d = loaded("switch");
    YHD_PARTITION* sub = d->get_partition("sub");
    auto* box = static_cast<CDB_ATOM_BLACKBOX*>(YHD_TEST::atom_named(active_netlist(d->get_top_partition()), "sub"));
    // Taken while the default state is active, so it goes on naming the full netlist through all
    // the switches below.
    CDB_ATOM_NETLIST* full = active_netlist(sub);
    // The design's text is the yardstick for an exact restore: it must differ while the reduced
    // contents are linked and match again afterwards.
    const std::string before = YHD_TEST::design_text();
    const size_t full_atoms = full->size();

    YDB_STATE& source = sub->get_state(STATE::DEFAULT)->get_ydb_state();
    YHD_STATE* reduced = sub->create_state(STATE::BBIC_DEPOPULATED);
    YDB_STATE& target = reduced->get_ydb_state();
    // From here the reduced state shares every model of the full one. Only the netlist model is
    // replaced further down, so the remaining models stay common to both states.
    target.init_from(source);
    target.set_models(source.get_models());
    target.dont_delete_models_when_cleared();
    source.delete_models_when_cleared();
    // load_model returns a new model that the caller owns; the smart pointer frees it if one of
    // the assertions below ends the test early.
    std::unique_ptr<YDB_MODEL> copy(d->get_database()->load_model(source.find_model("netlist")->get_path()));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->get_type(), "atom");
    auto* copy_model = static_cast<CDB_ATOM_YDB_MODEL*>(copy.get());
    CDB_ATOM_NETLIST* cut = copy_model->get_netlist();
    ASSERT_NE(cut, full);
    EXPECT_EQ(cut->size(), full_atoms);
    target.remove_model("netlist");
    // Ownership passes to the target state with release(). The plain pointer cut stays usable for
    // as long as that state holds the model.
    target.add_model(copy.release());
    EXPECT_EQ(source.find_model("netlist")->get_type(), "atom") << "removing from the copy leaves the source alone";
    // Cut the copy: drop the first lut.
    CDB_ATOM_NODE* x = YHD_TEST::atom_named(cut, "x");
    ASSERT_NE(x, nullptr);
    cut->delete_node(x);

    // The second round shows that going back to the full contents leaves the reduced netlist
    // intact in its model, ready to be linked again with the same atom still missing.
    for (int round = 0; round < 2; ++round) {
        sub->set_active_state(STATE::BBIC_DEPOPULATED);
        d->link_partitions_to_boxes();
        EXPECT_EQ(box->get_child_netlist(), cut);
        EXPECT_EQ(box->get_child_netlist()->size(), full_atoms - 1);
        EXPECT_NE(YHD_TEST::design_text(), before);
        // The lookup by netlist finds sub through its cut copy as well, not only through the full
        // netlist.
        EXPECT_EQ(d->get_partition_of_netlist(cut), sub);

        sub->set_active_state(STATE::DEFAULT);
        d->link_partitions_to_boxes();
        EXPECT_EQ(box->get_child_netlist(), full);
        EXPECT_EQ(YHD_TEST::design_text(), before) << "round " << round;
    }
    // The reduced state goes; the models it shared stay with the full state.
    sub->delete_state(STATE::BBIC_DEPOPULATED);
    // The deletion comes after the switch back to the default state, so the box no longer holds
    // the cut netlist when its state goes.
    EXPECT_EQ(sub->get_num_states(), 1);
    EXPECT_EQ(sub->get_state(STATE::DEFAULT)->get_atom_netlist(), full);
    EXPECT_EQ(YHD_TEST::design_text(), before);
}

TEST(YhdDesign, ResetWhileReducedGivesTheBoxItsFullNetlistBack)
{
    YHD_DESIGN* d = loaded("reset");
    YHD_PARTITION* sub = d->get_partition("sub");
    const std::string before = YHD_TEST::design_text();
    YDB_STATE& source = sub->get_state(STATE::DEFAULT)->get_ydb_state();
    YHD_STATE* reduced = sub->create_state(STATE::BBIC_DEPOPULATED);
    // Unlike the test above, nothing is shared: the reduced state gets one model, the loaded copy,
    // and takes it over directly.
    reduced->get_ydb_state().add_model(d->get_database()->load_model(source.find_model("netlist")->get_path()));
    reduced->get_atom_netlist()->delete_node(YHD_TEST::atom_named(reduced->get_atom_netlist(), "y"));
    sub->set_active_state(STATE::BBIC_DEPOPULATED);
    d->link_partitions_to_boxes();
    // Proves that the reduced contents are really in the box; without it the comparison after the
    // reset could pass with nothing to restore.
    ASSERT_NE(YHD_TEST::design_text(), before);
    // The reset happens with the reduced state still active. Partition and state pointers taken
    // earlier are not used past this point; the design is requested again below.
    HOST::yhd_reset();
    EXPECT_EQ(YHD_TEST::design_text(), before);
    // The next request builds the database afresh over the same design.
    EXPECT_EQ(YHD_ROOT::get()->get_design("")->get_num_partitions(), 3u);
}

TEST(YhdDesign, StateMisuseIsAnInternalError)
{
    YHD_DESIGN* d = loaded("misuse");
    YHD_PARTITION* sub = d->get_partition("sub");
    EXPECT_THROW(sub->set_active_state(STATE::BBIC_DEPOPULATED), TEST::INTERNAL_ERROR) << "an absent state";
    // Leaves the partition with no active state at all, so s_unspecified has nothing to resolve to
    // and linking has no netlist to put in the box.
    sub->set_active_state(boost::none);
    EXPECT_THROW(sub->get_state(YHD_PARTITION::s_unspecified), TEST::INTERNAL_ERROR);
    EXPECT_THROW(d->link_partitions_to_boxes(), TEST::INTERNAL_ERROR) << "a partition without active netlist";
    sub->set_active_state(STATE::DEFAULT);
    // A reduced state without its own netlist cannot be linked.
    sub->create_state(STATE::BBIC_DEPOPULATED)->get_ydb_state().set_models(
        sub->get_state(STATE::DEFAULT)->get_ydb_state().get_models());
    // The two states now name the same netlist object, which the box already holds, so linking has
    // nothing to exchange and passes.
    sub->set_active_state(STATE::BBIC_DEPOPULATED);
    EXPECT_NO_THROW(d->link_partitions_to_boxes()) << "the shared netlist is already in place";
}

TEST(YdbState, SharedModelsLiveWhileAnyStateHoldsThem)
{
    // Counts live models through an outside integer, which is therefore declared before the states
    // that destroy them.
    struct COUNTED : YDB_MODEL {
        int* alive;
        explicit COUNTED(int* a, const char* name) : alive(a)
        {
            ++*alive;
            // The last path component is the model's name, the key that find_model, remove_model
            // and replacement in add_model go by.
            set_path(YDB_PATH::make("db", "d", "|", "default", "placed", "0", name));
        }
        ~COUNTED() override { --*alive; }
    };
    int alive = 0;
    {
        YDB_STATE a;
        {
            // Declared inside a's scope so that it is destroyed first, while a still holds the
            // same two models.
            YDB_STATE b;
            b.add_model(new COUNTED(&alive, "netlist"));
            b.add_model(new COUNTED(&alive, "routing"));
            a.set_models(b.get_models());
            b.delete_models_when_cleared();
            a.dont_delete_models_when_cleared();
            // Two, not four: set_models shares the objects and copies none.
            EXPECT_EQ(alive, 2);
        }
        EXPECT_EQ(alive, 2) << "the owner went, the sharer still holds them";
        EXPECT_NE(a.find_model("routing"), nullptr);
        a.add_model(new COUNTED(&alive, "routing")); // replaces by name
        // The new model raises the count to three, and the replaced one, which no other state
        // holds any more, is destroyed at once and brings it back to two.
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(a.get_models().size(), 2u);
        EXPECT_TRUE(a.remove_model("netlist"));
        EXPECT_FALSE(a.remove_model("netlist"));
        EXPECT_EQ(alive, 1);
    }
    // a was told not to delete its models, yet they are gone with it: a model ends with its last
    // holder, whichever way the flags are set.
    EXPECT_EQ(alive, 0);
}

// Netlists taken out of their boxes go back to the models that name them,
// and a relink puts everything back exactly.
TEST(YhdDesign, UnlinkedNetlistsReturnToTheirModelsAndRelinkExactly)
{
    YHD_DESIGN* d = loaded("unlink");
    const std::string before = YHD_TEST::design_text();
    EXPECT_TRUE(d->is_linked());
    std::vector<CDB_ATOM_BLACKBOX*> boxes;
    // The walk descends into the boxes' own netlists, which is how the box nested in sub is found.
    // Boxes are gathered first and unlinked afterwards, since unlinking changes the hierarchy
    // being walked.
    for (CDB_ATOM_NODE* a : active_netlist(d->get_top_partition())->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (a->is_box()) boxes.push_back(static_cast<CDB_ATOM_BLACKBOX*>(a));
    ASSERT_EQ(boxes.size(), 2u); // "deep" comes before "sub"
    // set_child_netlist returns the netlist it takes out, and keep_unlinked_netlist files it with
    // the model that names it.
    for (CDB_ATOM_BLACKBOX* box : boxes) d->keep_unlinked_netlist(box->set_child_netlist(nullptr));
    EXPECT_FALSE(d->is_linked());
    for (const char* name : {"sub", "sub|deep"}) {
        CDB_ATOM_YDB_MODEL* m = d->get_partition(name)->get_state(STATE::DEFAULT)->get_netlist_model();
        // Ownership has moved: while linked, the box owns the netlist; now the model does, and the
        // netlist has no owner box.
        EXPECT_TRUE(m->owns_netlist()) << name;
        EXPECT_EQ(m->get_netlist()->get_owner(), nullptr) << name;
    }
    d->link_partitions_to_boxes();
    EXPECT_TRUE(d->is_linked());
    EXPECT_EQ(YHD_TEST::design_text(), before);
}

// load_model copies every model type of a partition state: the routing
// model with its networks (an absent one stays absent) and tables, and the
// U2B2 mapping model; a copy changes without touching what is stored.
TEST(YdbDatabase, LoadModelCopiesRoutingAndMappingModels)
{
    YHD_DESIGN* d = loaded("copies");
    YHD_PARTITION* sub = d->get_partition("sub");
    YDB_STATE& s = sub->get_state(STATE::DEFAULT)->get_ydb_state();

    std::vector<std::unique_ptr<CDB_ROUTING_MODEL::NETWORK>> networks;
    networks.emplace_back(new CDB_ROUTING_MODEL::NETWORK());
    // The empty entry holds the place, because networks are found by position: BLC is the first
    // and CRF the second.
    networks.emplace_back(nullptr); // no crf network
    networks.emplace_back(new CDB_ROUTING_MODEL::NETWORK());
    networks[0]->add_root(7);
    auto* routing = new CDB_ROUTING_MODEL(std::move(networks));
    routing->set_path(sub->make_model_path(STATE::DEFAULT, "routing"));
    routing->set_atom_netlist(active_netlist(sub));
    routing->get_int_vector() = std::vector<int32_t>{1, 2};
    routing->get_bit_vector() = std::vector<bool>{true, false, true};
    routing->get_nested_int_vectors() = {{{3}, {4, 5}}};
    // The state takes the model over; the plain pointer is kept to compare the stored model with
    // its copy later.
    s.add_model(routing);

    auto* mapping = new U2B2_MAPPING_MODEL();
    mapping->set_path(sub->make_model_path(STATE::DEFAULT, U2B2_MAPPING_MODEL::s_model_type_string));
    mapping->get_coords()[3] = U2B2_COORD{1, 2, 0, -1};
    mapping->get_port_map()["x:out:0"] = {11, 12};
    s.add_model(mapping);

    // The model is found by its path, so set_path has to precede this call and name the same state
    // the model was added to.
    std::unique_ptr<YDB_MODEL> r(d->get_database()->load_model(routing->get_path()));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->get_type(), CDB_ROUTING_MODEL::s_model_type_string);
    auto* rc = static_cast<CDB_ROUTING_MODEL*>(r.get());
    EXPECT_TRUE(rc->owns_networks());
    EXPECT_EQ(rc->get_network(CDB_RE_CRF_NETWORK), nullptr);
    ASSERT_NE(rc->get_network(CDB_RE_BLC_NETWORK), nullptr);
    // Networks are duplicated, so the copy must have its own object here.
    EXPECT_NE(rc->get_network(CDB_RE_BLC_NETWORK), routing->get_network(CDB_RE_BLC_NETWORK));
    // The netlist pointer, in contrast, is carried over as it is: a copied routing model still
    // refers to the partition's live netlist.
    EXPECT_EQ(rc->get_atom_netlist(), active_netlist(sub));
    EXPECT_EQ(*rc->get_int_vector(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(*rc->get_bit_vector(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(rc->get_nested_int_vectors(), routing->get_nested_int_vectors());
    rc->get_network(CDB_RE_BLC_NETWORK)->add_root(8);
    rc->get_int_vector()->push_back(9);
    // One slot from add_root(7) above; adding root 8 to the copy must not make it two. Likewise
    // the stored vector keeps its two values after the copy gains a third.
    EXPECT_EQ(routing->get_network(CDB_RE_BLC_NETWORK)->get_num_node_slots(), 1);
    EXPECT_EQ(routing->get_int_vector()->size(), 2u);

    std::unique_ptr<YDB_MODEL> m(d->get_database()->load_model(mapping->get_path()));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->get_type(), "u2b2_mapping");
    auto* mc = static_cast<U2B2_MAPPING_MODEL*>(m.get());
    EXPECT_EQ(mc->get_coords().at(3), (U2B2_COORD{1, 2, 0, -1}));
    mc->get_port_map().clear();
    EXPECT_EQ(mapping->get_port_map().size(), 1u);
}

} // namespace

namespace {

// A partition is reconfigured partially when its box carries the
// assignment; the top never is.
TEST(YhdDesign, PartialReconfigurationComesFromTheBoxesAssignment)
{
    YHD_DESIGN* d = loaded("pr");
    ASSERT_NE(d, nullptr);
    std::string error;
    // The assignment is made after the design was loaded and is still seen below, so the answer is
    // not fixed at load time.
    ASSERT_TRUE(HOST::assignment_set_instance("sub", "PARTIAL_RECONFIGURATION_PARTITION", "ON", &error)) << error;
    EXPECT_FALSE(d->get_top_partition()->is_partial_reconfiguration());
    EXPECT_TRUE(d->get_partition("sub")->is_partial_reconfiguration());
    // The assignment on sub does not pass down to the partition inside it.
    EXPECT_FALSE(d->get_partition("sub|deep")->is_partial_reconfiguration());
    // Each query leaves one entry with its answer, in call order, so another query added above
    // would change this list.
    EXPECT_EQ(HOST::journal_filtered({"YHD_PARTITION::is_partial_reconfiguration"}),
              (std::vector<std::string>{"YHD_PARTITION::is_partial_reconfiguration(|, false)",
                                        "YHD_PARTITION::is_partial_reconfiguration(sub, true)",
                                        "YHD_PARTITION::is_partial_reconfiguration(sub|deep, false)"}));
}

} // namespace

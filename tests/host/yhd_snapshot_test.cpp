// Commits of the design database and reading them back: netlists,
// partition states and the design routing return unchanged.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <nlohmann/json.hpp>
#include "gen/host_journal.h"
#include "hdb_ip.h"
#include "support/test_support.h"
#include "yhd_fixture.h"

namespace {

using STATE = YHD_PARTITION::STATE_ENUM;

// Each test loads the fixture, works on the live database, and mostly writes it out and compares
// what comes back with text or values taken earlier. The snapshot chosen with set_current_snapshot
// decides which folder commit_design writes to. A successful load rebuilds the database, so design
// pointers must be fetched again after it, while a failed load must keep the old ones. This helper
// names no particular state when it asks for the partition's netlist; "|" is the top partition.
CDB_ATOM_NETLIST* active(YHD_DESIGN* d, const char* partition)
{
    return d->get_partition(partition)->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
}

// Routes r -> the box input of "sub" over two wires, and marks a
// pipeline-register site on the way, so trees, wires and tepi pairs are in
// the commit.
void route_something(YHD_DESIGN* d)
{
    CDB_RE_ROUTING* r = d->get_state().get_chip_db_entry()->get_routing();
    CDB_ATOM_NETLIST* top = d->get_state().get_chip_db_entry()->get_atom_netlist();
    CDB_ATOM_NODE* reg = YHD_TEST::atom_named(top, "r");
    auto* box = static_cast<CDB_ATOM_BLACKBOX*>(YHD_TEST::atom_named(top, "sub"));
    CDB_ATOM_NODE* lut = YHD_TEST::atom_named(top, "l");
    ASSERT_TRUE(reg && box && lut);
    // The id returned for each node is the parent handed to the next call. The tree runs src,
    // 1001, 1002, box input, and the virtual sink branches off at 1001.
    int src = r->insert_source(HOST::NETLIST_BUILDER::out(reg)).first;
    int w1 = r->append_child(src, 1001);
    int w2 = r->append_child(w1, 1002);
    r->insert_sink(w2, HOST::NETLIST_BUILDER::box_in(box, "i"));
    r->insert_virtual_sink(w1);
    // l -> r.d through a register site: the leaf at r's input and the root
    // of r's output tree become partners.
    int lsrc = r->insert_source(HOST::NETLIST_BUILDER::out(lut)).first;
    // With 1001 and 1002 this makes three wires in two trees, all driven by atoms of the top; the
    // counts in the share test rest on that.
    int lw = r->append_child(lsrc, 2001);
    int leaf = r->insert_sink(lw, HOST::NETLIST_BUILDER::in(reg, DB_IPORT_D));
    // Both ends belong to r: the leaf on its D input and the root at its output. The root comes
    // from the first tree, so that tree has to be built before this call.
    r->set_tepi_partners(leaf, src);
}

TEST(YhdSnapshot, CommitLoadsBackIdentically)
{
    std::string folder = YHD_TEST::fresh_folder("commit");
    // The "sub" netlist is loaded as unmodifiable, so the read-back can show that this flag
    // survives too.
    YHD_TEST::load_fixture(folder, true);
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    YHD_DATABASE_UTILS db(d);
    // With false as the second argument the design moves to this snapshot without reading one,
    // which is needed here since nothing is committed yet.
    ASSERT_TRUE(db.set_current_snapshot(YHD_SNAPSHOT::ROUTED, false, true));
    route_something(d);
    d->get_partition("sub|deep")->set_clock_routing(true);
    // Both texts are taken after the last change and before the commit, so they describe exactly
    // what the commit should hold.
    const std::string design_before = YHD_TEST::design_text();
    const std::string db_before = HOST::yhd_database_json();
    nlohmann::json routing = nlohmann::json::parse(db_before).at("routing");
    // Without these two checks the comparisons below would also pass if routing were missing from
    // both texts.
    ASSERT_EQ(routing.at("trees").size(), 2u) << "the routing is in the commit";
    ASSERT_EQ(routing.at("tepi").size(), 1u) << "with its register site";

    ASSERT_TRUE(db.commit_design(false)) << HOST::yhd_last_error();
    std::string snap = folder + "/out/snapshots/routed";
    EXPECT_TRUE(std::filesystem::exists(snap + "/design.json"));
    EXPECT_TRUE(std::filesystem::exists(snap + "/database.json"));

    // Move on, change things, then read the commit back.
    ASSERT_TRUE(db.set_current_snapshot(YHD_SNAPSHOT::FINAL, false, true));
    // Clearing the routing makes the live database differ from the commit, so matching text after
    // the load can only come from the stored files.
    d->get_state().get_chip_db_entry()->get_routing()->clear();
    std::string error;
    ASSERT_TRUE(HOST::yhd_load_snapshot("routed", error)) << error;
    EXPECT_EQ(YHD_TEST::design_text(), design_before);
    EXPECT_EQ(HOST::yhd_database_json(), db_before);
    // The load rebuilt the database, so d is not used again from here on.
    YHD_DESIGN* back = YHD_ROOT::get()->get_design("");
    EXPECT_EQ(YHD_DATABASE_UTILS(back).get_current_snapshot(), YHD_SNAPSHOT::ROUTED);
    EXPECT_TRUE(back->get_partition("sub|deep")->has_clock_routing());
    EXPECT_FALSE(back->get_partition("sub")->get_state(STATE::DEFAULT)->get_atom_netlist()->is_modifiable());

    // set_current_snapshot can read it as well.
    ASSERT_TRUE(YHD_DATABASE_UTILS(back).set_current_snapshot(YHD_SNAPSHOT::ROUTED, true, true));
    EXPECT_EQ(HOST::yhd_database_json(), db_before);
}

// The share of one partition: the trees its own atoms drive, with sinks
// on other partitions' atoms turned virtual, and register sites inside it.
TEST(YhdSnapshot, PartitionShareHoldsTheTreesItsAtomsDrive)
{
    YHD_TEST::load_fixture(YHD_TEST::fresh_folder("share"));
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    route_something(d);
    CDB_RE_ROUTING* r = d->get_state().get_chip_db_entry()->get_routing();
    CDB_ATOM_NETLIST* top = active(d, "|");
    CDB_ATOM_NETLIST* sub = active(d, "sub");
    CDB_ATOM_NODE* x = YHD_TEST::atom_named(sub, "x");
    CDB_ATOM_NODE* y = YHD_TEST::atom_named(sub, "y");
    // A third tree, driven from inside "sub": one wire, 3001, with one sink on y in the same
    // partition and one on r in the top.
    int src = r->insert_source(HOST::NETLIST_BUILDER::out(x)).first;
    int w = r->append_child(src, 3001);
    r->insert_sink(w, HOST::NETLIST_BUILDER::in(y, DB_IPORT_DATAA));
    r->insert_sink(w, HOST::NETLIST_BUILDER::in(YHD_TEST::atom_named(top, "r"), DB_IPORT_ENA)); // another partition's

    struct CASE {
        const char* partition;
        int trees, wires, virtuals, tepi_nodes;
    };
    // The numbers are trees, wires, virtual sinks and register-site nodes. The top drives two
    // trees with wires 1001, 1002 and 2001, one virtual sink and one partner pair, which is two
    // nodes. The sink on box "sub" stays real there, as the box atom lies in the top netlist.
    // "sub" has wire 3001, and its sink on r turns virtual. "deep" drives nothing.
    const CASE cases[] = {{"|", 2, 3, 1, 2}, {"sub", 1, 1, 1, 0}, {"sub|deep", 0, 0, 0, 0}};
    for (const CASE& c : cases) {
        // A new routing for each case keeps one partition's trees out of the next count.
        CDB_RE_ROUTING share;
        YHD_ROUTING_SPLITTER::get_routing_for_partition(*r, active(d, c.partition), share);
        int trees = 0, wires = 0, virtuals = 0, tepi = 0;
        for (int root : share.root_ids()) {
            ++trees;
            ASSERT_NE(share.get_oterm(root), nullptr);
            // The root decides ownership: a tree belongs to the partition whose atom drives it.
            EXPECT_EQ(share.get_oterm(root)->get_my_node()->get_parent_netlist(), active(d, c.partition));
        }
        for (int n : share.node_ids()) {
            wires += cdb_re_routing_is_routing_element(share.get_payload(n));
            virtuals += cdb_re_routing_is_virtual(share.get_payload(n));
            tepi += share.is_tepi_node(n);
            // Nodes without an input terminal are passed over. If the sink on r stayed real in the
            // share of "sub", its parent netlist would be the top and the check below would fail.
            if (CDB_ATOM_ITERM* t = share.get_iterm(n)) {
                EXPECT_EQ(t->get_my_node()->get_parent_netlist(), active(d, c.partition));
            }
        }
        EXPECT_EQ(trees, c.trees) << c.partition;
        EXPECT_EQ(wires, c.wires) << c.partition;
        EXPECT_EQ(virtuals, c.virtuals) << c.partition;
        EXPECT_EQ(tepi, c.tepi_nodes) << c.partition;
    }
    // The share stores as the partition's routing model; the state then has
    // routing of its own and lists the elements it uses.
    YHD_STATE* s = d->get_partition("sub")->get_state(STATE::DEFAULT);
    // Routing held at design level does not count as the partition's own, even though wire 3001 is
    // already there.
    EXPECT_FALSE(s->has_routing());
    auto* model = new YHD_ROUTING_MODEL();
    model->set_path(d->get_partition("sub")->make_model_path(STATE::DEFAULT, "routing"));
    // The splitter fills the model's own routing directly, so no copy has to be made afterwards.
    YHD_ROUTING_SPLITTER::get_routing_for_partition(*r, sub, model->get_routing());
    s->get_ydb_state().add_model(model);
    EXPECT_TRUE(s->has_routing());
    // Just the wire is listed; the root, the real sink and the virtual sink are not routing
    // elements.
    EXPECT_EQ(s->get_routing_element_ids(), std::vector<int>{3001});
}

// The pins' timing constraints, the partitions with the design's clock
// routing, the IP instances and the regions come back from a commit and
// from the fitted design, as the design file that brought them has them.
TEST(YhdSnapshot, ConstraintsAndIpInstancesComeBack)
{
    using IP = std::pair<std::string, std::string>;
    std::string folder = YHD_TEST::fresh_folder("constraints");
    // The callback runs before the fixture is written, so these entries pass through the design
    // file and its loader before the test sees them.
    YHD_TEST::load_fixture(folder, false, {}, [](HOST::DESIGN_DATA& d) {
        d.clocks.push_back({"clk", 4000, "clk"});
        d.io_delays.push_back({"a", "clk", false, 700, 100});
        d.io_delays.push_back({"q", "clk", true, 300, -50});
        d.clock_routing_partitions = {"sub"};
        // The entry for "l" is there to go stale: that atom is deleted below, while the other two
        // instances keep their atoms.
        d.ip_instances = {IP{"sub", "adder"}, IP{"sub|deep", "inner"}, IP{"l", "buffer"}};
        HOST::DESIGN_REGION region;
        region.name = "corner";
        region.boxes = {{0, 0, 3, 3}};
        region.members = {"l", "sub|deep"};
        d.regions = {region};
    });
    const HOST::DESIGN_DATA& loaded = *HOST::current_design();
    // Copied by value, because loading the snapshot later replaces the current design that loaded
    // refers to.
    const std::vector<HOST::DESIGN_IO_DELAY> io_delays = loaded.io_delays;
    const std::vector<IP> kept = {IP{"sub", "adder"}, IP{"sub|deep", "inner"}};
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    // The fit removed every atom of an IP instance and of a region member:
    // neither is written, so the commit stays readable.
    CDB_ATOM_NETLIST* top = active(d, "|");
    top->delete_node(YHD_TEST::atom_named(top, "l"));
    // Taken after the delete, this text still lists "l" among the IP instances and region members.
    // The writers leave those entries out, so the expected text at the end has to be trimmed.
    const std::string design_before = YHD_TEST::design_text();
    YHD_DATABASE_UTILS db(d);
    ASSERT_TRUE(db.set_current_snapshot(YHD_SNAPSHOT::PLACED, false, true));
    ASSERT_TRUE(db.commit_design(false)) << HOST::yhd_last_error();
    const std::string fitted = folder + "/fitted.json";
    std::string error;
    ASSERT_TRUE(HOST::yhd_save_fitted_design(fitted, error)) << error;

    auto same_delays = [&](const HOST::DESIGN_DATA& back, const char* what) {
        // The size is asserted first, since the loop indexes both lists; comparing by position
        // also requires the order to be kept.
        ASSERT_EQ(back.io_delays.size(), io_delays.size()) << what;
        for (size_t k = 0; k < io_delays.size(); ++k) {
            const HOST::DESIGN_IO_DELAY &x = back.io_delays[k], &y = io_delays[k];
            EXPECT_TRUE(x.port == y.port && x.clock == y.clock && x.output == y.output && x.max_ps == y.max_ps &&
                        x.min_ps == y.min_ps)
                << what << ": delay " << k;
        }
        EXPECT_EQ(back.clock_routing_partitions, std::vector<std::string>{"sub"}) << what;
        EXPECT_EQ(back.ip_instances, kept) << what;
        ASSERT_EQ(back.regions.size(), 1u) << what;
        EXPECT_EQ(back.regions[0].members, std::vector<std::string>{"sub|deep"}) << what;
        EXPECT_EQ(back.regions[0].boxes.size(), 1u) << what;
    };
    // The fitted file is read into a local object, so this check does not disturb the design that
    // is loaded.
    HOST::DESIGN_DATA file;
    ASSERT_TRUE(HOST::read_design_file(fitted, file, error)) << error;
    same_delays(file, "fitted design");

    ASSERT_TRUE(HOST::yhd_load_snapshot("placed", error)) << error;
    same_delays(*HOST::current_design(), "snapshot");
    YHD_DESIGN* back = YHD_ROOT::get()->get_design("");
    EXPECT_TRUE(back->get_partition("sub")->has_clock_routing());
    // The flag belongs to the named partition alone and is not passed down to one nested in it.
    EXPECT_FALSE(back->get_partition("sub|deep")->has_clock_routing());
    const HDB_IP_BASIC_INFO z = HDB_IP::get_basic_ip_info(
        YHD_TEST::atom_named(active(back, "sub|deep"), "z")->get_instance_name(), false);
    // The atom z lies inside both "sub" and "sub|deep", and the innermost instance wins: "inner",
    // not "adder". The atom x lies in "sub" only and gets "adder".
    EXPECT_TRUE(z.valid && z.key == "sub|deep" && z.ip_name == "inner") << z.key << " " << z.ip_name;
    const HDB_IP_BASIC_INFO x = HDB_IP::get_basic_ip_info(
        YHD_TEST::atom_named(active(back, "sub"), "x")->get_instance_name(), false);
    EXPECT_TRUE(x.valid && x.ip_name == "adder");
    // Nothing else changed on the way.
    nlohmann::json expected = nlohmann::json::parse(design_before);
    // Index 2 is the {"l", "buffer"} pair and member 0 of the region is "l"; these are the only
    // two differences allowed.
    expected.at("ip_instances").erase(2);
    expected.at("regions").at(0).at("members").erase(0);
    EXPECT_EQ(nlohmann::json::parse(YHD_TEST::design_text()), expected);
    std::filesystem::remove(fitted);
}

// Black-boxing lasts for the fit it was set up for. A commit made during
// it and the fitted design written after it hold the partition's whole
// contents, and neither reads back black-boxed: a later load would
// otherwise run as if preservation were still going on.
TEST(YhdSnapshot, ABlackBoxedPartitionComesBackWhole)
{
    std::string folder = YHD_TEST::fresh_folder("blackboxed");
    YHD_TEST::load_fixture(folder, true, {"sub"});
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    YHD_PARTITION* sub = d->get_partition("sub");
    // The test depends on this start: a partition listed as black-boxed comes up with its reduced
    // contents active.
    ASSERT_EQ(*sub->get_active_state(), STATE::BBIC_DEPOPULATED);
    // As a fit commits: the full contents active, the reduced ones kept.
    sub->set_active_state(STATE::DEFAULT);
    d->link_partitions_to_boxes();
    YHD_DATABASE_UTILS db(d);
    ASSERT_TRUE(db.set_current_snapshot(YHD_SNAPSHOT::PLACED, false, true));
    // Both states still exist at this point, so the commit has to leave the reduced one out by
    // itself.
    ASSERT_TRUE(db.commit_design(false)) << HOST::yhd_last_error();
    // As the fit ends: the reduced contents gone, then the fitted design.
    sub->delete_state(STATE::BBIC_DEPOPULATED);
    const std::string fitted = folder + "/fitted.json";
    std::string error;
    ASSERT_TRUE(HOST::yhd_save_fitted_design(fitted, error)) << error;

    auto whole_and_not_blackboxed = [](const char* what) {
        // Fetched on each call, because each of the two loads below rebuilds the database.
        YHD_DESIGN* back = YHD_ROOT::get()->get_design("");
        ASSERT_NE(back, nullptr) << what;
        EXPECT_TRUE(HOST::current_design()->blackboxed_partitions.empty()) << what;
        for (const YHD_PARTITION& p : back->partitions()) {
            // Every partition is checked, not just "sub", so a reduced state left behind anywhere
            // would show.
            EXPECT_EQ(p.get_num_states(), 1) << what << ": " << p.get_name();
            EXPECT_EQ(*p.get_active_state(), STATE::DEFAULT) << what << ": " << p.get_name();
        }
        CDB_ATOM_NETLIST* s = active(back, "sub");
        EXPECT_FALSE(s->is_modifiable()) << what << ": still preserved";
        // Finding x and y shows that the full logic came back, not just a box with its ports.
        EXPECT_TRUE(YHD_TEST::atom_named(s, "x") && YHD_TEST::atom_named(s, "y")) << what;
        EXPECT_NE(YHD_TEST::atom_named(active(back, "sub|deep"), "z"), nullptr) << what;
    };
    ASSERT_TRUE(HOST::yhd_load_snapshot("placed", error)) << error;
    whole_and_not_blackboxed("snapshot");
    ASSERT_TRUE(HOST::load_design(fitted, error)) << error;
    whole_and_not_blackboxed("fitted design");
    std::filesystem::remove(fitted);
}

TEST(YhdSnapshot, CommitWithModelsStoresCopiesTheDatabaseCanLoad)
{
    std::string folder = YHD_TEST::fresh_folder("models");
    YHD_TEST::load_fixture(folder);
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    YHD_DATABASE_UTILS db(d);
    ASSERT_TRUE(db.set_current_snapshot(YHD_SNAPSHOT::PLACED, false, true));
    // A netlist model at design level, standing in for a stored stage model.
    YDB_MODEL* m = d->get_top_partition()->get_state(STATE::DEFAULT)->get_netlist_model()->clone_model();
    YDB_PATH p = d->get_top_partition()->make_model_path(STATE::DEFAULT, "timing_netlist");
    // The clone gets a path of its own before it is added, and that path is the key for the store
    // lookups below.
    m->set_path(p);
    d->get_state().get_ydb_state().add_model(m);
    // Passing true stores the attached models with the commit; the other tests pass false.
    ASSERT_TRUE(db.commit_design(true));
    // Taking the model off the live design means that what the store finds next is the committed
    // copy.
    d->get_state().get_ydb_state().remove_model("timing_netlist");
    EXPECT_TRUE(d->get_database()->has_model(p)) << "the committed copy stays in the store";
    // The loaded model belongs to the caller, so the smart pointer deletes it at the end of the
    // test.
    std::unique_ptr<YDB_MODEL> loaded(d->get_database()->load_model(p));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_path(), p);
    // The addresses must differ: deleting the loaded model must not touch the one the store keeps.
    EXPECT_NE(loaded.get(), d->get_database()->find_committed_model(p)) << "a separate copy";
}

TEST(YhdSnapshot, FailuresLeaveTheDesignAsItWas)
{
    std::string folder = YHD_TEST::fresh_folder("fail");
    YHD_TEST::load_fixture(folder);
    YHD_DESIGN* d = YHD_ROOT::get()->get_design("");
    YHD_DATABASE_UTILS db(d);
    const std::string before = YHD_TEST::design_text();
    std::string error;

    EXPECT_FALSE(HOST::yhd_load_snapshot("placed", error)) << "nothing committed yet";
    EXPECT_NE(error.find("database.json"), std::string::npos);
    EXPECT_FALSE(db.set_current_snapshot(YHD_SNAPSHOT::PLACED, true, true));
    // A freshly loaded design stands at SYNTHESIZED, and a failed read must not move it on to
    // PLACED.
    EXPECT_EQ(db.get_current_snapshot(), YHD_SNAPSHOT::SYNTHESIZED);

    HOST::fault_inject("YHD_DATABASE_UTILS::commit_design");
    EXPECT_FALSE(db.commit_design(false));
    // The injected failure has to be cleared before the real commit below, which must succeed.
    HOST::fault_clear();

    // The routing goes in before the commit so that the stored file has trees for the last two
    // cases to damage.
    route_something(d);
    ASSERT_TRUE(db.commit_design(false));
    // Move on: a failed read must bring back nothing of the commit.
    d->get_state().get_chip_db_entry()->get_routing()->clear();
    ASSERT_TRUE(db.set_current_snapshot(YHD_SNAPSHOT::PLACED, false, true));
    // Now the database stands at PLACED with no routing, unlike the commit, so even a partly
    // applied load would change this text.
    const std::string db_now = HOST::yhd_database_json();
    struct CASE {
        const char* what;
        std::string text;
        const char* error_part;
    };
    std::string snap = HOST::yhd_snapshot_folder("synthesized");
    std::ifstream in(snap + "/database.json");
    std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every edit starts again from the good text, so a case carries exactly one fault.
    auto edit = [&](const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json j = nlohmann::json::parse(good);
        change(j);
        return j.dump(1);
    };
    // The faults reach deeper from case to case: unreadable text, a wrong format name, snapshot
    // names, a partition the design lacks, then the routing. "Synthesized" is refused because the
    // stored names are matched by case. In the routing, 99999 replaces an atom number and 5
    // replaces a whole tree.
    const CASE cases[] = {
        {"not JSON", "{", "not valid JSON"},
        {"other format", edit([](nlohmann::json& j) { j["format"] = "other"; }), "not a snapshot"},
        {"unknown snapshot", edit([](nlohmann::json& j) { j["snapshot"] = "Synthesized"; }), "unknown snapshot"},
        {"unknown state snapshot", edit([](nlohmann::json& j) { j["partitions"][1]["states"][0]["snapshot"] = "later"; }),
         "unknown snapshot \"later\""},
        {"unknown partition", edit([](nlohmann::json& j) { j["partitions"][2]["name"] = "sub|gone"; }), "not in the design"},
        {"routing on a missing atom", edit([](nlohmann::json& j) { j["routing"]["trees"][0][0][1] = 99999; }), "no atom 99999"},
        {"malformed routing", edit([](nlohmann::json& j) { j["routing"]["trees"][0] = 5; }), "malformed node"},
    };
    // The inner block closes the stream before the load, so the damaged text is completely on disk
    // when it is read.
    for (const CASE& c : cases) {
        { std::ofstream out(snap + "/database.json", std::ios::trunc); out << c.text; }
        EXPECT_FALSE(HOST::yhd_load_snapshot("synthesized", error)) << c.what;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.what << ": " << error;
        // Design text, database text and design pointer must all stay the same, so a load has to
        // find every one of these faults before it replaces anything. It also keeps d valid
        // through the whole loop.
        EXPECT_EQ(YHD_TEST::design_text(), before) << c.what;
        EXPECT_EQ(HOST::yhd_database_json(), db_now) << c.what;
        EXPECT_EQ(YHD_ROOT::get()->get_design(""), d) << c.what << ": the database was not rebuilt";
    }
}

} // namespace

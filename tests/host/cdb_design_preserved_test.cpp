// Partitions preserved from an earlier fit: a black box that names a
// fitted design takes that design's box contents, placement and routing,
// frozen; what cannot be taken refuses the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_routing_json.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "support/test_support.h"
#include "yhd/yhd_host.h"
#include "yhd_design_sys.h"

namespace {

using json = nlohmann::json;
using B = HOST::NETLIST_BUILDER;

// Wipes whatever an earlier run left under the same leaf, so a test can only find files it wrote
// itself. This matters because designs are looked up by relative name beside the design file. Each
// test passes its own leaf, so tests do not delete each other's folders.
std::string fresh_folder(const std::string& leaf)
{
    const std::string f = ::testing::TempDir() + "preserved_" + leaf;
    std::filesystem::remove_all(f);
    std::filesystem::create_directories(f);
    return f;
}

// A missing or malformed file makes the parse throw, which ends the test as failed instead of
// handing on an empty design.
json read_json(const std::string& path)
{
    std::ifstream in(path);
    return json::parse(in);
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the caller loads it.
void write_json(const std::string& path, const json& j) { std::ofstream(path) << j.dump(1); }

// A "fitted" design: LUT t feeds box p1 (LUT x into register r), whose
// output drives pin q; x and r are placed, and three routed nets: t -> x
// (from outside p1), x -> r (inside), r -> q (leaving p1).
std::string write_first(const std::string& folder)
{
    B b;
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* t = b.lut("t", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_BLACKBOX* p1 = b.box("p1", {"i", "c"}, {"o"});
    // The box ports are joined from the outside here. The child builder below picks up the same
    // ports by name from the inside, and the box is only passed through when both halves are
    // connected.
    b.connect(b.out(t), B::box_in(p1, "i"));
    b.connect(b.out(clk), B::box_in(p1, "c"));
    B in = b.child(p1);
    CDB_ATOM_LCELL_COMB* x = in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")});
    CDB_ATOM_FF* r = in.reg("r", in.out(x), in.box_input("c"));
    in.connect(in.out(r), in.box_output("o"));
    CDB_ATOM_NODE* q = b.output("q", B::box_out(p1, "o"));
    // The tests compare these two locations after the box was taken into another design, so they
    // differ from each other to show that x and r are not mixed up.
    CDB_ATOM_MUTATOR::set_location(x, DEV_ELEMENT_LCELL_COMB, 1234);
    CDB_ATOM_MUTATOR::set_location(r, DEV_ELEMENT_FF, 1240);

    CDB_RE_ROUTING routing;
    routing.attach_atom_netlist(&b.netlist());
    // Each net routed through one wire to the first sink it drives.
    auto net = [&](CDB_ATOM_OTERM* from, int wire) {
        // The flattened fanout looks through box ports, so the sink found for t is x inside p1 and
        // the one for r is q outside it. A local walk would stop at the port of the box.
        CDB_ATOM_ITERM* to = nullptr;
        for (CDB_ATOM_ITERM* sink : from->fanout(CDB_TRAVERSE::FLATTEN))
            if (!to) to = sink;
        // A fatal assertion returns only from the lambda, which it may do because the lambda
        // returns nothing. The rest of write_first still runs.
        ASSERT_NE(to, nullptr);
        // The pair's first member is the id of the tree's root node; the wire hangs below it and
        // the sink is set on the wire.
        const int root = routing.insert_source(from).first;
        routing.insert_sink(routing.append_child(root, wire), to);
    };
    // Wire 500 is driven by t, which lies outside p1, so it must be absent from the partition's
    // elements later, while 501 and 502 must be there.
    net(b.out(t), 500);
    net(in.out(x), 501);
    net(in.out(r), 502);
    (void)q;

    HOST::DESIGN_DATA d;
    d.name = "first";
    // The routing is turned into JSON first, while the builder still holds the netlist the routing
    // is attached to. Names and netlist are handed over to the design data after that.
    d.routing = HOST::routing_to_json(routing);
    d.names = b.release_names();
    d.netlist = b.release();
    const std::string path = folder + "/first.fit.json";
    std::string error;
    // A non-fatal check, since the fatal kind cannot be used in a function that returns a value.
    // The path is returned even when writing failed.
    EXPECT_TRUE(HOST::write_design_file(path, d, error)) << error;
    return path;
}

// A fitted design whose box p1 holds a box of its own: pin a feeds box
// inner (LUT d) inside p1, whose LUT y drives pin q; d is placed and its
// net to y routed.
std::string write_nested(const std::string& folder)
{
    B b;
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_BLACKBOX* p1 = b.box("p1", {"i"}, {"o"});
    b.connect(b.out(a), B::box_in(p1, "i"));
    B in = b.child(p1);
    CDB_ATOM_BLACKBOX* inner = in.box("inner", {"i"}, {"o"});
    in.connect(in.box_input("i"), B::box_in(inner, "i"));
    // The second child level gives d the path p1|inner|d, which the test looks up after loading.
    B deep = in.child(inner);
    CDB_ATOM_LCELL_COMB* d = deep.lut("d", CDB_LUTMASK::buffer(), {deep.box_input("i")});
    deep.connect(deep.out(d), deep.box_output("o"));
    CDB_ATOM_LCELL_COMB* y = in.lut("y", CDB_LUTMASK::buffer(), {B::box_out(inner, "o")});
    in.connect(in.out(y), in.box_output("o"));
    b.output("q", B::box_out(p1, "o"));
    // Only d gets a location; y stays unplaced, so the one placement to be checked lies two boxes
    // deep.
    CDB_ATOM_MUTATOR::set_location(d, DEV_ELEMENT_LCELL_COMB, 1300);

    CDB_RE_ROUTING routing;
    routing.attach_atom_netlist(&b.netlist());
    // The net starts in inner and ends at y in p1. It leaves the inner box but not p1, so within
    // p1 both of its ends are real atoms.
    const int root = routing.insert_source(deep.out(d)).first;
    routing.insert_sink(routing.append_child(root, 510), y->get_input_term_by_type(DB_IPORT_DATAA));

    HOST::DESIGN_DATA data;
    data.name = "nested";
    data.routing = HOST::routing_to_json(routing);
    data.names = b.release_names();
    data.netlist = b.release();
    const std::string path = folder + "/nested.fit.json";
    std::string error;
    EXPECT_TRUE(HOST::write_design_file(path, data, error)) << error;
    return path;
}

// Returns a reference into the given netlist, so callers edit the design in place. Only atoms of
// the top level are searched, not those under a box's child. When nothing matches, the test is
// marked failed and a shared null value is returned so that the caller still has something to
// refer to.
json& atom_named(json& netlist, const std::string& name)
{
    for (json& a : netlist["atoms"])
        if (a.value("name", "") == name) return a;
    ADD_FAILURE() << "no atom " << name;
    static json none;
    return none;
}

// The first design again, with p1's contents to come from `from`.
json second_of(const std::string& first, const std::string& from)
{
    // Works on a copy read from disk, so the first file stays as written. The routing goes because
    // it belongs to the fitted design, and child and ports go so that both must come from the file
    // named in preserved_from. The text of `from` is stored unchanged, relative or not.
    json j = read_json(first);
    j["name"] = "second";
    j.erase("routing");
    json& p1 = atom_named(j["netlist"], "p1");
    p1.erase("child");
    p1.erase("ports");
    p1["preserved_from"] = from;
    return j;
}

// Every routing tree as "source -> sinks" by atom leaf names ("v": virtual).
std::vector<std::string> trees(const CDB_RE_ROUTING& r)
{
    // Walks each tree depth first with an explicit stack and prints only the ends. Example: root
    // r, wire 502, virtual end gives "r -> v"; the wire has a child and is skipped. Siblings are
    // pushed in order and popped in reverse, so a tree with several sinks would list them
    // backwards.
    std::vector<std::string> out;
    auto leaf = [](const CDB_ATOM_NODE* a) { return a->get_instance_name()->get_leaf_name(); };
    for (int root : r.root_ids()) {
        std::string t = leaf(r.get_oterm(root)->get_my_node()) + " ->";
        std::vector<int> stack{root};
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            // A root without children is not taken for a sink and prints as "x ->". The virtual
            // test comes before the input terminal is asked for, so no terminal is looked up for a
            // virtual end.
            if (r.get_first_child(n) == -1 && n != root)
                t += cdb_re_routing_is_virtual(r.get_payload(n)) ? " v" : " " + leaf(r.get_iterm(n)->get_my_node());
            for (int c = r.get_first_child(n); c != -1; c = r.get_next_sibling(c)) stack.push_back(c);
        }
        out.push_back(t);
    }
    return out;
}

// The loaded design and the YHD database are both reached through static calls and so outlive a
// test. Dropping them in TearDown, which also runs after a failed fatal assertion, keeps one
// test's partitions out of the next.
class PreservedFrom : public ::testing::Test {
protected:
    void TearDown() override
    {
        HOST::yhd_reset();
        HOST::clear_current_design();
    }
};

} // namespace

TEST_F(PreservedFrom, TheBoxTakesContentsPlacementAndRoutingFrozen)
{
    const std::string folder = fresh_folder("take");
    const std::string first = write_first(folder);
    const std::string second = folder + "/second.json";
    // A relative path is found beside the design file.
    write_json(second, second_of(first, "first.fit.json"));
    std::string error;
    ASSERT_TRUE(HOST::load_design(second, error)) << error;

    HOST::DESIGN_DATA* d = HOST::current_design();
    CDB_ATOM_NODE* x = nullptr;
    CDB_ATOM_NODE* r = nullptr;
    // Two atoms with the same id would make the set smaller than the atom count. The walk includes
    // the contents of boxes, since the taken atoms carry ids from another file.
    std::set<uint32_t> ids;
    size_t atoms = 0;
    for (CDB_ATOM_NODE* a : d->netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        ++atoms;
        ids.insert(a->get_id());
        if (a->get_string_hpath() == "p1|x") x = a;
        if (a->get_string_hpath() == "p1|r") r = a;
    }
    EXPECT_EQ(ids.size(), atoms) << "the taken atoms' ids collide with the design's own";
    ASSERT_NE(x, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(x->get_location_index(), 1234u);
    EXPECT_EQ(r->get_location_index(), 1240u);
    // The freeze applies to the contents of the box alone; the design around it stays open to
    // edits, as the next check shows.
    EXPECT_FALSE(x->get_parent_netlist()->is_modifiable());
    EXPECT_TRUE(d->netlist->is_modifiable());
    EXPECT_EQ(d->preserved_routing.size(), 1u);

    // The database makes p1 a preserved partition at the final snapshot
    // with the routing its atoms drive; a sink outside it is a virtual end.
    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    YHD_PARTITION* p1 = design->get_partition("p1");
    ASSERT_NE(p1, nullptr);
    const YHD_STATE* full = p1->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
    EXPECT_EQ(full->get_ydb_state().get_snapshot_name(), "final");
    EXPECT_TRUE(full->get_ydb_state().is_read_only());
    ASSERT_NE(full->get_routing_model(), nullptr);
    EXPECT_EQ(full->get_routing_model()->get_atom_netlist(), full->get_atom_netlist());
    // The net from t to x is missing because its source lies outside p1. The net from r is kept
    // although its sink q is outside, with "v" standing for that end.
    EXPECT_EQ(trees(*full->get_routing()), (std::vector<std::string>{"x -> r", "r -> v"}));
    EXPECT_EQ(full->get_routing_element_ids(), (std::vector<int>{501, 502}));
    // The top partition has no routing of its own, as second_of removed the design's routing.
    EXPECT_EQ(design->get_top_partition()->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT)->get_routing_model(), nullptr);

    // Written back with the contents in place.
    const json written = HOST::design_to_json(*d);
    // The lambda returns a reference into `written`, which is a named variable so that it lives as
    // long as the reference is used.
    const json& box = [&]() -> const json& {
        for (const json& a : written.at("netlist").at("atoms"))
            if (a.value("name", "") == "p1") return a;
        static json none;
        return none;
    }();
    EXPECT_FALSE(box.contains("preserved_from"));
    // The default is true, so a file that leaves "modifiable" out fails too; the frozen state has
    // to be written explicitly.
    EXPECT_FALSE(box.at("child").value("modifiable", true));
}

// A box inside the preserved box comes along as a partition of its own,
// frozen at the final snapshot too; the routing of its atoms is the
// preserved partition's.
TEST_F(PreservedFrom, BoxesInsideComeAlongFrozen)
{
    const std::string folder = fresh_folder("nested");
    const std::string first = write_nested(folder);
    write_json(folder + "/second.json", second_of(first, "nested.fit.json"));
    std::string error;
    ASSERT_TRUE(HOST::load_design(folder + "/second.json", error)) << error;

    YHD_DESIGN* design = YHD_ROOT::get()->get_design("");
    // The inner partition is found by its hierarchical path, with the same separator as atom
    // paths.
    for (const char* name : {"p1", "p1|inner"}) {
        SCOPED_TRACE(name);
        YHD_PARTITION* p = design->get_partition(name);
        ASSERT_NE(p, nullptr);
        const YHD_STATE* full = p->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
        EXPECT_EQ(full->get_ydb_state().get_snapshot_name(), "final");
        EXPECT_FALSE(full->get_atom_netlist()->is_modifiable());
    }
    const YHD_STATE* p1 = design->get_partition("p1")->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT);
    ASSERT_NE(p1->get_routing(), nullptr);
    // Unlike in the test above, the sink is printed by name: y is inside the preserved box, so no
    // virtual end is needed.
    EXPECT_EQ(trees(*p1->get_routing()), (std::vector<std::string>{"d -> y"}));
    // Although d itself sits in the inner box, its net is held by p1, and the inner partition has
    // no routing model.
    EXPECT_EQ(design->get_partition("p1|inner")->get_state(YHD_PARTITION::STATE_ENUM::DEFAULT)->get_routing_model(),
              nullptr);
    const CDB_ATOM_NODE* d = nullptr;
    for (CDB_ATOM_NODE* a : HOST::current_design()->netlist->nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES))
        if (a->get_string_hpath() == "p1|inner|d") d = a;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_location_index(), 1300u);
}

TEST_F(PreservedFrom, WhatCannotBeTakenRefusesTheFile)
{
    const std::string folder = fresh_folder("refuse");
    const std::string first = write_first(folder);
    json no_routing = read_json(first);
    no_routing.erase("routing");
    write_json(folder + "/unfitted.json", no_routing);
    json childless = read_json(first);
    atom_named(childless["netlist"], "p1")["name"] = "other";
    write_json(folder + "/other.json", childless);
    // This design takes its p1 from itself. It gets an empty routing so that it is not turned down
    // for lacking one before the loop is noticed: second.json names self.json, whose p1 names
    // self.json again.
    json self = second_of(first, "self.json");
    self["routing"] = json{{"trees", json::array()}, {"tepi", json::array()}};
    write_json(folder + "/self.json", self);

    // Each row changes a fresh copy of a design that would load, and names a piece of the error
    // that must result.
    struct ROW {
        const char* what;
        std::function<void(json&)> edit;
        const char* message;
    };
    const ROW rows[] = {
        {"not a black box",
         [](json& j) {
             // Here p1 stays valid and the key is added to a LUT, so the refusal can only come
             // from the kind of atom.
             json& t = atom_named(j["netlist"], "t");
             t["preserved_from"] = "first.fit.json";
         },
         "only a black box can be preserved from an earlier fit"},
        {"a box without a name", [](json& j) { atom_named(j["netlist"], "p1").erase("name"); }, "needs a name"},
        {"a child and preserved_from", [&](json& j) { atom_named(j["netlist"], "p1")["child"] = json{{"atoms", json::array()}}; },
         "has both \"child\" and \"preserved_from\""},
        {"a file that is not there", [](json& j) { atom_named(j["netlist"], "p1")["preserved_from"] = "missing.json"; },
         "missing.json cannot be read"},
        {"a design without routing", [](json& j) { atom_named(j["netlist"], "p1")["preserved_from"] = "unfitted.json"; },
         "is not a fitted design (it has no routing)"},
        {"no box of that name", [](json& j) { atom_named(j["netlist"], "p1")["preserved_from"] = "other.json"; },
         "has no black box 'p1'"},
        {"other ports", [](json& j) { atom_named(j["netlist"], "p1")["ports"] = json::array({{{"name", "i"}, {"dir", "in"}}}); },
         "its ports differ from those of the black box 'p1'"},
        {"a path that is not text", [](json& j) { atom_named(j["netlist"], "p1")["preserved_from"] = 7; },
         "is not the path of a fitted design"},
        {"designs that refer to each other", [](json& j) { atom_named(j["netlist"], "p1")["preserved_from"] = "self.json"; },
         "refer to each other in a loop"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        // Built anew for each row, so that one row's edit cannot cause the next row's error.
        json j = second_of(first, "first.fit.json");
        row.edit(j);
        const std::string path = folder + "/second.json";
        write_json(path, j);
        // Reading may hand out atom ids before the error is met. A refused file must leave the
        // global counter where it was, or later atoms would get other ids than without the
        // attempt.
        const uint32_t next_id = CDB_ATOM_NODE::s_next_id;
        HOST::DESIGN_DATA d;
        std::string error;
        EXPECT_FALSE(HOST::read_design_file(path, d, error));
        // Searching backwards from position 0 matches only at the start, so this checks that the
        // error begins with the path of the file being read, even when the trouble lies in the
        // file it refers to.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
        EXPECT_EQ(CDB_ATOM_NODE::s_next_id, next_id);
    }
}

// The host's routing edits: every operation keeps the forest, the terminal
// maps and the tepi marks consistent (checked by an independent checker),
// pipeline-register split and merge keep the skip view, undo restores the
// routing exactly, partitions merge in, and the chip entry and the
// incremental record work on top.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "cdb/cdb_test_builder.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_network_sys.h"
#include "gen/host_journal.h"
#include "host/cdb_re_routing_checker.h"
#include "support/test_support.h"

namespace {

// Passed as an extra argument, this tag picks the accessors that look through a register's marked
// input and output, as if the net were not cut there.
constexpr CDB_RE_ROUTING_TEPI_SKIP SKIP{};
using B = HOST::NETLIST_BUILDER;

// Driver a with sinks b, c, d (data a) and a register t; routing
//   S(a) - W1 - W2 - [b, W3 - c]
//            \- d
struct FIXTURE {
    // The netlist builder must stay the first member: the atom initialisers below call it, and
    // members are destroyed in reverse order, so the routing goes before the netlist it is
    // attached to.
    HOST::NETLIST_BUILDER nb;
    CDB_ATOM_NODE* a = nb.lut("a");
    CDB_ATOM_NODE* lb = nb.lut("b", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* lc = nb.lut("c", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* ld = nb.lut("d", CDB_LUTMASK::buffer(), {B::out(a)});
    CDB_ATOM_NODE* t = nb.reg("t", B::out(a));
    CDB_RE_ROUTING r;
    int S, W1, W2, Bn, W3, C, D;

    // The order of the calls fixes the child order that the tests compare: W1 gets W2 before D,
    // and W2 gets Bn before W3. The result has seven nodes: one source, three wires (100 to 102)
    // and three sinks.
    FIXTURE()
    {
        r.attach_atom_netlist(&nb.netlist());
        // The modifier ends with the constructor, so each test starts with no open edit on the
        // routing.
        CDB_RE_ROUTING_MODIFIER m(r, "build");
        S = m.insert_source(B::out(a)).first;
        W1 = m.append_child(S, 100);
        W2 = m.append_child(W1, 101);
        Bn = m.insert_sink(W2, in(lb));
        W3 = m.append_child(W2, 102);
        C = m.insert_sink(W3, in(lc));
        D = m.insert_sink(W1, in(ld));
    }
    static CDB_ATOM_ITERM* in(CDB_ATOM_NODE* x) { return B::in(x, DB_IPORT_DATAA); }
};

std::vector<int> children(const CDB_RE_ROUTING& r, int id, bool skip)
{
    // Children are returned in sibling order, so a comparison with a literal vector also checks
    // positions and not just membership.
    std::vector<int> out;
    if (skip)
        for (int c = r.get_first_child(id, SKIP); c != -1; c = r.get_next_sibling(c, SKIP)) out.push_back(c);
    else
        for (int c = r.get_first_child(id); c != -1; c = r.get_next_sibling(c)) out.push_back(c);
    return out;
}

// The skip view as text: payload kinds and terminals, shape only.
std::string skip_shape(const CDB_RE_ROUTING& r)
{
    std::ostringstream os;
    // A std::function is used because the lambda has to call itself by name. Capturing by
    // reference is fine, as it is called only before the function returns.
    std::function<void(int)> walk = [&](int id) {
        CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
        // A payload of zero or more stands for a port, written as node and port type. A negative
        // one is a wire or a virtual terminal and is printed as its number. Node ids are left out,
        // so a copy of the trees with other ids gives the same text.
        if (p >= 0)
            os << r.get_port_info(id).node << '.' << r.get_port_info(id).type;
        else
            os << p;
        // The brackets carry the nesting. Without them a chain of two nodes and a pair of siblings
        // would read the same.
        os << '(';
        for (int c = r.get_first_child(id, SKIP); c != -1; c = r.get_next_sibling(c, SKIP)) walk(c);
        os << ')';
    };
    for (int root : r.root_ids<CDB_RE_ROUTING_TEPI_SKIP>()) walk(root);
    return os.str();
}

// ---------------------------------------------------------------------------

struct EDIT_CASE {
    const char* name;
    // The fixture is handed in because each case runs on a fresh one, so the lambdas have nothing
    // to capture. Checks placed here run while the modifier is still open.
    std::function<void(FIXTURE&, CDB_RE_ROUTING_MODIFIER&)> edit;
    // Runs after the modifier has closed and the checker has passed over the routing.
    std::function<void(FIXTURE&)> expect;
    // How far the modification count must rise. Each editing call that changes something counts
    // once, however many nodes it touches: erasing a whole subtree is 1, a source plus a sink is
    // 2.
    int changes;
    // The two flags the modifier must report: whether wire nodes changed, and whether ports or
    // their places changed.
    bool wires, ports;
};

// GoogleTest finds this by argument lookup and prints the case name in messages instead of the raw
// bytes of the struct.
void PrintTo(const EDIT_CASE& c, std::ostream* os) { *os << c.name; }

class ModifierEdit : public ::testing::TestWithParam<EDIT_CASE> {};

TEST_P(ModifierEdit, KeepsTheRoutingConsistent)
{
    const EDIT_CASE& c = GetParam();
    FIXTURE f;
    // Read after the fixture has built its tree, so the difference below covers only the edits of
    // the case.
    int before = f.r.get_modification_count();
    {
        // The inner block closes the modifier before the count is read and the routing is checked.
        // The flags belong to the modifier and have to be read inside.
        CDB_RE_ROUTING_MODIFIER m(f.r, c.name);
        c.edit(f, m);
        EXPECT_EQ(m.is_routing_changed(), c.wires);
        EXPECT_EQ(m.is_ports_changed(), c.ports);
    }
    EXPECT_EQ(f.r.get_modification_count() - before, c.changes);
    EXPECT_ROUTING_CONSISTENT(f.r);
    c.expect(f);
}

const EDIT_CASE EDIT_CASES[] = {
    {"existing_source", [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) { EXPECT_FALSE(m.insert_source(B::out(f.a)).second); },
     [](FIXTURE& f) { EXPECT_EQ(f.r.get_oterm_mapping(B::out(f.a)), f.S); }, 0, false, false},
    {"new_source_and_sink",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) {
         // The pair holds the root's node id and whether it was created now. An output that
         // already has a root gives back that root with false, as in the case above.
         auto root = m.insert_source(B::out(f.lb));
         EXPECT_TRUE(root.second);
         m.insert_sink(root.first, FIXTURE::in(f.ld));
     },
     [](FIXTURE& f) {
         // Input d already had a sink under a's tree. A terminal may have several sink nodes, so
         // the new one is added to its list and does not replace the old one.
         EXPECT_EQ(f.r.get_iterm_mappings(FIXTURE::in(f.ld)).size(), 2u);
         EXPECT_EQ(f.r.get_num_routed_oterms(), 2u);
     },
     2, false, true},
    {"virtual_source_and_sink",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) {
         // Virtual nodes have no terminal, so no map gains an entry, yet they count as a ports
         // change. With the fixture's seven nodes the total comes to nine.
         int v = m.insert_virtual_source();
         int s = m.insert_virtual_sink(v);
         EXPECT_TRUE(cdb_re_routing_is_virtual(f.r.get_payload(s)));
     },
     [](FIXTURE& f) { EXPECT_EQ(f.r.get_num_nodes(), 9); }, 2, false, true},
    {"wire_as_parent_takes_the_node_place",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) {
         int w = m.insert_wire_as_parent(f.Bn, 555);
         EXPECT_EQ(f.r.get_payload(w), cdb_re_routing_payload_of(555));
         // The new wire takes Bn's position in front of W3. Appending it at the end would give W3
         // first and fail here.
         EXPECT_EQ(children(f.r, f.W2, false), (std::vector<int>{w, f.W3}));
         EXPECT_EQ(children(f.r, w, false), (std::vector<int>{f.Bn}));
     },
     [](FIXTURE&) {}, 1, true, false},
    {"erase_subtree_updates_the_maps",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) { m.erase(f.W2); },
     [](FIXTURE& f) {
         // Both sinks below W2 must leave the maps, also the one that hangs deeper under W3. Only
         // D stays under W1.
         EXPECT_TRUE(f.r.get_iterm_mappings(FIXTURE::in(f.lb)).empty());
         EXPECT_TRUE(f.r.get_iterm_mappings(FIXTURE::in(f.lc)).empty());
         EXPECT_EQ(children(f.r, f.W1, false), (std::vector<int>{f.D}));
     },
     1, true, true},
    {"erase_leaf_prunes_wires_up_to_a_branch",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) { m.erase_leaf(f.C); },
     [](FIXTURE& f) {
         // W3 led only to C and goes with it. The pruning stops at W2, which still has Bn as a
         // child.
         EXPECT_FALSE(f.r.is_valid_id(f.W3));
         EXPECT_EQ(children(f.r, f.W2, false), (std::vector<int>{f.Bn}));
     },
     1, true, true},
    {"erase_input_terminal",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) { m.erase(FIXTURE::in(f.ld)); },
     [](FIXTURE& f) { EXPECT_EQ(children(f.r, f.W1, false), (std::vector<int>{f.W2})); }, 1, false, true},
    {"erase_output_terminal_tree",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) { m.erase(static_cast<const CDB_ATOM_OTERM*>(B::out(f.a))); },
     [](FIXTURE& f) {
         EXPECT_TRUE(f.r.empty());
         EXPECT_EQ(f.r.get_num_routed_iterms(), 0u);
     },
     1, true, true},
    {"erase_atom_takes_its_sinks",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) {
         // Erasing c takes C and then W3, which leads nowhere any more. Erasing b then takes Bn
         // and, for the same reason, W2. S, W1 and D remain, which makes three nodes.
         m.erase(static_cast<const CDB_ATOM_NODE*>(f.lc));
         m.erase(static_cast<const CDB_ATOM_NODE*>(f.lb));
     },
     [](FIXTURE& f) {
         // Only d is left; the wires that led to b and c went with them.
         EXPECT_EQ(children(f.r, f.W1, false), (std::vector<int>{f.D}));
         EXPECT_EQ(f.r.get_num_nodes(), 3);
     },
     2, true, true},
    {"move_keeps_the_subtree",
     [](FIXTURE& f, CDB_RE_ROUTING_MODIFIER& m) { m.move_tree_under(f.S, f.W3); },
     [](FIXTURE& f) {
         // The moved subtree is appended behind the children already there, so W1 stays first, and
         // C comes along under W3.
         EXPECT_EQ(children(f.r, f.S, false), (std::vector<int>{f.W1, f.W3}));
         EXPECT_EQ(children(f.r, f.W3, false), (std::vector<int>{f.C}));
     },
     1, false, true},
};

INSTANTIATE_TEST_SUITE_P(Ops, ModifierEdit, ::testing::ValuesIn(EDIT_CASES),
                         [](const ::testing::TestParamInfo<EDIT_CASE>& info) { return std::string(info.param.name); });

TEST(ModifierErrors, BadRequestsAreInternalErrors)
{
    FIXTURE f;
    // A full copy taken before any bad request. Each case is compared with it, so a request that
    // fails halfway and leaves something behind is caught at the case that did it.
    CDB_RE_ROUTING before = f.r;
    CDB_RE_ROUTING_MODIFIER m(f.r, "bad");
    // All cases share one routing and one modifier, which works because a refused request must
    // change nothing. Id 99 lies outside the seven-node table. Wire index 0x7FFFFFFF with the top
    // bit set would be all ones, which is -1 as an int.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"wire above a source", [&] { m.insert_wire_as_parent(f.S, 5); }},
        {"all-ones index", [&] { m.append_child(f.W1, 0x7FFFFFFFu); }},
        {"dead parent", [&] { m.insert_sink(99, FIXTURE::in(f.lb)); }},
        {"erase_leaf of an inner node", [&] { m.erase_leaf(f.W2); }},
        {"tepi input that is no leaf", [&] { f.r.set_tepi_partners(f.W2, f.S); }},
        {"merge where no register is", [&] { m.merge_at_routing_register(FIXTURE::in(f.lb), B::out(f.a)); }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.second(), TEST::INTERNAL_ERROR) << c.first;
        EXPECT_TRUE(f.r.get_forest() == before.get_forest()) << c.first;
        EXPECT_ROUTING_CONSISTENT(f.r);
    }
}

// ---------------------------------------------------------------------------
// Pipeline-register sites.

TEST(RoutingRegister, SplitAndMergeKeepTheSkipView)
{
    FIXTURE f;
    // Shape and copy are taken before the split: the shape must hold throughout, the copy only
    // after the merge.
    std::string shape = skip_shape(f.r);
    CDB_RE_ROUTING original = f.r;
    CDB_RE_ROUTING_MODIFIER m(f.r, "register");

    // The pair is the register's input node, then its output node. W2 keeps the input as its
    // single child, and its former children Bn and W3 move in the same order under the output,
    // which becomes a new root.
    std::pair<int, int> site = m.split_at_routing_register(f.W2, B::in(f.t, DB_IPORT_D), B::out(f.t));
    EXPECT_ROUTING_CONSISTENT(f.r);
    EXPECT_EQ(children(f.r, f.W2, false), (std::vector<int>{site.first}));
    EXPECT_EQ(children(f.r, site.second, false), (std::vector<int>{f.Bn, f.W3}));
    EXPECT_EQ(skip_shape(f.r), shape);
    // In the skip view Bn still hangs below W2, although its stored parent is now the register
    // output.
    EXPECT_EQ(f.r.get_parent(f.Bn, SKIP), f.W2);

    m.merge_at_routing_register(B::in(f.t, DB_IPORT_D), B::out(f.t));
    EXPECT_ROUTING_CONSISTENT(f.r);
    EXPECT_EQ(skip_shape(f.r), shape);
    // The merge has to hand W2's children back in their old order, or this comparison with the
    // copy would fail.
    EXPECT_TRUE(f.r.get_forest() == original.get_forest());
    // An output terminal without a root maps to -1, and an input terminal without sinks gives an
    // empty list.
    EXPECT_EQ(f.r.get_oterm_mapping(B::out(f.t)), -1);
    EXPECT_TRUE(f.r.get_iterm_mappings(B::in(f.t, DB_IPORT_D)).empty());
}

TEST(RoutingRegister, ErasingOneSideUnmarksTheOther)
{
    // Both directions are needed: the input is a leaf below W3, while the output is a root that
    // carries C, so the two erase calls take different amounts with them.
    for (bool erase_output : {false, true}) {
        FIXTURE f;
        CDB_RE_ROUTING_MODIFIER m(f.r, "register");
        std::pair<int, int> site = m.split_at_routing_register(f.W3, B::in(f.t, DB_IPORT_D), B::out(f.t));
        if (erase_output)
            m.erase(site.second);
        else
            m.erase(site.first);
        // The node that lost its partner must lose its mark too. Otherwise the skip view would try
        // to cross to a node that is gone.
        int survivor = erase_output ? site.first : site.second;
        EXPECT_FALSE(f.r.is_tepi_node(survivor)) << erase_output;
        EXPECT_ROUTING_CONSISTENT(f.r);
        // The freed id comes back unmarked.
        int again = m.insert_virtual_sink(f.S);
        EXPECT_FALSE(f.r.is_tepi_node(again));
    }
}

// ---------------------------------------------------------------------------

// Slot for slot: node table, free list, roots, marks, partners and the
// terminal maps as they are stored.
void expect_same_slots(const CDB_RE_ROUTING& now, const CDB_RE_ROUTING& was, const char* when)
{
    // Adds the undo point to each failure message below, since one helper serves all the points.
    SCOPED_TRACE(when);
    const auto& a = now.get_forest().get_node_data();
    const auto& b = was.get_forest().get_node_data();
    // This has to be fatal, because the loop below indexes both tables with one counter. The slot
    // loop at the end relies on it as well.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].payload, b[i].payload) << i;
        EXPECT_EQ(a[i].parent, b[i].parent) << i;
        EXPECT_EQ(a[i].first_child, b[i].first_child) << i;
        EXPECT_EQ(a[i].last_child, b[i].last_child) << i;
        EXPECT_EQ(a[i].next_sibling, b[i].next_sibling) << i;
        EXPECT_EQ(a[i].prev_sibling, b[i].prev_sibling) << i;
    }
    EXPECT_EQ(now.get_forest().get_free_list_head(), was.get_forest().get_free_list_head());
    EXPECT_EQ(now.get_forest().get_num_free_slots(), was.get_forest().get_num_free_slots());
    EXPECT_EQ(now.get_first_root(), was.get_first_root());
    EXPECT_EQ(now.get_last_root(), was.get_last_root());
    EXPECT_EQ(now.get_tepi_marks(), was.get_tepi_marks());
    EXPECT_EQ(now.get_atom_ports().size(), was.get_atom_ports().size());
    // The size check above does not stop the function, so the loop runs only over the entries that
    // both tables have.
    for (size_t p = 0; p < std::min(now.get_atom_ports().size(), was.get_atom_ports().size()); ++p)
        EXPECT_EQ(now.get_atom_ports().port_info[p].partner_offset, was.get_atom_ports().port_info[p].partner_offset) << p;
    // Keyed by terminal address, so the order in which the maps are visited does not matter. The
    // order of the sinks inside each list does, because the vectors are compared element by
    // element.
    std::map<const void*, std::vector<int>> ma, mb;
    now.for_each_oterm_mapping([&](const CDB_ATOM_OTERM* o, int n) { ma[o].push_back(n); });
    was.for_each_oterm_mapping([&](const CDB_ATOM_OTERM* o, int n) { mb[o].push_back(n); });
    now.for_each_iterm_mapping([&](const CDB_ATOM_ITERM* t, const CDB_RE_ROUTING::ITERM_LIST& l) {
        ma[t].assign(l.begin(), l.end());
    });
    was.for_each_iterm_mapping([&](const CDB_ATOM_ITERM* t, const CDB_RE_ROUTING::ITERM_LIST& l) {
        mb[t].assign(l.begin(), l.end());
    });
    EXPECT_EQ(ma, mb);
    for (int n = 0; n < now.get_num_node_slots(); ++n) {
        // The marks were compared above. Partners are asked for only where both routings have a
        // mark, since an unmarked node has none.
        if (now.is_tepi_node(n) && was.is_tepi_node(n)) {
            EXPECT_EQ(now.get_corresponding_tepi_id(n), was.get_corresponding_tepi_id(n)) << n;
        }
    }
}

// Each operation records its own inverse: undoing to any point between
// operations gives back the routing of that point slot for slot, free list
// and ids included, also across the wholesale operations (clear, merge).
TEST(RoutingUndo, UndoRestoresTheRoutingExactly)
{
    FIXTURE f;
    {
        // Freed slots in the table, so new nodes reuse ids.
        CDB_RE_ROUTING_MODIFIER m(f.r, "holes");
        // Frees two slots, those of W3 and C, which the first inserts can take again.
        m.erase(f.W3);
    }
    CDB_RE_ROUTING other;
    other.attach_atom_netlist(&f.nb.netlist());
    {
        CDB_RE_ROUTING_MODIFIER m(other, "other");
        m.insert_sink(m.insert_source(B::out(f.lb)).first, FIXTURE::in(f.lc));
    }
    // The log is still empty when the first point is stored, so undoing to size 0 must bring back
    // the routing with the two freed slots.
    CDB_UNDO_LOG log;
    // Each point pairs the log size after an operation with a full copy of the routing at that
    // moment.
    std::vector<std::pair<size_t, CDB_RE_ROUTING>> points{{0, f.r}};
    // The order matters, because each operation uses ids that the earlier ones must have left
    // alive. The second one gives input d two sinks. Erasing Bn keeps W2 alive through the new
    // sink of c, and erasing atom c later removes its sinks in both the edited and the merged-in
    // tree. After the clear, the last one builds a net in an empty routing.
    const std::vector<std::function<void(CDB_RE_ROUTING_MODIFIER&)>> ops = {
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.insert_sink(f.W2, FIXTURE::in(f.lc)); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.insert_sink(f.W1, FIXTURE::in(f.ld)); }, // a shared terminal
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.move_tree_under(f.S, f.W2); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.split_at_routing_register(f.W1, B::in(f.t, DB_IPORT_D), B::out(f.t)); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.erase_leaf(f.Bn); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.insert_wire_as_parent(f.D, 77); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.append_child(m.insert_virtual_source(), 78); },
        [&](CDB_RE_ROUTING_MODIFIER&) { f.r.merge_partition(other); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.erase(static_cast<const CDB_ATOM_NODE*>(f.lc)); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.merge_at_routing_register(B::in(f.t, DB_IPORT_D), B::out(f.t)); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.erase(f.S); },
        [&](CDB_RE_ROUTING_MODIFIER&) { f.r.clear(); },
        [&](CDB_RE_ROUTING_MODIFIER& m) { m.insert_sink(m.insert_source(B::out(f.a)).first, FIXTURE::in(f.lb)); },
    };
    {
        // The scope opens after the holes were made, so their erase is not in the log. It also
        // covers the operations called straight on the routing, merge_partition and clear.
        CDB_UNDO_SCOPE scope(&log);
        CDB_RE_ROUTING_MODIFIER m(f.r, "undo");
        for (const auto& op : ops) {
            op(m);
            EXPECT_ROUTING_CONSISTENT(f.r);
            points.emplace_back(log.size(), f.r);
        }
    }
    // Back through every point, and forward again is never needed: each
    // step checks the state the earlier operations left.
    for (size_t k = points.size(); k-- > 0;) {
        log.undo_to(points[k].first);
        expect_same_slots(f.r, points[k].second, ("after undo to point " + std::to_string(k)).c_str());
        EXPECT_ROUTING_CONSISTENT(f.r);
    }
}

// ---------------------------------------------------------------------------

TEST(RoutingMergePartition, CopiesTreesIntoTheDesignRouting)
{
    FIXTURE f;
    {
        CDB_RE_ROUTING_MODIFIER m(f.r, "register");
        // With the register the source holds two trees and nine nodes, so the merge has to carry
        // marks and partners over to the new ids as well.
        m.split_at_routing_register(f.W3, B::in(f.t, DB_IPORT_D), B::out(f.t));
    }
    CDB_RE_ROUTING design;
    design.attach_atom_netlist(&f.nb.netlist());
    design.merge_partition(f.r);
    EXPECT_ROUTING_CONSISTENT(design);
    EXPECT_EQ(skip_shape(design), skip_shape(f.r));
    EXPECT_EQ(design.get_num_nodes(), f.r.get_num_nodes());

    // Merging again adds the trees below the existing roots.
    design.merge_partition(f.r);
    // The roots of a and t are found again and reused, so there are still two routed outputs,
    // while the sinks below them are added a second time.
    EXPECT_EQ(design.get_num_routed_oterms(), 2u);
    EXPECT_EQ(design.get_iterm_mappings(FIXTURE::in(f.lb)).size(), 2u);
    EXPECT_ROUTING_CONSISTENT(design);

    // Atom ids the netlist does not have.
    CDB_RE_ROUTING other;
    other.attach_atom_netlist(&f.nb.netlist());
    // The mapping turns each atom id of the partition into one of the design. Shifted by 100000,
    // the ids match no atom in this small netlist, which must be an error and not a tree with
    // empty terminals.
    EXPECT_THROW(other.merge_partition(f.r, [](unsigned id) { return id + 100000u; }), TEST::INTERNAL_ERROR);
    EXPECT_EQ(CDB_RE_ROUTING_IDENTITY_ID_MAP()(42u), 42u);
}

// ---------------------------------------------------------------------------

TEST(ChipDbEntry, NetlistAttachesToTheRoutingAndNetworksFeedTheModel)
{
    FIXTURE f;
    CDB_CHIP_DB_ENTRY entry;
    EXPECT_FALSE(entry.has_routing_information());
    entry.set_atom_netlist(&f.nb.netlist());
    // The entry owns a routing from the start, and setting the netlist must attach it there too,
    // without a separate call.
    EXPECT_EQ(entry.get_routing()->get_atom_netlist(), &f.nb.netlist());
    *entry.get_routing() = f.r;
    EXPECT_TRUE(entry.has_routing_information());
    entry.get_crf_re_network().add_root(12);
    CDB_ROUTING_MODEL model(entry.get_re_networks());
    // Addresses are compared, so the model must refer to the entry's own network and not to a
    // copy.
    EXPECT_EQ(model.get_network(CDB_RE_CRF_NETWORK), &entry.get_crf_re_network());
    EXPECT_TRUE(entry.get_pwr_tile_setting_info()->empty());
}

TEST(IncrementalDb, DiffListsThePortsWhoseTreeChanged)
{
    FIXTURE f;
    // The record is tied to the routing before the second net exists. What counts for the diff is
    // the tree each output has when it is marked.
    CDB_RE_ROUTING_INCREMENTAL_DB db(f.r);
    int s2;
    {
        CDB_RE_ROUTING_MODIFIER m(f.r, "second net");
        s2 = m.insert_source(B::out(f.lb)).first;
        m.insert_sink(s2, FIXTURE::in(f.ld));
    }
    // Marking has to come before the edit, since the later diff compares against the tree of this
    // moment. An output without routing can be marked too, and then any tree it gets is a change.
    db.mark_oterm_with_changing_routing(B::out(f.a));
    db.mark_oterm_with_changing_routing(B::out(f.lb));
    db.mark_oterm_with_changing_routing(B::out(f.lc)); // no routing yet
    {
        CDB_RE_ROUTING_MODIFIER m(f.r, "edit");
        m.erase_leaf(f.C);
        int s3 = m.insert_source(B::out(f.lc)).first;
        m.insert_virtual_sink(s3);
    }
    db.perform_diff();
    // Output a lost sink C, and c went from no tree to one. Output b was marked but not edited, so
    // it is left out.
    EXPECT_EQ(db.get_changed_oterms(), (std::vector<const CDB_ATOM_OTERM*>{B::out(f.a), B::out(f.lc)}));
}

TEST(RoutingJournal, ModifierOpensAndClosesWithItsFlags)
{
    FIXTURE f;
    // Cleared after the fixture is built, because its own modifier would leave open and close
    // lines as well.
    HOST::journal_clear();
    {
        CDB_RE_ROUTING_MODIFIER m(f.r, "korva_clkgate_cleanup");
        m.erase(static_cast<const CDB_ATOM_NODE*>(f.ld));
    }
    // The close line holds the wires flag, then the ports flag. Erasing d removes only its sink,
    // because W1 still leads to W2, so no wire changes: false, true.
    EXPECT_EQ(HOST::journal_filtered({"CDB_RE_ROUTING_MODIFIER::open", "CDB_RE_ROUTING_MODIFIER::erase_atom",
                                      "CDB_RE_ROUTING_MODIFIER::close"}),
              (std::vector<std::string>{"CDB_RE_ROUTING_MODIFIER::open(korva_clkgate_cleanup)",
                                        "CDB_RE_ROUTING_MODIFIER::erase_atom(" + std::to_string(f.ld->get_id()) + ")",
                                        "CDB_RE_ROUTING_MODIFIER::close(false, true)"}));
}

TEST(RoutingDump, RawDumpShowsPartners)
{
    FIXTURE f;
    CDB_RE_ROUTING_MODIFIER m(f.r, "register");
    std::pair<int, int> site = m.split_at_routing_register(f.W3, B::in(f.t, DB_IPORT_D), B::out(f.t));
    std::ostringstream raw, skip;
    f.r.debug_dump(raw);
    f.r.debug_dump(skip, SKIP);
    EXPECT_NE(raw.str().find("tepi partner #" + std::to_string(site.second)), std::string::npos) << raw.str();
    // The trailing space ends the number, so a search for node 7 does not match node 70.
    EXPECT_EQ(skip.str().find("#" + std::to_string(site.first) + " "), std::string::npos) << skip.str();
    // W3 was added with wire index 102, which is 0x66. The payload is that index with the top bit
    // set, hence 0x80000066.
    EXPECT_NE(skip.str().find("wire 0x80000066"), std::string::npos) << skip.str();
}

} // namespace

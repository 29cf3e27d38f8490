// The netlist walks of the shared header code: atom iterator modes through
// nested black boxes, fanout across boundaries, occupied-slot iterators,
// base predicates, port lookups and logical-port order.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_netlist_sys.h"
#include "support/test_support.h"

namespace {

using HOST::NETLIST_BUILDER;

// Leaf names are collected in walk order, so comparing the result with a literal list checks
// order, omissions and repeats at once. auto* accepts const and non-const atoms, so one helper
// serves both forms of nodes().
template <class RANGE>
std::vector<std::string> names_of(RANGE r)
{
    std::vector<std::string> out;
    for (auto* a : r) out.push_back(a->get_instance_name()->get_leaf_name());
    return out;
}

// Labels each reader as atom name, dot, port name. A cell input gives "l1.dataa", a box pin seen
// from outside gives "box1.i", and the boundary atom of output o seen from inside gives "o.i", so
// the two faces of a box port can be told apart.
std::vector<std::string> names_of_terms(CDB_ATOM_OTERM* o, CDB_TRAVERSE mode)
{
    std::vector<std::string> out;
    for (CDB_ATOM_ITERM* t : o->fanout(mode))
        out.push_back(t->get_my_node()->get_instance_name()->get_leaf_name() + "." + t->get_wysiwyg_port_name());
    return out;
}

// top:   a, box1, f, empty_box, null_box
// box1:  (boundary i), b, box2, e
// box2:  box3                      (a child whose first atom is a box)
// box3:  c, d                      (box3 is the last atom of its list)
struct CdbNestedBoxes : ::testing::Test {
    NETLIST_BUILDER top;
    CDB_ATOM_BLACKBOX *box1 = nullptr, *box2 = nullptr, *box3 = nullptr;

    void SetUp() override
    {
        top.lut("a");
        // Declaring input i also puts a boundary atom named i at the head of box1's child list,
        // ahead of b, box2 and e. The expected lists contain it although no later line creates it.
        box1 = top.box("box1", {"i"}, {});
        top.lut("f");
        top.box("empty_box", {}, {});
        CDB_ATOM_BLACKBOX* null_box = top.box("null_box", {}, {});
        // empty_box keeps a child netlist with nothing in it, while this box has no child at all.
        // The expected lists treat both alike: each is yielded as an atom of its own in all three
        // modes.
        null_box->set_child_netlist(nullptr);
        NETLIST_BUILDER in1 = top.child(box1);
        in1.lut("b");
        box2 = in1.box("box2", {}, {});
        in1.lut("e");
        NETLIST_BUILDER in2 = in1.child(box2);
        // With box3 first in box2's list, entering box2 must descend again at once; with box3 also
        // last, the walk must climb out of two boxes after d before it reaches e.
        box3 = in2.box("box3", {}, {});
        NETLIST_BUILDER in3 = in2.child(box3);
        in3.lut("c");
        in3.lut("d");
    }
};

TEST_F(CdbNestedBoxes, EachModeVisitsTheDocumentedOrder)
{
    struct CASE {
        CDB_TRAVERSE mode;
        std::vector<std::string> expected;
    };
    // FLATTEN replaces a filled box by its contents and drops boundary atom i, which leaves eight
    // atoms. FLATTEN_WITH_BOXES is post-order, so a box follows what it holds: after d come box3,
    // box2, e and then box1. It yields i as well, which makes twelve.
    const CASE cases[] = {
        {CDB_TRAVERSE::LOCAL, {"a", "box1", "f", "empty_box", "null_box"}},
        {CDB_TRAVERSE::FLATTEN, {"a", "b", "c", "d", "e", "f", "empty_box", "null_box"}},
        {CDB_TRAVERSE::FLATTEN_WITH_BOXES,
         {"a", "i", "b", "c", "d", "box3", "box2", "e", "box1", "f", "empty_box", "null_box"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(names_of(top.netlist().nodes(c.mode)), c.expected);
        // The const overload must visit the same atoms, and size(mode) must count what the walk
        // yields: 5, 8 and 12.
        const CDB_ATOM_NETLIST& cn = top.netlist();
        EXPECT_EQ(names_of(cn.nodes(c.mode)), c.expected);
        EXPECT_EQ(top.netlist().size(c.mode), c.expected.size());
    }
}

TEST_F(CdbNestedBoxes, BoundaryAtomIsYieldedAtTheTopOfAWalkAndSkippedInside)
{
    // Walking box1's child directly: its boundary atom is at the top level.
    CDB_ATOM_NETLIST* child = box1->get_child_netlist();
    // Here i is in the list the walk starts on, so FLATTEN yields it, while the walk from top
    // dropped it. The contents of box2 still come out flattened: c and d stand where LOCAL shows
    // box2.
    EXPECT_EQ(names_of(child->nodes(CDB_TRAVERSE::FLATTEN)), (std::vector<std::string>{"i", "b", "c", "d", "e"}));
    EXPECT_EQ(names_of(child->nodes(CDB_TRAVERSE::LOCAL)), (std::vector<std::string>{"i", "b", "box2", "e"}));
}

TEST_F(CdbNestedBoxes, AtomsByIdAreFoundBelowBoxesOnlyInTheFlattenModes)
{
    CDB_ATOM_NETLIST& n = top.netlist();
    // Lookup reaches further than the walk of the same mode. This loop also covers i, box1, box2
    // and box3, which a FLATTEN walk from top leaves out, yet a FLATTEN lookup must find them by
    // id.
    for (CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)) {
        const bool local = a->get_parent_netlist() == &n;
        EXPECT_EQ(n.get_atom_by_id(a->get_id(), CDB_TRAVERSE::LOCAL), local ? a : nullptr);
        EXPECT_EQ(n.get_atom_by_id(a->get_id(), CDB_TRAVERSE::FLATTEN), a);
        EXPECT_EQ(n.get_atom_by_id(a->get_id(), CDB_TRAVERSE::FLATTEN_WITH_BOXES), a);
    }
    // From a child only its own subtree is searched.
    CDB_ATOM_NETLIST* inside = box1->get_child_netlist();
    CDB_ATOM_NODE* a = n.get_atom_by_id(n.get_atom_list().front()->get_id());
    EXPECT_EQ(inside->get_atom_by_id(a->get_id(), CDB_TRAVERSE::FLATTEN), nullptr);
    EXPECT_EQ(n.get_atom_by_id(0xFFFFFFF0u, CDB_TRAVERSE::FLATTEN), nullptr);
}

TEST_F(CdbNestedBoxes, IteratorCopiesOwnTheirStack)
{
    auto r = top.netlist().nodes(CDB_TRAVERSE::FLATTEN);
    auto it = r.begin();
    ++it; // b, one level down
    // The copy is taken at depth 1, and the original then goes on to c and d at depth 3. If both
    // shared one stack of open boxes, the copy would report the wrong depth and its next step
    // would continue in the wrong list.
    auto copy = it;
    ++it;
    ++it; // d, three levels down
    EXPECT_EQ((*copy)->get_instance_name()->get_leaf_name(), "b");
    EXPECT_EQ(copy.get_depth(), 1u);
    EXPECT_EQ(it.get_depth(), 3u);
    ++copy;
    EXPECT_EQ((*copy)->get_instance_name()->get_leaf_name(), "c");
}

TEST(CdbAtomIterator, EmptyNetlistIsEmptyInEveryMode)
{
    CDB_ATOM_NETLIST n;
    for (CDB_TRAVERSE m : {CDB_TRAVERSE::LOCAL, CDB_TRAVERSE::FLATTEN, CDB_TRAVERSE::FLATTEN_WITH_BOXES}) {
        auto r = n.nodes(m);
        EXPECT_TRUE(r.begin() == r.end());
    }
}

TEST(CdbAtomIterator, NetlistOfOnlyBoxesWithEmptyChildren)
{
    NETLIST_BUILDER b;
    CDB_ATOM_BLACKBOX* outer = b.box("outer", {}, {});
    NETLIST_BUILDER in = b.child(outer);
    in.box("inner", {}, {}); // the only atom: a box with an empty child
    // inner has nothing inside, so it counts as a leaf and is yielded. outer has contents, so
    // FLATTEN drops it and FLATTEN_WITH_BOXES yields it once, after inner.
    EXPECT_EQ(names_of(b.netlist().nodes(CDB_TRAVERSE::FLATTEN)), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(names_of(b.netlist().nodes(CDB_TRAVERSE::FLATTEN_WITH_BOXES)),
              (std::vector<std::string>{"inner", "outer"}));
}

TEST(CdbAtomIterator, ViewFlagWalksTheFrozenListOfAnUnmodifiableNetlist)
{
    NETLIST_BUILDER b;
    b.lut("x");
    b.lut("y");
    b.netlist().set_modifiable(false);
    // A host-side addition after the freeze reaches the first list only.
    CDB_ATOM_NODE* late = CDB_ATOM_FACTORY::create_node("lcell_comb", false);
    CDB_ATOM_MUTATOR::set_name(late, b.names().use(nullptr, "late"));
    CDB_ATOM_MUTATOR::add_atom(&b.netlist(), late);

    // With the view flag the walk runs over the second list.
    const auto& view = b.netlist().get_view_list();
    // Built by hand because nodes() walks the other list. Begin and end must both come from the
    // view list, since positions in two different lists cannot be compared.
    CDB_ATOM_NETLIST::iterator it(view.cbegin(), &b.netlist(), CDB_TRAVERSE::FLATTEN, true);
    it.validate();
    // The end iterator carries a null netlist while the running one carries a real one, so the
    // loop can finish only if the comparison ignores the netlist pointer.
    const CDB_ATOM_NETLIST::iterator end(view.cend(), nullptr, CDB_TRAVERSE::FLATTEN, true);
    std::vector<std::string> seen;
    for (; it != end; ++it) seen.push_back((*it)->get_instance_name()->get_leaf_name());
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
    // nodes() leaves the flag clear and sees the first list.
    EXPECT_EQ(names_of(b.netlist().nodes(CDB_TRAVERSE::FLATTEN)), (std::vector<std::string>{"x", "y", "late"}));
}

TEST(CdbAtomIterator, NullListElementIsAnInternalError)
{
    NETLIST_BUILDER b;
    b.lut("x");
    // Pushing straight into the list bypasses add_atom and leaves a null behind x, so the error
    // has to come from the step that reaches it.
    b.netlist().get_atom_list().push_back(nullptr);
    try {
        for (CDB_ATOM_NODE* a : b.netlist().nodes(CDB_TRAVERSE::FLATTEN)) (void)a;
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "atom");
        EXPECT_EQ(e.file, "h/cdb_atom_netlist_sys.h");
    }
    // Takes the null out again, so that the builder is torn down with a list of real atoms.
    b.netlist().get_atom_list().pop_back();
}

// top:  r -> [l1.dataa, box1.i, box3.k, l2.dataa]
// box1: i -> [l3.dataa, box2.j];  l3 -> [box1.o]  (box1.o -> l5 outside)
// box2: j -> [l4.dataa]
// box3: k -> []
struct CdbFanout : ::testing::Test {
    NETLIST_BUILDER top;
    CDB_ATOM_FF* r = nullptr;
    CDB_ATOM_LCELL_COMB *l3 = nullptr, *l4 = nullptr, *l5 = nullptr;
    CDB_ATOM_BLACKBOX *box1 = nullptr, *box3 = nullptr;

    void SetUp() override
    {
        // Fanout order is connection order, so the readers of r are attached one by one in the
        // order the LOCAL list expects: l1, box1.i, box3.k, l2.
        r = top.reg("r");
        top.lut("l1", CDB_LUTMASK::buffer(), {top.out(r)});
        box1 = top.box("box1", {"i"}, {"o"});
        top.connect(top.out(r), NETLIST_BUILDER::box_in(box1, "i"));
        box3 = top.box("box3", {"k"}, {});
        top.connect(top.out(r), NETLIST_BUILDER::box_in(box3, "k"));
        top.lut("l2", CDB_LUTMASK::buffer(), {top.out(r)});
        l5 = top.lut("l5", CDB_LUTMASK::buffer(), {NETLIST_BUILDER::box_out(box1, "o")});

        NETLIST_BUILDER in1 = top.child(box1);
        // Seen from inside a box the roles swap: box_input gives a driver for inner readers, and
        // box_output gives an input for inner drivers to feed.
        l3 = in1.lut("l3", CDB_LUTMASK::buffer(), {in1.box_input("i")});
        CDB_ATOM_BLACKBOX* box2 = in1.box("box2", {"j"}, {});
        in1.connect(in1.box_input("i"), NETLIST_BUILDER::box_in(box2, "j"));
        in1.connect(in1.out(l3), in1.box_output("o"));
        NETLIST_BUILDER in2 = in1.child(box2);
        l4 = in2.lut("l4", CDB_LUTMASK::buffer(), {in2.box_input("j")});
    }
};

TEST_F(CdbFanout, EachModeVisitsTheDocumentedOrder)
{
    struct CASE {
        CDB_TRAVERSE mode;
        std::vector<std::string> expected;
    };
    // FLATTEN replaces a box pin by the readers behind it: box1.i becomes l3.dataa and, through
    // box2.j, l4.dataa, while box3.k has no readers and disappears. FLATTEN_WITH_BOXES keeps the
    // pins but puts each one after its inner readers, so box2.j precedes box1.i. The counts are 4,
    // 4 and 7.
    const CASE cases[] = {
        {CDB_TRAVERSE::LOCAL, {"l1.dataa", "box1.i", "box3.k", "l2.dataa"}},
        {CDB_TRAVERSE::FLATTEN, {"l1.dataa", "l3.dataa", "l4.dataa", "l2.dataa"}},
        {CDB_TRAVERSE::FLATTEN_WITH_BOXES,
         {"l1.dataa", "l3.dataa", "l4.dataa", "box2.j", "box1.i", "box3.k", "l2.dataa"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(names_of_terms(top.out(r), c.mode), c.expected);
        uint32_t n = 0;
        const CDB_ATOM_OTERM* co = top.out(r);
        for (const CDB_ATOM_ITERM* t : co->cfanout(c.mode)) {
            (void)t;
            ++n;
        }
        EXPECT_EQ(n, c.expected.size());
        EXPECT_EQ(co->get_number_of_fanouts(c.mode), c.expected.size());
    }
}

TEST_F(CdbFanout, SignalLeavingABoxContinuesOutside)
{
    // l3 drives the inner side of o, so FLATTEN leaves box1 and reaches l5. LOCAL stops at the
    // boundary atom, whose own input port is called i; that is not box1's port i.
    EXPECT_EQ(names_of_terms(top.out(l3), CDB_TRAVERSE::FLATTEN), (std::vector<std::string>{"l5.dataa"}));
    EXPECT_EQ(names_of_terms(top.out(l3), CDB_TRAVERSE::LOCAL), (std::vector<std::string>{"o.i"}));
}

TEST_F(CdbFanout, FlattenedSourceCrossesBoundariesBothWays)
{
    // Going back from l4 leaves box2 and then box1 before it meets r. Going back from l5 enters
    // box1 and meets l3.
    EXPECT_EQ(l4->get_input_term_by_type(DB_IPORT_DATAA)->get_source(CDB_TRAVERSE::FLATTEN), top.out(r));
    EXPECT_EQ(l5->get_input_term_by_type(DB_IPORT_DATAA)->get_source(CDB_TRAVERSE::FLATTEN), top.out(l3));
    // LOCAL stops at the boundary atom.
    EXPECT_TRUE(l4->get_input_term_by_type(DB_IPORT_DATAA)->get_source()->get_my_node()->is_hier_port());
    // An undriven box input leaves the inner sink without a flattened source.
    NETLIST_BUILDER in3 = top.child(box3);
    CDB_ATOM_LCELL_COMB* lk = in3.lut("lk", CDB_LUTMASK::buffer(), {in3.box_input("k")});
    // With the outer pin cut, the way back from lk reaches box3's boundary and finds no driver
    // beyond it. The answer must then be null and not the boundary atom's own output.
    CDB_ATOM_MUTATOR::disconnect(NETLIST_BUILDER::box_in(box3, "k"));
    EXPECT_EQ(lk->get_input_term_by_type(DB_IPORT_DATAA)->get_source(CDB_TRAVERSE::FLATTEN), nullptr);
}

TEST_F(CdbFanout, BoundaryWithoutInnerFanoutIsSkippedOnlyInFlatten)
{
    CDB_ATOM_FF* s = top.reg("s");
    top.connect(top.out(s), NETLIST_BUILDER::box_in(box3, "k"));
    EXPECT_TRUE(names_of_terms(top.out(s), CDB_TRAVERSE::FLATTEN).empty());
    EXPECT_EQ(names_of_terms(top.out(s), CDB_TRAVERSE::FLATTEN_WITH_BOXES), (std::vector<std::string>{"box3.k"}));
    // has_fanout and get_first_fanout must follow the mode just as the full walk does. For FLATTEN
    // the one reader leads nowhere, so the answer is no; for LOCAL the pin itself is enough.
    EXPECT_FALSE(top.out(s)->has_fanout(CDB_TRAVERSE::FLATTEN));
    EXPECT_EQ(top.out(s)->get_first_fanout(CDB_TRAVERSE::FLATTEN_WITH_BOXES), NETLIST_BUILDER::box_in(box3, "k"));
    EXPECT_TRUE(top.out(s)->has_fanout(CDB_TRAVERSE::LOCAL));
}

TEST_F(CdbFanout, OutputWithoutFanoutEndsAtOnce)
{
    for (CDB_TRAVERSE m : {CDB_TRAVERSE::LOCAL, CDB_TRAVERSE::FLATTEN, CDB_TRAVERSE::FLATTEN_WITH_BOXES}) {
        auto range = top.out(l5)->fanout(m);
        EXPECT_TRUE(range.begin() == range.end());
        EXPECT_TRUE(range.begin().at_end());
    }
}

TEST_F(CdbFanout, IdenticalInputsReadOneSignalAndConnectedOutputsDriveSomething)
{
    // l3 (inside box1) and l1 both read r, across the boundary; l2 reads it
    // inverted; ties and open inputs compare by their state.
    CDB_ATOM_NODE* l1 = nullptr;
    for (CDB_ATOM_NODE* a : top.netlist().nodes(CDB_TRAVERSE::FLATTEN))
        if (a->get_string_hpath() == "l1") l1 = a;
    ASSERT_NE(l1, nullptr);
    CDB_ATOM_LCELL_COMB* l2 = top.lut("l2b", CDB_LUTMASK::buffer(), {top.out(r)});
    // The inversion sits on the reading terminal, not on the signal: a1 and a2 have the same
    // source r and must still differ.
    l2->get_input_term_by_type(DB_IPORT_DATAA)->set_inverted(true);
    CDB_ATOM_ITERM* a1 = l1->get_input_term_by_type(DB_IPORT_DATAA);
    CDB_ATOM_ITERM* a3 = l3->get_input_term_by_type(DB_IPORT_DATAA);
    CDB_ATOM_ITERM* a2 = l2->get_input_term_by_type(DB_IPORT_DATAA);
    // Unwired inputs still have a terminal, which is why B can be read as open and C can be tied
    // below.
    CDB_ATOM_ITERM* open1 = l1->get_input_term_by_type(DB_IPORT_DATAB);
    CDB_ATOM_ITERM* open3 = l3->get_input_term_by_type(DB_IPORT_DATAB);
    CDB_ATOM_ITERM* vcc = l1->get_input_term_by_type(DB_IPORT_DATAC);
    CDB_ATOM_ITERM* gnd = l3->get_input_term_by_type(DB_IPORT_DATAC);
    vcc->set_vcc();
    gnd->set_gnd();
    struct CASE {
        const CDB_ATOM_ITERM *t1, *t2;
        bool identical;
    };
    // a1 matches a3 because the comparison follows the signal through box1's boundary to r; their
    // local sources differ. A null terminal counts as open, so it matches open1. Ties compare by
    // value, so vcc and gnd differ.
    const CASE cases[] = {{a1, a3, true},     {a1, a2, false},    {open1, open3, true}, {open1, nullptr, true},
                          {vcc, gnd, false},  {vcc, vcc, true},   {a1, open1, false}};
    for (const CASE& c : cases) {
        EXPECT_EQ(iterms_are_identical(l1, l3, c.t1, c.t2), c.identical);
        EXPECT_EQ(iterms_are_identical(l3, l1, c.t2, c.t1), c.identical);
    }
    EXPECT_TRUE(cdb_is_connected(top.out(r), CDB_TRAVERSE::FLATTEN));
    EXPECT_FALSE(cdb_is_connected(top.out(l5), CDB_TRAVERSE::FLATTEN));
    EXPECT_FALSE(cdb_is_connected(nullptr, CDB_TRAVERSE::LOCAL));
    // box3's port leads nowhere inside: driving only it is not driving anything.
    CDB_ATOM_FF* r2 = top.reg("r2");
    top.connect(top.out(r2), NETLIST_BUILDER::box_in(box3, "k"));
    EXPECT_TRUE(cdb_is_connected(top.out(r2), CDB_TRAVERSE::LOCAL));
    EXPECT_FALSE(cdb_is_connected(top.out(r2), CDB_TRAVERSE::FLATTEN));
}

TEST(CdbFanoutLoop, WireThroughABoxBackIntoItselfIsAnInternalError)
{
    // box.o feeds box.i outside, and i feeds o straight through inside.
    NETLIST_BUILDER top;
    CDB_ATOM_BLACKBOX* box = top.box("loop", {"i"}, {"o"});
    NETLIST_BUILDER in = top.child(box);
    // Inside, i drives o; outside, o drives i. Neither direction meets a real atom, so a
    // flattening walk would go round without end unless it detects the loop.
    in.connect(in.box_input("i"), in.box_output("o"));
    top.connect(NETLIST_BUILDER::box_out(box, "o"), NETLIST_BUILDER::box_in(box, "i"));
    // The range is not iterated here, so the error must come from fanout() itself. The check after
    // it expects the same when going back towards the source.
    EXPECT_THROW(NETLIST_BUILDER::box_out(box, "o")->fanout(CDB_TRAVERSE::FLATTEN), TEST::INTERNAL_ERROR);
    EXPECT_THROW(in.box_output("o")->get_source(CDB_TRAVERSE::FLATTEN), TEST::INTERNAL_ERROR);
}

TEST(CdbValidTerms, EmptySlotsAreSkippedAnywhere)
{
    struct CASE {
        std::vector<DB_INPUT_PORT_TYPE> present;
        std::vector<uint32_t> slots;
    };
    // Slots have fixed positions by port type: A is 0, B is 1, D is 3 and SHAREIN is 7. Iteration
    // must give the occupied ones in slot order, wherever the gaps are.
    const CASE cases[] = {
        {{}, {}},
        {{DB_IPORT_DATAB, DB_IPORT_DATAD}, {1, 3}},                       // first slot empty, gap, empty tail
        {{DB_IPORT_DATAA, DB_IPORT_SHAREIN}, {0, 7}},                     // first and last slots
        {{DB_IPORT_SHAREIN}, {7}},                                        // only the last
    };
    for (const CASE& c : cases) {
        CDB_ATOM_NODE* cell = CDB_ATOM_FACTORY::create_node("lcell_comb", false);
        for (DB_INPUT_PORT_TYPE t : c.present) CDB_ATOM_MUTATOR::create_iterm(cell, t, 0);
        std::vector<uint32_t> seen;
        for (CDB_ATOM_ITERM* t : cell->iterms()) seen.push_back(t->get_slot());
        EXPECT_EQ(seen, c.slots);
        // The end index is the number of slots, not of terminals. With B and D present two
        // terminals are yielded, but end still stands behind the last slot.
        EXPECT_EQ(cell->end_iterm().get_index(), cell->get_number_of_iterm_slots());
        EXPECT_EQ(cell->begin_iterm() == cell->end_iterm(), c.slots.empty());
        delete cell;
    }
}

TEST(CdbValidTerms, AtomWithoutSlotsHasEqualBeginAndEnd)
{
    NETLIST_BUILDER b;
    CDB_ATOM_BLACKBOX* box = b.box("portless", {}, {});
    EXPECT_TRUE(box->begin_iterm() == box->end_iterm());
    EXPECT_TRUE(box->begin_oterm() == box->end_oterm());
    EXPECT_EQ(box->end_oterm().get_index(), 0u);
}

TEST(CdbValidTerms, OutputSlotsSkipEmptyOnes)
{
    CDB_ATOM_NODE* cell = CDB_ATOM_FACTORY::create_node("lcell_comb", false);
    CDB_ATOM_MUTATOR::create_oterm(cell, DB_OPORT_COUT, 0); // slot 2 of 4
    std::vector<uint32_t> seen;
    for (CDB_ATOM_OTERM* t : cell->oterms()) seen.push_back(t->get_slot());
    EXPECT_EQ(seen, (std::vector<uint32_t>{2}));
    // The one terminal sits in slot 2, so taking the first slot would not find it.
    EXPECT_EQ(cell->get_single_oterm(), cell->get_output_term_by_type(DB_OPORT_COUT));
    delete cell;
}

// An atom class that answers nothing of its own.
struct PLAIN_ATOM : CDB_ATOM_NODE {
    // The definition is a function-local static: it is built on first use and lives until the
    // program ends. The base constructor receives its address, so it must outlast the atoms.
    static const CDB_ATOM_DEFINITION* def()
    {
        static const CDB_ATOM_DEFINITION d("plain", 300, 300, {{DB_IPORT_D, 1, "d"}}, {{DB_OPORT_Q, 1, "q"}});
        return &d;
    }
    PLAIN_ATOM() : CDB_ATOM_NODE(def()) {}
};

using PREDICATE = bool (CDB_ATOM_NODE::*)() const;
// The name is both the label in a failure message and the key matched against true_ones, so both
// tables must spell it the same way.
struct NAMED_PREDICATE {
    const char* name;
    PREDICATE p;
};
// A predicate without a row here is not checked for any kind. A new one needs a row, and an entry
// in true_ones for each kind that answers true.
const NAMED_PREDICATE s_predicates[] = {
    {"is_ff", &CDB_ATOM_NODE::is_ff},
    {"is_lcell_comb", &CDB_ATOM_NODE::is_lcell_comb},
    {"is_logic_module", &CDB_ATOM_NODE::is_logic_module},
    {"is_lutram", &CDB_ATOM_NODE::is_lutram},
    {"is_ram", &CDB_ATOM_NODE::is_ram},
    {"is_mac", &CDB_ATOM_NODE::is_mac},
    {"is_fp_mac", &CDB_ATOM_NODE::is_fp_mac},
    {"is_pin", &CDB_ATOM_NODE::is_pin},
    {"is_input", &CDB_ATOM_NODE::is_input},
    {"is_output", &CDB_ATOM_NODE::is_output},
    {"is_bidir", &CDB_ATOM_NODE::is_bidir},
    {"is_port", &CDB_ATOM_NODE::is_port},
    {"is_io_pad", &CDB_ATOM_NODE::is_io_pad},
    {"is_io_ibuf", &CDB_ATOM_NODE::is_io_ibuf},
    {"is_io_obuf", &CDB_ATOM_NODE::is_io_obuf},
    {"is_io_12_lane", &CDB_ATOM_NODE::is_io_12_lane},
    {"is_ddio_in", &CDB_ATOM_NODE::is_ddio_in},
    {"is_ddio_oe", &CDB_ATOM_NODE::is_ddio_oe},
    {"is_ddio_out", &CDB_ATOM_NODE::is_ddio_out},
    {"is_delay_chain", &CDB_ATOM_NODE::is_delay_chain},
    {"is_clkbuf", &CDB_ATOM_NODE::is_clkbuf},
    {"is_clk_burst", &CDB_ATOM_NODE::is_clk_burst},
    {"is_clk_divider", &CDB_ATOM_NODE::is_clk_divider},
    {"is_clk_gate", &CDB_ATOM_NODE::is_clk_gate},
    {"is_ufind4h_uib", &CDB_ATOM_NODE::is_ufind4h_uib},
    {"is_ufi_esram", &CDB_ATOM_NODE::is_ufi_esram},
    {"is_ufi_uib", &CDB_ATOM_NODE::is_ufi_uib},
    {"is_uibssm", &CDB_ATOM_NODE::is_uibssm},
    {"is_uib_io_phy", &CDB_ATOM_NODE::is_uib_io_phy},
    {"is_uib_rdrc", &CDB_ATOM_NODE::is_uib_rdrc},
    {"is_uib_wdrc", &CDB_ATOM_NODE::is_uib_wdrc},
    {"is_jtag_ela", &CDB_ATOM_NODE::is_jtag_ela},
    {"is_prblock", &CDB_ATOM_NODE::is_prblock},
    {"is_tile_ctrl", &CDB_ATOM_NODE::is_tile_ctrl},
};

TEST(CdbPredicates, BaseAnswersFalseAndEachKindOnlyItsOwn)
{
    struct CASE {
        const char* kind; // "" for the plain atom
        std::vector<std::string> true_ones;
        CDB_ATOM_BASIC_TYPE basic;
    };
    // The three pads share is_pin, is_port and is_io_pad and differ in direction. iopll and
    // blackbox have basic types of their own but answer true to none of the listed predicates.
    const CASE cases[] = {
        {"", {}, 300},
        {"lcell_comb", {"is_lcell_comb"}, CDB_BASIC_LCELL_COMB},
        {"lcell_comb_arith", {"is_lcell_comb"}, CDB_BASIC_LCELL_COMB},
        {"ff", {"is_ff"}, CDB_BASIC_FF},
        {"mac", {"is_mac"}, CDB_BASIC_MAC},
        {"ram", {"is_ram"}, CDB_BASIC_RAM},
        {"lutram", {"is_lutram"}, CDB_BASIC_LUTRAM},
        {"io_pad_in", {"is_pin", "is_input", "is_port", "is_io_pad"}, CDB_BASIC_IO_PAD},
        {"io_pad_out", {"is_pin", "is_output", "is_port", "is_io_pad"}, CDB_BASIC_IO_PAD},
        {"io_pad_bidir", {"is_pin", "is_bidir", "is_port", "is_io_pad"}, CDB_BASIC_IO_PAD},
        {"io_ibuf", {"is_io_ibuf"}, CDB_BASIC_IO_IBUF},
        {"io_obuf", {"is_io_obuf"}, CDB_BASIC_IO_OBUF},
        {"clkbuf", {"is_clkbuf"}, CDB_BASIC_CLKBUF},
        {"clk_gate", {"is_clk_gate"}, CDB_BASIC_CLK_GATE},
        {"sector_clk_gate", {"is_clk_gate"}, CDB_BASIC_CLK_GATE},
        {"iopll", {}, CDB_BASIC_PLL},
        {"blackbox", {}, CDB_BASIC_BLACKBOX},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.kind);
        CDB_ATOM_NODE* atom = *c.kind ? CDB_ATOM_FACTORY::create_node(c.kind, false) : new PLAIN_ATOM();
        ASSERT_NE(atom, nullptr);
        for (const NAMED_PREDICATE& p : s_predicates) {
            // Each predicate is run on each kind, and one that is missing from true_ones must be
            // false. This catches a class that answers too broadly, such as an ff that also claims
            // is_lcell_comb.
            bool expected = std::find(c.true_ones.begin(), c.true_ones.end(), p.name) != c.true_ones.end();
            EXPECT_EQ((atom->*p.p)(), expected) << p.name;
        }
        EXPECT_EQ(atom->get_basic_type(), c.basic);
        delete atom;
    }
}

// Bits are legal by kind: the carry-chain cell may not carry the
// virtual-IO bit that a plain combinational cell and a register may.
TEST(CdbAtomBits, LegalityFollowsTheKind)
{
    struct CASE {
        const char* kind;
        bool bit_41;
    };
    for (const CASE& c : {CASE{"lcell_comb", true}, CASE{"ff", true}, CASE{"lcell_comb_arith", false}}) {
        SCOPED_TRACE(c.kind);
        CDB_ATOM_NODE* atom = CDB_ATOM_FACTORY::create_node(c.kind, false);
        EXPECT_EQ(atom->bit_is_legal(CDB_BIT_VIRTUAL_IO), c.bit_41);
        EXPECT_TRUE(atom->bit_is_legal(CDB_BIT_DONT_TOUCH));
        EXPECT_FALSE(atom->bit_is_legal(CDB_NUM_ATOM_BITS));
        if (c.bit_41) {
            atom->set_bit(CDB_BIT_VIRTUAL_IO);
            EXPECT_TRUE(atom->test_bit(CDB_BIT_VIRTUAL_IO));
        } else {
            // Setting an illegal bit must throw without storing anything: the bit still reads as
            // clear afterwards.
            EXPECT_THROW(atom->set_bit(CDB_BIT_VIRTUAL_IO), TEST::INTERNAL_ERROR);
            EXPECT_FALSE(atom->test_bit(CDB_BIT_VIRTUAL_IO));
        }
        delete atom;
    }
}

TEST(CdbPredicates, BlackBoxTypesAndCodes)
{
    NETLIST_BUILDER b;
    CDB_ATOM_BLACKBOX* box = b.box("bb", {}, {});
    // A black box has basic type 2 but atom type 1, so the two getters cannot stand in for each
    // other.
    EXPECT_EQ(box->get_basic_type(), 2);
    EXPECT_EQ(box->get_atom_type(), 1);
    CDB_ATOM_NODE* gate = CDB_ATOM_FACTORY::create_node("sector_clk_gate", false);
    EXPECT_EQ(gate->get_atom_type(), 1850);
    CDB_ATOM_NODE* pll = CDB_ATOM_FACTORY::create_node("iopll", false);
    EXPECT_EQ(pll->get_atom_type(), 371);
    // box belongs to the builder's netlist, while gate and pll were created on their own and are
    // deleted here.
    delete gate;
    delete pll;
}

TEST(CdbImplements, AnswersByThePerPortLookup)
{
    struct CASE {
        const char* kind;
        DB_INPUT_PORT_TYPE in;
        bool has_in;
        DB_OUTPUT_PORT_TYPE out;
        bool has_out;
    };
    const CASE cases[] = {
        {"lcell_comb", DB_IPORT_DATAF, true, DB_OPORT_COMBOUT, true},
        {"lcell_comb", DB_IPORT_D, false, DB_OPORT_Q, false},
        {"ff", DB_IPORT_D, true, DB_OPORT_Q, true},
        {"ff", DB_IPORT_DATAA, false, DB_OPORT_COMBOUT, false},
        {"iopll", DB_IPORT_REFCLK, true, DB_OPORT_CLKOUT, true},
        {"mac", DB_IPORT_MAC_AX, true, DB_OPORT_MAC_CHAINOUT, true},
        {"mac", DB_IPORT_MAC_COEFSELB, true, DB_OPORT_MAC_RESULTB, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.kind);
        // No terms exist: the answer comes from the kind, not the slots.
        CDB_ATOM_NODE* atom = CDB_ATOM_FACTORY::create_node(c.kind, false);
        EXPECT_EQ(atom->implements(c.in), c.has_in);
        EXPECT_EQ(atom->implements(c.out), c.has_out);
        // 0xFFFF is the slot lookup's answer for a port the kind does not have, and it must agree
        // with implements() both ways.
        EXPECT_EQ(atom->get_input_port_slot(c.in) == 0xFFFF, !c.has_in);
        delete atom;
    }
    NETLIST_BUILDER b;
    CDB_ATOM_BLACKBOX* box = b.box("bb", {"i"}, {});
    EXPECT_TRUE(box->implements(DB_IPORT_BOX_IN));
    EXPECT_FALSE(box->implements(DB_OPORT_BOX_OUT));
}

TEST(CdbLogicalPort, OrdersByNodeThenTypeThenIndex)
{
    struct CASE {
        CDB_ATOM_LOGICAL_PORT a, b;
        bool less;
    };
    // A later field counts when the earlier ones are equal: {1, 0, 0xFFFF} comes before {1, 1, 0}
    // because even the largest index must not outweigh the type. Read as a signed number,
    // 0x80000000 would be negative and sort before 1, which the unsigned row rules out.
    const CASE cases[] = {
        {{1, 9, 9}, {2, 0, 0}, true},
        {{2, 0, 0}, {1, 9, 9}, false},
        {{1, 1, 9}, {1, 2, 0}, true},
        {{1, 2, 0}, {1, 1, 9}, false},
        {{1, 2, 3}, {1, 2, 4}, true}, // differ only in the 16-bit field
        {{1, 2, 4}, {1, 2, 3}, false},
        {{1, 2, 3}, {1, 2, 3}, false},
        {{0x80000000u, 0, 0}, {1, 0, 0}, false}, // unsigned compare
        {{1, 0, 0xFFFF}, {1, 1, 0}, true},
    };
    // Equal ports must compare false, as sorted containers and std::sort require of a strict
    // ordering.
    for (const CASE& c : cases) EXPECT_EQ(c.a < c.b, c.less) << c.a.node << ' ' << c.a.type << ' ' << c.a.index;
}

TEST(CdbLogicalPort, BuiltFromTermsKeepsInputAndOutputTypesApart)
{
    NETLIST_BUILDER b;
    CDB_ATOM_FF* r = b.reg("r");
    // The type field holds a symbol id, not the raw enum value. Input and output types live in
    // separate symbol namespaces, so D and Q get different ids whatever their enum values are, and
    // the id alone leads back to namespace and name.
    CDB_ATOM_LOGICAL_PORT in(r->get_input_term_by_type(DB_IPORT_D));
    CDB_ATOM_LOGICAL_PORT out(r->get_output_term_by_type(DB_OPORT_Q));
    EXPECT_EQ(in.node, r->get_id());
    EXPECT_NE(in.type, out.type);
    EXPECT_EQ(YSYM(in.type).get_namespace().get_id(), DB_INPUT_PORT_TYPE_NAMESPACE);
    EXPECT_STREQ(YSYM(out.type).cname(), "DB_OPORT_Q");
}

TEST(CdbLogicalPort, TheOutputTermOfALogicalPortIsFoundByItsSymbol)
{
    NETLIST_BUILDER b;
    CDB_ATOM_NODE* mac = b.atom("mac", "m");
    // A round trip for each output: terminal to logical port, type id to symbol, then symbol and
    // index back to the terminal. The same pointer must return, so the lookup has to respect the
    // index as well as the type.
    for (CDB_ATOM_OTERM* o : mac->oterms()) {
        CDB_ATOM_LOGICAL_PORT p(o);
        EXPECT_EQ(mac->get_output_term_by_symbol(YSYM(p.port_type_id()), p.port_index()), o);
    }
    DB_OUTPUT_PORT_TYPE t;
    // An input port type's symbol, and a text of no type, name no output.
    EXPECT_FALSE(cdb_output_port_type_of_symbol(dsym_enum_to_symbol(DB_IPORT_D), &t));
    EXPECT_FALSE(cdb_output_port_type_of_symbol(YSYM::use(DB_OUTPUT_PORT_TYPE_NAMESPACE, "DB_OPORT_x1"), &t));
    // A type value cast from a plain number also survives the trip to a symbol and back.
    EXPECT_TRUE(cdb_output_port_type_of_symbol(dsym_enum_to_symbol(static_cast<DB_OUTPUT_PORT_TYPE>(250)), &t));
    EXPECT_EQ(t, 250);
    EXPECT_EQ(mac->get_output_term_by_symbol(YSYM(), 0), nullptr);
}

TEST(HdbNames, SearchesByScopeAndLetterCase)
{
    HDB_NAMESPACE ns("");
    HDB_INSTANCE_NAME* top = ns.use_path("top");
    // Names missing on the way are created, so sub exists after this line, and the top made above
    // is reused.
    HDB_INSTANCE_NAME* reg = ns.use_path("top|sub|Reg1");
    HDB_INSTANCE_NAME* root = ns.get_root();
    struct CASE {
        const HDB_INSTANCE_NAME* from;
        const char* text;
        bool ignore_case;
        HDB_SCOPE_ENUM scope;
        const HDB_INSTANCE_NAME* want;
    };
    // A leading bar means "from the root", so it works from root and fails from top.
    // HDB_SCOPE_CHILDREN compares the whole text with the leaf names of direct children. An empty
    // part, as in "top||sub" or after the bar in "top|", matches nothing, and neither does a path
    // that runs on past Reg1.
    const CASE cases[] = {
        {root, "top|sub|Reg1", false, HDB_SCOPE_DESCENDANTS, reg},
        {root, "|top|sub|Reg1", false, HDB_SCOPE_DESCENDANTS, reg}, // rooted, from the root only
        {top, "|sub|Reg1", false, HDB_SCOPE_DESCENDANTS, nullptr},
        {top, "sub|Reg1", false, HDB_SCOPE_DESCENDANTS, reg},
        {root, "top|sub|reg1", false, HDB_SCOPE_DESCENDANTS, nullptr},
        {root, "TOP|Sub|reg1", true, HDB_SCOPE_DESCENDANTS, reg},
        {root, "top", false, HDB_SCOPE_CHILDREN, top},
        {root, "top|sub", false, HDB_SCOPE_CHILDREN, nullptr}, // a path is no child's leaf
        {root, "top||sub", false, HDB_SCOPE_DESCENDANTS, nullptr},
        {root, "top|", false, HDB_SCOPE_DESCENDANTS, nullptr},
        {root, "", false, HDB_SCOPE_DESCENDANTS, nullptr},
        {root, "top|sub|Reg1|x", false, HDB_SCOPE_DESCENDANTS, nullptr},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.from->find_in_descendants(c.text, c.ignore_case, c.scope), c.want) << c.text;
    EXPECT_EQ(reg->get_hpath_to_root(), "top|sub|Reg1");
    // The root adds nothing to a path: reg's path starts at top, and the root's own path is empty.
    EXPECT_EQ(root->get_hpath_to_root(), "");
}

} // namespace

namespace {

TEST(CdbNetlistNamespace, MissingNamespaceIsAnInternalError)
{
    CDB_ATOM_NETLIST n;
    try {
        // A netlist created on its own has no namespace until one is set. The getter raises an
        // error instead of returning null, so set_namespace has to come first.
        n.get_namespace();
        FAIL() << "no internal error";
    } catch (const TEST::INTERNAL_ERROR& e) {
        EXPECT_EQ(e.text, "m_namespace != nullptr");
        EXPECT_EQ(e.file, "h/cdb_atom_netlist_sys.h");
    }
    HDB_NAMESPACE ns("");
    n.set_namespace(&ns);
    EXPECT_EQ(n.get_namespace(), &ns);
}

} // namespace

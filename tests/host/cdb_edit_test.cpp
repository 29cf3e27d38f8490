// Edits of the stand-in atom netlist: the consistency checker, the
// atom-modification utility, exact undo, deep copies and swaps.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "amm_atom_mod_utility.h"
#include "a2c_interface.h"
#include "cdb/cdb_design_file.h"
#include "cdb/cdb_netlist_check.h"
#include "cdb/cdb_netlist_dump.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cga_interface.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "support/test_support.h"

namespace {

using HOST::NETLIST_BUILDER;

::testing::AssertionResult consistent(const CDB_ATOM_NETLIST& n)
{
    // The checker's text is carried in the assertion result, so a failing EXPECT_TRUE prints which
    // rule was broken and not just "false".
    std::string problems;
    if (HOST::cdb_check_netlist(n, &problems)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problems;
}

// Lists one atom for each sink terminal, in fanout order. An atom that uses the signal on two
// inputs appears twice, which the tests rely on to see both order and multiplicity.
std::vector<CDB_ATOM_NODE*> sink_atoms(CDB_ATOM_OTERM* o)
{
    std::vector<CDB_ATOM_NODE*> v;
    for (CDB_ATOM_ITERM* t : o->fanout()) v.push_back(t->get_my_node());
    return v;
}

// in_a, in_b -> and2 -> r1, r2 (both also clocked by clk) -> outputs; and a
// box "sub" whose child buffers its input to its output.
struct CdbEdits : ::testing::Test {
    // The builder owns the netlist and the pointers below only refer into it. The framework makes
    // a new fixture for each test, so edits in one test do not reach another; a pointer is stale
    // once its atom has been deleted and freed.
    NETLIST_BUILDER b;
    CDB_ATOM_NODE *a = nullptr, *bb = nullptr, *clk = nullptr;
    CDB_ATOM_LCELL_COMB* and2 = nullptr;
    CDB_ATOM_FF *r1 = nullptr, *r2 = nullptr;
    CDB_ATOM_BLACKBOX* sub = nullptr;

    void SetUp() override
    {
        a = b.input("a");
        bb = b.input("b");
        clk = b.input("clk");
        // Table 0x8 over two inputs has only entry 3 set, the one where both inputs are 1, which
        // makes it an AND.
        and2 = b.lut("and2", CDB_LUTMASK::from_table(0x8, 2), {b.out(a), b.out(bb)});
        r1 = b.reg("r1", b.out(and2), b.out(clk));
        r2 = b.reg("r2", b.out(and2), b.out(clk));
        b.output("q1", b.out(r1));
        sub = b.box("sub", {"i"}, {"o"});
        b.connect(b.out(r2), NETLIST_BUILDER::box_in(sub, "i"));
        NETLIST_BUILDER in = b.child(sub);
        in.lut("buf", CDB_LUTMASK::buffer(), {in.box_input("i")});
        // The buffer is looked up by its path from the top netlist, which also shows that names
        // inside the box are reachable before the box is wired up.
        in.connect(in.out(HOST::cdb_find_atom_by_name(b.netlist(), "sub|buf")), in.box_output("o"));
        b.output("q2", NETLIST_BUILDER::box_out(sub, "o"));
        // A fatal failure here keeps the test body from running on a netlist that was already
        // broken.
        ASSERT_TRUE(consistent(b.netlist()));
    }
};

TEST(CdbChecker, FindsBrokenLists)
{
    // The corruptions are lambdas without captures, so a plain function pointer can hold them.
    struct CASE {
        const char* what;
        void (*corrupt)(CDB_ATOM_NETLIST&);
        const char* expected;
    };
    const CASE cases[] = {
        {"duplicate", [](CDB_ATOM_NETLIST& n) { n.get_atom_list().push_back(n.get_atom_list().front()); }, "id is used twice"},
        {"null", [](CDB_ATOM_NETLIST& n) { n.get_atom_list().push_back(nullptr); }, "null atom"},
    };
    for (const CASE& c : cases) {
        NETLIST_BUILDER b;
        b.reg("r", b.out(b.lut("l")));
        ASSERT_TRUE(consistent(b.netlist()));
        // The atom list is changed directly, past the editing calls that would keep it consistent,
        // because that is the only way to give the checker something to find.
        c.corrupt(b.netlist());
        std::string problems;
        EXPECT_FALSE(HOST::cdb_check_netlist(b.netlist(), &problems)) << c.what;
        EXPECT_NE(problems.find(c.expected), std::string::npos) << problems;
        // The netlist's own check must notice the same damage; under test an internal error
        // arrives as an exception and can be caught.
        EXPECT_THROW(b.netlist().sanity_check(0), TEST::INTERNAL_ERROR);
        // Both corruptions append one entry at the end, so removing the last one restores the list
        // before the builder is destroyed with it.
        b.netlist().get_atom_list().pop_back();
    }
}

TEST_F(CdbEdits, ReconnectMovesOneSinkAndKeepsTheRestInOrder)
{
    CDB_ATOM_OTERM* src = b.out(and2);
    EXPECT_EQ(sink_atoms(src), (std::vector<CDB_ATOM_NODE*>{r1, r2}));
    // A third sink is added behind r2, so that taking r2 out leaves a gap in the middle: r1, r2, l
    // must become r1, l.
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {src});
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    // The sink now hangs on another driver, so both sides are checked: the old source's list is
    // shorter and the terminal reports the new source.
    EXPECT_TRUE(amm.reconnect(r2->get_input_term_by_type(DB_IPORT_D), b.out(bb)));
    EXPECT_EQ(sink_atoms(src), (std::vector<CDB_ATOM_NODE*>{r1, l}));
    EXPECT_EQ(src->get_number_of_local_fanouts(), 2u);
    EXPECT_EQ(r2->get_input_term_by_type(DB_IPORT_D)->get_source(), b.out(bb));
    EXPECT_TRUE(consistent(b.netlist()));
    // An open sink cannot be re-connected, and a tie replaces a source.
    EXPECT_FALSE(amm.reconnect(r1->get_input_term_by_type(DB_IPORT_ENA), src));
    EXPECT_TRUE(amm.tie(r1->get_input_term_by_type(DB_IPORT_D), false));
    EXPECT_TRUE(r1->get_input_term_by_type(DB_IPORT_D)->is_tied_to_gnd());
    // The tie takes r1 out of the driver's list as well, leaving only l; a tied input must not
    // still count as fanout.
    EXPECT_EQ(sink_atoms(src), (std::vector<CDB_ATOM_NODE*>{l}));
    EXPECT_TRUE(consistent(b.netlist()));
}

TEST_F(CdbEdits, ADisconnectRecordReconnectsAnotherInputTheSameWay)
{
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    CDB_ATOM_ITERM* d2 = r2->get_input_term_by_type(DB_IPORT_D);
    // The inversion belongs to the input terminal, so the record has to carry it along or the
    // reconnected input would change its logic.
    d2->set_inverted(true);
    AMM_CONNECTION_RECORD record;
    record.atom = r1;   // a fresh record is filled whatever it held
    ASSERT_TRUE(amm.disconnect_iterm(d2, &record));
    EXPECT_FALSE(d2->is_connected());
    EXPECT_EQ(record.oterm, b.out(and2));
    EXPECT_EQ(record.atom, r2);
    EXPECT_EQ(record.port_type, DB_IPORT_D);
    EXPECT_TRUE(record.inverted);
    // Pointed at r1's enable, the record connects it like r2's data was.
    record.atom = r1;
    record.port_type = DB_IPORT_ENA;
    ASSERT_TRUE(amm.connect(record));
    CDB_ATOM_ITERM* ena = r1->get_input_term_by_type(DB_IPORT_ENA);
    EXPECT_EQ(ena->get_source(), b.out(and2));
    EXPECT_TRUE(ena->is_inverted());
    // r1 appears twice, first for its data input and then for its enable. r2 left the list with
    // the disconnect, and the new connection was appended at the end.
    EXPECT_EQ(sink_atoms(b.out(and2)), (std::vector<CDB_ATOM_NODE*>{r1, r1}));
    EXPECT_TRUE(consistent(b.netlist()));
    // A tie is recorded as a tie; an open input records nothing to connect.
    ASSERT_TRUE(amm.tie(d2, true));
    ASSERT_TRUE(amm.disconnect_iterm(d2, &record));
    EXPECT_EQ(record.oterm, nullptr);
    EXPECT_EQ(record.tie, CDB_ATOM_ITERM::TIE_VCC);
    ASSERT_TRUE(amm.connect(record));
    EXPECT_TRUE(d2->is_tied_to_vcc());
    // The first disconnect removes the tie. The second meets an input that is already open: it
    // still succeeds but overwrites the record with neither source nor tie, which is why the
    // connect after it is refused.
    ASSERT_TRUE(amm.disconnect_iterm(d2, &record));
    ASSERT_TRUE(amm.disconnect_iterm(d2, &record));
    EXPECT_FALSE(amm.connect(record));
    // A record of no input does not connect.
    record.atom = nullptr;
    EXPECT_FALSE(amm.connect(record));
    EXPECT_FALSE(amm.disconnect_iterm(nullptr, &record));
}

TEST_F(CdbEdits, CellsByPrimitiveTypeAndTheirMasks)
{
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    CDB_ATOM_NODE* cell = amm.create_atom(CDB_WYSIWYG_LCELL_COMB, CDB_ATOM_TYPE_LCELL_COMB, "v");
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->is_lcell_comb());
    EXPECT_EQ(cell->get_wysiwyg_type(), CDB_WYSIWYG_LCELL_COMB);
    // The mask of input 0 out of six passes that input through, so it must equal the buffer mask.
    EXPECT_TRUE(amm.set_lutmask(cell, CDB_LUTMASK::imask(0, 6)));
    EXPECT_EQ(static_cast<CDB_ATOM_LCELL_COMB*>(cell)->get_lutmask(), CDB_LUTMASK::buffer());
    // Input 1 of two is high in table entries 2 and 3, which gives the bits 1100, or 0xC.
    EXPECT_EQ(CDB_LUTMASK::imask(1, 2).bits, CDB_LUTMASK::from_table(0xC, 2).bits);
    // Six inputs are numbered 0 to 5, so index 6 is out of range and gives an empty mask and not a
    // shift past the table.
    EXPECT_EQ(CDB_LUTMASK::imask(6, 6).bits, 0u);
    // Only a LUT has a mask; on a register the call reports failure.
    EXPECT_FALSE(amm.set_lutmask(r1, CDB_LUTMASK::buffer()));
    // The primitive type and the atom type must agree. A mismatch gives null and not an atom of
    // one of the two kinds.
    EXPECT_EQ(amm.create_atom(CDB_WYSIWYG_FF, CDB_ATOM_TYPE_LCELL_COMB, "w"), nullptr);
    EXPECT_EQ(r1->get_wysiwyg_type(), CDB_WYSIWYG_FF);
    EXPECT_EQ(sub->get_wysiwyg_type(), CDB_WYSIWYG_NONE);
}

TEST_F(CdbEdits, DuplicateCopiesInputsAndDataButNoFanout)
{
    // A parameter and an inverted input are set first, so that the copy is seen to carry more than
    // the mask and the sources.
    cga_current_interface()->set_uint_data(and2, CGA_UINT_PAD_TO_CORE_DELAY, 3);
    and2->get_input_term_by_type(DB_IPORT_DATAB)->set_inverted(true);
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    CDB_ATOM_NODE* dup = nullptr;
    ASSERT_TRUE(amm.duplicate(and2, &dup));
    ASSERT_NE(dup, nullptr);
    EXPECT_TRUE(dup->is_lcell_comb());
    EXPECT_EQ(static_cast<CDB_ATOM_LCELL_COMB*>(dup)->get_lutmask(), and2->get_lutmask());
    // The copy is named after the original with "~DUP". A second copy would clash with the first,
    // so it gets a further number and becomes "and2~DUP~1" below.
    EXPECT_EQ(dup->get_string_hpath(), "and2~DUP");
    EXPECT_NE(dup->get_id(), and2->get_id());
    EXPECT_EQ(b.netlist().get_atom_by_id(dup->get_id()), dup);
    for (DB_INPUT_PORT_TYPE t : {DB_IPORT_DATAA, DB_IPORT_DATAB})
        EXPECT_EQ(dup->get_input_term_by_type(t)->get_source(), and2->get_input_term_by_type(t)->get_source());
    EXPECT_TRUE(dup->get_input_term_by_type(DB_IPORT_DATAB)->is_inverted());
    // The input a now feeds both and2 and the copy, so its fanout went from 1 to 2. The copy
    // drives nothing until someone moves sinks to it.
    EXPECT_EQ(b.out(a)->get_number_of_local_fanouts(), 2u);
    EXPECT_FALSE(dup->has_fanout());
    uint32_t v = 0;
    EXPECT_TRUE(cga_current_interface()->get_uint_data(dup, CGA_UINT_PAD_TO_CORE_DELAY, &v));
    EXPECT_EQ(v, 3u);
    EXPECT_TRUE(AMM_ATOM_MOD_UTILITY::are_equivalent(and2, dup));
    CDB_ATOM_NODE* dup2 = nullptr;
    ASSERT_TRUE(amm.duplicate(and2, &dup2));
    EXPECT_EQ(dup2->get_string_hpath(), "and2~DUP~1");
    EXPECT_TRUE(consistent(b.netlist()));
    CDB_ATOM_NODE* none = nullptr;
    // A black box cannot be duplicated, and the caller's pointer is left at null.
    EXPECT_FALSE(amm.duplicate(sub, &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(CdbEdits, DeleteLeavesFanoutsOpenAndSourcesShorter)
{
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    // Read before the delete: no undo log is recording, so the atom is freed and must not be
    // touched afterwards.
    uint32_t id = and2->get_id();
    size_t before = b.netlist().size();
    ASSERT_TRUE(amm.delete_atom(and2));
    EXPECT_EQ(b.netlist().get_atom_by_id(id), nullptr);
    EXPECT_EQ(b.netlist().size(), before - 1);
    EXPECT_FALSE(r1->get_input_term_by_type(DB_IPORT_D)->is_connected());
    EXPECT_FALSE(r2->get_input_term_by_type(DB_IPORT_D)->is_connected());
    // The delete also takes and2 out of the fanout lists of its own sources, so no terminal of a
    // freed atom stays listed there.
    EXPECT_EQ(b.out(a)->get_number_of_local_fanouts(), 0u);
    EXPECT_TRUE(consistent(b.netlist()));
    // Without disconnect_first a connected atom is refused.
    EXPECT_FALSE(amm.delete_atom(r1, false));
    // r1 lost its data input with and2 but still has its clock and drives q1, so it counts as
    // connected and stays in the netlist.
    EXPECT_EQ(b.netlist().get_atom_by_id(r1->get_id()), r1);
}

TEST_F(CdbEdits, MovedFanoutsCarryTheSignalNameWhenAsked)
{
    // and2's sinks move to a stand-in cell; with the flag the signal keeps
    // and2's name, without it the stand-in's own.
    CDB_ATOM_LCELL_COMB* s1 = b.lut("s1", CDB_LUTMASK::from_table(0x8, 2), {b.out(a), b.out(bb)});
    // Both cells have the same function and inputs as and2, so moving the sinks from one to the
    // other does not change the logic.
    CDB_ATOM_LCELL_COMB* s2 = b.lut("s2", CDB_LUTMASK::from_table(0x8, 2), {b.out(a), b.out(bb)});
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    ASSERT_TRUE(amm.move_fanouts(b.out(and2), b.out(s1), true));
    EXPECT_EQ(sink_atoms(b.out(s1)), (std::vector<CDB_ATOM_NODE*>{r1, r2}));
    // The name travels on the output terminal. The cell keeps its own name, so signal and atom can
    // be called differently from here on.
    EXPECT_EQ(b.out(s1)->get_string_hpath(), "and2");
    EXPECT_EQ(s1->get_string_hpath(), "s1");
    ASSERT_TRUE(amm.move_fanouts(b.out(s1), b.out(s2), false));
    EXPECT_EQ(sink_atoms(b.out(s2)), (std::vector<CDB_ATOM_NODE*>{r1, r2}));
    EXPECT_EQ(b.out(s2)->get_string_hpath(), "s2");
    EXPECT_TRUE(consistent(b.netlist()));
}

TEST_F(CdbEdits, MergeMovesFanoutsOfAnEquivalentAtom)
{
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    // Fetched before the merge, since r2 is gone afterwards. The terminal belongs to the box and
    // survives.
    CDB_ATOM_ITERM* r2_sink = NETLIST_BUILDER::box_in(sub, "i");
    // r1 and r2 have the same data and clock, so they are equivalent. The first argument stays and
    // takes over the sinks of the second, which is removed.
    ASSERT_TRUE(amm.merge(r1, r2));
    EXPECT_EQ(r2_sink->get_source(), b.out(r1));
    // and2 drove both registers; with r2 merged away only r1 is left, so the count falls from 2 to
    // 1.
    EXPECT_EQ(b.out(and2)->get_number_of_local_fanouts(), 1u);
    EXPECT_TRUE(consistent(b.netlist()));
    // Different inputs: not mergeable.
    CDB_ATOM_FF* r3 = b.reg("r3", b.out(a), b.out(clk));
    // The data of r3 comes from a and not from and2. The refusal must also leave r3 in the
    // netlist.
    EXPECT_FALSE(amm.merge(r1, r3));
    EXPECT_EQ(b.netlist().get_atom_by_id(r3->get_id()), r3);
}

TEST_F(CdbEdits, RefusedEditsChangeNothing)
{
    std::string before = HOST::cdb_dump_netlist(b.netlist());
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    r1->set_bit(CDB_BIT_DONT_TOUCH);
    // The reference text is taken after the mark is set, because setting it is a change of its own
    // and must not be mistaken for one made by a refused edit.
    before = HOST::cdb_dump_netlist(b.netlist());
    EXPECT_FALSE(amm.disconnect(r1->get_input_term_by_type(DB_IPORT_D)));
    EXPECT_FALSE(amm.delete_atom(r1));
    EXPECT_FALSE(cga_current_interface()->set_int_data(r1, CGA_INT_SLEW_RATE, 2));
    // This connection is otherwise possible, as r2's enable is open and a is in the same netlist.
    // Only the injected fault makes it fail, which covers a failure inside an allowed edit.
    HOST::fault_inject("AMM_ATOM_MOD_UTILITY::connect");
    EXPECT_FALSE(amm.connect(b.out(a), r2->get_input_term_by_type(DB_IPORT_ENA)));
    // Cleared before the next case, or the connection across the box boundary would fail because
    // of the fault and not because of the two netlists.
    HOST::fault_clear();
    // Across netlists: a sink inside the box cannot take a top-level source.
    CDB_ATOM_NODE* inner = HOST::cdb_find_atom_by_name(b.netlist(), "sub|buf");
    EXPECT_FALSE(amm.connect(b.out(a), inner->get_input_term_by_type(DB_IPORT_DATAB)));
    EXPECT_EQ(HOST::cdb_dump_netlist(b.netlist()), before);
    // The list of modified atoms must stay empty too; a refused edit that still reported an atom
    // would make callers update for nothing.
    EXPECT_TRUE(amm.get_modified_atom_ids().empty());
}

TEST_F(CdbEdits, EditsAreJournaled)
{
    // Building the fixture may have written lines already, so the journal is emptied before the
    // utility is created.
    HOST::journal_clear();
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    amm.disconnect(r1->get_input_term_by_type(DB_IPORT_D));
    auto lines = HOST::journal_filtered({"AMM_ATOM_MOD_UTILITY::create", "AMM_ATOM_MOD_UTILITY::disconnect"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "AMM_ATOM_MOD_UTILITY::create(9)");
    // The journal names the atom by its id, so the expected text is put together from the id r1
    // got in this run.
    EXPECT_EQ(lines[1], "AMM_ATOM_MOD_UTILITY::disconnect(" + std::to_string(r1->get_id()) + ", false)");
}

// Every kind of change, then undo: the netlist text is what it was.
TEST_F(CdbEdits, UndoRestoresEveryKindOfChangeExactly)
{
    CDB_ATOM_NETLIST& n = b.netlist();
    // With a third sink behind it, r2's clock sits in the middle of the list. Undo must put it
    // back in that place and not at the end, or the dumps would differ.
    b.lut("third", CDB_LUTMASK::buffer(), {b.out(clk)}); // clk drives r1, r2, third
    const std::string start = HOST::cdb_dump_netlist(n);
    CDB_UNDO_LOG log;
    // The log records only while this scope makes it the active one; the edits themselves do not
    // mention it.
    CDB_UNDO_SCOPE scope(&log);
    AMM_ATOM_MOD_UTILITY amm(&n, 9);
    CGA_INTERFACE* cga = cga_current_interface();
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    uint64_t cookie = n.get_cookie();

    // Each entry holds the log's size and the netlist text from before a step, which is all that
    // is needed to go back to that point and check it.
    std::vector<std::pair<size_t, std::string>> marks;
    // Runs one edit and checks that the cookie moved. An edit that left the cookie alone would let
    // anything cached under it go stale.
    auto step = [&](const char* what, auto edit) {
        marks.emplace_back(log.size(), HOST::cdb_dump_netlist(n));
        edit();
        EXPECT_NE(n.get_cookie(), cookie) << what;
        cookie = n.get_cookie();
        EXPECT_TRUE(consistent(n)) << what;
    };
    step("reconnect", [&] { amm.reconnect(r1->get_input_term_by_type(DB_IPORT_D), b.out(a)); });
    step("disconnect middle", [&] { amm.disconnect(r2->get_input_term_by_type(DB_IPORT_CLK)); });
    // This opens the input that the next step ties, so that the tie is recorded and undone from an
    // open input and not from a connected one.
    step("disconnect open", [&] { amm.disconnect(and2->get_input_term_by_type(DB_IPORT_DATAA)); });
    step("tie", [&] { amm.tie(and2->get_input_term_by_type(DB_IPORT_DATAA), true); });
    step("inversion", [&] { r2->get_input_term_by_type(DB_IPORT_CLK)->set_inverted(true); });
    step("kind", [&] { r2->get_input_term_by_type(DB_IPORT_CLK)->set_connection_kind(CDB_CONN_GCLK); });
    step("mask", [&] { and2->set_lutmask(CDB_LUTMASK::from_table(0x6, 2)); });
    step("param", [&] { cga->set_enum_data(r2, CGA_ENUM_PULSE_WIDTH, 2); });
    step("mode", [&] { cga->set_enum_data(r2, CGA_ENUM_PHYS_IMPL, DEV_PHYS_IMPL_TEPI); });
    step("metadata", [&] { a2c->set_atom_metadata(r2, YSYM::use(4, "P2C_TEPI"), YSYM::use(4, "C2P")); });
    step("location", [&] { r1->set_location(643, 0x1234); });
    step("bit", [&] { r1->set_bit(CDB_BIT_FITTER_CREATED); });
    step("duplicate", [&] {
        CDB_ATOM_NODE* d = nullptr;
        amm.duplicate(r2, &d);
    });
    step("create", [&] { amm.create_comb_cell("new_cell", CDB_LUTMASK::buffer(), and2); });
    // By now and2 drives r2 and the copy of r2, so the undo has to restore the atom, its remaining
    // inputs and the order of its sinks.
    step("delete with fanout", [&] { amm.delete_atom(and2); });
    // The same log covers edits in the box's child netlist, even though the utility was created
    // for the top one.
    step("delete inside box", [&] { amm.delete_atom(HOST::cdb_find_atom_by_name(n, "sub|buf")); });
    step("box port", [&] { sub->set_port_by_name(YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, "extra"), true); });
    step("merge", [&] {
        // r1's data was moved to a in the first step, so a register on a and clk is its equal by
        // now. Creating the twin and merging it form one step, and one undo takes back both.
        CDB_ATOM_FF* twin = b.reg("twin", b.out(a), b.out(clk));
        amm.merge(r1, twin);
    });

    // Undo one step at a time, newest first.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        log.undo_to(it->first);
        EXPECT_EQ(HOST::cdb_dump_netlist(n), it->second);
        EXPECT_TRUE(consistent(n));
    }
    EXPECT_EQ(HOST::cdb_dump_netlist(n), start);
    // The first mark was taken with an empty log, so going back to it must leave no records.
    EXPECT_EQ(log.size(), 0u);
}

TEST_F(CdbEdits, DeletedAtomsStayAliveWhileTheLogLives)
{
    CDB_UNDO_LOG log;
    {
        // The inner scope ends the recording but not the log, which shows that the deleted atom is
        // kept by the log and not by the scope.
        CDB_UNDO_SCOPE scope(&log);
        AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
        ASSERT_TRUE(amm.delete_atom(r1));
    }
    // Detached, not freed: the object is still readable.
    EXPECT_EQ(r1->get_parent_netlist(), nullptr);
    // The atom can be read but no longer found: its id must be gone from the netlist's index as
    // soon as it is deleted.
    EXPECT_EQ(b.netlist().get_atom_by_id(r1->get_id()), nullptr);
    log.undo_all();
    // The very same object comes back, not a copy, so pointers held from before the delete are
    // good again after the undo.
    EXPECT_EQ(b.netlist().get_atom_by_id(r1->get_id()), r1);
    EXPECT_EQ(r1->get_input_term_by_type(DB_IPORT_D)->get_source(), b.out(and2));
    EXPECT_TRUE(consistent(b.netlist()));
}

TEST_F(CdbEdits, CommitKeepsChangesAndEndsRecording)
{
    // Declared outside the block, so that the comparison is made after the log and its scope are
    // gone.
    std::string changed;
    {
        CDB_UNDO_LOG log;
        CDB_UNDO_SCOPE scope(&log);
        AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
        amm.delete_atom(r2);
        changed = HOST::cdb_dump_netlist(b.netlist());
        // Committing drops the records, so neither the undo on the next line nor the end of the
        // log may bring r2 back.
        log.commit();
        log.undo_all(); // nothing left to undo
    }
    EXPECT_EQ(HOST::cdb_dump_netlist(b.netlist()), changed);
    // The scope must have withdrawn its log on the way out; a pointer left behind would lead to an
    // object that no longer exists.
    EXPECT_EQ(CDB_UNDO_LOG::active(), nullptr);
}

// A cluster keeps atom pointers: an atom freed by a delete (at once, or
// when the undo log that kept it commits) must leave its cluster, or a
// later reader, or the netlist's own teardown, reads freed memory. An atom
// the log keeps may come back, so it stays named until then.
TEST_F(CdbEdits, FreedAtomsLeaveTheCarryChainClusters)
{
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    // All three atoms share one cluster, so removing them one by one also shows what becomes of a
    // cluster that shrinks to nothing.
    a2c->set_clusters({{{and2, 0}, {r1, 3}, {r2, 6}}});
    // Compares pointer values without following them, so it can be asked about an atom that has
    // already been freed.
    auto named = [&](const CDB_ATOM_NODE* atom) {
        for (int i = 0; i < a2c->get_num_clusters(); ++i)
            for (const auto& e : a2c->get_cluster_of_atoms(i))
                if (e.first == atom) return true;
        return false;
    };
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    // No log is active here, so the delete frees and2 at once and its cluster entry has to go in
    // the same call.
    ASSERT_TRUE(amm.delete_atom(and2, true));
    EXPECT_FALSE(named(and2)) << "freed at once";
    {
        CDB_UNDO_LOG log;
        CDB_UNDO_SCOPE scope(&log);
        ASSERT_TRUE(amm.delete_atom(r1, true));
        EXPECT_TRUE(named(r1)) << "kept by the log";
        // The entry was never removed, so after the undo r1 is in its cluster again without the
        // cluster having to be rebuilt.
        log.undo_all();
        EXPECT_TRUE(named(r1)) << "back in the netlist";
        ASSERT_TRUE(amm.delete_atom(r1, true));
        log.commit();
        EXPECT_FALSE(named(r1)) << "freed by the commit";
        // The commit emptied the log but did not stop it from recording, so r2 is kept by the log
        // until the end of this block and freed with it.
        ASSERT_TRUE(amm.delete_atom(r2, true));
    }
    EXPECT_FALSE(named(r2)) << "freed with the log";
    EXPECT_EQ(a2c->get_num_clusters(), 0) << "a cluster left empty goes";
    // The interface is a shared instance that lives on after the test; without this, later tests
    // would start with its clusters.
    a2c->set_clusters({});
}

// An index of atoms by id keys on the atom-set cookie: it must move when
// atoms come, go or change ids (here or inside a box), and stay put for
// edits of connections and data, or a large design is indexed again for
// every edit.
TEST_F(CdbEdits, AtomSetCookieMovesOnlyWhenAtomsComeOrGo)
{
    CDB_ATOM_NETLIST& n = b.netlist();
    CDB_UNDO_LOG log;
    CDB_UNDO_SCOPE scope(&log);
    AMM_ATOM_MOD_UTILITY amm(&n, 9);
    struct CASE {
        const char* what;
        // Tells whether the edit should move the atom-set cookie. The general cookie has to move
        // in both cases.
        bool atoms_change;
        std::function<void()> edit;
    };
    size_t created_mark = 0;
    // The cases run in order on one netlist and build on each other, so they cannot be rearranged
    // freely. Undoing the create needs the mark set by the case before it, and undoing the delete
    // rolls back everything recorded so far, which includes the return of r2.
    const CASE cases[] = {
        {"reconnect", false, [&] { amm.reconnect(r1->get_input_term_by_type(DB_IPORT_D), b.out(a)); }},
        {"disconnect", false, [&] { amm.disconnect(r2->get_input_term_by_type(DB_IPORT_CLK)); }},
        {"mask", false, [&] { and2->set_lutmask(CDB_LUTMASK::from_table(0x6, 2)); }},
        {"location", false, [&] { r1->set_location(643, 0x1234); }},
        {"bit", false, [&] { r1->set_bit(CDB_BIT_FITTER_CREATED); }},
        {"create", true, [&] {
             // Taken just before the cell is made, so the next case goes back exactly past the
             // create and leaves the earlier edits in place.
             created_mark = log.size();
             amm.create_comb_cell("new_cell", CDB_LUTMASK::buffer(), and2);
         }},
        {"undo the create", true, [&] { log.undo_to(created_mark); }},
        {"delete", true, [&] { amm.delete_atom(r2); }},
        {"undo the delete", true, [&] { log.undo_all(); }},
        {"delete inside box", true, [&] { amm.delete_atom(HOST::cdb_find_atom_by_name(n, "sub|buf")); }},
        {"box port", true, [&] { sub->set_port_by_name(YSYM::use(CDB_BLACKBOX_PORT_NAMESPACE, "extra"), true); }},
        {"id", true, [&] { CDB_ATOM_MUTATOR::set_id(r1, 100000); }},
        {"renumber", true, [&] { n.reindex_ids(200000, [](CDB_ATOM_NODE*, uint32_t) {}); }},
    };
    for (const CASE& c : cases) {
        // Both cookies are read again for each case, so a change is measured against the state
        // just before the edit and not against the start.
        const uint64_t cookie = n.get_cookie(), atoms = n.get_atom_set_cookie();
        c.edit();
        EXPECT_NE(n.get_cookie(), cookie) << c.what;
        // Compares two truth values: a cookie that moves without need fails just as one that stays
        // when it should move.
        EXPECT_EQ(n.get_atom_set_cookie() != atoms, c.atoms_change) << c.what;
    }
    log.commit();
}

TEST_F(CdbEdits, CloneIsDeepEqualAndIndependent)
{
    CDB_ATOM_NETLIST& n = b.netlist();
    // Metadata is set through a separate interface, so it is added here to see that the copy
    // carries it as well.
    A2C_INTERFACE::get_or_create_instance()->set_atom_metadata(r1, YSYM::use(4, "k"), YSYM::use(4, "v"));
    // The source is frozen first, which shows that cloning does not need to change the netlist it
    // reads.
    n.set_modifiable(false);
    uint32_t next_id = CDB_ATOM_NODE::s_next_id;
    std::unique_ptr<CDB_ATOM_NETLIST> copy = n.clone();
    // The copied atoms keep the ids of the originals and must not draw new ones from the global
    // counter, or making a copy would change the ids of atoms created later.
    EXPECT_EQ(CDB_ATOM_NODE::s_next_id, next_id);
    EXPECT_EQ(HOST::cdb_dump_netlist(*copy), HOST::cdb_dump_netlist(n));
    EXPECT_TRUE(consistent(*copy));
    EXPECT_EQ(copy->size(CDB_TRAVERSE::FLATTEN_WITH_BOXES), n.size(CDB_TRAVERSE::FLATTEN_WITH_BOXES));

    std::string original = HOST::cdb_dump_netlist(n);
    // Editing is allowed on the copy alone; the original stays frozen, and its text is compared
    // below.
    copy->set_modifiable(true);
    AMM_ATOM_MOD_UTILITY amm(copy.get(), 9);
    // Since ids are the same in both netlists, the id of and2 finds the matching atom in the copy.
    // Passing and2 itself would name an atom of the original.
    ASSERT_TRUE(amm.delete_atom(copy->get_atom_by_id(and2->get_id())));
    EXPECT_EQ(HOST::cdb_dump_netlist(n), original);
    EXPECT_TRUE(consistent(*copy));

    // Swapping exchanges the contents.
    std::string copy_text = HOST::cdb_dump_netlist(*copy);
    // The edited contents now sit in n and the untouched ones in the copy. Both are checked again,
    // because atoms that pointed back to the wrong netlist would show up there.
    n.swap(*copy);
    EXPECT_EQ(HOST::cdb_dump_netlist(n), copy_text);
    EXPECT_EQ(HOST::cdb_dump_netlist(*copy), original);
    EXPECT_TRUE(consistent(n));
    EXPECT_TRUE(consistent(*copy));
}

TEST_F(CdbEdits, AtomsAndTermsAreFoundByHierarchicalName)
{
    CDB_ATOM_NETLIST& n = b.netlist();
    EXPECT_EQ(HOST::cdb_find_atom_by_name(n, "r1"), r1);
    CDB_ATOM_NODE* inner = HOST::cdb_find_atom_by_name(n, "sub|buf");
    ASSERT_NE(inner, nullptr);
    // The atom reports the box's child netlist as its parent and not the top one it was searched
    // from.
    EXPECT_EQ(inner->get_parent_netlist(), sub->get_child_netlist());
    EXPECT_EQ(HOST::cdb_find_iterm_by_name(n, "r1", "clk"), r1->get_input_term_by_type(DB_IPORT_CLK));
    // Ports of a box are found like the terminals of any other atom, by the box's name and the
    // port's name.
    EXPECT_EQ(HOST::cdb_find_oterm_by_name(n, "sub", "o"), NETLIST_BUILDER::box_out(sub, "o"));
    // A path whose first part exists but whose last part does not gives null and not the nearest
    // match.
    EXPECT_EQ(HOST::cdb_find_atom_by_name(n, "sub|nothing"), nullptr);
    EXPECT_EQ(HOST::cdb_find_iterm_by_name(n, "r1", "nope"), nullptr);
    // The full form starts with the separator, unlike the path text used for lookups, so the two
    // cannot be compared directly.
    EXPECT_EQ(inner->get_instance_name()->get_short_hpath(HDB_HPATH_FULL), "|sub|buf");
    EXPECT_EQ(inner->get_instance_name()->get_short_hpath(HDB_HPATH_LEAF), "buf");
}

TEST_F(CdbEdits, FlaggedAtomsLeaveDisconnectedForTheCallerToDelete)
{
    CDB_ATOM_NETLIST& n = b.netlist();
    and2->set_removal_flag(true);
    r1->set_removal_flag(true);
    // Flagging alone removes nothing; the size is read after both flags are set and must still
    // include the two atoms.
    size_t before = n.size();
    EXPECT_EQ(n.remove_flagged_nodes(), 2u);
    EXPECT_EQ(n.size(), before - 2);
    // The removed atoms belong to no netlist any more, so nobody else frees them and the test
    // deletes both at the end.
    EXPECT_EQ(and2->get_parent_netlist(), nullptr);
    EXPECT_FALSE(and2->has_fanin());
    EXPECT_FALSE(r2->get_input_term_by_type(DB_IPORT_D)->is_connected());
    // The clock drove r1 and r2; with r1 disconnected only r2 is left. The delete further down
    // therefore leaves no list pointing at a freed terminal.
    EXPECT_EQ(b.out(clk)->get_number_of_local_fanouts(), 1u);
    EXPECT_TRUE(consistent(n));
    delete and2;
    delete r1;
    // Not undoable, so refused while a log records.
    r2->set_removal_flag(true);
    // The flag on r2 is set before the log starts recording, so it is the removal itself that is
    // refused and not the flagging.
    CDB_UNDO_LOG log;
    CDB_UNDO_SCOPE scope(&log);
    EXPECT_THROW(n.remove_flagged_nodes(), TEST::INTERNAL_ERROR);
}

TEST_F(CdbEdits, NameIndexFindsAtomsAndOutputsAtEveryLevel)
{
    // Gives the output a name that differs from its atom's. The rename comes before the index is
    // built, so that the index sees it.
    b.out(and2)->set_instance_name(b.names().use(nullptr, "and_out"));
    HOST::CDB_NAME_INDEX index(b.netlist());
    EXPECT_EQ(index.find_atom("r2"), r2);
    EXPECT_EQ(index.find_atom("sub|buf"), HOST::cdb_find_atom_by_name(b.netlist(), "sub|buf"));
    EXPECT_EQ(index.find_oterm("and_out"), b.out(and2));
    // An output that was given no name of its own is found under the name of its atom.
    EXPECT_EQ(index.find_oterm("r1"), b.out(r1));
    EXPECT_EQ(index.find_atom("missing"), nullptr);
}

TEST(CdbModifiableCheck, HeaderCheckEndsAtAnAtomThatMayNotChange)
{
    NETLIST_BUILDER b;
    CDB_ATOM_FF* r = b.reg("r");
    // The first call must return quietly; it shows that the exception below comes from the mark
    // and not from the register as built.
    r->get_input_term_by_type(DB_IPORT_D)->check_is_modifiable_or_die_header();
    r->set_bit(CDB_BIT_DONT_TOUCH);
    EXPECT_THROW(r->get_input_term_by_type(DB_IPORT_D)->check_is_modifiable_or_die_header(), TEST::INTERNAL_ERROR);
}

// The setting is read once per process, so it is set in a fresh child
// process (exit 100: a check inside it failed).
TEST(CdbModifiableCheck, SettingSkipsTheHeaderCheck)
{
    // The style is a global flag of the test framework, so it is saved here and put back at the
    // end for other death tests.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program afresh, so the setting has not been read yet
    // when the statement turns it on. A plain fork would inherit a value already read by an
    // earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cfg_set_on("cdb_skip_atom_is_modifiable_check_in_header");
            NETLIST_BUILDER b;
            CDB_ATOM_FF* r = b.reg("r");
            b.netlist().set_modifiable(false);
            r->get_input_term_by_type(DB_IPORT_D)->check_is_modifiable_or_die_header();
            EXPECT_THROW(r->get_input_term_by_type(DB_IPORT_D)->check_is_modifiable_or_die(), TEST::INTERNAL_ERROR);
            std::exit(::testing::Test::HasFailure() ? 100 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// The flow's bit 42 (a register the retimer holds) and the host's
// don't-touch mark are separate bits: each is read back as it was set,
// only the don't-touch mark stops edits, and both survive a design file.
TEST(CdbAtomBits, DontTouchAndTheRetimerLockAreSeparateBits)
{
    ASSERT_NE(CDB_BIT_DONT_TOUCH, 42u);
    ASSERT_EQ(CDB_BIT_RETIMER_LOCKED, 42u);
    NETLIST_BUILDER b;
    CDB_ATOM_FF* both = b.reg("both");
    CDB_ATOM_FF* locked = b.reg("locked");
    CDB_ATOM_MUTATOR::set_bit(both, CDB_BIT_DONT_TOUCH, true);
    CDB_ATOM_MUTATOR::set_bit(both, 42, true);
    CDB_ATOM_MUTATOR::set_bit(locked, 42, true);
    EXPECT_TRUE(both->test_bit(CDB_BIT_DONT_TOUCH));
    EXPECT_TRUE(both->test_bit(42));
    // Compares the whole word, so a call that also set a neighbouring bit would be noticed.
    EXPECT_EQ(both->get_bits(), (uint64_t(1) << 42) | (uint64_t(1) << CDB_BIT_DONT_TOUCH));
    EXPECT_FALSE(locked->test_bit(CDB_BIT_DONT_TOUCH));
    EXPECT_FALSE(both->is_modifiable());
    EXPECT_TRUE(locked->is_modifiable()) << "bit 42 alone does not freeze a register";
    AMM_ATOM_MOD_UTILITY amm(&b.netlist(), 9);
    // A real edit backs up the query above: bit 42 does not stand in the way of the utility
    // either.
    EXPECT_TRUE(amm.disconnect(locked->get_input_term_by_type(DB_IPORT_D)));

    HOST::DESIGN_DATA d;
    d.name = "bits";
    // Names and netlist both leave the builder, since the design data has to own the two together
    // before it is written.
    d.names = b.release_names();
    d.netlist = b.release();
    HOST::DESIGN_DATA back;
    std::string error;
    // Goes through the text form and back, so a bit that the writer left out or the reader merged
    // with another would be lost here.
    ASSERT_TRUE(HOST::read_design_text(HOST::design_to_json(d).dump(), "bits", back, error)) << error;
    const CDB_ATOM_NODE* both_back = HOST::cdb_find_atom_by_name(*back.netlist, "both");
    ASSERT_NE(both_back, nullptr);
    EXPECT_TRUE(both_back->test_bit(CDB_BIT_DONT_TOUCH));
    EXPECT_TRUE(both_back->test_bit(42));
    EXPECT_FALSE(both_back->is_modifiable());

    // Clearing one leaves the other.
    CDB_ATOM_NODE* both_edit = HOST::cdb_find_atom_by_name(*back.netlist, "both");
    // The mutator can clear the mark although the atom counts as not modifiable at that moment;
    // otherwise the mark could not be taken off again.
    CDB_ATOM_MUTATOR::set_bit(both_edit, CDB_BIT_DONT_TOUCH, false);
    EXPECT_TRUE(both_edit->test_bit(42));
    EXPECT_TRUE(both_edit->is_modifiable());
    // The same the other way round: with the mark set again, clearing bit 42 must not unfreeze the
    // register.
    CDB_ATOM_MUTATOR::set_bit(both_edit, CDB_BIT_DONT_TOUCH, true);
    CDB_ATOM_MUTATOR::set_bit(both_edit, 42, false);
    EXPECT_TRUE(both_edit->test_bit(CDB_BIT_DONT_TOUCH));
    EXPECT_FALSE(both_edit->test_bit(42));
}

TEST(CdbParameters, KindsHaveSeparateSpacesAndAbsentReadsLeaveTheValue)
{
    NETLIST_BUILDER b;
    CDB_ATOM_FF* r = b.reg("r");
    CGA_INTERFACE* cga = cga_current_interface();
    // The number 72 is used for both kinds on purpose. With one shared space the second write
    // would replace the first, and 7 would read back as 1.
    EXPECT_TRUE(cga->set_uint_data(r, 72, 7));
    EXPECT_TRUE(cga->set_enum_data(r, 72, 1));
    uint32_t u = 0;
    int32_t e = 0;
    EXPECT_TRUE(cga->get_uint_data(r, 72, &u));
    EXPECT_TRUE(cga->get_enum_data(r, 72, &e));
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(e, 1);
    // Starts at a value that no call here has stored, so a failed read that wrote a default such
    // as 0 would be noticed.
    int32_t i = -5;
    EXPECT_FALSE(cga->get_int_data(r, 72, &i));
    EXPECT_EQ(i, -5);
    std::string s = "keep";
    EXPECT_FALSE(cga->get_string_data(r, 1, &s));
    EXPECT_EQ(s, "keep");
    // The mode parameter is the atom's mode.
    EXPECT_TRUE(cga->set_enum_data(r, CGA_ENUM_PHYS_IMPL, DEV_PHYS_IMPL_TEPI));
    // The parameter and the atom's mode are one value and not two copies, so a change through the
    // interface is seen by code that asks the atom.
    EXPECT_EQ(r->get_mode(), DEV_PHYS_IMPL_TEPI);
    // The wrapped enum type takes another overload of the read; it has to deliver the same mode,
    // here as the number 401.
    YTL_ENUM_TYPE<int> holder;
    EXPECT_TRUE(cga->get_enum_data(r, CGA_ENUM_PHYS_IMPL, &holder));
    EXPECT_EQ(holder.get_int(), 401);
    // A null atom is refused with false and does not end the program.
    EXPECT_FALSE(cga->set_uint_data(nullptr, 1, 1));
}

TEST(CdbAtomIds, BannedCounterChangeIsAnInternalError)
{
    // The call on the next line picks up the setting, so the setting has to be in place first.
    cfg_set_on("forbid_atom_id_manipulation");
    CDB_ATOM_NODE::forbid_id_manipulation();
    EXPECT_TRUE(CDB_ATOM_NODE::is_id_manipulation_forbidden());
    EXPECT_THROW(CDB_ATOM_NODE::reset_next_id(5), TEST::INTERNAL_ERROR);
    // The ban holds for the whole process. Turning the setting off and calling again lifts it,
    // without which the reset below and later tests that move the counter would fail.
    cfg_set_off("forbid_atom_id_manipulation");
    CDB_ATOM_NODE::forbid_id_manipulation();
    CDB_ATOM_NODE::reset_next_id(1000);
    NETLIST_BUILDER b;
    // The first atom made after the reset gets exactly the number given, so creating the builder
    // itself uses up no id.
    EXPECT_EQ(b.lut("x")->get_id(), 1000u);
}

// A copy made through the environment's utility is a new atom the
// environment is told of.
TEST(CdbEditsInEnvironment, DuplicateTellsTheEnvironmentOfTheCopy)
{
    HOST::FITCC_TEST_ENV t(HOST::FITCC_TEST_ENV::small_part(DEV_FAMILY_VINTREL));
    FITCC_ENV* env = t.env();
    // The caller owns the utility that the environment creates, so it is held by a smart pointer
    // declared after the environment and is destroyed before it.
    std::unique_ptr<AMM_ATOM_MOD_UTILITY> amm(env->create_atom_mod_utility_for_algorithm(7, nullptr));
    ASSERT_NE(amm, nullptr);
    EXPECT_EQ(amm->get_env(), env);
    CDB_ATOM_NODE* dup = nullptr;
    // Emptied after the setup, so that only the messages caused by the duplicate are compared.
    HOST::journal_clear();
    ASSERT_TRUE(amm->duplicate(HOST::FITCC_TEST_ENV::atom("r"), &dup));
    // Only the copy is listed; the register it was made from was not changed itself.
    EXPECT_EQ(env->get_modified_atom_ids(), (std::vector<uint32_t>{dup->get_id()}));
    EXPECT_EQ(HOST::journal_filtered({"FITCC_ENV::indicate_that_atom_netlist_is_modified"}),
              (std::vector<std::string>{"FITCC_ENV::indicate_that_atom_netlist_is_modified(" +
                                        std::to_string(dup->get_id()) + ", false, false)"}));
    // The timing data was built without the new atom, so the environment must no longer claim that
    // it matches the netlist.
    EXPECT_FALSE(env->tdc_utility_reflects_atom_netlist_exactly());
}

// The atom mode the placement checks take: a register left at the default
// implementation is an ordinary core register; a stored mode is itself.
TEST(CdbAtomMode, DefaultRegisterIsACoreRegister)
{
    NETLIST_BUILDER b;
    CDB_ATOM_FF* r = b.reg("r");
    CDB_ATOM_LCELL_COMB* l = b.lut("l");
    EXPECT_EQ(r->get_mode(), DEV_PHYS_IMPL_DEFAULT);
    // The stored mode and the mode that is reported differ here: the default is replaced for
    // registers only, and the LUT on the next line keeps it.
    EXPECT_EQ(r->get_atom_mode(), DEV_PHYS_IMPL_ALE_FF);
    EXPECT_EQ(l->get_atom_mode(), DEV_PHYS_IMPL_DEFAULT);
    // Once a mode is stored the replacement no longer applies, and the register reports what was
    // set.
    CDB_ATOM_MUTATOR::set_mode(r, DEV_PHYS_IMPL_TEPI);
    EXPECT_EQ(r->get_atom_mode(), DEV_PHYS_IMPL_TEPI);
}

// The bounded fanout counts agree with the full count, locally and through
// a black box.
TEST(CdbFanoutCounts, BoundedCountsAgreeWithTheFullCount)
{
    NETLIST_BUILDER b;
    CDB_ATOM_LCELL_COMB* src = b.lut("src");
    CDB_ATOM_BLACKBOX* sub = b.box("sub", {"i"}, {});
    NETLIST_BUILDER in = b.child(sub);
    in.lut("x", CDB_LUTMASK::buffer(), {in.box_input("i")});
    in.lut("y", CDB_LUTMASK::buffer(), {in.box_input("i")});
    // This connection makes the box count as one sink locally but as two when flattened, because x
    // and y both hang on its port.
    NETLIST_BUILDER::connect(b.out(src), NETLIST_BUILDER::box_in(sub, "i"));
    b.lut("z", CDB_LUTMASK::buffer(), {b.out(src)});
    const CDB_ATOM_OTERM* o = b.out(src);
    for (CDB_TRAVERSE mode : {CDB_TRAVERSE::LOCAL, CDB_TRAVERSE::FLATTEN}) {
        const uint32_t n = o->get_number_of_fanouts(mode);
        // Locally the sinks are the box port and z, which makes 2. Flattened, the port is replaced
        // by x and y behind it, which makes 3.
        EXPECT_EQ(n, mode == CDB_TRAVERSE::LOCAL ? 2u : 3u);
        // Running from 0 to 4 puts the bound below, at and above both counts. For the flattened
        // count 3, bounds 0 to 2 answer "greater", 3 answers "exactly" and 4 answers "less", so an
        // early stop that is off by one shows up.
        for (uint32_t k = 0; k <= 4; ++k) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + "/" + std::to_string(k));
            EXPECT_EQ(o->has_fanout_less_than(k, mode), n < k);
            EXPECT_EQ(o->has_fanout_exactly(k, mode), n == k);
            EXPECT_EQ(o->has_fanout_greater_than(k, mode), n > k);
        }
    }
}

} // namespace

// Half-ALM legality arguments: where each LUT and register number lands,
// the slot queries and lists, swapping register slots, the internal errors
// of bad numbers and kinds (a third node in a slot included), and the
// annotation maps the host fills from the atom-to-cluster data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cdb/cdb_test_builder.h"
#include "gen/host_journal.h"
#include "lale_args_sys.h"
#include "support/test_support.h"

namespace {

using B = HOST::NETLIST_BUILDER;
using NODES = std::vector<CDB_ATOM_NODE*>;
using PLACED = std::vector<std::pair<CDB_ATOM_NODE*, int>>;

// Shared nodes for the slot tests, plus helpers to read one slot and to expect an internal error.
// The builder is declared first because the nodes are created from it.
struct Lale : ::testing::Test {
    B nb;
    CDB_ATOM_NODE* lut0 = nb.lut("lut0");
    CDB_ATOM_NODE* lut1 = nb.lut("lut1");
    // Register numbers run from 0 to 3; the fifth register is a spare that can share a slot with
    // another.
    CDB_ATOM_NODE* ff[5] = {nb.reg("ff0"), nb.reg("ff1"), nb.reg("ff2"), nb.reg("ff3"), nb.reg("ff4")};

    // The index is the raw slot, not a LUT or register number. The copy into a vector allows
    // comparison with == and readable failure output.
    static NODES slot(const LALE_KD_ARGS& a, unsigned i) { return NODES(a.get_slots()[i].begin(), a.get_slots()[i].end()); }
    static void expect_internal(const std::function<void()>& f, const std::string& text)
    {
        try {
            f();
            // Reached only when the call returns normally. An exception of another type is not
            // caught here and fails the test through gtest.
            ADD_FAILURE() << "no internal error, expected " << text;
        } catch (const TEST::INTERNAL_ERROR& e) {
            EXPECT_EQ(e.text, text);
            EXPECT_EQ(e.tag, "TESK");
        }
    }
};

TEST_F(Lale, NumbersMapToTheirSlots)
{
    // The six slots form two groups of three, a LUT followed by two registers. LUT n lands in slot
    // 3n and register n in 3(n / 2) + 1 + n % 2, so register 3 goes to 3 + 1 + 1 = 5.
    struct CASE {
        bool is_ff;
        unsigned number, slot;
    } cases[] = {{false, 0, 0}, {true, 0, 1}, {true, 1, 2}, {false, 1, 3}, {true, 2, 4}, {true, 3, 5}};
    for (const CASE& c : cases) {
        LALE_KD_ARGS args;
        CDB_ATOM_NODE* n = c.is_ff ? ff[c.number] : (c.number ? lut1 : lut0);
        if (c.is_ff)
            args.add_ff_node(c.number, n);
        else
            args.add_lut_node(c.number, n);
        // Every slot is checked, not just the expected one, so a node that also lands elsewhere is
        // noticed.
        for (unsigned s = 0; s < LALE_KD_ARGS::MAX_SLOTS; ++s)
            EXPECT_EQ(slot(args, s), s == c.slot ? NODES{n} : NODES{}) << (c.is_ff ? "ff " : "lut ") << c.number;
    }
}

TEST_F(Lale, SlotQueriesAndListsFollowSlotOrder)
{
    LALE_KD_ARGS args;
    // Register 3 is added before register 2 on purpose: the lists below must follow slot order,
    // not the order of insertion.
    args.add_ff_node(3, ff[3]);
    args.add_ff_node(2, ff[2]);
    args.add_ff_node(3, ff[4]);
    EXPECT_TRUE(args.has_ff_node_at(3));
    EXPECT_TRUE(args.has_ff_node_at(2));
    EXPECT_FALSE(args.has_ff_node_at(0));
    EXPECT_FALSE(args.has_lut_node_at(1));
    LALE_ARGS::NODE_OUT out;
    // Each query appends to out and does not clear it. The result therefore follows the calls:
    // both nodes of register 3, nothing for 0, then register 2.
    args.get_ff_nodes_at(3, out);
    args.get_ff_nodes_at(0, out);
    args.get_ff_nodes_at(2, out);
    EXPECT_EQ(NODES(out.begin(), out.end()), (NODES{ff[3], ff[4], ff[2]}));

    // An empty slot contributes one null and a full one both its nodes, so six slots give seven
    // entries here. Callers must skip nulls and can't treat the position as the slot number.
    LALE_ARGS::NODE_LIST all = args.get_nodes();
    EXPECT_EQ(NODES(all.begin(), all.end()), (NODES{nullptr, nullptr, nullptr, nullptr, ff[2], ff[3], ff[4]}));
    // This list leaves empty slots out and pairs each node with its raw slot, so 4 and 5 appear
    // for registers 2 and 3.
    LALE_ARGS::NODE_SLOT_LIST with_slot = args.get_nodes_with_sublocation();
    EXPECT_EQ(PLACED(with_slot.begin(), with_slot.end()), (PLACED{{ff[2], 4}, {ff[3], 5}, {ff[4], 5}}));

    LALE_KD_ARGS only_lut;
    only_lut.add_lut_node(0, lut0);
    all = only_lut.get_nodes();
    EXPECT_EQ(NODES(all.begin(), all.end()), (NODES{lut0, nullptr, nullptr, nullptr, nullptr, nullptr}));
    with_slot = only_lut.get_nodes_with_sublocation();
    ASSERT_EQ(with_slot.size(), 1u);
    EXPECT_EQ(with_slot[0], std::make_pair(lut0, 0));
    out.clear();
    only_lut.get_lut_nodes_at(0, out);
    EXPECT_EQ(NODES(out.begin(), out.end()), NODES{lut0});
}

TEST_F(Lale, SwapExchangesWholeSlots)
{
    LALE_KD_ARGS args;
    args.add_ff_node(0, ff[0]);
    args.add_ff_node(0, ff[1]);
    // The arguments are register numbers: 0 and 1 mean slots 1 and 2. Swapping with an empty slot
    // moves both nodes and leaves the first slot empty.
    args.swap_ff_nodes(0, 1);
    EXPECT_EQ(slot(args, 1), NODES{});
    EXPECT_EQ(slot(args, 2), (NODES{ff[0], ff[1]}));
    args.add_ff_node(3, ff[3]);
    args.swap_ff_nodes(1, 3);
    EXPECT_EQ(slot(args, 2), NODES{ff[3]});
    EXPECT_EQ(slot(args, 5), (NODES{ff[0], ff[1]}));
    // Swapping a slot with itself is allowed, even when it is empty.
    args.swap_ff_nodes(2, 2);
    EXPECT_EQ(slot(args, 4), NODES{});
}

TEST_F(Lale, BrokenCallsAreInternalErrors)
{
    // Three slots are indices 0 to 2, that is LUT 0 and registers 0 and 1. LUT 1 maps to slot 3
    // and register 2 to slot 4, so both are out of range.
    LALE_KD_ARGS small(3); // one ALE
    expect_internal([&] { small.add_lut_node(1, lut1); }, "node_idx < m_nodes.size()");
    expect_internal([&] { small.add_ff_node(2, ff[2]); }, "node_idx < m_nodes.size()");
    expect_internal([&] { small.has_ff_node_at(3); }, "node_idx < m_nodes.size()");
    expect_internal([&] {
        LALE_ARGS::NODE_OUT out;
        small.get_lut_nodes_at(1, out);
    }, "node_idx < m_nodes.size()");
    // Each argument has its own check and message, so the bad number is tried in both positions.
    expect_internal([&] { small.swap_ff_nodes(2, 0); }, "node_a_idx < m_nodes.size()");
    expect_internal([&] { small.swap_ff_nodes(0, 2); }, "node_b_idx < m_nodes.size()");
    expect_internal([&] { small.add_ff_node(0, lut0); }, "ff->is_ff()");
    expect_internal([&] { small.add_lut_node(0, ff[0]); }, "lut->is_lcell_comb() || lut->is_logic_module()");
    expect_internal([] { LALE_KD_ARGS too_many(7); }, "num_slots <= MAX_SLOTS");
    // A slot holds two nodes; a third would write past it.
    small.add_ff_node(1, ff[0]);
    small.add_ff_node(1, ff[1]);
    // The check comes before the write: the slot still holds its first two nodes, in order,
    // afterwards.
    expect_internal([&] { small.add_ff_node(1, ff[2]); }, "m_nodes[node_idx].size() < NODES_PER_SLOT");
    EXPECT_EQ(slot(small, 2), (NODES{ff[0], ff[1]}));
}

TEST_F(Lale, HostFillsTheAnnotationsFromClusterMappings)
{
    A2C_INTERFACE* a2c = A2C_INTERFACE::get_or_create_instance();
    YSYM sd = YSYM::use(CDB_WYSIWYG_PORT_NAMESPACE, "lab_d0");
    YSYM sq = YSYM::use(CDB_WYSIWYG_PORT_NAMESPACE, "lab_q0");
    CDB_ATOM_ITERM* d = B::in(ff[0], DB_IPORT_D);
    a2c->set_atom_mapping(d, sd);
    a2c->set_atom_mapping(B::out(ff[0]), sq);
    a2c->set_atom_mapping(B::out(ff[1]), sq); // ff1 is not part of the query

    LALE_KD_ARGS args;
    args.add_ff_node(0, ff[0]);
    args.add_lut_node(0, lut0);
    // Cleared after the mappings are set, so that only the fill itself is in the journal.
    HOST::journal_clear();
    args.populate_from_a2c(a2c);
    EXPECT_EQ(HOST::journal_lines(), (std::vector<std::string>{"LALE_ARGS::populate_from_a2c(a2c)"}));
    // Just one term is listed although lut0 is in the query too: a node without mappings adds no
    // entry.
    ASSERT_EQ(args.get_iterm_symbols().size(), 1u);
    ASSERT_TRUE(args.get_iterm_symbols().exists(d));
    EXPECT_EQ(args.get_iterm_symbols().at(d).size(), 1u);
    EXPECT_EQ(args.get_iterm_symbols().at(d)[0], sd);
    ASSERT_EQ(args.get_oterm_symbols().size(), 1u);
    EXPECT_EQ(args.get_oterm_symbols().at(B::out(ff[0]))[0], sq);
    // Filling again replaces, never duplicates; no data empties the maps.
    args.populate_from_a2c(a2c);
    EXPECT_EQ(args.get_iterm_symbols().at(d).size(), 1u);
    args.populate_from_a2c(nullptr);
    EXPECT_TRUE(args.get_iterm_symbols().empty());
    EXPECT_TRUE(args.get_oterm_symbols().empty());

    // Copies own their maps; deleting through the base releases them.
    args.populate_from_a2c(a2c);
    // Held by a base pointer, so the delete below relies on a virtual destructor to release the
    // derived part. The original's maps are read again afterwards to show they were not shared.
    LALE_ARGS* copy = new LALE_KD_ARGS(args);
    EXPECT_EQ(copy->get_iterm_symbols().at(d)[0], sd);
    delete copy;
    EXPECT_EQ(args.get_iterm_symbols().at(d)[0], sd);
    // The instance is global and keyed on terms of this test's netlist, so it is destroyed before
    // the fixture frees them.
    A2C_INTERFACE::destroy_instance();
}

} // namespace

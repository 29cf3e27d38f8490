// Carry-chain location propagation on real chains of combinational cells
// (carry-out into carry-in): the two hooks on a small netlist, then the
// host walk on a small part: a constraint on one cell reaches the whole
// chain, a chain longer than a logic block continues in the block above,
// the host placer then keeps each chain where its constraints say, and a
// chain that loops is a clear error.
#include <gtest/gtest.h>
#include "support/msg_test_support.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cfg.h"
#include "cfg/cfg_host.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_design.h"
#include "gen/gen_host.h"
#include "gen/host_journal.h"
#include "h/korva_chain_loc_propagate_op.h"
#include "hdb_option.h"
#include "lblk/lblk_host.h"
#include "support/test_support.h"
#include "trz_facade.h"

namespace {

using B = HOST::NETLIST_BUILDER;
using T_ENV = HOST::FITCC_TEST_ENV;

// A chain "<prefix>0" .. "<prefix>n-1": cell i's carry-out drives cell
// i+1's carry-in; the first cell reads pin `a`, the last drives pin "<prefix>q".
std::vector<CDB_ATOM_LCELL_COMB*> chain(B& b, const std::string& prefix, int n, CDB_ATOM_OTERM* a)
{
    std::vector<CDB_ATOM_LCELL_COMB*> cells;
    for (int i = 0; i < n; ++i) {
        CDB_ATOM_LCELL_COMB* c = b.lut(prefix + std::to_string(i), CDB_LUTMASK::buffer(), {i == 0 ? a : nullptr});
        if (i > 0) B::connect(cells.back()->get_output_term_by_type(DB_OPORT_COUT), B::in(c, DB_IPORT_CIN));
        cells.push_back(c);
    }
    b.output(prefix + "q", cells.back()->get_output_term_by_type(DB_OPORT_COMBOUT));
    return cells;
}

CDB_ATOM_OTERM* cout_of(CDB_ATOM_NODE* a) { return a->get_output_term_by_type(DB_OPORT_COUT); }

class KorvaChainLoc : public TEST::MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::MESSAGE_TEST::SetUp();
        HOST::fault_clear();
    }
    void TearDown() override
    {
        m_env.reset();
        HOST::fault_clear();
        TEST::MESSAGE_TEST::TearDown();
    }

    void make(const T_ENV::BUILD& build)
    {
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_SELVANECREST), build);
        m_die = DMGR_UTILITY::get_current_device()->get_die_info();
    }

    const DYGR_PLACE_INFO& place() const { return *m_die->get_place_info(); }

    // The LUT sites of a logic block.
    std::vector<uint32_t> lut_sites(uint32_t lab) const
    {
        std::vector<uint32_t> out;
        for (uint32_t s : place().get_children(lab))
            if (place().get_element_type(s) == DEV_ELEMENT_LCELL_COMB) out.push_back(s);
        return out;
    }
    bool is_lab(int x, int y) const
    {
        if (y < 0 || y >= place().get_ny()) return false;
        const uint32_t g = place().get_covering_block_gid(x, y);
        return g != DEV_ILLEGAL_GLOBAL_ID && place().get_element_type(g) == DEV_ELEMENT_LAB;
    }
    // A logic block with (want_above) or without a logic block above it.
    uint32_t find_lab(bool want_above) const
    {
        for (uint32_t g : place().get_gids_of_type(DEV_ELEMENT_LAB)) {
            const DYGR_PLACE_BLOCK* b = place().get_place_block(g);
            if (is_lab(b->get_x(), b->get_y() + 1) == want_above && !lut_sites(g).empty()) return g;
        }
        return DEV_ILLEGAL_GLOBAL_ID;
    }
    uint32_t lab_above(uint32_t lab) const
    {
        const DYGR_PLACE_BLOCK* b = place().get_place_block(lab);
        return place().get_covering_block_gid(b->get_x(), b->get_y() + 1);
    }
    std::string name(uint32_t gid) const { return m_die->get_gid_name(gid); }

    static void constrain(const std::string& atom, const std::string& location)
    {
        std::string error;
        ASSERT_TRUE(HOST::assignment_set_instance(atom, "NODE_LOCATION", location, &error)) << error;
    }
    static std::string location_of(const std::string& atom)
    {
        const HDB_OPTION* o = HDB_LOCATION_OPTION::get_option(atom, false);
        return o ? o->get_value_str() : std::string();
    }
    // The logic block the placer put an atom in.
    uint32_t placed_lab(const std::string& atom) const
    {
        const CDB_ATOM_NODE* a = T_ENV::atom(atom);
        return a && a->is_placed() ? place().get_place_block(a->get_location_index())->get_parent_gid()
                                   : DEV_ILLEGAL_GLOBAL_ID;
    }
    void place_and_check()
    {
        TRZ_FACADE trz;
        ASSERT_TRUE(trz.place());
        EXPECT_EQ(HOST::check_placement(*m_env->env()->get_atom_netlist(), *m_die), std::vector<std::string>());
    }

    std::unique_ptr<T_ENV> m_env;
    const DYGR_DIE_INFO* m_die = nullptr;
};

TEST_F(KorvaChainLoc, HooksFindHeadsAndFollowCarryOut)
{
    B b;
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    std::vector<CDB_ATOM_LCELL_COMB*> c = chain(b, "c", 3, a);
    // A second fanout of the head's carry-out: the chain follows the first.
    CDB_ATOM_LCELL_COMB* side = b.lut("side");
    B::connect(cout_of(c[0]), B::in(side, DB_IPORT_CIN));
    CDB_ATOM_LCELL_COMB* lone = b.lut("lone", CDB_LUTMASK::buffer(), {a});
    b.output("lq", lone->get_output_term_by_type(DB_OPORT_COMBOUT));
    // A carry-in tied to a constant still starts a chain.
    std::vector<CDB_ATOM_LCELL_COMB*> t = chain(b, "t", 2, a);
    CDB_ATOM_MUTATOR::set_tie(B::in(t[0], DB_IPORT_CIN), CDB_ATOM_ITERM::TIE_GND);
    // Not a combinational cell, though it drives something.
    CDB_ATOM_FF* r = b.reg("r", a, a);
    b.output("rq", b.out(r));

    KORVA_CHAIN_LOC_PROPAGATE_OP op(nullptr);
    struct CASE {
        CDB_ATOM_NODE* atom;
        bool head;
        CDB_ATOM_NODE* next;
    };
    const CASE cases[] = {
        {c[0], true, c[1]},      // carry-in unconnected, carry-out used
        {c[1], false, c[2]},     // carry-in driven by a cell
        {c[2], false, nullptr},  // end of the chain: carry-out unused
        {side, false, nullptr},  // driven carry-in, drives nothing
        {lone, false, nullptr},  // drives only through its LUT output
        {t[0], true, t[1]},      // carry-in tied low
        {r, false, nullptr},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.atom->get_string_hpath());
        EXPECT_EQ(op.carry_chain_is_head(k.atom), k.head);
        EXPECT_EQ(op.carry_chain_get_next_atom(k.atom), k.next);
    }
    EXPECT_THROW(op.carry_chain_get_next_atom(nullptr), TEST::INTERNAL_ERROR);
}

TEST_F(KorvaChainLoc, AConstraintOnOneCellReachesItsWholeChain)
{
    make([](B& b) {
        CDB_ATOM_OTERM* a = b.out(b.input("a"));
        chain(b, "c", 4, a);
        chain(b, "d", 3, a); // no constraint anywhere: left alone
    });
    const uint32_t lab = find_lab(true);
    ASSERT_NE(lab, DEV_ILLEGAL_GLOBAL_ID);
    // The constraint sits on a middle cell: cells before it follow too.
    constrain("c2", name(lut_sites(lab).at(1)));
    HOST::journal_clear();

    EXPECT_TRUE(KORVA_CHAIN_LOC_PROPAGATE_OP::propagate_constraints(m_env->env()));
    EXPECT_EQ(HOST::journal_filtered({"FSAC_CHAIN_LOC_PROPAGATE_OP::work"}),
              std::vector<std::string>{"FSAC_CHAIN_LOC_PROPAGATE_OP::work(2, 3, true)"});
    for (const char* cell : {"c0", "c1", "c3"}) EXPECT_EQ(location_of(cell), name(lab)) << cell;
    EXPECT_EQ(location_of("c2"), name(lut_sites(lab).at(1)));
    for (const char* cell : {"d0", "d1", "d2"}) EXPECT_EQ(location_of(cell), "") << cell;
    // The design reads the new constraints.
    FMAIN_LOCATION_CONSTRAINT lc;
    ASSERT_TRUE(m_env->env()->get_design()->get_atom_location_constraint(T_ENV::atom("c0")->get_id(), lc));
    EXPECT_EQ(lc.get_locked_constraint()->get_gid(), lab);

    place_and_check();
    for (const char* cell : {"c0", "c1", "c2", "c3"}) EXPECT_EQ(placed_lab(cell), lab) << cell;
    EXPECT_EQ(T_ENV::atom("c2")->get_location_index(), lut_sites(lab).at(1));
    EXPECT_TRUE(HOST::profile_bins_balanced());
}

TEST_F(KorvaChainLoc, AChainLongerThanALogicBlockContinuesInTheBlockAbove)
{
    uint32_t lab = DEV_ILLEGAL_GLOBAL_ID;
    int capacity = 0;
    {
        // The part's logic-block size, before the design is made.
        T_ENV probe(T_ENV::small_part(DEV_FAMILY_SELVANECREST));
        m_die = DMGR_UTILITY::get_current_device()->get_die_info();
        lab = find_lab(true);
        capacity = static_cast<int>(lut_sites(lab).size());
    }
    ASSERT_GT(capacity, 0);
    const int n = capacity + 3;
    make([n](B& b) { chain(b, "c", n, b.out(b.input("a"))); });
    ASSERT_EQ(find_lab(true), lab);
    constrain("c0", name(lut_sites(lab).at(0)));

    KORVA_CHAIN_LOC_PROPAGATE_OP op(m_env->env());
    EXPECT_TRUE(op.work());
    ASSERT_EQ(op.get_chains().size(), 1u);
    ASSERT_EQ(op.get_chains()[0].size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(op.get_chains()[0][i], T_ENV::atom("c" + std::to_string(i))) << i;
    EXPECT_EQ(op.get_propagated().size(), static_cast<size_t>(n - 1));
    const uint32_t above = lab_above(lab);
    for (int i = 1; i < n; ++i) {
        const std::string cell = "c" + std::to_string(i);
        EXPECT_EQ(location_of(cell), name(i < capacity ? lab : above)) << cell;
    }
    place_and_check();
    for (int i = 0; i < n; ++i) {
        const std::string cell = "c" + std::to_string(i);
        EXPECT_EQ(placed_lab(cell), i < capacity ? lab : above) << cell;
    }
}

TEST_F(KorvaChainLoc, ChainsThatDoNotFitOrLoopAreClearErrors)
{
    int capacity = 0;
    uint32_t top = DEV_ILLEGAL_GLOBAL_ID;
    {
        T_ENV probe(T_ENV::small_part(DEV_FAMILY_SELVANECREST));
        m_die = DMGR_UTILITY::get_current_device()->get_die_info();
        top = find_lab(false);
        capacity = static_cast<int>(lut_sites(top).size());
    }
    ASSERT_NE(top, DEV_ILLEGAL_GLOBAL_ID);
    const int n = capacity + 1;
    make([n](B& b) {
        CDB_ATOM_OTERM* a = b.out(b.input("a"));
        chain(b, "long", n, a);
        // loop1's carry-out feeds back into loop0's LUT input first, so
        // the walk meets loop0 again.
        std::vector<CDB_ATOM_LCELL_COMB*> l = chain(b, "loop", 3, a);
        CDB_ATOM_OTERM* last = cout_of(l[2]);
        B::connect(last, B::in(l[1], DB_IPORT_DATAB));
    });
    constrain("long0", name(lut_sites(top).at(0)));

    KORVA_CHAIN_LOC_PROPAGATE_OP op(m_env->env());
    EXPECT_FALSE(op.work());
    // The walk finds the loop; the propagation then finds the long chain.
    ASSERT_EQ(op.get_errors().size(), 2u);
    EXPECT_EQ(op.get_errors()[0], "carry chain starting at loop0 loops back to loop1 after 3 cells");
    const DYGR_PLACE_BLOCK* b = place().get_place_block(top);
    EXPECT_EQ(op.get_errors()[1], "carry chain starting at long0 does not fit: no logic block at X" +
                                      std::to_string(b->get_x()) + "_Y" + std::to_string(b->get_y() + 1) + " for long" +
                                      std::to_string(capacity));
    // Only the chain that fits counts as a chain; nothing was constrained
    // past the block that has room.
    EXPECT_EQ(location_of("long" + std::to_string(capacity)), "");
    EXPECT_FALSE(KORVA_CHAIN_LOC_PROPAGATE_OP::propagate_constraints(m_env->env()));
}

} // namespace

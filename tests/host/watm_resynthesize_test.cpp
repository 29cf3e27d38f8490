// The resynthesis engine on small netlists: wire cells removed, cell pairs
// merged within six inputs, don't-touch atoms left alone, a failed mapping
// planning nothing; every change checked by simulation against the netlist
// before it. Also the table timing model and the fanout penalty.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "amm_atom_mod_utility.h"
#include "cdb/cdb_test_builder.h"
#include "cdb_atom_netlist_sys.h"
#include "cfg/cfg_host.h"
#include "csu_table_timing_model.h"
#include "gen/host_journal.h"
#include "sim/sim.h"
#include "support/test_support.h"
#include "watm_env.h"

namespace {

using ATOMS = std::vector<CDB_ATOM_NODE*>;

CDB_ATOM_NODE* find(CDB_ATOM_NETLIST& n, const std::string& name)
{
    for (CDB_ATOM_NODE* a : n.nodes(CDB_TRAVERSE::FLATTEN))
        if (a->get_string_hpath() == name) return a;
    return nullptr;
}

std::vector<std::string> names(const ATOMS& atoms)
{
    std::vector<std::string> out;
    for (const CDB_ATOM_NODE* a : atoms) out.push_back(a->get_string_hpath());
    return out;
}

// One engine run on a netlist: the lists it reports, and the netlist
// before it for the simulation check.
struct RUN {
    ATOMS inserted, deleted, changed;
    bool ok = false;
};

class WatmResynthesize : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::cfg_reset();
        HOST::journal_clear();
        HOST::fault_clear();
    }
    void TearDown() override { HOST::fault_clear(); }

    // Runs one mapping; the atoms left to delete are deleted as the caller
    // of the engine does.
    RUN run(WATM_RESYN_TYPE type, const std::vector<std::string>& dont_touch = {})
    {
        m_before = b.netlist().clone();
        AMM_ATOM_MOD_UTILITY amu(&b.netlist(), 0);
        WATM_ENV engine(nullptr, &b.netlist(), &amu, nullptr);
        WATM_FIT_INFO_TABLE fit;
        for (const std::string& n : dont_touch) fit[find(b.netlist(), n)].dont_touch = true;
        engine.export_netlist(nullptr, fit);
        RUN r;
        r.ok = engine.resynthesize(type);
        engine.import_netlist(&r.inserted, &r.deleted, &r.changed);
        m_deleted = names(r.deleted);
        for (CDB_ATOM_NODE* a : r.deleted) EXPECT_TRUE(amu.delete_atom(a, true));
        return r;
    }

    ::testing::AssertionResult keeps_function()
    {
        HOST::SIM_EQUIV_OPTIONS options;
        options.sequences = 8;
        options.cycles = 64;
        const HOST::SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*m_before, b.netlist(), options);
        if (r.equivalent) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << r.describe();
    }

    HOST::NETLIST_BUILDER b;
    std::unique_ptr<CDB_ATOM_NETLIST> m_before;
    std::vector<std::string> m_deleted;
};

TEST_F(WatmResynthesize, WireCellsHandTheirFanoutsToTheirSource)
{
    // w1 passes a through on datac; w2 is inverted on its input and w3 has
    // a second connected input: both compute something and stay.
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* c = b.input("c");
    CDB_ATOM_LCELL_COMB* w1 = b.lut("w1", CDB_LUTMASK::imask(2, 3), {nullptr, nullptr, b.out(a)});
    CDB_ATOM_LCELL_COMB* w2 = b.lut("w2", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_MUTATOR::set_inverted(w2->get_input_term_by_type(DB_IPORT_DATAA), true);
    CDB_ATOM_LCELL_COMB* w3 = b.lut("w3", CDB_LUTMASK::buffer(), {b.out(a), b.out(c)});
    CDB_ATOM_LCELL_COMB* g = b.lut("g", CDB_LUTMASK::from_table(0x6, 2), {b.out(w1), b.out(c)});
    b.output("o1", b.out(g));
    b.output("o2", b.out(w2));
    b.output("o3", b.out(w3));
    b.output("o4", b.out(w1));

    const RUN r = run(WATM_MAP_FOR_TIMING);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(m_deleted, std::vector<std::string>{"w1"});
    EXPECT_TRUE(r.inserted.empty());
    EXPECT_EQ(names(r.changed), (std::vector<std::string>{"g", "o4~obuf"}));
    EXPECT_EQ(find(b.netlist(), "g")->get_input_term_by_type(DB_IPORT_DATAA)->get_source()->get_my_node(), a);
    EXPECT_NE(find(b.netlist(), "w2"), nullptr);
    EXPECT_NE(find(b.netlist(), "w3"), nullptr);
    EXPECT_TRUE(keeps_function());
    EXPECT_EQ(HOST::journal_filtered({"WATM_ENV::import_netlist"}),
              std::vector<std::string>{"WATM_ENV::import_netlist(0, 1, 2)"});
}

TEST_F(WatmResynthesize, AreaRecoveryMergesACellIntoItsOnlyReader)
{
    // x = a xor b (inverted into y), y = !x & c & d: one cell of four
    // inputs after the merge. z reads e, f, p and a, its reader u reads q,
    // r, s besides: merged they would need seven inputs. u has two readers.
    std::vector<CDB_ATOM_OTERM*> in;
    for (const char* n : {"a", "b", "c", "d", "e", "f", "p", "q", "r", "s"}) in.push_back(b.out(b.input(n)));
    CDB_ATOM_LCELL_COMB* x = b.lut("x", CDB_LUTMASK::from_table(0x6, 2), {in[0], in[1]});
    CDB_ATOM_LCELL_COMB* y = b.lut("y", CDB_LUTMASK::from_table(0x80, 3), {b.out(x), in[2], in[3]});
    CDB_ATOM_MUTATOR::set_inverted(y->get_input_term_by_type(DB_IPORT_DATAA), true);
    b.output("o", b.out(y));
    CDB_ATOM_LCELL_COMB* z = b.lut("z", CDB_LUTMASK::from_table(0x6996, 4), {in[4], in[5], in[6], in[0]});
    CDB_ATOM_LCELL_COMB* u = b.lut("u", CDB_LUTMASK::from_table(0x8000, 4), {b.out(z), in[7], in[8], in[9]});
    CDB_ATOM_LCELL_COMB* v = b.lut("v", CDB_LUTMASK::from_table(0x6, 2), {b.out(u), in[0]});
    b.output("w", b.out(v));
    CDB_ATOM_FF* reg = b.reg("reg", b.out(u), b.out(b.input("clk")));
    b.output("rq", b.out(reg));

    // Mapping for timing merges nothing.
    EXPECT_TRUE(run(WATM_MAP_FOR_TIMING).ok);
    EXPECT_TRUE(m_deleted.empty());

    const RUN r = run(WATM_MAP_WITH_AREA_RECOVERY);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(m_deleted, (std::vector<std::string>{"x", "y"}));
    ASSERT_EQ(r.inserted.size(), 1u);
    const CDB_ATOM_NODE* merged = r.inserted[0];
    int inputs = 0;
    for (const CDB_ATOM_ITERM* t : merged->citerms()) inputs += t->get_source() != nullptr;
    EXPECT_EQ(inputs, 4);
    EXPECT_NE(find(b.netlist(), "z"), nullptr);
    EXPECT_TRUE(keeps_function());
}

TEST_F(WatmResynthesize, MergesFollowConstantsAndSharedInputs)
{
    // y reads x twice and a directly, with a tied input; the merged cell
    // has two inputs.
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    CDB_ATOM_OTERM* c = b.out(b.input("c"));
    CDB_ATOM_LCELL_COMB* x = b.lut("x", CDB_LUTMASK::from_table(0x8, 2), {a, c});
    CDB_ATOM_LCELL_COMB* y = b.lut("y", CDB_LUTMASK(0x3C5A96E1F00F1234ull), {b.out(x), a, b.out(x), nullptr});
    CDB_ATOM_MUTATOR::set_tie(y->get_input_term_by_type(DB_IPORT_DATAD), CDB_ATOM_ITERM::TIE_VCC);
    CDB_ATOM_MUTATOR::set_inverted(y->get_input_term_by_type(DB_IPORT_DATAC), true);
    b.output("o", b.out(y));
    const RUN r = run(WATM_FSYN_RESYN);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(m_deleted, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(keeps_function());
}

TEST_F(WatmResynthesize, DontTouchAtomsAreNeverChanged)
{
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    CDB_ATOM_OTERM* c = b.out(b.input("c"));
    CDB_ATOM_LCELL_COMB* w = b.lut("w", CDB_LUTMASK::buffer(), {a});       // a wire, kept by the list
    CDB_ATOM_LCELL_COMB* k = b.lut("k", CDB_LUTMASK::from_table(0x6, 2), {b.out(w), c}); // kept: reads w
    CDB_ATOM_LCELL_COMB* w2 = b.lut("w2", CDB_LUTMASK::buffer(), {c});     // a wire into the kept cell
    CDB_ATOM_LCELL_COMB* m = b.lut("m", CDB_LUTMASK::from_table(0x8, 2), {b.out(k), b.out(w2)});
    b.output("o", b.out(m));
    const RUN r = run(WATM_MAP_WITH_AREA_RECOVERY, {"w", "k"});
    ASSERT_TRUE(r.ok);
    // w2 may go (its reader m is free), nothing that rewires k or w.
    for (const std::string& n : m_deleted) {
        EXPECT_NE(n, "w");
        EXPECT_NE(n, "k");
    }
    EXPECT_EQ(find(b.netlist(), "k")->get_input_term_by_type(DB_IPORT_DATAA)->get_source()->get_my_node(),
              find(b.netlist(), "w"));
    EXPECT_EQ(m_deleted, std::vector<std::string>{"w2"});
    EXPECT_TRUE(keeps_function());
}

TEST_F(WatmResynthesize, AFailedMappingPlansNothing)
{
    CDB_ATOM_LCELL_COMB* w = b.lut("w", CDB_LUTMASK::buffer(), {b.out(b.input("a"))});
    b.output("o", b.out(w));
    HOST::fault_inject("WATM_ENV::resynthesize");
    const RUN r = run(WATM_MAP_WITH_AREA_RECOVERY);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.deleted.empty() && r.inserted.empty() && r.changed.empty());
    EXPECT_NE(find(b.netlist(), "w"), nullptr);
    // Without a modification utility the engine changes nothing either.
    HOST::fault_clear();
    WATM_ENV engine(nullptr, &b.netlist(), nullptr, nullptr);
    EXPECT_FALSE(engine.resynthesize(WATM_MAP_FOR_TIMING));
}

TEST(WatmTimingPieces, TableModelAndFanoutPenalty)
{
    CSU_TABLE_TIMING_MODEL model;
    CSU_IC_TIMING_ELEMENT e;
    e.src_type = CDB_ATOM_TYPE_LCELL_COMB;
    e.dst_type = CDB_ATOM_TYPE_FF;
    e.dst_port_type = DB_IPORT_D;
    EXPECT_EQ(model.get_ic_delay(e), nullptr); // not initialised
    EXPECT_FALSE(model.init(DEV_FAMILY_INVALID, DEV_DEVICE_INVALID, false, false, false));
    ASSERT_TRUE(model.init(DEV_FAMILY_GORSEL, DEV_DEVICE_INVALID, false, false, false));
    // The distance model: 80 ps plus 50 per grid step.
    struct CASE {
        CDB_ATOM_TYPE src, dst;
        DB_INPUT_PORT_TYPE port;
        int delay;
    };
    for (const CASE& c : {CASE{CDB_ATOM_TYPE_LCELL_COMB, CDB_ATOM_TYPE_FF, DB_IPORT_D, 130},
                          CASE{CDB_ATOM_TYPE_FF, CDB_ATOM_TYPE_LCELL_COMB, DB_IPORT_DATAC, 130},
                          CASE{CDB_ATOM_TYPE_IO_IBUF, CDB_ATOM_TYPE_LCELL_COMB, DB_IPORT_DATAA, 280},
                          CASE{CDB_ATOM_TYPE_CLKBUF, CDB_ATOM_TYPE_FF, DB_IPORT_CLK, 80}}) {
        e.src_type = c.src;
        e.dst_type = c.dst;
        e.dst_port_type = c.port;
        const CSU_IC_TIMING_RECORD* r = model.get_ic_delay(e);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->delay, c.delay);
    }

    HOST::NETLIST_BUILDER b;
    CDB_ATOM_OTERM* a = b.out(b.input("a"));
    for (int k = 0; k < 4; ++k) b.lut("l" + std::to_string(k), CDB_LUTMASK::buffer(), {a});
    EXPECT_EQ(watm_get_fanout_delay_penalty(a), 30);
    EXPECT_EQ(watm_get_fanout_delay_penalty(nullptr), 0);
}

} // namespace

// Spine taps handed to the sector-level gate of their sector, and stale
// sinks dropped from a gate's routing: on a hand-made clock tree of the
// family-48 medium part, whose sector 1 starts at column 17.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdb/cdb_test_builder.h"
#include "cdb_atom_mutator.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/host_journal.h"
#include "lchip_sector_clk_gate.h"
#include "support/msg_test_support.h"

namespace {

using T_ENV = HOST::FITCC_TEST_ENV;
constexpr DEV_PART_ENUM k_part = static_cast<DEV_PART_ENUM>(482);
constexpr int k_clock = 2;   // the global and sector clock the tree uses

void design(HOST::NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_NODE* g = b.atom("sector_clk_gate", "g");
    b.connect(b.out(clk), b.in(g, DB_IPORT_CLK));
    CDB_ATOM_LCELL_COMB* l = b.lut("l", CDB_LUTMASK::buffer(), {b.out(a)});
    for (const char* r : {"r0", "r1", "r2", "r3"}) b.output(std::string("q") + r, b.out(b.reg(r, b.out(l), b.out(clk))));
}

class LchipSectorClkGate : public TEST::MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::MESSAGE_TEST::SetUp();
        m_t = std::make_unique<T_ENV>(k_part, design);
        m_ri = m_t->env()->get_device()->get_die_info()->get_route_info();
        m_routing = m_t->env()->get_chip_db_entry()->get_routing();
        m_sclk = m_ri->get_gid(DEV_ELEMENT_SECTOR_CLK, 17, 0, 0, k_clock);
        ASSERT_NE(m_sclk, DEV_ILLEGAL_GLOBAL_ID);
        // The gate on the site whose output drives that sector clock.
        for (uint32_t up : m_ri->get_fanin_gids(m_sclk))
            if (m_ri->get_dev_element_from_gid(up) == DEV_ELEMENT_CLKCTRL_OUT) m_pin = up;
        ASSERT_NE(m_pin, DEV_ILLEGAL_GLOBAL_ID);
        CDB_ATOM_MUTATOR::set_location(T_ENV::atom("g"), DEV_ELEMENT_SECTOR_CLKCTRL, m_ri->get_blc_place_block_gid(m_pin));
    }
    void TearDown() override
    {
        m_t.reset();
        TEST::MESSAGE_TEST::TearDown();
    }

    static CDB_ATOM_ITERM* clock_of(const char* reg) { return T_ENV::atom(reg)->get_input_term_by_type(DB_IPORT_CLK); }
    static CDB_ATOM_OTERM* out_of(const char* atom) { return HOST::NETLIST_BUILDER::out(T_ENV::atom(atom)); }
    uint32_t gid_of(int id) const { return cdb_re_routing_gid(m_routing->get_payload(id)); }
    // The clock pin's tree: the global clock's source, global clock, the
    // sector clock and two of its spine taps; r0 and r1 below the first
    // tap, r2 below the second.
    void route_global_clock()
    {
        const uint32_t gclk = m_ri->get_gid(DEV_ELEMENT_GCLK, 17, 13, 0, k_clock);
        m_tap = m_ri->get_gid(DEV_ELEMENT_SPINE_TAP, 19, 0, 0, k_clock);
        m_other_tap = m_ri->get_gid(DEV_ELEMENT_SPINE_TAP, 20, 0, 0, k_clock);
        ASSERT_TRUE(m_ri->is_fanout(gclk, m_sclk) && m_ri->is_fanout(m_sclk, m_tap) && m_ri->is_fanout(m_sclk, m_other_tap));
        CDB_RE_ROUTING_MODIFIER m(m_routing, "test");
        const int root = m.insert_source(out_of("clk~ibuf")).first;
        const int s = m.append_child(m.append_child(root, dev_routing_index(gclk)), dev_routing_index(m_sclk));
        const int t0 = m.append_child(s, dev_routing_index(m_tap));
        const int t1 = m.append_child(s, dev_routing_index(m_other_tap));
        m.insert_sink(t0, clock_of("r0"));
        m.insert_sink(t0, clock_of("r1"));
        m.insert_sink(t1, clock_of("r2"));
    }
    static void move_clock(const char* reg, const char* to)
    {
        CDB_ATOM_MUTATOR::disconnect(clock_of(reg));
        HOST::NETLIST_BUILDER::connect(out_of(to), clock_of(reg));
    }
    // The routing GIDs from a sink's parent up to its root's first wire.
    std::vector<uint32_t> path_above(const char* reg) const
    {
        std::vector<uint32_t> out;
        const auto& m = m_routing->get_iterm_mappings(clock_of(reg));
        if (m.empty()) return out;
        for (int id = m_routing->get_parent(m.front()); id != -1 && m_routing->get_parent(id) != -1; id = m_routing->get_parent(id))
            out.push_back(gid_of(id));
        return out;
    }
    int root_of(const char* reg) const
    {
        const auto& m = m_routing->get_iterm_mappings(clock_of(reg));
        int id = m.empty() ? -1 : m.front();
        while (id != -1 && m_routing->get_parent(id) != -1) id = m_routing->get_parent(id);
        return id;
    }

    std::unique_ptr<T_ENV> m_t;
    const DYGR_ROUTE_INFO* m_ri = nullptr;
    CDB_RE_ROUTING* m_routing = nullptr;
    uint32_t m_sclk = DEV_ILLEGAL_GLOBAL_ID, m_pin = DEV_ILLEGAL_GLOBAL_ID, m_tap = DEV_ILLEGAL_GLOBAL_ID,
             m_other_tap = DEV_ILLEGAL_GLOBAL_ID;
};

TEST_F(LchipSectorClkGate, ASpineTapWhoseSinksTheSectorGateNowDrivesMovesUnderThatGate)
{
    route_global_clock();
    move_clock("r0", "g");
    move_clock("r1", "g");
    HOST::journal_clear();
    lchip_rewire_spine_tap_to_sector_level_clk_gate(m_t->env()->get_chip_db_entry());
    EXPECT_EQ(HOST::journal_filtered({"lchip_rewire_spine_tap_to_sector_level_clk_gate"}),
              std::vector<std::string>{"lchip_rewire_spine_tap_to_sector_level_clk_gate(1, 0)"});
    // The tap hangs below the gate's own clock output now.
    const std::vector<uint32_t> via_gate = {m_tap, m_sclk, m_pin};
    EXPECT_EQ(path_above("r0"), via_gate);
    EXPECT_EQ(path_above("r1"), via_gate);
    EXPECT_EQ(m_routing->get_oterm(root_of("r0")), out_of("g"));
    // The other tap stays on the global clock, with its sector clock.
    EXPECT_EQ(path_above("r2"), (std::vector<uint32_t>{m_other_tap, m_sclk, m_ri->get_gid(DEV_ELEMENT_GCLK, 17, 13, 0, k_clock)}));
    EXPECT_EQ(m_routing->get_oterm(root_of("r2")), out_of("clk~ibuf"));
}

TEST_F(LchipSectorClkGate, ATapWithSinksOfTwoDriversStaysAndSinksTheGateNoLongerDrivesGo)
{
    route_global_clock();
    move_clock("r0", "g");   // r1 stays on the pin: the tap serves both
    HOST::journal_clear();
    lchip_rewire_spine_tap_to_sector_level_clk_gate(m_t->env()->get_chip_db_entry());
    EXPECT_EQ(HOST::journal_filtered({"lchip_rewire_spine_tap_to_sector_level_clk_gate"}),
              std::vector<std::string>{"lchip_rewire_spine_tap_to_sector_level_clk_gate(0, 0)"});
    EXPECT_EQ(m_routing->get_oterm(root_of("r0")), out_of("clk~ibuf"));

    // Now the gate's own tree holds r3, which the pin drives: it goes, with
    // the wires left without a sink.
    move_clock("r1", "g");
    lchip_rewire_spine_tap_to_sector_level_clk_gate(m_t->env()->get_chip_db_entry());
    ASSERT_EQ(m_routing->get_oterm(root_of("r1")), out_of("g"));
    {
        CDB_RE_ROUTING_MODIFIER m(m_routing, "test");
        const auto& at = m_routing->get_iterm_mappings(clock_of("r1"));
        m.insert_sink(m_routing->get_parent(at.front()), clock_of("r3"));
    }
    HOST::journal_clear();
    lchip_rewire_spine_tap_to_sector_level_clk_gate(m_t->env()->get_chip_db_entry());
    EXPECT_EQ(HOST::journal_filtered({"lchip_rewire_spine_tap_to_sector_level_clk_gate"}),
              std::vector<std::string>{"lchip_rewire_spine_tap_to_sector_level_clk_gate(0, 1)"});
    EXPECT_TRUE(m_routing->get_iterm_mappings(clock_of("r3")).empty());
    EXPECT_EQ(path_above("r1"), (std::vector<uint32_t>{m_tap, m_sclk, m_pin}));
}

TEST_F(LchipSectorClkGate, NoRoutingOrNoEntryChangesNothing)
{
    HOST::journal_clear();
    lchip_rewire_spine_tap_to_sector_level_clk_gate(nullptr);
    lchip_rewire_spine_tap_to_sector_level_clk_gate(m_t->env()->get_chip_db_entry());
    EXPECT_EQ(HOST::journal_filtered({"lchip_rewire_spine_tap_to_sector_level_clk_gate"}),
              (std::vector<std::string>{"lchip_rewire_spine_tap_to_sector_level_clk_gate(0, 0)",
                                        "lchip_rewire_spine_tap_to_sector_level_clk_gate(0, 0)"}));
    EXPECT_TRUE(m_routing->empty());
}

} // namespace

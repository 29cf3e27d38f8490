// The clock rules of base family code 28: both MACs run on the same first
// clock, their register stages are named by enable, and every enable of the
// absorbed MAC must already be one of the kept MAC's (none is claimed).
#include "korva_mac_merge_support.h"

namespace {

using namespace MAC_MERGE_TEST;

class KorvaMacMergeUtilKm : public MERGE_TEST {};

// m1's x input register runs on enable 1 (pin e1); m0's enables are the
// case's pins, both first clocks the case's pins.
struct ENABLES {
    const char* m0_clock;
    const char* m1_clock;
    const char* m0_enables[3];
    const char* m1_second_clock; // an unused clock term of m1
};

void enabled_pair(NETLIST_BUILDER& b, const ENABLES& e)
{
    CUT_MAC_UNIFIED_UTIL u;
    CDB_ATOM_NODE* m0 = plain_mac(b, "m0");
    CDB_ATOM_NODE* m1 = plain_mac(b, "m1");
    for (CDB_ATOM_NODE* m : {m0, m1}) u.set_mac_clk_param_type(m, CDB_MAC_CLK_PARAM_ENABLE);
    b.connect(pin(b, e.m0_clock), m0->get_input_term_by_type(DB_IPORT_CLK, 0));
    b.connect(pin(b, e.m1_clock), m1->get_input_term_by_type(DB_IPORT_CLK, 0));
    if (*e.m1_second_clock) b.connect(pin(b, e.m1_second_clock), m1->get_input_term_by_type(DB_IPORT_CLK, 1));
    for (uint16_t k = 0; k < 3; ++k)
        if (*e.m0_enables[k]) b.connect(pin(b, e.m0_enables[k]), m0->get_input_term_by_type(DB_IPORT_ENA, k));
    b.connect(pin(b, "e1"), m1->get_input_term_by_type(DB_IPORT_ENA, 0));
    u.set_input_port_clock_enable(m1, DB_IPORT_MAC_AX, CDB_MAC_CLKEN_ENA0, 0);
}

TEST_F(KorvaMacMergeUtilKm, EnablesMustAlreadyBeOnTheKeptMac)
{
    struct CASE {
        const char* what;
        ENABLES enables;
        bool compatible;
        CDB_MAC_CLKEN_ENUM bx_enable;
    };
    const CASE cases[] = {
        {"the enable is the kept MAC's second", {"clk", "clk", {"e0", "e1", ""}, ""}, true, CDB_MAC_CLKEN_ENA1},
        {"only the first clocks are compared", {"clk", "clk", {"e1", "", ""}, "other"}, true, CDB_MAC_CLKEN_ENA0},
        {"the kept MAC lacks the enable, free ones are not claimed", {"clk", "clk", {"e0", "", ""}, ""}, false,
         CDB_MAC_CLKEN_NONE},
        {"the first clocks differ", {"clk", "clk2", {"e1", "", ""}, ""}, false, CDB_MAC_CLKEN_NONE},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        make(DEV_FAMILY_SELVANECREST, [&c](NETLIST_BUILDER& b) { enabled_pair(b, c.enables); });
        EXPECT_EQ(util()->find_unused_and_unclaimed_clk_enable(atom("m0"), {CDB_MAC_CLKEN_NONE, KORVA_MAC_NO_CLKEN,
                                                                            KORVA_MAC_NO_CLKEN, KORVA_MAC_NO_CLKEN}),
                  KORVA_MAC_NO_CLKEN);
        EXPECT_EQ(compatible("m0", "m1"), c.compatible);
        if (!c.compatible) continue;
        const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
        std::vector<CDB_ATOM_NODE*> p = pair("m0", "m1");
        ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
        EXPECT_EQ(CUT_MAC_UNIFIED_UTIL().get_input_port_clock_enable(p[0], nullptr, DB_IPORT_MAC_BX, 0), c.bx_enable);
        EXPECT_TRUE(same_function(*before, netlist()));
    }
}

TEST_F(KorvaMacMergeUtilKm, TheFirstFamiliesClockRulesAreNotKm)
{
    // The same pair where the kept MAC lacks the enable: on family 28 never
    // merged; on the clock-matching families the absorbed register's clock
    // (the first clock with its enable e1) takes the kept MAC's free second
    // clock.
    const ENABLES e = {"clk", "clk", {"e0", "", ""}, ""};
    make(DEV_FAMILY_SELVANECREST, [&e](NETLIST_BUILDER& b) { enabled_pair(b, e); });
    EXPECT_FALSE(compatible("m0", "m1"));
    make(DEV_FAMILY_VINTREL, [&e](NETLIST_BUILDER& b) {
        enabled_pair(b, e);
        CUT_MAC_UNIFIED_UTIL u;
        CDB_ATOM_NODE* m1 = HOST::cdb_find_atom_by_name(b.netlist(), "m1");
        u.set_input_port_clock(m1, DB_IPORT_MAC_AX, CDB_MAC_CLK_CLK0);
        for (const char* name : {"m0", "m1"}) u.set_mac_clk_param_type(HOST::cdb_find_atom_by_name(b.netlist(), name), CDB_MAC_CLK_PARAM_CLOCK);
    });
    EXPECT_TRUE(compatible("m0", "m1"));
}

} // namespace

// The clock rules of the families that match clocks (base family codes 15,
// 50 and, with the same rules, 48): an absorbed MAC's clock the kept MAC
// lacks takes a free clock of the kept MAC, which is claimed and copied;
// the pipeline stage clocks are compared for as many stages as the device's
// DSP block has.
#include "korva_mac_merge_support.h"

namespace {

using namespace MAC_MERGE_TEST;

class KorvaMacMergeUtilKf : public MERGE_TEST {};

CUT_MAC_UNIFIED_UTIL& mac_util()
{
    static CUT_MAC_UNIFIED_UTIL* u = new CUT_MAC_UNIFIED_UTIL();
    return *u;
}

// m0 runs its x, y and z input registers on clocks 1..3 (pins ca, cb, cc);
// m1 its x input register on clock 1, whose clock (and enable) pins the
// case names; m0's clock 4 is on pin `m0_clock4` unless that is empty.
struct CLOCKS {
    const char* m1_clock;
    const char* m1_enable;
    const char* m0_clock4;
};

void clocked_pair(NETLIST_BUILDER& b, const CLOCKS& c)
{
    CDB_ATOM_NODE* m0 = plain_mac(b, "m0");
    CDB_ATOM_NODE* m1 = plain_mac(b, "m1");
    const char* m0_clocks[] = {"ca", "cb", "cc"};
    const DB_INPUT_PORT_TYPE ports[] = {DB_IPORT_MAC_AX, DB_IPORT_MAC_AY, DB_IPORT_MAC_AZ};
    for (int k = 0; k < 3; ++k) {
        b.connect(pin(b, m0_clocks[k]), m0->get_input_term_by_type(DB_IPORT_CLK, static_cast<uint16_t>(k)));
        mac_util().set_input_port_clock(m0, ports[k], CDB_MAC_CLK_CLK0 + k);
    }
    if (*c.m0_clock4) b.connect(pin(b, c.m0_clock4), m0->get_input_term_by_type(DB_IPORT_CLK, 3));
    b.connect(pin(b, c.m1_clock), m1->get_input_term_by_type(DB_IPORT_CLK, 0));
    if (*c.m1_enable) b.connect(pin(b, c.m1_enable), m1->get_input_term_by_type(DB_IPORT_ENA, 0));
    mac_util().set_input_port_clock(m1, DB_IPORT_MAC_AX, CDB_MAC_CLK_CLK0);
}

TEST_F(KorvaMacMergeUtilKf, AnAbsorbedClockIsMatchedOrClaimedOnTheKeptMac)
{
    struct CASE {
        const char* what;
        CLOCKS clocks;
        bool compatible;
        CDB_MAC_CLK_ENUM bx_clock;  // the kept MAC's clock of the absorbed x register
        const char* clock4_driver; // what drives the kept MAC's fourth clock afterwards
    };
    const CASE cases[] = {
        {"a clock the kept MAC has", {"cb", "", ""}, true, CDB_MAC_CLK_CLK1, ""},
        {"a clock it lacks: the free fourth clock is claimed", {"cd", "", ""}, true, CDB_MAC_CLK_CLK3, "cd~ibuf"},
        {"no free clock", {"cd", "", "ce"}, false, CDB_MAC_CLK_NONE, ""},
        {"the fourth clock has no enable to carry one", {"cd", "en", ""}, false, CDB_MAC_CLK_NONE, ""},
        {"an enable makes another clock", {"ca", "en", ""}, false, CDB_MAC_CLK_NONE, ""},
    };
    for (DEV_FAMILY_ENUM family : {DEV_FAMILY_VINTREL, DEV_FAMILY_VINTREL_II, DEV_FAMILY_GORSEL})
        for (const CASE& c : cases) {
            SCOPED_TRACE(std::string(family_name(family)) + ": " + c.what);
            make(family, [&c](NETLIST_BUILDER& b) { clocked_pair(b, c.clocks); });
            EXPECT_EQ(compatible("m0", "m1"), c.compatible);
            if (!c.compatible) continue;
            const std::unique_ptr<CDB_ATOM_NETLIST> before = netlist().clone();
            std::vector<CDB_ATOM_NODE*> p = pair("m0", "m1");
            ASSERT_TRUE(util()->merge_mac_atoms(&p, CDB_MAC_MODE_M18X18_FULL));
            CDB_ATOM_NODE* m0 = p[0];
            EXPECT_EQ(mac_util().get_input_port_clock(m0, DB_IPORT_MAC_BX), c.bx_clock);
            EXPECT_EQ(mac_util().get_input_port_clock(m0, DB_IPORT_MAC_AX), CDB_MAC_CLK_CLK0);
            EXPECT_EQ(drivers(m0, DB_IPORT_CLK, 4), (std::vector<std::string>{"ca~ibuf", "cb~ibuf", "cc~ibuf", c.clock4_driver}));
            EXPECT_TRUE(same_function(*before, netlist()));
        }
}

TEST_F(KorvaMacMergeUtilKf, PipelineStageClocksAreComparedForTheDevicesStages)
{
    // Both MACs register their second pipeline stage on their first clock,
    // which is pin ca for m0 and cb for m1: they differ at stage 2 only.
    const auto build = [](NETLIST_BUILDER& b) {
        CDB_ATOM_NODE* m0 = plain_mac(b, "m0");
        CDB_ATOM_NODE* m1 = plain_mac(b, "m1");
        b.connect(pin(b, "ca"), m0->get_input_term_by_type(DB_IPORT_CLK, 0));
        b.connect(pin(b, "cb"), m1->get_input_term_by_type(DB_IPORT_CLK, 0));
        for (CDB_ATOM_NODE* m : {m0, m1}) mac_util().set_input_port_clock(m, DB_IPORT_MAC_AY, CDB_MAC_CLK_CLK0, 2);
    };
    struct CASE {
        const char* name;
        int stages; // device datum 24 of the DSP block; -1: the family's (2)
        bool compatible;
    };
    const CASE cases[] = {{"", -1, false}, {"TEST_KF_DSP_STAGES_1", 1, true}, {"TEST_KF_DSP_STAGES_0", 0, true},
                          {"TEST_KF_DSP_STAGES_3", 3, false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.stages);
        if (c.stages < 0) {
            make(DEV_FAMILY_VINTREL, build);
        } else {
            HOST::DEV_TEST_DEVICE_DESC s;
            s.name = c.name;
            s.family = DEV_FAMILY_VINTREL;
            s.columns = "LDLLRL";
            s.element_data = {{DEV_ELEMENT_DSP, DEV_ELEMENT_INT_STAGE_COUNT, c.stages}};
            make_on(HOST::dev_test_device(s), DEV_FAMILY_VINTREL, build);
        }
        EXPECT_EQ(compatible("m0", "m1"), c.compatible);
    }
}

} // namespace

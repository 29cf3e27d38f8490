// The atoms required across partitions, rule by rule on the shared
// fixture (a preserved top, the preserved p1 with the nested sub, the
// recompiled p2), then the drivers of global networks that leave p1.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "a2c_interface.h"
#include "cfg/cfg_host.h"
#include "fitcc/fitcc_test_env.h"
#include "h/korva_bbic_keep_set.h"
#include "h/korva_bbic_required_nodes.h"
#include "hdb_ip.h"
#include "korva/korva_bbic_fixture.h"
#include "korva/korva_test_support.h"
#include "support/msg_test_support.h"
#include "support/test_support.h"
#include "yhd_design_sys.h"

namespace {

using namespace KORVA_TEST;
using T_ENV = HOST::FITCC_TEST_ENV;
using NAMES = std::set<std::string>;

YHD_DESIGN* the_design() { return YHD_ROOT::get()->get_design(""); }
YHD_PARTITION* partition(const std::string& name) { return the_design()->get_partition(name); }

NAMES names_of(const KORVA_BBIC_KEEP_SET* keep)
{
    NAMES out;
    if (keep == nullptr) return out;
    for (const CDB_ATOM_NODE* a : *keep) out.insert(a->get_string_hpath());
    return out;
}

class KorvaBbicRequiredNodes : public TEST::DEBUG_MESSAGE_TEST {
protected:
    void SetUp() override
    {
        TEST::DEBUG_MESSAGE_TEST::SetUp();
        m_env = std::make_unique<T_ENV>(T_ENV::small_part(DEV_FAMILY_GORSEL), KORVA_BBIC_FIXTURE::build,
                                        std::vector<HOST::DESIGN_ASSIGNMENT>{}, false, "bbic_required");
        A2C_INTERFACE::get_or_create_instance();
        // The design database takes the IP instances of the design file
        // when it is built; this one is registered afterwards.
        ASSERT_NE(the_design(), nullptr);
        HDB_IP::register_ip_instance(T_ENV::atom("emif|ctl")->get_instance_name()->get_parent(), "emif_ip");
    }
    void TearDown() override
    {
        HDB_IP::clear_ip_instances();
        m_env.reset();
        TEST::DEBUG_MESSAGE_TEST::TearDown();
    }

    // Keep sets for the named partitions, seeded empty; the rules run with
    // `settings`.
    void run(const std::vector<std::string>& selected_names, const LINES& settings)
    {
        m_selected.reset(new KORVA_BBIC_PARTITION_SET());
        m_keep.clear();
        debug_on();
        set(settings);
        for (const std::string& n : selected_names) {
            YHD_PARTITION* p = partition(n);
            ASSERT_NE(p, nullptr) << n;
            m_selected->insert(p);
            const std::size_t id = static_cast<std::size_t>(p->get_id());
            if (m_keep.size() <= id) m_keep.resize(id + 1);
            m_keep[id].reset(new KORVA_BBIC_KEEP_SET());
        }
        for (const std::string& n : m_seed_ports) add_ports_to_set(partition(n), netlist(n), *keep(n));
        clear_records();
        add_required_nodes_to_keep_set(*m_selected, m_keep);
    }
    CDB_ATOM_NETLIST* netlist(const std::string& name)
    {
        return partition(name)->get_state(YHD_PARTITION::s_unspecified)->get_atom_netlist();
    }
    KORVA_BBIC_KEEP_SET* keep(const std::string& name)
    {
        const std::size_t id = static_cast<std::size_t>(partition(name)->get_id());
        return id < m_keep.size() ? m_keep[id].get() : nullptr;
    }
    NAMES kept(const std::string& name) { return names_of(keep(name)); }

    std::unique_ptr<T_ENV> m_env;
    std::unique_ptr<KORVA_BBIC_PARTITION_SET> m_selected;
    KORVA_BBIC_KEEP_SETS m_keep;
    std::vector<std::string> m_seed_ports;
};

const NAMES TOP_PORTS = {"a", "clk", "q"};
const NAMES TOP_PERIPHERY = {"a", "clk", "q", "a~ibuf", "clk~ibuf", "q~obuf", "pll"};
const NAMES TOP_EMIF = {"emif|ctl", "emif|phy"};

NAMES join(std::initializer_list<NAMES> parts)
{
    NAMES out;
    for (const NAMES& p : parts) out.insert(p.begin(), p.end());
    return out;
}

} // namespace

TEST_F(KorvaBbicRequiredNodes, TheTopKeepsItsPortsPeripheryAndMemoryInterfaceByDefault)
{
    const uint64_t cookie = netlist("|")->get_cookie();
    run({"|"}, {});
    // The top's clock routing is the design's: its global inputs stay hidden.
    EXPECT_EQ(kept("|"), join({TOP_PERIPHERY, TOP_EMIF}));
    EXPECT_EQ(netlist("|")->get_cookie(), cookie);
    const LINES lines = debug_texts();
    EXPECT_TRUE(has_line(lines, "BBIC: Added 3 ports for partition |"));
    EXPECT_TRUE(has_line(lines, "Added 7 peripheral atoms"));
    EXPECT_TRUE(has_line(lines, "Added 2 EMIF atoms"));
    EXPECT_TRUE(has_line(lines, "add_required_nodes_to_keep_set[ | ] : 0 -> 9"));
    EXPECT_EQ(count_of(lines, "BBIC: Added 0 atoms with global iterms for partition |"), 0);
}

TEST_F(KorvaBbicRequiredNodes, EachTopRuleHasItsSetting)
{
    struct ROW {
        const char* what;
        LINES settings;
        NAMES kept;
    };
    const LINES all_off = {"korva_bbic_top_grab_ports=off", "korva_bbic_top_grab_periph=off",
                           "korva_bbic_top_grab_emif=off"};
    const std::vector<ROW> rows = {
        {"ports only", {"korva_bbic_top_grab_periph=off", "korva_bbic_top_grab_emif=off"}, TOP_PORTS},
        {"periphery only", {"korva_bbic_top_grab_ports=off", "korva_bbic_top_grab_emif=off"}, TOP_PERIPHERY},
        {"memory interface only", {"korva_bbic_top_grab_ports=off", "korva_bbic_top_grab_periph=off"}, TOP_EMIF},
        {"the top's global inputs on request", all_off + LINES{"korva_bbic_include_top_globals=on"},
         {"treg", "clk~ibuf"}},
        {"every partition's global inputs on request", all_off + LINES{"korva_bbic_include_globals=on"},
         {"treg", "clk~ibuf"}},
        {"DSP blocks on request", all_off + LINES{"yhd_bbic_keep_dsp=on"}, {"topdsp"}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        HOST::cfg_reset();
        run({"|"}, row.settings);
        EXPECT_EQ(kept("|"), row.kept);
    }
}

TEST_F(KorvaBbicRequiredNodes, APartitionWithoutClockRoutingKeepsItsGlobalInputsAndItsGround)
{
    run({"|", "p1"}, {"korva_bbic_top_grab_ports=off", "korva_bbic_top_grab_periph=off",
                      "korva_bbic_top_grab_emif=off"});
    // r and r1 are clocked on a global network; the ground cell comes with
    // a keep set that is not empty, and p1's box becomes visible in the top.
    EXPECT_EQ(kept("p1"), (NAMES{"p1|r", "p1|r1", "p1|gnd1", "p1|w", "p1|cb"}));
    EXPECT_EQ(kept("|"), (NAMES{"p1"}));
    const LINES lines = debug_texts();
    EXPECT_TRUE(has_line(lines, "BBIC: Added 2 atoms with global iterms for partition p1"));
    EXPECT_TRUE(has_line(lines, "KEEP partition p1 - cannot be completely removed due to 3 required nodes"));
    // r's and r1's clock buffer, and p2's register clock: the wire LUT w.
    EXPECT_TRUE(has_line(lines, "Added 2 global drivers"));
}

TEST_F(KorvaBbicRequiredNodes, ClockRoutingOfAPartitionOrItsParentHidesItsGlobalInputs)
{
    EXPECT_TRUE(partition_has_clock_routing(partition("|")));
    EXPECT_FALSE(partition_has_clock_routing(partition("p1")));
    EXPECT_FALSE(partition_has_clock_routing(partition("p1|sub")));
    partition("p1")->set_clock_routing(true);
    EXPECT_TRUE(partition_has_clock_routing(partition("p1")));
    EXPECT_TRUE(partition_has_clock_routing(partition("p1|sub")));
    run({"p1"}, {});
    // Nothing of p1's own rules applies; the global driver of p2's register
    // clock and the clock buffer behind that wire LUT stay visible.
    EXPECT_EQ(kept("p1"), (NAMES{"p1|w", "p1|cb"}));
    EXPECT_TRUE(has_line(debug_texts(), "add_required_nodes_to_keep_set[ p1 ] : 0 -> 0"));
}

TEST_F(KorvaBbicRequiredNodes, KeepRegMakesEveryPartitionKeepItsGlobalInputs)
{
    run({"|", "p1"}, {"yhd_bbic_keep_reg=on", "korva_bbic_top_grab_ports=off", "korva_bbic_top_grab_periph=off",
                      "korva_bbic_top_grab_emif=off"});
    EXPECT_FALSE(partition_has_clock_routing(partition("|")));
    EXPECT_TRUE(names_of(keep("|")).count("treg"));
    EXPECT_TRUE(names_of(keep("p1")).count("p1|r1"));
}

TEST_F(KorvaBbicRequiredNodes, AnEmptyKeepSetKeepsNoGroundAndNoBox)
{
    partition("p1")->set_clock_routing(true);
    partition("p1|sub")->set_clock_routing(true);
    run({"|", "p1|sub"}, {"korva_bbic_top_grab_ports=off", "korva_bbic_top_grab_periph=off",
                          "korva_bbic_top_grab_emif=off"});
    EXPECT_EQ(kept("p1|sub"), NAMES{});
    EXPECT_EQ(kept("|"), NAMES{});
}

TEST_F(KorvaBbicRequiredNodes, ANonEmptyChildMakesTheBoxesVisibleUpToTheFirstUnselectedParent)
{
    m_seed_ports = {"p1|sub"};
    partition("p1")->set_clock_routing(true);
    run({"|", "p1", "p1|sub"}, {"korva_bbic_top_grab_ports=off", "korva_bbic_top_grab_periph=off",
                                "korva_bbic_top_grab_emif=off", "yhd_bbic_keep_gnd_oterm=off"});
    EXPECT_EQ(kept("p1|sub"), (NAMES{"p1|sub|si"}));
    EXPECT_TRUE(kept("p1").count("p1|sub"));
    EXPECT_TRUE(kept("|").count("p1"));
    const LINES lines = debug_texts();
    EXPECT_TRUE(has_line(lines, "KEEP partition p1|sub - cannot be completely removed due to 1 required nodes"));
    // p1's own turn came first, with nothing kept; sub's climb passes it.
    EXPECT_EQ(count_of(lines, "KEEP partition p1 - cannot be completely removed due to 1 required nodes"), 1);

    // Under an unselected parent the climb stops at once.
    run({"|", "p1|sub"}, {});
    EXPECT_FALSE(kept("|").count("p1"));
}

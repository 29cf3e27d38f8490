// The scripted flow's router driver: the host calls of routing and
// committing a placed design, a commit refused by the host leaving the
// design's routing as it was, the refusals before a commit, routing one
// source to listed destinations with its printed lines, names to GIDs,
// and a real synthesized design placed by the host placer and routed with
// every net reached, no element shared, and timing analysed on the result.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cdb_re_routing_ini.h"
#include "dbcm_bundle.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "gen/host_journal.h"
#include "h/drux_router.h"
#include "h/drux_util.h"
#include "place/place.h"
#include "route/routing_check.h"
#include "sta_analysis.h"
#include "support/test_support.h"
#include "tdb_manager.h"
#include "u2b2_port_map_interface.h"
#include "ygl_forest_detail_sys.h"

namespace {

using HOST::FITCC_TEST_ENV;
using HOST::NETLIST_BUILDER;

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& t : v) s += t + "\n";
    return s;
}

const DYGR_DIE_INFO& die() { return *DMGR_UTILITY::get_current_device()->get_die_info(); }
CDB_CHIP_DB_ENTRY* entry() { return FITCC_ENV::s_env->get_chip_db_entry(); }

// Two inputs through two LUTs into registers, a LUT of both, an output:
// nets between blocks once the placer spreads them.
void two_paths(NETLIST_BUILDER& b)
{
    CDB_ATOM_NODE* a = b.input("a");
    CDB_ATOM_NODE* c = b.input("c");
    CDB_ATOM_NODE* clk = b.input("clk");
    CDB_ATOM_LCELL_COMB* la = b.lut("la", CDB_LUTMASK::buffer(), {b.out(a)});
    CDB_ATOM_LCELL_COMB* lc = b.lut("lc", CDB_LUTMASK::buffer(), {b.out(c)});
    CDB_ATOM_FF* ra = b.reg("ra", b.out(la), b.out(clk));
    CDB_ATOM_FF* rc = b.reg("rc", b.out(lc), b.out(clk));
    CDB_ATOM_LCELL_COMB* x = b.lut("x", CDB_LUTMASK::from_table(0x8, 2), {b.out(ra), b.out(rc)});
    b.output("q", b.out(x));
}

// The routing-element mode is the process's, and a commit turns it off:
// every case starts in it, as a fresh design load does.
struct MODE_ON {
    MODE_ON() { CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true); }
};

struct PLACED : MODE_ON {
    FITCC_TEST_ENV t;
    explicit PLACED(DEV_PART_ENUM part, const FITCC_TEST_ENV::BUILD& build = two_paths) : t(part, build)
    {
        const HOST::PLACER_RESULT placed = HOST::place_design(*t.env()->get_atom_netlist(), die());
        if (!placed.ok) ADD_FAILURE() << placed.error;
    }
};

DEV_PART_ENUM small_gorsel() { return FITCC_TEST_ENV::small_part(DEV_FAMILY_GORSEL); }

TEST(DruxRouter, RoutesAndCommitsThroughTheHostInOrder)
{
    PLACED d(small_gorsel());
    FITCC_ENV::s_env->m_full_rebuild_required = false;
    HOST::journal_clear();
    DRUX_ROUTER router;
    EXPECT_TRUE(FITCC_ENV::s_env->m_full_rebuild_required) << "the router asks for a full timing rebuild";
    router.route();
    const std::vector<std::string> calls = HOST::journal_filtered(
        {"DBCM_DB_MANAGER::get_or_create_instance", "DBCM_DB_MANAGER::read_or_create_chip", "DBCM_BUNDLE_SINGLETON::get_bundle",
         "CDB_RE_ROUTING_INI::use_cdb_re_routing", "U2B2_PORT_MAP_INTERFACE::get_instance",
         "CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing", "CDB_RE_ROUTING_INI::set_use_cdb_re_routing"});
    ASSERT_EQ(calls.size(), 7u) << joined(calls);
    EXPECT_EQ(calls[0].rfind("DBCM_DB_MANAGER::get_or_create_instance(drux_router, ", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("DBCM_DB_MANAGER::read_or_create_chip(" + std::string(dstr_get_debug_string(small_gorsel())) + ", ", 0), 0u)
        << calls[1];
    EXPECT_EQ(calls[2], "DBCM_BUNDLE_SINGLETON::get_bundle()");
    EXPECT_EQ(calls[3], "CDB_RE_ROUTING_INI::use_cdb_re_routing(true)");
    EXPECT_EQ(calls[4].rfind("U2B2_PORT_MAP_INTERFACE::get_instance(", 0), 0u) << calls[4];
    EXPECT_EQ(calls[5], "CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing(true, done)");
    EXPECT_EQ(calls[6], "CDB_RE_ROUTING_INI::set_use_cdb_re_routing(false)");
    EXPECT_FALSE(CDB_RE_ROUTING_INI::use_cdb_re_routing());
    // The design's routing is complete and legal, and its network holds
    // the routed forest.
    EXPECT_TRUE(entry()->has_routing_information());
    EXPECT_FALSE(entry()->get_crf_re_network().empty());
    const std::vector<std::string> problems = HOST::check_routing(*FITCC_ENV::s_env->get_atom_netlist(), *entry()->get_routing(), die());
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// A design whose routing the host refuses to take, or that may not be
// routed now: the routing, the network and the mode stay as they were.
TEST(DruxRouter, NothingIsCommittedWhenTheHostRefuses)
{
    struct CASE {
        const char* name;
        const char* inject;
        bool routed_before;
        const char* stop;
    };
    const CASE cases[] = {
        {"conversion refused", "CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing", false, "drux_converted_routing"},
        {"not in routing-element mode", "CDB_RE_ROUTING_INI::use_cdb_re_routing", false, "CDB_RE_ROUTING_INI::use_cdb_re_routing()"},
        {"routing already present", nullptr, true, "!m_chip_db_entry->has_routing_information()"},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.name);
        PLACED d(small_gorsel());
        if (k.routed_before) {
            DRUX_ROUTER().route();
            CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
        }
        const CDB_RE_ROUTING routing_before = *entry()->get_routing();
        const CDB_CHIP_DB_ENTRY::NETWORK network_before = entry()->get_crf_re_network();
        std::ostringstream dump_before;
        routing_before.debug_dump(dump_before);
        if (k.inject) HOST::fault_inject(k.inject);
        try {
            DRUX_ROUTER().route();
            ADD_FAILURE() << "committed";
        } catch (const DRUX::STOP& e) {
            EXPECT_STREQ(e.what(), k.stop);
        }
        if (k.inject) HOST::fault_remove(k.inject);
        std::ostringstream dump_after;
        entry()->get_routing()->debug_dump(dump_after);
        EXPECT_EQ(dump_after.str(), dump_before.str());
        EXPECT_TRUE(entry()->get_crf_re_network() == network_before);
        EXPECT_TRUE(CDB_RE_ROUTING_INI::use_cdb_re_routing());
    }
}

// The host's conversion of a network: the committed network converts back
// into the same routing; a tree nobody drives, or a sink pin missing from
// its driver's tree, is refused with nothing converted.
TEST(DruxRouter, HostConvertsOnlyNetworksThatLoseNothing)
{
    PLACED d(small_gorsel());
    DRUX_ROUTER().route();
    const U2B2_PORT_MAP_INTERFACE* pm = U2B2_PORT_MAP_INTERFACE::get_instance(
        DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db(), nullptr);
    ASSERT_NE(pm, nullptr);
    std::ostringstream committed;
    entry()->get_routing()->debug_dump(committed);
    CDB_RE_ROUTING again;
    ASSERT_TRUE(entry()->convert_to_cdb_re_routing(entry()->get_crf_re_network(), pm, again));
    std::ostringstream converted;
    again.debug_dump(converted);
    EXPECT_EQ(converted.str().substr(converted.str().find('\n')), committed.str().substr(committed.str().find('\n')));

    CDB_CHIP_DB_ENTRY::NETWORK stray = entry()->get_crf_re_network();
    const uint32_t lone = *die().get_route_info()->gids(DEV_ELEMENT_H4).begin();
    stray.add_root(static_cast<int>(dev_routing_index(lone)));
    CDB_RE_ROUTING out;
    EXPECT_FALSE(entry()->convert_to_cdb_re_routing(stray, pm, out));
    EXPECT_TRUE(out.empty());

    CDB_CHIP_DB_ENTRY::NETWORK cut = entry()->get_crf_re_network();
    int leaf = -1;
    for (int id = 0; id < cut.get_num_node_slots() && leaf == -1; ++id)
        if (!cut.is_free_slot(id) && cut.is_leaf(id) && !cut.is_root(id)) leaf = id;
    ASSERT_NE(leaf, -1);
    cut.erase(leaf);
    EXPECT_FALSE(entry()->convert_to_cdb_re_routing(cut, pm, out));
    EXPECT_TRUE(out.empty());
}

TEST(DruxRouter, AnUnplacedDesignGivesNoNetAndTouchesNothing)
{
    FITCC_TEST_ENV t(small_gorsel(), two_paths);
    HOST::journal_clear();
    DRUX_ROUTER().route();
    EXPECT_TRUE(HOST::journal_filtered({"CDB_RE_ROUTING_INI::use_cdb_re_routing", "CDB_CHIP_DB_ENTRY::convert_to_cdb_re_routing"}).empty());
    EXPECT_FALSE(entry()->has_routing_information());
}

// A LAB output pin and two data inputs of a LAB further right.
struct PINS {
    uint32_t out, in1, in2, lone_output;
    PINS()
    {
        const DYGR_ROUTE_INFO& info = *die().get_route_info();
        std::vector<uint32_t> outs, ins;
        for (uint32_t g : info.gids(DEV_ELEMENT_LAB_RE)) outs.push_back(g);
        out = outs.at(0);
        lone_output = outs.at(1);
        const int64_t at = info.get_location(out, 0);
        const int ox = static_cast<int>(at & 0xFFFFFFFF), oy = static_cast<int>(at >> 32);
        // The data inputs of the nearest logic block to the right, on the row.
        int best = 1 << 20;
        for (uint32_t g : info.gids(DEV_ELEMENT_LEIM)) {
            const int64_t l = info.get_location(g, 0);
            const int x = static_cast<int>(l & 0xFFFFFFFF), y = static_cast<int>(l >> 32);
            if (y != oy || x <= ox + 1 || x > best) continue;
            if (x < best) ins.clear();
            best = x;
            ins.push_back(g);
        }
        in1 = ins.at(0);
        in2 = ins.at(5);
    }
};

TEST(DruxRouter, PrintRouteListsEachTreeInPreOrder)
{
    FITCC_TEST_ENV t(small_gorsel());
    const PINS p;
    const DYGR_ROUTE_INFO& info = *die().get_route_info();
    DRUX_ROUTER router;
    testing::internal::CaptureStdout();
    const auto f = router.route(p.out, {p.in1, p.in2, p.in1}, true);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(f.has_value());
    // One tree; a repeated destination is routed once.
    ASSERT_NE(f->get_first_root(), -1);
    EXPECT_EQ(f->get_next_sibling(f->get_first_root()), -1);
    std::string expected = "Traverse routes from root " + info.get_gid_name(p.out) + " (" + std::to_string(p.out) + ")\n";
    std::vector<int> todo{f->get_first_root()};
    int leaves = 0;
    while (!todo.empty()) {
        const int n = todo.back();
        todo.pop_back();
        const uint32_t gid = dev_routing_gid(static_cast<uint32_t>(f->get_payload(n)));
        expected += "\tPre-Order " + info.get_gid_name(gid) + " (" + std::to_string(gid) + ")\n";
        std::vector<int> kids;
        for (int c = f->get_first_child(n); c != -1; c = f->get_next_sibling(c)) kids.push_back(c);
        if (kids.empty()) ++leaves;
        todo.insert(todo.end(), kids.rbegin(), kids.rend());
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(leaves, 2);
    // An output pin has no fan-in: no route, the line without a line end.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(router.route(p.out, {p.lone_output}, true).has_value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Could not find route from " + info.get_gid_name(p.out) + " (" + std::to_string(p.out) + ") to " +
                  info.get_gid_name(p.lone_output) + " (" + std::to_string(p.lone_output) + ")");
    // Without printing, the same is a stop.
    EXPECT_THROW(router.route(p.out, {p.lone_output}, false), DRUX::STOP);
    // An empty list: an empty forest, nothing printed.
    testing::internal::CaptureStdout();
    const auto none = router.route(p.out, {}, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST(DruxRouter, GidsThatNameNoRoutingElementAreRefusedBeforeRouting)
{
    FITCC_TEST_ENV t(small_gorsel());
    const PINS p;
    const uint32_t past_end = dev_routing_gid(die().get_route_info()->get_num_elements() + 10);
    const uint32_t placement = 5;
    DRUX_ROUTER router;
    for (uint32_t bad : {past_end, placement, DEV_ILLEGAL_GLOBAL_ID}) {
        testing::internal::CaptureStdout();
        EXPECT_THROW(router.route(p.out, {p.in1, bad}, true), DRUX::STOP) << bad;
        EXPECT_THROW(router.route(bad, {p.in1}, true), DRUX::STOP) << bad;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing routed";
    }
}

TEST(DruxRouter, ElementNamesGiveTheirGids)
{
    FITCC_TEST_ENV t(small_gorsel());
    const PINS p;
    EXPECT_EQ(DRUX::RE_UTIL::get_re_gid(die().get_route_info()->get_gid_name(p.in2)), p.in2);
    EXPECT_EQ(DRUX::RE_UTIL::get_re_gid("NO_SUCH_ELEMENT"), DEV_ILLEGAL_GLOBAL_ID);
}

class DruxRouterReal : public ::testing::TestWithParam<const char*> {};

TEST_P(DruxRouterReal, EveryNetRoutedWithNoSharedElementAndTimed)
{
    SKIP_WITHOUT_DESIGNS();
    const std::string path = TEST::design_path(GetParam());
    if (path.empty()) GTEST_SKIP() << GetParam() << " is absent";
    const DEV_PART_ENUM medium = static_cast<DEV_PART_ENUM>(482);
    ASSERT_EQ(DEV_PART_MANAGER::get_family_of(medium), DEV_FAMILY_GORSEL);
    ASSERT_EQ(DEV_PART_MANAGER::get_size_of(medium), DEV_SIZE_MEDIUM);
    const MODE_ON mode;
    FITCC_TEST_ENV t(medium, FITCC_TEST_ENV::FROM_FILE{path});
    CDB_ATOM_NETLIST& netlist = *t.env()->get_atom_netlist();
    const HOST::PLACER_RESULT placed = HOST::place_design(netlist, die());
    ASSERT_TRUE(placed.ok) << placed.error;
    DRUX_ROUTER().route();
    // The independent checker: every net reaches every sink through legal
    // pins, no element is used twice.
    const std::vector<std::string> problems = HOST::check_routing(netlist, *entry()->get_routing(), die(), 50);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    // Timing runs on the routing.
    TDB_MANAGER::get().reset();
    TDB_BUILD_INPUT in;
    in.netlist = &netlist;
    in.routing = entry()->get_routing();
    in.device = DMGR_UTILITY::get_current_device();
    const TDB_NETLIST* tdb = TDB_MANAGER::get().build_tdb_netlist(in);
    ASSERT_NE(tdb, nullptr);
    ASSERT_TRUE(sta_full_update_timing(true));
    EXPECT_FALSE(tdb->get_clocks().empty());
}

// cic5 and picorv32 are left to bench/drux_router (ORVANE_BENCH_DESIGN):
// routing them takes longer than a unit test may, above all under the
// sanitizers.
INSTANTIATE_TEST_SUITE_P(Designs, DruxRouterReal, ::testing::Values("crc32.json", "sddac.json"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });

} // namespace

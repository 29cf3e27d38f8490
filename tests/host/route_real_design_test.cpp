// The router on real synthesized designs, placed by the host placer on the
// default part: every net routed with no element shared, by the independent
// checker, and wire use within a sane range. (The largest design is left
// to the benchmark: its placement alone takes longer than a unit test may.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb/cdb_design_file.h"
#include "cfg.h"
#include "dev_device.h"
#include "place/place.h"
#include "route/route.h"
#include "route/routing_check.h"
#include "support/test_support.h"

namespace {

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& t : v) s += t + "\n";
    return s;
}

class RouteReal : public ::testing::TestWithParam<const char*> {};

TEST_P(RouteReal, EveryNetRoutedWithNoSharedElement)
{
    SKIP_WITHOUT_DESIGNS();
    const std::string path = TEST::design_path(GetParam());
    if (path.empty()) GTEST_SKIP() << TEST::designs_skip_reason(GetParam());
    HOST::DESIGN_DATA design;
    std::string error;
    ASSERT_TRUE(HOST::read_design_file(path, design, error)) << error;
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(DEV_PART_MANAGER::get_default_part())->get_die_info();
    const HOST::PLACER_RESULT placed = HOST::place_design(*design.netlist, die);
    ASSERT_TRUE(placed.ok) << placed.error;

    CDB_RE_ROUTING routing;
    const HOST::ROUTER_RESULT r = HOST::route_design(*design.netlist, die, routing);
    ASSERT_TRUE(r.ok) << joined(r.problems);
    EXPECT_EQ(r.overused, 0u);
    const std::size_t routed = r.connections - r.internal;
    EXPECT_GT(r.wires, 0u);
    EXPECT_LT(r.wires, 10 * routed) << r.summary();
    EXPECT_LE(r.elements, r.wires + 3 * routed + r.nets) << "pins: at most one out per net, one in per routed sink";
    const std::vector<std::string> problems = HOST::check_routing(*design.netlist, routing, die);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

INSTANTIATE_TEST_SUITE_P(Designs, RouteReal, ::testing::Values("crc32.json", "sddac.json", "mul2.json", "cic5.json"));

bool mentions(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// picorv32 on VN1M from poor placements: the legal first fit (no global
// placement, no annealing), the global placement alone, and one round of
// annealing. From each the router either converges within its pass limit
// with every net legal, or fails proving that no routing exists (a block
// or a band of the die with more nets to carry out than elements); the
// annealed one must converge. The first fit runs two passes only: its
// passes are slow, and a failure must carry the proof from the first pass.
TEST(RouteRealPoorPlacement, ConvergesOrProvesThatNoRoutingExists)
{
    SKIP_WITHOUT_DESIGNS();
    const std::string path = TEST::design_path("picorv32.json");
    if (path.empty()) GTEST_SKIP() << TEST::designs_skip_reason("picorv32.json");
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string("VN1M"))->get_die_info();
    struct CASE {
        const char* name;
        int global, effort, passes;   // passes -1: the default limit
        bool must_route;
    };
    for (const CASE& c : {CASE{"first fit", 0, 0, 2, false}, CASE{"global placement", 1, 0, -1, false},
                          CASE{"one round of annealing", 1, 1, -1, true}}) {
        SCOPED_TRACE(c.name);
        HOST::DESIGN_DATA design;
        std::string error;
        ASSERT_TRUE(HOST::read_design_file(path, design, error)) << error;
        cfg_set_int_value("host_place_global", c.global);
        HOST::PLACER_OPTIONS po;
        po.effort = c.effort;
        const HOST::PLACER_RESULT placed = HOST::place_design(*design.netlist, die, po);
        cfg_set_int_value("host_place_global", 1);
        ASSERT_TRUE(placed.ok) << placed.error;
        CDB_RE_ROUTING routing;
        HOST::ROUTER_OPTIONS ro;
        ro.max_iterations = c.passes;
        const HOST::ROUTER_RESULT r = HOST::route_design(*design.netlist, die, routing, ro);
        if (r.ok || c.must_route) {
            ASSERT_TRUE(r.ok) << joined(r.problems);
            EXPECT_EQ(r.overused, 0u);
            const std::vector<std::string> problems = HOST::check_routing(*design.netlist, routing, die);
            EXPECT_TRUE(problems.empty()) << joined(problems);
            if (!c.must_route) continue;
            // The costs a large design gets (dearer one-tile wires, a
            // stronger distance bound, wider boxes for sharing nets, late
            // passes that also reroute the nets next to a conflict) must
            // converge as well.
            ro.large_design = 1;
            CDB_RE_ROUTING large;
            const HOST::ROUTER_RESULT rl = HOST::route_design(*design.netlist, die, large, ro);
            ASSERT_TRUE(rl.ok) << joined(rl.problems);
            EXPECT_TRUE(HOST::check_routing(*design.netlist, large, die).empty());
            EXPECT_LT(rl.wire_length, 2 * r.wire_length) << rl.summary() << " against " << r.summary();
        } else {
            EXPECT_TRUE(mentions(r.problems, "no routing exists: ")) << joined(r.problems);
            EXPECT_TRUE(routing.empty());
        }
    }
}

} // namespace

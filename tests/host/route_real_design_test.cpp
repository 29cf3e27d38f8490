// The router on real synthesized designs, placed by the host placer on the
// default part: every net routed with no element shared, by the independent
// checker, and wire use within a sane range. (The largest design is left
// to the benchmark: its placement alone takes longer than a unit test may.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb/cdb_design_file.h"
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

} // namespace

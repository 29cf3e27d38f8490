// The scripted flow's negotiated-congestion router against the host router
// on one placement: picorv32 placed once by the host placer on the medium
// part of family 48. Three cases, each with time per run and, as counters,
// the routing elements used, the iterations (passes) run and, for the
// scripted flow's router, a checksum of the routed forest (two builds with
// equal checksums route alike):
//   - DruxRoute: the scripted flow's router with its settings, on the nets
//     its driver builds (pins fixed by the port maps);
//   - DruxCongestionBlind: one pass of the same search with congestion
//     ignored, the lower bound of what the negotiation can reach;
//   - HostRoute: the host router on the same placement.
// The pins, not only the wires, count as elements in all three. The
// setting of ORVANE_BENCH_DESIGN names another design of the shared folder;
// ORVANE_BENCH_DESIGN=cic5.json is the real-design routing the unit tests
// leave out for its time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "cfg.h"
#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "h/drux_router.h"
#include "place/place.h"
#include "route/route.h"

namespace {

struct PLACED {
    std::unique_ptr<HOST::FITCC_TEST_ENV> env;
    std::string error;
};

PLACED& placed()
{
    // Never destroyed: the environment's teardown needs host state that
    // static destruction may already have taken down.
    static PLACED& p = *new PLACED;
    if (p.env || !p.error.empty()) return p;
    // ORVANE_BENCH_DESIGN names another shared design; set but empty, it
    // counts as not set (not as the folder itself).
    const char* other = std::getenv("ORVANE_BENCH_DESIGN");
    const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/" + (other && *other ? other : "picorv32.json");
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        p.error = "shared designs folder is absent";
        return p;
    }
    p.env.reset(new HOST::FITCC_TEST_ENV(static_cast<DEV_PART_ENUM>(482), HOST::FITCC_TEST_ENV::FROM_FILE{path}));
    const HOST::PLACER_RESULT r =
        HOST::place_design(*p.env->env()->get_atom_netlist(), *DMGR_UTILITY::get_current_device()->get_die_info());
    if (!r.ok) p.error = r.error;
    return p;
}

// A digest of a forest's elements in pre-order, roots in order: two
// routings with equal digests are, for a benchmark's purposes, the same.
uint32_t forest_checksum(const YGL::FOREST<int, int>& f)
{
    uint32_t h = 2166136261u;
    for (int r = f.get_first_root(); r != -1; r = f.get_next_sibling(r)) {
        std::vector<int> todo{r};
        while (!todo.empty()) {
            const int n = todo.back();
            todo.pop_back();
            h = (h ^ static_cast<uint32_t>(f.get_payload(n))) * 16777619u;
            for (int c = f.get_first_child(n); c != -1; c = f.get_next_sibling(c)) todo.push_back(c);
        }
    }
    return h;
}

void drux_case(benchmark::State& state, bool blind)
{
    PLACED& p = placed();
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    if (blind) cfg_set_on("drux_ignore_congestion");
    DRUX_ROUTER driver;
    DRUX_ROUTER::NC_ROUTER router = DRUX_ROUTER::make_nc_router();
    DRUX_ROUTER::NC_ROUTER::NETLIST nets;
    driver.populate_nc_router_netlist(p.env->env()->get_atom_netlist(), nets);
    const DYGR_ROUTE_GRAPH& graph = *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info()->get_route_graph();
    DRUX_ROUTER::NC_ROUTER::RUN_STATS stats;
    std::size_t elements = 0;
    uint32_t checksum = 0;
    bool ok = true;
    for (auto _ : state) {
        try {
            const auto f = router.do_route(graph, nets, &stats);
            ok = f.has_value();
            elements = ok ? static_cast<std::size_t>(f->get_num_nodes()) : 0;
            if (ok) checksum = forest_checksum(*f);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    if (blind) cfg_set_off("drux_ignore_congestion");
    if (!ok) state.SkipWithError("no convergence within the iteration limit");
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["iterations"] = stats.iterations;
    state.counters["nets"] = static_cast<double>(nets.size());
    state.counters["checksum"] = checksum;
}

void BM_DruxRoute(benchmark::State& state) { drux_case(state, false); }
void BM_DruxCongestionBlind(benchmark::State& state) { drux_case(state, true); }

void BM_HostRoute(benchmark::State& state)
{
    PLACED& p = placed();
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    HOST::ROUTER_RESULT r;
    for (auto _ : state) {
        CDB_RE_ROUTING routing;
        r = HOST::route_design(*p.env->env()->get_atom_netlist(), *DMGR_UTILITY::get_current_device()->get_die_info(), routing);
    }
    if (!r.ok) state.SkipWithError(r.summary().c_str());
    state.counters["elements"] = static_cast<double>(r.elements);
    state.counters["iterations"] = r.iterations;
    state.counters["nets"] = static_cast<double>(r.nets);
}

BENCHMARK(BM_DruxRoute)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DruxCongestionBlind)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostRoute)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

// The logic-block clustering pass of automatic placement (limit 6, the
// LAB clusterer with the region heuristic) on cic5 and picorv32, each
// loaded on the medium part of family 48. Counters: the atoms clustered,
// the clusters formed and the clusterer calls made.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <sys/stat.h>

#include "dev_device.h"
#include "fitcc/fitcc_test_env.h"
#include "h/drux_cluster_engine.h"
#include "h/drux_cluster_funcs.h"
#include "h/drux_cluster_heuristics.h"

namespace {

void lab_pass(benchmark::State& state, const char* design)
{
    const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/" + design;
    struct stat st;
    // Checked before the environment is built, so an absent design skips the benchmark with a
    // message.
    if (::stat(path.c_str(), &st) != 0) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    // Loading happens here, outside the timed loop. The environment has to outlive the loop, which
    // uses its netlist and a filter made from its device.
    HOST::FITCC_TEST_ENV env(static_cast<DEV_PART_ENUM>(482), HOST::FITCC_TEST_ENV::FROM_FILE{path});
    const DYGR_DIE_INFO* die = DMGR_UTILITY::get_current_device()->get_die_info();
    const DRUX::CLUSTER_FILTER filter =
        DRUX::CLUSTER_FILTERS::unplaced_node_in_elem(DEV_ELEMENT_LAB, env.env()->get_device(), die);
    std::size_t calls = 0;
    // Passes each call on unchanged and only counts it. The counter is captured by reference, so
    // it must stay in scope as long as this clusterer is used.
    const DRUX::CLUSTERER counted = [&calls](const DRUX::CLUSTER& c, CDB_ATOM_NODE* a) {
        ++calls;
        return DRUX::CLUSTER_FUNCS::lab_clusterer(c, a);
    };
    std::size_t clusters = 0, atoms = 0;
    for (auto _ : state) {
        // Reset with every pass, so the counters describe the last pass and not a sum over passes.
        calls = 0;
        const std::vector<DRUX::CLUSTER> result = DRUX::filter_netlist_and_cluster_nodes(
            env.env()->get_atom_netlist(), filter, counted, DRUX::CLUSTER_HEURISTICS::region_heuristic, 6);
        clusters = result.size();
        atoms = 0;
        // Sums the cluster sizes, so atoms that ended up in no returned cluster are not counted.
        for (const DRUX::CLUSTER& c : result) atoms += c.size();
    }
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["clusters"] = static_cast<double>(clusters);
    state.counters["clusterer_calls"] = static_cast<double>(calls);
}

void BM_LabPassCic5(benchmark::State& state) { lab_pass(state, "cic5.json"); }
void BM_LabPassPicorv32(benchmark::State& state) { lab_pass(state, "picorv32.json"); }

// A fixed count of one also makes the library call the function just once per repetition.
// Otherwise it would call it again with growing counts to find a suitable one, loading the design
// each time.
BENCHMARK(BM_LabPassCic5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LabPassPicorv32)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

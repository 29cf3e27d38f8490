// Route-graph generation of every family's largest part: time, size and
// memory. A part's device is built once per process, so each part is one
// measured iteration.
#include <benchmark/benchmark.h>

#include "dev_device.h"
#include "dygr_die_info.h"
#include "dygr_route_graph_sys.h"

namespace {

void BM_BuildLargestPart(benchmark::State& state)
{
    const DEV_FAMILY_ENUM family = DEV_FAMILY_ENUM(state.range(0));
    const std::vector<DEV_PART_ENUM> parts = DEV_PART_MANAGER::get_parts_of(family);
    if (parts.empty()) {
        state.SkipWithError("family has no parts");
        return;
    }
    const DEV_PART_ENUM part = parts.back();
    DEV_DEVICE* device = nullptr;
    for (auto _ : state) device = DMGR_UTILITY::get_device(part);
    const DYGR_ROUTE_GRAPH* graph = device ? device->get_die_info()->get_route_info()->get_route_graph() : nullptr;
    if (!graph) {
        state.SkipWithError("no route graph");
        return;
    }
    state.SetLabel(dstr_get_user_string(part));
    state.counters["nodes"] = double(graph->get_num_elements());
    state.counters["MB"] = double(graph->memory_bytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildLargestPart)->Iterations(1)->Unit(benchmark::kMillisecond)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (DEV_FAMILY_ENUM f : DEV_FAMILY_MANAGER::get_families()) b->Arg(int(f));
    });

} // namespace

BENCHMARK_MAIN();

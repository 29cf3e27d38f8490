// A full timing analysis (build the timing netlist, then analyse both
// corners) of real designs of two sizes on the medium part, placed by the
// host placer without annealing. The time per edge shows whether the
// analysis grows linearly with the timing graph.
#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "place/place.h"
#include "sta_analysis.h"
#include "tdb_manager.h"
#include "tdb_netlist_sys.h"

namespace {

const char* const DESIGNS[] = {"crc32.json", "cic5.json", "picorv32.json"};

void BM_FullTimingAnalysis(benchmark::State& state)
{
    const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/" + DESIGNS[state.range(0)];
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    HOST::DESIGN_DATA design;
    std::string error;
    if (!HOST::read_design_file(path, design, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part();
    if (!DMGR_UTILITY::create_device(part)) {
        state.SkipWithError("no device");
        return;
    }
    const DEV_DEVICE* dev = DMGR_UTILITY::get_current_device();
    HOST::PLACER_OPTIONS options;
    options.effort = 0; // a legal placement is enough for timing
    HOST::PLACER_RESULT placed = HOST::place_design(*design.netlist, *dev->get_die_info(), options);
    if (!placed.ok) {
        state.SkipWithError(placed.error.c_str());
        return;
    }

    int64_t edges = 0, nodes = 0;
    for (auto _ : state) {
        TDB_MANAGER::get().reset();
        TDB_BUILD_INPUT in;
        in.netlist = design.netlist.get();
        in.device = dev;
        const TDB_NETLIST* nl = TDB_MANAGER::get().build_tdb_netlist(in);
        if (!nl || !sta_full_update_timing(true)) {
            state.SkipWithError("timing analysis failed");
            return;
        }
        edges = nl->get_edge_count();
        nodes = nl->get_node_count();
    }
    state.SetLabel(DESIGNS[state.range(0)]);
    state.counters["nodes"] = double(nodes);
    state.counters["edges"] = double(edges);
    state.counters["ns_per_edge"] = benchmark::Counter(double(edges) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullTimingAnalysis)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The host placer on picorv32 and the medium part: time per placement at
// a few effort levels (15 is the default the flow uses), with the wire
// length before and after annealing.
#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "place/place.h"

namespace {

void BM_PlacePicorv32(benchmark::State& state)
{
    const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    const DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part(); // the medium part of the default family
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(part)->get_die_info();
    HOST::PLACER_OPTIONS options;
    options.effort = static_cast<int>(state.range(0));
    HOST::PLACER_RESULT r;
    for (auto _ : state) {
        state.PauseTiming();
        HOST::DESIGN_DATA d;
        std::string error;
        if (!HOST::read_design_file(path, d, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.ResumeTiming();
        r = HOST::place_design(*d.netlist, die, options);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
    }
    state.counters["atoms"] = double(r.placed);
    state.counters["wl_initial"] = double(r.initial_wirelength);
    state.counters["wl_final"] = double(r.final_wirelength);
    state.counters["moves"] = double(r.moves);
}
BENCHMARK(BM_PlacePicorv32)->Arg(1)->Arg(5)->Arg(10)->Arg(15)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();

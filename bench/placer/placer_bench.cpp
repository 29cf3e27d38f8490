// The host placer on picorv32 and the medium part: time per placement at
// a few effort levels (15 is the default the flow uses), with the wire
// length before and after annealing. And a generated chain of 6000 LUTs,
// alone and with every LUT also reading one shared input: the shared net's
// 6000 sinks should cost a move about what a small net costs, so the two
// place in about the same time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "place/place.h"

namespace {

// Places the design file once per iteration, reading it outside the timed
// part, and sets the atoms, final wire length and moves counters; false
// (the state says why) when it cannot be read or placed.
bool place_each_iteration(benchmark::State& state, const std::string& path, const DYGR_DIE_INFO& die,
                          const HOST::PLACER_OPTIONS& options, HOST::PLACER_RESULT& r)
{
    for (auto _ : state) {
        state.PauseTiming();
        HOST::DESIGN_DATA d;
        std::string error;
        if (!HOST::read_design_file(path, d, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        state.ResumeTiming();
        r = HOST::place_design(*d.netlist, die, options);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return false;
        }
    }
    state.counters["atoms"] = double(r.placed);
    state.counters["wl_final"] = double(r.final_wirelength);
    state.counters["moves"] = double(r.moves);
    return true;
}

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
    if (!place_each_iteration(state, path, die, options, r)) return;
    state.counters["wl_initial"] = double(r.initial_wirelength);
}
BENCHMARK(BM_PlacePicorv32)->Arg(1)->Arg(5)->Arg(10)->Arg(15)->Unit(benchmark::kMillisecond);

// A yosys netlist of `luts` LUTs in a chain from input `d` to output `q`;
// with `shared`, each LUT also reads input `s`.
std::string write_chain(int luts, bool shared)
{
    using nlohmann::json;
    json cells = json::object();
    const int d = 2, s = 3;
    int prev = d, next = 4;
    for (int i = 0; i < luts; ++i) {
        json a = json::array({prev});
        if (shared) a.push_back(s);
        const int y = next++;
        cells["lut_" + std::to_string(i)] = {
            {"type", "$lut"},
            {"attributes", json::object()},
            {"parameters", {{"LUT", shared ? "0110" : "10"}, {"WIDTH", std::string(shared ? "10" : "1")}}},
            {"port_directions", {{"A", "input"}, {"Y", "output"}}},
            {"connections", {{"A", a}, {"Y", json::array({y})}}}};
        prev = y;
    }
    json ports = {{"d", {{"direction", "input"}, {"bits", json::array({d})}}},
                  {"q", {{"direction", "output"}, {"bits", json::array({prev})}}}};
    if (shared) ports["s"] = {{"direction", "input"}, {"bits", json::array({s})}};
    const json top = {{"attributes", {{"top", "1"}}}, {"cells", cells}, {"netnames", json::object()}, {"ports", ports}};
    const json design = {{"creator", "bench_placer"}, {"modules", {{"chain", top}}}};
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orvane_bench_chain_" + std::to_string(luts) + (shared ? "_shared" : "") + ".json"))
                                 .string();
    std::ofstream(path) << design.dump();
    return path;
}

// Arg: 0 the chain alone, 1 with the shared input.
void BM_PlaceChain(benchmark::State& state)
{
    const bool shared = state.range(0) != 0;
    const std::string path = write_chain(6000, shared);
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(DEV_PART_MANAGER::get_default_part())->get_die_info();
    HOST::PLACER_OPTIONS options;
    HOST::PLACER_RESULT r;
    if (!place_each_iteration(state, path, die, options, r)) return;
    state.counters["temperatures"] = double(r.temperatures);
    std::filesystem::remove(path);
}
BENCHMARK(BM_PlaceChain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
BENCHMARK_MAIN();

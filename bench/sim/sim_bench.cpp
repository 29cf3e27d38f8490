// The netlist simulator on picorv32: building its model, simulating cycles
// under the equivalence check's random stimulus (every input but the clock
// random every cycle, the reset among them), and the check itself on the
// design against a copy (models built beforehand). The figure is cycles
// per second.
#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "sim/sim.h"

namespace {

// Times three uses of the simulator on one design: building it from the netlist, stepping it under
// random stimulus, and checking two instances against each other. Each benchmark loads the design
// before its timed loop, so file reading stays out of the figures. When loading fails, the state
// has already been marked as skipped, and the caller only has to return. Simulators come from a
// factory that hands back null and fills an error string, which is passed on as the skip message.
bool load_picorv32(HOST::DESIGN_DATA& d, benchmark::State& state)
{
    const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        state.SkipWithError("shared designs folder is absent");
        return false;
    }
    std::string error;
    if (!HOST::read_design_file(path, d, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void BM_SimBuildPicorv32(benchmark::State& state)
{
    HOST::DESIGN_DATA d;
    if (!load_picorv32(d, state)) return;
    std::string error;
    size_t ops = 0;
    // The simulator is owned by the loop body, so each timed iteration covers its destruction as
    // well as its creation.
    for (auto _ : state) {
        std::unique_ptr<HOST::SIMULATOR> sim = HOST::SIMULATOR::create(*d.netlist, error);
        if (!sim) {
            state.SkipWithError(error.c_str());
            return;
        }
        ops = sim->num_operations();
    }
    state.counters["operations"] = double(ops);
}
BENCHMARK(BM_SimBuildPicorv32)->Unit(benchmark::kMillisecond);

void BM_SimCyclesPicorv32(benchmark::State& state)
{
    HOST::DESIGN_DATA d;
    if (!load_picorv32(d, state)) return;
    std::string error;
    std::unique_ptr<HOST::SIMULATOR> sim = HOST::SIMULATOR::create(*d.netlist, error);
    if (!sim) {
        state.SkipWithError(error.c_str());
        return;
    }
    HOST::SIM_EQUIV_OPTIONS options;
    // The generator and the cycle number live outside the timed loop, so the stimulus runs on from
    // one iteration to the next instead of repeating the same 1000 cycles.
    YTL_RANDOM random = HOST::sim_sequence_random(1, 0);
    int cycle = 0;
    const int per_iteration = 1000;
    for (auto _ : state) {
        for (int k = 0; k < per_iteration; ++k) {
            // Inputs have to be driven before the step that clocks them in. The post-increment
            // passes 0 for the first cycle and leaves the total in the counter: after 50
            // iterations it holds 50000.
            HOST::sim_drive_random_inputs(*sim, random, options, cycle++);
            if (!sim->step("clk")) {
                state.SkipWithError(sim->error().c_str());
                return;
            }
            benchmark::DoNotOptimize(sim->output_at(0));
        }
    }
    state.counters["cycles/s"] = benchmark::Counter(double(cycle), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimCyclesPicorv32)->Unit(benchmark::kMillisecond);

void BM_SimEquivalencePicorv32(benchmark::State& state)
{
    HOST::DESIGN_DATA d;
    if (!load_picorv32(d, state)) return;
    std::unique_ptr<CDB_ATOM_NETLIST> copy = d.netlist->clone();
    std::string error;
    std::unique_ptr<HOST::SIMULATOR> first = HOST::SIMULATOR::create(*d.netlist, error);
    std::unique_ptr<HOST::SIMULATOR> second = HOST::SIMULATOR::create(*copy, error);
    if (!first || !second) {
        state.SkipWithError(error.c_str());
        return;
    }
    HOST::SIM_EQUIV_OPTIONS options;
    options.sequences = 4;
    options.cycles = 250;
    long cycles = 0;
    for (auto _ : state) {
        HOST::SIM_EQUIV_RESULT r = HOST::sim_check_equivalence(*first, *second, options);
        if (!r.equivalent) {
            state.SkipWithError(r.describe().c_str());
            return;
        }
        // One iteration adds 4 * 250 = 1000 cycles. The cast makes the product a long before it is
        // added.
        cycles += long(options.sequences) * options.cycles;
    }
    // Cycles of the pair (both netlists simulated, every output compared).
    state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimEquivalencePicorv32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

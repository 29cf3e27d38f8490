// Loading the largest shared design and walking it: atoms through every
// hierarchy level, then every fanout of every output terminal.
// ORVANE_BENCH_DESIGN=FILE reads another design (a generated N-copy one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_netlist_check.h"

namespace {

std::string largest_design()
{
    // Set but empty counts as not set.
    const char* chosen = std::getenv("ORVANE_BENCH_DESIGN");
    if (chosen && *chosen) return chosen;
    std::string p = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? p : std::string();
}

// Reads the design once for a benchmark that times what follows; false
// (the benchmark skipped, saying why) when it cannot.
bool read_largest(benchmark::State& state, HOST::DESIGN_DATA& d)
{
    const std::string path = largest_design();
    std::string error;
    if (path.empty() || !HOST::read_design_file(path, d, error)) {
        state.SkipWithError(path.empty() ? "shared designs folder is absent" : error.c_str());
        return false;
    }
    return true;
}

void BM_LoadDesign(benchmark::State& state)
{
    const std::string path = largest_design();
    if (path.empty()) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    size_t atoms = 0;
    for (auto _ : state) {
        HOST::DESIGN_DATA d;
        std::string error;
        if (!HOST::read_design_file(path, d, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        atoms = d.netlist->size(CDB_TRAVERSE::FLATTEN);
    }
    state.counters["atoms"] = double(atoms);
}
BENCHMARK(BM_LoadDesign)->Unit(benchmark::kMillisecond);

void BM_TraverseDesign(benchmark::State& state)
{
    HOST::DESIGN_DATA d;
    if (!read_largest(state, d)) return;
    size_t atoms = 0, fanouts = 0;
    for (auto _ : state) {
        atoms = fanouts = 0;
        for (CDB_ATOM_NODE* atom : d.netlist->nodes(CDB_TRAVERSE::FLATTEN)) {
            ++atoms;
            for (CDB_ATOM_OTERM* o : atom->oterms())
                for (CDB_ATOM_ITERM* i : o->fanout(CDB_TRAVERSE::FLATTEN)) {
                    benchmark::DoNotOptimize(i);
                    ++fanouts;
                }
        }
    }
    state.counters["atoms"] = double(atoms);
    state.counters["fanouts"] = double(fanouts);
}
BENCHMARK(BM_TraverseDesign)->Unit(benchmark::kMillisecond);

// The consistency check that every load runs, alone.
void BM_CheckDesign(benchmark::State& state)
{
    HOST::DESIGN_DATA d;
    if (!read_largest(state, d)) return;
    for (auto _ : state) {
        std::string problems;
        benchmark::DoNotOptimize(HOST::cdb_check_netlist(*d.netlist, &problems, true));
    }
}
BENCHMARK(BM_CheckDesign)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

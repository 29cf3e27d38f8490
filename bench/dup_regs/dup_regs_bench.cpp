// Register duplication before retiming on picorv32: the whole pass (every
// kind on, each run on a fresh copy of the netlist), and the record
// queries its three kinds make, answered from one cache for the run and
// each from a fresh cache, so every query walks its whole combinational
// cone again. Before the benchmarks the program compares the pass with a
// baseline pass that recomputes every record (the pass, less its queries
// from the cache, plus the same queries without it) and fails when the
// cached pass is less than 5x faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "cdb_atom_netlist_sys.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "h/korva_dup_reg_for_retiming.h"
#include "msg/msg_host.h"

namespace {

// picorv32 loaded as the current design on the default part, with its
// environment, and a pristine copy of its netlist to start each run from.
struct PICORV32 {
    std::unique_ptr<CMP_FACADE> cmp;
    std::unique_ptr<FITCC_ENV> env;
    std::unique_ptr<CDB_ATOM_NETLIST> pristine;
    std::string error;

    PICORV32()
    {
        const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            error = "shared designs folder is absent";
            return;
        }
        if (!HOST::load_design(path, error)) return;
        HOST::gen_set_project_output_directory("/tmp/orvane_bench_dup_regs_out");
        const DEV_PART_ENUM part = DEV_PART_MANAGER::get_default_part();
        if (!DMGR_UTILITY::create_device(part)) {
            error = "the default part's device cannot be made";
            return;
        }
        cmp = std::make_unique<CMP_FACADE>(part);
        env = std::make_unique<FITCC_ENV>(cmp.get(), 0, fsac_device_factory_fn);
        pristine = env->get_atom_netlist()->clone();
    }
    bool ok() const { return env != nullptr; }
    // The environment's netlist as it was loaded. The netlists of earlier
    // runs are kept: freeing thousands of atoms just before a timed run
    // would leave the allocator to sort them out inside it.
    void restore()
    {
        std::unique_ptr<CDB_ATOM_NETLIST> fresh = pristine->clone();
        env->get_atom_netlist()->swap(*fresh);
        used.push_back(std::move(fresh));
    }
    std::vector<std::unique_ptr<CDB_ATOM_NETLIST>> used;
};

// Kept to the end of the process: the host's own state is taken down
// at exit in an order of its own.
PICORV32& design()
{
    static PICORV32* d = new PICORV32;
    return *d;
}

// The atoms whose records the three kinds ask for, in the pass's order,
// on the netlist as loaded (picorv32 has no boundary and no clear sinks,
// so no kind moves a sink the next one would have asked about): for each
// register with two or more sinks, the partition kind's local sinks, the
// clear kind's combinational sinks and every sink of the clock kind.
std::vector<const CDB_ATOM_NODE*> queried_sinks(const CDB_ATOM_NETLIST& netlist)
{
    std::vector<const CDB_ATOM_NODE*> sinks;
    for (const CDB_ATOM_NODE* a : netlist.nodes(CDB_TRAVERSE::FLATTEN)) {
        if (!a->is_ff() || a->get_atom_mode() != DEV_PHYS_IMPL_ALE_FF) continue;
        const CDB_ATOM_OTERM* q = a->get_output_term_by_type(DB_OPORT_Q);
        if (q == nullptr || q->has_fanout_less_than(2, CDB_TRAVERSE::FLATTEN)) continue;
        for (const CDB_ATOM_ITERM* t : q->cfanout(CDB_TRAVERSE::LOCAL))
            if (t->get_my_node() && !t->get_my_node()->is_hierarchical()) sinks.push_back(t->get_my_node());
        for (const CDB_ATOM_ITERM* t : q->cfanout(CDB_TRAVERSE::FLATTEN))
            if (t->get_my_node() && t->get_my_node()->get_parent_netlist() == a->get_parent_netlist() &&
                t->get_my_node()->is_lcell_comb())
                sinks.push_back(t->get_my_node());
        for (const CDB_ATOM_ITERM* t : q->cfanout(CDB_TRAVERSE::FLATTEN))
            if (t->get_my_node() && t->get_my_node()->get_parent_netlist() == a->get_parent_netlist())
                sinks.push_back(t->get_my_node());
    }
    return sinks;
}

void run_pass() { KORVA_DUP_REG_FOR_RETIMING(design().env.get()).dup_regs_for_retiming(); }

void records_cached(const std::vector<const CDB_ATOM_NODE*>& sinks)
{
    KORVA_DRR_INFO_CACHE cache(60);
    for (const CDB_ATOM_NODE* s : sinks) benchmark::DoNotOptimize(&korva_drr_get_info_for_atom(s, cache, false));
}

void records_uncached(const std::vector<const CDB_ATOM_NODE*>& sinks)
{
    for (const CDB_ATOM_NODE* s : sinks) {
        KORVA_DRR_INFO_CACHE fresh(60);
        benchmark::DoNotOptimize(korva_drr_get_info_for_atom(s, fresh, false).m_clock_oterm);
    }
}

void BM_DupRegsPassPicorv32(benchmark::State& state)
{
    if (!design().ok()) {
        state.SkipWithError(design().error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        design().restore();
        state.ResumeTiming();
        run_pass();
    }
    state.counters["atoms"] = double(design().env->get_atom_netlist()->size(CDB_TRAVERSE::FLATTEN));
}
BENCHMARK(BM_DupRegsPassPicorv32)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_DupRegsRecordsCachedPicorv32(benchmark::State& state)
{
    if (!design().ok()) {
        state.SkipWithError(design().error.c_str());
        return;
    }
    design().restore();
    const std::vector<const CDB_ATOM_NODE*> sinks = queried_sinks(*design().env->get_atom_netlist());
    for (auto _ : state) records_cached(sinks);
    state.counters["queries"] = double(sinks.size());
}
BENCHMARK(BM_DupRegsRecordsCachedPicorv32)->Unit(benchmark::kMillisecond);

void BM_DupRegsRecordsUncachedPicorv32(benchmark::State& state)
{
    if (!design().ok()) {
        state.SkipWithError(design().error.c_str());
        return;
    }
    design().restore();
    const std::vector<const CDB_ATOM_NODE*> sinks = queried_sinks(*design().env->get_atom_netlist());
    for (auto _ : state) records_uncached(sinks);
    state.counters["queries"] = double(sinks.size());
}
BENCHMARK(BM_DupRegsRecordsUncachedPicorv32)->Unit(benchmark::kMillisecond);

// The best of five timings of `f`, in seconds; `before` runs untimed first.
double best_of_five(const std::function<void()>& before, const std::function<void()>& f)
{
    double best = 1e30;
    for (int k = 0; k < 5; ++k) {
        before();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// The pass against the baseline pass, which makes the same queries
// without the cache.
int compare_with_baseline()
{
    if (!design().ok()) return 0;
    const double pass = best_of_five([] { design().restore(); }, run_pass);
    design().restore();
    const std::vector<const CDB_ATOM_NODE*> sinks = queried_sinks(*design().env->get_atom_netlist());
    const double cached = best_of_five([] {}, [&] { records_cached(sinks); });
    const double uncached = best_of_five([] {}, [&] { records_uncached(sinks); });
    const double baseline = pass - cached + uncached;
    const double gain = baseline / pass;
    std::printf("dup_regs on picorv32: pass %.3f ms (its %zu record queries %.3f ms from the cache, %.3f ms without "
                "it); baseline pass %.3f ms: the cached pass is %.1fx faster (at least 5x required)\n",
                pass * 1e3, sinks.size(), cached * 1e3, uncached * 1e3, baseline * 1e3, gain);
    return gain >= 5.0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The pass writes debug lines only when asked; keep the host quiet.
    HOST::msg_set_echo(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // First, while the design's name space holds few copies' names (every
    // run adds its copies' names, and later runs search past them).
    const int status = compare_with_baseline();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}

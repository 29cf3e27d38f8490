// Port translation of routed picorv32 on the medium part of base family 50,
// against the baseline of one walk over every routing element: each
// element's payload, its parent and children, and the top-level graph
// class of each edge between two routing wires (what any pass that
// classifies the routing must read once). Translation runs one such scan
// and hash look-ups afterwards, so it should stay within twice the
// baseline; the program prints both and the ratio before the benchmarks,
// and fails when the ratio exceeds 2. Each translation starts from a copy
// of the routing as the router left it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "cdb_chip_db_entry.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "h/korva_port_translation.h"
#include "place/place.h"
#include "route/route.h"

namespace {

struct ROUTED_PICORV32 {
    std::unique_ptr<CMP_FACADE> cmp;
    std::unique_ptr<FITCC_ENV> env;
    CDB_RE_ROUTING pristine;
    std::string error;

    ROUTED_PICORV32()
    {
        const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json";
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            error = "shared designs folder is absent";
            return;
        }
        if (!HOST::load_design(path, error)) return;
        HOST::gen_set_project_output_directory("/tmp/orvane_bench_port_translation_out");
        const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string("VN2M");
        if (!DMGR_UTILITY::create_device(part)) {
            error = "the part's device cannot be made";
            return;
        }
        cmp = std::make_unique<CMP_FACADE>(part);
        env = std::make_unique<FITCC_ENV>(cmp.get(), 0, fsac_device_factory_fn);
        const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        const HOST::PLACER_RESULT placed = HOST::place_design(*env->get_atom_netlist(), die);
        if (!placed.ok) {
            error = placed.error;
            env.reset();
            return;
        }
        const HOST::ROUTER_RESULT routed = HOST::route_design(*env->get_atom_netlist(), die, *routing());
        if (!routed.ok) {
            error = routed.summary();
            env.reset();
            return;
        }
        pristine = *routing();
    }
    bool ok() const { return env != nullptr; }
    CDB_RE_ROUTING* routing() { return env->get_chip_db_entry()->get_routing(); }
    void restore() { *routing() = pristine; }
};

ROUTED_PICORV32& design()
{
    static ROUTED_PICORV32* d = new ROUTED_PICORV32;   // kept to the end of the process
    return *d;
}

// The baseline: every routing element once, with its edges classified.
long walk_routing(const CDB_RE_ROUTING& r, const DYGR_ROUTE_INFO& ri)
{
    const CDB_RE_ROUTING_TEPI_SKIP tag{};
    long classes = 0;
    for (int id : r.node_ids(tag)) {
        const CDB_RE_ROUTING_PAYLOAD p = r.get_payload(id);
        if (!cdb_re_routing_is_routing_element(p)) continue;
        const int parent = r.get_parent(id, tag);
        if (parent != -1 && cdb_re_routing_is_routing_element(r.get_payload(parent)))
            classes += ri.get_top_level_graph_from_edge(cdb_re_routing_gid(r.get_payload(parent)), cdb_re_routing_gid(p), 0);
        for (int c = r.get_first_child(id, tag); c != -1; c = r.get_next_sibling(c, tag))
            if (cdb_re_routing_is_routing_element(r.get_payload(c)))
                classes += ri.get_top_level_graph_from_edge(cdb_re_routing_gid(p), cdb_re_routing_gid(r.get_payload(c)), 0);
    }
    return classes;
}

void translate() { KORVA_PORT_TRANSLATION_MGR(design().env.get()).perform_port_translation(); }

const DYGR_ROUTE_INFO& route_info() { return *DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info(); }

// Best of a few runs, in milliseconds.
double best_ms(const std::function<void()>& f, const std::function<void()>& before = [] {})
{
    double best = 1e30;
    for (int k = 0; k < 7; ++k) {
        before();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

bool check_ratio()
{
    if (!design().ok()) return true;
    volatile long sink = 0;
    const double walk = best_ms([&] { sink = sink + walk_routing(*design().routing(), route_info()); });
    const double translation = best_ms(translate, [] { design().restore(); });
    std::printf("routing walk %.3f ms, port translation %.3f ms, ratio %.2f (limit 2)\n", walk, translation,
                translation / walk);
    return translation <= 2.0 * walk;
}

void BM_RoutingWalkPicorv32(benchmark::State& state)
{
    if (!design().ok()) {
        state.SkipWithError(design().error.c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(walk_routing(*design().routing(), route_info()));
    state.counters["elements"] = double(design().routing()->get_num_node_slots());
}
BENCHMARK(BM_RoutingWalkPicorv32)->Unit(benchmark::kMillisecond);

void BM_PortTranslationPicorv32(benchmark::State& state)
{
    if (!design().ok()) {
        state.SkipWithError(design().error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        design().restore();
        state.ResumeTiming();
        translate();
    }
}
BENCHMARK(BM_PortTranslationPicorv32)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::benchmark::Initialize(&argc, argv);
    if (!design().ok()) std::printf("skipped: %s\n", design().error.c_str());
    const bool within = check_ratio();
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return within ? 0 : 1;
}

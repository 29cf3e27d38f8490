// The host router alone on the N-copy picorv32 designs on VN1L: each
// design is placed once by the host placer and the placed design kept in
// the build folder (bench_designs/picorv32_xN.VN1L.placed.json), so later
// runs time routing only. Each negotiation pass prints one line (nets
// rerouted, elements expanded, overused elements, seconds) on stderr.
// Counters: passes, overused elements left, wire length.
//
// Needs ORVANE_BENCH_SCALE=1 (placing 14 copies takes minutes); copies
// from ORVANE_ROUTE_SCALE_COPIES (default "1,4,8,14"), a pass limit from
// ORVANE_ROUTE_SCALE_PASSES (default: the router's), integer settings from
// ORVANE_ROUTE_SCALE_SET ("host_route_astar_factor=150,...").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cdb/cdb_design_file.h"
#include "cfg.h"
#include "dev_device.h"
#include "gen/gen_progress.h"
#include "place/place.h"
#include "route/route.h"

namespace fs = std::filesystem;

namespace {

const char* const PART = "VN1L";

std::string design_of(int n)
{
    const std::string dir = ORVANE_BENCH_DESIGNS_DIR;
    fs::create_directories(dir);
    const std::string path = dir + "/picorv32_x" + std::to_string(n) + ".json";
    if (fs::exists(path)) return path;
    const std::string cmd = "python3 " + std::string(ORVANE_SOURCE_DIR) + "/scripts/gen-scale-design.py copies " +
                            std::to_string(n) + " " + ORVANE_DESIGNS_DIR "/picorv32.json " + path + " >/dev/null";
    if (std::system(cmd.c_str()) != 0 || !fs::exists(path)) return std::string();
    return path;
}

// The placed design of n copies, placing and keeping it when not kept yet.
bool placed(int n, HOST::DESIGN_DATA& design, std::string& error)
{
    const std::string source = design_of(n);
    if (source.empty()) {
        error = "could not generate the design";
        return false;
    }
    const std::string kept = std::string(ORVANE_BENCH_DESIGNS_DIR) + "/picorv32_x" + std::to_string(n) + "." + PART + ".placed.json";
    if (fs::exists(kept)) return HOST::read_design_file(kept, design, error);
    if (!HOST::read_design_file(source, design, error)) return false;
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string(PART))->get_die_info();
    const auto t0 = std::chrono::steady_clock::now();
    const HOST::PLACER_RESULT p = HOST::place_design(*design.netlist, die);
    std::fprintf(stderr, "x%d placed in %.1f s\n", n, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!p.ok) {
        error = p.error;
        return false;
    }
    return HOST::write_design_file(kept, design, error);
}

void BM_RouteScale(benchmark::State& state)
{
    const char* v = std::getenv("ORVANE_BENCH_SCALE");
    if (!v || std::string(v) != "1") {
        state.SkipWithError("set ORVANE_BENCH_SCALE=1 to run the router scale benchmark (placing takes minutes)");
        return;
    }
    if (!fs::exists(std::string(ORVANE_DESIGNS_DIR) + "/picorv32.json")) {
        state.SkipWithError("../shared/designs is absent: no picorv32 to copy");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    cfg_set_int_value("host_threads", 1);
    if (const char* passes = std::getenv("ORVANE_ROUTE_SCALE_PASSES")) cfg_set_int_value("host_route_max_iterations", std::atoi(passes));
    // Router settings to try: "NAME=VALUE,NAME=VALUE".
    if (const char* set = std::getenv("ORVANE_ROUTE_SCALE_SET")) {
        std::stringstream list(set);
        for (std::string item; std::getline(list, item, ',');) {
            const std::size_t eq = item.find('=');
            if (eq != std::string::npos) cfg_set_int_value(item.substr(0, eq).c_str(), std::atoi(item.c_str() + eq + 1));
        }
    }
    HOST::DESIGN_DATA design;
    std::string error;
    if (!placed(n, design, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_device(dstr_get_dev_part_enum_by_string(PART))->get_die_info();
    HOST::set_engine_progress_listener([n](const char*, int, const std::string& detail) {
        std::fprintf(stderr, "x%d %s\n", n, detail.c_str());
    });
    HOST::ROUTER_RESULT r;
    for (auto _ : state) {
        CDB_RE_ROUTING routing;
        r = HOST::route_design(*design.netlist, die, routing);
    }
    HOST::set_engine_progress_listener(nullptr);
    state.counters["passes"] = r.iterations;
    state.counters["overused"] = static_cast<double>(r.overused);
    state.counters["wire_length"] = static_cast<double>(r.wire_length);
    if (!r.ok) {
        for (const std::string& line : r.problems) std::fprintf(stderr, "x%d %s\n", n, line.c_str());
        state.SkipWithError(r.summary().c_str());
    }
}

void copies(benchmark::internal::Benchmark* b)
{
    const char* v = std::getenv("ORVANE_ROUTE_SCALE_COPIES");
    std::stringstream list(v ? v : "1,4,8,14");
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty()) b->Arg(std::atoi(item.c_str()));
}

BENCHMARK(BM_RouteScale)->Apply(copies)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();

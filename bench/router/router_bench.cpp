// The host router on real designs placed once by the host placer on the
// default (medium) part: time per full route, with wire count, wire length
// and negotiation passes as counters, and whether the negotiation
// converged (no element left shared). A run that does not converge is
// reported as an error with the router's summary.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "place/place.h"
#include "route/route.h"

namespace {

struct PLACED {
    HOST::DESIGN_DATA design;
    const DYGR_DIE_INFO* die = nullptr;
    std::string error;
};

// Loads and places a design once per process.
const PLACED& placed(const std::string& file)
{
    static std::map<std::string, std::unique_ptr<PLACED>> cache;
    auto& p = cache[file];
    if (p) return *p;
    p = std::make_unique<PLACED>();
    const std::string path = std::string(ORVANE_DESIGNS_DIR) + "/" + file;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        p->error = "shared designs folder is absent";
        return *p;
    }
    if (!HOST::read_design_file(path, p->design, p->error)) return *p;
    p->die = DMGR_UTILITY::get_device(DEV_PART_MANAGER::get_default_part())->get_die_info();
    const HOST::PLACER_RESULT r = HOST::place_design(*p->design.netlist, *p->die);
    if (!r.ok) p->error = r.error;
    return *p;
}

void BM_RouteDesign(benchmark::State& state, const char* file)
{
    const PLACED& p = placed(file);
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    HOST::ROUTER_RESULT r;
    for (auto _ : state) {
        CDB_RE_ROUTING routing;
        r = HOST::route_design(*p.design.netlist, *p.die, routing);
        if (!r.ok) {
            state.SkipWithError(r.summary().c_str());
            return;
        }
    }
    state.counters["nets"] = double(r.nets);
    state.counters["wires"] = double(r.wires);
    state.counters["wire_length"] = double(r.wire_length);
    state.counters["passes"] = double(r.iterations);
    state.counters["overused"] = double(r.overused);
    state.counters["converged"] = r.ok && r.overused == 0 ? 1.0 : 0.0;
}

BENCHMARK_CAPTURE(BM_RouteDesign, cic5, "cic5.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RouteDesign, picorv32, "picorv32.json")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

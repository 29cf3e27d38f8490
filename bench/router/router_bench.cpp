// The host router on real designs placed once by the host placer on the
// default (medium) part: time per full route, with wire count, wire length
// and negotiation passes as counters, and whether the negotiation
// converged (no element left shared). A run that does not converge is
// reported as an error with the router's summary.
//
// The budgeted case: on the routed design, one incremental pass that asks
// 32 routed connections for a minimum delay the given picoseconds above
// their current one, so each needs a detour (0: every routing is kept, the
// cost of the pass itself); counters: the requests met and the mean fast-
// corner delay added.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <cmath>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "cdb/cdb_design_file.h"
#include "dev_device.h"
#include "morwen_incremental_router_sys.h"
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

struct ROUTED {
    CDB_RE_ROUTING routing;
    std::vector<std::pair<CDB_ATOM_OTERM*, CDB_ATOM_ITERM*>> connections;
    std::vector<int32_t> fast_delays;   // ps, the current minimum of each
    std::string error;
};

// Routes a placed design once per process and picks connections spread
// over its nets.
const ROUTED& routed(const std::string& file)
{
    static std::map<std::string, std::unique_ptr<ROUTED>> cache;
    auto& r = cache[file];
    if (r) return *r;
    r = std::make_unique<ROUTED>();
    const PLACED& p = placed(file);
    if (!p.error.empty()) {
        r->error = p.error;
        return *r;
    }
    DMGR_UTILITY::create_device(DEV_PART_MANAGER::get_default_part());
    const HOST::ROUTER_RESULT rr = HOST::route_design(*p.design.netlist, *p.die, r->routing);
    if (!rr.ok) {
        r->error = rr.summary();
        return *r;
    }
    std::vector<std::pair<CDB_ATOM_OTERM*, CDB_ATOM_ITERM*>> all;
    for (int root : r->routing.root_ids()) {
        CDB_ATOM_OTERM* o = r->routing.get_oterm(root);
        if (o == nullptr) continue;
        for (CDB_ATOM_ITERM* t : o->fanout(CDB_TRAVERSE::FLATTEN))
            if (t->get_port_type() != DB_IPORT_CLK && r->routing.get_iterm_mappings(t).size() == 1) all.emplace_back(o, t);
    }
    // Connections through routing elements, every so many of them.
    std::vector<std::pair<std::pair<CDB_ATOM_OTERM*, CDB_ATOM_ITERM*>, int32_t>> through;
    for (const auto& c : all) {
        int32_t fast = 0;
        for (int n = r->routing.get_iterm_mappings(c.second)[0]; n != -1; n = r->routing.get_parent(n)) {
            const CDB_RE_ROUTING_PAYLOAD pl = r->routing.get_payload(n);
            if (!cdb_re_routing_is_routing_element(pl)) continue;
            const DYGR_DELAY d = p.die->get_route_info()->get_element_delay(cdb_re_routing_gid(pl));
            fast += static_cast<int32_t>(std::lround(std::min(d.min_rise, d.min_fall)));
        }
        if (fast > 0) through.push_back({c, fast});
    }
    const std::size_t want = 32, step = std::max<std::size_t>(1, through.size() / want);
    for (std::size_t k = 0; k < through.size() && r->connections.size() < want; k += step) {
        r->connections.push_back(through[k].first);
        r->fast_delays.push_back(through[k].second);
    }
    return *r;
}

void BM_BudgetedReroute(benchmark::State& state, const char* file)
{
    const ROUTED& r = routed(file);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    const int32_t extra = static_cast<int32_t>(state.range(0));
    const DYGR_ROUTE_GRAPH* graph = placed(file).die->get_route_info()->get_route_graph();
    std::size_t met = 0;
    double added = 0;
    for (auto _ : state) {
        MORWEN::INCREMENTAL_ROUTER router(const_cast<CDB_RE_ROUTING*>(&r.routing), graph);
        for (std::size_t k = 0; k < r.connections.size(); ++k)
            router.add_connection(r.connections[k].first, {MORWEN::CONNECTION_ARC{r.connections[k].second, -1, 0}},
                                  {MORWEN::DELAY_BUDGET(r.fast_delays[k] + extra, MORWEN::DELAY_BUDGET::NO_BOUND)});
        const std::unique_ptr<MORWEN::IR_RESULT> result = router.route_all_new_connections(MORWEN::IR_PARAMS());
        met = 0;
        added = 0;
        for (std::size_t k = 0; k < result->get_connections().size(); ++k) {
            const auto& c = result->get_connections()[k];
            if (!c.budget_met) continue;
            ++met;
            added += c.min_delay - r.fast_delays[k];
        }
    }
    state.counters["requests"] = double(r.connections.size());
    state.counters["met"] = double(met);
    state.counters["added_ps"] = met ? added / double(met) : 0.0;
}

BENCHMARK_CAPTURE(BM_RouteDesign, cic5, "cic5.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RouteDesign, picorv32, "picorv32.json")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BudgetedReroute, cic5, "cic5.json")->Arg(0)->Arg(300)->Arg(1500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

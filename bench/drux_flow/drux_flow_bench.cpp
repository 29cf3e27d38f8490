// The scripted flow's complete fit against the host's own placement and
// routing, on picorv32 and the medium part of family 15 (VN1M):
//   - DruxScriptedFit: the drux script from the stage load to the commit,
//     each command timed (counters <command>_s), with the routing's
//     elements, fabric wires and wire length in tiles;
//   - HostPlaceAndRoute: the host placer and router on the same design and
//     part, timed apart (place_s, route_s), with the same three figures.
// ORVANE_BENCH_DESIGN names another design of the shared folder and
// ORVANE_BENCH_PART another part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cdb_re_routing_ini.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "dygr_route_graph_sys.h"
#include "fit2/fit2_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "place/place.h"
#include "route/route.h"

namespace {

// ORVANE_BENCH_PART names another part (VN1L, say).
DEV_PART_ENUM part()
{
    const char* name = std::getenv("ORVANE_BENCH_PART");
    return name ? dstr_get_dev_part_enum_by_string(name) : static_cast<DEV_PART_ENUM>(152); // VN1M
}

std::string design_path()
{
    const char* other = std::getenv("ORVANE_BENCH_DESIGN");
    return std::string(ORVANE_DESIGNS_DIR) + "/" + (other ? other : "picorv32.json");
}

bool have_design()
{
    struct stat st;
    return ::stat(design_path().c_str(), &st) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Elements, fabric wires and wire length in tiles of a routing.
struct USAGE {
    double elements = 0, wires = 0, length = 0;
};
USAGE usage_of(const CDB_RE_ROUTING& routing)
{
    USAGE u;
    const DYGR_ROUTE_INFO* info = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
    const DYGR_ROUTE_GRAPH& graph = *info->get_route_graph();
    for (int r = routing.get_first_root(); r != -1; r = routing.get_next_sibling(r)) {
        std::vector<int> todo{r};
        while (!todo.empty()) {
            const int n = todo.back();
            todo.pop_back();
            const CDB_RE_ROUTING_PAYLOAD p = routing.get_payload(n);
            if (cdb_re_routing_is_routing_element(p)) {
                ++u.elements;
                const DYGR_ROUTE_ELEMENT* e = graph.get_dygr_route_element(dev_routing_index(cdb_re_routing_gid(p)));
                const int length = e ? graph.get_types()[e->m_type].length : 0;
                if (length > 0) {
                    ++u.wires;
                    u.length += length;
                }
            }
            for (int c = routing.get_first_child(n); c != -1; c = routing.get_next_sibling(c)) todo.push_back(c);
        }
    }
    return u;
}

void BM_DruxScriptedFit(benchmark::State& state)
{
    if (!have_design()) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    const std::vector<std::string> script = {
        "load_package drux", "drux_load_stage -stage place", "drux_apply_atom_settings", "drux_run_u2b -mode prefit",
        "drux_insert_virtual_ios", "drux_populate_a2c_carry_chains", "drux_place_constrained",
        "drux_place_unplaced_auto", "drux_route_auto", "drux_commit_stage -stage place"};
    const std::string folder = "/tmp/drux_flow_bench_" + std::to_string(::getpid());
    USAGE u;
    for (auto _ : state) {
        std::filesystem::create_directories(folder);
        HOST::gen_set_project_output_directory(folder + "/out");
        Tcl_Interp* interp = HOST::ktcl_create_interpreter();
        std::string error;
        if (!HOST::fit2_open_project(design_path(), part(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        CDB_RE_ROUTING_INI::set_use_cdb_re_routing(true);
        double place_route = 0;
        for (const std::string& line : script) {
            const auto t0 = std::chrono::steady_clock::now();
            const int rc = ktcl_tcl_eval(interp, line.c_str(), false);
            const double s = seconds_since(t0);
            const std::string word = line.substr(0, line.find(' '));
            if (word != "load_package") state.counters[word.substr(5) + "_s"] = s;
            if (word == "drux_place_unplaced_auto" || word == "drux_route_auto") place_route += s;
            if (rc != TCL_OK) {
                state.SkipWithError((line + ": " + HOST::ktcl_result()).c_str());
                break;
            }
        }
        state.counters["place_and_route_s"] = place_route;
        if (FITCC_ENV::s_env) u = usage_of(*FITCC_ENV::s_env->get_chip_db_entry()->get_routing());
        HOST::ktcl_delete_interpreter();
        HOST::fit2_close_project();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    state.counters["elements"] = u.elements;
    state.counters["wires"] = u.wires;
    state.counters["wire_length"] = u.length;
}

void BM_HostPlaceAndRoute(benchmark::State& state)
{
    if (!have_design()) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    USAGE u;
    for (auto _ : state) {
        HOST::FITCC_TEST_ENV env(part(), HOST::FITCC_TEST_ENV::FROM_FILE{design_path()});
        const DYGR_DIE_INFO& die = *DMGR_UTILITY::get_current_device()->get_die_info();
        auto t0 = std::chrono::steady_clock::now();
        const HOST::PLACER_RESULT placed = HOST::place_design(*env.env()->get_atom_netlist(), die);
        state.counters["place_s"] = seconds_since(t0);
        if (!placed.ok) {
            state.SkipWithError(placed.error.c_str());
            break;
        }
        CDB_RE_ROUTING routing;
        t0 = std::chrono::steady_clock::now();
        const HOST::ROUTER_RESULT routed = HOST::route_design(*env.env()->get_atom_netlist(), die, routing);
        state.counters["route_s"] = seconds_since(t0);
        if (!routed.ok) {
            state.SkipWithError(routed.summary().c_str());
            break;
        }
        u = usage_of(routing);
        state.counters["host_wire_length"] = static_cast<double>(routed.wire_length);
    }
    state.counters["elements"] = u.elements;
    state.counters["wires"] = u.wires;
    state.counters["wire_length"] = u.length;
}

BENCHMARK(BM_DruxScriptedFit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostPlaceAndRoute)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

// The scripted flow's complete fit against the host's own placement and
// routing, on picorv32 and the medium part of family 15 (VN1M):
//   - DruxScriptedFit: the drux script from the stage load to the commit,
//     each command timed (counters <command>_s), with the routing's
//     elements, fabric wires and wire length in tiles;
//   - HostPlaceAndRoute: the host placer and router on the same design and
//     part, timed apart (place_s, route_s), with the same three figures;
//   - DruxDemandAndCapacity: the scripted placement's routing demand
//     against the part's routing capacity (see the case).
// ORVANE_BENCH_DESIGN names another design of the shared folder and
// ORVANE_BENCH_PART another part; ORVANE_BENCH_ROUTER_LOG=1 prints the
// router's line per iteration (nets routed, elements shared, elements
// expanded, time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cdb_re_routing_ini.h"
#include "cfg.h"
#include "cdb_re_routing_sys.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "dygr_route_graph_sys.h"
#include "fit2/fit2_host.h"
#include "fitcc/fitcc_test_env.h"
#include "fitcc_env.h"
#include "gen/gen_host.h"
#include "h/drux_router.h"
#include "ktcl.h"
#include "ktcl/ktcl_host.h"
#include "msg/msg_host.h"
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
    // Set but empty counts as not set (not as the folder itself).
    const char* other = std::getenv("ORVANE_BENCH_DESIGN");
    return std::string(ORVANE_DESIGNS_DIR) + "/" + (other && *other ? other : "picorv32.json");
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

// The scripted flow's commands up to its automatic placement.
std::vector<std::string> script_to_placement()
{
    return {"load_package drux",       "drux_load_stage -stage place",   "drux_apply_atom_settings",
            "drux_run_u2b -mode prefit", "drux_insert_virtual_ios",      "drux_populate_a2c_carry_chains",
            "drux_place_constrained",  "drux_place_unplaced_auto"};
}

void BM_DruxScriptedFit(benchmark::State& state)
{
    if (!have_design()) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    std::vector<std::string> script = script_to_placement();
    script.push_back("drux_route_auto");
    script.push_back("drux_commit_stage -stage place");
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
            // Set late: opening the project and loading the stage read the settings afresh.
            if (line == "drux_route_auto" && std::getenv("ORVANE_BENCH_ROUTER_LOG")) {
                cfg_set_on("host_debug_messages");
                cfg_set_int_value("host_debug_level", 1);
                HOST::msg_initialize();
            }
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

// Whether a legal routing can exist for the scripted placement: the script
// up to the automatic placement, then the routing capacity of the part
// (fabric wires and their length in tiles) against the demand of the nets
// (their bounding boxes' half perimeters, a lower bound, and a pass of the
// router with congestion ignored, which counts every net's own wires).
void BM_DruxDemandAndCapacity(benchmark::State& state)
{
    if (!have_design()) {
        state.SkipWithError("shared designs folder is absent");
        return;
    }
    const std::vector<std::string> script = script_to_placement();
    const std::string folder = "/tmp/drux_flow_bench_" + std::to_string(::getpid());
    for (auto _ : state) {
        std::filesystem::create_directories(folder);
        HOST::gen_set_project_output_directory(folder + "/out");
        Tcl_Interp* interp = HOST::ktcl_create_interpreter();
        std::string error;
        if (!HOST::fit2_open_project(design_path(), part(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        bool ok = true;
        for (const std::string& line : script)
            if (ktcl_tcl_eval(interp, line.c_str(), false) != TCL_OK) {
                state.SkipWithError((line + ": " + HOST::ktcl_result()).c_str());
                ok = false;
                break;
            }
        if (ok) {
            const DYGR_ROUTE_INFO* info = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
            const DYGR_ROUTE_GRAPH& graph = *info->get_route_graph();
            auto length_of = [&](int id) {
                const DYGR_ROUTE_ELEMENT* e = graph.get_dygr_route_element(static_cast<uint32_t>(id));
                return e ? static_cast<int>(graph.get_types()[e->m_type].length) : 0;
            };
            double wires = 0, wire_tiles = 0;
            for (uint32_t id = 0; id < graph.get_num_elements(); ++id) {
                const int l = length_of(static_cast<int>(id));
                if (l > 0) {
                    ++wires;
                    wire_tiles += l;
                }
            }
            DRUX_ROUTER driver;
            DRUX_ROUTER::NC_ROUTER::NETLIST nets;
            driver.populate_nc_router_netlist(FITCC_ENV::s_env->get_atom_netlist(), nets);
            // Elements that two nets must both use: a source or sink of two
            // nets, or one net's sink being another's source.
            std::vector<uint8_t> as_source(graph.get_num_elements(), 0), as_sink(graph.get_num_elements(), 0);
            double shared_sources = 0, shared_sinks = 0, sink_is_source = 0;
            for (const auto& net : nets)
                if (as_source[static_cast<uint32_t>(net.front().source)]++ == 1) ++shared_sources;
            for (const auto& net : nets)
                for (const auto& seg : net) {
                    if (as_sink[static_cast<uint32_t>(seg.sink)]++ == 1) ++shared_sinks;
                    if (as_source[static_cast<uint32_t>(seg.sink)]) ++sink_is_source;
                }
            state.counters["fixed_shared_sources"] = shared_sources;
            state.counters["fixed_shared_sinks"] = shared_sinks;
            state.counters["fixed_sink_is_source"] = sink_is_source;
            double segments = 0, hpwl = 0;
            auto xy = [&](int id) {
                const DYGR_ROUTE_ELEMENT* e = info->get_dygr_route_element(dev_routing_gid(static_cast<uint32_t>(id)));
                return std::pair<int, int>(e->get_x(), e->get_y());
            };
            for (const auto& net : nets) {
                std::pair<int, int> lo = xy(net.front().source), hi = lo;
                for (const auto& seg : net) {
                    ++segments;
                    const std::pair<int, int> p = xy(seg.sink);
                    lo = {std::min(lo.first, p.first), std::min(lo.second, p.second)};
                    hi = {std::max(hi.first, p.first), std::max(hi.second, p.second)};
                }
                hpwl += (hi.first - lo.first) + (hi.second - lo.second);
            }
            cfg_set_on("drux_ignore_congestion");
            DRUX_ROUTER::NC_ROUTER router = DRUX_ROUTER::make_nc_router();
            const auto t0 = std::chrono::steady_clock::now();
            const auto blind = router.do_route(graph, nets);
            state.counters["blind_pass_s"] = seconds_since(t0);
            cfg_set_off("drux_ignore_congestion");
            double blind_tiles = 0, blind_wires = 0, blind_shared = 0;
            std::vector<uint8_t> seen(graph.get_num_elements(), 0);
            for (int n = 0; blind && n < blind->get_num_node_slots(); ++n) {
                if (blind->is_free_slot(n)) continue;
                const int e = blind->get_payload(n);
                const int l = length_of(e);
                if (l > 0) {
                    ++blind_wires;
                    blind_tiles += l;
                }
                if (seen[static_cast<uint32_t>(e)]++ == 1) ++blind_shared;
            }
            state.counters["nets"] = static_cast<double>(nets.size());
            state.counters["segments"] = segments;
            state.counters["part_elements"] = graph.get_num_elements();
            state.counters["part_wires"] = wires;
            state.counters["part_wire_tiles"] = wire_tiles;
            state.counters["nets_hpwl_tiles"] = hpwl;
            state.counters["blind_wires"] = blind_wires;
            state.counters["blind_wire_tiles"] = blind_tiles;
            state.counters["blind_shared_elements"] = blind_shared;
        }
        HOST::ktcl_delete_interpreter();
        HOST::fit2_close_project();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

BENCHMARK(BM_DruxDemandAndCapacity)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DruxScriptedFit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostPlaceAndRoute)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

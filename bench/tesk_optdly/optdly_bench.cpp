// fit_rpt_opt_dly's search (start and getNext until the window is
// exhausted) on the largest part, windows of 10x10 and 40x40 around a LAB
// output at the die's centre, against a simple baseline: a Dijkstra with
// std::priority_queue and a std::vector of best costs over the same
// graph, window, stop test and annotator delays. The report lines the
// search prints go to /dev/null while it runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "cdb/cdb_design_file.h"
#include "cdb/cdb_test_builder.h"
#include "cmp_facade.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "h/tesk_dev_utils.h"
#include "pti_routing_annotator.h"

namespace {

// Compares two shortest-delay searches that start from the same routing element on the part with
// the largest grid. The shared setup is made on first use: it picks the part, builds a project on
// it and finds a start element near the centre. Both benchmarks then take the window size as their
// argument and report how many end points one search reached, so the two counts can be set side by
// side. Picking the part creates one device after another and so changes the current device, which
// is why the setup reads the routing data only after the project has been built.
DEV_PART_ENUM largest_part()
{
    DEV_PART_ENUM best = DEV_PART_MANAGER::get_default_part();
    long area = 0;
    for (DEV_PART_ENUM p : DEV_PART_MANAGER::get_parts()) {
        // A part whose device can't be created is passed over. If none can be, the default part
        // chosen above stands.
        if (!DMGR_UTILITY::create_device(p)) continue;
        const DYGR_ROUTE_INFO* r = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
        // Widening before the multiplication keeps the area out of int range limits, and the
        // strict comparison keeps the earlier of two parts with equal area.
        if (long(r->get_nx()) * r->get_ny() > area) {
            area = long(r->get_nx()) * r->get_ny();
            best = p;
        }
    }
    return best;
}

struct SETUP {
    std::unique_ptr<HOST::FITCC_TEST_ENV> project;
    const DYGR_ROUTE_INFO* route = nullptr;
    uint32_t begin = DEV_ILLEGAL_GLOBAL_ID;
    SETUP()
    {
        project.reset(new HOST::FITCC_TEST_ENV(largest_part(), HOST::FITCC_TEST_ENV::small_design, {}, false));
        route = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info();
        // Not every column need have such an element, so up to eight columns are tried, from the
        // centre towards higher x. The loop stops at the first valid one; if there is none, begin
        // stays the illegal id.
        for (int dx = 0; dx < 8 && begin == DEV_ILLEGAL_GLOBAL_ID; ++dx)
            begin = route->get_gid(DEV_ELEMENT_LAB_RE, route->get_nx() / 2 + dx, route->get_ny() / 2, 0, 94);
    }
};

// Kept to the end of the process: the host's own statics go first.
SETUP& setup()
{
    static SETUP* s = new SETUP;
    return *s;
}

// Redirects descriptor 1 for the lifetime of the object, so it catches whatever is written through
// that descriptor, not just stdio text. Both flushes matter: the first sends text buffered earlier
// to the real output, the second drops the search's own buffered lines before the descriptor is
// restored.
struct QUIET {
    int saved;
    QUIET()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QUIET()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

void BM_OptDly(benchmark::State& state)
{
    SETUP& s = setup();
    // The argument is the full width and the search takes a reach to either side: 10 gives 5, and
    // 40 gives 20.
    const int w = static_cast<int>(state.range(0)) / 2;
    size_t found = 0;
    {
        QUIET q;
        TESK_OPTDLY& search = TESK_OPTDLY_INST(false);
        for (auto _ : state) {
            search.start(s.begin, w, w);
            TESK_OPTDLY::Dly d;
            uint32_t id = 0;
            found = 0;
            while (search.getNext(d, id)) ++found;
            benchmark::DoNotOptimize(found);
        }
    }
    state.counters["end_points"] = double(found);
}

// The baseline: the same costs (annotator hops), window and stop test.
void BM_PriorityQueueDijkstra(benchmark::State& state)
{
    SETUP& s = setup();
    const DYGR_ROUTE_INFO* r = s.route;
    const int w = static_cast<int>(state.range(0)) / 2;
    const PTI_ROUTING_ANNOTATOR a(nullptr, {TDB_TIMING_MODEL::create_default_timing_model(nullptr, 0)}, nullptr,
                                  PTI_ROUTING_ANNOTATOR::FLAGS());
    const DYGR_ROUTE_ELEMENT* b = r->get_dygr_route_element(s.begin);
    const int x0 = std::max(b->get_x() - w, 0), x1 = std::min(b->get_x() + w, r->get_nx());
    const int y0 = std::max(b->get_y() - w, 0), y1 = std::min(b->get_y() + w, r->get_ny());
    // Allocated once for the whole graph and indexed by the index bits of a global id. Each
    // iteration restores only the entries listed in touched, so the reset costs as much as the
    // last search reached, not the size of the die.
    std::vector<float> best(r->get_num_elements(), std::numeric_limits<float>::infinity());
    std::vector<uint32_t> touched;
    size_t found = 0;
    using ITEM = std::pair<float, uint32_t>;
    for (auto _ : state) {
        for (uint32_t i : touched) best[i] = std::numeric_limits<float>::infinity();
        touched.clear();
        std::priority_queue<ITEM, std::vector<ITEM>, std::greater<ITEM>> pq;
        std::vector<bool> done(best.size(), false);
        TDB_RE_HOP wire, child;
        // With no source element given, the call yields the delay of the start element itself,
        // whose child part seeds the costs.
        a.get_gid_to_gid_delay(wire, child, DEV_ILLEGAL_GLOBAL_ID, s.begin, DEV_ILLEGAL_GLOBAL_ID);
        const uint32_t bi = s.begin & DEV_GID_INDEX_MASK;
        best[bi] = child.max_rise;
        touched.push_back(bi);
        pq.push({child.max_rise, s.begin});
        found = 0;
        while (!pq.empty()) {
            const auto [d, g] = pq.top();
            pq.pop();
            const uint32_t gi = g & DEV_GID_INDEX_MASK;
            // The queue can't lower a cost in place, so an element may sit in it several times. If
            // it was pushed at 5.0 and later at 4.0, the 4.0 entry settles it and the 5.0 entry is
            // dropped here.
            if (done[gi]) continue;
            done[gi] = true;
            // An end point is counted and not expanded. The start is exempt, since otherwise a
            // start that is itself an end point would end the search at once.
            if (g != s.begin && r->is_search_end_point(g)) {
                ++found;
                continue;
            }
            for (auto it = r->begin_fanout_gids(g), end = r->end_fanout_gids(g); it != end; ++it) {
                const uint32_t f = *it;
                const DYGR_ROUTE_ELEMENT* e = r->get_dygr_route_element(f);
                if (!e) continue;
                int mx = 0, my = 0;
                // The window is tested against the mux location, not the element's own x and y,
                // and its bounds are inclusive.
                TESK_UTILS::getMuxLoc(e, mx, my);
                if (mx < x0 || mx > x1 || my < y0 || my > y1) continue;
                const uint32_t fi = f & DEV_GID_INDEX_MASK;
                if (done[fi]) continue;
                a.get_gid_to_gid_delay(wire, child, g, f, DEV_ILLEGAL_GLOBAL_ID);
                const float c = d + wire.max_rise + child.max_rise;
                if (c < best[fi]) {
                    // An infinite cost means the element is reached for the first time in this
                    // iteration, so touched lists it once however often its cost improves later.
                    if (best[fi] == std::numeric_limits<float>::infinity()) touched.push_back(fi);
                    best[fi] = c;
                    pq.push({c, f});
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["end_points"] = double(found);
}

BENCHMARK(BM_OptDly)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PriorityQueueDijkstra)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

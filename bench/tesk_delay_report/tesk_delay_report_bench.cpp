// The delay report's classification and class-delay phases
// (TESK_DELAY_REPORTER::build_wire_classes) on the smallest and the largest
// part of a family: elements per second and the process's peak memory. The
// work per element is one annotator lookup, two element reads and one hash
// lookup, and delays are asked once per class, so the time should grow
// with the element count alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#include <sys/resource.h>

#include "cdb/cdb_test_builder.h"
#include "dev_device.h"
#include "dygr_die_info.h"
#include "fitcc/fitcc_test_env.h"
#include "h/tesk_delay_report.h"

namespace {

std::vector<DEV_PART_ENUM> parts_by_size()
{
    std::vector<DEV_PART_ENUM> parts = DEV_PART_MANAGER::get_parts_of(DEV_FAMILY_VINTREL);
    return {parts.front(), parts.back()};
}

double peak_rss_mib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void BM_BuildWireClasses(benchmark::State& state)
{
    const DEV_PART_ENUM part = parts_by_size()[static_cast<std::size_t>(state.range(0))];
    HOST::FITCC_TEST_ENV project(part, HOST::FITCC_TEST_ENV::small_design, {}, false);
    const uint32_t elements = DMGR_UTILITY::get_current_device()->get_die_info()->get_route_info()->get_num_elements();
    std::size_t classes = 0;
    for (auto _ : state) {
        TESK_DELAY_REPORTER reporter("6");
        reporter.build_wire_classes();
        classes = reporter.get_wireclasses().size();
        benchmark::DoNotOptimize(classes);
    }
    state.SetLabel(dstr_get_debug_string(part));
    state.counters["elements"] = double(elements);
    state.counters["classes"] = double(classes);
    state.counters["elements_per_s"] = benchmark::Counter(double(elements), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}

} // namespace

BENCHMARK(BM_BuildWireClasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

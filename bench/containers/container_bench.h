#pragma once
// Shared pieces of the container benchmarks. Every benchmark is named
// "<group>/<operation>/<container>" and times one pass of the operation over
// all keys, so a run's time divided by the key count is the time of one
// operation. The ratio table at the end relies on that naming: the first
// container registered in a group is the group's baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <limits>

namespace CONTAINER_BENCH {

// Times every pass besides the library's own clock, so the ratio table can
// use the fastest pass: on a shared machine the mean carries the load of
// whatever else runs at the time.
// The fastest pass becomes the counter "best_pass_ms" when the benchmark
// function returns and the clock goes out of scope.
class PASS_CLOCK {
public:
    explicit PASS_CLOCK(benchmark::State& state) : m_state(state) {}
    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop()
    {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        if (s < m_best) m_best = s;
    }
    ~PASS_CLOCK()
    {
        if (m_best != std::numeric_limits<double>::infinity()) m_state.counters["best_pass_ms"] = m_best * 1e3;
    }

private:
    benchmark::State& m_state;
    std::chrono::steady_clock::time_point m_start;
    double m_best = std::numeric_limits<double>::infinity();
};

// Maps with integer and string keys: insert, find hit, find miss, erase,
// iterate, for our hash maps and the usual alternatives.
void register_map_benchmarks(std::size_t keys);

// Node-sized allocations from the node pool against new/delete.
void register_pool_benchmarks(std::size_t keys);

} // namespace CONTAINER_BENCH

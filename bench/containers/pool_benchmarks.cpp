// Node pool timings: n allocations of one node size, each written once, then
// everything given back, against operator new/delete doing the same. The
// pool gives memory back only when it is destroyed, so its pass includes
// the destruction. 16 and 48 bytes are the light map's node sizes for the
// integer and the string keys of the map benchmarks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "container_bench.h"
#include "ytl_mem_pool_sys.h"

namespace CONTAINER_BENCH {
namespace {

void bm_new_delete(benchmark::State& state, std::size_t count, uint32_t bytes)
{
    std::vector<void*> ptrs(count);
    PASS_CLOCK clock(state);
    for (auto _ : state) {
        clock.start();
        for (std::size_t i = 0; i < count; ++i) {
            ptrs[i] = ::operator new(bytes);
            std::memset(ptrs[i], 0, sizeof(uint64_t));
        }
        benchmark::DoNotOptimize(ptrs.data());
        benchmark::ClobberMemory();
        for (std::size_t i = 0; i < count; ++i) ::operator delete(ptrs[i]);
        clock.stop();
    }
}

// first_block and max_block as the pool is made with; the light map uses
// 512 and 4096 for these node sizes.
void bm_pool(benchmark::State& state, std::size_t count, uint32_t bytes, uint32_t first_block, uint32_t max_block)
{
    PASS_CLOCK clock(state);
    for (auto _ : state) {
        clock.start();
        {
            YTL_MEM_POOL pool(first_block, max_block, 4, 7);
            void* last = nullptr;
            for (std::size_t i = 0; i < count; ++i) {
                last = pool.allocate(bytes);
                std::memset(last, 1, sizeof(uint64_t));
            }
            benchmark::DoNotOptimize(last);
            benchmark::ClobberMemory();
        }
        clock.stop();
    }
}

} // namespace

void register_pool_benchmarks(std::size_t keys)
{
    for (uint32_t bytes : {16u, 48u}) {
        const std::string op = "pool/alloc_" + std::to_string(bytes) + "B/";
        benchmark::RegisterBenchmark((op + "new/delete").c_str(), bm_new_delete, keys, bytes)
            ->Iterations(5)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((op + "YTL_MEM_POOL").c_str(), bm_pool, keys, bytes, 512u, 4096u)
            ->Iterations(5)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((op + "YTL_MEM_POOL(64K)").c_str(), bm_pool, keys, bytes, 512u, 65536u)
            ->Iterations(5)->Unit(benchmark::kMillisecond);
    }
}

} // namespace CONTAINER_BENCH

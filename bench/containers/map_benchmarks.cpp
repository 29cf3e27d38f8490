// Hash map timings: our three maps against std::unordered_map,
// absl::flat_hash_map and tsl::robin_map, on the same keys, inserted in
// the same order and looked up in the same (shuffled) order.
//
// Keys are made once, before any timing, from fixed seeds: distinct random
// 32-bit integers, and distinct random names of 8 to 24 characters (about
// half of them too long for the short-string buffer). The miss keys
// are of the same kind and disjoint from the hit keys. Lookups and erasure
// walk a shuffled order, so a container whose nodes sit in insertion order
// in memory gets no free locality.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <tsl/robin_map.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "container_bench.h"
#include "ytl_dense_hash_sys.h"
#include "ytl_hash_lite_sys.h"
#include "ytl_hash_sys.h"

namespace CONTAINER_BENCH {
namespace {

using VALUE = uint32_t;

template <class K>
struct KEY_SET {
    std::vector<K> hits;    // insertion order
    std::vector<K> lookup;  // the hits, shuffled
    std::vector<K> misses;  // absent from every map
};

KEY_SET<uint32_t>& int_keys()
{
    static KEY_SET<uint32_t> keys;
    return keys;
}

KEY_SET<std::string>& string_keys()
{
    static KEY_SET<std::string> keys;
    return keys;
}

// 2n distinct keys from `next`: the first n are the hits, the rest the misses.
template <class K, class NEXT>
void make_keys(KEY_SET<K>& out, std::size_t n, NEXT next, uint64_t shuffle_seed)
{
    std::unordered_set<K> seen;
    seen.reserve(2 * n);
    std::vector<K> all;
    all.reserve(2 * n);
    while (all.size() < 2 * n) {
        K k = next();
        if (seen.insert(k).second) all.push_back(std::move(k));
    }
    out.hits.assign(all.begin(), all.begin() + n);
    out.misses.assign(all.begin() + n, all.end());
    out.lookup = out.hits;
    std::shuffle(out.lookup.begin(), out.lookup.end(), std::mt19937_64(shuffle_seed));
}

void prepare_keys(std::size_t n)
{
    std::mt19937_64 int_rng(0x1f2e3d4cu);
    make_keys(int_keys(), n, [&] { return static_cast<uint32_t>(int_rng()); }, 0x51u);

    std::mt19937_64 str_rng(0x7a6b5c4du);
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    std::uniform_int_distribution<int> length(8, 24);
    std::uniform_int_distribution<int> letter(0, int(sizeof(alphabet)) - 2);
    make_keys(
        string_keys(), n,
        [&] {
            std::string s(static_cast<std::size_t>(length(str_rng)), ' ');
            for (char& c : s) c = alphabet[letter(str_rng)];
            return s;
        },
        0x52u);
}

uint64_t weight(uint32_t k) { return k; }
uint64_t weight(const std::string& k) { return k.size(); }

// One policy per container: its type, its name in the table, how to insert
// one element and whether it can erase. Everything else uses the common
// find / erase / begin / end spelling.
template <class K>
struct STD_MAP {
    using MAP = std::unordered_map<K, VALUE>;
    static constexpr const char* name = "std::unordered_map";
    static constexpr bool can_erase = true;
    static void insert(MAP& m, const K& k, VALUE v) { m.emplace(k, v); }
};

template <class K>
struct LITE_MAP {
    using MAP = YTL_HASH_LITE<K, VALUE>;
    static constexpr const char* name = "YTL_HASH_LITE";
    static constexpr bool can_erase = true;
    static void insert(MAP& m, const K& k, VALUE v) { m.insert(k, v); }
};

template <class K>
struct DENSE_MAP {
    using MAP = YTL::DENSE_HASH<K, VALUE>;
    static constexpr const char* name = "YTL::DENSE_HASH";
    static constexpr bool can_erase = true;
    static void insert(MAP& m, const K& k, VALUE v) { m.insert(k, v); }
};

template <class K>
struct CHAINED_MAP {
    using MAP = YTL_HASH<K, VALUE>;
    static constexpr const char* name = "YTL_HASH";
    static constexpr bool can_erase = false;  // the chained map has no erase
    static void insert(MAP& m, const K& k, VALUE v) { m[k] = v; }
};

template <class K>
struct ABSL_MAP {
    using MAP = absl::flat_hash_map<K, VALUE>;
    static constexpr const char* name = "absl::flat_hash_map";
    static constexpr bool can_erase = true;
    static void insert(MAP& m, const K& k, VALUE v) { m.emplace(k, v); }
};

template <class K>
struct ROBIN_MAP {
    using MAP = tsl::robin_map<K, VALUE>;
    static constexpr const char* name = "tsl::robin_map";
    static constexpr bool can_erase = true;
    static void insert(MAP& m, const K& k, VALUE v) { m.emplace(k, v); }
};

// Earlier runs leave the heap's free lists in the shuffled order their
// erasures and destructions freed nodes in; a map built on that heap would
// have its nodes scattered by the history of the runs before it. Giving the
// free memory back first makes every map start from the same kind of heap.
void settle_heap() { malloc_trim(0); }

template <class P, class K>
std::unique_ptr<typename P::MAP> filled(const std::vector<K>& keys)
{
    settle_heap();
    auto m = std::make_unique<typename P::MAP>();
    for (std::size_t i = 0; i < keys.size(); ++i) P::insert(*m, keys[i], static_cast<VALUE>(i));
    return m;
}

// Counts the keys found, so a container that answers wrongly stops the run
// instead of looking fast.
template <class MAP, class K>
std::size_t find_all(const MAP& m, const std::vector<K>& keys, uint64_t& sum)
{
    std::size_t found = 0;
    for (const K& k : keys) {
        auto it = m.find(k);
        if (it != m.end()) {
            sum += it->second;
            ++found;
        }
    }
    return found;
}

// The map that the lookups, the iteration and the first erase pass work on:
// the one the last insertion pass built, or a new one. The erase pass
// consumes it, so at most one container's full map is alive at a time.
template <class P>
std::unique_ptr<typename P::MAP>& kept_map()
{
    static std::unique_ptr<typename P::MAP> m;
    return m;
}

template <class P, class K>
const typename P::MAP& built_map(const KEY_SET<K>& keys)
{
    std::unique_ptr<typename P::MAP>& m = kept_map<P>();
    if (!m) m = filled<P>(keys.hits);
    return *m;
}

template <class P, class K>
void bm_insert(benchmark::State& state, const KEY_SET<K>* keys)
{
    PASS_CLOCK clock(state);
    for (auto _ : state) {
        state.PauseTiming();
        kept_map<P>().reset();
        settle_heap();
        auto m = std::make_unique<typename P::MAP>();
        state.ResumeTiming();
        clock.start();
        for (std::size_t i = 0; i < keys->hits.size(); ++i) P::insert(*m, keys->hits[i], static_cast<VALUE>(i));
        benchmark::DoNotOptimize(m->size());
        clock.stop();
        state.PauseTiming();
        if (m->size() != keys->hits.size()) state.SkipWithError("wrong size after insertion");
        kept_map<P>() = std::move(m);
        state.ResumeTiming();
    }
}

template <class P, class K>
void bm_find(benchmark::State& state, const KEY_SET<K>* keys, bool hit)
{
    const typename P::MAP& map = built_map<P>(*keys);
    const std::vector<K>& probe = hit ? keys->lookup : keys->misses;
    const std::size_t expected = hit ? probe.size() : 0;
    PASS_CLOCK clock(state);
    for (auto _ : state) {
        uint64_t sum = 0;
        clock.start();
        std::size_t found = find_all(map, probe, sum);
        benchmark::DoNotOptimize(sum);
        clock.stop();
        if (found != expected) {
            state.SkipWithError("wrong number of keys found");
            break;
        }
    }
}

template <class P, class K>
void bm_erase(benchmark::State& state, const KEY_SET<K>* keys)
{
    if constexpr (P::can_erase) {
        PASS_CLOCK clock(state);
        for (auto _ : state) {
            state.PauseTiming();
            std::unique_ptr<typename P::MAP> m = std::move(kept_map<P>());
            if (!m) m = filled<P>(keys->hits);
            state.ResumeTiming();
            clock.start();
            std::size_t erased = 0;
            for (const K& k : keys->lookup) erased += m->erase(k);
            benchmark::DoNotOptimize(erased);
            clock.stop();
            state.PauseTiming();
            if (erased != keys->lookup.size() || !m->empty()) state.SkipWithError("erase lost or kept keys");
            m.reset();
            state.ResumeTiming();
        }
    } else {
        (void)keys;
        state.SkipWithError("no erase");  // never registered
    }
}

template <class P, class K>
void bm_iterate(benchmark::State& state, const KEY_SET<K>* keys)
{
    const typename P::MAP& map = built_map<P>(*keys);
    PASS_CLOCK clock(state);
    for (auto _ : state) {
        uint64_t sum = 0;
        std::size_t seen = 0;
        clock.start();
        for (const auto& e : map) {
            sum += weight(e.first) + e.second;
            ++seen;
        }
        benchmark::DoNotOptimize(sum);
        clock.stop();
        if (seen != keys->hits.size()) {
            state.SkipWithError("iteration missed elements");
            break;
        }
    }
    if (!P::can_erase) kept_map<P>().reset();  // no erase pass to consume it
}

// Few iterations, each a full pass over the keys: a pass already takes
// from tens of milliseconds to seconds, and the whole program has to stay
// around two minutes. Erase comes last because it consumes the kept map.
template <class P, class K>
void register_one(const char* group, const KEY_SET<K>* keys)
{
    const std::string tail = std::string("/") + P::name;
    const std::string g = group;
    benchmark::RegisterBenchmark((g + "/insert" + tail).c_str(), bm_insert<P, K>, keys)
        ->Iterations(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((g + "/find_hit" + tail).c_str(), bm_find<P, K>, keys, true)
        ->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((g + "/find_miss" + tail).c_str(), bm_find<P, K>, keys, false)
        ->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((g + "/iterate" + tail).c_str(), bm_iterate<P, K>, keys)
        ->Iterations(5)->Unit(benchmark::kMillisecond);
    if (P::can_erase)
        benchmark::RegisterBenchmark((g + "/erase" + tail).c_str(), bm_erase<P, K>, keys)
            ->Iterations(2)->Unit(benchmark::kMillisecond);
}

template <class K>
void register_all(const char* group, const KEY_SET<K>* keys)
{
    // The baseline first: the table divides every other column by it.
    register_one<STD_MAP<K>>(group, keys);
    register_one<LITE_MAP<K>>(group, keys);
    register_one<DENSE_MAP<K>>(group, keys);
    register_one<CHAINED_MAP<K>>(group, keys);
    register_one<ABSL_MAP<K>>(group, keys);
    register_one<ROBIN_MAP<K>>(group, keys);
}

} // namespace

void register_map_benchmarks(std::size_t keys)
{
    prepare_keys(keys);
    register_all("int", &int_keys());
    register_all("string", &string_keys());
}

} // namespace CONTAINER_BENCH

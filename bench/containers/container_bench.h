#pragma once
// Shared pieces of the container benchmarks. Every benchmark is named
// "<group>/<operation>/<container>" and times one pass of the operation over
// all keys, so a run's time divided by the key count is the time of one
// operation. The ratio table at the end relies on that naming: the first
// container registered in a group is the group's baseline.
#include <cstddef>

namespace CONTAINER_BENCH {

// Maps with integer and string keys: insert, find hit, find miss, erase,
// iterate, for our hash maps and the usual alternatives.
void register_map_benchmarks(std::size_t keys);

// Node-sized allocations from the node pool against new/delete.
void register_pool_benchmarks(std::size_t keys);

} // namespace CONTAINER_BENCH

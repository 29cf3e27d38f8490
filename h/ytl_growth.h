#pragma once
// The host template library's growth functions used by the hash containers.
#include <cstdint>
#include "host_api.h"

// Smallest prime above n (61 for 60): the default bucket count of a light container.
HOST_API uint32_t ytl_hash_lite_get_next_prime(uint32_t n);
// Next bucket count of a growing light container: the smallest prime at or
// above one and a half times the old count.
HOST_API uint32_t ytl_hash_lite_50_percent_increase_size(uint32_t old_bucket_count);
// Next bucket count of a growing chained container (same rule).
HOST_API uint32_t ytl_hash_50_percent_increase_size(uint32_t old_bucket_count);

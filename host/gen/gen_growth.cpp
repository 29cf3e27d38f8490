// Growth rules of the host's template library, and its string compare.
#include "ytl_growth.h"
#include "gen_str.h"
#include <cstring>

namespace {
bool is_prime(uint64_t n)
{
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (uint64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}

uint32_t prime_at_or_above(uint64_t n)
{
    while (!is_prime(n)) ++n;
    return n > 0xFFFFFFFBull ? 0xFFFFFFFBu : static_cast<uint32_t>(n);
}
} // namespace

uint32_t ytl_hash_lite_get_next_prime(uint32_t n) { return prime_at_or_above(uint64_t(n) + 1); }

uint32_t ytl_hash_lite_50_percent_increase_size(uint32_t old_bucket_count)
{
    uint64_t target = uint64_t(old_bucket_count) + old_bucket_count / 2;
    if (target <= old_bucket_count) target = uint64_t(old_bucket_count) + 1;
    return prime_at_or_above(target);
}

uint32_t ytl_hash_50_percent_increase_size(uint32_t old_bucket_count)
{
    return ytl_hash_lite_50_percent_increase_size(old_bucket_count);
}

int gen_strcmp(const char* a, const char* b) { return std::strcmp(a, b); }

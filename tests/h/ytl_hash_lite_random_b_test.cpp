// Light hash containers against the standard ones, key kinds B.
#include "ytl_hash_lite_random_support.h"

INSTANTIATE_TYPED_TEST_SUITE_P(KeysB, LiteMapRandom, CASES_B);
INSTANTIATE_TYPED_TEST_SUITE_P(KeysB, LiteSetRandom, CASES_B);

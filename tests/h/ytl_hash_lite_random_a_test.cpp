// Light hash containers against the standard ones, key kinds A.
#include "ytl_hash_lite_random_support.h"

INSTANTIATE_TYPED_TEST_SUITE_P(KeysA, LiteMapRandom, CASES_A);
INSTANTIATE_TYPED_TEST_SUITE_P(KeysA, LiteSetRandom, CASES_A);
